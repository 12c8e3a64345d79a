// The SpeedLogistik FTP engines (DDT sets and goods receipts) against the real FTP test server,
// with their parameters read from a real company database.
#include "net/ftpclient.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/carico/ftpspeedcaricomerce.h"
#include "support/attese.h"
#include "support/chiaveprovvisoria.h"
#include "support/installazione.h"
#include "support/servers.h"

#include "support/interazionescriptata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::FtpTestServer;
using testsupport::TestInstallation;

namespace {

QByteArray contenuto(int n, int lunghezza = 3000)
{
    QByteArray dati;
    for (int i = 0; i < lunghezza; ++i)
        dati.append(char((i * 7 + n) % 256));  // every byte value, CR and LF included
    return dati;
}

// Makes the parent folders first, so callers can write straight into nested server or local paths.
// The ASSERT only returns from this helper: a failed open marks the test failed, but the caller
// goes on.
void scrivi(const QString &percorso, const QByteArray &dati)
{
    QDir().mkpath(QFileInfo(percorso).path());
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << percorso.toStdString();
    f.write(dati);
}

// Returns the marker "<manca>" when the file cannot be opened, so a comparison with expected
// content fails visibly instead of matching an empty file.
QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
}

// Lists files and subfolders sorted by name, without "." and "..", so results compare directly
// with sorted expected lists.
QStringList elencoCartella(const QString &cartella)
{
    return QDir(cartella).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

using testsupport::MessaggioErrore;

// The fixed stamp used for the sets of most tests, both local and on the server.
const QString kTimbro = QStringLiteral("2026_11_03_10_40_55");

// Each test gets a scripted interaction, a test installation, a local temporary folder and a
// running FTP test server. The server's root already holds both partner folders with their
// "storico" subfolders. The session and data module have their FTP parameters pointing at that
// server.
class FtpSpeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before anything seals a secret: the password parameter below is sealed, and
        // later read back, through it.
        chiaveProvvisoria.usa(locale.file(QStringLiteral("spediz.key")));
        ASSERT_TRUE(server.start());
        // Both partner folders exist from the start. Tests that need one missing remove it
        // themselves.
        QDir().mkpath(remoto(QStringLiteral("ddt_ordini_spedizione/storico")));
        QDir().mkpath(remoto(QStringLiteral("comunicazioni_carichi_merce/storico")));

        // The session is made before the data module, which is given its raw pointer. TearDown
        // releases them in the reverse order.
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(TestInstallation::kUtente);
        dataModule = std::make_unique<TDataModuleSpediz>(nullptr, sessione.get());
        // Every later parametro call writes through the session to the company database, so a
        // missing connection stops the test here.
        ASSERT_TRUE(dataModule->Connesso());
        // The address is stored as "host:port", the form that LeggiIndirizzo takes apart.
        parametro("SPEDIZ_FTP_SERVER", QStringLiteral("%1:%2").arg(server.host()).arg(server.port()));
        parametro("SPEDIZ_FTP_USER", server.user());
        // Stored sealed, as the settings window keeps it.
        parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(server.password()));
    }

    // owner goes first, taking the FTP objects created on it while the data module they were given
    // still exists. Then the data module goes, and after it the session that the data module
    // points to.
    void TearDown() override
    {
        owner.reset();
        dataModule.reset();
        sessione.reset();
    }

    // Writes a company parameter by name and fails the test if the session refuses it. The tests
    // pass an empty QString to clear a parameter.
    void parametro(const char *nome, const QString &valore)
    {
        ASSERT_TRUE(sessione->SettaValoreTabX(QString::fromLatin1(nome), valore));
    }

    // Maps a path relative to the partner's FTP root onto the server's folder on disk, so tests
    // can prepare and inspect what the server sees.
    QString remoto(const QString &percorso) const { return server.root() + u'/' + percorso; }

    // A connected TFTPSpeed on the parameters as they are now.
    TFTPSpeed *connetti()
    {
        // Created with owner as its first argument. Most tests keep only this raw pointer and
        // leave the object to owner. A failed connection is only an EXPECT, so the object is
        // returned either way.
        auto *ftp = new TFTPSpeed(owner.get(), dataModule.get());
        // The parameters are checked before connecting, so a missing one is reported by the check
        // rather than by the connection attempt.
        ftp->VerificaConfigurazione();
        ftp->Connetti();
        EXPECT_TRUE(ftp->Connesso());
        return ftp;
    }

    // Writes every file of the set for timbro under the local "export" folder and returns the set.
    // Each file gets content numbered from 1 in Files() order, so the first, the testate file,
    // holds contenuto(1).
    TSetSpediz setLocale(const QString &timbro = kTimbro)
    {
        const TSetSpediz set = TSetSpediz::DaTimbro(locale.file(QStringLiteral("export")), timbro);
        // Numbered like setRemoto, so a local file and its server copy of the same place have the
        // same bytes.
        int n = 0;
        for (const QString &percorso : set.Files())
            scrivi(percorso, contenuto(++n));
        return set;
    }

    // The set of the stamp on the server, as SpeedLogistik leaves it.
    void setRemoto(const QString &timbro, bool senzaAnaMag = false)
    {
        // n advances for every role even when AnaMag is skipped. Each file that is written
        // therefore keeps the content of its place; AnaMag's is contenuto(5).
        int n = 0;
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            ++n;
            if (!(senzaAnaMag && ruolo == TRuoloFileSet::AnaMag))
                scrivi(remoto(QStringLiteral("ddt_ordini_spedizione/") + NomeFileSet(ruolo, timbro)), contenuto(n));
        }
    }

    // usa is declared after interazione, so it is destroyed first and never refers to an
    // interaction that is already gone.
    TInterazioneScriptata interazione;
    TInterazioneTemporanea usa{interazione};
    TestInstallation inst;
    testsupport::TestFolder locale;
    FtpTestServer server;
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<TDataModuleSpediz> dataModule;
    // The parent of the FTP objects made by connetti. It is reset first in TearDown.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();

