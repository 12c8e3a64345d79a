// The POSIX side of the platform layer (Linux and the other Unix systems).
#include "base/piattaforma.h"

#ifndef _WIN32

#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace piattaforma {

void ProteggiMemoria() noexcept
{
    const rlimit nessunCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &nessunCore);
#ifdef __linux__
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace piattaforma

#endif
