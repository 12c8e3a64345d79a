// The mail notice of a send against the real SMTP test server, with its parameters read from a
// real company database.
#include "support/interazionescriptata.h"
#include "net/smtpclient.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/invio/mailspeed.h"
#include "support/posta.h"
#include "support/chiaveprovvisoria.h"
#include "support/attese.h"
#include "support/installazione.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::SmtpTestServer;
using testsupport::TestInstallation;

namespace {

using testsupport::MessaggioErrore;

// Drives TSpeedMailSpedizDDT against local SMTP test servers, with its settings written through
// the session into the test database. The fixture opens the data module under a provisional key.
// configura stores every mail setting so that it points at one server. setLocale writes the files
// of a set stamped with kTimbro into a temporary folder. The tests check, in turn: the order of
// configuration messages before any connection; delivery with attachments; delivery without login;
// error texts that omit the password; refusal of stored line breaks; parsing of port and
// recipients; and, in the derived fixture, TLS with a company authority and implicit TLS. The full
// call order used is VerificaConfigurazione, Connetti, the attachments, Invia, then Disconnetti.
const QString kTimbro = QStringLiteral("2026_11_03_10_40_55");

class MailSpeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key file is put in use before the session and data module are created, because the
        // assertion below requires the module to be connected right after construction.
        chiaveProvvisoria.usa(locale.file(QStringLiteral("spediz.key")));
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(TestInstallation::kUtente);
        // The data module gets no parent and a raw pointer to the session, which the fixture keeps
        // owning.
        dataModule = std::make_unique<TDataModuleSpediz>(nullptr, sessione.get());
        ASSERT_TRUE(dataModule->Connesso());
    }

    void TearDown() override
    {
        // The data module goes first, before the session it holds a raw pointer to.
        dataModule.reset();
        sessione.reset();
    }

    // Stores a single-line setting. A refused setting fails the test, but since this is a void
    // helper the ASSERT only leaves the helper, so the calling test goes on.
    void parametro(const char *nome, const QString &valore)
    {
        ASSERT_TRUE(sessione->SettaValoreTabX(QString::fromLatin1(nome), valore));
    }

    // Every mail parameter set, pointing at the server.
    void configura(const SmtpTestServer &smtp, const QString &destinatari)
    {
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_USER", smtp.user());
        // The password is stored in its cifra form, which the mail object turns back into plain
        // text, as the first test checks through Server().password.
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(smtp.password()));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", smtp.host());
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QString::number(smtp.port()));
        // The body goes through SettaValoreMTabX rather than parametro, as TESTO does everywhere
        // here. Its CRLF line ends let the delivered raw message be searched for the very same
        // bytes.
        ASSERT_TRUE(sessione->SettaValoreMTabX(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_TESTO"),
                                               QStringLiteral("Buongiorno,\r\nin allegato il nuovo set.\r\n")));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", QStringLiteral("spedizioni@bellavista.example"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", destinatari);
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", QStringLiteral("Nuovo set DDT"));
    }

    // Derives the file paths from the temporary folder and kTimbro. File number n is filled with
    // 2000·n bytes, byte i being (i·13 + n) mod 256, so each file differs in size and content; for
    // example, the second file holds 4000 bytes starting 2, 15, 28. A file that cannot be opened
    // records only a non-fatal failure, and the set is still returned.
    TSetSpediz setLocale()
    {
        const TSetSpediz set = TSetSpediz::DaTimbro(locale.path(), kTimbro);
        int n = 0;
        for (const QString &percorso : set.Files()) {
            QFile f(percorso);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            QByteArray dati;
            ++n;
            for (int i = 0; i < 2000 * n; ++i)
                dati.append(char((i * 13 + n) % 256));
            f.write(dati);
        }
        return set;
    }

    // Gives an empty array when the file cannot be opened, so comparing it with a non-empty
    // attachment fails.
    static QByteArray leggi(const QString &percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TInterazioneScriptata interazione;
    // Built from interazione, so it must be declared after it; members are constructed in
    // declaration order.
    TInterazioneTemporanea usa{interazione};
    TestInstallation inst;
    testsupport::TestFolder locale;
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<TDataModuleSpediz> dataModule;

private:
    // Pointed at the key file inside locale in SetUp. Being declared last, it is destroyed before
    // the folder that holds that file.
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

TEST_F(MailSpeedTest, ConfigurationGapsAreToldInOrderBeforeAnyConnection)
{
    // Each step: the message with the parameters set so far, then the parameter that cures it.
    const struct {
        const char *nome;
        QString valore;
        QString messaggio;
    } passi[] = {
        {"SPEDIZ_MAIL_INVIOSPEDIZ_USER", QStringLiteral("mailer"), QStringLiteral("Username account mancante")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(QStringLiteral("mailer-pw")),
         QStringLiteral("Password account mancante")},
        // Nobody listens there: the checks never connect.
        {"SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", QStringLiteral("127.0.0.1"), QStringLiteral("Indirizzo server SMTP mancante")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", QStringLiteral("Buongiorno"), QStringLiteral("Testo mail mancante")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", QStringLiteral("spedizioni.bellavista.example"),
         QStringLiteral("Mittente mail mancante")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", QStringLiteral("spedizioni@bellavista.example"),
         QStringLiteral("Mittente mail non valido: deve essere un indirizzo e-mail")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", QStringLiteral(" ; , "), QStringLiteral("Destinatario/i mail mancante")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", QStringLiteral("logistica@speed.example"),
         QStringLiteral("Destinatario/i mail mancante")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", QStringLiteral("Nuovo set"), QStringLiteral("Oggetto mail mancante")},
    };
    // Each pass builds a fresh mail object so that it reads the settings stored so far. It expects
    // the message for the first missing setting, in the order USER, PASSWORD, SMTP, TESTO,
    // MITTENTE, DESTINATARI, OGGETTO, and no connection, then stores the cure for the next pass.
    // MITTENTE first gets a value without @, so the next pass reports it as invalid. DESTINATARI
    // first gets only separators, so it still reads as missing. PORTA is never set: an empty port
    // is no gap.
    for (const auto &passo : passi) {
        TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
        // MessaggioErrore yields the error text raised by the call, compared whole; the streamed
        // name tells which step failed.
        EXPECT_EQ(MessaggioErrore([&] { mail.VerificaConfigurazione(); }), passo.messaggio) << passo.nome;
        EXPECT_FALSE(mail.Connesso());
        if (QByteArray(passo.nome).endsWith("TESTO"))
            ASSERT_TRUE(sessione->SettaValoreMTabX(QString::fromLatin1(passo.nome), passo.valore));
        else
            parametro(passo.nome, passo.valore);
    }
    TSpeedMailSpedizDDT completa(nullptr, dataModule.get());
    EXPECT_NO_THROW(completa.VerificaConfigurazione());
    // The setting holds the cifra form of mailer-pw, and Server() must hand back the plain text.
    EXPECT_EQ(completa.Server().password, QStringLiteral("mailer-pw"));
}

TEST_F(MailSpeedTest, MailArrivesWithTheFiveFilesAndBothRecipientSeparators)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    const TSetSpediz set = setLocale();
    int inviati = 0;
    // Two rounds on the same server and set, with ';' and then ',' between the two addresses.
    // configura rewrites every setting each round.
    for (const char *separatore : {";", ","}) {
        SCOPED_TRACE(separatore);
        configura(smtp, QStringLiteral("logistica@speed.example%1 magazzino@speed.example").arg(QLatin1String(separatore)));
        TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
        mail.VerificaConfigurazione();
        mail.Connetti();
        EXPECT_TRUE(mail.Connesso());
        mail.AllegaSet(set);
        mail.Invia();
        mail.Disconnetti();
        // waitForMessages takes the running total, so the rounds ask for 1 and then 2 messages,
        // and the newest is at index inviati-1.
        ASSERT_TRUE(smtp.waitForMessages(++inviati));

        const testsupport::SmtpMessage ricevuto = smtp.messages().value(inviati - 1);
        EXPECT_EQ(ricevuto.rcptTos,
                  (QStringList{QStringLiteral("logistica@speed.example"), QStringLiteral("magazzino@speed.example")}));
        EXPECT_EQ(ricevuto.mailFrom, QStringLiteral("spedizioni@bellavista.example"));
        EXPECT_EQ(ricevuto.authUser, smtp.user());  // the server offers LOGIN
        EXPECT_TRUE(ricevuto.raw.contains("Subject: Nuovo set DDT\r\n"));
        EXPECT_TRUE(ricevuto.raw.contains("Buongiorno,\r\nin allegato il nuovo set.\r\n"));

        const auto allegati = testsupport::allegati(ricevuto.raw);
        ASSERT_EQ(allegati.size(), 5);
        // Attachments must arrive in the order of set.Files(), each with its file name and exact
        // bytes.
        for (int i = 0; i < 5; ++i) {
            const QString percorso = set.Files()[size_t(i)];
            EXPECT_EQ(allegati[i].first, QFileInfo(percorso).fileName());
            EXPECT_TRUE(allegati[i].second == leggi(percorso)) << percorso.toStdString();
        }
    }
}

TEST_F(MailSpeedTest, ServerWithoutLoginGetsTheMailWithoutLogin)
{
    SmtpTestServer smtp;
    testsupport::SmtpServerOptions senzaLogin;
    senzaLogin.noAuth = true;
    ASSERT_TRUE(smtp.start(senzaLogin));
    configura(smtp, QStringLiteral("logistica@speed.example"));
    TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
    // Connetti and Invia run without VerificaConfigurazione, and only FileTestate is attached
    // through AllegaFile. An empty authUser shows that no login was made to a server offering
    // none.
    mail.Connetti();
    mail.AllegaFile(setLocale().FileTestate);
    mail.Invia();
    ASSERT_TRUE(smtp.waitForMessages(1));
    EXPECT_TRUE(smtp.messages().value(0).authUser.isEmpty());
}

TEST_F(MailSpeedTest, FailuresCarryTheServersReplyButNeverThePassword)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    configura(smtp, QStringLiteral("logistica@speed.example"));
    // Only the password is spoiled after configura, so the server refuses the login.
    parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(QStringLiteral("parola-sbagliata")));
    TSpeedMailSpedizDDT rifiutata(nullptr, dataModule.get());
    rifiutata.Connetti();
    // Connetti does not raise here. The refusal comes from Invia, whose text must carry the
    // server's 535 reply but not the wrong password.
    const QString messaggio = MessaggioErrore([&] { rifiutata.Invia(); });
    EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Accesso rifiutato dal server di posta "))
                && messaggio.contains(QStringLiteral(": 535")))
        << messaggio.toStdString();
    EXPECT_FALSE(messaggio.contains(QStringLiteral("parola-sbagliata")));

    // The settings still name the stopped server's port, where nothing listens, so Connetti must
    // raise and leave the object disconnected.
    smtp.stop();
    TSpeedMailSpedizDDT irraggiungibile(nullptr, dataModule.get());
    EXPECT_FALSE(MessaggioErrore([&] { irraggiungibile.Connetti(); }).isEmpty());
    EXPECT_FALSE(irraggiungibile.Connesso());
}

