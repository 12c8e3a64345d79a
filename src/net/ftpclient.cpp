#include "net/ftpclient.h"
#include "base/errorefile.h"

#include "base/memoria.h"
#include "net/curlhandle.h"

#include "db/textcodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

namespace net {

namespace {

using detail::CurlHandle;

// USER and PASS carry the texts as they are.
void checkLogin(const QString &user, const QString &password)
{
    checkCommandText(user, QStringLiteral("Utente FTP"));
    checkCommandText(password, QStringLiteral("Password FTP"));
}

// A path inside a quoted argument of an SFTP command: libcurl reads "\" and "\"" as escapes.
QByteArray sftpQuoted(const QByteArray &path)
{
    QByteArray quoted = path;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// The message for a server whose certificate or host key was refused: nothing was sent to it.
QString untrustedText(const PeerIdentity &peer, FtpProtocol protocol)
{
    const QString server = QStringLiteral("%1 %2:%3").arg(serverWord(protocol), peer.host).arg(peer.port);
    switch (peer.verdict) {
    case PeerIdentity::Verdict::Unknown:
        return QStringLiteral("La chiave del %1 non è ancora conosciuta (%2 %3): nessuna password è stata inviata. "
                              "Se l'impronta è quella comunicata dal partner, accettarla con il pulsante \"Verifica\" "
                              "delle impostazioni o con \"spediz parametri --accetta-chiave\"")
            .arg(server, peer.detail, peer.fingerprint);
    case PeerIdentity::Verdict::Changed:
        return QStringLiteral("ATTENZIONE: la chiave del %1 è CAMBIATA (ora %2 %3): ogni trasferimento si ferma e nessuna "
                              "password è stata inviata. Può trattarsi di un server che si finge quello del partner: "
                              "accettare la nuova chiave solo dopo averne confermato l'impronta con il partner")
            .arg(server, peer.detail, peer.fingerprint);
    default:
        return QStringLiteral("Il certificato del %1 non è attendibile (%2): nessuna password è stata inviata. Impronta "
                              "SHA-256 del certificato: %3. Se è quella comunicata dal partner, confermarla con il "
                              "pulsante \"Verifica\" delle impostazioni o con \"spediz parametri --accetta-certificato\"")
            .arg(server, peer.detail, peer.fingerprint);
    }
}

size_t readFromFile(char *buffer, size_t size, size_t count, void *file)
{
    const qint64 n = static_cast<QFile *>(file)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

size_t writeToFile(char *data, size_t size, size_t count, void *file)
{
    const qint64 n = static_cast<QSaveFile *>(file)->write(data, qint64(size * count));
    return n < 0 ? 0 : size_t(n); // a short count makes libcurl stop with a write error
}

size_t writeToBuffer(char *data, size_t size, size_t count, void *buffer)
{
    static_cast<QByteArray *>(buffer)->append(data, qsizetype(size * count));
    return size * count;
}

// A data transfer that broke off or stalled, told with the file's name and the server's reply
// when it gave one; libcurl's own text could be a leftover of setting up the data connection.
// Nullopt for the other failures (a refused command, a lost control connection).
std::optional<Error> transferFailure(const CurlHandle &handle, CURLcode code, const QString &name)
{
    QString text;
    const QString reply = handle.error(code).replyText();
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        text = QStringLiteral("Tempo scaduto durante il trasferimento del file \"%1\"").arg(name);
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        text = QStringLiteral("Trasferimento del file \"%1\" interrotto").arg(name);
        break;
    default:
        // "426 Connection closed; transfer aborted", whatever step of libcurl's it reached.
        if (!reply.startsWith(QLatin1String("426")))
            return std::nullopt;
        text = QStringLiteral("Trasferimento del file \"%1\" interrotto").arg(name);
        break;
    }
    return Error(reply.isEmpty() ? text : text + QStringLiteral(": ") + reply, reply);
}

} // namespace

FtpClient::FtpClient()
    : m_handle(std::make_unique<CurlHandle>()), m_check(std::make_unique<detail::PeerCheck>())
{
}

FtpClient::~FtpClient()
{
    // The handle's cleanup says QUIT.
    memoria::Cancella(m_password);
    memoria::Cancella(m_keyPassphrase);
    memoria::Cancella(m_security.keyPassphrase);
}

void FtpClient::setPassive(bool on)
{
    m_passive = on;
}

void FtpClient::setSecurity(const FtpSecurity &security)
{
    memoria::Cancella(m_security.keyPassphrase);
    m_security = security;
}

void FtpClient::fail(int code)
{
    const CURLcode curlCode = CURLcode(code);
    if (m_peer.refused())
        throw Error(untrustedText(m_peer, m_security.protocol), {}, Error::Cause::Untrusted);
    // Not a word of SSH before the limit: another protocol answers on that port (an FTP server
    // waits for a command after its greeting, never sending the key exchange).
    if (sftp() && m_peer.kind == PeerIdentity::Kind::None && curlCode == CURLE_OPERATION_TIMEDOUT)
        throw Error(QStringLiteral("Il server %1:%2 non risponde come un server SFTP: controllare la porta e il protocollo scelto")
                        .arg(m_check->host)
                        .arg(m_check->port));
    if (curlCode == CURLE_REMOTE_FILE_NOT_FOUND) {
        const Error error = m_handle->error(curlCode);
        throw Error(error.Messaggio(), error.replyText(), Error::Cause::NotFound);
    }
    throw m_handle->error(curlCode);
}

void FtpClient::connect(const QString &host, int port, const QString &user, const QString &password)
{
    disconnect();
    checkLogin(user, password);
    const FtpProtocol protocol = m_security.protocol;
    if (port == 0)
        port = net::defaultPort(protocol);
    const QByteArray authority = detail::urlAuthority(host, port, QStringLiteral("Server FTP"));
    m_origin = protocol == FtpProtocol::Sftp ? "sftp://" + authority + "/~"
               : protocol == FtpProtocol::Ftps ? "ftps://" + authority
                                               : "ftp://" + authority;
    *m_check = detail::PeerCheck{&m_security, &m_peer, host.trimmed(), port, {}};
    m_peer = PeerIdentity{};
    m_user = user;
    m_password = password;
    m_dirs.clear();
    m_entryPath.clear();
    m_listed.clear();

    // A transfer with no body on the login folder: connect, USER, PASS, PWD and nothing else
    // (SFTP: the key exchange, the login and a listing of the home folder).
    QByteArray listing;
    if (sftp()) {
        prepare("");
        curl_easy_setopt(m_handle->get(), CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(m_handle->get(), CURLOPT_WRITEFUNCTION, &writeToBuffer);
        curl_easy_setopt(m_handle->get(), CURLOPT_WRITEDATA, &listing);
    } else {
        prepare("");
        curl_easy_setopt(m_handle->get(), CURLOPT_NOBODY, 1L);
    }
    const CURLcode code = m_handle->perform();
    if (code != CURLE_OK) {
        try {
            fail(code);
        } catch (const Error &) {
            m_handle->dropConnections();
            throw;
        }
    }
    char *entry = nullptr;
    if (curl_easy_getinfo(m_handle->get(), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
        m_entryPath = entry;
    m_connected = true;
}

void FtpClient::disconnect()
{
    if (!m_connected)
        return;
    m_connected = false;
    m_dirs.clear();
    m_handle->dropConnections();
}

void FtpClient::requireConnection() const
{
    if (!m_connected)
        throw Error(QStringLiteral("Connessione FTP non attiva"));
}

void FtpClient::prepare(const QByteArray &path)
{
    CurlHandle &h = *m_handle;
    const FtpProtocol protocol = m_security.protocol;
    h.reset(m_origin + '/' + path, protocol == FtpProtocol::Sftp ? "sftp" : protocol == FtpProtocol::Ftps ? "ftps" : "ftp",
            m_timeouts);
    CURL *curl = h.get();
    detail::checkPeer(curl, *m_check);
    if (protocol == FtpProtocol::Sftp) {
        const bool withKey = !m_security.privateKeyFile.isEmpty();
        curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, long(withKey ? CURLSSH_AUTH_PUBLICKEY : CURLSSH_AUTH_PASSWORD));
        if (withKey) {
            // The password of the account is not sent: the key file's passphrase opens the key here.
            h.setCredentials(m_user, QString());
            const QByteArray key = QFile::encodeName(m_security.privateKeyFile);
            curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, key.constData());
            if (QFile::exists(m_security.privateKeyFile + QStringLiteral(".pub"))) {
                const QByteArray publicKey = key + ".pub";
                curl_easy_setopt(curl, CURLOPT_SSH_PUBLIC_KEYFILE, publicKey.constData());
            }
            m_keyPassphrase = m_security.keyPassphrase.toUtf8();
            curl_easy_setopt(curl, CURLOPT_KEYPASSWD, m_keyPassphrase.constData());
        } else {
            h.setCredentials(m_user, m_password);
        }
        return;
    }
    h.setCredentials(m_user, m_password);
    // Explicit TLS is required, for the data connections too: never a login in the clear.
    if (protocol == FtpProtocol::FtpTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // Commands carry paths relative to the login folder; libcurl never changes folder, so
    // the quote commands of the next operation start from the login folder too.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    // "-": the address of the control connection's own side. Over TLS the data connections are
    // always passive: libcurl cannot open an active one under TLS, and no firewall could read
    // the encrypted PORT to let it in.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, m_passive || protocol != FtpProtocol::Ftp ? nullptr : "-");
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS,
                     long(std::chrono::milliseconds(m_timeouts.response).count()));
}

void FtpClient::run()
{
    const CURLcode code = m_handle->perform();
    if (code != CURLE_OK)
        fail(code);
}

// The home folder as the server named it at login, then the path: libcurl takes a quoted path as
// it is.
QByteArray FtpClient::sftpPath(const QByteArrayList &serverBytes) const
{
    QByteArray home = m_entryPath;
    if (!home.isEmpty() && !home.endsWith('/'))
        home += '/';
    return sftpQuoted(home + serverBytes.join('/'));
}

// Quote commands with nothing to transfer: the login folder's listing is asked for and dropped
// (NOBODY stops libcurl before it).
void FtpClient::sftpCommands(const QByteArrayList &lines)
{
    prepare("");
    curl_easy_setopt(m_handle->get(), CURLOPT_NOBODY, 1L);
    m_handle->setList(CURLOPT_QUOTE, lines);
    run();
}

// A "500" means the server could not read the command (too long, garbled): what it made of the
// rest of the line is unknown, so the next operation starts on a fresh login, where the paths
// of the current folder hold again.
void FtpClient::forgetUnreadableCommand()
{
    if (m_handle->errorReply().startsWith(u"500"))
        m_handle->dropConnections();
}

void FtpClient::command(const QByteArray &line)
{
    Q_ASSERT(!sftp());
    // Marked with "*", a refusal does not make libcurl give up the connection (and the login
    // with it); the refusal is then read from the reply, the last one of the exchange.
    prepare("");
    curl_easy_setopt(m_handle->get(), CURLOPT_NOBODY, 1L);
    m_handle->setList(CURLOPT_QUOTE, {'*' + line});
    run();
    if (!m_handle->errorReply().isEmpty()) {
        const Error refused = m_handle->error(CURLE_QUOTE_ERROR);
        forgetUnreadableCommand();
        throw refused;
    }
}

// One path element as the server will see it; throws for anything that could leave the
// folder, split a command or name nothing. A name the server listed goes back as it came; any
// other must be a text of the code page.
void FtpClient::checkName(const QStringList &path, qsizetype i, const QString &shown, bool utf8) const
{
    const QString &name = path[i];
    const bool listed = utf8 || m_listed.contains(path.mid(0, i + 1).join(u'/'));
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/')
        || name.contains(u'\\') || detail::hasControlCharacter(name)
        || (!listed && db::decode(db::encode(name)) != name))
        throw Error(QStringLiteral("Nome remoto non valido: \"%1\"").arg(detail::printable(shown)));
}

QStringList FtpClient::resolve(const QString &path, bool utf8Name) const
{
    const QStringList names = m_dirs + path.split(u'/');
    for (qsizetype i = m_dirs.size(); i < names.size(); ++i)
        checkName(names, i, path, utf8Name && i == names.size() - 1);
    return names;
}

QStringList FtpClient::resolveName(const QString &name) const
{
    const QStringList names = m_dirs + QStringList{name};
    checkName(names, names.size() - 1, name, false);
    return names;
}

QByteArrayList FtpClient::serverNames(const QStringList &names) const
{
    QByteArrayList bytes;
    for (qsizetype i = 0; i < names.size(); ++i)
        bytes << m_listed.value(names.mid(0, i + 1).join(u'/'), db::encode(names[i]));
    return bytes;
}

QByteArray FtpClient::commandPath(const QStringList &names) const
{
    return serverNames(names).join('/');
}

QByteArray FtpClient::urlPath(const QStringList &names) const
{
    QByteArrayList parts;
    for (const QByteArray &name : serverNames(names))
        parts << detail::escaped(name);
    return parts.join('/');
}

QString serverNameText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? db::decode(bytes) : text;
}

void FtpClient::changeDir(const QString &path)
{
    requireConnection();
    const QStringList target = resolve(path);
    if (sftp()) {
        // No folder is entered over SFTP: a listing proves the folder is there and readable.
        listFolder(target);
        m_dirs = target;
        return;
    }

    // Enter the folder to prove it can be entered...
    command("CWD " + commandPath(target));

    // ...and go back at once, so that the connection rests in the login folder.
    QByteArrayList back;
    if (!m_entryPath.isEmpty())
        back << "CWD " + m_entryPath;
    else
        for (qsizetype i = 0; i < target.size(); ++i)
            back << "CDUP";
    prepare("");
    curl_easy_setopt(m_handle->get(), CURLOPT_NOBODY, 1L);
    m_handle->setList(CURLOPT_QUOTE, back);
    const CURLcode code = m_handle->perform();
    if (code != CURLE_OK) {
        // Lost in the server's folders: start over from a fresh login next time.
        const Error error = m_handle->error(code);
        m_handle->dropConnections();
        throw error;
    }
    m_dirs = target;
}

void FtpClient::changeDirUp()
{
    requireConnection();
    if (m_dirs.isEmpty())
        throw Error(QStringLiteral("Impossibile risalire oltre la cartella di accesso FTP"));
    m_dirs.removeLast();
}

void FtpClient::makeDir(const QString &name)
{
    requireConnection();
    const QStringList target = resolveName(name);
    if (sftp())
        sftpCommands({"mkdir " + sftpPath(serverNames(target))});
    else
        command("MKD " + commandPath(target));
}

QByteArrayList FtpClient::listFolder(const QStringList &folder)
{
    // The login folder's URL asks for a listing; the command names the bare folder: pure-ftpd,
    // for one, refuses a mask ("550 Can't check for file existence").
    QByteArray listing;
    const QByteArray command = folder.isEmpty() ? QByteArray("NLST") : "NLST " + commandPath(folder);
    // SFTP: the folder's URL, with its trailing "/", asks for its names.
    prepare(sftp() && !folder.isEmpty() ? urlPath(folder) + '/' : QByteArray());
    CURL *curl = m_handle->get();
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    if (!sftp())
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
    run();

    // Asked with a folder, some servers answer "folder/name". Any other "/" makes a name that
    // no operation could use: it is left out, as are "." and "..".
    const QByteArray folderPrefix = folder.isEmpty() ? QByteArray() : commandPath(folder) + '/';
    const QString shownFolder = folder.join(u'/');
    QByteArrayList names;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!folderPrefix.isEmpty() && line.startsWith(folderPrefix))
            line.remove(0, folderPrefix.size());
        if (line.isEmpty() || line.contains('/') || line == "." || line == "..")
            continue;
        names << line;
        const QString text = serverNameText(line);
        m_listed.insert(shownFolder.isEmpty() ? text : shownFolder + u'/' + text, line);
    }
    return names;
}

