// The SMTP client against the real test server (aiosmtpd on 127.0.0.1).

#include "net/smtpclient.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using net::MailMessage;
using net::MailServer;
using net::SmtpClient;
using testsupport::SmtpTestServer;

namespace {

// ---- reading the message as the server received it ----

struct Part {
    QByteArray headers; // unfolded, lines separated by "\r\n"
    QByteArray body;
};

// Cuts at the first empty line (CRLF CRLF): the text before it becomes the headers and the text
// after it, from end + 4, becomes the body. With no empty line, the whole text is taken as headers
// and the body is empty.
Part splitPart(const QByteArray &text)
{
    const qsizetype end = text.indexOf("\r\n\r\n");
    if (end < 0)
        return {text, {}};
    QByteArray headers = text.left(end);
    // Unfolds continuation lines, so a value spread over several lines reads as one. For example,
    // "Subject: a\r\n b" becomes "Subject: a b".
    headers.replace("\r\n ", " ").replace("\r\n\t", " ");
    return {headers, text.mid(end + 4)};
}

// Returns the first header whose name matches, ignoring case. An absent header and an empty value
// both give an empty array. The split is on '\n' only, and trimmed() then removes the CR left at
// each line end.
QByteArray headerValue(const QByteArray &headers, const QByteArray &name)
{
    for (const QByteArray &line : headers.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith(name.toLower() + ':'))
            return trimmed.mid(name.size() + 1).trimmed();
    }
    return {};
}

// Splits a multipart message using the boundary given in its top Content-Type, which may be quoted
// or not. A message with no boundary gives no parts. Text before the first delimiter is ignored.
// For example, the body "--B\r\nH: v\r\n\r\nx\r\n--B--" gives one part with headers "H: v" and
// body "x".
QList<Part> mimeParts(const QByteArray &raw)
{
    const Part top = splitPart(raw);
    const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryPattern.match(QString::fromLatin1(headerValue(top.headers, "Content-Type")));
    if (!match.hasMatch())
        return {};
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    QList<Part> parts;
    QByteArray rest = top.body;
    qsizetype at = rest.indexOf(delimiter);
    while (at >= 0) {
        // The part starts on the line after its delimiter and ends just before the CRLF that comes
        // before the next delimiter.
        const qsizetype start = rest.indexOf("\r\n", at) + 2;
        const qsizetype next = rest.indexOf("\r\n" + delimiter, start);
        // Stops at the closing delimiter, which is followed by "--", or when no further delimiter
        // follows, so an unterminated last part is dropped.
        if (next < 0 || rest.mid(at + delimiter.size(), 2) == "--")
            break;
        parts << splitPart(rest.mid(start, next - start));
        // Skips the CRLF so that `at` points at the next delimiter itself, where the "--" check
        // above can see it.
        at = next + 2;
    }
    return parts;
}

// Decodes quoted-printable text: "=" followed by CRLF is removed, and "=" followed by two hex
// digits becomes that byte. For example, "=C3=A8" gives two bytes that are read later as UTF-8.
QByteArray fromQuotedPrintable(const QByteArray &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.mid(i + 1, 2) == "\r\n") {
            // Together with the loop's ++i, this steps over both the CR and the LF.
            i += 2; // soft line break
        } else {
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Undoes RFC 2047 "B" words; blanks between two adjacent words do not count.
QString fromEncodedWords(const QByteArray &value)
{
    // Only UTF-8 words in B encoding are matched, with any letter case. Text in any other form is
    // passed through unchanged.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(value);
    QString out;
    QByteArray pending;
    qsizetype at = 0;
    // Decoded bytes collect in `pending` while words follow each other with only blanks between
    // them. A UTF-8 character split across two words therefore decodes whole, and the blanks
    // between the words are dropped.
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString between = text.mid(at, m.capturedStart() - at);
        // The first word, or any visible text between two words, flushes the bytes collected so
        // far together with the text in between.
        if (pending.isEmpty() || !between.trimmed().isEmpty()) {
            out += QString::fromUtf8(pending) + between;
            pending.clear();
        }
        pending += QByteArray::fromBase64(m.captured(1).toLatin1());
        at = m.capturedEnd();
    }
    // Flushes the last run of words and keeps any plain text after it.
    return out + QString::fromUtf8(pending) + text.mid(at);
}

