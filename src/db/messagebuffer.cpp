/*
 * Converts between Value and the raw message buffers of the Firebird object API. InputMessage lays
 * out the parameters from the types of the values bound, through a metadata builder that starts
 * from the statement's described parameters. It keeps that layout while the next call's signature
 * matches, then fills a zeroed buffer, writing blob contents in the transaction first.
 * OutputMessage reads the result's layout once, at construction, and decodes fields of its buffer
 * on demand. Client exceptions become db::Error through guarded.
 */
#include "db/messagebuffer.h"
#include "db/firebird.h"

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace db {

namespace {

// Upper bound on a text parameter's byte length: textLength raises beyond it and caps declared
// lengths at it.
constexpr unsigned kMaxVarChar = 32765;
// Size of each blob segment written and of the read buffer: 70000 bytes go as 32768, 32768 and
// 4464.
constexpr unsigned kBlobSegment = 32768;

SqlType sqlTypeOf(unsigned type, int scale)
{
    // The low bit of a type marks a nullable field, so it is cleared before matching. An integer
    // type with a negative scale is a NUMERIC or DECIMAL: NUMERIC(9,2) arrives as SQL_LONG with
    // scale -2.
    switch (type & ~1u) {
    case SQL_SHORT: return scale < 0 ? SqlType::Numeric : SqlType::SmallInt;
    case SQL_LONG: return scale < 0 ? SqlType::Numeric : SqlType::Integer;
    case SQL_INT64: return scale < 0 ? SqlType::Numeric : SqlType::BigInt;
    case SQL_FLOAT: return SqlType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return SqlType::Double;
    case SQL_TYPE_DATE: return SqlType::Date;
    case SQL_TYPE_TIME: return SqlType::Time;
    case SQL_TIMESTAMP: return SqlType::Timestamp;
    case SQL_TEXT: return SqlType::Char;
    case SQL_VARYING: return SqlType::VarChar;
    case SQL_BLOB: return SqlType::Blob;
    case SQL_BOOLEAN: return SqlType::Boolean;
    default: return SqlType::Null;
    }
}

std::vector<Column> describe(IMessageMetadata *meta)
{
    std::vector<Column> columns;
    // Metadata can be absent, as for a statement with no parameters or no result; that gives no
    // columns.
    if (!meta)
        return columns;
    Status status;
    const unsigned count = meta->getCount(status.get());
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        // Names are trimmed of surrounding blanks. An empty alias falls back to the field name, so
        // a lookup by alias also finds a column the SELECT did not rename.
        c.name = QByteArray(meta->getField(status.get(), i)).trimmed();
        c.alias = QByteArray(meta->getAlias(status.get(), i)).trimmed();
        if (c.alias.isEmpty())
            c.alias = c.name;
        c.relation = QByteArray(meta->getRelation(status.get(), i)).trimmed();
        c.scale = meta->getScale(status.get(), i);
        c.type = sqlTypeOf(meta->getType(status.get(), i), c.scale);
        c.subType = meta->getSubType(status.get(), i);
        c.length = meta->getLength(status.get(), i);
        c.nullable = meta->isNullable(status.get(), i);
        columns.push_back(c);
    }
    return columns;
}

ISC_TIME encodeTime(const QTime &t)
{
    // Firebird keeps time fractions in ten-thousandths of a second: 250 ms becomes 2500, and
    // decodeTime turns 2507 back into 250, dropping the part below a millisecond.
    return util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                              unsigned(t.msec()) * 10);
}

QTime decodeTime(ISC_TIME value)
{
    unsigned h, m, s, f;
    util()->decodeTime(value, &h, &m, &s, &f);
    return QTime(int(h), int(m), int(s), int(f / 10));
}

ISC_DATE encodeDate(const QDate &d)
{
    return util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}

