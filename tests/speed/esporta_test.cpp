// The export of a send on the demo company: the stamps of the shipping data, the five files in
// the dated folder, their rows and values, the progress shown, and what a failure leaves.
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/inviiincorso.h"
#include "session/sessioneddt.h"
#include "speed/ambiente.h"
#include "speed/filtrospedizspeed.h"
#include "speed/inviaspedizspeed.h"
#include "scambioddt/lettoresetspediz.h"

#include <QDir>
#include <QFile>
#include <QSet>

using testsupport::AmbienteSpediz;
using testsupport::TestFolder;

namespace {

// Every sender made by mittente() reads this fixed time, so each derived value is predictable.
// IDENTIFICATIVO_EXPORT is "20270105100000", DATA_EXPORT is "05/01/2027", the dated folder is
// "2027/01" and the testate file ends in "_2027_01_05_10_00_00.csv".
const QDateTime kOrologio(QDate(2027, 1, 5), QTime(10, 0, 0));

// Records what the export shows: per caption, the bar's positions.
class AvanzamentoRegistrato : public TAvanzamento {
public:
    // Each caption opens a new step with no positions yet. When the caption equals interrompiA,
    // the throw comes before the append, so an interrupted step is never recorded: interrupting at
    // step 4 leaves three entries.
    void SetMessaggio(const QString &testo) override
    {
        if (testo == interrompiA)
            throw ESpediz(QStringLiteral("interrotto"));
        passi.append({testo, {}});
    }
    void MostraAvanzamento(bool) override {}
    // A position reported before any caption fails the test, because there is no step to attach it
    // to. Otherwise the position goes to the step that is current, which is the last caption set.
    void SetAvanzamento(int percento) override
    {
        ASSERT_FALSE(passi.isEmpty());
        passi.last().second << percento;
    }
    void Mostra() override {}
    void Nascondi() override {}

    // One pair per caption, in the order shown: the caption and the bar positions reported while
    // it was current.
    QList<QPair<QString, QList<int>>> passi;
    // Set only by the failure test, to make SetMessaggio throw at that caption.
    QString interrompiA;
};

// A file that cannot be opened is reported with its path and still yields what readAll gives. The
// byte comparison then fails instead of aborting the test.
QByteArray contenuto(const QString &percorso)
{
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << percorso.toStdString();
    return f.readAll();
}

class EsportaTest : public ::testing::Test {
protected:
    // Senders read these parameters when they are created, so every test sets what it changes
    // before calling mittente(). BELLAVISTA is the SOGGETTO_EXPORT written into each stamp.
    void SetUp() override
    {
        a.parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
        a.parametro(QStringLiteral("SPEDIZ_DIR_STO_FILE"), storico.path());
        a.parametro(QStringLiteral("SPEDIZ_NOME_DEPOSITANTE"), QStringLiteral("BELLAVISTA"));
    }

    // A desk's session holding exactly these documents.
    TFiltroSpedizDDTSpeed *sessione(const QList<int> &documenti)
    {
        auto *f = new TFiltroSpedizDDTSpeed(a.radice.get(), a.dataModule.get());
        // The key comes straight from NuovaChiave, not from Interroga, so the session holds
        // exactly the listed ids, inserted raw. A repeated id is inserted once per occurrence.
        f->Chiave = sessioneddt::NuovaChiave(a.database(), f->Sessione.date());
        for (int id : documenti)
            a.esegui(QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, %2)")
                         .arg(f->TimbroSessione())
                         .arg(id));
        // Set by hand because no query runs; it counts repeated ids too, and a test that adds rows
        // afterwards corrects it itself.
        f->NumeroDDT = int(documenti.size());
        return f;
    }

    TInviaSpedizSpeed *mittente()
    {
        auto *m = new TInviaSpedizSpeed(a.radice.get(), a.dataModule.get());
        // Each export in a test sees the same second. A second export in that second therefore has
        // to pick a later stamp, as the two-exports test checks.
        m->Orologio = [] { return kOrologio; };
        return m;
    }

    // The year/month folder under the storage folder that kOrologio selects; exports create it
    // when it is missing.
    QString cartellaDelMese() const { return QDir(storico.path()).filePath(QStringLiteral("2027/01")); }

