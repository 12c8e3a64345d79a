#include "session/tabellemodulo.h"

#include "db/database.h"

#include "base/interruzione.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QThread>

namespace tabellemodulo {

bool Esiste(db::Database &database, const QString &nome, TTipo tipo)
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

namespace {

// What another connection's uncommitted making of the same name gives: the key of the system
// tables, a lock of their rows, or an update conflict on them.
bool inCorsoAltrove(const db::Error &e)
{
    return e.hasCode(db::codes::UniqueKeyViolation) || e.hasCode(db::codes::LockConflict) ||
           e.hasCode(db::codes::UpdateConflict) || e.hasCode(db::codes::Deadlock);
}

} // namespace

void CreaSeManca(db::Database &database, const QString &nome, const QString &ddl, TTipo tipo)
{
    // Another workstation making the same object holds its name until it commits: this one's
    // statement fails at once (no transaction of the module waits), and the object is there
    // only when the other commits. That is no failure: look again until it shows, for a
    // bounded time; a stop is honoured meanwhile.
    QDeadlineTimer limite(kAttesaAltraPostazioneMs);
    for (;;) {
        if (Esiste(database, nome, tipo))
            return;
        try {
            database.executeImmediate(ddl);
            return;
        } catch (const db::Error &e) {
            if (Esiste(database, nome, tipo))
                return;
            if (!inCorsoAltrove(e) || limite.hasExpired())
                throw;
        }
        interruzione::Verifica();
        QThread::msleep(50);
        interruzione::Verifica();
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
