#include "net/smtpclient.h"
#include "base/errorefile.h"

#include "base/memoria.h"
#include "net/curlhandle.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>

namespace net {

namespace {

using detail::CurlHandle;

struct MimeDeleter {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// RFC 2047 encoded words for a header text that is not plain ASCII; a word never splits a
// character and stays within the 75 characters the rule allows.
QByteArray headerText(const QString &text)
{
    if (isPlainAscii(text))
        return text.toLatin1();
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + character.size() > 45) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += character;
    }
    if (!chunk.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words.join(' ');
}

// One entry of an address list: "address", "Name <address>" or "\"Name, with commas\" <address>".
struct Mailbox {
    QString name;    // the display name, quotes removed; empty when there is none
    QString address;
};

Mailbox parseMailbox(const QString &entry)
{
    bool quoted = false;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (quoted && c == u'\\') {
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'<') {
            const qsizetype close = entry.indexOf(u'>', i);
            if (close < 0)
                break;
            QString name = entry.left(i).trimmed();
            if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
                QString unquoted;
                for (qsizetype j = 1; j < name.size() - 1; ++j) {
                    if (name[j] == u'\\' && j + 1 < name.size() - 1)
                        ++j;
                    unquoted += name[j];
                }
                name = unquoted;
            }
            return {name, entry.mid(i + 1, close - i - 1).trimmed()};
        }
    }
    return {QString(), entry.trimmed()};
}

// The entry for a header: a plain name is quoted when it holds a character with a meaning in
// an address list, a name that is not plain ASCII is encoded; the address stays.
QByteArray headerAddress(const QString &entry)
{
    const Mailbox mailbox = parseMailbox(entry);
    if (mailbox.name.isEmpty())
        return mailbox.address.toUtf8();
    QByteArray name;
    if (!isPlainAscii(mailbox.name)) {
        name = headerText(mailbox.name);
    } else {
        static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
        const bool special = std::any_of(mailbox.name.begin(), mailbox.name.end(),
                                         [](QChar c) { return specials.contains(c); });
        name = mailbox.name.toLatin1();
        if (special)
            name = '"' + name.replace("\\", "\\\\").replace("\"", "\\\"") + '"';
    }
    return name + " <" + mailbox.address.toUtf8() + '>';
}

void checkAddress(const QString &entry, const QString &what)
{
    const QString address = parseMailbox(entry).address;
    static const QString forbidden = QStringLiteral(" <>\",;");
    if (address.isEmpty() || detail::hasControlCharacter(entry)
        || std::any_of(address.begin(), address.end(), [](QChar c) { return forbidden.contains(c); }))
        throw Error(QStringLiteral("%1 non valido: \"%2\"").arg(what, detail::printable(entry)));
}

// LOGIN sends them in base64, so a line break would not split a command here; it is refused all
// the same, as where the value is set, since no real login holds one.
void checkLogin(const MailServer &server)
{
    checkCommandText(server.user, QStringLiteral("Utente SMTP"));
    checkCommandText(server.password, QStringLiteral("Password SMTP"));
}

void check(const MailMessage &message)
{
    checkAddress(message.from, QStringLiteral("Mittente"));
    if (message.to.isEmpty())
        throw Error(QStringLiteral("Nessun destinatario"));
    for (const QString &to : message.to)
        checkAddress(to, QStringLiteral("Destinatario"));
    if (detail::hasControlCharacter(message.subject))
        throw Error(QStringLiteral("Oggetto non valido: \"%1\"").arg(detail::printable(message.subject)));
    for (const QString &path : message.attachments)
        if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())
            throw Error(QStringLiteral("Impossibile leggere l'allegato \"%1\"").arg(path));
}

