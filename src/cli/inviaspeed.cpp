// spediz invia-speed: the send to SpeedLogistik as the desk runs it on "&Spedisci"; the command
// line reads its options, makes the desk's query, connects to the FTP account the way the
// status band does when the upload is on, and prints the files of the set.
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "session/errore.h"
#include "spedizioni/sessioneddt.h"
#include "speed/collegamentoftpspeed.h"
#include "speed/invio/filtrospedizspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/invio/inviaspedizspeed.h"
#include "speed/invio/spedizionespeed.h"

namespace cli {

const char *const UsoInviaSpeed =
    "spediz invia-speed [--dal gg/mm/aaaa] [--al gg/mm/aaaa] [--linea L] [--status 0..6] [--si]\n"
    "                   [--elenco]\n"
    "  La spedizione a SpeedLogistik come \"Spedisci\" della scrivania: seleziona i DDT come\n"
    "  esporta-speed, controlla la configurazione e, con SPEDIZ_UTILIZZO_FTP = 1, si collega al\n"
    "  server FTP e al server di posta; poi esporta il set di file, lo carica sul server FTP,\n"
    "  manda la mail con i cinque file allegati e segna i DDT \"INVIATO\". La conferma\n"
    "  dell'export si da' con --si (senza, la risposta e' No e non si invia nulla).\n"
    "  Con --elenco stampa soltanto i DDT che la spedizione prenderebbe (ID, linea, numero,\n"
    "  data, cliente e, per un DDT trattenuto da un invio non concluso, quell'invio), senza\n"
    "  scrivere, prenotare ne' collegarsi.\n"
    "  Prima di inviare verifica sul server gli invii rimasti in sospeso (processo terminato,\n"
    "  risposta persa): un set consegnato segna i suoi DDT, uno incompleto viene rimosso.\n"
    "  Esito 3 quando nessun DDT corrisponde, 4 senza conferma; 130 quando e' interrotto con\n"
    "  SIGINT (Ctrl+C) o SIGTERM: il comando si ferma al primo punto sicuro, tiene quanto gia'\n"
    "  confermato e annulla il resto; un secondo segnale lo termina subito.\n";

int InviaSpeed(const TArgomenti &letti)
{
    const TFiltroRiga scelta = LeggiFiltroRiga(letti);
    TInterazioneRiga utente(letti.Ha(QStringLiteral("si")));
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;

    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already
    QObject *proprietario = sessione.Proprietario();
    auto *filtro = new TFiltroSpedizDDTSpeed(proprietario, sessione.DataModule());
    if (letti.Ha(QStringLiteral("elenco")))
        return StampaElenco(*filtro, ValoriStatusSpeed, scelta, utente);
    TChiusuraSessione chiusura(*filtro);
    Interroga(*filtro, scelta, avanzamento);

    TSpedizioneSpeed spedizione(proprietario, sessione.DataModule(), utente, avanzamento);
    // The connection that the desk's status band opens, made when the send needs it.
    auto *ftp = new TFTPSpeed(proprietario, sessione.DataModule());
    spedizione.ConnessioneFTP = [&]() {
        if (!collegamentoftp::Attiva(*ftp, utente, avanzamento))
            spedizione.MotivoConnessioneFTP = utente.UltimoMessaggio;
        return ftp;
    };
    spedizione.DopoSpedizione = [](const TInviaSpedizSpeed &invio) {
        for (const QString &percorso : invio.SetFile().Files())
            StampaRiga(percorso);
    };
    switch (spedizione.Esegui(*filtro)) {
    case TSpedizioneSpeed::TEsito::Spedita:
        return EsitoOk;
    case TSpedizioneSpeed::TEsito::NessunDDT:
        return EsitoNienteDaFare;
    case TSpedizioneSpeed::TEsito::NonConfermata:
        StampaErrore(QStringLiteral("spediz invia-speed: spedizione non confermata (--si per confermare)"));
        return EsitoNonConfermato;
    case TSpedizioneSpeed::TEsito::Rifiutata:
    case TSpedizioneSpeed::TEsito::Fallita:
        break;
    }
    return EsitoErrore;
}

} // namespace cli
