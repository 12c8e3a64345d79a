// The access layer against real embedded database files.
#include "db/database.h"
#include "db/errortext.h"
#include "db/textcodec.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// Fixture for the tests: each test gets a new database file in its own test folder, with one table
// TIPI that has a column of each SQL type the layer converts. Tests can then bind and read every
// kind without setup of their own.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is kept so that tests can close and reopen the file, or try to create it again.
        path = folder.file(QStringLiteral("test.fdb"));
        // create() attaches the connection first, so the DDL below runs on the new file without a
        // Transaction object in the test.
        database.create(path);
        database.executeImmediate(QStringLiteral(
            "CREATE TABLE TIPI (ID INTEGER NOT NULL PRIMARY KEY, PICCOLO SMALLINT, GRANDE BIGINT,"
            " IMPORTO NUMERIC(15,2), QUANTITA NUMERIC(18,4), PICCOLO_DEC NUMERIC(4,1), REALE DOUBLE PRECISION,"
            " SINGOLO FLOAT, GIORNO DATE, ORA TIME, MOMENTO TIMESTAMP, SIGLA CHAR(5), NOME VARCHAR(40),"
            " NOTE BLOB SUB_TYPE 1, DATI BLOB SUB_TYPE 0, FLAG BOOLEAN)"));
    }

    // Counts the rows that the given transaction can see. The visibility tests compare what two
    // transactions see through this helper.
    int count(Transaction &t, const QString &table)
    {
        Statement s(t, QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // COUNT(*) yields one row, so next() must succeed; EXPECT is used here because ASSERT_*
        // can only return from a void function.
        EXPECT_TRUE(s.next());
        // integer() yields a value dereferenced with *; the 64-bit count is narrowed to int for
        // the comparisons.
        return int(*s.integer(0));
    }

    // The folder is declared before the database, so it is destroyed after it. C++ destroys
    // members in reverse order of declaration.
    testsupport::TestFolder folder;
    QString path;
    Database database;
};

