// The SMTP test server, proved with libcurl alone: what the mail notice will rely on.

#include "curl_client.h"
#include "support/servers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using servertest::CurlResult;
using servertest::CurlSession;
using testsupport::SmtpTestServer;

namespace {

std::unique_ptr<CurlSession> mailSession(const SmtpTestServer &smtp, const QStringList &recipients)
{
    // The session carries the envelope sender and recipients but no login, which callers add when
    // a case needs one. Addresses go to curl in angle brackets, and the server records them
    // without brackets.
    auto s = std::make_unique<CurlSession>(
        QStringLiteral("smtp://%1:%2").arg(smtp.host()).arg(smtp.port()));
    s->set(CURLOPT_MAIL_FROM, "<spedizioni@azienda.test>");
    s->setList(CURLOPT_MAIL_RCPT, recipients);
    return s;
}

// This short message with CR LF endings is used where only delivery and login matter.
const QByteArray shortMessage = "Subject: prova\r\n\r\nriga\r\n";

TEST(SmtpServerTest, MessageWithAttachmentArrivesByteForByteAfterAuthLogin)
{
    SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());

    QByteArray attachment;
    // 256 byte values times 20 make 5120 bytes, or 6828 base64 characters. At 76 per CR LF-ended
    // line that is 89 full lines and one line of 64.
    for (int i = 0; i < 256; ++i)
        attachment.append(char(i));
    attachment = attachment.repeated(20);
    QByteArray base64;
    const QByteArray encoded = attachment.toBase64();
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        base64 += encoded.mid(i, 76) + "\r\n";

    // Lines starting with a dot, and a lone dot, must survive the transparency of DATA.
    const QByteArray message =
        "From: spedizioni@azienda.test\r\n"
        "To: uno@logistica.test, due@logistica.test\r\n"
        "Subject: Nuovo set DDT\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"=_confine\"\r\n"
        "\r\n"
        "--=_confine\r\n"
        "Content-Type: text/plain; charset=windows-1252\r\n"
        "\r\n"
        "Caricato un nuovo set.\r\n"
        ".riga con un punto davanti\r\n"
        ".\r\n"
        "fine\r\n"
        "--=_confine\r\n"
        "Content-Type: application/octet-stream; name=\"SPEDIZ_DDT_TEST_1.csv\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"SPEDIZ_DDT_TEST_1.csv\"\r\n"
        "\r\n"
        + base64 + "--=_confine--\r\n";

    auto s = mailSession(smtp, {"<uno@logistica.test>", "<due@logistica.test>"});
    s->login(smtp.user(), smtp.password());
    // CURLOPT_LOGIN_OPTIONS makes curl use the LOGIN mechanism, which the test name requires.
    s->set(CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    s->upload(message);
    const CurlResult r = s->perform();
    ASSERT_TRUE(r.ok()) << r.error.constData() << "\n" << smtp.log().toStdString();

    // The test waits for the server to record the message before reading messages().
    ASSERT_TRUE(smtp.waitForMessages(1));
    const auto received = smtp.messages();
    ASSERT_EQ(received.size(), 1);
    // Byte equality shows that the dot-stuffing added for DATA was undone on arrival, for the
    // dotted lines as much as for the base64.
    EXPECT_EQ(received[0].raw, message);
    EXPECT_EQ(received[0].mailFrom, "spedizioni@azienda.test");
    EXPECT_EQ(received[0].rcptTos, QStringList({"uno@logistica.test", "due@logistica.test"}));
    EXPECT_EQ(received[0].authUser, smtp.user());
}

TEST(SmtpServerTest, LoginIsCheckedWhereOffered)
{
    enum class Login { None, Right, WrongPassword };
    struct Case {
        const char *name;
        bool noAuth;
        Login login;
        CURLcode expected;
        bool delivered;
        bool loggedIn;
    };
    const Case cases[] = {
        {"right account", false, Login::Right, CURLE_OK, true, true},
        {"wrong password", false, Login::WrongPassword, CURLE_LOGIN_DENIED, false, false},
        // Without a login the server takes no mail: the refusal comes at MAIL FROM.
        {"no login", false, Login::None, CURLE_SEND_ERROR, false, false},
        {"no AUTH offered", true, Login::None, CURLE_OK, true, false},
        // A client holding credentials sends without login when no AUTH is offered.
        {"no AUTH offered, credentials held", true, Login::Right, CURLE_OK, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, so its options and received messages do not carry over
        // into the next case.
        SmtpTestServer smtp;
        testsupport::SmtpServerOptions options;
        options.noAuth = c.noAuth;
        ASSERT_TRUE(smtp.start(options));
        auto s = mailSession(smtp, {"<uno@logistica.test>"});
        if (c.login != Login::None)
            s->login(smtp.user(), c.login == Login::Right ? smtp.password() : "wrong");
        s->upload(shortMessage);
        const CurlResult r = s->perform();
        EXPECT_EQ(r.code, c.expected) << r.error.constData();

        const auto received = smtp.messages();
        // Refused cases must leave nothing delivered, and accepted cases exactly one message.
        ASSERT_EQ(received.size(), c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_EQ(received[0].raw, shortMessage);
            // An empty authUser marks mail accepted without a login, as in both cases where no
            // AUTH is offered.
            EXPECT_EQ(received[0].authUser, c.loggedIn ? smtp.user() : QString());
        }
    }
}

TEST(SmtpServerTest, StartTlsWhenOffered)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed: no certificate for STARTTLS";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    QProcess req;
    req.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(req.waitForFinished(60000) && req.exitCode() == 0) << req.readAllStandardError().constData();

    SmtpTestServer smtp;
    testsupport::SmtpServerOptions options;
    options.tlsCertFile = cert;
    options.tlsKeyFile = key;
    ASSERT_TRUE(smtp.start(options));
    auto s = mailSession(smtp, {"<uno@logistica.test>"});
    s->login(smtp.user(), smtp.password());
    // CURLUSESSL_ALL makes curl require STARTTLS and fail if it is not offered. Verification is
    // off because the certificate is self-signed.
    s->set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    s->set(CURLOPT_SSL_VERIFYPEER, 0L);
    s->set(CURLOPT_SSL_VERIFYHOST, 0L);
    s->upload(shortMessage);
    const CurlResult r = s->perform();
    ASSERT_TRUE(r.ok()) << r.error.constData() << "\n" << smtp.log().toStdString();
    ASSERT_EQ(smtp.messages().size(), 1);
    // The recorded user shows that the login completed on the connection that CURLUSESSL_ALL
    // required to use TLS.
    EXPECT_EQ(smtp.messages()[0].authUser, smtp.user());
}

} // namespace
