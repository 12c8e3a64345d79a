/*
 * Builds each schema's template database once per build with the make-db script, and gives every
 * test its own copy of it. templatePath holds a lock file while it checks the template, and
 * rebuilds the template when the file is missing or older than any of its scripts. The rebuild
 * goes into a ".new" file that is renamed into place only after make-db succeeds. freshDatabase
 * removes the target file, copies the template over it, and leaves it readable and writable by its
 * owner only.
 */
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

struct TemplateInfo {
    QString name;
    QStringList scripts;
};

TemplateInfo templateInfo(Schema schema)
{
    switch (schema) {
    case Schema::Company:
        return {QStringLiteral("company"), {QStringLiteral("company.sql")}};
    case Schema::CompanyDemo:
        return {QStringLiteral("company-demo"), {QStringLiteral("company.sql"), QStringLiteral("demo.sql")}};
    case Schema::User:
        return {QStringLiteral("user"), {QStringLiteral("user.sql")}};
    }
    return {};
}

// Makes the template when it is missing or older than one of its scripts. Test programs run in
// parallel, so a lock file keeps two of them from building the same template at once.
QString templatePath(Schema schema)
{
    const TemplateInfo info = templateInfo(schema);
    const QString dir = QStringLiteral(SPEDIZ_BINARY_DIR "/templates");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + info.name + QStringLiteral(".fdb");
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // A failed lock only records a test failure; the check and a possible rebuild still go ahead
    // without the lock.
    if (!lock.lock())
        ADD_FAILURE() << "cannot lock the template " << path.toStdString();

    QStringList scripts;
    bool stale = !QFileInfo::exists(path);
    for (const QString &script : info.scripts) {
        const QString full = QStringLiteral(SPEDIZ_SOURCE_DIR "/sql/") + script;
        scripts << full;
        // Once one script is found newer, the later ones are only added to the list and their
        // dates are not compared.
        if (!stale && QFileInfo(full).lastModified() > QFileInfo(path).lastModified())
            stale = true;
    }
    if (stale) {
        // Building into a separate file keeps a half-made template under the real name from ever
        // being taken as ready when make-db fails.
        const QString building = path + QStringLiteral(".new");
        QFile::remove(building);
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(QStringLiteral(SPEDIZ_SOURCE_DIR "/scripts/make-db"), QStringList{building} + scripts);
        // Waits at most two minutes; success is then judged only by a normal exit with code 0.
        make.waitForFinished(120000);
        if (make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
            ADD_FAILURE() << "make-db failed for " << info.name.toStdString() << ":\n"
                          << make.readAll().toStdString();
            // An empty path tells freshDatabase that there is no template to copy.
            return {};
        }
        QFile::remove(path);
        QFile::rename(building, path);
    }
    return path;
}

} // namespace

QString freshDatabase(Schema schema, const QString &path)
{
    const QString source = templatePath(schema);
    QFile::remove(path);
    // An empty source counts as a failed copy; the path is returned even then.
    if (source.isEmpty() || !QFile::copy(source, path))
        ADD_FAILURE() << "cannot copy a fresh database to " << path.toStdString();
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

TestFolder::TestFolder()
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot create a temporary folder";
}

} // namespace testsupport
