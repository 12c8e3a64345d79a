#pragma once
// The import of a DDT exchange file set into the company database, as "Acquisisci" of the import
// window runs it and `spediz importa` runs it headless: the five paths checked, the files opened
// and counted, the user's confirmation, the checks against the database (duplicates, identity of
// the articles, changes to classifications and sizes, confirmed with the user's password), and
// the writing of documents, lines, shipping data, customers, articles and code tables in one
// transaction, committed only at the very end. Findings and the summary go out as lines of the
// summary memo, questions and messages through the interaction interface, captions and the bar
// through the progress interface.
//
// Fields map to the columns of the target tables by position; the header names of each file are
// compared with the table's column names first, so a set from a database whose tables list
// their columns in another order stops instead of writing values into the wrong columns.
//
// The sequence is here and in importazioneddt.cpp; what a run holds in corsaimport.h, the checks
// in verificheimport.cpp, the writing in scritturaimport.cpp.
#include "session/componentspediz.h"
#include "session/registro.h"
#include "scambioddt/setspediz.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class EErrore;
class QWidget;
class TAvanzamento;
class TInterazioneUtente;
class TLettoreFileSpediz;
namespace db {
class Statement;
struct FailureContext;
}

// What a run wrote: records whose statement succeeded, codes inserted or updated.
struct TContatoriImport {
    int Testate = 0;
    int Righe = 0;
    int DatiSpediz = 0;
    int Clienti = 0;
    int AnaMag = 0;
    // PAGAMENT, AGENTI, CAUTRAS, ASPETTO, PORTO in this order.
    std::array<int, 5> CodiciAcquisiti{};
    std::array<int, 5> CodiciAggiornati{};
    // Classification levels 1 to 4.
    std::array<int, 4> ClassAcquisiti{};
    std::array<int, 4> ClassAggiornati{};
    int TaglieAcquisiti = 0;
    int TaglieAggiornati = 0;
    // Lines written whose article is neither in the set's ana. mag. file nor in ANAMAG (an
    // uncoded article: a sample, a service), and customers the company held before the run
    // whose row the run changed.
    int RigheArticoloAssente = 0;
    int ClientiModificati = 0;
};

class TImportazioneDDT : public TComponentSpediz {
    Q_OBJECT
public:
    enum class TEsito {
        Completata,               // written and committed; the summary is in the memo
        Rifiutata,                // a path missing or a file not readable; nothing opened or written
        NessunDocumento,          // the testate file holds no record
        NonConfermata,            // the user answered No to the run's question
        Interrotta,               // a check or a write stopped the run ("Elaborazione interrotta")
        VariazioniNonConfermate,  // the changes to classifications or sizes were not confirmed
        TimbriDiversi,            // files of different sets, not to be imported together
        Fallita,                  // a database error outside the statements of the rows (e.g. the commit)
    };

    // `finestra` is the parent of the messages (none on the command line).
    TImportazioneDDT(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                     TAvanzamento &avanzamento, QWidget *finestra = nullptr);

    // The summary memo: emptied when a run starts, then one call per line as the run writes it.
    std::function<void()> AzzeraRiepilogo;
    std::function<void(const QString &)> RigaRiepilogo;
    // The time written into the log of code-table changes; the local time unless replaced.
    std::function<QTime()> Orologio;

    // Imports the set whose five full paths are given (the window's five edit boxes).
    TEsito Esegui(const TSetSpediz &set);

    const TContatoriImport &Contatori() const { return m_contatori; }

private:
    // What one run holds (import/corsaimport.h).
    struct TCorsa;
    // A line of the summary memo.
    void rigaMemo(const QString &testo);
    // The end of a run that a check or a write stopped: its lines are in the memo.
    TEsito interrotta();