// Inserts one row with every column set and one row with only the key. Both are read back,
// checking each type's conversion in both directions and that a NULL reads as null through every
// accessor.
TEST_F(DatabaseTest, EveryColumnTypeRoundTripsWithNulls)
{
    // All 256 byte values, so the binary blob shows that no byte is changed or treated as a
    // terminator.
    QByteArray binary;
    for (int b = 0; b < 256; ++b)
        binary.append(char(b));
    // The milliseconds are included to check that the timestamp keeps sub-second precision.
    const QDateTime moment(QDate(2026, 12, 11), QTime(16, 28, 5, 120), Qt::UTC);
    {
        // The inner scope closes the write transaction after its commit, before the read
        // transaction opens.
        Transaction t(database);
        Statement insert(t, QStringLiteral(
            "INSERT INTO TIPI VALUES (:ID, :PICCOLO, :GRANDE, :IMPORTO, :QUANTITA, :PICCOLO_DEC, :REALE, :SINGOLO,"
            " :GIORNO, :ORA, :MOMENTO, :SIGLA, :NOME, :NOTE, :DATI, :FLAG)"));
        // bind() returns the statement, so the calls chain. Numeric{mantissa, exponent} means
        // mantissa × 10^exponent, so {250, -2} is 2.50, as the text read below confirms.
        insert.bind("ID", Value(std::int64_t(1)))
            .bind("PICCOLO", Value(std::int64_t(-7)))
            .bind("GRANDE", Value(std::int64_t(20261211162805123)))
            .bind("IMPORTO", Value(Numeric{250, -2}))
            .bind("QUANTITA", Value(QByteArray("12.3456")))  // text converted by the database
            .bind("PICCOLO_DEC", Value(Numeric{-5, -1}))
            .bind("REALE", Value(1.0 / 3.0))
            .bind("SINGOLO", Value(0.5))
            .bind("GIORNO", Value(QDate(2026, 3, 5)))
            .bind("ORA", Value(QTime(23, 59, 58)))
            .bind("MOMENTO", Value(moment))
            .bind("SIGLA", Value(QByteArray("AB")))
            .bind("NOME", QStringLiteral("Caffè dell'Orto"))
            .bind("NOTE", Value(QByteArray(70000, 'x')))
            .bind("DATI", Value(binary))
            .bind("FLAG", Value(true));
        // execute() returns the number of rows affected: 1 for a single-row INSERT.
        EXPECT_EQ(insert.execute(), 1u);
        // A row of NULLs: every column but the key.
        Statement nulls(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (2)"));
        nulls.execute();
        t.commit();
    }
    // A new transaction, started after the commit, so both rows are visible.
    Transaction t(database);
    Statement s(t, QStringLiteral("SELECT * FROM TIPI ORDER BY ID"));
    // ASSERT stops the test when the row is missing, because every read below needs a current row.
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value("PICCOLO"), Value(std::int64_t(-7)));
    EXPECT_EQ(s.value("GRANDE"), Value(std::int64_t(20261211162805123)));
    EXPECT_EQ(s.value("IMPORTO"), Value(Numeric{250, -2}));
    // The text "12.3456" bound on insert comes back as a Numeric at the column's scale: 123456 ×
    // 10^-4.
    EXPECT_EQ(s.value("QUANTITA"), Value(Numeric{123456, -4}));
    EXPECT_EQ(s.value("PICCOLO_DEC"), Value(Numeric{-5, -1}));
    // EXPECT_DOUBLE_EQ allows a few ULPs of difference instead of exact equality.
    EXPECT_DOUBLE_EQ(std::get<double>(s.value("REALE")), 1.0 / 3.0);
    // SINGOLO is single-precision FLOAT; 0.5 is exactly representable, so narrowing the double
    // loses nothing.
    EXPECT_DOUBLE_EQ(std::get<double>(s.value("SINGOLO")), 0.5);
    EXPECT_EQ(s.value("GIORNO"), Value(QDate(2026, 3, 5)));
    EXPECT_EQ(s.value("ORA"), Value(QTime(23, 59, 58)));
    // std::get throws std::bad_variant_access if the value holds another kind, and gtest reports
    // that as a failure.
    EXPECT_EQ(std::get<QDateTime>(s.value("MOMENTO")), moment);
    EXPECT_EQ(s.bytes("SIGLA"), QByteArray("AB   "));  // CHAR comes back blank padded
    EXPECT_EQ(s.text("NOME"), QStringLiteral("Caffè dell'Orto"));
    // 70000 bytes is more than a 16-bit length can express, so the blob must be written and read
    // in more than one piece.
    EXPECT_EQ(s.bytes("NOTE"), QByteArray(70000, 'x'));
    EXPECT_EQ(s.bytes("DATI"), binary);
    EXPECT_EQ(s.value("FLAG"), Value(true));
    // text() of a NUMERIC formats it at the column's scale: 250 at scale -2 gives "2.50".
    EXPECT_EQ(s.text("IMPORTO"), QStringLiteral("2.50"));
    // CHAR and VARCHAR can be read in place, the same bytes as value(); no other type can.
    for (int i = 0; i < s.columnCount(); ++i) {
        // columns() is indexed by size_t while the loop counter is int, hence the cast.
        const Column &c = s.columns()[size_t(i)];
        // textBytes() tests false for every type but CHAR and VARCHAR; when present it is read
        // through ->.
        const auto testo = s.textBytes(i);
        if (c.type == SqlType::Char || c.type == SqlType::VarChar) {
            // The alias streamed after the assertion names the column that failed.
            ASSERT_TRUE(testo) << c.alias.constData();
            EXPECT_EQ(testo->toByteArray(), std::get<QByteArray>(s.value(i))) << c.alias.constData();
        } else {
            EXPECT_FALSE(testo) << c.alias.constData();
        }
    }

    // The second row, ID 2, where every column after the key was left NULL.
    ASSERT_TRUE(s.next());
    // Starts at 1 to skip ID, the only column that was set.
    for (int i = 1; i < s.columnCount(); ++i) {
        EXPECT_TRUE(s.isNull(i)) << s.columns()[size_t(i)].alias.constData();
        EXPECT_TRUE(isNull(s.value(i)));
        EXPECT_FALSE(s.textBytes(i));
        // text() of a NULL compares equal to QString(), so callers get no "NULL" text or other
        // marker.
        EXPECT_EQ(s.text(i), QString());
    }
    // Exactly two rows were inserted.
    EXPECT_FALSE(s.next());
}

