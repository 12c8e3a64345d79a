// The processes that hold a password leave no image of their memory: `spediz` waiting at its
// password prompt, and the host with each of the module's windows open. Real programs, seen
// from outside through /proc. And the wiping of a password's buffers never spoils a copy that
// is still in use.
#include "base/memoria.h"
#include "session/componentspediz.h"
#include "session/segreti.h"
#include "support/chiaveprovvisoria.h"
#include "support/installazione.h"
#include "support/memoriaprotetta.h"
#include "support/piattaforma_prove.h"
#include "support/programma.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::TestInstallation;

namespace {

class MemoriaProtettaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chiaveProvvisoria.usa(chiavi.file(QStringLiteral("spediz.key")));
    }

    testsupport::TestFolder chiavi;

private:
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

TEST_F(MemoriaProtettaTest, SpedizAtItsPasswordPromptLeavesNoImageOfItsMemory)
{
    TestInstallation inst;
    // `spediz` asks for a password only on a terminal, and prints its prompt once the echo is off.
    testsupport::TTerminale terminale;
    ASSERT_TRUE(terminale.Aperto());
    const QString richiesta = QStringLiteral("Password per SPEDIZ_FTP_PASSWORD: ");

    QProcess spediz;
    spediz.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    testsupport::PreparaPerDump(spediz);
    const std::function<void()> prepara = spediz.childProcessModifier();
    const int ingresso = terminale.Lato();
    spediz.setChildProcessModifier([prepara, ingresso] {
        prepara();
        testsupport::IngressoDaDescrittore(ingresso);
    });
    spediz.setReadChannel(QProcess::StandardError);
    spediz.start(testsupport::ProgrammaSpediz(),
                 {QStringLiteral("parametri"), QStringLiteral("--utente"), QStringLiteral("1"),
                  QStringLiteral("SPEDIZ_FTP_PASSWORD")});
    QString errori;
    while (!errori.contains(richiesta) && spediz.waitForReadyRead(60000))
        errori += QString::fromLocal8Bit(spediz.readAllStandardError());
    ASSERT_TRUE(errori.contains(richiesta)) << errori.toStdString();

    testsupport::VerificaMemoriaProtetta(spediz.processId());

    ASSERT_TRUE(terminale.Scrivi("pw-al-terminale\n"));
    ASSERT_TRUE(spediz.waitForFinished(60000));
    EXPECT_EQ(spediz.exitCode(), 0) << (errori + QString::fromLocal8Bit(spediz.readAllStandardError())).toStdString();
    EXPECT_EQ(segreti::decifra(inst.parametro(QStringLiteral("SPEDIZ_FTP_PASSWORD")).value_or(QString())),
              QStringLiteral("pw-al-terminale"));
}

TEST_F(MemoriaProtettaTest, TheHostWithAWindowOfTheModuleOpenLeavesNoImageOfItsMemory)
{
    TestInstallation inst;
    // The settings windows show it, the desk logs in with it.
    inst.scriviParametro(QStringLiteral("SPEDIZ_FTP_PASSWORD"), segreti::cifra(QStringLiteral("ftp-pw")));
    inst.scriviParametro(QStringLiteral("DHL_FTP_PASSWORD"), segreti::cifra(QStringLiteral("dhl-pw")));
    const QString handle = QStringLiteral("SELECT HANDLEFINESTRA FROM VESKOLOGFUNZ WHERE IDFINESTRA=%1")
                               .arg(TestInstallation::kFinestra);
    for (const char *funzione : {"ShowSpedizDDTSpeedFormX", "ShowSpedizDDTDHLFormX", "ShowSpedizDDTImportFormX",
                                 "ShowExpDatiCarSpeedFormX", "ShowIniSpedizFormX", "ShowIniDHLFormX"}) {
        SCOPED_TRACE(funzione);
        inst.execUser(QStringLiteral("UPDATE VESKOLOGFUNZ SET HANDLEFINESTRA=NULL"));
        QProcess host;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(ambiente);
        testsupport::PreparaPerDump(host);
        host.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz-host"),
                   {QString::fromLatin1(funzione), QString::number(TestInstallation::kUtente),
                    QString::number(TestInstallation::kFinestra)});
        // The module writes the window's handle into the host's record when the window opens.
        const bool aperta = QTest::qWaitFor(
            [&] { return !inst.queryUser(handle).isEmpty() || host.state() == QProcess::NotRunning; }, 120000);
        ASSERT_TRUE(aperta && host.state() == QProcess::Running)
            << QString::fromLocal8Bit(host.readAllStandardError()).toStdString();

        testsupport::VerificaMemoriaProtetta(host.processId());

        host.kill();
        host.waitForFinished(60000);
    }
}

// A password is shared between holders (the parameter snapshot, the mail server's settings, the
// FTP client): the first to let it go must leave it whole for the others, and a text in read-only
// memory is let go without a write.
TEST(CancellaMemoria, OnlyAPasswordNoOneElseHoldsIsOverwritten)
{
    QString testo = QStringLiteral("pw-") + QString::number(7);
    QString copia = testo;
    memoria::Cancella(testo);
    EXPECT_TRUE(testo.isEmpty());
    EXPECT_EQ(copia, QStringLiteral("pw-7"));

    QByteArray dati = copia.toUtf8();
    const QByteArray altra = dati;
    memoria::Cancella(dati);
    EXPECT_TRUE(dati.isEmpty());
    EXPECT_EQ(altra, QByteArray("pw-7"));

    static const char16_t fisso[] = u"letterale";
    QString costante = QStringLiteral("letterale");
    QString grezzo = QString::fromRawData(reinterpret_cast<const QChar *>(fisso), 9);
    QByteArray costanteByte = QByteArrayLiteral("letterale");
    memoria::Cancella(costante);
    memoria::Cancella(grezzo);
    memoria::Cancella(costanteByte);
    EXPECT_EQ(QString::fromUtf16(fisso), QStringLiteral("letterale"));

    // The snapshot of an engine wipes the value it replaces, not the copy handed out before.
    TParametriSpediz parametri(nullptr, nullptr);
    parametri.SettaValore(QStringLiteral("SPEDIZ_FTP_PASSWORD"), QStringLiteral("vecchia-") + QString::number(1));
    const QString consegnata = parametri.Valore(QStringLiteral("SPEDIZ_FTP_PASSWORD"));
    parametri.SettaValore(QStringLiteral("SPEDIZ_FTP_PASSWORD"), QStringLiteral("nuova"));
    EXPECT_EQ(consegnata, QStringLiteral("vecchia-1"));
    EXPECT_EQ(parametri.Valore(QStringLiteral("SPEDIZ_FTP_PASSWORD")), QStringLiteral("nuova"));
}

} // namespace
