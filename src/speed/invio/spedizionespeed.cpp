#include "speed/invio/spedizionespeed.h"

#include "db/database.h"
#include "base/interruzione.h"
#include "db/valuetext.h"
#include "session/avanzamento.h"
#include "session/interazione.h"
#include "spedizioni/inviiincorso.h"
#include "session/parametrimodulo.h"
#include "spedizioni/sessioneddt.h"
#include "session/tabxform.h"
#include "speed/invio/filtrospedizspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/invio/inviaspedizspeed.h"
#include "speed/invio/mailspeed.h"

#include <memory>

namespace {

// A send stopped after its set was delivered still sends its notice: the set is the partner's
// now, and the notice is what tells the partner so. The stop waits for it, as it waits for the
// clean-up of a send that was not delivered. Returns what to add to the user's message.
QString avvisoInviato(TSpeedMailSpedizDDT &mail, const TInviaSpedizSpeed &invio, TTabXForm &sessione, const QString &idInvio)
{
    interruzione::TSospensione sospensione;
    try {
        mail.AllegaFileSpedizione(invio);
        mail.Invia();
        return {};
    } catch (const EErrore &e) {
        const QString messaggio = QStringLiteral("Invio mail fallito:\n") + e.Messaggio();
        return u'\n' + messaggio + registro::AggiungiNota(sessione, idInvio, messaggio);
    }
}

// Says goodbye to the mail server however the send ends; a failed goodbye changes nothing.
struct TChiusuraPosta {
    std::unique_ptr<TSpeedMailSpedizDDT> mail;
    ~TChiusuraPosta() { Chiudi(); }
    void Chiudi()
    {
        if (!mail)
            return;
        try {
            mail->Disconnetti();
        } catch (const EErrore &) {
        }
        mail.reset();
    }
};

// After a failure or a stop during the upload the account connects anew, so that the server
// shows whether the set arrived.
net::FtpClient &riconnetti(TFTPSpeedSpedizDDT &caricamento)
{
    TFTPSpeed &ftp = caricamento.Ftp();
    ftp.Disconnetti();
    ftp.Connetti();
    return ftp.ClientFTP();
}

} // namespace

TSpedizioneSpeed::TSpedizioneSpeed(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                   TAvanzamento &avanzamento, QWidget *finestra)
    : TSpedizioneCorriere(owner, dataModule, utente, avanzamento, finestra),
      m_invio(nullptr)
{
}

std::optional<TSpedizioneSpeed::TEsito> TSpedizioneSpeed::Controlla(const TFiltroSpedizDDTSpeed &filtro)
{
    if (filtro.NumeroDDT == 0) {
        m_utente.Avviso(m_finestra, sessioneddt::MsgNessunDDT);
        return TEsito::NessunDDT;
    }
    if (!sessioneddt::StatusSpedibile(filtro.FiltroStatus, m_utente, m_finestra))
        return TEsito::Rifiutata;
    // Every step of the send uses the parameters as committed when it starts.
    GetTabXForm()->RileggiParametri();
    m_voce = registro::TVoce{};
    m_voce.tipo = registro::TTipo::InvioSpeed;
    m_voce.sessione = filtro.TimbroSessione();
    m_invio = new TInviaSpedizSpeed(this, DataModule());
    try {
        m_invio->VerificaConfigurazione();
    } catch (const EErrore &e) {
        return Rifiutata<TEsito>(QStringLiteral("Configurazione incompleta:\n") + e.Messaggio());
    }
    return std::nullopt;
}

bool TSpedizioneSpeed::Esporta(const TFiltroSpedizDDTSpeed &filtro)
{
    m_avanzamento.SetMessaggio(QStringLiteral("Export in corso"));
    m_avanzamento.MostraAvanzamento(true);
    m_avanzamento.Mostra();
    try {
        m_invio->Esporta(filtro, m_avanzamento);
    } catch (const EErrore &e) {
        const QString messaggio = QStringLiteral("Export file fallito:\n") + e.Messaggio();
        MostraErrore(messaggio + Registra(registro::TEsito::Fallito, messaggio));
        return false;
    }
    return true;
}

