// spediz invia-speed: the whole send to SpeedLogistik as the desk runs it on "&Spedisci", with
// the desk's messages: query, configuration checks, (with SPEDIZ_UTILIZZO_FTP "1") the FTP
// connection and the mail checks, the confirmation, the export, the upload, the mail (a failed
// mail is only a warning), then the status "INVIATO".
#include "cli/comandiftp.h"
#include "session/parametrimodulo.h"
#include "cli/comune.h"
#include "db/database.h"
#include "db/valuetext.h"
#include "session/errore.h"
#include "session/tabxform.h"
#include "speed/filtrospedizspeed.h"
#include "speed/ftpspeed.h"
#include "speed/inviaspedizspeed.h"
#include "speed/mailspeed.h"

namespace cli {

const char *const UsoInviaSpeed =
    "spediz invia-speed [--dal gg/mm/aaaa] [--al gg/mm/aaaa] [--linea L] [--status 0..6] [--si]\n"
    "  La spedizione a SpeedLogistik come \"Spedisci\" della scrivania: seleziona i DDT come\n"
    "  esporta-speed, controlla la configurazione e, con SPEDIZ_UTILIZZO_FTP = 1, si collega al\n"
    "  server FTP e al server di posta; poi esporta il set di file, lo carica sul server FTP,\n"
    "  manda la mail con i cinque file allegati e segna i DDT \"INVIATO\". La conferma\n"
    "  dell'export si da' con --si (senza, la risposta e' No e non si invia nulla).\n"
    "  Esito 3 quando nessun DDT corrisponde.\n";

namespace {

// Closes the mail connection at the end of the send, whatever happened.
class TChiusuraMail {
public:
    ~TChiusuraMail()
    {
        if (mail)
            mail->Disconnetti();
    }
    TSpeedMailSpedizDDT *mail = nullptr;
};

int invia(const TArgomenti &letti, TAvanzamentoConsole &avanzamento)
{
    TInterazioneUtente &utente = InterazioneUtente();

    // The desk's reading of its filter controls, with its warnings.
    TFiltroRiga scelta;
    try {
        scelta = LeggiFiltroRiga(letti);
    } catch (const ESpediz &e) {
        utente.Avviso(nullptr, e.Messaggio());
        return EsitoErrore;
    }
    const int status = scelta.status;

    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already
    QObject *proprietario = sessione.Proprietario();
    TDataModuleSpediz *dataModule = sessione.DataModule();

    auto *filtro = new TFiltroSpedizDDTSpeed(proprietario, dataModule);
    filtro->DataInizio = scelta.dal;
    filtro->DataFine = scelta.al;
    filtro->Linea = scelta.linea;
    filtro->FiltroStatus = quint8(status);
    TChiusuraSessione chiusura(*filtro);

    avanzamento.SetMessaggio(QStringLiteral("Interrogazione in corso"));
    try {
        filtro->Interroga();
    } catch (const ESpediz &e) {
        avanzamento.Chiudi();
        utente.Errore(nullptr, e.Messaggio());
        return EsitoErrore;
    }
    avanzamento.Chiudi();

    if (filtro->NumeroDDT == 0) {
        utente.Avviso(nullptr, QStringLiteral("Nessun DDT individuato dall'interrogazione"));
        return EsitoNienteDaFare;
    }
    if (status == 0 || status == 5 || status == 6) {
        utente.Avviso(nullptr, QStringLiteral("Spedizione non consentita con il filtro Status:\n"
                                              "- Tutto\n- Accettato\n- Etichettato"));
        return EsitoErrore;
    }

    auto *invio = new TInviaSpedizSpeed(proprietario, dataModule);
    try {
        invio->VerificaConfigurazione();
    } catch (const ESpediz &e) {
        utente.Avviso(nullptr, QStringLiteral("Configurazione incompleta:\n") + e.Messaggio());
        return EsitoErrore;
    }

    const bool usaFtp = sessione.Sessione().ValoreTabX(parametri::SPEDIZ_UTILIZZO_FTP) == QStringLiteral("1");
    TFTPSpeedSpedizDDT *caricamento = nullptr;
    TChiusuraMail chiusuraMail;
    if (usaFtp) {
        // The connection that the desk's status band opens.
        auto *ftp = new TFTPSpeed(proprietario, dataModule);
        try {
            ftp->VerificaConfigurazione();
            try {
                avanzamento.SetMessaggio(QStringLiteral("Connessione FTP"));
                ftp->Connetti();
                avanzamento.Chiudi();
            } catch (const ESpediz &e) {
                avanzamento.Chiudi();
                utente.Errore(nullptr, QStringLiteral("Impossibile stabilire la connsessione FTP:\n") + e.Messaggio());
            }
        } catch (const ESpediz &e) {
            utente.Avviso(nullptr, QStringLiteral("Impossibile stabilire la connessione FTP:\n") + e.Messaggio());
        }
        if (!ftp->Connesso()) {
            utente.Avviso(nullptr, QStringLiteral("E' attiva l'opzione di caricamento FTP dei file ma il "
                                                  "collegamento FTP non è attivo"));
            return EsitoErrore;
        }

        caricamento = new TFTPSpeedSpedizDDT(proprietario, ftp, dataModule);
        chiusuraMail.mail = new TSpeedMailSpedizDDT(proprietario, dataModule);
        try {
            chiusuraMail.mail->VerificaConfigurazione();
        } catch (const ESpediz &e) {
            utente.Avviso(nullptr, QStringLiteral("Configurazione invio mail incompleta:\n") + e.Messaggio());
            return EsitoErrore;
        }
        try {
            chiusuraMail.mail->Connetti();
        } catch (const ESpediz &e) {
            utente.Avviso(nullptr,
                          QStringLiteral("Impossibile stabilire la connessione al server di posta:\n") + e.Messaggio());
            return EsitoErrore;
        }
    }

    if (!utente.Conferma(nullptr, QStringLiteral("Avviare l'export di %1 DDT?")
                                      .arg(valuetext::FormattaConteggio(filtro->NumeroDDT)))) {
        StampaErrore(QStringLiteral("spediz invia-speed: spedizione non confermata (--si per confermare)"));
        return EsitoErrore;
    }

    avanzamento.SetMessaggio(QStringLiteral("Export in corso"));
    avanzamento.MostraAvanzamento(true);
    try {
        invio->Esporta(*filtro, avanzamento);
    } catch (const ESpediz &e) {
        avanzamento.Chiudi();
        utente.Errore(nullptr, QStringLiteral("Export file fallito:\n") + e.Messaggio());
        return EsitoErrore;
    }
    avanzamento.Chiudi();

    if (usaFtp) {
        avanzamento.SetMessaggio(QStringLiteral("Caricamento FTP"));
        try {
            caricamento->CaricaFileSpedizione(*invio);
        } catch (const ESpediz &e) {
            avanzamento.Chiudi();
            utente.Errore(nullptr, QStringLiteral("Caricamento FTP fallito:\n") + e.Messaggio());
            return EsitoErrore;
        }
        avanzamento.SetMessaggio(QStringLiteral("Invio mail"));
        try {
            chiusuraMail.mail->AllegaFileSpedizione(*invio);
            chiusuraMail.mail->Invia();
        } catch (const ESpediz &e) {
            // The set is on the server: the send goes on without the notice.
            avanzamento.Chiudi();
            utente.Avviso(nullptr, QStringLiteral("Invio mail fallito:\n") + e.Messaggio());
        }
        avanzamento.Chiudi();
    }

    avanzamento.SetMessaggio(QStringLiteral("Aggiornamento status DDT"));
    try {
        filtro->AssegnaStatusDDT(3);
    } catch (const ESpediz &e) {
        avanzamento.Chiudi();
        utente.Errore(nullptr, QStringLiteral("Aggiornamento status DDT fallito:\n") + e.Messaggio()
                                   + QStringLiteral("\nIl file risulta comunque esportato"));
        return EsitoErrore;
    }
    avanzamento.Chiudi();

    for (const QString &percorso : invio->SetFile().Files())
        StampaRiga(percorso);
    utente.Informazione(nullptr, QStringLiteral("Spedizione effettuata"));
    return EsitoOk;
}

} // namespace

int InviaSpeed(const QStringList &argomenti)
{
    QString errore;
    const auto letti = TArgomenti::Leggi(argomenti, OpzioniFiltro() << TArgomenti::TOpzione{QStringLiteral("si"), false},
                                         errore);
    if (!letti) {
        StampaErrore(QStringLiteral("spediz invia-speed: ") + errore);
        return EsitoUso;
    }

    TInterazioneRiga interazione(letti->Ha(QStringLiteral("si")));
    TInterazioneTemporanea usa(interazione);
    TAvanzamentoConsole avanzamento;
    try {
        return invia(*letti, avanzamento);
    } catch (const TErroreUso &e) {
        avanzamento.Chiudi();
        StampaErrore(QStringLiteral("spediz invia-speed: ") + e.messaggio);
        return EsitoUso;
    } catch (const ESpediz &e) {
        avanzamento.Chiudi();
        StampaErrore(e.Messaggio());
        return EsitoErrore;
    } catch (const db::Error &e) {
        avanzamento.Chiudi();
        StampaErrore(e.Messaggio());
        return EsitoErrore;
    }
}

} // namespace cli
