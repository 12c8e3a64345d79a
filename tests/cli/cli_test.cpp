// The `spediz` command line, run as a program on a demo installation.
#include "db/database.h"
#include "support/installazione.h"
#include "support/programma.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::TestFolder;
using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

Esito spediz(const QStringList &argomenti, const QProcessEnvironment &ambiente = QProcessEnvironment::systemEnvironment())
{
    return testsupport::EseguiSpediz(argomenti, {.ambiente = ambiente});
}

// What the exchange format says of a set, checked on its bytes alone: five files named with one
// stamp, 8-bit lines ending in CR LF, a header of names, records with as many fields as names,
// the leading columns the receiving side takes by position, the appended columns at the end.
// Returns the testate file's first field of every record.
QStringList verificaSet(const QStringList &percorsi)
{
    const QStringList prefissi{"SPEDIZ_DDT_TEST_", "SPEDIZ_DDT_RIGH_", "SPEDIZ_DDT_DATISPEDIZ_", "SPEDIZ_DDT_CLIENTI_",
                               "SPEDIZ_DDT_ANAMAG_"};
    EXPECT_EQ(percorsi.size(), 5);
    if (percorsi.size() != 5)
        return {};
    QString timbro;
    QList<QList<QList<QByteArray>>> file;  // per file, per line, the fields
    for (int i = 0; i < 5; ++i) {
        const QString nome = QFileInfo(percorsi[i]).fileName();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1(\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2})\\.csv$").arg(prefissi[i]))
                .match(nome);
        EXPECT_TRUE(m.hasMatch()) << nome.toStdString();
        if (i == 0)
            timbro = m.captured(1);
        EXPECT_EQ(m.captured(1), timbro);

        QFile f(percorsi[i]);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray byte = f.readAll();
        EXPECT_FALSE(byte.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(byte.endsWith("\r\n")) << nome.toStdString();
        QList<QByteArray> righe = byte.split('\n');
        righe.removeLast();  // after the last line end
        QList<QList<QByteArray>> campi;
        for (QByteArray &r : righe) {
            EXPECT_TRUE(r.endsWith('\r'));
            r.chop(1);
            EXPECT_FALSE(r.contains('\r'));
            campi << r.split(';');
        }
        EXPECT_FALSE(campi.isEmpty());
        for (const QByteArray &n : campi.value(0))
            EXPECT_FALSE(n.isEmpty()) << nome.toStdString();
        for (const auto &record : campi)
            EXPECT_EQ(record.size(), campi[0].size()) << nome.toStdString();
        file << campi;
    }

    auto inizia = [](const QList<QByteArray> &intestazione, const QList<QByteArray> &nomi) {
        EXPECT_EQ(intestazione.mid(0, nomi.size()), nomi);
    };
    auto finisce = [](const QList<QByteArray> &intestazione, const QList<QByteArray> &nomi) {
        EXPECT_EQ(intestazione.mid(intestazione.size() - nomi.size()), nomi);
    };
    inizia(file[0][0], {"ID", "LINEA", "DATADOCUMENTO", "NDOCUMENTO", "CODICECLIENTE", "CODICEFORNITORE"});
    finisce(file[0][0], {"TAB_INTEGR_PAGAMENT_COD", "TAB_INTEGR_PAGAMENT_DESCR", "TAB_INTEGR_AGENTE_COD",
                         "TAB_INTEGR_AGENTE_DESCR", "TAB_INTEGR_CAUTRAS_COD", "TAB_INTEGR_CAUTRAS_DESCR",
                         "TAB_INTEGR_ASPETTOBENI_COD", "TAB_INTEGR_ASPETTOBENI_DESCR", "TAB_INTEGR_PORTO_COD",
                         "TAB_INTEGR_PORTO_DESCR"});
    inizia(file[1][0], {"CODICEDOCUMENTO", "NRIGA"});
    EXPECT_EQ(file[2][0].value(0), QByteArray("ID"));
    EXPECT_EQ(file[2][0].value(2), QByteArray("ID_DOC"));
    inizia(file[4][0], {"ID", "CODICE", "ESTENSIONE"});
    EXPECT_EQ(file[4][0].mid(9, 4),
              (QList<QByteArray>{"CLASSIFICAZIONE1", "CLASSIFICAZIONE2", "CLASSIFICAZIONE3", "CLASSIFICAZIONE4"}));
    finisce(file[4][0], {"CLASS1_CODICE", "CLASS1_DESC1", "CLASS2_CODICE", "CLASS2_DESC1", "CLASS3_CODICE",
                         "CLASS3_DESC1", "CLASS4_CODICE", "CLASS4_DESC1", "TAGLIA_OP_CODICE", "TAGLIA_OP_NRIGA",
                         "TAGLIA_OP_DESC1", "TAGLIA_OP_DESC2"});

    // Lines and shipping data belong to the documents of the testate file.
    QStringList documenti;
    for (int r = 1; r < file[0].size(); ++r)
        documenti << QString::fromLatin1(file[0][r][0]);
    for (int r = 1; r < file[1].size(); ++r)
        EXPECT_TRUE(documenti.contains(QString::fromLatin1(file[1][r][0])));
    for (int r = 1; r < file[2].size(); ++r)
        EXPECT_TRUE(documenti.contains(QString::fromLatin1(file[2][r][2])));
    return documenti;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parametro("SPEDIZ_TRASPORTATORE", "1");
        parametro("SPEDIZ_DIR_STO_FILE", storico.path());
        parametro("SPEDIZ_NOME_DEPOSITANTE", "DEPOSITO CLI");
    }

    void parametro(const QString &nome, const QString &valore)
    {
        installazione.execCompany(QStringLiteral("DELETE FROM TABX WHERE NOME='%1'").arg(nome));
        if (!valore.isNull())
            installazione.execCompany(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) "
                                                     "VALUES (GEN_ID(CODICETABXCOUNTER, 1), '%1', '%2')")
                                          .arg(nome, valore));
    }

    TestFolder storico;
    TestInstallation installazione;
};