TEST_F(MailSpeedTest, ALineBreakStoredInASettingIsRefusedBeforeAnythingIsSent)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    // The tail begins with CRLF followed by an SMTP command, which would add a recipient if it
    // reached the wire as it stands.
    const QString spia = QStringLiteral("\r\nRCPT TO:<spia@altrove.example>");
    const struct {
        const char *nome;
        QString valore;
        QString messaggio;
    } casi[] = {
        {"SPEDIZ_MAIL_INVIOSPEDIZ_USER", smtp.user() + spia,
         QStringLiteral("Utente SMTP: caratteri di controllo (a capo, tabulazioni) non ammessi")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(smtp.password() + spia),
         QStringLiteral("Password SMTP: caratteri di controllo (a capo, tabulazioni) non ammessi")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", QStringLiteral("spedizioni@bellavista.example") + spia,
         QStringLiteral("Mittente non valido: \"spedizioni@bellavista.example??RCPT TO:<spia@altrove.example>\"")},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", QStringLiteral("Nuovo set\r\nBcc: spia@altrove.example"),
         QStringLiteral("Oggetto non valido: \"Nuovo set??Bcc: spia@altrove.example\"")},
    };
    for (const auto &c : casi) {
        configura(smtp, QStringLiteral("logistica@speed.example"));
        parametro(c.nome, c.valore);
        TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
        mail.AllegaFile(setLocale().FileTestate);
        EXPECT_EQ(MessaggioErrore([&] { mail.Invia(); }), c.messaggio) << c.nome;
    }
    // Across all cases, the server must have received nothing.
    EXPECT_TRUE(smtp.messages().isEmpty());
}

