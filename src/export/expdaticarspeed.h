#pragma once
// The article data export for SpeedLogistik, as "Esporta" runs it in its window and
// `spediz esporta-articoli` runs it headless: the checks of the choices (name, order or serial
// register, price type), the save dialog, and the file of one line per piece ordered by serial.
// Every question and message goes through the interaction interface and the bar through the
// progress interface, so the window and the command line only wire it.
//
// The file is written into a temporary file of the chosen folder and moved onto the chosen
// name only once it is whole: the warehouse reads the folder, and a file cut by a failure
// must never look complete. A ";" or a line break inside a value would shift the columns of
// its line in the warehouse's reader, which knows no quoting: such characters are written as a
// blank and the pieces concerned are listed when the export ends.
#include "session/componentspediz.h"
#include "session/registro.h"
#include "session/ricercarecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class TAvanzamento;
class TInterazioneUtente;

// What the user chose in the window (or on the command line).
struct TSceltaExpDatiCar {
    enum TTipo { Ordine = 0, Magazzino = 1 };  // the items of "Tipo Export"

    QString nomeFile;         // the export name, written in column 1
    TTipo tipo = Ordine;
    QString linea;            // the supplier-order line; empty when none is selected
    QString dataDocumento;    // the order's date as typed, "dd/MM/yyyy"
    QString numeroDocumento;  // the order's number
    std::optional<QString> tipoPrezzo;  // TIPIPR.CODICE of the declared value; none chosen
};

// A piece whose values held a separator, as listed after the export.
struct TPezzoCorretto {
    QString seriale;      // the serial as written in the file
    QStringList colonne;  // the headers of the columns changed
};

class TExpDatiCarSpeed : public TComponentSpediz {
    Q_OBJECT
public:
    enum class TEsito {
        Esportata,      // the file is in place
        Rifiutata,      // a check stopped it (its warning was shown); nothing written
        NonConfermata,  // No to the export without a price type
        Annullata,      // the save dialog was cancelled
        Fallita,        // the query or the file failed (its error was shown); the chosen name is as it was
    };

    // `finestra` is the parent of the messages (none on the command line).
    TExpDatiCarSpeed(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                     TAvanzamento &avanzamento, QWidget *finestra = nullptr);

    TEsito Esegui(const TSceltaExpDatiCar &scelta);

    // After Esportata: the file written, the pieces written, the pieces whose separators were
    // replaced.
    const QString &FileScritto() const { return m_file; }
    qint64 PezziScritti() const { return m_pezzi; }
    const QList<TPezzoCorretto> &PezziCorretti() const { return m_corretti; }

    // The header line of the file, without its line end.
    static const char *const Intestazione;
    // The export name proposed when the window opens: "yyyy_mm_dd_hh_nn".
    static QString NomePredefinito(const QDateTime &adesso);
    // The name with its extension (after the last ".", if any, of the last path part) replaced
    // by ".csv".
    static QString ConEstensioneCsv(const QString &nome);
    // The supplier-order lines (LINEE of type ORDF) and the price types (code, description),
    // ordered as the window lists them, read in the session's default transaction.
    static QStringList LineeOrdini(TTabXForm &sessione);
    static QList<QPair<QString, QString>> TipiPrezzo(TTabXForm &sessione);
    // The data query of the pieces: the serialised lines of the order bound as :ORDINE, or the
    // whole serial register; with a price type, its code is bound as :TIPOPREZZO.
    static QString SqlDati(TSceltaExpDatiCar::TTipo tipo, bool conPrezzo);
    // The record search of the orders of one line; its result is the chosen order's date
    // ("dd/MM/yyyy") and number, separated by ";".
    static ricerca::TRichiesta RichiestaOrdine(const TDataModuleSpediz &dataModule, const QString &linea);

private:
    // Records the export's end in the journal; returns a line for the message when the journal
    // could not be written.
    QString registra(registro::TEsito esito, const QString &messaggio, const QString &percorso);
    std::optional<qint64> controlla(const TSceltaExpDatiCar &scelta, db::Transaction &t, qint64 *ordine);
    void scrivi(const TSceltaExpDatiCar &scelta, qint64 ordine, qint64 attesi, db::Transaction &t,
                const QString &percorso);

    TInterazioneUtente &m_utente;
    TAvanzamento &m_avanzamento;
    QWidget *m_finestra;
    QString m_file;
    qint64 m_pezzi = 0;
    QList<TPezzoCorretto> m_corretti;
};
