// `spediz invia-dhl` run as a program on an installation of its own, with DHL's FTP server on
// 127.0.0.1: the command's wiring of the DHL send (--si, the summary on the terminal, the exit
// codes, the path printed). Where each step of the send stops is tested with the send itself.
#include "net/ftpsecurity.h"
#include "session/segreti.h"
#include "support/chiaveprovvisoria.h"
#include "support/installazione.h"
#include "support/piattaforma_prove.h"
#include "support/programma.h"
#include "support/servers.h"
#include "support/testo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <signal.h>

using testsupport::FtpTestServer;
using testsupport::Schema;
using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

class InvioDHLCli {
public:
    explicit InvioDHLCli(testsupport::FtpServerKind server = testsupport::FtpServerKind::Python,
                         net::FtpProtocol protocollo = net::FtpProtocol::Ftp)
        : m_protocollo(protocollo)
    {
        chiaveProvvisoria.usa(cartelle.file(q("spediz.key")));
        if (protocollo == net::FtpProtocol::Sftp) {
            EXPECT_TRUE(sftp.start());
            EXPECT_TRUE(sftp.writeKnownHosts(cartelle.file(q("spediz_known_hosts"))));
        } else {
            testsupport::FtpServerOptions opzioni;
            opzioni.server = server;
            opzioni.tls = protocollo == net::FtpProtocol::Ftps     ? testsupport::FtpTls::Implicit
                          : protocollo == net::FtpProtocol::FtpTls ? testsupport::FtpTls::Explicit
                                                                   : testsupport::FtpTls::None;
            EXPECT_TRUE(ftp.start(opzioni));
        }
        for (const QString &cartella : {radice() + q("/wla"), radice() + q("/wla/build"), radice() + q("/wla/work")}) {
            QDir().mkpath(cartella);
            QFile::setPermissions(cartella, QFileDevice::Permissions(0x7777)); // the SFTP user's too
        }
        QDir().mkpath(storico());
        const std::pair<const char *, QString> impostazioni[] = {
            {"DHL_TRASPORTATORE", q("2")},
            {"DHL_ACCOUNT_NUMBER", q("960123456")},
            {"DHL_NOME_MITTENTE", q("Confezioni Bellavista")},
            {"DHL_INDIRIZZO1_MITTENTE", q("Via Emilia 1")},
            {"DHL_CITTA_MITTENTE", q("Carpi")},
            {"DHL_CAP_MITTENTE", q("41012")},
            {"DHL_DIR_STO_FILE", storico()},
        };
        for (const auto &[nome, valore] : impostazioni)
            inst.scriviParametro(QLatin1String(nome), valore);
        const bool ssh = protocollo == net::FtpProtocol::Sftp;
        inst.scriviParametro(q("DHL_FTP_SERVER"), QStringLiteral("127.0.0.1:%1").arg(ssh ? sftp.port() : ftp.port()));
        inst.scriviParametro(q("DHL_FTP_USER"), ssh ? sftp.user() : ftp.user());
        inst.scriviParametro(q("DHL_FTP_PASSWORD"), segreti::cifra(ssh ? sftp.password() : ftp.password()));
        if (protocollo != net::FtpProtocol::Ftp)
            inst.scriviParametro(q("DHL_FTP_PROTOCOLLO"), net::protocolText(protocollo));
        if (protocollo == net::FtpProtocol::FtpTls || protocollo == net::FtpProtocol::Ftps)
            inst.scriviParametro(q("DHL_FTP_CERTIFICATO"), ftp.certificate().fingerprint);
        inst.execCompany(q("INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CITTA, CAP, CODICEPAESE) "
                           "VALUES ('C1', 'Rossi Moda', 'Via Roma 12', 'Torino', '10100', 'IT')"));
        inst.execCompany(q("INSERT INTO TIPICARTONI (CODICE, PESO, LUNGHEZZA, ALTEZZA, PROFONDITA) "
                           "VALUES ('S40', 4.5, 40, 20, 30)"));
    }

