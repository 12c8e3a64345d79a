/*
 * Turns db::Value into the texts shown and exported, and turns such texts back into values for the
 * database. Numbers use ',' as decimal mark, with exact digits for scaled integers of up to four
 * decimals and a 15-significant-digit general form otherwise, which disponiGenerale lays out for
 * both Numeric and double. Parsing of dates and times goes through LeggiDataOra, used by
 * ChiavePerDatabase and LeggiDataCampo, and a bad text for a date or time column raises
 * ValoreNonValido. The Formatta and Timbro functions give QString forms for counts, dates and
 * stamps.
 */
#include "db/valuetext.h"

#include "db/textcodec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace valuetext {

namespace {

// Used both as the number of significant digits kept and as the exponent at which the general form
// switches to E notation.
constexpr int kCifre = 15;  // significant digits of the general form

// The sign goes before the padding and width counts digits only, so -5 with width 2 gives "-05".
void aggiungiConZeri(QByteArray &out, int value, int width)
{
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    if (value < 0)
        out.append('-');
    for (int pad = width - int(res.ptr - buf); pad > 0; --pad)
        out.append('0');
    out.append(buf, res.ptr - buf);
}

void aggiungiData(QByteArray &out, const QDate &d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);  // one conversion of the day number, not three
    aggiungiConZeri(out, day, 2);
    out.append('/');
    aggiungiConZeri(out, month, 2);
    out.append('/');
    aggiungiConZeri(out, year, 4);
}

void aggiungiOra(QByteArray &out, const QTime &t)
{
    aggiungiConZeri(out, t.hour(), 2);
    out.append(':');
    aggiungiConZeri(out, t.minute(), 2);
    out.append(':');
    aggiungiConZeri(out, t.second(), 2);
}

void aggiungiTestoData(QByteArray &out, const QDate &d)
{
    // An invalid date appends nothing, so such a value shows as an empty text.
    if (d.isValid())
        aggiungiData(out, d);
}

void aggiungiTestoOra(QByteArray &out, const QTime &t)
{
    if (t.isValid())
        aggiungiOra(out, t);
}

QByteArray testoData(const QDate &d)
{
    QByteArray out;
    aggiungiTestoData(out, d);
    return out;
}

QByteArray testoOra(const QTime &t)
{
    QByteArray out;
    aggiungiTestoOra(out, t);
    return out;
}

void aggiungiTestoDataOra(QByteArray &out, const QDateTime &dt)
{
    if (!dt.isValid())
        return;
    aggiungiData(out, dt.date());
    const QTime t = dt.time();
    // A time of exactly midnight is left out and the date stands alone; milliseconds are never
    // written.
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0) {
        out.append(' ');
        aggiungiOra(out, t);
    }
}

// Lays out significant digits (first one not zero, no trailing zeros) whose first digit has
// the decimal exponent e: fixed while -4 <= e < 15, otherwise d,dddE<e>.
QByteArray disponiGenerale(std::string_view digits, int e, bool negative)
{
    QByteArray out;
    // No digits means zero, written without a sign even when negative is set.
    if (digits.empty())
        return QByteArray("0");
    if (negative)
        out.append('-');
    // With digits "12345": e = 2 gives "123,45", e = 5 gives "123450", e = -2 gives "0,012345",
    // and e = 15 gives "1,2345E15".
    if (e < -4 || e >= kCifre) {
        out.append(digits[0]);
        if (digits.size() > 1) {
            out.append(',');
            out.append(digits.data() + 1, qsizetype(digits.size() - 1));
        }
        out.append('E');
        out.append(QByteArray::number(e));
    } else if (e >= 0) {
        const size_t whole = size_t(e) + 1;
        if (digits.size() <= whole) {
            out.append(digits.data(), qsizetype(digits.size()));
            out.append(qsizetype(whole - digits.size()), '0');
        } else {
            out.append(digits.data(), qsizetype(whole));
            out.append(',');
            out.append(digits.data() + whole, qsizetype(digits.size() - whole));
        }
    } else {
        out.append("0,");
        out.append(qsizetype(-e - 1), '0');
        out.append(digits.data(), qsizetype(digits.size()));
    }
    return out;
}

