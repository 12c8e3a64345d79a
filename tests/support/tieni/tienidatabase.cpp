// tieni_database DATABASE SQL: another program on the company database, for the tests of waits.
// Runs SQL in a transaction it keeps open, says "pronto" on standard output, then waits for a
// line on standard input: "conferma" commits, anything else (or the end of the input) rolls back.
// Stopped with SIGSTOP after "pronto", it holds what it touched as a suspended `spediz` would.
#include "db/database.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("uso: tieni_database DATABASE SQL\n", stderr);
        return 2;
    }
    try {
        db::Database database;
        database.open(QString::fromLocal8Bit(argv[1]));
        db::Transaction t(database, db::TransactionKind::ReadCommitted);
        db::Statement(t, QString::fromLocal8Bit(argv[2])).execute();
        std::puts("pronto");
        std::fflush(stdout);
        char riga[64] = {};
        if (std::fgets(riga, sizeof riga, stdin) && std::strncmp(riga, "conferma", 8) == 0)
            t.commit();
        return 0;
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", e.Messaggio().toLocal8Bit().constData());
        return 1;
    }
}