QDate decodeDate(ISC_DATE value)
{
    unsigned y, m, d;
    util()->decodeDate(value, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

ISC_QUAD writeBlob(const QByteArray &bytes, IAttachment *attachment, ITransaction *transaction)
{
    Status status;
    ISC_QUAD id{};
    // createBlob fills id. An empty text puts no segments but still creates and closes a blob. If
    // putSegment throws, the handle releases the blob.
    Handle<IBlob> blob(attachment->createBlob(status.get(), transaction, &id, 0, nullptr));
    for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobSegment) {
        const qsizetype len = std::min<qsizetype>(kBlobSegment, bytes.size() - pos);
        blob->putSegment(status.get(), unsigned(len), bytes.constData() + pos);
    }
    blob->close(status.get());
    blob.forget();  // close gave it back
    return id;
}

QByteArray readBlob(ISC_QUAD id, IAttachment *attachment, ITransaction *transaction)
{
    Status status;
    Handle<IBlob> blob(attachment->openBlob(status.get(), transaction, &id, 0, nullptr));
    QByteArray content;
    char buffer[kBlobSegment];
    for (;;) {
        unsigned got = 0;
        // RESULT_SEGMENT means the buffer held only part of a segment, so it is appended like
        // RESULT_OK; any other result, such as no more data, ends the loop.
        const int result = blob->getSegment(status.get(), sizeof buffer, buffer, &got);
        if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT)
            content.append(buffer, got);
        else
            break;
    }
    blob->close(status.get());
    blob.forget();  // close gave it back
    return content;
}

} // namespace

// ---------------------------------------------------------------- InputMessage

InputMessage::InputMessage(Handle<IMessageMetadata> described) noexcept
    : m_described(std::move(described))
{
}

std::vector<Column> InputMessage::parameters() const
{
    // describe itself makes client calls, so guarded turns their exceptions into db::Error.
    return guarded([&] { return describe(m_described.get()); });
}

const InputMessage::Declared &InputMessage::declared(unsigned index)
{
    // The declared types and lengths are read once and cached, with the nullable bit cleared.
    if (!m_declaredRead) {
        Status status;
        const unsigned count = m_described->getCount(status.get());
        m_declared.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            m_declared[i].type = m_described->getType(status.get(), i) & ~1u;
            m_declared[i].length = m_described->getLength(status.get(), i);
        }
        m_declaredRead = true;
    }
    if (index < m_declared.size())
        return m_declared[index];
    // More values than parameters: the client reports the index it does not know.
    static thread_local Declared beyond;
    Status status;
    beyond.type = m_described->getType(status.get(), index) & ~1u;
    beyond.length = m_described->getLength(status.get(), index);
    return beyond;
}

// Room for a text parameter sent as VARCHAR: the declared text length when the value fits in it,
// so that rows of one statement share one layout; longer values are sent whole and the database
// reports what does not fit.
unsigned InputMessage::textLength(unsigned index, const QByteArray &bytes)
{
    // The position in the message counts from 1: index 0 is reported as parameter 1.
    if (unsigned(bytes.size()) > kMaxVarChar)
        throw Error(QStringLiteral("Valore troppo lungo per il parametro %1").arg(index + 1));
    const Declared &d = declared(index);
    // At least one byte. For a declared VARCHAR(40), a 12-byte value gets 40 and a 60-byte value
    // gets 60. For a text bound to a non-text parameter, the field is just the value's length.
    unsigned length = unsigned(std::max<qsizetype>(bytes.size(), 1));
    if (d.type == SQL_TEXT || d.type == SQL_VARYING)
        length = std::max(length, std::min(d.length, kMaxVarChar));
    return length;
}

