#include "dhl/spedizionedhl.h"

#include "base/interruzione.h"
#include "db/database.h"
#include "db/valuetext.h"
#include "dhl/ftpdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "spedizioni/accountftp.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "net/ftpclient.h"
#include "session/interazione.h"
#include "spedizioni/inviiincorso.h"
#include "session/parametrimodulo.h"
#include "spedizioni/sessioneddt.h"
#include "session/tabxform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

QStringList riepilogo(const QString &titolo, const QStringList &righe, const QString &chiusura)
{
    return QStringList{titolo, QString()} + righe + QStringList{QString(), chiusura};
}

// The file a verification wrote into Esportazione goes when the run ends without handing it
// over; it stays when it was handed over and not archived, when the upload is off (the file is
// then what the send makes) and when the send stays recorded for the next run to settle.
struct TFileDellaVerifica {
    TInviaSpedizDHL &invio;
    bool tieni = false;
    ~TFileDellaVerifica()
    {
        const QString &percorso = invio.FileSpedizione;
        if (!tieni && !percorso.isEmpty()
            && QFileInfo(percorso).absolutePath() == QFileInfo(invio.DirectoryEsportazione()).absoluteFilePath())
            QFile::remove(percorso);
    }
};

// The files of sends that a settling found: a delivered one reaches Inviati, one found not
// delivered leaves Esportazione. Only the files of this workstation's folder are there.
// Returns the path in Inviati of the last delivered one.
QString archiviaSistemati(const TInviaSpedizDHL &invio, const inviiincorso::TSistemazione &sistemazione)
{
    QString archiviato;
    const QDir esportazione(invio.DirectoryEsportazione());
    const QDir inviati(invio.DirectoryInviati());
    for (const QString &nome : sistemazione.timbriConsegnati) {
        if (!accountftp::NomeSicuro(nome) || !esportazione.exists(nome))
            continue;
        if (inviati.exists(nome))
            QFile::remove(inviati.filePath(nome));
        if (QFile::copy(esportazione.filePath(nome), inviati.filePath(nome))) {
            QFile::remove(esportazione.filePath(nome));
            archiviato = inviati.filePath(nome);
        }
    }
    for (const QString &nome : sistemazione.timbriLiberati)
        if (accountftp::NomeSicuro(nome))
            QFile::remove(esportazione.filePath(nome));
    return archiviato;
}

} // namespace

TSpedizioneDHL::TSpedizioneDHL(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                               TAvanzamento &avanzamento, QWidget *finestra)
    : TSpedizioneCorriere(owner, dataModule, utente, avanzamento, finestra)
{
}

