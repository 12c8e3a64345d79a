// spediz esporta-speed: the export of a SpeedLogistik send as the desk runs it, without the
// upload, the mail and the status update: query, check of the configuration, export, the five
// paths on standard output, and the session emptied.
#include "cli/comandi.h"
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "spedizioni/sessioneddt.h"
#include "speed/invio/filtrospedizspeed.h"
#include "speed/invio/inviaspedizspeed.h"
#include "speed/invio/spedizionespeed.h"

namespace cli {

const char *const UsoEsportaSpeed =
    "spediz esporta-speed [--dal gg/mm/aaaa] [--al gg/mm/aaaa] [--linea L] [--status 0..6]\n"
    "  Seleziona i DDT del trasportatore SPEDIZ_TRASPORTATORE come l'interrogazione della\n"
    "  scrivania (date comprese, linea, status 0 Tutto, 1 Solo blank, 2 Blank e respinto,\n"
    "  3 Inviato, 4 Respinto, 5 Accettato, 6 Etichettato; predefinito 1), ne scrive il set di\n"
    "  file in SPEDIZ_DIR_STO_FILE/aaaa/mm e stampa i cinque percorsi. Come la scrivania non\n"
    "  esporta con gli status 0, 5 e 6. Esito 3 quando nessun DDT corrisponde.\n";

int EsportaSpeed(const TArgomenti &letti)
{
    const TFiltroRiga scelta = LeggiFiltroRiga(letti);
    TInterazioneRiga utente(false);
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;
    // Refused before the query: an export stamps the documents it writes.
    if (!sessioneddt::StatusSpedibile(scelta.status, utente))
        return EsitoErrore;
    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already

    auto *filtro = new TFiltroSpedizDDTSpeed(sessione.Proprietario(), sessione.DataModule());
    TChiusuraSessione chiusura(*filtro);
    Interroga(*filtro, scelta, avanzamento);

    TSpedizioneSpeed spedizione(sessione.Proprietario(), sessione.DataModule(), utente, avanzamento);
    if (const auto stop = spedizione.Controlla(*filtro))
        return *stop == TSpedizioneSpeed::TEsito::NessunDDT ? EsitoNienteDaFare : EsitoErrore;
    if (!spedizione.Esporta(*filtro))
        return EsitoErrore;
    avanzamento.Nascondi();
    for (const QString &percorso : spedizione.Invio().SetFile().Files())
        StampaRiga(percorso);
    return EsitoOk;
}

} // namespace cli
