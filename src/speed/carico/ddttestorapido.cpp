/*
 * Turns a goods serial into an article code and extension, creates the article in ANAMAG from the
 * four classification tables when it is missing, attaches a code and extension to a known article,
 * and writes document lines into RIGHEDDT or RIGHEDDTCAR. TDDT_ArticoliNoti keeps one cache per
 * document module, found through Di, of ANAMAG rows by code. TDDT_RiconosciBarcode and
 * TDDT_AgganciaArticolo both search that cache, and an article created from a serial is added to
 * it, so the next look-up finds it without a query. Every statement is prepared once, on the
 * session's IBTransaction1, which is started again whenever it is found inactive.
 * TDDT_InserisciRighe numbers lines after the document's highest NRIGA and sums the line amounts
 * in cents while that sum can match what the database stores.
 */
#include "speed/carico/ddttestorapido.h"

#include "base/citazione.h"
#include "db/database.h"
#include "db/textcodec.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"
#include "speed/carico/servizidocumenti.h"

#include <QPointer>
#include <cmath>

namespace {

// Carriage return that puts the database's message on its own line below an error's heading in the
// texts built here.
const QString kACapo = QStringLiteral("\r");

QString virgolette(const QString &testo)
{
    return QLatin1Char('"') + testo + QLatin1Char('"');
}

// The text at positions da..a (counted from 1) of the serial; shorter or empty when the serial
// is shorter.
QString segmento(const QString &barcode, int da, int a)
{
    // Example: segmento("123456789ABC", 10, 12) is "ABC"; with a serial of 11 characters it is
    // "AB", and wholly past the end it is empty.
    return barcode.mid(da - 1, a - da + 1);
}

db::Transaction &transazione(TTabXForm *sessione)
{
    // Starts the session's transaction when none is running, so a caller may use a statement right
    // after a commit ended the previous transaction.
    if (!sessione->IBTransaction1.isActive())
        sessione->IBTransaction1.start(sessione->IBDatabase1);
    return sessione->IBTransaction1;
}

db::Statement &preparata(std::unique_ptr<db::Statement> &s, TTabXForm *sessione, const QString &sql)
{
    // The statement is prepared on first use only; later calls keep it and just make sure the
    // transaction it runs on is active again.
    if (!s)
        s = std::make_unique<db::Statement>(transazione(sessione), sql);
    else
        transazione(sessione);
    return *s;
}

double numero(const db::Value &v)
{
    if (auto n = std::get_if<std::int64_t>(&v))
        return double(*n);
    // A scaled integer: value 12345 with scale -2 gives 12345 / 10^2 = 123.45.
    if (auto n = std::get_if<db::Numeric>(&v))
        return double(n->value) / std::pow(10.0, -n->scale);
    if (auto d = std::get_if<double>(&v))
        return *d;
    // NULL and any other kind of value read as zero.
    return 0;
}

// Where the code and the extension sit in the serial under standards 1..4 (standard 0 composes
// the code from the classifications): positions, and the length the serial must exceed.
struct TTaglio {
    // Positions are from and to, inclusive and counted from 1, and the serial's length must be
    // greater than the third number for that part to be taken; the code positions of standard 0
    // are unused.
    int codiceDa, codiceA, codiceOltre;
    int estensioneDa, estensioneA, estensioneOltre;
};
// Example, standard 1: a serial of 12 characters exceeds both 8 and 11, so the code is positions
// 1-9 and the extension 10-12. With 11 characters the extension stays empty and the serial is
// refused.
const TTaglio kTagli[5] = {
    {0, 0, 0, 14, 16, 15},    // 0: code composed
    {1, 9, 8, 10, 12, 11},    // 1: "Standard2"
    {1, 12, 11, 14, 16, 15},  // 2: "Standard3"
    {1, 12, 11, 14, 16, 15},  // 3: "Standard4"
    {1, 16, 15, 17, 19, 18},  // 4: "Standard5"
};
// Positions of the four classification segments per standard.
const int kLivelli[5][4][2] = {
    {{1, 2}, {3, 4}, {5, 8}, {9, 12}},
    {{1, 3}, {4, 5}, {6, 8}, {9, 9}},
    {{1, 2}, {3, 4}, {5, 8}, {9, 12}},
    {{1, 2}, {3, 4}, {5, 7}, {8, 12}},
    {{1, 2}, {3, 4}, {5, 9}, {10, 16}},
};

} // namespace

