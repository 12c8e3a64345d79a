#pragma once
// What the send sequences of the carriers share: the interaction and progress interfaces they
// ask and tell through, the window their messages belong to (none on the command line), and the
// end of a step that failed.
#include "session/avanzamento.h"
#include "session/componentspediz.h"
#include "session/interazione.h"
#include "session/registro.h"

class QWidget;

class TSpedizioneCorriere : public TComponentSpediz {
    Q_OBJECT
public:
    // `finestra` is the parent of the messages (none on the command line).
    TSpedizioneCorriere(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                        TAvanzamento &avanzamento, QWidget *finestra = nullptr);

protected:
    // A step failed: the progress is hidden and the error shown.
    void MostraErrore(const QString &messaggio);
    // The same, ending the send as failed and recording it in the journal:
    // `return Fallita<TEsito>(messaggio);`.
    template <class TEsitoSpedizione>
    TEsitoSpedizione Fallita(const QString &messaggio)
    {
        MostraErrore(messaggio + Registra(registro::TEsito::Fallito, messaggio));
        return TEsitoSpedizione::Fallita;
    }
    // A check before anything was written refused the send (its configuration, a connection):
    // the warning is shown and the refusal recorded as failed, since the run was asked to
    // exchange and did not: `return Rifiutata<TEsito>(messaggio);`.
    template <class TEsitoSpedizione>
    TEsitoSpedizione Rifiutata(const QString &messaggio)
    {
        m_avanzamento.Nascondi();
        m_utente.Avviso(m_finestra, messaggio + Registra(registro::TEsito::Fallito, messaggio));
        return TEsitoSpedizione::Rifiutata;
    }
    // What the user reads at the end of a send that went: how many documents, and which set
    // (its stamp; DHL's file): "Spedizione effettuata: 7 DDT, set 20261214105220881".
    static QString SpedizioneEffettuata(qint64 numeroDDT, const QString &set);

    // Records the send's end in the journal after its work was rolled back, with what the user is
    // told. Returns a line to add to the message when the journal could not be written.
    QString Registra(registro::TEsito esito, const QString &messaggio);

    // The journal's record of this send: its kind, and its ID, documents and stamp as it goes.
    registro::TVoce m_voce;

    // The documents' status could not be written after the delivery: the send ends as failed,
    // saying so with the carrier's own closing line (what was delivered all the same).
    template <class TEsitoSpedizione>
    TEsitoSpedizione StatusNonAggiornato(const QString &messaggio, const QString &comunque)
    {
        return Fallita<TEsitoSpedizione>(QStringLiteral("Aggiornamento status DDT fallito:\n") + messaggio + u'\n' + comunque);
    }

    TInterazioneUtente &m_utente;
    TAvanzamento &m_avanzamento;
    QWidget *m_finestra;
};
