#include "speed/carico/caricamentomerce.h"

#include "base/interruzione.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/tabxform.h"
#include "speed/carico/speedcaricomerce.h"

TCaricamentoMerce::TCaricamentoMerce(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                     TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule),
      m_utente(utente),
      m_avanzamento(avanzamento),
      m_finestra(finestra)
{
}

QString TCaricamentoMerce::RispostaCaricaDiNuovo() { return QStringLiteral("Carica lo stesso"); }
QString TCaricamentoMerce::RispostaSoloStorico() { return QStringLiteral("Solo storico"); }
QString TCaricamentoMerce::RispostaAnnulla() { return QStringLiteral("Annulla"); }

QString TCaricamentoMerce::MsgCompletaStorico()
{
    return QStringLiteral("Per completare, caricare di nuovo il file scegliendo \"%1\" "
                          "(spediz carica-merce FILE --fornitore CODICE --si --solo-storico)")
        .arg(RispostaSoloStorico());
}

QString TCaricamentoMerce::RigaDocumentoCaricato(const QString &serdoc)
{
    return TSpeedCaricoMerce::RigaDocumentoCaricato(serdoc);
}

QString TCaricamentoMerce::registra(registro::TEsito esito, const QString &messaggio)
{
    registro::TVoce voce = m_carico->Voce();
    voce.esito = esito;
    voce.messaggio = messaggio;
    return registro::ScriviDopo(*GetTabXForm(), voce);
}

TCaricamentoMerce::TEsito TCaricamentoMerce::Esegui(TFTPSpeedCaricoMerce *ftpCarico, const QString &nomeFile)
{
    if (nomeFile.isEmpty()) {
        m_utente.Avviso(m_finestra, QStringLiteral("Selezionare un file"));
        return TEsito::NessunFile;
    }
    // The receipt uses the parameters as committed when it starts.
    GetTabXForm()->RileggiParametri();
    delete m_carico;
    m_carico = new TSpeedCaricoMerce(this, ftpCarico, DataModule());
    m_carico->Utente = &m_utente;
    TSpeedCaricoMerce &carico = *m_carico;
    try {
        carico.VerificaConfigurazione();
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, QStringLiteral("Configurazione carico DDT incompleta o errata:\n") + e.Messaggio());
        return TEsito::Rifiutato;
    }

    m_avanzamento.MostraAvanzamento(false);
    m_avanzamento.SetMessaggio(QStringLiteral("Analisi file"));
    m_avanzamento.Mostra();
    try {
        carico.AnalizzaFile(nomeFile);
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Avviso(m_finestra, QStringLiteral("Analisi file fallita:\n") + e.Messaggio());
        return TEsito::Rifiutato;
    }
    m_avanzamento.Nascondi();

    const std::optional<QString> fornitore = SceltaFornitore ? SceltaFornitore(carico) : std::nullopt;
    if (!fornitore)
        return TEsito::Annullato;
    carico.CodiceFornitore = *fornitore;

    // The same receipt loaded twice would book the same goods twice. The check and the writing
    // are one step against other workstations: the lock on the document is taken before the check
    // and given back once the load has committed (or has failed), whatever happens in between.
    struct TRilascio {
        TSpeedCaricoMerce &carico;
        ~TRilascio() { carico.SbloccaDocumento(); }
    } rilascio{carico};
    bool soloStorico = false;
    try {
        carico.BloccaDocumento();
        if (const auto serdoc = carico.DocumentoGiaCaricato()) {
            // A load stopped between its commit and the history moves leaves the file on the
            // server: it can go into the histories without being loaded again.
            const QString domanda = carico.DescrizioneDocumento()
                                    + QStringLiteral(" risulta già caricato (%1).\n"
                                                     "Caricandolo di nuovo la merce viene registrata due volte.\n"
                                                     "Caricare lo stesso il documento, o spostare solo il file negli "
                                                     "storici senza caricarlo?")
                                          .arg(*serdoc);
            const QStringList risposte{RispostaCaricaDiNuovo(), RispostaSoloStorico(), RispostaAnnulla()};
            const QString risposta = risposte.value(
                m_utente.Scelta(m_finestra, domanda, risposte, int(risposte.size()) - 1, TIconaDomanda::AvvisoNo));
            if (risposta == RispostaSoloStorico())
                soloStorico = true;
            else if (risposta != RispostaCaricaDiNuovo())
                return TEsito::Annullato;
        }
    } catch (const EErrore &e) {
        const QString messaggio = QStringLiteral("Acquisizione fallita:\n") + e.Messaggio();
        m_utente.Errore(m_finestra, messaggio + registra(registro::TEsito::Fallito, messaggio));
        return TEsito::Fallito;
    }
    if (soloStorico) {
        carico.SbloccaDocumento();
        m_avanzamento.Mostra();
        const QString spostato = QStringLiteral("File spostato negli storici senza caricare il documento");
        const TEsito esito = storicizza(carico, spostato, TEsito::Storicizzato);
        if (esito == TEsito::Storicizzato)
            registra(registro::TEsito::Riuscito, spostato);
        return esito;
    }

    m_avanzamento.MostraAvanzamento(true);
    m_avanzamento.SetMessaggio(QStringLiteral("Acquisizione file"));
    m_avanzamento.Mostra();
    try {
        carico.AcquisisciFile(m_avanzamento);
        carico.SbloccaDocumento();
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        const QString messaggio = QStringLiteral("Acquisizione fallita:\n") + e.Messaggio();
        m_utente.Errore(m_finestra, messaggio + registra(registro::TEsito::Fallito, messaggio));
        return TEsito::Fallito;
    } catch (const EInterruzione &) {
        // Rolled back: the stop is recorded, and ends the command.
        carico.SbloccaDocumento();
        const QString nota = registra(registro::TEsito::Interrotto, EInterruzione::Messaggio());
        if (!nota.isEmpty())
            m_utente.Avviso(m_finestra, nota.trimmed());
        throw;
    }

    // The document created is named where the load is said complete, as `spediz` prints it.
    return storicizza(carico,
                      TSpeedCaricoMerce::Completato(carico.SerDoc),
                      TEsito::Caricato);
}

