#pragma once
// FTP client over libcurl: one control connection, logged in once and reused by every
// operation, and a current folder kept on the client's side.
//
// The current folder is a list of folder names below the login folder. Every operation names
// its files relative to it ("dir/file" goes out as "STOR dir/file"), so the control
// connection itself always rests in the login folder: changeDir() and changeDirUp() only move
// the client's own folder, after the server has confirmed that the folder can be entered.
// Changing up once for every change that succeeded therefore brings the client back exactly
// where it was.
//
// Transfers are binary (TYPE I). The data connection is active (PORT/EPRT) unless
// setPassive(true) is called, for sites behind NAT.
//
// The same client speaks FTP with TLS (explicit or implicit) and SFTP (setSecurity(), see
// ftpsecurity.h) with the same operations and the same names: over SFTP the login folder is the
// account's home, a folder is proved enterable by listing it, and a rename never replaces a file
// (its new name taken fails with Error::Cause::NameTaken). The server's certificate or host key
// is checked before any credential is sent; what was seen is peer(), and a server not trusted
// fails with Error::Cause::Untrusted and a message that names it with its fingerprint.
//
// Names: a name is one path element; a path is names joined with "/", relative to the current
// folder. Empty names, ".", "..", names holding "\" or a control character, and paths with a
// leading, trailing or double "/" are refused with net::Error before anything is sent.
//
// A name the server listed goes back exactly as the server's bytes (RETR, SIZE, RNFR, DELE...),
// whatever they are: the client keeps the bytes of every name it listed, by folder. It shows
// them decoded as UTF-8 when they are valid UTF-8, as the module's code page (Windows-1252)
// otherwise. Any other name goes out in the code page (the names the module writes are ASCII).
#include "net/error.h"
#include "net/ftpsecurity.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace net {

namespace detail {
class CurlHandle;
struct PeerCheck;
}

class FtpClient {
public:
    static constexpr int defaultPort = 21;

    FtpClient();
    ~FtpClient(); // disconnects
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Both take effect from the next operation. Over TLS the data connections are passive always.
    void setPassive(bool on);
    bool passive() const { return m_passive; }
    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }
    // The protocol and what proves the server; takes effect from the next connect().
    void setSecurity(const FtpSecurity &security);
    const FtpSecurity &security() const { return m_security; }
    // The server's certificate or host key as the last connection saw it.
    const PeerIdentity &peer() const { return m_peer; }
    const Timeouts &timeouts() const { return m_timeouts; }

    // Connects and logs in (closing an earlier connection first); a port of 0 is the protocol's own; the current folder becomes
    // the login folder. On failure throws, with the server's reply (e.g. "530 Login
    // incorrect.") when there is one, and connected() stays false.
    void connect(const QString &host, int port, const QString &user, const QString &password);
    // True from a successful connect() to disconnect(). A connection the server closed while
    // idle is opened and logged in again by the next operation.
    bool connected() const { return m_connected; }
    // Sends QUIT and closes; nothing happens when not connected.
    void disconnect();

    // The current folder relative to the login folder, names joined by "/"; empty at login.
    QString currentDir() const { return m_dirs.join(u'/'); }
    // Enters a folder (a path: "storico" or "a/b") when the server lets the client in;
    // otherwise throws with the server's reply and the current folder stays. As on the
    // server, each folder of a path is left by its own changeDirUp().
    void changeDir(const QString &path);
    // Leaves the last folder entered; throws at the login folder.
    void changeDirUp();
    // Creates a folder (a name) in the current folder.
    void makeDir(const QString &name);

    // The bare names in the current folder matching the mask ("*.csv", "SPEDIZ_DDT_TEST*.csv";
    // "*" any text, "?" one character, letters in any case; empty: all), "." and ".." left out.
    // The folder is listed whole (NLST of the bare folder: some servers refuse a mask) and the
    // mask chosen here. An empty folder gives an empty list or, on some servers, an Error whose
    // replyText() says so (e.g. "550 No files found"): the caller decides what that means.
    QStringList nameList(const QString &mask = {});
    // True when the folder of remotePath (a path) lists its last name; from a listing, which
    // every server answers alike. An empty folder's "No files found" reply is false; any other
    // failure (the folder missing...) throws.
    bool exists(const QString &remotePath);

    // Stores a local file as remotePath (a path), replacing a file of that name.
    void upload(const QString &localPath, const QString &remotePath);
    // Retrieves remotePath (a path) into localPath, replacing a local file of that name only
    // when the whole file has arrived: a failed download leaves the local side untouched.
    void download(const QString &remotePath, const QString &localPath);
    // Renames (RNFR, RNTO) fromPath to toPath, both paths; moves between folders too. The new
    // name of a listed UTF-8 name goes out as UTF-8 too.
    void rename(const QString &fromPath, const QString &toPath);
    // Deletes (DELE) the file remotePath, a path.
    void remove(const QString &remotePath);

private:
    bool sftp() const { return m_security.protocol == FtpProtocol::Sftp; }
    // Throws the handle's error for code, said as a server not trusted when the check of its
    // certificate or host key refused it.
    [[noreturn]] void fail(int code);
    void sftpCommands(const QByteArrayList &lines); // quote commands of SFTP, in order
    QByteArray sftpPath(const QByteArrayList &serverBytes) const; // "/home/a/b", quoted for a command
    void requireConnection() const;
    // Prepares the handle for one operation on the given path below the login folder
    // ("" for the login folder itself, with a trailing "/" for a folder).
    void prepare(const QByteArray &urlPath);
    void run(); // perform, throwing net::Error on failure
    void forgetUnreadableCommand();
    void command(const QByteArray &line); // one command on the control connection
    // Current folder + path, checked; utf8Name: the last name goes out as UTF-8, any text.
    QStringList resolve(const QString &path, bool utf8Name = false) const;
    QStringList resolveName(const QString &name) const; // current folder + one name, checked
    void checkName(const QStringList &path, qsizetype i, const QString &shown, bool utf8) const;
    // The server's bytes of each name of a path below the login folder.
    QByteArrayList serverNames(const QStringList &names) const;
    QByteArray commandPath(const QStringList &names) const;
    QByteArray urlPath(const QStringList &names) const;
    // The bare names the server lists in a folder below the login folder, as its bytes;
    // remembered for the names that go back.
    QByteArrayList listFolder(const QStringList &folder);

    std::unique_ptr<detail::CurlHandle> m_handle;
    Timeouts m_timeouts;
    bool m_passive = false;
    bool m_connected = false;
    FtpSecurity m_security;
    PeerIdentity m_peer;
    std::unique_ptr<detail::PeerCheck> m_check; // what libcurl's checks of the peer read
    QByteArray m_origin; // "ftp://host:port", "ftps://host:port", "sftp://host:port/~"
    QString m_user, m_password;
    QByteArray m_keyPassphrase; // as libcurl reads it during a transfer
    QByteArray m_entryPath; // the login folder as the server names it (PWD), when known
    QStringList m_dirs;
    // The bytes of the names listed: "folder/name" as shown -> the name's bytes.
    QHash<QString, QByteArray> m_listed;
};

// A name as the server's bytes are shown: UTF-8 when valid, Windows-1252 otherwise.
QString serverNameText(const QByteArray &bytes);

// True for the error reply with which some servers answer the listing of an empty folder, or
// the entering of a folder that holds nothing: its text holds "NO FILES FOUND" in any case.
bool isNoFilesReply(const Error &error);

} // namespace net