// ---- TDDT_ArticoliNoti -----------------------------------------------------------------------

TDDT_ArticoliNoti::TDDT_ArticoliNoti(TDataModuleDocF *docF)
    : QObject(docF),
      m_sessione(docF->Sessione())
{
}

TDDT_ArticoliNoti &TDDT_ArticoliNoti::Di(TDataModuleDocF *docF)
{
    // The one found last answers again while it lives under the same module: a load asks for
    // it twice a piece, and the module's children are not searched each time.
    static thread_local QPointer<TDDT_ArticoliNoti> ultimo;
    // QPointer turns null once the cached object is destroyed, so a dead object is never returned;
    // a different module falls through to the search.
    if (ultimo && ultimo->parent() == docF)
        return *ultimo;
    // Only direct children are searched. The cache is created as the module's child, so later
    // searches find it and it dies with the module.
    auto *noti = docF->findChild<TDDT_ArticoliNoti *>(QString(), Qt::FindDirectChildrenOnly);
    if (!noti)
        noti = new TDDT_ArticoliNoti(docF);
    ultimo = noti;
    return *noti;
}

namespace {

// The database compares texts without their trailing blanks, and so does the cache.
QStringView senzaBlanchiFinali(QStringView testo)
{
    // Example: "AB12  " becomes "AB12"; an all-blank text becomes empty.
    while (testo.endsWith(u' '))
        testo.chop(1);
    return testo;
}

} // namespace

std::vector<TDDT_ArticoloRecord> &TDDT_ArticoliNoti::articoliDi(const QString &codice)
{
    const QStringView chiave = senzaBlanchiFinali(codice);
    // The key drops trailing blanks, so "AB12" and "AB12  " share one entry; a new string is made
    // only when there were blanks to drop.
    const QString codiceChiave = chiave.size() == codice.size() ? codice : chiave.toString();
    // Codes read before, including codes that had no row, are answered from the cache without a
    // query.
    if (const auto letti = m_articoli.find(codiceChiave); letti != m_articoli.end())
        return *letti;

    std::vector<TDDT_ArticoloRecord> articoli;
    db::Statement &s = preparata(
        m_codice, m_sessione,
        QStringLiteral("SELECT\n  CODICE,\n  ESTENSIONE,\n  DESCRIZIONE1,\n  UDM,\n  CODIVA,\n  PREZZOACQUISTONETTO,\n"
                       "  STATUS\nFROM\n  ANAMAG\nWHERE\n  CODICE=:CODICE"));
    // The query binds the code as given, blanks included; the comparison without trailing blanks
    // is left to the database.
    s.bind("CODICE", codice);
    s.open();
    while (s.next()) {
        TDDT_ArticoloRecord &a = articoli.emplace_back();
        a.Codice = s.text(0);
        a.Estensione = s.text(1);
        a.Descrizione1 = s.text(2);
        a.Udm = s.text(3);
        a.CodIva = int(s.integer(4).value_or(0));
        a.PrezzoAcquistoNetto = numero(s.value(5));
        // STATUS 1 marks the article blocked; any other value or NULL leaves it usable.
        a.Bloccato = s.integer(6).value_or(0) == 1;
    }
    s.close();
    // m_ultimo points into the cached vectors. It is dropped as the cache grows, so Cerca never
    // returns a pointer into storage the insertion may have moved.
    m_ultimo = nullptr;
    return *m_articoli.emplace(codiceChiave, std::move(articoli));
}