// Builds data that a text-based mail path would damage. It holds every byte value from 0 to 255, a
// lone "." line, a line starting with "..", a lone LF and a lone CR. Each block is 256 + 29 = 285
// bytes, repeated 50 times for 14250 bytes.
QByteArray binaryContent()
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    data.append("\r\n.\r\n..line\nlone LF\rlone CR\r\n");
    return data.repeated(50);
}

// ASSERT_TRUE here ends only this helper. The test records the failure and goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// Runs f and returns the net::Error it throws. Exceptions of other types propagate. If nothing is
// thrown, it adds a non-fatal failure and returns an Error with an empty message, so the caller's
// checks still run.
net::Error failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const net::Error &e) {
        return e;
    }
    ADD_FAILURE() << "no net::Error thrown";
    return net::Error(QString());
}

class SmtpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    // Copies only the address and credentials of the running test server. Every other MailServer
    // field keeps its default value.
    MailServer serverFor(const SmtpTestServer &smtp) const
    {
        MailServer s;
        s.host = smtp.host();
        s.port = smtp.port();
        s.user = smtp.user();
        s.password = smtp.password();
        return s;
    }

    // A minimal ASCII message with one recipient and no attachments, used as the baseline that
    // other tests change.
    MailMessage plainMessage() const
    {
        MailMessage m;
        m.from = "spedizioni@ditta.it";
        m.to = {"logistica@speed.it"};
        m.subject = "Nuova spedizione";
        m.bodyLines = {"Buongiorno,", "in allegato i files."};
        return m;
    }

    QTemporaryDir files;
};

TEST_F(SmtpClientTest, SendsBodyAndAttachmentsToEveryRecipient)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    const QByteArray binary = binaryContent();
    writeFile(files.filePath("SPEDIZ_DDT_TEST_2024_01_31.csv"), binary);
    writeFile(files.filePath("vuoto.csv"), "");
    writeFile(files.filePath("righe.csv"), "1;A;B\r\n2;C;D\r\n");

    MailMessage m;
    m.from = "Ditta Prova <spedizioni@ditta.it>";
    m.to = {"logistica@speed.it", "Magazzino Città <magazzino@speed.it>"};
    m.subject = "Spedizione DDT: è pronta la città";
    // The empty line and the line holding only "." check that the body survives blank lines and
    // dot-stuffing unchanged.
    m.bodyLines = {"Buongiorno,", "", "nuovo invio – perché è così.", ".", "Saluti"};
    for (const char *name : {"SPEDIZ_DDT_TEST_2024_01_31.csv", "vuoto.csv", "righe.csv"})
        m.attachments << files.filePath(name);

    SmtpClient client(serverFor(smtp));
    client.connect();
    EXPECT_TRUE(client.connected());
    client.send(m);
    client.disconnect();
    EXPECT_FALSE(client.connected());

    // Waits until the server has recorded the message before its copy is read.
    ASSERT_TRUE(smtp.waitForMessages(1));
    const testsupport::SmtpMessage got = smtp.messages().value(0);
    EXPECT_EQ(got.mailFrom, "spedizioni@ditta.it");
    // The envelope carries bare addresses only: the display name of the second recipient is gone.
    EXPECT_EQ(got.rcptTos, (QStringList{"logistica@speed.it", "magazzino@speed.it"}));
    EXPECT_EQ(got.authUser, smtp.user());

    const Part top = splitPart(got.raw);
    // The non-ASCII subject is compared after undoing encoded words, so any split between words
    // does not matter.
    EXPECT_EQ(fromEncodedWords(headerValue(top.headers, "Subject")), m.subject);
    EXPECT_EQ(fromEncodedWords(headerValue(top.headers, "To")),
              "logistica@speed.it, Magazzino Città <magazzino@speed.it>");
    EXPECT_EQ(headerValue(top.headers, "From"), "Ditta Prova <spedizioni@ditta.it>");

    const QList<Part> parts = mimeParts(got.raw);
    // One text part plus one part per attachment: 1 + 3 = 4.
    ASSERT_EQ(parts.size(), 4) << got.raw.left(3000).constData();
    EXPECT_TRUE(headerValue(parts[0].headers, "Content-Type").contains("text/plain"));
    // The body ends with CRLF, so splitting it gives one extra empty string after the last line.
    EXPECT_EQ(QString::fromUtf8(fromQuotedPrintable(parts[0].body)).split("\r\n"),
              m.bodyLines + QStringList{""});
    // Listed in attachment order. The empty file must come back as an empty part, not as a missing
    // one.
    const QByteArray expected[] = {binary, "", "1;A;B\r\n2;C;D\r\n"};
    for (int i = 0; i < 3; ++i) {
        const QString name = QFileInfo(m.attachments[i]).fileName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(headerValue(parts[i + 1].headers, "Content-Disposition").contains(name.toUtf8()));
        EXPECT_EQ(headerValue(parts[i + 1].headers, "Content-Transfer-Encoding"), "base64");
        EXPECT_EQ(QByteArray::fromBase64(parts[i + 1].body), expected[i]);
    }
}

