#pragma once
// What every command of `spediz` shares: the common options, the session opened the way the
// module opens it, the desk's query and its dry run, the handling of a stop; with the console
// (console.h), the dates and filter of the command line (date.h) and the exit statuses (esiti.h).
#include "cli/argomenti.h"
#include "cli/console.h"
#include "cli/date.h"
#include "cli/esiti.h"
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

// The desk's "&Interroga": the filter of either carrier takes the period, line and status
// choice and fills its session, under the progress caption.
template <class Filtro> void Interroga(Filtro &filtro, const TFiltroRiga &scelta, TAvanzamento &avanzamento)
{
    filtro.DataInizio = scelta.dal;
    filtro.DataFine = scelta.al;
    filtro.Linea = scelta.linea;
    filtro.FiltroStatus = scelta.status;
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

// Help text of the common options, for the usage lines of the commands.
QString UsoOpzioniComuni();

} // namespace cli