private:
    // Declared last, so it is torn down first among the members, after TearDown has freed the FTP
    // objects.
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

// With all three parameters empty, the first message is about the user. Setting the parameters one
// at a time then shows the check order: user, password, server.
TEST_F(FtpSpeedTest, ConfigurationGapsAreToldInOrder)
{
    for (const char *nome : {"SPEDIZ_FTP_SERVER", "SPEDIZ_FTP_USER", "SPEDIZ_FTP_PASSWORD"})
        parametro(nome, QString());
    const struct {
        const char *nome;
        QString valore;
        QString messaggio;  // with the parameters set so far
    } passi[] = {
        {"SPEDIZ_FTP_USER", QStringLiteral("spediz"), QStringLiteral("Username mancante")},
        {"SPEDIZ_FTP_PASSWORD", segreti::cifra(QStringLiteral("pw")), QStringLiteral("Password mancante")},
        {"SPEDIZ_FTP_SERVER", QStringLiteral("ftp.example"), QStringLiteral("Server mancante")},
    };
    for (const auto &passo : passi) {
        // A new object for each step, so the check sees the parameters as the previous step left
        // them.
        TFTPSpeed ftp(nullptr, dataModule.get());
        // Each expected message is checked before its parameter is set: it names the first gap
        // still open.
        EXPECT_EQ(MessaggioErrore([&] { ftp.VerificaConfigurazione(); }), passo.messaggio) << passo.nome;
        parametro(passo.nome, passo.valore);
    }
    TFTPSpeed completo(nullptr, dataModule.get());
    EXPECT_NO_THROW(completo.VerificaConfigurazione());
    // Parametri holds the unsealed password: the stored value was segreti::cifra("pw"), and it
    // reads back as "pw".
    EXPECT_EQ(completo.Parametri->Valore(QStringLiteral("SPEDIZ_FTP_PASSWORD")), QStringLiteral("pw"));

    // A sealed password without its key: the object is still made, the check names the key.
    ASSERT_TRUE(QFile::remove(segreti::percorsoChiave()));
    TFTPSpeed senzaChiave(nullptr, dataModule.get());
    EXPECT_TRUE(MessaggioErrore([&] { senzaChiave.VerificaConfigurazione(); }).contains(segreti::percorsoChiave()));
}

TEST_F(FtpSpeedTest, ALineBreakStoredInASettingIsRefusedBeforeAnythingIsSent)
{
    // Each value, stored past the settings' checks, would make the server create "pwned".
    const QString comandi = QStringLiteral("\r\nPASS %1\r\nMKD pwned").arg(server.password());
    const struct {
        const char *nome;
        QString valore;
        QString messaggio;
    } casi[] = {
        {"SPEDIZ_FTP_USER", server.user() + comandi,
         QStringLiteral("Utente FTP: caratteri di controllo (a capo, tabulazioni) non ammessi")},
        {"SPEDIZ_FTP_PASSWORD", segreti::cifra(server.password() + QStringLiteral("\r\nMKD pwned")),
         QStringLiteral("Password FTP: caratteri di controllo (a capo, tabulazioni) non ammessi")},
        {"SPEDIZ_FTP_SUBDIR", QStringLiteral("in\r\nMKD pwned"), QStringLiteral("Sottocartella FTP non valida: \"in\r\nMKD pwned\"")},
    };
    const QString user = server.user();
    const QString password = segreti::cifra(server.password());
    // All three parameters are reset before each case, so only one value is bad at a time.
    for (const auto &c : casi) {
        parametro("SPEDIZ_FTP_USER", user);
        parametro("SPEDIZ_FTP_PASSWORD", password);
        parametro("SPEDIZ_FTP_SUBDIR", QString());
        parametro(c.nome, c.valore);
        TFTPSpeed ftp(owner.get(), dataModule.get());
        // The configuration check still passes: the control characters are refused by Connetti,
        // before login. If the check threw here, the test would fail with an uncaught exception.
        ftp.VerificaConfigurazione();
        EXPECT_EQ(MessaggioErrore([&] { ftp.Connetti(); }), c.messaggio) << c.nome;
        EXPECT_FALSE(ftp.Connesso()) << c.nome;
        // No MKD ever reached the server, so the folder the injected command names was never made.
        EXPECT_FALSE(QFileInfo::exists(remoto(QStringLiteral("pwned")))) << c.nome;
    }
}

