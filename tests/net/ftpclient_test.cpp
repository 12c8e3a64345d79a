// The FTP client against the real test server (pyftpdlib on 127.0.0.1).

#include "net/ftpclient.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

// gtest would show a QString as its bytes.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using net::FtpClient;
using testsupport::FtpTestServer;

namespace {

// Builds every byte value from 0 to 255 once, then a tail of CRLF, lone LF and lone CR, so any
// line-ending conversion or dropped byte in a transfer changes the result. The tail is 24 bytes,
// so one block is 280 bytes and repeat 300 gives 84000 bytes.
QByteArray binaryContent(int repeat)
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    data.append("\r\nline\nlone LF\rlone CR\r\n");
    return data.repeated(repeat);
}

// Creates any missing parent folders first, so paths like "in/x" work on a fresh root. The
// ASSERT_TRUE here only returns from this helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// Returns the marker "<missing>" when the file cannot be opened, so comparisons can tell an absent
// file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Takes the list by value and sorts that copy, because the shown listings come back in no fixed
// order.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Each test gets its own temporary local folder, a started server and a client that is not yet
// connected. Members are destroyed in reverse order: the client first, then the server, then the
// folder.
class FtpClientTest : public ::testing::Test {
protected:
    // Stops the test before it begins if either the temporary folder or the server is not
    // available.
    void SetUp() override
    {
        ASSERT_TRUE(local.isValid());
        ASSERT_TRUE(server.start());
    }

    // Logs in with the server's own account, which is the only one the login test accepts.
    void connect() { ftp.connect(server.host(), server.port(), server.user(), server.password()); }
    // Maps a server-relative path to the real file under the server root, so tests set up and
    // check server files directly instead of over FTP.
    QString onServer(const QString &path) const { return server.root() + "/" + path; }
    QString onDisk(const QString &name) const { return local.filePath(name); }

    QTemporaryDir local;
    FtpTestServer server;
    FtpClient ftp;
};

// Runs f, expecting a net::Error, and returns it.
net::Error failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const net::Error &e) {
        return e;
    }
    // Reached only when f returned normally. This records a non-fatal failure and returns an error
    // with an empty message, so the caller's checks still run on a value.
    ADD_FAILURE() << "no net::Error thrown";
    return net::Error(QString());
}

TEST_F(FtpClientTest, LogsInOnlyWithTheRightAccount)
{
    struct Case {
        QString user, password;
        bool ok;
    };
    // Only the first case has both the right user and the right password; each wrong case changes
    // exactly one of the two.
    const Case cases[] = {
        {server.user(), server.password(), true},
        {server.user(), "wrong-secret-7", false},
        {"nobody", server.password(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.user + "/" + c.password).toStdString());
        if (c.ok) {
            ftp.connect(server.host(), server.port(), c.user, c.password);
            EXPECT_TRUE(ftp.connected());
            // Right after login the current folder is the empty string, which stands for the login
            // folder.
            EXPECT_EQ(ftp.currentDir(), "");
            // Disconnects so the next case starts from a client that is not connected, which the
            // failing cases then check.
            ftp.disconnect();
            EXPECT_FALSE(ftp.connected());
            continue;
        }
        const net::Error e = failure([&] { ftp.connect(server.host(), server.port(), c.user, c.password); });
        EXPECT_FALSE(ftp.connected());
        // The server's raw 530 line is kept in replyText. The message adds host and port in front
        // of it, as the next check spells out.
        EXPECT_TRUE(e.replyText().startsWith("530 ")) << e.Messaggio().toStdString();
        EXPECT_EQ(e.Messaggio(), QStringLiteral("Accesso rifiutato dal server FTP %1:%2: utente o password non validi: ")
                                         .arg(server.host())
                                         .arg(server.port())
                                     + e.replyText());
        // The password must appear neither in the message nor in what(), which is the text a
        // generic exception handler would print.
        EXPECT_FALSE(e.Messaggio().contains(c.password));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(c.password));
        // Nothing works without a login.
        EXPECT_EQ(failure([&] { ftp.nameList(); }).Messaggio(), "Connessione FTP non attiva");
    }
}

