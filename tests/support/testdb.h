#pragma once
// Fresh database files for tests: every test copies a template made once per build from the
// schema scripts under sql/, so each test works on a database of its own.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

enum class Schema {
    Company,      // sql/company.sql
    CompanyDemo,  // sql/company.sql + sql/demo.sql
    User,         // sql/user.sql
};

// Copies a fresh database of the given schema to path and returns path. Fails the test when the
// template cannot be made.
QString freshDatabase(Schema schema, const QString &path);

// A temporary folder for one test, removed with it.
class TestFolder {
public:
    TestFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