TEST_F(MailSpeedTest, PortAndRecipientsFromTheSettingsTexts)
{
    const struct {
        const char *porta;
        int attesa;
    } porte[] = {{"", 25}, {"abc", 25}, {"2525", 2525}, {"587 ", 587}, {"70000", 25}};
    // An empty, non-numeric or out-of-range port falls back to 25, while a trailing blank, as in
    // '587 ', is tolerated. 70000 is above 65535, the largest TCP port, so it also gets 25.
    for (const auto &p : porte) {
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QLatin1String(p.porta));
        TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
        EXPECT_EQ(mail.Server().port, p.attesa) << p.porta;
    }

    const QStringList due{QStringLiteral("a@speed.example"), QStringLiteral("b@speed.example")};
    const struct {
        const char *testo;
        QStringList attesi;
    } elenchi[] = {
        {"a@speed.example;b@speed.example", due},
        {"a@speed.example, b@speed.example", due},
        {" a@speed.example ;, b@speed.example; ", due},
        {"Logistica <a@speed.example>", {QStringLiteral("Logistica <a@speed.example>")}},
        {"\"Rossi, Mario\" <a@speed.example>; b@speed.example",
         {QStringLiteral("\"Rossi, Mario\" <a@speed.example>"), QStringLiteral("b@speed.example")}},
        {"\"Verdi; Anna\" <a@speed.example>,\"Neri \\\"Capo, Ufficio\\\"\" <b@speed.example>",
         {QStringLiteral("\"Verdi; Anna\" <a@speed.example>"),
          QStringLiteral("\"Neri \\\"Capo, Ufficio\\\"\" <b@speed.example>")}},
        {"", {}},
    };
    // Destinatari is static. It splits on ';' and ',' outside quotes, trims blanks and drops empty
    // entries. A display name stays one entry with its angle-bracket address, and
    // backslash-escaped quotes inside a quoted name do not end it. An empty text gives an empty
    // list.
    for (const auto &e : elenchi)
        EXPECT_EQ(TSpeedMailSpedizDDT::Destinatari(QLatin1String(e.testo)), e.attesi) << e.testo;
}

