// spediz carica-merce: the goods receipt as "Carica merce" runs it on the desk, for one file of
// the receipt list (spediz elenca-carichi): the command connects as the status band does,
// prints what the analysis found, checks --fornitore as the confirmation dialog's "Ok" checks
// the typed code, and loads the file only with --si.
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "db/valuetext.h"
#include "speed/carico/caricamentomerce.h"
#include "speed/collegamentoftpspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/carico/ftpspeedcaricomerce.h"
#include "speed/carico/speedcaricomerce.h"

namespace cli {

// The usage text, in Italian like the command's messages; a command's row in the table reaches it
// through TComando::uso.
const char *const UsoCaricaMerce =
    "spediz carica-merce FILE --fornitore CODICE [--si] [--anche-se-caricato | --solo-storico]\n"
    "  Il carico merce come \"Carica merce\" della scrivania: si collega al server FTP di\n"
    "  SpeedLogistik, scarica FILE da comunicazioni_carichi_merce, controlla la configurazione e\n"
    "  stampa data, numero, totale righe e fornitore indicato dalla logistica; controlla che il\n"
    "  fornitore CODICE sia codificato. Con --si crea il DDT di carico con una riga per pezzo e\n"
    "  sposta il file negli storici (FTP e disco); senza --si si ferma dopo l'analisi e non\n"
    "  scrive nulla. Un documento con stessa linea, fornitore, numero e data gia' caricato\n"
    "  (l'analisi lo segnala) si carica di nuovo solo con --anche-se-caricato; con\n"
    "  --solo-storico il suo file va negli storici senza caricarlo (un carico interrotto dopo\n"
    "  la registrazione). Un carico dello stesso documento in corso su un'altra postazione\n"
    "  ferma questo senza scrivere nulla.\n"
    "  Esito 1 quando il carico e' rifiutato, fallisce o non si completa la storicizzazione;\n"
    "  4 senza --si, o quando il documento risulta gia' caricato senza una delle due opzioni.\n";

// Every check of the command line comes before TSessioneCli opens anything, so a usage error never
// connects to the database or to the FTP server.
int CaricaMerce(const TArgomenti &letti)
{
    const QString nomeFile = letti.Posizionale(0);
    // The syntax table cannot make an option required, so --fornitore is enforced here.
    if (!letti.Ha(QStringLiteral("fornitore")))
        throw TErroreUso{QStringLiteral("indicare il fornitore (--fornitore CODICE)")};
    const QString codiceFornitore = letti.Valore(QStringLiteral("fornitore"));
    // The two options answer the same question in opposite ways, so giving both is a usage error
    // rather than a choice of one.
    if (letti.Ha(QStringLiteral("anche-se-caricato")) && letti.Ha(QStringLiteral("solo-storico")))
        throw TErroreUso{QStringLiteral("--anche-se-caricato e --solo-storico si escludono")};
    // The only question of the receipt is what to do with a document already loaded.
    TInterazioneRiga utente(false);
    // The chosen answer is handed to the receipt's question about an already loaded document, and
    // OpzioneScelta names the option that chose it; with neither option the question gets the line
    // console's answer.
    if (letti.Ha(QStringLiteral("anche-se-caricato"))) {
        utente.RispostaScelta = TCaricamentoMerce::RispostaCaricaDiNuovo();
        utente.OpzioneScelta = QStringLiteral("--anche-se-caricato");
    } else if (letti.Ha(QStringLiteral("solo-storico"))) {
        utente.RispostaScelta = TCaricamentoMerce::RispostaSoloStorico();
        utente.OpzioneScelta = QStringLiteral("--solo-storico");
    }
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;
    // A bad or missing --utente raises TErroreUso; when the databases cannot be opened, the reason
    // is already on stderr and only the exit status is left to give.
    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;
    // The FTP engines created below belong to this owner, so they are destroyed before the data
    // module and the session they use.
    QObject *proprietario = sessione.Proprietario();

    // The status band's connection and receipt download.
    auto *ftp = new TFTPSpeed(proprietario, sessione.DataModule());
    // A failed connection ends the command before anything is downloaded.
    if (!collegamentoftp::Attiva(*ftp, utente, avanzamento))
        return EsitoErrore;
    auto *ftpCarico = new TFTPSpeedCaricoMerce(proprietario, ftp, sessione.DataModule());

    TCaricamentoMerce caricamento(proprietario, sessione.DataModule(), utente, avanzamento);
    bool soloAnalisi = false;
    bool fornitoreRifiutato = false;
    // Returning nothing cancels the load, and Esegui then reports Annullato. The two flags set
    // here are what the Annullato case reads to tell an analysis-only run or a refused supplier
    // apart from a declined reload.
    caricamento.SceltaFornitore = [&](TSpeedCaricoMerce &carico) -> std::optional<QString> {
        StampaRiga(QStringLiteral("Data documento: ") + valuetext::FormattaData(carico.DataDocumento));
        StampaRiga(QStringLiteral("N° documento: ") + carico.NumeroDocumento);
        StampaRiga(QStringLiteral("Totale righe: ") + valuetext::FormattaConteggio(carico.TotaleRighe));
        StampaRiga(QStringLiteral("Fornitore indicato dalla logistica: ") + carico.FornitoreLogistica);
        // An empty text means the supplier code is accepted; anything else is the reason for
        // refusing it.
        const QString rifiuto = TSpeedCaricoMerce::ControllaFornitore(sessione.Sessione(), codiceFornitore);
        if (!rifiuto.isEmpty()) {
            utente.Avviso(nullptr, rifiuto);
            fornitoreRifiutato = true;
            return std::nullopt;
        }
        StampaRiga(QStringLiteral("Fornitore da assegnare al documento: ") + codiceFornitore + QStringLiteral(" - ")
                   + TSpeedCaricoMerce::RagioneSocialeFornitore(sessione.Sessione(), codiceFornitore).value_or(QString()));
        // Without --si the load is asked at a terminal; otherwise the command stops here.
        if (!letti.Ha(QStringLiteral("si"))
            && !(IngressoDaTerminale() && utente.Conferma(nullptr, QStringLiteral("Caricare il documento?"),
                                                          TIconaDomanda::Domanda))) {
            // What the load with --si would then ask is said now, with the analysis.
            carico.CodiceFornitore = codiceFornitore;
            // The supplier is set first because the check for a document already loaded matches on
            // line, supplier, number and date.
            if (const auto serdoc = carico.DocumentoGiaCaricato())
                StampaRiga(QStringLiteral("Documento gia' caricato: ") + *serdoc
                           + QStringLiteral(" (con --si si carica di nuovo solo con --anche-se-caricato; "
                                            "--solo-storico sposta il file negli storici senza caricarlo)"));
            // With this flag the cancellation below is reported as "nothing written" (not
            // confirmed), not as an error.
            soloAnalisi = true;
            return std::nullopt;
        }
        return codiceFornitore;
    };
    // An IdDocumento of 0 means no document was written, so no line is printed; with
    // --solo-storico only the file is moved.
    caricamento.DopoCaricamento = [&] {
        if (caricamento.Carico()->IdDocumento != 0)
            StampaRiga(TCaricamentoMerce::RigaDocumentoCaricato(caricamento.Carico()->SerDoc));
    };

    // Storicizzato counts as success: the file went to the archives as --solo-storico asked.
    switch (caricamento.Esegui(ftpCarico, nomeFile)) {
    case TCaricamentoMerce::TEsito::Caricato:
    case TCaricamentoMerce::TEsito::Storicizzato:
        return EsitoOk;
    case TCaricamentoMerce::TEsito::Annullato:
        if (soloAnalisi) {
            StampaErrore(QStringLiteral("spediz carica-merce: nessun documento scritto (--si per caricare)"));
            return EsitoNonConfermato;
        }
        // The refusal was already printed through Avviso inside the callback.
        if (fornitoreRifiutato)
            return EsitoErrore;
        // The cancellation came from the already-loaded question, answered No because neither
        // option was given.
        StampaErrore(QStringLiteral("spediz carica-merce: documento gia' caricato, non caricato di nuovo "
                                    "(--anche-se-caricato per caricarlo lo stesso, --solo-storico per spostare "
                                    "il file negli storici senza caricarlo)"));
        return EsitoNonConfermato;
    // For these outcomes the module has already told the user why, and they fall through to the
    // error status below.
    case TCaricamentoMerce::TEsito::NessunFile:
    case TCaricamentoMerce::TEsito::Rifiutato:
    case TCaricamentoMerce::TEsito::Fallito:
    case TCaricamentoMerce::TEsito::NonStoricizzato:
        break;
    }
    return EsitoErrore;
}

} // namespace cli
