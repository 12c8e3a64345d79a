#pragma once
// Whether a running process keeps its memory to itself, seen from outside as a user would see
// it: no core file (its core size limit is 0, in /proc/<pid>/limits) and not dumpable (the
// kernel then gives its /proc/<pid>/mem and /proc/<pid>/environ to root:root instead of the
// process's own user and group, and nobody else may read its memory).
#include <QProcess>

namespace testsupport {

// Starts the program so that a process that did not protect itself would show it: its core
// size limit raised as far as allowed and, when the tests run as root, its group another than
// root's (a process of root:root would own its /proc entries either way).
void PreparaPerDump(QProcess &processo);

// Fails the test unless the process `pid` has a core size limit of 0 and is not dumpable.
void VerificaMemoriaProtetta(qint64 pid);

} // namespace testsupport
