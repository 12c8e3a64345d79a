// The SpeedLogistik selection session and shipping status on the demo company: carrier 1 holds
// documents with every SpeedLogistik status, blank as NULL and as ''.
#include "session/errore.h"
#include "support/ambiente.h"
#include "speed/invio/filtrospedizspeed.h"
#include "spedizioni/sessioneddt.h"

#include <QRegularExpression>
#include <QSet>

using testsupport::AmbienteSpediz;

namespace {

const QDateTime kOra(QDate(2026, 12, 13), QTime(10, 0, 0, 250));

class FiltroSpeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a.parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
        // A document of the carrier that DHL marked: the SpeedLogistik choices never match it.
        a.esegui(QStringLiteral("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, VETTORE, STATUS_SPEDIZ) "
                                "VALUES (901, 'DDT', '2026-12-05', 1, 'INVIATO_A_DHL')"));
    }

    TFiltroSpedizDDTSpeed *nuovoFiltro(const QDateTime &sessione = kOra)
    {
        auto *f = new TFiltroSpedizDDTSpeed(a.radice.get(), a.dataModule.get());
        f->Sessione = sessione;
        return f;
    }

    QString statusDi(int id)
    {
        return a.colonna(QStringLiteral("SELECT STATUS_SPEDIZ FROM DDT WHERE ID=%1").arg(id)).value(0);
    }

    AmbienteSpediz a;
};

TEST_F(FiltroSpeedTest, CreationReadsTheCarrierAndStartsEmpty)
{
    TFiltroSpedizDDTSpeed *f = nuovoFiltro();
    EXPECT_EQ(f->Trasportatore, QStringLiteral("1"));
    EXPECT_EQ(f->FiltroStatus, TSceltaStatus::Tutto);
    EXPECT_EQ(f->NumeroDDT, 0);
    EXPECT_EQ(f->TipoLineaDocumenti(), 0);
    // The session's key comes with the first query: the filter's day and ten digits of the
    // module's generator, so that two filters made in the same millisecond never share one.
    EXPECT_EQ(f->TimbroSessione(), QStringLiteral("0"));
    TFiltroSpedizDDTSpeed *gemello = nuovoFiltro();
    ASSERT_EQ(gemello->Sessione, f->Sessione);
    f->Interroga();
    gemello->Interroga();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^20261213\\d{10}$")).match(f->TimbroSessione()).hasMatch())
        << f->TimbroSessione().toStdString();
    EXPECT_NE(gemello->TimbroSessione(), f->TimbroSessione());
    EXPECT_EQ(a.documenti(gemello->TimbroSessione()), a.documenti(f->TimbroSessione()));
    const QString chiave = f->TimbroSessione();
    f->Interroga();
    EXPECT_EQ(f->TimbroSessione(), chiave);  // one key for the life of the filter
}

TEST_F(FiltroSpeedTest, StatusChoicesSelectTheirDocuments)
{
    const QList<int> blank{17, 21, 27, 28, 29, 30, 31, 32, 37, 38, 40};  // 21 and 31 hold '', the others NULL
    const QList<int> respinti{9, 24};
    struct Caso {
        int scelta;
        QList<int> attesi;
    };
    QList<int> blankRespinti = blank + respinti;
    std::sort(blankRespinti.begin(), blankRespinti.end());
    const Caso casi[] = {
        {0, {1, 2, 3, 5, 8, 9, 10, 13, 15, 16, 17, 20, 21, 22, 24, 26, 27, 28, 29, 30, 31, 32, 37, 38, 40, 901}},
        {1, blank},
        {2, blankRespinti},
        {3, {8, 15, 16, 20, 22, 26}},
        {4, respinti},
        {5, {2, 5, 10}},
        {6, {1, 3, 13}},
    };
    TFiltroSpedizDDTSpeed *f = nuovoFiltro();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.scelta);
        f->FiltroStatus = TSceltaStatus(c.scelta);
        f->Interroga();
        EXPECT_EQ(a.documenti(f->TimbroSessione()), c.attesi);
        EXPECT_EQ(f->NumeroDDT, c.attesi.size());
    }
}

