#pragma once
// The fields of the DDT exchange file set: escaping of a value text, the split of a line into
// fields, the value a field gives a column, and the stamp of a set. They belong to the value
// texts (namespace valuetext), of which they are the part that only the set speaks; the value
// text of a database value itself (TestoValore) and the display formats stay in db/valuetext.h.
// Everything here works on bytes (QByteArray) and never converts the code page.
#include "db/valuetext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace valuetext {

// ---- Writing ------------------------------------------------------------------------------

// Escaping of a value text, equal to four replace-all passes in this order:
// CR LF -> "||||", LF -> "||||", CR -> "||||", ";" -> "^^^^".
// Texts that already hold "||||" or "^^^^" are left as they are.
QByteArray CodificaValoreCSV(const QByteArray &testo);
// The same, appended to `out`.
void AggiungiCodificaValoreCSV(QByteArray &out, QByteArrayView testo);

// "yyyy_mm_dd_hh_nn_ss": the stamp of an exchange file set.
QString TimbroSet(const QDateTime &t);

// ---- Reading ------------------------------------------------------------------------------

// The reverse of CodificaValoreCSV: every "||||" -> CR LF, then every "^^^^" -> ";".
QByteArray DecodificaValore(const QByteArray &testo);

// Field n (1..255) of a delimited line: the text between the (n-1)-th and the n-th separator;
// the last field runs to the end of the line; a field beyond the last one, or n outside
// 1..255, is empty. No quoting, no trimming.
QByteArray EstraiCampo(const QByteArray &riga, int n, char separatore = ';');
// The same field as EstraiCampo, as a view into the line (valid while the line is), in one pass
// over the line and without a copy.
QByteArrayView VistaCampo(QByteArrayView riga, int n, char separatore = ';');

// The parameter value for a field written into a column of a target table:
//   1. DecodificaValore;
//   2. NUMERIC, DECIMAL, FLOAT, DOUBLE: the first "," becomes "." (only the first);
//   3. empty -> NULL;
//   4. DATE -> QDate, TIME -> QTime, TIMESTAMP -> QDateTime (see LeggiDataOra); BLOB and every
//      other column -> the bytes, which the database converts to the column's type.
// A DATE column also takes "date time" (the time is dropped), a TIME column "date time" (the
// date is dropped), a TIMESTAMP column a date alone (midnight). Anything else in a date or
// time column throws ValoreNonValido("Valore non valido per la colonna X: 'text'").
// A QDateTime carries the fields as written, in UTC so that no daylight-saving rule can move
// or invalidate them; read it back with date() and time().
db::Value ValorePerDatabase(const QByteArray &campo, const db::Column &c);

} // namespace valuetext
