// `spediz invia-speed` and `spediz elenca-carichi` run as programs on a demo installation, with
// the partner's FTP and SMTP test servers on 127.0.0.1.
#include "db/database.h"
#include "session/segreti.h"
#include "support/chiaveprovvisoria.h"
#include "support/posta.h"
#include "support/installazione.h"
#include "support/piattaforma_prove.h"
#include "support/programma.h"
#include "support/servers.h"
#include "net/ftpsecurity.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <optional>

using testsupport::FtpTestServer;
using testsupport::SmtpTestServer;
using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
}

class InvioCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chiaveProvvisoria.usa(cartelle.file(QStringLiteral("spediz.key")));
        QDir().mkpath(storico());
        configura();
        QDir().mkpath(remoto());
        QDir().mkpath(radiceServer() + QStringLiteral("/comunicazioni_carichi_merce"));
        // The SFTP account is a user of its own: the folders the test makes are its to fill.
        for (const QString &cartella : {remoto(), radiceServer() + QStringLiteral("/comunicazioni_carichi_merce")})
            QFile::setPermissions(cartella, tuttiIPermessi);
        daInviare = contaDDT(QString());
        ASSERT_GT(daInviare, 0);
    }

    // The partner's FTP server of the test.
    virtual testsupport::FtpServerKind tipoServer() const { return testsupport::FtpServerKind::Python; }
    // The protocol of the partner's account (the Python server speaks the TLS kinds).
    virtual net::FtpProtocol protocollo() const { return net::FtpProtocol::Ftp; }
    // The folder the partner's server serves.
    QString radiceServer() const { return protocollo() == net::FtpProtocol::Sftp ? sftp.root() : ftp.root(); }

    // Every parameter of a send with FTP and mail, pointing at the two servers (started again
    // when a case stopped them).
    void configura()
    {
        const net::FtpProtocol kind = protocollo();
        if (kind == net::FtpProtocol::Sftp) {
            if (!sftp.isRunning()) {
                ASSERT_TRUE(sftp.start());
                // The workstation knows the partner's host key (beside its key file).
                ASSERT_TRUE(sftp.writeKnownHosts(cartelle.file(QStringLiteral("spediz_known_hosts"))));
            }
        } else if (!ftp.isRunning()) {
            testsupport::FtpServerOptions opzioni;
            opzioni.server = tipoServer();
            opzioni.tls = kind == net::FtpProtocol::Ftps     ? testsupport::FtpTls::Implicit
                          : kind == net::FtpProtocol::FtpTls ? testsupport::FtpTls::Explicit
                                                             : testsupport::FtpTls::None;
            ASSERT_TRUE(ftp.start(opzioni));
        }
        if (!smtp.isRunning()) {
            ASSERT_TRUE(smtp.start());
        }
        parametro("SPEDIZ_TRASPORTATORE", QStringLiteral("1"));
        parametro("SPEDIZ_DIR_STO_FILE", storico());
        parametro("SPEDIZ_NOME_DEPOSITANTE", QStringLiteral("BELLAVISTA"));
        parametro("SPEDIZ_UTILIZZO_FTP", QStringLiteral("1"));
        if (kind == net::FtpProtocol::Sftp) {
            parametro("SPEDIZ_FTP_SERVER", QStringLiteral("%1:%2").arg(sftp.host()).arg(sftp.port()));
            parametro("SPEDIZ_FTP_USER", sftp.user());
            parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(sftp.password()));
        } else {
            parametro("SPEDIZ_FTP_SERVER", QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
            parametro("SPEDIZ_FTP_USER", ftp.user());
            parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(ftp.password()));
        }
        if (kind != net::FtpProtocol::Ftp)
            parametro("SPEDIZ_FTP_PROTOCOLLO", net::protocolText(kind));
        // The test server's certificate is self-signed: trusted by its pinned fingerprint.
        if (kind == net::FtpProtocol::FtpTls || kind == net::FtpProtocol::Ftps)
            parametro("SPEDIZ_FTP_CERTIFICATO", ftp.certificate().fingerprint);
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_USER", smtp.user());
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(smtp.password()));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", smtp.host());
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QString::number(smtp.port()));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", QStringLiteral("spedizioni@bellavista.example"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", QStringLiteral("logistica@speed.example"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", QStringLiteral("Nuovo set DDT"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", QStringLiteral("Buongiorno,\r\nin allegato il nuovo set."), "MEMO");
    }

    // One TABX row, written as the settings window writes it (bound values, committed).
    void parametro(const char *nome, const QString &valore, const char *colonna = "TESTO")
    {
        db::Database database;
        database.open(inst.companyDb());
        db::Transaction t(database);
        db::Statement(t, QStringLiteral("DELETE FROM TABX WHERE NOME=:NOME")).bind("NOME", QString::fromLatin1(nome)).execute();
        db::Statement(t, QStringLiteral("INSERT INTO TABX (CODICE, NOME, %1) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :VALORE)")
                             .arg(QLatin1String(colonna)))
            .bind("NOME", QString::fromLatin1(nome))
            .bind("VALORE", valore)
            .execute();
        t.commit();
    }

    // SpeedLogistik documents with the given status (empty: not sent).
    int contaDDT(const QString &status)
    {
        return inst
            .queryCompany(QStringLiteral("SELECT COUNT(*) FROM DDT WHERE VETTORE=1 AND COALESCE(STATUS_SPEDIZ,'')='%1'")
                              .arg(status))
            .toInt();
    }

    Esito spediz(QStringList argomenti)
    {
        argomenti << QStringLiteral("--utente") << QString::number(TestInstallation::kUtente);
        return testsupport::EseguiSpediz(argomenti);
    }

    QString remoto() const { return radiceServer() + QStringLiteral("/ddt_ordini_spedizione"); }
    QString storico() const { return cartelle.file(QStringLiteral("storico")); }
    QStringList esportati() const
    {
        QStringList files;
        for (const QFileInfo &f : QDir(storico()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QFileInfo &m : QDir(f.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                files += QDir(m.filePath()).entryList(QDir::Files);
        return files;
    }

    TestInstallation inst;
    testsupport::TestFolder cartelle;
    FtpTestServer ftp;
    testsupport::SftpTestServer sftp;
    SmtpTestServer smtp;
    int daInviare = 0;

    // After a send stopped at a rename and a second send: the partner has exactly one whole set,
    // no temporary name, every document in it once and marked, one delivery in the journal and
    // one notice.
    static constexpr QFileDevice::Permissions tuttiIPermessi{0x7777};
    // A send stopped by kill -9 or a signal while the server holds back the reply to a rename,
    // then a second send (see verificaUnSoloSetIntero).
    void uccisioneDuranteLeRinomine();
    void verificaUnSoloSetIntero(const QString &idIniziali, int giaInviati, const Esito &seconda, int mailPrima);

private:
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

// The paths of the send on each FTP server: the Python test server and pure-ftpd.
class InvioSuOgniServer : public InvioCliTest, public ::testing::WithParamInterface<testsupport::FtpServerKind> {
protected:
    testsupport::FtpServerKind tipoServer() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Server, InvioSuOgniServer,
                         ::testing::Values(testsupport::FtpServerKind::Python, testsupport::FtpServerKind::PureFtpd),
                         [](const auto &info) { return std::string(testsupport::ftpServerName(info.param)); });

TEST_P(InvioSuOgniServer, SendExportsUploadsMailsAndMarksTheDocumentsInviato)
{
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    // With the trace of the servers' dialogue and of the database's steps.
    const Esito e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--traccia")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    for (const char *passo : {"> USER ", "> PASS ****", "< 230", "> STOR ", "> RNTO ", "> MAIL FROM:", "> AUTH ",
                              "< 235", "preparazione: SELECT", "commit"})
        EXPECT_TRUE(e.errori.contains(QLatin1String(passo))) << passo << "\n" << e.errori.toStdString();
    for (const QString &password : {ftp.password(), smtp.password()}) {
        const QByteArray utf8 = password.toUtf8();
        for (const QByteArray &forma : {utf8, utf8.toBase64(), ("\0" + smtp.user().toUtf8() + '\0' + utf8).toBase64()})
            EXPECT_FALSE(e.errori.contains(QString::fromLatin1(forma))) << forma.constData();
    }
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Avviare l'export di %1 DDT? Si").arg(daInviare))) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Spedizione effettuata")));

    // The five files of the export, on the server under their own names and nothing else.
    const QStringList percorsi = e.uscita.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(percorsi.size(), 5) << e.uscita.toStdString();
    QStringList nomi;
    for (const QString &percorso : percorsi) {
        nomi << QFileInfo(percorso).fileName();
        EXPECT_EQ(leggi(remoto() + u'/' + nomi.last()), leggi(percorso)) << percorso.toStdString();
    }
    EXPECT_TRUE(nomi[0].startsWith(QStringLiteral("SPEDIZ_DDT_TEST_")));
    QStringList ordinati = nomi;
    ordinati.sort();
    EXPECT_EQ(QDir(remoto()).entryList(QDir::Files, QDir::Name), ordinati);

    // The notice with the same five files.
    ASSERT_TRUE(smtp.waitForMessages(1));
    const auto allegati = testsupport::allegati(smtp.messages().value(0).raw);
    ASSERT_EQ(allegati.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(allegati[i].first, nomi[i]);
        EXPECT_TRUE(allegati[i].second == leggi(percorsi[i])) << nomi[i].toStdString();
    }

    EXPECT_EQ(contaDDT(QString()), 0);
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
}

// The command's own wiring of the send: the confirmation from --si, the connection it makes where
// the desk's band would, and its exit codes. Where each step of the send stops is tested with
// the send itself.
TEST_P(InvioSuOgniServer, ConfirmationConnectionAndExitCodes)
{
    const struct {
        const char *caso;
        std::function<void()> prepara;
        QStringList argomenti;  // after "invia-speed"
        int codice;
        QStringList messaggi;
    } casi[] = {
        {"no --si", [] {}, {}, 4,
         {QStringLiteral("Domanda senza risposta (No): Avviare l'export di %1 DDT?").arg(daInviare),
          QStringLiteral("spedizione non confermata (--si per confermare)")}},
        {"no document", [] {}, {QStringLiteral("--linea"), QStringLiteral("NESSUNA"), QStringLiteral("--si")}, 3,
         {QStringLiteral("Nessun DDT individuato dall'interrogazione")}},
        {"FTP server down", [&] { ftp.stop(); }, {QStringLiteral("--si")}, 1,
         {QStringLiteral("Errore: Impossibile stabilire la connsessione FTP:\n")}},
        {"bad date", [] {}, {QStringLiteral("--dal"), QStringLiteral("31/02/2026"), QStringLiteral("--si")}, 2,
         {QStringLiteral("Data inizio non valida")}},
        {"unknown option", [] {}, {QStringLiteral("--vettore"), QStringLiteral("2")}, 2,
         {QStringLiteral("spediz invia-speed: opzione sconosciuta: --vettore")}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        configura();
        c.prepara();
        const Esito e = spediz(QStringList{QStringLiteral("invia-speed")} + c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.errori.toStdString();
        for (const QString &m : c.messaggi)
            EXPECT_TRUE(e.errori.contains(m)) << "missing: " << m.toStdString() << "\nstderr: " << e.errori.toStdString();
        // A failed connection is said once, not followed by "the connection is not active".
        EXPECT_FALSE(e.errori.contains(QStringLiteral("E' attiva l'opzione di caricamento FTP"))) << e.errori.toStdString();
        EXPECT_TRUE(esportati().isEmpty());
        EXPECT_TRUE(QDir(remoto()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(contaDDT(QString()), daInviare);
    }
}

// A stop from outside (a scheduler's SIGTERM, Ctrl+C) while the upload waits on a silent server:
// the command ends with its own code and message, the documents stay as they were and the
// server holds nothing of the send.
// The dry run: the documents the send would take, read without writing, claiming or connecting
// (both servers are down), with the send's refusals and exit statuses.
TEST_F(InvioCliTest, ElencoListsWhatTheSendWouldTakeAndTouchesNothing)
{
    ftp.stop();
    smtp.stop();
    const QString sessioni = inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE"));
    Esito e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--elenco")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    const QStringList righe = e.uscita.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(righe.size(), 1 + daInviare) << e.uscita.toStdString();
    EXPECT_EQ(righe[0], QStringLiteral("ID\tLINEA\tNUMERO\tDATA\tCLIENTE\tINVIO"));
    const QString primo = inst.queryCompany(
        QStringLiteral("SELECT FIRST 1 ID || ASCII_CHAR(9) || LINEA || ASCII_CHAR(9) || NDOCUMENTO FROM DDT "
                       "WHERE VETTORE=1 AND STATUS_SPEDIZ IS NULL ORDER BY ID"));
    EXPECT_TRUE(righe[1].startsWith(primo + u'\t')) << righe[1].toStdString();
    EXPECT_EQ(contaDDT(QString()), daInviare);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE")), sessioni);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'SPEDIZ_INVII'")),
              QStringLiteral("0"));
    EXPECT_TRUE(esportati().isEmpty());

    e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--elenco"), QStringLiteral("--linea"), QStringLiteral("NESSUNA")});
    EXPECT_EQ(e.codice, 3);
    e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--elenco"), QStringLiteral("--status"), QStringLiteral("0")});
    EXPECT_EQ(e.codice, 1);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Spedizione non consentita con il filtro Status"))) << e.errori.toStdString();
}

// The documents a send not closed yet holds are listed marked with that send: while it runs (its
// upload held by the server) and after it was killed, not settled yet. The others are not.
TEST_F(InvioCliTest, ElencoMarksTheDocumentsASendNotClosedYetHolds)
{
    // The send takes the documents of the first one's day only.
    const QString giorno = inst.queryCompany(
        QStringLiteral("SELECT FIRST 1 LPAD(EXTRACT(DAY FROM DATADOCUMENTO), 2, '0') || '/' || "
                       "LPAD(EXTRACT(MONTH FROM DATADOCUMENTO), 2, '0') || '/' || EXTRACT(YEAR FROM DATADOCUMENTO) "
                       "FROM DDT WHERE VETTORE=1 AND STATUS_SPEDIZ IS NULL ORDER BY ID"));
    const QStringList presi = inst.queryCompany(
        QStringLiteral("SELECT LIST(ID, ',') FROM DDT WHERE VETTORE=1 AND STATUS_SPEDIZ IS NULL AND "
                       "DATADOCUMENTO=(SELECT FIRST 1 DATADOCUMENTO FROM DDT WHERE VETTORE=1 AND "
                       "STATUS_SPEDIZ IS NULL ORDER BY ID)")).split(u',');
    ASSERT_LT(presi.size(), daInviare);

    ftp.setStalled({QStringLiteral("STOR")});
    QProcess invio;
    invio.start(testsupport::ProgrammaSpediz(),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--dal"), giorno,
                 QStringLiteral("--al"), giorno, QStringLiteral("--utente"), QString::number(TestInstallation::kUtente)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ftp.log().contains(QStringLiteral("stalled")); }, 120000))
        << invio.readAllStandardError().toStdString();
    const QRegularExpression segno(QStringLiteral("^trattenuto dall'invio del \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d, non concluso$"));
    for (const char *quando : {"while the send runs", "after the send was killed"}) {
        SCOPED_TRACE(quando);
        if (QLatin1String(quando).startsWith(QLatin1String("after"))) {
            testsupport::InviaSegnale(invio.processId(), testsupport::SegnaleUccisione);
            ASSERT_TRUE(invio.waitForFinished(60000));
        }
        const Esito e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--elenco")});
        ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
        const QStringList righe = e.uscita.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(righe.size(), 1 + daInviare) << e.uscita.toStdString();
        for (const QString &riga : righe.mid(1)) {
            const QStringList campi = riga.split(u'\t');
            ASSERT_EQ(campi.size(), 6) << riga.toStdString();
            if (presi.contains(campi[0]))
                EXPECT_TRUE(segno.match(campi[5]).hasMatch()) << riga.toStdString();
            else
                EXPECT_EQ(campi[5], QString()) << riga.toStdString();
        }
        EXPECT_TRUE(e.errori.contains(QStringLiteral("%1 DDT trattenuti da un invio non concluso").arg(presi.size())))
            << e.errori.toStdString();
    }
    ftp.setStalled({});
}

