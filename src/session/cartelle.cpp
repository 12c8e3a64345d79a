/*
 * Creates a folder with its missing parents, raising ESpediz when that fails.
 */
#include "session/cartelle.h"

#include "session/errore.h"

#include <QDir>

void CreaCartella(const QString &cartella)
{
    if (!QDir().mkpath(cartella))
        throw ESpediz(QStringLiteral("Fallita creazione directory \"%1\"").arg(QDir::toNativeSeparators(cartella)));
}
