#pragma once
// The goods-receipt side of the SpeedLogistik FTP account: the receipt files "*.csv" waiting in
// "comunicazioni_carichi_merce", their download, and their move into storico/yyyy/mm once
// loaded. Works on the connection of a TFTPSpeed and never connects by itself.
#include "spedizioni/accountftp.h"
#include "session/componentspediz.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class TFTPSpeed;

class TFTPSpeedCaricoMerce : public TComponentSpediz {
    Q_OBJECT
public:
    static const QString Cartella;  // "comunicazioni_carichi_merce"

    // `ftp` is not owned.
    TFTPSpeedCaricoMerce(QObject *owner, TFTPSpeed *ftp, TDataModuleSpediz *dataModule);

    TFTPSpeed *FTPSpeed;

    // Empties `lista` and fills it with the receipt files waiting, in the server's order. A
    // server that says "No files found" gives an empty list; other failures raise
    // "Lettura elenco files fallita:" + CR + message. Names that could not safely name a local
    // file (a path separator, "..", empty) are left out.
    void ElencoFile(QStringList &lista);
    // Downloads one listed file into `directory` (replacing a local file of that name) and
    // returns its local path; failures raise "Errore durante lo scaricamento del file "nome"
    // in "directory":" + CR + message.
    QString ScaricaFile(const QString &nome, const QString &directory);
    // Moves the file into storico/yyyy/mm of the current month, making the folders missing, under
    // a free name when the history already holds one of that name (see
    // accountftp::SpostaInStorico). Failures name the server folder with the server's reply,
    // after the client is back where it started.
    accountftp::TStoricizzato SpostaInStorico(const QString &nome);

    // The clock of the history folders; local time unless replaced.
    std::function<QDateTime()> Orologio;
};
