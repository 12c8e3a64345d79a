// spediz diagnosi: the check of the whole set-up of a workstation, one line a step, each saying
// what is wrong and how to mend it. Nothing is written to the journal or the databases.
#include "cli/comandi.h"
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "dhl/ftpdhl.h"
#include "scambioddt/ftpsetspediz.h"
#include "session/diagnosi.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"
#include "speed/ftpspeedcaricomerce.h"

#include <QDir>
#include <QFileInfo>

namespace cli {

const char *const UsoDiagnosi =
    "spediz diagnosi --utente N\n"
    "  Verifica, in ordine, l'installazione della postazione e stampa una riga per controllo:\n"
    "  OK, o ERRORE con cosa non va e come rimediare:\n"
    "  - la cartella del programma principale e il database utenti;\n"
    "  - il database della ditta dell'utente e le tabelle del modulo;\n"
    "  - il file chiave (presente, leggibile solo dal proprietario, apre le password);\n"
    "  - gli account FTP configurati (SpeedLogistik e DHL): collegamento, accesso,\n"
    "    sottocartella, cartelle usate dal modulo, e un file di prova scritto con un nome\n"
    "    temporaneo, rinominato e cancellato (nient'altro viene toccato);\n"
    "  - il server di posta: collegamento, TLS quando richiesto, accesso (nessuna mail inviata);\n"
    "  - le cartelle di archivio: presenti e scrivibili.\n"
    "  Non scrive nel registro. Esito 0 quando tutto e' in ordine, 1 quando qualcosa non lo e'.\n";

namespace {

// Prints one check as an OK or ERRORE line and folds its outcome into tuttoOk. A single failure
// anywhere therefore makes the final status EsitoErrore.
void stampa(const diagnosi::TControllo &c, bool &tuttoOk)
{
    tuttoOk = tuttoOk && c.ok;
    // Both prefixes are eight characters wide, so the item names line up. The remedy is added only
    // to a failed check that has one.
    QString riga = (c.ok ? QStringLiteral("OK      ") : QStringLiteral("ERRORE  ")) + c.voce + QStringLiteral(": ") + c.esito;
    if (!c.ok && !c.rimedio.isEmpty())
        riga += QStringLiteral(". Rimedio: ") + c.rimedio;
    // Newlines in the outcome or the remedy become spaces, so each check stays on one output line.
    StampaRiga(riga.replace(u'\n', u' '));
}

// Runs the checks in order. Each installation step returns at its first failure, because the
// checks after it use the session those steps build.
int controlli(const TArgomenti &letti)
{
    // A missing --utente is a usage error, thrown before any check line is printed.
    if (!letti.Ha(QStringLiteral("utente")))
        throw TErroreUso{QStringLiteral("manca --utente N")};
    TInterazioneRiga utente(false);
    TInterazioneTemporanea usa(utente);
    bool tuttoOk = true;

    // The installation: the host's folder and its user database.
    const QString installazione = QStringLiteral("Installazione");
    const QString cartella = QDir::toNativeSeparators(TTabXForm::CartellaHost());
    // Without the host folder there is no user database to look for, so the run ends here with a
    // single ERRORE line.
    if (!QFileInfo(TTabXForm::CartellaHost()).isDir()) {
        stampa({false, installazione, QStringLiteral("la cartella del programma principale %1 non esiste").arg(cartella),
                QStringLiteral("Indicare in SPEDIZ_CARTELLA_HOST la cartella del programma principale")},
               tuttoOk);
        return EsitoErrore;
    }
    try {
        // A TErroreUso from this check is printed as an ERRORE line instead of propagating as a
        // usage error.
        VerificaDatabaseUtenti();
    } catch (const TErroreUso &e) {
        stampa({false, installazione, e.messaggio, {}}, tuttoOk);
        return EsitoErrore;
    }
    std::unique_ptr<TSessioneCli> sessione;
    try {
        sessione = std::make_unique<TSessioneCli>(letti);
    } catch (const TErroreUso &) {
        // A TErroreUso from the session is rethrown as is, so a bad command line stays a usage
        // error. Any other exception becomes an ERRORE line about the user.
        throw;
    } catch (const std::exception &e) {
        stampa({false, installazione, QStringLiteral("utente %1 non letto dal database utenti: %2")
                                          .arg(letti.Valore(QStringLiteral("utente")), QString::fromLocal8Bit(e.what())),
                QStringLiteral("Verificare il numero utente e il database utenti di %1").arg(cartella)},
               tuttoOk);
        return EsitoErrore;
    }
    // The session can exist while the user database is closed. The message points back to the
    // reason already printed while opening it.
    if (!sessione->Sessione().DatabaseUtentiAperto()) {
        stampa({false, installazione, QStringLiteral("database utenti di %1 non aperto (il motivo e' sopra)").arg(cartella),
                QStringLiteral("Verificare il file user%1user.fdb e il server Firebird").arg(QDir::separator())},
               tuttoOk);
        return EsitoErrore;
    }
    // Reached only after the folder, the user database and the user have all been read. This one
    // OK line sums up all three.
    stampa({true, installazione,
            QStringLiteral("%1, database utenti aperto, utente %2 (%3)")
                .arg(cartella, letti.Valore(QStringLiteral("utente")), sessione->Sessione().GetNomeUser()),
            {}},
           tuttoOk);
    // This is the last early return. From here on every check is printed, even after a failed one,
    // and each one reads through tabx.
    if (!sessione->Connessa()) {
        stampa({false, QStringLiteral("Database della ditta"),
                QStringLiteral("non aperto per l'utente %1 (il motivo e' sopra)").arg(letti.Valore(QStringLiteral("utente"))),
                QStringLiteral("Verificare l'archivio dell'utente (percorso locale, o server e alias in dati.ini) e che "
                               "il server Firebird sia raggiungibile")},
               tuttoOk);
        return EsitoErrore;
    }
    TTabXForm &tabx = sessione->Sessione();
    stampa(diagnosi::DatabaseDitta(tabx), tuttoOk);
    stampa(diagnosi::IndiciScrivania(tabx), tuttoOk);
    stampa(diagnosi::FileChiave(tabx), tuttoOk);
    // Both FTP accounts go through the same check. Each gets its label, its five parameters
    // (server, user, password, subfolder, passive mode) and the folders its modules use.
    stampa(diagnosi::AccountFTP(tabx, {QStringLiteral("SpeedLogistik"),
                                       {parametri::SPEDIZ_FTP_SERVER, parametri::SPEDIZ_FTP_USER,
                                        parametri::SPEDIZ_FTP_PASSWORD, parametri::SPEDIZ_FTP_SUBDIR,
                                        parametri::SPEDIZ_FTP_PASSIVO},
                                       {TFTPSpeedSpedizDDT::Cartella, TFTPSpeedCaricoMerce::Cartella}}),
           tuttoOk);
    stampa(diagnosi::AccountFTP(tabx, {QStringLiteral("DHL"),
                                       {parametri::DHL_FTP_SERVER, parametri::DHL_FTP_USER, parametri::DHL_FTP_PASSWORD,
                                        parametri::DHL_FTP_SUBDIR, parametri::DHL_FTP_PASSIVO},
                                       {TFTPDHL::CartellaBuild, TFTPDHL::CartellaWork}}),
           tuttoOk);
    stampa(diagnosi::ServerPosta(tabx), tuttoOk);
    // The archive check gives one result per folder, and each result is printed on its own line.
    for (const diagnosi::TControllo &c : diagnosi::CartelleArchivio(tabx))
        stampa(c, tuttoOk);
    // Returns 0 only when every printed line was OK.
    return tuttoOk ? EsitoOk : EsitoErrore;
}

} // namespace

// Adds a closing message when any check failed and passes the status through. A usage error thrown
// by controlli leaves without this message.
int Diagnosi(const TArgomenti &letti)
{
    const int esito = controlli(letti);
    if (esito == EsitoErrore)
        StampaErrore(QStringLiteral("spediz diagnosi: qualche controllo non è riuscito (righe ERRORE)"));
    return esito;
}

} // namespace cli
