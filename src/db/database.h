#pragma once
// Access to Firebird through its object API: attachments, transactions, prepared statements
// with named parameters, forward-only results. Errors raise db::Error carrying the database's
// whole message text.
#include "base/errore.h"
#include "db/handle.h"
#include "db/messagebuffer.h"
#include "db/value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {

// An error of the access layer. One reported by Firebird also keeps what identifies its kind, so
// that a caller tells a key violation or a lock conflict by code, never by the words of the text.
class Error : public EErrore {
public:
    // An error of the access layer itself: code 0, no SQLSTATE.
    explicit Error(const QString &message) : EErrore(message) {}
    // An error reported by Firebird: the ISC codes of its status vector in order, its legacy
    // SQLCODE and its SQLSTATE.
    Error(const QString &message, std::vector<qint64> codes, int sqlCode, QString sqlState)
        : EErrore(message), m_codes(std::move(codes)), m_sqlCode(sqlCode), m_sqlState(std::move(sqlState)) {}

    // Firebird's code of the error, the first ISC code of the status vector (its GDS code, as
    // iberror.h names it: 335544665 is isc_unique_key_violation); 0 for an error of the layer.
    qint64 code() const { return m_codes.empty() ? 0 : m_codes.front(); }
    // Every ISC code of the status vector, the first one first: the specific kind often follows a
    // general one (a prepare gives isc_dsql_error, then isc_dsql_relation_err for a missing table).
    const std::vector<qint64> &codes() const { return m_codes; }
    bool hasCode(qint64 code) const;
    // Another transaction holds a row this one needed (a lock conflict, a deadlock, an update
    // conflict): the same work may succeed once that transaction ends.
    bool isLockConflict() const;
    // The legacy SQLCODE of the status vector (-803 for a key violation); 0 for an error of the layer.
    int sqlCode() const { return m_sqlCode; }
    // The five-character SQLSTATE ("23000" for a key violation); empty for an error of the layer.
    const QString &sqlState() const { return m_sqlState; }

private:
    std::vector<qint64> m_codes;
    int m_sqlCode = 0;
    QString m_sqlState;
};

// Codes of Firebird errors a caller looks for, named after the names iberror.h gives them
// (without making every caller include the client's headers).
namespace codes {
inline constexpr qint64 UniqueKeyViolation = 335544665;          // isc_unique_key_violation: PRIMARY or UNIQUE KEY
inline constexpr qint64 ForeignKey = 335544466;                  // isc_foreign_key: FOREIGN KEY
inline constexpr qint64 LockConflict = 335544345;                // isc_lock_conflict: lock conflict on no wait transaction
inline constexpr qint64 UpdateConflict = 335544451;              // isc_update_conflict: update conflicts with concurrent update
inline constexpr qint64 Deadlock = 335544336;                    // isc_deadlock
inline constexpr qint64 TableUnknown = 335544580;                // isc_dsql_relation_err: Table unknown
inline constexpr qint64 LockTimeout = 335544510;                 // isc_lock_timeout: a lock wait that timed out
inline constexpr qint64 NoDuplicate = 335544349;                 // isc_no_dup: duplicate value in a unique index
inline constexpr qint64 ArithmeticException = 335544321;         // isc_arith_except: numeric overflow or string truncation
inline constexpr qint64 IntegerOverflow = 335544779;             // isc_exception_integer_overflow
inline constexpr qint64 StringTruncation = 335544914;            // isc_string_truncation
inline constexpr qint64 ConvertError = 335544334;                // isc_convert_error
} // namespace codes

struct Credentials {
    QString user = QStringLiteral("SYSDBA");
    QString password;  // empty: none sent (the embedded engine needs none)
};

enum class TransactionKind {
    Concurrency,          // snapshot, nowait: the default transaction of a connection
    ReadCommitted,        // sees rows committed by others after it started
    ReadCommittedReadOnly,
};

class Transaction;

// One attachment to a database: a file path opens it through the embedded engine, in process;
// "server:path" or "server:alias" goes through the network client.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const QString &connectionString, const Credentials &credentials = {});
    // Creates the database (page size 4096, SQL dialect 3) and stays attached to it.
    void create(const QString &connectionString, const Credentials &credentials = {});
    void close();
    bool isConnected() const { return bool(m_attachment); }
    const QString &connectionString() const { return m_connectionString; }

    // Runs one statement in a transaction of its own and commits it (DDL, scripts of set-up).
    void executeImmediate(const QString &sql);

    Firebird::IAttachment *attachment() const { return m_attachment.get(); }

