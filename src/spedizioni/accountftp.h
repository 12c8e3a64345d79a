#pragma once
// An FTP account of the module as its parameters name it: TAccountFTP owns the connection of a
// window or a sequence, on the server, user, password, sub-folder and passive-mode parameters of
// one carrier, and the steps any folder of an account shares (listing, download, history, the
// check of a name the server gave).
//
// Remote paths are relative to where the connection stands after Connetti (the login folder or
// the sub-folder parameter), written with "/". Every failure is raised as ESpediz.
#include "net/ftpsecurity.h"
#include "session/componentspediz.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace net {
class FtpClient;
}

namespace accountftp {

// True for a name that the server listed and that can safely name a local file or a rename
// target: not empty, not "." or "..", no path separator, no control character.
bool NomeSicuro(const QString &nome);

// The sub-folder setting as a path below the login folder: folders joined by "/", without
// leading, trailing, doubled "/" or "." elements; empty for none. Raises ESpediz
// "Sottocartella FTP non valida: "<testo>"" for a ".." element or a control character.
QString PercorsoSottocartella(const QString &testo);

// The names of `cartella` matching `maschera` (see net::FtpClient::nameList), leaving the
// client where it was. A reply holding "NO FILES FOUND" (any case) to the change of folder or to
// the listing gives an empty list; any other failure raises "Lettura elenco files fallita:" +
// separatore + message. Unsafe names are left out.
QStringList ElencoNomi(net::FtpClient &client, const QString &cartella, const QString &maschera,
                       const QString &separatore);

// Retrieves cartella/nome into directory/nome (replaced only when complete) and returns the
// local path; on failure raises "Errore durante lo scaricamento del file "nome" in
// "directory":" + separatore + message. A file the folder no longer lists (taken meanwhile by
// another workstation) is said as such, with the advice to refresh the list.
QString ScaricaFile(net::FtpClient &client, const QString &cartella, const QString &nome,
                    const QString &directory, const QString &separatore);

// `nome` when `preso` says it is free, otherwise the name with "_yyyymmdd_hhmmss" of `quando`
// before its extension, then with "_2", "_3"... after that, the first that `preso` says free.
QString NomeLibero(const QString &nome, const QDateTime &quando, const std::function<bool(const QString &)> &preso);

// Where a file went in a history and whether it had to take another name.
struct TStoricizzato {
    QString cartella;  // "cartella/storico/yyyy/mm"
    QString nome;      // the name in the history
    bool rinominato = false;
    // "Nello storico "cartella" esiste già un file "x.csv": salvato come "x_....csv"", or empty.
    QString Avviso(const QString &originale) const;
};

// Moves cartella/nome into cartella/storico/yyyy/mm (of `quando`), making every missing folder
// of that path. A name already in the history is never replaced: the file takes a free name
// (NomeLibero). Failures raise the server folder and the server's reply; the client is back
// where it started before anything is raised.
TStoricizzato SpostaInStorico(net::FtpClient &client, const QString &cartella, const QString &nome,
                              const QDateTime &quando);

// "host" or "host:port" of a server parameter; the port is `portaPredefinita` when not given
// (21, or the protocol's own: net::defaultPort).
struct TIndirizzoServer {
    QString host;
    int porta = 21;
};
TIndirizzoServer LeggiIndirizzo(const QString &testo, int portaPredefinita = 21);

// An FTP account as the settings name it: server ("host" or "host:port"), user, password, and the
// sub-folder entered after login (empty: the login folder).
struct TAccessoFTP {
    QString server;
    QString user;
    QString password;
    QString subDir;
    QString erroreParametri;  // why the stored password could not be opened; empty when it could
    // The protocol and what proves the server (see net::FtpSecurity); the default is plain FTP.
    net::FtpSecurity sicurezza;
};

// "Username mancante", the reason the password could not be opened, "Password mancante" (not for
// an SFTP login with a key file), "Server mancante": the first that applies.
void VerificaAccesso(const TAccessoFTP &accesso);

// Connects and logs in, then enters the sub-folder when set (a path, see PercorsoSottocartella,
// refused before connecting); if that folder cannot be entered the connection is closed. Every
// failure is raised as ESpediz with the server's reply.
void Collega(net::FtpClient &client, const TAccessoFTP &accesso);

} // namespace accountftp

