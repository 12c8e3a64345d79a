// spediz elenca-carichi: the goods-receipt files waiting on the SpeedLogistik FTP account, one
// name a line, as the desk's "Ricezione" page lists them after connecting.
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "speed/collegamentoftpspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/carico/ftpspeedcaricomerce.h"

namespace cli {

const char *const UsoElencaCarichi =
    "spediz elenca-carichi\n"
    "  Si collega al server FTP di SpeedLogistik (SPEDIZ_FTP_*) e stampa i file di carico merce\n"
    "  in attesa nella cartella comunicazioni_carichi_merce, uno per riga. Esito 3 quando non ce\n"
    "  ne sono.\n";

int ElencaCarichi(const TArgomenti &letti)
{
    TInterazioneRiga utente(false);
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;
    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;

    // The status band's connection, then its list refresh.
    auto *ftp = new TFTPSpeed(sessione.Proprietario(), sessione.DataModule());
    if (!collegamentoftp::Attiva(*ftp, utente, avanzamento))
        return EsitoErrore;
    auto *carico = new TFTPSpeedCaricoMerce(sessione.Proprietario(), ftp, sessione.DataModule());
    const auto nomi = collegamentoftp::ElencaCarichi(*carico, utente, avanzamento);
    if (!nomi)
        return EsitoErrore;
    if (nomi->isEmpty()) {
        // Nothing waiting is nothing to do, as for elenca-set.
        StampaErrore(QStringLiteral("Nessun file di carico merce in attesa"));
        return EsitoNienteDaFare;
    }
    for (const QString &nome : *nomi)
        StampaRiga(nome);
    return EsitoOk;
}

} // namespace cli