TEST_F(SmtpClientTest, LogsInOnlyWhereTheServerAsksAndReportsRefusals)
{
    struct Case {
        const char *name;
        bool serverWithoutAuth;
        QString user, password;
        QString authUser;    // as the server saw it; empty: no login
        QString replyPrefix; // empty: delivered
        QString mechanism = {};  // the one AUTH mechanism the server offers; empty: LOGIN and PLAIN
    };
    // "535 " is a refused password. "530 " is a server that requires a login when the client has
    // no account to give.
    const Case cases[] = {
        {"login", false, "mailer", "mailer-pw", "mailer", ""},
        {"server without AUTH", true, "mailer", "mailer-pw", "", ""},
        {"wrong password", false, "mailer", "wrong-secret-7", "", "535 "},
        {"no account configured", false, "", "", "", "530 "},
        // A server that offers PLAIN alone gets the credentials it asks for.
        {"PLAIN alone", false, "mailer", "mailer-pw", "mailer", "", "PLAIN"},
        {"PLAIN alone, wrong password", false, "mailer", "wrong-secret-7", "", "535 ", "PLAIN"},
        {"LOGIN alone", false, "mailer", "mailer-pw", "mailer", "", "LOGIN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer smtp;
        testsupport::SmtpServerOptions options;
        options.noAuth = c.serverWithoutAuth;
        options.mechanism = c.mechanism;
        ASSERT_TRUE(smtp.start(options));
        MailServer settings = serverFor(smtp);
        settings.user = c.user;
        settings.password = c.password;
        SmtpClient client(settings);
        client.connect(); // greets without logging in: a wrong password does not show here
        if (c.replyPrefix.isEmpty()) {
            client.send(plainMessage());
            ASSERT_TRUE(smtp.waitForMessages(1));
            // An empty authUser means the client sent no AUTH at all.
            EXPECT_EQ(smtp.messages().value(0).authUser, c.authUser);
            continue;
        }
        const net::Error e = failure([&] { client.send(plainMessage()); });
        EXPECT_TRUE(e.replyText().startsWith(c.replyPrefix)) << e.Messaggio().toStdString();
        // Said in Italian, naming the server, the server's reply kept at the end.
        EXPECT_TRUE(e.Messaggio().contains(QStringLiteral("server di posta %1:%2").arg(smtp.host()).arg(smtp.port())))
            << e.Messaggio().toStdString();
        EXPECT_TRUE(e.Messaggio().endsWith(e.replyText())) << e.Messaggio().toStdString();
        // Also checks what(), so that logging the exception cannot leak the refused password.
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains("wrong-secret-7"));
        EXPECT_TRUE(smtp.messages().isEmpty());
    }
}

