// The DHL selection on the demo company: carrier 2 holds documents with every DHL status.
#include "dhl/filtrospedizdhl.h"
#include "session/errore.h"
#include "support/ambiente.h"
#include "spedizioni/sessioneddt.h"

using testsupport::AmbienteSpediz;

namespace {

class FiltroDHLTest : public ::testing::Test {
protected:
    // Carrier "2" is the DHL carrier the filter reads. Document 902 is a carrier-2 DDT with status
    // INVIATO, so choice 0 is the only case below whose expected list includes it.
    void SetUp() override
    {
        a.parametro(QStringLiteral("DHL_TRASPORTATORE"), QStringLiteral("2"));
        // A DHL document marked with a SpeedLogistik status: only "Tutto" finds it.
        a.esegui(QStringLiteral("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, VETTORE, STATUS_SPEDIZ) "
                                "VALUES (902, 'DDT', '2026-12-05', 2, 'INVIATO')"));
    }

    // The session time is fixed, so every filter this fixture makes gets the same stamp. The
    // filter is created with `new` on the environment's root and data module.
    TFiltroSpedizDDTDHL *nuovoFiltro()
    {
        auto *f = new TFiltroSpedizDDTDHL(a.radice.get(), a.dataModule.get());
        f->Sessione = QDateTime(QDate(2026, 12, 13), QTime(11, 0));
        return f;
    }

    AmbienteSpediz a;
};

TEST_F(FiltroDHLTest, StatusChoicesSelectTheDhlTexts)
{
    struct Caso {
        int scelta;
        QList<int> attesi;
    };
    // Each status choice is paired with the DDT IDs, in ascending order, that the query should
    // stamp with the session. Only choice 0 lists every ID, 902 included.
    const Caso casi[] = {
        {0, {6, 7, 11, 14, 18, 19, 25, 33, 34, 35, 36, 39, 902}},
        {1, {33, 34, 35, 39}},
        {2, {33, 34, 35, 36, 39}},
        {3, {14, 19}},
        {4, {36}},
        {5, {6, 11, 25}},
        {6, {7, 18}},
    };
    TFiltroSpedizDDTDHL *f = nuovoFiltro();
    EXPECT_EQ(f->Trasportatore, QStringLiteral("2"));
    EXPECT_EQ(f->TipoLineaDocumenti(), 0);
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.scelta);
        f->FiltroStatus = TSceltaStatus(c.scelta);
        // Each query is re-run under the new choice. `a.documenti` then reads back the IDs held
        // under the filter's session stamp.
        f->Interroga();
        EXPECT_EQ(a.documenti(f->TimbroSessione()), c.attesi);
    }
    // Once the session is cleared, the stamp holds no documents.
    f->AzzeraSessione();
    EXPECT_TRUE(a.documenti(f->TimbroSessione()).isEmpty());
}

TEST_F(FiltroDHLTest, SendMarksTheSessionSentToDhl)
{
    TFiltroSpedizDDTDHL *f = nuovoFiltro();
    f->FiltroStatus = TSceltaStatus::BlankERespinto;
    f->Interroga();
    f->AssegnaStatusDDT(StatusInviato);
    // The expected IDs are the union of the lists for choices 2 and 3 above: {33, 34, 35, 36, 39}
    // plus {14, 19}.
    EXPECT_EQ(a.colonna(QStringLiteral("SELECT ID FROM DDT WHERE STATUS_SPEDIZ='INVIATO_A_DHL' ORDER BY ID")),
              (QStringList{"14", "19", "33", "34", "35", "36", "39"}));

    try {
        // Status 2 is refused with an ESpediz, so reaching ADD_FAILURE means no error was thrown.
        f->AssegnaStatusDDT(2);
        ADD_FAILURE() << "no error";
    } catch (const ESpediz &e) {
        EXPECT_EQ(e.Messaggio(), QStringLiteral("Status non assegnabile"));
    }
}

TEST_F(FiltroDHLTest, WithoutItsCarrierTheQueryIsRefused)
{
    // With the carrier setting emptied, the query must throw before selecting anything.
    a.parametro(QStringLiteral("DHL_TRASPORTATORE"), QString());
    TFiltroSpedizDDTDHL *f = nuovoFiltro();
    try {
        f->Interroga();
        ADD_FAILURE() << "no error";
    } catch (const ESpediz &e) {
        EXPECT_EQ(e.Messaggio(), QStringLiteral("Manca l'impostazione del trasportatore"));
    }
    // The refused query must leave SPEDIZDDT_SESSIONE at two rows.
    EXPECT_EQ(a.colonna(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE")), QStringList{"2"});
}

} // namespace
