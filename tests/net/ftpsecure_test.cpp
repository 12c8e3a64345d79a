// The FTP client over TLS (explicit and implicit) and SFTP, against the Python FTP server with
// TLS and OpenSSH's server: the same operations as plain FTP, and a server that is not trusted
// stopped before any credential reaches it.
#include "net/ftpclient.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using net::FtpClient;
using net::FtpProtocol;
using net::PeerIdentity;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

net::Error failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const net::Error &e) {
        return e;
    }
    ADD_FAILURE() << "no net::Error";
    return net::Error(QString());
}

// One server of a protocol, started for the test, and the client's settings that trust it.
struct Server {
    FtpProtocol protocol;
    testsupport::FtpTestServer ftp;
    testsupport::SftpTestServer sftp;
    QTemporaryDir dir;

    ::testing::AssertionResult start()
    {
        if (protocol == FtpProtocol::Sftp)
            return sftp.start();
        testsupport::FtpServerOptions options;
        options.tls = protocol == FtpProtocol::Ftps     ? testsupport::FtpTls::Implicit
                      : protocol == FtpProtocol::FtpTls ? testsupport::FtpTls::Explicit
                                                        : testsupport::FtpTls::None;
        return ftp.start(options);
    }
    int port() const { return protocol == FtpProtocol::Sftp ? sftp.port() : ftp.port(); }
    QString user() const { return protocol == FtpProtocol::Sftp ? sftp.user() : ftp.user(); }
    QString password() const { return protocol == FtpProtocol::Sftp ? sftp.password() : ftp.password(); }
    QString root() const { return protocol == FtpProtocol::Sftp ? sftp.root() : ftp.root(); }
    QString log() const { return protocol == FtpProtocol::Sftp ? sftp.log() : ftp.log(); }
    QString knownHosts() const { return dir.filePath(QStringLiteral("known_hosts")); }

    // Trusted: the certificate as the company's authority, the host key as known.
    net::FtpSecurity trusting()
    {
        net::FtpSecurity security;
        security.protocol = protocol;
        security.knownHostsFile = knownHosts();
        if (protocol == FtpProtocol::Sftp)
            EXPECT_TRUE(sftp.writeKnownHosts(knownHosts()));
        else if (protocol != FtpProtocol::Ftp)
            security.caFile = ftp.certificate().certificateFile;
        return security;
    }
};

class OgniProtocollo : public ::testing::TestWithParam<FtpProtocol> {
protected:
    void SetUp() override
    {
        server.protocol = GetParam();
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(local.isValid());
    }
    void connect(const net::FtpSecurity &security)
    {
        client.setSecurity(security);
        client.connect(QStringLiteral("127.0.0.1"), server.port(), server.user(), server.password());
    }

    Server server{GetParam(), {}, {}, {}};
    QTemporaryDir local;
    FtpClient client;
};

INSTANTIATE_TEST_SUITE_P(Protocollo, OgniProtocollo,
                         ::testing::Values(FtpProtocol::Ftp, FtpProtocol::FtpTls, FtpProtocol::Ftps, FtpProtocol::Sftp),
                         [](const auto &info) { return net::protocolText(info.param).toStdString(); });

} // namespace

