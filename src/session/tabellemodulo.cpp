#include "session/tabellemodulo.h"

#include "db/database.h"

#include <QMutex>
#include <QSet>

namespace tabellemodulo {

bool Esiste(db::Database &database, const QString &nome, bool indice)
{
    db::Transaction t(database, db::TransactionKind::ReadCommittedReadOnly);
    db::Statement s(t, indice ? QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME=:NOME")
                              : QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=:NOME"));
    s.bind("NOME", nome);
    return s.next();
}

void CreaSeManca(db::Database &database, const QString &nome, const QString &ddl, bool indice)
{
    if (Esiste(database, nome, indice))
        return;
    try {
        database.executeImmediate(ddl);
    } catch (const db::Error &) {
        // Another workstation made it in the meantime.
        if (!Esiste(database, nome, indice))
            throw;
    }
}

void Assicura(db::Database &database, const std::vector<TOggetto> &oggetti)
{
    static QMutex mutex;
    static QSet<QString> pronti;
    if (oggetti.empty())
        return;
    const QString chiave = database.connectionString() + u'|' + QLatin1String(oggetti.front().nome);
    QMutexLocker lock(&mutex);
    if (pronti.contains(chiave))
        return;
    for (const TOggetto &o : oggetti)
        CreaSeManca(database, QString::fromLatin1(o.nome), QString::fromLatin1(o.sql), o.indice);
    pronti.insert(chiave);
}

} // namespace tabellemodulo
