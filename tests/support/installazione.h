#pragma once
// A host folder laid out as the suite's host program keeps it: user/user.fdb with a user and the
// user's company database named in TABTERVANI. SPEDIZ_CARTELLA_HOST points the module at it for
// the life of the object.
#include "support/testdb.h"

#include <QString>
#include <optional>

namespace testsupport {

class TestInstallation {
public:
    static constexpr qint64 kUtente = 1;
    static constexpr qint64 kFinestra = 77;  // a VESKOLOGFUNZ record of the host

    explicit TestInstallation(Schema company = Schema::CompanyDemo);
    ~TestInstallation();
    TestInstallation(const TestInstallation &) = delete;
    TestInstallation &operator=(const TestInstallation &) = delete;

    QString hostDir() const { return m_folder.path(); }
    QString userDb() const { return m_folder.file(QStringLiteral("user/user.fdb")); }
    QString companyDb() const { return m_folder.file(QStringLiteral("dati/archivio.fdb")); }
    QString nomeUtente() const { return QStringLiteral("mario"); }
    QString ditta() const { return QStringLiteral("Confezioni Bellavista S.r.l."); }

    void addUser(qint64 codice, const QString &nome, const QString &ditta, const QString &archivio);
    // Runs statements on the user or the company database, each committed.
    void execUser(const QString &sql);
    void execCompany(const QString &sql);
    // A company parameter written or read from outside the module, as another program would:
    // TESTO, or MEMO when memo is set. Reading gives nothing when the row is missing.
    void scriviParametro(const QString &nome, const QString &valore, bool memo = false);
    std::optional<QString> parametro(const QString &nome, bool memo = false);
    // The first column of the first row, as text ("" when there is none or it is NULL).
    QString queryUser(const QString &sql);
    QString queryCompany(const QString &sql);

private:
    TestFolder m_folder;
    QByteArray m_previousHost;
};

} // namespace testsupport
