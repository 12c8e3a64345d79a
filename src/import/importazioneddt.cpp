// The sequence of an import: the five paths and the stamps of their names, the files opened and
// counted, the user's question, the checks and the writing (verificheimport.cpp,
// scritturaimport.cpp), the run's end told to the user and recorded in the journal.
#include "import/importazioneddt.h"

#include "import/corsaimport.h"

#include "base/interruzione.h"
#include "db/errortext.h"
#include "db/valuetext.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/tabxform.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <memory>

namespace {

const char *const kInterrotta = "Elaborazione interrotta";
const char *const kCompletata = "Elaborazione completata";
const char *const kNessunDocumento = "Non è stato rilevato nessun documento da acquisire";

} // namespace

TImportazioneDDT::TImportazioneDDT(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                   TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule), m_utente(utente), m_avanzamento(avanzamento), m_finestra(finestra)
{
}

void TImportazioneDDT::rigaMemo(const QString &testo)
{
    m_memo << testo;
    if (RigaRiepilogo)
        RigaRiepilogo(testo);
}

TImportazioneDDT::TEsito TImportazioneDDT::Esegui(const TSetSpediz &set)
{
    m_contatori = {};
    m_memo.clear();
    m_set = set;
    m_timbro.clear();
    if (AzzeraRiepilogo)
        AzzeraRiepilogo();

    // All five files are required, looked at in the set's order.
    for (const TFileImport &file : kFileImport) {
        const QString percorso = set.File(file.ruolo);
        if (percorso.isEmpty()) {
            m_utente.Avviso(m_finestra, QStringLiteral("Specificare il file %1").arg(DaUtf8(file.etichetta)));
            return TEsito::Rifiutata;
        }
        if (!QFileInfo(percorso).isFile()) {
            m_utente.Avviso(m_finestra, QStringLiteral("Il file %1 \"%2\" non è stato trovato").arg(DaUtf8(file.etichetta), percorso));
            return TEsito::Rifiutata;
        }
    }
    // Five files picked one by one may come from different sends: their names carry the
    // stamp of their set, and a mix goes on only when the user says so.
    QSet<QString> timbri;
    QStringList elenco;
    for (const TFileImport &file : kFileImport) {
        const QString nome = QFileInfo(set.File(file.ruolo)).fileName();
        const QString prefisso = PrefissoFileSet(file.ruolo);
        QString timbro;
        if (nome.startsWith(prefisso, Qt::CaseInsensitive) && nome.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
            timbro = nome.mid(prefisso.size(), nome.size() - prefisso.size() - 4);
            timbri.insert(timbro);
        }
        elenco << QStringLiteral("%1: %2").arg(DaUtf8(file.etichetta), timbro.isEmpty() ? QStringLiteral("nessun timbro nel nome") : timbro);
    }
    if (timbri.size() > 1
        && !m_utente.Conferma(m_finestra,
                              QStringLiteral("I cinque file non sono dello stesso set (timbri diversi):\r") + elenco.join(u'\r')
                                  + QStringLiteral("\r\rAcquisire comunque questi file insieme?"),
                              TIconaDomanda::AvvisoNo))
        return TEsito::TimbriDiversi;
    if (timbri.size() == 1)
        m_timbro = *timbri.cbegin();
    GetTabXForm()->RileggiParametri();

    auto corsa = std::make_unique<TCorsa>();
    corsa->set = set;
    // Whatever way the run ends, the progress goes away with it.
    struct TFine {
        TAvanzamento &avanzamento;
        ~TFine() { avanzamento.Nascondi(); }
    } fine{m_avanzamento};

    m_avanzamento.SetMessaggio(QStringLiteral("Inizializzazione"));
    m_avanzamento.MostraAvanzamento(false);
    m_avanzamento.Mostra();
    for (const TFileImport &file : kFileImport) {
        TLettoreFileSpediz &lettore = (*corsa)[file.ruolo];
        try {
            lettore.Apri(set.File(file.ruolo));
        } catch (const EErrore &e) {
            m_avanzamento.Nascondi();
            m_utente.Errore(m_finestra, DaUtf8(file.accesso) + u'\n' + e.Messaggio());
            return TEsito::Rifiutata;
        }
        corsa->conteggi[size_t(file.ruolo)] = lettore.ContaRecord();
    }
    corsa->LeggiIntestazioni();
    m_avanzamento.Nascondi();

    if (corsa->Conteggio(TRuoloFileSet::Testate) == 0) {
        m_utente.Avviso(m_finestra, DaUtf8(kNessunDocumento));
        return TEsito::NessunDocumento;
    }
    auto quanti = [&](TRuoloFileSet ruolo) { return valuetext::FormattaConteggio(corsa->Conteggio(ruolo)); };
    const QString domanda = QStringList{
        QStringLiteral("Trovati"),
        quanti(TRuoloFileSet::Testate) + QStringLiteral(" record testate"),
        quanti(TRuoloFileSet::Righe) + QStringLiteral(" record righe"),
        quanti(TRuoloFileSet::DatiSpediz) + QStringLiteral(" record dati spediz."),
        quanti(TRuoloFileSet::Clienti) + QStringLiteral(" record clienti"),
        quanti(TRuoloFileSet::AnaMag) + QStringLiteral(" record ana. mag."),
        QString(),
        QStringLiteral("Effettuare l'acquisizione?"),
        QStringLiteral("(Prima verrà eseguita una verifica per impedire duplicazioni di dati "
                       "ed un controllo variazioni classif. e taglie op.)"),
    }.join(u'\r');
    if (!m_utente.Conferma(m_finestra, domanda))
        return TEsito::NonConfermata;

    try {
        switch (verifica(*corsa)) {
        case TVerifica::VariazioniNonConfermate:
            return TEsito::VariazioniNonConfermate;
        case TVerifica::Interrotta:
            return interrotta();
        case TVerifica::Superata:
            break;
        }
        if (!scrivi(*corsa))
            return interrotta();
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Errore(m_finestra, e.Messaggio() + registra(registro::TEsito::Fallito, e.Messaggio()));
        return TEsito::Fallita;
    } catch (const EInterruzione &) {
        // Rolled back: the stop is recorded, and ends the command.
        m_avanzamento.Nascondi();
        const QString nota = registra(registro::TEsito::Interrotto, EInterruzione::Messaggio());
        if (!nota.isEmpty())
            m_utente.Avviso(m_finestra, nota.trimmed());
        throw;
    }
    corsa.reset();
    m_avanzamento.Nascondi();
    // How many documents came in, and from which set.
    QString completata = DaUtf8(kCompletata) + QStringLiteral(": %1 DDT acquisiti").arg(valuetext::FormattaConteggio(m_contatori.Testate));
    if (const QString timbro = TimbroDaNomeTestate(QFileInfo(set.FileTestate).fileName()); !timbro.isEmpty())
        completata += QStringLiteral(" dal set ") + timbro;
    m_utente.Informazione(m_finestra, completata);
    return TEsito::Completata;
}

