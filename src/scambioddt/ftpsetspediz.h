#pragma once
// The DDT exchange file sets on the FTP account shared with SpeedLogistik: TFTPSpeed is the
// account, TFTPSpeedSpedizDDT moves the sets through its folder "ddt_ordini_spedizione" (upload
// under a temporary name then rename, listing, download, history by year and month) for the
// sender and the import alike.
//
// Remote paths are relative to where the connection stands after Connetti (the login folder or
// SPEDIZ_FTP_SUBDIR), written with "/". Every failure is raised as ESpediz.
#include "spedizioni/accountftp.h"
#include "spedizioni/inviiincorso.h"
#include "scambioddt/setspediz.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The account of SPEDIZ_FTP_SERVER, SPEDIZ_FTP_USER, SPEDIZ_FTP_PASSWORD (opened),
// SPEDIZ_FTP_SUBDIR and SPEDIZ_FTP_PASSIVO, on which the sets travel; the goods receipts use it
// too.
class TFTPSpeed : public TAccountFTP {
    Q_OBJECT
public:
    TFTPSpeed(QObject *owner, TDataModuleSpediz *dataModule);
};

class TFTPSpeedSpedizDDT : public TComponentSpediz {
    Q_OBJECT
public:
    static const QString Cartella;  // "ddt_ordini_spedizione"

    // `ftp` is not owned and must be connected for every operation.
    TFTPSpeedSpedizDDT(QObject *owner, TFTPSpeed *ftp, TDataModuleSpediz *dataModule);

    // Stores the five files under temporary names, then renames each to its own name, the
    // testate file last, so that a set appears only when complete; a final name already taken
    // stops it before any rename (nothing is replaced). The first failure stops; when the
    // testate file then stands under its name after its rename went out (a lost reply) the set
    // is delivered and nothing is raised; otherwise what the upload put on the server is removed
    // and the server's reply is raised with a line saying whether the removal worked.
    void CaricaSet(const TSetSpediz &set);

    // The names of the set's files on the server, in the order of their renames: temporary
    // names of the send `idInvio` (NomeTemporaneo: its ID and random bits, never the clock
    // alone) and the final names; the testate file, which delivers the set, last.
    QList<inviiincorso::TFileServer> NomiServer(const TSetSpediz &set, const QString &idInvio = {});
    // Stores the five files in the set's order under their temporary names, checks that no
    // final name is taken (ESpediz with inviiincorso::MsgEsisteGia), calls `primaDiRinominare`,
    // then renames them in the order given, checking the delivering name once more and calling
    // `primaDellaConsegna` right before the last rename. The first failure stops and is raised
    // with the server's reply; nothing is removed.
    void Carica(const TSetSpediz &set, const QList<inviiincorso::TFileServer> &nomi,
                const std::function<void()> &primaDiRinominare, const std::function<void()> &primaDellaConsegna);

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
    // after a failure; the failures are raised together at the end. Returns what the history
    // moves said (a file that took another name because the history held one of its name).
    QStringList StoricizzaSet(const TSetSpediz &set);
    // Moves one file into storico/yyyy/mm of the current month, making the folders missing and
    // never replacing a file of the history (see accountftp::SpostaInStorico).
    accountftp::TStoricizzato StoricizzaFile(const QString &nome);

    // The clock of the history folders; local time unless replaced.
    std::function<QDateTime()> Orologio;

    TFTPSpeed &Ftp() const { return *m_ftp; }

private:
    TFTPSpeed *m_ftp;
};