TEST_F(FtpSpeedTest, UploadedSetLandsUnderItsFinalNamesOneFileAfterTheOther)
{
    // Active data connections unless the company switches to passive ones.
    const struct {
        QString passivo;
        bool passiva;
    } modi[] = {{QString(), false}, {QStringLiteral("0"), false}, {QStringLiteral("1"), true}};
    for (const auto &modo : modi) {
        SCOPED_TRACE(modo.passivo.toStdString());
        // The destination is emptied each round, so the listing holds only this round's upload.
        QDir(remoto(QStringLiteral("ddt_ordini_spedizione"))).removeRecursively();
        QDir().mkpath(remoto(QStringLiteral("ddt_ordini_spedizione")));
        parametro("SPEDIZ_FTP_PASSIVO", modo.passivo);
        // Only the server log written after this offset is examined, so earlier rounds do not
        // count.
        const qsizetype inizioLog = server.log().size();

        // One connection at a time: the test server can lose track of a second open session.
        std::unique_ptr<TFTPSpeed> ftp(connetti());
        EXPECT_EQ(ftp->ClientFTP().passive(), modo.passiva);
        TFTPSpeedSpedizDDT caricamento(nullptr, ftp.get(), dataModule.get());
        const TSetSpediz set = setLocale();
        caricamento.CaricaSet(set);

        QStringList attesi;
        for (const QString &percorso : set.Files())
            attesi << QFileInfo(percorso).fileName();
        // Sorted so that it matches elencoCartella's name order.
        attesi.sort();
        EXPECT_EQ(elencoCartella(remoto(QStringLiteral("ddt_ordini_spedizione"))), attesi);
        for (const QString &percorso : set.Files())
            EXPECT_EQ(leggi(remoto(QStringLiteral("ddt_ordini_spedizione/") + QFileInfo(percorso).fileName())),
                      leggi(percorso));

        // The five files are stored under temporary names of their own first (the upload's ID
        // and random bits, not the clock), then renamed, the
        // testate file last: the partner, who takes a set by its testate file, never sees part
        // of one.
        // The server writes its log line after its reply: wait for the last one.
        QDeadlineTimer attesa(10000);
        // Polls every 20 ms, for at most 10 s, until the log shows five RNTO lines.
        while (server.log().mid(inizioLog).count(QStringLiteral(" RNTO ")) < 5 && !attesa.hasExpired())
            QThread::msleep(20);
        const QString log = server.log().mid(inizioLog);
        // Captures the command and its argument. The argument is cut to its file name below, so
        // folder prefixes do not matter.
        static const QRegularExpression passo(QStringLiteral("(STOR|RNFR|RNTO) (\\S+)"));
        QStringList sequenza;
        for (auto it = passo.globalMatch(log); it.hasNext();) {
            const auto m = it.next();
            sequenza << m.captured(1) + u' ' + QFileInfo(m.captured(2)).fileName();
        }
        // 15 = 5 STOR + 5 RNFR + 5 RNTO. Any extra STOR or rename, such as a retry, fails here.
        ASSERT_EQ(sequenza.size(), 15) << sequenza.join(u'\n').toStdString();
        QStringList temporanei;
        for (int i = 0; i < 5; ++i) {
            const QString temporaneo = sequenza[i].section(u' ', 1);
            EXPECT_TRUE(sequenza[i].startsWith(QStringLiteral("STOR ")));
            // The i-th STOR is the file at place i of Files(), under a temporary name: 32 hex
            // digits, an underscore, 1 to 8 hex digits, an underscore and a digit from 1 to 5.
            // Each name must differ from the earlier ones.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}_[0-9a-f]{1,8}_[1-5]$")).match(temporaneo).hasMatch())
                << temporaneo.toStdString();
            EXPECT_FALSE(temporanei.contains(temporaneo));
            temporanei << temporaneo;
        }
        // Renames start right after the five STORs and come in RNFR/RNTO pairs. The places go 1,
        // 2, 3, 4 and then 0, the testate file.
        int passoRinomina = 5;
        for (int i : {1, 2, 3, 4, 0}) {
            EXPECT_EQ(sequenza[passoRinomina++], QStringLiteral("RNFR ") + temporanei[i]);
            EXPECT_EQ(sequenza[passoRinomina++], QStringLiteral("RNTO ") + QFileInfo(set.Files()[size_t(i)]).fileName());
        }
    }
}

