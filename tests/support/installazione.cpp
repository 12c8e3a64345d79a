/*
 * Builds a throwaway host installation for one test and removes its trace from the environment
 * afterwards. The constructor creates the user and dati folders, fresh user and company databases,
 * one user tied to the company database, and one window record. It links the record-search library
 * when it has been built, and points SPEDIZ_CARTELLA_HOST at the folder. The destructor restores
 * that variable's previous value. Every helper opens its own connection on a path and commits
 * before returning, so a write is visible to the next read, including reads by the module under
 * test.
 */
#include "support/installazione.h"

#include "db/database.h"
#include "session/ricercarecord.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// A new connection per call keeps these statements apart from any connection the module holds, and
// the commit makes their effect visible to later readers.
void exec(const QString &path, const QString &sql)
{
    db::Database database;
    database.open(path);
    db::Transaction t(database);
    db::Statement(t, sql).execute();
    t.commit();
}

QString query(const QString &path, const QString &sql)
{
    db::Database database;
    database.open(path);
    db::Transaction t(database);
    db::Statement s(t, sql);
    // Only the first column of the first row is read; with no rows the result is a null QString,
    // and nothing is committed because nothing was written.
    return s.next() ? s.text(0) : QString();
}

} // namespace

TestInstallation::TestInstallation(Schema company)
    : m_previousHost(qgetenv("SPEDIZ_CARTELLA_HOST"))
{
    QDir().mkpath(m_folder.file(QStringLiteral("user")));
    QDir().mkpath(m_folder.file(QStringLiteral("dati")));
    // Both databases must exist before addUser, which writes the user and the company database's
    // path into the user database.
    freshDatabase(Schema::User, userDb());
    freshDatabase(company, companyDb());
    addUser(kUtente, nomeUtente(), ditta(), companyDb());
    execUser(QStringLiteral("INSERT INTO VESKOLOGFUNZ (IDFINESTRA) VALUES (%1)").arg(kFinestra));
    // The suite keeps its record-search library beside the host program.
    const QString ricerca = QStringLiteral(SPEDIZ_BINARY_DIR "/src/") + ricerca::FileLibreria();
    // When the library has not been built, no link is made and no error is raised.
    if (QFile::exists(ricerca))
        QFile::link(ricerca, m_folder.file(ricerca::FileLibreria()));
    // Set last, so the module is pointed at the folder only once it is complete.
    qputenv("SPEDIZ_CARTELLA_HOST", hostDir().toLocal8Bit());
}

TestInstallation::~TestInstallation()
{
    // A previous value that was unset or empty both end with the variable unset.
    if (m_previousHost.isEmpty())
        qunsetenv("SPEDIZ_CARTELLA_HOST");
    else
        qputenv("SPEDIZ_CARTELLA_HOST", m_previousHost);
}

void TestInstallation::addUser(qint64 codice, const QString &nome, const QString &ditta, const QString &archivio)
{
    db::Database database;
    database.open(userDb());
    db::Transaction t(database);
    db::Statement(t, QStringLiteral("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (:C, :N, 'segreta', :D)"))
        .bind("C", db::Value(std::int64_t(codice)))
        .bind("N", nome)
        .bind("D", ditta)
        .execute();
    // The same codice goes in as text here, e.g. 1 becomes "1"; this row ties the user and the
    // company name to the archive path under the parameter 'Archivio'.
    db::Statement(t, QStringLiteral("INSERT INTO TABTERVANI (UTENTE, INTESTAZIONE, PARAMETRO, VALORE) VALUES (:C, :D, 'Archivio', :A)"))
        .bind("C", QString::number(codice))
        .bind("D", ditta)
        .bind("A", archivio)
        .execute();
    t.commit();
}

void TestInstallation::scriviParametro(const QString &nome, const QString &valore, bool memo)
{
    db::Database database;
    database.open(companyDb());
    db::Transaction t(database);
    // The column name is pasted into the SQL because identifiers cannot be bound, while the values
    // are bound. GEN_ID gives each call a fresh CODICE, so writing the same name twice adds a
    // second row instead of replacing the first.
    db::Statement(t, QStringLiteral("INSERT INTO TABX (CODICE,NOME,%1) VALUES (GEN_ID(CODICETABXCOUNTER,1),:NOME,:VALORE)")
                         .arg(memo ? QStringLiteral("MEMO") : QStringLiteral("TESTO")))
        .bind("NOME", nome)
        .bind("VALORE", valore)
        .execute();
    t.commit();
}

std::optional<QString> TestInstallation::parametro(const QString &nome, bool memo)
{
    db::Database database;
    database.open(companyDb());
    db::Transaction t(database);
    db::Statement s(t, QStringLiteral("SELECT %1 FROM TABX WHERE NOME=:NOME").arg(memo ? "MEMO" : "TESTO"));
    s.bind("NOME", nome);
    // With no matching row the result is nullopt; otherwise it is whichever matching row the query
    // returns first.
    if (!s.next())
        return std::nullopt;
    return s.text(0);
}

void TestInstallation::execUser(const QString &sql) { exec(userDb(), sql); }
void TestInstallation::execCompany(const QString &sql) { exec(companyDb(), sql); }
QString TestInstallation::queryUser(const QString &sql) { return query(userDb(), sql); }
QString TestInstallation::queryCompany(const QString &sql) { return query(companyDb(), sql); }

} // namespace testsupport
