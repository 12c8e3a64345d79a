/*
 * Checks the password confirmation window: each "Si" click reads the stored password through the
 * callback the form was built with and compares the typed text to it. Parameterized cases script a
 * sequence of attempts and expect a warning from the scripted interaction for each rejected one,
 * with the last attempt closing the window as accepted. Separate tests cover "No", which closes
 * without reading, and a reader that throws, whose exception reaches the caller of exec().
 */
#include "ui/dialogs/conflumarapwdform.h"
#include "support/interazionescriptata.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// One click on "Si"; any attempt with a non-empty warning must leave the window open, and the last
// one in every case has an empty warning.
struct Tentativo {
    const char *inserita;
    const char *avviso;  // warning expected, empty when the window closes confirmed
};

struct CasoPassword {
    const char *nome;
    const char *memorizzata;
    // Attempts run in order on the same open form, so an earlier rejection must not change how a
    // later one is judged.
    std::vector<Tentativo> tentativi;
};

class ConfLumaraPwdTest : public ::testing::TestWithParam<CasoPassword> {
protected:
    TInterazioneScriptata interazione;
    // Routes the form's warnings into the scripted interaction for as long as the fixture lives,
    // so they can be compared with the expected list.
    TInterazioneTemporanea attiva{interazione};
};

TEST_P(ConfLumaraPwdTest, SiConfermaSoloConLaPasswordDellUtente)
{
    const CasoPassword caso = GetParam();
    int letture = 0;
    TConfLumaraPwdForm form(nullptr, [&] {
        ++letture;
        return QString::fromUtf8(caso.memorizzata);
    });
    form.SetAvviso(QStringLiteral("Continuare?"));
    form.open();
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("EditPassword"));
    auto *si = form.findChild<QPushButton *>(QStringLiteral("ButtonSi"));
    ASSERT_TRUE(edit && si);

    QStringList avvisiAttesi;
    for (const Tentativo &t : caso.tentativi) {
        edit->setText(QString::fromUtf8(t.inserita));
        si->click();
        // The text is empty when the warning is empty, so this picks the attempts that are
        // expected to be rejected.
        if (*t.avviso) {
            avvisiAttesi << QString::fromUtf8(t.avviso);
            EXPECT_TRUE(form.isVisible()) << t.inserita;
            // A wrong password is not left in the field for the next attempt.
            EXPECT_TRUE(edit->text().isEmpty()) << t.inserita;
        }
    }
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(interazione.Testi(TipoInterazione::Avviso), avvisiAttesi);
    // Each click reads the password again: for example, "ErrataOgniVolta" has three clicks and so
    // three reads.
    EXPECT_EQ(letture, int(caso.tentativi.size()));
}

// The cases show the comparison is exact, so changing letter case or adding a trailing space both
// count as wrong. With an empty stored password, any text is accepted, even empty text.
INSTANTIATE_TEST_SUITE_P(
    Casi, ConfLumaraPwdTest,
    ::testing::Values(
        CasoPassword{"SenzaPasswordEntrataVuota", "", {{"", ""}}},
        CasoPassword{"SenzaPasswordEntrataIgnorata", "", {{"qualsiasi", ""}}},
        CasoPassword{"Giusta", "Segreta", {{"Segreta", ""}}},
        CasoPassword{"VuotaPoiGiusta", "Segreta",
                     {{"", "E' necessario inserire la password"}, {"Segreta", ""}}},
        CasoPassword{"ErrataOgniVolta", "Segreta",
                     {{"segreta", "Password errata"},
                      {"Segreta ", "Password errata"},
                      {"Segreta", ""}}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ConfLumaraPwd, NoRifiutaSenzaLeggereLaPassword)
{
    TInterazioneScriptata interazione;
    TInterazioneTemporanea attiva(interazione);
    bool letta = false;
    TConfLumaraPwdForm form(nullptr, [&] {
        letta = true;
        return QStringLiteral("Segreta");
    });
    form.open();
    form.findChild<QPushButton *>(QStringLiteral("ButtonNo"))->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(letta);
    EXPECT_TRUE(interazione.Voci().isEmpty());
}

TEST(ConfLumaraPwd, ErroreNelLeggereLaPasswordArrivaAlChiamante)
{
    // The reader always throws, so the click inside the running exec() loop is the only thing that
    // can end it.
    TConfLumaraPwdForm form(nullptr, []() -> QString {
        throw std::runtime_error("connessione persa");
    });
    form.findChild<QLineEdit *>(QStringLiteral("EditPassword"))->setText(QStringLiteral("x"));
    // The click is queued to run after exec() starts its own loop, because exec() blocks until the
    // dialog closes.
    QTimer::singleShot(0, &form, [&] {
        form.findChild<QPushButton *>(QStringLiteral("ButtonSi"))->click();
    });
    EXPECT_THROW(form.exec(), std::runtime_error);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
