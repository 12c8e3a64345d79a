/*
 * Checks a server's identity for FTP transfers over TLS or SSH and records what was seen.
 * checkPeer resets the shared PeerIdentity and arms libcurl: for SFTP it sets a known-hosts file
 * and onHostKey, and for FTPES and FTPS it sets onSslContext, which installs verifyCertificate as
 * OpenSSL's certificate check. Both callbacks reach the same PeerCheck through their argument and
 * write the verdict, fingerprint and detail into its peer, for the caller to read after the
 * transfer. trustHostKey later writes an accepted key into the known-hosts file. The remaining
 * functions map protocols to stored texts, captions and default ports.
 */
#include "net/ftpsecurity.h"

#include "base/errorefile.h"
#include "base/traccia.h"
#include "net/curlhandle.h"
#include "net/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace net {

namespace {

QString colonHex(const QByteArray &bytes)
{
    // Upper-case hex with colons between bytes, e.g. bytes 0xab 0x01 give "AB:01".
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

// The SSH name of a key's type, from the key itself: a length and the name come first.
QByteArray keyTypeName(const QByteArray &blob)
{
    if (blob.size() < 4)
        return {};
    // The first four bytes are a big-endian length, e.g. 00 00 00 07 followed by "ssh-rsa" gives
    // length 7 and the name "ssh-rsa".
    const quint32 length = (quint32(uchar(blob[0])) << 24) | (quint32(uchar(blob[1])) << 16)
                           | (quint32(uchar(blob[2])) << 8) | quint32(uchar(blob[3]));
    // An empty result makes trustHostKey refuse the key and leaves the peer's detail empty.
    if (length == 0 || length > 64 || qsizetype(length) > blob.size() - 4)
        return {};
    return blob.mid(4, qsizetype(length));
}

// How the known-hosts file names a server: "host" on port 22, "[host]:port" on any other.
QByteArray knownHostsName(const QString &host, int port)
{
    // E.g. host "srv" on port 2222 gives "[srv]:2222".
    return port == 22 ? host.toLatin1() : '[' + host.toLatin1() + "]:" + QByteArray::number(port);
}

// The certificate check, run by OpenSSL in place of its own for every TLS connection of a
// transfer (the control connection and each data connection).
int verifyCertificate(X509_STORE_CTX *store, void *argument)
{
    // The PeerCheck registered by checkPeer; it and its peer must outlive the transfer, since
    // every TLS handshake of it calls back here.
    auto *check = static_cast<detail::PeerCheck *>(argument);
    PeerIdentity &peer = *check->peer;
    X509 *leaf = X509_STORE_CTX_get0_cert(store);
    if (!leaf)
        return 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The fingerprint is taken before the chain check, so it is recorded even for a certificate
    // that is then refused; returning 0 fails the handshake.
    if (X509_digest(leaf, EVP_sha256(), digest, &length) != 1)
        return 0;
    peer.kind = PeerIdentity::Kind::Certificate;
    peer.fingerprint = colonHex(QByteArray(reinterpret_cast<const char *>(digest), int(length)));
    char subject[256] = {};
    // Text longer than the buffer is cut to 255 characters.
    X509_NAME_oneline(X509_get_subject_name(leaf), subject, sizeof subject);

    // The server's name is part of the check: an address as an address, a name as a name.
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(store);
    const QByteArray host = check->host.toLatin1();
    const bool address = check->host.contains(u':')
                         || std::all_of(check->host.begin(), check->host.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
    if (address)
        X509_VERIFY_PARAM_set1_ip_asc(param, host.constData());
    else
        X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size()));

    // The chain check now includes the name set above.
    if (X509_verify_cert(store) == 1) {
        peer.verdict = PeerIdentity::Verdict::Trusted;
        peer.detail = QString::fromUtf8(subject);
        qCDebug(tracciaFtp).noquote() << QStringLiteral("* Certificato del server riconosciuto: %1, SHA-256 %2")
                                             .arg(peer.detail, peer.fingerprint);
        return 1;
    }
    const QString reason = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
    peer.detail = QStringLiteral("%1; %2").arg(QString::fromUtf8(subject), reason);
    // Both sides are in colonHex form; a pin that is not 64 hex digits normalises to empty and so
    // never equals a computed fingerprint.
    if (!check->security->pinnedCertificate.isEmpty()
        && normalisedFingerprint(check->security->pinnedCertificate) == peer.fingerprint) {
        peer.verdict = PeerIdentity::Verdict::Trusted;
        // Clears the failure left by X509_verify_cert, since the pin accepts the certificate.
        X509_STORE_CTX_set_error(store, X509_V_OK);
        qCDebug(tracciaFtp).noquote() << QStringLiteral("* Certificato del server confermato dall'impronta SHA-256 %1")
                                             .arg(peer.fingerprint);
        return 1;
    }
    peer.verdict = PeerIdentity::Verdict::Untrusted;
    qCDebug(tracciaFtp).noquote() << QStringLiteral("* Certificato del server non attendibile (%1), SHA-256 %2")
                                         .arg(peer.detail, peer.fingerprint);
    return 0;
}

CURLcode onSslContext(CURL *, void *context, void *argument)
{
    // Replaces OpenSSL's whole verification for the context libcurl builds, passing the PeerCheck
    // through unchanged.
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX *>(context), &verifyCertificate, argument);
    return CURLE_OK;
}