TEST_F(FtpClientTest, UnreachableServerFailsWithTheTransportsReason)
{
    // Reads the port before stopping, so the connect below aims at the port the server had, where
    // nothing listens any more.
    const int port = server.port();
    server.stop();
    const net::Error e = failure([&] { ftp.connect(server.host(), port, server.user(), server.password()); });
    EXPECT_FALSE(ftp.connected());
    // With no server behind the port there is no reply to quote. The failure must still name the
    // port.
    EXPECT_TRUE(e.replyText().isEmpty());
    EXPECT_TRUE(e.Messaggio().contains(QString::number(port))) << e.Messaggio().toStdString();
    EXPECT_FALSE(e.Messaggio().contains(server.password()));
}

// An FTP account pointed at the mail server's port: the mail server greets and refuses USER
// as an unknown command, which is a wrong port, not a wrong password.
TEST_F(FtpClientTest, AMailServerOnTheFtpPortIsSaidToBeNoFtpServer)
{
    // Uses a second test server of another protocol, whose port then takes the place of the FTP
    // port in the connect call.
    testsupport::SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    const net::Error e = failure([&] { ftp.connect(server.host(), smtp.port(), server.user(), server.password()); });
    EXPECT_FALSE(ftp.connected());
    EXPECT_TRUE(e.Messaggio().startsWith(QStringLiteral("Il server %1:%2 non risponde come un server FTP: controllare la porta")
                                             .arg(server.host())
                                             .arg(smtp.port())))
        << e.Messaggio().toStdString();
    EXPECT_FALSE(e.Messaggio().contains("password")) << e.Messaggio().toStdString();
    // The message quotes the other server's greeting, which begins with "220 ".
    EXPECT_TRUE(e.Messaggio().contains("\"220 ")) << e.Messaggio().toStdString();
}

// The whole exchange of a set in both kinds of data connection: store under a temporary name
// replacing an old file, rename into place, fetch back. The server refuses the other kind's
// commands, which proves the mode actually used; refusing the mode's own commands must fail.
TEST_F(FtpClientTest, TransfersAreByteExactInActiveAndPassiveMode)
{
    // "own" holds the data-connection commands of this mode; "other" holds those of the opposite
    // mode, which the server refuses during the round trip.
    struct Mode {
        bool passive;
        QStringList own, other;
    };
    const Mode modes[] = {
        {false, {"EPRT", "PORT"}, {"EPSV", "PASV"}},
        {true, {"EPSV", "PASV"}, {"EPRT", "PORT"}},
    };
    EXPECT_FALSE(ftp.passive()); // active unless asked
    const QByteArray content = binaryContent(300);
    writeFile(onDisk("SPEDIZ_DDT_TEST_1.csv"), content);
    connect();
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.passive ? "passive" : "active");
        ftp.setPassive(m.passive);
        server.setRefused(m.other);
        // A longer file already sits under the temporary name. Matching bytes after the upload
        // show that the old tail was not left behind.
        writeFile(onServer("in/20240131235959123"), "an older, longer file on the server");
        // Removes the final name first, so the rename has nothing to replace and the check reads
        // only the renamed upload.
        QFile::remove(onServer("in/SPEDIZ_DDT_TEST_1.csv"));

        ftp.upload(onDisk("SPEDIZ_DDT_TEST_1.csv"), "in/20240131235959123");
        EXPECT_EQ(readFile(onServer("in/20240131235959123")), content);
        ftp.rename("in/20240131235959123", "in/SPEDIZ_DDT_TEST_1.csv");
        EXPECT_EQ(readFile(onServer("in/SPEDIZ_DDT_TEST_1.csv")), content);
        EXPECT_EQ(ftp.nameList("*.csv"), QStringList{}); // login folder: only "in"
        ftp.download("in/SPEDIZ_DDT_TEST_1.csv", onDisk("back.csv"));
        EXPECT_EQ(readFile(onDisk("back.csv")), content);

        // Now the mode's own commands are refused. The upload must fail carrying the server's
        // refusal, not fall back to the other mode.
        server.setRefused(m.own);
        const net::Error e = failure([&] { ftp.upload(onDisk("back.csv"), "in/x.csv"); });
        EXPECT_TRUE(e.replyText().contains("refused by test server")) << e.Messaggio().toStdString();
        // Clears the refusals so the next mode starts from only its own setRefused call.
        server.setRefused({});
    }
}

