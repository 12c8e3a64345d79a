/*
 * Starts and stops the outside servers the tests talk to: Python scripts for FTP and SMTP,
 * pure-ftpd and OpenSSH's sshd, each in the temporary folder of a TestServerProcess. There are two
 * ways to start. start runs a Python script told to use port 0 and reads the "PORT n" line it
 * prints. startOnFreePort picks a loopback port, puts it in place of %PORT% and polls until the
 * port accepts connections. FtpTestServer changes the faults of a running Python server by
 * rewriting a JSON control file. SmtpTestServer reads received mail from numbered files, and
 * SftpTestServer prepares a system user, a host key and an sshd_config.
 */
#include "support/servers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Also bounds the helper programs run by run(), both their start and their end.
constexpr int startTimeoutMs = 30000;
// Used twice by stop: once after terminate and once more after kill.
constexpr int stopTimeoutMs = 5000;

QString scriptPath(const char *name)
{
    return QStringLiteral(SPEDIZ_SOURCE_DIR "/tests/servers/") + QLatin1String(name);
}

// The servers need the distribution's python modules (pyftpdlib, aiosmtpd): prefer the
// system interpreter over whatever "python3" comes first on the PATH. SPEDIZ_PYTHON overrides.
QString pythonInterpreter()
{
    const QString fromEnv = qEnvironmentVariable("SPEDIZ_PYTHON");
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// An unreadable or missing file gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A port of 127.0.0.1 free right now (0 if none could be had).
int freePort()
{
    // Binding port 0 lets the kernel choose a port, and getsockname reads back which one. Closing
    // the socket frees the port again, so another process may take it before the server binds it.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// True only if a TCP connect to that loopback port succeeds at this moment.
bool takesConnections(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// The user id under which pure-ftpd serves its virtual user ("nobody"): it never serves as root.
constexpr int kPureFtpdUid = 65534;

} // namespace

const char *ftpServerName(FtpServerKind kind)
{
    // Every kind other than PureFtpd maps to "python".
    return kind == FtpServerKind::PureFtpd ? "pureftpd" : "python";
}

// Runs a program to its end; the failure holds its output.
static ::testing::AssertionResult run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
                               const QByteArray &input = {})
{
    QProcess process;
    // Merged channels put standard error into the same text as standard output, so a failure shows
    // both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(startTimeoutMs))
        return ::testing::AssertionFailure() << "cannot run " << program.toStdString();
    if (!input.isEmpty())
        process.write(input);
    // The write channel is always closed, so a program reading standard input sees its end even
    // when no input is given.
    process.closeWriteChannel();
    // The program's run is also bounded by startTimeoutMs.
    if (!process.waitForFinished(startTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << program.toStdString() << " did not end";
    const QByteArray text = process.readAll();
    // Output is filled in even when the exit code is nonzero, but not when the program failed to
    // start or did not end.
    if (output)
        *output = text;
    if (process.exitCode() != 0)
        return ::testing::AssertionFailure() << program.toStdString() << " " << arguments.join(u' ').toStdString()
                                             << " failed (" << process.exitCode() << "): " << text.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult makeCertificate(const QString &folder, TestCertificate &made)
{
    made.certificateFile = folder + QStringLiteral("/server.crt");
    made.keyFile = folder + QStringLiteral("/server.key");
    const auto generated = run(QStringLiteral("openssl"),
                               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                QStringLiteral("-nodes"), QStringLiteral("-keyout"), made.keyFile, QStringLiteral("-out"),
                                made.certificateFile, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!generated)
        return generated;
    QByteArray output;
    const auto fingerprint = run(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), made.certificateFile,
                                                            QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256")},
                                 &output);
    if (!fingerprint)
        return fingerprint;
    // "sha256 Fingerprint=AB:CD:..."
    made.fingerprint = QString::fromLatin1(output.mid(output.indexOf('=') + 1).trimmed()).toUpper();
    return ::testing::AssertionSuccess();
}

// ---- TestServerProcess ----

TestServerProcess::~TestServerProcess()
{
    // The server never outlives its object.
    stop();
}

QString TestServerProcess::dir() const
{
    return m_dir->path();
}

QString TestServerProcess::log() const
{
    return QString::fromUtf8(readAll(m_dir->filePath(QStringLiteral("server.log"))));
}

bool TestServerProcess::isRunning() const
{
    // False both before the first start and after stop, which drops the process.
    return m_process && m_process->state() != QProcess::NotRunning;
}

::testing::AssertionResult TestServerProcess::start(const QString &script,
                                                    const QStringList &arguments)
{
    // Any earlier process is stopped first, so start can be called again on the same object.
    stop();
    if (!m_dir->isValid())
        return ::testing::AssertionFailure() << "cannot create a temporary folder for " << script.toStdString();
    const QString python = pythonInterpreter();
    if (python.isEmpty())
        return ::testing::AssertionFailure() << "no python3 interpreter found to run " << script.toStdString();

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(python);
    // The script path is the interpreter's first argument, followed by the script's own arguments.
    m_process->setArguments(QStringList{script} + arguments);
    // Only the "PORT n" line comes on stdout; the server's log goes to a file, since nobody
    // drains a pipe while a test blocks in a transfer.
    m_process->setStandardErrorFile(m_dir->filePath(QStringLiteral("server.log")));
    m_process->start();

    // Reads the log before stopping, so the failure carries what the server wrote, and leaves no
    // process running after a failed start.
    const auto failure = [&](const QString &why) {
        const QString log = this->log();
        stop();
        return ::testing::AssertionFailure()
               << "test server " << QFileInfo(script).fileName().toStdString() << ": "
               << why.toStdString() << "\n--- server stderr ---\n" << log.toStdString();
    };

    if (!m_process->waitForStarted(startTimeoutMs))
        return failure(QStringLiteral("cannot run %1: %2").arg(python, m_process->errorString()));

    QDeadlineTimer deadline(startTimeoutMs);
    // Waits for a complete line, not just any bytes, since the port line may arrive in pieces.
    while (!m_process->canReadLine()) {
        if (m_process->state() == QProcess::NotRunning)
            return failure(QStringLiteral("exited (code %1) before listening").arg(m_process->exitCode()));
        if (deadline.hasExpired())
            return failure(QStringLiteral("no \"PORT n\" line within %1 ms").arg(startTimeoutMs));
        // At least 1 ms, so the wait never gets 0 or a negative value, which Qt takes as waiting
        // forever.
        m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    const QByteArray line = m_process->readLine().trimmed();
    bool ok = false;
    // "PORT 2121" gives 2121. Any other first line, or a port that is not a number, leaves ok
    // false.
    const int port = line.startsWith("PORT ") ? line.mid(5).toInt(&ok) : 0;
    if (!ok || port <= 0)
        return failure(QStringLiteral("unexpected first line \"%1\"").arg(QString::fromUtf8(line)));
    m_port = port;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TestServerProcess::startOnFreePort(const QString &program, const QStringList &arguments,
                                                              int fixedPort)
{
    stop();
    if (!m_dir->isValid())
        return ::testing::AssertionFailure() << "cannot create a temporary folder for " << program.toStdString();
    QString why;
    // The port is free when chosen, not when the server binds it: another try takes another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A fixedPort above 0 tries the same port on all three attempts, as restartWithNewKey
        // needs. Otherwise each attempt asks for a new one.
        const int port = fixedPort > 0 ? fixedPort : freePort();
        if (port <= 0)
            return ::testing::AssertionFailure() << "no free port on 127.0.0.1";
        QStringList args;
        for (const QString &a : arguments)
            args << QString(a).replace(QStringLiteral("%PORT%"), QString::number(port));
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(program);
        m_process->setArguments(args);
        // Both streams are appended to one log, so the output of every attempt stays there for the
        // failure message.
        m_process->setStandardOutputFile(m_dir->filePath(QStringLiteral("server.log")), QIODevice::Append);
        m_process->setStandardErrorFile(m_dir->filePath(QStringLiteral("server.log")), QIODevice::Append);
        m_process->start();
        // A program that cannot be launched will not launch on a later attempt either, so the loop
        // ends.
        if (!m_process->waitForStarted(startTimeoutMs)) {
            why = QStringLiteral("cannot run %1: %2").arg(program, m_process->errorString());
            break;
        }
        QDeadlineTimer deadline(startTimeoutMs);
        // Polls every 20 ms until the process exits, the deadline passes or the port answers.
        while (m_process->state() != QProcess::NotRunning && !deadline.hasExpired() && !takesConnections(port))
            QThread::msleep(20);
        // Checked again because the loop ends both on success and on exit or timeout.
        if (m_process->state() != QProcess::NotRunning && takesConnections(port)) {
            m_port = port;
            return ::testing::AssertionSuccess();
        }
        why = m_process->state() == QProcess::NotRunning
                  ? QStringLiteral("exited (code %1) before listening").arg(m_process->exitCode())
                  : QStringLiteral("port %1 not listening within %2 ms").arg(port).arg(startTimeoutMs);
        // Clears the failed process before the next attempt. stop also sets m_port back to 0.
        stop();
    }
    // Reached after three failed attempts or a launch that could not run.
    const QString log = this->log();
    stop();
    return ::testing::AssertionFailure() << QFileInfo(program).fileName().toStdString() << ": " << why.toStdString()
                                         << "\n--- server output ---\n" << log.toStdString();
}

void TestServerProcess::stop()
{
    // With no process, stop does nothing, so calling it twice or before start changes nothing.
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks the process to end first, and kills it only if it is still running after
        // stopTimeoutMs.
        m_process->terminate();
        if (!m_process->waitForFinished(stopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(stopTimeoutMs);
        }
    }
    m_process.reset();
    // port() reads 0 after a stop.
    m_port = 0;
}

// ---- FtpTestServer ----

QString FtpTestServer::root() const
{
    return m_server.dir() + QStringLiteral("/root");
}

::testing::AssertionResult FtpTestServer::start(const FtpServerOptions &options)
{
    // Kept so the fault setters and writeControl can later rewrite the whole control file from it.
    m_options = options;
    if (!QDir().mkpath(root()))
        return ::testing::AssertionFailure() << "cannot create " << root().toStdString();
    if (options.server == FtpServerKind::PureFtpd) {
        // Fault injection and TLS exist only in the Python script, so pure-ftpd refuses them.
        if (options.emptyList550 || !options.refuse.isEmpty() || !options.stall.isEmpty() || !options.dropReply.isEmpty()
            || !options.dataFault.isEmpty() || !options.listExtra.isEmpty())
            return ::testing::AssertionFailure() << "the faults of the test server need the Python server";
        if (options.tls != FtpTls::None)
            return ::testing::AssertionFailure() << "FTP over TLS is served by the Python server";
        return startPureFtpd();
    }
    // An account that may not delete maps to pure-ftpd's -K, which the Python server has no
    // counterpart for.
    if (options.mayNotDelete)
        return ::testing::AssertionFailure() << "an account that may not delete is a pure-ftpd one";
    if (options.tls != FtpTls::None) {
        // The certificate files go into the server folder, and their paths are kept in
        // m_certificate for the --tls arguments.
        const auto made = makeCertificate(m_server.dir(), m_certificate);
        if (!made)
            return made;
    }
    // The options of the command line rule until a test changes them through the control file.
    QFile::remove(m_server.dir() + QStringLiteral("/ftp-control.json"));
    // Port 0 lets the script choose its port, which it reports through the "PORT n" line that
    // start reads.
    QStringList args{QStringLiteral("--root"), root(),
                     QStringLiteral("--user"), options.user,
                     QStringLiteral("--password"), options.password,
                     QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--control"), m_server.dir() + QStringLiteral("/ftp-control.json")};
    if (options.emptyList550)
        args << QStringLiteral("--empty-list-550");
    for (const QString &command : options.refuse)
        args << QStringLiteral("--refuse") << command;
    for (const QString &command : options.stall)
        args << QStringLiteral("--stall") << command;
    for (const QString &command : options.dropReply)
        args << QStringLiteral("--drop-reply") << command;
    if (!options.dataFault.isEmpty())
        args << QStringLiteral("--data-fault") << options.dataFault;
    for (const QString &name : options.listExtra)
        args << QStringLiteral("--list-extra") << name;
    if (options.tls != FtpTls::None)
        args << QStringLiteral("--tls") << m_certificate.certificateFile << m_certificate.keyFile;
    // Implicit TLS is a flag added after --tls, so both appear for FtpTls::Implicit.
    if (options.tls == FtpTls::Implicit)
        args << QStringLiteral("--implicit-tls");
    return m_server.start(scriptPath("ftp_server.py"), args);
}

::testing::AssertionResult FtpTestServer::startPureFtpd()
{
    const QString program = QStringLiteral("/usr/sbin/pure-ftpd");
    const QString pw = QStandardPaths::findExecutable(QStringLiteral("pure-pw"));
    if (!QFileInfo(program).isExecutable() || pw.isEmpty())
        return ::testing::AssertionFailure() << "pure-ftpd is not installed (scripts/setup installs it)";
    if (::geteuid() != 0)
        return ::testing::AssertionFailure() << "pure-ftpd serves its users from a chroot: the tests run it as root";
    // The server works as "nobody" in the root; what the test makes there must be its to change.
    const QByteArray rootPath = QFile::encodeName(root());
    // The server's user (uid and gid 65534) must be able to create and change files in the root.
    if (::chown(rootPath.constData(), kPureFtpdUid, kPureFtpdUid) != 0 || ::chmod(rootPath.constData(), 0777) != 0)
        return ::testing::AssertionFailure() << "cannot hand " << root().toStdString() << " to the server's user";
    // umask is per process and inherited by children, so setting it to 0 here makes the files
    // pure-ftpd creates keep their full modes. It stays 0 in the test process too until stop
    // restores the saved value.
    m_previousUmask = int(::umask(0));

    // The user's line as pure-pw writes it, with a SHA-512 hash: pure-pw's own hash costs each
    // login seconds.
    const QString database = m_server.dir() + QStringLiteral("/pureftpd.pdb");
    const QString passwd = m_server.dir() + QStringLiteral("/pureftpd.passwd");
    // The "$6$" prefix selects SHA-512 with a fixed salt. crypt returns a pointer to its own
    // static buffer, which is used at once.
    const char *hash = ::crypt(m_options.password.toUtf8().constData(), "$6$spedizprove$");
    if (!hash || hash[0] != '$')
        return ::testing::AssertionFailure() << "crypt() cannot hash the FTP password";
    {
        QFile file(passwd);
        if (!file.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "cannot write " << passwd.toStdString();
        // Writes a pure-pw style line: user, hash, uid, gid, an empty field, home, then empty
        // fields. The home ends in "/./", which pure-ftpd takes as the chroot point.
        file.write(m_options.user.toUtf8() + ':' + hash + ':' + QByteArray::number(kPureFtpdUid) + ':'
                   + QByteArray::number(kPureFtpdUid) + "::" + QFile::encodeName(root()) + "/./::::::::::::\n");
    }
    QProcess mkdb;
    // pure-pw mkdb builds the PureDB file from the passwd file, and pure-ftpd reads logins from
    // that database.
    mkdb.start(pw, {QStringLiteral("mkdb"), database, QStringLiteral("-f"), passwd});
    if (!mkdb.waitForFinished(startTimeoutMs) || mkdb.exitCode() != 0)
        return ::testing::AssertionFailure() << "pure-pw mkdb failed: " << mkdb.readAll().toStdString();

    // Foreground, IPv4 on the loopback only, no anonymous login, no name lookups, no syslog.
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("127.0.0.1,%PORT%"),
                          QStringLiteral("-l"), QStringLiteral("puredb:") + database,
                          QStringLiteral("-E"), QStringLiteral("-H"), QStringLiteral("-4"),
                          QStringLiteral("-f"), QStringLiteral("none")};
    if (m_options.mayNotDelete)
        arguments << QStringLiteral("-K");
    // No fixed port, so a free one is picked and put in place of %PORT% in the -S address.
    return m_server.startOnFreePort(program, arguments);
}

void FtpTestServer::stop()
{
    m_server.stop();
    // -1 means startPureFtpd saved no umask, so the umask is restored only when one was changed.
    if (m_previousUmask >= 0) {
        ::umask(mode_t(m_previousUmask));
        m_previousUmask = -1;
    }
}

bool FtpTestServer::faultsSupported() const
{
    if (m_options.server == FtpServerKind::Python)
        return true;
    // ADD_FAILURE marks the test failed but lets it go on.
    ADD_FAILURE() << "the faults of the test server need the Python server";
    return false;
}

void FtpTestServer::setRefused(const QStringList &commands)
{
    // Each setter replaces one field and rewrites the whole control file, so the server sees all
    // the current faults together.
    m_options.refuse = commands;
    writeControl();
}

void FtpTestServer::setEmptyList550(bool on)
{
    m_options.emptyList550 = on;
    writeControl();
}

void FtpTestServer::setStalled(const QStringList &commands)
{
    m_options.stall = commands;
    writeControl();
}

void FtpTestServer::setHeld(const QStringList &commands)
{
    m_options.hold = commands;
    // hold can be set only here: start passes no command-line option for it.
    writeControl();
}

void FtpTestServer::setDropReply(const QStringList &commands)
{
    m_options.dropReply = commands;
    writeControl();
}

void FtpTestServer::setDataFault(const QString &fault)
{
    m_options.dataFault = fault;
    writeControl();
}

void FtpTestServer::writeControl() const
{
    // With pure-ftpd the test fails and no file is written, although m_options has already
    // changed.
    if (!faultsSupported())
        return;
    // The server reads the file before every command: replace it in one step.
    QJsonObject control{{QStringLiteral("refuse"), QJsonArray::fromStringList(m_options.refuse)},
                        {QStringLiteral("stall"), QJsonArray::fromStringList(m_options.stall)},
                        {QStringLiteral("hold"), QJsonArray::fromStringList(m_options.hold)},
                        {QStringLiteral("drop_reply"), QJsonArray::fromStringList(m_options.dropReply)},
                        {QStringLiteral("empty_list_550"), m_options.emptyList550},
                        {QStringLiteral("data_fault"), m_options.dataFault}};
    // QSaveFile writes to a temporary file and renames it on commit, so the server never reads a
    // half-written file.
    QSaveFile file(m_server.dir() + QStringLiteral("/ftp-control.json"));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(control).toJson()) < 0 || !file.commit())
        ADD_FAILURE() << "cannot write the FTP server's control file: " << file.errorString().toStdString();
}

// ---- SmtpTestServer ----

QString SmtpTestServer::mailDir() const
{
    return m_server.dir() + QStringLiteral("/mail");
}

::testing::AssertionResult SmtpTestServer::start(const SmtpServerOptions &options)
{
    m_options = options;
    if (!QDir().mkpath(mailDir()))
        return ::testing::AssertionFailure() << "cannot create " << mailDir().toStdString();
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--dir"), mailDir()};
    // An empty mechanism leaves the choice to the script.
    if (!options.mechanism.isEmpty())
        args << QStringLiteral("--mechanism") << options.mechanism;
    if (options.noAuth)
        args << QStringLiteral("--no-auth");
    else
        args << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    // TLS is turned on only when both the certificate and the key are given. implicitTls then
    // chooses implicit TLS over STARTTLS.
    if (!options.tlsCertFile.isEmpty() && !options.tlsKeyFile.isEmpty())
        args << (options.implicitTls ? QStringLiteral("--implicit-tls") : QStringLiteral("--starttls"))
             << options.tlsCertFile << options.tlsKeyFile;
    for (const QString &command : options.stall)
        args << QStringLiteral("--stall") << command;
    if (options.echoAuth)
        args << QStringLiteral("--echo-auth");
    return m_server.start(scriptPath("smtp_server.py"), args);
}

QList<SmtpMessage> SmtpTestServer::messages() const
{
    // <n>.eml appears (by rename) only after its complete <n>.json.
    const QDir dir(mailDir());
    QList<int> numbers;
    for (const QString &name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files))
        numbers << QFileInfo(name).completeBaseName().toInt();
    // Sorted as numbers, not as names. For example, 1.eml, 10.eml and 2.eml give the order 1, 2,
    // 10.
    std::sort(numbers.begin(), numbers.end());

    QList<SmtpMessage> result;
    for (int n : numbers) {
        SmtpMessage message;
        message.raw = readAll(dir.filePath(QStringLiteral("%1.eml").arg(n)));
        // A missing or unparsable .json gives an empty object, and so empty fields.
        const QJsonObject meta =
            QJsonDocument::fromJson(readAll(dir.filePath(QStringLiteral("%1.json").arg(n)))).object();
        message.mailFrom = meta.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue &rcpt : meta.value(QStringLiteral("rcpt_tos")).toArray())
            message.rcptTos << rcpt.toString();
        message.authUser = meta.value(QStringLiteral("auth_user")).toString(); // null → empty
        result << message;
    }
    return result;
}

::testing::AssertionResult SmtpTestServer::waitForMessages(int n, int timeoutMs) const
{
    const QDir dir(mailDir());
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Counts only .eml files, each of which appears only after its message is complete.
        const qsizetype count = dir.entryList({QStringLiteral("*.eml")}, QDir::Files).size();
        // n of 0 or less succeeds at once.
        if (count >= n)
            return ::testing::AssertionSuccess();
        if (deadline.hasExpired())
            return ::testing::AssertionFailure()
                   << "SMTP test server received " << count << " of " << n << " messages in "
                   << timeoutMs << " ms\n--- server stderr ---\n" << log().toStdString();
        // Polls every 20 ms until enough messages are there or the deadline passes.
        QThread::msleep(20);
    }
}

