/*
 * Wraps the Firebird client interface in three layered owners: a Database holds one attachment, a
 * Transaction started on a connected Database holds one transaction handle, and a Statement
 * prepared within a Transaction holds the prepared statement, its input and output messages and an
 * optional cursor. Each object keeps a raw pointer to the one below, so a Database must outlive
 * its Transactions and a Transaction its Statements. Every client call runs inside guarded, given
 * the connection string, the action's Italian description and, for statements, the SQL text.
 * Release paths move the handle out first, so a failed detach, close or rollback still leaves the
 * owner empty.
 */
#include "db/database.h"

#include "base/traccia.h"
#include "db/firebird.h"
#include "db/textcodec.h"

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace db {

namespace {

// Builds the attach/create parameter block: the user name always, the password only when it is not
// empty, character set NONE, and for creation a 4096-byte page and SQL dialect 3; the builder's
// bytes are copied into the QByteArray before the builder is released.
QByteArray dpbFor(const Credentials &credentials, bool creating)
{
    Status status;
    Handle<IXpbBuilder> dpb(util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(status.get(), isc_dpb_user_name, encode(credentials.user).constData());
    if (!credentials.password.isEmpty())
        dpb->insertString(status.get(), isc_dpb_password, encode(credentials.password).constData());
    // Texts travel as the bytes the database holds: no character set conversion.
    dpb->insertString(status.get(), isc_dpb_lc_ctype, "NONE");
    if (creating) {
        dpb->insertInt(status.get(), isc_dpb_page_size, 4096);
        dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
    }
    return QByteArray(reinterpret_cast<const char *>(dpb->getBuffer(status.get())),
                      int(dpb->getBufferLength(status.get())));
}

// Assembles the transaction parameter block byte by byte: version, access mode, isolation, then
// nowait for every kind. For example, ReadCommittedReadOnly gives five bytes: version3, read,
// read_committed, rec_version, nowait.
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
    // With nowait a conflicting lock is reported at once as an error rather than waited for;
    // isLockConflict recognises those errors.
    tpb.append(char(isc_tpb_nowait));
    return tpb;
}

} // namespace

// ---------------------------------------------------------------- Error

bool Error::hasCode(qint64 code) const
{
    // A linear search of every code the error carries, matched exactly.
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

bool Error::isLockConflict() const
{
    // True when any one of the three conflict codes appears among the error's codes.
    return hasCode(codes::LockConflict) || hasCode(codes::Deadlock) || hasCode(codes::UpdateConflict);
}

// ---------------------------------------------------------------- Database

Database::Database() = default;

Database::~Database()
{
    // close can throw Error, and a destructor must not let it escape.
    try {
        close();
    } catch (const Error &) {
        // A connection that cannot be detached cleanly is dropped; nothing left to do.
    }
}

void Database::open(const QString &connectionString, const Credentials &credentials)
{
    // Closing first means a Database never holds two attachments; the connection string is
    // recorded only after guarded returns from the attach.
    close();
    qCDebug(tracciaDb).noquote() << QStringLiteral("collegamento a %1").arg(connectionString);
    guarded(connectionString, nullptr, "il collegamento", nullptr, false, [&] {
        Status status;
        const QByteArray dpb = dpbFor(credentials, false);
        m_attachment.reset(provider()->attachDatabase(status.get(), encode(connectionString).constData(),
                                                      unsigned(dpb.size()),
                                                      reinterpret_cast<const unsigned char *>(dpb.constData())));
    });
    m_connectionString = connectionString;
}

void Database::create(const QString &connectionString, const Credentials &credentials)
{
    close();
    // Same as open, but the parameter block also carries page size and dialect for the new
    // database.
    guarded(connectionString, nullptr, "la creazione", nullptr, false, [&] {
        Status status;
        const QByteArray dpb = dpbFor(credentials, true);
        m_attachment.reset(provider()->createDatabase(status.get(), encode(connectionString).constData(),
                                                      unsigned(dpb.size()),
                                                      reinterpret_cast<const unsigned char *>(dpb.constData())));
    });
    m_connectionString = connectionString;
}

// The attachment is let go of first: whether the detach succeeds or not, the database is closed
// (a failed detach gives it back through its holder).
void Database::close()
{
    // Closing a Database that was never opened, or was already closed, does nothing.
    if (!m_attachment)
        return;
    // Moving the handle out empties m_attachment before the detach, so even if detach fails this
    // Database reads as closed.
    Handle<IAttachment> attachment = std::move(m_attachment);
    guarded(m_connectionString, nullptr, "la chiusura del collegamento", nullptr, true, [&] {
        Status status;
        attachment->detach(status.get());
        attachment.forget();  // detach gave it back
    });
}

void Database::executeImmediate(const QString &sql)
{
    // The statement runs in its own transaction of the default kind; if execute throws, commit is
    // skipped and the Transaction's destructor rolls it back.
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
    // A transaction neither committed nor rolled back is rolled back here.
    drop();
}

// The moved-from object keeps its database pointer but no handle, so its destructor's drop does
// nothing.
Transaction::Transaction(Transaction &&other) noexcept
    : m_database(other.m_database), m_transaction(std::move(other.m_transaction))
{
}

Transaction &Transaction::operator=(Transaction &&other) noexcept
{
    if (this != &other) {
        // Any transaction this object still holds is rolled back before it takes the other's
        // handle.
        drop();
        m_database = other.m_database;
        m_transaction = std::move(other.m_transaction);
    }
    return *this;
}

// Rolls back a transaction still active; one that cannot be rolled back is given back as it is.
void Transaction::drop() noexcept
{
    if (!m_transaction)
        return;
    // drop is noexcept, so a failed rollback is swallowed and the handle is simply reset.
    try {
        rollback();
    } catch (const Error &) {
        m_transaction.reset();
    }
}

void Transaction::start(Database &database, TransactionKind kind)
{
    // A second start on an active Transaction is refused rather than leaking the first handle.
    if (m_transaction)
        throw Error(QStringLiteral("Transazione già attiva"));
    if (!database.isConnected())
        throw Error(QStringLiteral("Database non connesso"));
    // Stored before the client call so that commit and rollback can reach the attachment
    // afterwards.
    m_database = &database;
    qCDebug(tracciaDb) << "inizio transazione";
    guarded(database.connectionString(), database.attachment(), "l'avvio di una transazione", nullptr, false, [&] {
        Status status;
        const QByteArray tpb = tpbFor(kind);
        m_transaction.reset(database.attachment()->startTransaction(
            status.get(), unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData())));
    });
}

Database &Transaction::database() const
{
    // Only a Transaction that has started, or was moved from one, has a database.
    if (!m_database)
        throw Error(QStringLiteral("Transazione senza database"));
    return *m_database;
}

// Committing an inactive transaction throws, unlike rollback.
void Transaction::commit()
{
    if (!m_transaction)
        throw Error(QStringLiteral("Transazione non attiva"));
    qCDebug(tracciaDb) << "commit";
    guarded(m_database->connectionString(), m_database->attachment(), "la conferma di una transazione", nullptr, false, [&] {
        Status status;
        m_transaction->commit(status.get());
    });
    // Once committed, the object is inactive: its destructor no longer rolls back, and a second
    // commit throws.
    m_transaction.forget();  // commit gave it back
}

// The handle stays active after commitRetaining, so later work in it is still rolled back by the
// destructor unless committed.
void Transaction::commitRetaining()
{
    if (!m_transaction)
        throw Error(QStringLiteral("Transazione non attiva"));
    guarded(m_database->connectionString(), m_database->attachment(), "la conferma di una transazione", nullptr, false, [&] {
        Status status;
        m_transaction->commitRetaining(status.get());
    });
}

// Returns quietly when inactive, which lets drop call it from any state.
void Transaction::rollback()
{
    if (!m_transaction)
        return;
    qCDebug(tracciaDb) << "rollback";
    guarded(m_database->connectionString(), m_database->attachment(), "l'annullamento di una transazione", nullptr, true, [&] {
        Status status;
        m_transaction->rollback(status.get());
    });
    m_transaction.forget();  // rollback gave it back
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

// ---------------------------------------------------------------- named parameters

ParsedSql parseNamedParameters(const QString &sql)
{
    // Rewrites each named parameter as a positional "?" and records the names in placeholder
    // order, with an empty name for a "?" already in the text, so names[i] matches the i-th
    // placeholder. Example: "where a = :id and b = ':x' and c = ?" becomes "where a = ? and b =
    // ':x' and c = ?" with names {"ID", ""}.
    ParsedSql parsed;
    parsed.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    auto isNameStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto isNamePart = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        // Quoted text and quoted identifiers are copied whole, so a colon inside them is never
        // taken as a parameter.
        if (c == u'\'' || c == u'"') {  // quoted text or identifier, doubled quote inside
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote, as in 'it''s', is skipped in one step and does not end the
                    // text; an unterminated quote runs to the end of the SQL, and i then passes n,
                    // ending the loop.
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
            // A line comment is copied up to the newline, which is copied on the next pass;
            // without a newline it runs to the end.
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            parsed.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // An unclosed block comment is copied to the end of the text.
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            parsed.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])
                   && (i == 0 || (!isNamePart(sql[i - 1]) && sql[i - 1] != u':'))) {
            qsizetype j = i + 1;
            while (j < n && isNamePart(sql[j]))
                ++j;
            // Names are upper-cased so binding ignores case; a name used twice is recorded twice,
            // once per placeholder.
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
    // The statement's text only: its values are bound, and never traced.
    qCDebug(tracciaDb).noquote() << QStringLiteral("preparazione: %1").arg(sql.simplified());
    // The parameters start as empty Values, one per placeholder, until bound.
    const ParsedSql parsed = parseNamedParameters(sql);
    m_paramNames = parsed.names;
    m_params.resize(m_paramNames.size());
    m_sql = sql;
    Database &database = transaction.database();
    guarded(database.connectionString(), database.attachment(), "la preparazione di un'istruzione", &m_sql, false, [&] {
        Status status;
        const QByteArray text = encode(parsed.sql);
        // The rewritten SQL is prepared in dialect 3 within the transaction, prefetching the
        // metadata that the input and output messages are built from.
        m_statement.reset(transaction.database().attachment()->prepare(
            status.get(), transaction.handle(), unsigned(text.size()), text.constData(), 3,
            IStatement::PREPARE_PREFETCH_METADATA));
        m_input = InputMessage(Handle<IMessageMetadata>(m_statement->getInputMetadata(status.get())));
        Handle<IMessageMetadata> output(m_statement->getOutputMetadata(status.get()));
        const unsigned type = m_statement->getType(status.get());
        // Only SELECT and SELECT FOR UPDATE are read through a cursor; execute treats any other
        // statement with output fields as returning one row.
        m_isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        m_output = OutputMessage(std::move(output));
    });
}

Statement::~Statement()
{
    // Closes any open cursor; errors are swallowed because a destructor must not throw.
    closeQuietly();
}

Statement::Statement(Statement &&other) noexcept
{
    take(other);
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        // Any cursor this statement holds is closed before it takes the other's state.
        closeQuietly();
        take(other);
    }
    return *this;
}