void InputMessage::layOut(const std::vector<Value> &values)
{
    // The signature pairs each value's variant index with a detail: the scale for Numeric, -1 for
    // a blob text, the field length for other texts, and 0 otherwise. With VARCHAR(40), both "AB"
    // and "ABCDE" give 40, so consecutive rows keep one layout.
    std::vector<std::pair<std::size_t, int>> &firma = m_signature;
    firma.clear();
    for (unsigned i = 0; i < values.size(); ++i) {
        const Value &v = values[i];
        int dettaglio = 0;
        if (auto num = std::get_if<Numeric>(&v))
            dettaglio = num->scale;
        else if (auto bytes = std::get_if<QByteArray>(&v))
            dettaglio = declared(i).type == SQL_BLOB ? -1 : int(textLength(i, *bytes));
        // A NULL travels in any type: it keeps the layout the field was last sent with, so that
        // values alternating with NULLs do not rebuild the message at every row.
        if (std::holds_alternative<std::monostate>(v) && m_sent && i < m_sentSignature.size())
            firma.push_back(m_sentSignature[i]);
        else
            firma.emplace_back(v.index(), dettaglio);
    }
    // The first call always builds, because m_sent is still empty.
    if (m_sent && firma == m_sentSignature)
        return;

    Status status;
    // The builder starts from the described parameters, so a field left untouched keeps its
    // declared type.
    Handle<IMetadataBuilder> builder(m_described->getBuilder(status.get()));
    for (unsigned i = 0; i < values.size(); ++i) {
        const Value &v = values[i];
        if (std::holds_alternative<std::monostate>(v)) {
            // A differing index means the signature was copied from the last message, so the field
            // takes that message's type, with the null flag, and its sub-type, length, scale and
            // character set.
            if (firma[i].first != v.index()) {  // NULL in the field's last layout
                builder->setType(status.get(), i, m_sent->getType(status.get(), i) | 1u);
                builder->setSubType(status.get(), i, m_sent->getSubType(status.get(), i));
                builder->setLength(status.get(), i, m_sent->getLength(status.get(), i));
                builder->setScale(status.get(), i, m_sent->getScale(status.get(), i));
                builder->setCharSet(status.get(), i, m_sent->getCharSet(status.get(), i));
            }
            continue;  // otherwise NULL keeps the declared type
        } else if (std::holds_alternative<std::int64_t>(v)) {
            // Adding 1 sets the nullable bit, so the null indicator written later is honoured.
            // Every integer travels as a 64-bit value with scale 0.
            builder->setType(status.get(), i, SQL_INT64 + 1);
            builder->setLength(status.get(), i, sizeof(ISC_INT64));
            builder->setScale(status.get(), i, 0);
        } else if (auto num = std::get_if<Numeric>(&v)) {
            builder->setType(status.get(), i, SQL_INT64 + 1);
            builder->setLength(status.get(), i, sizeof(ISC_INT64));
            // A Numeric travels as its unscaled integer with its scale: value 1234 with scale -2
            // stands for 12.34.
            builder->setScale(status.get(), i, num->scale);
        } else if (std::holds_alternative<double>(v)) {
            builder->setType(status.get(), i, SQL_DOUBLE + 1);
            builder->setLength(status.get(), i, sizeof(double));
            builder->setScale(status.get(), i, 0);
        } else if (std::holds_alternative<QDate>(v)) {
            builder->setType(status.get(), i, SQL_TYPE_DATE + 1);
            builder->setLength(status.get(), i, sizeof(ISC_DATE));
        } else if (std::holds_alternative<QTime>(v)) {
            builder->setType(status.get(), i, SQL_TYPE_TIME + 1);
            builder->setLength(status.get(), i, sizeof(ISC_TIME));
        } else if (std::holds_alternative<QDateTime>(v)) {
            builder->setType(status.get(), i, SQL_TIMESTAMP + 1);
            builder->setLength(status.get(), i, sizeof(ISC_TIMESTAMP));
        } else if (auto bytes = std::get_if<QByteArray>(&v)) {
            // A text bound to a declared BLOB travels as a blob id; write() stores the content.
            // Any other text goes as VARYING in character set 0 (NONE).
            if (declared(i).type == SQL_BLOB) {
                builder->setType(status.get(), i, SQL_BLOB + 1);
                builder->setLength(status.get(), i, sizeof(ISC_QUAD));
            } else {
                builder->setType(status.get(), i, SQL_VARYING + 1);
                builder->setLength(status.get(), i, textLength(i, *bytes));
                builder->setCharSet(status.get(), i, 0);
            }
        } else if (std::holds_alternative<bool>(v)) {
            builder->setType(status.get(), i, SQL_BOOLEAN + 1);
            builder->setLength(status.get(), i, 1);
        }
    }
    // The offsets are read once into slots, so write() makes no metadata calls per row while the
    // layout holds.
    Handle<IMessageMetadata> sent(builder->getMetadata(status.get()));
    std::vector<Slot> campi(values.size());
    for (unsigned i = 0; i < values.size(); ++i) {
        campi[i].type = sent->getType(status.get(), i) & ~1u;
        campi[i].offset = sent->getOffset(status.get(), i);
        campi[i].nullOffset = sent->getNullOffset(status.get(), i);
    }
    m_sentLength = sent->getMessageLength(status.get());
    // The members change only after every builder call has succeeded; an exception leaves the
    // previous layout and its signature in place.
    m_sent = std::move(sent);
    m_slots = std::move(campi);
    // After the swap, m_signature holds the old signature, which the next call clears and reuses.
    std::swap(m_sentSignature, m_signature);
}

