#include "db/database.h"
#include "db/textcodec.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace db {

namespace {

IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

IUtil *util() { return master()->getUtilInterface(); }

// The dispatcher routes a file path to the embedded engine and "server:path" to the network.
IProvider *provider()
{
    static IProvider *p = master()->getDispatcher();
    return p;
}

// One status object per call keeps the wrappers simple; errors are thrown as FbException.
class Status {
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    ThrowStatusWrapper *operator&() { return &m_wrapper; }
    ThrowStatusWrapper *get() { return &m_wrapper; }

private:
    IStatus *m_status;
    ThrowStatusWrapper m_wrapper;
};

static_assert(codici::ViolazioneChiave == isc_unique_key_violation);
static_assert(codici::ChiaveEsterna == isc_foreign_key);
static_assert(codici::ConflittoBlocco == isc_lock_conflict);
static_assert(codici::ConflittoAggiornamento == isc_update_conflict);
static_assert(codici::Stallo == isc_deadlock);
static_assert(codici::TabellaSconosciuta == isc_dsql_relation_err);

// The ISC codes of a status vector, in order (isc_arg_gds entries; their arguments skipped).
std::vector<qint64> codesOf(const ISC_STATUS *vector)
{
    std::vector<qint64> codes;
    for (const ISC_STATUS *p = vector; p && *p != isc_arg_end;) {
        switch (*p) {
        case isc_arg_gds:
            if (p[1] != 0)
                codes.push_back(qint64(p[1]));
            p += 2;
            break;
        case isc_arg_cstring:  // length, then text
            p += 3;
            break;
        default:  // one argument: a text, a number, a SQLSTATE, a warning code
            p += 2;
            break;
        }
    }
    return codes;
}

// The whole message text of the status, its codes, SQLCODE and SQLSTATE.
Error errorFrom(const FbException &e)
{
    IStatus *status = e.getStatus();
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, status);
    const ISC_STATUS *vector = status->getErrors();
    char sqlState[6] = {};
    fb_sqlstate(sqlState, vector);
    return Error(decode(QByteArray(buffer)).trimmed(), codesOf(vector), int(isc_sqlcode(vector)),
                 QString::fromLatin1(sqlState, qstrnlen(sqlState, 5)));
}

// Runs f, turning the client's exceptions into db::Error with the whole message text.
template <typename F>
auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const FbException &e) {
        throw errorFrom(e);
    }
}

QByteArray dpbFor(const Credentials &credentials, bool creating)
{
    Status status;
    IXpbBuilder *dpb = util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(status.get(), isc_dpb_user_name, encode(credentials.user).constData());
    if (!credentials.password.isEmpty())
        dpb->insertString(status.get(), isc_dpb_password, encode(credentials.password).constData());
    // Texts travel as the bytes the database holds: no character set conversion.
    dpb->insertString(status.get(), isc_dpb_lc_ctype, "NONE");
    if (creating) {
        dpb->insertInt(status.get(), isc_dpb_page_size, 4096);
        dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
    }
    QByteArray bytes(reinterpret_cast<const char *>(dpb->getBuffer(status.get())),
                     int(dpb->getBufferLength(status.get())));
    dpb->dispose();
    return bytes;
}

QByteArray tpbFor(TransactionKind kind)
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    switch (kind) {
    case TransactionKind::Concurrency:
        tpb.append(char(isc_tpb_write)).append(char(isc_tpb_concurrency));
        break;
    case TransactionKind::ReadCommitted:
        tpb.append(char(isc_tpb_write)).append(char(isc_tpb_read_committed)).append(char(isc_tpb_rec_version));
        break;
    case TransactionKind::ReadCommittedReadOnly:
        tpb.append(char(isc_tpb_read)).append(char(isc_tpb_read_committed)).append(char(isc_tpb_rec_version));
        break;
    }
    tpb.append(char(isc_tpb_nowait));
    return tpb;
}

