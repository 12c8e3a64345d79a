// `spediz carica-merce` run as a program on an installation with a small warehouse and the
// partner's FTP test server: its options, the analysis it prints, the supplier check, the load
// with --si and the guard against loading the same receipt twice. Where each step of the
// receipt stops is tested on the receipt itself.
#include "db/database.h"
#include "session/segreti.h"
#include "support/chiaveprovvisoria.h"
#include "support/magazzino.h"
#include "support/installazione.h"
#include "support/piattaforma_prove.h"
#include "support/programma.h"
#include "support/servers.h"
#include "support/testo.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <gtest/gtest.h>

#include <optional>

using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

class CaricaMerceCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chiaveProvvisoria.usa(cartelle.file(q("spediz.key")));
        for (const QString &sql : testsupport::IstruzioniMagazzino())
            inst.execCompany(sql);
        testsupport::FtpServerOptions opzioni;
        opzioni.server = tipoServer();
        ASSERT_TRUE(ftp.start(opzioni));
        QDir().mkpath(remoto() + q("/storico"));
        QDir().mkpath(storico());
        parametro("SPEDIZ_FTP_SERVER", QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
        parametro("SPEDIZ_FTP_USER", ftp.user());
        parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(ftp.password()));
        parametro("SPEDIZ_DDTCAR_DIR_STO", storico());
        parametro("SPEDIZ_DDTCAR_LINEA", q("CAR"));
        parametro("SPEDIZ_DDTCAR_TIPODOC", q("CARL"));
        parametro("CompSeriali", q("Standard3"));
        parametro("ModelloPersonalizzazioni", q("VEMA2012"));
        metti();
    }
    // The partner's FTP server of the test.
    virtual testsupport::FtpServerKind tipoServer() const { return testsupport::FtpServerKind::Python; }

    void parametro(const char *nome, const QString &valore)
    {
        inst.execCompany(QStringLiteral("DELETE FROM TABX WHERE NOME='%1'").arg(q(nome)));
        db::Database database;
        database.open(inst.companyDb());
        db::Transaction t(database);
        db::Statement(t, q("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :VALORE)"))
            .bind("NOME", q(nome))
            .bind("VALORE", valore)
            .execute();
        t.commit();
    }

    void metti()
    {
        QFile f(remoto() + q("/carico.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intestazione\r\n"
                "CAR;31/12/2026;B-778;1;LANIFICIO SRL;;;;;;;;;;ABCDEFGHIJKL-S01;X\r\n"
                "CAR;31/12/2026;B-778;2;LANIFICIO SRL;;;;;;;;;;ABCDGGGGIIII-001;X\r\n");
    }

    // The receipt "grande.csv" of `pezzi` pieces of one article with a price, B-900 of F01, and
    // the arguments of `spediz` that load it without asking.
    void mettiGrande(int pezzi)
    {
        QFile f(remoto() + q("/grande.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intestazione\r\n");
        for (int i = 0; i < pezzi; ++i)
            f.write("CAR;31/12/2026;B-900;1;LANIFICIO SRL;;;;;;;;;;ABCDEFGHIJKL-S01;X\r\n");
    }
    static QStringList argomentiGrande()
    {
        return {q("carica-merce"), q("grande.csv"), q("--fornitore"), q("F01"), q("--si"),
                q("--utente"), QString::number(TestInstallation::kUtente)};
    }

    Esito spediz(QStringList argomenti)
    {
        argomenti << q("--utente") << QString::number(TestInstallation::kUtente);
        return testsupport::EseguiSpediz(argomenti);
    }

    QString remoto() const { return ftp.root() + q("/comunicazioni_carichi_merce"); }
    QString storico() const { return cartelle.file(q("storico")); }
    QString documenti() { return inst.queryCompany(q("SELECT COUNT(*) FROM DDTCAR")); }

    TestInstallation inst{testsupport::Schema::Company};
    testsupport::TestFolder cartelle;
    testsupport::FtpTestServer ftp;

private:
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

// The paths of the receipt on each FTP server: the Python test server and pure-ftpd.
class CaricaMerceSuOgniServer : public CaricaMerceCliTest,
                                public ::testing::WithParamInterface<testsupport::FtpServerKind> {
protected:
    testsupport::FtpServerKind tipoServer() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Server, CaricaMerceSuOgniServer,
                         ::testing::Values(testsupport::FtpServerKind::Python, testsupport::FtpServerKind::PureFtpd),
                         [](const auto &info) { return std::string(testsupport::ftpServerName(info.param)); });

TEST_P(CaricaMerceSuOgniServer, OptionsAnalysisSupplierAndExitCodes)
{
    const struct {
        const char *caso;
        QStringList argomenti;  // after "carica-merce"
        int codice;
        QStringList messaggi;   // on stdout or stderr
    } casi[] = {
        {"help", {q("--help")}, 0, {q("spediz carica-merce FILE --fornitore CODICE")}},
        {"no file", {q("--fornitore"), q("F01")}, 2, {q("spediz carica-merce: indicare il file di carico (FILE)")}},
        {"no supplier", {q("carico.csv")}, 2, {q("spediz carica-merce: indicare il fornitore (--fornitore CODICE)")}},
        // The file anywhere among the options, and the value of an option after "=".
        {"analysis only", {q("--fornitore=F01"), q("carico.csv")}, 4,
         {q("Data documento: 31/12/2026"), q("N° documento: B-778"), q("Totale righe: 2"),
          q("Fornitore indicato dalla logistica: LANIFICIO SRL"),
          q("Fornitore da assegnare al documento: F01 - Lanificio di prova"),
          q("nessun documento scritto (--si per caricare)")}},
        {"both answers to the already loaded question",
         {q("carico.csv"), q("--fornitore"), q("F01"), q("--si"), q("--anche-se-caricato"), q("--solo-storico")}, 2,
         {q("spediz carica-merce: --anche-se-caricato e --solo-storico si escludono")}},
        {"unknown supplier", {q("carico.csv"), q("--fornitore"), q("F99"), q("--si")}, 1,
         {q("Fornitore \"F99\" non codificato")}},
        // Not in the folder (loaded meanwhile by another workstation): said so, not as the
        // server's "550".
        {"file not on the server", {q("altro.csv"), q("--fornitore"), q("F01"), q("--si")}, 1,
         {q("Analisi file fallita:\nErrore durante lo scaricamento del file \"altro.csv\""),
          q("Il file non è più nella cartella \"comunicazioni_carichi_merce\" del server (forse è stato caricato da "
            "un'altra postazione): aggiornare l'elenco dei file")}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const Esito e = spediz(QStringList{q("carica-merce")} + c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.errori.toStdString();
        for (const QString &m : c.messaggi)
            EXPECT_TRUE(e.uscita.contains(m) || e.errori.contains(m)) << m.toStdString() << "\n" << e.uscita.toStdString()
                                                                << e.errori.toStdString();
    }
    EXPECT_EQ(documenti(), q("0"));
    EXPECT_TRUE(QFile::exists(remoto() + q("/carico.csv")));
}

// The texts of the partner's file reach the terminal without their control characters: an
// escape sequence in the supplier or the number could otherwise drive the user's terminal.
TEST_F(CaricaMerceCliTest, ControlCharactersOfTheFileDoNotReachTheTerminal)
{
    QFile f(remoto() + q("/esc.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("intestazione\r\n"
            "CAR;31/12/2026;B\x1b[5m\x07-1;1;LANIFICIO\x1b[2J\x9d" "1m SRL;;;;;;;;;;ABCDEFGHIJKL-S01;X\r\n");
    f.close();
    const Esito e = spediz({q("carica-merce"), q("esc.csv"), q("--fornitore"), q("F01")});
    EXPECT_EQ(e.codice, 4) << e.errori.toStdString();
    EXPECT_TRUE(e.uscita.contains(q("N° documento: B?[5m?-1"))) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(q("Fornitore indicato dalla logistica: LANIFICIO?[2J?1m SRL"))) << e.uscita.toStdString();
    for (const QString &testo : {e.uscita, e.errori})
        for (const QChar c : testo)
            EXPECT_TRUE(c.unicode() >= 0x20 ? !(c.unicode() >= 0x7f && c.unicode() <= 0x9f) : c == u'\n')
                << "character " << int(c.unicode());
}

TEST_P(CaricaMerceSuOgniServer, LoadsWithSiAndLoadsTheSameReceiptAgainOnlyWhenToldTo)
{
    Esito e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.uscita.contains(q("Documento caricato: CAR00001"))) << e.uscita.toStdString();
    EXPECT_TRUE(e.errori.contains(q("Caricamento completato")));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=1")), q("2"));
    EXPECT_FALSE(QFile::exists(remoto() + q("/carico.csv")));

    metti();
    // The analysis alone says so too, and writes nothing.
    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01")});
    EXPECT_EQ(e.codice, 4) << e.errori.toStdString();
    EXPECT_TRUE(e.uscita.contains(q("Documento gia' caricato: CAR00001 (con --si si carica di nuovo solo con "
                                 "--anche-se-caricato; --solo-storico sposta il file negli storici senza caricarlo)")))
        << e.uscita.toStdString();
    EXPECT_EQ(documenti(), q("1"));

    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    EXPECT_EQ(e.codice, 4);
    EXPECT_TRUE(e.errori.contains(q("risulta già caricato (CAR00001)"))) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(q("--anche-se-caricato")));
    EXPECT_EQ(documenti(), q("1"));

    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si"), q("--anche-se-caricato")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(documenti(), q("2"));

    // Only into the histories: nothing loaded, the file leaves the server's folder.
    metti();
    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si"), q("--solo-storico")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(q("Solo storico (--solo-storico)"))) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(q("File spostato negli storici senza caricare il documento"))) << e.errori.toStdString();
    EXPECT_FALSE(e.uscita.contains(q("Documento caricato"))) << e.uscita.toStdString();
    EXPECT_EQ(documenti(), q("2"));
    EXPECT_FALSE(QFile::exists(remoto() + q("/carico.csv")));
    // Three files of one name, none lost: the first under its name, the others under theirs.
    const QString mese = QDate::currentDate().toString(q("/yyyy/MM"));
    for (const QString &cartella : {storico() + mese, remoto() + q("/storico") + mese}) {
        const QStringList storici = QDir(cartella).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(storici.size(), 3) << storici.join(u' ').toStdString();
        EXPECT_TRUE(storici.contains(q("carico.csv"))) << storici.join(u' ').toStdString();
    }
}

// A receipt whose name the server keeps as UTF-8 bytes: listed as it reads, loaded, and moved
// into the history under the same bytes.
TEST_P(CaricaMerceSuOgniServer, AReceiptNamedInUtf8IsListedLoadedAndMovedByItsOwnBytes)
{
    QFile::rename(remoto() + q("/carico.csv"), remoto() + q("/CARICO_UTF8_ÍÑ.csv"));
    Esito e = spediz({q("elenca-carichi")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(e.uscita, q("CARICO_UTF8_ÍÑ.csv\n"));
    e = spediz({q("carica-merce"), q("CARICO_UTF8_ÍÑ.csv"), q("--fornitore"), q("F01"), q("--si")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(documenti(), q("1"));
    const QByteArray mese = QDate::currentDate().toString(q("/yyyy/MM/")).toUtf8();
    EXPECT_TRUE(std::filesystem::exists(
        (QFile::encodeName(remoto()) + "/storico" + mese + "CARICO_UTF8_\xc3\x8d\xc3\x91.csv").toStdString()));
    EXPECT_TRUE(QDir(remoto()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(storico() + QString::fromUtf8(mese)).entryList(QDir::Files), QStringList{q("CARICO_UTF8_ÍÑ.csv")});
}

// A history that holds a file of the receipt's name keeps it: the receipt goes in under the
// name with the time of the move, and the load says so. The server's history folders are made
// when missing, "storico" too.
TEST_P(CaricaMerceSuOgniServer, TheHistoriesKeepAnEarlierFileOfTheSameNameAndAreMadeWhenMissing)
{
    const QString mese = QDate::currentDate().toString(q("/yyyy/MM"));
    QDir(remoto() + q("/storico")).removeRecursively();
    Esito e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(QFile::exists(remoto() + q("/storico") + mese + q("/carico.csv")));

    for (const QString &cartella : {storico() + mese, remoto() + q("/storico") + mese}) {
        QFile f(cartella + q("/carico.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("la ricevuta di prima");
    }
    QFile corretto(remoto() + q("/carico.csv"));
    ASSERT_TRUE(corretto.open(QIODevice::WriteOnly));
    corretto.write("intestazione\r\nCAR;31/12/2026;B-779;1;LANIFICIO SRL;;;;;;;;;;ABCDEFGHIJKL-S01;X\r\n");
    corretto.close();
    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    for (const QString &cartella : {storico() + mese, remoto() + q("/storico") + mese}) {
        SCOPED_TRACE(cartella.toStdString());
        QFile prima(cartella + q("/carico.csv"));
        ASSERT_TRUE(prima.open(QIODevice::ReadOnly));
        EXPECT_EQ(prima.readAll(), "la ricevuta di prima");
        QStringList altri = QDir(cartella).entryList(QDir::Files);
        altri.removeOne(q("carico.csv"));
        ASSERT_EQ(altri.size(), 1);
        EXPECT_TRUE(altri[0].startsWith(q("carico_") + QDate::currentDate().toString(q("yyyyMMdd_")))) << altri[0].toStdString();
        EXPECT_TRUE(altri[0].endsWith(q(".csv")));
        QFile nuovo(cartella + u'/' + altri[0]);
        ASSERT_TRUE(nuovo.open(QIODevice::ReadOnly));
        EXPECT_TRUE(nuovo.readAll().contains("B-779"));
        EXPECT_TRUE(e.errori.contains(q("esiste già un file \"carico.csv\": salvato come \"") + altri[0] + u'"'))
            << e.errori.toStdString();
    }
    EXPECT_EQ(documenti(), q("2"));
}

// A history the server will not make: the receipt stays booked, the message names the server's
// folder and reply and how to finish, the journal keeps the booking with the failed move, and
// --solo-storico then finishes the move.
TEST_P(CaricaMerceSuOgniServer, AFailedHistoryMoveNamesTheServerFolderAndHowToFinish)
{
    QDir(remoto() + q("/storico")).removeRecursively();
    {
        // A file where the folder should be: it can neither be entered nor made.
        QFile f(remoto() + q("/storico"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Esito e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    EXPECT_EQ(e.codice, 1);
    for (const QString &atteso :
         {q("Storicizzazione fallita\nDocumento caricato: CAR00001\n"), q("--solo-storico"),
          q("Errore durante lo spostamento del file \"carico.csv\" nello storico FTP:\n"
            "Impossibile accedere alla cartella \"comunicazioni_carichi_merce/storico\" del server FTP: ")})
        EXPECT_TRUE(e.errori.contains(atteso)) << atteso.toStdString() << "\n" << e.errori.toStdString();
    // The server's reply is the last line of the message.
    EXPECT_TRUE(e.errori.indexOf(q(": 550")) > e.errori.indexOf(q("--solo-storico"))) << e.errori.toStdString();
    EXPECT_EQ(documenti(), q("1"));
    EXPECT_TRUE(QFile::exists(remoto() + q("/carico.csv")));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO WHERE ESITO='riuscito'")), q("1"));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO WHERE ESITO='fallito'")), q("1"));
    EXPECT_TRUE(inst.queryCompany(q("SELECT MESSAGGIO FROM SPEDIZ_REGISTRO WHERE ESITO='fallito'"))
                    .contains(q("Documento caricato: CAR00001")));

    QFile::remove(remoto() + q("/storico"));
    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si"), q("--solo-storico")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_FALSE(QFile::exists(remoto() + q("/carico.csv")));
    EXPECT_EQ(documenti(), q("1"));
}


// Two loads of one receipt started together on two workstations: the document is booked once.
// The load that comes second finds the first one still at work, or its document once it has
// committed, or (on a busy machine, when the first has already moved the file into the
// histories) no file left to download; it says which and writes nothing.
TEST_F(CaricaMerceCliTest, TwoLoadsOfOneReceiptAtOnceBookItOnce)
{
    constexpr int kPezzi = 3000;  // a load long enough for the two to overlap
    mettiGrande(kPezzi);

    const QStringList argomenti = argomentiGrande();
    QProcess primo, secondo;
    primo.start(testsupport::ProgrammaSpediz(), argomenti);
    secondo.start(testsupport::ProgrammaSpediz(), argomenti);
    ASSERT_TRUE(primo.waitForFinished(300000));
    ASSERT_TRUE(secondo.waitForFinished(300000));
    const Esito esiti[] = {
        {primo.exitCode(), QString::fromLocal8Bit(primo.readAllStandardOutput()),
         QString::fromLocal8Bit(primo.readAllStandardError())},
        {secondo.exitCode(), QString::fromLocal8Bit(secondo.readAllStandardOutput()),
         QString::fromLocal8Bit(secondo.readAllStandardError())},
    };
    EXPECT_EQ(documenti(), q("1"));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM RIGHEDDTCAR")), QString::number(kPezzi));
    // The journal holds the booking once, naming the document written.
    EXPECT_EQ(inst.queryCompany(q("SELECT LIST(RIFERIMENTO) FROM SPEDIZ_REGISTRO WHERE ESITO='riuscito'")),
              q("n. B-900 del 31/12/2026, fornitore F01 -> ") + inst.queryCompany(q("SELECT SERDOC FROM DDTCAR")));
    const int caricati = (esiti[0].codice == 0) + (esiti[1].codice == 0);
    EXPECT_EQ(caricati, 1) << esiti[0].errori.toStdString() << "\n---\n" << esiti[1].errori.toStdString();
    for (const Esito &e : esiti) {
        if (e.codice == 0)
            continue;
        // Refused while the other loads it (1), or found loaded and not loaded again (4).
        if (e.errori.contains(q("risulta già caricato")))
            EXPECT_EQ(e.codice, 4);
        else
            EXPECT_TRUE(e.codice == 1
                        && (e.errori.contains(q("è in caricamento su un'altra postazione"))
                            || e.errori.contains(q("Errore durante lo scaricamento del file \"grande.csv\""))))
                << e.codice << "\n" << e.errori.toStdString();
        EXPECT_FALSE(e.errori.contains(q("Storicizzazione fallita"))) << e.errori.toStdString();
    }
    EXPECT_FALSE(QFile::exists(remoto() + q("/grande.csv")));
}

// Another workstation is loading the same receipt and has not committed yet: it holds the
// receipt's row of the loads in progress. The load stops at once, says so in Italian with what to
// do, never with the database's own text, and books nothing; the receipt stays on the server.
TEST_F(CaricaMerceCliTest, ALoadOfAReceiptAnotherWorkstationHoldsSaysWhatToDoAndBooksNothing)
{
    // A first load makes the module's tables.
    mettiGrande(1);
    Esito e = spediz(argomentiGrande().mid(0, 5));
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    ASSERT_EQ(documenti(), q("1"));

    db::Database altra;
    altra.open(inst.companyDb());
    db::Transaction t;
    t.start(altra, db::TransactionKind::ReadCommitted);
    db::Statement(t, q("INSERT INTO SPEDIZDDTCAR_BLOCCO (LINEA, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO) "
                       "VALUES ('CAR', 'F01', 'B-778', '2026-12-31')"))
        .execute();

    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    EXPECT_EQ(e.codice, 1) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(q("Il documento n. B-778 del 31/12/2026 del fornitore \"F01\" è in caricamento su "
                                 "un'altra postazione: attendere che abbia finito e riprovare")))
        << e.errori.toStdString();
    for (const char *inglese : {"deadlock", "conflict", "concurrent", "lock", "violation"})
        EXPECT_FALSE(e.errori.contains(q(inglese), Qt::CaseInsensitive)) << inglese << "\n" << e.errori.toStdString();
    EXPECT_EQ(documenti(), q("1"));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM DDTCAR WHERE NDOCUMENTO='B-778'")), q("0"));
    EXPECT_TRUE(QFile::exists(remoto() + q("/carico.csv")));

    // The other workstation gives up: the receipt loads.
    t.rollback();
    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM DDTCAR WHERE NDOCUMENTO='B-778'")), q("1"));
}

// A load killed while it holds its receipt books nothing of it; the next run books the receipt
// once, whole, with the total of its lines.
TEST_F(CaricaMerceCliTest, ALoadKilledMidwayBooksNothingAndTheNextBooksTheReceiptOnce)
{
    constexpr int kPezzi = 20000;
    mettiGrande(kPezzi);
    const QStringList argomenti = argomentiGrande();

    // The load is under way while the receipt's row of the loads in progress is held: a second
    // workstation's claim of it meets a lock conflict. A claim that gets in first makes the load
    // refuse ("in caricamento su un'altra postazione"): then it starts again.
    auto inCaricamento = [&] {
        db::Database database;
        database.open(inst.companyDb());
        db::Transaction t;
        t.start(database, db::TransactionKind::ReadCommitted);
        try {
            db::Statement(t, q("INSERT INTO SPEDIZDDTCAR_BLOCCO (LINEA, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO) "
                               "VALUES ('CAR', 'F01', 'B-900', '2026-12-31')"))
                .execute();
        } catch (const db::Error &e) {
            return e.hasCode(db::codes::UniqueKeyViolation) || e.hasCode(db::codes::LockConflict)
                   || e.hasCode(db::codes::Deadlock) || e.hasCode(db::codes::UpdateConflict);
        }
        t.rollback();
        return false;
    };
    bool ucciso = false;
    for (int tentativo = 0; tentativo < 5 && !ucciso; ++tentativo) {
        QProcess carico;
        carico.start(testsupport::ProgrammaSpediz(), argomenti);
        ASSERT_TRUE(carico.waitForStarted());
        const QDeadlineTimer limite(120000);
        while (!ucciso && carico.state() == QProcess::Running && !limite.hasExpired()) {
            if (inCaricamento())
                ucciso = testsupport::InviaSegnale(carico.processId(), testsupport::SegnaleUccisione);
            else
                QThread::msleep(20);
        }
        ASSERT_TRUE(carico.waitForFinished(120000));
        if (!ucciso) {
            ASSERT_EQ(carico.exitCode(), 1) << carico.readAllStandardError().toStdString();
            ASSERT_EQ(documenti(), q("0"));
        }
    }
    ASSERT_TRUE(ucciso) << "the load was never caught under way";
    EXPECT_EQ(documenti(), q("0"));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM RIGHEDDTCAR")), q("0"));
    EXPECT_TRUE(QFile::exists(remoto() + q("/grande.csv")));

    const Esito dopo = spediz({q("carica-merce"), q("grande.csv"), q("--fornitore"), q("F01"), q("--si")});
    EXPECT_EQ(dopo.codice, 0) << dopo.errori.toStdString();
    EXPECT_EQ(documenti(), q("1"));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM RIGHEDDTCAR")), QString::number(kPezzi));
    EXPECT_EQ(inst.queryCompany(q("SELECT A.TOTALEIMPONIBILE FROM DDTCAR A")),
              inst.queryCompany(q("SELECT SUM(IMPORTO) FROM RIGHEDDTCAR")));
    EXPECT_EQ(inst.queryCompany(q("SELECT SUM(IMPORTO) FROM RIGHEDDTCAR")), q("250000.00"));
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO WHERE ESITO='riuscito'")), q("1"));
    EXPECT_FALSE(QFile::exists(remoto() + q("/grande.csv")));
}

// The journal, read back by `spediz registro`: a load that failed on a piece, with what it said,
// and a load that booked its receipt, naming the document written in the same commit.
TEST_P(CaricaMerceSuOgniServer, TheJournalKeepsEachLoadWithItsReceiptAndWhatAFailureSaid)
{
    QFile f(remoto() + q("/errato.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("intestazione\r\nCAR;30/12/2026;B-777;1;LANIFICIO SRL;;;;;;;;;;ABCD;X\r\n");
    f.close();
    Esito e = spediz({q("carica-merce"), q("errato.csv"), q("--fornitore"), q("F01"), q("--si")});
    ASSERT_EQ(e.codice, 1) << e.errori.toStdString();
    e = spediz({q("carica-merce"), q("carico.csv"), q("--fornitore"), q("F01"), q("--si")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();

    e = spediz({q("registro"), q("--tipo"), q("carico-merce")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    const QStringList voci = e.uscita.split(q("\n\n"));
    ASSERT_EQ(voci.size(), 2) << e.uscita.toStdString();
    for (const QString &atteso :
         {q("  carico-merce  fallito  utente"), q("  File: errato.csv\n"), q("  Documento: n. B-777 del 30/12/2026, fornitore F01\n"),
          q("  | Acquisizione fallita:\n  | Errore nell'import barcode \"ABCD\":\n  | Barcode \"ABCD\" non riconosciuto")})
        EXPECT_TRUE(voci[0].contains(atteso)) << atteso.toStdString() << "\n" << voci[0].toStdString();
    // The failed load used a number of the generator, which no rollback gives back.
    const QString serdoc = inst.queryCompany(q("SELECT SERDOC FROM DDTCAR"));
    for (const QString &atteso :
         {q("  carico-merce  riuscito  utente"), q("  File: carico.csv\n"),
          q("  Documento: n. B-778 del 31/12/2026, fornitore F01 -> ") + serdoc + u'\n',
          q("  | Caricamento completato\n  | Documento caricato: ") + serdoc})
        EXPECT_TRUE(voci[1].contains(atteso)) << atteso.toStdString() << "\n" << voci[1].toStdString();
    EXPECT_EQ(documenti(), q("1"));
}

} // namespace

// Another program holds the company database and is suspended (Ctrl+Z, a debugger): the engine
// makes every other one wait on it, from the connection on. The journal's reading and a receipt
// load end within the bound with the Italian message (1); a stop during the wait ends them with
// 130. When the program goes on, the database serves again and nothing was booked.
TEST_F(CaricaMerceCliTest, AProgramSuspendedOnTheDatabaseMakesTheOthersStopWithinTheBound)
{
    mettiGrande(10);
    struct Caso {
        const char *nome;
        QStringList argomenti;
        std::optional<testsupport::TSegnale> stop;
        int esito;
    };
    const Caso casi[] = {
        {"registro", {q("registro"), q("--utente"), QString::number(TestInstallation::kUtente)}, std::nullopt, 1},
        {"carico", argomentiGrande(), std::nullopt, 1},
        {"registro con SIGTERM", {q("registro"), q("--utente"), QString::number(TestInstallation::kUtente)},
         testsupport::SegnaleTermine, 130},
        {"carico con SIGINT", argomentiGrande(), testsupport::SegnaleInterruzione, 130},
    };
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(q("SPEDIZ_ATTESA_DB"), q("2"));
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        QProcess tiene;
        tiene.start(q(SPEDIZ_BINARY_DIR "/tests/tieni_database"),
                    {inst.companyDb(), q("UPDATE TABX SET TESTO=TESTO WHERE NOME='SPEDIZ_DDTCAR_LINEA'")});
        ASSERT_TRUE(tiene.waitForReadyRead(60000)) << tiene.readAllStandardError().toStdString();
        ASSERT_EQ(tiene.readLine().trimmed(), QByteArray("pronto"));
        ASSERT_TRUE(testsupport::InviaSegnale(tiene.processId(), testsupport::SegnaleSospensione));

        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(testsupport::ProgrammaSpediz(), caso.argomenti);
        ASSERT_TRUE(p.waitForStarted());
        if (caso.stop) {
            // Waiting on the suspended program by now, and still within the bound.
            QThread::msleep(1000);
            ASSERT_EQ(p.state(), QProcess::Running);
            ASSERT_TRUE(testsupport::InviaSegnale(p.processId(), *caso.stop));
        }
        // Well past the bound of 2 s, far short of a wait on the suspended program.
        const bool finito = p.waitForFinished(60000);
        testsupport::InviaSegnale(tiene.processId(), testsupport::SegnaleRipresa);
        tiene.closeWriteChannel();
        ASSERT_TRUE(tiene.waitForFinished(60000));
        ASSERT_TRUE(finito) << "spediz did not end";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), caso.esito) << err.toStdString();
        if (caso.esito == 1) {
            EXPECT_TRUE(err.contains(q("il database è occupato da un'altra operazione: \"") + inst.companyDb()
                                     + q("\" non ha risposto per 2 secondi durante")))
                << err.toStdString();
        } else {
            EXPECT_TRUE(err.contains(q("Operazione interrotta"))) << err.toStdString();
        }
    }
    EXPECT_EQ(documenti(), q("0"));
    const Esito dopo = spediz(argomentiGrande().mid(0, 5));
    EXPECT_EQ(dopo.codice, 0) << dopo.errori.toStdString();
    EXPECT_EQ(documenti(), q("1"));
}