int onHostKey(CURL *, const curl_khkey *, const curl_khkey *found, curl_khmatch match, void *argument)
{
    auto *check = static_cast<detail::PeerCheck *>(argument);
    PeerIdentity &peer = *check->peer;
    peer.kind = PeerIdentity::Kind::HostKey;
    // With a length the bytes are copied as given; with length zero the key is read as
    // zero-terminated text; without a key it stays empty.
    peer.hostKey = found && found->len > 0 ? QByteArray(found->key, qsizetype(found->len)) : QByteArray(found ? found->key : "");
    peer.detail = QString::fromLatin1(keyTypeName(peer.hostKey));
    // OpenSSH-style fingerprint: SHA-256 of the key in base64 with the trailing '=' padding
    // removed.
    QByteArray hash = QCryptographicHash::hash(peer.hostKey, QCryptographicHash::Sha256).toBase64();
    while (hash.endsWith('='))
        hash.chop(1);
    peer.fingerprint = QStringLiteral("SHA256:") + QString::fromLatin1(hash);
    // Only an exact match is trusted; a different key recorded for this server is Changed, and any
    // other outcome, such as no entry, is Unknown.
    switch (match) {
    case CURLKHMATCH_OK:
        peer.verdict = PeerIdentity::Verdict::Trusted;
        break;
    case CURLKHMATCH_MISMATCH:
        peer.verdict = PeerIdentity::Verdict::Changed;
        break;
    default:
        peer.verdict = PeerIdentity::Verdict::Unknown;
        break;
    }
    const char *esito = peer.verdict == PeerIdentity::Verdict::Trusted ? "riconosciuta"
                        : peer.verdict == PeerIdentity::Verdict::Changed ? "CAMBIATA"
                                                                          : "sconosciuta";
    qCDebug(tracciaFtp).noquote() << QStringLiteral("* Chiave del server SFTP %1: %2 %3")
                                         .arg(QLatin1String(esito), peer.detail, peer.fingerprint);
    // Rejecting stops the connection, and libcurl is never told to add the key to the file.
    return peer.verdict == PeerIdentity::Verdict::Trusted ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

} // namespace

std::optional<FtpProtocol> protocolFromText(const QString &text)
{
    // E.g. " ftpes " gives FtpTls; an empty text gives Ftp.
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty() || t == u"FTP")
        return FtpProtocol::Ftp;
    if (t == u"FTPES")
        return FtpProtocol::FtpTls;
    if (t == u"FTPS")
        return FtpProtocol::Ftps;
    if (t == u"SFTP")
        return FtpProtocol::Sftp;
    return std::nullopt;
}

QString protocolText(FtpProtocol protocol)
{
    switch (protocol) {
    case FtpProtocol::FtpTls: return QStringLiteral("FTPES");
    case FtpProtocol::Ftps: return QStringLiteral("FTPS");
    case FtpProtocol::Sftp: return QStringLiteral("SFTP");
    default: return QStringLiteral("FTP");
    }
}

QString protocolCaption(FtpProtocol protocol)
{
    switch (protocol) {
    case FtpProtocol::FtpTls: return QStringLiteral("FTP con TLS esplicito (AUTH TLS)");
    case FtpProtocol::Ftps: return QStringLiteral("FTPS implicito (TLS dal primo byte)");
    case FtpProtocol::Sftp: return QStringLiteral("SFTP (SSH)");
    default: return QStringLiteral("FTP (non protetto)");
    }
}

// FtpTls falls to 21, since explicit TLS begins on the plain FTP connection.
int defaultPort(FtpProtocol protocol)
{
    switch (protocol) {
    case FtpProtocol::Ftps: return 990;
    case FtpProtocol::Sftp: return 22;
    default: return 21;
    }
}

