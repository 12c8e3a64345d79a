/*
 * Stands in for the user-interaction interface in tests. Every call appends its kind, text and
 * title to voci_, and each question then takes its answer from the queue for its kind, filled
 * beforehand by the Rispondi and Annulla methods. Conferma and the question form of Riepilogo
 * share conferme_, and the folder, open and save dialogs share percorsi_, so a test must queue
 * those answers in the order the code asks. When a queue is empty, the caller's
 * default-constructed answer is returned and the record is flagged as unexpected. Azzera clears
 * the records and the queues together.
 */
#include "support/interazionescriptata.h"

#include <cstdio>

namespace {

// Takes the next answer of a queue; false when the queue is empty.
template <typename T>
bool prendi(std::deque<T> &coda, T &risposta)
{
    if (coda.empty())
        return false;
    // The caller's default-constructed value is the answer when the queue is empty: false for the
    // booleans, nullopt for paths and for the pair of values.
    risposta = std::move(coda.front());
    coda.pop_front();
    return true;
}

} // namespace

void TInterazioneScriptata::RispondiConferma(bool si) { conferme_.push_back(si); }

void TInterazioneScriptata::RispondiScelta(const QString &risposta) { scelte_.push_back(risposta); }

void TInterazioneScriptata::RispondiDueValori(const QString &valore1, const QString &valore2)
{
    dueValori_.push_back(std::make_pair(valore1, valore2));
}

void TInterazioneScriptata::AnnullaDueValori() { dueValori_.push_back(std::nullopt); }

void TInterazioneScriptata::RispondiPassword(bool confermata) { password_.push_back(confermata); }

void TInterazioneScriptata::RispondiPercorso(const QString &percorso)
{
    percorsi_.push_back(percorso);
}

void TInterazioneScriptata::AnnullaPercorso() { percorsi_.push_back(std::nullopt); }

QStringList TInterazioneScriptata::Testi(TipoInterazione tipo) const
{
    QStringList testi;
    for (const auto &voce : voci_)
        if (voce.tipo == tipo)
            testi << voce.testo;
    return testi;
}

QStringList TInterazioneScriptata::Testi() const
{
    QStringList testi;
    for (const auto &voce : voci_)
        testi << voce.testo;
    return testi;
}

int TInterazioneScriptata::DomandeInattese() const
{
    int n = 0;
    for (const auto &voce : voci_)
        n += voce.inattesa ? 1 : 0;
    return n;
}

bool TInterazioneScriptata::RisposteEsaurite() const
{
    // Looks only at the queues; unexpected questions do not count here, so a test checks
    // DomandeInattese separately.
    return conferme_.empty() && scelte_.empty() && dueValori_.empty() && password_.empty() && percorsi_.empty();
}

void TInterazioneScriptata::Azzera()
{
    voci_.clear();
    conferme_.clear();
    scelte_.clear();
    dueValori_.clear();
    password_.clear();
    percorsi_.clear();
}

void TInterazioneScriptata::registra(TipoInterazione tipo, const QString &testo,
                                     const QString &titolo)
{
    voci_.append({tipo, testo, titolo, false});
}

void TInterazioneScriptata::segnaInattesa()
{
    // Precondition: registra has just appended this question, so last() is the question being
    // asked.
    voci_.last().inattesa = true;
    const auto &voce = voci_.last();
    // With a title the message reads "title: text", e.g. "Importa: Procedere?"; without a title it
    // is the bare text.
    const QByteArray testo = (voce.titolo.isEmpty() ? voce.testo
                                                    : voce.titolo + QStringLiteral(": ") + voce.testo)
                                 .toUtf8();
    std::fprintf(stderr, "Domanda senza risposta preparata (risposta No/Annulla): %s\n",
                 testo.constData());
}

void TInterazioneScriptata::Avviso(QWidget *, const QString &testo)
{
    registra(TipoInterazione::Avviso, testo);
}

void TInterazioneScriptata::Errore(QWidget *, const QString &testo)
{
    registra(TipoInterazione::Errore, testo);
}

void TInterazioneScriptata::Informazione(QWidget *, const QString &testo)
{
    registra(TipoInterazione::Informazione, testo);
}

void TInterazioneScriptata::Messaggio(QWidget *, const QString &testo)
{
    registra(TipoInterazione::Messaggio, testo);
}