TEST_F(FtpClientTest, NameListTakesAMaskAndGivesBareNames)
{
    // Writing "in/carico2.csv" also creates the "in" folder, which must not match any mask in the
    // login folder.
    for (const char *name : {"SPEDIZ_DDT_TEST_2024_01_31.csv", "SPEDIZ_DDT_TEST_2024_02_01.csv",
                             "SPEDIZ_DDT_TEST_2024_02_01.txt", "carico1.csv", "in/carico2.csv"})
        writeFile(onServer(name), "x");
    // An empty subfolder, so the unmasked listing of "in" must show folders too.
    QDir().mkpath(onServer("in/storico"));
    connect();

    struct Case {
        QString dir, mask;
        QStringList expected;
    };
    // "SPEDIZ_DDT_TEST_*" also matches the .txt file; only masks ending in .csv exclude it.
    const Case cases[] = {
        {"", "*.csv", {"SPEDIZ_DDT_TEST_2024_01_31.csv", "SPEDIZ_DDT_TEST_2024_02_01.csv", "carico1.csv"}},
        {"", "SPEDIZ_DDT_TEST_*", {"SPEDIZ_DDT_TEST_2024_01_31.csv", "SPEDIZ_DDT_TEST_2024_02_01.csv",
                                   "SPEDIZ_DDT_TEST_2024_02_01.txt"}},
        {"", "SPEDIZ_DDT_TEST*.csv", {"SPEDIZ_DDT_TEST_2024_01_31.csv", "SPEDIZ_DDT_TEST_2024_02_01.csv"}},
        {"in", "*.csv", {"carico2.csv"}}, // asked as "in/*.csv", answered without the folder
        {"in", "", {"carico2.csv", "storico"}},
        {"in", "*.xml", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.dir + " " + c.mask).toStdString());
        // Entering the folder and leaving it again for each case means every case starts from the
        // login folder.
        if (!c.dir.isEmpty())
            ftp.changeDir(c.dir);
        EXPECT_EQ(sorted(ftp.nameList(c.mask)), c.expected);
        if (!c.dir.isEmpty())
            ftp.changeDirUp();
    }
}

TEST_F(FtpClientTest, EmptyFolderIsAnEmptyListOrTheServersNoFilesReply)
{
    QDir().mkpath(onServer("vuota"));
    writeFile(onServer("piena/a.csv"), "x");
    connect();
    ftp.changeDir("vuota");
    // An empty folder gives an empty list both with a mask and without one.
    EXPECT_EQ(ftp.nameList("*.csv"), QStringList{});
    EXPECT_EQ(ftp.nameList(), QStringList{});

    // From here on, the server answers the listing of an empty folder with 550. The client reports
    // this as an error carrying the exact reply.
    server.setEmptyList550(true);
    for (const QString mask : {"*.csv", ""}) {
        SCOPED_TRACE(mask.toStdString());
        const net::Error e = failure([&] { ftp.nameList(mask); });
        EXPECT_EQ(e.replyText(), "550 No files found");
        // Compared in upper case, so the message only has to contain the server's words in some
        // letter case.
        EXPECT_TRUE(e.Messaggio().toUpper().contains("NO FILES FOUND"));
    }
    // The refusal leaves the client where it was and usable.
    EXPECT_EQ(ftp.currentDir(), "vuota");
    ftp.changeDirUp();
    ftp.changeDir("piena");
    EXPECT_EQ(ftp.nameList("*.csv"), QStringList{"a.csv"});
}

