// The Windows side of the platform layer.
#include "base/piattaforma.h"

#include <cstdlib>
#include <system_error>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

namespace piattaforma {

void ProteggiMemoria() noexcept
{
    // Nothing to switch: Windows writes no core file of a process, and whether other processes
    // of the same user may read this one's memory is the system's access rules, which a process
    // cannot close for good on its own (its user may always open them again).
}

namespace {

void (*g_richiedi)() noexcept = nullptr;
bool (*g_richiesta)() noexcept = nullptr;
int g_esitoSeconda = 0;

// Called by the system on a thread of its own for each console event.
BOOL WINAPI gestoreConsole(DWORD evento)
{
    switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        break;
    default:
        return FALSE; // the end of the session: the system's own handling
    }
    if (g_richiesta())
        std::_Exit(g_esitoSeconda); // the second request: no safe point is awaited
    g_richiedi();
    if (evento == CTRL_CLOSE_EVENT) {
        // The system ends the process as soon as this returns: waiting here gives the operation
        // the seconds the system allows to reach its safe point and end the process itself.
        ::Sleep(INFINITE);
    }
    return TRUE;
}

} // namespace

void IntercettaInterruzioni(void (*richiedi)() noexcept, bool (*richiesta)() noexcept, int esitoSeconda)
{
    g_richiedi = richiedi;
    g_richiesta = richiesta;
    g_esitoSeconda = esitoSeconda;
    ::SetConsoleCtrlHandler(gestoreConsole, TRUE);
}

namespace {

HANDLE maniglia(TFlusso flusso) noexcept
{
    return ::GetStdHandle(flusso == TFlusso::Ingresso ? STD_INPUT_HANDLE : STD_ERROR_HANDLE);
}

} // namespace

bool Terminale(TFlusso flusso) noexcept
{
    // Only a console has a console mode (a character device such as NUL is no terminal).
    DWORD modo = 0;
    return ::GetConsoleMode(maniglia(flusso), &modo) != 0;
}

int LeggiByte(char &c, bool (*fermati)() noexcept) noexcept
{
    // Ctrl+C at the console ends a pending read with no byte, while the console's handler thread
    // records the stop: it is looked at before the read and after a read that brought nothing.
    if (fermati && fermati())
        return LeggiByteFermato;
    DWORD letti = 0;
    const BOOL letto = ::ReadFile(maniglia(TFlusso::Ingresso), &c, 1, &letti, nullptr);
    if (letti != 1 && fermati) {
        ::Sleep(100);
        if (fermati())
            return LeggiByteFermato;
    }
    if (!letto)
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1; // a pipe whose writer closed it: the end
    return letti == 1 ? 1 : 0;
}

struct TEcoSpento::TStato {
    HANDLE console = INVALID_HANDLE_VALUE;
    DWORD modo = 0;
};

TEcoSpento::TEcoSpento()
{
    auto prima = std::make_unique<TStato>();
    prima->console = maniglia(TFlusso::Ingresso);
    if (!::GetConsoleMode(prima->console, &prima->modo))
        return;
    ::FlushConsoleInputBuffer(prima->console);
    if (::SetConsoleMode(prima->console, prima->modo & ~DWORD(ENABLE_ECHO_INPUT)))
        m_prima = std::move(prima);
}

TEcoSpento::~TEcoSpento()
{
    if (!m_prima)
        return;
    ::FlushConsoleInputBuffer(m_prima->console);
    ::SetConsoleMode(m_prima->console, m_prima->modo);
}

bool ModoDiNuovoFile(const std::filesystem::path &) noexcept
{
    return true;
}

bool CreaCartellaPrivata(const std::filesystem::path &cartella) noexcept
{
    std::error_code errore;
    return std::filesystem::create_directory(cartella, errore);
}

bool ScriviSulDisco(int descrittore) noexcept
{
    return ::_commit(descrittore) == 0;
}

std::optional<unsigned> ModoAccessibileAdAltri(int) noexcept
{
    return std::nullopt;
}

double TempoProcessore() noexcept
{
    FILETIME creazione{}, fine{}, nucleo{}, utente{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &creazione, &fine, &nucleo, &utente))
        return 0;
    const auto secondi = [](const FILETIME &f) {
        return double((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;  // units of 100 ns
    };
    return secondi(nucleo) + secondi(utente);
}

std::string FileLibreria(const std::string &nome, int)
{
    return nome + ".dll";
}

const char *DoveSiCercanoLeLibrerie() noexcept
{
    return "nella cartella di sistema di Windows, nella cartella di Windows e nelle cartelle di PATH";
}

} // namespace piattaforma
