#pragma once
// What the module asks of the operating system beyond standard C++ and Qt: every such call lives
// behind this header, one source per system, which the build picks (piattaforma_posix.cpp for
// Linux and the other Unix systems, piattaforma_windows.cpp for Windows). The header and both
// sources use neither Qt nor any other header of the module, so that the Windows side compiles
// on its own with the Windows cross compiler of the tests.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace piattaforma {

// From here on the process leaves no image of its memory, where a password it holds could be
// read in the clear: no core file (core size limit 0) and, on Linux, not dumpable, so that
// other processes of the same user cannot read its memory either (/proc/<pid>/mem, ptrace).
// Called before a password is read or opened; it cannot be undone, and it never fails the
// caller (a system that refuses one of the two keeps the other).
void ProteggiMemoria() noexcept;

// From here on a stop asked from outside the process calls `richiedi`, and one that comes when
// `richiesta` already answers yes ends the process at once with exit status `esitoSeconda`, no
// safe point awaited. The stops are SIGINT and SIGTERM on POSIX; Ctrl+C, Ctrl+Break and the
// closing of the console window on Windows (where the system ends the process a few seconds
// after a close: the stop has that long to reach its safe point).
// On POSIX the two signals are blocked here and taken by one thread of the layer: called before
// any other thread exists, every thread inherits the mask, so none of them is cut short in the
// middle of a call into a library, and the libraries' own handlers never see them.
void IntercettaInterruzioni(void (*richiedi)() noexcept, bool (*richiesta)() noexcept, int esitoSeconda);

enum class TFlusso { Ingresso, Errore };
// Whether standard input or standard error is a terminal (a console window on Windows), not a
// pipe or a file.
bool Terminale(TFlusso flusso) noexcept;

// One byte of standard input, read straight from the descriptor so that no stream keeps a copy
// in its buffer: 1 when read, 0 at the end of the input, -1 when the read failed. While it waits,
// `fermati` (when given) is asked every tenth of a second; LeggiByteFermato when it says yes.
constexpr int LeggiByteFermato = -2;
int LeggiByte(char &c, bool (*fermati)() noexcept = nullptr) noexcept;

// While one lives, what is typed at the terminal of standard input is not echoed; the terminal's
// settings come back as they were after. Typed-ahead input is discarded at both switches. On
// anything but a terminal it does nothing. A second stop, which ends the process at once
// (IntercettaInterruzioni), gives the terminal its settings back first.
class TEcoSpento {
public:
    TEcoSpento();
    ~TEcoSpento();
    TEcoSpento(const TEcoSpento &) = delete;
    TEcoSpento &operator=(const TEcoSpento &) = delete;

private:
    struct TStato;
    std::unique_ptr<TStato> m_prima;  // null when the echo was not switched
};

// Gives a file just made with a restricted mode (a temporary file) the mode any new file of the
// process gets: on POSIX 0666 less the process's umask; on Windows nothing is done, the file
// already has the access its folder passes on. False when the mode could not be set.
bool ModoDiNuovoFile(const std::filesystem::path &file) noexcept;

// Makes a folder that is its owner's alone: on POSIX mode 0700 from the start, whatever the
// umask; on Windows it takes the access its folder passes on, the user's own (the user's profile
// folders are his alone). False when it was not made, also when it already exists.
bool CreaCartellaPrivata(const std::filesystem::path &cartella) noexcept;

// The processor time the process has used so far, all its threads together, in seconds; a
// call that waits on another process uses none.
double TempoProcessore() noexcept;

// Makes what was written to an open file (its descriptor, QFile::handle()) reach the disk.
bool ScriviSulDisco(int descrittore) noexcept;

// Whether users other than its owner may get at an open file (its descriptor, QFile::handle()),
// as a private key must not let them: on POSIX its permission bits (0644, say) when one of the
// group's or the others' is set, nothing when they are all clear. On Windows always nothing:
// there is no mode to read, a file has the access its folder passes on, the user's own under the
// user's profile.
std::optional<unsigned> ModoAccessibileAdAltri(int descrittore) noexcept;

// The file the system loads for the shared library `nome` of major version `versione` when it is
// asked for by name alone ("fbclient", 2: libfbclient.so.2 on POSIX, fbclient.dll on Windows,
// where the version is no part of the name), and, in Italian, where the system looks for it.
std::string FileLibreria(const std::string &nome, int versione);
const char *DoveSiCercanoLeLibrerie() noexcept;

} // namespace piattaforma