TEST_F(FiltroSpeedTest, DatesAreInclusiveBoundsAndLineNarrows)
{
    struct Caso {
        QDate inizio, fine;
        QString linea;
        QList<int> attesi;
    };
    const Caso casi[] = {
        {QDate(2026, 11, 24), QDate(2026, 12, 3), {}, {26, 27, 28, 29, 30, 31}},
        {QDate(2026, 12, 10), {}, {}, {37, 38, 40}},
        {{}, QDate(2026, 9, 3), {}, {1, 2}},
        {QDate(2026, 12, 4), QDate(2026, 12, 4), {}, {32}},
        {{}, {}, QStringLiteral("DDTW"), {21, 32}},
        {QDate(2026, 12, 1), {}, QStringLiteral("DDTW"), {32}},
    };
    TFiltroSpedizDDTSpeed *f = nuovoFiltro();
    f->FiltroStatus = TSceltaStatus::Tutto;
    for (const Caso &c : casi) {
        SCOPED_TRACE(qPrintable(c.inizio.toString() + u'-' + c.fine.toString() + u' ' + c.linea));
        f->DataInizio = c.inizio;
        f->DataFine = c.fine;
        f->Linea = c.linea;
        f->Interroga();
        EXPECT_EQ(a.documenti(f->TimbroSessione()), c.attesi);
    }
}

TEST_F(FiltroSpeedTest, TwoDesksKeepTheirSessionsAndStaleOnesGoAfterTenDays)
{
    TFiltroSpedizDDTSpeed *primo = nuovoFiltro();
    TFiltroSpedizDDTSpeed *secondo = nuovoFiltro(kOra.addMSecs(1));
    primo->FiltroStatus = TSceltaStatus::Inviato;
    secondo->FiltroStatus = TSceltaStatus::Respinto;
    primo->Interroga();
    secondo->Interroga();
    ASSERT_EQ(a.documenti(primo->TimbroSessione()), (QList<int>{8, 15, 16, 20, 22, 26}));
    ASSERT_EQ(a.documenti(secondo->TimbroSessione()), (QList<int>{9, 24}));

    // A query again replaces the rows of the same stamp.
    primo->Interroga();
    EXPECT_EQ(a.documenti(primo->TimbroSessione()).size(), 6);

    // Exactly ten days older is kept, one millisecond more is stale (the demo's own stale
    // session of 20 November goes too).
    const QString dieciGiorni = QStringLiteral("20261203100000250");
    const QString scaduta = QStringLiteral("20261203100000249");
    EXPECT_EQ(sessioneddt::TimbroScadenza(kOra), dieciGiorni);
    a.esegui(QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, 1)").arg(dieciGiorni));
    a.esegui(QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, 2)").arg(scaduta));

    // Sessions keyed by the generator go by their day: ten days before is kept, eleven go.
    const QString chiaveDieciGiorni = QStringLiteral("202612030000000001");
    const QString chiaveScaduta = QStringLiteral("202612020000000002");
    a.esegui(QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, 3)").arg(chiaveDieciGiorni));
    a.esegui(QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, 4)").arg(chiaveScaduta));

    primo->AzzeraSessione();
    EXPECT_EQ(a.documenti(chiaveDieciGiorni), QList<int>{3});
    EXPECT_TRUE(a.documenti(chiaveScaduta).isEmpty());
    EXPECT_EQ(primo->NumeroDDT, 0);
    EXPECT_TRUE(a.documenti(primo->TimbroSessione()).isEmpty());
    EXPECT_EQ(a.documenti(secondo->TimbroSessione()), (QList<int>{9, 24}));
    EXPECT_EQ(a.documenti(dieciGiorni), QList<int>{1});
    EXPECT_TRUE(a.documenti(scaduta).isEmpty());
    EXPECT_TRUE(a.documenti(QStringLiteral("20261120091512345")).isEmpty());
}

TEST_F(FiltroSpeedTest, AnEmptySessionSendsNoDelete)
{
    TFiltroSpedizDDTSpeed *f = nuovoFiltro();
    f->Linea = QStringLiteral("NESSUNA");
    f->Interroga();
    EXPECT_EQ(f->NumeroDDT, 0);

    // Rows the filter does not know of: its own stamp and the demo's stale session stay, so no
    // DELETE ran, neither on emptying nor on the next query.
    a.esegui(QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, 5)").arg(f->TimbroSessione()));
    f->AzzeraSessione();
    f->Interroga();
    EXPECT_EQ(a.documenti(f->TimbroSessione()), QList<int>{5});
    EXPECT_EQ(a.documenti(QStringLiteral("20261120091512345")), (QList<int>{24, 26}));
}

