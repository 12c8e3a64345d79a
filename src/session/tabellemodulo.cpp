#include "session/tabellemodulo.h"

#include "db/database.h"

#include <QMutex>
#include <QSet>
#include <QThread>

namespace tabellemodulo {

namespace {

bool esiste(db::Database &database, const QString &nome, TTipo tipo)
{
    db::Transaction t(database, db::TransactionKind::ReadCommittedReadOnly);
    QString sql;
    switch (tipo) {
    case Tabella:
        sql = QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=:NOME");
        break;
    case Indice:
        sql = QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME=:NOME");
        break;
    case Generatore:
        sql = QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME=:NOME");
        break;
    }
    db::Statement s(t, sql);
    s.bind("NOME", nome);
    return s.next();
}

} // namespace

void CreaSeManca(db::Database &database, const QString &nome, const QString &ddl, TTipo tipo)
{
    if (esiste(database, nome, tipo))
        return;
    // Another workstation making it at the same moment makes this one fail until its own
    // statement is committed: its object is then there, or the statement is tried again.
    for (int tentativo = 1;; ++tentativo) {
        try {
            database.executeImmediate(ddl);
            return;
        } catch (const db::Error &) {
            for (int attesa = 0; attesa < 20; ++attesa) {
                if (esiste(database, nome, tipo))
                    return;
                QThread::msleep(100);
            }
            if (tentativo == 3)
                throw;
        }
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
        CreaSeManca(database, QString::fromLatin1(o.nome), QString::fromLatin1(o.sql), o.tipo);
    pronti.insert(chiave);
}

} // namespace tabellemodulo