TCaricamentoMerce::TEsito TCaricamentoMerce::storicizza(TSpeedCaricoMerce &carico, const QString &completato,
                                                        TEsito esito)
{
    // The document is committed: a history move that stops, even by a stop asked from outside
    // (spediz on SIGINT), says so and lets the list and the command line show what is loaded.
    try {
        m_avanzamento.MostraAvanzamento(false);
        m_avanzamento.SetMessaggio(QStringLiteral("Storicizzazione file"));
        carico.StoricizzaFile();
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        if (DopoCaricamento)
            DopoCaricamento();
        // The document stays booked: the journal keeps it with the move that failed, and the
        // file waits on the server for a load that only moves it. Why the move failed is the
        // message's last line.
        const QString messaggio = QStringLiteral("Storicizzazione fallita\n")
                                  + (carico.IdDocumento != 0 ? RigaDocumentoCaricato(carico.SerDoc) + u'\n' : QString())
                                  + MsgCompletaStorico() + u'\n' + e.Messaggio();
        m_utente.Errore(m_finestra, messaggio + registra(registro::TEsito::Fallito, messaggio));
        return TEsito::NonStoricizzato;
    } catch (const EInterruzione &) {
        m_avanzamento.Nascondi();
        if (DopoCaricamento)
            DopoCaricamento();
        m_utente.Errore(m_finestra, QStringLiteral("Storicizzazione fallita\nIl documento risulta comunque caricato\n")
                                        + EInterruzione::Messaggio());
        throw;
    }
    m_avanzamento.Nascondi();
    if (DopoCaricamento)
        DopoCaricamento();
    m_utente.Informazione(m_finestra, carico.AvvisiStorico.isEmpty()
                                          ? completato
                                          : completato + u'\n' + carico.AvvisiStorico.join(u'\n'));
    return esito;
}
