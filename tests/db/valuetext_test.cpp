/*
 * Table-driven checks of the conversions between db::Value and the semicolon-separated text of
 * exchange files. A value is turned into field bytes according to its column's type and scale,
 * escaped so that line breaks and semicolons cannot split a line, picked out of a line by field
 * number, and read back into a db::Value for a column type. Every comparison goes through show or
 * describe, so a failure prints control bytes and variant types as readable strings instead of raw
 * bytes. The fixed formats for counts, dates and stamps are checked last, with fixed inputs.
 */
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace valuetext;

namespace {

// Readable form of bytes for failure messages: control bytes as \r, \n, \xNN.
std::string show(const QByteArray &b)
{
    // Built one byte at a time, so each byte gets its own escape or passes through as it is.
    std::string out;
    for (char ch : b) {
        // char may be signed, which would make bytes from 0x80 up negative; the unsigned copy lets
        // the range test below treat them as high bytes and print them as \xNN.
        const auto u = static_cast<unsigned char>(ch);
        // CR and LF are tested first and get their short escapes, so they never reach the generic
        // hex branch below.
        if (ch == '\r')
            out += "\\r";
        else if (ch == '\n')
            out += "\\n";
        else if (u < 0x20 || u >= 0x7F) {
            // Four visible characters plus the terminator fit easily in eight.
            char buf[8];
            // %02X pads to two upper-case digits, so byte 0x05 shows as \x05 and byte 0xE0 as
            // \xE0; snprintf cannot write past buf.
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else
            out += ch;
    }
    // Printable ASCII passes unchanged: the bytes a, CR, b come out as the five characters a\rb.
    return out;
}

// Type and content of a value, so that two values compare as strings in failure messages.
std::string describe(const db::Value &v)
{
    // std::visit picks the lambda body for the alternative the Value holds. Only the alternatives
    // the parsing tests expect get a form that shows their content; every other alternative
    // becomes the single word other.
    return std::visit(
        [](const auto &x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            // if constexpr compiles each branch only for its own alternative, so a call such as
            // toString is never instantiated for a type that lacks it.
            if constexpr (std::is_same_v<T, std::monostate>)
                return "NULL";
            else if constexpr (std::is_same_v<T, QByteArray>)
                return "text '" + show(x) + "'";
            else if constexpr (std::is_same_v<T, QDate>)
                return "date " + x.toString(Qt::ISODate).toStdString();
            else if constexpr (std::is_same_v<T, QTime>)
                return "time " + x.toString(Qt::ISODateWithMs).toStdString();
            else if constexpr (std::is_same_v<T, QDateTime>)
                return "timestamp " + x.toString(Qt::ISODateWithMs).toStdString();
            else
                return "other";
        },
        v);
}

// A bare column descriptor carrying only what the conversions read here. The scale is negative for
// decimals: with -2, the Numeric {250, -2} below stands for 2.50.
db::Column column(db::SqlType type, int scale = 0, const char *name = "COL")
{
    db::Column c;
    // Name and alias get the same text, so a message that names the column shows the name passed
    // in, whichever of the two fields it reads.
    c.name = name;
    c.alias = name;
    c.type = type;
    c.scale = scale;
    return c;
}

// All 256 byte values from 0 to 255 in order, to show that blob content passes through byte for
// byte.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

using T = db::SqlType;

// ---- Value texts -------------------------------------------------------------------------

TEST(ValueText, ExchangeFileText)
{
    // One fixed day shared by the date and timestamp cases, so their expected texts have the same
    // day part.
    const QDate day(2026, 12, 11);
    // Each case: a label for the failure message, the value, the column that chooses the format,
    // and the exact bytes expected.
    struct Case {
        const char *what;
        db::Value value;
        db::Column col;
        QByteArray expected;
    };
    // NULL is an empty field for any column type. Numerics are digits times ten to the scale: {-5,
    // -2} is -0,05 and {300, -2} drops its zero decimals to give 3. Past four decimals the text is
    // cut to 15 significant digits, so int64 max with scale -5 rounds to 92233720368547,8, and a
    // value below 0,0001 switches to E notation. Timestamps drop a midnight time, milliseconds
    // included.
    const Case cases[] = {
        {"null", std::monostate{}, column(T::Integer), ""},
        {"null text", std::monostate{}, column(T::VarChar), ""},
        {"zero", std::int64_t(0), column(T::Integer), "0"},
        {"int", std::int64_t(42), column(T::SmallInt), "42"},
        {"negative int", std::int64_t(-42), column(T::Integer), "-42"},
        {"bigint min", std::numeric_limits<std::int64_t>::min(), column(T::BigInt),
         "-9223372036854775808"},

        // NUMERIC/DECIMAL with 1..4 decimals: exact, no trailing zeros, no ",0".
        {"2,50", db::Numeric{250, -2}, column(T::Numeric, -2), "2,5"},
        {"3,00", db::Numeric{300, -2}, column(T::Numeric, -2), "3"},
        {"12,5", db::Numeric{1250, -2}, column(T::Numeric, -2), "12,5"},
        {"-0,05", db::Numeric{-5, -2}, column(T::Numeric, -2), "-0,05"},
        {"-0,50", db::Numeric{-50, -2}, column(T::Numeric, -2), "-0,5"},
        {"-3,00", db::Numeric{-300, -2}, column(T::Numeric, -2), "-3"},
        {"0,00", db::Numeric{0, -2}, column(T::Numeric, -2), "0"},
        {"18,4 all digits", db::Numeric{123456789012345678, -4}, column(T::Numeric, -4),
         "12345678901234,5678"},
        {"-0,0001", db::Numeric{-1, -4}, column(T::Numeric, -4), "-0,0001"},
        {"18,2 min", db::Numeric{std::numeric_limits<std::int64_t>::min(), -2}, column(T::Numeric, -2),
         "-92233720368547758,08"},
        {"1 decimal", db::Numeric{-1234567, -1}, column(T::Numeric, -1), "-123456,7"},

        // More than 4 decimals: 15 significant digits, rounded on the exact digits.
        {"15,5", db::Numeric{123456, -5}, column(T::Numeric, -5), "1,23456"},
        {"15,5 trailing zeros", db::Numeric{150000, -5}, column(T::Numeric, -5), "1,5"},
        {"18,5 max rounds", db::Numeric{std::numeric_limits<std::int64_t>::max(), -5},
         column(T::Numeric, -5), "92233720368547,8"},
        {"18,5 carry", db::Numeric{-999999999999999999, -5}, column(T::Numeric, -5),
         "-10000000000000"},
        {"tiny numeric", db::Numeric{1, -8}, column(T::Numeric, -8), "1E-8"},
        {"small numeric", db::Numeric{12345, -8}, column(T::Numeric, -8), "0,00012345"},

        // Floating point: general form with 15 significant digits.
        {"1/3", 1.0 / 3.0, column(T::Double), "0,333333333333333"},
        {"2/3", 2.0 / 3.0, column(T::Double), "0,666666666666667"},
        {"2.5", 2.5, column(T::Double), "2,5"},
        {"-0.5", -0.5, column(T::Double), "-0,5"},
        {"0.1", 0.1, column(T::Double), "0,1"},
        {"100", 100.0, column(T::Double), "100"},
        {"zero", 0.0, column(T::Double), "0"},
        {"negative zero", -0.0, column(T::Double), "0"},
        {"15 digits fixed", 123456789012345.0, column(T::Double), "123456789012345"},
        {"16 digits exponent", 1234567890123456.0, column(T::Double), "1,23456789012346E15"},
        {"1e15", 1e15, column(T::Double), "1E15"},
        {"rounds up to 1e15", 999999999999999.9, column(T::Double), "1E15"},
        {"1e100", 1e100, column(T::Double), "1E100"},
        {"0.0001 fixed", 0.0001, column(T::Double), "0,0001"},
        {"0.00001 exponent", 0.00001, column(T::Double), "1E-5"},
        {"small with digits", 0.0000442615029219009, column(T::Double), "4,42615029219009E-5"},
        {"tiny negative", -1.5e-20, column(T::Double), "-1,5E-20"},
        {"float widened", double(0.1f), column(T::Float), "0,100000001490116"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), column(T::Double), "NAN"},
        {"-inf", -std::numeric_limits<double>::infinity(), column(T::Double), "-INF"},

        // Dates and times.
        {"date", day, column(T::Date), "11/12/2026"},
        {"date padded", QDate(2026, 1, 9), column(T::Date), "09/01/2026"},
        {"time", QTime(9, 5, 7, 999), column(T::Time), "09:05:07"},
        {"timestamp midnight", QDateTime(day, QTime(0, 0)), column(T::Timestamp), "11/12/2026"},
        {"timestamp midnight with ms", QDateTime(day, QTime(0, 0, 0, 500)), column(T::Timestamp),
         "11/12/2026"},
        {"timestamp one second", QDateTime(day, QTime(0, 0, 1)), column(T::Timestamp),
         "11/12/2026 00:00:01"},
        {"timestamp", QDateTime(day, QTime(16, 28, 5, 123)), column(T::Timestamp),
         "11/12/2026 16:28:05"},
        {"timestamp in a date column", QDateTime(day, QTime(16, 28, 5)), column(T::Date), "11/12/2026"},

        // Texts and blobs: bytes as delivered, not escaped here.
        {"char padded", QByteArray("AB   "), column(T::Char), "AB   "},
        {"varchar raw", QByteArray("a;b\r\n\xE0"), column(T::VarChar), "a;b\r\n\xE0"},
        {"empty text", QByteArray(""), column(T::VarChar), ""},
        {"blob", allBytes(), column(T::Blob), allBytes()},
        {"boolean", true, column(T::Boolean), "TRUE"},
    };
    // Each case is checked twice, standalone and appended after a prefix; the appending form must
    // leave the prefix untouched and add exactly the standalone bytes.
    for (const Case &c : cases) {
        // show strings rather than raw bytes keep the blob and CR LF cases readable in a failure
        // message.
        EXPECT_EQ(show(TestoValore(c.value, c.col)), show(c.expected)) << c.what;
        // Appended after what a line already holds, the same text.
        QByteArray riga("x;");
        // The prefix x; stands for a line that already holds one field and its separator.
        AggiungiTestoValore(riga, c.value, c.col);
        EXPECT_EQ(show(riga), show("x;" + c.expected)) << c.what;
    }
}

// ---- Escaping ----------------------------------------------------------------------------

TEST(ValueText, CodificaValoreCSV)
{
    // Any line break, whether CR LF, a lone CR or a lone LF, becomes four bars and every semicolon
    // four carets. LF followed by CR counts as two breaks and gives eight bars. Bars and carets
    // already in the text are not escaped again.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a\r\nb", "a||||b"},
        {"a\n\rb", "a||||||||b"},
        {"a\rb", "a||||b"},
        {"a\nb", "a||||b"},
        {"\r\r\n", "||||||||"},
        {"x;y", "x^^^^y"},
        {";;", "^^^^^^^^"},
        {"a||||b^^^^c", "a||||b^^^^c"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(show(CodificaValoreCSV(in)), show(out)) << show(in);
}

// Brute force: CodificaValoreCSV against four QByteArray::replace passes on every string of length
// 0 to 6 over five bytes, 1+5+25+125+625+3125+15625 = 19531 strings in all.
TEST(ValueText, CodificaValoreCSVEqualsTheFourPasses)
{
    // Every text of up to six characters over the bytes that matter.
    const char alphabet[] = {'a', '\r', '\n', ';', '|'};
    // Starts from the empty string; each round extends only the strings of the previous length, so
    // no string is produced twice.
    QList<QByteArray> texts{""};
    for (int len = 1; len <= 6; ++len) {
        QList<QByteArray> longer;
        // The size test picks, out of the growing list, only the strings added by the previous
        // round.
        for (const QByteArray &t : texts)
            if (t.size() == len - 1)
                for (char ch : alphabet)
                    longer.append(t + ch);
        // Appended after the range-for ends, so that loop never iterates a list that grows under
        // it.
        texts += longer;
    }
    for (const QByteArray &t : texts) {
        QByteArray expected = t;
        // Order matters: CR LF must be replaced before the lone LF and the lone CR, otherwise CR
        // LF would turn into CR plus four bars and then into eight bars. Semicolons go last, since
        // carets cannot collide with bars.
        expected.replace("\r\n", "||||").replace("\n", "||||").replace("\r", "||||").replace(";", "^^^^");
        // ASSERT stops at the first mismatch, so one mistake does not print thousands of failures.
        ASSERT_EQ(show(CodificaValoreCSV(t)), show(expected)) << show(t);
        QByteArray riga("x;");
        // The appending form must give the same escape after the prefix.
        AggiungiCodificaValoreCSV(riga, t);
        ASSERT_EQ(show(riga), show("x;" + expected)) << show(t);
    }
}

// Four bars read back as CR LF and four carets as a semicolon. A shorter run stays as it is, and
// what is left after a group of four stays literal, so five bars give CR LF and then one bar.
// Quotes have no meaning here.
TEST(ValueText, DecodificaValore)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a||||b", "a\r\nb"},
        {"x^^^^y", "x;y"},
        {"||||||||", "\r\n\r\n"},
        {"|||||", "\r\n|"},
        {"^^^^^", ";^"},
        {"a|||b^^^c", "a|||b^^^c"},
        {"\"quoted\"", "\"quoted\""},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(show(DecodificaValore(in)), show(out)) << show(in);

    // Lines written with CR LF come back unchanged; a lone line feed comes back as CR LF.
    const QByteArray text("one\r\ntwo;three");
    // Text that already uses CR LF survives escaping and decoding unchanged.
    EXPECT_EQ(DecodificaValore(CodificaValoreCSV(text)), text);
    // A lone LF is escaped to the same four bars as CR LF, so it can only come back as CR LF.
    EXPECT_EQ(DecodificaValore(CodificaValoreCSV("a\nb")), QByteArray("a\r\nb"));
}

// ---- Fields ------------------------------------------------------------------------------

TEST(ValueText, EstraiCampo)
{
    struct Case {
        QByteArray line;
        int n;
        QByteArray expected;
    };
    // Fields are numbered from 1 and split at every separator, with no quote handling. A number of
    // 0, a negative number or a number past the last field gives an empty field, and ;x;; has four
    // fields with the outer ones empty. Blanks are kept, and a quoted semicolon still splits, as
    // in the cases with "q and w".
    const Case cases[] = {
        {"a;b;c", 1, "a"},
        {"a;b;c", 2, "b"},
        {"a;b;c", 3, "c"},
        {"a;b;c", 4, ""},
        {"a;b;c", 0, ""},
        {"a;b;c", -1, ""},
        {"a;b;c", 256, ""},
        {";x;;", 1, ""},
        {";x;;", 2, "x"},
        {";x;;", 3, ""},
        {";x;;", 4, ""},
        {";x;;", 5, ""},
        {"", 1, ""},
        {"single", 1, "single"},
        {"  a ;\"q;w\"", 1, "  a "},
        {"  a ;\"q;w\"", 2, "\"q"},
        {"  a ;\"q;w\"", 3, "w\""},
        {"a||||b;c", 1, "a||||b"},
    };
    // EstraiCampo returns a copy and VistaCampo a view into the line; both must agree on every
    // case.
    for (const Case &c : cases) {
        EXPECT_EQ(show(EstraiCampo(c.line, c.n)), show(c.expected)) << show(c.line) << " n=" << c.n;
        EXPECT_EQ(show(VistaCampo(c.line, c.n).toByteArray()), show(c.expected)) << show(c.line) << " n=" << c.n;
    }

    // A line of 300 fields named f1 to f300, so field 256 exists in the text while the lookup must
    // still stop at 255.
    QByteArrayList fields;
    for (int i = 1; i <= 300; ++i)
        fields.append("f" + QByteArray::number(i));
    const QByteArray wide = fields.join(';');
    EXPECT_EQ(EstraiCampo(wide, 255), QByteArray("f255"));
    EXPECT_EQ(EstraiCampo(wide, 256), QByteArray());  // numbers stop at 255
    EXPECT_EQ(VistaCampo(wide, 255), QByteArrayView("f255"));
    EXPECT_TRUE(VistaCampo(wide, 256).isEmpty());

    // The third argument replaces the separator, so with a bar the semicolon is ordinary text
    // inside a field.
    EXPECT_EQ(EstraiCampo("a|b;c|d", 2, '|'), QByteArray("b;c"));
    EXPECT_EQ(VistaCampo("a|b;c|d", 2, '|'), QByteArrayView("b;c"));
}

// ---- Field text -> database value ---------------------------------------------------------

TEST(ValueText, ValorePerDatabase)
{
    const QDate day(2026, 12, 11);
    struct Case {
        const char *what;
        QByteArray field;
        db::Column col;
        db::Value expected;
    };
    // Numeric, Double and Float fields get only their first comma turned into a point, so 1,2,3
    // gives 1.2,3, and they stay text. Text columns keep commas. An empty field is NULL for every
    // type tried. Text and blob fields are decoded and never trimmed. Dates are read day first and
    // accept one-digit parts. A Date column drops a trailing time, a Time column takes the time
    // out of a stamp, and a Timestamp is built in UTC, with blanks allowed around and between its
    // parts.
    const Case cases[] = {
        {"numeric comma", "12,5", column(T::Numeric, -2), QByteArray("12.5")},
        {"only the first comma", "1,2,3", column(T::Numeric, -2), QByteArray("1.2,3")},
        {"double", "-0,5", column(T::Double), QByteArray("-0.5")},
        {"float exponent", "1,5E-20", column(T::Float), QByteArray("1.5E-20")},
        {"text keeps comma", "12,5", column(T::VarChar), QByteArray("12,5")},
        {"integer", "42", column(T::Integer), QByteArray("42")},
        {"empty text is null", "", column(T::VarChar), std::monostate{}},
        {"empty numeric is null", "", column(T::Numeric, -2), std::monostate{}},
        {"empty date is null", "", column(T::Date), std::monostate{}},
        {"line break", "a||||b", column(T::VarChar), QByteArray("a\r\nb")},
        {"semicolon", "x^^^^y", column(T::VarChar), QByteArray("x;y")},
        {"quotes literal", "\"q\"", column(T::VarChar), QByteArray("\"q\"")},
        {"no trimming", "  x  ", column(T::Char), QByteArray("  x  ")},
        {"blob decoded", "a^^^^b||||\xFF", column(T::Blob), QByteArray("a;b\r\n\xFF")},
        {"date", "11/12/2026", column(T::Date), day},
        {"date short digits", "1/2/2026", column(T::Date), QDate(2026, 2, 1)},
        {"date with time", "11/12/2026 16:28:05", column(T::Date), day},
        {"time", "16:28:05", column(T::Time), QTime(16, 28, 5)},
        {"time without seconds", "16:28", column(T::Time), QTime(16, 28)},
        {"time from stamp", "11/12/2026 07:08:09", column(T::Time), QTime(7, 8, 9)},
        {"timestamp date alone", "11/12/2026", column(T::Timestamp), QDateTime(day, QTime(0, 0), Qt::UTC)},
        {"timestamp", "11/12/2026 16:28:05", column(T::Timestamp),
         QDateTime(day, QTime(16, 28, 5), Qt::UTC)},
        {"timestamp blanks", " 11/12/2026  16:28:05 ", column(T::Timestamp),
         QDateTime(day, QTime(16, 28, 5), Qt::UTC)},
    };
    // describe carries type and content, so the text 42 and a date would not compare equal even if
    // they printed alike.
    for (const Case &c : cases)
        EXPECT_EQ(describe(ValorePerDatabase(c.field, c.col)), describe(c.expected)) << c.what;

    // A stamp that falls into a daylight-saving gap keeps its fields.
    const db::Value gap = ValorePerDatabase("29/03/2026 02:30:00", column(T::Timestamp));
    // std::get throws unless the result is a QDateTime, so the line also checks the type; the hour
    // and minute read must come back unchanged.
    EXPECT_EQ(std::get<QDateTime>(gap).time(), QTime(2, 30));
}

TEST(ValueText, ValorePerDatabaseRefusesBadDates)
{
    struct Case {
        QByteArray field;
        T type;
    };
    // Each text must throw ValoreNonValido: ISO order, a day missing from its month, two- or
    // five-digit years, plain text, blanks only, trailing characters, hour 25, minute 61, a lone
    // hour, a time where a date is needed, a date in a Time column, and a Timestamp with no date
    // part.
    const Case cases[] = {
        {"2026-12-11", T::Date},  {"31/02/2026", T::Date},     {"11/12/26", T::Date},
        {"11/12/02026", T::Date}, {"abc", T::Date},            {"   ", T::Date},
        {"16:28:05", T::Date},    {"11/12/2026x", T::Date},    {"25:00:00", T::Time},
        {"16:28:05 x", T::Time},  {"16", T::Time},             {"11/12/2026", T::Time},
        {"16:28:05", T::Timestamp}, {"11/12/2026 16:61", T::Timestamp},
    };
    for (const Case &c : cases)
        EXPECT_THROW(ValorePerDatabase(c.field, column(c.type)), ValoreNonValido) << show(c.field);

    // The message names the column by the name given to column() and quotes the field exactly as
    // it came; Messaggio and what() carry the same text.
    try {
        ValorePerDatabase("31/02/2026", column(T::Date, 0, "DATADOCUMENTO"));
        FAIL() << "no error";
    } catch (const ValoreNonValido &e) {
        EXPECT_EQ(e.Messaggio(), QStringLiteral("Valore non valido per la colonna DATADOCUMENTO: '31/02/2026'"));
        EXPECT_STREQ(e.what(), "Valore non valido per la colonna DATADOCUMENTO: '31/02/2026'");
    }
}

TEST(ValueText, ChiavePerDatabase)
{
    struct Case {
        const char *what;
        QByteArray field;
        db::Column col;
        db::Value expected;
    };
    // An empty key is empty text, not NULL, and escapes are left as they are; a numeric still gets
    // its comma turned into a point, and dates still parse.
    const Case cases[] = {
        {"empty key is empty text", "", column(T::VarChar), QByteArray("")},
        {"empty numeric key", "", column(T::Numeric, -2), QByteArray("")},
        {"not decoded", "a||||b^^^^", column(T::VarChar), QByteArray("a||||b^^^^")},
        {"numeric comma", "12,5", column(T::Numeric, -2), QByteArray("12.5")},
        {"date", "11/12/2026", column(T::Date), QDate(2026, 12, 11)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(ChiavePerDatabase(c.field, c.col)), describe(c.expected)) << c.what;
    // A bad date in a key throws the same error as in a value.
    EXPECT_THROW(ChiavePerDatabase("x", column(T::Date)), ValoreNonValido);
}

// ---- Fixed formats -----------------------------------------------------------------------

TEST(ValueText, FormattaConteggio)
{
    // A point every three digits counted from the right, with the sign outside the groups: 1234567
    // gives 1.234.567 and -1234 gives -1.234. The most negative int64 is formatted as well,
    // although its magnitude has no positive int64.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {100000, "100.000"},
        {1234567, "1.234.567"},
        {-999, "-999"},
        {-1234, "-1.234"},
        {std::numeric_limits<qint64>::min(), "-9.223.372.036.854.775.808"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(FormattaConteggio(n), QString::fromLatin1(text)) << n;
}

// A fixed stamp with 20 milliseconds shows the fields and zero padding of each format.
TEST(ValueText, DatesAndStamps)
{
    const QDateTime t(QDate(2026, 1, 9), QTime(5, 4, 3, 20));
    EXPECT_EQ(FormattaData(t.date()), "09/01/2026");
    // FormattaDataSql puts the month first and the day second, the reverse of FormattaData on the
    // line above.
    EXPECT_EQ(FormattaDataSql(t.date()), "01/09/2026");
    EXPECT_EQ(FormattaOra(t.time()), "05:04:03");
    // Year, month, day, hours, minutes, seconds and three millisecond digits with no separators,
    // 17 digits in all; 20 ms show as 020.
    EXPECT_EQ(TimbroSessione(t), "20260109050403020");
    // Stops at the seconds: 14 digits, milliseconds dropped.
    EXPECT_EQ(TimbroExport(t), "20260109050403");
    // The same fields down to the seconds, joined by underscores.
    EXPECT_EQ(TimbroSet(t), "2026_01_09_05_04_03");

    // 999 ms puts the millisecond field at its top value; the seconds must not be rounded up by
    // it.
    const QDateTime late(QDate(2026, 12, 11), QTime(16, 28, 5, 999));
    EXPECT_EQ(FormattaDataSql(late.date()), "12/11/2026");
    EXPECT_EQ(TimbroSessione(late), "20261211162805999");
    EXPECT_EQ(TimbroSet(late), "2026_12_11_16_28_05");

    // The session stamp sorts as time does, to the millisecond.
    EXPECT_LT(TimbroSessione(t), TimbroSessione(t.addMSecs(1)));
    // Fixed width with zero padding makes string order match time order, here across 999 ms within
    // one second.
    EXPECT_LT(TimbroSessione(late.addMSecs(-999)), TimbroSessione(late));
}

} // namespace
