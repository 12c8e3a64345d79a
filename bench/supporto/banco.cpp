/*
 * Gives every benchmark the same scaffolding around its measurement: it sets up a host
 * installation, runs child processes, reads the process's own clocks and memory, and prints the
 * shared table row. Esegui is the single path to other programs, and any failed child (gfix, a
 * generator, a re-run of the benchmark itself) ends the whole run with exit code 1. Installazione
 * returns the company database path that ScritturaForzata then hands to gfix, so it has to run
 * first.
 */
#include "supporto/banco.h"

#include "db/database.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace banco {

QList<int> Misure(const QStringList &argomenti, const QList<int> &predefinite)
{
    QList<int> misure;
    for (const QString &a : argomenti)
        misure << a.toInt();
    return misure.isEmpty() ? predefinite : misure;
}

double CpuProcesso()
{
    timespec ts{};
    // The process clock adds up the processor time of every thread, so the embedded engine's own
    // threads are counted too.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

qint64 PiccoMemoriaKb()
{
    QFile stato(QStringLiteral("/proc/self/status"));
    if (!stato.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &riga : stato.readAll().split('\n'))
        if (riga.startsWith("VmHWM:"))
            return riga.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QString Esegui(const QString &programma, const QStringList &argomenti)
{
    QProcess p;
    // The child's stderr goes straight to this process's stderr, so only stdout is captured and
    // returned; per-step timings a child prints there still reach the terminal.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programma, argomenti);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s %s failed\n", qPrintable(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
                     qPrintable(QFileInfo(programma).fileName()), qPrintable(argomenti.join(u' ')));
        std::exit(1);
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QStringList EseguiFiglio(const QStringList &argomenti)
{
    // Splits at single blanks, so two blanks in a row yield an empty item.
    return Esegui(QCoreApplication::applicationFilePath(), argomenti).split(u' ');
}

void Riga(const QString &variante, TPavimento pavimento, int misura, double rapporto, qint64 piccoKb,
          double msPerDocumento)
{
    QString nome = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!variante.isEmpty())
        nome += u' ' + variante;
    const char *tipo = "-";
    switch (pavimento) {
    case TPavimento::Lavoro: tipo = "same work"; break;
    case TPavimento::Motore: tipo = "engine"; break;
    case TPavimento::Istruzione: tipo = "raw statement"; break;
    case TPavimento::Curl: tipo = "curl tool"; break;
    case TPavimento::Libcurl: tipo = "libcurl"; break;
    case TPavimento::Assoluto: break;
    }
    // A peak of -1 is printed as -1.0 rather than divided; 2048 KiB prints as 2.0.
    std::printf("= %s | %d | %.2f | %.1f | %.4f | %s\n", qPrintable(nome), misura, rapporto,
                piccoKb < 0 ? -1.0 : double(piccoKb) / 1024.0, msPerDocumento, tipo);
    std::fflush(stdout);
}

void ScritturaForzata(const QString &database, bool forzata)
{
    Esegui(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
                                    forzata ? QStringLiteral("sync") : QStringLiteral("async"), database});
}

QString Installazione(const QString &cartella)
{
    QDir().mkpath(QDir(cartella).filePath(QStringLiteral("user")));
    QDir().mkpath(QDir(cartella).filePath(QStringLiteral("dati")));
    const QString utenti = testsupport::freshDatabase(testsupport::Schema::User,
                                                      QDir(cartella).filePath(QStringLiteral("user/user.fdb")));
    const QString archivio = testsupport::freshDatabase(testsupport::Schema::Company,
                                                        QDir(cartella).filePath(QStringLiteral("dati/archivio.fdb")));
    db::Database database;
    database.open(utenti);
    db::Transaction tr(database);
    const QString ditta = QStringLiteral("Confezioni Bellavista S.r.l.");
    // Adds user 1 and links it, under the parameter 'Archivio', to the company database file
    // created above.
    db::Statement(tr, QStringLiteral("INSERT INTO UTENTI (CODICE, NOMEUTENTE, DITTA) VALUES (1, 'mario', :D)"))
        .bind("D", ditta)
        .execute();
    db::Statement(tr, QStringLiteral("INSERT INTO TABTERVANI (UTENTE, INTESTAZIONE, PARAMETRO, VALORE) "
                                     "VALUES ('1', :D, 'Archivio', :A)"))
        .bind("D", ditta)
        .bind("A", archivio)
        .execute();
    tr.commit();
    return archivio;
}

} // namespace banco
