/*
 * Runs the three FTP steps a caller triggers: connecting, settling sends left in progress, and
 * listing the waiting receipt files. Each step turns an EErrore into a message through the
 * interaction interface and hides the progress display on every way out. Attiva has to leave the
 * connection open before the other two steps run, because they work on the TFTPSpeed client.
 */
#include "speed/collegamentoftpspeed.h"
#include "speed/invio/mailspeed.h"

#include "base/errore.h"
#include "session/avanzamento.h"
#include "session/interazione.h"
#include "spedizioni/inviiincorso.h"
#include "spedizioni/sessioneddt.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/invio/corrierespeed.h"
#include "speed/carico/ftpspeedcaricomerce.h"
#include "session/tabxform.h"

namespace collegamentoftp {

bool Attiva(TFTPSpeed &ftp, TInterazioneUtente &utente, TAvanzamento &avanzamento, QWidget *finestra)
{
    // Drops any open connection first, so the connection made below uses the parameters read next
    // and not those of an earlier session.
    if (ftp.Connesso())
        ftp.Disconnetti();
    // The session refreshes its parameters before LeggiParametri copies them into the FTP object;
    // in the other order the object would keep the old values.
    ftp.GetTabXForm()->RileggiParametri();
    ftp.LeggiParametri();
    try {
        ftp.VerificaConfigurazione();
    } catch (const EErrore &e) {
        // The progress display has not been shown yet, so a configuration problem needs only the
        // warning and no Nascondi.
        utente.Avviso(finestra, QStringLiteral("Impossibile stabilire la connessione FTP:\n") + e.Messaggio());
        return false;
    }
    avanzamento.SetMessaggio(QStringLiteral("Connessione FTP"));
    avanzamento.Mostra();
    try {
        ftp.Connetti();
    } catch (const EErrore &e) {
        // The progress display is hidden before the error dialog opens, so it is not left showing
        // behind or over the message.
        avanzamento.Nascondi();
        // "connsessione": the system's own wording, spelling included.
        utente.Errore(finestra, QStringLiteral("Impossibile stabilire la connsessione FTP:\n") + e.Messaggio());
        return false;
    }
    avanzamento.Nascondi();
    return true;
}

void SistemaInviiSospesi(TFTPSpeed &ftp, TInterazioneUtente &utente, QWidget *finestra)
{
    const inviiincorso::TSistemazione sistemazione = inviiincorso::SistemaSospesi(
        ftp.GetTabXForm()->IBDatabase1, ValoriStatusSpeed, &ftp.ClientFTP(), registro::Chi(*ftp.GetTabXForm()), utente,
        finestra);
    // The notices that the sends found delivered never sent go now.
    if (const QStringList mancati = AvvisiConsegneSistemate(ftp, sistemazione); !mancati.isEmpty())
        utente.Avviso(finestra, mancati.join(u'\n'));
}

std::optional<QStringList> ElencaCarichi(TFTPSpeedCaricoMerce &carico, TInterazioneUtente &utente,
                                         TAvanzamento &avanzamento, QWidget *finestra)
{
    avanzamento.SetMessaggio(QStringLiteral("Ricerca files"));
    avanzamento.Mostra();
    QStringList nomi;
    try {
        // ElencoFile fills nomi; when it throws, nothing is returned and no partial list escapes.
        carico.ElencoFile(nomi);
    } catch (const EErrore &e) {
        avanzamento.Nascondi();
        utente.Errore(finestra, QStringLiteral("Impossibile caricare i files:\n") + e.Messaggio());
        return std::nullopt;
    }
    avanzamento.Nascondi();
    return nomi;
}

} // namespace collegamentoftp
