#include "import/importazioneddt.h"
#include "session/conflitto.h"

#include "base/citazione.h"
#include "base/interruzione.h"
#include "db/database.h"
#include "db/textcodec.h"
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/passwordutente.h"
#include "session/tabxform.h"
#include "scambioddt/lettoresetspediz.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <QHash>
#include <QSet>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// ---- The five files ----------------------------------------------------------------------

struct TFileImport {
    TRuoloFileSet ruolo;
    const char *etichetta;   // how messages name the file
    const char *tabella;     // its target table
    const char *accesso;     // the error when it cannot be opened
    const char *verifica;    // its check pass (none for clienti)
    const char *acquisizione;  // its writing phase
};

const TFileImport kFile[5] = {
    {TRuoloFileSet::Testate, "testate DDT", "DDT", "Impossibile accedere al file delle testate:",
     "Verifica duplicazioni testate", "Acquisizione testate"},
    {TRuoloFileSet::Righe, "righe DDT", "RIGHEDDT", "Impossibile accedere al file delle righe:",
     "Verifica duplicazioni righe", "Acquisizione righe"},
    {TRuoloFileSet::DatiSpediz, "dati spediz.", "DATI_SPEDIZ", "Impossibile accedere al file dati spediz.:",
     "Verifica duplicazioni dati spediz.", "Acquisizione dati spediz."},
    {TRuoloFileSet::Clienti, "clienti", "CLIENTI", "Impossibile accedere al file clienti:", nullptr,
     "Acquisizione clienti"},
    {TRuoloFileSet::AnaMag, "ana. mag.", "ANAMAG", "Impossibile accedere al file ana. mag.:",
     "Verifica duplicazioni ana. mag.", "Acquisizione ana. mag."},
};

const TFileImport &fileDi(TRuoloFileSet ruolo)
{
    return kFile[size_t(ruolo)];
}

// The code tables that the testate file carries after its DDT columns, in the order of their
// columns TAB_INTEGR_..._COD / _DESCR.
struct TTabellaCodici {
    const char *tabella;
    const char *etichetta;  // in the failure lines
    const char *riepilogo;  // in the summary
};

const TTabellaCodici kCodici[5] = {
    {"PAGAMENT", "pagamento", "pagamenti"},
    {"AGENTI", "agente", "agenti"},
    {"CAUTRAS", "cau. tras.", "causali trasporto"},
    {"ASPETTO", "aspetto beni", "aspetto beni"},
    {"PORTO", "porto", "porto"},
};

// ---- Texts and SQL -------------------------------------------------------------------------

const char *const kNomeCodiciTestate = "TAB_INTEGR_PAGAMENT_COD";
const char *const kNomeClassAnaMag = "CLASS1_CODICE";
constexpr int kMaxCampi = 255;  // the field numbers of a record are 8-bit

QString q(const char *testo)
{
    return QString::fromUtf8(testo);
}

// A field of a file (or a value of a table compared with it), as a message quotes it: only its
// beginning is decoded.
QString t(const QByteArray &campo)
{
    return Citazione(db::decode(campo.left(kLunghezzaCitazione + 1)));
}

QString rec(int n)
{
    return QStringLiteral("Record %1: ").arg(n);
}

const char *const kInterrotta = "Elaborazione interrotta";
const char *const kCompletata = "Elaborazione completata";
const char *const kNessunDocumento = "Non è stato rilevato nessun documento da acquisire";
const char *const kAvvisoVariazioni = "Sono state rilevate delle variazioni nelle classificazioni e/o taglie operative: "
                                      "continuare?\n(Le tabelle verranno aggiornate)";

const char *const kSqlS1 = "SELECT COUNT(*) AS TOT FROM DDT WHERE ID=:ID";
// The document date is compared as a date: the text of the file is read with the module's
// format and bound, so the same document is found whatever the database's own date text.
const char *const kSqlS2 =
    "SELECT COUNT(*) AS TOT FROM DDT WHERE COALESCE(LINEA,'')=:LINEA AND DATADOCUMENTO=:DATADOCUMENTO "
    "AND COALESCE(NDOCUMENTO,'')=:NDOCUMENTO AND COALESCE(CODICECLIENTE,'')=:CODICECLIENTE "
    "AND COALESCE(CODICEFORNITORE,'')=:CODICEFORNITORE";
// The line numbers a document already has: read once per document, since the file lists the
// lines of a document together, and looked up for each of its lines.
const char *const kSqlS3 = "SELECT NRIGA FROM RIGHEDDT WHERE CODICEDOCUMENTO=:CODICEDOCUMENTO";
const char *const kSqlS4 = "SELECT COUNT(*) AS TOT FROM DATI_SPEDIZ WHERE ID=:ID";
const char *const kSqlS5 = "SELECT COUNT(*) AS TOT FROM DATI_SPEDIZ WHERE ID_DOC=:ID_DOC";
const char *const kSqlS6 = "SELECT CODICE, ESTENSIONE FROM ANAMAG WHERE ID=:ID";
const char *const kSqlS7 = "SELECT ID FROM ANAMAG WHERE CODICE=:CODICE AND COALESCE(ESTENSIONE,'')=:ESTENSIONE";
const char *const kSqlZ = "SELECT NRIGA, DESCRIZIONE1 FROM TAGLIEOPERATIVE WHERE CODICE=:CODICE AND DESCRIZIONE2=:DESCRIZIONE2";
const char *const kSqlY = "UPDATE OR INSERT INTO TAGLIEOPERATIVE(CODICE,NRIGA,DESCRIZIONE1,DESCRIZIONE2) "
                          "VALUES(:CODICE,:NRIGA,:DESCRIZIONE1,:DESCRIZIONE2)";
// Every value of the log row is bound, the time, the user and the file's path included.
const char *const kSqlLog =
    "INSERT INTO LOG_AGG_TAB(ID,DATA,ORA,OPERATORE,NOME_TABELLA,CODICE,DESCRIZIONE,DESCRIZIONE_OLD,NOME_FILE_DATI) "
    "VALUES(GEN_ID(IDLOG_AGG_TABCOUNTER,1),CURRENT_DATE,:ORA,:OPERATORE,:NOME_TABELLA,:CODICE,:DESCRIZIONE,"
    ":DESCRIZIONE_OLD,:NOME_FILE_DATI)";

QString sqlClassificazione(int livello)
{
    return QStringLiteral("SELECT DESCRIZIONE, DESCRIZIONE1 FROM CLASSIFICAZIONE%1 WHERE CODICE=:CODICE").arg(livello);
}

QString sqlScritturaClassificazione(int livello)
{
    return QStringLiteral("UPDATE OR INSERT INTO CLASSIFICAZIONE%1(CODICE,DESCRIZIONE,DESCRIZIONE1) "
                          "VALUES(:CODICE,:DESCRIZIONE,:DESCRIZIONE1) MATCHING(CODICE)")
        .arg(livello);
}

QString sqlCodice(const char *tabella)
{
    return QStringLiteral("SELECT CODICE, DESCRIZIONE FROM %1 WHERE CODICE=:CODICE").arg(QLatin1String(tabella));
}

QString sqlScritturaCodice(const char *tabella)
{
    return QStringLiteral("UPDATE OR INSERT INTO %1(CODICE,DESCRIZIONE) VALUES(:CODICE,:DESCRIZIONE)")
        .arg(QLatin1String(tabella));
}

// ---- Small helpers -------------------------------------------------------------------------

// An integer as the checks want it: optional sign and decimal digits, within 32 bits.
std::optional<qint64> intero(const QByteArray &campo)
{
    qsizetype i = 0;
    if (i < campo.size() && (campo[i] == '+' || campo[i] == '-'))
        ++i;
    if (i == campo.size() || campo.size() - i > 10)
        return std::nullopt;
    for (qsizetype j = i; j < campo.size(); ++j)
        if (campo[j] < '0' || campo[j] > '9')
            return std::nullopt;
    const qint64 valore = campo.toLongLong();
    if (valore < -2147483648LL || valore > 2147483647LL)
        return std::nullopt;
    return valore;
}

// A text column as a lookup compares it: NULL reads as empty.
QByteArray testo(const db::Statement &s, int colonna)
{
    return s.isNull(colonna) ? QByteArray() : s.bytes(colonna);
}

db::Value valoreONull(const QByteArray &campo)
{
    if (campo.isEmpty())
        return db::Value{};
    return campo;
}

qint64 conta(db::Statement &s)
{
    s.open();
    const qint64 n = s.next() ? s.integer(0).value_or(0) : 0;
    s.close();
    return n;
}

// Firebird compares texts ignoring the blanks at their end: so do the lookup memories below.
QByteArray chiave(QByteArray testo)
{
    while (testo.endsWith(' '))
        testo.chop(1);
    return testo;
}

// What the lookups of one table found, kept for the run: the transaction sees the database as
// it was when the run started plus what the run wrote, and the run keeps the memory up to date
// with every write, so a key read again gives the same answer without asking the database. A
// file lists an article once per document line and the same few classifications and sizes for
// every article. Bounded: past kMassimo keys it starts again.
template <typename K, typename V>
class TMemoria {
public:
    const std::optional<V> *Trova(const K &k) const
    {
        auto it = m_voci.constFind(k);
        return it == m_voci.cend() ? nullptr : &it.value();
    }
    void Metti(const K &k, std::optional<V> v)
    {
        if (m_voci.size() >= kMassimo)
            m_voci.clear();
        m_voci.insert(k, std::move(v));
    }
    // What the memory holds for k, read with `leggi` (a lookup in the database) when it holds
    // nothing yet.
    template <typename F>
    const std::optional<V> &Cerca(const K &k, F &&leggi)
    {
        if (const std::optional<V> *v = Trova(k))
            return *v;
        Metti(k, leggi());
        return *Trova(k);
    }
private:
    static constexpr qsizetype kMassimo = 20000;
    QHash<K, std::optional<V>> m_voci;
};

