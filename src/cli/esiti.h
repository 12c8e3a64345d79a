#pragma once
// The exit statuses of `spediz`: one meaning each, for every command, and their table in the help.
#include <QString>

namespace cli {

// Exit status of a command: one meaning each, for every command.
enum TEsito {
    EsitoOk = 0,
    EsitoErrore = 1,          // the operation failed or was refused; the message is on stderr
    EsitoUso = 2,             // wrong command line (an option, a value, a date)
    EsitoNienteDaFare = 3,    // nothing to do: no document, no set waiting
    EsitoNonConfermato = 4,   // a question was answered No (without --si, or by the user)
    EsitoInterrotto = 130,    // stopped by SIGINT or SIGTERM (128 + SIGINT, as shells report it)
};
// The table of the exit statuses, as the help prints it.
QString UsoEsiti();

} // namespace cli
