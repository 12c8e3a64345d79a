#include "net/curlhandle.h"

#include "base/attesa.h"
#include "base/errorefile.h"
#include "base/interruzione.h"
#include "base/memoria.h"
#include "base/traccia.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace net::detail {

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isReplyCode(const QByteArray &line)
{
    return line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
           && std::isdigit(uchar(line[2]));
}

// Called by libcurl about once a second also while it waits for a silent server.
int abortWhenInterrupted(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return interruzione::DaOnorare() ? 1 : 0;
}

} // namespace

// A file given to libcurl as CAINFO would replace the system's bundle instead of adding to it, so
// both go in as one blob.
QByteArray trustedCertificates(CURL *curl, const QString &companyFile)
{
    QByteArray bundle;
#if LIBCURL_VERSION_NUM >= 0x075400 // CURLINFO_CAINFO: the bundle libcurl was built to use
    char *systemFile = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemFile) == CURLE_OK && systemFile)
        bundle = readWhole(QFile::decodeName(systemFile));
#else
    Q_UNUSED(curl);
#endif
    QFile file(companyFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Impossibile leggere il file dei certificati \"%1\": %2")
                        .arg(companyFile, errorefile::Motivo(file, false)));
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle += '\n';
    return bundle + file.readAll();
}

CurlHandle::CurlHandle()
{
    initialiseCurlOnce();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw Error(QStringLiteral("Impossibile inizializzare libcurl"));
}

CurlHandle::~CurlHandle()
{
    closeQuietly();
    freeLists();
    memoria::Cancella(m_password);
}

// No callback of ours may run while the connections close, and a server that does not answer
// QUIT must not hold up the window that closes it. libcurl says QUIT through an internal
// handle that waits as long as the last transfer allowed for a reply; a transfer that fails at
// once, for want of a URL, hands it the closing limit instead.
void CurlHandle::closeQuietly()
{
    curl_easy_reset(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     std::max(1L, long(m_closingLimit.count())));
    curl_easy_perform(m_curl); // CURLE_URL_MALFORMAT: nothing is sent
    curl_easy_cleanup(m_curl);
}

void CurlHandle::freeLists()
{
    for (curl_slist *list : m_lists)
        curl_slist_free_all(list);
    m_lists.clear();
}

void CurlHandle::reset(const QByteArray &url, const QByteArray &protocol, const Timeouts &timeouts)
{
    curl_easy_reset(m_curl);
    freeLists();
    m_closingLimit = timeouts.closing;
    m_errorReply.clear();
    m_partialReply.clear();

    const QUrl indirizzo(QString::fromUtf8(url));
    m_server = indirizzo.port() > 0 ? QStringLiteral("%1:%2").arg(indirizzo.host()).arg(indirizzo.port()) : indirizzo.host();
    m_mail = protocol.startsWith("smtp");
    m_sftp = protocol == "sftp";

    curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, protocol.constData());
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &CurlHandle::onHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &abortWhenInterrupted);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS,
                     long(std::chrono::milliseconds(timeouts.connect).count()));
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(timeouts.response.count()));
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, long(timeouts.stall.count()));
    // Idle control connections survive a desk left open; a dead one is replaced on next use.
    curl_easy_setopt(m_curl, CURLOPT_TCP_KEEPALIVE, 1L);

    m_smtp = protocol.startsWith("smtp");
    m_inAuth = false;
    if ((m_smtp ? tracciaSmtp() : tracciaFtp()).isDebugEnabled()) {
        curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &CurlHandle::onDebug);
        curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
    }
}

// The commands and replies, and libcurl's own notes; never the data (files, the mail's body).
int CurlHandle::onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    auto *handle = static_cast<CurlHandle *>(self);
    for (QByteArray line : QByteArray(data, qsizetype(size)).split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            handle->traccia(type, line);
    }
    return 0;
}