// Wherever an upload breaks, the partner's folder is left as it was: what this upload stored or
// renamed is removed, and the message says whether that worked. A file already under one of the
// set's names stops the upload before any rename and is left as it is.
TEST_F(FtpSpeedTest, ABrokenUploadLeavesNothingOfTheSetOnTheServer)
{
    // One connection serves all the cases. Each case must leave the client in the login folder
    // (checked at the end) for the next case to work.
    TFTPSpeed *ftp = connetti();
    TFTPSpeedSpedizDDT caricamento(nullptr, ftp, dataModule.get());
    // The suffix that reports a successful cleanup.
    const QString rimossi = QStringLiteral("\nI file caricati sono stati rimossi dal server");
    // Each raw reply comes after a line naming the step and the file by its final name.
    const QString carico = QStringLiteral("Caricamento del file \"ddt_ordini_spedizione/%1\" sul server FTP non riuscito:\n");
    const QString rinomina =
        QStringLiteral("Il server FTP non ha accettato il nome definitivo \"ddt_ordini_spedizione/%1\" del file caricato:\n");
    // The rifiutati entries tell the server which command to refuse: "STOR" refuses the first one,
    // "STOR@3" the third. The file that a failure names follows the upload order. The third STOR
    // is place 2. The first RNTO is place 1, because renames begin with place 1. The third RNTO is
    // place 3. In "DELE rifiutato" the second rename fails (place 2), and every cleanup delete is
    // refused, so all five files stay.
    const struct {
        const char *caso;
        QStringList rifiutati;
        bool senzaRighe;  // the local righe file is missing
        QString messaggio;
        int rimasti;      // files left on the server
        int altrui = -1;  // a file of the set (by its place) already on the server, someone else's
        int file = -1;    // the file of the set (by its place) that "%1" in the message names
    } casi[] = {
        {"primo STOR", {QStringLiteral("STOR")}, false, carico + QStringLiteral("550 STOR refused by test server") + rimossi, 0, -1, 0},
        {"terzo STOR", {QStringLiteral("STOR@3")}, false, carico + QStringLiteral("550 STOR refused by test server") + rimossi, 0, -1, 2},
        {"primo RNTO", {QStringLiteral("RNTO")}, false, rinomina + QStringLiteral("550 RNTO refused by test server") + rimossi, 0, -1, 1},
        {"terzo RNTO", {QStringLiteral("RNTO@3")}, false, rinomina + QStringLiteral("550 RNTO refused by test server") + rimossi, 0, -1, 3},
        {"file locale mancante", {}, true, QString(), 0},
        {"DELE rifiutato", {QStringLiteral("RNTO@2"), QStringLiteral("DELE")}, false,
         rinomina + QStringLiteral("550 RNTO refused by test server\nNon è stato possibile rimuovere dal server: "), 5, -1, 2},
        {"clienti gia' sul server", {}, false, QStringLiteral("Sul server esiste già il file \"SPEDIZ_DDT_CLIENTI_"), 1, 3},
        {"testate gia' sul server", {}, false, QStringLiteral("Sul server esiste già il file \"SPEDIZ_DDT_TEST_"), 1, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString cartella = remoto(QStringLiteral("ddt_ordini_spedizione"));
        // A fresh destination with "storico" for each case.
        QDir(cartella).removeRecursively();
        QDir().mkpath(cartella + QStringLiteral("/storico"));
        const TSetSpediz set = setLocale();
        // The local righe file is missing, so the upload fails on a local read rather than on a
        // server reply.
        if (c.senzaRighe)
            QFile::remove(set.FileRighe);
        // A stranger's file is placed under the final name of one of the set's places. Place 3 is
        // the clienti file and place 0 the testate file.
        const QString altrui = c.altrui < 0 ? QString() : QFileInfo(set.Files()[size_t(c.altrui)]).fileName();
        if (!altrui.isEmpty())
            scrivi(cartella + u'/' + altrui, "di un altro invio");
        const qsizetype inizioLog = server.log().size();
        // The refusals are active only for this upload, then cleared, so the checks below and the
        // next case are not affected.
        server.setRefused(c.rifiutati);
        const QString messaggio = MessaggioErrore([&] { caricamento.CaricaSet(set); });
        server.setRefused({});
        if (c.senzaRighe)
            EXPECT_TRUE(messaggio.contains(set.FileRighe) && messaggio.endsWith(rimossi)) << messaggio.toStdString();
        else
            EXPECT_TRUE(messaggio.startsWith(c.file < 0 ? c.messaggio
                                                        : QString(c.messaggio).arg(QFileInfo(set.Files()[size_t(c.file)]).fileName())))
                << messaggio.toStdString();
        // Each file the server would not delete comes with the server's reason (another send's
        // file is not this upload's to delete).
        if (c.rimasti > 0 && c.altrui < 0)
            EXPECT_EQ(messaggio.count(QStringLiteral(" (550 DELE refused by test server)")), c.rimasti)
                << messaggio.toStdString();
        QStringList rimasti = elencoCartella(cartella);
        // "storico" is the history folder, not a file left by the upload.
        rimasti.removeAll(QStringLiteral("storico"));
        EXPECT_EQ(rimasti.size(), c.rimasti) << rimasti.join(u' ').toStdString();
        if (!altrui.isEmpty()) {
            // The message ends with the stop notice and the cleanup line. No RNTO was sent,
            // because the existing name is found before any rename.
            EXPECT_TRUE(messaggio.endsWith(QStringLiteral("\": l'invio si ferma per non sostituirlo") + rimossi))
                << messaggio.toStdString();
            EXPECT_EQ(rimasti, QStringList{altrui});
            EXPECT_EQ(leggi(cartella + u'/' + altrui), QByteArray("di un altro invio"));
            EXPECT_EQ(server.log().mid(inizioLog).count(QStringLiteral(" RNTO ")), 0) << server.log().toStdString();
            continue;
        }
        // The testate file, which makes a set visible to the partner, never stays.
        EXPECT_FALSE(rimasti.contains(QFileInfo(set.FileTestate).fileName()));
        // After a failure the client is back in the login folder, which currentDir reports as
        // empty.
        EXPECT_EQ(ftp->ClientFTP().currentDir(), QString());
    }
}

TEST_F(FtpSpeedTest, ListingsOfSetsAndReceiptsWithEmptyFoldersInBothForms)
{
    TFTPSpeed *ftp = connetti();
    TFTPSpeedSpedizDDT ddt(nullptr, ftp, dataModule.get());
    TFTPSpeedCaricoMerce carichi(nullptr, ftp, dataModule.get());
    // Starts with a stale entry, to show that a listing replaces the list rather than appending to
    // it.
    QStringList elenco{QStringLiteral("vecchio")};

    // Both forms of an empty folder, a plain empty listing and a "550 No files found" reply, give
    // an empty list and no error.
    for (bool risposta550 : {false, true}) {
        SCOPED_TRACE(risposta550 ? "550 No files found" : "empty listing");
        server.setEmptyList550(risposta550);
        ddt.ElencoSet(elenco);
        EXPECT_TRUE(elenco.isEmpty());
        elenco = QStringList{QStringLiteral("vecchio")};
        carichi.ElencoFile(elenco);
        EXPECT_TRUE(elenco.isEmpty());
        EXPECT_EQ(ftp->ClientFTP().currentDir(), QString());
    }
    // The scripted interaction recorded no text during the empty listings.
    EXPECT_TRUE(interazione.Testi().isEmpty());

    // Two full sets with different stamps. The third file, a lone one with a shorter stamp, is
    // left out of the set listing.
    setRemoto(kTimbro);
    setRemoto(QStringLiteral("2026_11_04_08_00_00"));
    scrivi(remoto(QStringLiteral("ddt_ordini_spedizione/SPEDIZ_DDT_TEST_2026_11_05.txt")), "x");
    // Only the two carico files are expected from these four.
    for (const char *nome : {"carico_001.csv", "carico_002.csv", "leggimi.txt", "a\\b.csv"})
        scrivi(remoto(QStringLiteral("comunicazioni_carichi_merce/") + QLatin1String(nome)), "x");

    ddt.ElencoSet(elenco);
    // Each stamp appears once, although the server holds five files for each.
    EXPECT_EQ(elenco, (QStringList{kTimbro, QStringLiteral("2026_11_04_08_00_00")}));
    carichi.ElencoFile(elenco);
    // Names that could name a file outside the local folder are never offered.
    EXPECT_EQ(elenco, (QStringList{QStringLiteral("carico_001.csv"), QStringLiteral("carico_002.csv")}));
    EXPECT_EQ(ftp->ClientFTP().currentDir(), QString());

    // A folder that is not there is a failure, and the client stays where it was.
    QDir(remoto(QStringLiteral("comunicazioni_carichi_merce"))).removeRecursively();
    QDir(remoto(QStringLiteral("ddt_ordini_spedizione"))).removeRecursively();
    const QString ddtFallito = MessaggioErrore([&] { ddt.ElencoSet(elenco); });
    EXPECT_TRUE(ddtFallito.startsWith(QStringLiteral("Lettura elenco files fallita:\n550 "))) << ddtFallito.toStdString();
    const QString carichiFallito = MessaggioErrore([&] { carichi.ElencoFile(elenco); });
    EXPECT_TRUE(carichiFallito.startsWith(QStringLiteral("Lettura elenco files fallita:\r550 ")))
        << carichiFallito.toStdString();
    EXPECT_EQ(ftp->ClientFTP().currentDir(), QString());
}

// Dots inside a name are part of it: such files are listed, fetched and moved like any other.
TEST_F(FtpSpeedTest, NamesWithDotsInsideAreListedFetchedAndMoved)
{
    TFTPSpeed *ftp = connetti();
    TFTPSpeedSpedizDDT ddt(nullptr, ftp, dataModule.get());
    TFTPSpeedCaricoMerce carichi(nullptr, ftp, dataModule.get());
    // A fixed clock, so the year and month folders of the history path are known.
    const auto marzo = [] { return QDateTime(QDate(2031, 3, 2), QTime(9, 0)); };
    ddt.Orologio = marzo;
    carichi.Orologio = marzo;
    const QString cartella = locale.file(QStringLiteral("import"));
    QDir().mkpath(cartella);

    // Dots at the start, in the middle and before the extension.
    const QStringList ricevute{QStringLiteral("..x.csv"), QStringLiteral("a..b.csv"), QStringLiteral("c...csv")};
    for (const QString &nome : ricevute)
        scrivi(remoto(QStringLiteral("comunicazioni_carichi_merce/") + nome), nome.toUtf8());
    QStringList elenco;
    carichi.ElencoFile(elenco);
    // Sorted, because the listing's order is not what is checked here.
    elenco.sort();
    EXPECT_EQ(elenco, ricevute);
    for (const QString &nome : ricevute) {
        SCOPED_TRACE(nome.toStdString());
        // ScaricaFile returns the local path it wrote. Each file holds its own name as content.
        EXPECT_EQ(leggi(carichi.ScaricaFile(nome, cartella)), nome.toUtf8());
        carichi.SpostaInStorico(nome);
        EXPECT_TRUE(QFile::exists(remoto(QStringLiteral("comunicazioni_carichi_merce/storico/2031/03/") + nome)));
    }

    // A stamp with ".." inside is still listed as one set, downloaded and moved to history with
    // all five files.
    const QString timbro = QStringLiteral("2026_11_03..bis");
    setRemoto(timbro);
    ddt.ElencoSet(elenco);
    EXPECT_EQ(elenco, QStringList{timbro});
    TSetSpediz set;
    ddt.ScaricaSet(timbro, cartella, set);
    EXPECT_EQ(set, TSetSpediz::DaTimbro(cartella, timbro));
    ddt.StoricizzaSet(set);
    EXPECT_EQ(elencoCartella(remoto(QStringLiteral("ddt_ordini_spedizione/storico/2031/03"))).size(), 5);

    // Only what names no file, or another folder, stays out.
    for (const char *nome : {".", "..", "a\\b.csv"})
        EXPECT_FALSE(accountftp::NomeSicuro(QLatin1String(nome))) << nome;
    EXPECT_FALSE(accountftp::NomeSicuro(QStringLiteral("a") + QChar(0x7f) + QStringLiteral(".csv")));
}

TEST_F(FtpSpeedTest, SetWithAMissingFileDownloadsTheOthersAndFailsWithOneLine)
{
    TFTPSpeed *ftp = connetti();
    TFTPSpeedSpedizDDT ddt(nullptr, ftp, dataModule.get());
    // The server has the set without its AnaMag file.
    setRemoto(kTimbro, /*senzaAnaMag=*/true);
    const QString cartella = locale.file(QStringLiteral("import"));
    QDir().mkpath(cartella);
    // An older copy of a file is replaced.
    scrivi(cartella + u'/' + NomeFileSet(TRuoloFileSet::Righe, kTimbro), "vecchio");

    TSetSpediz set;
    const QString messaggio = MessaggioErrore([&] { ddt.ScaricaSet(kTimbro, cartella, set); });
    // AnaMag is the file the download cannot find.
    const QString anaMag = NomeFileSet(TRuoloFileSet::AnaMag, kTimbro);
    // The folder no longer lists it: said so rather than with the server's "550".
    EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Download fallito:\n- Errore durante lo scaricamento del file \"%1\" in \"%2\":\n"
                                                    "Il file non è più nella cartella \"ddt_ordini_spedizione\" del server")
                                         .arg(anaMag, cartella)))
        << messaggio.toStdString();
    // Exactly one failure line: the other four files were downloaded.
    EXPECT_EQ(messaggio.count(QStringLiteral("\n- ")), 1);

    // n counts in role order, as setRemoto did, so the expected content of each file matches.
    int n = 0;
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        ++n;
        const QString locale = cartella + u'/' + NomeFileSet(ruolo, kTimbro);
        if (ruolo == TRuoloFileSet::AnaMag) {
            // The missing file leaves an empty path in the set and no local file at all.
            EXPECT_TRUE(set.File(ruolo).isEmpty());
            EXPECT_FALSE(QFile::exists(locale));
        } else {
            EXPECT_EQ(set.File(ruolo), locale);
            EXPECT_EQ(leggi(locale), contenuto(n));
        }
    }

    // The whole set: no error, the five paths.
    scrivi(remoto(QStringLiteral("ddt_ordini_spedizione/") + anaMag), contenuto(5));
    // A trailing slash on the folder gives the same paths as without it.
    ddt.ScaricaSet(kTimbro, cartella + u'/', set);
    EXPECT_EQ(set, TSetSpediz::DaTimbro(cartella, kTimbro));
}