TEST_F(InvioCliTest, SignalStopsTheSendAndKeepsTheDocuments)
{
    for (const testsupport::TSegnale segnale : {testsupport::SegnaleTermine, testsupport::SegnaleInterruzione}) {
        SCOPED_TRACE(segnale);
        configura();
        ftp.setStalled({QStringLiteral("STOR")});
        const qsizetype righeLog = ftp.log().size();
        QProcess p;
        p.start(testsupport::ProgrammaSpediz(),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                 QString::number(TestInstallation::kUtente)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ftp.log().mid(righeLog).contains(QStringLiteral("stalled")); }, 120000))
            << p.readAllStandardError().toStdString();
        testsupport::InviaSegnale(p.processId(), segnale);
        ASSERT_TRUE(p.waitForFinished(120000)) << "spediz did not end";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Operazione interrotta"))) << err.toStdString();
        EXPECT_TRUE(QDir(remoto()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(contaDDT(QString()), daInviare);
        ftp.setStalled({});
    }
    // Each stop is in the journal, and nothing else is.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT LIST(ESITO) FROM SPEDIZ_REGISTRO")), QStringLiteral("interrotto,interrotto"));
}

// A send stopped at the one moment that matters, by kill -9 or by a stop signal, while the
// server holds the reply to a rename (carried out, or not yet reached): after a second send the
// partner has exactly one whole set, no temporary name, every document in it once and marked.
void InvioCliTest::verificaUnSoloSetIntero(const QString &idIniziali, int giaInviati, const Esito &seconda, int mailPrima)
{
    // One set, whole, under final names only, holding every document once.
    const QStringList nomi = QDir(remoto()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(nomi.size(), 5) << nomi.join(u' ').toStdString() << "\n" << seconda.errori.toStdString();
    const QStringList testate = nomi.filter(QStringLiteral("SPEDIZ_DDT_TEST_"));
    ASSERT_EQ(testate.size(), 1);
    const QString timbro = testate[0].mid(16).chopped(4);
    for (const QString &nome : nomi)
        EXPECT_TRUE(nome.startsWith(QStringLiteral("SPEDIZ_DDT_")) && nome.endsWith(timbro + QStringLiteral(".csv")))
            << nome.toStdString();
    const QList<QByteArray> righe = leggi(remoto() + u'/' + testate[0]).split('\n');
    QStringList idNelSet;
    for (const QByteArray &riga : righe.mid(1))
        if (!riga.trimmed().isEmpty())
            idNelSet << QString::fromLatin1(riga.left(riga.indexOf(';')));
    QStringList attesi = idIniziali.split(u',');
    idNelSet.sort();
    attesi.sort();
    EXPECT_EQ(idNelSet, attesi);
    EXPECT_EQ(contaDDT(QString()), 0);
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_INVII")), QStringLiteral("0"));

    // The journal holds that set's delivery once, with exactly its documents, whichever
    // process (the one stopped, or the next) found it delivered.
    const QString consegne = QStringLiteral("FROM SPEDIZ_REGISTRO WHERE TIPO='invio-speed' AND ESITO='riuscito' "
                                            "AND TIMBRO='%1'").arg(timbro);
    ASSERT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) ") + consegne), QStringLiteral("1"));
    QStringList nelRegistro = inst.queryCompany(QStringLiteral("SELECT LIST(D.IDDDT, ',') FROM SPEDIZ_REGISTRO_DDT D "
                                                               "WHERE D.IDREGISTRO=(SELECT ID %1)").arg(consegne))
                                  .split(u',');
    nelRegistro.sort();
    EXPECT_EQ(nelRegistro, attesi);

    // The partner is told of that set once, with its five files, whichever process (the one
    // stopped, or the next that found it delivered) settled it.
    int avvisi = 0;
    for (const testsupport::SmtpMessage &m : smtp.messages()) {
        const auto allegati = testsupport::allegati(m.raw);
        if (!allegati.isEmpty() && allegati[0].first == testate[0]) {
            ++avvisi;
            EXPECT_EQ(allegati.size(), 5);
        }
    }
    EXPECT_EQ(avvisi, 1) << "messages before the second send: " << mailPrima << ", after: " << smtp.messages().size();
}

