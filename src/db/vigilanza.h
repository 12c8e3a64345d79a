#pragma once
// Calls into the database engine that wait on another program end within a bound.
//
// Firebird's locks are the engine's: a lock on a row, and, with several programs opening one
// database file through the embedded engine, the locks on the database's pages that each one
// keeps while it works. A program that holds them and stops running (suspended with Ctrl+Z, held
// by a debugger) makes every other one wait for it, from the connection on, for as long as it
// stays stopped: the engine has no time-out for these waits and takes no signal meanwhile.
//
// While a call into the engine runs, a watcher looks at it: one that has used no processor time
// for AttesaMassima() seconds is waiting on another's lock, and so is one running when a stop is
// asked (SIGINT, SIGTERM, "Annulla"). The watcher cancels it through its connection; the call
// then raises db::Error with MsgOccupato() (or EInterruzione after a stop). A call the engine does
// not let go of (a wait on a page, or a connection still being made) is given up: the
// front end's abandonment (InstallaAbbandono) says why and ends the program, as a program killed
// there would end, its transactions rolled back by the engine.
#include <QString>

namespace Firebird {
class IAttachment;
}

namespace db {

// How long, in seconds, a call into the engine may wait on another's lock: the environment's
// SPEDIZ_ATTESA_DB (1 to 3600) when set, else 15.
int AttesaMassima() noexcept;

// "il database è occupato da un'altra operazione: " followed by what is busy.
QString MsgOccupato(const QString &cosa);

// What the front end does with a call the engine does not let go of: `messaggio` for the user
// (MsgOccupato, or the message of the stop when `interrotto`), then the program ends; it does
// not return. Called on the watcher's thread. Without one the call goes on waiting.
using TAbbandono = void (*)(const QString &messaggio, bool interrotto);
void InstallaAbbandono(TAbbandono abbandono) noexcept;

// One call into the engine, watched while it lives (inside the access layer only).
class TChiamata {
public:
    // `database`: the connection string; `attachment`: the connection the call runs on (nullptr
    // while connecting); `cosa`: what the call does, for the message ("la lettura di ...").
    // `sql`, when given, names the table the statement works on. A call of clean-up (`pulizia`: a
    // rollback, a close) cancelled for a stop raises db::Error, never EInterruzione: it runs
    // while the stop unwinds, or in a destructor.
    TChiamata(const QString &database, Firebird::IAttachment *attachment, const char *cosa, const QString *sql,
              bool pulizia);
    ~TChiamata();
    TChiamata(const TChiamata &) = delete;
    TChiamata &operator=(const TChiamata &) = delete;

    // After the engine raised `errore` on this call: a call the watcher cancelled raises
    // EInterruzione after a stop, db::Error with MsgOccupato() after the bound; any other error
    // is raised as it is.
    [[noreturn]] void Rilancia(const class Error &errore);

private:
    friend class TVigile;
    const QString &m_database;
    Firebird::IAttachment *m_attachment;
    const char *m_cosa;
    const QString *m_sql;
    bool m_pulizia;
    double m_fermoDa;             // since when no processor time was used (steady clock, seconds)
    double m_processore;          // processor time seen at the last look
    double m_annullataIl = 0;     // when the watcher cancelled it
    bool m_perInterruzione = false;  // cancelled for a stop
};

} // namespace db