// A server that quotes the AUTH exchange in the reply refusing the login: the message and the
// reply kept with the error show the user's part and mask the password, in base64 as sent
// (padded or not) as well as in the clear.
TEST_F(SmtpClientTest, AServerQuotingTheLoginExchangeNeverPutsThePasswordInTheMessage)
{
    SmtpTestServer smtp;
    testsupport::SmtpServerOptions options;
    options.echoAuth = true;
    ASSERT_TRUE(smtp.start(options));
    // The lengths 14 and 15 give base64 with one "=" of padding and with none, so the masking is
    // checked for both forms.
    for (const QString &password : {QStringLiteral("wrong-secret-7"), QStringLiteral("wrong-secret-78")}) {
        SCOPED_TRACE(password.toStdString());
        MailServer settings = serverFor(smtp);
        settings.password = password;
        SmtpClient client(settings);
        const net::Error e = failure([&] { client.send(plainMessage()); });
        // The server's echo of the exchange must survive with the user's base64 shown and the
        // password replaced by eight asterisks.
        const QString quoted = QStringLiteral("Authentication failed: LOGIN %1 ********")
                                   .arg(QString::fromLatin1(smtp.user().toUtf8().toBase64()));
        for (const QString &text : {e.Messaggio(), e.replyText(), QString::fromUtf8(e.what())}) {
            EXPECT_TRUE(text.contains(quoted)) << text.toStdString();
            // Checks the password in the clear, in padded base64 and in unpadded base64.
            for (const QByteArray &form : {password.toUtf8(), password.toUtf8().toBase64(),
                                           password.toUtf8().toBase64(QByteArray::OmitTrailingEquals)})
                EXPECT_FALSE(text.contains(QString::fromLatin1(form))) << text.toStdString();
        }
    }
    EXPECT_TRUE(smtp.messages().isEmpty());
}

// STARTTLS offered: the client takes it and checks the certificate before logging in.
TEST_F(SmtpClientTest, UsesStartTlsWhenOfferedAndChecksTheCertificate)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is needed to make the test certificate";
    const QString cert = files.filePath("cert.pem"), key = files.filePath("key.pem");
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                         "-keyout", key, "-out", cert});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << make.readAllStandardError().constData();

    SmtpTestServer smtp;
    testsupport::SmtpServerOptions options;
    options.tlsCertFile = cert;
    options.tlsKeyFile = key;
    ASSERT_TRUE(smtp.start(options));
    MailServer settings = serverFor(smtp);

    SmtpClient untrusting(settings); // a plain-text client would not notice the certificate
    // No caFile is set, so the certificate is not trusted. An empty replyText shows the refusal
    // came from the client and not from a server reply.
    const net::Error e = failure([&] { untrusting.send(plainMessage()); });
    EXPECT_TRUE(e.replyText().isEmpty()) << e.Messaggio().toStdString();
    EXPECT_TRUE(smtp.messages().isEmpty());

    // Trusts the test certificate by naming it as its own authority.
    settings.caFile = cert;
    SmtpClient trusting(settings);
    trusting.connect();
    trusting.send(plainMessage());
    ASSERT_TRUE(smtp.waitForMessages(1));
    EXPECT_EQ(smtp.messages().value(0).authUser, smtp.user());
}

TEST_F(SmtpClientTest, UnreachableServerFailsOnConnect)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    const MailServer settings = serverFor(smtp);
    // The port is closed before the client tries it, so the connection is refused.
    smtp.stop();
    SmtpClient client(settings);
    const net::Error e = failure([&] { client.connect(); });
    EXPECT_FALSE(client.connected());
    EXPECT_TRUE(e.Messaggio().contains(QString::number(settings.port))) << e.Messaggio().toStdString();
    // A send after a failed connect still throws instead of delivering.
    EXPECT_THROW(client.send(plainMessage()), net::Error);
}

// The mail account pointed at the FTP server's port: the FTP server greets and refuses EHLO and
// HELO as unknown commands, which is a wrong port, not a folder or file refused.
TEST_F(SmtpClientTest, AnFtpServerOnTheMailPortIsSaidToBeNoMailServer)
{
    testsupport::FtpTestServer ftp;
    ASSERT_TRUE(ftp.start());
    MailServer settings;
    settings.host = ftp.host();
    // No user is set, so any refusal can only come from the greeting or the EHLO/HELO exchange.
    settings.port = ftp.port();
    SmtpClient client(settings);
    const net::Error e = failure([&] {
        client.connect();
        client.send(plainMessage());
    });
    EXPECT_FALSE(client.connected());
    EXPECT_TRUE(e.Messaggio().startsWith(QStringLiteral("Il server %1:%2 non risponde come un server SMTP: controllare la porta")
                                             .arg(ftp.host())
                                             .arg(ftp.port())))
        << e.Messaggio().toStdString();
    // The error must not be reported as a login refusal.
    EXPECT_FALSE(e.Messaggio().contains("Accesso negato")) << e.Messaggio().toStdString();
}