// Takes everything other holds (the handles it held are given back first) and leaves it empty.
void Statement::take(Statement &other) noexcept
{
    // The moved-from statement keeps no transaction, so transaction() on it throws, and no
    // prepared statement, so requirePrepared throws too.
    m_transaction = std::exchange(other.m_transaction, nullptr);
    m_cursor = std::move(other.m_cursor);
    m_statement = std::move(other.m_statement);
    m_input = std::move(other.m_input);
    m_output = std::move(other.m_output);
    m_paramNames = std::move(other.m_paramNames);
    // Cleared explicitly so the moved-from object's containers are reliably empty rather than in
    // an unspecified moved-from state.
    other.m_paramNames.clear();
    m_params = std::move(other.m_params);
    other.m_params.clear();
    m_hasRow = std::exchange(other.m_hasRow, false);
    m_isSelect = std::exchange(other.m_isSelect, false);
    m_sql = std::move(other.m_sql);
    other.m_sql.clear();
}

void Statement::closeQuietly() noexcept
{
    try {
        close();
    } catch (const Error &) {
        // A result that cannot be closed cleanly is given back by its holder.
    }
}

Transaction &Statement::transaction() const
{
    if (!m_transaction)
        throw Error(QStringLiteral("Istruzione non preparata"));
    return *m_transaction;
}

