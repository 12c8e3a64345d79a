// The journal of the exchanges on real company databases: the tables the session makes in a
// database that lacks them are those of the schema script, and what is written is read back
// whole, cut only where a column ends.
#include "db/database.h"
#include "session/datamodulespediz.h"
#include "support/interazionescriptata.h"
#include "session/registro.h"
#include "session/tabxform.h"
#include "support/installazione.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using testsupport::Schema;
using testsupport::TestFolder;
using testsupport::TestInstallation;

namespace {

// Column, type, length, nullability and position of the journal's tables, and their indices.
QStringList struttura(db::Database &database)
{
    // Rows from both queries go into one list, column rows first and then index rows, each set
    // sorted by its own text, so two databases with the same journal tables compare equal as
    // lists.
    QStringList righe;
    // Only system tables are read, so a read-only transaction is enough.
    db::Transaction t(database, db::TransactionKind::ReadCommittedReadOnly);
    // Each row is one text: table.column, type code, length (the character length when set, else
    // the byte length), not-null flag (0 when absent) and position. STARTING WITH takes
    // SPEDIZ_REGISTRO and SPEDIZ_REGISTRO_DDT alike.
    db::Statement c(t, QStringLiteral(
                           "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE "
                           "|| ' ' || COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) || ' ' || "
                           "COALESCE(RF.RDB$NULL_FLAG, 0) || ' ' || RF.RDB$FIELD_POSITION\n"
                           "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE\n"
                           "WHERE RF.RDB$RELATION_NAME STARTING WITH 'SPEDIZ_REGISTRO' ORDER BY 1"));
    while (c.next())
        righe << c.text(0);
    // One row per index segment, so an index on two columns gives two rows, each with its unique
    // flag.
    db::Statement i(t, QStringLiteral("SELECT TRIM(I.RDB$RELATION_NAME) || ' ' || TRIM(S.RDB$FIELD_NAME) || ' ' || "
                                      "COALESCE(I.RDB$UNIQUE_FLAG, 0)\n"
                                      "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME=I.RDB$INDEX_NAME\n"
                                      "WHERE I.RDB$RELATION_NAME STARTING WITH 'SPEDIZ_REGISTRO' ORDER BY 1"));
    while (i.next())
        righe << i.text(0);
    return righe;
}

// An older company database: the session makes the tables when it connects, before the
// transaction of any work, and the first record is committed with its work.
TEST(Registro, TheSessionMakesTheTablesOfTheSchemaScriptWhereTheyAreMissing)
{
    // The reference database is built from the company schema script, and its structure is what
    // the session must reproduce.
    TestFolder cartella;
    db::Database script;
    script.open(testsupport::freshDatabase(Schema::Company, cartella.file(QStringLiteral("script.fdb"))));
    const QStringList attesa = struttura(script);
    // The filter keeps only rows of SPEDIZ_REGISTRO itself: "SPEDIZ_REGISTRO_DDT.x" does not
    // contain "SPEDIZ_REGISTRO.", so the _DDT table's columns are not among the 13.
    ASSERT_EQ(attesa.filter(QStringLiteral("SPEDIZ_REGISTRO.")).size(), 13);

    // Messages the session would show are recorded instead of shown, and the end of the test
    // requires that none came.
    TInterazioneScriptata interazione;
    TInterazioneTemporanea usa{interazione};
    TestInstallation inst;
    // Dropping both journal tables leaves the installation's company database without them, so
    // connecting has to recreate them.
    inst.execCompany(QStringLiteral("DROP TABLE SPEDIZ_REGISTRO_DDT"));
    inst.execCompany(QStringLiteral("DROP TABLE SPEDIZ_REGISTRO"));
    TTabXForm sessione;
    sessione.SetUserPerNum(TestInstallation::kUtente);
    // Connecting the data module is the step that makes the missing tables. After it, every
    // column, type, length, flag and index row must equal the script's.
    TDataModuleSpediz dm(nullptr, &sessione);
    ASSERT_TRUE(dm.Connesso());
    EXPECT_EQ(struttura(sessione.IBDatabase1), attesa);

    // The record goes into the session's own work transaction, beside the DDTCAR row inserted just
    // before.
    db::Transaction &t = sessione.IBTransaction1;
    db::Statement(t, QStringLiteral("INSERT INTO DDTCAR (ID, LINEA, SERDOC) VALUES (900, 'CAR', 'CAR00900')")).execute();
    registro::TVoce voce;
    voce.tipo = registro::TTipo::CaricoMerce;
    voce.riferimento = QStringLiteral("CAR00900");
    // The call adds the record to the given transaction without committing it; the commitRetaining
    // below makes the record and the DDTCAR row visible together.
    registro::ScriviNelLavoro(t, registro::Chi(sessione), voce);
    t.commitRetaining();
    // Nothing ties R to D in the join: with one journal row and the one DDTCAR row of ID 900 it
    // yields exactly one line. UTENTE holds kUtente, the number set on the session.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT R.RIFERIMENTO || ' ' || R.UTENTE || ' ' || D.SERDOC FROM SPEDIZ_REGISTRO R "
                                               "JOIN DDTCAR D ON D.ID=900")),
              QStringLiteral("CAR00900 %1 CAR00900").arg(TestInstallation::kUtente));
    EXPECT_TRUE(interazione.Testi().isEmpty());
}

