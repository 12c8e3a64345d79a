// The filter base, as the desks and spediz call it.
#include "session/errore.h"
#include "spedizioni/sessioneddt.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A test double of TFiltroSpediz whose session hooks only record their calls, so the test can
// check two things: Interroga throws ESpediz while Trasportatore is unset, and once it is set,
// Interroga empties the session before populating it. The status hook does nothing and the line
// type is 0.
class FiltroDiProva : public TFiltroSpediz {
public:
    using TFiltroSpediz::TFiltroSpediz;
    QStringList chiamate;
    void AssegnaStatus(const QString &, db::Transaction &) override {}
    void PopolaSessione() override { chiamate << QStringLiteral("Popola"); }
    int TipoLineaDocumenti() override { return 0; }
    void AzzeraSessione() override { chiamate << QStringLiteral("Azzera"); }
};

TEST(FiltroSpediz, InterrogaNeedsTheCarrierThenEmptiesAndFills)
{
    FiltroDiProva f(nullptr, nullptr);
    EXPECT_EQ(f.TimbroSessione(), QStringLiteral("0"));  // no key before the first population
    try {
        f.Interroga();
        FAIL();
    } catch (const ESpediz &e) {
        EXPECT_EQ(e.Messaggio(), QStringLiteral("Manca l'impostazione del trasportatore"));
    }
    f.Trasportatore = QStringLiteral("1");
    f.Interroga();
    // The order matters: emptying runs first, so a new population never mixes with the rows of an
    // earlier one.
    EXPECT_EQ(f.chiamate, (QStringList{QStringLiteral("Azzera"), QStringLiteral("Popola")}));
}

} // namespace