void Statement::requirePrepared() const
{
    if (!m_statement)
        throw Error(QStringLiteral("Istruzione non preparata"));
}

// The name may be given with or without its colon and in any case: bind(":id", v) and bind("ID",
// v) both set every placeholder named ID, and a name absent from the SQL throws.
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

// The text is encoded to bytes first and bound as a byte value.
Statement &Statement::bind(const QString &name, const QString &text)
{
    return bind(name, Value(encode(text)));
}

// The index counts every placeholder, named or "?", in the order it appears in the SQL.
Statement &Statement::bind(int index, const Value &value)
{
    if (index < 0 || size_t(index) >= m_params.size())
        throw Error(QStringLiteral("Parametro %1 fuori intervallo").arg(index));
    m_params[size_t(index)] = value;
    return *this;
}

// Every parameter goes back to an empty Value; the number of parameters is unchanged.
void Statement::clearBindings()
{
    for (Value &v : m_params)
        v = Value{};
}

void Statement::writeInput()
{
    // Bindings are copied into the input message only at execute or open time, so a bind made
    // after preparation still counts.
    m_input.write(m_params, m_transaction->database().attachment(), m_transaction->handle());
}

std::uint64_t Statement::execute()
{
    requirePrepared();
    // Executing again first closes the cursor of any earlier open on this statement.
    close();
    Database &database = m_transaction->database();
    return guarded(database.connectionString(), database.attachment(), "l'esecuzione di un'istruzione", &m_sql, false, [&] {
        writeInput();
        Status status;
        // A statement that returns one row (EXECUTE PROCEDURE, INSERT ... RETURNING) fills it.
        const bool singleton = !m_isSelect && m_output.fieldCount() > 0;
        m_statement->execute(status.get(), m_transaction->handle(), m_input.metadata(), m_input.data(),
                             singleton ? m_output.metadata() : nullptr, singleton ? m_output.data() : nullptr);
        // For a singleton statement the returned row becomes the current row, readable through
        // value() without calling next().
        m_hasRow = singleton;
        // The result is the number of records the client reports as affected.
        return std::uint64_t(m_statement->getAffectedRecords(status.get()));
    });
}