void CurlHandle::traccia(curl_infotype type, QByteArray line)
{
    const char *verso = "* ";
    if (type == CURLINFO_HEADER_OUT) {
        verso = "> ";
        const QByteArray comando = line.left(5).toUpper();
        if (m_inAuth) {
            line = "****";  // the answer to a challenge of the AUTH exchange
        } else if (comando == "PASS ") {
            line = "PASS ****";
        } else if (comando == "AUTH ") {
            // The mechanism stays; an initial response would carry user and password.
            const qsizetype spazio = line.indexOf(' ', 5);
            if (spazio >= 0)
                line = line.left(spazio) + " ****";
            m_inAuth = !line.mid(5).toUpper().startsWith("TLS") && !line.mid(5).toUpper().startsWith("SSL");
        }
    } else if (type == CURLINFO_HEADER_IN) {
        verso = "< ";
        // A challenge (334) goes on with the exchange; any other reply ends it.
        if (m_inAuth && isReplyCode(line) && !line.startsWith("334"))
            m_inAuth = false;
    }
    const QString testo = withoutPassword(QString::fromUtf8(line), m_password);
    if (m_smtp)
        qCDebug(tracciaSmtp).noquote() << verso + testo;
    else
        qCDebug(tracciaFtp).noquote() << verso + testo;
}

void CurlHandle::dropConnections()
{
    closeQuietly();
    freeLists();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw Error(QStringLiteral("Impossibile inizializzare libcurl"));
}

void CurlHandle::setList(CURLoption option, const QByteArrayList &items)
{
    curl_slist *list = nullptr;
    for (const QByteArray &item : items) {
        curl_slist *grown = curl_slist_append(list, item.constData());
        if (!grown) {
            curl_slist_free_all(list);
            throw Error(QStringLiteral("Memoria insufficiente"));
        }
        list = grown;
    }
    m_lists.push_back(list);
    curl_easy_setopt(m_curl, option, list);
}

void CurlHandle::setCredentials(const QString &user, const QString &password)
{
    // Never in the URL: libcurl would show the URL in its messages.
    m_user = user.toUtf8();
    memoria::Cancella(m_password);
    m_password = password.toUtf8();
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
}

CURLcode CurlHandle::perform()
{
    m_errorBuffer[0] = '\0';
    m_errorReply.clear();
    m_partialReply.clear();
    m_replies = 0;
    m_greeting.clear();
    m_acceptedAfterGreeting = false;
    // With windows open the wait for the server runs beside their event loop.
    CURLcode code = CURLE_OK;
    attesa::Esegui([&] { code = curl_easy_perform(m_curl); });
    if (code == CURLE_ABORTED_BY_CALLBACK)
        interruzione::Verifica();
    return code;
}

// libcurl hands FTP and SMTP reply lines to the header callback, one line a call.
size_t CurlHandle::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *handle = static_cast<CurlHandle *>(self);
    const size_t bytes = size * count;
    QByteArray line(data, qsizetype(bytes));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);

    const bool coded = isReplyCode(line);
    if (coded && line.size() > 3 && line[3] == '-') { // first or middle line of a long reply
        handle->m_partialReply += line + '\n';
        return bytes;
    }
    if (!coded || (line.size() > 3 && line[3] != ' ')) { // inside a long reply
        if (!handle->m_partialReply.isEmpty())
            handle->m_partialReply += line + '\n';
        return bytes;
    }
    const QByteArray reply = handle->m_partialReply + line;
    handle->m_partialReply.clear();
    const int code = line.left(3).toInt();
    if (++handle->m_replies == 1 && code == 220)
        handle->m_greeting = QString::fromUtf8(reply).trimmed();
    else if (!handle->m_greeting.isEmpty() && code < 400 && code != 221)
        handle->m_acceptedAfterGreeting = true;
    if (code >= 400)
        handle->m_errorReply = QString::fromUtf8(reply).trimmed();
    else if (code != 221) // the goodbye after a failure does not undo it
        handle->m_errorReply.clear(); // the error was tolerated (EPSV refused, then PASV)
    return bytes;
}

bool CurlHandle::otherProtocol(CURLcode code) const
{
    if (m_sftp || m_greeting.isEmpty() || m_acceptedAfterGreeting || code == CURLE_OPERATION_TIMEDOUT
        || code == CURLE_ABORTED_BY_CALLBACK)
        return false;
    const QString altro = m_mail ? QStringLiteral("FTP") : QStringLiteral("SMTP");
    if (m_greeting.contains(altro, Qt::CaseInsensitive))
        return true;
    // A plain FTP server refuses "AUTH TLS" as unknown: that is a refused TLS, said as such.
    if (code == CURLE_USE_SSL_FAILED || code == CURLE_SSL_CONNECT_ERROR)
        return false;
    return (m_errorReply.startsWith(QLatin1String("500")) || m_errorReply.startsWith(QLatin1String("502")));
}

