#pragma once
// What a failure of the database means to the user, in Italian. The database's own text is
// English; the kinds of failure a user can act on (a key already there, a value that does not fit
// its column, rows another workstation holds) are told apart by their codes here, once for every
// engine, and the step that failed gives the context. The database's text stays as the last line
// of the message, so that nothing the database said is lost.
#include "base/errore.h"
#include "db/database.h"
#include "db/value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>

namespace db {

// Where a failure happened, for its Italian text.
struct FailureContext {
    FailureContext(QString onWhat, QString table = {}) : onWhat(std::move(onWhat)), table(std::move(table)) {}

    // What another workstation would be working on, after "Un'altra postazione sta lavorando ":
    // "sugli stessi DDT", "sullo stesso carico merce"...
    QString onWhat;
    // The table the statement reads or writes: with it, a key already present and a value that
    // does not fit are told too.
    QString table;
};

// True for an update conflict, a deadlock, a lock conflict or a lock wait that timed out: another
// transaction changed or holds the rows this one wanted.
bool heldByAnotherWorkstation(const Error &e);
bool heldByAnotherWorkstation(const EErrore &e);

// "attendere che abbia finito e riprovare": what to do about another workstation's work.
QString whatToDoWhenHeld();

// The Italian text of a failure whose code says what it means; nothing for any other failure
// (and for an error that does not come from the database).
std::optional<QString> italianText(const EErrore &e, const FailureContext &context);

// The lines that say why a step failed: the Italian text (`known`, when the caller can tell
// more, else italianText) followed by the failure's own text. For rows another workstation holds
// the Italian text says all there is to say and stands alone.
QStringList causeLines(const EErrore &e, const FailureContext &context, std::optional<QString> known = std::nullopt);

// The step's own text followed by the lines of causeLines, joined by `separator`.
QString failureText(const QString &step, const EErrore &e, const FailureContext &context, QStringView separator);

// Why a text cannot be a value of a column: too long for a text column, not a number or out of
// the range of a numeric one. Nothing when the column can take it (or the database must judge).
std::optional<QString> rejectedValue(QByteArray text, const Column &column);

} // namespace db