void Statement::open()
{
    requirePrepared();
    // m_hasRow stays false until next fetches the first row.
    close();
    Database &database = m_transaction->database();
    guarded(database.connectionString(), database.attachment(), "la lettura di dati", &m_sql, false, [&] {
        writeInput();
        Status status;
        m_cursor.reset(m_statement->openCursor(status.get(), m_transaction->handle(), m_input.metadata(),
                                               m_input.data(), m_output.metadata(), 0));
    });
}

bool Statement::next()
{
    // The first next() opens the cursor itself; after an execute that left a singleton row there
    // is no cursor to iterate, so it throws instead.
    if (!m_cursor) {
        if (m_hasRow)
            throw Error(QStringLiteral("Nessun cursore aperto"));
        open();
    }
    Database &database = m_transaction->database();
    return guarded(database.connectionString(), database.attachment(), "la lettura di dati", &m_sql, false, [&] {
        Status status;
        // At the end of the result m_hasRow becomes false, so reading a value afterwards throws.
        m_hasRow = m_cursor->fetchNext(status.get(), m_output.data()) == IStatus::RESULT_OK;
        return m_hasRow;
    });
}

// The result is let go of first: whether its close succeeds or not, the statement has none open
// (a failed close gives it back through its holder).
void Statement::close()
{
    // Cleared even when there is no cursor, so a singleton row left by execute stops being
    // current.
    m_hasRow = false;
    if (!m_cursor)
        return;
    // As in Database::close, the cursor is moved out first so a failed close still leaves none
    // open.
    Handle<IResultSet> cursor = std::move(m_cursor);
    Database &database = m_transaction->database();
    guarded(database.connectionString(), database.attachment(), "la lettura di dati", &m_sql, true, [&] {
        Status status;
        cursor->close(status.get());
        cursor.forget();  // close gave it back
    });
}

int Statement::columnIndex(const QString &name) const
{
    // Matching is case-insensitive on the column alias; the first match wins and -1 means no
    // column has that alias.
    const QByteArray key = name.toUpper().toLatin1();
    const std::vector<Column> &all = columns();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].alias.toUpper() == key)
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
    // Reading needs a current row and an index in range; both failures throw.
    if (index < 0 || index >= m_output.fieldCount())
        throw Error(QStringLiteral("Colonna %1 fuori intervallo").arg(index));
    return m_output.isNull(index);
}

Value Statement::value(int index) const
{
    // A null column gives an empty Value; otherwise the value is read from the output message.
    if (isNull(index))
        return Value{};
    return m_output.read(index, m_transaction->database().attachment(), m_transaction->handle());
}

Value Statement::value(const QString &name) const
{
    return value(requireColumn(name));
}

std::optional<QByteArrayView> Statement::textBytes(int index) const
{
    QByteArrayView testo;
    // nullopt both for null and when the output message cannot give the column's bytes as text.
    if (isNull(index) || !m_output.textBytes(index, testo))
        return std::nullopt;
    return testo;
}

QByteArray Statement::bytes(int index) const
{
    const Value v = value(index);
    // Byte columns come back as they are; any other value is turned into text first and then
    // encoded.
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
                // Example: value -12345, scale -2 gives digits "12345", which is padded to at
                // least three characters (no change here), gets a point before its last two to
                // make "123.45", and finally "-123.45"; value 5, scale -3 pads to "0005" and
                // becomes "0.005".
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
        // A scaled number is divided by ten once per step of scale, truncating toward zero: 12345
        // at scale -2 gives 123, and -12399 gives -123.
        std::int64_t x = num->value;
        for (int s = num->scale; s < 0; ++s)
            x /= 10;
        return x;
    }
    if (auto b = std::get_if<QByteArray>(&v)) {
        bool ok = false;
        // Text counts only if, once trimmed, all of it parses as an integer; otherwise the value
        // falls through to nullopt.
        const qlonglong x = b->trimmed().toLongLong(&ok);
        if (ok)
            return x;
    }
    if (auto d = std::get_if<double>(&v))
        return std::int64_t(*d);
    // Null, dates, times, booleans and text that is not an integer give no integer.
    return std::nullopt;
}

} // namespace db