QString CurlHandle::failureText(CURLcode code) const
{
    const QString server = (m_mail ? QStringLiteral("server di posta ") : m_sftp ? QStringLiteral("server SFTP ") : QStringLiteral("server FTP ")) + m_server;
    // libssh2 gives up on a greeting that is not SSH's: another protocol on that port.
    if (m_sftp && (code == CURLE_FAILED_INIT || code == CURLE_SSH))
        return QStringLiteral("Il server %1 non risponde come un server SFTP: controllare la porta e il protocollo scelto").arg(m_server);
    if (otherProtocol(code))
        return QStringLiteral("Il server %1 non risponde come un server %2: controllare la porta (il server si presenta con \"%3\")")
            .arg(m_server, m_mail ? QStringLiteral("SMTP") : QStringLiteral("FTP"), m_greeting);
    QString testo;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        testo = QStringLiteral("Nome del %1 non trovato: controllare il nome del server e la rete").arg(server);
        break;
    case CURLE_COULDNT_CONNECT:
        testo = QStringLiteral("Il %1 non è raggiungibile: server spento, porta errata o rete assente").arg(server);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        testo = QStringLiteral("Il %1 non ha risposto entro il tempo massimo").arg(server);
        break;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        testo = QStringLiteral("Accesso rifiutato dal %1: utente o password non validi").arg(server);
        break;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
        testo = QStringLiteral("Il %1 non ha accettato la connessione protetta (TLS)").arg(server);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        testo = QStringLiteral("Il certificato del %1 non è attendibile").arg(server);
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        testo = QStringLiteral("Accesso negato dal %1 alla cartella o al file").arg(server);
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        testo = QStringLiteral("Connessione con il %1 interrotta").arg(server);
        break;
    default:
        break;
    }
    if (!testo.isEmpty())
        return m_errorReply.isEmpty() ? testo : testo + QStringLiteral(": ") + m_errorReply;
    if (!m_errorReply.isEmpty())
        return m_errorReply;
    if (m_errorBuffer[0] != '\0')
        return QString::fromUtf8(m_errorBuffer).trimmed();
    return QString::fromUtf8(curl_easy_strerror(code));
}

Error CurlHandle::error(CURLcode code) const
{
    return Error(withoutPassword(failureText(code), m_password),
                 withoutPassword(m_errorReply, m_password));
}

QString withoutPassword(QString text, const QByteArray &password)
{
    // A very short password would mangle ordinary words and reply codes; those are not
    // worth hiding from a message that could only show them by coincidence.
    if (password.size() < 4)
        return text;
    const QString mask = QStringLiteral("********");
    // As typed, and as the AUTH exchange sends it: a server that quotes the exchange in its
    // reply quotes it in base64, with or without the padding.
    for (const QByteArray &form : {password, password.toBase64(), password.toBase64(QByteArray::OmitTrailingEquals)})
        text.replace(QString::fromUtf8(form), mask);
    return text;
}

QByteArray urlAuthority(const QString &host, int port, const QString &what)
{
    const QString trimmed = host.trimmed();
    bool ok = !trimmed.isEmpty();
    for (const QChar c : trimmed) {
        const bool allowed = (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.'
                             || c == u'-' || c == u'_' || c == u':' || c == u'[' || c == u']';
        ok = ok && allowed;
    }
    if (!ok)
        throw Error(QStringLiteral("%1 non valido: \"%2\"").arg(what, host));
    if (port < 1 || port > 65535)
        throw Error(QStringLiteral("Porta non valida: %1").arg(port));
    QByteArray authority = trimmed.toLatin1();
    if (authority.contains(':') && !authority.startsWith('['))
        authority = '[' + authority + ']'; // an IPv6 address
    return authority + ':' + QByteArray::number(port);
}

QByteArray escaped(const QString &segment)
{
    return escaped(segment.toUtf8());
}

QByteArray escaped(const QByteArray &segment)
{
    char *escapedText = curl_easy_escape(nullptr, segment.constData(), int(segment.size()));
    if (!escapedText)
        throw Error(QStringLiteral("Memoria insufficiente"));
    QByteArray result(escapedText);
    curl_free(escapedText);
    return result;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

QString printable(QString text)
{
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return text;
}

} // namespace net::detail
