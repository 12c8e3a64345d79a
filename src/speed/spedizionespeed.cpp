/*
 * Drives a SpeedLogistik send through the steps of TSpedizioneCorriere. Esegui runs Controlla,
 * then Collega, which prepares the FTP upload and the mail server when SPEDIZ_UTILIZZO_FTP is 1,
 * and then Consegna. The other overrides supply the Speed-specific parts of the send:
 * confirmation, export, server names, upload, notices and the closing mail. They read the state
 * Esegui set up: the exporter m_invio, m_filtro, m_caricamento and m_posta. The last two stay null
 * when FTP is off, and that is how the upload and mail steps know to do nothing.
 */
#include "speed/spedizionespeed.h"

#include "base/interruzione.h"
#include "db/valuetext.h"
#include "session/avanzamento.h"
#include "session/interazione.h"
#include "session/inviiincorso.h"
#include "session/parametrimodulo.h"
#include "session/sessioneddt.h"
#include "session/tabxform.h"
#include "speed/filtrospedizspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/inviaspedizspeed.h"
#include "speed/mailspeed.h"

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
        // The text starts with a line break so that it can be appended to the user's message,
        // followed by the journal note's own text.
        return u'\n' + messaggio + registro::AggiungiNota(sessione, idInvio, messaggio);
    }
}

} // namespace

TSpedizioneSpeed::TSpedizioneSpeed(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                   TAvanzamento &avanzamento, QWidget *finestra)
    : TSpedizioneCorriere(owner, dataModule, utente, avanzamento, finestra),
      m_invio(nullptr)
{
}

TSpedizioneSpeed::~TSpedizioneSpeed()
{
    // A mail connection still open when the object goes is closed here.
    ChiudiPosta();
}

std::optional<TSpedizioneSpeed::TEsito> TSpedizioneSpeed::Controlla(const TFiltroSpedizDDTSpeed &filtro)
{
    // Inizia may end the send early with an outcome of its own, converted to TEsito.
    if (const std::optional<TFine> fine = Inizia(filtro, registro::TTipo::InvioSpeed))
        return Esito<TEsito>(*fine);
    // A new exporter for each check that passes, taking its snapshot of the parameters now.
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
    // The upload and the mail server are this send's alone.
    struct TFineInvio {
        TSpedizioneSpeed &s;
        // Runs on every return from Esegui and when an exception leaves it, so the next send
        // starts with no mail server, upload or filter left over.
        ~TFineInvio()
        {
            s.ChiudiPosta();
            s.m_caricamento.reset();
            s.m_filtro = nullptr;
        }
    } fineInvio{*this};
    // Set before Controlla so that PreparaFile can reach the filter later on.
    m_filtro = &filtro;
    if (const auto stop = Controlla(filtro))
        return *stop;
    if (const auto stop = Collega())
        return *stop;
    // Consegna runs only when both Controlla and Collega let the send go on.
    return Esito<TEsito>(Consegna(filtro));
}

std::optional<TSpedizioneSpeed::TEsito> TSpedizioneSpeed::Collega()
{
    // Only the exact value "1" turns the upload on; with anything else m_caricamento and m_posta
    // stay null.
    if (GetTabXForm()->ValoreTabX(parametri::SPEDIZ_UTILIZZO_FTP) != QLatin1String("1"))
        return std::nullopt;
    TFTPSpeed *ftp = ConnessioneFTP ? ConnessioneFTP() : nullptr;
    if (!ftp || !ftp->Connesso()) {
        const QString messaggio = QStringLiteral("E' attiva l'opzione di caricamento FTP dei file ma il "
                                                 "collegamento FTP non è attivo");
        m_avanzamento.Nascondi();
        // Without a reason from the FTP connection, the user sees the message and the journal's
        // text. With a reason, it goes into the journal and the user sees only what Registra
        // returns, or nothing when that is blank.
        if (MotivoConnessioneFTP.isEmpty()) {
            m_utente.Avviso(m_finestra, messaggio + Registra(registro::TEsito::Fallito, messaggio));
            return TEsito::Rifiutata;
        }
        const QString registrazione = Registra(registro::TEsito::Fallito, MotivoConnessioneFTP + u'\n' + messaggio);
        if (!registrazione.trimmed().isEmpty())
            m_utente.Avviso(m_finestra, registrazione.trimmed());
        return TEsito::Rifiutata;
    }
    m_caricamento = std::make_unique<TFTPSpeedSpedizDDT>(this, ftp, DataModule());
    // Both objects exist before the checks below, so a refused mail configuration or connection
    // leaves them set until fineInvio clears them.
    m_posta = std::make_unique<TSpeedMailSpedizDDT>(this, DataModule());
    try {
        m_posta->VerificaConfigurazione();
    } catch (const EErrore &e) {
        return Rifiutata<TEsito>(QStringLiteral("Configurazione invio mail incompleta:\n") + e.Messaggio());
    }
    try {
        m_posta->Connetti();
    } catch (const EErrore &e) {
        return Rifiutata<TEsito>(QStringLiteral("Impossibile stabilire la connessione al server di posta:\n")
                                 + e.Messaggio());
    }
    return std::nullopt;
}

