#pragma once
// The window placement store: table "STOPOS1" of the company database, one row per window code,
// user and project, with the window's left, top, width and height.
#include <QRect>
#include <optional>

namespace db {
class Database;
}

std::optional<QRect> LeggiPosizione(db::Database &database, qint64 utente, int codiceFinestra, int codiceProgetto);

// Writes the placement when there is no row yet or when it differs from the stored one;
// returns whether it wrote. Database errors reach the caller.
bool ScriviPosizione(db::Database &database, const QRect &posizione, qint64 utente, int codiceFinestra,
                     int codiceProgetto);