// The history move: enter storico, then year and month, creating what is missing, then back.
TEST_F(FtpClientTest, FoldersAreEnteredMadeAndLeftOncePerChange)
{
    QDir().mkpath(onServer("ddt/storico"));
    writeFile(onDisk("f.csv"), "f");
    connect();

    // Two folders entered in one call. The loop below has to go up four times to undo this call
    // and the two made later.
    ftp.changeDir("ddt/storico");
    EXPECT_EQ(ftp.currentDir(), "ddt/storico");
    // A failed change keeps the client's folder unchanged, as the next check shows.
    const net::Error missing = failure([&] { ftp.changeDir("2024"); });
    EXPECT_TRUE(missing.replyText().startsWith("550 ")) << missing.Messaggio().toStdString();
    EXPECT_EQ(ftp.currentDir(), "ddt/storico");
    ftp.makeDir("2024");
    EXPECT_TRUE(QFileInfo(onServer("ddt/storico/2024")).isDir());
    ftp.changeDir("2024");
    ftp.makeDir("05");
    ftp.changeDir("05");
    EXPECT_EQ(ftp.currentDir(), "ddt/storico/2024/05");
    ftp.upload(onDisk("f.csv"), "f.csv");
    EXPECT_EQ(readFile(onServer("ddt/storico/2024/05/f.csv")), "f");

    for (int i = 0; i < 4; ++i) // "ddt/storico" was entered as two folders
        ftp.changeDirUp();
    EXPECT_EQ(ftp.currentDir(), "");
    // Going up from the login folder is an error, not a silent no-op.
    EXPECT_THROW(ftp.changeDirUp(), net::Error);
    ftp.upload(onDisk("f.csv"), "top.csv");
    EXPECT_EQ(readFile(onServer("top.csv")), "f");

    // With MKD refused, makeDir must fail with the server's reply and create nothing.
    server.setRefused({"MKD"});
    const net::Error refused = failure([&] { ftp.makeDir("2025"); });
    EXPECT_EQ(refused.replyText(), "550 MKD refused by test server");
    EXPECT_FALSE(QFileInfo::exists(onServer("2025")));

    // One login served all of it, failures included.
    EXPECT_EQ(server.log().count("logged in"), 1) << server.log().toStdString();
}

TEST_F(FtpClientTest, RenameMovesOrGivesTheServersRefusal)
{
    writeFile(onServer("in/a.csv"), "a");
    QDir().mkpath(onServer("in/storico/2024/05"));
    writeFile(onServer("in/storico/2024/05/b.csv"), "old b");
    writeFile(onServer("in/b.csv"), "b");
    connect();
    ftp.changeDir("in");

    // Both names are relative to the current folder "in", so a rename can also move a file into a
    // subfolder.
    ftp.rename("a.csv", "storico/2024/05/a.csv");
    EXPECT_FALSE(QFileInfo::exists(onServer("in/a.csv")));
    EXPECT_EQ(readFile(onServer("in/storico/2024/05/a.csv")), "a");

    struct Case {
        QString from, refuse, reply;
    };
    // RNTO refused after RNFR was accepted, RNFR refused, and a missing source file, which fails
    // with the server's own 550.
    const Case cases[] = {
        {"b.csv", "RNTO", "550 RNTO refused by test server"},
        {"b.csv", "RNFR", "550 RNFR refused by test server"},
        {"missing.csv", "", "550 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.from + " " + c.refuse).toStdString());
        server.setRefused(c.refuse.isEmpty() ? QStringList{} : QStringList{c.refuse});
        const net::Error e = failure([&] { ftp.rename(c.from, "storico/2024/05/" + c.from); });
        EXPECT_TRUE(e.replyText().startsWith(c.reply)) << e.Messaggio().toStdString();
        // Neither the source nor the existing target "old b" may change, so a refused rename must
        // not have overwritten anything.
        EXPECT_EQ(readFile(onServer("in/b.csv")), "b");
        EXPECT_EQ(readFile(onServer("in/storico/2024/05/b.csv")), "old b");
        EXPECT_EQ(ftp.currentDir(), "in");
    }
}

TEST_F(FtpClientTest, FailedDownloadLeavesTheLocalSideAsItWas)
{
    connect();
    struct Case {
        QString local;
        // An empty value means the case starts with no local file.
        QByteArray before; // empty: no local file before
    };
    const Case cases[] = {{"new.csv", {}}, {"old.csv", "old content"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.local.toStdString());
        if (!c.before.isEmpty())
            writeFile(onDisk(c.local), c.before);
        const net::Error e = failure([&] { ftp.download("missing.csv", onDisk(c.local)); });
        EXPECT_TRUE(e.replyText().startsWith("550 ")) << e.Messaggio().toStdString();
        EXPECT_EQ(readFile(onDisk(c.local)), c.before.isEmpty() ? QByteArray("<missing>") : c.before);
        // Counts every file, hidden ones included, so no temporary or partial file may be left
        // beside the target.
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), c.before.isEmpty() ? 0 : 1);
    }
    // The local folder does not exist, so the failure is local and there is no server reply to
    // quote.
    const net::Error e = failure([&] { ftp.download("x.csv", onDisk("no/such/folder/x.csv")); });
    EXPECT_TRUE(e.replyText().isEmpty());
}

