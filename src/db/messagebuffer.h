#pragma once
// The message buffers of a statement. Firebird takes a statement's parameters, and gives each
// row of its result, as one "message": a block of bytes laid out by a metadata object, a field
// and a NULL flag per parameter or column. InputMessage lays out and writes the bound values;
// OutputMessage holds the layout of the result and reads the fields of the current row. Both
// raise db::Error; both are move-only, and a moved-from one is empty.
#include "db/handle.h"
#include "db/value.h"

#include <QByteArrayView>

#include <cstddef>
#include <utility>
#include <vector>

namespace db {

class InputMessage {
public:
    InputMessage() = default;
    // `described`: the parameters as the database describes them.
    explicit InputMessage(Handle<Firebird::IMessageMetadata> described) noexcept;

    // Description of the parameters, as the database gives it.
    std::vector<Column> parameters() const;

    // Writes the values, one per parameter, into the buffer. They are sent with their own types
    // and the database converts them to the types it expects (a text for an integer column, a
    // date for a timestamp, and so on). The layout is built again only when the kinds of the
    // values change, so a statement run row after row with values of the same kinds reuses it.
    // A blob value is written to a new blob of the transaction.
    void write(const std::vector<Value> &values, Firebird::IAttachment *attachment,
               Firebird::ITransaction *transaction);

    // The layout and the buffer of the last write().
    Firebird::IMessageMetadata *metadata() const { return m_sent.get(); }
    unsigned char *data() { return m_buffer.data(); }

private:
    // A parameter as the database declares it, and a field of the layout the values are sent
    // in: read from their metadata once, since neither changes while the layout stays, so that a
    // row written again asks the client nothing.
    struct Declared {
        unsigned type = 0;  // without the NULL bit
        unsigned length = 0;
    };
    struct Slot {
        unsigned type = 0;  // without the NULL bit
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    const Declared &declared(unsigned index);
    unsigned textLength(unsigned index, const QByteArray &bytes);
    void layOut(const std::vector<Value> &values);

    Handle<Firebird::IMessageMetadata> m_described;
    std::vector<Declared> m_declared;                        // filled at the first write
    bool m_declaredRead = false;
    Handle<Firebird::IMessageMetadata> m_sent;              // as the values are sent
    std::vector<std::pair<std::size_t, int>> m_sentSignature;  // kinds of the values m_sent was built for
    std::vector<std::pair<std::size_t, int>> m_signature;      // the current values' kinds (room reused)
    std::vector<Slot> m_slots;                               // the fields of m_sent
    unsigned m_sentLength = 0;
    std::vector<unsigned char> m_buffer;
};

class OutputMessage {
public:
    OutputMessage() = default;
    // `meta`: the result's columns as the database describes them; the buffer gets their room.
    explicit OutputMessage(Handle<Firebird::IMessageMetadata> meta);

    const std::vector<Column> &columns() const { return m_columns; }
    int fieldCount() const { return int(m_fields.size()); }

    // The layout and the buffer a row is fetched into.
    Firebird::IMessageMetadata *metadata() const { return m_meta.get(); }
    unsigned char *data() { return m_buffer.data(); }

    // The field of a column (0 <= index < fieldCount()) in the row the buffer holds; a blob is
    // read whole from the transaction.
    bool isNull(int index) const;
    Value read(int index, Firebird::IAttachment *attachment, Firebird::ITransaction *transaction) const;
    // The bytes of a CHAR or VARCHAR field in the buffer, as read() would give them, without a
    // copy; false for a field of another type.
    bool textBytes(int index, QByteArrayView &bytes) const;

private:
    struct Field {
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
        int scale = 0;
    };

    Handle<Firebird::IMessageMetadata> m_meta;
    std::vector<Column> m_columns;
    std::vector<Field> m_fields;
    std::vector<unsigned char> m_buffer;
};

} // namespace db
