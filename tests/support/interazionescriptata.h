#pragma once
// Interaction for tests: records every text shown and answers questions from queues filled in
// advance. A question with no answer queued is recorded as unexpected, reported on stderr and
// answered No / Cancel, so that a test never hangs on a modal box.
#include "session/interazione.h"

#include <QList>
#include <deque>
#include <utility>

enum class TipoInterazione {
    Avviso,
    Errore,
    Informazione,
    Messaggio,
    Conferma,          // Yes/No with the question icon
    ConfermaAvviso,    // Yes/No with the warning icon
    ConfermaAvvisoNo,  // Yes/No with the warning icon and No as the default answer
    Scelta,            // a question with the caller's answers
    DueValori,
    Password,
    Riepilogo,         // summary window, plain form
    RiepilogoDomanda,  // summary window, question form
    Directory,
    ApriFile,
    SalvaFile,
};

struct TVoceInterazione {
    TipoInterazione tipo;
    QString testo;        // message, question, prompt lines or summary lines joined by "\n"
    QString titolo;       // for windows with a caller's title; empty for message boxes
    bool inattesa = false;  // a question that found no scripted answer
};

class TInterazioneScriptata : public TInterazioneUtente {
public:
    // Answers, used in order within each queue.
    void RispondiConferma(bool si);                 // Conferma and summary in question form
    void RispondiScelta(const QString &risposta);   // Scelta: the answer of this caption
    void RispondiDueValori(const QString &valore1, const QString &valore2);  // OK with these
    void AnnullaDueValori();                         // Cancel
    void RispondiPassword(bool confermata);
    void RispondiPercorso(const QString &percorso);  // folder, file-open and save dialogs
    void AnnullaPercorso();

    const QList<TVoceInterazione> &Voci() const { return voci_; }
    QStringList Testi(TipoInterazione tipo) const;  // texts of one kind, in order
    QStringList Testi() const;                      // every recorded text, in order
    int DomandeInattese() const;
    bool RisposteEsaurite() const;                  // every queued answer was used
    void Azzera();                                  // forget records and answers

    void Avviso(QWidget *parent, const QString &testo) override;
    void Errore(QWidget *parent, const QString &testo) override;
    void Informazione(QWidget *parent, const QString &testo) override;
    void Messaggio(QWidget *parent, const QString &testo) override;
    bool Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona) override;
    int Scelta(QWidget *parent, const QString &testo, const QStringList &risposte, int predefinita,
               TIconaDomanda icona) override;
    TRispostaDueValori ChiediDueValori(QWidget *parent, const QString &titolo,
                                       const QStringList &righe, const QString &valore1,
                                       const QString &valore2) override;
    bool ConfermaPassword(QWidget *parent, const QString &avviso,
                          std::function<QString()> leggiPassword) override;
    bool Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe,
                   bool domanda) override;
    std::optional<QString> SelezionaDirectory(QWidget *parent, const QString &titolo,
                                              const QString &partenza) override;
    // Recorded with the folder and the filter, one a line ("" when neither is given).
    std::optional<QString> ApriFile(QWidget *parent, const QString &titolo, const QString &cartella,
                                    const QString &filtro) override;
    // Recorded with the name, then the filter on a line of its own when one is given.
    std::optional<QString> SalvaFile(QWidget *parent, const QString &titolo, const QString &nomeProposto,
                                     const QString &filtro = {}) override;

private:
    void registra(TipoInterazione tipo, const QString &testo, const QString &titolo = {});
    void segnaInattesa();

    QList<TVoceInterazione> voci_;
    std::deque<bool> conferme_;
    std::deque<QString> scelte_;
    std::deque<std::optional<std::pair<QString, QString>>> dueValori_;
    std::deque<bool> password_;
    std::deque<std::optional<QString>> percorsi_;
};
