// The exchange file set on disk: names, the bytes the writer puts down, the reader, and the
// placing of a set that never replaces another one.
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "session/errore.h"
#include "scambioddt/lettoresetspediz.h"
#include "scambioddt/scrittoresetspediz.h"
#include "scambioddt/setspediz.h"
#include "support/piattaforma_prove.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::TestFolder;

namespace {

// Reads the whole file. A failed open records a test failure with the path but does not stop the
// test, and the empty bytes it returns then fail the caller's comparison too.
QByteArray contenuto(const QString &percorso)
{
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << percorso.toStdString();
    return f.readAll();
}

// Lists only plain files, hidden ones included so that a dot-named temporary file would still be
// counted, sorted by name; subfolders are never listed.
QStringList fileIn(const QString &cartella)
{
    return QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Name and alias are set alike, so the header the writer puts down is the given name whichever of
// the two it uses.
db::Column colonna(const char *nome)
{
    db::Column c;
    c.name = nome;
    c.alias = nome;
    c.type = db::SqlType::VarChar;
    return c;
}

TEST(SetSpediz, NamesFollowTheStamp)
{
    // The five paths lie in the given folder, one per role, in the order TEST, RIGH, DATISPEDIZ,
    // CLIENTI, ANAMAG, each named with the stamp.
    const TSetSpediz set = TSetSpediz::DaTimbro(QStringLiteral("/sto/2026/12"),
                                                                  QStringLiteral("2026_12_11_16_28_05"));
    EXPECT_EQ(set.Files(), (std::array<QString, 5>{
                               "/sto/2026/12/SPEDIZ_DDT_TEST_2026_12_11_16_28_05.csv",
                               "/sto/2026/12/SPEDIZ_DDT_RIGH_2026_12_11_16_28_05.csv",
                               "/sto/2026/12/SPEDIZ_DDT_DATISPEDIZ_2026_12_11_16_28_05.csv",
                               "/sto/2026/12/SPEDIZ_DDT_CLIENTI_2026_12_11_16_28_05.csv",
                               "/sto/2026/12/SPEDIZ_DDT_ANAMAG_2026_12_11_16_28_05.csv"}));
    // The header file's path alone rebuilds the whole set, folder included; a bare name with stamp
    // "X" gives bare sibling names, so the stamp is not checked here.
    EXPECT_EQ(TSetSpediz::DaFileTestate(set.FileTestate), set);
    EXPECT_EQ(TSetSpediz::DaFileTestate(QStringLiteral("SPEDIZ_DDT_TEST_X.csv")).FileAnaMag,
              QStringLiteral("SPEDIZ_DDT_ANAMAG_X.csv"));

    const struct {
        const char *nome;
        const char *timbro;
    } casi[] = {
        {"SPEDIZ_DDT_TEST_2026_12_11_16_28_05.csv", "2026_12_11_16_28_05"},
        {"/a/b/SPEDIZ_DDT_TEST_2026_12_11_16_28_05.csv", "2026_12_11_16_28_05"},
        {"SPEDIZ_DDT_RIGH_2026_12_11_16_28_05.csv", ""},
        {"SPEDIZ_DDT_TEST_.csv", ""},
        {"SPEDIZ_DDT_TEST_2026_12_11_16_28_05.txt", ""},
    };
    // A stamp comes back only from a header file name that ends in ".csv" and has a non-empty
    // stamp; a leading folder is ignored, and any other role, an empty stamp or another extension
    // gives an empty string.
    for (const auto &c : casi)
        EXPECT_EQ(TimbroDaNomeTestate(QString::fromLatin1(c.nome)), QString::fromLatin1(c.timbro)) << c.nome;
    // Every part is zero-padded and joined by underscores: 16:28:05 becomes "16_28_05".
    EXPECT_EQ(valuetext::TimbroSet(QDateTime(QDate(2026, 12, 11), QTime(16, 28, 5))),
              QStringLiteral("2026_12_11_16_28_05"));
}

// Every value kind the writer must escape, the bytes it puts down and what a reader gets back.
TEST(SetSpediz, WrittenBytesAndReadBack)
{
    TestFolder cartella;
    struct Caso {
        QByteArray valore;
        QByteArray scritto;
        QByteArray riletto;
    };
    // CR LF and a bare LF are each written as "||||" and read back as CR LF; LF CR counts as two
    // breaks, so "||||||||"; ';' becomes "^^^^"; high bytes and quotes pass through unchanged.
    const Caso casi[] = {
        {"a\r\nb", "a||||b", "a\r\nb"},
        {"a\n\rb", "a||||||||b", "a\r\n\r\nb"},
        {"a\nb", "a||||b", "a\r\nb"},
        {"x;y", "x^^^^y", "x;y"},
        {"", "", ""},
        {"Citt\xe0 \x80 \x81\xff", "Citt\xe0 \x80 \x81\xff", "Citt\xe0 \x80 \x81\xff"},
        {"\"virgolette\"", "\"virgolette\"", "\"virgolette\""},
    };
    std::vector<QByteArray> valori;
    QByteArray attesa = "A;B;C;D;E;F;G\r\n";
    for (const Caso &c : casi) {
        valori.push_back(c.valore);
        // The size is taken after the push, so with seven cases the first six get ';' and the last
        // ends the record with CR LF.
        attesa += c.scritto + (valori.size() < std::size(casi) ? ";" : "\r\n");
    }

    // The writer lives in an inner block so it is destroyed before any file is read; only the set
    // returned by Consolida leaves the block.
    TSetSpediz set;
    {
        TScrittoreSetSpediz scrittore(cartella.path());
        std::vector<db::Column> colonne;
        for (const char *n : {"A", "B", "C", "D", "E", "F", "G"})
            colonne.push_back(colonna(n));
        // Every role gets its header even when it gets no values; only Righe gets a record.
        for (TRuoloFileSet ruolo : RuoliFileSet)
            scrittore.ScriviIntestazione(ruolo, colonne);
        scrittore.ScriviValori(TRuoloFileSet::Righe, valori);
        set = scrittore.Consolida(QDateTime(QDate(2026, 12, 11), QTime(16, 28, 5)));
    }
    EXPECT_EQ(contenuto(set.FileRighe), attesa);
    // A file whose query found nothing holds its header alone.
    EXPECT_EQ(contenuto(set.FileClienti), QByteArray("A;B;C;D;E;F;G\r\n"));
    // Nothing but the five files is left in the folder.
    EXPECT_EQ(fileIn(cartella.path()).size(), 5);

    TLettoreSetSpediz lettore(set);
    TLettoreFileSpediz &righe = lettore.File(TRuoloFileSet::Righe);
    EXPECT_EQ(righe.NomiColonne(), (QList<QByteArray>{"A", "B", "C", "D", "E", "F", "G"}));
    ASSERT_TRUE(righe.ProssimoRecord());
    // The header is record 1, so the first data record is number 2.
    EXPECT_EQ(righe.NumeroRecord(), 2);
    for (size_t i = 0; i < std::size(casi); ++i) {
        // Fields are counted from 1; Campo gives the field as stored on disk, while Valore undoes
        // the escaping.
        EXPECT_EQ(righe.Campo(int(i) + 1), casi[i].scritto) << i;
        EXPECT_EQ(righe.Valore(int(i) + 1), casi[i].riletto) << i;
    }
    EXPECT_FALSE(righe.ProssimoRecord());
    EXPECT_FALSE(lettore.File(TRuoloFileSet::Clienti).ProssimoRecord());
}

TEST(SetSpediz, ReaderSkipsEmptyLinesAndFindsAppendedColumns)
{
    TestFolder cartella;
    const QString percorso = cartella.file(QStringLiteral("SPEDIZ_DDT_TEST_X.csv"));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two empty CR LF lines sit between the records.
    f.write("ID;LINEA;TAB_INTEGR_PAGAMENT_COD;TAB_INTEGR_PAGAMENT_DESCR\r\n1;DDT;RD;Rimessa\r\n\r\n\r\n2;DDTW;;\r\n");
    f.close();

    TLettoreFileSpediz lettore;
    lettore.Apri(percorso);
    // The columns before TAB_INTEGR_PAGAMENT_COD are ID and LINEA, hence 2.
    EXPECT_EQ(lettore.ColonnePrima("TAB_INTEGR_PAGAMENT_COD"), 2);
    EXPECT_EQ(lettore.ColonnePrima("ID"), 0);
    // A missing name: as many as the separators; the last name is never compared.
    EXPECT_EQ(lettore.ColonnePrima("CLASS1_CODICE"), 3);
    // The last name also gives 3, the same answer as a missing name.
    EXPECT_EQ(lettore.ColonnePrima("TAB_INTEGR_PAGAMENT_DESCR"), 3);
    // The count takes data records only: the empty lines are not records.
    EXPECT_EQ(lettore.ContaRecord(), 2);

    ASSERT_TRUE(lettore.ProssimoRecord());
    EXPECT_EQ(lettore.Valore(4), QByteArray("Rimessa"));
    ASSERT_TRUE(lettore.ProssimoRecord());
    // The empty lines are skipped without taking a number: header 1, first record 2, this record
    // 3.
    EXPECT_EQ(lettore.NumeroRecord(), 3);
    EXPECT_EQ(lettore.Valore(2), QByteArray("DDTW"));
    // An index past the last field gives empty bytes, not an error.
    EXPECT_EQ(lettore.Valore(9), QByteArray());
    EXPECT_FALSE(lettore.ProssimoRecord());

    TLettoreFileSpediz mancante;
    // Opening a file that does not exist throws instead of leaving an empty reader.
    EXPECT_THROW(mancante.Apri(cartella.file(QStringLiteral("nessuno.csv"))), ESpediz);
}

TEST(SetSpediz, ASetNeverReplacesAnother)
{
    TestFolder cartella;
    const QDateTime istante(QDate(2026, 12, 11), QTime(16, 28, 5));
    auto scriviSet = [&](const QByteArray &valore) {
        TScrittoreSetSpediz scrittore(cartella.path());
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            scrittore.ScriviIntestazione(ruolo, {colonna("A")});
            scrittore.ScriviValori(ruolo, {valore});
        }
        return scrittore.Consolida(istante);
    };

    const TSetSpediz primo = scriviSet("primo");
    const TSetSpediz secondo = scriviSet("secondo");
    EXPECT_EQ(TimbroDaNomeTestate(primo.FileTestate), QStringLiteral("2026_12_11_16_28_05"));
    // The second set uses the same instant, yet it takes the next second's stamp rather than
    // overwriting the first set's files.
    EXPECT_EQ(TimbroDaNomeTestate(secondo.FileTestate), QStringLiteral("2026_12_11_16_28_06"));
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        EXPECT_EQ(contenuto(primo.File(ruolo)), QByteArray("A\r\nprimo\r\n"));
        EXPECT_EQ(contenuto(secondo.File(ruolo)), QByteArray("A\r\nsecondo\r\n"));
    }

