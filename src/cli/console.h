#pragma once
// The console of `spediz`: progress on the terminal, messages and lines written out, answers and
// passwords read in.
#include "session/avanzamento.h"

#include <QString>
#include <optional>

namespace cli {

// Progress on standard error, as one line rewritten in place ("\r<caption> 40%"), when standard
// error is a terminal; nothing otherwise. Each new caption or step is a safe point where an
// interruption asked with a signal is raised (EInterruzione).
class TAvanzamentoConsole : public TAvanzamento {
public:
    TAvanzamentoConsole();
    ~TAvanzamentoConsole() override;

    void SetMessaggio(const QString &testo) override;
    void MostraAvanzamento(bool visibile) override;
    void SetAvanzamento(int percento) override;
    // Writes the caption again on a line of its own after Nascondi.
    void Mostra() override;
    // Ends the progress line, so that what follows starts on a line of its own.
    void Nascondi() override;

private:
    void mostra(const QString &riga);

    bool m_attivo;
    QString m_messaggio;
    qsizetype m_lunghezza = 0;
};

// A text as it may go to a terminal: the module's CR line breaks become LF (a bare CR would
// write the next line over the first) and every other control character but TAB becomes "?",
// since texts from partners' files and servers (a receipt's supplier, a file name) could
// otherwise carry escape sequences that drive the user's terminal.
QString TestoTerminale(const QString &testo);
// Writes a message of the module on standard error, on lines of its own.
void StampaErrore(const QString &messaggio);
// Writes a line on standard output.
void StampaRiga(const QString &riga);

// Whether standard input is a terminal (a user who can answer), not a script's pipe.
bool IngressoDaTerminale();
// A password typed at the terminal without echo after `richiesta` (shown on standard error), or
// one line of standard input when it is not a terminal; nothing at the end of the input.
std::optional<QString> LeggiPassword(const QString &richiesta);

// A line typed at the terminal after `domanda` (shown on standard error, the typing echoed);
// nothing at the end of the input.
std::optional<QString> LeggiRisposta(const QString &domanda);

} // namespace cli