// A quoted name may hold the separators: the envelope gets exactly the addresses, the To header
// the entries as written.
TEST_F(MailSpeedTest, QuotedNamesKeepTheirSeparatorsAndTheEnvelopeGetsTheAddresses)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    configura(smtp, QStringLiteral("\"Rossi, Mario\" <ordini@speed.example>; magazzino@speed.example"));
    TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
    mail.VerificaConfigurazione();
    mail.Connetti();
    // Invia is called with nothing attached.
    mail.Invia();
    ASSERT_TRUE(smtp.waitForMessages(1));
    const testsupport::SmtpMessage ricevuto = smtp.messages().value(0);
    // The envelope gets only the bare addresses from the angle brackets, while the To header joins
    // the entries as written with ', ', whatever separator the setting used.
    EXPECT_EQ(ricevuto.rcptTos,
              (QStringList{QStringLiteral("ordini@speed.example"), QStringLiteral("magazzino@speed.example")}));
    EXPECT_TRUE(ricevuto.raw.contains("To: \"Rossi, Mario\" <ordini@speed.example>, magazzino@speed.example\r\n"))
        << ricevuto.raw.left(600).constData();
}

// A mail server with a certificate of the company's own authority: the authority's file is
// trusted besides the system's certificates, a failed check names the file, and without TLS
// the password never leaves.
class MailSpeedTlsTest : public MailSpeedTest {
protected:
    // The base SetUp runs first so that the data module exists, and GTEST_SKIP here skips the test
    // body when openssl is not on the PATH. Two self-signed authorities are made, then a server
    // certificate signed by 'ca' alone, so a client that trusts only altra_ca must reject it.
    void SetUp() override
    {
        MailSpeedTest::SetUp();
        m_openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (m_openssl.isEmpty())
            GTEST_SKIP() << "openssl is needed to make the test certificates";
        autorita(QStringLiteral("ca"));
        autorita(QStringLiteral("altra_ca"));
        QFile estensioni(locale.file(QStringLiteral("server.ext")));
        ASSERT_TRUE(estensioni.open(QIODevice::WriteOnly));
        estensioni.write("subjectAltName=IP:127.0.0.1\n");
        // Closed before openssl reads it, so the written line is on disk.
        estensioni.close();
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                 locale.file(QStringLiteral("server.key")), "-out", locale.file(QStringLiteral("server.csr"))});
        // Signs the request with ca's key; -CAcreateserial lets openssl create the serial file it
        // needs on first use.
        openssl({"x509", "-req", "-in", locale.file(QStringLiteral("server.csr")), "-CA",
                 locale.file(QStringLiteral("ca.pem")), "-CAkey", locale.file(QStringLiteral("ca.key")),
                 "-CAcreateserial", "-days", "2", "-extfile", estensioni.fileName(), "-out",
                 locale.file(QStringLiteral("server.pem"))});
    }

    // Self-signed, valid for two days, marked as a critical CA with keyCertSign so that it may
    // sign the server certificate. The name picks the .key and .pem files in the temporary folder.
    void autorita(const QString &nome)
    {
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 QStringLiteral("/CN=Autorita di prova %1").arg(nome), "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-keyout", locale.file(nome + ".key"), "-out",
                 locale.file(nome + ".pem")});
    }

    // Waits up to 60 s. A crash, a timeout or a non-zero exit fails the setup and shows openssl's
    // stderr.
    void openssl(const QStringList &argomenti)
    {
        QProcess p;
        p.start(m_openssl, argomenti);
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            << p.readAllStandardError().constData();
    }

    // Options for a server that offers STARTTLS with the certificate signed by 'ca'. implicitTls
    // is left unset here.
    testsupport::SmtpServerOptions conTls() const
    {
        testsupport::SmtpServerOptions opzioni;
        opzioni.tlsCertFile = locale.file(QStringLiteral("server.pem"));
        opzioni.tlsKeyFile = locale.file(QStringLiteral("server.key"));
        return opzioni;
    }