    // A file's records, each split into its raw fields.
    static QList<QList<QByteArray>> record(const QString &percorso, QList<QByteArray> *intestazione = nullptr)
    {
        // The reader parses the header itself. The records are then split on every ';', which
        // works because a ';' inside a value is written in another form (see the NOTE of 31,
        // "b^^^^c").
        TLettoreFileSpediz lettore;
        lettore.Apri(percorso);
        if (intestazione)
            *intestazione = lettore.NomiColonne();
        QList<QList<QByteArray>> righe;
        while (lettore.ProssimoRecord())
            righe << lettore.Riga().split(';');
        return righe;
    }

    TestFolder storico;
    AmbienteSpediz a;
};

// Two bad settings, an empty value and a missing folder, must each give their own message from
// VerificaConfigurazione. DirectoryStorico must also return the value exactly as it was set.
TEST_F(EsportaTest, ConfigurationNeedsAnExistingStorageFolder)
{
    const struct {
        QString valore;
        QString messaggio;
    } casi[] = {
        {QString(), QStringLiteral("Directory storico file su disco mancante")},
        {QStringLiteral("/non/esiste"), QStringLiteral("Directory storico file su disco \"/non/esiste\" non trovata")},
    };
    for (const auto &c : casi) {
        a.parametro(QStringLiteral("SPEDIZ_DIR_STO_FILE"), c.valore);
        TInviaSpedizSpeed *m = mittente();
        EXPECT_EQ(m->DirectoryStorico(), c.valore);
        try {
            m->VerificaConfigurazione();
            ADD_FAILURE() << "no error for " << c.valore.toStdString();
        } catch (const ESpediz &e) {
            EXPECT_EQ(e.Messaggio(), c.messaggio);
        }
    }
    // A valid folder again, so that the snapshot check below starts from a sender that passes.
    a.parametro(QStringLiteral("SPEDIZ_DIR_STO_FILE"), storico.path());
    // The snapshot was taken at creation: a later change does not reach an existing sender.
    TInviaSpedizSpeed *m = mittente();
    a.parametro(QStringLiteral("SPEDIZ_DIR_STO_FILE"), QString());
    EXPECT_NO_THROW(m->VerificaConfigurazione());
}

// The folder name contains an apostrophe; both the configuration check and the export must still
// reach it, and the five files land in its own 2027/01 subfolder.
TEST_F(EsportaTest, AStorageFolderWithAnApostropheIsFound)
{
    const QString cartella = QDir(storico.path()).filePath(QStringLiteral("Dati dell'azienda"));
    ASSERT_TRUE(QDir().mkpath(cartella));
    a.parametro(QStringLiteral("SPEDIZ_DIR_STO_FILE"), cartella);
    TInviaSpedizSpeed *m = mittente();
    EXPECT_NO_THROW(m->VerificaConfigurazione());
    AvanzamentoRegistrato avanzamento;
    m->Esporta(*sessione({16}), avanzamento);
    EXPECT_EQ(QDir(QDir(cartella).filePath(QStringLiteral("2027/01"))).entryList(QDir::Files).size(), 5);
}