void InvioCliTest::uccisioneDuranteLeRinomine()
{
    const QString daSpedire = QStringLiteral("SELECT LIST(ID, ',') FROM DDT WHERE VETTORE=1 AND COALESCE(STATUS_SPEDIZ,'')=''");
    const QString idIniziali = inst.queryCompany(daSpedire);
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    const struct {
        const char *caso;
        QString risposta;  // the rename whose reply the server keeps
        testsupport::TSegnale segnale;
        int codice;        // of the first send, when it ends by itself
        int codiceSeconda; // of the second send
    } casi[] = {
        {"kill -9, testate renamed", QStringLiteral("RNTO:SPEDIZ_DDT_TEST"), testsupport::SegnaleUccisione, -1, 3},
        {"kill -9, clienti renamed", QStringLiteral("RNTO:SPEDIZ_DDT_CLIENTI"), testsupport::SegnaleUccisione, -1, 0},
        {"SIGTERM, testate renamed", QStringLiteral("RNTO:SPEDIZ_DDT_TEST"), testsupport::SegnaleTermine, 130, 3},
        {"SIGINT, ana. mag. renamed", QStringLiteral("RNTO:SPEDIZ_DDT_ANAMAG"), testsupport::SegnaleInterruzione, 130, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        configura();
        inst.execCompany(QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ=NULL WHERE ID IN (%1)").arg(idIniziali));
        QDir(remoto()).removeRecursively();
        QDir().mkpath(remoto());
        ftp.setDropReply({c.risposta});
        const qsizetype inizioLog = ftp.log().size();
        QProcess p;
        p.start(testsupport::ProgrammaSpediz(),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                 QString::number(TestInstallation::kUtente)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ftp.log().mid(inizioLog).contains(QStringLiteral("(reply dropped)")); },
                                    120000))
            << p.readAllStandardError().toStdString();
        testsupport::InviaSegnale(p.processId(), c.segnale);
        ASSERT_TRUE(p.waitForFinished(120000)) << "spediz did not end";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (c.codice >= 0) {
            EXPECT_EQ(p.exitCode(), c.codice) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("Operazione interrotta"))) << err.toStdString();
        }
        ftp.setDropReply({});

        const int mailPrima = smtp.messages().size();
        const Esito seconda = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
        EXPECT_EQ(seconda.codice, c.codiceSeconda) << seconda.errori.toStdString();

        verificaUnSoloSetIntero(idIniziali, giaInviati, seconda, mailPrima);
    }
}

TEST_F(InvioCliTest, AKillOrAStopDuringTheRenamesNeverDoublesOrBreaksTheSet)
{
    uccisioneDuranteLeRinomine();
}