void InputMessage::write(const std::vector<Value> &values, IAttachment *attachment, ITransaction *transaction)
{
    // Everything, including layOut and blob writing, runs inside guarded, so client errors surface
    // as db::Error.
    guarded([&] {
        layOut(values);
        // Zeroed to the message length on every call, so no bytes survive from the previous row.
        m_buffer.assign(m_sentLength, 0);
        for (unsigned i = 0; i < values.size(); ++i) {
            const Value &v = values[i];
            const Slot &slot = m_slots[i];
            unsigned char *field = m_buffer.data() + slot.offset;
            // The null indicator is a short at its own offset; -1 marks NULL.
            auto *null = reinterpret_cast<short *>(m_buffer.data() + slot.nullOffset);
            *null = 0;
            if (std::holds_alternative<std::monostate>(v)) {
                *null = -1;
            } else if (auto n = std::get_if<std::int64_t>(&v)) {
                const ISC_INT64 x = *n;
                std::memcpy(field, &x, sizeof x);
            } else if (auto num = std::get_if<Numeric>(&v)) {
                const ISC_INT64 x = num->value;
                std::memcpy(field, &x, sizeof x);
            } else if (auto d = std::get_if<double>(&v)) {
                std::memcpy(field, d, sizeof *d);
            } else if (auto date = std::get_if<QDate>(&v)) {
                const ISC_DATE x = encodeDate(*date);
                std::memcpy(field, &x, sizeof x);
            } else if (auto time = std::get_if<QTime>(&v)) {
                const ISC_TIME x = encodeTime(*time);
                std::memcpy(field, &x, sizeof x);
            } else if (auto stamp = std::get_if<QDateTime>(&v)) {
                ISC_TIMESTAMP x;
                x.timestamp_date = encodeDate(stamp->date());
                x.timestamp_time = encodeTime(stamp->time());
                std::memcpy(field, &x, sizeof x);
            } else if (auto bytes = std::get_if<QByteArray>(&v)) {
                if (slot.type == SQL_BLOB) {
                    // The blob is created in the statement's transaction before the statement
                    // runs; only its id goes into the field.
                    const ISC_QUAD id = writeBlob(*bytes, attachment, transaction);
                    std::memcpy(field, &id, sizeof id);
                } else {
                    // VARYING is a 2-byte length followed by the bytes: "ABC" becomes length 3,
                    // then ABC. textLength has already kept the size within the field and within
                    // kMaxVarChar.
                    const auto len = static_cast<unsigned short>(bytes->size());
                    std::memcpy(field, &len, sizeof len);
                    std::memcpy(field + sizeof len, bytes->constData(), size_t(bytes->size()));
                }
            } else if (auto b = std::get_if<bool>(&v)) {
                *field = *b ? 1 : 0;
            }
        }
    });
}

