#pragma once
// Errors and time-outs shared by the FTP and SMTP clients.
#include "base/errore.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace net {

// A failed FTP or SMTP operation. message() is what a window shows after its own context text:
// the server's error reply when there is one ("550 No files found"), otherwise the transport's
// or the client's own text. It never holds a password.
class Error : public EErrore {
public:
    // What a caller may need to tell apart beyond the text.
    enum class Cause {
        Other,
        NotFound,  // the file named is not on the server (an SFTP server's "no such file")
        NameTaken, // a rename found its new name taken (SFTP never replaces a file)
        Untrusted, // the server's certificate or host key is not trusted: nothing was sent
    };

    explicit Error(const QString &message, const QString &replyText = {}, Cause cause = Cause::Other);

    Cause cause() const { return m_cause; }

    // The server's last reply when it was an error reply (code 400 and up), whole, e.g.
    // "550 No files found"; empty when the server gave none (refused connection, time-out,
    // a name refused before anything was sent).
    const QString &replyText() const { return m_replyText; }

private:
    QString m_replyText;
    Cause m_cause = Cause::Other;
};

// Limits that turn an unreachable or silent server into an error instead of a hang.
struct Timeouts {
    std::chrono::seconds connect{15};  // opening the connection, greeting included
    std::chrono::seconds response{60}; // waiting for any reply to a command
    std::chrono::seconds stall{60};    // a transfer that moves no byte for this long is aborted
    std::chrono::seconds closing{5};   // waiting for the answer to QUIT when a connection closes
};

// Why a text cannot go into a command line of FTP or SMTP (a login, a folder, an address, a
// subject), or nothing when it can: a control character would end the command there and start
// another. `what` names the value in the reason; the text itself, maybe a password, is never
// quoted. The one rule for the clients and for the settings that reach them.
std::optional<QString> commandTextRefusal(const QString &text, const QString &what);
// The same, thrown as Error: the clients call it before sending anything.
void checkCommandText(const QString &text, const QString &what);

} // namespace net
