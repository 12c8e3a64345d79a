#pragma once
// The send to DHL as "&Spedisci" runs it on the DHL desk and `spediz invia-dhl` runs it headless:
// the checks before anything is written (documents found, status filter, DHL settings, FTP
// settings unless DHL_FTP_DISABILITAINVIO), the question, the verification that writes the file
// with its findings, the summary (blocking findings stop; warnings ask), the claim of the
// documents (a second send of them at the same time stops), the upload and archive, and the
// status "INVIATO_A_DHL". Every question and message goes through the interaction interface and
// every caption through the progress interface, so the desk and the command line only wire it.
#include "spedizioni/spedizionecorriere.h"

#include <functional>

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

    // Runs once the documents are marked, before "Spedizione effettuata": the desk's fresh
    // query, the command line's printing of the file.
    std::function<void(const TInviaSpedizDHL &)> DopoSpedizione;
    // Runs on the sender once it is made (tests fix its clock).
    std::function<void(TInviaSpedizDHL &)> PreparaInvio;
    // Runs on the FTP account once it is made (tests shorten its waits).
    std::function<void(TFTPDHL &)> PreparaFTP;

    // Sends the documents of the filter's session.
    TEsito Esegui(TFiltroSpedizDDT &filtro);
};