const TDDT_ArticoloRecord *TDDT_ArticoliNoti::Cerca(const QString &codice, const QString &estensione)
{
    // The shortcut compares code and extension exactly, blanks included. A repeated look-up that
    // differs only in trailing blanks takes the slower path and reaches the same row.
    if (m_ultimo && codice == m_ultimoCodice && estensione == m_ultimaEstensione)
        return m_ultimo;
    const QStringView cercata = senzaBlanchiFinali(estensione);
    // The first row of a code and extension is the one a single look-up would give.
    for (const TDDT_ArticoloRecord &a : articoliDi(codice)) {
        if (senzaBlanchiFinali(a.Estensione) == cercata) {
            m_ultimoCodice = codice;
            m_ultimaEstensione = estensione;
            m_ultimo = &a;
            return m_ultimo;
        }
    }
    // Null when the code has no row or none with this extension; the rows read for the code stay
    // cached either way.
    return nullptr;
}

void TDDT_ArticoliNoti::Aggiungi(const TDDT_ArticoloRecord &articolo)
{
    // The code's rows are read from the database first if it was never asked for. push_back may
    // reallocate that vector, so the last hit is dropped.
    articoliDi(articolo.Codice).push_back(articolo);
    m_ultimo = nullptr;
}

// ---- TDDT_RiconosciBarcode -------------------------------------------------------------------

TDDT_RiconosciBarcode::TDDT_RiconosciBarcode(QObject *owner, TDataModuleDocF *docF)
    : QObject(owner),
      m_docF(docF),
      m_sessione(docF->Sessione())
{
    // As the services read them when they were made.
    const TDataModuleMagF &magF = *m_docF->DataModuleMagF();
    // Copied once at construction; every recognition below uses these copies.
    StdCompSeriali = quint8(magF.ValoreStdCompSeriali());
    CollegaClassificazione1 = magF.CollegaClassificazione(1);
    CollegaClassificazione2 = magF.CollegaClassificazione(2);
    CollegaClassificazione3 = magF.CollegaClassificazione(3);
}

TDDT_RiconosciBarcode::~TDDT_RiconosciBarcode() = default;

db::Statement &TDDT_RiconosciBarcode::statement(std::unique_ptr<db::Statement> &s, const QString &sql)
{
    return preparata(s, m_sessione, sql);
}

TDDT_ClassifRecord TDDT_RiconosciBarcode::classificazione(int livello, const QString &ricerca, int collegamento)
{
    TDDT_ClassifRecord record;
    // An empty segment is neither searched nor cached; the record comes back default-constructed.
    if (ricerca.isEmpty())
        return record;
    // Levels 2 to 4 are filtered by the code of the level above only when the module links them;
    // level 1 never is.
    const bool collegata = (livello == 2 && CollegaClassificazione1) || (livello == 3 && CollegaClassificazione2)
                           || (livello == 4 && CollegaClassificazione3);
    // Cache key of level, link and searched text, for example "3\n7\nAB" for linked level 3, link
    // 7 and text "AB". An unlinked level gets link 0, so its searches share entries whatever code
    // the caller passes.
    const QString nota = QStringLiteral("%1\n%2\n").arg(livello).arg(collegata ? collegamento : 0) + ricerca;
    const auto trovata = m_classifNote.constFind(nota);
    if (trovata != m_classifNote.cend())
        return *trovata;

    QString sql = QStringLiteral("SELECT\n  CODICE,\n  DESCRIZIONE,\n  DESCRIZIONE1,\n  DESCRIZIONE2\nFROM\n"
                                 "  CLASSIFICAZIONE%1\nWHERE\n")
                      .arg(livello);
    // Standard 1 matches the segment against DESCRIZIONE1; every other standard matches it against
    // DESCRIZIONE.
    sql += StdCompSeriali == 1 ? QStringLiteral("  DESCRIZIONE1=:RICERCA") : QStringLiteral("  DESCRIZIONE=:RICERCA");
    if (collegata)
        sql += QStringLiteral("\n  AND\n  COALESCE(CODICECOLLEGAMENTO,0)=:CODICECOLLEGAMENTO");
    // One statement per level. Its text depends only on the level and on settings read at
    // construction, so it never changes between calls.
    db::Statement &s = statement(m_classif[livello - 1], sql);
    s.bind("RICERCA", ricerca);
    if (collegata)
        s.bind("CODICECOLLEGAMENTO", db::Value(std::int64_t(collegamento)));
    s.open();
    // Only the first matching row counts.
    if (s.next()) {
        record.Codice = int(s.integer(0).value_or(0));
        record.Descrizione = s.text(1);
        record.Descrizione1 = s.text(2);
        record.Descrizione2 = s.text(3);
    }
    s.close();
    // A miss is cached too, so an unknown segment is queried once.
    m_classifNote.insert(nota, record);
    return record;
}