void togliZeriFinali(std::string &digits)
{
    // disponiGenerale expects no trailing zeros; an all-zero string becomes empty, which it writes
    // as "0".
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

// Exact text of a scaled integer (0 to 4 decimals): all digits, "," before the decimals, no
// trailing zeros.
void aggiungiNumericoEsatto(QByteArray &out, std::int64_t value, int decimals)
{
    const bool negative = value < 0;
    const std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    // The digits, with zeros in front so that there is one before the decimals.
    char buf[32];
    // The eight bytes in front hold the leading zeros: at most four are needed, since decimals is
    // at most 4 and to_chars gives at least one digit.
    char *const digits = buf + 8;
    const auto res = std::to_chars(digits, buf + sizeof buf, mag);
    char *first = digits;
    qsizetype count = res.ptr - digits;
    // For -5 with 2 decimals the digits "5" become "005", whole is 1 and the text is "-0,05"; 1200
    // with 2 decimals gives "12" once both zero decimals are dropped.
    while (count <= decimals) {
        *--first = '0';
        ++count;
    }
    const qsizetype whole = count - decimals;
    qsizetype fraction = decimals;
    while (fraction > 0 && first[whole + fraction - 1] == '0')
        --fraction;
    if (negative && mag != 0)
        out.append('-');
    out.append(first, whole);
    if (fraction > 0) {
        out.append(',');
        out.append(first + whole, fraction);
    }
}

// General form of a scaled integer, rounded to 15 significant digits on its exact decimal
// digits (half away from zero), so no binary rounding creeps in.
QByteArray numericoGenerale(std::int64_t value, int decimals)
{
    const bool negative = value < 0;
    const std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    if (mag == 0)
        return QByteArray("0");
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, mag);
    std::string digits(buf, res.ptr);
    // e is the decimal exponent of the first digit: 123456 with 5 decimals has e = 0 and reads
    // "1,23456".
    int e = int(digits.size()) - 1 - decimals;
    if (digits.size() > size_t(kCifre)) {
        // Only the sixteenth digit is looked at; the sign is left aside until disponiGenerale, so
        // the rounding acts on the magnitude.
        const bool up = digits[kCifre] >= '5';
        digits.resize(kCifre);
        if (up) {
            int i = kCifre - 1;
            while (i >= 0 && digits[size_t(i)] == '9')
                digits[size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[size_t(i)];
            } else {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++e;
            }
        }
    }
    togliZeriFinali(digits);
    return disponiGenerale(digits, e, negative);
}

void aggiungiTestoNumerico(QByteArray &out, const db::Numeric &n)
{
    const int decimals = -n.scale;
    if (decimals <= 4)
        aggiungiNumericoEsatto(out, n.value, decimals < 0 ? 0 : decimals);
    else
        out.append(numericoGenerale(n.value, decimals));
}

bool colonnaDecimale(db::SqlType t)
{
    return t == db::SqlType::Numeric || t == db::SqlType::Float || t == db::SqlType::Double;
}

QByteArray nomeColonna(const db::Column &c)
{
    // Expressions have no column name in a table, so the name from the SELECT list is used in the
    // message.
    return c.name.isEmpty() ? c.alias : c.name;
}

[[noreturn]] void nonValido(const db::Column &c, const QByteArray &text)
{
    throw ValoreNonValido(QStringLiteral("Valore non valido per la colonna %1: '%2'")
                              .arg(db::decode(nomeColonna(c)), db::decode(text)));
}

// Steps shared by values and keys once the text is final: dates parsed, the rest as bytes.
db::Value valoreDa(const QByteArray &text, const db::Column &c)
{
    switch (c.type) {
    case db::SqlType::Date: {
        // A text with both date and time passes for a Date column, which keeps only the date; a
        // Time column likewise drops the date but rejects a date alone.
        const auto parsed = LeggiDataOra(text);
        if (!parsed || !parsed->data.isValid())
            nonValido(c, text);
        return parsed->data;
    }
    case db::SqlType::Time: {
        const auto parsed = LeggiDataOra(text);
        if (!parsed || !parsed->ora.isValid())
            nonValido(c, text);
        return parsed->ora;
    }
    case db::SqlType::Timestamp: {
        const auto parsed = LeggiDataOra(text);
        if (!parsed || !parsed->data.isValid())
            nonValido(c, text);
        // A timestamp given as a date alone gets midnight, and is built in UTC.
        return QDateTime(parsed->data, parsed->ora.isValid() ? parsed->ora : QTime(0, 0), Qt::UTC);
    }
    default:
        // Every other type goes on as the raw bytes, left for the database to convert.
        return text;
    }
}

