// The access layer through a real Firebird server on 127.0.0.1, beside the embedded engine.
#include "db/database.h"
#include "support/firebird_server.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// A quote and a space: the password must reach the server's user list unchanged.
const QString serverPassword = QStringLiteral("pr0va 'Server'");

class FirebirdServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(serverPassword)) << server.error().toStdString();
        ASSERT_GT(server.port(), 0);
        remotePath = folder.file(QStringLiteral("remote.fdb"));
    }

    Credentials sysdba() const { return Credentials{QStringLiteral("SYSDBA"), server.password()}; }

    // How the attachment reached its database, as the engine sees it ("TCPv4", or empty in process).
    static QString protocolOf(Database &database)
    {
        Transaction t(database);
        Statement s(t, QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS"
                                      " WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        EXPECT_TRUE(s.next());
        return s.isNull(0) ? QString() : s.text(0).trimmed();
    }

    static void createNotes(Database &database)
    {
        database.executeImmediate(
            QStringLiteral("CREATE TABLE NOTE (ID INTEGER NOT NULL PRIMARY KEY, TESTO VARCHAR(60))"));
    }

    static void insertNote(Database &database, int id, const QString &text)
    {
        Transaction t(database);
        Statement insert(t, QStringLiteral("INSERT INTO NOTE (ID, TESTO) VALUES (:ID, :TESTO)"));
        insert.bind("ID", Value(std::int64_t(id))).bind("TESTO", text);
        EXPECT_EQ(insert.execute(), 1u);
        t.commit();
    }

    static QString noteText(Database &database, int id)
    {
        Transaction t(database);
        Statement s(t, QStringLiteral("SELECT TESTO FROM NOTE WHERE ID = :ID"));
        s.bind("ID", Value(std::int64_t(id)));
        if (!s.next())
            return QStringLiteral("<no row>");
        return s.text(0);
    }

    testsupport::FirebirdTestServer server;
    testsupport::TestFolder folder;
    QString remotePath;
};

TEST_F(FirebirdServerTest, CreateWriteAndReadBackThroughTheServer)
{
    const QString text = QStringLiteral("Spedizione n° 7 – Caffè dell'Orto");
    {
        Database database;
        database.create(server.connectionString(remotePath), sysdba());
        ASSERT_TRUE(database.isConnected());
        EXPECT_EQ(protocolOf(database), QStringLiteral("TCPv4"));
        createNotes(database);
        insertNote(database, 1, text);
        EXPECT_EQ(noteText(database, 1), text);
    }
    // A new attachment sees the committed row: it reached the file, not just a cache of the client.
    Database again;
    again.open(server.connectionString(remotePath), sysdba());
    EXPECT_EQ(noteText(again, 1), text);
}

TEST_F(FirebirdServerTest, RefusedLoginRaisesErrorWithTheServersMessage)
{
    {
        Database database;
        database.create(server.connectionString(remotePath), sysdba());
    }
    const struct {
        const char *what;
        Credentials credentials;
    } cases[] = {
        {"wrong password", {QStringLiteral("SYSDBA"), QStringLiteral("sbagliata")}},
        {"password of another case", {QStringLiteral("SYSDBA"), serverPassword.toUpper()}},
        {"unknown user", {QStringLiteral("NESSUNO"), serverPassword}},
        {"no password", {QStringLiteral("SYSDBA"), QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Database database;
        try {
            database.open(server.connectionString(remotePath), c.credentials);
            ADD_FAILURE() << "the server accepted the login";
        } catch (const Error &e) {
            EXPECT_FALSE(e.Messaggio().trimmed().isEmpty());
            EXPECT_FALSE(e.Messaggio().contains(serverPassword));
        }
        EXPECT_FALSE(database.isConnected());
    }
    // The refusals leave the server usable.
    Database database;
    database.open(server.connectionString(remotePath), sysdba());
    EXPECT_TRUE(database.isConnected());
}

TEST_F(FirebirdServerTest, EmbeddedFileWorksBesideAndAfterTheServerConnection)
{
    const QString localPath = folder.file(QStringLiteral("local.fdb"));
    Database local;
    local.create(localPath);
    createNotes(local);
    {
        Database remote;
        remote.create(server.connectionString(remotePath), sysdba());
        createNotes(remote);

        // Both open at once, each writing its own file.
        insertNote(remote, 1, QStringLiteral("in rete"));
        insertNote(local, 1, QStringLiteral("locale"));
        EXPECT_EQ(protocolOf(remote), QStringLiteral("TCPv4"));
        EXPECT_EQ(protocolOf(local), QString());
        EXPECT_EQ(noteText(remote, 1), QStringLiteral("in rete"));
        EXPECT_EQ(noteText(local, 1), QStringLiteral("locale"));
    }
    // After the server connection is gone, the embedded one goes on, and a plain path opens anew.
    insertNote(local, 2, QStringLiteral("dopo"));
    local.close();
    Database reopened;
    reopened.open(localPath);
    EXPECT_EQ(noteText(reopened, 1), QStringLiteral("locale"));
    EXPECT_EQ(noteText(reopened, 2), QStringLiteral("dopo"));
}

} // namespace