TEST_F(FtpSpeedTest, ReceiptDownloadRefusesUnsafeNamesAndNeedsTheConnection)
{
    TFTPSpeed *ftp = connetti();
    TFTPSpeedCaricoMerce carichi(nullptr, ftp, dataModule.get());
    scrivi(remoto(QStringLiteral("comunicazioni_carichi_merce/carico_001.csv")), contenuto(9));
    const QString cartella = locale.path();

    EXPECT_EQ(carichi.ScaricaFile(QStringLiteral("carico_001.csv"), cartella), cartella + QStringLiteral("/carico_001.csv"));
    EXPECT_EQ(leggi(cartella + QStringLiteral("/carico_001.csv")), contenuto(9));

    // A name that climbs out of the folder, a name inside a subfolder and an empty name. Each is
    // refused with a message that names the file and the folder, followed by a carriage return.
    for (const char *nome : {"../carico_001.csv", "sub/carico_001.csv", ""}) {
        const QString messaggio = MessaggioErrore([&] { carichi.ScaricaFile(QLatin1String(nome), cartella); });
        EXPECT_TRUE(messaggio.startsWith(
            QStringLiteral("Errore durante lo scaricamento del file \"%1\" in \"%2\":\r").arg(QLatin1String(nome), cartella)))
            << messaggio.toStdString();
    }

    // After Disconnetti, a valid name also fails with the same message prefix.
    ftp->Disconnetti();
    const QString chiusa = MessaggioErrore([&] { carichi.ScaricaFile(QStringLiteral("carico_001.csv"), cartella); });
    EXPECT_TRUE(chiusa.startsWith(QStringLiteral("Errore durante lo scaricamento del file \"carico_001.csv\"")))
        << chiusa.toStdString();
}

