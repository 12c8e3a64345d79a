#pragma once
// DHL's FTP server: a file is stored in "wla/build/" and then renamed into "wla/work/", so that
// DHL, which takes whatever appears in wla/work, only ever sees complete files. Paths are
// relative to the login folder, or to DHL_FTP_SUBDIR when set. Every failure is raised as ESpediz.
#include "spedizioni/accountftp.h"
#include "spedizioni/inviiincorso.h"

#include <functional>

class TFTPDHL : public TAccountFTP {
    Q_OBJECT
public:
    static const QString CartellaBuild;  // "wla/build"
    static const QString CartellaWork;   // "wla/work"

    // The account of DHL_FTP_SERVER ("host" or "host:port"), DHL_FTP_USER, DHL_FTP_PASSWORD
    // (opened), DHL_FTP_SUBDIR and DHL_FTP_PASSIVO; does not connect.
    TFTPDHL(QObject *owner, TDataModuleSpediz *dataModule);

    // Stores the local file under a temporary name in wla/build, then renames it to
    // wla/work/<name>, unless a file of that name is there already (nothing is replaced).
    // After a failure the server decides: the file in wla/work after the rename went out means
    // it arrived (the rename's reply was lost); otherwise what this upload left is removed and
    // the reply raised.
    void CaricaFileDHL(const QString &percorso);

    // The file on the server: wla/build/<NomeTemporaneo of the send `idInvio`>, then
    // wla/work/<name>. Raises "Nome file non valido" for a name that cannot go to the server.
    static QList<inviiincorso::TFileServer> NomiServer(const QString &percorso, const QString &idInvio = {});
    // Stores under the temporary name, checks that the final name is free (ESpediz with
    // inviiincorso::MsgEsisteGia), calls `primaDellaConsegna` and renames; the first failure is
    // raised with the server's reply and nothing is removed.
    void Carica(const QString &percorso, const QList<inviiincorso::TFileServer> &nomi,
                const std::function<void()> &primaDellaConsegna);
};