// One prepared statement re-executed with values and NULLs alternating in every kind: each row
// reads back as bound, whatever layout the previous row was sent with.
TEST_F(DatabaseTest, ValuesAlternatingWithNullsKeepTheirTypes)
{
    // Eight columns of different kinds, each with the value it takes when not NULL. A field's
    // index in this vector plus one is its position in the SELECT below.
    const std::vector<std::pair<QString, Value>> campi = {
        {QStringLiteral("PICCOLO"), Value(std::int64_t(-7))},  {QStringLiteral("IMPORTO"), Value(Numeric{250, -2})},
        {QStringLiteral("REALE"), Value(0.25)},                {QStringLiteral("GIORNO"), Value(QDate(2026, 3, 5))},
        {QStringLiteral("ORA"), Value(QTime(23, 59, 58))},     {QStringLiteral("NOME"), Value(QByteArray("Lana"))},
        {QStringLiteral("NOTE"), Value(QByteArray("nota"))},   {QStringLiteral("FLAG"), Value(true)},
    };
    // Chooses NULL when row + field is a multiple of 3. For example, row 1 field 2 gives 3, so
    // NULL; row 1 field 0 gives 1, so the value. Each field therefore changes between NULL and a
    // value from row to row.
    const auto atteso = [&](int riga, size_t campo) { return (riga + int(campo)) % 3 == 0 ? Value{} : campi[campo].second; };
    {
        Transaction t(database);
        Statement insert(t, QStringLiteral("INSERT INTO TIPI (ID, PICCOLO, IMPORTO, REALE, GIORNO, ORA, NOME, NOTE, FLAG)"
                                           " VALUES (:ID, :PICCOLO, :IMPORTO, :REALE, :GIORNO, :ORA, :NOME, :NOTE, :FLAG)"));
        // The same prepared statement runs six times. Every parameter is bound again each time, so
        // each row's layout differs from the one before.
        for (int riga = 1; riga <= 6; ++riga) {
            insert.bind("ID", Value(std::int64_t(riga)));
            for (size_t c = 0; c < campi.size(); ++c)
                insert.bind(campi[c].first, atteso(riga, c));
            insert.execute();
        }
        t.commit();
    }
    Transaction t(database);
    Statement s(t, QStringLiteral("SELECT ID, PICCOLO, IMPORTO, REALE, GIORNO, ORA, NOME, NOTE, FLAG FROM TIPI ORDER BY ID"));
    for (int riga = 1; riga <= 6; ++riga) {
        ASSERT_TRUE(s.next());
        for (size_t c = 0; c < campi.size(); ++c) {
            // Fields 5 and 6 (ORA and NOME here, counted from 0) are read through bytes() and
            // wrapped in a Value. isNull is checked first so that a NULL field yields Value{}, as
            // atteso expects.
            const Value letto = c == 5 || c == 6 ? (s.isNull(int(c) + 1) ? Value{} : Value(s.bytes(int(c) + 1)))
                                                 : s.value(int(c) + 1);
            // The message names the row and the column of any mismatch.
            EXPECT_EQ(letto, atteso(riga, c)) << "riga " << riga << " " << qPrintable(campi[c].first);
        }
    }
}

// One statement run row after row while its layout changes under it: texts shorter and longer
// than their columns, NULLs, a number where a text is declared, a value the database refuses.
// Every row must land in the fields of the layout it was sent with.
TEST_F(DatabaseTest, OneStatementTakesTextsOfEveryLengthNullsAndOtherKindsInTurn)
{
    // 40 bytes fills NOME VARCHAR(40) exactly; lunga + "y" is one byte too long.
    const QByteArray lunga(40, 'x');
    struct Riga {
        Value sigla, nome, note;
        bool rifiutata;  // the database refuses the row
        QByteArray siglaLetta, nomeLetto;  // as read back; "-" for NULL
    };
    // Row 3 is one byte too long for NOME and row 6 puts six bytes into SIGLA CHAR(5); both are
    // refused. Row 4 binds an integer to CHAR and a Numeric to VARCHAR, which read back as the
    // texts "42   " and "12.50".
    const std::vector<Riga> righe = {
        {Value(QByteArray("AB")), Value(QByteArray("Lana")), Value(QByteArray("n")), false, "AB   ", "Lana"},
        {Value{}, Value(QByteArray("")), Value{}, false, "-", ""},
        {Value(QByteArray("ABCDE")), Value(lunga), Value(QByteArray(70000, 'b')), false, "ABCDE", lunga},
        {Value(QByteArray("A")), Value(lunga + "y"), Value{}, true, {}, {}},
        {Value(std::int64_t(42)), Value(Numeric{1250, -2}), Value{}, false, "42   ", "12.50"},
        {Value(QByteArray("Z")), Value{}, Value(QByteArray("fine")), false, "Z    ", "-"},
        {Value(QByteArray("ABCDEF")), Value(QByteArray("troppo")), Value{}, true, {}, {}},
        {Value(QByteArray("\xe8")), Value(QByteArray("Cotone \xb4")), Value{}, false, "\xe8    ", "Cotone \xb4"},
    };
    {
        Transaction t(database);
        // Positional ? parameters, bound below by zero-based index.
        Statement insert(t, QStringLiteral("INSERT INTO TIPI (ID, SIGLA, NOME, NOTE) VALUES (?, ?, ?, ?)"));
        for (size_t r = 0; r < righe.size(); ++r) {
            // The ID is the vector index, so refused rows leave gaps in the IDs.
            insert.bind(0, Value(std::int64_t(r)));
            insert.bind(1, righe[r].sigla);
            insert.bind(2, righe[r].nome);
            insert.bind(3, righe[r].note);
            // A refused execute throws Error. The same statement is then bound and run for the
            // next row, which checks that a failure leaves it usable.
            if (righe[r].rifiutata)
                EXPECT_THROW(insert.execute(), Error) << "riga " << r;
            else
                EXPECT_EQ(insert.execute(), 1u) << "riga " << r;
        }
        // The commit keeps every accepted row, so the refused executes did not end the
        // transaction.
        t.commit();
    }
    Transaction t(database);
    Statement s(t, QStringLiteral("SELECT ID, SIGLA, NOME, NOTE FROM TIPI ORDER BY ID"));
    // Refused rows were never stored, so they are skipped without advancing the cursor.
    for (size_t r = 0; r < righe.size(); ++r) {
        if (righe[r].rifiutata)
            continue;
        ASSERT_TRUE(s.next()) << "riga " << r;
        // The ID matches r, which shows that each accepted row comes back in order, with gaps
        // where rows were refused.
        EXPECT_EQ(*s.integer(0), std::int64_t(r));
        EXPECT_EQ(s.isNull(1) ? QByteArray("-") : s.bytes(1), righe[r].siglaLetta) << "riga " << r;
        EXPECT_EQ(s.isNull(2) ? QByteArray("-") : s.bytes(2), righe[r].nomeLetto) << "riga " << r;
        // NOTE is compared as a whole Value; a text blob bound as QByteArray reads back as one.
        EXPECT_EQ(s.isNull(3) ? Value{} : s.value(3), righe[r].note) << "riga " << r;
    }
    EXPECT_FALSE(s.next());
}