TEST_F(CliTest, EsportaSpeedWritesTheSetOfTheDeskQuery)
{
    const Esito e = spediz({"esporta-speed", "--utente", "1", "--status", "2", "--dal", "01/11/2026"});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    const QStringList percorsi = e.uscita.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &p : percorsi)
        EXPECT_TRUE(p.startsWith(QDir(storico.path()).filePath(QDate::currentDate().toString("yyyy/MM"))))
            << p.toStdString();
    // Carrier 1 from 1 November, blank or rejected.
    EXPECT_EQ(verificaSet(percorsi),
              (QStringList{"21", "24", "27", "28", "29", "30", "31", "32", "37", "38", "40"}));

    // Stamped, and the session emptied (the demo's stale one with it).
    EXPECT_EQ(installazione.queryCompany(QStringLiteral("SELECT COUNT(*) FROM DATI_SPEDIZ "
                                                        "WHERE SOGGETTO_EXPORT='DEPOSITO CLI'")),
              QStringLiteral("10"));
    EXPECT_EQ(installazione.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE")),
              QStringLiteral("0"));
}

TEST_F(CliTest, ACompanyDatabaseCanBeNamedOnTheCommandLine)
{
    // A host folder whose user database has no users yet (spediz never makes one), the company
    // named here.
    TestFolder host;
    ASSERT_TRUE(QDir().mkpath(host.file("user")));
    db::Database utenti;
    utenti.create(host.file("user/user.fdb"));
    utenti.close();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("SPEDIZ_CARTELLA_HOST"), host.path());
    const Esito e = spediz({"esporta-speed", "--archivio", installazione.companyDb(), "--utente", "1", "--linea",
                            "DDTW", "--status=1"},
                           ambiente);
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(verificaSet(e.uscita.split(u'\n', Qt::SkipEmptyParts)), (QStringList{"21", "32"}));
}

