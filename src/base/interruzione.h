#pragma once
// A stop asked from outside while an operation runs (SIGINT or SIGTERM to `spediz`). The one
// who receives the request only records it; the operation notices it at its next safe point
// (a progress step, a network wait) and unwinds with EInterruzione, so that open transactions
// roll back and connections close on the way out.
#include <QString>

// Deliberately not an EErrore: the steps of a sequence catch EErrore as a failure of that step
// and go on, while an interruption must reach the front end that started the operation.
class EInterruzione {
public:
    static QString Messaggio();
};

namespace interruzione {

// Records the request; safe to call from a signal handler.
void Richiedi() noexcept;
bool Richiesta() noexcept;
// Forgets the request: a window that stopped a sequence (its "Annulla") goes on working.
void Azzera() noexcept;
// A request that operations must honour now: asked, and no clean-up suspends it.
bool DaOnorare() noexcept;
// Raises EInterruzione when a stop is to be honoured, unless an exception is already unwinding.
void Verifica();

// While one lives, a stop already asked does not cut operations short: the clean-up that a stop
// runs before it ends (removing from a server what a send left there) must reach its end.
class TSospensione {
public:
    TSospensione() noexcept;
    ~TSospensione();
    TSospensione(const TSospensione &) = delete;
    TSospensione &operator=(const TSospensione &) = delete;
};

} // namespace interruzione
