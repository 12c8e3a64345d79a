#include "session/spedizionecorriere.h"

#include "base/interruzione.h"
#include "db/database.h"
#include "db/valuetext.h"
#include "net/ftpclient.h"
#include "session/accountftp.h"
#include "session/avanzamento.h"
#include "session/filtrospedizddt.h"
#include "session/interazione.h"
#include "session/sessioneddt.h"
#include "session/tabxform.h"

TSpedizioneCorriere::TSpedizioneCorriere(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                         TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule),
      m_utente(utente),
      m_avanzamento(avanzamento),
      m_finestra(finestra)
{
}

std::optional<TSpedizioneCorriere::TFine> TSpedizioneCorriere::Inizia(const TFiltroSpedizDDT &filtro, registro::TTipo tipo)
{
    if (filtro.NumeroDDT == 0) {
        m_utente.Avviso(m_finestra, sessioneddt::MsgNessunDDT);
        return TFine::NessunDDT;
    }
    if (!sessioneddt::StatusSpedibile(filtro.FiltroStatus, m_utente, m_finestra))
        return TFine::Rifiutata;
    GetTabXForm()->RileggiParametri();
    m_voce = registro::TVoce{};
    m_voce.tipo = tipo;
    m_voce.sessione = filtro.TimbroSessione();
    return std::nullopt;
}

namespace {

// Runs the carrier's clean-up however the run ends once the documents were claimed, while the
// record of the send can still tell whether it stays for the next run.
struct TRiordino {
    std::function<void()> riordina;
    ~TRiordino() { riordina(); }
};

} // namespace

TSpedizioneCorriere::TFine TSpedizioneCorriere::Consegna(TFiltroSpedizDDT &filtro)
{
    TAccountFTP *const account = Account();
    TTabXForm &sessione = *GetTabXForm();
    db::Database &database = sessione.IBDatabase1;

    // A send left in progress by a process that is gone is settled before anything else, from
    // what the server shows; documents found delivered leave the query.
    const inviiincorso::TSistemazione sistemazione = inviiincorso::SistemaSospesi(
        database, Valori(), account ? &account->ClientFTP() : nullptr, registro::Chi(sessione), m_utente, m_finestra);
    DopoSistemazione(sistemazione);
    if (sistemazione.consegnati > 0) {
        try {
            filtro.Interroga();
        } catch (const EErrore &e) {
            return Fallita<TFine>(e.Messaggio());
        }
        if (filtro.NumeroDDT == 0)
            return NessunoRimasto();
    }

    const std::optional<int> numeroDDT = Conferma(filtro);
    if (!numeroDDT)
        return TFine::NonConfermata;

    // The documents are this send's, recorded and committed, until their status is written or
    // nothing of the send is left on the server: a second send of them, here or on another
    // workstation, now or after a crash, stops at this point instead of sending them twice.
    // Nothing is uploaded before the claim.
    inviiincorso::TInvioRegistrato invio(database, Valori(), registro::Chi(sessione));
    try {
        invio.Prenota(filtro, filtro.FiltroStatus, *numeroDDT);
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Avviso(m_finestra, e.Messaggio() + Registra(registro::TEsito::Fallito, e.Messaggio()));
        return TFine::Rifiutata;
    }
    m_voce.invio = invio.Id();

    bool consegnato = false;  // the file is the carrier's, or there is nothing to hand over
    const TRiordino riordino{[&] { Riordina(consegnato || invio.Aperto()); }};
    const auto passaConsegna = [&] {
        if (!consegnato) {
            consegnato = true;
            if (account)
                Consegnato();
        }
    };
    // After a failure or a stop during the upload the account connects anew, so that the server
    // shows whether the carrier has the files.
    const auto riconnetti = [account]() -> net::FtpClient & {
        account->Disconnetti();
        account->Connetti();
        return account->ClientFTP();
    };

    try {
        if (!PreparaFile(invio.Id())) {
            invio.Rilascia();
            return TFine::Fallita;
        }
        bool segnati = false;
        if (account) {
            try {
                const QList<inviiincorso::TFileServer> nomi = NomiServer(invio.Id());
                invio.RegistraFile(NomeSet(), nomi);
                m_voce.timbro = invio.Timbro();
                for (const inviiincorso::TFileServer &f : nomi)
                    m_voce.file << f.definitivo;
                Carica(nomi, [&] { invio.InRinomina(); }, [&] { invio.InConsegna(); });
            } catch (const EErrore &e) {
                // The server decides, through a connection of its own: the delivering file in
                // place means the carrier has the send (a lost reply); anything else of it is
                // removed. Still recorded (the server could not tell): the next run settles it.
                const inviiincorso::TDopoGuasto dopo = invio.VerificaDopoGuasto(riconnetti);
                if (!dopo.consegnato)
                    return Fallita<TFine>(TestiChiusura().caricamentoFallito + u'\n' + e.Messaggio() + u'\n' + dopo.riga);
                segnati = true;
            }
        }
        passaConsegna();

        // Marked as soon as the file is in place, before anything else: a send that dies from
        // here on must not send the same documents again next time.
        if (!segnati) {
            m_avanzamento.SetMessaggio(QStringLiteral("Aggiornamento status DDT"));
            m_avanzamento.MostraAvanzamento(false);
            m_avanzamento.Mostra();
            try {
                invio.SegnaInviato();
            } catch (const EErrore &e) {
                const QString messaggio = QStringLiteral("Aggiornamento status DDT fallito:\n") + e.Messaggio() + u'\n'
                                          + TestiChiusura().comunque;
                return Fallita<TFine>(messaggio);
            }
        }
    } catch (const EInterruzione &) {
        // A stop settles the send as a failure does before it ends the command.
        m_avanzamento.Nascondi();
        const inviiincorso::TDopoGuasto dopo = invio.DopoInterruzione(riconnetti);
        QString nota;
        if (dopo.consegnato) {
            passaConsegna();
            nota = ConsegnatoDopoInterruzione();
        } else {
            nota = Registra(registro::TEsito::Interrotto,
                            EInterruzione::Messaggio() + (dopo.riga.isEmpty() ? QString() : u'\n' + dopo.riga));
        }
        if (!dopo.riga.isEmpty() || !nota.isEmpty())
            m_utente.Avviso(m_finestra, (dopo.riga + nota).trimmed());
        throw;
    }

    Concludi();
    m_utente.Informazione(m_finestra, SpedizioneEffettuata(*numeroDDT, NomeSet()));
    return TFine::Spedita;
}

void TSpedizioneCorriere::MostraErrore(const QString &messaggio)
{
    m_avanzamento.Nascondi();
    m_utente.Errore(m_finestra, messaggio);
}

QString TSpedizioneCorriere::SpedizioneEffettuata(qint64 numeroDDT, const QString &set)
{
    QString testo = QStringLiteral("Spedizione effettuata: %1 DDT").arg(valuetext::FormattaConteggio(numeroDDT));
    if (!set.isEmpty())
        testo += QStringLiteral(", set ") + set;
    return testo;
}

QString TSpedizioneCorriere::Registra(registro::TEsito esito, const QString &messaggio)
{
    registro::TVoce voce = m_voce;
    voce.esito = esito;
    voce.messaggio = messaggio;
    return registro::ScriviDopo(*GetTabXForm(), voce);
}
