#pragma once
// Small reads many statements share: a count, the first row of a lookup, a text column as a
// comparison takes it.
#include "db/database.h"
#include "db/value.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace db {

// The first column of the first row of a SELECT COUNT(*) (0 when there is no row); the result
// is closed again.
std::int64_t count(Statement &statement);

// The first row of a lookup, as `read` takes it from the statement; nothing when there is none.
// The result is closed again.
template <typename F>
auto firstRow(Statement &statement, F &&read) -> std::optional<decltype(read(statement))>
{
    statement.open();
    std::optional<decltype(read(statement))> row;
    if (statement.next())
        row = read(statement);
    statement.close();
    return row;
}

// A text column of the current row as a comparison takes it: NULL reads as empty.
QByteArray textOrEmpty(const Statement &statement, const QString &column);

// The value bound for a text: NULL for an empty one.
Value nullIfEmpty(const QByteArray &text);

// A text as Firebird compares it: the blanks at its end do not count.
QByteArray comparisonKey(QByteArray text);

} // namespace db