TEST_F(EsportaTest, StampsTheShippingDataAndWritesTheSet)
{
    // 37 takes a line from order A123 as well: its list is cut at 20 characters, inside a number.
    a.esegui(QStringLiteral("UPDATE RIGHEDDT SET RIFMOVORD=24 WHERE CODICEDOCUMENTO=37 AND NRIGA=1"));
    // 17 starts with a reference of 'X' and must come out as NULL, so the export rebuilds
    // RIF_ORD_DEST rather than keeping what was stored.
    a.esegui(QStringLiteral("UPDATE DATI_SPEDIZ SET RIF_ORD_DEST='X' WHERE ID_DOC=17"));
    // 31 gets values that exercise formatting. The timestamp becomes "03/12/2026" and 2.50 becomes
    // "2,5". In the note, the CR LF pair turns into one "||||", the LF then CR into two, and the
    // ';' into "^^^^".
    a.esegui(QStringLiteral("UPDATE DDT SET DATAORACREAZIONE='2026-12-03 00:00:00', TOTALEIMPONIBILE=2.50, "
                            "NOTE='a'||ASCII_CHAR(13)||ASCII_CHAR(10)||'b;c'||ASCII_CHAR(10)||ASCII_CHAR(13)||'d' "
                            "WHERE ID=31"));
    TFiltroSpedizDDTSpeed *f = sessione({16, 17, 26, 31, 37, 38});
    TInviaSpedizSpeed *m = mittente();
    AvanzamentoRegistrato avanzamento;
    // The month folder must not exist yet, so this export is also the one that creates it.
    ASSERT_FALSE(QFileInfo::exists(cartellaDelMese()));
    m->Esporta(*f, avanzamento);

    // The stamps, for the documents that have shipping data.
    EXPECT_EQ(a.colonna(QStringLiteral("SELECT ID_DOC||'|'||IDENTIFICATIVO_EXPORT||'|'||DATA_EXPORT||'|'||"
                                       "SOGGETTO_EXPORT||'|'||COALESCE(RIF_ORD_DEST,'<NULL>') FROM DATI_SPEDIZ "
                                       "WHERE ID_DOC IN (16,17,26,31,37,38) ORDER BY ID_DOC")),
              (QStringList{"16|20270105100000|05/01/2027|BELLAVISTA|CONFERMA-ORDINE-2026",
                           "17|20270105100000|05/01/2027|BELLAVISTA|<NULL>",
                           "26|20270105100000|05/01/2027|BELLAVISTA|Rif. Sig.ra Bianchi",
                           "31|20270105100000|05/01/2027|BELLAVISTA|A123,B77",
                           "37|20270105100000|05/01/2027|BELLAVISTA|A123,CONFERMA-ORDINE"}));
    // No other row carries this identifier, so nothing outside the session was stamped.
    EXPECT_EQ(a.colonna(QStringLiteral("SELECT COUNT(*) FROM DATI_SPEDIZ WHERE IDENTIFICATIVO_EXPORT='20270105100000'")),
              QStringList{"5"});

    // The set in the month's folder, created for it.
    const QString cartella = cartellaDelMese();
    // The name is SPEDIZ_DDT_TEST_ followed by the clock's fields joined by underscores.
    EXPECT_EQ(m->FileTestate, QDir(cartella).filePath(QStringLiteral("SPEDIZ_DDT_TEST_2027_01_05_10_00_00.csv")));
    // The set rebuilt from the testate file's name must equal the sender's own set, so the other
    // four names follow from that one.
    EXPECT_EQ(m->SetFile(), TSetSpediz::DaFileTestate(m->FileTestate));
    // Hidden files are counted too: exactly the five files and no leftovers.
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden).size(), 5);

    QList<QByteArray> intestazione;
    const auto testate = record(m->FileTestate, &intestazione);
    // One record per document of the session, in id order.
    ASSERT_EQ(testate.size(), 6);
    // Finds a field by its header name; an unknown name gives index -1, for which value() returns
    // an empty field.
    auto campo = [&](const QList<QByteArray> &riga, const char *nome) {
        return riga.value(intestazione.indexOf(nome));
    };
    QStringList id;
    for (const auto &r : testate)
        id << QString::fromLatin1(r[0]);
    EXPECT_EQ(id, (QStringList{"16", "17", "26", "31", "37", "38"}));
    EXPECT_EQ(intestazione.mid(0, 6), (QList<QByteArray>{"ID", "LINEA", "DATADOCUMENTO", "NDOCUMENTO",
                                                         "CODICECLIENTE", "CODICEFORNITORE"}));
    // The code-table pairs come after the DDT columns, so the header ends with the last table's
    // description.
    EXPECT_EQ(intestazione.last(), QByteArray("TAB_INTEGR_PORTO_DESCR"));
    const QList<QByteArray> &d31 = testate[3];
    EXPECT_EQ(campo(d31, "DATAORACREAZIONE"), QByteArray("03/12/2026"));
    EXPECT_EQ(campo(d31, "TOTALEIMPONIBILE"), QByteArray("2,5"));
    EXPECT_EQ(campo(d31, "NOTE"), QByteArray("a||||b^^^^c||||||||d"));
    EXPECT_EQ(campo(d31, "TAB_INTEGR_PAGAMENT_COD"), QByteArray("RB3060"));
    EXPECT_EQ(campo(d31, "TAB_INTEGR_ASPETTOBENI_COD"), QByteArray("CA"));
    // 17 has no taxable total: NULL is written as an empty field.
    EXPECT_EQ(campo(testate[1], "TOTALEIMPONIBILE"), QByteArray(""));  // NULL

    // Lines of every document but 17; shipping data of every document but 38.
    QStringList documentiRighe;
    // The first field of a line record is its document: 17 has no lines, 26, 31 and 37 have three
    // each and 38 has four.
    for (const auto &r : record(m->FileRighe))
        documentiRighe << QString::fromLatin1(r[0]);
    EXPECT_EQ(documentiRighe, (QStringList{"16", "26", "26", "26", "31", "31", "31", "37", "37", "37", "38", "38",
                                           "38", "38"}));
    QStringList documentiDati;
    for (const auto &r : record(m->FileDatiSpediz))
        documentiDati << QString::fromLatin1(r[2]);
    EXPECT_EQ(documentiDati, (QStringList{"16", "17", "26", "31", "37"}));

    // Each customer once, addressee or invoice holder (C0014 holds the invoices of 16, 37 and 38).
    QStringList clienti;
    for (const auto &r : record(m->FileClienti))
        clienti << QString::fromLatin1(r[0]);
    // Sorted before comparing because the customer file has no fixed order.
    std::sort(clienti.begin(), clienti.end());
    EXPECT_EQ(clienti, (QStringList{"C0002", "C0005", "C0006", "C0007", "C0008", "C0014"}));

    // One article row per line whose article exists: the sample of 26 has none.
    QList<QByteArray> intestazioneArticoli;
    const auto articoli = record(m->FileAnaMag, &intestazioneArticoli);
    // Thirteen rows, one for each line of the session except 26's sample, whose code must never
    // appear.
    EXPECT_EQ(articoli.size(), 13);
    for (const auto &r : articoli)
        EXPECT_NE(r.value(1), QByteArray("BDD6DX99NE99"));
    // The class columns follow DESCRIZIONEESTESA directly and close the header.
    EXPECT_EQ(intestazioneArticoli.indexOf("CLASS1_CODICE"), intestazioneArticoli.indexOf("DESCRIZIONEESTESA") + 1);
    EXPECT_EQ(intestazioneArticoli.mid(intestazioneArticoli.indexOf("CLASS1_CODICE")),
              (QList<QByteArray>{"CLASS1_CODICE", "CLASS1_DESC1", "CLASS2_CODICE", "CLASS2_DESC1", "CLASS3_CODICE",
                                 "CLASS3_DESC1", "CLASS4_CODICE", "CLASS4_DESC1", "TAGLIA_OP_CODICE",
                                 "TAGLIA_OP_NRIGA", "TAGLIA_OP_DESC1", "TAGLIA_OP_DESC2"}));

    // The step captions in order, each with its bar moving forward only.
    QStringList didascalie;
    // A bar may only move forward and stays within 0 to 100.
    for (const auto &p : avanzamento.passi) {
        didascalie << p.first;
        EXPECT_TRUE(std::is_sorted(p.second.begin(), p.second.end())) << p.first.toStdString();
        for (int v : p.second)
            EXPECT_TRUE(v >= 0 && v <= 100);
    }
    EXPECT_EQ(didascalie, (QStringList{"Testate (Step 1 di 5)", "Righe (Step 2 di 5)", "Dati Spediz. (Step 3 di 5)",
                                       "Clienti (Step 4 di 5)", "Ana. Mag. (Step 5 di 5)"}));
    // Six documents give positions k*100/6 rounded to the nearest: 16.7 becomes 17, 33.3 becomes
    // 33, 66.7 becomes 67 and 83.3 becomes 83.
    EXPECT_EQ(avanzamento.passi[0].second, (QList<int>{17, 33, 50, 67, 83, 100}));
    EXPECT_EQ(avanzamento.passi[1].second.last(), 100);
    EXPECT_EQ(avanzamento.passi[3].second.last(), 100);
}

