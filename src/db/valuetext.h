#pragma once
// Value texts of database values and the module's fixed formats, for the files, the grids and
// the messages alike; the fields of the DDT exchange file set (escaping, the split of a line, the
// set's stamp) are in scambioddt/campisetspediz.h.
//
// The files carry database values as 8-bit text: numbers with "," before the
// decimals, dates "dd/MM/yyyy", times "hh:nn:ss" (nn = minutes), texts and blobs byte for byte.
// Everything here works on bytes (QByteArray) and never converts the code page.
#include "base/errore.h"
#include "db/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <stdexcept>

namespace valuetext {

// ---- Writing: database value -> text ----------------------------------------------------

// The text of one value as the files hold it (not yet escaped):
//   NULL -> empty; integers -> decimal digits with "-";
//   NUMERIC/DECIMAL with 1..4 decimals -> exact, "," separator, no trailing zeros ("12,5", "3");
//   more decimals, FLOAT, DOUBLE -> general form with 15 significant digits (GeneraleDouble);
//   DATE "dd/MM/yyyy"; TIME "hh:nn:ss"; TIMESTAMP date + " " + time, or the date alone at
//   00:00:00 (milliseconds never shown); CHAR, VARCHAR, BLOB -> the bytes unchanged;
//   BOOLEAN -> "TRUE" / "FALSE" (the database reads them back).
// The variant decides the form; the column only narrows a QDateTime delivered for a DATE or
// TIME column to its date or time.
QByteArray TestoValore(const db::Value &v, const db::Column &c);
// The same text appended to `out`: a file of many values reuses one buffer.
void AggiungiTestoValore(QByteArray &out, const db::Value &v, const db::Column &c);

// General form of a double with 15 significant digits, "," before the decimals, no trailing
// zeros. Fixed notation while the decimal exponent e of the first digit satisfies
// -4 <= e < 15 (0,0001 and 123456789012345); otherwise mantissa + "E" + exponent with no plus
// sign and no leading zeros ("1,5E-20", "1E15", "4,42615029219009E-5"). NaN and infinities
// give "NAN", "INF", "-INF".
QByteArray GeneraleDouble(double x);

// ---- Reading: text -> value to bind -----------------------------------------------------

// A text that cannot become a value of its DATE, TIME or TIMESTAMP column.
// what() is the UTF-8 form of Messaggio().
class ValoreNonValido : public EErrore
{
public:
    using EErrore::EErrore;
};

// The parameter value for a key of a lookup, used as it stands: NUMERIC, DECIMAL, FLOAT, DOUBLE
// take the first "," as "." (only the first); DATE -> QDate, TIME -> QTime, TIMESTAMP ->
// QDateTime (see LeggiDataOra); BLOB and every other column -> the bytes, which the database
// converts to the column's type; an empty key is an empty text, never NULL. A DATE column also
// takes "date time" (the time is dropped), a TIME column "date time" (the date is dropped), a
// TIMESTAMP column a date alone (midnight). Anything else in a date or time column throws
// ValoreNonValido("Valore non valido per la colonna X: 'text'"). A QDateTime carries the fields
// as written, in UTC so that no daylight-saving rule can move or invalidate them.
// The fields of the exchange file set read the same way (scambioddt/campisetspediz.h).
db::Value ChiavePerDatabase(const QByteArray &campo, const db::Column &c);

// A date and/or a time read with the module's formats: "d/M/yyyy", "h:n", "h:n:s" or
// "d/M/yyyy h:n[:s]" (one or two digits for day, month, hours, minutes, seconds; four for the
// year; blanks around the text and between date and time allowed). A part that is absent
// is null. nullopt when the text has none of these forms or names no real date or time.
struct DataOra {
    QDate data;
    QTime ora;
};
std::optional<DataOra> LeggiDataOra(QByteArrayView testo);

// The text of a date field: "d/M/yyyy", with "." or "-" written for "/" as well ("1.12.2026",
// "1-12-2026"); blanks around it allowed. An empty text is a null date; nullopt when the text is
// no real date (a time, a two-digit year, anything else): never another date.
std::optional<QDate> LeggiDataCampo(const QString &testo);

// ---- The module's fixed formats --------------------------------------------------------

// Counts in messages, "###,###,##0" with "." between thousands: 1234567 -> "1.234.567".
QString FormattaConteggio(qint64 n);

// "dd/MM/yyyy" (the short date; also the day-first text of DATA_EXPORT).
QString FormattaData(const QDate &d);
// "hh:nn:ss" on the 24-hour clock.
QString FormattaOra(const QTime &t);
// "mm/dd/yyyy", month first, as the SQL date literals of the module want it.
QString FormattaDataSql(const QDate &d);

// Stamps; in the system's notation "mm" of a date is the month, "nn" the minutes, "zzz" the
// milliseconds.
// "yyyymmddhhnnsszzz": 17 digits, the selection session and the DHL file name.
QString TimbroSessione(const QDateTime &t);
// "yyyymmddhhnnss": 14 digits, the export identifier.
QString TimbroExport(const QDateTime &t);

} // namespace valuetext
