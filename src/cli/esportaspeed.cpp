// spediz esporta-speed: the export of a SpeedLogistik send as the desk runs it, without the
// upload, the mail and the status update: query, check of the configuration, export, the five
// paths on standard output, and the session emptied.
#include "cli/comandi.h"
#include "cli/comune.h"
#include "db/database.h"
#include "db/valuetext.h"
#include "session/errore.h"
#include "speed/filtrospedizspeed.h"
#include "speed/inviaspedizspeed.h"

namespace cli {

const char *const UsoEsportaSpeed =
    "spediz esporta-speed [--dal gg/mm/aaaa] [--al gg/mm/aaaa] [--linea L] [--status 0..6]\n"
    "  Seleziona i DDT del trasportatore SPEDIZ_TRASPORTATORE come l'interrogazione della\n"
    "  scrivania (date comprese, linea, status 0 Tutto, 1 Solo blank, 2 Blank e respinto,\n"
    "  3 Inviato, 4 Respinto, 5 Accettato, 6 Etichettato; predefinito 1), ne scrive il set di\n"
    "  file in SPEDIZ_DIR_STO_FILE/aaaa/mm e stampa i cinque percorsi. Come la scrivania non\n"
    "  esporta con gli status 0, 5 e 6. Esito 3 quando nessun DDT corrisponde.\n";

int EsportaSpeed(const QStringList &argomenti)
{
    QString errore;
    const auto letti = TArgomenti::Leggi(argomenti, OpzioniFiltro(), errore);
    if (!letti) {
        StampaErrore(QStringLiteral("spediz esporta-speed: ") + errore);
        return EsitoUso;
    }

    try {
        const TFiltroRiga scelta = LeggiFiltroRiga(*letti);
        // The desk sends nothing with these choices.
        if (scelta.status == 0 || scelta.status == 5 || scelta.status == 6)
            throw ESpediz(QStringLiteral("Spedizione non consentita con il filtro Status:\n- Tutto\n- Accettato\n- Etichettato"));

        TSessioneCli sessione(*letti);
        if (!sessione.Connessa())
            return EsitoErrore;  // the module's message is on stderr already

        TAvanzamentoConsole avanzamento;
        auto *filtro = new TFiltroSpedizDDTSpeed(sessione.Proprietario(), sessione.DataModule());
        filtro->DataInizio = scelta.dal;
        filtro->DataFine = scelta.al;
        filtro->Linea = scelta.linea;
        filtro->FiltroStatus = quint8(scelta.status);
        TChiusuraSessione chiusura(*filtro);

        avanzamento.SetMessaggio(QStringLiteral("Interrogazione in corso"));
        filtro->Interroga();
        if (filtro->NumeroDDT == 0) {
            avanzamento.Chiudi();
            StampaErrore(QStringLiteral("Nessun DDT individuato dall'interrogazione"));
            return EsitoNienteDaFare;
        }

        auto *invio = new TInviaSpedizSpeed(sessione.Proprietario(), sessione.DataModule());
        try {
            invio->VerificaConfigurazione();
        } catch (const ESpediz &e) {
            avanzamento.Chiudi();
            StampaErrore(QStringLiteral("Configurazione incompleta:\n") + e.Messaggio());
            return EsitoErrore;
        }

        avanzamento.SetMessaggio(QStringLiteral("Export in corso"));
        avanzamento.MostraAvanzamento(true);
        try {
            invio->Esporta(*filtro, avanzamento);
        } catch (const ESpediz &e) {
            avanzamento.Chiudi();
            StampaErrore(QStringLiteral("Export file fallito:\n") + e.Messaggio());
            return EsitoErrore;
        }
        avanzamento.Chiudi();
        for (const QString &percorso : invio->SetFile().Files())
            StampaRiga(percorso);
        return EsitoOk;
    } catch (const TErroreUso &e) {
        StampaErrore(QStringLiteral("spediz esporta-speed: ") + e.messaggio);
        return EsitoUso;
    } catch (const ESpediz &e) {
        StampaErrore(e.Messaggio());
        return EsitoErrore;
    } catch (const db::Error &e) {
        StampaErrore(e.Messaggio());
        return EsitoErrore;
    }
}

} // namespace cli