// Checks the metadata: alias is the AS name, while name and relation are the source column and
// table.
TEST_F(DatabaseTest, ColumnsAreDescribedWithTypeScaleAndAlias)
{
    Transaction t(database);
    Statement s(t, QStringLiteral("SELECT ID, IMPORTO AS VALORE, NOTE, DATI, SIGLA, GIORNO FROM TIPI"));
    const auto &c = s.columns();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].type, SqlType::Integer);
    EXPECT_EQ(c[1].alias, QByteArray("VALORE"));
    EXPECT_EQ(c[1].name, QByteArray("IMPORTO"));
    EXPECT_EQ(c[1].relation, QByteArray("TIPI"));
    EXPECT_EQ(c[1].type, SqlType::Numeric);
    // The scale is the power of ten, so NUMERIC(15,2) gives -2.
    EXPECT_EQ(c[1].scale, -2);
    EXPECT_EQ(c[2].type, SqlType::Blob);
    // The blob subtype separates text (1) from binary (0).
    EXPECT_EQ(c[2].subType, 1);
    EXPECT_EQ(c[3].subType, 0);
    EXPECT_EQ(c[4].type, SqlType::Char);
    // The length is unsigned: 5 for CHAR(5).
    EXPECT_EQ(c[4].length, 5u);
    EXPECT_EQ(c[5].type, SqlType::Date);
    // columnIndex matches the alias without regard to case ("valore" finds VALORE) and never the
    // source name; a miss gives -1.
    EXPECT_EQ(s.columnIndex(QStringLiteral("valore")), 1);
    EXPECT_EQ(s.columnIndex(QStringLiteral("IMPORTO")), -1);
}

TEST_F(DatabaseTest, TwoTransactionsDoNotSeeEachOthersUncommittedRows)
{
    Transaction writer(database);
    // The reader is ReadCommitted and sees other transactions' commits as they happen; the writer
    // uses the default kind.
    Transaction reader(database, TransactionKind::ReadCommitted);
    Statement(writer, QStringLiteral("INSERT INTO TIPI (ID) VALUES (10)")).execute();
    // The writer's row is not yet committed, so the reader counts 0 while the writer sees its own
    // row.
    EXPECT_EQ(count(reader, QStringLiteral("TIPI")), 0);
    EXPECT_EQ(count(writer, QStringLiteral("TIPI")), 1);

    // Commit-retaining publishes the row and keeps the transaction usable.
    writer.commitRetaining();
    EXPECT_TRUE(writer.isActive());
    EXPECT_EQ(count(reader, QStringLiteral("TIPI")), 1);
    Statement(writer, QStringLiteral("INSERT INTO TIPI (ID) VALUES (11)")).execute();
    // rollbackRetaining undoes only ID 11 and leaves the transaction active, so the count still
    // runs and gives 1.
    writer.rollbackRetaining();
    EXPECT_EQ(count(writer, QStringLiteral("TIPI")), 1);
    writer.commit();
    // A plain commit ends the transaction.
    EXPECT_FALSE(writer.isActive());

    // A snapshot started before a commit keeps its view.
    Transaction snapshot(database);
    // A transaction of the default kind, started after ID 10 was committed.
    EXPECT_EQ(count(snapshot, QStringLiteral("TIPI")), 1);
    Transaction other(database);
    Statement(other, QStringLiteral("INSERT INTO TIPI (ID) VALUES (12)")).execute();
    other.commit();
    // After other commits ID 12, the default-kind transaction still counts 1, so it reads a fixed
    // snapshot.
    EXPECT_EQ(count(snapshot, QStringLiteral("TIPI")), 1);
}