// A server that hangs at the end of a message or at QUIT holds the closing no longer than the
// closing limit, whatever the limit for the replies of the transfer (here an hour for a
// message that goes through: waiting that long for QUIT would stop the test program).
TEST_F(SmtpClientTest, ClosingDoesNotWaitForAServerThatNeverAnswersQuit)
{
    struct Case {
        QString stall;
        std::chrono::seconds response;
        bool sent;
    };
    // QUIT stalls after a delivered message under a one-hour reply limit. DATA stalls under a
    // one-second limit, so the send itself times out. In both cases disconnect must end within the
    // one-second closing limit.
    const Case cases[] = {
        {"QUIT", std::chrono::hours(1), true},
        {"DATA", std::chrono::seconds(1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stall.toStdString());
        SmtpTestServer smtp;
        testsupport::SmtpServerOptions options;
        options.stall = {c.stall};
        ASSERT_TRUE(smtp.start(options));
        MailServer settings = serverFor(smtp);
        settings.timeouts.response = c.response;
        settings.timeouts.closing = std::chrono::seconds(1);
        SmtpClient client(settings);
        client.connect();
        if (c.sent) {
            client.send(plainMessage());
            ASSERT_TRUE(smtp.waitForMessages(1));
        } else {
            const net::Error e = failure([&] { client.send(plainMessage()); });
            // An empty replyText shows a timeout on the client side, not a refusal from the
            // server.
            EXPECT_TRUE(e.replyText().isEmpty()) << e.Messaggio().toStdString();
            EXPECT_TRUE(smtp.messages().isEmpty());
        }
        client.disconnect();
        EXPECT_FALSE(client.connected());
        // The server log confirms the stall was actually reached.
        EXPECT_TRUE(smtp.log().contains(c.stall + " stalled")) << smtp.log().toStdString();
    }
}

TEST_F(SmtpClientTest, MessagesThatCouldForgeHeadersAreRefusedBeforeSending)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    // Each change breaks one field: an empty sender, a CRLF injected into the sender, a recipient
    // or the subject, no recipients, or an attachment that does not exist.
    const std::function<void(MailMessage &)> changes[] = {
        [](MailMessage &m) { m.from = ""; },
        [](MailMessage &m) { m.from = "a@b.it\r\nBcc: x@y.it"; },
        [](MailMessage &m) { m.to.clear(); },
        [](MailMessage &m) { m.to << "x@y.it\r\nRCPT TO:<z@y.it>"; },
        [](MailMessage &m) { m.subject = "Oggetto\r\nBcc: x@y.it"; },
        [&](MailMessage &m) { m.attachments << files.filePath("mancante.csv"); },
    };
    // One client serves every case. An empty replyText and no delivered message show each case was
    // refused before anything reached the server.
    SmtpClient client(serverFor(smtp));
    for (const auto &change : changes) {
        MailMessage m = plainMessage();
        change(m);
        const net::Error e = failure([&] { client.send(m); });
        EXPECT_TRUE(e.replyText().isEmpty()) << e.Messaggio().toStdString();
    }
    EXPECT_TRUE(smtp.messages().isEmpty());
}

TEST(MailServerTest, PortFromSettingsTextFallsBackTo25)
{
    // Surrounding blanks are accepted. Empty text, letters, a decimal, zero and 70000 (beyond the
    // 16-bit port range) all fall back to 25.
    const std::pair<QString, int> cases[] = {
        {"", 25}, {"abc", 25}, {"2525", 2525}, {" 587 ", 587}, {"25.5", 25}, {"0", 25}, {"70000", 25},
    };
    for (const auto &[text, port] : cases)
        EXPECT_EQ(MailServer::portFromText(text), port) << text.toStdString();
}

} // namespace