// The first row of a lookup, as `leggi` takes it from the statement; nothing when there is none.
template <typename F>
auto primaRiga(db::Statement &s, F &&leggi) -> std::optional<decltype(leggi(s))>
{
    s.open();
    std::optional<decltype(leggi(s))> riga;
    if (s.next())
        riga = leggi(s);
    s.close();
    return riga;
}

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

TRecordArticolo recordArticolo(const TLettoreFileSpediz &f, int A)
{
    TRecordArticolo a;
    for (int l = 1; l <= 4; ++l)
        a.livelli[size_t(l - 1)] = {f.Campo(A + 2 * l - 1), valuetext::DecodificaValore(f.Campo(A + 2 * l)),
                                    valuetext::DecodificaValore(f.Campo(9 + l))};
    a.codiceTaglia = valuetext::DecodificaValore(f.Campo(A + 9));
    a.nrigaTaglia = f.Campo(A + 10);
    a.desc1Taglia = valuetext::DecodificaValore(f.Campo(A + 11));
    a.desc2Taglia = valuetext::DecodificaValore(f.Campo(A + 12));
    return a;
}

// The progress of one pass over a file: the caption, the bar from 0, then the bar at each
// record against the file's count (moved only when the whole percentage changes).
class TPasso {
public:
    TPasso(TAvanzamento &avanzamento, const char *nome, int totale)
        : m_avanzamento(avanzamento), m_totale(totale)
    {
        m_avanzamento.SetMessaggio(q(nome));
        m_avanzamento.MostraAvanzamento(true);
    }
    void Avanza()
    {
        ++m_n;
        const int percento = m_totale > 0 ? int(std::lround(100.0 * m_n / m_totale)) : 100;
        if (percento != m_ultimo) {
            m_ultimo = percento;
            m_avanzamento.SetAvanzamento(percento);
        }
    }

private:
    TAvanzamento &m_avanzamento;
    int m_totale;
    int m_n = 0;
    int m_ultimo = 0;
};