private:
    Handle<Firebird::IAttachment> m_attachment;
    QString m_connectionString;
};

// A transaction of one attachment. Move-only; rolled back when dropped while still active.
class Transaction {
public:
    Transaction() = default;
    Transaction(Database &database, TransactionKind kind = TransactionKind::Concurrency);
    ~Transaction();
    Transaction(Transaction &&other) noexcept;
    Transaction &operator=(Transaction &&other) noexcept;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start(Database &database, TransactionKind kind = TransactionKind::Concurrency);
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool isActive() const { return bool(m_transaction); }

    Database &database() const;
    Firebird::ITransaction *handle() const { return m_transaction.get(); }

private:
    void drop() noexcept;

    Database *m_database = nullptr;
    Handle<Firebird::ITransaction> m_transaction;
};

// A prepared statement. Parameters are named (":NAME"; the same name may occur several times and
// takes one value) or positional ("?", bound by index from 0). A SELECT is read row by row with
// next(); other statements run with execute().
//
// Move-only: a statement moved away goes with its prepared statement, its open result and its
// transaction; the one left behind (like a default-constructed one) is empty: it can be
// destroyed or assigned, and running it raises db::Error.
class Statement {
public:
    Statement() = default;
    Statement(Transaction &transaction, const QString &sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool isPrepared() const { return bool(m_statement); }  // false for an empty statement

    // Values for the parameters; a name not in the statement raises db::Error.
    Statement &bind(const QString &name, const Value &value);
    Statement &bind(const QString &name, const QString &text);  // encoded to 8-bit bytes
    Statement &bind(const QString &name, const char *text) { return bind(name, QString::fromUtf8(text)); }
    Statement &bind(int index, const Value &value);
    Statement &bindNull(const QString &name) { return bind(name, Value{}); }
    void clearBindings();

    // Runs the statement (not a SELECT) and returns the number of rows it touched.
    std::uint64_t execute();
    // Opens the result of a SELECT (or a selectable procedure); next() moves to each row.
    void open();
    bool next();
    void close();

    // Description of the result's columns and of the parameters, as the database gives them.
    const std::vector<Column> &columns() const { return m_output.columns(); }
    std::vector<Column> parameters() const { return m_input.parameters(); }
    int columnCount() const { return int(columns().size()); }
    int columnIndex(const QString &name) const;  // by alias (name as the SELECT gives it); -1 if none

    // Values of the current row.
    Value value(int index) const;
    Value value(const QString &name) const;
    bool isNull(int index) const;
    bool isNull(const QString &name) const { return isNull(requireColumn(name)); }
    QString text(int index) const;  // texts decoded from 8-bit; numbers and dates in SQL form
    QString text(const QString &name) const { return text(requireColumn(name)); }
    QByteArray bytes(int index) const;  // raw text or blob bytes
    // The bytes of a CHAR or VARCHAR column of the current row, as value() gives them, without a
    // copy: valid until the next row. Nullopt for NULL and for columns of other types.
    std::optional<QByteArrayView> textBytes(int index) const;
    QByteArray bytes(const QString &name) const { return bytes(requireColumn(name)); }
    std::optional<std::int64_t> integer(int index) const;
    std::optional<std::int64_t> integer(const QString &name) const { return integer(requireColumn(name)); }

    Transaction &transaction() const;

private:
    int requireColumn(const QString &name) const;
    void requirePrepared() const;
    void writeInput();
    void closeQuietly() noexcept;
    void take(Statement &other) noexcept;

    Transaction *m_transaction = nullptr;
    Handle<Firebird::IStatement> m_statement;
    Handle<Firebird::IResultSet> m_cursor;
    InputMessage m_input;
    OutputMessage m_output;
    QString m_sql;                      // the text, for the message of a call that waits too long
    std::vector<QString> m_paramNames;  // per position; empty for "?"
    std::vector<Value> m_params;
    bool m_hasRow = false;
    bool m_isSelect = false;
};

// The SQL with ":NAME" parameters replaced by "?" and the name of each position ("" for a "?").
// Quoted strings, quoted identifiers and comments are left alone.
struct ParsedSql {
    QString sql;
    std::vector<QString> names;
};
ParsedSql parseNamedParameters(const QString &sql);

} // namespace db
