/*
 * Explains a failed QFileDevice in Italian: Motivo maps resource and permission errors to fixed
 * texts, and for open, read, write and fatal errors it inspects the file and its folder on disk
 * after the failure; Descrivi puts the native path in front of that reason.
 */
#include "base/errorefile.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace errorefile {

QString Motivo(const QFileDevice &file, bool scrittura)
{
    const QFileInfo info(file.fileName());
    const QFileInfo cartella(info.absolutePath());
    // Any error kind not listed here keeps Qt's own text inside the Italian frame.
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return QStringLiteral("spazio su disco esaurito o risorse del sistema insufficienti");
    case QFileDevice::PermissionsError:
        return QStringLiteral("permesso negato");
    case QFileDevice::OpenError:
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
    case QFileDevice::FatalError:
        break;
    default:
        return QStringLiteral("errore del file (%1)").arg(file.errorString());
    }
    // The folder is checked first: when it is missing the file is missing too, and saying only
    // that would hide the cause.
    if (!cartella.isDir())
        return QStringLiteral("la cartella \"%1\" non esiste").arg(QDir::toNativeSeparators(cartella.absoluteFilePath()));
    if (info.isDir())
        return QStringLiteral("è una cartella, non un file");
    if (file.error() == QFileDevice::OpenError) {
        if (!scrittura && !info.exists())
            return QStringLiteral("il file non esiste");
        if (!scrittura && !info.isReadable())
            return QStringLiteral("permesso di lettura negato");
        // Writing a new file needs a writable folder, while rewriting an existing one needs a
        // writable file.
        if (scrittura && !info.exists() && !cartella.isWritable())
            return QStringLiteral("permesso di scrittura negato nella cartella \"%1\"")
                .arg(QDir::toNativeSeparators(cartella.absoluteFilePath()));
        if (scrittura && info.exists() && !info.isWritable())
            return QStringLiteral("il file è di sola lettura");
        return QStringLiteral("il file non può essere aperto (in uso da un altro programma?)");
    }
    if (file.error() == QFileDevice::ReadError)
        return QStringLiteral("errore di lettura dal disco");
    // WriteError and FatalError both end here.
    return QStringLiteral("errore di scrittura sul disco (disco pieno o non scrivibile)");
}

QString Descrivi(const QFileDevice &file, bool scrittura)
{
    return QStringLiteral("File \"%1\": %2").arg(QDir::toNativeSeparators(file.fileName()), Motivo(file, scrittura));
}

} // namespace errorefile
