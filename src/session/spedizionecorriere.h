#pragma once
// What the send sequences of the carriers share: the interaction and progress interfaces they
// ask and tell through, the window their messages belong to (none on the command line), and the
// end of a step that failed.
#include "session/componentspediz.h"

class QWidget;
class TAvanzamento;
class TInterazioneUtente;

class TSpedizioneCorriere : public TComponentSpediz {
    Q_OBJECT
public:
    // `finestra` is the parent of the messages (none on the command line).
    TSpedizioneCorriere(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                        TAvanzamento &avanzamento, QWidget *finestra = nullptr);

protected:
    // A step failed: the progress is hidden and the error shown.
    void MostraErrore(const QString &messaggio);
    // The same, ending the send as failed: `return Fallita<TEsito>(messaggio);`.
    template <class TEsitoSpedizione>
    TEsitoSpedizione Fallita(const QString &messaggio)
    {
        MostraErrore(messaggio);
        return TEsitoSpedizione::Fallita;
    }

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
