/*
 * Small reads over Statement: count and firstRow open the result, read at most one row and close
 * it again; the text helpers treat NULL, an empty text and trailing blanks as one.
 */
#include "db/lookup.h"

namespace db {

std::int64_t count(Statement &statement)
{
    statement.open();
    const std::int64_t n = statement.next() ? statement.integer(0).value_or(0) : 0;
    statement.close();
    return n;
}

QByteArray textOrEmpty(const Statement &statement, const QString &column)
{
    return statement.isNull(column) ? QByteArray() : statement.bytes(column);
}

Value nullIfEmpty(const QByteArray &text)
{
    if (text.isEmpty())
        return Value{};
    return text;
}

QByteArray comparisonKey(QByteArray text)
{
    // Only spaces are chopped: "AB  " becomes "AB", but a trailing tab stays.
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

} // namespace db