    // One stray file of a stamp is enough to keep the whole stamp: the next set moves on.
    QFile estraneo(cartella.file(QStringLiteral("SPEDIZ_DDT_ANAMAG_2026_12_11_16_28_07.csv")));
    // Opening for writing creates the stray, empty file of stamp 07.
    ASSERT_TRUE(estraneo.open(QIODevice::WriteOnly));
    estraneo.close();
    // Stamp 07 is taken by one role's file alone, so the third set skips it and lands on 08.
    EXPECT_EQ(TimbroDaNomeTestate(scriviSet("terzo").FileTestate), QStringLiteral("2026_12_11_16_28_08"));
    EXPECT_EQ(contenuto(estraneo.fileName()), QByteArray());
}

TEST(SetSpediz, AWriterDroppedBeforeTheEndLeavesNothing)
{
    TestFolder cartella;
    {
        // Consolida is never called, so leaving the block must remove the writer's temporary
        // files.
        TScrittoreSetSpediz scrittore(cartella.path());
        for (TRuoloFileSet ruolo : RuoliFileSet)
            scrittore.ScriviIntestazione(ruolo, {colonna("A")});
        scrittore.ScriviValori(TRuoloFileSet::Testate, {"1"});
        // Temporary files, when the system shows them at all, are no set's files.
        for (const QString &nome : fileIn(cartella.path()))
            EXPECT_FALSE(nome.endsWith(QStringLiteral(".csv"))) << nome.toStdString();
    }
    EXPECT_TRUE(fileIn(cartella.path()).isEmpty());
}

