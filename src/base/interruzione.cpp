#include "base/interruzione.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<bool> g_richiesta{false};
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

void Verifica()
{
    if (Richiesta() && std::uncaught_exceptions() == 0)
        throw EInterruzione();
}

} // namespace interruzione