SqlType sqlTypeOf(unsigned type, int scale)
{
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
    if (!meta)
        return columns;
    Status status;
    const unsigned count = meta->getCount(status.get());
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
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

constexpr unsigned kMaxVarChar = 32765;

ISC_TIME encodeTime(const QTime &t)
{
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

} // namespace

// ---------------------------------------------------------------- Error

bool Error::HaCodice(qint64 codice) const
{
    return std::find(m_codici.begin(), m_codici.end(), codice) != m_codici.end();
}

// ---------------------------------------------------------------- Database

Database::Database() = default;

Database::~Database()
{
    try {
        close();
    } catch (const Error &) {
        // A connection that cannot be detached cleanly is dropped; nothing left to do.
    }
}

void Database::open(const QString &connectionString, const Credentials &credentials)
{
    close();
    guarded([&] {
        Status status;
        const QByteArray dpb = dpbFor(credentials, false);
        m_attachment = provider()->attachDatabase(status.get(), encode(connectionString).constData(),
                                                  unsigned(dpb.size()),
                                                  reinterpret_cast<const unsigned char *>(dpb.constData()));
    });
    m_connectionString = connectionString;
}

void Database::create(const QString &connectionString, const Credentials &credentials)
{
    close();
    guarded([&] {
        Status status;
        const QByteArray dpb = dpbFor(credentials, true);
        m_attachment = provider()->createDatabase(status.get(), encode(connectionString).constData(),
                                                  unsigned(dpb.size()),
                                                  reinterpret_cast<const unsigned char *>(dpb.constData()));
    });
    m_connectionString = connectionString;
}

void Database::close()
{
    if (!m_attachment)
        return;
    IAttachment *attachment = m_attachment;
    m_attachment = nullptr;
    guarded([&] {
        Status status;
        try {
            attachment->detach(status.get());
        } catch (...) {
            attachment->release();
            throw;
        }
    });
}

void Database::executeImmediate(const QString &sql)
{
    Transaction transaction(*this);
    Statement(transaction, sql).execute();
    transaction.commit();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database &database, TransactionKind kind)
{
    start(database, kind);
}

Transaction::~Transaction()
{
    if (m_transaction) {
        try {
            rollback();
        } catch (const Error &) {
            release();
        }
    }
}

Transaction::Transaction(Transaction &&other) noexcept
    : m_database(other.m_database), m_transaction(other.m_transaction)
{
    other.m_transaction = nullptr;
}

Transaction &Transaction::operator=(Transaction &&other) noexcept
{
    if (this != &other) {
        if (m_transaction) {
            try {
                rollback();
            } catch (const Error &) {
                release();
            }
        }
        m_database = other.m_database;
        m_transaction = other.m_transaction;
        other.m_transaction = nullptr;
    }
    return *this;
}

void Transaction::start(Database &database, TransactionKind kind)
{
    if (m_transaction)
        throw Error(QStringLiteral("Transazione già attiva"));
    if (!database.isConnected())
        throw Error(QStringLiteral("Database non connesso"));
    m_database = &database;
    guarded([&] {
        Status status;
        const QByteArray tpb = tpbFor(kind);
        m_transaction = database.attachment()->startTransaction(
            status.get(), unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    });
}

Database &Transaction::database() const
{
    if (!m_database)
        throw Error(QStringLiteral("Transazione senza database"));
    return *m_database;
}

void Transaction::commit()
{
    if (!m_transaction)
        throw Error(QStringLiteral("Transazione non attiva"));
    guarded([&] {
        Status status;
        m_transaction->commit(status.get());
    });
    m_transaction = nullptr;  // commit releases the interface
}

void Transaction::commitRetaining()
{
    if (!m_transaction)
        throw Error(QStringLiteral("Transazione non attiva"));
    guarded([&] {
        Status status;
        m_transaction->commitRetaining(status.get());
    });
}

void Transaction::rollback()
{
    if (!m_transaction)
        return;
    guarded([&] {
        Status status;
        m_transaction->rollback(status.get());
    });
    m_transaction = nullptr;
}

void Transaction::rollbackRetaining()
{
    if (!m_transaction)
        throw Error(QStringLiteral("Transazione non attiva"));
    guarded([&] {
        Status status;
        m_transaction->rollbackRetaining(status.get());
    });
}

void Transaction::release() noexcept
{
    if (m_transaction)
        m_transaction->release();
    m_transaction = nullptr;
}

// ---------------------------------------------------------------- named parameters

ParsedSql parseNamedParameters(const QString &sql)
{
    ParsedSql parsed;
    parsed.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    auto isNameStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto isNamePart = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {  // quoted text or identifier, doubled quote inside
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            parsed.sql += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            parsed.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            parsed.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])
                   && (i == 0 || (!isNamePart(sql[i - 1]) && sql[i - 1] != u':'))) {
            qsizetype j = i + 1;
            while (j < n && isNamePart(sql[j]))
                ++j;
            parsed.names.push_back(sql.mid(i + 1, j - i - 1).toUpper());
            parsed.sql += u'?';
            i = j;
        } else if (c == u'?') {
            parsed.names.emplace_back();
            parsed.sql += c;
            ++i;
        } else {
            parsed.sql += c;
            ++i;
        }
    }
    return parsed;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Transaction &transaction, const QString &sql)
    : m_transaction(&transaction)
{
    const ParsedSql parsed = parseNamedParameters(sql);
    m_paramNames = parsed.names;
    m_params.resize(m_paramNames.size());
    guarded([&] {
        Status status;
        const QByteArray text = encode(parsed.sql);
        m_statement = transaction.database().attachment()->prepare(
            status.get(), transaction.handle(), unsigned(text.size()), text.constData(), 3,
            IStatement::PREPARE_PREFETCH_METADATA);
        m_inMeta = m_statement->getInputMetadata(status.get());
        m_outMeta = m_statement->getOutputMetadata(status.get());
        const unsigned type = m_statement->getType(status.get());
        m_isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        m_columns = describe(m_outMeta);
        const unsigned count = m_outMeta->getCount(status.get());
        m_outFields.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            OutField &f = m_outFields[i];
            f.type = m_outMeta->getType(status.get(), i);
            f.offset = m_outMeta->getOffset(status.get(), i);
            f.nullOffset = m_outMeta->getNullOffset(status.get(), i);
            f.length = m_outMeta->getLength(status.get(), i);
            f.scale = m_outMeta->getScale(status.get(), i);
        }
        m_outBuffer.assign(m_outMeta->getMessageLength(status.get()), 0);
    });
}

