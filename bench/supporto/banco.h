#pragma once
// What every benchmark of the module does around its own measurement: a host installation with
// a fresh company database, a measurement in a fresh process, the peak memory of that process.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace banco {

// The sizes to measure: the numbers given on the command line, or the defaults.
QList<int> Misure(const QStringList &argomenti, const QList<int> &predefinite);

// Wall-clock time and the process's processor time (every thread, the embedded database
// engine's included), in seconds: on a machine shared with other work the processor time is the
// steadier figure.
struct Tempo {
    double parete = 0;
    double cpu = 0;
    // Keeps the better of each figure, this one's or t's.
    void Migliore(const Tempo &t)
    {
        parete = std::min(parete, t.parete);
        cpu = std::min(cpu, t.cpu);
    }
};
double CpuProcesso();
class Cronometro {
public:
    Cronometro() : m_cpu(CpuProcesso()) { m_parete.start(); }
    Tempo Ferma() const { return {double(m_parete.nsecsElapsed()) / 1e9, CpuProcesso() - m_cpu}; }

private:
    QElapsedTimer m_parete;
    double m_cpu;
};

// Peak resident memory of this process (VmHWM) in KiB; -1 when the system does not say.
qint64 PiccoMemoriaKb();

// Runs a program and returns its standard output, trimmed; a failure ends the benchmark.
QString Esegui(const QString &programma, const QStringList &argomenti);

// Runs this benchmark again with the arguments, so that a measurement (and its peak memory)
// starts in a fresh process; returns its output split at blanks.
QStringList EseguiFiglio(const QStringList &argomenti);

// What a row's ratio is measured against (printed in the table's last column):
enum class TPavimento {
    Lavoro,     // "same work": the sequence's own database work done by hand, nothing else
    Motore,     // "engine": the same rows by the cheapest reads the engine offers
    Istruzione, // "raw statement": the one statement that does the step, run alone
    Curl,       // "curl tool": the same transfers by the curl command-line tool
    Libcurl,    // "libcurl": the same transfers through libcurl in one process
    Assoluto,   // "-": a figure of its own (the ratio column then holds it), no floor
};

// One row of the table that scripts/bench gathers from every benchmark, printed on its own line:
//   "= <benchmark>[ <variant>] | <size> | <ratio> | <peak MiB> | <ms per document> | <floor>"
// The benchmark is this program's name; the variant (for example "scrittura forzata") may be empty.
// The peak is the sequence's own process (PiccoMemoriaKb of that process).
void Riga(const QString &variante, TPavimento pavimento, int misura, double rapporto, qint64 piccoKb,
          double msPerDocumento);

// Forced writes of a database file on or off.
void ScritturaForzata(const QString &database, bool forzata);

// A host folder as the suite keeps it: user/user.fdb with user 1, whose company database is
// dati/archivio.fdb, empty. Returns the company database's path.
QString Installazione(const QString &cartella);

} // namespace banco
