#pragma once
// Where a long engine step reports how far it got: a caption and a bar from 0 to 100. The
// progress window implements it with its label and bar, the command line on the terminal, and
// tests by recording; engines never touch a widget.
#include <QString>

class TAvanzamento {
public:
    virtual ~TAvanzamento() = default;

    virtual void SetMessaggio(const QString &testo) = 0;
    virtual void MostraAvanzamento(bool visibile) = 0;  // showing starts the bar again from 0
    virtual void SetAvanzamento(int percento) = 0;      // 0..100
    // A sequence shows the progress while a step runs and hides it before it shows a message
    // or when the step is over; the caption and the bar are kept for the next Mostra.
    virtual void Mostra() = 0;
    virtual void Nascondi() = 0;
};

// For callers that show nothing.
class TAvanzamentoNullo : public TAvanzamento {
public:
    void SetMessaggio(const QString &) override {}
    void MostraAvanzamento(bool) override {}
    void SetAvanzamento(int) override {}
    void Mostra() override {}
    void Nascondi() override {}
};