private:
    QString m_openssl;
};

TEST_F(MailSpeedTlsTest, CompanyAuthorityIsTrustedAndAFailedCheckNamesItsFile)
{
    const struct {
        const char *caso;
        bool starttls;
        QString certificati;  // SPEDIZ_MAIL_INVIOSPEDIZ_CA
        QString messaggio;    // the start of the failure of Connetti; empty: the mail goes
    } casi[] = {
        {"company authority", true, locale.file(QStringLiteral("ca.pem")), QString()},
        {"another authority", true, locale.file(QStringLiteral("altra_ca.pem")),
         QStringLiteral("Certificato del server SMTP non riconosciuto né dai certificati di sistema né dal file \"%1\": ")
             .arg(locale.file(QStringLiteral("altra_ca.pem")))},
        {"missing file", true, locale.file(QStringLiteral("manca.pem")),
         QStringLiteral("Impossibile leggere il file dei certificati \"%1\"").arg(locale.file(QStringLiteral("manca.pem")))},
        {"server without STARTTLS", false, locale.file(QStringLiteral("ca.pem")), QString()},
    };
    // A fresh server for each case. The 'company authority' case sends and checks the login. Every
    // other case expects Connetti to raise with the given prefix, then Invia to raise too, with
    // nothing delivered. In 'server without STARTTLS' the prefix is empty, so any error text
    // passes, but Connetti must still fail.
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        SmtpTestServer smtp;
        ASSERT_TRUE(smtp.start(c.starttls ? conTls() : testsupport::SmtpServerOptions()));
        configura(smtp, QStringLiteral("logistica@speed.example"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_CA", c.certificati);
        TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
        mail.VerificaConfigurazione();
        mail.AllegaFile(setLocale().FileTestate);
        if (c.starttls && c.messaggio.isEmpty()) {
            mail.Connetti();
            mail.Invia();
            ASSERT_TRUE(smtp.waitForMessages(1));
            EXPECT_EQ(smtp.messages().value(0).authUser, smtp.user());
            continue;
        }
        const QString messaggio = MessaggioErrore([&] { mail.Connetti(); });
        EXPECT_TRUE(!messaggio.isEmpty() && messaggio.startsWith(c.messaggio)) << messaggio.toStdString();
        // Sending anyway: still no login and no mail, over no connection in the clear.
        EXPECT_FALSE(MessaggioErrore([&] { mail.Invia(); }).isEmpty());
        EXPECT_TRUE(smtp.messages().isEmpty());  // a client that logged in in the clear would deliver
    }

    // Without the parameter the company's server is not trusted, as before.
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start(conTls()));
    configura(smtp, QStringLiteral("logistica@speed.example"));
    // With the setting empty, the test expects the certificate signed by the test authority to be
    // rejected.
    parametro("SPEDIZ_MAIL_INVIOSPEDIZ_CA", QString());
    TSpeedMailSpedizDDT senza(nullptr, dataModule.get());
    EXPECT_FALSE(MessaggioErrore([&] { senza.Connetti(); }).isEmpty());
    EXPECT_TRUE(smtp.messages().isEmpty());
}

