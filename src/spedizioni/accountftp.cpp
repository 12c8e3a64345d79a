/*
 * Works with the FTP account of the shipment module: it lists, downloads and files server files
 * without letting a server name lead out of a folder. It parses the address, checks and connects
 * with the security read from the session's parameters, and captures and trusts a server's
 * identity. TAccountFTP caches the account's parameters when it is built; ParametriCambiati
 * compares them with the values committed now, and Connetti uses the cached values. Read errors
 * are kept, not raised, until VerificaConfigurazione reports them.
 */
#include "spedizioni/accountftp.h"

#include "base/memoria.h"
#include "net/ftpclient.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "session/tabxform.h"

#include <QDir>

#include <algorithm>

namespace accountftp {

namespace {

bool haCaratteriDiControllo(const QString &testo)
{
    // Codes below 0x20, such as tab and newline, and DEL count.
    for (const QChar c : testo)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

bool NomeSicuro(const QString &nome)
{
    // "..x.csv" and "a..b.csv" are ordinary names: only a whole ".." leaves the folder.
    return !nome.isEmpty() && nome != u"." && nome != u".." && !nome.contains(u'/') && !nome.contains(u'\\')
           && !haCaratteriDiControllo(nome);
}

QString PercorsoSottocartella(const QString &testo)
{
    // For example "/in/./out//" gives "in/out" and an empty text gives "", while "in/../out"
    // raises ESpediz.
    QStringList cartelle;
    for (const QString &cartella : testo.split(u'/', Qt::SkipEmptyParts)) {
        if (cartella == u".." || haCaratteriDiControllo(cartella))
            throw ESpediz(QStringLiteral("Sottocartella FTP non valida: \"%1\"").arg(testo));
        if (cartella != u".")
            cartelle << cartella;
    }
    return cartelle.join(u'/');
}

QStringList ElencoNomi(net::FtpClient &client, const QString &cartella, const QString &maschera,
                       const QString &separatore)
{
    QStringList nomiServer;
    try {
        // The single changeDirUp brings the client back to where it started only when cartella is
        // one folder name.
        client.changeDir(cartella);
        try {
            nomiServer = client.nameList(maschera);
        } catch (const net::Error &) {
            // Goes back up before the listing error leaves, so the client is in its starting
            // folder either way.
            client.changeDirUp();
            throw;
        }
        client.changeDirUp();
    } catch (const net::Error &e) {
        // A no-files reply, even from entering the folder, is an empty list rather than an error.
        if (net::isNoFilesReply(e))
            return {};
        throw ESpediz(QStringLiteral("Lettura elenco files fallita:") + separatore + e.Messaggio());
    }
    QStringList nomi;
    // Names that could leave the local folder are dropped without a word.
    for (const QString &nome : nomiServer)
        if (NomeSicuro(nome))
            nomi << nome;
    return nomi;
}

QString ScaricaFile(net::FtpClient &client, const QString &cartella, const QString &nome,
                    const QString &directory, const QString &separatore)
{
    const auto errore = [&](const QString &messaggio) {
        return ESpediz(QStringLiteral("Errore durante lo scaricamento del file \"%1\" in \"%2\":").arg(nome, directory)
                       + separatore + messaggio);
    };
    // The name comes from the server: it must not lead the local copy out of the folder.
    if (!NomeSicuro(nome))
        throw errore(QStringLiteral("Nome file non valido"));
    // For example "C:/in" and "a.csv" give "C:/in/a.csv", the path returned.
    QString percorso = directory;
    if (!percorso.endsWith(u'/') && !percorso.endsWith(QDir::separator()))
        percorso += u'/';
    percorso += nome;
    try {
        // A name beyond ASCII goes back as the server's bytes, which only its listing tells
        // (the command line names the file without listing it first).
        const bool ascii = std::all_of(nome.begin(), nome.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii)
            client.exists(cartella + u'/' + nome);
        client.download(cartella + u'/' + nome, percorso);
    } catch (const net::Error &e) {
        // "550" to SIZE or RETR: the file may have gone since the list was read.
        bool assente = false;
        // The existence check is tried only for "not found" replies. If the check itself fails,
        // the generic message is given.
        if (e.replyText().startsWith(u"550") || e.cause() == net::Error::Cause::NotFound) {
            try {
                assente = !client.exists(cartella + u'/' + nome);
            } catch (const net::Error &) {
            }
        }
        // The server's reply stays as the last line.
        if (assente)
            throw errore(QStringLiteral("Il file non è più nella cartella \"%1\" del server (forse è stato caricato da "
                                        "un'altra postazione): aggiornare l'elenco dei file\n")
                             .arg(cartella)
                         + e.Messaggio());
        throw errore(e.Messaggio());
    }
    return percorso;
}

QString NomeLibero(const QString &nome, const QDateTime &quando, const std::function<bool(const QString &)> &preso)
{
    // For example "bolla.csv" when taken becomes "bolla_<yyyyMMdd_HHmmss>.csv", then
    // "bolla_<stamp>_2.csv", "_3" and so on. A name whose only dot is its first character, or with
    // no dot, has no extension.
    if (!preso(nome))
        return nome;
    const qsizetype punto = nome.lastIndexOf(u'.');
    const QString base = punto > 0 ? nome.left(punto) : nome;
    const QString estensione = punto > 0 ? nome.mid(punto) : QString();
    const QString radice = base + u'_' + quando.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // The clock alone could repeat itself: a counter after it until the name is free.
    QString candidato = radice + estensione;
    for (int n = 2; preso(candidato); ++n)
        candidato = radice + u'_' + QString::number(n) + estensione;
    return candidato;
}

QString TStoricizzato::Avviso(const QString &originale) const
{
    // Empty when the file kept its name.
    if (!rinominato)
        return {};
    return QStringLiteral("Nello storico \"%1\" esiste già un file \"%2\": salvato come \"%3\"")
        .arg(cartella, originale, nome);
}

TStoricizzato SpostaInStorico(net::FtpClient &client, const QString &cartella, const QString &nome,
                              const QDateTime &quando)
{
    if (!NomeSicuro(nome))
        throw ESpediz(QStringLiteral("Nome file non valido: \"%1\"").arg(nome));
    const QString anno = quando.date().toString(QStringLiteral("yyyy"));
    const QString mese = quando.date().toString(QStringLiteral("MM"));
    TStoricizzato esito;
    // For example cartella "in" gives "in/storico/<yyyy>/<MM>", the folder that the rename
    // targets.
    esito.cartella = cartella + QStringLiteral("/storico/") + anno + u'/' + mese;

    // Walks down to make sure storico/yyyy/mm exists, then back up as many times as it went in.
    int entrate = 0;
    QString raggiunta = cartella;  // the folder being entered or made, for the message
    const auto entraOCrea = [&](const QString &nomeCartella) {
        raggiunta += u'/' + nomeCartella;
        try {
            client.changeDir(nomeCartella);
        } catch (const net::Error &) {
            // A folder that cannot be entered is made and then entered. Entering counts only after
            // success, so risali never climbs past the start.
            client.makeDir(nomeCartella);
            client.changeDir(nomeCartella);
        }
        ++entrate;
    };
    const auto risali = [&] {
        for (; entrate > 0; --entrate)
            client.changeDirUp();
    };
    try {
        client.changeDir(cartella);
        // The first entry counts too, so risali returns to the folder where the call began.
        ++entrate;
        entraOCrea(QStringLiteral("storico"));
        entraOCrea(anno);
        entraOCrea(mese);
        QStringList presenti;
        try {
            presenti = client.nameList();
        } catch (const net::Error &e) {
            if (!net::isNoFilesReply(e))
                throw;
        }
        // The check is case-insensitive: "A.csv" takes the place of "a.csv". An empty folder
        // leaves presenti empty.
        esito.nome = NomeLibero(nome, quando, [&](const QString &n) { return presenti.contains(n, Qt::CaseInsensitive); });
        esito.rinominato = esito.nome != nome;
        risali();
    } catch (const net::Error &e) {
        try {
            // An error while climbing back is dropped, so the message reports the folder that
            // failed.
            risali();
        } catch (const net::Error &) {
        }
        throw ESpediz(QStringLiteral("Impossibile accedere alla cartella \"%1\" del server FTP: %2").arg(raggiunta, e.Messaggio()));
    }
    try {
        // The rename runs from the starting folder, with both paths written from cartella.
        client.rename(cartella + u'/' + nome, esito.cartella + u'/' + esito.nome);
    } catch (const net::Error &e) {
        throw ESpediz(QStringLiteral("Impossibile spostare il file \"%1\" nella cartella \"%2\" del server FTP: %3")
                          .arg(cartella + u'/' + nome, esito.cartella, e.Messaggio()));
    }
    return esito;
}

TIndirizzoServer LeggiIndirizzo(const QString &testo, int portaPredefinita)
{
    // For example "server:2121" gives server and 2121, and "[::1]:22" gives ::1 and 22. "[::1]"
    // gives ::1 with the default port, and "::1" stays whole with the default port.
    const QString t = testo.trimmed();
    TIndirizzoServer indirizzo{t, portaPredefinita};
    qsizetype duePunti = -1;
    if (t.startsWith(u'[')) {
        // "[v6]" or "[v6]:port"
        const qsizetype chiusa = t.indexOf(u']');
        if (chiusa > 0 && chiusa + 1 < t.size() && t[chiusa + 1] == u':')
            duePunti = chiusa + 1;
        else if (chiusa > 0 && chiusa + 1 == t.size())
            indirizzo.host = t.mid(1, chiusa - 1);
    } else if (t.count(u':') == 1) {
        duePunti = t.indexOf(u':');  // more than one: a bare IPv6 address
    }
    // A colon at index 0, a port that is not a number, or one out of 1-65535 leaves the whole text
    // as host with the default port.
    if (duePunti > 0) {
        bool ok = false;
        const int porta = t.mid(duePunti + 1).toInt(&ok);
        if (ok && porta >= 1 && porta <= 65535) {
            QString host = t.left(duePunti);
            if (host.startsWith(u'[') && host.endsWith(u']'))
                host = host.mid(1, host.size() - 2);
            indirizzo = {host, porta};
        }
    }
    return indirizzo;
}

void VerificaAccesso(const TAccessoFTP &accesso)
{
    // Checks run in this order and the first failure raises, so an empty user is reported before a
    // parameter read error.
    if (accesso.user.isEmpty())
        throw ESpediz(QStringLiteral("Username mancante"));
    if (!accesso.erroreParametri.isEmpty())
        throw ESpediz(accesso.erroreParametri);
    const bool conChiave = accesso.sicurezza.protocol == net::FtpProtocol::Sftp && !accesso.sicurezza.privateKeyFile.isEmpty();
    // Only SFTP with a key file may go without a password.
    if (accesso.password.isEmpty() && !conChiave)
        throw ESpediz(QStringLiteral("Password mancante"));
    if (accesso.server.isEmpty())
        throw ESpediz(QStringLiteral("Server mancante"));
}

void Collega(net::FtpClient &client, const TAccessoFTP &accesso)
{
    // A setting that could lead out of the account is refused before anything is sent.
    const QString subDir = PercorsoSottocartella(accesso.subDir);
    // With no port in the setting, the protocol's default is used.
    const TIndirizzoServer server = LeggiIndirizzo(accesso.server, net::defaultPort(accesso.sicurezza.protocol));
    client.setSecurity(accesso.sicurezza);
    try {
        client.connect(server.host, server.porta, accesso.user, accesso.password);
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
    // Collega does not call VerificaAccesso, so missing values reach the server as they are.
    if (subDir.isEmpty())
        return;
    try {
        client.changeDir(subDir);
    } catch (const net::Error &e) {
        // A connection is never left open in the wrong folder.
        client.disconnect();
        throw ESpediz(QStringLiteral("Cartella \"%1\" non accessibile sul %2 %3:%4: %5")
                          .arg(subDir, net::serverWord(accesso.sicurezza.protocol), server.host)
                          .arg(server.porta)
                          .arg(e.Messaggio()));
    }
}

} // namespace accountftp

TParametriSicurezzaFTP ParametriSicurezza(const TParametriAccountFTP &nomi)
{
    // Only the DHL server parameter name selects the DHL security parameters; every other account
    // uses the SPEDIZ ones.
    if (nomi.server == QLatin1String(parametri::DHL_FTP_SERVER))
        return {parametri::DHL_FTP_PROTOCOLLO, parametri::DHL_FTP_CERTIFICATO, parametri::DHL_FTP_CHIAVE_SSH,
                parametri::DHL_FTP_CHIAVE_SSH_PASSWORD};
    return {parametri::SPEDIZ_FTP_PROTOCOLLO, parametri::SPEDIZ_FTP_CERTIFICATO, parametri::SPEDIZ_FTP_CHIAVE_SSH,
            parametri::SPEDIZ_FTP_CHIAVE_SSH_PASSWORD};
}

QString FileChiaviServer()
{
    // The known-hosts file is kept beside the key file from segreti.
    return net::knownHostsBeside(segreti::percorsoChiave());
}

net::FtpSecurity LeggiSicurezza(TTabXForm &sessione, const TParametriAccountFTP &nomi)
{
    const TParametriSicurezzaFTP p = ParametriSicurezza(nomi);
    const QString testo = ValoreParametroChiaro(sessione, p.protocollo);
    // An unknown protocol raises ESpediz naming the parameter and its text.
    const auto protocollo = net::protocolFromText(testo);
    if (!protocollo)
        throw ESpediz(QStringLiteral("Protocollo non valido in %1: \"%2\"; indicare FTP, FTPES, FTPS oppure SFTP")
                          .arg(p.protocollo, testo));
    net::FtpSecurity sicurezza;
    sicurezza.protocol = *protocollo;
    // Plain FTP reads no certificate or key parameters.
    if (sicurezza.protocol == net::FtpProtocol::Ftp)
        return sicurezza;
    // The CA file comes from one SPEDIZ mail parameter, whichever account this is.
    sicurezza.caFile = ValoreParametroChiaro(sessione, QLatin1String(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_CA)).trimmed();
    sicurezza.pinnedCertificate = ValoreParametroChiaro(sessione, p.certificato).trimmed();
    sicurezza.knownHostsFile = FileChiaviServer();
    sicurezza.privateKeyFile = ValoreParametroChiaro(sessione, p.chiaveSsh).trimmed();
    // The passphrase is read only when a key file is set.
    if (!sicurezza.privateKeyFile.isEmpty())
        sicurezza.keyPassphrase = ValoreParametroChiaro(sessione, p.passwordChiaveSsh);
    return sicurezza;
}

net::PeerIdentity IdentitaServer(TTabXForm &sessione, const TParametriAccountFTP &nomi)
{
    accountftp::TAccessoFTP accesso{ValoreParametroChiaro(sessione, nomi.server), ValoreParametroChiaro(sessione, nomi.user),
                                    ValoreParametroChiaro(sessione, nomi.password), QString(), QString(),
                                    LeggiSicurezza(sessione, nomi)};
    // The password is wiped when this function ends, whether it returns or raises.
    const memoria::TCancellaAllaFine cancella(accesso.password);
    if (accesso.server.trimmed().isEmpty())
        throw ESpediz(QStringLiteral("Server mancante (%1)").arg(nomi.server));
    if (accesso.sicurezza.protocol == net::FtpProtocol::Ftp)
        throw ESpediz(QStringLiteral("Con il protocollo FTP il server non presenta né certificato né chiave: scegliere "
                                     "prima il protocollo in %1")
                          .arg(ParametriSicurezza(nomi).protocollo));
    net::FtpClient client;
    client.setPassive(ValoreParametroChiaro(sessione, nomi.passivo) == QLatin1String("1"));
    // Connects only to observe the server's identity. A refusal of that identity still returns it;
    // any other failure is raised.
    try {
        accountftp::Collega(client, accesso);
    } catch (const ESpediz &e) {
        if (!client.peer().refused())
            throw;
    }
    // Disconnects on both paths before returning the identity seen.
    client.disconnect();
    return client.peer();
}

void AccettaServer(TTabXForm &sessione, const TParametriAccountFTP &nomi, const net::PeerIdentity &server)
{
    // A host key is added to the known-hosts file, while a certificate's fingerprint is stored in
    // the account's certificate parameter.
    if (server.kind == net::PeerIdentity::Kind::HostKey) {
        try {
            net::trustHostKey(FileChiaviServer(), server);
        } catch (const net::Error &e) {
            throw ESpediz(e.Messaggio());
        }
        return;
    }
    const QString parametro = ParametriSicurezza(nomi).certificato;
    // Any other kind of identity gives the saving error for that parameter.
    if (server.kind != net::PeerIdentity::Kind::Certificate)
        throw ESpediz(QStringLiteral("Errore durante il salvataggio di %1").arg(parametro));
    if (!SettaValoreParametro(sessione, parametro, server.fingerprint))
        throw ESpediz(sessione.MsgSalvataggioFallito(parametro));
}

TAccountFTP::TAccountFTP(QObject *owner, TDataModuleSpediz *dataModule, const TParametriAccountFTP &nomi)
    : TComponentSpediz(owner, dataModule),
      Parametri(new TParametriSpediz(this, dataModule)),
      m_nomi(nomi),
      m_client(std::make_unique<net::FtpClient>())
{
    // Parameters are read at once. Errors are kept in m_erroreParametri and do not stop the
    // constructor.
    LeggiParametri();
}

TAccountFTP::~TAccountFTP()
{
    // Disconnects before the passphrase is wiped.
    Disconnetti();
    memoria::Cancella(m_sicurezza.keyPassphrase);
}

bool TAccountFTP::ParametriCambiati()
{
    TTabXForm *sessione = GetTabXForm();
    // Commits the session's default transaction first, so the comparison sees values committed
    // now.
    sessione->RileggiParametri();
    // Any difference in these values stops at the first one.
    for (const QString &nome : {m_nomi.server, m_nomi.user, m_nomi.subDir, m_nomi.passivo})
        if (ValoreParametroChiaro(*sessione, nome) != Parametri->Valore(nome))
            return true;
    try {
        const net::FtpSecurity ora = LeggiSicurezza(*sessione, m_nomi);
        if (ora.protocol != m_sicurezza.protocol || ora.caFile != m_sicurezza.caFile
            || ora.pinnedCertificate != m_sicurezza.pinnedCertificate || ora.privateKeyFile != m_sicurezza.privateKeyFile
            || ora.keyPassphrase != m_sicurezza.keyPassphrase)
            return true;
    } catch (const ESpediz &) {
        // Security that can no longer be read counts as a change.
        return true;
    }
    try {
        QString password = ValoreParametroChiaro(*sessione, m_nomi.password);
        memoria::TCancellaAllaFine<QString> cancella(password);
        // A pending read error counts as a change, so an account built with one always reports
        // changed. The copy of the password is wiped when the scope ends.
        return !m_erroreParametri.isEmpty() || password != Parametri->Valore(m_nomi.password);
    } catch (const ESpediz &) {
        return true;
    }
}

void TAccountFTP::LeggiParametri()
{
    TTabXForm *sessione = GetTabXForm();
    // Cleared here, then set to the first error met: the password's first, then the security's.
    m_erroreParametri.clear();
    for (const QString &nome : {m_nomi.server, m_nomi.user, m_nomi.subDir, m_nomi.passivo})
        Parametri->SettaValore(nome, ValoreParametroChiaro(*sessione, nome));
    // A password that cannot be opened (key file missing or another one) is told by
    // VerificaConfigurazione, so that creating the object never fails.
    try {
        Parametri->SettaValore(m_nomi.password, ValoreParametroChiaro(*sessione, m_nomi.password));
    } catch (const ESpediz &e) {
        m_erroreParametri = e.Messaggio();
    }
    // The old passphrase is wiped before the security settings are replaced, and is reset to
    // defaults if reading fails.
    memoria::Cancella(m_sicurezza.keyPassphrase);
    m_sicurezza = {};
    try {
        m_sicurezza = LeggiSicurezza(*sessione, m_nomi);
    } catch (const ESpediz &e) {
        if (m_erroreParametri.isEmpty())
            m_erroreParametri = e.Messaggio();
    }
    // Active data connections unless the company asks for passive ones (sites behind NAT).
    m_client->setPassive(Parametri->Valore(m_nomi.passivo) == QStringLiteral("1"));
}

bool TAccountFTP::Connesso() const
{
    return m_client->connected();
}

accountftp::TAccessoFTP TAccountFTP::accesso() const
{
    // Built from the cached values, including any read error, which VerificaAccesso reports.
    return {Parametri->Valore(m_nomi.server), Parametri->Valore(m_nomi.user), Parametri->Valore(m_nomi.password),
            Parametri->Valore(m_nomi.subDir), m_erroreParametri, m_sicurezza};
}

void TAccountFTP::VerificaConfigurazione() const
{
    accountftp::VerificaAccesso(accesso());
}

void TAccountFTP::Connetti()
{
    // Connects with the cached parameters and does not call VerificaConfigurazione; callers run it
    // first to get its messages.
    accountftp::Collega(*m_client, accesso());
}

void TAccountFTP::Disconnetti()
{
    m_client->disconnect();
}
