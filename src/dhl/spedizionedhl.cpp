#include "dhl/spedizionedhl.h"

#include "db/valuetext.h"
#include "dhl/ftpdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "session/accountftp.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/filtrospedizddt.h"
#include "session/interazione.h"
#include "session/inviiincorso.h"
#include "session/parametrimodulo.h"
#include "session/sessioneddt.h"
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

TSpedizioneDHL::~TSpedizioneDHL() = default;

TSpedizioneDHL::TEsito TSpedizioneDHL::Esegui(TFiltroSpedizDDT &filtro)
{
    // The sender, the account and the file are this run's alone. The file a verification wrote
    // into Esportazione goes when the run ends without handing it over; it stays when it was
    // handed over and not archived, when the upload is off (the file is then what the send makes)
    // and when the send stays recorded for the next run to settle.
    struct TFineInvio {
        TSpedizioneDHL &s;
        ~TFineInvio()
        {
            if (s.m_invio && !s.m_conservaFile) {
                const QString &percorso = s.m_invio->FileSpedizione;
                if (!percorso.isEmpty()
                    && QFileInfo(percorso).absolutePath() == QFileInfo(s.m_invio->DirectoryEsportazione()).absoluteFilePath())
                    QFile::remove(percorso);
            }
            s.m_ftp.reset();
            s.m_invio.reset();
        }
    } fineInvio{*this};
    m_numeroDDT = 0;
    m_archiviato.clear();
    m_archiviazioneFallita.clear();
    m_conservaFile = false;
    if (const auto stop = Prepara(filtro))
        return *stop;
    return Esito<TEsito>(Consegna(filtro));
}

std::optional<TSpedizioneDHL::TEsito> TSpedizioneDHL::Prepara(TFiltroSpedizDDT &filtro)
{
    if (const std::optional<TFine> fine = Inizia(filtro, registro::TTipo::InvioDHL))
        return Esito<TEsito>(*fine);
    m_invio = std::make_unique<TInviaSpedizDHL>(nullptr, DataModule());
    if (PreparaInvio)
        PreparaInvio(*m_invio);
    try {
        m_invio->VerificaConfigurazione();
    } catch (const EErrore &e) {
        return Rifiutata<TEsito>(QStringLiteral("Configurazione dati richiesti da DHL incompleta:\n") + e.Messaggio());
    }

    // A value that is not a number counts as 0: the upload stays on.
    if (GetTabXForm()->ValoreTabX(parametri::DHL_FTP_DISABILITAINVIO).trimmed().toInt() == 0) {
        m_ftp = std::make_unique<TFTPDHL>(nullptr, DataModule());
        if (PreparaFTP)
            PreparaFTP(*m_ftp);
        try {
            m_ftp->VerificaConfigurazione();
        } catch (const EErrore &e) {
            return Rifiutata<TEsito>(QStringLiteral("Configurazione connessione FTP incompleta:\n") + e.Messaggio());
        }
    }

    m_numeroDDT = filtro.NumeroDDT;  // those confirmed, verified into the file, claimed and sent together
    if (!m_utente.Conferma(m_finestra, QStringLiteral("Avviare la verifica di ")
                                           + valuetext::FormattaConteggio(filtro.NumeroDDT)
                                           + QStringLiteral(" DDT per la spedizione?")))
        return TEsito::NonConfermata;

    m_avanzamento.SetMessaggio(QStringLiteral("Verifica in corso"));
    m_avanzamento.MostraAvanzamento(true);
    m_avanzamento.Mostra();
    try {
        m_invio->Verifica(filtro, m_avanzamento);
    } catch (const EErrore &e) {
        return Fallita<TEsito>(e.Messaggio());
    }
    m_avanzamento.Nascondi();

    const QString titolo = QStringLiteral("Esito verifica");
    if (!m_invio->Errori.isEmpty()) {
        const QStringList righe = riepilogo(QStringLiteral("SEGNALAZIONI BLOCCANTI"), m_invio->Errori,
                                            QStringLiteral("Impossibile procedere con la spedizione"));
        // A hand-over that the checks stop is an exchange that failed: the journal says why.
        const QString nota = Registra(registro::TEsito::Fallito, (QStringList{titolo} + righe).join(u'\n'));
        m_utente.Riepilogo(m_finestra, titolo, nota.isEmpty() ? righe : righe + QStringList{nota.trimmed()}, false);
        return TEsito::Bloccata;
    }
    if (m_invio->Avvisi.isEmpty()) {
        if (!m_utente.Conferma(m_finestra, QStringLiteral("Verifica completata senza anomalie o segnalazioni\n"
                                                          "Confermare la spedizione?")))
            return TEsito::NonConfermata;
    } else if (!m_utente.Riepilogo(m_finestra, titolo,
                                   riepilogo(QStringLiteral("AVVISI"), m_invio->Avvisi,
                                             QStringLiteral("Effettuare lo stesso la spedizione?")),
                                   true)) {
        return TEsito::NonConfermata;
    }

    if (m_ftp) {
        m_avanzamento.SetMessaggio(QStringLiteral("Invio file in corso"));
        m_avanzamento.MostraAvanzamento(false);
        m_avanzamento.Mostra();
        try {
            m_ftp->Connetti();
        } catch (const EErrore &e) {
            return Fallita<TEsito>(QStringLiteral("Impossibile stabilire la connessione:\n") + e.Messaggio());
        }
    }
    return std::nullopt;
}