void TDDT_RiconosciBarcode::Riconosci(const QString &barcode)
{
    TDDT_ClassifRecord livelli[4];
    // Both outputs are cleared first, so nothing of the previous serial is left in them.
    CodiceArticolo.clear();
    Estensione.clear();
    // Any standard above 4 is handled as standard 0.
    const int std = StdCompSeriali <= 4 ? StdCompSeriali : 0;
    const TTaglio &taglio = kTagli[std];
    const int lunghezza = int(barcode.size());

    if (std == 0) {
        // Standard 0 looks up levels 1 and 2 here because the code is built from them;
        // creaArticolo receives them already filled.
        livelli[0] = classificazione(1, segmento(barcode, 1, 2), 0);
        livelli[1] = classificazione(2, segmento(barcode, 3, 4), livelli[0].Codice);
        // Example: level-1 DESCRIZIONE1 "ABCX", level-2 "DEFGH" and serial "0102333344445555" give
        // "ABC" + "DEFG" + "3333" + "4444". A level that is not found adds nothing, so the code
        // can come out shorter.
        CodiceArticolo = livelli[0].Descrizione1.left(3) + livelli[1].Descrizione1.left(4) + segmento(barcode, 5, 8)
                         + segmento(barcode, 9, 12);
    } else if (lunghezza > taglio.codiceOltre) {
        CodiceArticolo = segmento(barcode, taglio.codiceDa, taglio.codiceA);
    }
    if (lunghezza > taglio.estensioneOltre)
        Estensione = segmento(barcode, taglio.estensioneDa, taglio.estensioneA);
    // EDDT_Avviso refuses the serial; the article look-up and creation are not reached.
    if (CodiceArticolo.isEmpty() || Estensione.isEmpty())
        throw EDDT_Avviso(QStringLiteral("Barcode ") + virgolette(Citazione(barcode)) + QStringLiteral(" non riconosciuto"));

    // Known already, or read now with the other extensions of its code.
    if (!TDDT_ArticoliNoti::Di(m_docF).Cerca(CodiceArticolo, Estensione))
        creaArticolo(barcode, livelli);
}

