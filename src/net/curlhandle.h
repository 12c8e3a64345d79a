#pragma once
// Internal to src/net: one libcurl easy handle shared by the operations of a client, with the
// server's reply lines watched during each transfer so that errors can quote them.
#include "net/error.h"
#include "net/ftpsecurity.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <curl/curl.h>

#include <vector>

namespace net::detail {

class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle &) = delete;
    CurlHandle &operator=(const CurlHandle &) = delete;

    CURL *get() const { return m_curl; }

    // Forgets the options of the last operation and sets those every operation needs.
    // Live connections stay, so the next transfer reuses the open (logged in) one.
    void reset(const QByteArray &url, const QByteArray &protocol, const Timeouts &timeouts);
    // Closes every connection with QUIT, waiting for the answer no longer than the closing
    // limit of the last reset(); the next transfer connects again.
    void dropConnections();
    // A string list option (quote commands, recipients, headers) kept until the next reset.
    void setList(CURLoption option, const QByteArrayList &items);
    void setCredentials(const QString &user, const QString &password);

    // Raises EInterruzione when a stop asked meanwhile made libcurl give up.
    CURLcode perform();
    // After perform(): the server's last reply if it was an error reply (>= 400), else empty.
    const QString &errorReply() const { return m_errorReply; }
    // After a failed perform(): the common failures said in Italian naming the server (not
    // reached, name not found, login refused, time-out, TLS refused, certificate not trusted,
    // access denied, connection lost), with the server's reply after them when it gave one;
    // otherwise the error reply, or libcurl's description of the failure.
    // A server that greets and then refuses the first commands as unknown (500, 502), or whose
    // greeting names the other protocol, answers in another protocol: "Il server host:port non
    // risponde come un server FTP (SMTP)", with its greeting, instead of a login refused.
    QString failureText(CURLcode code) const;
    // failureText() wrapped into an Error, with any trace of the password removed.
    Error error(CURLcode code) const;

private:
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static int onDebug(CURL *curl, curl_infotype type, char *data, size_t size, void *self);
    // One line of the dialogue into the trace, with what would show a password blanked.
    void traccia(curl_infotype type, QByteArray line);
    void closeQuietly();
    bool otherProtocol(CURLcode code) const;
    void freeLists();

    CURL *m_curl = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::vector<curl_slist *> m_lists;
    QByteArray m_user, m_password;
    QByteArray m_partialReply; // the lines of a multi-line reply read so far
    QString m_errorReply;
    // What the server said in the current perform: a greeting (220 as its first reply) when the
    // perform opened the connection, and whether any later reply was a positive one. A server
    // of the other protocol greets and then refuses every command (USER, EHLO, HELO) as unknown.
    int m_replies = 0;
    QString m_greeting;
    bool m_acceptedAfterGreeting = false;
    bool m_smtp = false;     // which trace the dialogue goes to
    bool m_inAuth = false;   // between an AUTH command and its final reply
    std::chrono::seconds m_closingLimit = Timeouts().closing;
    QString m_server;   // "host" or "host:port" of the last reset(), for messages
    bool m_mail = false; // the last reset() was for the mail server
    bool m_sftp = false; // the last reset() was for an SFTP server
};

// The system's trusted certificates followed by the PEM file of the company's own authority, for
// CURLOPT_CAINFO_BLOB; throws Error naming the file when it cannot be read.
QByteArray trustedCertificates(CURL *curl, const QString &companyFile);

// What the checks of a transfer's peer need while libcurl runs them (see ftpsecurity.h).
struct PeerCheck {
    const FtpSecurity *security = nullptr;
    PeerIdentity *peer = nullptr;
    QString host;
    int port = 0;
    QByteArray bundle; // the certificates trusted, while libcurl may read them
};
// Sets the handle to check the server's certificate (TLS kinds) or host key (SFTP) as `check`
// says, recording what it saw in check.peer; `check` must outlive the transfer.
void checkPeer(CURL *curl, PeerCheck &check);

// Removes the password from a text that is about to leave the client (a message, a line of the
// trace): as it is, and in the base64 of an AUTH exchange that a server quoted in its reply.
QString withoutPassword(QString text, const QByteArray &password);

// Host and port as they go into a URL; throws Error for a host that is empty or could smuggle
// a path, credentials or a second host into the URL, and for a port outside 1..65535.
QByteArray urlAuthority(const QString &host, int port, const QString &what);

// A name escaped for a URL path segment: the text as UTF-8, or the bytes as they are.
QByteArray escaped(const QString &segment);
QByteArray escaped(const QByteArray &segment);

// True when the text holds a character that would end or split a command line.
bool hasControlCharacter(const QString &text);
// The text with its control characters shown as "?", for a message quoting a refused name.
QString printable(QString text);

} // namespace net::detail
