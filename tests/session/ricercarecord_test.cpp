// The record search from a program without windows (spediz, a service): the library refuses
// and the search ends with nothing chosen, without a window or a message box.
#include "support/interazionescriptata.h"
#include "session/ricercarecord.h"
#include "support/installazione.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using testsupport::TestInstallation;

namespace {

TEST(RicercaRecordSenzaFinestre, TheLibraryRefusesWithoutAWindowApplication)
{
    ASSERT_EQ(QCoreApplication::instance()->metaObject()->className(), QByteArray("QCoreApplication"));
    TestInstallation inst;
    TInterazioneScriptata utente;
    TInterazioneTemporanea usa(utente);
    ricerca::TRichiesta r;
    r.tabella = QStringLiteral("FORNITO");
    r.campiRicerca = {{QStringLiteral("CODICE"), QStringLiteral("Codice")}};
    r.campiRitorno = {QStringLiteral("CODICE")};
    const auto esito = ricerca::Cerca(TestInstallation::kUtente, r);
    ASSERT_TRUE(esito.has_value()) << "the library was not found in the host folder";
    EXPECT_TRUE(esito->isEmpty());
    EXPECT_TRUE(utente.Testi().isEmpty());
}

} // namespace