QString serverWord(FtpProtocol protocol)
{
    return protocol == FtpProtocol::Sftp ? QStringLiteral("server SFTP") : QStringLiteral("server FTP");
}

QString normalisedFingerprint(const QString &text)
{
    QByteArray hex;
    for (const QChar c : text) {
        if (c.isSpace() || c == u':' || c == u'-')
            continue;
        // Any character other than a hex digit or the separators skipped above, including
        // non-ASCII ones, makes the whole text invalid.
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7f)
            return {};
        hex += c.toLatin1();
    }
    // 64 hex digits are the 32 bytes of a SHA-256 digest.
    if (hex.size() != 64)
        return {};
    return colonHex(QByteArray::fromHex(hex));
}

QString knownHostsBeside(const QString &file)
{
    return QFileInfo(file).absoluteDir().filePath(QStringLiteral("spediz_known_hosts"));
}

void trustHostKey(const QString &knownHostsFile, const PeerIdentity &peer)
{
    const QByteArray type = keyTypeName(peer.hostKey);
    // Only a key seen by onHostKey, with a readable type, can be recorded, and only into a named
    // file.
    if (peer.kind != PeerIdentity::Kind::HostKey || type.isEmpty() || knownHostsFile.isEmpty())
        throw Error(QStringLiteral("Nessuna chiave del server da registrare"));
    const QByteArray name = knownHostsName(peer.host, peer.port);
    QByteArray text;
    {
        QFile file(knownHostsFile);
        // A missing file is not an error: the new key becomes its first line.
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("Impossibile leggere il file delle chiavi dei server \"%1\": %2")
                                .arg(knownHostsFile, errorefile::Motivo(file, false)));
            text = file.readAll();
        }
    }
    QByteArray kept;
    // The first space-separated field of each line is its comma-separated host list; every line
    // naming this server is dropped, as are blank lines, so the server ends with one entry.
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray hosts = line.trimmed().split(' ').value(0);
        if (line.trimmed().isEmpty() || hosts.split(',').contains(name))
            continue;  // the server's old key goes
        kept += line + '\n';
    }
    // Written as "name type base64-key".
    kept += name + ' ' + type + ' ' + peer.hostKey.toBase64() + '\n';
    QDir().mkpath(QFileInfo(knownHostsFile).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous file as it was.
    QSaveFile file(knownHostsFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(kept) != kept.size() || !file.commit())
        throw Error(QStringLiteral("Impossibile scrivere il file delle chiavi dei server \"%1\": %2")
                        .arg(knownHostsFile, errorefile::Motivo(file, true)));
}

namespace detail {

void checkPeer(CURL *curl, PeerCheck &check)
{
    const FtpSecurity &security = *check.security;
    *check.peer = PeerIdentity{};
    check.peer->host = check.host;
    check.peer->port = check.port;
    if (security.protocol == FtpProtocol::Sftp) {
        if (security.knownHostsFile.isEmpty())
            throw Error(QStringLiteral("File delle chiavi dei server SFTP non indicato"));
        const QByteArray file = QFile::encodeName(security.knownHostsFile);
        // libcurl compares the server's key with this file and passes the result to onHostKey,
        // which decides.
        curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, file.constData());
        curl_easy_setopt(curl, CURLOPT_SSH_KEYFUNCTION, &onHostKey);
        curl_easy_setopt(curl, CURLOPT_SSH_KEYDATA, &check);
        return;
    }
    if (security.protocol == FtpProtocol::Ftp)
        return;
    // The check is ours, with the name of the server (verifyCertificate): libcurl's own look at
    // the name would refuse a pinned certificate made for another name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // No name check by libcurl: verifyCertificate does it, so a pinned certificate can still pass.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    // Throws rather than connect without verifyCertificate when the TLS library takes no context
    // callback.
    if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &onSslContext) != CURLE_OK)
        throw Error(QStringLiteral("La libreria di trasferimento non permette il controllo dei certificati"));
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &check);
    if (!security.caFile.isEmpty()) {
        // The bundle is kept in check, and CURL_BLOB_COPY has libcurl copy it as well.
        check.bundle = trustedCertificates(curl, security.caFile);
        curl_blob blob{check.bundle.data(), size_t(check.bundle.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    // The SSL sessions of the data connections are those of the control connection.
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 1L);
}

} // namespace detail

} // namespace net
