// The FTP test server, proved with libcurl alone: what the module's FTP code will rely on.

#include "curl_client.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using servertest::CurlResult;
using servertest::CurlSession;
using testsupport::FtpTestServer;

namespace {

// Every byte value 0 to 255 is followed by CR LF, a lone LF and a lone CR. That block is 280
// bytes, and 40 copies make 11200 bytes. Any text-mode line conversion or truncation in a transfer
// therefore changes the bytes being compared.
QByteArray binaryContent()
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    data.append("\r\nline\nlone LF\rlone CR\r\n");
    return data.repeated(40);
}

void writeFile(const QString &path, const QByteArray &data)
{
    // The parent folders are created first, so a test can place a file in a subfolder of the
    // server root that does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE in a void helper only leaves this helper on failure. The calling test goes on
    // and fails later on the missing file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file gives the text "<missing>" instead of an empty array. A failed comparison
    // then shows why it failed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names of a NLST answer (curl turns the CR LF of an ASCII transfer into LF); std::string so
// that a failure prints them readably.
std::vector<std::string> names(const QByteArray &listing)
{
    // For "a.csv\r\nb.csv\n" the split gives "a.csv\r", "b.csv" and "". The empty piece is skipped
    // and the CR is chopped, which leaves {"a.csv", "b.csv"}.
    std::vector<std::string> result;
    for (const QByteArray &line : listing.split('\n'))
        if (!line.isEmpty())
            result.push_back(line.chopped(line.endsWith('\r') ? 1 : 0).toStdString());
    return result;
}

class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts the server fresh and creates "in" under its root, since most cases
        // upload to it or list it.
        ASSERT_TRUE(ftp.start());
        QDir().mkpath(ftp.root() + "/in");
    }

    // A session logged in with the right account; path relative to the login directory.
    std::unique_ptr<CurlSession> session(const QString &path = {})
    {
        auto s = std::make_unique<CurlSession>(
            QStringLiteral("ftp://%1:%2/%3").arg(ftp.host()).arg(ftp.port()).arg(path));
        s->login(ftp.user(), ftp.password());
        return s;
    }

    // NLST with an argument, sent from the folder dir (which ends with "/").
    CurlResult nlst(const QString &dir, const QString &argument)
    {
        auto s = session(dir);
        // The custom request replaces curl's own listing command, so the server receives NLST with
        // exactly this mask.
        s->set(CURLOPT_CUSTOMREQUEST, QByteArray("NLST " + argument.toUtf8()).constData());
        return s->perform();
    }

    FtpTestServer ftp;
};

TEST_F(FtpServerTest, LoginNeedsTheRightAccount)
{
    struct Case {
        QString user, password;
        CURLcode expected;
    };
    // The first case uses the right account. The other two keep one half of it, so each half is
    // checked alone.
    const Case cases[] = {
        {ftp.user(), ftp.password(), CURLE_OK},
        {ftp.user(), "wrong", CURLE_LOGIN_DENIED},
        {"nobody", ftp.password(), CURLE_LOGIN_DENIED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString() + "/" + c.password.toStdString());
        auto s = session();
        // This call replaces the account that session() stored, because login keeps only the last
        // user and password.
        s->login(c.user, c.password);
        // A name listing gives the session a command to run after logging in. A refused login
        // stops it with CURLE_LOGIN_DENIED.
        s->set(CURLOPT_DIRLISTONLY, 1L);
        const CurlResult r = s->perform();
        EXPECT_EQ(r.code, c.expected) << r.error.constData();
    }
}

// Store under a temporary name, rename, list and fetch back: once per kind of data connection.
struct TransferMode {
    const char *name;
    const char *ftpPort; // nullptr: passive
    bool extended;       // EPSV/EPRT rather than PASV/PORT
    const char *reply;   // the server's answer that proves the mode was used
};

// PrintTo lets gtest name a failing parameter by its mode instead of dumping the struct's raw
// bytes.
void PrintTo(const TransferMode &mode, std::ostream *os)
{
    *os << mode.name;
}

class FtpTransferTest : public FtpServerTest, public ::testing::WithParamInterface<TransferMode> {};