void TDDT_RiconosciBarcode::creaArticolo(const QString &barcode, TDDT_ClassifRecord livelli[4])
{
    const int std = StdCompSeriali <= 4 ? StdCompSeriali : 0;
    // The segment of a level under the current standard; for example, level 4 of standard 3 takes
    // positions 8-12.
    const auto segmentoLivello = [&](int livello) {
        return segmento(barcode, kLivelli[std][livello - 1][0], kLivelli[std][livello - 1][1]);
    };
    const auto fallita = [&](const QString &testo) {
        return ESpediz(testo + virgolette(Citazione(barcode)));
    };
    const auto nonRiconosciuta = [&](int livello) {
        return fallita(QStringLiteral("Non riconosciuta CLASSIFICAZIONE%1 per il seriale ").arg(livello));
    };

    // Standard 0 composed the code from levels 1 and 2 already, found or not.
    if (std != 0) {
        livelli[0] = classificazione(1, segmentoLivello(1), 0);
        if (livelli[0].Codice == 0)
            throw nonRiconosciuta(1);
        livelli[1] = classificazione(2, segmentoLivello(2), livelli[0].Codice);
        if (livelli[1].Codice == 0)
            throw nonRiconosciuta(2);
    }
    // Each level is searched with the code found at the level above as its link. A level that is
    // not found stops the creation before anything is written.
    livelli[2] = classificazione(3, segmentoLivello(3), livelli[1].Codice);
    if (livelli[2].Codice == 0)
        throw nonRiconosciuta(3);
    livelli[3] = classificazione(4, segmentoLivello(4), livelli[2].Codice);
    if (livelli[3].Codice == 0)
        throw nonRiconosciuta(4);

    // CODICE2 from the level-2 key at positions 3-4, whatever the standard.
    const QString chiave2 = segmento(barcode, 3, 4);
    // Keyed by the segment alone, with no link to level 1; a miss is kept as an empty text, so
    // each segment is queried once.
    auto noto = m_codice2Noti.constFind(chiave2);
    if (noto == m_codice2Noti.cend()) {
        db::Statement &codice2 = statement(
            m_codice2, QStringLiteral("SELECT\n  DESCRIZIONE1\nFROM\n  CLASSIFICAZIONE2\nWHERE\n  DESCRIZIONE=:DESCRIZIONE"));
        codice2.bind("DESCRIZIONE", chiave2);
        codice2.open();
        noto = m_codice2Noti.insert(chiave2, codice2.next() ? codice2.text(0) : QString());
        codice2.close();
    }
    const QString descrizione2 = *noto;
    if (descrizione2.isEmpty())
        throw fallita(QStringLiteral("Impossibile auto-comporre il CODICE2 dal seriale "));
    // Example: DESCRIZIONE1 "MAGLIA" and serial "0102333344445555" give CODICE2 "MAGL33334444".
    const QString valoreCodice2 = descrizione2.left(4) + segmento(barcode, 5, 12);

    // CODICE3 comes from the document module's decoding of the code; an empty answer stops the
    // creation before the insert.
    const QString valoreCodice3 = m_docF->DecodificaCodiceArticolo3VEMA(CodiceArticolo);
    if (valoreCodice3.isEmpty())
        throw fallita(QStringLiteral("Impossibile auto-comporre il CODICE3 dal seriale "));

    QString descrizione;
    // Standard 1 joins the non-empty Descrizione2 of all four levels with single spaces. The other
    // standards join the Descrizione1 of levels 3 and 4, which leaves a single blank when both are
    // empty.
    if (std == 1) {
        QStringList parti;
        for (int i = 0; i < 4; ++i)
            if (!livelli[i].Descrizione2.isEmpty())
                parti << livelli[i].Descrizione2;
        descrizione = parti.join(QLatin1Char(' ')).trimmed();
        if (descrizione.isEmpty())
            throw fallita(QStringLiteral("Impossibile auto-comporre la DESCRIZIONE dal seriale "));
    } else {
        descrizione = livelli[2].Descrizione1 + QLatin1Char(' ') + livelli[3].Descrizione1;
    }

    db::Statement &inserisci = statement(
        m_inserisci,
        QStringLiteral("INSERT INTO ANAMAG(\nID,\nCODICE,\nESTENSIONE,\nCODICE2,\nCODICE3,\nDESCRIZIONE1,\n"
                       "CLASSIFICAZIONE1,\nCLASSIFICAZIONE2,\nCLASSIFICAZIONE3,\nCLASSIFICAZIONE4,\n"
                       "DATACREAZIONE,\nDATAULTIMAMODIFICA\n)\nVALUES(\nGEN_ID(IDANAMAGCOUNTER,1),\n:CODICE,\n"
                       ":ESTENSIONE,\n:CODICE2,\n:CODICE3,\n:DESCRIZIONE1,\n:CLASSIFICAZIONE1,\n:CLASSIFICAZIONE2,\n"
                       ":CLASSIFICAZIONE3,\n:CLASSIFICAZIONE4,\nCURRENT_DATE,\nCURRENT_DATE\n)"));
    // ID comes from the IDANAMAGCOUNTER generator, and both dates come from CURRENT_DATE, inside
    // the statement itself.
    inserisci.bind("CODICE", CodiceArticolo);
    inserisci.bind("ESTENSIONE", Estensione);
    inserisci.bind("CODICE2", valoreCodice2);
    inserisci.bind("CODICE3", valoreCodice3);
    inserisci.bind("DESCRIZIONE1", descrizione);
    // CLASSIFICAZIONE1..4 receive each level's Descrizione, not its numeric Codice.
    for (int i = 0; i < 4; ++i)
        inserisci.bind(QStringLiteral("CLASSIFICAZIONE%1").arg(i + 1), livelli[i].Descrizione);
    try {
        inserisci.execute();
    } catch (const db::Error &e) {
        // A database failure becomes an ESpediz that names the serial, with the database's message
        // on the next line; the cache is left unchanged.
        throw ESpediz(QStringLiteral("Impossibile creare il nuovo articolo dal seriale ") + virgolette(Citazione(barcode))
                      + QStringLiteral(":") + kACapo + e.Messaggio());
    }
    // The cached copy carries only code, extension and description; its other fields stay as a
    // default-constructed record has them, and Aggancia answers with those for a created article.
    TDDT_ArticoloRecord creato;
    creato.Codice = CodiceArticolo;
    creato.Estensione = Estensione;
    creato.Descrizione1 = descrizione;
    TDDT_ArticoliNoti::Di(m_docF).Aggiungi(creato);
}

