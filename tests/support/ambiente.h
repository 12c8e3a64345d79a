#pragma once
// A desk's session on the demo company (or an empty one): the installation, the session context
// and the data module as a window opens them, and small readers of the company database.
#include "db/database.h"
#include "session/datamodulespediz.h"
#include "session/tabxform.h"
#include "support/installazione.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

class AmbienteSpediz {
public:
    explicit AmbienteSpediz(Schema schema = Schema::CompanyDemo)
        : installazione(schema)
    {
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(TestInstallation::kUtente);
        dataModule = std::make_unique<TDataModuleSpediz>(nullptr, sessione.get());
        EXPECT_TRUE(dataModule->Connesso());
        radice = std::make_unique<QObject>();
    }
    ~AmbienteSpediz()
    {
        radice.reset();
        dataModule.reset();
        sessione.reset();
    }

    db::Database &database() { return sessione->IBDatabase1; }

    void parametro(const QString &nome, const QString &valore)
    {
        ASSERT_TRUE(sessione->SettaValoreTabX(nome, valore));
    }

    // Runs a statement on the company database, committed.
    void esegui(const QString &sql)
    {
        db::Transaction t(database());
        db::Statement(t, sql).execute();
        t.commit();
    }

    // The first column of every row, as text ("<NULL>" for NULL), in a fresh transaction.
    QStringList colonna(const QString &sql)
    {
        db::Transaction t(database());
        db::Statement s(t, sql);
        QStringList valori;
        while (s.next())
            valori << (s.isNull(0) ? QStringLiteral("<NULL>") : s.text(0));
        t.commit();
        return valori;
    }

    // The documents of a session, ascending.
    QList<int> documenti(const QString &timbro)
    {
        QList<int> id;
        for (const QString &v : colonna(QStringLiteral("SELECT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=%1 "
                                                       "ORDER BY IDDDT")
                                            .arg(timbro)))
            id << v.toInt();
        return id;
    }

    TestInstallation installazione;
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<TDataModuleSpediz> dataModule;
    std::unique_ptr<QObject> radice;  // owner of the engines of a test
};

} // namespace testsupport