    void documento(int id, const char *prodotto, bool collo)
    {
        inst.execCompany(QStringLiteral("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, VETTORE) "
                                        "VALUES (%1, 'DDT', '2026-12-0%1', '%1', 'C1', 2)")
                             .arg(id));
        inst.execCompany(QStringLiteral("INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, CODICEPRODOTTODHL, DESCRIZIONE) "
                                        "VALUES (%1, 'DDT', %1, '%2', 'Abiti')")
                             .arg(id)
                             .arg(q(prodotto)));
        if (collo)
            inst.execCompany(QStringLiteral("INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) "
                                            "VALUES (%1, 'P%1', 'S40', 'DDT', %1)")
                                 .arg(id));
    }

    // `spediz invia-dhl`, or with `invia` false the command the arguments name.
    Esito spediz(QStringList argomenti, bool invia = true)
    {
        if (invia)
            argomenti.prepend(q("invia-dhl"));
        argomenti << q("--utente") << QString::number(TestInstallation::kUtente);
        return testsupport::EseguiSpediz(argomenti);
    }

    QString storico() const { return cartelle.file(q("dhl")); }
    QString radice() const { return m_protocollo == net::FtpProtocol::Sftp ? sftp.root() : ftp.root(); }
    QStringList work() const { return QDir(radice() + q("/wla/work")).entryList(QDir::Files); }
    QStringList build() const { return QDir(radice() + q("/wla/build")).entryList(QDir::Files); }
    QString inviati() { return inst.queryCompany(q("SELECT COUNT(*) FROM DDT WHERE STATUS_SPEDIZ='INVIATO_A_DHL'")); }

