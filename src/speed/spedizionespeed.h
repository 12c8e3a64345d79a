#pragma once
// The send to SpeedLogistik as "&Spedisci" runs it on the desk and `spediz invia-speed` runs it
// headless: the checks before anything is written (documents found, status filter,
// configuration, FTP connection and mail server when the upload is on), the confirmation, the
// claim of the documents (a second send of them at the same time stops), the export of the
// set, the upload, the status "INVIATO" of the documents, and the mail notice last (a failed
// mail is only a warning: the set is on the server and the documents are marked). Every question and message
// goes through the interaction interface and every caption through the progress interface, so
// the desk and the command line only wire it.
#include "session/spedizionecorriere.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TAvanzamento;
class TFTPSpeed;
class TFTPSpeedSpedizDDT;
class TFiltroSpedizDDTSpeed;
class TInterazioneUtente;
class TInviaSpedizSpeed;
class TSpeedMailSpedizDDT;

class TSpedizioneSpeed : public TSpedizioneCorriere {
    Q_OBJECT
public:
    // How a send ended.
    enum class TEsito {
        Spedita,        // exported, uploaded when the upload is on, documents marked
        NessunDDT,      // the query found no document
        Rifiutata,      // stopped by a check before the confirmation; nothing written
        NonConfermata,  // the user answered No; nothing written
        Fallita,        // a step after the confirmation failed (its message was shown)
    };

    // `finestra` is the parent of the messages (none on the command line).
    TSpedizioneSpeed(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                     TAvanzamento &avanzamento, QWidget *finestra = nullptr);
    ~TSpedizioneSpeed() override;

    // The open FTP connection of the upload, asked for only when SPEDIZ_UTILIZZO_FTP is "1":
    // the desk gives its status band's, the command line connects when asked. Without it, or
    // with a connection that is not open, the send is refused.
    std::function<TFTPSpeed *()> ConnessioneFTP;
    // What the connection told the user when it failed, set by ConnessioneFTP when it connects
    // itself: the journal's record of the refused send carries it, and the user, who has just
    // read why, gets no second box saying that the connection is not active.
    QString MotivoConnessioneFTP;
    // Runs once the documents are marked, before "Spedizione effettuata": the desk's fresh
    // query, the command line's list of the files written.
    std::function<void(const TInviaSpedizSpeed &)> DopoSpedizione;

    // Sends the documents of the filter's session.
    TEsito Esegui(TFiltroSpedizDDTSpeed &filtro);

    // The first steps of a send, for an export without upload (`spediz esporta-speed`):
    // the checks before anything is written (documents found, status filter, configuration of
    // the export) give the reason to stop, or nothing; then the export of the set, false after
    // its error message. Invio() names the set written (after Controlla).
    std::optional<TEsito> Controlla(const TFiltroSpedizDDTSpeed &filtro);
    bool Esporta(const TFiltroSpedizDDTSpeed &filtro);
    const TInviaSpedizSpeed &Invio() const { return *m_invio; }

private:
    // The upload's account and the mail server, ready when the upload is on; the reason to stop
    // otherwise.
    std::optional<TEsito> Collega();
    // Says goodbye to the mail server, however the send ends; a failed goodbye changes nothing.
    void ChiudiPosta();

    // The steps of the delivery run.
    const TValoriStatus &Valori() const override;
    TAccountFTP *Account() override;
    void DopoSistemazione(const inviiincorso::TSistemazione &sistemazione) override;
    TFine NessunoRimasto() override;
    std::optional<int> Conferma(const TFiltroSpedizDDT &filtro) override;
    bool PreparaFile(const QString &idInvio) override;
    QString NomeSet() const override;
    QList<inviiincorso::TFileServer> NomiServer(const QString &idInvio) override;
    void Carica(const QList<inviiincorso::TFileServer> &nomi, const std::function<void()> &primaDiRinominare,
                const std::function<void()> &primaDellaConsegna) override;
    QString ConsegnatoDopoInterruzione() override;
    void Concludi() override;
    TTestiChiusura TestiChiusura() const override;

    TInviaSpedizSpeed *m_invio;  // owned by this object; made by Controlla
    // While Esegui runs: the filter sent, the upload (when on) and the mail notice.
    TFiltroSpedizDDTSpeed *m_filtro = nullptr;
    std::unique_ptr<TFTPSpeedSpedizDDT> m_caricamento;
    std::unique_ptr<TSpeedMailSpedizDDT> m_posta;
};