// The same over FTP with explicit TLS and implicit FTPS, the server's replies lost inside TLS.
class InvioTls : public InvioCliTest, public ::testing::WithParamInterface<net::FtpProtocol> {
protected:
    net::FtpProtocol protocollo() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Protocollo, InvioTls, ::testing::Values(net::FtpProtocol::FtpTls, net::FtpProtocol::Ftps),
                         [](const auto &info) { return net::protocolText(info.param).toStdString(); });

TEST_P(InvioTls, AKillOrAStopDuringTheRenamesNeverDoublesOrBreaksTheSet)
{
    uccisioneDuranteLeRinomine();
}

// Over SFTP: killed right after the rename of one of the files (the delivering testate file, or
// a companion before it), as soon as the served folder shows the file under its final name,
// then a second send.
class InvioSftp : public InvioCliTest {
protected:
    net::FtpProtocol protocollo() const override { return net::FtpProtocol::Sftp; }
};

TEST_F(InvioSftp, AKillRightAfterARenameNeverDoublesOrBreaksTheSet)
{
    const QString daSpedire = QStringLiteral("SELECT LIST(ID, ',') FROM DDT WHERE VETTORE=1 AND COALESCE(STATUS_SPEDIZ,'')=''");
    const QString idIniziali = inst.queryCompany(daSpedire);
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    for (const char *rinominato : {"SPEDIZ_DDT_TEST_", "SPEDIZ_DDT_CLIENTI_"}) {
        SCOPED_TRACE(rinominato);
        inst.execCompany(QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ=NULL WHERE ID IN (%1)").arg(idIniziali));
        QDir(remoto()).removeRecursively();
        QDir().mkpath(remoto());
        QFile::setPermissions(remoto(), tuttiIPermessi);
        QProcess p;
        p.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                 QString::number(TestInstallation::kUtente)});
        ASSERT_TRUE(p.waitForStarted());
        // Watched without the event loop, so that the kill follows the rename within a fraction
        // of a millisecond.
        const QString filtro = QLatin1String(rinominato) + u'*';
        QDeadlineTimer limite(120000);
        while (QDir(remoto()).entryList({filtro}, QDir::Files).isEmpty() && !limite.hasExpired()
               && ::kill(pid_t(p.processId()), 0) == 0)
            QThread::usleep(100);
        ASSERT_FALSE(QDir(remoto()).entryList({filtro}, QDir::Files).isEmpty()) << p.readAllStandardError().toStdString()
                                                                                 << sftp.log().toStdString();
        ASSERT_GT(p.processId(), 0);
        testsupport::InviaSegnale(p.processId(), testsupport::SegnaleUccisione);
        ASSERT_TRUE(p.waitForFinished(120000)) << "spediz did not end";
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the send ended before the kill";

        const int mailPrima = smtp.messages().size();
        const Esito seconda = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
        verificaUnSoloSetIntero(idIniziali, giaInviati, seconda, mailPrima);
    }
}

// A send killed after its delivering rename whose files are no longer in the storage folder when
// the next run finds it delivered: the notice cannot go, and that run says so, as its record in
// the journal does; the documents are marked all the same.
TEST_F(InvioCliTest, ANoticeThatASettledSendCannotSendIsSaidAndRecorded)
{
    ftp.setDropReply({QStringLiteral("RNTO:SPEDIZ_DDT_TEST")});
    const qsizetype inizioLog = ftp.log().size();
    QProcess p;
    p.start(testsupport::ProgrammaSpediz(),
            {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
             QString::number(TestInstallation::kUtente)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ftp.log().mid(inizioLog).contains(QStringLiteral("(reply dropped)")); }, 120000))
        << p.readAllStandardError().toStdString();
    testsupport::InviaSegnale(p.processId(), testsupport::SegnaleUccisione);
    ASSERT_TRUE(p.waitForFinished(120000));
    ftp.setDropReply({});
    ASSERT_TRUE(QDir(storico()).removeRecursively());
    QDir().mkpath(storico());
    const int mailPrima = smtp.messages().size();

    const Esito seconda = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    EXPECT_EQ(seconda.codice, 3) << seconda.errori.toStdString();
    EXPECT_TRUE(seconda.errori.contains(QStringLiteral("Invio mail fallito per il set ")) &&
                seconda.errori.contains(QStringLiteral("i file del set non sono più nella cartella di storico")))
        << seconda.errori.toStdString();
    EXPECT_EQ(smtp.messages().size(), mailPrima);
    EXPECT_EQ(contaDDT(QString()), 0);
    EXPECT_TRUE(inst.queryCompany(QStringLiteral("SELECT MESSAGGIO FROM SPEDIZ_REGISTRO WHERE TIPO='invio-speed' "
                                                 "AND ESITO='riuscito'"))
                    .contains(QStringLiteral("i file del set non sono più nella cartella di storico")));
}

// Two sends at the same moment, each of its own documents: as two workstations (each its own
// history folder: a relative one, read from each process's working folder) and as one, started
// together, with the real clock and with a clock that gives both the same second and the same
// millisecond throughout. Each delivers its own whole set under names of its own, every document
// once, and marks only what is on the server; nothing else stays on the server.
TEST_F(InvioCliTest, TwoSendsAtTheSameMomentEachDeliverTheirOwnWholeSet)
{
    const QString libreria = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    ASSERT_TRUE(QFileInfo::exists(libreria)) << "libfaketime missing (scripts/setup installs it)";
    const QString daSpedire = QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM DDT WHERE VETTORE=1 "
                                             "AND COALESCE(STATUS_SPEDIZ,'')='' ORDER BY DATADOCUMENTO, ID)");
    const QStringList idIniziali = inst.queryCompany(daSpedire).split(u',');
    // The two sends take the documents up to a day and after it.
    const QString giorno = inst.queryCompany(QStringLiteral("SELECT DATADOCUMENTO FROM DDT WHERE ID=%1")
                                                 .arg(idIniziali[idIniziali.size() / 2 - 1]));
    const QDate confine = QDate::fromString(giorno.left(10), QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(confine.isValid()) << giorno.toStdString();
    const QStringList parti[2] = {
        {QStringLiteral("--al"), confine.toString(QStringLiteral("dd/MM/yyyy"))},
        {QStringLiteral("--dal"), confine.addDays(1).toString(QStringLiteral("dd/MM/yyyy"))},
    };
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    const testsupport::TestFolder postazioni;

    for (const bool duePostazioni : {true, false}) {
        for (const bool stessoOrologio : {false, true}) {
            SCOPED_TRACE(std::string(duePostazioni ? "two workstations" : "one workstation")
                         + (stessoOrologio ? ", the same millisecond" : ", the real clock"));
            configura();
            inst.execCompany(QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ=NULL WHERE ID IN (%1)").arg(idIniziali.join(u',')));
            QDir(remoto()).removeRecursively();
            QDir().mkpath(remoto());
            QStringList cartelle;
            for (int n = 0; n < 2; ++n) {
                cartelle << postazioni.file(QStringLiteral("%1%2%3").arg(duePostazioni).arg(stessoOrologio).arg(n));
                QDir().mkpath(cartelle.last() + QStringLiteral("/storico"));
            }
            parametro("SPEDIZ_DIR_STO_FILE", duePostazioni ? QStringLiteral("storico") : storico());
            // Passive data connections: the test server's active ones to two clients at once
            // time out now and then, which is not what this test is about.
            parametro("SPEDIZ_FTP_PASSIVO", QStringLiteral("1"));

            QProcess processi[2];
            for (int n = 0; n < 2; ++n) {
                QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
                if (stessoOrologio) {
                    ambiente.insert(QStringLiteral("LD_PRELOAD"), libreria);
                    ambiente.insert(QStringLiteral("FAKETIME"), QStringLiteral("2027-01-05 10:00:00"));  // stands still
                    ambiente.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
                }
                processi[n].setProcessEnvironment(ambiente);
                processi[n].setWorkingDirectory(cartelle[n]);
                processi[n].setProgram(testsupport::ProgrammaSpediz());
                processi[n].setArguments(QStringList{QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                                                     QString::number(TestInstallation::kUtente)}
                                         + parti[n]);
            }
            for (QProcess &p : processi)
                p.start();
            QStringList prodotti;  // the local files each send printed
            for (QProcess &p : processi) {
                ASSERT_TRUE(p.waitForFinished(180000)) << "spediz did not end";
                const QString err = QString::fromLocal8Bit(p.readAllStandardError());
                EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
                EXPECT_TRUE(err.contains(QStringLiteral("Spedizione effettuata"))) << err.toStdString();
                const QStringList righe = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
                EXPECT_EQ(righe.size(), 5);
                for (const QString &r : righe)
                    prodotti << QDir(p.workingDirectory()).absoluteFilePath(r);
            }

            // Two sets on the server, five files each under one stamp, nothing else (no
            // temporary name), each file as its send wrote it.
            const QStringList nomi = QDir(remoto()).entryList(QDir::Files, QDir::Name);
            ASSERT_EQ(nomi.size(), 10) << nomi.join(u' ').toStdString();
            const QStringList testate = nomi.filter(QStringLiteral("SPEDIZ_DDT_TEST_"));
            ASSERT_EQ(testate.size(), 2) << nomi.join(u' ').toStdString();
            for (const QString &t : testate) {
                const QString timbro = t.mid(16).chopped(4);
                EXPECT_EQ(nomi.filter(timbro).size(), 5) << nomi.join(u' ').toStdString();
            }
            for (const QString &percorso : prodotti)
                EXPECT_EQ(leggi(remoto() + u'/' + QFileInfo(percorso).fileName()), leggi(percorso)) << percorso.toStdString();

            // Every document in exactly one set, once, and marked; no other marked.
            QStringList idNeiSet;
            for (const QString &t : testate)
                for (const QByteArray &riga : leggi(remoto() + u'/' + t).split('\n').mid(1))
                    if (!riga.trimmed().isEmpty())
                        idNeiSet << QString::fromLatin1(riga.left(riga.indexOf(';')));
            QStringList attesi = idIniziali;
            idNeiSet.sort();
            attesi.sort();
            EXPECT_EQ(idNeiSet, attesi);
            EXPECT_EQ(contaDDT(QString()), 0);
            EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + idIniziali.size());
            EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_INVII")), QStringLiteral("0"));
        }
    }
}

