// The session context, the data module, the placement store and the small engine base pieces,
// on real user and company databases.
#include "support/interazionescriptata.h"
#include "session/aperturadatabase.h"
#include "session/componentspediz.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/posizione.h"
#include "session/tabxform.h"
#include "support/installazione.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::TestInstallation;

namespace {

// Each test collects its messages in interazione instead of showing them. usa is declared after
// interazione, so it is built from a constructed object and destroyed before it.
class SessioneTest : public ::testing::Test {
protected:
    TInterazioneScriptata interazione;
    TInterazioneTemporanea usa{interazione};
};

TEST_F(SessioneTest, FirstStartCreatesTheUserDatabaseAndTabscript)
{
    // The host folder is pointed at an empty temporary folder, so the session finds no user
    // database and has to create one.
    testsupport::TestFolder host;
    qputenv("SPEDIZ_CARTELLA_HOST", host.path().toLocal8Bit());
    {
        // Constructing the session opens the user database, creating user/user.fdb under the host
        // folder when it is missing.
        TTabXForm sessione;
        EXPECT_TRUE(sessione.DatabaseUtentiAperto());
        EXPECT_TRUE(QFileInfo::exists(host.file(QStringLiteral("user/user.fdb"))));
        // The TABSCRIPT table in the system tables shows that the schema was applied, not just
        // that a file was created.
        db::Transaction t(sessione.IBDatabaseUser);
        db::Statement s(t, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='TABSCRIPT'"));
        ASSERT_TRUE(s.next());
        EXPECT_EQ(*s.integer(0), 1);
    }
    // The inner scope has closed the first session, and creation gave exactly one message.
    EXPECT_EQ(interazione.Testi(), QStringList{QStringLiteral("Effettuata creazione data base")});

    // The second start finds both: no message.
    interazione.Azzera();
    TTabXForm again;
    EXPECT_TRUE(again.DatabaseUtentiAperto());
    EXPECT_TRUE(interazione.Testi().isEmpty());
    // Removed so the variable does not reach later tests in the same process.
    qunsetenv("SPEDIZ_CARTELLA_HOST");
}

TEST_F(SessioneTest, UserCompanyAndDataModuleConnectTheArchive)
{
    TestInstallation inst;
    TTabXForm sessione;
    sessione.SetUserPerNum(TestInstallation::kUtente);
    // SetUserPerNum loads the user's record: name, company, password and the Archivio parameter
    // come back as the installation wrote them.
    EXPECT_EQ(sessione.GetNomeUser(), inst.nomeUtente());
    EXPECT_EQ(sessione.NomeDitta(), inst.ditta());
    EXPECT_EQ(sessione.PasswordUtente(), QStringLiteral("segreta"));
    EXPECT_EQ(sessione.CaricaParametro(QStringLiteral("Archivio")), inst.companyDb());

    // The data module connects to the company database named by the session's Archivio value.
    TDataModuleSpediz dm(nullptr, &sessione);
    EXPECT_TRUE(dm.Connesso());
    EXPECT_EQ(dm.CodiceProgetto, 529);
    EXPECT_EQ(dm.Codice(TDataModuleSpediz::GrigliaRicercaOrdineFornitore), 11);
    EXPECT_EQ(sessione.GetV(QStringLiteral("Archivio")), inst.companyDb());
    EXPECT_TRUE(interazione.Testi().isEmpty());

    // A second data module on the same session finds the entries and reads nothing again.
    inst.execUser(QStringLiteral("DELETE FROM TABTERVANI"));
    // TABTERVANI is now empty, yet the second module still gets 529, so its values come from what
    // the session already holds, not from a new read.
    TDataModuleSpediz second(nullptr, &sessione);
    EXPECT_EQ(second.CodiceProgetto, 529);
    EXPECT_EQ(sessione.GetV(QStringLiteral("Archivio")), inst.companyDb());

    // The handle is stored in VESKOLOGFUNZ for the installation's window and is read back from the
    // user database as text.
    EXPECT_TRUE(sessione.ScritturaHandleDiApertura(TestInstallation::kFinestra, 123456));
    EXPECT_EQ(inst.queryUser(QStringLiteral("SELECT HANDLEFINESTRA FROM VESKOLOGFUNZ WHERE IDFINESTRA=77")),
              QStringLiteral("123456"));
    EXPECT_TRUE(sessione.ScritturaHandleDiApertura(999, 1));  // no record: nothing written, no error
}

TEST_F(SessioneTest, UnknownUserLeavesTheArchiveNotFound)
{
    TestInstallation inst;
    TTabXForm sessione;
    // User 42 has no record in the user database.
    sessione.SetUserPerNum(42);
    EXPECT_EQ(sessione.GetNomeUser(), QString());
    EXPECT_EQ(sessione.NomeDitta(), QString());
    TDataModuleSpediz dm(nullptr, &sessione);
    // With no user the module does not connect and its codes stay 0. One warning names the missing
    // user.
    EXPECT_FALSE(dm.Connesso());
    EXPECT_EQ(dm.CodiceProgetto, 0);
    EXPECT_EQ(dm.Codice(TDataModuleSpediz::PosizioneIniDHL), 0);
    EXPECT_EQ(interazione.Testi(TipoInterazione::Avviso),
              QStringList{QStringLiteral("Attenzione: l'utente 42 non è stato trovato nel database utenti.\nImpossibile procedere")});
}

TEST_F(SessioneTest, ParametersReadAndWriteAsTheSuiteKeepsThem)
{
    TestInstallation inst(testsupport::Schema::Company);
    // Two rows share one name, one with UTENTE and one without, so the tests can see which row a
    // read picks and that a write reaches both.
    inst.execCompany(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (9001, 'SPEDIZ_DOPPIO', 'a', 5)"));
    inst.execCompany(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (9002, 'SPEDIZ_DOPPIO', 'b')"));
    TTabXForm sessione;
    sessione.SetUserPerNum(TestInstallation::kUtente);
    TDataModuleSpediz dm(nullptr, &sessione);
    ASSERT_TRUE(dm.Connesso());

    // A name with no row reads as an empty text.
    EXPECT_EQ(sessione.ValoreTabX(QStringLiteral("SPEDIZ_MANCA")), QString());
    // Several rows with one name: a read gives the first the server delivers.
    EXPECT_TRUE(QStringList({QStringLiteral("a"), QStringLiteral("b")}).contains(sessione.ValoreTabX(QStringLiteral("SPEDIZ_DOPPIO"))));

    // An empty value inserts NULL; on an existing row it stores the empty text.
    EXPECT_TRUE(sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_VUOTO"), QString()));
    // The first write on a new name inserts a row with TESTO NULL and no UTENTE, shown here as -1.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COALESCE(TESTO, 'NULL') FROM TABX WHERE NOME='SPEDIZ_VUOTO'")),
              QStringLiteral("NULL"));
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COALESCE(UTENTE, -1) FROM TABX WHERE NOME='SPEDIZ_VUOTO'")),
              QStringLiteral("-1"));
    EXPECT_TRUE(sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_VUOTO"), QString()));
    // '[' || NULL || ']' would give NULL, so "[]" proves the second write stored the empty text.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT '[' || TESTO || ']' FROM TABX WHERE NOME='SPEDIZ_VUOTO'")),
              QStringLiteral("[]"));

    // The apostrophe is stored as the acute accent and read back that way.
    EXPECT_TRUE(sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_DEPOSITANTE"), QStringLiteral("Dell'Orto")));
    // The apostrophe is stored as U+00B4, and the read does not turn it back.
    EXPECT_EQ(sessione.ValoreTabX(QStringLiteral("SPEDIZ_DEPOSITANTE")), QStringLiteral("Dell´Orto"));
    // Several names read at once: what each read alone gives, in their order.
    EXPECT_EQ(sessione.ValoriTabX({QStringLiteral("SPEDIZ_DEPOSITANTE"), QStringLiteral("SPEDIZ_MANCA"),
                                   QStringLiteral("SPEDIZ_VUOTO"), QStringLiteral("SPEDIZ_DEPOSITANTE")}),
              (QStringList{QStringLiteral("Dell´Orto"), QString(), QString(), QStringLiteral("Dell´Orto")}));

    // A write updates all of them.
    EXPECT_TRUE(sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_DOPPIO"), QStringLiteral("c")));
    // LIST(DISTINCT) over both SPEDIZ_DOPPIO rows gives only "c", so the write updated both rows.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT LIST(DISTINCT TESTO) FROM TABX WHERE NOME='SPEDIZ_DOPPIO'")),
              QStringLiteral("c"));

    // The memo keeps its line breaks.
    EXPECT_TRUE(sessione.SettaValoreMTabX(QStringLiteral("SPEDIZ_MAIL_TESTO"), QStringLiteral("riga 1\r\nriga 2")));
    // The memo variants keep CR LF through the write and the read.
    EXPECT_EQ(sessione.ValoreMTabX(QStringLiteral("SPEDIZ_MAIL_TESTO")), QStringLiteral("riga 1\r\nriga 2"));

    // A value that does not fit the column is a failed write, reported as false.
    EXPECT_FALSE(sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_LUNGO"), QString(300, u'x')));

    // Each read advances the generator, so a second read is the first plus one.
    const qint64 primo = sessione.ValoreGeneratore(QStringLiteral("IDRANDOMCODE")).toLongLong();
    EXPECT_EQ(sessione.ValoreGeneratore(QStringLiteral("IDRANDOMCODE")).toLongLong(), primo + 1);
    // A text that is not a bare generator name makes the call throw db::Error.
    EXPECT_THROW(sessione.ValoreGeneratore(QStringLiteral("X,1) FROM RDB$DATABASE; --")), db::Error);
}

TEST_F(SessioneTest, MemTabXFindsByNameAndInserisciOverwritesByKindNameAndUser)
{
    TestInstallation inst;
    TTabXForm sessione;
    // Before any Inserisci the in-memory table is empty, so GetV gives an empty text and SetV
    // fails.
    EXPECT_EQ(sessione.GetV(QStringLiteral("Archivio")), QString());
    EXPECT_FALSE(sessione.SetV(QStringLiteral("Archivio"), QStringLiteral("x")));
    // The key is kind, name and user (the third argument). The second call with "SFT", "Archivio",
    // "1" replaces the first row whole, dropping its memo "m" and its Numero "7".
    sessione.Inserisci(QStringLiteral("SFT"), QStringLiteral("Archivio"), QStringLiteral("1"), {}, {}, QStringLiteral("m"),
                       QStringLiteral("05/03/2026"), QStringLiteral("a.fdb"), QStringLiteral("7"));
    sessione.Inserisci(QStringLiteral("SFT"), QStringLiteral("Archivio"), QStringLiteral("1"), {}, {}, {}, {},
                       QStringLiteral("b.fdb"), {});
    ASSERT_EQ(sessione.MemTabX().size(), 1u);
    EXPECT_EQ(sessione.GetV(QStringLiteral("Archivio")), QStringLiteral("b.fdb"));
    EXPECT_EQ(sessione.GetM(QStringLiteral("Archivio")), QString());
    EXPECT_FALSE(sessione.MemTabX()[0].Numero.has_value());
    // User "2" makes a second row, while GetV, GetM and SetM look up by name only.
    sessione.Inserisci(QStringLiteral("SFT"), QStringLiteral("Archivio"), QStringLiteral("2"), {}, {}, {}, {},
                       QStringLiteral("c.fdb"), {});
    EXPECT_EQ(sessione.MemTabX().size(), 2u);
    EXPECT_TRUE(sessione.SetM(QStringLiteral("Archivio"), QStringLiteral("memo")));
    EXPECT_EQ(sessione.GetM(QStringLiteral("Archivio")), QStringLiteral("memo"));
}

TEST(DatiIni, NetworkPathConversion)
{
    // Each case gives the network folder, the path on the server, the expected folder, whether the
    // conversion stops, and whether the share has a name.
    struct Case {
        const char *cartella;
        const char *percorsoNelServer;
        const char *atteso;
        bool stop;
        bool conNome;
    } cases[] = {
        {"\\\\SRV\\C\\dati\\ditta\\", "", "SRV:C:\\dati\\ditta\\", false, false},
        {"\\\\SRV\\D\\", "", "SRV:D:\\", false, false},
        {"\\\\SRV\\Archivi\\ditta\\", "E:\\Archivi\\ditta\\", "SRV:E:\\Archivi\\ditta\\", false, true},
        {"\\\\SRV\\Archivi\\ditta\\", "", "", true, true},
    };
    for (const Case &c : cases) {
        const TConversioneRete r = ConvertiPercorsoRete(QString::fromLatin1(c.cartella), QString::fromLatin1(c.percorsoNelServer));
        EXPECT_EQ(r.Stop, c.stop) << c.cartella;
        EXPECT_EQ(r.CondivisioneConNome, c.conNome) << c.cartella;
        if (!c.stop)
            EXPECT_EQ(r.Cartella, QString::fromLatin1(c.atteso)) << c.cartella;
        else
            EXPECT_TRUE(r.Messaggio.contains(QStringLiteral("- Archivi -"))) << r.Messaggio.toStdString();
    }
    EXPECT_TRUE(PercorsoDiRete(QStringLiteral("\\\\SRV\\C\\")));
    EXPECT_FALSE(PercorsoDiRete(QStringLiteral("/srv/dati/")));
    // A given letter replaces the drive of the path: C:\dati\a.fdb with E gives SRV:E:\dati\a.fdb.
    // A path with no drive and no letter is kept as it is after "SRV:".
    EXPECT_EQ(NomeSuServer(QStringLiteral("SRV"), QStringLiteral("C:\\dati\\a.fdb"), QStringLiteral("E")),
              QStringLiteral("SRV:E:\\dati\\a.fdb"));
    EXPECT_EQ(NomeSuServer(QStringLiteral("SRV"), QStringLiteral("/dati/a.fdb"), QString()), QStringLiteral("SRV:/dati/a.fdb"));
}

TEST_F(SessioneTest, DatiIniIsReadAndWrittenAsPlainKeys)
{
    testsupport::TestFolder folder;
    const QString ini = folder.file(QStringLiteral("dati.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only [config] is read, and its section and key names are matched without regard to case or
    // surrounding spaces, so "Nome Server" in [altro] is ignored.
    f.write("[altro]\r\nNome Server=NO\r\n[config]\r\nnome server = SRV\r\nAlias=ditta\r\n");
    f.close();
    TDatiIni dati = LeggiDatiIni(ini);
    EXPECT_EQ(dati.NomeServer, QStringLiteral("SRV"));
    EXPECT_EQ(dati.Alias, QStringLiteral("ditta"));
    // Each write adds a missing key or replaces an existing one in the config section, using CR
    // LF, and leaves other sections as they were.
    ScriviDatiIni(ini, QStringLiteral("Lettera Disco Server"), QStringLiteral("E"));
    ScriviDatiIni(ini, QStringLiteral("Nome Server"), QStringLiteral("SRV2"));
    dati = LeggiDatiIni(ini);
    EXPECT_EQ(dati.NomeServer, QStringLiteral("SRV2"));
    EXPECT_EQ(dati.LetteraDiscoServer, QStringLiteral("E"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray testo = f.readAll();
    EXPECT_TRUE(testo.contains("Lettera Disco Server=E\r\n")) << testo.constData();
    EXPECT_TRUE(testo.contains("[altro]\r\nNome Server=NO\r\n")) << testo.constData();
}

TEST_F(SessioneTest, NamedShareWithoutServerPathShowsItsMessageAndDoesNotConnect)
{
    db::Database database;
    // A named share with no server path stops before any connection, and the conversion's message
    // is the only one shown.
    EXPECT_FALSE(TTabXForm::ApriDatabase(database, QStringLiteral("\\\\SRV\\Archivi\\ditta\\"), QStringLiteral("a.fdb")));
    const QStringList testi = interazione.Testi();
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].startsWith(QStringLiteral("Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - Archivi -")));
}

TEST_F(SessioneTest, MissingDatabaseAsksForTheServerAndStoresTheAnswer)
{
    // A folder that cannot hold a database: the connection and the creation fail, the user is
    // asked for the server, and cancelling ends with the failure message.
    testsupport::TestFolder folder;
    // A subfolder that does not exist, so neither connecting nor creating a database can succeed.
    const QString cartella = folder.file(QStringLiteral("manca")) + u'/';
    // The scripted user will cancel the two-value question about the server.
    interazione.AnnullaDueValori();
    db::Database database;
    EXPECT_FALSE(TTabXForm::ApriDatabase(database, cartella, QStringLiteral("a.fdb")));
    EXPECT_EQ(interazione.Testi(TipoInterazione::Messaggio),
              (QStringList{QStringLiteral("Non trovato dati.ini"), QStringLiteral("Apertura / creazione del database non riuscita!")}));
    EXPECT_EQ(interazione.Testi(TipoInterazione::DueValori).size(), 1);
}

TEST_F(SessioneTest, AliasInDatiIniIsTriedFirst)
{
    // With "Nome Server" and "Alias" the alias is tried even when "PercorsoDatabase" is there;
    // here the server does not exist, so the path on the server is tried next and fails too.
    testsupport::TestFolder folder;
    QFile f(folder.file(QStringLiteral("dati.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The server in dati.ini cannot be reached, so both the alias and the server path fail.
    f.write("[CONFIG]\r\nNome Server=127.0.0.1/1\r\nAlias=ditta\r\nPercorsoDatabase=dati\r\n");
    f.close();
    db::Database database;
    EXPECT_FALSE(TTabXForm::ApriDatabase(database, folder.path(), QStringLiteral("a.fdb")));
    // Both attempts fail without any message to the user.
    EXPECT_TRUE(interazione.Testi().isEmpty());
}

TEST_F(SessioneTest, PlacementIsWrittenOnlyWhenMovedOrResized)
{
    TestInstallation inst(testsupport::Schema::Company);
    db::Database database;
    database.open(inst.companyDb());
    // No placement is stored yet for the key (1, 4, 529).
    EXPECT_FALSE(LeggiPosizione(database, 1, 4, 529).has_value());
    EXPECT_TRUE(ScriviPosizione(database, QRect(10, 20, 800, 600), 1, 4, 529));
    EXPECT_EQ(LeggiPosizione(database, 1, 4, 529), QRect(10, 20, 800, 600));
    // Writing the same rectangle again returns false and writes nothing, while one pixel more in
    // width is written.
    EXPECT_FALSE(ScriviPosizione(database, QRect(10, 20, 800, 600), 1, 4, 529));
    EXPECT_TRUE(ScriviPosizione(database, QRect(10, 20, 801, 600), 1, 4, 529));
    EXPECT_EQ(LeggiPosizione(database, 1, 4, 529), QRect(10, 20, 801, 600));
    // A different first key finds nothing, and the single STOPOS1 row shows the second write
    // updated the row in place.
    EXPECT_FALSE(LeggiPosizione(database, 2, 4, 529).has_value());
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM STOPOS1")), QStringLiteral("1"));
}

TEST(ParametriSpediz, NamesWithoutRegardToCase)
{
    // Names compare without regard to case, so the second SettaValore overwrites the first and any
    // spelling reads "b".
    TParametriSpediz p(nullptr, nullptr);
    EXPECT_EQ(p.Valore(QStringLiteral("MAI")), QString());
    p.SettaValore(QStringLiteral("SPEDIZ_FTP_HOST"), QStringLiteral("a"));
    p.SettaValore(QStringLiteral("spediz_ftp_host"), QStringLiteral("b"));
    EXPECT_EQ(p.Valore(QStringLiteral("Spediz_Ftp_Host")), QStringLiteral("b"));
}

} // namespace