// Why a text cannot be a value of a column: too long for a text column, not a number or out of
// the range of a numeric one. Nothing when the column can take it (or the database must judge).
std::optional<QString> valoreNonAccettato(QByteArray testo, const db::Column &col)
{
    const QString nome = db::decode(col.name.isEmpty() ? col.alias : col.name);
    switch (col.type) {
    case db::SqlType::Char:
    case db::SqlType::VarChar:
        if (col.length > 0 && testo.size() > qsizetype(col.length))
            return QStringLiteral("Valore troppo lungo per la colonna %1: %2 caratteri, al massimo %3")
                .arg(nome).arg(testo.size()).arg(col.length);
        return std::nullopt;
    case db::SqlType::SmallInt:
    case db::SqlType::Integer:
    case db::SqlType::BigInt:
    case db::SqlType::Numeric:
    case db::SqlType::Float:
    case db::SqlType::Double: {
        if (testo.isEmpty())
            return std::nullopt;
        if (col.type == db::SqlType::Numeric || col.type == db::SqlType::Float || col.type == db::SqlType::Double) {
            const qsizetype virgola = testo.indexOf(',');
            if (virgola >= 0)
                testo[virgola] = '.';
        }
        bool ok = false;
        const double valore = QByteArray(testo).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(valore))
            return QStringLiteral("Valore non numerico per la colonna %1: \"%2\"").arg(nome, t(testo));
        if (col.type == db::SqlType::Float || col.type == db::SqlType::Double)
            return std::nullopt;
        const int byte = col.type == db::SqlType::SmallInt ? 2 : col.type == db::SqlType::Integer ? 4
                         : col.type == db::SqlType::BigInt ? 8 : int(col.length);
        const long double massimo = byte == 2 ? 32767.0L : byte == 4 ? 2147483647.0L : 9223372036854775807.0L;
        const long double scalato = std::fabs(static_cast<long double>(valore)) * std::pow(10.0L, -col.scale);
        if (scalato > massimo + 0.5L)
            return QStringLiteral("Valore fuori dei limiti della colonna %1: %2").arg(nome, t(testo));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// True when another workstation holds the rows the run wanted to write: the Italian text says
// all there is to say, and the database's own text is left out.
bool daAltraPostazione(const EErrore &e)
{
    const auto *errore = dynamic_cast<const db::Error *>(&e);
    return errore && conflitto::DaAltraPostazione(*errore);
}

// Firebird's own text said in Italian, when it is one of the failures a set can cause; the
// database's text follows it in the memo, but for a conflict with another workstation. `timbro`:
// the set's stamp, when its files share one.
std::optional<QString> erroreInItaliano(const EErrore &e, const QString &tabella, const QString &timbro)
{
    const auto *errore = dynamic_cast<const db::Error *>(&e);
    if (!errore)
        return std::nullopt;
    constexpr qint64 kDoppio = 335544349;          // isc_no_dup: duplicate value in a unique index
    constexpr qint64 kAritmetica = 335544321;      // isc_arith_except: numeric overflow or string truncation
    constexpr qint64 kFuoriLimiti = 335544779;     // isc_numeric_out_of_range
    constexpr qint64 kTroncamento = 335544914;     // isc_string_truncation
    constexpr qint64 kConversione = 335544334;     // isc_convert_error
    if (errore->HaCodice(db::codici::ViolazioneChiave) || errore->HaCodice(kDoppio)) {
        // "Problematic key value is ("ID" = 28)": the columns of the key with their values.
        const QString testo = e.Messaggio();
        const qsizetype inizio = testo.indexOf(QStringLiteral("Problematic key value is ("));
        QString chiave;
        if (inizio >= 0) {
            const qsizetype da = inizio + 26;
            const qsizetype a = testo.indexOf(u')', da);
            chiave = testo.mid(da, a < 0 ? -1 : a - da);
            chiave.remove(u'"');
        }
        return chiave.isEmpty() ? QStringLiteral("Chiave già presente nella tabella %1").arg(tabella)
                                : QStringLiteral("Chiave già presente nella tabella %1: %2").arg(tabella, Citazione(chiave));
    }
    if (conflitto::DaAltraPostazione(*errore))
        return conflitto::Motivo(*errore, timbro.isEmpty()
                                              ? QStringLiteral("sugli stessi dati (tabella %1)").arg(tabella)
                                              : QStringLiteral("sugli stessi dati del set %1 (tabella %2)").arg(timbro, tabella));
    if (errore->HaCodice(kTroncamento))
        return QStringLiteral("Valore troppo lungo per una colonna della tabella %1").arg(tabella);
    if (errore->HaCodice(kFuoriLimiti) || errore->HaCodice(kAritmetica))
        return QStringLiteral("Valore fuori dei limiti o troppo lungo per una colonna della tabella %1").arg(tabella);
    if (errore->HaCodice(kConversione))
        return QStringLiteral("Valore non convertibile per una colonna della tabella %1").arg(tabella);
    return std::nullopt;
}

// A stop of the run whose lines are already in the memo: "Elaborazione interrotta" follows.
struct TStop {};

} // namespace

// ---- The run -------------------------------------------------------------------------------

// Everything a run holds from the opening of the files to its end. Dropping it is the common
// ending: the statements released, the transaction rolled back when still active, the files
// closed.
struct TImportazioneDDT::TCorsa {
    TSetSpediz set;
    std::array<TLettoreFileSpediz, 5> file;
    std::array<int, 5> record{};  // Nt, Nr, Ns, Nc, Na
    int D = 0;                    // DDT columns of a testate record, before the code columns
    int A = 0;                    // ANAMAG columns of an ana. mag. record, before the appended ones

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
    QHash<qint64, int> idTestate;
    std::vector<qint64> scritti;  // the documents written, for the journal
    QHash<qint64, bool> inDitta;
    QHash<std::pair<QByteArray, QByteArray>, int> articoliRighe;
    // The highest shipping data and article IDs written, for their generators.
    qint64 massimoDatiSpediz = 0;
    qint64 massimoArticolo = 0;

    // Where the righe file carries the line's article, the dati spediz. file the document's line
    // and the clienti file the customer's code (0 when the table has no such column).
    int campoArticolo = 0;
    int campoEstensione = 0;
    int campoLineaSpediz = 0;
    int campoCodiceCliente = 0;

    TLettoreFileSpediz &operator[](TRuoloFileSet r) { return file[size_t(r)]; }
    int conteggio(TRuoloFileSet r) const { return record[size_t(r)]; }

    // The current record of a file as a clerk finds it in the sending company: the file, the
    // record's number and its key.
    QString Identifica(TRuoloFileSet ruolo);
    // Record n of a file, named the same way (the file's reader moves to it).
    QString Identifica(TRuoloFileSet ruolo, int n);
    // A document named by its ID: its line, number and date as the testate file or, failing
    // that, the company holds them. Only for a stop: it reads the testate file again.
    QString Documento(const QByteArray &id);
    // Why the current record cannot be written into its table, when a field does not fit its
    // column.
    std::optional<QString> CampoNonAccettato(TRuoloFileSet ruolo);

    // The classification row of a level, (DESCRIZIONE, DESCRIZIONE1), through the memory; `s`
    // is that level's lookup.
    const std::optional<std::pair<QByteArray, QByteArray>> &Classificazione(int livello, qint64 codice, db::Statement &s)
    {
        return classi[size_t(livello - 1)].Cerca(codice, [&] {
            s.bind(0, db::Value(std::int64_t(codice)));
            return primaRiga(s, [](db::Statement &r) { return std::make_pair(testo(r, 0), testo(r, 1)); });
        });
    }
    // The size row of a code and an extension, (NRIGA as text, DESCRIZIONE1), through the memory.
    const std::optional<std::pair<QByteArray, QByteArray>> &Taglia(const QByteArray &codice, const QByteArray &desc2,
                                                                  db::Statement &z)
    {
        return taglie.Cerca(std::make_pair(chiave(codice), chiave(desc2)), [&] {
            z.bind(0, db::Value(codice));
            z.bind(1, db::Value(desc2));
            return primaRiga(z, [](db::Statement &r) {
                return std::make_pair(r.isNull(0) ? QByteArray() : QByteArray::number(*r.integer(0)), testo(r, 1));
            });
        });
    }
};

QString TImportazioneDDT::TCorsa::Identifica(TRuoloFileSet ruolo)
{
    TLettoreFileSpediz &f = (*this)[ruolo];
    QString chi;
    switch (ruolo) {
    case TRuoloFileSet::Testate:
        chi = QStringLiteral("documento linea \"%1\" n° \"%2\" del %3").arg(t(f.Campo(2)), t(f.Campo(4)), t(f.Campo(3)));
        break;
    case TRuoloFileSet::Righe: {
        const QByteArray doc = f.Campo(1);
        const QByteArray articolo = campoArticolo ? f.Campo(campoArticolo) : QByteArray();
        const QByteArray estensione = campoEstensione ? f.Campo(campoEstensione) : QByteArray();
        chi = QStringLiteral("documento ID %1").arg(t(doc)) + Documento(doc) + QStringLiteral(", riga %1").arg(t(f.Campo(2)));
        if (!articolo.isEmpty())
            chi += QStringLiteral(", articolo \"%1\" estensione \"%2\"").arg(t(articolo), t(estensione));
        break;
    }
    case TRuoloFileSet::DatiSpediz:
        chi = QStringLiteral("documento ID %1").arg(t(f.Campo(3))) + Documento(f.Campo(3))
              + QStringLiteral(", dati spediz. ID %1").arg(t(f.Campo(1)));
        break;
    case TRuoloFileSet::Clienti:
        chi = QStringLiteral("cliente \"%1\"").arg(t(f.Campo(1)));
        break;
    case TRuoloFileSet::AnaMag:
        chi = QStringLiteral("articolo \"%1\" estensione \"%2\" (ID %3)").arg(t(f.Campo(2)), t(f.Campo(3)), t(f.Campo(1)));
        break;
    }
    return QStringLiteral("File %1, record %2: %3").arg(q(fileDi(ruolo).etichetta)).arg(f.NumeroRecord()).arg(chi);
}

QString TImportazioneDDT::TCorsa::Identifica(TRuoloFileSet ruolo, int n)
{
    (*this)[ruolo].VaiARecord(n);
    return Identifica(ruolo);
}

QString TImportazioneDDT::TCorsa::Documento(const QByteArray &id)
{
    const auto valore = intero(id);
    if (!valore)
        return QString();
    auto descrizione = [](const QByteArray &linea, const QByteArray &numero, const QByteArray &data) {
        return QStringLiteral(" (linea \"%1\" n° \"%2\" del %3)").arg(t(linea), t(numero), t(data));
    };
    TLettoreFileSpediz &testate = (*this)[TRuoloFileSet::Testate];
    testate.Riavvolgi();
    while (testate.ProssimoRecord())
        if (intero(testate.Campo(1)) == valore)
            return descrizione(testate.Campo(2), testate.Campo(4), testate.Campo(3));
    if (!transazione.isActive())
        return QString();
    try {
        db::Statement s(transazione, QStringLiteral("SELECT LINEA, NDOCUMENTO, DATADOCUMENTO FROM DDT WHERE ID=:ID"));
        s.bind(0, db::Value(std::int64_t(*valore)));
        s.open();
        if (s.next()) {
            const db::Value data = s.value(2);
            const QDate *giorno = std::get_if<QDate>(&data);
            return descrizione(testo(s, 0), testo(s, 1),
                               giorno ? giorno->toString(QStringLiteral("dd/MM/yyyy")).toLatin1() : QByteArray());
        }
    } catch (const EErrore &) {
        // Only a name for a message: the stop says the rest.
    }
    return QString();
}

std::optional<QString> TImportazioneDDT::TCorsa::CampoNonAccettato(TRuoloFileSet ruolo)
{
    const std::vector<db::Column> &tabella = colonne[size_t(ruolo)];
    const int n = mappate[size_t(ruolo)];
    for (int i = 0; i < n && i < int(tabella.size()); ++i)
        if (auto perche = valoreNonAccettato(valuetext::DecodificaValore((*this)[ruolo].Campo(i + 1)), tabella[size_t(i)]))
            return perche;
    return std::nullopt;
}

TImportazioneDDT::TImportazioneDDT(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                   TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule), m_utente(utente), m_avanzamento(avanzamento), m_finestra(finestra)
{
}

void TImportazioneDDT::riga(const QString &testo)
{
    m_memo << testo;
    if (RigaRiepilogo)
        RigaRiepilogo(testo);
}

TImportazioneDDT::TEsito TImportazioneDDT::Esegui(const TSetSpediz &set)
{
    m_contatori = {};
    m_memo.clear();
    m_set = set;
    m_timbro.clear();
    if (AzzeraRiepilogo)
        AzzeraRiepilogo();

    // All five files are required, looked at in the set's order.
    for (const TFileImport &f : kFile) {
        const QString percorso = set.File(f.ruolo);
        if (percorso.isEmpty()) {
            m_utente.Avviso(m_finestra, QStringLiteral("Specificare il file %1").arg(q(f.etichetta)));
            return TEsito::Rifiutata;
        }
        if (!QFileInfo(percorso).isFile()) {
            m_utente.Avviso(m_finestra, QStringLiteral("Il file %1 \"%2\" non è stato trovato").arg(q(f.etichetta), percorso));
            return TEsito::Rifiutata;
        }
    }
    // Five files picked one by one may come from different sends: their names carry the
    // stamp of their set, and a mix goes on only when the user says so.
    QSet<QString> timbri;
    QStringList elenco;
    for (const TFileImport &f : kFile) {
        const QString nome = QFileInfo(set.File(f.ruolo)).fileName();
        const QString prefisso = PrefissoFileSet(f.ruolo);
        QString timbro;
        if (nome.startsWith(prefisso, Qt::CaseInsensitive) && nome.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
            timbro = nome.mid(prefisso.size(), nome.size() - prefisso.size() - 4);
            timbri.insert(timbro);
        }
        elenco << QStringLiteral("%1: %2").arg(q(f.etichetta), timbro.isEmpty() ? QStringLiteral("nessun timbro nel nome") : timbro);
    }
    if (timbri.size() > 1
        && !m_utente.Conferma(m_finestra,
                              QStringLiteral("I cinque file non sono dello stesso set (timbri diversi):\r") + elenco.join(u'\r')
                                  + QStringLiteral("\r\rAcquisire comunque questi file insieme?"),
                              TIconaDomanda::AvvisoNo))
        return TEsito::TimbriDiversi;
    if (timbri.size() == 1)
        m_timbro = *timbri.cbegin();
    GetTabXForm()->RileggiParametri();

    auto corsa = std::make_unique<TCorsa>();
    corsa->set = set;
    // Whatever way the run ends, the progress goes away with it.
    struct TFine {
        TAvanzamento &a;
        ~TFine() { a.Nascondi(); }
    } fine{m_avanzamento};

    m_avanzamento.SetMessaggio(QStringLiteral("Inizializzazione"));
    m_avanzamento.MostraAvanzamento(false);
    m_avanzamento.Mostra();
    for (const TFileImport &f : kFile) {
        TLettoreFileSpediz &lettore = (*corsa)[f.ruolo];
        try {
            lettore.Apri(set.File(f.ruolo));
        } catch (const EErrore &e) {
            m_avanzamento.Nascondi();
            m_utente.Errore(m_finestra, q(f.accesso) + u'\n' + e.Messaggio());
            return TEsito::Rifiutata;
        }
        corsa->record[size_t(f.ruolo)] = lettore.ContaRecord();
    }
    corsa->D = (*corsa)[TRuoloFileSet::Testate].ColonnePrima(kNomeCodiciTestate);
    corsa->A = (*corsa)[TRuoloFileSet::AnaMag].ColonnePrima(kNomeClassAnaMag);
    m_avanzamento.Nascondi();

    if (corsa->conteggio(TRuoloFileSet::Testate) == 0) {
        m_utente.Avviso(m_finestra, q(kNessunDocumento));
        return TEsito::NessunDocumento;
    }
    auto n = [&](TRuoloFileSet r) { return valuetext::FormattaConteggio(corsa->conteggio(r)); };
    const QString domanda = QStringList{
        QStringLiteral("Trovati"),
        n(TRuoloFileSet::Testate) + QStringLiteral(" record testate"),
        n(TRuoloFileSet::Righe) + QStringLiteral(" record righe"),
        n(TRuoloFileSet::DatiSpediz) + QStringLiteral(" record dati spediz."),
        n(TRuoloFileSet::Clienti) + QStringLiteral(" record clienti"),
        n(TRuoloFileSet::AnaMag) + QStringLiteral(" record ana. mag."),
        QString(),
        QStringLiteral("Effettuare l'acquisizione?"),
        QStringLiteral("(Prima verrà eseguita una verifica per impedire duplicazioni di dati "
                       "ed un controllo variazioni classif. e taglie op.)"),
    }.join(u'\r');
    if (!m_utente.Conferma(m_finestra, domanda))
        return TEsito::NonConfermata;

    try {
        if (!verifica(*corsa))
            return TEsito::VariazioniNonConfermate;
        scrivi(*corsa);
    } catch (const TStop &) {
        m_avanzamento.Nascondi();
        const QString nota = registra(registro::TEsito::Fallito, (m_memo + QStringList{q(kInterrotta)}).join(u'\n'));
        m_utente.Errore(m_finestra, q(kInterrotta) + nota);
        return TEsito::Interrotta;
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Errore(m_finestra, e.Messaggio() + registra(registro::TEsito::Fallito, e.Messaggio()));
        return TEsito::Fallita;
    } catch (const EInterruzione &) {
        // Rolled back: the stop is recorded, and ends the command.
        m_avanzamento.Nascondi();
        const QString nota = registra(registro::TEsito::Interrotto, EInterruzione::Messaggio());
        if (!nota.isEmpty())
            m_utente.Avviso(m_finestra, nota.trimmed());
        throw;
    }
    corsa.reset();
    m_avanzamento.Nascondi();
    // How many documents came in, and from which set.
    QString completata = q(kCompletata) + QStringLiteral(": %1 DDT acquisiti").arg(valuetext::FormattaConteggio(m_contatori.Testate));
    if (const QString timbro = TimbroDaNomeTestate(QFileInfo(set.FileTestate).fileName()); !timbro.isEmpty())
        completata += QStringLiteral(" dal set ") + timbro;
    m_utente.Informazione(m_finestra, completata);
    return TEsito::Completata;
}

// ---- Checks --------------------------------------------------------------------------------

// The lines of a stop into the memo; "Elaborazione interrotta" follows.
void TImportazioneDDT::stop(const QStringList &righe)
{
    m_avanzamento.Nascondi();
    for (const QString &r : righe)
        riga(r);
    throw TStop{};
}

// A stop at the current record of a file: the record named first.
void TImportazioneDDT::stopIn(TCorsa &c, TRuoloFileSet ruolo, QStringList righe)
{
    righe.prepend(c.Identifica(ruolo));
    stop(righe);
}

// A stop at a record that repeats record `altro` of the same file: both named.
void TImportazioneDDT::stopDoppio(TCorsa &c, TRuoloFileSet ruolo, QStringList righe, int altro)
{
    righe.prepend(c.Identifica(ruolo));
    QString primo = c.Identifica(ruolo, altro);
    primo[0] = primo[0].toLower();
    righe << QStringLiteral("Già presente nel ") + primo;
    stop(righe);
}

// A statement of a check that failed on the current record of a file.
void TImportazioneDDT::verificaFallita(TCorsa &c, TRuoloFileSet ruolo, const EErrore &e)
{
    QStringList righe = {c.Identifica(ruolo), rec(c[ruolo].NumeroRecord()) + QStringLiteral("Verifica fallita")};
    if (daAltraPostazione(e))
        righe << *erroreInItaliano(e, q(fileDi(ruolo).tabella), m_timbro);
    else if (auto perche = c.CampoNonAccettato(ruolo))
        righe << *perche << e.Messaggio();
    else if (auto detto = erroreInItaliano(e, q(fileDi(ruolo).tabella), m_timbro))
        righe << *detto << e.Messaggio();
    else
        righe << e.Messaggio();
    stop(righe);
}

// A key that must be new: not in the company (`esistenti` counts it) nor earlier in the set
// (`visti`, the key's first record); `messaggio` says it at the current record of the file.
void TImportazioneDDT::nuova(TCorsa &c, TRuoloFileSet ruolo, db::Statement &esistenti, qint64 valore,
                             QHash<qint64, int> &visti, const QStringList &messaggio)
{
    nuovaNellaDitta(c, ruolo, esistenti, valore, messaggio);
    nuovaNelSet(c, ruolo, valore, visti, messaggio);
}

// A key the company must not hold (`esistenti` counts it).
void TImportazioneDDT::nuovaNellaDitta(TCorsa &c, TRuoloFileSet ruolo, db::Statement &esistenti, qint64 valore,
                                       const QStringList &messaggio)
{
    esistenti.bind(0, db::Value(std::int64_t(valore)));
    if (conta(esistenti) > 0)
        stopIn(c, ruolo, messaggio);
}

// A key that no earlier record of the set holds (`visti`, the key's first record).
template <typename K>
void TImportazioneDDT::nuovaNelSet(TCorsa &c, TRuoloFileSet ruolo, const K &chiave, QHash<K, int> &visti,
                                   const QStringList &messaggio)
{
    if (const auto altro = visti.constFind(chiave); altro != visti.cend())
        stopDoppio(c, ruolo, messaggio, altro.value());
    visti.insert(chiave, c[ruolo].NumeroRecord());
}

// A line or shipping data belongs to a document of the set or of the company.
bool TImportazioneDDT::documentoNoto(TCorsa &c, qint64 id, db::Statement &s1)
{
    if (c.idTestate.contains(id))
        return true;
    auto it = c.inDitta.constFind(id);
    if (it == c.inDitta.cend()) {
        s1.bind(0, db::Value(std::int64_t(id)));
        it = c.inDitta.insert(id, conta(s1) > 0);
    }
    return it.value();
}

bool TImportazioneDDT::verifica(TCorsa &c)
{
    c.transazione.start(GetTabXForm()->IBDatabase1);
    m_avanzamento.Mostra();
    verificaColonne(c);
    verificaTestate(c);
    verificaRighe(c);
    verificaDatiSpediz(c);
    c.idTestate.clear();
    c.inDitta.clear();
    verificaAnaMag(c);
    const bool variazioni = verificaVariazioni(c);
    m_avanzamento.Nascondi();
    if (variazioni
        && !m_utente.ConfermaPassword(m_finestra, q(kAvvisoVariazioni), [this] { return PasswordUtente(*GetTabXForm()); }))
        return false;
    m_avanzamento.Mostra();
    return true;
}

// The columns of the five tables and the headers of the files against them; every record with
// its header's number of fields.
void TImportazioneDDT::verificaColonne(TCorsa &c)
{
    // The columns of the five tables, and the header of each file against them: the fields of
    // a record go to the columns by position, so the names must agree position by position.
    for (const TFileImport &f : kFile) {
        const size_t i = size_t(f.ruolo);
        db::Statement descrizione(c.transazione, QStringLiteral("SELECT FIRST 1 * FROM %1").arg(q(f.tabella)));
        c.colonne[i] = descrizione.columns();
        const int colonneTabella = int(c.colonne[i].size());
        if (colonneTabella > kMaxCampi)
            stop({QStringLiteral("La tabella %1 ha %2 colonne: ne sono gestite al massimo %3")
                      .arg(q(f.tabella)).arg(colonneTabella).arg(kMaxCampi)});
        const QList<QByteArray> nomi = c[f.ruolo].NomiColonne();
        if (nomi.size() > kMaxCampi)
            stop({QStringLiteral("Il file %1 ha %2 colonne: ne sono gestite al massimo %3")
                      .arg(q(f.etichetta)).arg(nomi.size()).arg(kMaxCampi)});
        int mappate = int(nomi.size());
        if (f.ruolo == TRuoloFileSet::Testate) {
            mappate = c.D;
            if (c.D > 0 && c.D + 10 > kMaxCampi)
                stop({QStringLiteral("Il file %1 ha più di %2 colonne").arg(q(f.etichetta)).arg(kMaxCampi)});
        } else if (f.ruolo == TRuoloFileSet::AnaMag && c.A > 0) {
            mappate = c.A;
            if (c.A + 12 > kMaxCampi)
                stop({QStringLiteral("Il file %1 ha più di %2 colonne").arg(q(f.etichetta)).arg(kMaxCampi)});
        }
        for (int k = 0; k < mappate; ++k) {
            const QByteArray nomeFile = k < nomi.size() ? nomi[k] : QByteArray();
            const QByteArray nomeTabella = k < colonneTabella ? c.colonne[i][size_t(k)].name : QByteArray();
            if (nomeFile == nomeTabella)
                continue;
            stop({QStringLiteral("File %1, colonna %2: nel file \"%3\", nella tabella %4 %5")
                      .arg(q(f.etichetta))
                      .arg(k + 1)
                      .arg(t(nomeFile), q(f.tabella),
                           nomeTabella.isEmpty() ? QStringLiteral("nessuna colonna")
                                                 : u'"' + t(nomeTabella) + u'"')});
        }
        c.mappate[i] = std::min(mappate, colonneTabella);
    }

    // Where a line names its article, shipping data their document's line and a customer its
    // code: the columns of each file are its table's.
    auto campo = [&c](TRuoloFileSet ruolo, const char *nome) {
        for (int k = 0; k < c.mappate[size_t(ruolo)]; ++k)
            if (c.colonne[size_t(ruolo)][size_t(k)].name == nome)
                return k + 1;
        return 0;
    };
    c.campoArticolo = campo(TRuoloFileSet::Righe, "CODICEARTICOLO");
    c.campoEstensione = campo(TRuoloFileSet::Righe, "ESTENSIONECODICE");
    c.campoLineaSpediz = campo(TRuoloFileSet::DatiSpediz, "LINEA");
    c.campoCodiceCliente = campo(TRuoloFileSet::Clienti, "CODICE");

    // Every record has as many fields as its file's header: a record cut short or carrying more
    // fields would put its values in the wrong columns or lose them.
    for (const TFileImport &f : kFile) {
        const TLettoreFileSpediz::TRecordDifforme d = c[f.ruolo].PrimoRecordDifforme();
        if (d.record != 0)
            stop({c.Identifica(f.ruolo, d.record),
                  rec(d.record) + QStringLiteral("il record ha %1 campi, l'intestazione del file ne ha %2")
                                      .arg(d.campi).arg(c[f.ruolo].CampiIntestazione())});
    }
}

// Pass 1: documents.
void TImportazioneDDT::verificaTestate(TCorsa &c)
{
    TLettoreFileSpediz &f = c[TRuoloFileSet::Testate];
    db::Statement s1(c.transazione, q(kSqlS1));
    db::Statement s2(c.transazione, q(kSqlS2));
    // Line, date, number, customer and supplier of the documents read so far, kept as a hash of
    // 64 bits -> the records that gave it, rather than whole (some 10 MB for 100,000 documents).
    // A record whose hash is known has its key compared with each of those records', read again
    // from the file. The hash takes the process's random seed, so that no file can be made to
    // collide.
    QHash<size_t, int> documenti;
    QMultiHash<size_t, int> altriDocumenti;  // the later records of a hash already known
    const size_t seme = QHashSeed::globalSeed();
    // Compared as the database compares them: the texts decoded, as the writing stores them,
    // and without the blanks at their end, the date as a date.
    auto chiaveDocumento = [&f](const QDate &data) {
        // Each text after its length: a decoded text may hold any byte.
        QByteArray k = QByteArray::number(data.toJulianDay());
        for (int n : {2, 4, 5, 6}) {
            const QByteArray testo = chiave(valuetext::DecodificaValore(f.Campo(n)));
            k += '\0' + QByteArray::number(testo.size()) + '\0' + testo;
        }
        return k;
    };
    TPasso passo(m_avanzamento, fileDi(TRuoloFileSet::Testate).verifica, c.conteggio(TRuoloFileSet::Testate));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int r = f.NumeroRecord();
            const QByteArray id = f.Campo(1);
            const auto valoreId = intero(id);
            if (!valoreId)
                stopIn(c, TRuoloFileSet::Testate, {rec(r) + QStringLiteral("Valore ID \"%1\" non valido").arg(t(id))});
            nuova(c, TRuoloFileSet::Testate, s1, *valoreId, c.idTestate,
                  {rec(r) + QStringLiteral("Valore ID %1 duplicato").arg(t(id))});
            const QByteArray data = f.Campo(3);
            const auto letta = valuetext::LeggiDataOra(data);
            if (!letta || !letta->data.isValid() || letta->ora.isValid())
                stopIn(c, TRuoloFileSet::Testate, {rec(r) + QStringLiteral("Valore DATADOCUMENTO \"%1\" non valido").arg(t(data))});
            const QStringList t4 = {rec(r) + QStringLiteral("Documento duplicato"),
                                    QStringLiteral("Linea: \"%1\"").arg(t(f.Campo(2))),
                                    QStringLiteral("Data documento: %1").arg(t(data)),
                                    QStringLiteral("N° documento: \"%1\"").arg(t(f.Campo(4))),
                                    QStringLiteral("Codice cliente: \"%1\"").arg(t(f.Campo(5))),
                                    QStringLiteral("Codice fornitore: \"%1\"").arg(t(f.Campo(6)))};
            // The company holds the texts decoded: "^^^^" is its ";", "||||" its line break.
            s2.bind(QStringLiteral("LINEA"), db::Value(valuetext::DecodificaValore(f.Campo(2))));
            s2.bind(QStringLiteral("DATADOCUMENTO"), db::Value(letta->data));
            s2.bind(QStringLiteral("NDOCUMENTO"), db::Value(valuetext::DecodificaValore(f.Campo(4))));
            s2.bind(QStringLiteral("CODICECLIENTE"), db::Value(valuetext::DecodificaValore(f.Campo(5))));
            s2.bind(QStringLiteral("CODICEFORNITORE"), db::Value(valuetext::DecodificaValore(f.Campo(6))));
            if (conta(s2) > 0)
                stopIn(c, TRuoloFileSet::Testate, t4);
            const QByteArray documento = chiaveDocumento(letta->data);
            const size_t impronta = qHash(documento, seme);
            if (const auto primo = documenti.constFind(impronta); primo == documenti.cend()) {
                documenti.insert(impronta, r);
            } else {
                auto confronta = [&](int altro) {
                    f.VaiARecord(altro);
                    const bool uguale = chiaveDocumento(valuetext::LeggiDataOra(f.Campo(3))->data) == documento;
                    f.VaiARecord(r);
                    if (uguale)
                        stopDoppio(c, TRuoloFileSet::Testate, t4, altro);
                };
                confronta(primo.value());
                const auto [da, a] = std::as_const(altriDocumenti).equal_range(impronta);
                for (auto altro = da; altro != a; ++altro)
                    confronta(altro.value());
                altriDocumenti.insert(impronta, r);
            }
        }
    } catch (const EErrore &e) {
        verificaFallita(c, TRuoloFileSet::Testate, e);
    }
}