TSpedizioneSpeed::TEsito TSpedizioneSpeed::Esegui(TFiltroSpedizDDTSpeed &filtro)
{
    if (const auto stop = Controlla(filtro))
        return *stop;

    const bool conFtp = GetTabXForm()->ValoreTabX(parametri::SPEDIZ_UTILIZZO_FTP) == QLatin1String("1");
    std::unique_ptr<TFTPSpeedSpedizDDT> caricamento;
    TChiusuraPosta posta;
    if (conFtp) {
        TFTPSpeed *ftp = ConnessioneFTP ? ConnessioneFTP() : nullptr;
        if (!ftp || !ftp->Connesso()) {
            const QString messaggio = QStringLiteral("E' attiva l'opzione di caricamento FTP dei file ma il "
                                                     "collegamento FTP non è attivo");
            m_avanzamento.Nascondi();
            if (MotivoConnessioneFTP.isEmpty()) {
                m_utente.Avviso(m_finestra, messaggio + Registra(registro::TEsito::Fallito, messaggio));
                return TEsito::Rifiutata;
            }
            const QString registrazione = Registra(registro::TEsito::Fallito, MotivoConnessioneFTP + u'\n' + messaggio);
            if (!registrazione.trimmed().isEmpty())
                m_utente.Avviso(m_finestra, registrazione.trimmed());
            return TEsito::Rifiutata;
        }
        caricamento = std::make_unique<TFTPSpeedSpedizDDT>(this, ftp, DataModule());
        posta.mail = std::make_unique<TSpeedMailSpedizDDT>(this, DataModule());
        try {
            posta.mail->VerificaConfigurazione();
        } catch (const EErrore &e) {
            return Rifiutata<TEsito>(QStringLiteral("Configurazione invio mail incompleta:\n") + e.Messaggio());
        }
        try {
            posta.mail->Connetti();
        } catch (const EErrore &e) {
            return Rifiutata<TEsito>(QStringLiteral("Impossibile stabilire la connessione al server di posta:\n")
                                     + e.Messaggio());
        }
    }

    // A send left in progress by a process that is gone is settled before anything else, from
    // what the server shows; documents found delivered leave the query.
    db::Database &database = GetTabXForm()->IBDatabase1;
    const inviiincorso::TSistemazione sistemazione = inviiincorso::SistemaSospesi(
        database, ValoriStatusSpeed, conFtp ? &caricamento->Ftp().ClientFTP() : nullptr, registro::Chi(*GetTabXForm()),
        m_utente, m_finestra);
    // The notices that those sends never sent go now.
    if (conFtp && !sistemazione.timbriConsegnati.isEmpty()) {
        m_avanzamento.SetMessaggio(QStringLiteral("Invio mail"));
        const QStringList mancati = AvvisiConsegneSistemate(*this, sistemazione);
        if (!mancati.isEmpty()) {
            m_avanzamento.Nascondi();
            m_utente.Avviso(m_finestra, mancati.join(u'\n'));
        }
    }
    if (sistemazione.consegnati > 0) {
        try {
            filtro.Interroga();
        } catch (const EErrore &e) {
            m_utente.Errore(m_finestra, e.Messaggio());
            return TEsito::Rifiutata;
        }
        if (filtro.NumeroDDT == 0) {
            m_utente.Avviso(m_finestra, sessioneddt::MsgNessunDDT);
            return TEsito::NessunDDT;
        }
    }

    if (!m_utente.Conferma(m_finestra, QStringLiteral("Avviare l'export di ")
                                           + valuetext::FormattaConteggio(filtro.NumeroDDT)
                                           + QStringLiteral(" DDT?")))
        return TEsito::NonConfermata;

    // The documents are this send's, recorded and committed, until their status is written or
    // nothing of the send is left on the server: a second send of them, here or on another
    // workstation, now or after a crash, stops at this point instead of sending them twice.
    inviiincorso::TInvioRegistrato invio(database, ValoriStatusSpeed, registro::Chi(*GetTabXForm()));
    const int numeroDDT = filtro.NumeroDDT; // the documents claimed: all of the query's
    try {
        invio.Prenota(filtro, filtro.FiltroStatus, filtro.NumeroDDT);
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, e.Messaggio() + Registra(registro::TEsito::Fallito, e.Messaggio()));
        return TEsito::Rifiutata;
    }
    m_voce.invio = invio.Id();
    m_invio->IdInvio = invio.Id();

    try {
        if (!Esporta(filtro)) {
            invio.Rilascia();
            return TEsito::Fallita;
        }
        bool segnati = false;
        if (conFtp) {
            m_avanzamento.SetMessaggio(QStringLiteral("Caricamento FTP"));
            try {
                const TSetSpediz &set = m_invio->SetFile();
                const QList<inviiincorso::TFileServer> nomi = caricamento->NomiServer(set, invio.Id());
                invio.RegistraFile(TimbroDaNomeTestate(set.FileTestate), nomi);
                m_voce.timbro = invio.Timbro();
                for (const inviiincorso::TFileServer &f : nomi)
                    m_voce.file << f.definitivo;
                caricamento->Carica(set, nomi, [&] { invio.InRinomina(); }, [&] { invio.InConsegna(); });
            } catch (const EErrore &e) {
                // The server decides, through a connection of its own: the testate file in place
                // means the set arrived (a lost reply); anything else of it is removed.
                const inviiincorso::TDopoGuasto dopo =
                    invio.VerificaDopoGuasto([&]() -> net::FtpClient & { return riconnetti(*caricamento); });
                if (!dopo.consegnato) {
                    return Fallita<TEsito>(QStringLiteral("Caricamento FTP fallito:\n") + e.Messaggio()
                                           + QStringLiteral("\n") + dopo.riga);
                }
                segnati = true;
            }
        }

        // Marked as soon as the set is in place, before the mail: a send that dies or waits on
        // the mail server from here on must not send the same documents again next time.
        if (!segnati) {
            m_avanzamento.MostraAvanzamento(false);
            m_avanzamento.SetMessaggio(QStringLiteral("Aggiornamento status DDT"));
            try {
                invio.SegnaInviato();
            } catch (const EErrore &e) {
                return StatusNonAggiornato<TEsito>(e.Messaggio(), QStringLiteral("Il file risulta comunque esportato"));
            }
        }
    } catch (const EInterruzione &) {
        // A stop settles the send as a failure does before it ends the command.
        m_avanzamento.Nascondi();
        const inviiincorso::TDopoGuasto dopo =
            invio.DopoInterruzione([&]() -> net::FtpClient & { return riconnetti(*caricamento); });
        QString nota;
        if (!dopo.consegnato)
            nota = Registra(registro::TEsito::Interrotto, EInterruzione::Messaggio() + (dopo.riga.isEmpty() ? QString() : u'\n' + dopo.riga));
        else if (conFtp)
            nota = avvisoInviato(*posta.mail, *m_invio, *GetTabXForm(), m_voce.invio);
        if (!dopo.riga.isEmpty() || !nota.isEmpty())
            m_utente.Avviso(m_finestra, (dopo.riga + nota).trimmed());
        throw;
    }

    if (conFtp) {
        m_avanzamento.SetMessaggio(QStringLiteral("Invio mail"));
        try {
            posta.mail->AllegaFileSpedizione(*m_invio);
            posta.mail->Invia();
        } catch (const EErrore &e) {
            // The set is on the server and the documents are marked: the notice is not worth
            // stopping for.
            // The record of the delivered send says so too.
            m_avanzamento.Nascondi();
            const QString messaggio = QStringLiteral("Invio mail fallito:\n") + e.Messaggio();
            m_utente.Avviso(m_finestra, messaggio + registro::AggiungiNota(*GetTabXForm(), m_voce.invio, messaggio));
        }
    }
    m_avanzamento.Nascondi();

    posta.Chiudi();
    if (DopoSpedizione)
        DopoSpedizione(*m_invio);
    m_utente.Informazione(m_finestra, SpedizioneEffettuata(numeroDDT, TimbroDaNomeTestate(m_invio->SetFile().FileTestate)));
    return TEsito::Spedita;
}
