#pragma once
// Real FTP and SMTP servers for the tests: python scripts in tests/servers/, started on
// 127.0.0.1 on a free port, each with its own temporary folder, stopped by the destructor.
// The FTP server can also be Debian's pure-ftpd (options.server = FtpServerKind::PureFtpd): a
// virtual user of its own password database, chrooted into the same kind of temporary root.
// It has none of the faults below (the setters fail the test); it needs root, as in CI.
//
//     testsupport::FtpTestServer ftp;
//     testsupport::FtpServerOptions options;  // set fields by name: GCC 12 warns about
//     options.emptyList550 = true;            // designated initializers that leave some out
//     ASSERT_TRUE(ftp.start(options));
//     ... connect to ftp.host():ftp.port() as ftp.user()/ftp.password(), files in ftp.root() ...
//     ftp.setRefused({"RNTO"});   // takes effect from the next command on

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

enum class FtpServerKind {
    Python,   // tests/servers/ftp_server.py, with the faults below
    PureFtpd, // /usr/sbin/pure-ftpd: NLST takes a bare folder only, names kept as raw bytes
};

// "python" or "pureftpd", for the names of parameterised tests.
const char *ftpServerName(FtpServerKind kind);

// How the Python FTP server protects the connection: not at all, TLS after "AUTH TLS" (required,
// with "PROT P" for the data), or TLS from the first byte.
enum class FtpTls { None, Explicit, Implicit };

// A self-signed certificate for 127.0.0.1 made by openssl in `folder` ("server.crt", "server.key").
struct TestCertificate {
    QString certificateFile;
    QString keyFile;
    QString fingerprint; // SHA-256, "AB:CD:..."
};
::testing::AssertionResult makeCertificate(const QString &folder, TestCertificate &made);

struct FtpServerOptions {
    FtpServerKind server = FtpServerKind::Python;
    QString user = QStringLiteral("spediz");
    QString password = QStringLiteral("spediz-pw");
    bool emptyList550 = false; // a NLST/LIST finding no file answers "550 No files found"
    QStringList refuse;        // commands answered "550 <CMD> refused by test server";
                               // "CMD@N": only the N-th and later ones
    QStringList stall;         // commands never answered
    QStringList hold;          // commands answered only once taken off the list (setHeld)
    QStringList dropReply;     // commands carried out whose reply is never sent ("RNTO", or
                               // "RNTO:TEXT" for those whose argument holds TEXT)
    // A file transfer (RETR, STOR) breaks after its first byte: "drop" closes the data
    // connection with "426 Connection closed by test server; transfer aborted.", "stall" stops
    // moving bytes and never answers; empty: no fault.
    QString dataFault;
    QStringList listExtra; // names added to every NLST answer ("a/b.csv")
    // pure-ftpd only: the account may not delete ("-K": DELE answers "550 Could not delete
    // <name>: Operation not permitted"); uploads and renames are allowed.
    bool mayNotDelete = false;
    // Python only: FTP over TLS with a certificate the server makes for itself (certificate()).
    FtpTls tls = FtpTls::None;
};

struct SmtpServerOptions {
    QString user = QStringLiteral("mailer");
    QString password = QStringLiteral("mailer-pw");
    bool noAuth = false; // offer no AUTH and take mail without login
    QString mechanism;   // "PLAIN" or "LOGIN": the one AUTH mechanism offered; empty: both
    QString tlsCertFile; // both set: STARTTLS is offered too
    QString tlsKeyFile;
    bool implicitTls = false; // with the two files: TLS from the first byte (SMTPS), no STARTTLS
    QStringList stall;   // "DATA": the end of a message is never answered; "QUIT": nor QUIT
    bool echoAuth = false; // a refused login is answered quoting the AUTH exchange (base64)
};

struct SmtpMessage {
    QByteArray raw; // the DATA as received, after undoing the dot stuffing
    QString mailFrom;
    QStringList rcptTos;
    QString authUser; // empty when the client did not log in
};

// One server process with a temporary folder; shared by the two servers below.
class TestServerProcess {
public:
    TestServerProcess() = default;
    TestServerProcess(const TestServerProcess &) = delete;
    TestServerProcess &operator=(const TestServerProcess &) = delete;
    ~TestServerProcess();