// Every field of the five files, read back, is the value text of the database's value.
TEST_F(EsportaTest, ASetReadBackGivesTheDatabaseValues)
{
    TFiltroSpedizDDTSpeed *f = sessione({1, 9, 16, 17, 20, 26, 31, 37, 38, 40});
    TInviaSpedizSpeed *m = mittente();
    TAvanzamentoNullo avanzamento;
    m->Esporta(*f, avanzamento);

    // Reads the five files of the set just written, one reader per role.
    TLettoreSetSpediz lettore(m->SetFile());
    db::Transaction t(a.database());
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        SCOPED_TRACE(qPrintable(DidascaliaFileSet(ruolo)));
        // The query each role's file is built from, bound to the session key.
        db::Statement elenco(t, SqlFileSet(ruolo));
        elenco.bind("SESSIONE", f->TimbroSessione());
        // Ana. mag.: the list gives the article of each line, whose row is read by its ID.
        const bool articoli = ruolo == TRuoloFileSet::AnaMag;
        // Prepared for every role but used only for the article file, whose list query yields
        // article ids and not rows.
        db::Statement articolo(t, SqlArticoloFileSet());
        // q is the statement whose columns define the fields: the article row for AnaMag and the
        // list itself for the others.
        db::Statement &q = articoli ? articolo : elenco;
        TLettoreFileSpediz &file = lettore.File(ruolo);
        QByteArray intestazione;
        // Header expected as the column aliases joined by ';', in query order.
        for (const db::Column &c : q.columns())
            intestazione += (intestazione.isEmpty() ? "" : ";") + c.alias;
        // Testate: DDT's columns, then two from each code table, read by the document's value.
        const bool testate = ruolo == TRuoloFileSet::Testate;
        if (testate)
            for (const TCodiceTestate &c : CodiciTestate())
                intestazione += QByteArray(";") + c.nomeCodice + ';' + c.nomeDescrizione;
        EXPECT_EQ(file.Intestazione(), intestazione);

        // Clienti has no order: records are compared as a set.
        QSet<QByteArray> attese, lette;
        int righe = 0;
        // The list drives the loop. For articles, each id is re-bound into the closed article
        // statement, which must find its row.
        while (elenco.next()) {
            if (articoli) {
                articolo.close();
                articolo.bind("ID", elenco.value(0));
                ASSERT_TRUE(articolo.next());
            }
            ++righe;
            ASSERT_TRUE(file.ProssimoRecord());
            QByteArray riga;
            // Valore is 1-based: field c+1 holds column c. Per-field checks skip Clienti, whose
            // records are only compared as whole lines in the sets.
            for (int c = 0; c < q.columnCount(); ++c) {
                const QByteArray testo = valuetext::TestoValore(q.value(c), q.columns()[size_t(c)]);
                if (ruolo != TRuoloFileSet::Clienti) {
                    EXPECT_EQ(file.Valore(c + 1), testo) << q.columns()[size_t(c)].alias.constData();
                }
                // Rebuilds the expected raw line with the same CSV encoding the file uses, for the
                // set comparison.
                riga += (c ? ";" : "") + valuetext::CodificaValoreCSV(testo);
            }
            // For testate, each code table is looked up by the document's value in its DDT column.
            // A code that is not found gives two empty fields; table k's fields sit at
            // columnCount+2k+1 and +2.
            for (int k = 0; testate && k < int(CodiciTestate().size()); ++k) {
                db::Statement codice(t, QString::fromLatin1(CodiciTestate()[size_t(k)].sql));
                codice.bind("VALORE", q.value(QString::fromLatin1(CodiciTestate()[size_t(k)].colonnaDdt)));
                const bool trovato = codice.next();
                for (int c = 0; c < 2; ++c) {
                    const QByteArray testo =
                        trovato ? valuetext::TestoValore(codice.value(c), codice.columns()[size_t(c)]) : QByteArray();
                    EXPECT_EQ(file.Valore(q.columnCount() + 2 * k + c + 1), testo);
                    riga += ';' + valuetext::CodificaValoreCSV(testo);
                }
            }
            attese << riga;
            lette << file.Riga();
        }
        // The file must hold no record beyond the query's rows.
        EXPECT_FALSE(file.ProssimoRecord());
        EXPECT_EQ(lette, attese);
        // With these ten documents every role writes at least one row, so the comparison is never
        // vacuous.
        EXPECT_GT(righe, 0);
    }
}

