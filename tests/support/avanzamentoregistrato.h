#pragma once
// The progress and the interaction of a sequence under test: the progress records its captions,
// its bar and whether it shows, the interaction (scripted answers) records the messages that came
// while the progress was showing: a message box must never appear under a progress window.
#include "session/avanzamento.h"
#include "session/interazionescriptata.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

class AvanzamentoRegistrato : public TAvanzamento {
public:
    void SetMessaggio(const QString &testo) override
    {
        didascalie << testo;
        if (alPasso)
            alPasso(testo);
    }
    void MostraAvanzamento(bool) override {}
    void SetAvanzamento(int percento) override { barra << percento; }
    void Mostra() override { visibile = true; }
    void Nascondi() override
    {
        visibile = false;
        if (alNascondere)
            alNascondere();
    }

    QStringList didascalie;
    QList<int> barra;
    bool visibile = false;
    std::function<void(const QString &)> alPasso;  // runs at each step's caption
    std::function<void()> alNascondere;            // runs whenever the progress is hidden
};

class InterazioneControllata : public TInterazioneScriptata {
public:
    explicit InterazioneControllata(const AvanzamentoRegistrato &avanzamento) : m_avanzamento(avanzamento) {}
    void Avviso(QWidget *parent, const QString &testo) override
    {
        controlla(testo);
        TInterazioneScriptata::Avviso(parent, testo);
    }
    void Errore(QWidget *parent, const QString &testo) override
    {
        controlla(testo);
        TInterazioneScriptata::Errore(parent, testo);
    }
    void Informazione(QWidget *parent, const QString &testo) override
    {
        controlla(testo);
        TInterazioneScriptata::Informazione(parent, testo);
    }
    bool Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona) override
    {
        if (allaDomanda)
            allaDomanda(testo);
        return TInterazioneScriptata::Conferma(parent, testo, icona);
    }
    bool Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe, bool domanda) override
    {
        controlla(titolo);
        return TInterazioneScriptata::Riepilogo(parent, titolo, righe, domanda);
    }

    // Runs before a question is answered: what changes while the user reads it.
    std::function<void(const QString &)> allaDomanda;
    QStringList sottoAvanzamento;  // messages shown while the progress was showing

private:
    void controlla(const QString &testo)
    {
        if (m_avanzamento.visibile)
            sottoAvanzamento << testo;
    }
    const AvanzamentoRegistrato &m_avanzamento;
};

} // namespace testsupport