TImportazioneDDT::TEsito TImportazioneDDT::interrotta()
{
    m_avanzamento.Nascondi();
    const QString nota = registra(registro::TEsito::Fallito, (m_memo + QStringList{DaUtf8(kInterrotta)}).join(u'\n'));
    m_utente.Errore(m_finestra, DaUtf8(kInterrotta) + nota);
    return TEsito::Interrotta;
}

// ---- The stops of the checks and of the writing ------------------------------------------

// How another workstation's work on the rows of `tabella` is said, with the set's stamp when
// its files share one.
db::FailureContext TImportazioneDDT::contesto(const char *tabella) const
{
    const QString nome = DaUtf8(tabella);
    return {m_timbro.isEmpty() ? QStringLiteral("sugli stessi dati (tabella %1)").arg(nome)
                               : QStringLiteral("sugli stessi dati del set %1 (tabella %2)").arg(m_timbro, nome),
            nome};
}

// The lines of a stop into the memo; "Elaborazione interrotta" follows.
bool TImportazioneDDT::stop(const QStringList &righe)
{
    m_avanzamento.Nascondi();
    for (const QString &testo : righe)
        rigaMemo(testo);
    return false;
}

// A stop at the current record of a file: the record named first.
bool TImportazioneDDT::stopIn(TCorsa &corsa, TRuoloFileSet ruolo, QStringList righe)
{
    righe.prepend(corsa.Identifica(ruolo));
    return stop(righe);
}