// The journal, read back by `spediz registro`: a send refused by the server with what it said and
// the documents it would have taken, then the send that delivered them, each found by the ID of
// one of its documents; choices that find nothing, or make no sense, say so.
TEST_F(InvioCliTest, TheJournalKeepsEachSendWithItsDocumentsAndWhatAFailureSaid)
{
    const QStringList ids = inst.queryCompany(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM DDT WHERE VETTORE=1 "
                                                             "AND COALESCE(STATUS_SPEDIZ,'')='' ORDER BY ID)"))
                                .split(u',');
    ftp.setRefused({QStringLiteral("STOR")});
    const Esito fallito = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    ASSERT_EQ(fallito.codice, 1) << fallito.errori.toStdString();
    ftp.setRefused({});
    const Esito riuscito = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    ASSERT_EQ(riuscito.codice, 0) << riuscito.errori.toStdString();
    const QString timbro = QFileInfo(riuscito.uscita.split(u'\n').value(0)).fileName().mid(16).chopped(4);

    const Esito r = spediz({QStringLiteral("registro"), QStringLiteral("--ddt"), ids.last(), QStringLiteral("--tipo=invio-speed")});
    ASSERT_EQ(r.codice, 0) << r.errori.toStdString();
    const QStringList voci = r.uscita.split(QStringLiteral("\n\n"));
    ASSERT_EQ(voci.size(), 2) << r.uscita.toStdString();
    const QString elenco = QStringLiteral("  DDT (%1): %2").arg(ids.size()).arg(ids.join(QStringLiteral(", ")));
    const QString chi = QStringLiteral("  utente %1 (").arg(TestInstallation::kUtente);
    EXPECT_TRUE(voci[0].contains(QStringLiteral("  invio-speed  fallito") + chi)) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(QStringLiteral("  | Caricamento FTP fallito:"))) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(QStringLiteral("  | I file caricati sono stati rimossi dal server"))) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(elenco)) << voci[0].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  invio-speed  riuscito") + chi)) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  Timbro: ") + timbro)) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  File: ddt_ordini_spedizione/SPEDIZ_DDT_TEST_%1.csv").arg(timbro)))
        << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(elenco)) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  | Spedizione effettuata: DDT segnati \"INVIATO\""))) << voci[1].toStdString();

    const struct {
        const char *caso;
        QStringList argomenti;
        int codice;
        QString messaggio;
    } casi[] = {
        {"another kind", {QStringLiteral("--tipo"), QStringLiteral("importa")}, 3,
         QStringLiteral("Nessuno scambio nel registro per la scelta fatta")},
        {"a document never sent", {QStringLiteral("--ddt"), QStringLiteral("999999")}, 3,
         QStringLiteral("Nessuno scambio nel registro per la scelta fatta")},
        {"days to come", {QStringLiteral("--dal"), QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yy"))}, 3,
         QStringLiteral("Nessuno scambio nel registro per la scelta fatta")},
        {"an unknown kind", {QStringLiteral("--tipo"), QStringLiteral("invio")}, 2, QStringLiteral("tipo non valido: invio")},
        {"no document", {QStringLiteral("--ddt"), QStringLiteral("x")}, 2, QStringLiteral("DDT non valido: x (LINEA/NUMERO/ANNO")},
        {"a number no document has", {QStringLiteral("--ddt"), QStringLiteral("DDT/999999/2026")}, 1,
         QStringLiteral("Nessun DDT DDT/999999/2026 nella ditta")},
        {"an unknown outcome", {QStringLiteral("--esito"), QStringLiteral("male")}, 2,
         QStringLiteral("esito non valido: male (riuscito, fallito, interrotto)")},
        {"no stop", {QStringLiteral("--esito"), QStringLiteral("interrotto")}, 3,
         QStringLiteral("Nessuno scambio nel registro per la scelta fatta")},
        {"a period backwards", {QStringLiteral("--dal"), QStringLiteral("02/01/26"), QStringLiteral("--al"), QStringLiteral("01/01/26")}, 2,
         QStringLiteral("Periodo non valido")},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const Esito e = spediz(QStringList{QStringLiteral("registro")} + c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.errori.toStdString();
        EXPECT_TRUE(e.errori.contains(c.messaggio)) << e.errori.toStdString();
        EXPECT_TRUE(e.uscita.isEmpty()) << e.uscita.toStdString();
    }
    const QString oggi = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const Esito tutti = spediz({QStringLiteral("registro"), QStringLiteral("--dal"), oggi, QStringLiteral("--al"), oggi});
    EXPECT_EQ(tutti.codice, 0);
    EXPECT_EQ(tutti.uscita, r.uscita);

    // Each document as the office knows it, and found by its line, number and year too.
    const QStringList ultimo = inst.queryCompany(QStringLiteral("SELECT LINEA || '|' || NDOCUMENTO || '|' || "
                                                                "LPAD(EXTRACT(DAY FROM DATADOCUMENTO), 2, '0') || '/' || "
                                                                "LPAD(EXTRACT(MONTH FROM DATADOCUMENTO), 2, '0') || '/' || "
                                                                "EXTRACT(YEAR FROM DATADOCUMENTO) || '|' || CODICECLIENTE "
                                                                "FROM DDT WHERE ID=%1").arg(ids.last()))
                                   .split(u'|');
    ASSERT_EQ(ultimo.size(), 4);
    const QString riga = QStringLiteral("    %1/%2 del %3, cliente %4 [ID %5]\n").arg(ultimo[0], ultimo[1], ultimo[2], ultimo[3], ids.last());
    EXPECT_EQ(r.uscita.count(riga), 2) << r.uscita.toStdString();
    const Esito perNumero = spediz({QStringLiteral("registro"), QStringLiteral("--ddt"),
                                    QStringLiteral("%1/%2/%3").arg(ultimo[0], ultimo[1], ultimo[2].right(4)), QStringLiteral("--tipo=invio-speed")});
    EXPECT_EQ(perNumero.codice, 0) << perNumero.errori.toStdString();
    EXPECT_EQ(perNumero.uscita, r.uscita);

    // "Did anything fail today?" as one command and its exit status.
    const Esito falliti = spediz({QStringLiteral("registro"), QStringLiteral("--esito"), QStringLiteral("fallito"), QStringLiteral("--dal"), oggi});
    EXPECT_EQ(falliti.codice, 0);
    EXPECT_EQ(falliti.uscita, voci[0] + u'\n');
    const Esito riusciti = spediz({QStringLiteral("registro"), QStringLiteral("--esito=riuscito")});
    EXPECT_EQ(riusciti.codice, 0);
    EXPECT_EQ(riusciti.uscita, voci[1]);
}

// Every run asked to send that failed is in the journal, whatever the step, with what the user
// was told; a run with nothing to do, or not confirmed, is not.
TEST_F(InvioCliTest, EveryFailedRunIsInTheJournalWithWhatTheUserWasTold)
{
    const struct {
        const char *caso;
        std::function<void()> prepara;
        QStringList argomenti;  // after "invia-speed"
        int codice;
        QStringList messaggi;   // in the record and on stderr; none: no record
    } casi[] = {
        {"FTP port closed", [&] { ftp.stop(); }, {QStringLiteral("--si")}, 1,
         {QStringLiteral("Impossibile stabilire la connsessione FTP:")}},
        {"wrong FTP password", [&] { parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(QStringLiteral("sbagliata"))); },
         {QStringLiteral("--si")}, 1, {QStringLiteral("Impossibile stabilire la connsessione FTP:"), QStringLiteral("530")}},
        {"unreachable address", [&] { parametro("SPEDIZ_FTP_SERVER", QStringLiteral("127.0.0.1:1")); },
         {QStringLiteral("--si")}, 1, {QStringLiteral("Impossibile stabilire la connsessione FTP:")}},
        {"SMTP port closed", [&] { smtp.stop(); }, {QStringLiteral("--si")}, 1,
         {QStringLiteral("Impossibile stabilire la connessione al server di posta:")}},
        // Each server set to the other's port: the wrong port is said, not a login or a folder.
        {"FTP set to the mail port", [&] { parametro("SPEDIZ_FTP_SERVER", QStringLiteral("%1:%2").arg(smtp.host()).arg(smtp.port())); },
         {QStringLiteral("--si")}, 1, {QStringLiteral("non risponde come un server FTP: controllare la porta")}},
        {"mail set to the FTP port", [&] { parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QString::number(ftp.port())); },
         {QStringLiteral("--si")}, 1, {QStringLiteral("non risponde come un server SMTP: controllare la porta")}},
        {"mail configuration incomplete", [&] { parametro("SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", QString()); },
         {QStringLiteral("--si")}, 1, {QStringLiteral("Configurazione invio mail incompleta:")}},
        {"export configuration incomplete", [&] { parametro("SPEDIZ_DIR_STO_FILE", QString()); },
         {QStringLiteral("--si")}, 1, {QStringLiteral("Configurazione incompleta:")}},
        {"nothing to do", [] {}, {QStringLiteral("--linea"), QStringLiteral("NESSUNA"), QStringLiteral("--si")}, 3, {}},
        {"not confirmed", [] {}, {}, 4, {}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        configura();
        c.prepara();
        const QString prima = inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_REGISTRO"));
        const Esito e = spediz(QStringList{QStringLiteral("invia-speed")} + c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.errori.toStdString();
        const int scritti = inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_REGISTRO")).toInt() - prima.toInt();
        EXPECT_EQ(scritti, c.messaggi.isEmpty() ? 0 : 1);
        if (c.messaggi.isEmpty())
            continue;
        const QString record = inst.queryCompany(QStringLiteral("SELECT FIRST 1 TIPO || '|' || ESITO || '|' || DOCUMENTI || '|' || "
                                                                "MESSAGGIO FROM SPEDIZ_REGISTRO ORDER BY QUANDO DESC, ID DESC"));
        // With the documents the run was to send.
        EXPECT_TRUE(record.startsWith(QStringLiteral("invio-speed|fallito|%1|").arg(daInviare))) << record.toStdString();
        for (const QString &m : c.messaggi) {
            EXPECT_TRUE(record.contains(m)) << "missing: " << m.toStdString() << "\nrecord: " << record.toStdString();
            EXPECT_TRUE(e.errori.contains(m)) << "missing: " << m.toStdString() << "\nstderr: " << e.errori.toStdString();
        }
        EXPECT_EQ(contaDDT(QString()), daInviare);
    }
    configura();
    parametro("SPEDIZ_DIR_STO_FILE", storico());
    const Esito falliti = spediz({QStringLiteral("registro"), QStringLiteral("--esito"), QStringLiteral("fallito")});
    EXPECT_EQ(falliti.codice, 0);
    EXPECT_EQ(falliti.uscita.count(QStringLiteral("  invio-speed  fallito  ")), 8) << falliti.uscita.toStdString();
}

// The set delivered and the documents marked, the mail server refuses the login (535): the send
// stays done (0), says so on stderr, and its record says that the notice did not go and why.
TEST_F(InvioCliTest, AMailNoticeThatFailsIsSaidOnStderrAndInTheRecordOfTheDeliveredSend)
{
    parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(QStringLiteral("non-questa")));
    const Esito e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Invio mail fallito:\n"))) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("535"))) << e.errori.toStdString();
    EXPECT_EQ(contaDDT(QString()), 0);
    EXPECT_EQ(QDir(remoto()).entryList(QDir::Files).size(), 5);

    const Esito r = spediz({QStringLiteral("registro"), QStringLiteral("--tipo"), QStringLiteral("invio-speed")});
    ASSERT_EQ(r.codice, 0) << r.errori.toStdString();
    EXPECT_EQ(r.uscita.count(QStringLiteral("  invio-speed  riuscito  ")), 1) << r.uscita.toStdString();
    EXPECT_FALSE(r.uscita.contains(QStringLiteral("fallito  "))) << r.uscita.toStdString();
    EXPECT_TRUE(r.uscita.contains(QStringLiteral("  | Spedizione effettuata: DDT segnati \"INVIATO\"\n  | Invio mail fallito:\n  | ")))
        << r.uscita.toStdString();
    EXPECT_TRUE(r.uscita.contains(QStringLiteral("535"))) << r.uscita.toStdString();
}