// ---------------------------------------------------------------- OutputMessage

OutputMessage::OutputMessage(Handle<IMessageMetadata> meta)
    : m_meta(std::move(meta))
{
    // The raw type keeps its nullable bit here and is masked where it is read. The buffer is sized
    // and zeroed to the message length.
    guarded([&] {
        m_columns = describe(m_meta.get());
        Status status;
        const unsigned count = m_meta->getCount(status.get());
        m_fields.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Field &f = m_fields[i];
            f.type = m_meta->getType(status.get(), i);
            f.offset = m_meta->getOffset(status.get(), i);
            f.nullOffset = m_meta->getNullOffset(status.get(), i);
            f.length = m_meta->getLength(status.get(), i);
            f.scale = m_meta->getScale(status.get(), i);
        }
        m_buffer.assign(m_meta->getMessageLength(status.get()), 0);
    });
}

bool OutputMessage::isNull(int index) const
{
    // The index must be in range; it is not checked. memcpy reads the short whatever its
    // alignment.
    short null;
    std::memcpy(&null, m_buffer.data() + m_fields[size_t(index)].nullOffset, sizeof null);
    return null != 0;
}

bool OutputMessage::textBytes(int index, QByteArrayView &bytes) const
{
    // The view points into the buffer, so it holds only while the current row stays there.
    const Field &f = m_fields[size_t(index)];
    const auto *p = reinterpret_cast<const char *>(m_buffer.data() + f.offset);
    switch (f.type & ~1u) {
    case SQL_TEXT:
        // CHAR gives its full declared length, padding blanks included.
        bytes = QByteArrayView(p, qsizetype(f.length));
        return true;
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        bytes = QByteArrayView(p + sizeof len, qsizetype(len));
        return true;
    }
    default:
        return false;
    }
}

Value OutputMessage::read(int index, IAttachment *attachment, ITransaction *transaction) const
{
    const Field &f = m_fields[size_t(index)];
    const unsigned char *p = m_buffer.data() + f.offset;
    // A negative scale makes a Numeric: SQL_LONG 1234 with scale -2 becomes Numeric{1234, -2},
    // that is 12.34.
    auto integer = [&](std::int64_t x) -> Value {
        if (f.scale < 0)
            return Numeric{x, f.scale};
        return x;
    };
    switch (f.type & ~1u) {
    case SQL_SHORT: {
        std::int16_t x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_LONG: {
        std::int32_t x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_INT64: {
        std::int64_t x;
        std::memcpy(&x, p, sizeof x);
        return integer(x);
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        // FLOAT is widened to double, since Value has no single-precision alternative.
        return double(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, p, sizeof x);
        return decodeDate(x);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, p, sizeof x);
        return decodeTime(x);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, p, sizeof x);
        // A timestamp has no zone; UTC keeps every wall-clock value valid (no daylight-saving gaps).
        return QDateTime(decodeDate(x.timestamp_date), decodeTime(x.timestamp_time), Qt::UTC);
    }
    case SQL_TEXT:
        // The blank padding stays; comparisonKey in lookup.cpp strips it for comparisons.
        return QByteArray(reinterpret_cast<const char *>(p), int(f.length));
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return QByteArray(reinterpret_cast<const char *>(p + sizeof len), len);
    }
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        // The whole blob is read into memory through the given attachment and transaction.
        return guarded([&] { return Value(readBlob(id, attachment, transaction)); });
    }
    default:
        // Any type not listed raises db::Error, with the raw type number, nullable bit included.
        throw Error(QStringLiteral("Tipo di colonna non gestito: %1").arg(f.type));
    }
}

} // namespace db
