/*
 * Tells the user, in Italian, what a failure of the database means, and checks a text against a
 * column before the database sees it. Errors are told apart by their ISC codes; only keyValue
 * reads the English message, to quote the key. italianText picks the text, causeLines puts it
 * before the database's own message, and failureText puts the step in front. Rows held by another
 * workstation are checked first, and their text stands alone.
 */
#include "db/errortext.h"

#include "base/citazione.h"
#include "db/textcodec.h"

#include <ibase.h>

#include <cmath>

namespace db {

// These checks tie the header's constants to the client's own definitions at compile time; the
// other six are checked in firebird.cpp.
static_assert(codes::LockTimeout == isc_lock_timeout);
static_assert(codes::NoDuplicate == isc_no_dup);
static_assert(codes::ArithmeticException == isc_arith_except);
static_assert(codes::IntegerOverflow == isc_exception_integer_overflow);
static_assert(codes::StringTruncation == isc_string_truncation);
static_assert(codes::ConvertError == isc_convert_error);

namespace {

// A value as a message quotes it: only its beginning is decoded.
QString quoted(const QByteArray &value)
{
    return Citazione(decode(value.left(kLunghezzaCitazione + 1)));
}

// The columns of the key and their values, from "Problematic key value is ("ID" = 28)".
QString keyValue(const QString &message)
{
    // Takes the text from the marker up to the first closing parenthesis, or to the end when there
    // is none, and drops the double quotes. The example gives ID = 28; a message without the
    // marker gives an empty string.
    static const QString marker = QStringLiteral("Problematic key value is (");
    const qsizetype start = message.indexOf(marker);
    if (start < 0)
        return QString();
    const qsizetype from = start + marker.size();
    const qsizetype to = message.indexOf(u')', from);
    QString key = message.mid(from, to < 0 ? -1 : to - from);
    key.remove(u'"');
    return key;
}

} // namespace

bool heldByAnotherWorkstation(const Error &e)
{
    return e.hasCode(codes::UpdateConflict) || e.hasCode(codes::Deadlock)
           || e.hasCode(codes::LockConflict) || e.hasCode(codes::LockTimeout);
}

bool heldByAnotherWorkstation(const EErrore &e)
{
    // An exception that is not a db::Error counts as not held.
    const auto *error = dynamic_cast<const Error *>(&e);
    return error && heldByAnotherWorkstation(*error);
}

QString whatToDoWhenHeld()
{
    return QStringLiteral("attendere che abbia finito e riprovare");
}

std::optional<QString> italianText(const EErrore &e, const FailureContext &context)
{
    const auto *error = dynamic_cast<const Error *>(&e);
    if (!error)
        return std::nullopt;
    // Checked before the table, so the held text needs no table in the context.
    if (heldByAnotherWorkstation(*error))
        return QStringLiteral("Un'altra postazione sta lavorando %1: %2").arg(context.onWhat, whatToDoWhenHeld());
    if (context.table.isEmpty())
        return std::nullopt;
    const QString &table = context.table;
    // The constraint code and the unique-index code give the same text; when no key can be quoted,
    // the text names only the table.
    if (error->hasCode(codes::UniqueKeyViolation) || error->hasCode(codes::NoDuplicate)) {
        const QString key = keyValue(e.Messaggio());
        return key.isEmpty() ? QStringLiteral("Chiave già presente nella tabella %1").arg(table)
                             : QStringLiteral("Chiave già presente nella tabella %1: %2").arg(table, Citazione(key));
    }
    if (error->hasCode(codes::StringTruncation))
        return QStringLiteral("Valore troppo lungo per una colonna della tabella %1").arg(table);
    if (error->hasCode(codes::IntegerOverflow) || error->hasCode(codes::ArithmeticException))
        return QStringLiteral("Valore fuori dei limiti o troppo lungo per una colonna della tabella %1").arg(table);
    if (error->hasCode(codes::ConvertError))
        return QStringLiteral("Valore non convertibile per una colonna della tabella %1").arg(table);
    return std::nullopt;
}

QStringList causeLines(const EErrore &e, const FailureContext &context, std::optional<QString> known)
{
    // The dereference holds because a held error is always a db::Error, and italianText then
    // always returns a value.
    if (heldByAnotherWorkstation(e))
        return {*italianText(e, context)};
    // A text the caller gives wins over italianText; in both cases the database's message follows
    // as the second line.
    if (!known)
        known = italianText(e, context);
    if (known)
        return {*known, e.Messaggio()};
    return {e.Messaggio()};
}

QString failureText(const QString &step, const EErrore &e, const FailureContext &context, QStringView separator)
{
    return step + separator.toString() + causeLines(e, context).join(separator);
}

std::optional<QString> rejectedValue(QByteArray text, const Column &column)
{
    const QString name = decode(column.name.isEmpty() ? column.alias : column.name);
    switch (column.type) {
    case SqlType::Char:
    case SqlType::VarChar:
        // Compares the byte count with the declared length; a length of 0 skips the check.
        if (column.length > 0 && text.size() > qsizetype(column.length))
            return QStringLiteral("Valore troppo lungo per la colonna %1: %2 caratteri, al massimo %3")
                .arg(name).arg(text.size()).arg(column.length);
        return std::nullopt;
    case SqlType::SmallInt:
    case SqlType::Integer:
    case SqlType::BigInt:
    case SqlType::Numeric:
    case SqlType::Float:
    case SqlType::Double: {
        if (text.isEmpty())
            return std::nullopt;
        const bool floating = column.type == SqlType::Float || column.type == SqlType::Double;
        if (floating || column.type == SqlType::Numeric) {
            // Only the first comma becomes a decimal point, and only for floating and NUMERIC
            // columns, so 1,5 given to an INTEGER column fails to parse and is reported as not
            // numeric.
            const qsizetype comma = text.indexOf(',');
            if (comma >= 0)
                text[comma] = '.';
        }
        bool ok = false;
        const double value = QByteArray(text).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return QStringLiteral("Valore non numerico per la colonna %1: \"%2\"").arg(name, quoted(text));
        if (floating)
            return std::nullopt;
        const int bytes = column.type == SqlType::SmallInt  ? 2
                          : column.type == SqlType::Integer ? 4
                          : column.type == SqlType::BigInt  ? 8
                                                            : int(column.length);
        const long double largest = bytes == 2 ? 32767.0L : bytes == 4 ? 2147483647.0L : 9223372036854775807.0L;
        // NUMERIC takes its limit from its storage length. For example, a NUMERIC of length 4 and
        // scale -2 given 30000000 scales to 3000000000, which is above 2147483647.5, so it is
        // rejected; a SMALLINT given 40000 is rejected against 32767.5. Values up to half a unit
        // past the limit pass.
        const long double scaled = std::fabs(static_cast<long double>(value)) * std::pow(10.0L, -column.scale);
        if (scaled > largest + 0.5L)
            return QStringLiteral("Valore fuori dei limiti della colonna %1: %2").arg(name, quoted(text));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace db
