#pragma once
// The goods receipt as "Carica merce" runs it on the desk and `spediz carica-merce` runs it
// headless: the configuration check, the download and analysis of the chosen file, the
// supplier (the desk's confirmation dialog, the command line's --fornitore), a question when a
// document of the same line, supplier, number and date was loaded already (load it again, only
// move the file into the histories, or stop), the acquisition with its progress, and the history
// moves. Every message goes through the
// interaction interface and every caption through the progress interface; nothing is written
// before the supplier is confirmed.
#include "session/componentspediz.h"
#include "session/registro.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TAvanzamento;
class TFTPSpeedCaricoMerce;
class TInterazioneUtente;
class TSpeedCaricoMerce;

class TCaricamentoMerce : public TComponentSpediz {
    Q_OBJECT
public:
    // How a receipt ended.
    enum class TEsito {
        Caricato,         // document committed and the file in both histories
        NessunFile,       // no file chosen
        Rifiutato,        // configuration or analysis refused it; nothing written
        Annullato,        // the supplier step or the "already loaded" question stopped it; nothing written
        Fallito,          // the acquisition failed; nothing written
        NonStoricizzato,  // document committed (now or before), but a history move failed (its message was shown)
        Storicizzato,     // the document was loaded before: the file went into both histories, nothing written
    };

    // The answers of the "already loaded" question, in the box's order; the last one stops.
    static QString RispostaCaricaDiNuovo();  // "Carica lo stesso"
    static QString RispostaSoloStorico();    // "Solo storico"
    static QString RispostaAnnulla();        // "Annulla"
    // "Documento caricato: " + SERDOC, the line that names the document a load created.
    static QString RigaDocumentoCaricato(const QString &serdoc);
    // How to finish a load whose history move failed: load the file again, only into the histories.
    static QString MsgCompletaStorico();

    // `finestra` is the parent of the messages (none on the command line).
    TCaricamentoMerce(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                      TAvanzamento &avanzamento, QWidget *finestra = nullptr);

    // The supplier step, after the analysis: the supplier code to address the document to, or
    // nothing to stop with nothing written. Without it the receipt stops there.
    std::function<std::optional<QString>(TSpeedCaricoMerce &carico)> SceltaFornitore;
    // Runs once the document is committed, or once the file of a document loaded before went
    // into the histories ("Solo storico"; Carico()->IdDocumento is then 0), before the closing
    // message (also when a history move then fails, since the file may have left the server's
    // folder): the band's list.
    std::function<void()> DopoCaricamento;

    // Loads the listed file `nomeFile` through `ftpCarico`. A stop asked from outside
    // (EInterruzione) passes through; during the history moves it is said first that the
    // document is loaded.
    TEsito Esegui(TFTPSpeedCaricoMerce *ftpCarico, const QString &nomeFile);

    // The loader of the last Esegui (after the analysis), or nullptr.
    TSpeedCaricoMerce *Carico() const { return m_carico; }

private:
    // The history moves of a committed document, with their messages; `completato` and `esito`
    // when they succeed.
    TEsito storicizza(TSpeedCaricoMerce &carico, const QString &completato, TEsito esito);
    // Records in the journal an end whose work left nothing written, in a transaction of its own;
    // returns a line for the message when the journal could not be written.
    QString registra(registro::TEsito esito, const QString &messaggio);

    TInterazioneUtente &m_utente;
    TAvanzamento &m_avanzamento;
    QWidget *m_finestra;
    TSpeedCaricoMerce *m_carico = nullptr;  // child of this object
};