// The message as libcurl sends it: a text part and one part per attachment.
Mime buildMime(CURL *curl, const MailMessage &message)
{
    Mime mime(curl_mime_init(curl));
    const auto ok = [](CURLcode code) {
        if (code != CURLE_OK)
            throw Error(QString::fromUtf8(curl_easy_strerror(code)));
    };
    if (!mime)
        throw Error(QStringLiteral("Memoria insufficiente"));

    curl_mimepart *text = curl_mime_addpart(mime.get());
    const QByteArray body = (message.bodyLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    ok(curl_mime_data(text, body.constData(), size_t(body.size())));
    ok(curl_mime_type(text, "text/plain; charset=utf-8"));
    ok(curl_mime_encoder(text, "quoted-printable"));

    for (const QString &path : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        ok(curl_mime_filedata(part, QFile::encodeName(path).constData()));
        ok(curl_mime_filename(part, QFileInfo(path).fileName().toUtf8().constData()));
        ok(curl_mime_type(part, "application/octet-stream"));
        ok(curl_mime_encoder(part, "base64"));
    }
    return mime;
}

QByteArrayList headers(const MailMessage &message)
{
    QByteArrayList to;
    for (const QString &entry : message.to)
        to << headerAddress(entry);
    const QString from = parseMailbox(message.from).address;
    const QString domain = from.mid(from.lastIndexOf(u'@') + 1);
    return {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "From: " + headerAddress(message.from),
        "To: " + to.join(", "),
        "Subject: " + headerText(message.subject),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
            + (domain.isEmpty() || domain == from ? QByteArray("localhost") : domain.toUtf8()) + '>',
    };
}

// The handle's error; when the certificate check failed with a company file, it names the file.
Error failure(const CurlHandle &handle, CURLcode code, const QString &caFile)
{
    const Error error = handle.error(code);
    const bool unverified = code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE;
    if (!unverified || caFile.isEmpty())
        return error;
    return Error(QStringLiteral("Certificato del server SMTP non riconosciuto né dai certificati di sistema né "
                                "dal file \"%1\": %2")
                     .arg(caFile, error.Messaggio()),
                 error.replyText());
}

} // namespace

QStringList splitAddressList(const QString &text)
{
    QStringList entries;
    QString entry;
    bool quoted = false;
    bool angle = false;
    const auto close = [&] {
        if (const QString trimmed = entry.trimmed(); !trimmed.isEmpty())
            entries << trimmed;
        entry.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            entry += c;
            entry += text[++i];
            continue;
        }
        if (c == u'"' && !angle)
            quoted = !quoted;
        else if (c == u'<' && !quoted)
            angle = true;
        else if (c == u'>' && !quoted)
            angle = false;
        else if ((c == u',' || c == u';') && !quoted && !angle) {
            close();
            continue;
        }
        entry += c;
    }
    close();
    return entries;
}

