#include "speed/spedizionespeed.h"

#include "db/database.h"
#include "db/valuetext.h"
#include "session/avanzamento.h"
#include "session/interazione.h"
#include "session/parametrimodulo.h"
#include "session/sessioneddt.h"
#include "session/tabxform.h"
#include "speed/filtrospedizspeed.h"
#include "speed/ftpspeed.h"
#include "speed/inviaspedizspeed.h"
#include "speed/mailspeed.h"

#include <memory>

namespace {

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

} // namespace

TSpedizioneSpeed::TSpedizioneSpeed(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                   TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule),
      m_invio(nullptr),
      m_utente(utente),
      m_avanzamento(avanzamento),
      m_finestra(finestra)
{
}

bool TSpedizioneSpeed::StatusSpedibile(int filtroStatus, TInterazioneUtente &utente, QWidget *finestra)
{
    if (filtroStatus == 0 || filtroStatus == 5 || filtroStatus == 6) {
        utente.Avviso(finestra, QStringLiteral("Spedizione non consentita con il filtro Status:\n"
                                               "- Tutto\n- Accettato\n- Etichettato"));
        return false;
    }
    return true;
}

std::optional<TSpedizioneSpeed::TEsito> TSpedizioneSpeed::Controlla(const TFiltroSpedizDDTSpeed &filtro)
{
    if (filtro.NumeroDDT == 0) {
        m_utente.Avviso(m_finestra, QStringLiteral("Nessun DDT individuato dall'interrogazione"));
        return TEsito::NessunDDT;
    }
    if (!StatusSpedibile(filtro.FiltroStatus, m_utente, m_finestra))
        return TEsito::Rifiutata;
    // Every step of the send uses the parameters as committed when it starts.
    GetTabXForm()->RileggiParametri();
    m_invio = new TInviaSpedizSpeed(this, DataModule());
    try {
        m_invio->VerificaConfigurazione();
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, QStringLiteral("Configurazione incompleta:\n") + e.Messaggio());
        return TEsito::Rifiutata;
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
        m_avanzamento.Nascondi();
        m_utente.Errore(m_finestra, QStringLiteral("Export file fallito:\n") + e.Messaggio());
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
            m_utente.Avviso(m_finestra, QStringLiteral("E' attiva l'opzione di caricamento FTP dei file ma il "
                                                       "collegamento FTP non è attivo"));
            return TEsito::Rifiutata;
        }
        caricamento = std::make_unique<TFTPSpeedSpedizDDT>(this, ftp, DataModule());
        posta.mail = std::make_unique<TSpeedMailSpedizDDT>(this, DataModule());
        try {
            posta.mail->VerificaConfigurazione();
        } catch (const EErrore &e) {
            m_utente.Avviso(m_finestra, QStringLiteral("Configurazione invio mail incompleta:\n") + e.Messaggio());
            return TEsito::Rifiutata;
        }
        try {
            posta.mail->Connetti();
        } catch (const EErrore &e) {
            m_utente.Avviso(m_finestra, QStringLiteral("Impossibile stabilire la connessione al server di posta:\n")
                                            + e.Messaggio());
            return TEsito::Rifiutata;
        }
    }

    if (!m_utente.Conferma(m_finestra, QStringLiteral("Avviare l'export di ")
                                           + valuetext::FormattaConteggio(filtro.NumeroDDT)
                                           + QStringLiteral(" DDT?")))
        return TEsito::NonConfermata;

    // The documents are this send's until their status is written: a second send of the same
    // documents, here or on another workstation, stops at this point instead of sending them
    // twice. Nothing is written before the claim.
    db::Transaction prenotazione;
    try {
        prenotazione.start(GetTabXForm()->IBDatabase1);
        sessioneddt::Prenota(filtro, ValoriStatusSpeed, filtro.FiltroStatus, filtro.NumeroDDT, prenotazione);
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, e.Messaggio());
        return TEsito::Rifiutata;
    }

    if (!Esporta(filtro))
        return TEsito::Fallita;
    if (conFtp) {
        m_avanzamento.SetMessaggio(QStringLiteral("Caricamento FTP"));
        try {
            caricamento->CaricaFileSpedizione(*m_invio);
        } catch (const EErrore &e) {
            m_avanzamento.Nascondi();
            m_utente.Errore(m_finestra, QStringLiteral("Caricamento FTP fallito:\n") + e.Messaggio());
            return TEsito::Fallita;
        }
    }

    // Marked as soon as the set is in place, before the mail: a send that dies or waits on the
    // mail server from here on must not send the same documents again next time.
    m_avanzamento.MostraAvanzamento(false);
    m_avanzamento.SetMessaggio(QStringLiteral("Aggiornamento status DDT"));
    try {
        filtro.AssegnaStatusDDT(StatusInviato, prenotazione);
        prenotazione.commit();
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Errore(m_finestra, QStringLiteral("Aggiornamento status DDT fallito:\n") + e.Messaggio()
                                        + QStringLiteral("\nIl file risulta comunque esportato"));
        return TEsito::Fallita;
    }

    if (conFtp) {
        m_avanzamento.SetMessaggio(QStringLiteral("Invio mail"));
        try {
            posta.mail->AllegaFileSpedizione(*m_invio);
            posta.mail->Invia();
        } catch (const EErrore &e) {
            // The set is on the server and the documents are marked: the notice is not worth
            // stopping for.
            m_avanzamento.Nascondi();
            m_utente.Avviso(m_finestra, QStringLiteral("Invio mail fallito:\n") + e.Messaggio());
        }
    }
    m_avanzamento.Nascondi();

    posta.Chiudi();
    if (DopoSpedizione)
        DopoSpedizione(*m_invio);
    m_utente.Informazione(m_finestra, QStringLiteral("Spedizione effettuata"));
    return TEsito::Spedita;
}