// A data connection the server breaks after the first byte: the failure names the file and
// what happened, keeps the server's own reply, and a partial upload never passes for done.
TEST_F(FtpClientTest, BrokenTransfersSayWhatHappenedToWhichFile)
{
    // Short timeouts let the stall cases fail within seconds.
    net::Timeouts quick;
    quick.connect = std::chrono::seconds(5);
    quick.response = std::chrono::seconds(1);
    quick.stall = std::chrono::seconds(1);
    ftp.setTimeouts(quick);
    const QByteArray content = binaryContent(400);
    writeFile(onDisk("up.csv"), content);
    writeFile(onServer("down.csv"), content);
    connect();

    struct Case {
        QString fault;
        bool upload, passive;
    };
    // Every combination of fault, direction and mode: eight cases.
    const Case cases[] = {
        {"drop", true, false},  {"drop", true, true},  {"drop", false, false},
        {"drop", false, true},  {"stall", true, false}, {"stall", true, true},
        {"stall", false, false}, {"stall", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.fault + (c.upload ? " upload" : " download")
                      + (c.passive ? " passive" : " active")).toStdString());
        ftp.setPassive(c.passive);
        // The fault is applied to the data connection. Clearing it right after the failure lets
        // the download at the end of the loop succeed.
        server.setDataFault(c.fault);
        const QString remote = c.upload ? "up.csv" : "down.csv";
        const net::Error e = failure([&] {
            if (c.upload)
                ftp.upload(onDisk("up.csv"), remote);
            else
                ftp.download(remote, onDisk("back.csv"));
        });
        server.setDataFault({});
        // The server's 426 is quoted when it arrives while libcurl still reads the control
        // connection: always for an upload, for a download only when it wins the race with the
        // short data (the stall gives no reply in time).
        const QString said = c.fault == "drop"
                                 ? "Trasferimento del file \"" + remote + "\" interrotto"
                                 : "Tempo scaduto durante il trasferimento del file \"" + remote + "\"";
        // Either outcome is accepted, as the comment above explains. Only a drop may carry the
        // server's 426.
        if (e.replyText().isEmpty()) {
            EXPECT_EQ(e.Messaggio(), said);
        } else {
            EXPECT_EQ(c.fault, "drop");
            EXPECT_EQ(e.Messaggio(), said + ": " + e.replyText());
            EXPECT_EQ(e.replyText(), "426 Connection closed by test server; transfer aborted.");
        }
        // "back.csv" is written by no case, so a failed download must leave no file under that
        // name.
        EXPECT_FALSE(QFileInfo::exists(onDisk("back.csv")));
        // The connection serves the next transfer.
        ftp.download("down.csv", onDisk("again.csv"));
        EXPECT_EQ(readFile(onDisk("again.csv")), content);
    }
}

