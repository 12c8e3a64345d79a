/*
 * Implements the test platform helpers on POSIX: thin wrappers over kill, stat, chmod and umask;
 * the set-up a child runs between fork and exec for the dump checks; and a pseudo-terminal pair
 * whose descriptors TTerminale owns and closes.
 */
#include "support/piattaforma_prove.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The group a child takes when the tests run as root; see PreparaFiglioPerDump.
constexpr gid_t kGruppoNessuno = 65534;

} // namespace

bool InviaSegnale(qint64 pid, TSegnale segnale)
{
    // Covers a value outside the enum, which then sends SIGKILL.
    int numero = SIGKILL;
    switch (segnale) {
    case SegnaleInterruzione: numero = SIGINT; break;
    case SegnaleTermine: numero = SIGTERM; break;
    case SegnaleUccisione: numero = SIGKILL; break;
    case SegnaleSospensione: numero = SIGSTOP; break;
    case SegnaleRipresa: numero = SIGCONT; break;
    }
    return ::kill(pid_t(pid), numero) == 0;
}

unsigned ModoFile(const QString &percorso)
{
    struct stat info {};
    // Keeps only the permission bits, e.g. 0100644 gives 0644; a failed stat gives 0, the same as
    // mode 0.
    return ::stat(QFile::encodeName(percorso).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

bool ImpostaModoFile(const QString &percorso, unsigned modo)
{
    return ::chmod(QFile::encodeName(percorso).constData(), mode_t(modo)) == 0;
}

unsigned ImpostaMaschera(unsigned maschera)
{
    // umask always succeeds and returns the mask it replaced.
    return unsigned(::umask(mode_t(maschera)));
}

void PreparaFiglioPerDump() noexcept
{
    const bool root = ::geteuid() == 0;
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    if (root)
        core.rlim_max = RLIM_INFINITY;
    core.rlim_cur = core.rlim_max;
    ::setrlimit(RLIMIT_CORE, &core);
    if (root) {
        ::setgroups(0, nullptr);
        if (::setgid(kGruppoNessuno) != 0)
            ::_exit(127);
    }
}

void IngressoDaDescrittore(int descrittore) noexcept
{
    ::dup2(descrittore, STDIN_FILENO);
}

TTerminale::TTerminale()
{
    m_principale = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Each step must succeed before the program's side is opened; otherwise m_lato stays -1 and
    // Aperto() is false.
    if (m_principale >= 0 && ::grantpt(m_principale) == 0 && ::unlockpt(m_principale) == 0)
        m_lato = ::open(::ptsname(m_principale), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

TTerminale::~TTerminale()
{
    if (m_lato >= 0)
        ::close(m_lato);
    if (m_principale >= 0)
        ::close(m_principale);
}

bool TTerminale::Scrivi(const QByteArray &testo) const
{
    // A short write counts as a failure.
    return ::write(m_principale, testo.constData(), size_t(testo.size())) == testo.size();
}

} // namespace testsupport