TEST_P(InvioSuOgniServer, ReceiptFilesWaitingAreListed)
{
    for (const char *nome : {"carico_001.csv", "carico_002.csv", "leggimi.txt"}) {
        QFile f(ftp.root() + QStringLiteral("/comunicazioni_carichi_merce/") + QLatin1String(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Esito e = spediz({QStringLiteral("elenca-carichi")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    // In the server's order: pure-ftpd lists the folder as it stands on disk.
    QStringList righe = e.uscita.split(u'\n');
    EXPECT_EQ(righe.takeLast(), QString());
    righe.sort();
    EXPECT_EQ(righe, (QStringList{QStringLiteral("carico_001.csv"), QStringLiteral("carico_002.csv")}));

    // Nothing waiting is nothing to do (3), as for elenca-set.
    QDir(ftp.root() + QStringLiteral("/comunicazioni_carichi_merce")).removeRecursively();
    QDir().mkpath(ftp.root() + QStringLiteral("/comunicazioni_carichi_merce"));
    e = spediz({QStringLiteral("elenca-carichi")});
    EXPECT_EQ(e.codice, 3) << e.errori.toStdString();
    EXPECT_TRUE(e.uscita.isEmpty());
    EXPECT_EQ(e.errori, QStringLiteral("Nessun file di carico merce in attesa\n"));

    QDir(ftp.root() + QStringLiteral("/comunicazioni_carichi_merce")).removeRecursively();
    e = spediz({QStringLiteral("elenca-carichi")});
    EXPECT_EQ(e.codice, 1);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Errore: Impossibile caricare i files:\nLettura elenco files fallita:\n550")))
        << e.errori.toStdString();
}

} // namespace

namespace {

// The statuses of the exit-status table in docs/operations.md ("| 0 | done |" ...), read from that document itself.
QList<int> esitiDocumentati()
{
    QFile f(QStringLiteral(SPEDIZ_SOURCE_DIR "/docs/operations.md"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString testo = QString::fromUtf8(f.readAll());
    const qsizetype inizio = testo.indexOf(QStringLiteral("Exit status, the same for every command:"));
    EXPECT_GE(inizio, 0);
    QList<int> esiti;
    const QRegularExpression riga(QStringLiteral("^\\| (\\d+) \\| "));
    for (const QString &r : testo.mid(inizio).split(u'\n').mid(1)) {
        if (r.startsWith(QStringLiteral("###")))
            break;
        if (const QRegularExpressionMatch m = riga.match(r); m.hasMatch())
            esiti << m.captured(1).toInt();
    }
    return esiti;
}

} // namespace

// The documented exit-status table against the program: every command run into each outcome that
// applies to it, each status of the table made to happen by at least one command, and no command
// ending with a status the table does not have. The help prints the same table.
TEST_F(InvioCliTest, EveryRowOfTheDocumentedExitStatusTableIsWhatSpedizDoes)
{
    const QList<int> tabella = esitiDocumentati();
    ASSERT_EQ(tabella, (QList<int>{0, 1, 2, 3, 4, 130}));
    const Esito aiuto = spediz({QStringLiteral("--help")});
    for (const int codice : tabella)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n  %1 +\\S").arg(codice)).match(aiuto.uscita).hasMatch()) << codice;

    const QString carichi = ftp.root() + QStringLiteral("/comunicazioni_carichi_merce");
    const QString oggi = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const struct {
        const char *caso;
        std::function<void()> prepara;
        QStringList argomenti;
        int codice;
        bool interrompi = false;  // SIGTERM while the server holds the upload
    } casi[] = {
        {"export, nothing selected", [] {}, {"esporta-speed", "--linea", "NESSUNA"}, 3},
        {"export, bad status", [] {}, {"esporta-speed", "--status", "7"}, 2},
        {"export, status refused", [] {}, {"esporta-speed", "--status", "6"}, 1},
        {"sets, none waiting", [] {}, {"elenca-set"}, 3},
        {"set fetch, none waiting", [] {}, {"proponi-set"}, 3},
        {"send, dry run", [] {}, {"invia-speed", "--elenco"}, 0},
        {"send, not confirmed", [] {}, {"invia-speed"}, 4},
        {"send, nothing selected", [] {}, {"invia-speed", "--linea", "NESSUNA", "--si"}, 3},
        {"send, FTP server down", [&] { ftp.stop(); }, {"invia-speed", "--si"}, 1},
        {"send, bad date", [] {}, {"invia-speed", "--dal", "31/02/2026"}, 2},
        {"send, stopped", [&] { ftp.setStalled({QStringLiteral("STOR")}); }, {"invia-speed", "--si"}, 130, true},
        {"send", [&] { ftp.setStalled({}); }, {"invia-speed", "--si"}, 0},
        {"DHL send, carrier not set", [] {}, {"invia-dhl", "--si"}, 1},
        {"DHL send, unknown option", [] {}, {"invia-dhl", "--vettore", "2"}, 2},
        {"receipts, none waiting", [] {}, {"elenca-carichi"}, 3},
        {"receipts, one waiting", [&] { QFile f(carichi + QStringLiteral("/carico_001.csv")); f.open(QIODevice::WriteOnly); },
         {"elenca-carichi"}, 0},
        {"receipts, FTP server down", [&] { ftp.stop(); }, {"elenca-carichi"}, 1},
        {"receipts, stray word", [] {}, {"elenca-carichi", "tutti"}, 2},
        {"receipt load, no file", [] {}, {"carica-merce"}, 2},
        {"receipt load, file missing", [] {}, {"carica-merce", "/non/esiste.csv", "--fornitore", "1", "--si"}, 1},
        {"sets, the one just sent waiting", [] {}, {"elenca-set"}, 0},
        {"sets, FTP server down", [&] { ftp.stop(); }, {"elenca-set"}, 1},
        {"set fetch, the move into the history refused", [&] { ftp.setRefused({QStringLiteral("RNTO")}); }, {"proponi-set"}, 1},
        {"set fetch, stray word", [&] { ftp.setRefused({}); }, {"proponi-set", "primo"}, 2},
        {"import, nothing named", [] {}, {"importa", "--timbro"}, 2},
        {"articles, price type asked", [&] {}, {"esporta-articoli", "--magazzino", "ESPORTA_A"}, 4},
        {"articles", [&] {}, {"esporta-articoli", "--magazzino", "--si", "ESPORTA_B"}, 0},
        {"articles, folder missing", [&] {}, {"esporta-articoli", "--magazzino", "--si", "manca/x"}, 1},
        {"journal", [] {}, {"registro", "--dal", oggi}, 0},
        {"journal, no stop recorded today", [] {}, {"registro", "--esito", "interrotto", "--tipo", "importa"}, 3},
        {"journal, unknown outcome", [] {}, {"registro", "--esito", "male"}, 2},
        {"journal, unknown document", [] {}, {"registro", "--ddt", "NESSUNA/1"}, 1},
        {"parameters", [] {}, {"parametri"}, 0},
        {"parameters, bad value", [] {}, {"parametri", "SPEDIZ_UTILIZZO_FTP", "2"}, 2},
        {"unknown command", [] {}, {"spedisci-tutto"}, 2},
    };
    QSet<int> visti;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        configura();
        c.prepara();
        QStringList argomenti;
        for (const QString &a : c.argomenti)
            argomenti << (a.startsWith(QStringLiteral("ESPORTA_")) || a == QStringLiteral("manca/x") ? cartelle.file(a) : a);
        int codice;
        QString err;
        if (c.interrompi) {
            QProcess p;
            const qsizetype righeLog = ftp.log().size();
            p.start(testsupport::ProgrammaSpediz(),
                    argomenti + QStringList{QStringLiteral("--utente"), QString::number(TestInstallation::kUtente)});
            ASSERT_TRUE(QTest::qWaitFor([&] { return ftp.log().mid(righeLog).contains(QStringLiteral("stalled")); }, 120000));
            testsupport::InviaSegnale(p.processId(), testsupport::SegnaleTermine);
            ASSERT_TRUE(p.waitForFinished(120000));
            codice = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            err = QString::fromLocal8Bit(p.readAllStandardError());
        } else {
            const Esito e = spediz(argomenti);
            codice = e.codice;
            err = e.errori;
        }
        EXPECT_EQ(codice, c.codice) << err.toStdString();
        EXPECT_TRUE(tabella.contains(codice)) << codice;
        visti.insert(c.codice);
    }
    EXPECT_EQ(visti, QSet<int>(tabella.begin(), tabella.end()));
}

// A clerk holds one of the send's documents open for editing (its row updated in a transaction
// left open) from before the upload: the marking after the delivery waits for it, within the
// bound. Runs the send with the bound of `attesa` seconds; the clerk lets the row go `rilascio`
// ms after the send came to its delivering rename, or after the send ended when none is given.
class MarcaturaCliTest : public InvioCliTest {
protected:
    Esito inviaConDocumentoInModifica(const char *attesa, std::optional<int> rilascio)
    {
        const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
        db::Database database;
        database.open(inst.companyDb());
        // The send's documents once it has named its files, and whether it came to deliver.
        auto fase = [&](int minima) -> std::optional<qint64> {
            try {
                db::Transaction l(database, db::TransactionKind::ReadCommittedReadOnly);
                db::Statement s(l, QStringLiteral("SELECT FIRST 1 C.IDDDT FROM SPEDIZ_INVII I\n"
                                                  "JOIN SPEDIZ_INVII_DDT C ON C.IDINVIO=I.ID WHERE I.FASE>=:FASE"));
                s.bind("FASE", db::Value(std::int64_t(minima)));
                if (s.next())
                    return s.integer(0);
            } catch (const db::Error &) {
                // The tables of the sends are made by the first send.
            }
            return std::nullopt;
        };
        // The renames wait until the clerk has the document open: the marking comes after them.
        ftp.setHeld({QStringLiteral("RNFR")});
        QProcess p;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("SPEDIZ_ATTESA_DB"), QString::fromLatin1(attesa));
        p.setProcessEnvironment(ambiente);
        p.start(testsupport::ProgrammaSpediz(),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                 QString::number(TestInstallation::kUtente)});
        db::Transaction impiegato;
        std::optional<qint64> documento;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (documento = fase(1)).has_value() || p.state() == QProcess::NotRunning; },
                                    120000));
        EXPECT_TRUE(documento.has_value()) << p.readAllStandardError().toStdString();
        if (documento) {
            impiegato.start(database, db::TransactionKind::ReadCommitted);
            // Opened as the desk opens it: tried again while the send's own claim is settling.
            const QDeadlineTimer limite(60000);
            for (bool preso = false; !preso && !limite.hasExpired();) {
                try {
                    db::Statement(impiegato, QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ=STATUS_SPEDIZ WHERE ID=:ID"))
                        .bind("ID", db::Value(*documento))
                        .execute();
                    preso = true;
                } catch (const db::Error &e) {
                    if (!e.isLockConflict())
                        throw;
                    QThread::msleep(5);
                }
            }
            EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati) << "marked before the document was opened";
            ftp.setHeld({});
            if (rilascio) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return fase(2).has_value() || p.state() == QProcess::NotRunning; },
                                            120000));
                QThread::msleep(*rilascio);
                impiegato.rollback();
            }
        }
        ftp.setHeld({});
        EXPECT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(120000)) << "spediz did not end";
        if (impiegato.isActive())
            impiegato.rollback();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
};