TEST_P(FtpTransferTest, StoreRenameListAndRetrieveAreByteExact)
{
    const TransferMode mode = GetParam();
    // Active modes set the address curl offers, either a literal address or "-" for curl's
    // default. They then choose EPRT or PORT. Passive modes choose EPSV or PASV.
    const auto setMode = [&](CurlSession &s) {
        if (mode.ftpPort) {
            s.set(CURLOPT_FTPPORT, mode.ftpPort);
            s.set(CURLOPT_FTP_USE_EPRT, long(mode.extended));
        } else {
            s.set(CURLOPT_FTP_USE_EPSV, long(mode.extended));
        }
    };
    const QByteArray content = binaryContent();
    // The file is stored under a name without an extension. The POSTQUOTE commands rename it only
    // after the transfer has ended, so the final name appears only for a complete file.
    const QString temporary = "20240131235959123";
    const QString final = "SPEDIZ_DDT_TEST_20240131235959.csv";

    auto upload = session("in/" + temporary);
    setMode(*upload);
    upload->upload(content);
    upload->setList(CURLOPT_POSTQUOTE, {"RNFR " + temporary, "RNTO " + final});
    const CurlResult stored = upload->perform();
    ASSERT_TRUE(stored.ok()) << stored.error.constData() << "\n" << stored.replies.constData();
    // The reply lines come through the header callback. Finding mode.reply, for example "227 " for
    // PASV, proves that the intended data connection command was used.
    EXPECT_TRUE(stored.replied(mode.reply)) << stored.replies.constData();
    EXPECT_EQ(readFile(ftp.root() + "/in/" + final), content);
    // The temporary name must be gone, which shows the file was renamed rather than copied.
    EXPECT_FALSE(QFileInfo::exists(ftp.root() + "/in/" + temporary));

    auto list = session("in/");
    setMode(*list);
    list->set(CURLOPT_CUSTOMREQUEST, "NLST SPEDIZ_DDT_TEST*.csv");
    const CurlResult listed = list->perform();
    ASSERT_TRUE(listed.ok()) << listed.error.constData();
    // The mask must return exactly the one renamed file and nothing else.
    EXPECT_EQ(names(listed.body), std::vector<std::string>{final.toStdString()});

    auto download = session("in/" + final);
    setMode(*download);
    const CurlResult fetched = download->perform();
    ASSERT_TRUE(fetched.ok()) << fetched.error.constData();
    EXPECT_EQ(fetched.body, content);
}

