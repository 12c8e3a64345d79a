#pragma once
// Inside the import only: what one run of TImportazioneDDT holds from the opening of the files to
// its end (TImportazioneDDT::TCorsa), the five files with their tables, the code tables the testate
// file carries, the lookups the checks and the writing share, and the progress of a pass.
#include "import/importazioneddt.h"

#include "db/database.h"
#include "db/lookup.h"
#include "scambioddt/lettoresetspediz.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

// ---- The five files ----------------------------------------------------------------------

struct TFileImport {
    TRuoloFileSet ruolo;
    const char *etichetta;     // how messages name the file
    const char *tabella;       // its target table
    const char *accesso;       // the error when it cannot be opened
    const char *verifica;      // its check pass (none for clienti)
    const char *acquisizione;  // its writing phase
};

extern const TFileImport kFileImport[5];
const TFileImport &FileImport(TRuoloFileSet ruolo);

// The code tables that the testate file carries after its DDT columns, in the order of their
// columns TAB_INTEGR_..._COD / _DESCR.
struct TTabellaCodici {
    const char *tabella;
    const char *etichetta;  // in the failure lines
    const char *riepilogo;  // in the summary
};

extern const TTabellaCodici kTabelleCodici[5];

// The first appended column of the testate file (the codes) and of the ana. mag. file (the
// classifications and the size).
inline constexpr const char *kPrimaColonnaCodici = "TAB_INTEGR_PAGAMENT_COD";
inline constexpr const char *kPrimaColonnaClassi = "CLASS1_CODICE";
inline constexpr int kMaxCampi = 255;  // the field numbers of a record are 8-bit

// ---- The lookups the checks and the writing share ----------------------------------------

QString SqlClassificazione(int livello);
// The size row of a code and an extension.
inline constexpr const char *kSqlTaglia =
    "SELECT NRIGA, DESCRIZIONE1 FROM TAGLIEOPERATIVE WHERE CODICE=:CODICE AND DESCRIZIONE2=:DESCRIZIONE2";

// ---- Small helpers -------------------------------------------------------------------------

// A text of the module's own, as the tables above hold them.
inline QString DaUtf8(const char *testo)
{
    return QString::fromUtf8(testo);
}

// A field of a file (or a value of a table compared with it), as a message quotes it: only its
// beginning is decoded.
QString Citato(const QByteArray &campo);

// "Record n: ", in front of the lines of a finding.
QString PrefissoRecord(int numero);

// An integer as the checks want it: optional sign and decimal digits, within 32 bits.
std::optional<qint64> Intero(const QByteArray &campo);

// What the lookups of one table found, kept for the run: the transaction sees the database as
// it was when the run started plus what the run wrote, and the run keeps the memory up to date
// with every write, so a key read again gives the same answer without asking the database. A
// file lists an article once per document line and the same few classifications and sizes for
// every article. Bounded: past kMassimo keys it starts again.
template <typename K, typename V>
class TMemoria {
public:
    const std::optional<V> *Trova(const K &chiave) const
    {
        auto voce = m_voci.constFind(chiave);
        return voce == m_voci.cend() ? nullptr : &voce.value();
    }
    void Metti(const K &chiave, std::optional<V> valore)
    {
        if (m_voci.size() >= kMassimo)
            m_voci.clear();
        m_voci.insert(chiave, std::move(valore));
    }
    // What the memory holds for `chiave`, read with `leggi` (a lookup in the database) when it
    // holds nothing yet.
    template <typename F>
    const std::optional<V> &Cerca(const K &chiave, F &&leggi)
    {
        if (const std::optional<V> *valore = Trova(chiave))
            return *valore;
        Metti(chiave, leggi());
        return *Trova(chiave);
    }

private:
    static constexpr qsizetype kMassimo = 20000;
    QHash<K, std::optional<V>> m_voci;
};

// The classification and size columns of an ana. mag. record, as the checks and the writing
// take them: codes and the size's row number as they stand, texts decoded (they carry ";" and
// line breaks encoded like every text of the set, and are compared and written as the database
// holds them).
struct TRecordArticolo {
    struct TLivello {
        QByteArray codice;       // CLASSL_CODICE
        QByteArray desc1;        // CLASSL_DESC1
        QByteArray descrizione;  // the article's CLASSIFICAZIONEL
    };
    std::array<TLivello, 4> livelli;
    QByteArray codiceTaglia, nrigaTaglia, desc1Taglia, desc2Taglia;  // TAGLIA_OP_*
};

// The progress of one pass over a file: the caption, the bar from 0, then the bar at each
// record against the file's count (moved only when the whole percentage changes).
class TPasso {
public:
    TPasso(TAvanzamento &avanzamento, const char *nome, int totale);
    void Avanza();

private:
    TAvanzamento &m_avanzamento;
    int m_totale;
    int m_fatti = 0;
    int m_ultimo = 0;
};