Statement::~Statement()
{
    try {
        close();
    } catch (const Error &) {
    }
    if (m_sentMeta)
        m_sentMeta->release();
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_statement)
        m_statement->release();
}

std::vector<Column> Statement::parameters() const
{
    return describe(m_inMeta);
}

Statement &Statement::bind(const QString &name, const Value &value)
{
    const QString key = name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper();
    bool found = false;
    for (size_t i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames[i] == key) {
            m_params[i] = value;
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("Parametro sconosciuto: %1").arg(name));
    return *this;
}

Statement &Statement::bind(const QString &name, const QString &text)
{
    return bind(name, Value(encode(text)));
}

Statement &Statement::bind(int index, const Value &value)
{
    if (index < 0 || size_t(index) >= m_params.size())
        throw Error(QStringLiteral("Parametro %1 fuori intervallo").arg(index));
    m_params[size_t(index)] = value;
    return *this;
}

void Statement::clearBindings()
{
    for (Value &v : m_params)
        v = Value{};
}

// Room for a text parameter sent as VARCHAR: the declared text length when the value fits in it,
// so that rows of one statement share one layout; longer values are sent whole and the database
// reports what does not fit.
unsigned Statement::textLength(unsigned index, const QByteArray &bytes) const
{
    if (unsigned(bytes.size()) > kMaxVarChar)
        throw Error(QStringLiteral("Valore troppo lungo per il parametro %1").arg(index + 1));
    Status status;
    const unsigned declared = m_inMeta->getType(status.get(), index) & ~1u;
    unsigned length = unsigned(std::max<qsizetype>(bytes.size(), 1));
    if (declared == SQL_TEXT || declared == SQL_VARYING)
        length = std::max(length, std::min(m_inMeta->getLength(status.get(), index), kMaxVarChar));
    return length;
}