TEST_F(FtpSpeedTest, HistoryMovesMakeYearAndMonthAndReturnToTheStart)
{
    TFTPSpeed *ftp = connetti();
    TFTPSpeedSpedizDDT ddt(nullptr, ftp, dataModule.get());
    TFTPSpeedCaricoMerce carichi(nullptr, ftp, dataModule.get());
    const auto febbraio = [] { return QDateTime(QDate(2031, 2, 14), QTime(9, 30)); };
    ddt.Orologio = febbraio;
    carichi.Orologio = febbraio;

    // A set by its local paths; an empty path is skipped.
    setRemoto(kTimbro);
    // The local folder does not matter for the history move, only the file names do. The cleared
    // clienti path is skipped, so 4 files move and the clienti file stays in the partner folder.
    TSetSpediz set = TSetSpediz::DaTimbro(QStringLiteral("/tmp/altrove"), kTimbro);
    set.FileClienti.clear();
    ddt.StoricizzaSet(set);
    const QString mese = remoto(QStringLiteral("ddt_ordini_spedizione/storico/2031/02"));
    EXPECT_EQ(elencoCartella(mese).size(), 4);
    EXPECT_EQ(elencoCartella(remoto(QStringLiteral("ddt_ordini_spedizione"))),
              (QStringList{NomeFileSet(TRuoloFileSet::Clienti, kTimbro), QStringLiteral("storico")}));
    // The moved AnaMag file kept its content (place 5).
    EXPECT_EQ(leggi(mese + u'/' + NomeFileSet(TRuoloFileSet::AnaMag, kTimbro)), contenuto(5));
    EXPECT_EQ(ftp->ClientFTP().currentDir(), QString());

    // Two receipts in the same month share its folder.
    for (const char *nome : {"carico_001.csv", "carico_002.csv"}) {
        scrivi(remoto(QStringLiteral("comunicazioni_carichi_merce/") + QLatin1String(nome)), "x");
        carichi.SpostaInStorico(QLatin1String(nome));
    }
    EXPECT_EQ(elencoCartella(remoto(QStringLiteral("comunicazioni_carichi_merce/storico/2031/02"))),
              (QStringList{QStringLiteral("carico_001.csv"), QStringLiteral("carico_002.csv")}));

    // A refused rename: raised after returning to the start, the file stays where it was.
    scrivi(remoto(QStringLiteral("comunicazioni_carichi_merce/carico_003.csv")), "x");
    // The rename into history is refused. The message gives both server paths and the raw reply,
    // the client is back at the start, and the file has not moved.
    server.setRefused({QStringLiteral("RNTO")});
    EXPECT_EQ(MessaggioErrore([&] { carichi.SpostaInStorico(QStringLiteral("carico_003.csv")); }),
              QStringLiteral("Impossibile spostare il file \"comunicazioni_carichi_merce/carico_003.csv\" nella cartella "
                             "\"comunicazioni_carichi_merce/storico/2031/02\" del server FTP: 550 RNTO refused by test server"));
    EXPECT_EQ(ftp->ClientFTP().currentDir(), QString());
    EXPECT_TRUE(QFile::exists(remoto(QStringLiteral("comunicazioni_carichi_merce/carico_003.csv"))));
    server.setRefused({});

    // Without "storico" it is made with year and month.
    QDir(remoto(QStringLiteral("ddt_ordini_spedizione/storico"))).removeRecursively();
    setRemoto(kTimbro);
    EXPECT_TRUE(ddt.StoricizzaSet(TSetSpediz::DaTimbro(QString(), kTimbro)).isEmpty());
    EXPECT_EQ(elencoCartella(mese).size(), 5);

    // A "storico" that cannot be entered nor made: every file of the set fails, each naming the
    // server's folder and reply, and the others are still tried.
    QDir(remoto(QStringLiteral("ddt_ordini_spedizione/storico"))).removeRecursively();
    // "storico" is now a plain file, so it can be neither entered nor made. The first failure line
    // is for the testate file, and there is one line for each of the five files.
    scrivi(remoto(QStringLiteral("ddt_ordini_spedizione/storico")), "un file");
    setRemoto(kTimbro);
    const QString messaggio = MessaggioErrore([&] { ddt.StoricizzaSet(TSetSpediz::DaTimbro(QString(), kTimbro)); });
    EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Errore durante la storicizzazione dei seguenti files:\n- File \"%1\": \n"
                                                    "Impossibile accedere alla cartella \"ddt_ordini_spedizione/storico\" del "
                                                    "server FTP: 550 ")
                                         .arg(NomeFileSet(TRuoloFileSet::Testate, kTimbro))))
        << messaggio.toStdString();
    EXPECT_EQ(messaggio.count(QStringLiteral("\n- File \"")), 5);
    // The five set files are still in place, plus the "storico" file, which makes 6.
    EXPECT_EQ(elencoCartella(remoto(QStringLiteral("ddt_ordini_spedizione"))).size(), 6);  // and "storico"
    EXPECT_EQ(ftp->ClientFTP().currentDir(), QString());
}