// Pass 2: document lines.
void TImportazioneDDT::verificaRighe(TCorsa &c)
{
    TLettoreFileSpediz &f = c[TRuoloFileSet::Righe];
    db::Statement s1(c.transazione, q(kSqlS1));
    db::Statement s3(c.transazione, q(kSqlS3));
    std::optional<qint64> documento;  // of the record before
    QSet<qint64> righeEsistenti;      // its line numbers in the company
    // The lines of the set already read, to refuse a line number repeated within a document.
    // A file lists each document's lines together, as the export writes them: then only the
    // current document's line numbers are kept, with the documents already passed. A document
    // whose lines come back after another's switches to a memory of every line of the set,
    // filled by reading the file again up to that record.
    QHash<qint64, int> righeDocumento;  // line number of the current document -> record
    QSet<qint64> documentiPassati;
    bool tutteLeRighe = false;
    QHash<std::pair<qint64, qint64>, int> righeSet;  // document ID and line number -> record
    TPasso passo(m_avanzamento, fileDi(TRuoloFileSet::Righe).verifica, c.conteggio(TRuoloFileSet::Righe));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int r = f.NumeroRecord();
            const QByteArray doc = f.Campo(1);
            const QByteArray nriga = f.Campo(2);
            const auto valoreDoc = intero(doc);
            if (!valoreDoc)
                stopIn(c, TRuoloFileSet::Righe, {rec(r) + QStringLiteral("Valore CODICEDOCUMENTO \"%1\" non valido").arg(t(doc))});
            const auto valoreRiga = intero(nriga);
            if (!valoreRiga)
                stopIn(c, TRuoloFileSet::Righe, {rec(r) + QStringLiteral("Valore NRIGA \"%1\" non valido").arg(t(nriga))});
            if (documento != *valoreDoc) {
                if (!tutteLeRighe) {
                    if (documento)
                        documentiPassati.insert(*documento);
                    righeDocumento.clear();
                    if (documentiPassati.contains(*valoreDoc)) {
                        tutteLeRighe = true;
                        documentiPassati = {};
                        righeDocumento = {};
                        f.Riavvolgi();
                        while (f.ProssimoRecord() && f.NumeroRecord() < r)
                            righeSet.insert({*intero(f.Campo(1)), *intero(f.Campo(2))}, f.NumeroRecord());
                        f.VaiARecord(r);
                    }
                }
                documento = *valoreDoc;
                righeEsistenti.clear();
                s3.bind(0, db::Value(std::int64_t(*documento)));
                s3.open();
                while (s3.next())
                    righeEsistenti.insert(s3.integer(0).value_or(0));
                s3.close();
            }
            const QStringList r3 = {rec(r) + QStringLiteral("Riga documento duplicata"),
                                    QStringLiteral("Codice documento: %1").arg(t(doc)),
                                    QStringLiteral("N° Riga: %1").arg(t(nriga))};
            if (righeEsistenti.contains(*valoreRiga))
                stopIn(c, TRuoloFileSet::Righe, r3);
            // The first record of this line's key, or the line is new and remembered.
            auto nuovaRiga = [&](auto &righe, auto chiave) {
                if (const auto altra = righe.constFind(chiave); altra != righe.cend())
                    stopDoppio(c, TRuoloFileSet::Righe, r3, altra.value());
                righe.insert(chiave, r);
            };
            if (tutteLeRighe)
                nuovaRiga(righeSet, std::make_pair(*valoreDoc, *valoreRiga));
            else
                nuovaRiga(righeDocumento, *valoreRiga);
            if (!documentoNoto(c, *valoreDoc, s1))
                stopIn(c, TRuoloFileSet::Righe, {rec(r) + QStringLiteral("il documento ID %1 non è né nel file testate DDT né nella ditta").arg(t(doc))});
            // Whether the article comes with the set or is known to the company is looked up
            // after pass 4, which reads the set's articles; a line whose article is neither (an
            // uncoded article) is written as it stands and counted.
            const QByteArray articolo = c.campoArticolo ? valuetext::DecodificaValore(f.Campo(c.campoArticolo)) : QByteArray();
            if (!articolo.isEmpty())
                ++c.articoliRighe[std::make_pair(
                    chiave(articolo),
                    chiave(c.campoEstensione ? valuetext::DecodificaValore(f.Campo(c.campoEstensione)) : QByteArray()))];
        }
    } catch (const EErrore &e) {
        verificaFallita(c, TRuoloFileSet::Righe, e);
    }
}