// The parameters are sent with the types of the bound values, and the database converts them
// to the types it expects: a text for an integer column, a date for a timestamp, and so on.
// The layout is built again only when the kinds of the bound values change, so a statement run
// row after row with values of the same kinds reuses it.
void Statement::prepareInput()
{
    Status status;
    std::vector<std::pair<size_t, int>> firma;
    firma.reserve(m_params.size());
    for (unsigned i = 0; i < m_params.size(); ++i) {
        const Value &v = m_params[i];
        int dettaglio = 0;
        if (auto num = std::get_if<Numeric>(&v))
            dettaglio = num->scale;
        else if (auto bytes = std::get_if<QByteArray>(&v))
            dettaglio = (m_inMeta->getType(status.get(), i) & ~1u) == SQL_BLOB ? -1 : int(textLength(i, *bytes));
        firma.emplace_back(v.index(), dettaglio);
    }
    if (m_sentMeta && firma == m_sentSignature)
        return;

    IMetadataBuilder *builder = m_inMeta->getBuilder(status.get());
    try {
        for (unsigned i = 0; i < m_params.size(); ++i) {
            const Value &v = m_params[i];
            const unsigned declared = m_inMeta->getType(status.get(), i) & ~1u;
            if (std::holds_alternative<std::monostate>(v)) {
                continue;  // NULL: keep the declared type
            } else if (auto n = std::get_if<std::int64_t>(&v)) {
                (void)n;
                builder->setType(status.get(), i, SQL_INT64 + 1);
                builder->setLength(status.get(), i, sizeof(ISC_INT64));
                builder->setScale(status.get(), i, 0);
            } else if (auto num = std::get_if<Numeric>(&v)) {
                builder->setType(status.get(), i, SQL_INT64 + 1);
                builder->setLength(status.get(), i, sizeof(ISC_INT64));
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
                if (declared == SQL_BLOB) {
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
        IMessageMetadata *meta = builder->getMetadata(status.get());
        builder->release();
        if (m_sentMeta)
            m_sentMeta->release();
        m_sentMeta = meta;
        m_sentSignature = std::move(firma);
    } catch (...) {
        builder->release();
        throw;
    }
}

void Statement::fillInput()
{
    Status status;
    m_inBuffer.assign(m_sentMeta->getMessageLength(status.get()), 0);
    for (unsigned i = 0; i < m_params.size(); ++i) {
        const Value &v = m_params[i];
        unsigned char *field = m_inBuffer.data() + m_sentMeta->getOffset(status.get(), i);
        auto *null = reinterpret_cast<short *>(m_inBuffer.data() + m_sentMeta->getNullOffset(status.get(), i));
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
            if ((m_sentMeta->getType(status.get(), i) & ~1u) == SQL_BLOB) {
                ISC_QUAD id{};
                IBlob *blob = m_transaction->database().attachment()->createBlob(
                    status.get(), m_transaction->handle(), &id, 0, nullptr);
                try {
                    for (qsizetype pos = 0; pos < bytes->size(); pos += 32768) {
                        const qsizetype len = std::min<qsizetype>(32768, bytes->size() - pos);
                        blob->putSegment(status.get(), unsigned(len), bytes->constData() + pos);
                    }
                    blob->close(status.get());
                } catch (...) {
                    blob->release();
                    throw;
                }
                std::memcpy(field, &id, sizeof id);
            } else {
                const auto len = static_cast<unsigned short>(bytes->size());
                std::memcpy(field, &len, sizeof len);
                std::memcpy(field + sizeof len, bytes->constData(), size_t(bytes->size()));
            }
        } else if (auto b = std::get_if<bool>(&v)) {
            *field = *b ? 1 : 0;
        }
    }
}

std::uint64_t Statement::execute()
{
    close();
    return guarded([&] {
        Status status;
        prepareInput();
        fillInput();
        // A statement that returns one row (EXECUTE PROCEDURE, INSERT ... RETURNING) fills it.
        const bool singleton = !m_isSelect && !m_outFields.empty();
        m_statement->execute(status.get(), m_transaction->handle(), m_sentMeta, m_inBuffer.data(),
                             singleton ? m_outMeta : nullptr, singleton ? m_outBuffer.data() : nullptr);
        m_hasRow = singleton;
        return std::uint64_t(m_statement->getAffectedRecords(status.get()));
    });
}

void Statement::open()
{
    close();
    guarded([&] {
        Status status;
        prepareInput();
        fillInput();
        m_cursor = m_statement->openCursor(status.get(), m_transaction->handle(), m_sentMeta,
                                           m_inBuffer.data(), m_outMeta, 0);
    });
}

bool Statement::next()
{
    if (!m_cursor) {
        if (m_hasRow)
            throw Error(QStringLiteral("Nessun cursore aperto"));
        open();
    }
    return guarded([&] {
        Status status;
        m_hasRow = m_cursor->fetchNext(status.get(), m_outBuffer.data()) == IStatus::RESULT_OK;
        return m_hasRow;
    });
}

void Statement::close()
{
    m_hasRow = false;
    if (!m_cursor)
        return;
    IResultSet *cursor = m_cursor;
    m_cursor = nullptr;
    guarded([&] {
        Status status;
        try {
            cursor->close(status.get());
        } catch (...) {
            cursor->release();
            throw;
        }
    });
}

int Statement::columnIndex(const QString &name) const
{
    const QByteArray key = name.toUpper().toLatin1();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].alias.toUpper() == key)
            return int(i);
    }
    return -1;
}

