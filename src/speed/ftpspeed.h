#pragma once
// The FTP account shared with SpeedLogistik: TFTPSpeed owns the connection of a window,
// TFTPSpeedSpedizDDT moves the DDT exchange file sets through the folder
// "ddt_ordini_spedizione" (upload under a temporary name then rename, listing, download,
// history by year and month).
//
// Remote paths are relative to where the connection stands after Connetti (the login folder or
// SPEDIZ_FTP_SUBDIR), written with "/". Every failure is raised as ESpediz.
#include "session/componentspediz.h"
#include "session/inviiincorso.h"
#include "scambioddt/setspediz.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace net {
class FtpClient;
}
namespace ftpspeed {
struct TAccessoFTP;
}
class TInviaSpedizSpeed;

class TFTPSpeed : public TComponentSpediz {
    Q_OBJECT
public:
    // Takes a snapshot of SPEDIZ_FTP_SERVER, SPEDIZ_FTP_USER, SPEDIZ_FTP_PASSWORD (opened),
    // SPEDIZ_FTP_SUBDIR and SPEDIZ_FTP_PASSIVO and sets the client up; does not connect.
    TFTPSpeed(QObject *owner, TDataModuleSpediz *dataModule);
    ~TFTPSpeed() override;  // disconnects

    TParametriSpediz *Parametri;  // owned

    bool Connesso() const;
    net::FtpClient &ClientFTP() const { return *m_client; }

    // Takes the snapshot of the parameters again (the connection step does it each time it
    // connects, so that a window open for hours uses the settings saved since).
    void LeggiParametri();

    // "Username mancante", "Password mancante", "Server mancante": the first missing one.
    void VerificaConfigurazione() const;
    // Connects and logs in, then enters SPEDIZ_FTP_SUBDIR (a path, see PercorsoSottocartella)
    // when set; if that folder cannot be entered the connection is closed and the server's
    // reply raised. A setting with ".." is refused before connecting.
    void Connetti();
    void Disconnetti();

private:
    ftpspeed::TAccessoFTP accesso() const;

    std::unique_ptr<net::FtpClient> m_client;
    QString m_erroreParametri;  // why the stored password could not be opened
};

class TFTPSpeedSpedizDDT : public TComponentSpediz {
    Q_OBJECT
public:
    static const QString Cartella;  // "ddt_ordini_spedizione"

    // `ftp` is not owned and must be connected for every operation.
    TFTPSpeedSpedizDDT(QObject *owner, TFTPSpeed *ftp, TDataModuleSpediz *dataModule);

    // The five files of the sender's last export, one after the other.
    void CaricaFileSpedizione(const TInviaSpedizSpeed &invio);
    // Stores the five files under temporary names "yyyymmddhhnnsszzz", then renames each to
    // its own name, the testate file last, so that a set appears only when complete. The first
    // failure stops; when the testate file then stands under its name (a lost reply to its
    // rename) the set is delivered and nothing is raised; otherwise what the upload put on the
    // server is removed and the server's reply is raised with a line saying whether the
    // removal worked.
    void CaricaSet(const TSetSpediz &set);

    // The names of the set's files on the server, in the order of their renames: temporary
    // names "yyyymmddhhnnsszzz" from the clock, one millisecond apart, and the final names; the
    // testate file, which delivers the set, last.
    QList<inviiincorso::TFileServer> NomiServer(const TSetSpediz &set);
    // Stores the five files in the set's order under their temporary names, then renames them in
    // the order given, calling `primaDellaConsegna` right before the last rename. The first failure
    // stops and is raised with the server's reply; nothing is removed.
    void Carica(const TSetSpediz &set, const QList<inviiincorso::TFileServer> &nomi,
                const std::function<void()> &primaDellaConsegna);

    // The stamps of the sets waiting on the server, in the server's order. A server that says
    // "No files found" gives an empty list; other failures raise
    // "Lettura elenco files fallita:" + line break + message.
    void ElencoSet(QStringList &elenco);
    // Downloads the five files of one set into `directory`; `set` receives the local path of
    // each file that arrived. Failures are collected and raised together as
    // "Download fallito:" + one "- message" line each; the files that arrived stay.
    void ScaricaSet(const QString &timbro, const QString &directory, TSetSpediz &set);
    // Downloads one file of the folder into `directory` and returns its local path.
    QString ScaricaFile(const QString &nome, const QString &directory);

    // Moves the five files (by their names; empty paths skipped) into the history, going on
    // after a failure; the failures are raised together at the end.
    void StoricizzaSet(const TSetSpediz &set);
    // Moves one file into storico/yyyy/mm of the current month, making year and month.
    void StoricizzaFile(const QString &nome);

    // The clock of the temporary names and of the history folders; local time unless replaced.
    std::function<QDateTime()> Orologio;

    TFTPSpeed &Ftp() const { return *m_ftp; }

private:
    TFTPSpeed *m_ftp;
};

// The steps shared by the DDT sets and the goods receipts, on any folder of the account.
namespace ftpspeed {

// True for a name that the server listed and that can safely name a local file or a rename
// target: not empty, not "." or "..", no path separator, no control character.
bool NomeSicuro(const QString &nome);

// The SPEDIZ_FTP_SUBDIR setting as a path below the login folder: folders joined by "/",
// without leading, trailing, doubled "/" or "." elements; empty for none. Raises ESpediz
// "Sottocartella FTP non valida: "<testo>"" for a ".." element or a control character.
QString PercorsoSottocartella(const QString &testo);

// NLST of `maschera` inside `cartella`, leaving the client where it was. A reply holding
// "NO FILES FOUND" (any case) to the change of folder or to the listing gives an empty list;
// any other failure raises "Lettura elenco files fallita:" + separatore + message. Unsafe names
// are left out.
QStringList ElencoNomi(net::FtpClient &client, const QString &cartella, const QString &maschera,
                       const QString &separatore);

// Retrieves cartella/nome into directory/nome (replaced only when complete) and returns the
// local path; on failure raises "Errore durante lo scaricamento del file "nome" in
// "directory":" + separatore + message.
QString ScaricaFile(net::FtpClient &client, const QString &cartella, const QString &nome,
                    const QString &directory, const QString &separatore);

// Moves cartella/nome into cartella/storico/yyyy/mm (of `giorno`), making year and month when
// missing; "storico" must exist. The client is back where it started before anything is raised.
void SpostaInStorico(net::FtpClient &client, const QString &cartella, const QString &nome,
                     const QDate &giorno);

// "host" or "host:port" of a server parameter; the port is 21 when not given.
struct TIndirizzoServer {
    QString host;
    int porta = 21;
};
TIndirizzoServer LeggiIndirizzo(const QString &testo);

// An FTP account as the settings name it: server ("host" or "host:port"), user, password, and the
// sub-folder entered after login (empty: the login folder).
struct TAccessoFTP {
    QString server;
    QString user;
    QString password;
    QString subDir;
    QString erroreParametri;  // why the stored password could not be opened; empty when it could
};

// "Username mancante", the reason the password could not be opened, "Password mancante",
// "Server mancante": the first that applies.
void VerificaAccesso(const TAccessoFTP &accesso);

// Connects and logs in, then enters the sub-folder when set (a path, see PercorsoSottocartella,
// refused before connecting); if that folder cannot be entered the connection is closed. Every
// failure is raised as ESpediz with the server's reply.
void Collega(net::FtpClient &client, const TAccessoFTP &accesso);

} // namespace ftpspeed