TSpedizioneDHL::TEsito TSpedizioneDHL::Esegui(TFiltroSpedizDDT &filtro)
{
    if (filtro.NumeroDDT == 0) {
        m_utente.Avviso(m_finestra, sessioneddt::MsgNessunDDT);
        return TEsito::NessunDDT;
    }
    if (!sessioneddt::StatusSpedibile(filtro.FiltroStatus, m_utente, m_finestra))
        return TEsito::Rifiutata;

    // Every step of the send uses the parameters as committed when it starts.
    TTabXForm *sessione = GetTabXForm();
    sessione->RileggiParametri();
    m_voce = registro::TVoce{};
    m_voce.tipo = registro::TTipo::InvioDHL;
    m_voce.sessione = filtro.TimbroSessione();
    auto invio = std::make_unique<TInviaSpedizDHL>(nullptr, DataModule());
    if (PreparaInvio)
        PreparaInvio(*invio);
    try {
        invio->VerificaConfigurazione();
    } catch (const EErrore &e) {
        return Rifiutata<TEsito>(QStringLiteral("Configurazione dati richiesti da DHL incompleta:\n") + e.Messaggio());
    }

    // A value that is not a number counts as 0: the upload stays on.
    const bool conFtp = sessione->ValoreTabX(parametri::DHL_FTP_DISABILITAINVIO).trimmed().toInt() == 0;
    std::unique_ptr<TFTPDHL> ftp;
    if (conFtp) {
        ftp = std::make_unique<TFTPDHL>(nullptr, DataModule());
        if (PreparaFTP)
            PreparaFTP(*ftp);
        try {
            ftp->VerificaConfigurazione();
        } catch (const EErrore &e) {
            return Rifiutata<TEsito>(QStringLiteral("Configurazione connessione FTP incompleta:\n") + e.Messaggio());
        }
    }

    const int numeroDDT = filtro.NumeroDDT; // those confirmed, claimed and sent together
    if (!m_utente.Conferma(m_finestra, QStringLiteral("Avviare la verifica di ")
                                           + valuetext::FormattaConteggio(filtro.NumeroDDT)
                                           + QStringLiteral(" DDT per la spedizione?")))
        return TEsito::NonConfermata;

    m_avanzamento.SetMessaggio(QStringLiteral("Verifica in corso"));
    m_avanzamento.MostraAvanzamento(true);
    m_avanzamento.Mostra();
    TFileDellaVerifica fileVerifica{*invio};
    try {
        invio->Verifica(filtro, m_avanzamento);
    } catch (const EErrore &e) {
        return Fallita<TEsito>(e.Messaggio());
    }
    m_avanzamento.Nascondi();

    const QString titolo = QStringLiteral("Esito verifica");
    if (!invio->Errori.isEmpty()) {
        const QStringList righe = riepilogo(QStringLiteral("SEGNALAZIONI BLOCCANTI"), invio->Errori,
                                            QStringLiteral("Impossibile procedere con la spedizione"));
        // A hand-over that the checks stop is an exchange that failed: the journal says why.
        const QString nota = Registra(registro::TEsito::Fallito, (QStringList{titolo} + righe).join(u'\n'));
        m_utente.Riepilogo(m_finestra, titolo, nota.isEmpty() ? righe : righe + QStringList{nota.trimmed()}, false);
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

    db::Database &database = sessione->IBDatabase1;
    if (conFtp) {
        m_avanzamento.SetMessaggio(QStringLiteral("Invio file in corso"));
        m_avanzamento.MostraAvanzamento(false);
        m_avanzamento.Mostra();
        try {
            ftp->Connetti();
        } catch (const EErrore &e) {
            return Fallita<TEsito>(QStringLiteral("Impossibile stabilire la connessione:\n") + e.Messaggio());
        }
    }
    // A send left in progress by a process that is gone is settled first, from what DHL's server
    // shows; its file, when this workstation wrote it, follows: into Inviati when DHL has it,
    // out of Esportazione otherwise.
    const inviiincorso::TSistemazione sistemazione = inviiincorso::SistemaSospesi(
        database, ValoriStatusDHL, conFtp ? &ftp->ClientFTP() : nullptr, registro::Chi(*sessione), m_utente, m_finestra);
    const QString archiviato = archiviaSistemati(*invio, sistemazione);
    if (sistemazione.consegnati > 0) {
        // The documents the settled send handed over are marked: when they were all of this
        // run's, DHL has them and the run ends as a send does.
        try {
            filtro.Interroga();
        } catch (const EErrore &e) {
            return Fallita<TEsito>(e.Messaggio());
        }
        if (filtro.NumeroDDT == 0) {
            m_avanzamento.Nascondi();
            // This run's own file goes: its documents went with the settled send.
            QFile::remove(invio->FileSpedizione);
            invio->FileSpedizione = archiviato;
            if (DopoSpedizione)
                DopoSpedizione(*invio);
            m_utente.Informazione(m_finestra, SpedizioneEffettuata(numeroDDT, QFileInfo(archiviato).fileName()));
            return TEsito::Spedita;
        }
    }

    // The documents are this send's, recorded and committed, until their status is written or
    // nothing of the file is left on the server: a second send of them, here or on another
    // workstation, now or after a crash, stops here instead of handing DHL the same shipments
    // twice. Nothing is uploaded before the claim.
    inviiincorso::TInvioRegistrato registrato(database, ValoriStatusDHL, registro::Chi(*sessione));
    try {
        registrato.Prenota(filtro, filtro.FiltroStatus, filtro.NumeroDDT);
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Avviso(m_finestra, e.Messaggio() + Registra(registro::TEsito::Fallito, e.Messaggio()));
        return TEsito::Rifiutata;
    }
    m_voce.invio = registrato.Id();

    // After a failure or a stop during the upload the account connects anew, so that the server
    // shows whether DHL has the file.
    const std::function<net::FtpClient &()> riconnetti = [&]() -> net::FtpClient & {
        ftp->Disconnetti();
        ftp->Connetti();
        return ftp->ClientFTP();
    };
    QString archiviazioneFallita;
    bool segnati = false;
    try {
        if (conFtp) {
            try {
                const QList<inviiincorso::TFileServer> nomi = TFTPDHL::NomiServer(invio->FileSpedizione, registrato.Id());
                registrato.RegistraFile(QFileInfo(invio->FileSpedizione).fileName(), nomi);
                m_voce.timbro = registrato.Timbro();
                for (const inviiincorso::TFileServer &f : nomi)
                    m_voce.file << f.definitivo;
                invio->Carica(*ftp, nomi, [&] { registrato.InConsegna(); });
            } catch (const EErrore &e) {
                // The server decides, through a connection of its own: the file in wla/work means
                // DHL has it (a lost reply); anything else of it is removed.
                const inviiincorso::TDopoGuasto dopo = registrato.VerificaDopoGuasto(riconnetti);
                // Still recorded (the server could not tell): the next run settles it, file and all.
                fileVerifica.tieni = registrato.Aperto();
                if (!dopo.consegnato) {
                    return Fallita<TEsito>(QStringLiteral("Impossibile inviare il file:\n") + e.Messaggio()
                                           + QStringLiteral("\n") + dopo.riga);
                }
                segnati = true;
            }
            fileVerifica.tieni = true;
            try {
                invio->Archivia();
            } catch (const EArchiviazioneDHL &e) {
                // DHL already has the file: the documents are marked below, or a new send would
                // hand DHL the same shipments again.
                archiviazioneFallita = e.Messaggio();
            }
        }

        fileVerifica.tieni = true;
        if (!segnati) {
            m_avanzamento.SetMessaggio(QStringLiteral("Aggiornamento status DDT"));
            m_avanzamento.MostraAvanzamento(false);
            m_avanzamento.Mostra();
            try {
                registrato.SegnaInviato();
            } catch (const EErrore &e) {
                return StatusNonAggiornato<TEsito>(e.Messaggio(),
                                                   QStringLiteral("Attenzione: il file risulta comunque inviato"));
            }
        }
    } catch (const EInterruzione &) {
        // A stop settles the send as a failure does before it ends the command.
        m_avanzamento.Nascondi();
        const inviiincorso::TDopoGuasto dopo = registrato.DopoInterruzione(riconnetti);
        if (dopo.consegnato && !fileVerifica.tieni) {
            // DHL has the file: it reaches Inviati as after a send.
            try {
                invio->Archivia();
            } catch (const EArchiviazioneDHL &) {
            }
        }
        fileVerifica.tieni = fileVerifica.tieni || dopo.consegnato || registrato.Aperto();
        QString nota;
        if (!dopo.consegnato)
            nota = Registra(registro::TEsito::Interrotto, EInterruzione::Messaggio() + (dopo.riga.isEmpty() ? QString() : u'\n' + dopo.riga));
        if (!dopo.riga.isEmpty() || !nota.isEmpty())
            m_utente.Avviso(m_finestra, (dopo.riga + nota).trimmed());
        throw;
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
    m_utente.Informazione(m_finestra, SpedizioneEffettuata(numeroDDT, QFileInfo(invio->FileSpedizione).fileName()));
    return TEsito::Spedita;
}