// Pass 3: shipping data; a document takes shipping data only when it has none.
void TImportazioneDDT::verificaDatiSpediz(TCorsa &c)
{
    TLettoreFileSpediz &f = c[TRuoloFileSet::DatiSpediz];
    db::Statement s1(c.transazione, q(kSqlS1));
    db::Statement s4(c.transazione, q(kSqlS4));
    db::Statement s5(c.transazione, q(kSqlS5));
    // ID -> record; document ID and line -> record: a document has one row of shipping data
    // per line (LINEA), and none in the company.
    QHash<qint64, int> idSet;
    QHash<std::pair<qint64, QByteArray>, int> documentiSet;
    TPasso passo(m_avanzamento, fileDi(TRuoloFileSet::DatiSpediz).verifica,
                 c.conteggio(TRuoloFileSet::DatiSpediz));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int r = f.NumeroRecord();
            const QByteArray id = f.Campo(1);
            const auto valoreId = intero(id);
            if (!valoreId)
                stopIn(c, TRuoloFileSet::DatiSpediz, {rec(r) + QStringLiteral("Valore ID (Dati Spediz.) \"%1\" non valido").arg(t(id))});
            nuova(c, TRuoloFileSet::DatiSpediz, s4, *valoreId, idSet,
                  {rec(r) + QStringLiteral("Valore ID (Dati Spediz.) %1 duplicato").arg(t(id))});
            const QByteArray idDoc = f.Campo(3);
            const auto valoreDoc = intero(idDoc);
            if (!valoreDoc)
                stopIn(c, TRuoloFileSet::DatiSpediz, {rec(r) + QStringLiteral("Valore ID_DOC (Dati Spediz.) \"%1\" non valido").arg(t(idDoc))});
            const QStringList d4 = {rec(r) + QStringLiteral("Valore ID doc. (Dati Spediz.) %1 duplicato").arg(t(idDoc))};
            nuovaNellaDitta(c, TRuoloFileSet::DatiSpediz, s5, *valoreDoc, d4);
            const QByteArray linea =
                c.campoLineaSpediz ? chiave(valuetext::DecodificaValore(f.Campo(c.campoLineaSpediz))) : QByteArray();
            nuovaNelSet(c, TRuoloFileSet::DatiSpediz, std::make_pair(*valoreDoc, linea), documentiSet, d4);
            c.massimoDatiSpediz = std::max(c.massimoDatiSpediz, *valoreId);
            if (!documentoNoto(c, *valoreDoc, s1))
                stopIn(c, TRuoloFileSet::DatiSpediz, {rec(r) + QStringLiteral("il documento ID %1 non è né nel file testate DDT né nella ditta").arg(t(idDoc))});
        }
    } catch (const EErrore &e) {
        verificaFallita(c, TRuoloFileSet::DatiSpediz, e);
    }
}

