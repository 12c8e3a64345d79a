// spediz proponi-set: the oldest DDT exchange file set waiting on the SpeedLogistik FTP account,
// fetched as "Proponi acquisizione" of the import window fetches it: downloaded into the storage
// folder's year and month, moved into the server's history, its five paths printed.
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "import/segnalazioni.h"

#include <functional>

namespace cli {

const char *const UsoProponiSet =
    "spediz proponi-set\n"
    "  Si collega al server FTP di SpeedLogistik (SPEDIZ_FTP_*), scarica il set di file DDT in\n"
    "  attesa piu' vecchio in SPEDIZ_DIR_STO_FILE/aaaa/mm, lo sposta nello storico del server e\n"
    "  stampa i cinque percorsi, da dare poi a spediz importa. Esito 3 quando non ci sono set\n"
    "  in attesa.\n";

namespace {

// The exchange account connected and searched, as "Verifica presenza files" does, for `fa`;
// the exit status of a failed connection otherwise.
int conSetInAttesa(const TArgomenti &letti, const std::function<int(TSegnalazioni &)> &fa)
{
    TInterazioneRiga utente(false);
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;
    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;
    auto *segnalazioni = new TSegnalazioni(sessione.Proprietario(), sessione.DataModule(), utente, avanzamento);
    if (!segnalazioni->ConnettiOSegnala())
        return EsitoErrore;
    return fa(*segnalazioni);
}

} // namespace

int ProponiSet(const TArgomenti &letti)
{
    return conSetInAttesa(letti, [](TSegnalazioni &segnalazioni) {
        const std::optional<TSetSpediz> set = segnalazioni.Proponi();
        if (!set)
            return segnalazioni.NumeroSet == 0 ? EsitoNienteDaFare : EsitoErrore;
        for (const QString &percorso : set->Files())
            StampaRiga(percorso);
        return EsitoOk;
    });
}

const char *const UsoElencaSet =
    "spediz elenca-set\n"
    "  Si collega al server FTP di SpeedLogistik (SPEDIZ_FTP_*) e stampa il timbro\n"
    "  (aaaa_mm_gg_hh_nn_ss) di ogni set di file DDT in attesa, dal piu' vecchio, senza\n"
    "  scaricarli ne' spostarli. Esito 3 quando non ci sono set in attesa.\n";

int ElencaSet(const TArgomenti &letti)
{
    return conSetInAttesa(letti, [](TSegnalazioni &segnalazioni) {
        for (const QString &timbro : segnalazioni.Timbri)
            StampaRiga(timbro);
        return segnalazioni.Timbri.isEmpty() ? EsitoNienteDaFare : EsitoOk;
    });
}

} // namespace cli