// The names of the parameters of one account, e.g. SPEDIZ_FTP_SERVER, SPEDIZ_FTP_USER,
// SPEDIZ_FTP_PASSWORD, SPEDIZ_FTP_SUBDIR, SPEDIZ_FTP_PASSIVO.
struct TParametriAccountFTP {
    QString server;    // "host" or "host:port"
    QString user;
    QString password;  // stored sealed, opened when read
    QString subDir;
    QString passivo;   // "1": passive data connections
};

// The parameters of how an account reaches its server (the protocol, the pinned certificate, the
// SSH key file and its sealed passphrase), named after the account's server parameter:
// SPEDIZ_FTP_PROTOCOLLO... for SPEDIZ_FTP_SERVER, DHL_FTP_PROTOCOLLO... for DHL_FTP_SERVER.
struct TParametriSicurezzaFTP {
    QString protocollo;
    QString certificato;
    QString chiaveSsh;
    QString passwordChiaveSsh;
};
TParametriSicurezzaFTP ParametriSicurezza(const TParametriAccountFTP &nomi);

// The protocol and the checks of the account as its parameters say, read in the session: the
// company's authority file (SPEDIZ_MAIL_INVIOSPEDIZ_CA, shared with the mail), the known-hosts
// file beside the workstation's key file. Raises ESpediz for a protocol that is not one of
// the four, or a passphrase that cannot be opened.
net::FtpSecurity LeggiSicurezza(TTabXForm &sessione, const TParametriAccountFTP &nomi);
// Connects to the account's server as its parameters say and gives what the server showed of
// itself, then closes: trusted, or refused (Unknown, Changed, Untrusted) with its fingerprint,
// nothing having been sent to it. Any other failure raises ESpediz with its message.
net::PeerIdentity IdentitaServer(TTabXForm &sessione, const TParametriAccountFTP &nomi);
// Trusts what IdentitaServer showed: a host key goes into the known-hosts file, a certificate's
// fingerprint into the account's certificate parameter. Raises ESpediz.
void AccettaServer(TTabXForm &sessione, const TParametriAccountFTP &nomi, const net::PeerIdentity &server);

// The known-hosts file of this workstation's installation: "spediz_known_hosts" beside the key
// file (segreti::percorsoChiave).
QString FileChiaviServer();

class TAccountFTP : public TComponentSpediz {
    Q_OBJECT
public:
    // Takes a snapshot of the account's parameters (the password opened) and sets the client up;
    // does not connect.
    TAccountFTP(QObject *owner, TDataModuleSpediz *dataModule, const TParametriAccountFTP &nomi);
    ~TAccountFTP() override;  // disconnects

    TParametriSpediz *Parametri;  // owned

    bool Connesso() const;
    net::FtpClient &ClientFTP() const { return *m_client; }

    // Takes the snapshot of the parameters again (a connection step may do it each time it
    // connects, so that a window open for hours uses the settings saved since).
    void LeggiParametri();
    // True when the FTP parameters as committed now (server, user, password, sub-folder,
    // passive) differ from the snapshot the connection was made with; a password that cannot be
    // opened counts as a difference, so that connecting again says why.
    bool ParametriCambiati();

    // "Username mancante", "Password mancante", "Server mancante": the first missing one.
    void VerificaConfigurazione() const;
    // Connects and logs in, then enters the sub-folder (a path, see PercorsoSottocartella) when
    // set; if that folder cannot be entered the connection is closed and the server's reply
    // raised. A setting with ".." is refused before connecting.
    void Connetti();
    void Disconnetti();

private:
    accountftp::TAccessoFTP accesso() const;

    TParametriAccountFTP m_nomi;
    net::FtpSecurity m_sicurezza;
    std::unique_ptr<net::FtpClient> m_client;
    QString m_erroreParametri;  // why the stored password could not be opened
};