// ---- TDDT_AgganciaArticolo -------------------------------------------------------------------

TDDT_AgganciaArticolo::TDDT_AgganciaArticolo(QObject *owner, TDataModuleDocF *docF)
    : QObject(owner),
      m_docF(docF)
{
}

TDDT_AgganciaArticolo::~TDDT_AgganciaArticolo() = default;

bool TDDT_AgganciaArticolo::Aggancia(const QString &codice, const QString &estensione)
{
    // Cleared first, so a failed look-up leaves nothing of an earlier call's article.
    Articolo = TDDT_ArticoloRecord{};
    const TDDT_ArticoloRecord *trovato = TDDT_ArticoliNoti::Di(m_docF).Cerca(codice, estensione);
    if (!trovato)
        return false;
    Articolo = *trovato;
    // A blocked article is still copied into Articolo but answers false, like a missing one.
    return !Articolo.Bloccato;
}

// ---- TDDT_InserisciRighe ---------------------------------------------------------------------

TDDT_InserisciRighe::TDDT_InserisciRighe(QObject *owner, bool documentoCarico, qint64 idDocumento,
                                         TDataModuleDocF *docF)
    : QObject(owner),
      IdDocumento(idDocumento),
      DocumentoCarico(documentoCarico),
      m_docF(docF),
      m_tabella(documentoCarico ? QStringLiteral("RIGHEDDTCAR") : QStringLiteral("RIGHEDDT"))
{
    // The highest line number already written for this document in the chosen table.
    db::Statement massimo(transazione(m_docF->Sessione()),
                          QStringLiteral("SELECT\n  MAX(NRIGA) AS VALORE\nFROM\n  %1\nWHERE\n"
                                         "  CODICEDOCUMENTO=:CODICEDOCUMENTO")
                              .arg(m_tabella));
    massimo.bind("CODICEDOCUMENTO", db::Value(std::int64_t(IdDocumento)));
    // With no lines MAX gives NULL, which reads as 0, so the first new line is 1.
    UltimaRiga = massimo.next() ? int(massimo.integer(0).value_or(0)) : 0;
    massimo.close();
    // Lines written before are not known here: the database sums them.
    m_totaleCerto = UltimaRiga == 0;
}

namespace {

// The cents the database stores for an amount in a NUMERIC(15,2) column, when they are certain:
// the value x 100 is rounded to the nearest integer, so only a value next to half a cent (as
// near as the database's own arithmetic could stray) or too large to tell apart is left to it.
std::optional<qint64> centesimiCerti(double importo)
{
    // Example: 12.34 x 100 comes out near 1234 and rounds to 1234 cents; 12.345 x 100 lies within
    // 1e-6 of 1234.5, so it gives nullopt.
    const double scalato = importo * 100;
    const double assoluto = std::fabs(scalato);
    // The negated test also rejects NaN, since every comparison with NaN is false.
    if (!(assoluto < 1e12))
        return std::nullopt;
    const double frazione = assoluto - std::floor(assoluto);
    if (std::fabs(frazione - 0.5) < 1e-6)
        return std::nullopt;
    // llround rounds halves away from zero, but values this close to a half were already rejected
    // above.
    return qint64(std::llround(scalato));
}

} // namespace

