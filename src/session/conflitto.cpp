#include "session/conflitto.h"

namespace conflitto {

// isc_lock_timeout: a transaction that waits a limited time for the rows gave up.
constexpr qint64 kAttesaScaduta = 335544510;

bool DaAltraPostazione(const db::Error &e)
{
    return e.HaCodice(db::codici::ConflittoAggiornamento) || e.HaCodice(db::codici::Stallo)
           || e.HaCodice(db::codici::ConflittoBlocco) || e.HaCodice(kAttesaScaduta);
}

QString Motivo(const db::Error &e, const QString &suCosa)
{
    if (!DaAltraPostazione(e))
        return e.Messaggio();
    return QStringLiteral("Un'altra postazione sta lavorando %1: %2").arg(suCosa, CosaFare());
}

QString CosaFare()
{
    return QStringLiteral("attendere che abbia finito e riprovare");
}

} // namespace conflitto