    ::testing::AssertionResult start(const QString &script, const QStringList &arguments);
    // Starts a server that takes its port on the command line: `arguments` with "%PORT%"
    // replaced by a free port of 127.0.0.1; ready once the port takes connections.
    // fixedPort: that port instead (a server started again where it was).
    ::testing::AssertionResult startOnFreePort(const QString &program, const QStringList &arguments, int fixedPort = 0);
    void stop();
    bool isRunning() const;
    int port() const { return m_port; }
    QString dir() const; // the temporary folder, made before start
    QString log() const; // what the server wrote on stderr

private:
    std::unique_ptr<QTemporaryDir> m_dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

class FtpTestServer {
public:
    using Options = FtpServerOptions;

    FtpTestServer() = default;
    ~FtpTestServer() { stop(); }

    // Starts the server; the failure message holds the server's stderr.
    [[nodiscard]] ::testing::AssertionResult start(const FtpServerOptions &options = {});
    void stop();
    bool isRunning() const { return m_server.isRunning(); }

    static QString host() { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_server.port(); }
    QString user() const { return m_options.user; }
    QString password() const { return m_options.password; }
    FtpServerKind kind() const { return m_options.server; }
    // The served folder: the login directory. With pure-ftpd, what the test makes in it while
    // the server runs can be changed by the server (the process's umask is 0 meanwhile).
    QString root() const;
    QString log() const { return m_server.log(); }
    // With options.tls: the server's self-signed certificate.
    const TestCertificate &certificate() const { return m_certificate; }

    // Change the behaviour of the running server; effective from its next command.
    void setRefused(const QStringList &commands);
    void setEmptyList550(bool on);
    void setStalled(const QStringList &commands);
    // The commands wait, unanswered, until a later call takes them off the list.
    void setHeld(const QStringList &commands);
    void setDropReply(const QStringList &commands);
    void setDataFault(const QString &fault);

private:
    void writeControl() const;
    ::testing::AssertionResult startPureFtpd();
    bool faultsSupported() const;

    TestServerProcess m_server;
    FtpServerOptions m_options;
    TestCertificate m_certificate;
    int m_previousUmask = -1;
};

// OpenSSH's server (Debian's openssh-server) on 127.0.0.1 at a free port, serving only SFTP
// (internal-sftp) to one system user of the tests, "spedizsftp", made when missing with the
// password below; its files start in root(). Host keys are made for each server. Needs root, as
// in CI. The log (sshd -e, LogLevel VERBOSE) says what the server
// received: "Accepted password", "Failed password"... (the SFTP requests are not in it).
class SftpTestServer {
public:
    SftpTestServer() = default;
    ~SftpTestServer() { stop(); }

    // keyType: the host key's type ("ed25519", "rsa", "ecdsa").
    [[nodiscard]] ::testing::AssertionResult start(const QString &keyType = QStringLiteral("ed25519"));
    void stop() { m_server.stop(); }
    bool isRunning() const { return m_server.isRunning(); }
    // Starts again on the same port and folder with a new host key (a changed server).
    [[nodiscard]] ::testing::AssertionResult restartWithNewKey();

    static QString host() { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_server.port(); }
    static QString user() { return QStringLiteral("spedizsftp"); }
    static QString password() { return QStringLiteral("spediz-sftp-pw"); }
    QString root() const;
    QString log() const { return m_server.log(); }
    // The host key's fingerprint as ssh-keygen shows it: "SHA256:<base64>".
    QString hostKeyFingerprint() const;
    // A known-hosts file holding this server's key.
    [[nodiscard]] ::testing::AssertionResult writeKnownHosts(const QString &file) const;
    // Makes a key pair for the user ("<file>", "<file>.pub", ed25519, with the passphrase; empty:
    // none) and lets it log in.
    [[nodiscard]] ::testing::AssertionResult addUserKey(const QString &file, const QString &passphrase);

private:
    ::testing::AssertionResult launch(int port);

    TestServerProcess m_server;
    QString m_keyType;
    int m_generation = 0;
};

class SmtpTestServer {
public:
    using Options = SmtpServerOptions;

    SmtpTestServer() = default;
    ~SmtpTestServer() { stop(); }

    [[nodiscard]] ::testing::AssertionResult start(const SmtpServerOptions &options = {});
    void stop() { m_server.stop(); }
    bool isRunning() const { return m_server.isRunning(); }

    static QString host() { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_server.port(); }
    QString user() const { return m_options.user; }
    QString password() const { return m_options.password; }
    QString log() const { return m_server.log(); }

    // The messages received so far, in the order of arrival.
    QList<SmtpMessage> messages() const;
    // Succeeds once at least n messages have arrived; fails after timeoutMs.
    [[nodiscard]] ::testing::AssertionResult waitForMessages(int n, int timeoutMs = 10000) const;

private:
    QString mailDir() const;

    TestServerProcess m_server;
    SmtpServerOptions m_options;
};

} // namespace testsupport
