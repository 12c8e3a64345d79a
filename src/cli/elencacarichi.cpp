// spediz elenca-carichi: the goods-receipt files waiting on the SpeedLogistik FTP account, one
// name a line, as the desk's "Ricezione" page lists them after connecting.
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "db/database.h"
#include "session/errore.h"
#include "speed/ftpspeed.h"
#include "speed/ftpspeedcaricomerce.h"

namespace cli {

const char *const UsoElencaCarichi =
    "spediz elenca-carichi\n"
    "  Si collega al server FTP di SpeedLogistik (SPEDIZ_FTP_*) e stampa i file di carico merce\n"
    "  in attesa nella cartella comunicazioni_carichi_merce, uno per riga.\n";

int ElencaCarichi(const QStringList &argomenti)
{
    QString errore;
    const auto letti = TArgomenti::Leggi(argomenti, {}, errore);
    if (!letti) {
        StampaErrore(QStringLiteral("spediz elenca-carichi: ") + errore);
        return EsitoUso;
    }
    TInterazioneRiga interazione(false);
    TInterazioneTemporanea usa(interazione);
    try {
        TSessioneCli sessione(*letti);
        if (!sessione.Connessa())
            return EsitoErrore;

        // The status band's connection, then its list refresh.
        auto *ftp = new TFTPSpeed(sessione.Proprietario(), sessione.DataModule());
        try {
            ftp->VerificaConfigurazione();
        } catch (const ESpediz &e) {
            interazione.Avviso(nullptr, QStringLiteral("Impossibile stabilire la connessione FTP:\n") + e.Messaggio());
            return EsitoErrore;
        }
        try {
            ftp->Connetti();
        } catch (const ESpediz &e) {
            interazione.Errore(nullptr, QStringLiteral("Impossibile stabilire la connsessione FTP:\n") + e.Messaggio());
            return EsitoErrore;
        }
        auto *carico = new TFTPSpeedCaricoMerce(sessione.Proprietario(), ftp, sessione.DataModule());
        QStringList nomi;
        try {
            carico->ElencoFile(nomi);
        } catch (const ESpediz &e) {
            interazione.Errore(nullptr, QStringLiteral("Impossibile caricare i files:\n") + e.Messaggio());
            return EsitoErrore;
        }
        for (const QString &nome : nomi)
            StampaRiga(nome);
        return EsitoOk;
    } catch (const TErroreUso &e) {
        StampaErrore(QStringLiteral("spediz elenca-carichi: ") + e.messaggio);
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
