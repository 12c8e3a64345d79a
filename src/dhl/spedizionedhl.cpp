#include "dhl/spedizionedhl.h"

#include "db/database.h"
#include "db/valuetext.h"
#include "dhl/filtrospedizdhl.h"
#include "dhl/ftpdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/parametrimodulo.h"
#include "session/sessioneddt.h"
#include "session/tabxform.h"
#include "speed/spedizionespeed.h"

#include <memory>

namespace {

QStringList riepilogo(const QString &titolo, const QStringList &righe, const QString &chiusura)
{
    return QStringList{titolo, QString()} + righe + QStringList{QString(), chiusura};
}

} // namespace

TSpedizioneDHL::TSpedizioneDHL(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                               TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule),
      m_utente(utente),
      m_avanzamento(avanzamento),
      m_finestra(finestra)
{
}

TSpedizioneDHL::TEsito TSpedizioneDHL::Esegui(TFiltroSpedizDHL &filtro)
{
    if (filtro.NumeroDDT == 0) {
        m_utente.Avviso(m_finestra, QStringLiteral("Nessun DDT individuato dall'interrogazione"));
        return TEsito::NessunDDT;
    }
    if (!TSpedizioneSpeed::StatusSpedibile(filtro.FiltroStatus, m_utente, m_finestra))
        return TEsito::Rifiutata;

    // Every step of the send uses the parameters as committed when it starts.
    TTabXForm *sessione = GetTabXForm();
    sessione->RileggiParametri();
    auto invio = std::make_unique<TInviaSpedizDHL>(nullptr, DataModule());
    if (PreparaInvio)
        PreparaInvio(*invio);
    try {
        invio->VerificaConfigurazione();
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, QStringLiteral("Configurazione dati richiesti da DHL incompleta:\n") + e.Messaggio());
        return TEsito::Rifiutata;
    }

    // A value that is not a number counts as 0: the upload stays on.
    const bool conFtp = sessione->ValoreTabX(parametri::DHL_FTP_DISABILITAINVIO).trimmed().toInt() == 0;
    std::unique_ptr<TFTPDHL> ftp;
    if (conFtp) {
        ftp = std::make_unique<TFTPDHL>(nullptr, DataModule());
        try {
            ftp->VerificaConfigurazione();
        } catch (const EErrore &e) {
            m_utente.Avviso(m_finestra, QStringLiteral("Configurazione connessione FTP incompleta:\n") + e.Messaggio());
            return TEsito::Rifiutata;
        }
    }

    if (!m_utente.Conferma(m_finestra, QStringLiteral("Avviare la verifica di ")
                                           + valuetext::FormattaConteggio(filtro.NumeroDDT)
                                           + QStringLiteral(" DDT per la spedizione?")))
        return TEsito::NonConfermata;

    m_avanzamento.SetMessaggio(QStringLiteral("Verifica in corso"));
    m_avanzamento.MostraAvanzamento(true);
    m_avanzamento.Mostra();
    try {
        invio->Verifica(filtro, m_avanzamento);
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Errore(m_finestra, e.Messaggio());
        return TEsito::Fallita;
    }
    m_avanzamento.Nascondi();

    const QString titolo = QStringLiteral("Esito verifica");
    if (!invio->Errori.isEmpty()) {
        m_utente.Riepilogo(m_finestra, titolo,
                           riepilogo(QStringLiteral("SEGNALAZIONI BLOCCANTI"), invio->Errori,
                                     QStringLiteral("Impossibile procedere con la spedizione")),
                           false);
        return TEsito::Bloccata;
    }
    if (invio->Avvisi.isEmpty()) {
        if (!m_utente.Conferma(m_finestra, QStringLiteral("Verifica completata senza anomalie o segnalazioni\n"
                                                          "Confermare la spedizione?")))
            return TEsito::NonConfermata;
    } else if (!m_utente.Riepilogo(m_finestra, titolo,
                                   riepilogo(QStringLiteral("AVVISI"), invio->Avvisi,
                                             QStringLiteral("Effettuare lo stesso la spedizione?")),
                                   true)) {
        return TEsito::NonConfermata;
    }

    // The documents are this send's until their status is written: a second send of the same
    // documents, here or on another workstation, stops at this point instead of handing DHL the
    // same shipments twice. Nothing is uploaded before the claim.
    db::Transaction prenotazione;
    try {
        prenotazione.start(sessione->IBDatabase1);
        sessioneddt::Prenota(filtro, ValoriStatusDHL, filtro.FiltroStatus, filtro.NumeroDDT, prenotazione);
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, e.Messaggio());
        return TEsito::Rifiutata;
    }

    QString archiviazioneFallita;
    if (conFtp) {
        m_avanzamento.SetMessaggio(QStringLiteral("Invio file in corso"));
        m_avanzamento.MostraAvanzamento(false);
        m_avanzamento.Mostra();
        try {
            ftp->Connetti();
        } catch (const EErrore &e) {
            m_avanzamento.Nascondi();
            m_utente.Errore(m_finestra, QStringLiteral("Impossibile stabilire la connessione:\n") + e.Messaggio());
            return TEsito::Fallita;
        }
        try {
            invio->Invia(*ftp);
        } catch (const EArchiviazioneDHL &e) {
            // DHL already has the file: the documents are marked below, or a new send would
            // hand DHL the same shipments again.
            archiviazioneFallita = e.Messaggio();
        } catch (const EErrore &e) {
            m_avanzamento.Nascondi();
            m_utente.Errore(m_finestra, QStringLiteral("Impossibile inviare il file:\n") + e.Messaggio());
            return TEsito::Fallita;
        }
    }

    // The claim's transaction is the status's own: committed here, whatever follows.
    m_avanzamento.SetMessaggio(QStringLiteral("Aggiornamento status DDT"));
    m_avanzamento.MostraAvanzamento(false);
    m_avanzamento.Mostra();
    try {
        filtro.AssegnaStatusDDT(StatusInviato, prenotazione);
        prenotazione.commit();
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Errore(m_finestra, QStringLiteral("Aggiornamento status DDT fallito:\n") + e.Messaggio()
                                        + QStringLiteral("\nAttenzione: il file risulta comunque inviato"));
        return TEsito::Fallita;
    }
    m_avanzamento.Nascondi();

    if (ftp) {
        try {
            ftp->Disconnetti();
        } catch (const EErrore &) {
            // The file is in place and the documents are marked: a failed goodbye changes nothing.
        }
    }
    if (!archiviazioneFallita.isEmpty())
        m_utente.Avviso(m_finestra, archiviazioneFallita + QStringLiteral("\nAttenzione: il file risulta comunque inviato"));
    if (DopoSpedizione)
        DopoSpedizione(*invio);
    m_utente.Informazione(m_finestra, QStringLiteral("Spedizione effettuata"));
    return TEsito::Spedita;
}
