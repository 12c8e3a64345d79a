// The platform layer's Windows side at work, run under Wine: a line read from a pipe with the
// echo switch in place, the end of the pipe, a key file read as before (no mode to refuse it
// for), and two Ctrl+C of the console (the first one
// recorded, the second one ending the program at once with its exit status; Wine sends no
// Ctrl+Break to a console's processes). Exits with that status, 130, when all went as it should;
// otherwise says what did not, exit status 1.
#include "base/piattaforma.h"

#include <atomic>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

std::atomic<bool> g_richiesta{false};

void richiedi() noexcept
{
    g_richiesta = true;
}

bool richiesta() noexcept
{
    return g_richiesta;
}

int fallita(const char *motivo)
{
    std::printf("%s\n", motivo);
    return 1;
}

} // namespace

int main()
{
    // Standard input is the pipe of the test: "pw-dalla-pipe\n".
    if (piattaforma::Terminale(piattaforma::TFlusso::Ingresso))
        return fallita("a pipe taken for a terminal");
    std::string riga;
    {
        piattaforma::TEcoSpento senzaEco;
        char c = 0;
        while (piattaforma::LeggiByte(c) == 1 && c != '\n')
            riga.push_back(c);
    }
    if (riga != "pw-dalla-pipe")
        return fallita(("line read: [" + riga + "]").c_str());
    char c = 0;
    if (piattaforma::LeggiByte(c) != 0)
        return fallita("the end of the pipe not seen");

    // A file anyone may read on POSIX is no reason to refuse a key file here.
    char cartella[MAX_PATH] = {};
    char file[MAX_PATH] = {};
    if (!::GetTempPathA(MAX_PATH, cartella) || !::GetTempFileNameA(cartella, "key", 0, file))
        return fallita("no temporary file");
    const int descrittore = ::_open(file, _O_RDONLY | _O_BINARY);
    if (descrittore < 0)
        return fallita("temporary file not opened");
    const bool rifiutato = piattaforma::ModoAccessibileAdAltri(descrittore).has_value();
    ::_close(descrittore);
    ::DeleteFileA(file);
    if (rifiutato)
        return fallita("a key file refused for its mode");

    // A console of its own, to which the stop requests are sent.
    ::FreeConsole();
    if (!::AllocConsole())
        return fallita("no console");
    piattaforma::IntercettaInterruzioni(richiedi, richiesta, 130);
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return fallita("Ctrl+C not sent");
    for (int i = 0; i < 100 && !richiesta(); ++i)
        ::Sleep(100);
    if (!richiesta())
        return fallita("Ctrl+C not recorded");
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ::Sleep(10000);
    return fallita("the second stop request did not end the program");
}