bool TInterazioneScriptata::Conferma(QWidget *, const QString &testo, TIconaDomanda icona)
{
    // Any icon other than Domanda or Avviso is recorded as ConfermaAvvisoNo.
    registra(icona == TIconaDomanda::Domanda  ? TipoInterazione::Conferma
             : icona == TIconaDomanda::Avviso ? TipoInterazione::ConfermaAvviso
                                              : TipoInterazione::ConfermaAvvisoNo,
             testo);
    bool si = false;
    if (!prendi(conferme_, si))
        segnaInattesa();
    return si;
}

int TInterazioneScriptata::Scelta(QWidget *, const QString &testo, const QStringList &risposte, int,
                                  TIconaDomanda)
{
    registra(TipoInterazione::Scelta, testo);
    QString risposta;
    // The queued caption is looked up among the offered answers and is used up either way. With
    // {"Sì","No","Annulla"} and "Forse" queued, indexOf gives -1, so the question is flagged and
    // the result is 2.
    const qsizetype indice = prendi(scelte_, risposta) ? risposte.indexOf(risposta) : -1;
    if (indice < 0) {
        segnaInattesa();
        // The last offered answer stands for No/Cancel, and predefinita is ignored; with no
        // answers offered the result is -1.
        return int(risposte.size()) - 1;
    }
    return int(indice);
}

TRispostaDueValori TInterazioneScriptata::ChiediDueValori(QWidget *, const QString &titolo,
                                                          const QStringList &righe,
                                                          const QString &valore1,
                                                          const QString &valore2)
{
    registra(TipoInterazione::DueValori, righe.join(QLatin1Char('\n')), titolo);
    std::optional<std::pair<QString, QString>> risposta;
    if (!prendi(dueValori_, risposta))
        segnaInattesa();
    // An empty queue and a queued AnnullaDueValori both end here, returning false with the
    // caller's initial values.
    if (!risposta)
        return {false, valore1, valore2};
    return {true, risposta->first, risposta->second};
}

bool TInterazioneScriptata::ConfermaPassword(QWidget *, const QString &avviso,
                                             std::function<QString()>)
{
    // leggiPassword is never called; only the queued boolean decides the result.
    registra(TipoInterazione::Password, avviso);
    bool confermata = false;
    if (!prendi(password_, confermata))
        segnaInattesa();
    return confermata;
}

bool TInterazioneScriptata::Riepilogo(QWidget *, const QString &titolo, const QStringList &righe,
                                      bool domanda)
{
    registra(domanda ? TipoInterazione::RiepilogoDomanda : TipoInterazione::Riepilogo,
             righe.join(QLatin1Char('\n')), titolo);
    // The plain form takes no answer from conferme_, so it never uses up an answer meant for a
    // later Conferma.
    if (!domanda)
        return false;
    bool si = false;
    if (!prendi(conferme_, si))
        segnaInattesa();
    return si;
}

std::optional<QString> TInterazioneScriptata::SelezionaDirectory(QWidget *, const QString &titolo,
                                                                 const QString &partenza)
{
    // The starting folder is the recorded text; a queued AnnullaPercorso and an empty queue both
    // give nullopt.
    registra(TipoInterazione::Directory, partenza, titolo);
    std::optional<QString> percorso;
    if (!prendi(percorsi_, percorso))
        segnaInattesa();
    return percorso;
}

std::optional<QString> TInterazioneScriptata::ApriFile(QWidget *, const QString &titolo, const QString &cartella,
                                                       const QString &filtro)
{
    // For example, "/tmp" with "*.csv" records "/tmp\n*.csv"; when only one of the two is empty,
    // the newline is still written.
    registra(TipoInterazione::ApriFile, cartella.isEmpty() && filtro.isEmpty() ? QString() : cartella + u'\n' + filtro,
             titolo);
    std::optional<QString> percorso;
    if (!prendi(percorsi_, percorso))
        segnaInattesa();
    return percorso;
}

std::optional<QString> TInterazioneScriptata::SalvaFile(QWidget *, const QString &titolo,
                                                        const QString &nomeProposto, const QString &filtro)
{
    // For example, "ddt.csv" with "*.csv" records "ddt.csv\n*.csv", and with no filter it records
    // just "ddt.csv".
    registra(TipoInterazione::SalvaFile, filtro.isEmpty() ? nomeProposto : nomeProposto + u'\n' + filtro, titolo);
    std::optional<QString> percorso;
    if (!prendi(percorsi_, percorso))
        segnaInattesa();
    return percorso;
}
