// spediz installed with `cmake --install` into a folder of its own runs from there, with the
// engine configuration installed beside it and nothing of the build folder.
#include "db/database.h"
#include "support/installazione.h"
#include "support/programma.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::TestFolder;
using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

Esito esegui(const QString &programma, const QStringList &argomenti, const QProcessEnvironment &ambiente)
{
    return testsupport::Esegui(programma, argomenti, {.ambiente = ambiente});
}

void scrivi(const QString &percorso, const QByteArray &testo)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << percorso.toStdString();
    f.write(testo);
}

} // namespace

TEST(CliInstallata, RunsFromThePrefixWithItsOwnEngineConfiguration)
{
    TestFolder prefisso;
    const Esito installa = esegui(QStringLiteral(SPEDIZ_CMAKE),
                                  {"--install", SPEDIZ_BINARY_DIR, "--prefix", prefisso.path()},
                                  QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(installa.codice, 0) << installa.uscita.toStdString() << installa.errori.toStdString();
    const QString programma = prefisso.file("bin/spediz");
    const QString configurazione = prefisso.file("bin/firebird/firebird.conf");
    ASSERT_TRUE(QFile::exists(programma));
    ASSERT_TRUE(QFile::exists(configurazione));
    for (const char *script : {"company.sql", "user.sql", "demo.sql"})
        EXPECT_TRUE(QFile::exists(prefisso.file(QStringLiteral("share/spediz/sql/") + QLatin1String(script)))) << script;

    // Nothing points the installed program at an engine configuration: this test process set
    // FIREBIRD for itself when it first opened a database.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("FIREBIRD"));

    const Esito aiuto = esegui(programma, {"--help"}, ambiente);
    EXPECT_EQ(aiuto.codice, 0) << aiuto.errori.toStdString();
    EXPECT_TRUE(aiuto.uscita.contains("spediz parametri")) << aiuto.uscita.toStdString();

    // A command on the demo company that the desk holds open: the installed configuration
    // shares the file between the two processes.
    TestInstallation installazione;
    ambiente.insert(QStringLiteral("SPEDIZ_CARTELLA_HOST"), installazione.hostDir());
    db::Database desk;
    desk.open(installazione.companyDb());
    db::Transaction lettura;
    lettura.start(desk, db::TransactionKind::ReadCommitted);
    const Esito elenco = esegui(programma, {"parametri", "--utente", "1"}, ambiente);
    EXPECT_EQ(elenco.codice, 0) << elenco.errori.toStdString();
    EXPECT_TRUE(elenco.uscita.contains("SPEDIZ_NOME_DEPOSITANTE=")) << elenco.uscita.toStdString();

    // It is the installed configuration that is read, not the build's: set to keep a database to
    // one process, the same command is refused.
    scrivi(configurazione, "ServerMode = Super\n");
    const Esito rifiutato = esegui(programma, {"parametri", "--utente", "1"}, ambiente);
    EXPECT_NE(rifiutato.codice, 0) << rifiutato.uscita.toStdString();
    EXPECT_TRUE(rifiutato.errori.contains("Apertura / creazione del database non riuscita!\n"))
        << rifiutato.errori.toStdString();
}
