// `spediz` at the edges a user meets first: the host folder it is pointed at, a terminal it asks
// on (a pseudo-terminal driven by terminale.py), a command line it does not know.
#include "db/database.h"
#include "support/installazione.h"
#include "support/programma.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::TestFolder;
using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

const QString kSpediz = testsupport::ProgrammaSpediz();

Esito spediz(const QStringList &argomenti, const QProcessEnvironment &ambiente = QProcessEnvironment::systemEnvironment())
{
    return testsupport::EseguiSpediz(argomenti, {.ambiente = ambiente});
}

struct EsitoTerminale {
    int codice = -1;
    QString terminale;  // what the terminal showed
    bool eco = false;   // whether the terminal echoes once spediz ended
};

// spediz on a pseudo-terminal: for each pair, waits for the text and types the keys ("\x03" is
// Ctrl+C; a NUL between keys sends them a moment apart).
EsitoTerminale alTerminale(const QStringList &argomenti, const QList<QPair<QString, QString>> &passi)
{
    QJsonArray elenco;
    for (const auto &[atteso, tasti] : passi)
        elenco.append(QJsonArray{atteso, tasti});
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral(SPEDIZ_SOURCE_DIR "/tests/cli/terminale.py"),
                                                   QString::fromUtf8(QJsonDocument(elenco).toJson(QJsonDocument::Compact)),
                                                   kSpediz} + argomenti);
    EXPECT_TRUE(p.waitForFinished(150000));
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_FALSE(o.isEmpty()) << p.readAllStandardError().toStdString();
    return {o.value(QStringLiteral("esito")).toInt(-1), o.value(QStringLiteral("terminale")).toString(),
            o.value(QStringLiteral("eco")).toBool()};
}

// A host folder without the user database, wherever it comes from, is reported with the folder
// and the variable that sets it; nothing is made there.
TEST(CliCartellaHost, AMissingUserDatabaseIsReportedAndNeverCreated)
{
    TestFolder vuota;
    const QString inesistente = vuota.file(QStringLiteral("gestionale-refuso"));
    const QString accanto = QStringLiteral(SPEDIZ_BINARY_DIR "/src/");
    const struct {
        const char *caso;
        QString cartella;  // SPEDIZ_CARTELLA_HOST; null: not set, the folder of spediz
        QString attesa;    // the folder the message names
        QStringList argomenti;
    } casi[] = {
        {"empty folder", vuota.path(), vuota.path(), {"registro", "--utente", "1"}},
        {"folder that is not there", inesistente, inesistente, {"invia-speed", "--utente", "1", "--si"}},
        {"variable not set", QString(), QDir(accanto).absolutePath(), {"parametri", "--utente", "1"}},
        {"company database named", vuota.path(), vuota.path(),
         {"esporta-speed", "--utente", "1", "--archivio", vuota.file(QStringLiteral("archivio.fdb"))}},
    };
    ASSERT_FALSE(QFile::exists(accanto + QStringLiteral("user/user.fdb")));
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        if (c.cartella.isNull())
            ambiente.remove(QStringLiteral("SPEDIZ_CARTELLA_HOST"));
        else
            ambiente.insert(QStringLiteral("SPEDIZ_CARTELLA_HOST"), c.cartella);
        const Esito e = spediz(c.argomenti, ambiente);
        EXPECT_EQ(e.codice, 2) << e.errori.toStdString();
        EXPECT_TRUE(e.errori.contains(QStringLiteral("database utenti non trovato: %1/user/user.fdb non esiste").arg(c.attesa)))
            << e.errori.toStdString();
        EXPECT_TRUE(e.errori.contains(QStringLiteral("SPEDIZ_CARTELLA_HOST"))) << e.errori.toStdString();
        EXPECT_FALSE(e.errori.contains(QStringLiteral("creazione"))) << e.errori.toStdString();
        EXPECT_TRUE(e.uscita.isEmpty());
    }
    EXPECT_TRUE(QDir(vuota.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(inesistente));
    EXPECT_FALSE(QFile::exists(accanto + QStringLiteral("user")));
}