// 17 has shipping data but no lines. Testate moves straight to 100 for its single document, while
// the line and article steps never move their bars.
TEST_F(EsportaTest, DocumentsWithoutLinesLeaveTheirStepsAlone)
{
    TFiltroSpedizDDTSpeed *f = sessione({17});
    TInviaSpedizSpeed *m = mittente();
    AvanzamentoRegistrato avanzamento;
    m->Esporta(*f, avanzamento);
    ASSERT_EQ(avanzamento.passi.size(), 5);
    EXPECT_EQ(avanzamento.passi[0].second, QList<int>{100});
    EXPECT_TRUE(avanzamento.passi[1].second.isEmpty());
    EXPECT_TRUE(avanzamento.passi[4].second.isEmpty());
    EXPECT_TRUE(record(m->FileRighe).isEmpty());
    EXPECT_TRUE(record(m->FileAnaMag).isEmpty());
    // The lines file still holds its header, the only CR LF in it.
    EXPECT_EQ(contenuto(m->FileRighe).count("\r\n"), 1);
}

// Code tables joined by description may repeat a description: the lowest CODICE is taken, and
// neither a document nor a line is listed twice.
TEST_F(EsportaTest, RepeatedDescriptionsInCodeTablesGiveOneRowWithTheLowestCode)
{
    // Two codes share the description 'Cartoni'; 'AA' sorts before 'ZZ', so 'AA' is what 31's
    // testate must show.
    a.esegui(QStringLiteral("INSERT INTO ASPETTO (CODICE, DESCRIZIONE) VALUES ('ZZ', 'Cartoni')"));
    a.esegui(QStringLiteral("INSERT INTO ASPETTO (CODICE, DESCRIZIONE) VALUES ('AA', 'Cartoni')"));
    // Each of the four class tables gets copies of its rows under code+1000 marked 'dopo', and
    // under the negated code marked 'primo' for codes 1 to 999. A negative code sorts lowest, so
    // every joined description must come from a 'primo' row.
    for (int n = 1; n <= 4; ++n) {
        a.esegui(QStringLiteral("INSERT INTO CLASSIFICAZIONE%1 (CODICE, DESCRIZIONE, DESCRIZIONE1) "
                                "SELECT CODICE+1000, DESCRIZIONE, 'dopo' FROM CLASSIFICAZIONE%1 WHERE CODICE<1000")
                     .arg(n));
        a.esegui(QStringLiteral("INSERT INTO CLASSIFICAZIONE%1 (CODICE, DESCRIZIONE, DESCRIZIONE1) "
                                "SELECT -CODICE, DESCRIZIONE, 'primo' FROM CLASSIFICAZIONE%1 WHERE CODICE BETWEEN 1 AND 999")
                     .arg(n));
    }
    TFiltroSpedizDDTSpeed *f = sessione({16, 17, 26, 31, 37, 38});
    TInviaSpedizSpeed *m = mittente();
    TAvanzamentoNullo avanzamento;
    m->Esporta(*f, avanzamento);

    QList<QByteArray> intestazione;
    const auto testate = record(m->FileTestate, &intestazione);
    QStringList id;
    for (const auto &r : testate)
        id << QString::fromLatin1(r[0]);
    // Extra matches in the code tables must not repeat a document: still six records in id order.
    EXPECT_EQ(id, (QStringList{"16", "17", "26", "31", "37", "38"}));
    EXPECT_EQ(testate.value(3).value(intestazione.indexOf("TAB_INTEGR_ASPETTOBENI_COD")), QByteArray("AA"));
    EXPECT_EQ(testate.value(3).value(intestazione.indexOf("TAB_INTEGR_ASPETTOBENI_DESCR")), QByteArray("Cartoni"));

    const auto articoli = record(m->FileAnaMag, &intestazione);
    // Still thirteen article rows, so the copies did not duplicate any line.
    EXPECT_EQ(articoli.size(), 13);
    for (const char *colonna : {"CLASS1_DESC1", "CLASS2_DESC1", "CLASS3_DESC1", "CLASS4_DESC1"}) {
        SCOPED_TRACE(colonna);
        const qsizetype c = intestazione.indexOf(colonna);
        ASSERT_GE(c, 0);
        int trovate = 0;
        for (const auto &r : articoli) {
            if (r.value(c).isEmpty())
                continue;
            ++trovate;
            EXPECT_EQ(r.value(c), QByteArray("primo"));
            // The code column sits just before its description, as the header order shows.
            EXPECT_TRUE(r.value(c - 1).startsWith('-')) << r.value(c - 1).constData();
        }
        // At least one article carries each class, so the check above actually ran.
        EXPECT_GT(trovate, 0);
    }
}

