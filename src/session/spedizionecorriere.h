#pragma once
// What the send sequences of the carriers share: the interaction and progress interfaces they
// ask and tell through, the window their messages belong to (none on the command line), the end
// of a step that failed, and the delivery run itself.
//
// The delivery run (Consegna) is written once, here: settle the sends of the carrier left in
// progress, claim the documents, record the names of the files on the server in the record of
// the send, upload with the delivering rename committed right before it, mark the documents
// sent, and after a failure or a stop let the server decide what arrived. A carrier supplies its
// own steps (its status texts, its account, its files and their names on the server, its
// upload, its closing texts, what it does once its file is handed over and at the end) and
// names the run's end in its own outcome.
#include "session/componentspediz.h"
#include "session/inviiincorso.h"
#include "session/registro.h"

#include <functional>
#include <optional>

class QWidget;
class TAccountFTP;
class TAvanzamento;
class TFiltroSpedizDDT;
class TInterazioneUtente;
struct TValoriStatus;

class TSpedizioneCorriere : public TComponentSpediz {
    Q_OBJECT
public:
    // `finestra` is the parent of the messages (none on the command line).
    TSpedizioneCorriere(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                        TAvanzamento &avanzamento, QWidget *finestra = nullptr);

protected:
    // How a send ended, as every carrier names it in its own outcome (Esito<TEsito>).
    enum class TFine {
        Spedita,        // the documents reached the carrier (or the file was written, the upload off) and are marked
        NessunDDT,      // the query found no document
        Rifiutata,      // stopped by a check before anything was sent
        NonConfermata,  // the user answered No
        Fallita,        // a step failed (its message was shown)
    };
    template <class TEsitoSpedizione>
    static TEsitoSpedizione Esito(TFine fine)
    {
        switch (fine) {
        case TFine::Spedita:
            return TEsitoSpedizione::Spedita;
        case TFine::NessunDDT:
            return TEsitoSpedizione::NessunDDT;
        case TFine::Rifiutata:
            return TEsitoSpedizione::Rifiutata;
        case TFine::NonConfermata:
            return TEsitoSpedizione::NonConfermata;
        case TFine::Fallita:
            break;
        }
        return TEsitoSpedizione::Fallita;
    }

    // The first checks of every send: documents found, a status choice that something is sent
    // with. Then the parameters are read again (every step uses them as committed when the send
    // starts) and the journal's record of the send begins, of kind `tipo`. The reason to stop, or
    // nothing.
    std::optional<TFine> Inizia(const TFiltroSpedizDDT &filtro, registro::TTipo tipo);

    // The delivery run, once the carrier's own checks passed (its account connected when it
    // uploads). Returns how the send ended, every message shown; a stop (EInterruzione) settles
    // the send and goes on to the caller.
    TFine Consegna(TFiltroSpedizDDT &filtro);

    // ---- The carrier's steps, in the order the run takes them ----

    // The carrier's status texts (its record of sends in progress is kept apart by them).
    virtual const TValoriStatus &Valori() const = 0;
    // The connected account of the upload; nullptr when the upload is off (the file is then what
    // the send makes).
    virtual TAccountFTP *Account() = 0;
    // After the sends left in progress were settled (before the query is read again).
    virtual void DopoSistemazione(const inviiincorso::TSistemazione &) {}
    // The settled sends took every document of the query: what the run then says and how it ends.
    virtual TFine NessunoRimasto() = 0;
    // The user's go-ahead: the number of documents agreed to be sent, all of them claimed
    // together (a claim that finds fewer still to send is refused); nothing for No.
    virtual std::optional<int> Conferma(const TFiltroSpedizDDT &filtro) = 0;
    // The files of the send `idInvio` are made once its documents are claimed; false after the
    // step's own message (nothing left the workstation: the documents are free again).
    virtual bool PreparaFile(const QString &) { return true; }
    // What names the send's files: the stamp recorded with the send, the set named to the user.
    virtual QString NomeSet() const = 0;
    // The names of the files on the server for the send `idInvio`, the delivering one last.
    virtual QList<inviiincorso::TFileServer> NomiServer(const QString &idInvio) = 0;
    // Uploads the files under `nomi`, calling `primaDiRinominare` once every file is stored and
    // `primaDellaConsegna` right before the delivering rename; raises EErrore.
    virtual void Carica(const QList<inviiincorso::TFileServer> &nomi, const std::function<void()> &primaDiRinominare,
                        const std::function<void()> &primaDellaConsegna) = 0;
    // The carrier has the files, the upload on (before the documents are marked); runs once.
    virtual void Consegnato() {}
    // The send was found delivered after a stop: what to add to the user's message.
    virtual QString ConsegnatoDopoInterruzione() { return {}; }
    // A send that went, before "Spedizione effettuata": the carrier's last steps; the progress
    // is hidden when it returns.
    virtual void Concludi() = 0;
    // The run is over from the claim on; `conserva`: the file was handed over (or the upload
    // is off), or the send stays recorded for the next run to settle.
    virtual void Riordina(bool) {}

    // The closing texts of the carrier: the first line of a failed upload ("Caricamento FTP
    // fallito:") and the line that says what was delivered all the same when the status could not
    // be written ("Il file risulta comunque esportato").
    struct TTestiChiusura {
        QString caricamentoFallito;
        QString comunque;
    };
    virtual TTestiChiusura TestiChiusura() const = 0;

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

    TInterazioneUtente &m_utente;
    TAvanzamento &m_avanzamento;
    QWidget *m_finestra;
};
