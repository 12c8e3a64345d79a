#pragma once
// The goods-receipt loader: one receipt file of SpeedLogistik becomes one incoming document
// (DDTCAR) with one line per received piece (RIGHEDDTCAR). It downloads the file into the
// temporary folder and reads its first data line, writes the document from that local copy in
// the session's default transaction (all or nothing), and then moves the file into the
// server's history and into the local year/month history.
//
// The receipt file: 8-bit text, lines ended by CR LF (any CRs before the LF are dropped), a
// header line that is never read, then one line per piece with fields separated by ";" (no
// quoting, no trimming). Field 2 is the document date (dd/mm/yyyy), 3 the document number, 5
// the supplier as the logistics company names it (these three from the first data line only),
// 15 the piece's serial barcode (a line without it is counted but gives no document line; a
// file in which no line has one is refused).
#include "db/database.h"
#include "session/componentspediz.h"
#include "session/registro.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TAvanzamento;
class TFTPSpeedCaricoMerce;
class TInterazioneUtente;
class TTabXForm;

class TSpeedCaricoMerce : public TComponentSpediz {
    Q_OBJECT
public:
    // Takes the snapshot of SPEDIZ_DDTCAR_DIR_STO, SPEDIZ_DDTCAR_LINEA and SPEDIZ_DDTCAR_TIPODOC.
    // `ftpCarico` (not owned) downloads the file and moves it into the server's history.
    TSpeedCaricoMerce(QObject *owner, TFTPSpeedCaricoMerce *ftpCarico, TDataModuleSpediz *dataModule);

    TFTPSpeedCaricoMerce *FTPCarico;
    TParametriSpediz *Parametri;  // child of this object
    QString FileLocale;           // the temporary copy after AnalizzaFile, the local history's after StoricizzaFile
    QDate DataDocumento;          // null before the analysis
    QString NumeroDocumento;
    int TotaleRighe = 0;          // data lines of the file
    QString FornitoreLogistica;
    QString CodiceFornitore;      // set by the caller before AcquisisciFile
    qint64 IdDocumento = 0;       // the DDTCAR written by AcquisisciFile
    QString SerDoc;               // its SERDOC

    // Where the messages of the warehouse services go (missing customisation, RANDOMCODE).
    TInterazioneUtente *Utente;
    // Today, for the local history folder; the system's date unless replaced.
    std::function<QDate()> Oggi;

    QString DirectoryStorico() const;
    QString DirectoryTemporanea() const;  // DirectoryStorico + "tmp"
    QString LineaDDTCarico() const;
    QString TipoDocDDTCarico() const;

    // The first missing or wrong setting raises its message; makes the temporary folder.
    void VerificaConfigurazione();
    // Downloads the listed file into the temporary folder and reads date, number, supplier and
    // the count of data lines. A file without any serial, whose number does not fit
    // DDTCAR.NDOCUMENTO (20 characters), or with a line longer than 64 KiB (far beyond any
    // serial), is refused before anything is asked or written.
    void AnalizzaFile(const QString &nomeFile);
    // "Il documento n. <number> del <date> del fornitore "<code>"", as the messages name it.
    QString DescrizioneDocumento() const;
    // What the user is told of a load done, naming the document written.
    static QString Completato(const QString &serdoc);
    static QString RigaDocumentoCaricato(const QString &serdoc);
    // The journal's record of this load: the file and the receipt it books.
    registro::TVoce Voce() const;
    // Takes the lock every load of the same line, supplier, number and date takes, from before
    // the check for a document already loaded until the load has committed: a row of
    // SPEDIZDDTCAR_BLOCCO inserted by a transaction of its own, which SbloccaDocumento (or the
    // loader's end, or the end of the process) rolls back. Held by another workstation: "... è in
    // caricamento su un'altra postazione". A company database without the table gets it.
    void BloccaDocumento();
    void SbloccaDocumento();
    // The SERDOC of a document already loaded from a receipt of the same line, supplier, number
    // and date (the earliest one), or nothing. Reads what is committed now, also by other
    // workstations after this session's snapshot.
    std::optional<QString> DocumentoGiaCaricato();
    // Writes header, lines and total and commits them together; on any failure nothing of it is
    // left (rollback). The bar goes from 0 to 100 over the file's data lines.
    void AcquisisciFile(TAvanzamento &barra);
    // Moves the file into the server's history, then copies it into the local year\month
    // history by today's date and removes the temporary copy. Neither history loses a file of
    // the same name: the file then takes a free name there, and AvvisiStorico says so.
    void StoricizzaFile();
    QStringList AvvisiStorico;  // filled by StoricizzaFile

    // The supplier check of the confirmation: "Selezionare un fornitore" for an empty code,
    // "Fornitore "X" non codificato" for one FORNITO does not know; empty when it is fine.
    static QString ControllaFornitore(TTabXForm &sessione, const QString &codice);
    // The company name of a supplier, or nothing when the code is unknown.
    static std::optional<QString> RagioneSocialeFornitore(TTabXForm &sessione, const QString &codice);

private:
    // Binds :LINEA, :FORNITORE, :NUMERO and :DATA of the document being loaded.
    void legaDocumento(db::Statement &s) const;

    db::Transaction m_blocco;  // holds the row of BloccaDocumento
};