namespace {

// The port a settings text names, if it names one.
std::optional<int> portInText(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

} // namespace

int MailServer::portFromText(const QString &text)
{
    return portInText(text).value_or(smtpPort);
}

void MailServer::setAddress(const QString &serverText, const QString &portText)
{
    static const QString scheme = QStringLiteral("smtps://");
    const QString text = serverText.trimmed();
    implicitTls = text.startsWith(scheme, Qt::CaseInsensitive);
    host = implicitTls ? text.mid(scheme.size()) : serverText;
    port = portInText(portText).value_or(implicitTls ? smtpsPort : smtpPort);
}

SmtpClient::SmtpClient(const MailServer &server)
    : m_server(server), m_handle(std::make_unique<CurlHandle>())
{
}

SmtpClient::~SmtpClient()
{
    memoria::Cancella(m_server.password);
}

void SmtpClient::prepare(const char *mechanism)
{
    if (m_url.isEmpty()) {
        // The URL's path is the name given in EHLO.
        const QString me = QSysInfo::machineHostName();
        m_url = (m_server.usesImplicitTls() ? "smtps://" : "smtp://")
                + detail::urlAuthority(m_server.host, m_server.port, QStringLiteral("Server SMTP"))
                + '/' + detail::escaped(me.isEmpty() ? QStringLiteral("localhost") : me);
    }
    CurlHandle &h = *m_handle;
    h.reset(m_url, "smtp,smtps", m_server.timeouts);
    CURL *curl = h.get();
    // A company that names its own authority expects TLS: a server that does not offer it
    // (or an attacker who hides the offer) gets neither the login nor the mail.
    const bool companyCa = !m_server.caFile.isEmpty();
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(companyCa ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, m_server.verifyTls ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, m_server.verifyTls ? 2L : 0L);
    if (companyCa) {
        const QByteArray bundle = detail::trustedCertificates(curl, m_server.caFile);
        curl_blob blob{const_cast<char *>(bundle.constData()), size_t(bundle.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (mechanism && !m_server.user.isEmpty()) {
        h.setCredentials(m_server.user, m_server.password);
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, mechanism);
    }
}

void SmtpClient::connect()
{
    disconnect();
    prepare(nullptr);
    CURL *curl = m_handle->get();
    // Greeting, EHLO, STARTTLS, then NOOP; this connection is not kept, since the one that
    // sends will log in and libcurl keeps connections apart by their credentials. It is
    // closed here, under the closing limit.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    const CURLcode code = m_handle->perform();
    if (code != CURLE_OK) {
        const Error error = failure(*m_handle, code, m_server.caFile);
        m_handle->dropConnections();
        throw error;
    }
    m_handle->dropConnections();
    m_connected = true;
}

namespace {

// Runs `attempt` with the mechanism the server takes, as every login of the client does.
CURLcode withLogin(const CurlHandle &handle, const MailServer &server, const std::function<CURLcode(const char *)> &attempt)
{
    // LOGIN where the server offers it, else PLAIN, else no login. libcurl refuses by itself,
    // before any reply, when the server's AUTH list lacks the mechanism asked for; a server
    // that lists neither takes the message without a login.
    const auto refusedBeforeTheServer = [&](CURLcode code) {
        return code == CURLE_LOGIN_DENIED && handle.errorReply().isEmpty() && !server.user.isEmpty();
    };
    CURLcode code = attempt("AUTH=LOGIN");
    if (refusedBeforeTheServer(code))
        code = attempt("AUTH=PLAIN");
    if (refusedBeforeTheServer(code))
        code = attempt(nullptr);
    return code;
}

} // namespace

void SmtpClient::logIn()
{
    disconnect();
    // The login send() makes, then NOOP; nothing is sent.
    const auto attempt = [&](const char *mechanism) {
        prepare(mechanism);
        CURL *curl = m_handle->get();
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
        return m_handle->perform();
    };
    const CURLcode code = withLogin(*m_handle, m_server, attempt);
    if (code != CURLE_OK) {
        const Error error = failure(*m_handle, code, m_server.caFile);
        m_handle->dropConnections();
        throw error;
    }
    m_handle->dropConnections();
}

void SmtpClient::disconnect()
{
    m_connected = false;
    m_handle->dropConnections();
}

void SmtpClient::checkBeforeSending(const MailServer &server, const MailMessage &message)
{
    checkLogin(server);
    check(message);
}

void SmtpClient::send(const MailMessage &message)
{
    checkBeforeSending(m_server, message);
    QByteArrayList recipients;
    for (const QString &to : message.to)
        recipients << '<' + parseMailbox(to).address.toUtf8() + '>';
    const QByteArray from = '<' + parseMailbox(message.from).address.toUtf8() + '>';

    const auto attempt = [&](const char *mechanism) {
        prepare(mechanism);
        CURL *curl = m_handle->get();
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        m_handle->setList(CURLOPT_MAIL_RCPT, recipients);
        m_handle->setList(CURLOPT_HTTPHEADER, headers(message));
        Mime mime = buildMime(curl, message);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
        const CURLcode code = m_handle->perform();
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, static_cast<curl_mime *>(nullptr));
        return code;
    };

    const CURLcode code = withLogin(*m_handle, m_server, attempt);
    if (code != CURLE_OK)
        throw failure(*m_handle, code, m_server.caFile);
}

} // namespace net