// ---- SftpTestServer ----

QString SftpTestServer::root() const
{
    return m_server.dir() + QStringLiteral("/root");
}

::testing::AssertionResult SftpTestServer::start(const QString &keyType)
{
    // Kept so launch can make each new host key of the same type, including on restartWithNewKey.
    m_keyType = keyType;
    if (!QFileInfo(QStringLiteral("/usr/sbin/sshd")).isExecutable())
        return ::testing::AssertionFailure() << "OpenSSH's server is not installed (scripts/setup installs it)";
    if (::geteuid() != 0)
        return ::testing::AssertionFailure() << "sshd logs its test user in only when it runs as root, as in CI";
    // The user of the tests, made once for the machine; its password is set every time.
    QProcess id;
    // id exits nonzero when the user does not exist.
    id.start(QStringLiteral("id"), {user()});
    id.waitForFinished(startTimeoutMs);
    if (id.exitCode() != 0) {
        QProcess add;
        // No home and a nologin shell: the user can only reach SFTP, which sshd_config forces.
        add.start(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-d"), QStringLiteral("/nonexistent"),
                                              QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), user()});
        add.waitForFinished(startTimeoutMs);
        // 9: made meanwhile by another test program
        if (add.exitCode() != 0 && add.exitCode() != 9)
            return ::testing::AssertionFailure() << "useradd " << user().toStdString() << " failed: " << add.readAll().toStdString();
    }
    ::testing::AssertionResult password = ::testing::AssertionFailure();
    // Up to 20 tries, 100 ms apart.
    for (int attempt = 0; attempt < 20 && !password; ++attempt) {
        // chpasswd reads "user:password" lines on its standard input.
        password = run(QStringLiteral("chpasswd"), {}, nullptr, (user() + u':' + SftpTestServer::password() + u'\n').toUtf8());
        if (!password)
            QThread::msleep(100); // /etc/shadow locked by another test program
    }
    if (!password)
        return password;
    // sshd needs this folder to exist before it starts.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    // The user reaches its folder and the files of its keys; the folder is its own.
    const QByteArray dir = QFile::encodeName(m_server.dir());
    ::chmod(dir.constData(), 0755);
    if (!QDir().mkpath(root()))
        return ::testing::AssertionFailure() << "cannot create " << root().toStdString();
    QByteArray uid;
    if (!run(QStringLiteral("id"), {QStringLiteral("-u"), user()}, &uid))
        return ::testing::AssertionFailure() << "no user " << user().toStdString();
    const int userId = uid.trimmed().toInt();
    // A gid of -1 leaves the group unchanged.
    if (::chown(QFile::encodeName(root()).constData(), uid_t(userId), gid_t(-1)) != 0)
        return ::testing::AssertionFailure() << "cannot hand " << root().toStdString() << " to the test user";
    // Port 0 means no fixed port, so a free one is picked.
    return launch(0);
}

