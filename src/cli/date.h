#pragma once
// The dates and the filter of the command line: --dal, --al, --linea and --status, read as the
// desk reads its controls.
#include "cli/argomenti.h"
#include "spedizioni/sessioneddt.h"

#include <QDate>
#include <QList>
#include <QString>

namespace cli {

// The desk's filter as the send commands take it: --dal, --al, --linea, --status.
struct TFiltroRiga {
    QDate dal;  // null: no bound
    QDate al;
    QString linea;
    TSceltaStatus status = TSceltaStatus::SoloBlank;
};
QList<TOpzione> OpzioniFiltro();
// Reads the filter options as the desk reads its controls. A --status outside 0..6, a date or a
// period the desk refuses raise TErroreUso, the last two with the desk's message. A year of two
// digits is read as the date fields read it: below 50 in this century, from 50 in the last.
TFiltroRiga LeggiFiltroRiga(const TArgomenti &argomenti);
// "gg/mm/aaaa", or "gg/mm/aa" with the year of the date fields; TErroreUso "<messaggio>: <testo>"
// when it is no date.
QDate LeggiData(const QString &testo, const QString &messaggio);
// --dal and --al into `dal` and `al` (left as they are when not given), with the desk's messages.
void LeggiPeriodo(const TArgomenti &argomenti, QDate &dal, QDate &al);

} // namespace cli
