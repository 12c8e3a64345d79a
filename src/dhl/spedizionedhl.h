#pragma once
// The send to DHL as "&Spedisci" runs it on the DHL desk and `spediz invia-dhl` runs it headless:
// the checks before anything is written (documents found, status filter, DHL settings, FTP
// settings unless DHL_FTP_DISABILITAINVIO), the question, the verification that writes the file
// with its findings, the summary (blocking findings stop; warnings ask), the claim of the
// documents (a second send of them at the same time stops), the upload and archive, and the
// status "INVIATO_A_DHL". Every question and message goes through the interaction interface and
// every caption through the progress interface, so the desk and the command line only wire it.
#include "session/spedizionecorriere.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TAvanzamento;
class TFiltroSpedizDDT;
class TInterazioneUtente;
class TFTPDHL;
class TInviaSpedizDHL;

class TSpedizioneDHL : public TSpedizioneCorriere {
    Q_OBJECT
public:
    enum class TEsito {
        Spedita,        // file written, uploaded when the upload is on, documents marked
        NessunDDT,      // the query found no document
        Rifiutata,      // stopped by a check; nothing written, or the claim failed after the verification
        NonConfermata,  // the user answered No (before or after the verification); nothing sent
        Bloccata,       // the verification found blocking findings; the file stays in Esportazione
        Fallita,        // a step failed (its message was shown)
    };

    // `finestra` is the parent of the messages (none on the command line).
    TSpedizioneDHL(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                   TAvanzamento &avanzamento, QWidget *finestra = nullptr);
    ~TSpedizioneDHL() override;

    // Runs once the documents are marked, before "Spedizione effettuata": the desk's fresh
    // query, the command line's printing of the file.
    std::function<void(const TInviaSpedizDHL &)> DopoSpedizione;
    // Runs on the sender once it is made (tests fix its clock).
    std::function<void(TInviaSpedizDHL &)> PreparaInvio;
    // Runs on the FTP account once it is made (tests shorten its waits).
    std::function<void(TFTPDHL &)> PreparaFTP;

    // Sends the documents of the filter's session.
    TEsito Esegui(TFiltroSpedizDDT &filtro);

private:
    // DHL's own steps before the delivery run: the settings, the question, the verification that
    // writes the file with its findings, the summary, the connection. The reason to stop, or
    // nothing.
    std::optional<TEsito> Prepara(TFiltroSpedizDDT &filtro);

    // The steps of the delivery run.
    const TValoriStatus &Valori() const override;
    TAccountFTP *Account() override;
    void DopoSistemazione(const inviiincorso::TSistemazione &sistemazione) override;
    TFine NessunoRimasto() override;
    std::optional<int> Conferma(const TFiltroSpedizDDT &filtro) override;
    QString NomeSet() const override;
    QList<inviiincorso::TFileServer> NomiServer(const QString &idInvio) override;
    void Carica(const QList<inviiincorso::TFileServer> &nomi, const std::function<void()> &primaDiRinominare,
                const std::function<void()> &primaDellaConsegna) override;
    void Consegnato() override;
    void Concludi() override;
    void Riordina(bool conserva) override;
    TTestiChiusura TestiChiusura() const override;

    // While Esegui runs: the sender and its file, the upload's account (when on), the documents
    // the user agreed to send, the file of a settled send archived into Inviati, what a failed
    // archiving said, and whether the file written by the verification stays in Esportazione.
    std::unique_ptr<TInviaSpedizDHL> m_invio;
    std::unique_ptr<TFTPDHL> m_ftp;
    int m_numeroDDT = 0;
    QString m_archiviato;
    QString m_archiviazioneFallita;
    bool m_conservaFile = false;
};
