#pragma once
// The protocols an FTP account can speak and how the client makes sure of the server before it
// sends a credential.
//
// FTP: today's clear text. FTP with explicit TLS ("AUTH TLS", required: a server that does not
// take it gets neither the login nor a file; the data connections are protected too). Implicit
// FTPS: TLS from the first byte, port 990 by default. SFTP: the file protocol of SSH, port 22 by
// default.
//
// Certificates are checked against the system's authorities plus an optional PEM file of the
// company's own, with the server's name; a certificate that fails is still trusted when its
// SHA-256 fingerprint is the one pinned for the account (a partner's self-signed certificate).
// There is no switch that turns the check off. SFTP host keys are checked against a known-hosts
// file of the installation: an unknown or changed key stops the connection right after the key
// exchange, before the login; trustHostKey() records a key the user accepted.
#include <QByteArray>
#include <QString>

#include <optional>

namespace net {

enum class FtpProtocol { Ftp, FtpTls, Ftps, Sftp };

// The texts stored in the account's parameter: "FTP", "FTPES", "FTPS", "SFTP" (any letter case;
// empty: FTP). Nothing for any other text.
std::optional<FtpProtocol> protocolFromText(const QString &text);
QString protocolText(FtpProtocol protocol);
// What the settings show for the protocol, in Italian.
QString protocolCaption(FtpProtocol protocol);
// 21, 21, 990, 22.
int defaultPort(FtpProtocol protocol);
// "server FTP" or "server SFTP", as messages name the server.
QString serverWord(FtpProtocol protocol);

struct FtpSecurity {
    FtpProtocol protocol = FtpProtocol::Ftp;
    QString caFile;            // TLS: PEM certificates trusted besides the system's; empty: none
    QString pinnedCertificate; // TLS: SHA-256 fingerprint ("AB:CD:...") of a certificate trusted by itself
    QString knownHostsFile;    // SFTP: the host keys trusted (required)
    QString privateKeyFile;    // SFTP: log in with this key instead of the password; empty: password
    QString keyPassphrase;     // SFTP: the key file's passphrase, if it has one
};

// What the client saw of the server's identity at its last connection.
struct PeerIdentity {
    enum class Kind { None, Certificate, HostKey };
    enum class Verdict {
        Trusted,   // by the authorities, the pinned fingerprint or the known-hosts file
        Untrusted, // a certificate no authority vouches for and not pinned
        Unknown,   // a host key the known-hosts file does not hold for this server
        Changed,   // a host key other than the one the known-hosts file holds for this server
    };
    Kind kind = Kind::None;
    Verdict verdict = Verdict::Trusted;
    QString fingerprint; // certificate: "AB:CD:..." (SHA-256); host key: "SHA256:<base64>"
    QString detail;      // certificate: its subject and why it failed; host key: its type
    QString host;
    int port = 0;
    QByteArray hostKey;  // the host key as the server sent it, to record

    bool refused() const { return kind != Kind::None && verdict != Verdict::Trusted; }
};

// "AB:CD:..." upper case, from any spacing and case the user typed; empty when the text is not
// 32 bytes of hexadecimal.
QString normalisedFingerprint(const QString &text);

// Records the host key of `peer` as trusted for its server in the known-hosts file, made with its
// folders when missing; a different key held for that server is replaced. Throws net::Error.
void trustHostKey(const QString &knownHostsFile, const PeerIdentity &peer);

// The known-hosts file of the installation beside a configuration file (the workstation's key
// file): "spediz_known_hosts" in its folder.
QString knownHostsBeside(const QString &file);

} // namespace net