TEST_F(FtpSpeedTest, SubDirectoryIsEnteredAfterLoginOrTheConnectionIsClosed)
{
    // The partner folder exists only under the subfolder.
    QDir().mkpath(remoto(QStringLiteral("speed/conto/ddt_ordini_spedizione")));
    parametro("SPEDIZ_FTP_SUBDIR", QStringLiteral("speed/conto"));
    TFTPSpeed *ftp = connetti();
    // After login the client stands in the subfolder, which currentDir reports relative to the
    // login folder.
    EXPECT_EQ(ftp->ClientFTP().currentDir(), QStringLiteral("speed/conto"));
    TFTPSpeedSpedizDDT ddt(nullptr, ftp, dataModule.get());
    const TSetSpediz set = setLocale();
    ddt.CaricaSet(set);
    EXPECT_EQ(leggi(remoto(QStringLiteral("speed/conto/ddt_ordini_spedizione/") + QFileInfo(set.FileTestate).fileName())),
              contenuto(1));
    QStringList elenco;
    ddt.ElencoSet(elenco);
    EXPECT_EQ(elenco, QStringList{kTimbro});
    // After the upload and the listing the client returns to the subfolder, not to the login
    // folder.
    EXPECT_EQ(ftp->ClientFTP().currentDir(), QStringLiteral("speed/conto"));

    // A subfolder that does not exist: Connetti fails with the server's address and its 550 reply,
    // and leaves the object unconnected.
    parametro("SPEDIZ_FTP_SUBDIR", QStringLiteral("manca"));
    TFTPSpeed assente(nullptr, dataModule.get());
    const QString negato = MessaggioErrore([&] { assente.Connetti(); });
    EXPECT_TRUE(negato.startsWith(QStringLiteral("Cartella \"manca\" non accessibile sul server FTP %1:%2: 550 ")
                                      .arg(server.host())
                                      .arg(server.port())))
        << negato.toStdString();
    EXPECT_FALSE(assente.Connesso());
}