void TSpedizioneSpeed::ChiudiPosta()
{
    if (!m_posta)
        return;
    // A failed goodbye is ignored, and the object is released either way.
    try {
        m_posta->Disconnetti();
    } catch (const EErrore &) {
    }
    m_posta.reset();
}

const TValoriStatus &TSpedizioneSpeed::Valori() const
{
    return ValoriStatusSpeed;
}

TAccountFTP *TSpedizioneSpeed::Account()
{
    // Null when FTP is off, since only Collega creates m_caricamento.
    return m_caricamento ? &m_caricamento->Ftp() : nullptr;
}

void TSpedizioneSpeed::DopoSistemazione(const inviiincorso::TSistemazione &sistemazione)
{
    // The notices that the settled sends never sent go now.
    if (!m_posta || sistemazione.timbriConsegnati.isEmpty())
        return;
    m_avanzamento.SetMessaggio(QStringLiteral("Invio mail"));
    // m_posta serves only as the sign that FTP is on: AvvisiConsegneSistemate builds its own mail
    // object for each set.
    const QStringList mancati = AvvisiConsegneSistemate(*this, sistemazione);
    if (!mancati.isEmpty()) {
        m_avanzamento.Nascondi();
        m_utente.Avviso(m_finestra, mancati.join(u'\n'));
    }
}

TSpedizioneCorriere::TFine TSpedizioneSpeed::NessunoRimasto()
{
    m_utente.Avviso(m_finestra, sessioneddt::MsgNessunDDT);
    return TFine::NessunDDT;
}

std::optional<int> TSpedizioneSpeed::Conferma(const TFiltroSpedizDDT &filtro)
{
    if (!m_utente.Conferma(m_finestra, QStringLiteral("Avviare l'export di ")
                                           + valuetext::FormattaConteggio(filtro.NumeroDDT)
                                           + QStringLiteral(" DDT?")))
        return std::nullopt;
    // The count returned is the number of documents to claim; nullopt means the user declined.
    return filtro.NumeroDDT;  // the set holds every document of the query
}

bool TSpedizioneSpeed::PreparaFile(const QString &idInvio)
{
    // The send's ID reaches the exporter before the export, since the set's stamp is reserved in
    // its name.
    m_invio->IdInvio = idInvio;
    if (!Esporta(*m_filtro))
        return false;
    // The upload caption is set only when an upload follows.
    if (m_caricamento)
        m_avanzamento.SetMessaggio(QStringLiteral("Caricamento FTP"));
    return true;
}

QString TSpedizioneSpeed::NomeSet() const
{
    return TimbroDaNomeTestate(m_invio->SetFile().FileTestate);
}

QList<inviiincorso::TFileServer> TSpedizioneSpeed::NomiServer(const QString &idInvio)
{
    // Dereferences m_caricamento, so it may run only when Collega has created it, that is, with
    // FTP on.
    return m_caricamento->NomiServer(m_invio->SetFile(), idInvio);
}

void TSpedizioneSpeed::Carica(const QList<inviiincorso::TFileServer> &nomi, const std::function<void()> &primaDiRinominare,
                              const std::function<void()> &primaDellaConsegna)
{
    m_caricamento->Carica(m_invio->SetFile(), nomi, primaDiRinominare, primaDellaConsegna);
}

QString TSpedizioneSpeed::ConsegnatoDopoInterruzione()
{
    // Without a mail server there is nothing to send and nothing to add to the message.
    return m_posta ? avvisoInviato(*m_posta, *m_invio, *GetTabXForm(), m_voce.invio) : QString();
}

void TSpedizioneSpeed::Concludi()
{
    if (m_posta) {
        m_avanzamento.SetMessaggio(QStringLiteral("Invio mail"));
        try {
            m_posta->AllegaFileSpedizione(*m_invio);
            m_posta->Invia();
        } catch (const EErrore &e) {
            // The set is on the server and the documents are marked: the notice is not worth
            // stopping for. The record of the delivered send says so too.
            m_avanzamento.Nascondi();
            const QString messaggio = QStringLiteral("Invio mail fallito:\n") + e.Messaggio();
            m_utente.Avviso(m_finestra, messaggio + registro::AggiungiNota(*GetTabXForm(), m_voce.invio, messaggio));
        }
    }
    m_avanzamento.Nascondi();
    // The mail connection is closed before DopoSpedizione runs.
    ChiudiPosta();
    if (DopoSpedizione)
        DopoSpedizione(*m_invio);
}

TSpedizioneCorriere::TTestiChiusura TSpedizioneSpeed::TestiChiusura() const
{
    // The heading of an upload failure and the note shown when the status could not be written
    // after the export.
    return {QStringLiteral("Caricamento FTP fallito:"), QStringLiteral("Il file risulta comunque esportato")};
}