// Whatever the step's estimate of its rows, a step that writes rows shows its bar full at the end.
TEST_F(EsportaTest, EveryStepWithRowsEndsItsBarAt100)
{
    const struct {
        const char *caso;
        QList<int> documenti;
        const char *preparazione;
    } casi[] = {
        {"one document: every step's only position is 100", {31}, nullptr},
        {"a line whose article is missing", {26, 31}, nullptr},
        {"an invoice holder that is no customer", {16, 31},
         "UPDATE DDT SET CODICEINTESTATARIOFATT='NESSUNO' WHERE ID=31"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        if (c.preparazione)
            a.esegui(QLatin1String(c.preparazione));
        TFiltroSpedizDDTSpeed *f = sessione(c.documenti);
        TInviaSpedizSpeed *m = mittente();
        AvanzamentoRegistrato avanzamento;
        m->Esporta(*f, avanzamento);
        ASSERT_EQ(avanzamento.passi.size(), 5);
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            // Steps are indexed by role, which relies on the captions being shown in role order.
            const auto &[didascalia, posizioni] = avanzamento.passi[qsizetype(ruolo)];
            SCOPED_TRACE(didascalia.toStdString());
            // Every role must have rows here, since the rule only concerns steps that write some.
            ASSERT_FALSE(record(m->SetFile().File(ruolo)).isEmpty());
            EXPECT_EQ(posizioni.value(posizioni.size() - 1, -1), 100) << "-1: the bar never moved";
        }
    }
}

