#pragma once
// What every command of `spediz` shares: its options, the session opened the way the module
// opens it, progress on the terminal and the printing of errors.
#include "cli/argomenti.h"
#include "session/avanzamento.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TDataModuleSpediz;
class TInterazioneUtente;
class TFiltroSpediz;
struct TValoriStatus;
class TTabXForm;

namespace cli {

// Exit status of a command: one meaning each, for every command.
enum TEsito {
    EsitoOk = 0,
    EsitoErrore = 1,          // the operation failed or was refused; the message is on stderr
    EsitoUso = 2,             // wrong command line (an option, a value, a date)
    EsitoNienteDaFare = 3,    // nothing to do: no document, no set waiting
    EsitoNonConfermato = 4,   // a question was answered No (without --si, or by the user)
    EsitoInterrotto = 130,    // stopped by SIGINT or SIGTERM (128 + SIGINT, as shells report it)
};
// The table of the exit statuses, as the help prints it.
QString UsoEsiti();

// From here on SIGINT and SIGTERM ask the running command to stop at its next safe point
// (EInterruzione); a second one ends the program at once. Called first thing, before any other
// thread exists: the Firebird client would otherwise take both signals with handlers of its own.
void IntercettaInterruzioni();

// The session of one command: the user database of the host folder and the user's company
// database, as a window of the module opens them; or a company database named on the command
// line (--archivio, with --utente).
class TSessioneCli {
public:
    // Raises TErroreUso for a missing or wrong --utente and for a missing user database
    // (VerificaDatabaseUtenti). When the user or the company database cannot be
    // opened the module's own messages are on stderr and Connessa() is false.
    explicit TSessioneCli(const TArgomenti &argomenti);
    ~TSessioneCli();

    bool Connessa() const;
    TTabXForm &Sessione() const { return *m_sessione; }
    TDataModuleSpediz *DataModule() const { return m_dataModule.get(); }
    // Owner of the engines a command creates; they go before the data module and the session.
    QObject *Proprietario() { return m_engine.get(); }

private:
    std::unique_ptr<TTabXForm> m_sessione;
    std::unique_ptr<TDataModuleSpediz> m_dataModule;
    std::unique_ptr<QObject> m_engine;
};

// Raises TErroreUso, naming the folder looked in and SPEDIZ_CARTELLA_HOST, when the host's user
// database is not there (and no dati.ini names it on a server): spediz never makes one.
void VerificaDatabaseUtenti();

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

// The desk's filter as the send commands take it: --dal, --al, --linea, --status.
struct TFiltroRiga {
    QDate dal;  // null: no bound
    QDate al;
    QString linea;
    int status = 1;  // "Solo blank"
};
QList<TOpzione> OpzioniFiltro();
// Reads the filter options as the desk reads its controls. A --status outside 0..6, a date or a
// period the desk refuses raise TErroreUso, the last two with the desk's message. A year of two
// digits is read as the date fields read it: below 50 in this century, from 50 in the last.
TFiltroRiga LeggiFiltroRiga(const TArgomenti &argomenti);
// "gg/mm/aaaa", or "gg/mm/aa" with the year of the date fields; TErroreUso "<messaggio>: <testo>"
// when it is no date.
QDate LeggiData(const QString &testo, const QString &messaggio);
// --dal and --al into `dal` and `al` (left as they are when not given), with the desk's messages.
void LeggiPeriodo(const TArgomenti &argomenti, QDate &dal, QDate &al);
// The desk's "&Interroga": the filter of either carrier takes the period, line and status
// choice and fills its session, under the progress caption.
template <class Filtro> void Interroga(Filtro &filtro, const TFiltroRiga &scelta, TAvanzamento &avanzamento)
{
    filtro.DataInizio = scelta.dal;
    filtro.DataFine = scelta.al;
    filtro.Linea = scelta.linea;
    filtro.FiltroStatus = quint8(scelta.status);
    avanzamento.SetMessaggio(QStringLiteral("Interrogazione in corso"));
    filtro.Interroga();
    avanzamento.Nascondi();
}

// The dry run of a send (--elenco): the documents the desk's query would take for the send,
// one a line (ID, line, number, date, customer, and the send that holds it when one not closed
// yet does, separated by tabs, after a header line), read without writing, claiming or
// connecting. A status choice the send refuses is refused here too (1); no document is 3.
// With `bloccanti` (the carrier's checks of one document, by ID) a column VERIFICA follows:
// "BLOCCATO: " and the findings that would stop the real send, empty for a document it takes.
int StampaElenco(TFiltroSpediz &filtro, const TValoriStatus &valori, const TFiltroRiga &scelta,
                 TInterazioneUtente &utente, const std::function<QStringList(qint64)> &bloccanti = {});

// Empties a filter's session however a command ends, as the desk does when it closes.
class TChiusuraSessione {
public:
    explicit TChiusuraSessione(TFiltroSpediz &filtro) : m_filtro(filtro) {}
    ~TChiusuraSessione();
    TChiusuraSessione(const TChiusuraSessione &) = delete;
    TChiusuraSessione &operator=(const TChiusuraSessione &) = delete;

private:
    TFiltroSpediz &m_filtro;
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

// Help text of the common options, for the usage lines of the commands.
QString UsoOpzioniComuni();

} // namespace cli