// Destroying an active transaction undoes its work. A moved-from transaction holds nothing, so
// only the work of the move target survives.
TEST_F(DatabaseTest, TransactionDroppedWhileActiveRollsBack)
{
    {
        Transaction t(database);
        // ID 1 is rolled back when t goes out of scope.
        Statement(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (1)")).execute();
    }
    // Default-constructed, tied to no database until it is assigned.
    Transaction moved;
    {
        Transaction t(database);
        Statement(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (2)")).execute();
        // After the move t is inactive, so its destructor at the end of the scope does not roll
        // back ID 2.
        moved = std::move(t);
        EXPECT_FALSE(t.isActive());
    }
    moved.commit();
    Transaction check(database);
    // LIST joins the IDs into one text, so "2" means that only ID 2 survived.
    Statement s(check, QStringLiteral("SELECT LIST(ID) FROM TIPI"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text(0), QStringLiteral("2"));
}

TEST_F(DatabaseTest, NamedParameterUsedTwiceTakesOneValue)
{
    Transaction t(database);
    // Both :N take the one bound value; ':N is text' is inside quotes and stays a literal.
    Statement insert(t, QStringLiteral("INSERT INTO TIPI (ID, PICCOLO, NOME) VALUES (:N, :N, ':N is text')"));
    // The name may carry its colon and is matched without regard to case: ":n" sets :N.
    insert.bind(":n", Value(std::int64_t(5))).execute();
    // The -- comment hides :X, so X is not a parameter of this statement.
    Statement s(t, QStringLiteral("SELECT ID, PICCOLO, NOME FROM TIPI WHERE ID = :N AND PICCOLO = :N -- :X"));
    s.bind("N", Value(std::int64_t(5)));
    // next() runs the query with the bound value and moves to the first row.
    ASSERT_TRUE(s.next());
    EXPECT_EQ(*s.integer(1), 5);
    EXPECT_EQ(s.text(2), QStringLiteral(":N is text"));
    // Binding a name the SQL does not have throws.
    EXPECT_THROW(s.bind("X", Value{}), Error);
}

TEST_F(DatabaseTest, StatementErrorReachesTheCallerWhole)
{
    Transaction t(database);
    try {
        // The constructor prepares the SQL, so the unknown table throws from here.
        Statement s(t, QStringLiteral("SELECT * FROM NON_ESISTE"));
        FAIL() << "prepare should fail";
    } catch (const Error &e) {
        // hasCode looks through every code of the status, not just the first.
        EXPECT_TRUE(e.hasCode(codes::TableUnknown)) << e.what();
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02")) << e.what();
        EXPECT_TRUE(e.Messaggio().contains(QStringLiteral("NON_ESISTE"))) << e.what();
    }
    // After the failed prepare the transaction is still usable.
    Statement(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (1)")).execute();
    try {
        Statement(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (1)")).execute();
        FAIL() << "duplicate key should fail";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), codes::UniqueKeyViolation) << e.what();
        EXPECT_EQ(e.sqlState(), QStringLiteral("23000")) << e.what();
        EXPECT_TRUE(e.Messaggio().contains(u'\n')) << "every line of the status is kept: " << e.what();
    }
}

TEST_F(DatabaseTest, ErrorsCarryFirebirdsCodeAndSqlStateAndLayerErrorsNone)
{
    Transaction t(database);
    Statement(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (1)")).execute();
    try {
        Statement(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (1)")).execute();
        FAIL() << "duplicate key should fail";
    } catch (const Error &e) {
        // code() is the first entry of codes().
        EXPECT_EQ(e.codes().front(), e.code());
        EXPECT_TRUE(e.hasCode(codes::UniqueKeyViolation));
        EXPECT_FALSE(e.hasCode(codes::UpdateConflict));
        // sqlCode is -803 for the duplicate key.
        EXPECT_EQ(e.sqlCode(), -803);
    }
    t.commit();

    // Two transactions updating one row: the second meets the first's uncommitted version.
    Transaction primo(database);
    Transaction secondo(database);
    // primo updates the row but does not commit.
    Statement(primo, QStringLiteral("UPDATE TIPI SET NOME = 'primo' WHERE ID = 1")).execute();
    try {
        // secondo meets primo's uncommitted version; the error comes at once instead of the
        // statement waiting.
        Statement(secondo, QStringLiteral("UPDATE TIPI SET NOME = 'secondo' WHERE ID = 1")).execute();
        FAIL() << "the concurrent update should fail";
    } catch (const Error &e) {
        // The top code is Deadlock, with UpdateConflict further down the list.
        EXPECT_EQ(e.code(), codes::Deadlock) << e.what();
        EXPECT_TRUE(e.hasCode(codes::UpdateConflict)) << e.what();
        EXPECT_EQ(e.sqlState(), QStringLiteral("40001")) << e.what();
    }

    // Errors of the layer itself carry no code.
    Statement s(secondo, QStringLiteral("SELECT ID FROM TIPI WHERE ID = :ID"));
    try {
        // The layer itself finds the unknown name, so the database is never asked.
        s.bind("NESSUNO", Value{});
        FAIL() << "an unknown parameter should fail";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), 0);
        EXPECT_TRUE(e.codes().empty());
        EXPECT_EQ(e.sqlCode(), 0);
        EXPECT_TRUE(e.sqlState().isEmpty());
    }
}

TEST_F(DatabaseTest, MovedStatementRunsAndTheOneLeftBehindIsEmpty)
{
    Transaction t(database);
    Statement insert(t, QStringLiteral("INSERT INTO TIPI (ID, NOME) VALUES (:ID, :NOME)"));
    insert.bind("ID", Value(std::int64_t(1))).bind("NOME", "uno");
    // Move construction takes the prepared statement along with its bound values.
    Statement moved(std::move(insert));
    EXPECT_TRUE(moved.isPrepared());
    // transaction() refers to the very Transaction the original was built on.
    EXPECT_EQ(&moved.transaction(), &t);
    EXPECT_EQ(moved.execute(), 1u);  // with the values bound before the move
    EXPECT_FALSE(insert.isPrepared());
    // The moved-from statement throws on anything that needs a prepared statement, but columns()
    // returns an empty list instead of throwing.
    EXPECT_THROW(insert.execute(), Error);
    EXPECT_THROW(insert.next(), Error);
    EXPECT_THROW(insert.transaction(), Error);
    EXPECT_TRUE(insert.columns().empty());
    moved.bind("ID", Value(std::int64_t(2))).bind("NOME", "due").execute();
    moved.bind("ID", Value(std::int64_t(3))).bind("NOME", "tre").execute();

    // A result open when the statement moves is read on by the new one; the result the target
    // had open is closed.
    Statement select(t, QStringLiteral("SELECT ID FROM TIPI ORDER BY ID"));
    ASSERT_TRUE(select.next());
    EXPECT_EQ(*select.integer(0), 1);
    Statement target(t, QStringLiteral("SELECT NOME FROM TIPI ORDER BY ID DESC"));
    ASSERT_TRUE(target.next());
    // Move assignment closes target's open result and takes over select's, keeping its position:
    // still on ID 1.
    target = std::move(select);
    EXPECT_EQ(*target.integer(0), 1);
    ASSERT_TRUE(target.next());
    EXPECT_EQ(*target.integer(0), 2);
    // The moved-from select has no result left to read.
    EXPECT_THROW(select.value(0), Error);
    // Assigning a new Statement to a moved-from one makes it usable again.
    select = Statement(t, QStringLiteral("SELECT COUNT(*) FROM TIPI"));  // an empty one takes a new one
    ASSERT_TRUE(select.next());
    // IDs 1, 2 and 3 were inserted above.
    EXPECT_EQ(*select.integer(0), 3);

    // Statements held by value in a growing vector move as it grows and keep working.
    std::vector<Statement> held;
    // Twenty insertions force the vector to reallocate, so each statement is moved while prepared
    // and bound.
    for (int i = 0; i < 20; ++i) {
        held.emplace_back(t, QStringLiteral("SELECT NOME FROM TIPI WHERE ID = :ID"));
        // The IDs cycle through 1, 2, 3.
        held.back().bind("ID", Value(std::int64_t(i % 3 + 1)));
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(held[size_t(i)].next()) << i;
        // i % 3 selects the name stored under ID i % 3 + 1.
        EXPECT_EQ(held[size_t(i)].text(0), (QStringList{QStringLiteral("uno"), QStringLiteral("due"), QStringLiteral("tre")}[i % 3]));
    }
    // Every statement is destroyed and target reset before the commit.
    held.clear();
    target = Statement();
    t.commit();  // nothing the moves left behind holds on to the transaction
    Transaction reader(database);
    EXPECT_EQ(count(reader, QStringLiteral("TIPI")), 3);
}

TEST_F(DatabaseTest, EveryHighByteRoundTripsThroughATextColumn)
{
    QByteArray high;
    // The 128 byte values from 0x80 to 0xFF.
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(char(b));
    // decode turns bytes into QString and encode turns it back. The round trip is checked before
    // the database is involved, so a later failure points at storage.
    ASSERT_EQ(encode(decode(high)), high);
    database.executeImmediate(QStringLiteral("CREATE TABLE TESTI (T VARCHAR(200))"));
    Transaction t(database);
    // Inserted from a QString produced by decode.
    Statement(t, QStringLiteral("INSERT INTO TESTI VALUES (:T)")).bind("T", decode(high)).execute();
    Statement s(t, QStringLiteral("SELECT T, CHAR_LENGTH(T) FROM TESTI WHERE T = :T"));
    // Filtered with the raw bytes, so a text bind and a bytes bind must match the same stored
    // value.
    s.bind("T", Value(high));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.bytes(0), high);
    // CHAR_LENGTH of 128 shows that each byte is stored as one character.
    EXPECT_EQ(*s.integer(1), 128);
    EXPECT_EQ(encode(s.text(0)), high);
}

TEST_F(DatabaseTest, CreatedDatabaseHasPageSize4096AndDialect3)
{
    Transaction t(database);
    Statement s(t, QStringLiteral("SELECT MON$PAGE_SIZE, MON$SQL_DIALECT FROM MON$DATABASE"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(*s.integer(0), 4096);
    EXPECT_EQ(*s.integer(1), 3);
    t.commit();

    // Reopening the file works; creating it again fails with the database's message.
    database.close();
    // open() attaches the same file again.
    database.open(path);
    EXPECT_TRUE(database.isConnected());
    Database again;
    // create() on a path that already exists throws.
    EXPECT_THROW(again.create(path), Error);
}

TEST_F(DatabaseTest, GeneratorsAdvanceAndExecuteReturnsRowCounts)
{
    database.executeImmediate(QStringLiteral("CREATE GENERATOR CONTATORE"));
    Transaction t(database);
    Statement gen(t, QStringLiteral("SELECT GEN_ID(CONTATORE, 1) FROM RDB$DATABASE"));
    ASSERT_TRUE(gen.next());
    EXPECT_EQ(*gen.integer(0), 1);
    // close() ends the result; the next() after it runs the query again, and the generator
    // advances to 2.
    gen.close();
    ASSERT_TRUE(gen.next());  // a statement runs again with next() after close()
    EXPECT_EQ(*gen.integer(0), 2);

    Statement insert(t, QStringLiteral("INSERT INTO TIPI (ID, NOME) VALUES (?, ?)"));
    for (int i = 1; i <= 3; ++i) {
        insert.bind(0, Value(std::int64_t(i))).bind(1, Value(QByteArray("x")));
        insert.execute();
    }
    // Only IDs 2 and 3 satisfy ID >= 2, so 2 rows are affected.
    EXPECT_EQ(Statement(t, QStringLiteral("UPDATE TIPI SET NOME = 'y' WHERE ID >= 2")).execute(), 2u);
    // No row matches, so the count is 0.
    EXPECT_EQ(Statement(t, QStringLiteral("DELETE FROM TIPI WHERE ID = 99")).execute(), 0u);
}

// parseNamedParameters replaces each :name outside quotes and comments with ?, listing the names
// in order and uppercased.
TEST(NamedParameters, ParsingLeavesQuotesAndCommentsAlone)
{
    struct Case {
        const char *sql;
        const char *expected;
        std::vector<QString> names;
    } cases[] = {
        {"SELECT :A, :b FROM T", "SELECT ?, ? FROM T", {"A", "B"}},
        {"WHERE X = ':A' AND Y = \":B\"", "WHERE X = ':A' AND Y = \":B\"", {}},
        {"WHERE X = 'it''s :A' AND Z = :C", "WHERE X = 'it''s :A' AND Z = ?", {"C"}},
        {"/* :A */ SELECT ? -- :B\n, :C", "/* :A */ SELECT ? -- :B\n, ?", {"", "C"}},
        {"SELECT 1 FROM T WHERE A=:A1 AND B=:A1", "SELECT 1 FROM T WHERE A=? AND B=?", {"A1", "A1"}},
        {"SELECT X::INT", "SELECT X::INT", {}},
    };
    // The fourth case keeps a plain ? with an empty name, so names stay aligned with positions.
    // X::INT is not a parameter, and a repeated name is listed at each occurrence.
    for (const Case &c : cases) {
        const ParsedSql parsed = parseNamedParameters(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expected)) << c.sql;
        EXPECT_EQ(parsed.names, c.names) << c.sql;
    }
}

} // namespace

// A failure is said in Italian when its code tells what it means, the step's context named; the
// database's own text stays as the last line, but for rows another workstation holds, where the
// Italian says all there is to say. Without a table only the hold is translated.
TEST_F(DatabaseTest, FailuresAreSaidInItalianWithTheDatabasesTextLast)
{
    // Runs SQL that must fail and returns a copy of its Error. If nothing throws, it records a
    // failure and returns an Error with empty text.
    auto failure = [&](Transaction &t, const char *sql) -> Error {
        try {
            Statement(t, QString::fromUtf8(sql)).execute();
        } catch (const Error &e) {
            return e;
        }
        ADD_FAILURE() << sql << " should fail";
        return Error(QString());
    };
    Transaction t(database);
    Statement(t, QStringLiteral("INSERT INTO TIPI (ID) VALUES (1)")).execute();
    // The first argument is the phrase used in the Italian text; the second is the table the key
    // message needs.
    const FailureContext tipi(QStringLiteral("sugli stessi dati (tabella TIPI)"), QStringLiteral("TIPI"));
    const FailureContext senzaTabella(QStringLiteral("sugli stessi dati"));

    const Error chiave = failure(t, "INSERT INTO TIPI (ID) VALUES (1)");
    // With the table known, a duplicate key gives an Italian line naming the table, key column and
    // value, then the database's text.
    EXPECT_EQ(causeLines(chiave, tipi),
              (QStringList{QStringLiteral("Chiave già presente nella tabella TIPI: ID = 1"), chiave.Messaggio()}));
    // Without a table the duplicate key is not translated; only the database's text remains.
    EXPECT_EQ(causeLines(chiave, senzaTabella), QStringList{chiave.Messaggio()});
    // A caller's text takes the place of the Italian line, and the database's text still comes
    // last.
    EXPECT_EQ(causeLines(chiave, tipi, QStringLiteral("detto dal chiamante")),
              (QStringList{QStringLiteral("detto dal chiamante"), chiave.Messaggio()}));
    // The heading and the cause lines are joined by the given separator, here "\r" before the
    // single untranslated line.
    EXPECT_EQ(failureText(QStringLiteral("Inserimento fallito:"), chiave, senzaTabella, u"\r"),
              QStringLiteral("Inserimento fallito:\r") + chiave.Messaggio());

    const Error lungo = failure(t, "INSERT INTO TIPI (ID, SIGLA) VALUES (2, 'TROPPO LUNGO')");
    // 'TROPPO LUNGO' does not fit SIGLA CHAR(5).
    EXPECT_EQ(italianText(lungo, tipi), QStringLiteral("Valore troppo lungo per una colonna della tabella TIPI"));
    // The database's text stays the last line.
    EXPECT_EQ(causeLines(lungo, tipi).last(), lungo.Messaggio());
    t.commit();

    Transaction primo(database);
    Transaction secondo(database);
    Statement(primo, QStringLiteral("UPDATE TIPI SET NOME = 'primo' WHERE ID = 1")).execute();
    const Error tenuto = failure(secondo, "UPDATE TIPI SET NOME = 'secondo' WHERE ID = 1");
    // heldByAnotherWorkstation recognises the error from the concurrent update.
    EXPECT_TRUE(heldByAnotherWorkstation(tenuto));
    // For a held row the Italian line stands alone, with no database text, even without a table.
    EXPECT_EQ(causeLines(tenuto, senzaTabella),
              QStringList{QStringLiteral("Un'altra postazione sta lavorando sugli stessi dati: attendere che abbia finito e "
                                         "riprovare")});

    // An error that is not the database's keeps its own text alone.
    const EErrore altro(QStringLiteral("Altro errore"));
    // italianText gives nothing for an error that is not the database's.
    EXPECT_FALSE(italianText(altro, tipi));
    // Its own text is the only cause line.
    EXPECT_EQ(causeLines(altro, tipi), QStringList{QStringLiteral("Altro errore")});
}
