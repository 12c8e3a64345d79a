#pragma once
// Inside the access layer only: the client's entry points, one status per call, and the turning
// of the client's exceptions into db::Error. Includes the client's headers.
#include "db/database.h"
#include "db/handle.h"
#include "db/vigilanza.h"

#include <firebird/Interface.h>
#include <ibase.h>

namespace db {

Firebird::IMaster *master();
Firebird::IUtil *util();
// The dispatcher routes a file path to the embedded engine and "server:path" to the network.
Firebird::IProvider *provider();

// One status object per call keeps the wrappers simple; errors are thrown as FbException.
class Status {
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status.get()) {}
    Firebird::ThrowStatusWrapper *get() { return &m_wrapper; }

private:
    Handle<Firebird::IStatus> m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// The whole message text of the client's error, its codes, SQLCODE and SQLSTATE.
Error errorFrom(const Firebird::FbException &e);

// Runs f, turning the client's exceptions into db::Error with the whole message text.
template <typename F>
auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const Firebird::FbException &e) {
        throw errorFrom(e);
    }
}

// The same for a call that may wait on another's lock: watched while it runs (db/vigilanza.h).
template <typename F>
auto guarded(const QString &database, Firebird::IAttachment *attachment, const char *cosa, const QString *sql,
             bool pulizia, F &&f) -> decltype(f())
{
    TChiamata chiamata(database, attachment, cosa, sql, pulizia);
    try {
        return f();
    } catch (const Firebird::FbException &e) {
        chiamata.Rilancia(errorFrom(e));
    }
}

} // namespace db