::testing::AssertionResult SftpTestServer::launch(int port)
{
    const QString dir = m_server.dir();
    // Each launch gets a fresh file name, so ssh-keygen never meets an existing key file and every
    // restart brings a different key.
    const QString hostKey = dir + QStringLiteral("/host_key_%1").arg(++m_generation);
    // An empty -N argument makes a key with no passphrase.
    const auto key = run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), m_keyType, QStringLiteral("-N"),
                                                         QString(), QStringLiteral("-f"), hostKey});
    if (!key)
        return key;
    // QFile::copy does not overwrite an existing file, so the old public key is removed first.
    QFile::remove(dir + QStringLiteral("/host_key.pub"));
    QFile::copy(hostKey + QStringLiteral(".pub"), dir + QStringLiteral("/host_key.pub"));
    const QString config = dir + QStringLiteral("/sshd_config");
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "cannot write " << config.toStdString();
        // internal-sftp's -d sets the folder where the session starts.
        const QString sftp = QStringLiteral("internal-sftp -d %1").arg(root());
        // Password and public-key logins are allowed for the test user only. The authorized keys
        // come from the server folder that addUserKey appends to. ForceCommand limits every login
        // to SFTP, and StrictModes no accepts the ownership and modes of files made by the tests.
        file.write(QStringLiteral("ListenAddress 127.0.0.1\n"
                                  "HostKey %1\n"
                                  "PidFile none\n"
                                  "UsePAM no\n"
                                  "PasswordAuthentication yes\n"
                                  "KbdInteractiveAuthentication no\n"
                                  "PubkeyAuthentication yes\n"
                                  "AuthorizedKeysFile %2/authorized_keys\n"
                                  "StrictModes no\n"
                                  "PermitRootLogin no\n"
                                  "AllowUsers %3\n"
                                  "LogLevel VERBOSE\n"
                                  "Subsystem sftp %4\n"
                                  "ForceCommand %4\n")
                       .arg(hostKey, dir, user(), sftp)
                       .toUtf8());
    }
    // -D keeps sshd in the foreground and -e sends its log to standard error, which goes to
    // server.log. The port is passed with -o so that %PORT% can be put in place.
    return m_server.startOnFreePort(QStringLiteral("/usr/sbin/sshd"),
                                    {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config,
                                     QStringLiteral("-o"), QStringLiteral("Port=%PORT%")},
                                    port);
}