// Pass 4: the identity of the articles (ID against code and extension) on both sides, and
// within the set.
void TImportazioneDDT::verificaAnaMag(TCorsa &c)
{
    TLettoreFileSpediz &f = c[TRuoloFileSet::AnaMag];
    db::Statement s6(c.transazione, q(kSqlS6));
    db::Statement s7(c.transazione, q(kSqlS7));
    struct TVisto {
        QByteArray codice, estensione;
        qint64 id = 0;
        int record = 0;
    };
    QHash<qint64, TVisto> perId;
    QHash<std::pair<QByteArray, QByteArray>, TVisto> perCodice;
    TPasso passo(m_avanzamento, fileDi(TRuoloFileSet::AnaMag).verifica, c.conteggio(TRuoloFileSet::AnaMag));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int r = f.NumeroRecord();
            const QByteArray id = f.Campo(1);
            // As the company holds them, to compare with its rows; quoted as the file has them.
            const QByteArray codice = valuetext::DecodificaValore(f.Campo(2));
            const QByteArray estensione = valuetext::DecodificaValore(f.Campo(3));
            const QByteArray codiceFile = f.Campo(2);
            const QByteArray estensioneFile = f.Campo(3);
            const auto valoreId = intero(id);
            if (!valoreId)
                stopIn(c, TRuoloFileSet::AnaMag, {rec(r) + QStringLiteral("Valore ID Ana. Mag. \"%1\" non valido").arg(t(id))});
            c.massimoArticolo = std::max(c.massimoArticolo, *valoreId);

            const auto &articolo = c.articoli.Cerca(*valoreId, [&] {
                s6.bind(0, db::Value(std::int64_t(*valoreId)));
                return primaRiga(s6, [](db::Statement &r) { return std::make_pair(testo(r, 0), testo(r, 1)); });
            });
            if (articolo && (articolo->first != codice || articolo->second != estensione))
                stopIn(c, TRuoloFileSet::AnaMag,
                       {rec(r) + QStringLiteral("nel file l'ID %1 presenta CODICE - ESTENSIONE \"%2\" - \"%3\" mentre "
                                                "nella tabella presenta CODICE - ESTENSIONE \"%4\" - \"%5\"")
                                     .arg(t(id), t(codiceFile), t(estensioneFile), t(articolo->first),
                                          t(articolo->second))});

            const auto &ids = c.identita.Cerca(std::make_pair(codice, estensione), [&] {
                s7.bind(0, db::Value(codice));
                s7.bind(1, db::Value(estensione));
                QList<qint64> trovati;
                s7.open();
                while (s7.next())
                    trovati << s7.integer(0).value_or(0);
                s7.close();
                return std::optional<QList<qint64>>(trovati);
            });
            for (qint64 altro : *ids)
                if (altro != *valoreId)
                    stopIn(c, TRuoloFileSet::AnaMag,
                           {rec(r) + QStringLiteral("nel file CODICE - ESTENSIONE \"%1\" - \"%2\" presentano l'ID %3 "
                                                    "mentre nella tabella presentano ID %4")
                                         .arg(t(codiceFile), t(estensioneFile), t(id))
                                         .arg(altro)});

            // The set lists an article once per line: every listing must agree with the
            // first one.
            const auto identita = std::make_pair(chiave(codice), chiave(estensione));
            if (const auto primo = perId.constFind(*valoreId); primo == perId.cend())
                perId.insert(*valoreId, {codice, estensione, *valoreId, r});
            else if (primo->codice != codice || primo->estensione != estensione)
                stopDoppio(c, TRuoloFileSet::AnaMag,
                           {rec(r) + QStringLiteral("nel file l'ID %1 presenta CODICE - ESTENSIONE \"%2\" - \"%3\" mentre "
                                                    "nel record %4 presenta CODICE - ESTENSIONE \"%5\" - \"%6\"")
                                         .arg(t(id), t(codiceFile), t(estensioneFile))
                                         .arg(primo->record)
                                         .arg(t(primo->codice), t(primo->estensione))},
                           primo->record);
            if (const auto primo = perCodice.constFind(identita); primo == perCodice.cend())
                perCodice.insert(identita, {codice, estensione, *valoreId, r});
            else if (primo->id != *valoreId)
                stopDoppio(c, TRuoloFileSet::AnaMag,
                           {rec(r) + QStringLiteral("nel file CODICE - ESTENSIONE \"%1\" - \"%2\" presentano l'ID %3 "
                                                    "mentre nel record %4 presentano ID %5")
                                         .arg(t(codiceFile), t(estensioneFile), t(id))
                                         .arg(primo->record)
                                         .arg(primo->id)},
                           primo->record);
            c.articoliRighe.remove(identita);
        }
    } catch (const EErrore &e) {
        verificaFallita(c, TRuoloFileSet::AnaMag, e);
    }

    // The articles of lines that the set does not carry: the company's own, or uncoded articles
    // (a sample, a service), whose lines are written as they stand and counted.
    for (auto it = c.articoliRighe.cbegin(); it != c.articoliRighe.cend(); ++it) {
        s7.bind(0, db::Value(it.key().first));
        s7.bind(1, db::Value(it.key().second));
        s7.open();
        const bool trovato = s7.next();
        s7.close();
        if (!trovato)
            m_contatori.RigheArticoloAssente += it.value();
    }
    c.articoliRighe.clear();
}

// Pass 5: changes the set would make to classifications and sizes. They do not stop the
// run; they are listed and confirmed with the user's password at the end.
// True when one was found.
bool TImportazioneDDT::verificaVariazioni(TCorsa &c)
{
    bool variazioni = false;
    TLettoreFileSpediz &f = c[TRuoloFileSet::AnaMag];
    std::array<db::Statement, 4> cl;
    for (int l = 0; l < 4; ++l)
        cl[size_t(l)] = db::Statement(c.transazione, sqlClassificazione(l + 1));
    db::Statement z(c.transazione, q(kSqlZ));
    TPasso passo(m_avanzamento, "Verifica variazioni classif. e taglie op.", c.conteggio(TRuoloFileSet::AnaMag));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int r = f.NumeroRecord();
            if (c.A == 0)
                continue;
            const TRecordArticolo a = recordArticolo(f, c.A);
            for (int l = 1; l <= 4; ++l) {
                const auto &[codice, desc1, descrizione] = a.livelli[size_t(l - 1)];
                // An article without a classification at this level: nothing to compare or write.
                if (codice.isEmpty())
                    continue;
                const auto valore = intero(codice);
                if (!valore)
                    stopIn(c, TRuoloFileSet::AnaMag, {rec(r) + QStringLiteral("Valore Codice classif. %1 \"%2\" non valido").arg(l).arg(t(codice))});
                const auto &riga_ = c.Classificazione(l, *valore, cl[size_t(l - 1)]);
                if (!riga_)
                    continue;
                if (riga_->first != descrizione) {
                    variazioni = true;
                    riga(rec(r) + QStringLiteral("rilevata variazione CLASSIFICAZIONE%1.CODICE %2, DESCRIZIONE da \"%3\" a \"%4\"")
                                      .arg(l).arg(t(codice), t(riga_->first), t(descrizione)));
                }
                if (riga_->second != desc1) {
                    variazioni = true;
                    riga(rec(r) + QStringLiteral("rilevata variazione CLASSIFICAZIONE%1.CODICE %2, DESCRIZIONE1 da \"%3\" a \"%4\"")
                                      .arg(l).arg(t(codice), t(riga_->second), t(desc1)));
                }
            }
            const QByteArray &codice = a.codiceTaglia;
            const QByteArray &nriga = a.nrigaTaglia;
            const QByteArray &desc1 = a.desc1Taglia;
            const QByteArray &desc2 = a.desc2Taglia;
            // An article without an operational size (always one without extension) carries
            // neither a row number nor a size code.
            if (nriga.isEmpty() && codice.isEmpty())
                continue;
            if (!intero(nriga))
                stopIn(c, TRuoloFileSet::AnaMag, {rec(r) + QStringLiteral("Valore NRiga Taglia op. \"%1\" non valido").arg(t(nriga))});
            if (codice.isEmpty() || desc2.isEmpty())
                continue;
            const auto &taglia = c.Taglia(codice, desc2, z);
            if (!taglia)
                continue;
            if (taglia->first != nriga) {
                variazioni = true;
                riga(rec(r) + QStringLiteral("rilevata variazione taglia operativa %1 (%2), NRIGA da \"%3\" a \"%4\"")
                                  .arg(t(desc2), t(codice), t(taglia->first), t(nriga)));
            }
            if (taglia->second != desc1) {
                variazioni = true;
                riga(rec(r) + QStringLiteral("rilevata variazione taglia operativa %1 (%2), DESCRIZIONE1 da \"%3\" a \"%4\"")
                                  .arg(t(desc2), t(codice), t(taglia->second), t(desc1)));
            }
        }
    } catch (const EErrore &e) {
        verificaFallita(c, TRuoloFileSet::AnaMag, e);
    }
    return variazioni;
}

// ---- Writing -------------------------------------------------------------------------------

