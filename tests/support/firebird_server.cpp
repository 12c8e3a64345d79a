/*
 * Starts and stops a private Firebird server through a bash script. start() runs the script with
 * the temporary root and the SYSDBA password and takes the port from a "PORT n" line of its
 * output. stop() runs the script again with "stop". The port stays nonzero only between a
 * successful start and the next stop.
 */
#include "support/firebird_server.h"

#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

namespace {

const char *const script = SPEDIZ_SOURCE_DIR "/tests/servers/firebird_server.sh";
constexpr int scriptTimeoutMs = 120000;  // a safety net only: the script gives up well before

// Runs the script with args; false with error filled when it failed.
bool runScript(const QStringList &args, QString *output, QString *error)
{
    QProcess process;
    process.setProgram(QStringLiteral("bash"));
    // The script path goes first, so the script receives the given arguments after it.
    process.setArguments(QStringList{QString::fromUtf8(script)} + args);
    process.start();
    if (!process.waitForStarted()) {
        *error = QStringLiteral("cannot run bash: ") + process.errorString();
        return false;
    }
    // Closing stdin lets a script that reads input see end of file instead of waiting until the
    // timeout.
    process.closeWriteChannel();
    // On timeout the process is killed and waited for before returning, so no bash outlives the
    // call.
    if (!process.waitForFinished(scriptTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("firebird_server.sh did not finish");
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString stderrText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // A crash or a nonzero code fails; the error is stderr when it is not empty, otherwise the
    // code, as in "failed with code 3".
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = stderrText.isEmpty()
            ? QStringLiteral("firebird_server.sh failed with code %1").arg(process.exitCode())
            : stderrText;
        return false;
    }
    return true;
}

} // namespace

FirebirdTestServer::~FirebirdTestServer()
{
    stop();
}

bool FirebirdTestServer::start(const QString &password)
{
    // Any earlier server is stopped first, so a second start does not leave the first one running.
    stop();
    m_error.clear();
    if (!m_root.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder: ") + m_root.errorString();
        return false;
    }
    QString output;
    if (!runScript({QStringLiteral("start"), m_root.path(), password}, &output, &m_error)) {
        // A half-started server must not outlive the test.
        QString ignored;
        runScript({QStringLiteral("stop"), m_root.path()}, nullptr, &ignored);
        return false;
    }
    // MultilineOption makes ^ and $ match at each line, so the PORT line is found among the other
    // output.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^PORT (\\d+)$"), QRegularExpression::MultilineOption).match(output);
    if (!match.hasMatch()) {
        m_error = QStringLiteral("firebird_server.sh printed no port: ") + output.trimmed();
        QString ignored;
        runScript({QStringLiteral("stop"), m_root.path()}, nullptr, &ignored);
        return false;
    }
    m_port = match.captured(1).toInt();
    m_password = password;
    return true;
}

void FirebirdTestServer::stop()
{
    // A port of 0 means nothing is running, so the destructor after a failed start runs no script.
    if (m_port == 0)
        return;
    QString ignored;
    runScript({QStringLiteral("stop"), m_root.path()}, nullptr, &ignored);
    m_port = 0;
}

QString FirebirdTestServer::connectionString(const QString &absPath) const
{
    return QStringLiteral("127.0.0.1/%1:").arg(m_port) + absPath;
}

} // namespace testsupport