::testing::AssertionResult SftpTestServer::restartWithNewKey()
{
    // Read before stop, which sets the port back to 0. Keeping the same port lets a client
    // reconnect to the same address and meet a new host key.
    const int port = m_server.port();
    m_server.stop();
    return launch(port);
}

QString SftpTestServer::hostKeyFingerprint() const
{
    QByteArray output;
    if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"),
                                            m_server.dir() + QStringLiteral("/host_key.pub")},
             &output))
        return {};
    // Output such as "256 SHA256:abc comment (ED25519)" gives "SHA256:abc". When ssh-keygen fails,
    // the result is an empty string.
    return QString::fromLatin1(output.split(' ').value(1));
}

::testing::AssertionResult SftpTestServer::writeKnownHosts(const QString &file) const
{
    // A public key file reads "type base64 comment", and only the first two fields are used.
    const QList<QByteArray> key = readAll(m_server.dir() + QStringLiteral("/host_key.pub")).trimmed().split(' ');
    if (key.size() < 2)
        return ::testing::AssertionFailure() << "no host key";
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
    // The bracketed "[host]:port" form is how known_hosts names a host on a port other than 22.
    out.write("[127.0.0.1]:" + QByteArray::number(port()) + ' ' + key[0] + ' ' + key[1] + '\n');
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SftpTestServer::addUserKey(const QString &file, const QString &passphrase)
{
    // An empty passphrase makes a key with none.
    const auto made = run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                          QStringLiteral("-N"), passphrase, QStringLiteral("-f"), file});
    if (!made)
        return made;
    QFile keys(m_server.dir() + QStringLiteral("/authorized_keys"));
    // Append keeps the keys added before, so several keys can be authorized.
    if (!keys.open(QIODevice::Append))
        return ::testing::AssertionFailure() << "cannot write authorized_keys";
    keys.write(readAll(file + QStringLiteral(".pub")));
    // Read and write for the owner and read for everyone else (0644), set after the write.
    keys.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