QByteArray virgolaInPunto(QByteArray text, const db::Column &c)
{
    // Only the first comma becomes a point, and only for Numeric, Float and Double columns, so
    // "1,5" becomes "1.5" while a text column keeps its commas.
    if (colonnaDecimale(c.type)) {
        const qsizetype comma = text.indexOf(',');
        if (comma >= 0)
            text[comma] = '.';
    }
    return text;
}

// Reads 1..maxDigits digits at pos; -1 when there is none.
int leggiNumero(QByteArrayView s, qsizetype &pos, int maxDigits)
{
    int value = 0;
    int count = 0;
    while (pos < s.size() && count < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++count;
    }
    // With maxDigits 2, "123" reads 12 and then sees a third digit, so it fails rather than leave
    // "3" for the next field; pos stays advanced on failure, and no caller reads on from it.
    if (count == 0 || (pos < s.size() && s[pos] >= '0' && s[pos] <= '9'))
        return -1;  // none, or too many
    return value;
}

bool leggiCarattere(QByteArrayView s, qsizetype &pos, char ch)
{
    if (pos < s.size() && s[pos] == ch) {
        ++pos;
        return true;
    }
    return false;
}

void saltaSpazi(QByteArrayView s, qsizetype &pos)
{
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
}

// "d/M/yyyy" at pos; the year must have four digits.
std::optional<QDate> leggiData(QByteArrayView s, qsizetype &pos)
{
    const int d = leggiNumero(s, pos, 2);
    if (d < 0 || !leggiCarattere(s, pos, '/'))
        return std::nullopt;
    const int m = leggiNumero(s, pos, 2);
    if (m < 0 || !leggiCarattere(s, pos, '/'))
        return std::nullopt;
    const qsizetype yearStart = pos;
    const int y = leggiNumero(s, pos, 4);
    // Day and month may have one or two digits, the year exactly four; QDate::isValid rejects a
    // month above 12 or a day past the month's end.
    if (y < 0 || pos - yearStart != 4 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

// "h:n" or "h:n:s" at pos.
std::optional<QTime> leggiOra(QByteArrayView s, qsizetype &pos)
{
    const int h = leggiNumero(s, pos, 2);
    if (h < 0 || !leggiCarattere(s, pos, ':'))
        return std::nullopt;
    const int n = leggiNumero(s, pos, 2);
    if (n < 0)
        return std::nullopt;
    int sec = 0;
    // Seconds are optional and default to 0; a fraction of a second is left unread, so the end
    // check in LeggiDataOra rejects it.
    if (leggiCarattere(s, pos, ':')) {
        sec = leggiNumero(s, pos, 2);
        if (sec < 0)
            return std::nullopt;
    }
    if (!QTime::isValid(h, n, sec))
        return std::nullopt;
    return QTime(h, n, sec);
}

QString dueCifre(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

QString quattroCifre(int v)
{
    return QString::number(v).rightJustified(4, u'0');
}

} // namespace

QByteArray GeneraleDouble(double x)
{
    if (std::isnan(x))
        return QByteArray("NAN");
    if (std::isinf(x))
        return x < 0 ? QByteArray("-INF") : QByteArray("INF");
    // d.dddddddddddddde±x: fifteen correctly rounded significant digits and the exponent.
    char buf[40];
    // Precision 14 after the point gives 15 significant digits: 0.1 becomes
    // "1.00000000000000e-01", read as digits "1" with e = -1 and written "0,1"; zero, negative
    // zero included, ends with no digits and is written "0".
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, kCifre - 1);
    std::string_view s(buf, size_t(res.ptr - buf));
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    const size_t epos = s.find('e');
    std::string digits;
    for (char ch : s.substr(0, epos))
        if (ch != '.')
            digits.push_back(ch);
    int e = 0;
    std::string_view exp = s.substr(epos + 1);
    if (!exp.empty() && exp[0] == '+')
        exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), e);
    togliZeriFinali(digits);
    return disponiGenerale(digits, e, negative);
}

QByteArray TestoValore(const db::Value &v, const db::Column &c)
{
    if (const auto *testo = std::get_if<QByteArray>(&v))
        return *testo;
    QByteArray out;
    AggiungiTestoValore(out, v, c);
    return out;
}