// The lambda names each instance after its mode, so a failure reads as, for example,
// Modes/FtpTransferTest.StoreRenameListAndRetrieveAreByteExact/EPRT.
INSTANTIATE_TEST_SUITE_P(Modes, FtpTransferTest,
                         ::testing::Values(TransferMode{"PASV", nullptr, false, "227 "},
                                           TransferMode{"EPSV", nullptr, true, "229 "},
                                           TransferMode{"PORT", "127.0.0.1", false, "200 Active data connection"},
                                           TransferMode{"EPRT", "-", true, "200 Active data connection"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FtpServerTest, NameListTakesAMask)
{
    // The names share prefixes and differ in extension, and the "storico" subfolder sits beside
    // them. Each mask must pick out exactly its own subset.
    for (const char *name : {"SPEDIZ_DDT_TEST_001.csv", "SPEDIZ_DDT_TEST_002.csv",
                             "SPEDIZ_DDT_TEST_003.txt", "carico1.csv", "carico10.csv"})
        writeFile(ftp.root() + "/in/" + name, "x");
    QDir().mkpath(ftp.root() + "/in/storico");

    struct Case {
        QString dir, argument;
        std::vector<std::string> expected;
    };
    // The comparison is order-sensitive, so the server must answer in byte order. Uppercase "S"
    // sorts before "c", and "carico1.csv" sorts before "carico10.csv" because "." is below "0".
    // The "?" mask matches a single character only, so "carico10.csv" is left out.
    const Case cases[] = {
        {"in/", "*.csv", {"SPEDIZ_DDT_TEST_001.csv", "SPEDIZ_DDT_TEST_002.csv", "carico1.csv", "carico10.csv"}},
        {"in/", "SPEDIZ_DDT_TEST_*", {"SPEDIZ_DDT_TEST_001.csv", "SPEDIZ_DDT_TEST_002.csv", "SPEDIZ_DDT_TEST_003.txt"}},
        {"in/", "SPEDIZ_DDT_TEST*.csv", {"SPEDIZ_DDT_TEST_001.csv", "SPEDIZ_DDT_TEST_002.csv"}},
        {"in/", "carico?.csv", {"carico1.csv"}},
        {"in/", "*.CSV", {}}, // names are case-sensitive, as on the usual servers
        {"in/", "*.xml", {}}, // a plain server answers an empty list
        {"", "in/*.txt", {"in/SPEDIZ_DDT_TEST_003.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.dir + c.argument).toStdString());
        const CurlResult r = nlst(c.dir, c.argument);
        ASSERT_TRUE(r.ok()) << r.error.constData() << "\n" << r.replies.constData();
        EXPECT_EQ(names(r.body), c.expected);
    }
}

TEST_F(FtpServerTest, EmptyListCanBeAnError550)
{
    testsupport::FtpServerOptions options;
    options.emptyList550 = true;
    // The server starts with the option that answers a listing without matches with a 550 instead
    // of an empty list.
    ASSERT_TRUE(ftp.start(options));
    writeFile(ftp.root() + "/full/a.csv", "x");
    QDir().mkpath(ftp.root() + "/empty");

    struct Case {
        QString dir, command;
        bool found;
    };
    // Only a listing that finds files succeeds. A mask with no match or an empty folder fails,
    // whether the command is NLST or LIST.
    const Case cases[] = {
        {"full/", "NLST *.csv", true},
        {"full/", "NLST *.xml", false},
        {"full/", "LIST *.xml", false},
        {"empty/", "NLST", false},
        {"empty/", "LIST", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.dir + " " + c.command).toStdString());
        auto s = session(c.dir);
        s->set(CURLOPT_CUSTOMREQUEST, c.command.toUtf8().constData());
        const CurlResult r = s->perform();
        EXPECT_EQ(r.ok(), c.found) << r.error.constData();
        EXPECT_EQ(r.replied("550 No files found"), !c.found) << r.replies.constData();
    }

    // Switching the option off on the running server restores the plain answer: success with an
    // empty body.
    ftp.setEmptyList550(false);
    const CurlResult plain = nlst("full/", "*.xml");
    EXPECT_TRUE(plain.ok()) << plain.replies.constData();
    EXPECT_TRUE(plain.body.isEmpty());
}

TEST_F(FtpServerTest, RefusedCommandAnswers550UntilAllowed)
{
    struct Case {
        QString command;
        std::function<CurlResult()> run;
        QString madePath; // what the command creates when it is allowed
    };
    // For RNTO the upload of T1 itself goes through and only the rename is refused. For MKD,
    // CURLOPT_NOBODY means only the quoted command runs, with no transfer.
    const Case cases[] = {
        {"STOR",
         [&] {
             auto s = session("in/a.csv");
             s->upload("data");
             return s->perform();
         },
         "in/a.csv"},
        {"RNTO",
         [&] {
             auto s = session("in/T1");
             s->upload("data");
             s->setList(CURLOPT_POSTQUOTE, {"RNFR T1", "RNTO b.csv"});
             return s->perform();
         },
         "in/b.csv"},
        {"MKD",
         [&] {
             auto s = session();
             s->set(CURLOPT_NOBODY, 1L);
             s->setList(CURLOPT_QUOTE, {"MKD in/2024"});
             return s->perform();
         },
         "in/2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const QByteArray refusal = "550 " + c.command.toUtf8() + " refused by test server";

        testsupport::FtpServerOptions options;
        options.refuse = QStringList{c.command};
        // Each case restarts the server with just its own command refused, and the "in" folder is
        // created again as a working folder.
        ASSERT_TRUE(ftp.start(options));
        QDir().mkpath(ftp.root() + "/in");
        CurlResult r = c.run();
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.replied(refusal)) << r.replies.constData();
        EXPECT_FALSE(QFileInfo::exists(ftp.root() + "/" + c.madePath));

        // Clearing the refusal on the running server lets the same call succeed and create its
        // path.
        ftp.setRefused({});
        r = c.run();
        EXPECT_TRUE(r.ok()) << r.error.constData() << "\n" << r.replies.constData();
        EXPECT_TRUE(QFileInfo::exists(ftp.root() + "/" + c.madePath));

        // Refusing the command again must bring the 550 back. Only the reply is checked, because
        // the path already exists from the allowed run.
        ftp.setRefused({c.command});
        r = c.run();
        EXPECT_TRUE(r.replied(refusal)) << r.replies.constData();
    }
}

TEST_F(FtpServerTest, StoppedServerRefusesConnections)
{
    // The URL is taken from the running server, so the connection attempt goes to the port it had.
    const QString url = QStringLiteral("ftp://%1:%2/").arg(ftp.host()).arg(ftp.port());
    ftp.stop();
    EXPECT_FALSE(ftp.isRunning());
    CurlSession s(url);
    s.login(ftp.user(), ftp.password());
    // CURLE_COULDNT_CONNECT means nothing listens there any more. A login or protocol error would
    // give a different code.
    EXPECT_EQ(s.perform().code, CURLE_COULDNT_CONNECT);
}

} // namespace
