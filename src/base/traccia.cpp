/*
 * Defines the three categories with debug off by default; the filter rule in Attiva turns debug on
 * for all three.
 */
#include "base/traccia.h"

Q_LOGGING_CATEGORY(tracciaFtp, "spediz.ftp", QtInfoMsg)
Q_LOGGING_CATEGORY(tracciaSmtp, "spediz.smtp", QtInfoMsg)
Q_LOGGING_CATEGORY(tracciaDb, "spediz.db", QtInfoMsg)

namespace traccia {

void Attiva()
{
    QLoggingCategory::setFilterRules(QStringLiteral("spediz.*.debug=true"));
}

} // namespace traccia