TEST_F(FiltroSpeedTest, AssignsTheStatusOfItsKindToTheSessionOnly)
{
    TFiltroSpedizDDTSpeed *f = nuovoFiltro();
    f->FiltroStatus = TSceltaStatus::Respinto;  // 9, 24
    f->Interroga();

    f->AssegnaStatusDDT(StatusInviato);
    EXPECT_EQ(statusDi(9), QStringLiteral("INVIATO"));
    EXPECT_EQ(statusDi(24), QStringLiteral("INVIATO"));
    EXPECT_EQ(statusDi(17), QStringLiteral("<NULL>"));

    // In the caller's transaction: nothing is committed by the filter.
    {
        db::Transaction t(a.database());
        f->AssegnaStatusDDT(StatusEtichettato, t);
        t.rollback();
    }
    EXPECT_EQ(statusDi(9), QStringLiteral("INVIATO"));

    // An empty status is NULL, not ''.
    {
        db::Transaction t(a.database());
        f->AssegnaStatus(QString(), t);
        t.commit();
    }
    EXPECT_EQ(statusDi(9), QStringLiteral("<NULL>"));
    EXPECT_EQ(statusDi(24), QStringLiteral("<NULL>"));

    for (int tipo : {0, 1, 2, 7}) {
        SCOPED_TRACE(tipo);
        try {
            f->AssegnaStatusDDT(tipo);
            ADD_FAILURE() << "no error";
        } catch (const ESpediz &e) {
            EXPECT_EQ(e.Messaggio(), QStringLiteral("Status non assegnabile"));
        }
    }
    EXPECT_EQ(statusDi(9), QStringLiteral("<NULL>"));
}

TEST_F(FiltroSpeedTest, DatabaseFailuresCarryTheirContext)
{
    TFiltroSpedizDDTSpeed *f = nuovoFiltro();
    f->FiltroStatus = TSceltaStatus::Respinto;
    f->Interroga();
    ASSERT_EQ(f->NumeroDDT, 2);

    // Another connection holds the session's rows and one of its documents.
    db::Database altra;
    altra.open(a.installazione.companyDb());
    db::Transaction bloccante(altra);
    db::Statement(bloccante, QStringLiteral("UPDATE SPEDIZDDT_SESSIONE SET IDDDT=IDDDT WHERE SESSIONE=%1")
                                 .arg(f->TimbroSessione()))
        .execute();
    db::Statement(bloccante, QStringLiteral("UPDATE DDT SET NOTE=NOTE WHERE ID=24")).execute();

    auto messaggio = [](auto &&azione) -> QString {
        try {
            azione();
        } catch (const ESpediz &e) {
            return e.Messaggio();
        }
        return QStringLiteral("no error");
    };

    EXPECT_TRUE(messaggio([&] { f->AzzeraSessione(); })
                    .startsWith(QStringLiteral("Errore durante l'azzeramento della sessione corrente:\r")));
    EXPECT_EQ(f->NumeroDDT, 2);
    // The failed emptying stops the query before the new population.
    EXPECT_TRUE(messaggio([&] { f->Interroga(); })
                    .startsWith(QStringLiteral("Errore durante l'azzeramento della sessione corrente:\r")));

    // The status of 9 would be written, 24 is held: the own transaction is rolled back whole.
    EXPECT_TRUE(messaggio([&] { f->AssegnaStatusDDT(StatusInviato); })
                    .startsWith(QStringLiteral("Fallito aggiornamento status DDT\r")));
    bloccante.rollback();
    EXPECT_EQ(statusDi(9), QStringLiteral("RESPINTO"));

    // A carrier code the column cannot take fails the population, with the filter unchanged.
    f->Trasportatore = QStringLiteral("SPEED");
    f->NumeroDDT = 0;
    EXPECT_TRUE(messaggio([&] { f->Interroga(); })
                    .startsWith(QStringLiteral("Errore durante il popolamento della sessione corrente:\r")));
    EXPECT_EQ(f->NumeroDDT, 0);

    f->Trasportatore.clear();
    EXPECT_EQ(messaggio([&] { f->Interroga(); }), QStringLiteral("Manca l'impostazione del trasportatore"));
}

} // namespace