// A failed statement: the record named, its line, why in Italian when it is known, the
// database's text (not for rows another workstation holds: the Italian says it), then the stop.
void TImportazioneDDT::fallita(TCorsa &c, TRuoloFileSet ruolo, const QString &dettaglio, const EErrore &e,
                               std::optional<QString> perche)
{
    m_avanzamento.Nascondi();
    const int r = c[ruolo].NumeroRecord();
    QStringList righe = {c.Identifica(ruolo), rec(r) + QStringLiteral("Acquisizione fallita") + dettaglio};
    const bool altraPostazione = daAltraPostazione(e);
    if (altraPostazione && !perche)
        perche = erroreInItaliano(e, q(fileDi(ruolo).tabella), m_timbro);
    if (perche)
        righe << *perche;
    if (!altraPostazione)
        righe << e.Messaggio();
    for (const QString &testo : righe)
        riga(testo);
    throw TStop{};
}

// Runs a statement of the current record of a file. `valori` are the values bound to a
// statement of another table than the file's (by parameter, with their columns' names), to
// tell which one did not fit; without them the record's fields are looked at.
void TImportazioneDDT::esegui(TCorsa &c, db::Statement &s, TRuoloFileSet ruolo, const QString &dettaglio,
                              const char *tabella, const std::vector<std::pair<const char *, QByteArray>> &valori)
{
    try {
        s.execute();
    } catch (const EErrore &e) {
        std::optional<QString> perche;
        if (daAltraPostazione(e)) {
            perche = erroreInItaliano(e, q(tabella), m_timbro);
        } else if (valori.empty()) {
            perche = c.CampoNonAccettato(ruolo);
        } else {
            const std::vector<db::Column> parametri = s.parameters();
            for (size_t i = 0; !perche && i < valori.size() && i < parametri.size(); ++i) {
                db::Column colonna = parametri[i];
                colonna.name = valori[i].first;
                perche = valoreNonAccettato(valori[i].second, colonna);
            }
        }
        if (!perche)
            perche = erroreInItaliano(e, q(tabella), m_timbro);
        fallita(c, ruolo, dettaglio, e, perche);
    }
}

// The main statement of a table: every column in the table's order, bound by position.
db::Statement TImportazioneDDT::principale(TCorsa &c, TRuoloFileSet ruolo, bool aggiorna)
{
    const std::vector<db::Column> &colonne = c.colonne[size_t(ruolo)];
    QStringList nomi, segnaposto;
    for (const db::Column &col : colonne) {
        nomi << u'"' + db::decode(col.name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        segnaposto << QStringLiteral("?");
    }
    return db::Statement(c.transazione, QStringLiteral("%1 INTO %2(%3) VALUES(%4)")
                                            .arg(aggiorna ? QStringLiteral("UPDATE OR INSERT") : QStringLiteral("INSERT"),
                                                 q(fileDi(ruolo).tabella), nomi.join(u','), segnaposto.join(u',')));
}

// Binds the record's fields to the columns; a value the column cannot take is the statement's
// failure.
void TImportazioneDDT::lega(TCorsa &c, db::Statement &s, TRuoloFileSet ruolo, const TLettoreFileSpediz &f)
{
    const std::vector<db::Column> &colonne = c.colonne[size_t(ruolo)];
    const int mappate = c.mappate[size_t(ruolo)];
    try {
        for (int i = 0; i < int(colonne.size()); ++i)
            s.bind(i, i < mappate ? valuetext::ValorePerDatabase(f.Campo(i + 1), colonne[size_t(i)]) : db::Value{});
    } catch (const EErrore &e) {
        fallita(c, ruolo, QString(), e, std::nullopt);
    }
}

void TImportazioneDDT::fase(TCorsa &c, TRuoloFileSet ruolo, bool aggiorna, int &contatore)
{
    TLettoreFileSpediz &f = c[ruolo];
    db::Statement s = principale(c, ruolo, aggiorna);
    TPasso passo(m_avanzamento, fileDi(ruolo).acquisizione, c.conteggio(ruolo));
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        lega(c, s, ruolo, f);
        esegui(c, s, ruolo, QString(), fileDi(ruolo).tabella);
        ++contatore;
    }
}

void TImportazioneDDT::scrivi(TCorsa &c)
{
    scriviTestate(c);
    fase(c, TRuoloFileSet::Righe, false, m_contatori.Righe);
    fase(c, TRuoloFileSet::DatiSpediz, false, m_contatori.DatiSpediz);
    scriviClienti(c);
    scriviAnaMag(c);
    alzaGeneratori(c);
    // The journal's record goes with the documents: both are there, or neither.
    const QStringList righe = riepilogo();
    registro::TVoce v = voce(registro::TEsito::Riuscito, righe.join(u'\n'));
    v.ddt = std::move(c.scritti);
    registro::ScriviNelLavoro(c.transazione, registro::Chi(*GetTabXForm()), v);
    c.transazione.commit();
    m_avanzamento.Nascondi();
    for (const QString &r : righe)
        riga(r);
}

registro::TVoce TImportazioneDDT::voce(registro::TEsito esito, const QString &messaggio) const
{
    registro::TVoce v;
    v.tipo = registro::TTipo::Importazione;
    v.esito = esito;
    v.messaggio = messaggio;
    v.timbro = m_timbro;
    for (const TFileImport &f : kFile)
        v.file << QDir::toNativeSeparators(m_set.File(f.ruolo));
    return v;
}

QString TImportazioneDDT::registra(registro::TEsito esito, const QString &messaggio)
{
    return registro::ScriviDopo(*GetTabXForm(), voce(esito, messaggio));
}

// Phase 1: documents, and the codes they use.
void TImportazioneDDT::scriviTestate(TCorsa &c)
{
    TLettoreFileSpediz &f = c[TRuoloFileSet::Testate];
    db::Statement ddt = principale(c, TRuoloFileSet::Testate, false);
    std::array<db::Statement, 5> cerca, scrivi;
    for (size_t k = 0; k < 5; ++k) {
        cerca[k] = db::Statement(c.transazione, sqlCodice(kCodici[k].tabella));
        scrivi[k] = db::Statement(c.transazione, sqlScritturaCodice(kCodici[k].tabella));
    }
    db::Statement log(c.transazione, q(kSqlLog));
    const QTime ora = Orologio ? Orologio() : QTime::currentTime();
    log.bind(QStringLiteral("ORA"), valuetext::FormattaOra(ora));
    log.bind(QStringLiteral("OPERATORE"), db::Value(std::int64_t(GetTabXForm()->GetNumUser())));
    log.bind(QStringLiteral("NOME_FILE_DATI"), c.set.FileTestate);

    TPasso passo(m_avanzamento, fileDi(TRuoloFileSet::Testate).acquisizione, c.conteggio(TRuoloFileSet::Testate));
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        lega(c, ddt, TRuoloFileSet::Testate, f);
        esegui(c, ddt, TRuoloFileSet::Testate, QString(), "DDT");
        ++m_contatori.Testate;
        if (const auto id = intero(f.Campo(1)))
            c.scritti.push_back(*id);
        if (c.D == 0)
            continue;
        for (size_t k = 0; k < 5; ++k) {
            const QByteArray codice = valuetext::DecodificaValore(f.Campo(c.D + 1 + 2 * int(k)));
            const QByteArray descrizione = valuetext::DecodificaValore(f.Campo(c.D + 2 + 2 * int(k)));
            if (codice.isEmpty() || descrizione.isEmpty())
                continue;
            const QString etichetta = q(kCodici[k].etichetta);
            const QByteArray kc = chiave(codice);
            const std::optional<QByteArray> trovato = c.codici[k].Cerca(kc, [&] {
                cerca[k].bind(0, db::Value(codice));
                return primaRiga(cerca[k], [](db::Statement &r) { return testo(r, 1); });
            });
            if (trovato && *trovato == descrizione)
                continue;
            const bool nuovo = !trovato;
            const db::Value vecchia = nuovo ? db::Value{} : db::Value(*trovato);
            scrivi[k].bind(0, db::Value(codice));
            scrivi[k].bind(1, db::Value(descrizione));
            esegui(c, scrivi[k], TRuoloFileSet::Testate,
                   (nuovo ? QStringLiteral(" (ins. ") : QStringLiteral(" (agg. ")) + etichetta + u')',
                   kCodici[k].tabella, {{"CODICE", codice}, {"DESCRIZIONE", descrizione}});
            c.codici[k].Metti(kc, descrizione);
            log.bind(QStringLiteral("NOME_TABELLA"), q(kCodici[k].tabella));
            log.bind(QStringLiteral("CODICE"), db::Value(codice));
            log.bind(QStringLiteral("DESCRIZIONE"), db::Value(descrizione));
            log.bind(QStringLiteral("DESCRIZIONE_OLD"), vecchia);
            esegui(c, log, TRuoloFileSet::Testate,
                   (nuovo ? QStringLiteral(" (agg. log ins. ") : QStringLiteral(" (agg. log agg. ")) + etichetta + u')',
                   "LOG_AGG_TAB", {{"ORA", QByteArray()}, {"OPERATORE", QByteArray()}, {"NOME_TABELLA", QByteArray()},
                                   {"CODICE", codice}, {"DESCRIZIONE", descrizione}});
            ++(nuovo ? m_contatori.CodiciAcquisiti : m_contatori.CodiciAggiornati)[k];
        }
    }
}