// The setting is a path as users write it: slashes around and between folders do not matter.
TEST_F(FtpSpeedTest, SubDirectorySettingIsAPathBelowTheLoginFolder)
{
    QDir().mkpath(remoto(QStringLiteral("sub/ddt_ordini_spedizione")));
    QDir().mkpath(remoto(QStringLiteral("a/b/ddt_ordini_spedizione")));
    // Leading, trailing and doubled slashes and "." segments are dropped. "/" alone means the
    // login folder itself, reported as an empty currentDir.
    const struct {
        const char *testo;
        QString cartella;
    } accettate[] = {
        {"/sub", QStringLiteral("sub")},  {"sub/", QStringLiteral("sub")},   {"/sub/", QStringLiteral("sub")},
        {"a/b", QStringLiteral("a/b")},   {"/a//b/", QStringLiteral("a/b")}, {"./a/./b", QStringLiteral("a/b")},
        {"/", QString()},
    };
    const TSetSpediz set = setLocale();
    for (const auto &c : accettate) {
        SCOPED_TRACE(c.testo);
        parametro("SPEDIZ_FTP_SUBDIR", QLatin1String(c.testo));
        TFTPSpeed ftp(nullptr, dataModule.get());
        ftp.Connetti();
        EXPECT_EQ(ftp.ClientFTP().currentDir(), c.cartella);
        TFTPSpeedSpedizDDT ddt(nullptr, &ftp, dataModule.get());
        ddt.CaricaSet(set);
        const QString caricato = (c.cartella.isEmpty() ? QString() : c.cartella + u'/')
                                 + QStringLiteral("ddt_ordini_spedizione/") + QFileInfo(set.FileTestate).fileName();
        EXPECT_EQ(leggi(remoto(caricato)), contenuto(1));
        // The next upload of the same set would find its names taken.
        for (const QString &percorso : set.Files())
            QFile::remove(remoto(QFileInfo(caricato).path() + u'/' + QFileInfo(percorso).fileName()));
    }

    // Refused before anything is sent: no login, no connection.
    const QString rifiutate[] = {QStringLiteral(".."), QStringLiteral("/sub/../.."), QStringLiteral("a/../b"),
                                 QStringLiteral("sub") + QChar(0x01), QStringLiteral("sub\r\nDELE x")};
    for (const QString &valore : rifiutate) {
        SCOPED_TRACE(valore.toStdString());
        parametro("SPEDIZ_FTP_SUBDIR", valore);
        TFTPSpeed rifiutata(nullptr, dataModule.get());
        EXPECT_EQ(MessaggioErrore([&] { rifiutata.Connetti(); }),
                  QStringLiteral("Sottocartella FTP non valida: \"%1\"").arg(valore));
        EXPECT_FALSE(rifiutata.Connesso());
    }
    // Only the accepted settings ever logged in: the refused ones never reached login.
    EXPECT_EQ(server.log().count(QStringLiteral(" logged in")), int(std::size(accettate)));

}

TEST_F(FtpSpeedTest, FailedLoginAndUnreachableServerGiveClearErrors)
{
    // A wrong password: the message carries the server's 530 reply but not the password text.
    parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(QStringLiteral("sbagliata")));
    TFTPSpeed sbagliata(nullptr, dataModule.get());
    const QString login = MessaggioErrore([&] { sbagliata.Connetti(); });
    EXPECT_TRUE(login.startsWith(QStringLiteral("Accesso rifiutato dal server FTP ")) && login.contains(QStringLiteral(": 530 ")))
        << login.toStdString();
    EXPECT_FALSE(login.contains(QStringLiteral("sbagliata")));
    EXPECT_FALSE(sbagliata.Connesso());

    // No server behind the port: an error, not a wait.
    const int porta = server.port();
    server.stop();
    parametro("SPEDIZ_FTP_SERVER", QStringLiteral("127.0.0.1:%1").arg(porta));
    TFTPSpeed irraggiungibile(nullptr, dataModule.get());
    EXPECT_FALSE(MessaggioErrore([&] { irraggiungibile.Connetti(); }).isEmpty());
    EXPECT_FALSE(irraggiungibile.Connesso());
    // The client has a positive connect timeout, so the attempt ends instead of waiting without
    // limit.
    EXPECT_GT(irraggiungibile.ClientFTP().timeouts().connect.count(), 0);
}

TEST(IndirizzoServerTest, HostAndOptionalPort)
{
    // LeggiIndirizzo trims spaces and defaults the port to 21. Brackets mark an IPv6 host followed
    // by a port. A bare address with several colons is kept whole as the host.
    const struct {
        const char *testo;
        const char *host;
        int porta;
    } casi[] = {
        {"ftp.speedlogistik.example", "ftp.speedlogistik.example", 21},
        {" 10.1.2.3:2121 ", "10.1.2.3", 2121},
        {"[::1]:2121", "::1", 2121},
        {"[::1]", "::1", 21},
        {"fe80::1", "fe80::1", 21},
        {"ftp.example:abc", "ftp.example:abc", 21},  // left whole: the client names it as invalid
    };
    for (const auto &c : casi) {
        const accountftp::TIndirizzoServer a = accountftp::LeggiIndirizzo(QLatin1String(c.testo));
        EXPECT_EQ(a.host, QLatin1String(c.host)) << c.testo;
        EXPECT_EQ(a.porta, c.porta) << c.testo;
    }
}

} // namespace