TEST(Registro, WhatIsWrittenIsReadBackAndChosenByDayDocumentAndKind)
{
    TestFolder cartella;
    db::Database database;
    database.open(testsupport::freshDatabase(Schema::Company, cartella.file(QStringLiteral("ditta.fdb"))));
    // A fixed user number, name and workstation, so the read-back can be compared field by field.
    const registro::TChi chi{7, QStringLiteral("anna"), QStringLiteral("ufficio-1")};

    registro::TVoce importazione;
    importazione.tipo = registro::TTipo::Importazione;
    importazione.timbro = QStringLiteral("2026_12_01_09_00_00");
    importazione.file = QStringList{QStringLiteral("C:\\Import\\a.csv"), QStringLiteral("C:\\Import\\b.csv")};
    importazione.ddt = {12, 10, 12, 11};  // a document named twice counts once
    importazione.messaggio = QStringLiteral("Acqusizione completata\nTotale record testate acquisite: 3 — è così");
    registro::TVoce esportazione;
    esportazione.tipo = registro::TTipo::EsportazioneArticoli;
    esportazione.esito = registro::TEsito::Fallito;
    esportazione.messaggio = QString(9000, u'x');  // beyond its column: cut, its end marked
    // An empty result means the write succeeded. Each record is written through the database
    // alone, with no transaction of the caller.
    for (const registro::TVoce &v : {importazione, esportazione})
        ASSERT_TRUE(registro::ScriviDopo(database, chi, v).isEmpty());

    // An empty filter reads every record. The import, written first, is expected at index 0.
    const QList<registro::TRecord> tutti = registro::Leggi(database, {});
    ASSERT_EQ(tutti.size(), 2);
    const registro::TRecord &i = tutti[0];
    EXPECT_EQ(i.tipo, QStringLiteral("importa"));
    EXPECT_EQ(i.esito, QStringLiteral("riuscito"));
    EXPECT_EQ(i.chi.utente, 7);
    EXPECT_EQ(i.chi.nomeUtente, QStringLiteral("anna"));
    EXPECT_EQ(i.chi.postazione, QStringLiteral("ufficio-1"));
    EXPECT_EQ(i.timbro, importazione.timbro);
    // The file list is stored as a single text, the names joined by line breaks.
    EXPECT_EQ(i.file, importazione.file.join(u'\n'));
    // Documents are counted once each: {12, 10, 12, 11} gives 3.
    EXPECT_EQ(i.documenti, 3);
    // The distinct documents come back in ascending order: 10, 11, 12.
    EXPECT_EQ(i.ddt, (QList<qint64>{10, 11, 12}));
    EXPECT_EQ(i.messaggio, importazione.messaggio);
    // The write time is set when the record is written, so it lies within a minute of now.
    EXPECT_LE(qAbs(i.quando.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(tutti[1].esito, QStringLiteral("fallito"));
    // The 9000 characters come back as 7999 plus the ellipsis character U+2026, 8000 in all.
    EXPECT_EQ(tutti[1].messaggio, QString(7999, u'x') + QChar(0x2026));
    // No documents were given, so the count is 0.
    EXPECT_EQ(tutti[1].documenti, 0);

    const QDate oggi = QDate::currentDate();
    // Each case names a filter (from day, to day, document, kind) and the number of records it
    // must find.
    const struct {
        const char *caso;
        registro::TFiltro filtro;
        int trovati;
    } casi[] = {
        {"today", {oggi, oggi, {}, {}}, 2},
        {"until yesterday", {{}, oggi.addDays(-1), {}, {}}, 0},
        {"from tomorrow", {oggi.addDays(1), {}, {}, {}}, 0},
        {"a document of the import", {{}, {}, 11, {}}, 1},
        {"a document of nothing", {{}, {}, 13, {}}, 0},
        {"a kind", {{}, {}, {}, registro::TTipo::EsportazioneArticoli}, 1},
        {"a kind with no record", {{}, {}, {}, registro::TTipo::InvioDHL}, 0},
    };
    // Days are inclusive, so "today to today" finds both records written today. The document
    // filter matches the import through its document list: 11 finds it and 13 does not.
    for (const auto &c : casi)
        EXPECT_EQ(registro::Leggi(database, c.filtro).size(), c.trovati) << c.caso;
}

} // namespace