// Phase 4: customers, written over the company's own. A customer the company held is read
// before and after its writing, to count those whose row the set changed.
void TImportazioneDDT::scriviClienti(TCorsa &c)
{
    TLettoreFileSpediz &f = c[TRuoloFileSet::Clienti];
    db::Statement s = principale(c, TRuoloFileSet::Clienti, true);
    db::Statement leggi(c.transazione, QStringLiteral("SELECT * FROM CLIENTI WHERE CODICE=:CODICE"));
    auto leggiRiga = [&leggi](const QByteArray &codice) {
        leggi.bind(0, db::Value(codice));
        return primaRiga(leggi, [](db::Statement &r) {
            std::vector<db::Value> valori;
            for (int k = 0; k < r.columnCount(); ++k)
                valori.push_back(r.value(k));
            return valori;
        });
    };
    QSet<QByteArray> inseriti, modificati;  // by this run
    TPasso passo(m_avanzamento, fileDi(TRuoloFileSet::Clienti).acquisizione, c.conteggio(TRuoloFileSet::Clienti));
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        lega(c, s, TRuoloFileSet::Clienti, f);
        const QByteArray codice =
            c.campoCodiceCliente ? valuetext::DecodificaValore(f.Campo(c.campoCodiceCliente)) : QByteArray();
        const QByteArray k = chiave(codice);
        const bool daContare = !codice.isEmpty() && !inseriti.contains(k) && !modificati.contains(k);
        std::optional<std::vector<db::Value>> prima;
        try {
            if (daContare)
                prima = leggiRiga(codice);
        } catch (const EErrore &e) {
            fallita(c, TRuoloFileSet::Clienti, QString(), e, std::nullopt);
        }
        esegui(c, s, TRuoloFileSet::Clienti, QString(), "CLIENTI");
        ++m_contatori.Clienti;
        if (!daContare)
            continue;
        if (!prima) {
            inseriti.insert(k);
            continue;
        }
        try {
            if (leggiRiga(codice) != prima)
                modificati.insert(k);
        } catch (const EErrore &e) {
            fallita(c, TRuoloFileSet::Clienti, QString(), e, std::nullopt);
        }
    }
    m_contatori.ClientiModificati = int(modificati.size());
}

// Phase 5: articles, with their classifications and sizes.
void TImportazioneDDT::scriviAnaMag(TCorsa &c)
{
    TLettoreFileSpediz &f = c[TRuoloFileSet::AnaMag];
    db::Statement anamag = principale(c, TRuoloFileSet::AnaMag, true);
    std::array<db::Statement, 4> cerca, scriviClasse;
    for (int l = 0; l < 4; ++l) {
        cerca[size_t(l)] = db::Statement(c.transazione, sqlClassificazione(l + 1));
        scriviClasse[size_t(l)] = db::Statement(c.transazione, sqlScritturaClassificazione(l + 1));
    }
    db::Statement z(c.transazione, q(kSqlZ));
    db::Statement y(c.transazione, q(kSqlY));
    TPasso passo(m_avanzamento, fileDi(TRuoloFileSet::AnaMag).acquisizione, c.conteggio(TRuoloFileSet::AnaMag));
    // The set lists an article once per document line: a record the same, byte for byte, as the
    // last one written for its ID would write the same row again (and find its classifications
    // and size written), so it is counted and not sent.
    QHash<qint64, QByteArray> scritti;
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        // Checked in pass 4: the ID is an integer.
        const qint64 id = intero(f.Campo(1)).value_or(0);
        if (const auto ultimo = scritti.constFind(id); ultimo != scritti.cend() && *ultimo == f.Riga()) {
            ++m_contatori.AnaMag;
            continue;
        }
        scritti.insert(id, f.Riga());
        lega(c, anamag, TRuoloFileSet::AnaMag, f);
        esegui(c, anamag, TRuoloFileSet::AnaMag, QString(), "ANAMAG");
        ++m_contatori.AnaMag;
        if (c.A == 0)
            continue;
        const TRecordArticolo a = recordArticolo(f, c.A);
        for (int l = 1; l <= 4; ++l) {
            const auto &[codice, desc1, descrizione] = a.livelli[size_t(l - 1)];
            if (codice.isEmpty())
                continue;
            // Checked in pass 5: a classification code is an integer.
            const qint64 valore = intero(codice).value_or(0);
            const std::optional<std::pair<QByteArray, QByteArray>> trovata =
                c.Classificazione(l, valore, cerca[size_t(l - 1)]);
            if (trovata && trovata->first == descrizione && trovata->second == desc1)
                continue;
            const bool nuova = !trovata;
            db::Statement &k = scriviClasse[size_t(l - 1)];
            k.bind(0, db::Value(std::int64_t(valore)));
            k.bind(1, valoreONull(descrizione));
            k.bind(2, valoreONull(desc1));
            esegui(c, k, TRuoloFileSet::AnaMag,
                   (nuova ? QStringLiteral(" (ins. class. %1)") : QStringLiteral(" (agg. class. %1)")).arg(l),
                   l == 1 ? "CLASSIFICAZIONE1" : l == 2 ? "CLASSIFICAZIONE2" : l == 3 ? "CLASSIFICAZIONE3" : "CLASSIFICAZIONE4",
                   {{"CODICE", codice}, {"DESCRIZIONE", descrizione}, {"DESCRIZIONE1", desc1}});
            c.classi[size_t(l - 1)].Metti(valore, std::make_pair(descrizione, desc1));
            ++(nuova ? m_contatori.ClassAcquisiti : m_contatori.ClassAggiornati)[size_t(l - 1)];
        }
        const QByteArray &codice = a.codiceTaglia;
        const QByteArray &nriga = a.nrigaTaglia;
        const QByteArray &desc1 = a.desc1Taglia;
        const QByteArray &desc2 = a.desc2Taglia;
        if (codice.isEmpty() || desc2.isEmpty())
            continue;
        const std::optional<std::pair<QByteArray, QByteArray>> taglia = c.Taglia(codice, desc2, z);
        if (taglia && taglia->first == nriga && taglia->second == desc1)
            continue;
        const bool nuova = !taglia;
        // Checked in pass 5: the row number is an integer.
        const qint64 numero = intero(nriga).value_or(0);
        y.bind(0, db::Value(codice));
        y.bind(1, db::Value(std::int64_t(numero)));
        y.bind(2, valoreONull(desc1));
        y.bind(3, db::Value(desc2));
        esegui(c, y, TRuoloFileSet::AnaMag, nuova ? QStringLiteral(" (ins. taglia op.)") : QStringLiteral(" (agg. taglia op.)"),
               "TAGLIEOPERATIVE", {{"CODICE", codice}, {"NRIGA", nriga}, {"DESCRIZIONE1", desc1}, {"DESCRIZIONE2", desc2}});
        c.taglie.Metti(std::make_pair(chiave(codice), chiave(desc2)), std::make_pair(QByteArray::number(numero), desc1));
        ++(nuova ? m_contatori.TaglieAcquisiti : m_contatori.TaglieAggiornati);
    }
}

// The documents, shipping data and articles keep the IDs of the sending company: the
// generators of new ones must not hand one of them out again (the next document, shipping data
// or article made here would fail on the key). Each is raised to the highest ID the run wrote
// when it is behind, never lowered. A generator moves outside the transaction: raised before the
// commit, it stays raised if the commit fails, which only leaves IDs unused.
void TImportazioneDDT::alzaGeneratori(TCorsa &c)
{
    qint64 massimoDocumento = 0;
    for (qint64 id : c.scritti)
        massimoDocumento = std::max(massimoDocumento, id);
    const struct {
        const char *generatore;
        qint64 massimo;
        const char *nome;  // in the failure line
    } generatori[] = {
        {"IDDDTCOUNTER", massimoDocumento, "documenti"},
        {"IDDATISPEDIZCOUNTER", c.massimoDatiSpediz, "dati spediz."},
        {"IDANAMAGCOUNTER", c.massimoArticolo, "articoli"},
    };
    for (const auto &g : generatori) {
        try {
            db::Statement attuale(c.transazione,
                                  QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(q(g.generatore)));
            attuale.open();
            const qint64 valore = attuale.next() ? attuale.integer(0).value_or(0) : 0;
            attuale.close();
            if (g.massimo <= valore)
                continue;
            db::Statement alza(c.transazione, QStringLiteral("SELECT GEN_ID(%1, CAST(:PASSO AS BIGINT)) FROM RDB$DATABASE")
                                                  .arg(q(g.generatore)));
            alza.bind("PASSO", db::Value(std::int64_t(g.massimo - valore)));
            alza.open();
            alza.next();
            alza.close();
        } catch (const EErrore &e) {
            m_avanzamento.Nascondi();
            riga(QStringLiteral("Acquisizione fallita (contatore %1)").arg(q(g.nome)));
            riga(e.Messaggio());
            throw TStop{};
        }
    }
}

// The summary of what the run wrote.
QStringList TImportazioneDDT::riepilogo() const
{
    QStringList righe;
    const TContatoriImport &n = m_contatori;
    auto totale = [&](const QString &testo, int valore) { righe << testo + valuetext::FormattaConteggio(valore); };
    righe << QStringLiteral("Acqusizione completata");
    totale(QStringLiteral("Totale record testate acquisite: "), n.Testate);
    totale(QStringLiteral("Totale record righe acquisite: "), n.Righe);
    totale(QStringLiteral("Totale record dati spediz. acquisiti: "), n.DatiSpediz);
    totale(QStringLiteral("Totale record clienti acquisiti: "), n.Clienti);
    totale(QStringLiteral("Totale record ana. mag. acquisiti: "), n.AnaMag);
    for (size_t k = 0; k < 5; ++k) {
        totale(QStringLiteral("Totale record %1 acquisiti: ").arg(q(kCodici[k].riepilogo)), n.CodiciAcquisiti[k]);
        totale(QStringLiteral("Totale record %1 aggiornati: ").arg(q(kCodici[k].riepilogo)), n.CodiciAggiornati[k]);
    }
    for (size_t l = 0; l < 4; ++l) {
        totale(QStringLiteral("Totale record classificazione %1 acquisiti: ").arg(l + 1), n.ClassAcquisiti[l]);
        totale(QStringLiteral("Totale record classificazione %1 aggiornati: ").arg(l + 1), n.ClassAggiornati[l]);
    }
    totale(QStringLiteral("Totale record taglie operative acquisiti: "), n.TaglieAcquisiti);
    totale(QStringLiteral("Totale record taglie operative aggiornati: "), n.TaglieAggiornati);
    totale(QStringLiteral("Totale record righe con articolo non in anagrafica di magazzino: "), n.RigheArticoloAssente);
    totale(QStringLiteral("Totale clienti già presenti modificati: "), n.ClientiModificati);
    return righe;
}
