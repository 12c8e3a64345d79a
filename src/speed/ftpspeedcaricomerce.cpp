#include "speed/ftpspeedcaricomerce.h"

#include "scambioddt/ftpsetspediz.h"
#include "session/accountftp.h"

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
    lista.clear();
    for (const QString &nome : accountftp::ElencoNomi(FTPSpeed->ClientFTP(), Cartella, QStringLiteral("*.csv"), kACapo))
        // A server that ignores the mask lists other files too.
        if (nome.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            lista << nome;
}

QString TFTPSpeedCaricoMerce::ScaricaFile(const QString &nome, const QString &directory)
{
    return accountftp::ScaricaFile(FTPSpeed->ClientFTP(), Cartella, nome, directory, kACapo);
}

void TFTPSpeedCaricoMerce::SpostaInStorico(const QString &nome)
{
    accountftp::SpostaInStorico(FTPSpeed->ClientFTP(), Cartella, nome, Orologio().date());
}