TEST_F(EsportaTest, TwoExportsInOneSecondKeepBothSets)
{
    TFiltroSpedizDDTSpeed *f = sessione({31});
    TAvanzamentoNullo avanzamento;
    TInviaSpedizSpeed *primo = mittente();
    // The first set's bytes are kept so the check below can show that the second export did not
    // overwrite them.
    primo->Esporta(*f, avanzamento);
    std::array<QByteArray, 5> prima;
    for (TRuoloFileSet ruolo : RuoliFileSet)
        prima[size_t(ruolo)] = contenuto(primo->SetFile().File(ruolo));

    // The second set is made to differ in its content: 31's document number becomes 'ALTRO'.
    a.esegui(QStringLiteral("UPDATE DDT SET NDOCUMENTO='ALTRO' WHERE ID=31"));
    TInviaSpedizSpeed *secondo = mittente();
    secondo->Esporta(*f, avanzamento);
    EXPECT_EQ(TimbroDaNomeTestate(primo->FileTestate), QStringLiteral("2027_01_05_10_00_00"));
    // Same clock, same second: the second set takes the next second in its name.
    EXPECT_EQ(TimbroDaNomeTestate(secondo->FileTestate), QStringLiteral("2027_01_05_10_00_01"));
    for (TRuoloFileSet ruolo : RuoliFileSet)
        EXPECT_EQ(contenuto(primo->SetFile().File(ruolo)), prima[size_t(ruolo)]);
    EXPECT_TRUE(contenuto(secondo->FileTestate).contains(";ALTRO;"));
    // Both sets stay side by side in the folder: ten files.
    EXPECT_EQ(QDir(cartellaDelMese()).entryList(QDir::Files | QDir::Hidden).size(), 10);
}

// Another workstation's send, whose files this one's folder does not hold, took the stamp of
// this second (and the next): the set takes the first second nobody reserved, and reserves it.
// A session holding its documents more than once gives each of them once.
TEST_F(EsportaTest, TheStampIsReservedAndEveryDocumentIsWrittenOnce)
{
    // Both stamps are reserved for another sender, so this export must skip to 10:00:02.
    for (const char *timbro : {"2027_01_05_10_00_00", "2027_01_05_10_00_01"})
        ASSERT_TRUE(inviiincorso::RiservaTimbro(a.database(), ValoriStatusSpeed, QLatin1String(timbro), QStringLiteral("altro")));
    TFiltroSpedizDDTSpeed *f = sessione({16, 31, 31});
    // The session now holds 16 twice and 31 twice, while NumeroDDT counts the two distinct
    // documents.
    a.esegui(QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, 16)").arg(f->TimbroSessione()));
    f->NumeroDDT = 2;
    TAvanzamentoNullo avanzamento;
    TInviaSpedizSpeed *m = mittente();
    m->IdInvio = QStringLiteral("questo");
    m->Esporta(*f, avanzamento);
    EXPECT_EQ(TimbroDaNomeTestate(m->FileTestate), QStringLiteral("2027_01_05_10_00_02"));
    // The chosen stamp is now reserved, so a further reservation of it is refused.
    EXPECT_FALSE(inviiincorso::RiservaTimbro(a.database(), ValoriStatusSpeed, QStringLiteral("2027_01_05_10_00_02")));
    // The reservation records this send's IdInvio.
    EXPECT_EQ(a.colonna(QStringLiteral("SELECT IDINVIO FROM SPEDIZ_INVII_TIMBRI WHERE TIMBRO='2027_01_05_10_00_02'")),
              QStringList{QStringLiteral("questo")});

    QStringList documenti;
    for (const QList<QByteArray> &r : record(m->FileTestate))
        documenti << QString::fromLatin1(r.value(0));
    EXPECT_EQ(documenti, (QStringList{QStringLiteral("16"), QStringLiteral("31")}));
    QSet<QByteArray> righe;
    const QList<QList<QByteArray>> tutte = record(m->FileRighe);
    for (const QList<QByteArray> &r : tutte)
        righe.insert(r.join(';'));
    // Distinct raw lines must equal all lines, so no line record was written twice.
    EXPECT_EQ(righe.size(), tutte.size());  // no line twice
    EXPECT_EQ(record(m->FileDatiSpediz).size(), 2);
}