    // The checks (import/verificheimport.cpp), a pass each; each returns false when it stopped
    // the run, its lines in the memo.
    enum class TVerifica { Superata, Interrotta, VariazioniNonConfermate };
    TVerifica verifica(TCorsa &corsa);
    bool verificaColonne(TCorsa &corsa);
    bool verificaTestate(TCorsa &corsa);
    bool verificaRighe(TCorsa &corsa);
    bool verificaDatiSpediz(TCorsa &corsa);
    bool verificaAnaMag(TCorsa &corsa);
    bool verificaVariazioni(TCorsa &corsa, bool &variazioni);
    // The stops: the lines into the memo (then "Elaborazione interrotta"); false, always.
    bool stop(const QStringList &righe);
    bool stopIn(TCorsa &corsa, TRuoloFileSet ruolo, QStringList righe);
    bool stopDoppio(TCorsa &corsa, TRuoloFileSet ruolo, QStringList righe, int altro);
    bool verificaFallita(TCorsa &corsa, TRuoloFileSet ruolo, const EErrore &e);
    // How another workstation's work on `tabella` is said, and the table for the other codes.
    db::FailureContext contesto(const char *tabella) const;
    [[nodiscard]] bool nuova(TCorsa &corsa, TRuoloFileSet ruolo, db::Statement &esistenti, qint64 valore,
                             QHash<qint64, int> &visti, const QStringList &messaggio);
    [[nodiscard]] bool nuovaNellaDitta(TCorsa &corsa, TRuoloFileSet ruolo, db::Statement &esistenti, qint64 valore,
                                       const QStringList &messaggio);
    template <typename K>
    [[nodiscard]] bool nuovaNelSet(TCorsa &corsa, TRuoloFileSet ruolo, const K &chiave, QHash<K, int> &visti,
                                   const QStringList &messaggio);
    bool documentoNoto(TCorsa &corsa, qint64 id, db::Statement &cercaDocumento);

    // The writing (import/scritturaimport.cpp), a phase each; false when a statement failed and
    // stopped the run, its lines in the memo.
    [[nodiscard]] bool scrivi(TCorsa &corsa);
    [[nodiscard]] bool scriviTestate(TCorsa &corsa);
    [[nodiscard]] bool scriviFile(TCorsa &corsa, TRuoloFileSet ruolo, bool aggiorna, int &contatore);
    [[nodiscard]] bool scriviClienti(TCorsa &corsa);
    [[nodiscard]] bool scriviAnaMag(TCorsa &corsa);
    [[nodiscard]] bool alzaGeneratori(TCorsa &corsa);
    bool fallita(TCorsa &corsa, TRuoloFileSet ruolo, const QString &dettaglio, const QStringList &causa);
    bool letturaFallita(TCorsa &corsa, TRuoloFileSet ruolo, const EErrore &e);
    [[nodiscard]] bool eseguiIstruzione(TCorsa &corsa, db::Statement &istruzione, TRuoloFileSet ruolo,
                                        const QString &dettaglio, const char *tabella,
                                        const std::vector<std::pair<const char *, QByteArray>> &valori = {});
    db::Statement istruzionePrincipale(TCorsa &corsa, TRuoloFileSet ruolo, bool aggiorna);
    [[nodiscard]] bool legaRecord(TCorsa &corsa, db::Statement &istruzione, TRuoloFileSet ruolo);

    // The summary of what the run wrote.
    QStringList riepilogo() const;
    // The journal's record of this run (the set's files and stamp), with its end.
    registro::TVoce voceRegistro(registro::TEsito esito, const QString &messaggio) const;
    // Records a run that wrote nothing, in a transaction of its own; returns a line for the
    // message when the journal could not be written.
    QString registra(registro::TEsito esito, const QString &messaggio);

    TInterazioneUtente &m_utente;
    TAvanzamento &m_avanzamento;
    QWidget *m_finestra;
    TContatoriImport m_contatori;
    QStringList m_memo;  // the lines of this run's memo
    TSetSpediz m_set;    // this run's files
    QString m_timbro;    // their stamp, when they share one
};
