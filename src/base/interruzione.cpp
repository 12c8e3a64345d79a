/*
 * Keeps the request and the number of living TSospensione in two process-wide atomics; the flag
 * alone answers Richiesta, while DaOnorare and Verifica also need the count at zero.
 */
#include "base/interruzione.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<bool> g_richiesta{false};
std::atomic<int> g_sospensioni{0};
static_assert(std::atomic<bool>::is_always_lock_free, "written by a signal handler");

} // namespace

QString EInterruzione::Messaggio()
{
    return QStringLiteral("Operazione interrotta");
}

namespace interruzione {

void Richiedi() noexcept
{
    g_richiesta.store(true);
}

bool Richiesta() noexcept
{
    return g_richiesta.load();
}

void Azzera() noexcept
{
    g_richiesta.store(false);
}

bool DaOnorare() noexcept
{
    return g_richiesta.load() && g_sospensioni.load() == 0;
}

TSospensione::TSospensione() noexcept
{
    ++g_sospensioni;
}

TSospensione::~TSospensione()
{
    --g_sospensioni;
}

void Verifica()
{
    // No throw while an exception unwinds, where a second one escaping a destructor would call
    // std::terminate.
    if (DaOnorare() && std::uncaught_exceptions() == 0)
        throw EInterruzione();
}

} // namespace interruzione