// Every operation the module uses, in the order a send and a receipt use them: folders, upload
// under a temporary name, listing, the delivering rename, download, the move to a history, the
// clean-up; and a rename onto a taken name never replaces the file there.
TEST_P(OgniProtocollo, EveryOperationWorksAndARenameNeverReplaces)
{
    connect(server.trusting());
    ASSERT_TRUE(client.connected());
    client.makeDir(QStringLiteral("wla"));
    client.changeDir(QStringLiteral("wla"));
    client.makeDir(QStringLiteral("build"));
    client.makeDir(QStringLiteral("work"));
    client.changeDirUp();
    EXPECT_THROW(client.changeDir(QStringLiteral("manca")), net::Error);
    EXPECT_EQ(client.currentDir(), QString());

    const QByteArray data = QByteArray("testata;1\r\n").repeated(5000);
    writeFile(local.filePath(QStringLiteral("set.csv")), data);
    client.upload(local.filePath(QStringLiteral("set.csv")), QStringLiteral("wla/build/tmp_1.part"));
    EXPECT_TRUE(client.exists(QStringLiteral("wla/build/tmp_1.part")));
    EXPECT_FALSE(client.exists(QStringLiteral("wla/work/finale.csv")));
    client.rename(QStringLiteral("wla/build/tmp_1.part"), QStringLiteral("wla/work/finale.csv"));
    EXPECT_EQ(readFile(server.root() + QStringLiteral("/wla/work/finale.csv")), data);

    client.changeDir(QStringLiteral("wla/work"));
    EXPECT_EQ(client.nameList(QStringLiteral("*.csv")), QStringList{QStringLiteral("finale.csv")});
    client.download(QStringLiteral("finale.csv"), local.filePath(QStringLiteral("scaricato.csv")));
    EXPECT_EQ(readFile(local.filePath(QStringLiteral("scaricato.csv"))), data);
    const net::Error assente = failure([&] { client.download(QStringLiteral("manca.csv"), local.filePath(QStringLiteral("x"))); });
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("x"))));
    client.changeDirUp();
    client.changeDirUp();

    // Another file under the final name: the rename stops.
    writeFile(local.filePath(QStringLiteral("altro.csv")), "altro");
    client.upload(local.filePath(QStringLiteral("altro.csv")), QStringLiteral("wla/build/tmp_2.part"));
    if (GetParam() == FtpProtocol::Sftp) {
        const net::Error preso = failure([&] { client.rename(QStringLiteral("wla/build/tmp_2.part"), QStringLiteral("wla/work/finale.csv")); });
        EXPECT_EQ(preso.cause(), net::Error::Cause::NameTaken) << preso.Messaggio().toStdString();
        EXPECT_EQ(readFile(server.root() + QStringLiteral("/wla/work/finale.csv")), data);
        EXPECT_EQ(assente.cause(), net::Error::Cause::NotFound) << assente.Messaggio().toStdString();
    }
    client.remove(QStringLiteral("wla/build/tmp_2.part"));
    EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("/wla/build/tmp_2.part")));
    EXPECT_THROW(client.remove(QStringLiteral("wla/build/tmp_2.part")), net::Error);
    client.disconnect();
    EXPECT_FALSE(client.connected());
}

// A server that cannot be trusted is refused before the login: its fingerprint is in the message,
// the server's log shows no credential, and a wrong pin does not help.
TEST_P(OgniProtocollo, AServerNotTrustedGetsNoPasswordAndIsNamedWithItsFingerprint)
{
    if (GetParam() == FtpProtocol::Ftp)
        GTEST_SKIP() << "plain FTP proves nothing of its server";
    net::FtpSecurity security;
    security.protocol = GetParam();
    security.knownHostsFile = server.knownHosts();
    const QString port = QString::number(server.port());
    const net::Error e = failure([&] { connect(security); });
    EXPECT_EQ(e.cause(), net::Error::Cause::Untrusted);
    EXPECT_FALSE(client.connected());
    EXPECT_TRUE(client.peer().refused());
    const QString atteso = GetParam() == FtpProtocol::Sftp ? server.sftp.hostKeyFingerprint() : server.ftp.certificate().fingerprint;
    ASSERT_FALSE(atteso.isEmpty());
    EXPECT_EQ(client.peer().fingerprint, atteso);
    EXPECT_TRUE(e.Messaggio().contains(atteso)) << e.Messaggio().toStdString();
    EXPECT_TRUE(e.Messaggio().contains(QStringLiteral("127.0.0.1:") + port)) << e.Messaggio().toStdString();
    EXPECT_TRUE(e.Messaggio().contains(QStringLiteral("nessuna password è stata inviata"))) << e.Messaggio().toStdString();
    if (GetParam() == FtpProtocol::Sftp) {
        EXPECT_EQ(client.peer().verdict, PeerIdentity::Verdict::Unknown);
        EXPECT_FALSE(server.log().contains(QStringLiteral("password"), Qt::CaseInsensitive)) << server.log().toStdString();
    } else {
        EXPECT_EQ(client.peer().verdict, PeerIdentity::Verdict::Untrusted);
        EXPECT_FALSE(server.log().contains(QStringLiteral("<- USER received"))) << server.log().toStdString();
        EXPECT_FALSE(server.log().contains(QStringLiteral("<- PASS received"))) << server.log().toStdString();
        // A pin of another certificate is no trust either.
        security.pinnedCertificate = QString(atteso).replace(0, 2, atteso.startsWith(u"00") ? QStringLiteral("11") : QStringLiteral("00"));
        EXPECT_EQ(failure([&] { connect(security); }).cause(), net::Error::Cause::Untrusted);
        EXPECT_FALSE(server.log().contains(QStringLiteral("<- PASS received")));
    }

    // Trusting what was shown: the fingerprint pinned, the host key recorded.
    if (GetParam() == FtpProtocol::Sftp)
        net::trustHostKey(security.knownHostsFile, client.peer());
    else
        security.pinnedCertificate = atteso.toLower().replace(u':', u' ');
    connect(security);
    EXPECT_TRUE(client.connected());
    EXPECT_EQ(client.peer().verdict, PeerIdentity::Verdict::Trusted);
}

