#pragma once
// What the module asks of the operating system beyond Qt: every call that is not standard C++
// or Qt lives behind this header, one source per system.

namespace piattaforma {

// From here on the process leaves no image of its memory, where a password it holds could be
// read in the clear: no core file (core size limit 0) and, on Linux, not dumpable, so that
// other processes of the same user cannot read its memory either (/proc/<pid>/mem, ptrace).
// Called before a password is read or opened; it cannot be undone, and it never fails the
// caller (a system that refuses one of the two keeps the other).
void ProteggiMemoria() noexcept;

} // namespace piattaforma
