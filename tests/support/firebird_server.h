#pragma once
// A private Firebird server on 127.0.0.1 for tests of the network path: started on a free port
// from a temporary root of its own (tests/servers/firebird_server.sh), stopped with the object.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class FirebirdTestServer {
public:
    FirebirdTestServer() = default;
    ~FirebirdTestServer();
    FirebirdTestServer(const FirebirdTestServer &) = delete;
    FirebirdTestServer &operator=(const FirebirdTestServer &) = delete;

    // Starts the server with SYSDBA's password set to password. False when it could not start;
    // error() then holds what the script said.
    bool start(const QString &password);
    void stop();

    bool isRunning() const { return m_port != 0; }
    int port() const { return m_port; }
    const QString &password() const { return m_password; }
    const QString &error() const { return m_error; }
    // The server's own folder (configuration, security database, lock files).
    QString rootPath() const { return m_root.path(); }

    // "127.0.0.1/PORT:" followed by the absolute path of a database file.
    QString connectionString(const QString &absPath) const;

private:
    QTemporaryDir m_root;
    int m_port = 0;
    QString m_password;
    QString m_error;
};

} // namespace testsupport
