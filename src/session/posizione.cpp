/*
 * Reads and writes a window's placement in STOPOS1, keyed by window code, user and project through
 * the shared kCondizione clause. ScriviPosizione reads the current row inside its own transaction,
 * then updates it, inserts a new one, or writes nothing when the stored placement already matches.
 */
#include "session/posizione.h"

#include "db/database.h"

namespace {

const QString kCondizione = QStringLiteral("WHERE (CodiceSituazione=:FINESTRA)\nAND (CodiceUtente=:UTENTE)\n"
                                           "AND (CodiceProgetto=:PROGETTO)");

// Runs in the caller's transaction so that ScriviPosizione decides on the same row it then
// updates; only the first matching row is used.
std::optional<QRect> leggi(db::Transaction &t, qint64 utente, int finestra, int progetto)
{
    db::Statement s(t, QStringLiteral("SELECT * FROM \"STOPOS1\"\n") + kCondizione);
    s.bind("FINESTRA", db::Value(std::int64_t(finestra)))
        .bind("UTENTE", db::Value(std::int64_t(utente)))
        .bind("PROGETTO", db::Value(std::int64_t(progetto)));
    if (!s.next())
        return std::nullopt;
    // Columns are taken by name from SELECT *; a null value gives 0.
    auto n = [&](const char *c) { return int(s.integer(QString::fromLatin1(c)).value_or(0)); };
    return QRect(n("POSX"), n("POSY"), n("DIMX"), n("DIMY"));
}

} // namespace

std::optional<QRect> LeggiPosizione(db::Database &database, qint64 utente, int codiceFinestra, int codiceProgetto)
{
    db::Transaction t(database);
    auto r = leggi(t, utente, codiceFinestra, codiceProgetto);
    t.commit();
    return r;
}

bool ScriviPosizione(db::Database &database, const QRect &p, qint64 utente, int codiceFinestra, int codiceProgetto)
{
    db::Transaction t(database);
    const std::optional<QRect> attuale = leggi(t, utente, codiceFinestra, codiceProgetto);
    // QRect equality compares left, top, width and height, so an unchanged window costs one read
    // and no write.
    if (attuale && *attuale == p) {
        t.commit();
        return false;
    }
    db::Statement s(t, attuale ? QStringLiteral("UPDATE \"STOPOS1\" SET PosX=:X, PosY=:Y, DimX=:W, DimY=:H\n") + kCondizione
                               : QStringLiteral("INSERT INTO \"STOPOS1\" (CodiceSituazione, CodiceUtente, CodiceProgetto,"
                                                " PosX, PosY, DimX, DimY)\n"
                                                "VALUES (:FINESTRA, :UTENTE, :PROGETTO, :X, :Y, :W, :H)"));
    // The UPDATE's WHERE uses the same :FINESTRA, :UTENTE and :PROGETTO names that the INSERT uses
    // for its values, so one set of binds serves both statements.
    s.bind("FINESTRA", db::Value(std::int64_t(codiceFinestra)))
        .bind("UTENTE", db::Value(std::int64_t(utente)))
        .bind("PROGETTO", db::Value(std::int64_t(codiceProgetto)))
        .bind("X", db::Value(std::int64_t(p.x())))
        .bind("Y", db::Value(std::int64_t(p.y())))
        .bind("W", db::Value(std::int64_t(p.width())))
        .bind("H", db::Value(std::int64_t(p.height())));
    s.execute();
    t.commit();
    return true;
}