// A stop at a record that repeats record `altro` of the same file: both named.
bool TImportazioneDDT::stopDoppio(TCorsa &corsa, TRuoloFileSet ruolo, QStringList righe, int altro)
{
    righe.prepend(corsa.Identifica(ruolo));
    QString primo = corsa.Identifica(ruolo, altro);
    primo[0] = primo[0].toLower();
    righe << QStringLiteral("Già presente nel ") + primo;
    return stop(righe);
}

registro::TVoce TImportazioneDDT::voceRegistro(registro::TEsito esito, const QString &messaggio) const
{
    registro::TVoce voce;
    voce.tipo = registro::TTipo::Importazione;
    voce.esito = esito;
    voce.messaggio = messaggio;
    voce.timbro = m_timbro;
    for (const TFileImport &file : kFileImport)
        voce.file << QDir::toNativeSeparators(m_set.File(file.ruolo));
    return voce;
}

QString TImportazioneDDT::registra(registro::TEsito esito, const QString &messaggio)
{
    return registro::ScriviDopo(*GetTabXForm(), voceRegistro(esito, messaggio));
}

// The summary of what the run wrote.
QStringList TImportazioneDDT::riepilogo() const
{
    QStringList righe;
    const TContatoriImport &contatori = m_contatori;
    auto totale = [&](const QString &testo, int valore) { righe << testo + valuetext::FormattaConteggio(valore); };
    righe << QStringLiteral("Acqusizione completata");  // the system's own wording, spelling included
    totale(QStringLiteral("Totale record testate acquisite: "), contatori.Testate);
    totale(QStringLiteral("Totale record righe acquisite: "), contatori.Righe);
    totale(QStringLiteral("Totale record dati spediz. acquisiti: "), contatori.DatiSpediz);
    totale(QStringLiteral("Totale record clienti acquisiti: "), contatori.Clienti);
    totale(QStringLiteral("Totale record ana. mag. acquisiti: "), contatori.AnaMag);
    for (size_t k = 0; k < 5; ++k) {
        totale(QStringLiteral("Totale record %1 acquisiti: ").arg(DaUtf8(kTabelleCodici[k].riepilogo)), contatori.CodiciAcquisiti[k]);
        totale(QStringLiteral("Totale record %1 aggiornati: ").arg(DaUtf8(kTabelleCodici[k].riepilogo)), contatori.CodiciAggiornati[k]);
    }
    for (size_t l = 0; l < 4; ++l) {
        totale(QStringLiteral("Totale record classificazione %1 acquisiti: ").arg(l + 1), contatori.ClassAcquisiti[l]);
        totale(QStringLiteral("Totale record classificazione %1 aggiornati: ").arg(l + 1), contatori.ClassAggiornati[l]);
    }
    totale(QStringLiteral("Totale record taglie operative acquisiti: "), contatori.TaglieAcquisiti);
    totale(QStringLiteral("Totale record taglie operative aggiornati: "), contatori.TaglieAggiornati);
    totale(QStringLiteral("Totale record righe con articolo non in anagrafica di magazzino: "), contatori.RigheArticoloAssente);
    totale(QStringLiteral("Totale clienti già presenti modificati: "), contatori.ClientiModificati);
    return righe;
}
