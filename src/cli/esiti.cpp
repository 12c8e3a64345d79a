#include "cli/esiti.h"

namespace cli {

QString UsoEsiti()
{
    return QStringLiteral(
        "Esito (uguale per ogni comando):\n"
        "  0    fatto\n"
        "  1    non riuscito o rifiutato (il messaggio e' sullo standard error)\n"
        "  2    riga di comando errata (opzione, valore, data)\n"
        "  3    niente da fare (nessun DDT, nessun set in attesa, nessun documento nel file)\n"
        "  4    non confermato (una domanda ha avuto risposta No: senza --si, o dall'utente)\n"
        "  130  interrotto con SIGINT (Ctrl+C) o SIGTERM\n");
}

} // namespace cli