void AggiungiTestoValore(QByteArray &out, const db::Value &v, const db::Column &c)
{
    std::visit(
        [&out, &c](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                char buf[24];
                const auto res = std::to_chars(buf, buf + sizeof buf, x);
                out.append(buf, res.ptr - buf);
            } else if constexpr (std::is_same_v<T, db::Numeric>) {
                aggiungiTestoNumerico(out, x);
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(GeneraleDouble(x));
            } else if constexpr (std::is_same_v<T, QDate>) {
                aggiungiTestoData(out, x);
            } else if constexpr (std::is_same_v<T, QTime>) {
                aggiungiTestoOra(out, x);
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                // A QDateTime follows the column: a Date or Time column shows only that part, any
                // other the date with the time unless it is midnight.
                if (c.type == db::SqlType::Date)
                    aggiungiTestoData(out, x.isValid() ? x.date() : QDate());
                else if (c.type == db::SqlType::Time)
                    aggiungiTestoOra(out, x.isValid() ? x.time() : QTime());
                else
                    aggiungiTestoDataOra(out, x);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                out.append(x);
            } else {
                // Each alternative of db::Value is handled above, so a new one fails this
                // assertion at compile time.
                static_assert(std::is_same_v<T, bool>);
                out.append(x ? "TRUE" : "FALSE");
            }
        },
        v);
}

db::Value ChiavePerDatabase(const QByteArray &campo, const db::Column &c)
{
    const QByteArray text = virgolaInPunto(campo, c);
    // An empty field gives an empty byte value, not NULL, and skips the date parsing, so an empty
    // key for a date column does not raise.
    if (text.isEmpty())
        return QByteArray("");
    return valoreDa(text, c);
}

std::optional<DataOra> LeggiDataOra(QByteArrayView testo)
{
    qsizetype pos = 0;
    // Spaces are allowed before and after; a date needs at least one space before a time, else the
    // end check fails, and spaces that run to the end mean a date with no time.
    saltaSpazi(testo, pos);
    DataOra out;
    const qsizetype start = pos;
    if (auto d = leggiData(testo, pos)) {
        out.data = *d;
        const qsizetype afterDate = pos;
        saltaSpazi(testo, pos);
        if (pos > afterDate && pos < testo.size()) {
            auto t = leggiOra(testo, pos);
            if (!t)
                return std::nullopt;
            out.ora = *t;
        }
    } else {
        // leggiData may have moved pos before failing, so the time is read from the start again.
        pos = start;
        auto t = leggiOra(testo, pos);
        if (!t)
            return std::nullopt;
        out.ora = *t;
    }
    saltaSpazi(testo, pos);
    if (pos != testo.size())
        return std::nullopt;
    return out;
}

std::optional<QDate> LeggiDataCampo(const QString &testo)
{
    QString t = testo.trimmed();
    // A blank field gives an invalid QDate, which tells it apart from a malformed one, which gives
    // nullopt.
    if (t.isEmpty())
        return QDate();
    // '.' and '-' are taken as separators as well; a time after the date makes the field invalid.
    t.replace(u'.', u'/').replace(u'-', u'/');
    const auto letta = LeggiDataOra(t.toLatin1());
    if (!letta || !letta->data.isValid() || letta->ora.isValid())
        return std::nullopt;
    return letta->data;
}

QString FormattaConteggio(qint64 n)
{
    const bool negative = n < 0;
    const quint64 mag = negative ? quint64(0) - quint64(n) : quint64(n);
    const QString digits = QString::number(mag);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative)
        out.append(u'-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A '.' goes before each group of three digits counted from the right: 1234567 gives
        // "1.234.567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.append(u'.');
        out.append(digits[i]);
    }
    return out;
}

QString FormattaData(const QDate &d)
{
    return QString::fromLatin1(testoData(d));
}

QString FormattaOra(const QTime &t)
{
    return QString::fromLatin1(testoOra(t));
}

QString FormattaDataSql(const QDate &d)
{
    if (!d.isValid())
        return QString();
    // Month first, unlike the day-first texts elsewhere here; an invalid date gives an empty
    // string.
    return dueCifre(d.month()) + u'/' + dueCifre(d.day()) + u'/' + quattroCifre(d.year());
}

QString TimbroSessione(const QDateTime &t)
{
    // The export stamp followed by three digits of milliseconds, seventeen digits in all.
    return TimbroExport(t) + QString::number(t.time().msec()).rightJustified(3, u'0');
}

QString TimbroExport(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    // Fourteen digits from year to second with no separators, so stamps of four-digit years sort
    // as texts in time order.
    return quattroCifre(d.year()) + dueCifre(d.month()) + dueCifre(d.day()) + dueCifre(h.hour())
        + dueCifre(h.minute()) + dueCifre(h.second());
}

} // namespace valuetext
