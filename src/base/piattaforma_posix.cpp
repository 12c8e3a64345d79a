// The POSIX side of the platform layer (Linux and the other Unix systems).
#include "base/piattaforma.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace piattaforma {

namespace {

// The terminal's settings while a TEcoSpento lives, for the stop that ends the process at once.
std::atomic<bool> ecoDaRipristinare{false};
termios impostazioniDaRipristinare{};

} // namespace

void ProteggiMemoria() noexcept
{
    const rlimit nessunCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &nessunCore);
#ifdef __linux__
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void IntercettaInterruzioni(void (*richiedi)() noexcept, bool (*richiesta)() noexcept, int esitoSeconda)
{
    sigset_t segnali;
    sigemptyset(&segnali);
    sigaddset(&segnali, SIGINT);
    sigaddset(&segnali, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &segnali, nullptr);
    std::thread([segnali, richiedi, richiesta, esitoSeconda] {
        for (;;) {
            int segnale = 0;
            if (sigwait(&segnali, &segnale) != 0)
                continue;
            if (richiesta()) {
                // The second request: no safe point is awaited, but the terminal gets its echo back.
                if (ecoDaRipristinare.load())
                    ::tcsetattr(STDIN_FILENO, TCSANOW, &impostazioniDaRipristinare);
                ::_exit(esitoSeconda);
            }
            richiedi();
        }
    }).detach();
}

bool Terminale(TFlusso flusso) noexcept
{
    return ::isatty(flusso == TFlusso::Ingresso ? STDIN_FILENO : STDERR_FILENO) == 1;
}

int LeggiByte(char &c, bool (*fermati)() noexcept) noexcept
{
    for (;;) {
        if (fermati) {
            // Signals stay blocked in this thread: the read is not cut short by one, so the
            // wait looks at the stop asked between short waits for input.
            if (fermati())
                return LeggiByteFermato;
            pollfd attesa{STDIN_FILENO, POLLIN, 0};
            const int pronti = ::poll(&attesa, 1, 100);
            if (pronti == 0 || (pronti < 0 && errno == EINTR))
                continue;
        }
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : int(n);
    }
}

struct TEcoSpento::TStato {
    termios impostazioni{};
};

TEcoSpento::TEcoSpento()
{
    auto prima = std::make_unique<TStato>();
    if (::tcgetattr(STDIN_FILENO, &prima->impostazioni) != 0)
        return;
    termios senzaEco = prima->impostazioni;
    senzaEco.c_lflag &= ~tcflag_t(ECHO);
    impostazioniDaRipristinare = prima->impostazioni;
    ecoDaRipristinare.store(true);
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &senzaEco) == 0)
        m_prima = std::move(prima);
    else
        ecoDaRipristinare.store(false);
}

TEcoSpento::~TEcoSpento()
{
    if (m_prima) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_prima->impostazioni);
        ecoDaRipristinare.store(false);
    }
}

namespace {

// The mode the process's umask gives a new file. Read from /proc where there is one, since
// setting the umask to read it would change it for every thread for a moment.
mode_t modoNuovoFile()
{
    std::ifstream stato("/proc/self/status");
    for (std::string riga; std::getline(stato, riga);) {
        if (riga.rfind("Umask:", 0) != 0)
            continue;
        try {
            std::size_t letti = 0;
            const unsigned long maschera = std::stoul(riga.substr(6), &letti, 8);
            if (letti > 0)
                return mode_t(0666 & ~maschera);
        } catch (const std::exception &) {
        }
        break;
    }
    const mode_t maschera = ::umask(022);
    ::umask(maschera);
    return mode_t(0666 & ~maschera);
}

} // namespace

bool ModoDiNuovoFile(const std::filesystem::path &file) noexcept
{
    return ::chmod(file.c_str(), modoNuovoFile()) == 0;
}

bool CreaCartellaPrivata(const std::filesystem::path &cartella) noexcept
{
    // Made closed to others from the start (the umask can only take more away), then set to
    // exactly 0700 in case the umask took the owner's bits too.
    if (::mkdir(cartella.c_str(), 0700) != 0)
        return false;
    ::chmod(cartella.c_str(), 0700);
    return true;
}

bool ScriviSulDisco(int descrittore) noexcept
{
    return ::fsync(descrittore) == 0;
}

std::optional<unsigned> ModoAccessibileAdAltri(int descrittore) noexcept
{
    struct stat stato{};
    if (::fstat(descrittore, &stato) != 0 || (stato.st_mode & 077) == 0)
        return std::nullopt;
    return unsigned(stato.st_mode & 07777);
}

double TempoProcessore() noexcept
{
    timespec t{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string FileLibreria(const std::string &nome, int versione)
{
    return "lib" + nome + ".so." + std::to_string(versione);
}

const char *DoveSiCercanoLeLibrerie() noexcept
{
    return "nelle cartelle di LD_LIBRARY_PATH e in quelle delle librerie del sistema (/etc/ld.so.conf)";
}

} // namespace piattaforma