// Ctrl+C at the password prompt stops the command (130), however often it is pressed, and the
// terminal echoes again; nothing typed around it becomes the password.
TEST(CliTerminale, CtrlCAtThePasswordPromptStopsAndRestoresTheEcho)
{
    TestInstallation inst;
    const QString prompt = QStringLiteral("Password per SPEDIZ_FTP_PASSWORD: ");
    const struct {
        const char *caso;
        QList<QPair<QString, QString>> passi;
    } casi[] = {
        {"one Ctrl+C", {{prompt, QStringLiteral("\x03")}}},
        {"typed, then Ctrl+C", {{prompt, QStringLiteral("segreta")}, {QString(), QStringLiteral("\x03")}}},
        {"two Ctrl+C", {{prompt, QStringLiteral("\x03") + QChar(0) + QStringLiteral("\x03")}}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const EsitoTerminale e = alTerminale({"parametri", "--utente", "1", "SPEDIZ_FTP_PASSWORD"}, c.passi);
        EXPECT_EQ(e.codice, 130) << e.terminale.toStdString();
        EXPECT_TRUE(e.eco) << e.terminale.toStdString();
        EXPECT_FALSE(e.terminale.contains(QStringLiteral("segreta"))) << e.terminale.toStdString();
        EXPECT_EQ(inst.parametro(QStringLiteral("SPEDIZ_FTP_PASSWORD")), std::nullopt);
    }
}

// The answers of a question at the terminal: Italian and English yes and no, any case; anything
// else is asked again. The question: the export of the whole warehouse without a price type.
TEST(CliTerminale, QuestionsTakeYesAndNoInEitherLanguageAndAskAgainOtherwise)
{
    TestInstallation inst;
    TestFolder uscita;
    const QString domanda = QStringLiteral("[No]: ");
    const struct {
        const char *caso;
        QStringList risposte;
        int codice;
    } casi[] = {
        {"y", {"y\r"}, 0},        {"YES", {"YES\r"}, 0}, {"sì", {"sì\r"}, 0},  {"Si", {"Si\r"}, 0},
        {"s", {"s\r"}, 0},        {"n", {"n\r"}, 4},     {"No", {"No\r"}, 4},  {"empty", {"\r"}, 4},
        {"boh, then y", {"boh\r", "y\r"}, 0},
        {"ok, then no", {"ok\r", "no\r"}, 4},
    };
    int n = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString file = uscita.file(QStringLiteral("tutto%1").arg(++n));
        QList<QPair<QString, QString>> passi;
        for (const QString &r : c.risposte)
            passi.append({domanda, r});
        const EsitoTerminale e = alTerminale({"esporta-articoli", "--utente", "1", "--magazzino", file}, passi);
        EXPECT_EQ(e.codice, c.codice) << e.terminale.toStdString();
        EXPECT_EQ(QFile::exists(file + QStringLiteral(".csv")), c.codice == 0);
        EXPECT_EQ(e.terminale.count(QStringLiteral("Non è stato impostato il tipo prezzo")), c.risposte.size())
            << e.terminale.toStdString();
    }
}

// Help for one command however it is asked, and an unknown command in one line.
TEST(CliRiga, HelpOfACommandAndAnUnknownCommand)
{
    for (const QStringList &argomenti : {QStringList{"help", "registro"}, QStringList{"registro", "--help"}}) {
        const Esito e = spediz(argomenti);
        EXPECT_EQ(e.codice, 0);
        EXPECT_TRUE(e.uscita.startsWith(QStringLiteral("spediz registro "))) << e.uscita.toStdString();
        EXPECT_FALSE(e.uscita.contains(QStringLiteral("spediz invia-speed"))) << e.uscita.toStdString();
    }
    const struct {
        QStringList argomenti;
        const char *vicino;
    } sconosciuti[] = {
        {{"registor", "--utente", "1"}, "registro"},
        {{"invia"}, "invia-speed"},
        {{"help", "elenca-carico"}, "elenca-carichi"},
    };
    for (const auto &c : sconosciuti) {
        const Esito e = spediz(c.argomenti);
        const QString nome = c.argomenti[0] == QStringLiteral("help") ? c.argomenti[1] : c.argomenti[0];
        EXPECT_EQ(e.codice, 2);
        EXPECT_EQ(e.errori, QStringLiteral("spediz: comando sconosciuto: %1 (forse %2?); i comandi con spediz --help\n")
                                .arg(nome, QLatin1String(c.vicino)));
        EXPECT_TRUE(e.uscita.isEmpty());
    }
}

} // namespace