TEST_F(MarcaturaCliTest, ADocumentOpenForEditingAndLetGoWithinTheBoundIsMarked)
{
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    const Esito e = inviaConDocumentoInModifica("30", 1500);
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Spedizione effettuata"))) << e.errori.toStdString();
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
    EXPECT_EQ(QDir(remoto()).entryList(QDir::Files).size(), 5);
}

// Held beyond the bound: the set stays delivered, the message says that the next run marks the
// documents, and the next run does, without sending them again.
TEST_F(MarcaturaCliTest, ADocumentHeldBeyondTheBoundIsMarkedByTheNextRun)
{
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    const Esito e = inviaConDocumentoInModifica("2", std::nullopt);
    EXPECT_EQ(e.codice, 1) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral(
        "il database è occupato da un'altra operazione: un DDT dell'invio è aperto in modifica su un'altra "
        "postazione e non si è liberato entro 2 secondi.\nLa spedizione risulta consegnata: i DDT saranno "
        "segnati \"INVIATO\" dal prossimo invio o collegamento al server")))
        << e.errori.toStdString();
    EXPECT_FALSE(e.errori.contains(QStringLiteral("deadlock"))) << e.errori.toStdString();
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati);
    const QStringList consegnati = QDir(remoto()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(consegnati.size(), 5);

    const Esito dopo = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    EXPECT_TRUE(dopo.errori.contains(QStringLiteral("risulta consegnato"))) << dopo.errori.toStdString();
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
    EXPECT_EQ(QDir(remoto()).entryList(QDir::Files, QDir::Name), consegnati);
}