#ifdef Q_OS_UNIX
// The storage folder is shared: a set's files get the mode the umask gives any new file, not
// the owner-only mode of the temporary files they were written in.
TEST(SetSpediz, SetFilesTakeTheModeOfANewFile)
{
    const struct {
        unsigned umask;
        unsigned modo;
    } casi[] = {{022, 0644}, {027, 0640}, {002, 0664}, {077, 0600}};
    // The mask in force before the test is kept and set back at the end, so later tests see it
    // unchanged.
    const unsigned precedente = testsupport::ImpostaMaschera(022);
    for (const auto &c : casi) {
        SCOPED_TRACE(c.umask);
        testsupport::ImpostaMaschera(c.umask);
        TestFolder cartella;
        TScrittoreSetSpediz scrittore(cartella.path());
        for (TRuoloFileSet ruolo : RuoliFileSet)
            scrittore.ScriviIntestazione(ruolo, {colonna("A")});
        const TSetSpediz set = scrittore.Consolida(QDateTime(QDate(2026, 12, 11), QTime(16, 28, 5)));
        for (const QString &percorso : set.Files())
            EXPECT_EQ(testsupport::ModoFile(percorso) & 0777u, c.modo) << percorso.toStdString();
    }
    testsupport::ImpostaMaschera(precedente);
}
#endif

} // namespace