TEST_F(EsportaTest, FailuresKeepTheStampsAndLeaveNoFiles)
{
    TFiltroSpedizDDTSpeed *f = sessione({16, 31});
    // Each call uses a fresh sender on the same session and returns the error's message, or "no
    // error".
    auto messaggio = [&](TAvanzamento &avanzamento) -> QString {
        try {
            mittente()->Esporta(*f, avanzamento);
        } catch (const ESpediz &e) {
            return e.Messaggio();
        }
        return QStringLiteral("no error");
    };
    // How many shipping rows carry the clock's export identifier.
    auto timbrati = [&] {
        return a.colonna(QStringLiteral("SELECT COUNT(*) FROM DATI_SPEDIZ WHERE IDENTIFICATIVO_EXPORT='20270105100000'"));
    };

    // Shipping data held by another connection: nothing happens at all.
    {
        // A second connection updates 31's shipping row in an open transaction, holding it against
        // the export's own update.
        db::Database altra;
        altra.open(a.installazione.companyDb());
        db::Transaction bloccante(altra);
        db::Statement(bloccante, QStringLiteral("UPDATE DATI_SPEDIZ SET CONTATTO=CONTATTO WHERE ID_DOC=31")).execute();
        TAvanzamentoNullo avanzamento;
        EXPECT_TRUE(messaggio(avanzamento)
                        .startsWith(QStringLiteral("Errore interno durante l'aggiornamento dei dati spedizione\n")));
        // Releases the held row so the following parts can stamp.
        bloccante.rollback();
    }
    // The failed stamping leaves no stamp and not even the year folder.
    EXPECT_EQ(timbrati(), QStringList{"0"});
    EXPECT_FALSE(QFileInfo::exists(QDir(storico.path()).filePath(QStringLiteral("2027"))));

    // The month's folder cannot be made: the stamps stay.
    {
        // A plain file named 2027 stands where the year folder must go, so the month folder cannot
        // be made.
        QFile ostacolo(QDir(storico.path()).filePath(QStringLiteral("2027")));
        ASSERT_TRUE(ostacolo.open(QIODevice::WriteOnly));
        ostacolo.close();
        TAvanzamentoNullo avanzamento;
        EXPECT_EQ(messaggio(avanzamento), QStringLiteral("Fallita creazione directory \"%1/\"")
                                              .arg(QDir::toNativeSeparators(cartellaDelMese())));
        // Both documents, 16 and 31, keep their stamps even though the folder could not be made.
        EXPECT_EQ(timbrati(), QStringList{"2"});
        // Removed so the last part can create the folder.
        ostacolo.remove();
    }

    // A failure halfway through the files: none of them is left.
    AvanzamentoRegistrato avanzamento;
    // The failure comes at the start of step 4, after three files were written; the folder must
    // end up empty.
    avanzamento.interrompiA = QStringLiteral("Clienti (Step 4 di 5)");
    EXPECT_EQ(messaggio(avanzamento), QStringLiteral("interrotto"));
    EXPECT_EQ(avanzamento.passi.size(), 3);
    EXPECT_TRUE(QDir(cartellaDelMese()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace

// The five files of a send of every document of the demo company, byte for byte as the reference
// set in tests/speed/attesi (lines of one document in their line order). After a deliberate
// change of the files, SPEDIZ_ATTESI_DA_SCRIVERE=<folder> writes the new ones there to review.
TEST_F(EsportaTest, EveryFileHasTheBytesOfTheReferenceSet)
{
    // Every DDT of the demo company, in id order.
    QList<int> tutti;
    for (const QString &id : a.colonna(QStringLiteral("SELECT ID FROM DDT ORDER BY ID")))
        tutti << id.toInt();
    TFiltroSpedizDDTSpeed *f = sessione(tutti);
    TInviaSpedizSpeed *m = mittente();
    AvanzamentoRegistrato avanzamento;
    m->Esporta(*f, avanzamento);
    // The reference files are read from the source tree.
    const QString attesi = QStringLiteral(SPEDIZ_SOURCE_DIR "/tests/speed/attesi");
    const QString daScrivere = qEnvironmentVariable("SPEDIZ_ATTESI_DA_SCRIVERE");
    for (const QString &file : m->SetFile().Files()) {
        const QString nome = QFileInfo(file).fileName();
        // When the variable names a folder, each produced file is copied there under its own name.
        // QFile::copy does not overwrite an existing file.
        if (!daScrivere.isEmpty())
            QFile::copy(file, QDir(daScrivere).filePath(nome));
        // The comparison still runs, so the test keeps failing until the references themselves are
        // replaced.
        EXPECT_EQ(contenuto(file), contenuto(QDir(attesi).filePath(nome))) << nome.toStdString();
    }
}
