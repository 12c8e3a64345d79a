#pragma once
// Every message box, question and small modal input of the module goes through one object, so
// that neither an engine nor a window calls QMessageBox itself: the module installs the real
// boxes and dialogs (ui/dialogs/interazione.h), the command line writes to the terminal, and tests
// use a TInterazioneScriptata (tests/support) that records the texts and gives scripted answers.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// Icon of a Yes/No question; AvvisoNo: the warning icon with No as the default button, for a
// question whose Yes does something that is seldom wanted.
enum class TIconaDomanda { Domanda, Avviso, AvvisoNo };

// Outcome of the two-field input (TZubIn2Form).
struct TRispostaDueValori {
    bool accettato = false;  // OK pressed
    QString valore1;         // the fields as they were when the dialog closed
    QString valore2;
};

class TInterazioneUtente {
public:
    virtual ~TInterazioneUtente() = default;

    // Message boxes with the OK button only: exclamation, error, information, no icon.
    virtual void Avviso(QWidget *parent, const QString &testo) = 0;
    virtual void Errore(QWidget *parent, const QString &testo) = 0;
    virtual void Informazione(QWidget *parent, const QString &testo) = 0;
    virtual void Messaggio(QWidget *parent, const QString &testo) = 0;

    // Yes/No question; true only for Yes.
    virtual bool Conferma(QWidget *parent, const QString &testo,
                          TIconaDomanda icona = TIconaDomanda::Domanda) = 0;

    // A question whose answers are the caller's buttons, in this order; the last one is also
    // Escape and closing the box, `predefinita` the default button. Returns the index of the
    // answer chosen.
    virtual int Scelta(QWidget *parent, const QString &testo, const QStringList &risposte,
                       int predefinita, TIconaDomanda icona = TIconaDomanda::Domanda) = 0;

    // Two-field input with OK and Cancel (TZubIn2Form): title, prompt lines, initial values.
    virtual TRispostaDueValori ChiediDueValori(QWidget *parent, const QString &titolo,
                                               const QStringList &righe, const QString &valore1,
                                               const QString &valore2) = 0;

    // Password confirmation (TConfLumaraPwdForm) with the question `avviso`; true only when the
    // user confirmed with his or her own password. `leggiPassword` returns the stored password
    // of the current user; an error it raises reaches the caller.
    virtual bool ConfermaPassword(QWidget *parent, const QString &avviso,
                                  std::function<QString()> leggiPassword) = 0;

    // Summary window (TRiepilogoForm) with the given lines. Plain form (domanda false): shown
    // until closed, returns false. Question form: true only after "Si".
    virtual bool Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe,
                           bool domanda) = 0;

    // Folder picker (TDirSelForm), file-open and save dialogs: the chosen full path, or nothing
    // when the user cancels.
    virtual std::optional<QString> SelezionaDirectory(QWidget *parent, const QString &titolo,
                                                      const QString &partenza = {}) = 0;
    // The file-open dialog starts in `cartella` (when given) and shows the files of `filtro`
    // ("File CSV (*.csv)"; all files when empty).
    virtual std::optional<QString> ApriFile(QWidget *parent, const QString &titolo, const QString &cartella = {},
                                            const QString &filtro = {}) = 0;
    // The save dialog proposes `nomeProposto`: a full path starts in its folder, a bare name in
    // the folder of the last file saved (the user's documents folder at first); `filtro` is the
    // file type of the file ("File CSV (*.csv)"; all files when empty).
    virtual std::optional<QString> SalvaFile(QWidget *parent, const QString &titolo,
                                             const QString &nomeProposto, const QString &filtro = {}) = 0;
};

// The file type of the sets' and exports' files, for the file dialogs.
inline QString FiltroFileCsv()
{
    return QStringLiteral("File CSV (*.csv)");
}

// Without a window layer: messages go to standard error, questions are answered "No" (a
// question with the caller's answers: the last one) and inputs are cancelled, so an unattended
// run never waits for a user.
class TInterazioneConsole : public TInterazioneUtente {
public:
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
    std::optional<QString> ApriFile(QWidget *parent, const QString &titolo, const QString &cartella,
                                    const QString &filtro) override;
    std::optional<QString> SalvaFile(QWidget *parent, const QString &titolo, const QString &nomeProposto,
                                     const QString &filtro = {}) override;
};

// The object in use in this process: the one set for the current scope, otherwise the default
// (a TInterazioneConsole until the module installs the real one).
TInterazioneUtente &InterazioneUtente();
// Sets the default object (not owned; it must outlive its use); nullptr goes back to the console.
void ImpostaInterazionePredefinita(TInterazioneUtente *interazione);
// Sets the object in use (not owned); nullptr goes back to the default.
void ImpostaInterazioneUtente(TInterazioneUtente *interazione);
// Sets an object for the life of a scope and puts the previous one back.
class TInterazioneTemporanea {
public:
    explicit TInterazioneTemporanea(TInterazioneUtente &interazione);
    ~TInterazioneTemporanea();
    TInterazioneTemporanea(const TInterazioneTemporanea &) = delete;
    TInterazioneTemporanea &operator=(const TInterazioneTemporanea &) = delete;

private:
    TInterazioneUtente *precedente_;
};
