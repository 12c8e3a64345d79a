#pragma once
// Blocking steps that wait on others (a network transfer) and the event loop of the windows.
// A front end with windows installs a TAttesa: the step then runs on a thread of its own while
// the application's thread keeps its event loop going, so that the windows repaint and the
// progress window's "Annulla" can be pressed. Without one (the command line) the step runs
// where it is called, as before.
#include <functional>

class QEventLoop;

namespace attesa {

class TAttesa {
public:
    virtual ~TAttesa() = default;
    // Runs `ciclo` until the step ends (the step quits it); decides which events pass meanwhile.
    virtual void Attendi(QEventLoop &ciclo) = 0;
};

// Installs the waiting (nullptr removes it); not owned.
void Installa(TAttesa *attesa);

// Runs `lavoro`; with a waiting installed and called on the application's thread, on a thread of
// its own while the waiting runs the loop. Whatever `lavoro` throws reaches the caller.
void Esegui(const std::function<void()> &lavoro);

} // namespace attesa