// Names are the server's bytes in the module's code page, both ways; a listed name holding
// "/" names nothing in the folder and is left out; a command the server could not read leaves
// the client in its folder.
TEST(FtpNames, TravelAsTheServersBytesAndSurviveARefusedCommand)
{
    // Builds its own server because it needs start options, which the fixture does not pass.
    QTemporaryDir local;
    FtpTestServer server;
    testsupport::FtpServerOptions options;
    // The server adds a listed entry whose name holds "/", so the client must leave it out of the
    // lists below.
    options.listExtra = {"altra/SPEDIZ_DDT_TEST_X.csv"};
    ASSERT_TRUE(server.start(options));
    // The root as local 8-bit bytes, so raw byte names can be appended to it and opened with fopen
    // unchanged.
    const QByteArray root = QFile::encodeName(server.root());
    QDir().mkpath(server.root() + "/in");
    // Files are created through fopen on raw bytes, so their names on disk are exactly these
    // bytes.
    for (const QByteArray &name : {QByteArray("in/caff\xe8.csv"), QByteArray("in/perch\xe9 \x80.csv")}) {
        const QByteArray path = root + '/' + name;
        FILE *file = std::fopen(path.constData(), "wb");
        ASSERT_TRUE(file);
        std::fputs("x", file);
        std::fclose(file);
    }
    FtpClient ftp;
    ftp.connect(server.host(), server.port(), server.user(), server.password());
    ftp.changeDir("in");
    // The names come back decoded to text, and the extra entry holding "/" is missing.
    EXPECT_EQ(sorted(ftp.nameList("*.csv")), (QStringList{QString::fromUtf8("caffè.csv"), QString::fromUtf8("perché €.csv")}));
    ftp.download(QString::fromUtf8("perché €.csv"), local.filePath("back.csv"));
    EXPECT_EQ(readFile(local.filePath("back.csv")), "x");
    ftp.rename(QString::fromUtf8("caffè.csv"), QString::fromUtf8("però.csv"));
    // The renamed file is checked on disk by raw bytes, which shows how the new name was encoded
    // on the way out.
    FILE *renamed = std::fopen(root + "/in/per\xf2.csv", "rb");
    EXPECT_TRUE(renamed);
    if (renamed)
        std::fclose(renamed);

    // Longer than the server reads in one command: "500 Command too long."
    const net::Error tooLong = failure([&] { ftp.makeDir(QString(3000, u'x')); });
    EXPECT_TRUE(tooLong.replyText().startsWith("500 ")) << tooLong.Messaggio().toStdString();
    // After the refused command the client is still in "in" and goes on working, as the next
    // makeDir and listing show.
    EXPECT_EQ(ftp.currentDir(), "in");
    ftp.makeDir("dopo");
    EXPECT_TRUE(QFileInfo(server.root() + "/in/dopo").isDir());
    EXPECT_EQ(sorted(ftp.nameList("*.csv")), (QStringList{QString::fromUtf8("perché €.csv"), QString::fromUtf8("però.csv")}));
    // Names a temporary folder could not remove.
    for (const char *name : {"/in/perch\xe9 \x80.csv", "/in/per\xf2.csv"})
        std::remove(root + name);
}