// A server not trusted yet: an unattended send stops before the login and says how to trust it;
// `spediz parametri --accetta-chiave|--accetta-certificato` shows the fingerprint, accepts only
// the one the server shows when it is typed, and the send then goes.
class FiduciaServer : public InvioCliTest, public ::testing::WithParamInterface<net::FtpProtocol> {
protected:
    net::FtpProtocol protocollo() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Protocollo, FiduciaServer, ::testing::Values(net::FtpProtocol::FtpTls, net::FtpProtocol::Sftp),
                         [](const auto &info) { return net::protocolText(info.param).toStdString(); });

TEST_P(FiduciaServer, AServerIsTrustedOnlyByTheFingerprintTheUserConfirms)
{
    const bool ssh = GetParam() == net::FtpProtocol::Sftp;
    const QString forma = ssh ? QStringLiteral("--accetta-chiave") : QStringLiteral("--accetta-certificato");
    const QString impronta = ssh ? sftp.hostKeyFingerprint() : ftp.certificate().fingerprint;
    if (ssh)
        QFile::remove(cartelle.file(QStringLiteral("spediz_known_hosts")));
    else
        parametro("SPEDIZ_FTP_CERTIFICATO", QString());
    const auto credenzialiRicevute = [&] {
        return ssh ? sftp.log().contains(QStringLiteral("password"), Qt::CaseInsensitive)
                   : ftp.log().contains(QStringLiteral("<- PASS received"));
    };

    const Esito fermato = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    EXPECT_NE(fermato.codice, 0);
    EXPECT_TRUE(fermato.errori.contains(impronta)) << fermato.errori.toStdString();
    EXPECT_TRUE(fermato.errori.contains(QStringLiteral("nessuna password è stata inviata"))) << fermato.errori.toStdString();
    EXPECT_EQ(contaDDT(QString()), daInviare);

    const Esito mostra = spediz({QStringLiteral("parametri"), forma, QStringLiteral("speed")});
    EXPECT_EQ(mostra.codice, 4) << mostra.errori.toStdString();
    EXPECT_TRUE(mostra.uscita.contains(impronta)) << mostra.uscita.toStdString();
    EXPECT_TRUE(mostra.errori.contains(QStringLiteral("Nulla è stato accettato"))) << mostra.errori.toStdString();
    const QString altra = ssh ? QStringLiteral("SHA256:") + QString(43, u'A') : QString(impronta).replace(u'0', u'1').replace(u'A', u'B');
    EXPECT_EQ(spediz({QStringLiteral("parametri"), forma, QStringLiteral("speed"), altra}).codice, 1);
    EXPECT_FALSE(credenzialiRicevute()) << (ssh ? sftp.log() : ftp.log()).toStdString();

    const Esito accetta = spediz({QStringLiteral("parametri"), forma, QStringLiteral("speed"), impronta});
    EXPECT_EQ(accetta.codice, 0) << accetta.errori.toStdString();
    EXPECT_TRUE(accetta.uscita.contains(ssh ? QStringLiteral("Accettata la chiave del server 127.0.0.1:")
                                         : QStringLiteral("Accettato il certificato del server 127.0.0.1:")))
        << accetta.uscita.toStdString();
    const Esito inviato = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    EXPECT_EQ(inviato.codice, 0) << inviato.errori.toStdString();
    EXPECT_EQ(contaDDT(QString()), 0);
}