TEST_F(CliTest, FailuresPrintTheMessageAndExitNonZero)
{
    const struct Caso {
        QStringList argomenti;
        const char *parametroAssente;
        int codice;
        QString messaggio;
    } casi[] = {
        {{"esporta-speed", "--utente", "1"}, "SPEDIZ_TRASPORTATORE", 1,
         "Manca l'impostazione del trasportatore"},
        {{"esporta-speed", "--utente", "1"}, "SPEDIZ_DIR_STO_FILE", 1,
         "Configurazione incompleta:\nDirectory storico file su disco mancante"},
        {{"esporta-speed", "--utente", "1", "--dal", "31/02/2026"}, nullptr, 2, "Data inizio non valida: 31/02/2026"},
        {{"esporta-speed", "--utente", "1", "--al", "domani"}, nullptr, 2, "Data fine non valida: domani"},
        {{"esporta-speed", "--utente", "1", "--dal", "10/12/2026", "--al", "09/12/26"}, nullptr, 2,
         "Periodo non valido"},
        {{"esporta-speed", "--utente", "1", "--status", "6"}, nullptr, 1,
         "Spedizione non consentita con il filtro Status:\n- Tutto\n- Accettato\n- Etichettato"},
        {{"esporta-speed", "--utente", "1", "--linea", "NESSUNA"}, nullptr, 3,
         "Nessun DDT individuato dall'interrogazione"},
        {{"esporta-speed", "--utente", "99"}, nullptr, 1, "Attenzione: l'utente 99 non è stato trovato nel database utenti."},
        {{"esporta-speed", "--utente", "1", "--status", "7"}, nullptr, 2, "status non valido"},
        {{"esporta-speed"}, nullptr, 2, "manca --utente"},
        {{"esporta-speed", "--utente", "1", "--vettore", "2"}, nullptr, 2, "opzione sconosciuta: --vettore"},
        {{"spedisci-tutto"}, nullptr, 2, "spediz: comando sconosciuto: spedisci-tutto (forse "},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.argomenti.join(u' ').toStdString());
        if (c.parametroAssente)
            parametro(QString::fromLatin1(c.parametroAssente), QString());
        const Esito e = spediz(c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.errori.toStdString();
        EXPECT_TRUE(e.errori.contains(c.messaggio)) << e.errori.toStdString();
        EXPECT_FALSE(e.errori.contains(QStringLiteral("Attenzione: Attenzione"))) << e.errori.toStdString();
        EXPECT_TRUE(e.uscita.isEmpty());
        SetUp();
    }
    // None of them left a session or a file behind.
    EXPECT_EQ(installazione.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE "
                                                        "WHERE SESSIONE<>20261120091512345")),
              QStringLiteral("0"));
    EXPECT_TRUE(QDir(storico.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Cli, HelpListsTheCommands)
{
    const Esito e = spediz({"--help"});
    EXPECT_EQ(e.codice, 0);
    EXPECT_TRUE(e.uscita.contains("spediz esporta-speed")) << e.uscita.toStdString();

    // Each command answers --help with its own usage, without opening anything.
    for (const char *comando : {"esporta-speed", "invia-speed", "elenca-carichi", "parametri"}) {
        SCOPED_TRACE(comando);
        const Esito aiuto = spediz({comando, "--help"});
        EXPECT_EQ(aiuto.codice, 0) << aiuto.errori.toStdString();
        EXPECT_TRUE(aiuto.uscita.startsWith(QStringLiteral("spediz %1").arg(QLatin1String(comando))))
            << aiuto.uscita.toStdString();
        EXPECT_TRUE(aiuto.uscita.contains("--utente")) << aiuto.uscita.toStdString();
        EXPECT_TRUE(aiuto.errori.isEmpty()) << aiuto.errori.toStdString();
    }
}

// The desk keeps the company database open while spediz works on it: both open the file with
// the embedded engine, in two processes. An engine configured to keep the file to itself
// refuses, and the message gives the database's reason rather than asking for a server.
TEST_F(CliTest, SpedizWorksOnTheCompanyDatabaseTheDeskHoldsOpen)
{
    db::Database desk;
    desk.open(installazione.companyDb());
    db::Transaction lettura;
    lettura.start(desk, db::TransactionKind::ReadCommitted);

    const Esito elenco = spediz({"parametri", "--utente", "1"});
    EXPECT_EQ(elenco.codice, 0) << elenco.errori.toStdString();
    EXPECT_TRUE(elenco.uscita.contains("SPEDIZ_NOME_DEPOSITANTE=DEPOSITO CLI")) << elenco.uscita.toStdString();

    const Esito impostato = spediz({"parametri", "--utente", "1", "SPEDIZ_FTP_SERVER", "ftp.condiviso.it"});
    EXPECT_EQ(impostato.codice, 0) << impostato.errori.toStdString();
    db::Statement s(lettura, QStringLiteral("SELECT TESTO FROM TABX WHERE NOME='SPEDIZ_FTP_SERVER'"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text(0), "ftp.condiviso.it");

    // The same engine files, in the mode that keeps a database to one process.
    TestFolder esclusivo;
    const QString condivisa = QStringLiteral(SPEDIZ_BINARY_DIR "/firebird/");
    for (const QString &voce : QDir(condivisa).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (voce != "firebird.conf") {
            ASSERT_TRUE(QFile::link(condivisa + voce, esclusivo.file(voce)));
        }
    }
    QFile conf(esclusivo.file("firebird.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("ServerMode = Super\n");
    conf.close();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("FIREBIRD", esclusivo.path());
    const Esito rifiutato = spediz({"parametri", "--utente", "1"}, ambiente);
    EXPECT_NE(rifiutato.codice, 0);
    EXPECT_TRUE(rifiutato.errori.contains("Apertura / creazione del database non riuscita!\n"))
        << rifiutato.errori.toStdString();
    EXPECT_FALSE(rifiutato.errori.contains("dati.ini")) << rifiutato.errori.toStdString();
}

// The Firebird client is loaded by the first database step, not when spediz starts: without it
// that step says so in Italian, naming the file and where it was looked for, asks nothing more
// and ends with status 1. SPEDIZ_FBCLIENT names the client's file; otherwise a client beside the
// program comes first.
TEST_F(CliTest, WithoutTheFirebirdClientTheFirstDatabaseStepSaysWhereItLooked)
{
    TestFolder cartella;
    const QString mancante = cartella.file("libfbclient.so.2");
    // A copy of the program with a file beside it that is no library.
    ASSERT_TRUE(QDir().mkpath(cartella.file("altrove")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"), cartella.file("altrove/spediz")));
    QFile accanto(cartella.file("altrove/libfbclient.so.2"));
    ASSERT_TRUE(accanto.open(QIODevice::WriteOnly));
    accanto.write("non una libreria\n");
    accanto.close();
    const struct {
        QString programma, fbclient, errore;
    } casi[] = {
        {{}, mancante,
         "Errore: Client Firebird non trovato: il file " + mancante + " indicato da SPEDIZ_FBCLIENT non esiste\n"},
        {{}, installazione.userDb(),
         "Errore: Il client Firebird " + installazione.userDb() + " indicato da SPEDIZ_FBCLIENT non si carica: "},
        {cartella.file("altrove/spediz"), {}, "Errore: Il client Firebird " + accanto.fileName() + " non si carica: "},
    };
    for (const auto &caso : casi) {
        SCOPED_TRACE(caso.errore.toStdString());
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        if (!caso.fbclient.isEmpty())
            ambiente.insert("SPEDIZ_FBCLIENT", caso.fbclient);
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(caso.programma.isEmpty() ? QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz") : caso.programma,
                {"parametri", "--utente", "1"});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString errori = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << errori.toStdString();
        EXPECT_TRUE(errori.startsWith(caso.errore)) << errori.toStdString();
        EXPECT_TRUE(errori.endsWith("Errore: Errore inizializzazione database utenti\n")) << errori.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }

    // The client SPEDIZ_FBCLIENT names is the one used.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("SPEDIZ_FBCLIENT", QStringLiteral(FBCLIENT_LIBRARY));
    const Esito indicato = spediz({"parametri", "--utente", "1"}, ambiente);
    EXPECT_EQ(indicato.codice, 0) << indicato.errori.toStdString();
    EXPECT_TRUE(indicato.uscita.contains("SPEDIZ_NOME_DEPOSITANTE=DEPOSITO CLI")) << indicato.uscita.toStdString();
}

// The module's own tables are made by the first workstation that needs them. Another one making
// the same table at that moment holds its name until it commits or gives up: the module waits
// for it instead of failing with the database's English text.
// An older company database, without the journal's tables (the module makes them), and a user
// database the host has not used yet (the session makes TABSCRIPT).
void tralasciaRegistro(TestInstallation &installazione)
{
    installazione.execCompany(QStringLiteral("DROP TABLE SPEDIZ_REGISTRO_DDT"));
    installazione.execCompany(QStringLiteral("DROP TABLE SPEDIZ_REGISTRO"));
}
const QString kRegistroVuoto = QStringLiteral("Nessuno scambio nel registro per la scelta fatta\n");

TEST(CliTabelleModulo, AnotherWorkstationMakingTheSameTableIsWaitedFor)
{
    TestInstallation installazione;
    tralasciaRegistro(installazione);
    db::Database altra;
    altra.open(installazione.companyDb());
    db::Transaction t(altra);
    db::Statement(t, QStringLiteral("CREATE TABLE SPEDIZ_REGISTRO (ID VARCHAR(38) NOT NULL PRIMARY KEY)")).execute();

    QProcess p;
    p.start(testsupport::ProgrammaSpediz(), {"registro", "--utente", "1"});
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
    t.rollback();  // the other workstation gives up: this one makes the table itself
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString errori = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 3) << errori.toStdString();
    EXPECT_EQ(errori, kRegistroVuoto) << errori.toStdString();
    EXPECT_EQ(installazione.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_REGISTRO")), "0");
}

// Two workstations that use a fresh company database for the first time at the same moment: both
// succeed, whichever makes the tables.
TEST(CliTabelleModulo, TwoProcessesOnAFreshDatabaseBothSucceed)
{
    for (int giro = 0; giro < 4; ++giro) {
        TestInstallation installazione;
        tralasciaRegistro(installazione);
        QProcess a, b;
        const QStringList argomenti{"registro", "--utente", "1"};
        a.start(testsupport::ProgrammaSpediz(), argomenti);
        b.start(testsupport::ProgrammaSpediz(), argomenti);
        for (QProcess *p : {&a, &b}) {
            ASSERT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 3) << "giro " << giro;
            EXPECT_EQ(QString::fromUtf8(p->readAllStandardError()), kRegistroVuoto) << "giro " << giro;
        }
    }
}

} // namespace

namespace {

TEST_F(CliTest, EsportaArticoliWritesTheFileOfTheWindowsExport)
{
    // Demo order 1 of line OF: eight serialised pieces.
    TestFolder uscita;
    const Esito e = spediz({"esporta-articoli", "--utente", "1", "--ordine", "OF", "05/10/2026", "45",
                            "--tipo-prezzo", "3", "--nome", "lotto;1", uscita.file("arrivi.txt")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    const QStringList righeUscita = e.uscita.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(righeUscita.isEmpty());
    EXPECT_EQ(righeUscita[0], uscita.file("arrivi.csv"));
    // The name's ";" is written as a blank and every piece is listed.
    EXPECT_EQ(righeUscita.size(), 1 + 8);
    EXPECT_TRUE(righeUscita.value(1).contains(QStringLiteral("BDD6DG01CM01-040-001005 (NomeFile)")));
    QFile f(uscita.file("arrivi.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    ASSERT_EQ(righe.size(), 1 + 8 + 1);
    EXPECT_TRUE(righe[1].startsWith("lotto 1;BD;D6;BDD6DG01CM01;040;")) << righe[1].constData();

    // Without a price type the export asks, and the answer is No without --si.
    const Esito senzaPrezzo = spediz({"esporta-articoli", "--utente", "1", "--magazzino", uscita.file("tutto")});
    EXPECT_EQ(senzaPrezzo.codice, 4);
    EXPECT_TRUE(senzaPrezzo.errori.contains(QStringLiteral("Non è stato impostato il tipo prezzo")))
        << senzaPrezzo.errori.toStdString();
    EXPECT_FALSE(QFile::exists(uscita.file("tutto.csv")));
    EXPECT_EQ(spediz({"esporta-articoli", "--utente", "1", "--magazzino", "--si", uscita.file("tutto")}).codice, 0);
    EXPECT_TRUE(QFile::exists(uscita.file("tutto.csv")));

    // The window's checks and the command line's own.
    const Esito senzaNumero = spediz({"esporta-articoli", "--utente", "1", "--ordine", "OF", "05/10/2026", "46",
                                      "--tipo-prezzo", "3", uscita.file("x")});
    EXPECT_EQ(senzaNumero.codice, 1);
    EXPECT_TRUE(senzaNumero.errori.contains(QStringLiteral("Documento non trovato"))) << senzaNumero.errori.toStdString();
    EXPECT_EQ(spediz({"esporta-articoli", "--utente", "1", "--ordine", "DDT", "05/10/2026", "45", uscita.file("x")}).codice, 1);
    EXPECT_EQ(spediz({"esporta-articoli", "--utente", "1", "--magazzino", "--tipo-prezzo", "99", uscita.file("x")}).codice, 1);
    EXPECT_EQ(spediz({"esporta-articoli", "--utente", "1", "--magazzino", "--ordine", "OF", "05/10/2026", "45",
                      uscita.file("x")}).codice, 2);
    EXPECT_EQ(spediz({"esporta-articoli", "--utente", "1", "--magazzino"}).codice, 2);
    // A FILE that names a folder, or leaves no name before the extension, would be "<cartella>/.csv".
    const struct {
        QString file;
        const char *messaggio;
    } cartelle[] = {
        {uscita.path() + "/", "indica una cartella: aggiungere il nome del file da scrivere"},
        {uscita.path() + "/.", "indica una cartella: aggiungere il nome del file da scrivere"},
        {uscita.file("sotto/.."), "indica una cartella: aggiungere il nome del file da scrivere"},
        {uscita.file(".txt"), "non ha un nome prima dell'estensione"},
    };
    for (const auto &c : cartelle) {
        SCOPED_TRACE(c.file.toStdString());
        const Esito rifiutato = spediz({"esporta-articoli", "--utente", "1", "--magazzino", "--si", c.file});
        EXPECT_EQ(rifiutato.codice, 2);
        EXPECT_TRUE(rifiutato.errori.contains(QStringLiteral("FILE \"%1\" %2").arg(c.file, QLatin1String(c.messaggio))))
            << rifiutato.errori.toStdString();
    }
    EXPECT_EQ(QDir(uscita.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"arrivi.csv", "tutto.csv"}));

    // A file that cannot be made fails. The journal holds the two files written and that
    // failure, with what was said; the runs that stopped before writing are not exchanges.
    EXPECT_EQ(spediz({"esporta-articoli", "--utente", "1", "--magazzino", "--si", uscita.file("manca/x")}).codice, 1);
    const Esito r = spediz({"registro", "--utente", "1", "--tipo", "esporta-articoli"});
    ASSERT_EQ(r.codice, 0) << r.errori.toStdString();
    const QStringList voci = r.uscita.split(QStringLiteral("\n\n"));
    ASSERT_EQ(voci.size(), 3) << r.uscita.toStdString();
    const struct {
        const char *esito;
        QString file;
        QString messaggio;
    } attesi[] = {
        {"riuscito", uscita.file("arrivi.csv"), QStringLiteral("  | Esportazione completata\n  | ") + uscita.file("arrivi.csv")},
        {"riuscito", uscita.file("tutto.csv"), QStringLiteral("  | Esportazione completata\n  | ") + uscita.file("tutto.csv")},
        {"fallito", uscita.file("manca/x.csv"),
         QStringLiteral("  | Export file fallito:\n  | Impossibile creare il file ") + uscita.file("manca/x.csv")},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(voci[i].contains(QStringLiteral("  esporta-articoli  %1  utente 1").arg(QLatin1String(attesi[i].esito))))
            << voci[i].toStdString();
        EXPECT_TRUE(voci[i].contains(QStringLiteral("  File: ") + attesi[i].file + u'\n')) << voci[i].toStdString();
        EXPECT_TRUE(voci[i].contains(attesi[i].messaggio)) << voci[i].toStdString();
    }
}

} // namespace