QStringList FtpClient::nameList(const QString &mask)
{
    requireConnection();
    if (mask.contains(u'/') || mask.contains(u'\\') || detail::hasControlCharacter(mask))
        throw Error(QStringLiteral("Maschera non valida: \"%1\"").arg(detail::printable(mask)));
    const QRegularExpression whole(
        QRegularExpression::wildcardToRegularExpression(mask.isEmpty() ? QStringLiteral("*") : mask),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QByteArray &name : listFolder(m_dirs)) {
        const QString text = serverNameText(name);
        if (whole.match(text).hasMatch())
            names << text;
    }
    return names;
}

bool FtpClient::exists(const QString &remotePath)
{
    requireConnection();
    const QStringList path = resolve(remotePath);
    const QByteArray name = serverNames(path).constLast();
    try {
        return listFolder(path.mid(0, path.size() - 1)).contains(name);
    } catch (const Error &e) {
        if (isNoFilesReply(e))
            return false;
        throw;
    }
}

void FtpClient::upload(const QString &localPath, const QString &remotePath)
{
    requireConnection();
    const QStringList target = resolve(remotePath);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Impossibile aprire il file \"%1\": %2").arg(localPath, errorefile::Motivo(file, false)));

    prepare(urlPath(target));
    CURL *curl = m_handle->get();
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    const CURLcode code = m_handle->perform();
    if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_READ_ERROR)
        throw Error(QStringLiteral("Errore di lettura del file \"%1\": %2").arg(localPath, errorefile::Motivo(file, false)));
    if (code == CURLE_OK)
        return;
    if (auto broken = transferFailure(*m_handle, code, remotePath))
        throw *broken;
    fail(code);
}

