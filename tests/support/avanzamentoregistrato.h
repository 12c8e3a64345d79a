#pragma once
// The progress and the interaction of a sequence under test. The progress records every
// caption, every value of the bar and whether it shows; a test hooks its own action (a stop, a
// look at the state) to a caption, a value of the bar or the hiding. The interaction (scripted
// answers) records the messages that came while the progress was showing: a message box must
// never appear under a progress window.
#include "session/avanzamento.h"
#include "support/interazionescriptata.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

class AvanzamentoRegistrato : public TAvanzamento {
public:
    void SetMessaggio(const QString &testo) override;
    void MostraAvanzamento(bool) override {}
    void SetAvanzamento(int percento) override;
    void Mostra() override { visibile = true; }
    void Nascondi() override;

    int ultimo() const { return barra.isEmpty() ? -1 : barra.last(); }  // -1: the bar never moved

    QStringList didascalie;  // every caption, in order
    QList<int> barra;        // every value of the bar, in order
    // Each caption with the values of the bar shown under it (values before any caption go
    // under an empty one).
    QList<QPair<QString, QList<int>>> passi;
    bool visibile = false;

    std::function<void(const QString &)> alPasso;  // runs at each caption, before it is recorded
    std::function<void(int)> allaBarra;            // runs at each value of the bar, once recorded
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
