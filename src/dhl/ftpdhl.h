#pragma once
// DHL's FTP server: a file is stored in "wla/build/" and then renamed into "wla/work/", so that
// DHL, which takes whatever appears in wla/work, only ever sees complete files. Paths are
// relative to the login folder, or to DHL_FTP_SUBDIR when set. Every failure is raised as ESpediz.
#include "session/componentspediz.h"

#include <memory>

namespace net {
class FtpClient;
}
namespace ftpspeed {
struct TAccessoFTP;
}

class TFTPDHL : public TComponentSpediz {
    Q_OBJECT
public:
    static const QString CartellaBuild;  // "wla/build"
    static const QString CartellaWork;   // "wla/work"

    // Takes a snapshot of DHL_FTP_SERVER ("host" or "host:port"), DHL_FTP_USER, DHL_FTP_PASSWORD
    // (opened), DHL_FTP_SUBDIR and DHL_FTP_PASSIVO and sets the client up; does not connect.
    TFTPDHL(QObject *owner, TDataModuleSpediz *dataModule);
    ~TFTPDHL() override;  // disconnects

    TParametriSpediz *Parametri;  // owned

    // "Username mancante", "Password mancante", "Server mancante": the first missing one.
    void VerificaConfigurazione() const;
    // Connects and logs in, then enters DHL_FTP_SUBDIR when set (a setting with ".." is refused
    // before connecting).
    void Connetti();
    void Disconnetti();
    bool Connesso() const;

    // Stores the local file as wla/build/<name>, replacing, then renames it to wla/work/<name>.
    // On failure what this upload left in wla/build is removed; nothing reaches wla/work.
    void CaricaFileDHL(const QString &percorso);

private:
    ftpspeed::TAccessoFTP accesso() const;

    std::unique_ptr<net::FtpClient> m_client;
    QString m_erroreParametri;  // why the stored password could not be opened
};