// ---- The run -------------------------------------------------------------------------------

// Where the fields a run reads by name stand in each file's record (1-based; 0 when the file's
// header has no such column).
struct TCampiImport {
    // testate DDT
    int idDocumento = 0, linea = 0, dataDocumento = 0, numeroDocumento = 0, codiceCliente = 0, codiceFornitore = 0;
    // righe DDT
    int documentoRiga = 0, numeroRiga = 0, articoloRiga = 0, estensioneRiga = 0;
    // dati spediz.
    int idDatiSpediz = 0, lineaDatiSpediz = 0, documentoDatiSpediz = 0;
    // clienti
    int codiceClienti = 0;
    // ana. mag.: the article and its CLASSIFICAZIONE1..4
    int idArticolo = 0, codiceArticolo = 0, estensioneArticolo = 0;
    std::array<int, 4> classificazioneArticolo{};
};

// Everything a run holds from the opening of the files to its end. Dropping it is the common
// ending: the statements released, the transaction rolled back when still active, the files
// closed.
struct TImportazioneDDT::TCorsa {
    TSetSpediz set;
    std::array<TLettoreFileSpediz, 5> file;
    std::array<int, 5> conteggi{};  // the records of each file
    int colonneDdt = 0;             // DDT columns of a testate record, before the code columns
    int colonneAnaMag = 0;          // ANAMAG columns of an ana. mag. record, before the appended ones
    TCampiImport campi;

    db::Transaction transazione;
    // The target table's columns in its order, and how many of them take a field of the record.
    std::array<std::vector<db::Column>, 5> colonne;
    std::array<int, 5> mappate{};

    // Lookup memories: classification level -> code -> (DESCRIZIONE, DESCRIZIONE1); size
    // (CODICE, DESCRIZIONE2) -> (NRIGA as text, DESCRIZIONE1); code table -> code -> DESCRIZIONE;
    // article ID -> (CODICE, ESTENSIONE); (CODICE, ESTENSIONE) -> IDs.
    std::array<TMemoria<qint64, std::pair<QByteArray, QByteArray>>, 4> classi;
    TMemoria<std::pair<QByteArray, QByteArray>, std::pair<QByteArray, QByteArray>> taglie;
    std::array<TMemoria<QByteArray, QByteArray>, 5> codici;
    TMemoria<qint64, std::pair<QByteArray, QByteArray>> articoli;
    TMemoria<std::pair<QByteArray, QByteArray>, QList<qint64>> identita;

    // The keys the set itself holds, to refuse a set that repeats a document, a line or the
    // shipping data of a document as the company's own rows are refused: document ID -> its
    // record; a document ID outside the set -> whether the company has it; (code, extension) of
    // the lines' articles, decoded -> how many lines name it, until the set's articles are read.
    QHash<qint64, int> idDocumentiSet;
    std::vector<qint64> documentiScritti;  // for the journal
    QHash<qint64, bool> documentiInDitta;
    QHash<std::pair<QByteArray, QByteArray>, int> articoliRighe;
    // The highest shipping data and article IDs written, for their generators.
    qint64 massimoDatiSpediz = 0;
    qint64 massimoArticolo = 0;

    TLettoreFileSpediz &operator[](TRuoloFileSet ruolo) { return file[size_t(ruolo)]; }
    int Conteggio(TRuoloFileSet ruolo) const { return conteggi[size_t(ruolo)]; }

    // Once the files are open: where their appended columns start and where the fields read by
    // name stand, from the files' headers.
    void LeggiIntestazioni();

    // The current record of a file as a clerk finds it in the sending company: the file, the
    // record's number and its key.
    QString Identifica(TRuoloFileSet ruolo);
    // Record n of a file, named the same way (the file's reader moves to it).
    QString Identifica(TRuoloFileSet ruolo, int numero);
    // A document named by its ID: its line, number and date as the testate file or, failing
    // that, the company holds them. Only for a stop: it reads the testate file again.
    QString Documento(const QByteArray &id);
    // Why the current record cannot be written into its table, when a field does not fit its
    // column.
    std::optional<QString> CampoNonAccettato(TRuoloFileSet ruolo);
    // The classification and size columns of the current ana. mag. record.
    TRecordArticolo RecordArticolo();

    // The classification row of a level, (DESCRIZIONE, DESCRIZIONE1), through the memory;
    // `cerca` is that level's lookup.
    const std::optional<std::pair<QByteArray, QByteArray>> &Classificazione(int livello, qint64 codice,
                                                                           db::Statement &cerca);
    // The size row of a code and an extension, (NRIGA as text, DESCRIZIONE1), through the memory;
    // `cerca` runs kSqlTaglia.
    const std::optional<std::pair<QByteArray, QByteArray>> &Taglia(const QByteArray &codice,
                                                                  const QByteArray &desc2, db::Statement &cerca);
};
