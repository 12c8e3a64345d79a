// The grid: rows read in batches as the view scrolls (or all at once for a small table), its
// own search with its two events, and the layout kept per project, user and grid code.
#include "db/database.h"
#include "ui/desk/kvtgrid.h"
#include "support/interazionescriptata.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <gtest/gtest.h>

using testsupport::Schema;
using testsupport::TestFolder;

namespace {

// 5000 numbered rows, with a text and a date column.
const QStringList kRighe = {
    QStringLiteral("WITH C AS (SELECT 0 AS D FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL"),
    QStringLiteral("  SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL"),
    QStringLiteral("  SELECT 5 FROM RDB$DATABASE UNION ALL SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL"),
    QStringLiteral("  SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE)"),
    QStringLiteral("SELECT N, 'Riga ' || N AS TESTO, DATEADD(MOD(N, 28) DAY TO DATE '2026-02-01') AS GIORNO FROM ("),
    QStringLiteral("  SELECT A.D * 1000 + B.D * 100 + C1.D * 10 + E.D + 1 AS N FROM C A, C B, C C1, C E)"),
    QStringLiteral("WHERE N <= :ULTIMA"),
    QStringLiteral("ORDER BY N"),
};

class GrigliaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::freshDatabase(Schema::Company, cartella.file(QStringLiteral("griglia.fdb")));
        database.open(cartella.file(QStringLiteral("griglia.fdb")));
        transazione.start(database, db::TransactionKind::ReadCommittedReadOnly);
    }

    // A grid over the numbered rows, not yet opened.
    std::unique_ptr<TKVTGrid> griglia(bool piccola, int situazione = 5)
    {
        auto g = std::make_unique<TKVTGrid>();
        auto *query = new TKVTQuery(g.get());
        query->Transaction = &transazione;
        query->SQL = kRighe;
        query->Parametri.insert(QStringLiteral("ULTIMA"), db::Value(std::int64_t(5000)));
        g->SetDataSource(query);
        g->SQLIniziale = kRighe;
        g->TabellaPiccola = piccola;
        g->CodiceProgetto = 529;
        g->Utente = 7;
        g->Situazione = situazione;
        g->CartellaImpostazioni = cartella.path();
        return g;
    }

    TestFolder cartella;
    db::Database database;
    db::Transaction transazione;
    TInterazioneScriptata interazione;
    TInterazioneTemporanea usa{interazione};
};

TEST_F(GrigliaTest, RowsArriveInBatchesAsTheViewScrolls)
{
    auto g = griglia(false);
    g->resize(600, 400);
    g->show();
    g->DataSource()->Open();
    TKVTModello *m = g->Modello();
    QTableView *vista = g->Vista();
    QCoreApplication::processEvents();
    // Only the first batch (or the few the view asked for to fill itself) has been read.
    EXPECT_EQ(g->DataSource()->NumeroRighe(), TKVTModello::Blocco);
    EXPECT_EQ(m->rowCount(), TKVTModello::Blocco);
    EXPECT_TRUE(m->canFetchMore({}));

    // Scrolling to the end of what is shown reads one more batch, on the same cursor.
    vista->verticalScrollBar()->setValue(vista->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(m->rowCount(), 2 * TKVTModello::Blocco);
    EXPECT_EQ(m->data(m->index(2 * TKVTModello::Blocco - 1, 0), Qt::DisplayRole).toString(),
              QString::number(2 * TKVTModello::Blocco));

    while (m->canFetchMore({}))
        m->fetchMore({});
    EXPECT_EQ(m->rowCount(), 5000);
    EXPECT_TRUE(g->DataSource()->Esaurita());
    EXPECT_EQ(m->data(m->index(4999, 1), Qt::DisplayRole).toString(), QStringLiteral("Riga 5000"));
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("02/02/2026"));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("TESTO"));
}

TEST_F(GrigliaTest, SmallTableIsReadWhole)
{
    auto g = griglia(true);
    g->DataSource()->Open();
    EXPECT_EQ(g->Modello()->rowCount(), 5000);
    EXPECT_FALSE(g->Modello()->canFetchMore({}));

    // Closing forgets the rows; opening again reads them again.
    g->DataSource()->Close();
    EXPECT_FALSE(g->DataSource()->Active());
    EXPECT_EQ(g->Modello()->rowCount(), 0);
    EXPECT_EQ(g->Modello()->columnCount(), 0);
    g->DataSource()->Open();
    EXPECT_EQ(g->Modello()->rowCount(), 5000);
}