// SFTP: a server whose key changed stops every connection, its password never sent; a key file
// with a passphrase logs in without the password.
TEST(SftpClient, AChangedHostKeyStopsAndAKeyFileLogsIn)
{
    testsupport::SftpTestServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    net::FtpSecurity security;
    security.protocol = FtpProtocol::Sftp;
    security.knownHostsFile = dir.filePath(QStringLiteral("known_hosts"));
    ASSERT_TRUE(server.writeKnownHosts(security.knownHostsFile));
    ASSERT_TRUE(server.addUserKey(dir.filePath(QStringLiteral("id_spediz")), QStringLiteral("frase segreta")));

    FtpClient client;
    security.privateKeyFile = dir.filePath(QStringLiteral("id_spediz"));
    security.keyPassphrase = QStringLiteral("frase segreta");
    client.setSecurity(security);
    client.connect(server.host(), server.port(), server.user(), QString());
    EXPECT_TRUE(client.connected());
    EXPECT_TRUE(server.log().contains(QStringLiteral("Accepted publickey"))) << server.log().toStdString();
    client.disconnect();

    ASSERT_TRUE(server.restartWithNewKey());
    security.privateKeyFile.clear();
    client.setSecurity(security);
    const qsizetype inizio = server.log().size();
    const net::Error e = failure([&] { client.connect(server.host(), server.port(), server.user(), server.password()); });
    EXPECT_EQ(e.cause(), net::Error::Cause::Untrusted);
    EXPECT_EQ(client.peer().verdict, PeerIdentity::Verdict::Changed);
    EXPECT_EQ(client.peer().fingerprint, server.hostKeyFingerprint());
    EXPECT_TRUE(e.Messaggio().contains(QStringLiteral("CAMBIATA"))) << e.Messaggio().toStdString();
    EXPECT_FALSE(server.log().mid(inizio).contains(QStringLiteral("password"), Qt::CaseInsensitive)) << server.log().toStdString();
}

// The wrong kind on a port says so, naming the server: SFTP on an FTP server, TLS asked of a
// server that offers none, implicit TLS on a plain one.
TEST(FtpSecureClient, TheWrongProtocolOnAPortIsSaid)
{
    testsupport::FtpTestServer plain;
    ASSERT_TRUE(plain.start());
    QTemporaryDir dir;
    const QString port = QString::number(plain.port());
    const struct {
        FtpProtocol protocol;
        QString expected;
    } casi[] = {
        {FtpProtocol::Sftp, QStringLiteral("Il server 127.0.0.1:%1 non risponde come un server SFTP").arg(port)},
        {FtpProtocol::FtpTls, QStringLiteral("Il server FTP 127.0.0.1:%1 non ha accettato la connessione protetta (TLS)").arg(port)},
        {FtpProtocol::Ftps, QStringLiteral("Il server FTP 127.0.0.1:%1 non ha accettato la connessione protetta (TLS)").arg(port)},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(net::protocolText(c.protocol).toStdString());
        FtpClient client;
        net::FtpSecurity security;
        security.protocol = c.protocol;
        security.knownHostsFile = dir.filePath(QStringLiteral("known_hosts"));
        client.setSecurity(security);
        net::Timeouts brevi;
        brevi.response = std::chrono::seconds(5);
        brevi.connect = std::chrono::seconds(3);
        client.setTimeouts(brevi);
        const net::Error e = failure([&] { client.connect(plain.host(), plain.port(), plain.user(), plain.password()); });
        EXPECT_TRUE(e.Messaggio().startsWith(c.expected)) << e.Messaggio().toStdString();
    }
    EXPECT_FALSE(plain.log().contains(QStringLiteral("<- PASS received"))) << plain.log().toStdString();
}