std::optional<db::Value> TDDT_InserisciRighe::TotaleImporti() const
{
    // Unknown when the document had lines before this object, or once an amount or the running sum
    // could not be matched to the database.
    if (!m_totaleCerto)
        return std::nullopt;
    // No line had an amount: NULL, as SQL's SUM over only NULL amounts gives.
    if (m_importi == 0)
        return db::Value{};
    // Cents with scale -2: 2700 cents is 27.00.
    return db::Value(db::Numeric{m_totaleCentesimi, -2});
}

TDDT_InserisciRighe::TInserimento &TDDT_InserisciRighe::inserimento(quint32 presenti)
{
    // One statement per combination of present values, keyed by the bit mask, so lines of the same
    // shape reuse one prepared insert.
    if (const auto fatto = m_inserimenti.find(presenti); fatto != m_inserimenti.end())
        return fatto->second;
    static const char *const nomi[NumeroParametri] = {
        "NRIGA", "CODICEARTICOLO", "ESTENSIONECODICE", "CODICEARTICOLOCLIFOR", "DESCRIZIONE", "UDM", "QUANTITAINCIFRE",
        "PREZZOUNITARIO", "SCONTO1", "SCONTO2", "SCONTO3", "IMPORTO", "CODIVA", "AGENTE", "PERCPROVVIGIONE", "SERIALE",
        "CODICECARTONE", "SERIALECARTONE"};
    // The parameter where the line has a value, NULL where it has none.
    const auto p = [&](TParametro parametro) {
        // Quantity 1 is written as a literal 1 instead of a parameter, under its own bit of the
        // mask.
        if (parametro == pQuantita && (presenti & kQuantitaUno))
            return QStringLiteral("1");
        // An absent value is the literal NULL, so an insert binds only the parameters its line
        // has.
        return presenti & (1u << parametro) ? QLatin1Char(':') + QLatin1String(nomi[parametro]) : QStringLiteral("NULL");
    };
    // The document id goes into the text itself, since each object serves one document.
    const QString sql =
        QStringLiteral("INSERT INTO %1(\nCODICEDOCUMENTO,\nNRIGA,\nCODICEARTICOLO,\nESTENSIONECODICE,\n"
                       "CODICEARTICOLOCLIFOR,\nDESCRIZIONE,\nUDM,\nQUANTITAINCIFRE,\nPREZZOUNITARIO,\nSCONTO,\n"
                       "SCONTO2,\nSCONTO3,\nIMPORTO,\nCODIVA,\nAGENTE,\nPERCPROVVIGIONE,\nSERIALE\n,CODICECARTONE,\n"
                       "SERIALECARTONE\n)\nVALUES(\n%2,\n")
            .arg(m_tabella)
            .arg(IdDocumento)
        + QStringList{p(pNRiga), p(pCodiceArticolo), p(pEstensioneCodice), p(pCodiceArticoloCliFor), p(pDescrizione),
                      p(pUdm), p(pQuantita), p(pPrezzoUnitario), p(pSconto1), p(pSconto2), p(pSconto3), p(pImporto),
                      p(pCodIva), p(pAgente), p(pPercProvvigione), p(pSeriale), p(pCodiceCartone), p(pSerialeCartone)}
              .join(QStringLiteral(",\n"))
        + QStringLiteral("\n)");
    TInserimento &inserimento = m_inserimenti[presenti];
    inserimento.Statement = std::make_unique<db::Statement>(transazione(m_docF->Sessione()), sql);
    // Maps each parameter name to its positions in the parsed statement, so InserisciRiga binds by
    // number.
    const std::vector<QString> posizioni = db::parseNamedParameters(sql).names;
    for (int parametro = 0; parametro < NumeroParametri; ++parametro)
        for (size_t i = 0; i < posizioni.size(); ++i)
            if (posizioni[i] == QLatin1String(nomi[parametro]))
                inserimento.Posizioni[parametro].push_back(int(i));
    return inserimento;
}

TDDT_InserisciRighe::~TDDT_InserisciRighe() = default;