// The reader's fields are EstraiCampo's, however many separators a record has.
TEST(SetSpediz, ReaderFieldsAreThoseOfEstraiCampo)
{
    TestFolder cartella;
    // The rows are one field, empty fields with a trailing separator, separators alone, a quoted
    // semicolon, and 300 separators before "fine", which makes 301 fields.
    const QList<QByteArray> righe = {"a", "a;b;;c;", ";;;", "\"x;y\";z", QByteArray(300, ';') + "fine"};
    QFile f(cartella.file(QStringLiteral("f.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("H1;H2\r\n");
    for (const QByteArray &r : righe)
        f.write(r + "\r\n");
    f.close();
    TLettoreFileSpediz lettore;
    lettore.Apri(f.fileName());
    for (const QByteArray &r : righe) {
        ASSERT_TRUE(lettore.ProssimoRecord());
        // The indices include values below 1 and, for every row, values past its last field, such
        // as 302 against 301 fields.
        for (int n : {-1, 0, 1, 2, 3, 4, 5, 6, 254, 255, 256, 302})
            EXPECT_EQ(lettore.Campo(n), valuetext::EstraiCampo(r, n)) << r.left(20).constData() << " " << n;
    }
}

// Lines as the reader cuts them: at LF, without the CR before it, a bare CR kept inside, the last
// line without its line end, lines longer than the reader's blocks, and again after rewinding.
TEST(SetSpediz, ReaderLinesAcrossBlocks)
{
    TestFolder cartella;
    // Over 3 MB in one line, so it spans more than one of the reader's blocks.
    const QByteArray lunga = QByteArray(3 * 1024 * 1024 + 7, 'x') + ";fine";
    QFile f(cartella.file(QStringLiteral("f.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The data holds "uno", an empty CR LF line, an empty bare-LF line, "due\rmezzo", the long
    // line, another empty line, and "ultima" ended only by a CR.
    f.write("H1;H2\r\nuno\r\n\r\n\ndue\rmezzo\r\n" + lunga + "\r\n\r\nultima\r");
    f.close();
    TLettoreFileSpediz lettore;
    lettore.Apri(f.fileName());
    EXPECT_EQ(lettore.Intestazione(), QByteArray("H1;H2"));
    // Between the two passes there is no call but ContaRecord, yet the second pass must give the
    // same lines and numbers again.
    for (int giro = 0; giro < 2; ++giro) {
        QList<QByteArray> righe;
        QList<int> numeri;
        while (lettore.ProssimoRecord()) {
            righe << lettore.Riga();
            numeri << lettore.NumeroRecord();
        }
        EXPECT_EQ(righe, (QList<QByteArray>{"uno", "due\rmezzo", lunga, "ultima"}));
        // Empty lines take no number: with the header as 1, the four records are 2 to 5.
        EXPECT_EQ(numeri, (QList<int>{2, 3, 4, 5}));
        EXPECT_EQ(lettore.ContaRecord(), 4);
    }
}
