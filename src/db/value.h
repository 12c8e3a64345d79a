#pragma once
// A value read from or bound to a Firebird column. Texts and blobs stay raw 8-bit bytes
// (connections use character set NONE); textcodec.h turns them into QString and back.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>
#include <variant>

namespace db {

// A scaled integer, as Firebird keeps NUMERIC and DECIMAL: value * 10^scale (scale <= 0).
struct Numeric {
    std::int64_t value = 0;
    int scale = 0;
    bool operator==(const Numeric &) const = default;
};

// The SQL type of a result column or parameter, as the value texts need to tell them apart.
enum class SqlType {
    Null,       // no type (a NULL literal)
    SmallInt,
    Integer,
    BigInt,
    Numeric,    // SMALLINT/INTEGER/BIGINT storage with a scale < 0
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    Char,       // fixed length, blank padded
    VarChar,
    Blob,       // sub-type 1 text or any other sub-type
    Boolean,
};

// NULL is std::monostate. Integers without scale are std::int64_t; texts and blobs QByteArray.
using Value = std::variant<std::monostate, std::int64_t, Numeric, double, QDate, QTime, QDateTime, QByteArray, bool>;

inline bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// Description of one result column.
struct Column {
    QByteArray name;      // column name in its table (empty for expressions)
    QByteArray alias;     // name or alias as the SELECT list gives it
    QByteArray relation;  // table the column comes from, when it comes from one
    SqlType type = SqlType::Null;
    int scale = 0;        // Firebird's scale: 0 or negative
    int subType = 0;      // blob sub-type (1 = text), or 1/2 for NUMERIC/DECIMAL
    unsigned length = 0;  // bytes, for texts
    bool nullable = true;
};

} // namespace db
