#pragma once
// The trace of what the module says to the partners' servers and does in the database: three
// logging categories, off unless asked for, by `spediz --traccia` or, for the windows, by the
// environment (QT_LOGGING_RULES="spediz.*.debug=true"). The trace goes to standard error through
// Qt's message handler. It never holds a password: the FTP and mail dialogue has every password
// and every AUTH exchange blanked, the database steps name statements, never their values.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(tracciaFtp)   // "spediz.ftp": the FTP dialogue
Q_DECLARE_LOGGING_CATEGORY(tracciaSmtp)  // "spediz.smtp": the mail dialogue
Q_DECLARE_LOGGING_CATEGORY(tracciaDb)    // "spediz.db": transactions and statements

namespace traccia {

// Turns the three categories on for this process.
void Attiva();

} // namespace traccia