const TValoriStatus &TSpedizioneDHL::Valori() const
{
    return ValoriStatusDHL;
}

TAccountFTP *TSpedizioneDHL::Account()
{
    return m_ftp.get();
}

void TSpedizioneDHL::DopoSistemazione(const inviiincorso::TSistemazione &sistemazione)
{
    // The file of a settled send, when this workstation wrote it, follows: into Inviati when DHL
    // has it, out of Esportazione otherwise.
    m_archiviato = archiviaSistemati(*m_invio, sistemazione);
}

TSpedizioneCorriere::TFine TSpedizioneDHL::NessunoRimasto()
{
    // The documents were all of this run's, and the settled send handed them over: DHL has them
    // and the run ends as a send does. This run's own file goes.
    m_avanzamento.Nascondi();
    QFile::remove(m_invio->FileSpedizione);
    m_invio->FileSpedizione = m_archiviato;
    if (DopoSpedizione)
        DopoSpedizione(*m_invio);
    m_utente.Informazione(m_finestra, SpedizioneEffettuata(m_numeroDDT, QFileInfo(m_archiviato).fileName()));
    return TFine::Spedita;
}

std::optional<int> TSpedizioneDHL::Conferma(const TFiltroSpedizDDT &)
{
    // Asked before the verification: the file holds the documents the user agreed to.
    return m_numeroDDT;
}

QString TSpedizioneDHL::NomeSet() const
{
    return QFileInfo(m_invio->FileSpedizione).fileName();
}

QList<inviiincorso::TFileServer> TSpedizioneDHL::NomiServer(const QString &idInvio)
{
    return TFTPDHL::NomiServer(m_invio->FileSpedizione, idInvio);
}

void TSpedizioneDHL::Carica(const QList<inviiincorso::TFileServer> &nomi, const std::function<void()> &,
                            const std::function<void()> &primaDellaConsegna)
{
    // One file: its one rename is the delivering one.
    m_invio->Carica(*m_ftp, nomi, primaDellaConsegna);
}

void TSpedizioneDHL::Consegnato()
{
    try {
        m_invio->Archivia();
    } catch (const EArchiviazioneDHL &e) {
        // DHL already has the file: the documents are marked all the same, or a new send would
        // hand DHL the same shipments again.
        m_archiviazioneFallita = e.Messaggio();
    }
}

void TSpedizioneDHL::Concludi()
{
    m_avanzamento.Nascondi();
    if (m_ftp) {
        try {
            m_ftp->Disconnetti();
        } catch (const EErrore &) {
            // The file is in place and the documents are marked: a failed goodbye changes nothing.
        }
    }
    if (!m_archiviazioneFallita.isEmpty())
        m_utente.Avviso(m_finestra, m_archiviazioneFallita + u'\n' + TestiChiusura().comunque);
    if (DopoSpedizione)
        DopoSpedizione(*m_invio);
}

void TSpedizioneDHL::Riordina(bool conserva)
{
    m_conservaFile = conserva;
}

TSpedizioneCorriere::TTestiChiusura TSpedizioneDHL::TestiChiusura() const
{
    return {QStringLiteral("Impossibile inviare il file:"), QStringLiteral("Attenzione: il file risulta comunque inviato")};
}
