#pragma once
// The failures of the database caused by another workstation working on the same rows, said
// as the user can act on them instead of with the database's own English text.
#include "db/database.h"

#include <QString>

namespace conflitto {

// True for an update conflict, a deadlock, a lock conflict or a lock wait that timed out: another transaction changed or
// holds the rows this one wanted to change.
bool DaAltraPostazione(const db::Error &e);

// "Un'altra postazione sta lavorando <su cosa>: attendere che abbia finito e riprovare" for a
// DaAltraPostazione error (`suCosa`: "sugli stessi DDT", "sullo stesso carico merce"...), the
// database's message otherwise.
QString Motivo(const db::Error &e, const QString &suCosa);

// "attendere che abbia finito e riprovare": what to do about another workstation's work.
QString CosaFare();

} // namespace conflitto
