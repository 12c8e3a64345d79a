#pragma once
// SMTP client over libcurl: one message with a plain-text body and file attachments, sent
// with LOGIN authentication when the server offers it, PLAIN when it offers that and not LOGIN,
// and without a login when it offers neither.
//
// STARTTLS is used whenever the server offers it (libcurl's CURLUSESSL_TRY), so a password
// never crosses a connection that could have been encrypted; a server that offers no STARTTLS
// gets the mail, and the LOGIN exchange, in the clear, as it asks for, unless caFile is set:
// then TLS is required. When TLS is used the server's certificate is checked unless verifyTls
// is off; caFile adds trusted certificates (a company's own authority) to the system's, and a
// failed check names it. With implicitTls, and always on port 465, TLS starts with the first
// byte (SMTPS), so the login is encrypted even where no STARTTLS is offered.
#include "net/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace net {

namespace detail {
class CurlHandle;
}

struct MailServer {
    QString host;
    int port = smtpPort;
    QString user;     // empty: never log in
    QString password;
    bool verifyTls = true;
    QString caFile;   // PEM file of certificates trusted besides the system's; TLS is then required
    bool implicitTls = false; // TLS from the first byte (SMTPS) instead of STARTTLS
    Timeouts timeouts;

    static constexpr int smtpPort = 25;
    static constexpr int smtpsPort = 465;
    bool usesImplicitTls() const { return implicitTls || port == smtpsPort; }

    // The port of a settings text: the number, or 25 when the text is empty, not a whole
    // number or not a port (outside 1..65535).
    static int portFromText(const QString &text);
    // Host, port and implicit TLS from the settings' texts. A server written "smtps://host" (any
    // letter case) asks for implicit TLS on any port, and its port defaults to 465; otherwise the
    // port is portFromText's.
    void setAddress(const QString &serverText, const QString &portText);
};

// The entries of an address list as people write it: "," and ";" separate, except inside a
// quoted name or an angle address; blanks around an entry are dropped, empty entries skipped.
// "\"Rossi, Mario\" <ordini@x>; magazzino@x" gives two entries.
QStringList splitAddressList(const QString &text);

struct MailMessage {
    QString from;           // "address", "Name <address>" or "\"Name\" <address>"
    QStringList to;         // the same forms, one entry each (see splitAddressList)
    QString subject;
    QStringList bodyLines;  // the body, one entry a line
    QStringList attachments; // local files, attached byte for byte under their file names
};

class SmtpClient {
public:
    explicit SmtpClient(const MailServer &server);
    ~SmtpClient();
    SmtpClient(const SmtpClient &) = delete;
    SmtpClient &operator=(const SmtpClient &) = delete;

    // Reaches the server and greets it (EHLO, and STARTTLS when offered) without logging in,
    // so that an unreachable or unwilling server is known before anything else is done.
    // Throws with the server's reply or the transport's reason.
    void connect();
    // Reaches the server, greets it and logs in as send() would, then closes without sending
    // anything: a check of the account. Throws as send() would.
    void logIn();
    // True from a successful connect() to disconnect().
    bool connected() const { return m_connected; }
    // Closes any open connection; nothing happens when none is open.
    void disconnect();

    // Sends one message, logging in first when the server offers LOGIN or PLAIN (once a connection:
    // the next message on it goes without a new login). Needs no connect() before it.
    // Throws with the server's reply, e.g. "535 5.7.8 Authentication credentials invalid".
    void send(const MailMessage &message);
    // The checks send() makes of the login and of the message before anything is sent (a
    // control character in a login, an address, the subject), for a caller that wants them
    // known before work that a failed mail would leave behind. Throws as send() would.
    static void checkBeforeSending(const MailServer &server, const MailMessage &message);

private:
    // `mechanism` ("AUTH=LOGIN", "AUTH=PLAIN") logs in with it; nullptr: no login.
    void prepare(const char *mechanism);

    MailServer m_server;
    QByteArray m_url;
    std::unique_ptr<detail::CurlHandle> m_handle;
    bool m_connected = false;
};

} // namespace net
