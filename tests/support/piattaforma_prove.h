#pragma once
// What the tests ask of the operating system beyond Qt, next to the module's platform layer
// (src/base/piattaforma.h): signals to a program, file modes and the umask, a pseudo-terminal,
// the set-up of a child process. The tests run on POSIX systems; this header's one source is
// their only file that includes a system header.
#include <QString>
#include <QtGlobal>

namespace testsupport {

// The stops a test sends a program: SIGINT (Ctrl+C), SIGTERM (a scheduler's stop), SIGKILL
// (kill -9, no chance to react); and SIGSTOP (Ctrl+Z, a debugger's halt) and SIGCONT, which
// suspend a program and let it go on.
enum TSegnale { SegnaleInterruzione, SegnaleTermine, SegnaleUccisione, SegnaleSospensione, SegnaleRipresa };
// Sends the signal to the process `pid`; false when it could not be sent.
bool InviaSegnale(qint64 pid, TSegnale segnale);

// The permission bits (07777) of a file or folder; 0 when it cannot be read.
unsigned ModoFile(const QString &percorso);
bool ImpostaModoFile(const QString &percorso, unsigned modo);
// Sets the process's umask and returns the one it replaces.
unsigned ImpostaMaschera(unsigned maschera);

// For a child process between fork and exec (QProcess::setChildProcessModifier), plain system
// calls only. Raises its core size limit as far as allowed and, when the tests run as root, sets
// its group to nogroup (a process of root:root would own its /proc entries either way); ends the
// child with status 127 when that fails.
void PreparaFiglioPerDump() noexcept;
// Makes `descrittore` the child's standard input.
void IngressoDaDescrittore(int descrittore) noexcept;

// A pseudo-terminal whose other side becomes the standard input of a program
// (IngressoDaDescrittore(terminale.Lato())).
class TTerminale {
public:
    TTerminale();
    ~TTerminale();
    TTerminale(const TTerminale &) = delete;
    TTerminale &operator=(const TTerminale &) = delete;

    bool Aperto() const { return m_lato >= 0; }
    // The descriptor of the program's side.
    int Lato() const { return m_lato; }
    // Types `testo` at the terminal.
    bool Scrivi(const QByteArray &testo) const;

private:
    int m_principale = -1;
    int m_lato = -1;
};

} // namespace testsupport