int Statement::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Colonna sconosciuta: %1").arg(name));
    return index;
}

bool Statement::isNull(int index) const
{
    if (!m_hasRow)
        throw Error(QStringLiteral("Nessuna riga corrente"));
    if (index < 0 || size_t(index) >= m_outFields.size())
        throw Error(QStringLiteral("Colonna %1 fuori intervallo").arg(index));
    short null;
    std::memcpy(&null, m_outBuffer.data() + m_outFields[size_t(index)].nullOffset, sizeof null);
    return null != 0;
}

Value Statement::value(int index) const
{
    if (isNull(index))
        return Value{};
    return readField(index);
}

Value Statement::value(const QString &name) const
{
    return value(requireColumn(name));
}

Value Statement::readField(int index) const
{
    const OutField &f = m_outFields[size_t(index)];
    const unsigned char *p = m_outBuffer.data() + f.offset;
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
        return guarded([&] {
            Status status;
            IBlob *blob = m_transaction->database().attachment()->openBlob(
                status.get(), m_transaction->handle(), &id, 0, nullptr);
            QByteArray content;
            char buffer[32768];
            try {
                for (;;) {
                    unsigned got = 0;
                    const int result = blob->getSegment(status.get(), sizeof buffer, buffer, &got);
                    if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT)
                        content.append(buffer, got);
                    else
                        break;
                }
                blob->close(status.get());
            } catch (...) {
                blob->release();
                throw;
            }
            return Value(content);
        });
    }
    default:
        throw Error(QStringLiteral("Tipo di colonna non gestito: %1").arg(f.type));
    }
}

QByteArray Statement::bytes(int index) const
{
    const Value v = value(index);
    if (auto b = std::get_if<QByteArray>(&v))
        return *b;
    return encode(text(index));
}

QString Statement::text(int index) const
{
    const Value v = value(index);
    return std::visit(
        [](const auto &x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QString();
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return QString::number(x);
            else if constexpr (std::is_same_v<T, Numeric>) {
                // Exact decimal text with "." as separator, as SQL writes numbers.
                QString digits = QString::number(x.value < 0 ? -x.value : x.value);
                const int decimals = -x.scale;
                if (decimals > 0) {
                    digits = digits.rightJustified(decimals + 1, u'0');
                    digits.insert(digits.size() - decimals, u'.');
                }
                return x.value < 0 ? u'-' + digits : digits;
            } else if constexpr (std::is_same_v<T, double>)
                return QString::number(x, 'g', 15);
            else if constexpr (std::is_same_v<T, QDate>)
                return x.toString(QStringLiteral("yyyy-MM-dd"));
            else if constexpr (std::is_same_v<T, QTime>)
                return x.toString(QStringLiteral("HH:mm:ss"));
            else if constexpr (std::is_same_v<T, QDateTime>)
                return x.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if constexpr (std::is_same_v<T, QByteArray>)
                return decode(x);
            else
                return x ? QStringLiteral("1") : QStringLiteral("0");
        },
        v);
}

std::optional<std::int64_t> Statement::integer(int index) const
{
    const Value v = value(index);
    if (auto n = std::get_if<std::int64_t>(&v))
        return *n;
    if (auto num = std::get_if<Numeric>(&v)) {
        std::int64_t x = num->value;
        for (int s = num->scale; s < 0; ++s)
            x /= 10;
        return x;
    }
    if (auto b = std::get_if<QByteArray>(&v)) {
        bool ok = false;
        const qlonglong x = b->trimmed().toLongLong(&ok);
        if (ok)
            return x;
    }
    if (auto d = std::get_if<double>(&v))
        return std::int64_t(*d);
    return std::nullopt;
}

} // namespace db