void TDDT_InserisciRighe::InserisciRiga(const TDDT_RigaRecord &riga)
{
    // Makes sure the transaction is running before any cached statement executes.
    transazione(m_docF->Sessione());
    // Empty texts and zero numbers are NULL.
    db::Value valori[NumeroParametri];
    quint32 presenti = 0;
    const auto lega = [&](TParametro parametro, db::Value valore) {
        // Only non-NULL values set their bit; through the helpers below, an empty text or a zero
        // number is never bound.
        if (!db::isNull(valore))
            presenti |= 1u << parametro;
        valori[parametro] = std::move(valore);
    };
    const auto testo = [&](TParametro parametro, const QString &valore) {
        if (!valore.isEmpty())
            lega(parametro, db::encode(valore));
    };
    const auto decimale = [&](TParametro parametro, double valore) {
        if (valore != 0)
            lega(parametro, valore);
    };
    const auto intero = [&](TParametro parametro, int valore) {
        if (valore != 0)
            lega(parametro, std::int64_t(valore));
    };
    // The new line's number. UltimaRiga moves on only after the insert succeeds, so a failed line
    // leaves the numbering as it was.
    lega(pNRiga, std::int64_t(UltimaRiga + 1));
    testo(pCodiceArticolo, riga.CodiceArticolo);
    testo(pEstensioneCodice, riga.EstensioneCodice);
    testo(pCodiceArticoloCliFor, riga.CodiceArticoloCliFor);
    // The suite keeps no apostrophe in its texts: the acute accent stands in for it.
    testo(pDescrizione, QString(riga.Descrizione).replace(QLatin1Char('\''), QChar(0xB4)));
    testo(pUdm, riga.Udm);
    // Quantity 0 goes to decimale and so becomes NULL.
    if (riga.Quantita == 1)
        presenti |= kQuantitaUno;
    else
        decimale(pQuantita, riga.Quantita);
    decimale(pPrezzoUnitario, riga.PrezzoUnitario);
    decimale(pSconto1, riga.Sconto1);
    decimale(pSconto2, riga.Sconto2);
    decimale(pSconto3, riga.Sconto3);
    // The amount as the database computes price x quantity x (1 - discount/100) for each
    // discount, in double precision, factor after factor; no price or no quantity, no amount.
    // The database rounds it to the cent as it stores it.
    std::optional<qint64> centesimi;
    if (riga.PrezzoUnitario != 0 && riga.Quantita != 0) {
        // Example: price 10, quantity 3 and discount1 10 give 10 x 3 x 0.9 = 27, so 2700 cents; a
        // zero discount leaves its factor at 1.
        const double importo = riga.PrezzoUnitario * riga.Quantita * (1 - riga.Sconto1 / 100)
                               * (1 - riga.Sconto2 / 100) * (1 - riga.Sconto3 / 100);
        lega(pImporto, importo);
        centesimi = centesimiCerti(importo);
    }
    intero(pCodIva, riga.CodIva);
    intero(pAgente, riga.Agente);
    decimale(pPercProvvigione, riga.PercProvvigione);
    testo(pSeriale, riga.Seriale);
    testo(pCodiceCartone, riga.CodiceCartone);
    // The carton serial is written only together with a carton code.
    if (!riga.CodiceCartone.isEmpty())
        testo(pSerialeCartone, riga.SerialeCartone);

    TInserimento &inserisci = inserimento(presenti);
    db::Statement &s = *inserisci.Statement;
    // Absent parameters have no positions in their statement and are not bound.
    for (int parametro = 0; parametro < NumeroParametri; ++parametro)
        for (int posizione : inserisci.Posizioni[parametro])
            s.bind(posizione, valori[parametro]);
    try {
        s.execute();
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Inserimento riga fallito:") + kACapo + e.Messaggio());
    }
    ++UltimaRiga;
    // A line without an amount leaves the count and the sum untouched.
    if (presenti & (1u << pImporto)) {
        ++m_importi;
        // A sum out of the range of the database's own is left to the database too.
        if (!centesimi || std::abs(m_totaleCentesimi) > (qint64(1) << 60))
            m_totaleCerto = false;
        else
            m_totaleCentesimi += *centesimi;
    }
}