    TestInstallation inst{Schema::Company};
    testsupport::TestFolder cartelle;
    FtpTestServer ftp;
    testsupport::SftpTestServer sftp;

private:
    net::FtpProtocol m_protocollo;
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

// The paths of the DHL send on each FTP server: the Python test server and pure-ftpd.
class InvioDHLSuOgniServer : public ::testing::TestWithParam<testsupport::FtpServerKind> {};

INSTANTIATE_TEST_SUITE_P(Server, InvioDHLSuOgniServer,
                         ::testing::Values(testsupport::FtpServerKind::Python, testsupport::FtpServerKind::PureFtpd),
                         [](const auto &info) { return std::string(testsupport::ftpServerName(info.param)); });

TEST_P(InvioDHLSuOgniServer, SummaryConfirmationAndExitCodes)
{
    const struct {
        const char *caso;
        std::function<void(InvioDHLCli &)> prepara;
        QStringList argomenti;
        int codice;
        QStringList messaggi;  // on standard error, in this order
        bool inviato;
    } casi[] = {
        {"senza --si", [](InvioDHLCli &i) { i.documento(1, "ECX", true); }, {}, 4,
         {q("Domanda senza risposta (No): Avviare la verifica di 1 DDT per la spedizione?"),
          q("spediz invia-dhl: spedizione non confermata (--si per confermare)")},
         false},
        {"avvisi con --si",
         [](InvioDHLCli &i) {
             i.documento(1, "ECX", true);
             i.documento(2, "DOX", false);
         },
         {q("--si")}, 0,
         {q("Avviare la verifica di 2 DDT per la spedizione? Si (--si)"), q("Esito verifica\n  AVVISI\n  \n"),
          q("  Doc. DDT n° 2 del 02/12/2026 - Nessun collo collegato\n  \n  Effettuare lo stesso la spedizione?\nSi (--si)"),
          q("Spedizione effettuata")},
         true},
        {"segnalazioni bloccanti",
         [](InvioDHLCli &i) {
             i.documento(1, "ECX", true);
             i.documento(2, "NO", true);
         },
         {q("--si")}, 1,
         {q("  SEGNALAZIONI BLOCCANTI\n"), q("  Doc. DDT n° 2 del 02/12/2026 - Prodotto DHL mancante\n"),
          q("  Impossibile procedere con la spedizione\n"), q("spediz invia-dhl: segnalazioni bloccanti, nessun file inviato")},
         false},
        {"nessun DDT", [](InvioDHLCli &) {}, {q("--si")}, 3, {q("Nessun DDT individuato dall'interrogazione")}, false},
        // The dry run lists the two documents on standard output and sends nothing.
        {"elenco",
         [](InvioDHLCli &i) {
             i.documento(1, "ECX", true);
             i.documento(2, "NO", true);
         },
         {q("--elenco")}, 0, {}, false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        InvioDHLCli i(GetParam());
        c.prepara(i);
        const Esito e = i.spediz(c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.errori.toStdString();
        qsizetype da = 0;
        for (const QString &m : c.messaggi) {
            const qsizetype dove = e.errori.indexOf(m, da);
            EXPECT_GE(dove, 0) << m.toStdString() << "\n--- in ---\n" << e.errori.toStdString();
            if (dove >= 0)
                da = dove + m.size();
        }
        // The hand-overs sent or stopped by the checks are in the journal, with what was said.
        const QString registro = i.inst.queryCompany(q("SELECT LIST(ESITO) FROM SPEDIZ_REGISTRO"));
        if (c.inviato)
            EXPECT_EQ(registro, q("riuscito"));
        else if (c.codice == 1) {
            EXPECT_EQ(i.inst.queryCompany(q("SELECT ESITO || ' ' || DOCUMENTI FROM SPEDIZ_REGISTRO")), q("fallito 2"));
            const QString messaggio = i.inst.queryCompany(q("SELECT MESSAGGIO FROM SPEDIZ_REGISTRO"));
            EXPECT_TRUE(messaggio.contains(q("Esito verifica\nSEGNALAZIONI BLOCCANTI\n")) && messaggio.contains(q("Prodotto DHL mancante")))
                << messaggio.toStdString();
        } else
            EXPECT_TRUE(registro.isEmpty()) << registro.toStdString();
        if (c.inviato) {
            ASSERT_EQ(i.work().size(), 1);
            // The archived copy's path, on standard output.
            EXPECT_EQ(e.uscita.trimmed(), i.storico() + q("/Spedizioni/Inviati/") + i.work()[0]);
            EXPECT_EQ(i.inviati(), q("2"));
        } else {
            EXPECT_TRUE(i.work().isEmpty());
            EXPECT_EQ(i.inviati(), q("0"));
            if (c.argomenti.contains(q("--elenco")))
                EXPECT_EQ(e.uscita.count(u'\n'), 3) << e.uscita.toStdString();
            else
                EXPECT_TRUE(e.uscita.isEmpty()) << e.uscita.toStdString();
        }
    }
}

// The hand-over into wla/work stopped while DHL's server holds the rename's reply (the rename
// carried out, or the file still in wla/build), by kill -9 or by a stop: after a second send DHL
// has the file once, wla/build is empty and both documents are marked, the file DHL has is in
// Inviati and nothing stays in Esportazione. A second send that finds the first one delivered
// marks its documents, drops its own file, written by the verification before the server could
// be asked, and ends as a send does (exit 0).
TEST(InvioDHLCli, AKillOrAStopDuringTheHandOverNeverHandsDhlTheFileTwice)
{
    const struct {
        const char *caso;
        QString risposta;
        testsupport::TSegnale segnale;
        int codice;  // of the first send, when it ends by itself
        int codiceSeconda;
    } casi[] = {
        {"kill -9, file in wla/work", q("RNTO:wla/work"), testsupport::SegnaleUccisione, -1, 0},
        {"SIGTERM, file in wla/work", q("RNTO:wla/work"), testsupport::SegnaleTermine, 130, 3},
        {"kill -9, file in wla/build", q("RNFR:wla/build"), testsupport::SegnaleUccisione, -1, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        InvioDHLCli i;
        i.documento(1, "ECX", true);
        i.documento(2, "ECX", true);
        i.ftp.setDropReply({c.risposta});
        QProcess p;
        p.start(testsupport::ProgrammaSpediz(),
                {q("invia-dhl"), q("--si"), q("--utente"), QString::number(TestInstallation::kUtente)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return i.ftp.log().contains(q("(reply dropped)")); }, 120000))
            << p.readAllStandardError().toStdString();
        testsupport::InviaSegnale(p.processId(), c.segnale);
        ASSERT_TRUE(p.waitForFinished(120000)) << "spediz did not end";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (c.codice >= 0)
            EXPECT_EQ(p.exitCode(), c.codice) << err.toStdString();
        i.ftp.setDropReply({});

        const Esito seconda = i.spediz({q("--si")});
        EXPECT_EQ(seconda.codice, c.codiceSeconda) << seconda.errori.toStdString();
        EXPECT_EQ(i.work().size(), 1) << i.work().join(u' ').toStdString();
        EXPECT_TRUE(QDir(i.ftp.root() + q("/wla/build")).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(QDir(i.storico() + q("/Spedizioni/Inviati")).entryList(QDir::Files), i.work());
        EXPECT_TRUE(QDir(i.storico() + q("/Spedizioni/Esportazione")).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(i.inviati(), q("2"));
        EXPECT_EQ(i.inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_INVII")), q("0"));
        // The journal holds the hand-over once, with both documents, whichever process found it.
        EXPECT_EQ(i.inst.queryCompany(q("SELECT LIST(TIMBRO || ' ' || DOCUMENTI) FROM SPEDIZ_REGISTRO "
                                        "WHERE TIPO='invio-dhl' AND ESITO='riuscito'")),
                  i.work().value(0) + q(" 2"));
    }
}

// Two hand-overs at the same moment, each of its own documents: as two workstations (each its
// own storage folder, relative to its working folder) and as one, with the real clock and with a
// clock that gives both the same millisecond throughout. DHL gets two files under names of their
// own, each the one its run archived, and every document is marked once.
TEST(InvioDHLCli, TwoHandOversAtTheSameMomentEachDeliverTheirOwnFile)
{
    const QString libreria = q("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    ASSERT_TRUE(QFileInfo::exists(libreria)) << "libfaketime missing (scripts/setup installs it)";
    for (const bool duePostazioni : {true, false}) {
        for (const bool stessoOrologio : {false, true}) {
            SCOPED_TRACE(std::string(duePostazioni ? "two workstations" : "one workstation")
                         + (stessoOrologio ? ", the same millisecond" : ", the real clock"));
            InvioDHLCli i;
            for (int id = 1; id <= 4; ++id)
                i.documento(id, "ECX", true);
            i.inst.scriviParametro(q("DHL_FTP_PASSIVO"), q("1"));  // see the SpeedLogistik twin of this test
            if (duePostazioni)
                i.inst.scriviParametro(q("DHL_DIR_STO_FILE"), q("dhl"));
            const QStringList parti[2] = {{q("--al"), q("02/12/2026")}, {q("--dal"), q("03/12/2026")}};
            QProcess processi[2];
            QStringList storici;
            for (int n = 0; n < 2; ++n) {
                const QString cartella = i.cartelle.file(QStringLiteral("postazione%1").arg(n));
                QDir().mkpath(cartella + q("/dhl"));
                storici << (duePostazioni ? cartella + q("/dhl") : i.storico());
                QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
                if (stessoOrologio) {
                    ambiente.insert(q("LD_PRELOAD"), libreria);
                    ambiente.insert(q("FAKETIME"), q("2027-01-05 10:00:00"));  // stands still
                    ambiente.insert(q("FAKETIME_DONT_FAKE_MONOTONIC"), q("1"));
                }
                processi[n].setProcessEnvironment(ambiente);
                processi[n].setWorkingDirectory(cartella);
                processi[n].setProgram(testsupport::ProgrammaSpediz());
                processi[n].setArguments(QStringList{q("invia-dhl"), q("--si"), q("--utente"),
                                                     QString::number(TestInstallation::kUtente)}
                                         + parti[n]);
            }
            for (QProcess &p : processi)
                p.start();
            QStringList archiviati;
            for (QProcess &p : processi) {
                ASSERT_TRUE(p.waitForFinished(180000)) << "spediz did not end";
                const QString err = QString::fromLocal8Bit(p.readAllStandardError());
                EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
                archiviati << QDir(p.workingDirectory()).absoluteFilePath(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed());
            }
            const QStringList work = i.work();
            ASSERT_EQ(work.size(), 2) << work.join(u' ').toStdString();
            for (const QString &percorso : archiviati) {
                EXPECT_TRUE(work.contains(QFileInfo(percorso).fileName())) << percorso.toStdString();
                QFile locale(percorso), remoto(i.ftp.root() + q("/wla/work/") + QFileInfo(percorso).fileName());
                ASSERT_TRUE(locale.open(QIODevice::ReadOnly) && remoto.open(QIODevice::ReadOnly)) << percorso.toStdString();
                EXPECT_EQ(locale.readAll(), remoto.readAll());
            }
            for (const QString &storico : storici)
                EXPECT_TRUE(QDir(storico + q("/Spedizioni/Esportazione")).entryList(QDir::Files).isEmpty());
            EXPECT_TRUE(QDir(i.ftp.root() + q("/wla/build")).entryList(QDir::Files).isEmpty());
            EXPECT_EQ(i.inviati(), q("4"));
            EXPECT_EQ(i.inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO WHERE ESITO='riuscito' AND DOCUMENTI=2")), q("2"));
        }
    }
}

// A file the server refuses is in the journal with the server's words and the documents it
// would have handed over; the send that follows is there with its file.
TEST(InvioDHLCli, TheJournalKeepsAFailedHandOverAndTheOneThatFollows)
{
    InvioDHLCli i;
    i.documento(1, "ECX", true);
    i.ftp.setRefused({q("STOR")});
    const Esito fallito = i.spediz({q("--si")});
    ASSERT_EQ(fallito.codice, 1) << fallito.errori.toStdString();
    i.ftp.setRefused({});
    const Esito riuscito = i.spediz({q("--si")});
    ASSERT_EQ(riuscito.codice, 0) << riuscito.errori.toStdString();

    const Esito r = i.spediz({q("registro")}, false);
    ASSERT_EQ(r.codice, 0) << r.errori.toStdString();
    const QStringList voci = r.uscita.split(q("\n\n"));
    ASSERT_EQ(voci.size(), 2) << r.uscita.toStdString();
    const QString documento = q("  DDT (1): ") + i.inst.queryCompany(q("SELECT MIN(ID) FROM DDT WHERE VETTORE=2"));
    EXPECT_TRUE(voci[0].contains(q("  invio-dhl  fallito  utente"))) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(q("  | Impossibile inviare il file:"))) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(documento)) << voci[0].toStdString();
    EXPECT_TRUE(voci[1].contains(q("  invio-dhl  riuscito  utente"))) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(q("  Timbro: ") + i.work().value(0))) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(documento)) << voci[1].toStdString();
}

} // namespace

namespace {

// A DHL send refused before anything is written (a setting missing, the FTP server not
// answering) is in the journal as failed, with what the user was told and the documents it was
// to send; a run that found nothing to send is not.
TEST(InvioDHLCli, EveryFailedRunIsInTheJournal)
{
    const struct {
        const char *caso;
        std::function<void(InvioDHLCli &)> prepara;
        int codice;
        QString messaggio;  // empty: no record
    } casi[] = {
        {"sender's data missing", [](InvioDHLCli &i) { i.inst.execCompany(q("DELETE FROM TABX WHERE NOME='DHL_CITTA_MITTENTE'")); }, 1,
         q("Configurazione dati richiesti da DHL incompleta:")},
        {"FTP user missing", [](InvioDHLCli &i) { i.inst.execCompany(q("DELETE FROM TABX WHERE NOME='DHL_FTP_USER'")); }, 1,
         q("Configurazione connessione FTP incompleta:")},
        {"FTP server down", [](InvioDHLCli &i) { i.ftp.stop(); }, 1, q("Impossibile stabilire la connessione:")},
        {"nothing to send", [](InvioDHLCli &) {}, 3, QString()},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        InvioDHLCli i;
        if (!c.messaggio.isEmpty())
            i.documento(1, "ECX", true);
        c.prepara(i);
        const Esito e = i.spediz({q("--si")});
        EXPECT_EQ(e.codice, c.codice) << e.errori.toStdString();
        const QString record = i.inst.queryCompany(q("SELECT LIST(TIPO || '|' || ESITO || '|' || DOCUMENTI || '|' || MESSAGGIO) "
                                                     "FROM SPEDIZ_REGISTRO"));
        if (c.messaggio.isEmpty()) {
            EXPECT_TRUE(record.isEmpty()) << record.toStdString();
            continue;
        }
        EXPECT_TRUE(record.startsWith(q("invio-dhl|fallito|1|") + c.messaggio)) << record.toStdString();
        EXPECT_TRUE(e.errori.contains(c.messaggio)) << e.errori.toStdString();
    }
}

} // namespace

namespace {

// The dry run marks the documents that the real send refuses for blocking findings, with the
// finding, and still writes nothing: no file, no session, no claim.
TEST(InvioDHLCli, TheDryRunMarksTheDocumentsTheSendWouldStop)
{
    InvioDHLCli i;
    i.documento(1, "ECX", true);
    i.documento(2, "NO", true);
    i.ftp.stop();
    const Esito e = i.spediz({q("--elenco")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(e.uscita, q("ID\tLINEA\tNUMERO\tDATA\tCLIENTE\tINVIO\tVERIFICA\n"
                       "1\tDDT\t1\t01/12/2026\tC1\t\t\n"
                       "2\tDDT\t2\t02/12/2026\tC1\t\tBLOCCATO: Prodotto DHL mancante\n"));
    EXPECT_EQ(i.inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE")), q("0"));
    EXPECT_EQ(i.inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO")), q("0"));
    EXPECT_TRUE(QDir(i.storico()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The real send stops on document 2 for the same finding.
    const Esito invio = i.spediz({q("--si")});
    EXPECT_EQ(invio.codice, 1);
    EXPECT_TRUE(invio.errori.contains(q("Doc. DDT n° 2 del 02/12/2026 - Prodotto DHL mancante"))) << invio.errori.toStdString();
}

} // namespace

// The hand-over over each protected kind: the file reaches wla/work through wla/build, once. Over
// SFTP a first send is killed right after its rename into wla/work: the next one finds it
// delivered, marks its documents and hands nothing over twice.
class InvioDHLProtetto : public ::testing::TestWithParam<net::FtpProtocol> {};

INSTANTIATE_TEST_SUITE_P(Protocollo, InvioDHLProtetto,
                         ::testing::Values(net::FtpProtocol::FtpTls, net::FtpProtocol::Ftps, net::FtpProtocol::Sftp),
                         [](const auto &info) { return net::protocolText(info.param).toStdString(); });

TEST_P(InvioDHLProtetto, TheFileReachesWorkOnceEvenWhenTheSendIsKilledAfterItsRename)
{
    InvioDHLCli i(testsupport::FtpServerKind::Python, GetParam());
    i.documento(1, "ECX", true);
    i.documento(2, "ECX", true);
    if (GetParam() == net::FtpProtocol::Sftp) {
        QProcess p;
        p.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"),
                {q("invia-dhl"), q("--si"), q("--utente"), QString::number(TestInstallation::kUtente)});
        ASSERT_TRUE(p.waitForStarted());
        QDeadlineTimer limite(120000);
        while (i.work().isEmpty() && !limite.hasExpired() && ::kill(pid_t(p.processId()), 0) == 0)
            QThread::usleep(100);
        ASSERT_EQ(i.work().size(), 1) << p.readAllStandardError().toStdString();
        ASSERT_GT(p.processId(), 0);
        testsupport::InviaSegnale(p.processId(), testsupport::SegnaleUccisione);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the send ended before the kill";
    }
    const Esito e = i.spediz({q("--si")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    if (GetParam() == net::FtpProtocol::Sftp)
        EXPECT_TRUE(e.errori.contains(q("rimasto in sospeso: risulta consegnato, 2 DDT segnati"))) << e.errori.toStdString();
    EXPECT_EQ(i.work().size(), 1) << i.work().join(u' ').toStdString();
    EXPECT_TRUE(i.build().isEmpty()) << i.build().join(u' ').toStdString();
    EXPECT_EQ(i.inviati(), q("2"));
    EXPECT_EQ(i.inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO WHERE ESITO='riuscito'")), q("1"));
}
