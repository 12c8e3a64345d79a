/*
 * Passes each receipt-file operation to accountftp on the FTP client of the shared TFTPSpeed,
 * always in the folder Cartella. The listing keeps only "*.csv" names, and the move into the
 * history takes its month from Orologio, which the constructor sets to the local clock.
 */
#include "speed/carico/ftpspeedcaricomerce.h"

#include "scambioddt/ftpsetspediz.h"
#include "spedizioni/accountftp.h"

namespace {

// The receipt messages put the client's message on its own line after a carriage return.
const QString kACapo = QStringLiteral("\r");

} // namespace

const QString TFTPSpeedCaricoMerce::Cartella = QStringLiteral("comunicazioni_carichi_merce");

TFTPSpeedCaricoMerce::TFTPSpeedCaricoMerce(QObject *owner, TFTPSpeed *ftp, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      FTPSpeed(ftp),
      Orologio([] { return QDateTime::currentDateTime(); })
{
}

void TFTPSpeedCaricoMerce::ElencoFile(QStringList &lista)
{
    // Cleared first, so a listing that throws leaves `lista` empty instead of holding the previous
    // names.
    lista.clear();
    lista = accountftp::ElencoNomi(FTPSpeed->ClientFTP(), Cartella, QStringLiteral("*.csv"), kACapo);
}

QString TFTPSpeedCaricoMerce::ScaricaFile(const QString &nome, const QString &directory)
{
    return accountftp::ScaricaFile(FTPSpeed->ClientFTP(), Cartella, nome, directory, kACapo);
}

accountftp::TStoricizzato TFTPSpeedCaricoMerce::SpostaInStorico(const QString &nome)
{
    return accountftp::SpostaInStorico(FTPSpeed->ClientFTP(), Cartella, nome, Orologio());
}