void FtpClient::download(const QString &remotePath, const QString &localPath)
{
    requireConnection();
    const QStringList source = resolve(remotePath);
    // Written beside the target and renamed over it only when complete.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(localPath, errorefile::Motivo(file, true)));

    prepare(urlPath(source));
    CURL *curl = m_handle->get();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
    const CURLcode code = m_handle->perform();
    if (code == CURLE_WRITE_ERROR)
        throw Error(QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(localPath, errorefile::Motivo(file, true)));
    if (code != CURLE_OK) { // QSaveFile drops the partial copy
        if (auto broken = transferFailure(*m_handle, code, remotePath))
            throw *broken;
        fail(code);
    }
    if (!file.commit())
        throw Error(QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(localPath, errorefile::Motivo(file, true)));
}

void FtpClient::rename(const QString &fromPath, const QString &toPath)
{
    requireConnection();
    const QStringList from = resolve(fromPath);
    const QByteArrayList fromBytes = serverNames(from);
    // A listed UTF-8 name keeps its encoding in the new name (a move into the history, the same
    // name with a suffix), unless the server already lists the new name.
    const bool utf8 = fromBytes.constLast() != db::encode(from.constLast()) && fromBytes.constLast() == from.constLast().toUtf8();
    const QStringList to = resolve(toPath, utf8);
    QByteArrayList toBytes = serverNames(to);
    if (utf8 && !m_listed.contains(to.join(u'/')))
        toBytes.last() = to.constLast().toUtf8();
    if (sftp()) {
        // An SFTP server never replaces a file by a rename: a taken name is said as such.
        try {
            sftpCommands({"rename " + sftpPath(fromBytes) + ' ' + sftpPath(toBytes)});
        } catch (const Error &e) {
            bool taken = false;
            try {
                const QStringList folder = to.mid(0, to.size() - 1);
                taken = listFolder(folder).contains(toBytes.constLast());
            } catch (const Error &) {
            }
            if (taken)
                throw Error(QStringLiteral("Il nome \"%1\" è già preso sul server").arg(toPath), {}, Error::Cause::NameTaken);
            throw;
        }
        return;
    }
    prepare("");
    curl_easy_setopt(m_handle->get(), CURLOPT_NOBODY, 1L);
    m_handle->setList(CURLOPT_QUOTE, {"RNFR " + fromBytes.join('/'), "RNTO " + toBytes.join('/')});
    run();
}

void FtpClient::remove(const QString &remotePath)
{
    requireConnection();
    if (sftp())
        sftpCommands({"rm " + sftpPath(serverNames(resolve(remotePath)))});
    else
        command("DELE " + commandPath(resolve(remotePath)));
}

bool isNoFilesReply(const Error &error)
{
    return error.replyText().toUpper().contains(QStringLiteral("NO FILES FOUND"));
}

} // namespace net