TEST_F(GrigliaTest, SearchRaisesItsEventsAndStartsFromTheInitialSql)
{
    auto g = griglia(true);
    QStringList eventi;
    QObject::connect(g.get(), &TKVTGrid::InizioRicerca, [&] { eventi << QStringLiteral("inizio"); });
    QObject::connect(g.get(), &TKVTGrid::FineRicerca, [&] {
        eventi << QStringLiteral("fine %1").arg(g->DataSource()->Active() ? g->Modello()->rowCount() : -1);
    });
    // The owner's handlers run inside the search, between the two events.
    QObject::connect(g->DataSource(), &TKVTQuery::BeforeOpen, [&] { eventi << QStringLiteral("apertura"); });
    g->DataSource()->Open();
    eventi.clear();

    g->Vista()->horizontalHeader()->moveSection(2, 0);
    g->Cerca(QStringLiteral("TESTO"), QStringLiteral("riga 499"));  // any letter case: 499, 4990..4999
    EXPECT_EQ(eventi, (QStringList{QStringLiteral("inizio"), QStringLiteral("apertura"), QStringLiteral("fine 11")}));
    EXPECT_EQ(g->Vista()->horizontalHeader()->logicalIndex(0), 2);  // the layout stays
    EXPECT_FALSE(g->RicercaAttiva());

    eventi.clear();
    g->Cerca(QStringLiteral("TESTO"), QString());
    EXPECT_EQ(eventi, (QStringList{QStringLiteral("inizio"), QStringLiteral("apertura"), QStringLiteral("fine 5000")}));
    EXPECT_EQ(g->DataSource()->SQL, kRighe);

    // Only a column of the query can be searched.
    eventi.clear();
    g->Cerca(QStringLiteral("N\" OR 1=1 --"), QStringLiteral("1"));
    EXPECT_TRUE(eventi.isEmpty());
    EXPECT_EQ(g->Modello()->rowCount(), 5000);
    EXPECT_TRUE(interazione.Testi().isEmpty());
}

TEST_F(GrigliaTest, LayoutIsKeptPerProjectUserAndGridCode)
{
    {
        auto g = griglia(true);
        EXPECT_TRUE(g->NonSalvareImpostazioni());  // nothing shown yet
        g->ApplicaImpostazioni();
        g->DataSource()->Open();
        QHeaderView *h = g->Vista()->horizontalHeader();
        h->moveSection(h->visualIndex(2), 0);  // GIORNO, N, TESTO
        h->resizeSection(1, 233);
        EXPECT_FALSE(g->NonSalvareImpostazioni());
        g->SalvaImpostazioni();
    }
    const QString file = cartella.file(QStringLiteral("Griglie_7.ini"));
    ASSERT_TRUE(QFileInfo::exists(file));
    QSettings impostazioni(file, QSettings::IniFormat);
    EXPECT_EQ(impostazioni.value(QStringLiteral("Progetto529_Griglia5/Colonne")).toStringList(),
              (QStringList{QStringLiteral("GIORNO"), QStringLiteral("N"), QStringLiteral("TESTO")}));

    // Applied when the query opens, before or after the call.
    auto g = griglia(false);
    g->ApplicaImpostazioni();
    EXPECT_TRUE(g->NonSalvareImpostazioni());  // read, not shown yet: storing now would lose it
    g->DataSource()->Open();
    QHeaderView *h = g->Vista()->horizontalHeader();
    EXPECT_EQ(h->logicalIndex(0), 2);
    EXPECT_EQ(h->logicalIndex(1), 0);
    EXPECT_EQ(h->sectionSize(1), 233);

    // Another grid code keeps its own; a stored column the query lacks is passed over.
    auto altra = griglia(true, 3);
    altra->ApplicaImpostazioni();
    altra->DataSource()->Open();
    EXPECT_EQ(altra->Vista()->horizontalHeader()->logicalIndex(0), 0);
    impostazioni.setValue(QStringLiteral("Progetto529_Griglia3/Colonne"),
                          QStringList{QStringLiteral("SPARITA"), QStringLiteral("TESTO")});
    impostazioni.setValue(QStringLiteral("Progetto529_Griglia3/Larghezze"), QStringList{QStringLiteral("50"), QStringLiteral("90")});
    impostazioni.sync();
    altra->DataSource()->Close();
    altra->ApplicaImpostazioni();
    altra->DataSource()->Open();
    EXPECT_EQ(altra->Vista()->horizontalHeader()->logicalIndex(0), 1);
    EXPECT_EQ(altra->Vista()->horizontalHeader()->sectionSize(1), 90);
}

} // namespace