// pure-ftpd refuses NLST with a mask ("550 Can't check for file existence") and keeps names as
// the bytes that came: the folder is listed whole, the mask chosen by the client, and a listed
// name goes back as the server's bytes, UTF-8 or not, in active and passive mode alike.
TEST(FtpOnPureFtpd, ListsByMaskAndSendsListedNamesBackByteForByte)
{
    // This server refuses NLST with a mask, so the mask is applied by the client to a full
    // listing.
    QTemporaryDir local;
    FtpTestServer server;
    testsupport::FtpServerOptions options;
    options.server = testsupport::FtpServerKind::PureFtpd;
    ASSERT_TRUE(server.start(options));
    const QByteArray root = QFile::encodeName(server.root());
    const QByteArray utf8 = "CARICO_UTF8_\xc3\x8d\xc3\x91.csv";  // "ÍÑ" as UTF-8
    const QByteArray cp1252 = "caff\xe8.csv";                       // "è" as Windows-1252
    // Each pass builds "in" from scratch, because it is removed at the end of the pass.
    for (bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        QDir().mkpath(server.root() + "/in/storico");
        // Each file's content is its own name bytes, so a download can be checked against the raw
        // name.
        for (const QByteArray &name : {utf8, cp1252, QByteArray("SPEDIZ_DDT_TEST_1.CSV"), QByteArray("note.txt")}) {
            FILE *file = std::fopen(root + "/in/" + name, "wb");
            ASSERT_TRUE(file);
            std::fputs(name.constData(), file);
            std::fclose(file);
        }
        // A fresh client for each pass, set to the pass's mode before connecting and disconnected
        // at the end.
        FtpClient ftp;
        ftp.setPassive(passive);
        ftp.connect(server.host(), server.port(), server.user(), server.password());
        ftp.changeDir("in");
        const QString utf8Text = QString::fromUtf8("CARICO_UTF8_ÍÑ.csv");
        const QString cp1252Text = QString::fromUtf8("caffè.csv");
        EXPECT_EQ(sorted(ftp.nameList("*.csv")), (QStringList{utf8Text, "SPEDIZ_DDT_TEST_1.CSV", cp1252Text}));
        // The uppercase ".CSV" name matches the lowercase mask, so the client's mask match ignores
        // letter case.
        EXPECT_EQ(ftp.nameList("SPEDIZ_DDT_TEST*.csv"), QStringList{"SPEDIZ_DDT_TEST_1.CSV"});
        EXPECT_EQ(sorted(ftp.nameList()), (QStringList{utf8Text, "SPEDIZ_DDT_TEST_1.CSV", cp1252Text, "note.txt", "storico"}));
        // exists finds both a file and a folder, and is false for a name that is absent.
        EXPECT_TRUE(ftp.exists(utf8Text));
        EXPECT_TRUE(ftp.exists("storico"));
        EXPECT_FALSE(ftp.exists("altro.csv"));

        ftp.download(utf8Text, local.filePath("u.csv"));
        // The downloaded content equals the raw UTF-8 name, so the name went back to the server
        // byte for byte.
        EXPECT_EQ(readFile(local.filePath("u.csv")), utf8);
        ftp.download(cp1252Text, local.filePath("c.csv"));
        EXPECT_EQ(readFile(local.filePath("c.csv")), cp1252);
        // The rename target reuses the listed text, and the check at the next line looks for the
        // original bytes under "storico".
        ftp.rename(utf8Text, "storico/" + utf8Text);
        EXPECT_TRUE(std::filesystem::exists((root + "/in/storico/" + utf8).toStdString()));
        ftp.remove(cp1252Text);
        EXPECT_FALSE(std::filesystem::exists((root + "/in/" + cp1252).toStdString()));
        // A name the module writes goes out in the code page.
        ftp.rename("note.txt", QString::fromUtf8("però.txt"));
        EXPECT_TRUE(std::filesystem::exists((root + "/in/per\xf2.txt").toStdString()));
        ftp.disconnect();
        std::filesystem::remove_all((root + "/in").toStdString());
    }
}

// Each name is refused before anything is sent, so the server only ever sees the login.
TEST_F(FtpClientTest, NamesThatCouldLeaveTheFolderAreRefusedBeforeSending)
{
    writeFile(onDisk("f.csv"), "f");
    writeFile(onServer("a.csv"), "a");
    connect();
    // Empty names, slashes, "..", a leading "/", a trailing "/", a doubled slash, a backslash, a
    // "./" prefix, CR or LF in a name, and ".." inside a mask.
    const std::function<void()> calls[] = {
        [&] { ftp.makeDir(""); },
        [&] { ftp.makeDir("a/b"); },
        [&] { ftp.makeDir(".."); },
        [&] { ftp.changeDir(".."); },
        [&] { ftp.changeDir("/etc"); },
        [&] { ftp.changeDir("a/"); },
        [&] { ftp.upload(onDisk("f.csv"), "../f.csv"); },
        [&] { ftp.upload(onDisk("f.csv"), "a//f.csv"); },
        [&] { ftp.upload(onDisk("f.csv"), "a\\f.csv"); },
        [&] { ftp.download("./a.csv", onDisk("a.csv")); },
        [&] { ftp.rename("a.csv\r\nDELE a.csv", "b.csv"); },
        [&] { ftp.rename("a.csv", "b.csv\nMKD x"); },
        [&] { ftp.nameList("../*.csv"); },
    };
    for (const auto &call : calls) {
        const net::Error e = failure(call);
        // An empty replyText shows that the server never answered, because the command was never
        // sent.
        EXPECT_TRUE(e.replyText().isEmpty()) << e.Messaggio().toStdString();
    }
    // The server root still holds only "a.csv": nothing was made, uploaded, renamed or deleted.
    EXPECT_EQ(sorted(QDir(server.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)),
              QStringList{"a.csv"});
    // The refused download did not create the local file.
    EXPECT_FALSE(QFileInfo::exists(onDisk("a.csv")));
}

} // namespace