TEST_F(MailSpeedTlsTest, ImplicitTlsKeepsTheLoginOffTheWireWhereNoStarttlsIsOffered)
{
    // Port 465 always means TLS from the first byte; "smtps://" asks for it on any port.
    const struct {
        const char *server, *porta;
        QString host;
        int port;
        bool implicito;
    } indirizzi[] = {
        {"mail.example", "465", QStringLiteral("mail.example"), 465, true},
        {"smtps://mail.example", "", QStringLiteral("mail.example"), 465, true},
        {"SMTPS://mail.example", "2465", QStringLiteral("mail.example"), 2465, true},
        {"mail.example", "587", QStringLiteral("mail.example"), 587, false},
        {"mail.example", "", QStringLiteral("mail.example"), 25, false},
    };
    for (const auto &i : indirizzi) {
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", QLatin1String(i.server));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QLatin1String(i.porta));
        TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
        EXPECT_EQ(mail.Server().host, i.host) << i.server;
        EXPECT_EQ(mail.Server().port, i.port) << i.server;
        EXPECT_EQ(mail.Server().usesImplicitTls(), i.implicito) << i.server;
    }

    testsupport::SmtpServerOptions smtps = conTls();
    smtps.implicitTls = true;
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start(smtps));
    configura(smtp, QStringLiteral("logistica@speed.example"));
    parametro("SPEDIZ_MAIL_INVIOSPEDIZ_CA", locale.file(QStringLiteral("ca.pem")));
    // The server speaks nothing but TLS: a mail that arrives went, login included, encrypted.
    parametro("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", QStringLiteral("smtps://") + smtp.host());
    TSpeedMailSpedizDDT mail(nullptr, dataModule.get());
    mail.VerificaConfigurazione();
    mail.AllegaFile(setLocale().FileTestate);
    mail.Connetti();
    mail.Invia();
    ASSERT_TRUE(smtp.waitForMessages(1));
    EXPECT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages().value(0).authUser, smtp.user());
}

} // namespace
