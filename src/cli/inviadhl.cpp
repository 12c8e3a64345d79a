// spediz invia-dhl: the send to DHL as the DHL desk runs it on "&Spedisci"; the command line
// reads its options, makes the desk's query, prints the summary of the verification as the
// summary window lists it, and prints the path of the file sent.
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "dhl/filtrospedizdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "dhl/spedizionedhl.h"
#include "session/errore.h"
#include "spedizioni/sessioneddt.h"

namespace cli {

const char *const UsoInviaDHL =
    "spediz invia-dhl [--dal gg/mm/aaaa] [--al gg/mm/aaaa] [--linea L] [--status 0..6] [--si]\n"
    "                 [--elenco]\n"
    "  La spedizione a DHL come \"Spedisci\" della scrivania DHL: seleziona i DDT del trasportatore\n"
    "  DHL_TRASPORTATORE, controlla la configurazione, scrive e verifica il file DHL e ne stampa\n"
    "  le segnalazioni bloccanti o gli avvisi; poi, salvo DHL_FTP_DISABILITAINVIO = 1, carica il\n"
    "  file sul server FTP di DHL (wla/build, poi wla/work), lo archivia in Spedizioni/Inviati,\n"
    "  segna i DDT \"INVIATO_A_DHL\" e stampa il percorso del file. Le segnalazioni bloccanti\n"
    "  fermano la spedizione (esito 1, nulla inviato); la domanda iniziale, gli avvisi e la\n"
    "  conferma finale vogliono --si (senza, la risposta e' No e non si invia nulla).\n"
    "  Prima di inviare verifica sul server gli invii rimasti in sospeso (processo terminato,\n"
    "  risposta persa): un file in wla/work segna i suoi DDT, il resto viene rimosso.\n"
    "  Con --elenco stampa soltanto i DDT che la spedizione prenderebbe (ID, linea, numero,\n"
    "  data, cliente e, per un DDT trattenuto da un invio non concluso, quell'invio), senza\n"
    "  scrivere, prenotare ne' collegarsi; la colonna VERIFICA dice \"BLOCCATO:\" e le\n"
    "  segnalazioni bloccanti per un DDT che fermerebbe la spedizione.\n"
    "  Esito 3 quando nessun DDT corrisponde, 4 senza conferma; 130 quando e' interrotto con\n"
    "  SIGINT o SIGTERM.\n";

int InviaDHL(const TArgomenti &letti)
{
    const TFiltroRiga scelta = LeggiFiltroRiga(letti);
    TInterazioneRiga utente(letti.Ha(QStringLiteral("si")));
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;

    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already
    QObject *proprietario = sessione.Proprietario();
    auto *filtro = new TFiltroSpedizDDTDHL(proprietario, sessione.DataModule());
    if (letti.Ha(QStringLiteral("elenco"))) {
        // Each document judged as the verification judges it: the ones it would stop are marked.
        TInviaSpedizDHL verifica(nullptr, sessione.DataModule());
        return StampaElenco(*filtro, ValoriStatusDHL, scelta, utente,
                            [&](qint64 id) { return verifica.Bloccanti(*filtro, id); });
    }
    TChiusuraSessione chiusura(*filtro);
    Interroga(*filtro, scelta, avanzamento);

    TSpedizioneDHL spedizione(proprietario, sessione.DataModule(), utente, avanzamento);
    spedizione.DopoSpedizione = [](const TInviaSpedizDHL &invio) {
        if (!invio.FileSpedizione.isEmpty())  // none when the documents went with a settled send of another workstation
            StampaRiga(invio.FileSpedizione);
    };
    switch (spedizione.Esegui(*filtro)) {
    case TSpedizioneDHL::TEsito::Spedita:
        return EsitoOk;
    case TSpedizioneDHL::TEsito::NessunDDT:
        return EsitoNienteDaFare;
    case TSpedizioneDHL::TEsito::NonConfermata:
        StampaErrore(QStringLiteral("spediz invia-dhl: spedizione non confermata (--si per confermare)"));
        return EsitoNonConfermato;
    case TSpedizioneDHL::TEsito::Bloccata:
        StampaErrore(QStringLiteral("spediz invia-dhl: segnalazioni bloccanti, nessun file inviato"));
        return EsitoErrore;
    case TSpedizioneDHL::TEsito::Rifiutata:
    case TSpedizioneDHL::TEsito::Fallita:
        break;
    }
    return EsitoErrore;
}

} // namespace cli
