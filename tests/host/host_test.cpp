// The host stand-in loads the module by name and opens each window; with --screenshot it saves
// the window as a PNG and closes it through its close sequence.
#include "support/installazione.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::TestInstallation;

namespace {

// Exit code and standard error of one host run.
struct Esito {
    int codice;
    QString errori;
};

// Runs spediz-host on Qt's offscreen platform, so no display is needed, and allows it up to 60
// seconds to finish.
Esito avvia(const QStringList &argomenti)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz-host"), argomenti);
    EXPECT_TRUE(host.waitForFinished(60000));
    return {host.exitCode(), QString::fromLocal8Bit(host.readAllStandardError())};
}

TEST(SpedizHost, ScreenshotOfEachWindow)
{
    TestInstallation inst;
    for (const char *funzione : {"ShowSpedizDDTSpeedFormX", "ShowSpedizDDTDHLFormX", "ShowSpedizDDTImportFormX",
                                 "ShowExpDatiCarSpeedFormX", "ShowIniSpedizFormX", "ShowIniDHLFormX"}) {
        const QString png = inst.hostDir() + u'/' + QString::fromLatin1(funzione) + QStringLiteral(".png");
        // The arguments are the function name, user 1, window 77, and the PNG path for the
        // screenshot.
        const Esito e = avvia({QString::fromLatin1(funzione), QStringLiteral("1"), QStringLiteral("77"),
                               QStringLiteral("--screenshot"), png});
        EXPECT_EQ(e.codice, 0) << funzione << ": " << e.errori.toStdString();
        const QImage immagine(png);
        EXPECT_FALSE(immagine.isNull()) << funzione;
        // A blank or tiny capture fails: the image must load and be wider than 100 pixels.
        EXPECT_GT(immagine.width(), 100) << funzione;
    }
    // The window was closed through its close sequence: its placement is stored.
    EXPECT_NE(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM STOPOS1")), QStringLiteral("0"));
}

TEST(SpedizHost, NoWindowMeansFailure)
{
    TestInstallation inst;
    // User 42 is not in the installation, so no window opens and the host must exit nonzero.
    const Esito e = avvia({QStringLiteral("ShowIniDHLFormX"), QStringLiteral("42"), QStringLiteral("77"),
                           QStringLiteral("--screenshot"), inst.hostDir() + QStringLiteral("/x.png")});
    EXPECT_NE(e.codice, 0);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("no window opened"))) << e.errori.toStdString();
    // No image may be written when no window opened.
    EXPECT_FALSE(QFileInfo::exists(inst.hostDir() + QStringLiteral("/x.png")));
    // An unknown function name also ends with a nonzero exit.
    EXPECT_NE(avvia({QStringLiteral("ShowNothing"), QStringLiteral("1"), QStringLiteral("77")}).codice, 0);
}

} // namespace
