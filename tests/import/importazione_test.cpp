// The import of a file set as "Acquisisci" and `spediz importa` run it: the paths and files, the
// question, every stop of the checks, the variations and their password, the writing with its
// code tables, log and summary, and what a failure leaves (nothing), on real embedded databases.
#include "support/avanzamentoregistrato.h"
#include "support/insieme.h"
#include "import/importazioneddt.h"
#include "support/interazionescriptata.h"
#include "support/ambiente.h"
#include "support/testo.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

using testsupport::TInsieme;
using testsupport::TValori;
using testsupport::AmbienteSpediz;
using testsupport::AvanzamentoRegistrato;
using testsupport::Schema;
using testsupport::TestFolder;
using TEsito = TImportazioneDDT::TEsito;

namespace {

// One document with two lines, its shipping data, its customer and one article listed once per
// line, as an export of the demo company would write them.
TValori testata(const char *id = "101")
{
    // The id sets both ID and the document number, so testata("102") gives NDOCUMENTO "N102".
    // TOTALEDOCUMENTO uses a decimal comma: "1234,5" is read back as 1234.50 in
    // WritesDocumentsCodesLogAndSummary. The payment (P1) and port (F) code and description pairs
    // are what the run writes into PAGAMENT and PORTO.
    return {{"ID", id},
            {"LINEA", "L1"},
            {"DATADOCUMENTO", "10/12/2026"},
            {"NDOCUMENTO", QByteArray("N") + id},
            {"CODICECLIENTE", "C1"},
            {"TOTALEDOCUMENTO", "1234,5"},
            {"TAB_INTEGR_PAGAMENT_COD", "P1"},
            {"TAB_INTEGR_PAGAMENT_DESCR", "Rimessa diretta"},
            {"TAB_INTEGR_PORTO_COD", "F"},
            {"TAB_INTEGR_PORTO_DESCR", "Franco"}};
}

// A line of document `doc` with line number `n`. It names article ART1 with extension 040, the
// same pair that articolo() lists, so the line's article is found in the set.
TValori riga(const char *doc, const char *n)
{
    return {{"CODICEDOCUMENTO", doc}, {"NRIGA", n}, {"CODICEARTICOLO", "ART1"}, {"ESTENSIONECODICE", "040"},
            {"QUANTITAINCIFRE", "2"}};
}

// One article record with five classification strings, four classification code and description
// pairs, and one operating size row (TAGLIA_OP_*). The ID defaults to "7", which the check
// messages quote as "(ID 7)".
TValori articolo(const char *id = "7")
{
    return {{"ID", id},
            {"CODICE", "ART1"},
            {"ESTENSIONE", "040"},
            {"CLASSIFICAZIONE1", "BD"},
            {"CLASSIFICAZIONE2", "D6"},
            {"CLASSIFICAZIONE3", "DG01"},
            {"CLASSIFICAZIONE4", "NE01"},
            {"CLASSIFICAZIONE5", "DONNA"},
            {"CLASS1_CODICE", "1"},
            {"CLASS1_DESC1", "Donna"},
            {"CLASS2_CODICE", "2"},
            {"CLASS2_DESC1", "Autunno"},
            {"CLASS3_CODICE", "3"},
            {"CLASS3_DESC1", "Giacca"},
            {"CLASS4_CODICE", "4"},
            {"CLASS4_DESC1", "Nero"},
            {"TAGLIA_OP_CODICE", "DONNA"},
            {"TAGLIA_OP_NRIGA", "2"},
            {"TAGLIA_OP_DESC1", "40"},
            {"TAGLIA_OP_DESC2", "040"}};
}

// Each test gets a fresh company database and a five-file set. Tests edit `insieme` and then call
// importa(), which writes the files and runs TImportazioneDDT. The results are then read from
// memo, contatori, utente, avanzamento and the database.
class ImportTest : public ::testing::Test {
protected:
    // `a` is declared before `insieme`, so it is built first and a.database() is ready when the
    // set is built from it.
    ImportTest() : a(Schema::Company), insieme(a.database())
    {
        insieme.aggiungi(TRuoloFileSet::Testate, testata());
        insieme.aggiungi(TRuoloFileSet::Righe, riga("101", "1"));
        insieme.aggiungi(TRuoloFileSet::Righe, riga("101", "2"));
        insieme.aggiungi(TRuoloFileSet::DatiSpediz, {{"ID", "501"}, {"ID_DOC", "101"}, {"IDENTIFICATIVO_EXPORT", "20261211162805"}});
        insieme.aggiungi(TRuoloFileSet::Clienti, {{"CODICE", "C1"}, {"RAGSOC", "Boutique l'Eleganza"}});
        insieme.aggiungi(TRuoloFileSet::AnaMag, articolo());
        // The same article is listed twice. Its ID, code and extension agree, so the checks let it
        // through. VariationsAreListedAndNeedThePassword relies on this second listing to show
        // that each code table is written once.
        insieme.aggiungi(TRuoloFileSet::AnaMag, articolo());
    }

    // Runs the import of the set as it stands, the question answered `si`.
    TEsito importa(bool si = true, std::optional<bool> password = std::nullopt)
    {
        // The files are rewritten on every call, so any change made to insieme.righe before the
        // call is what gets imported.
        return importa(insieme.scrivi(cartella.path()), si, password);
    }
    TEsito importa(const TSetSpediz &set, bool si = true, std::optional<bool> password = std::nullopt)
    {
        // memo, the scripted answers and the recorded texts are reset on every call, so a test
        // that imports twice sees only the last run's lines.
        memo.clear();
        utente.Azzera();
        // The confirmation answer is always scripted. A password answer is scripted only when the
        // caller passes one.
        utente.RispondiConferma(si);
        if (password)
            utente.RispondiPassword(*password);
        TImportazioneDDT importazione(a.radice.get(), a.dataModule.get(), utente, avanzamento);
        // The marker records where the run clears its summary. memoSenzaAzzera() drops the first
        // line, which in the runs checked here is this marker.
        importazione.AzzeraRiepilogo = [this] { memo << QStringLiteral("<azzerato>"); };
        importazione.RigaRiepilogo = [this](const QString &r) {
            // Only the variation lines come while a pass goes on.
            EXPECT_TRUE(!avanzamento.visibile || r.contains(q("rilevata variazione"))) << r.toStdString();
            memo << r;
        };
        // The clock is fixed, so the ORA column of LOG_AGG_TAB reads "09:05:07" in
        // WritesDocumentsCodesLogAndSummary.
        importazione.Orologio = [] { return QTime(9, 5, 7); };
        const TEsito esito = importazione.Esegui(set);
        // The counters are copied out before `importazione` is destroyed, so tests can read them
        // after the call.
        contatori = importazione.Contatori();
        // Every outcome, whether refused, stopped or completed, must leave the progress window
        // closed.
        EXPECT_FALSE(avanzamento.visibile);
        return esito;
    }

    // Drops the first line, the "<azzerato>" marker in every run checked here.
    QStringList memoSenzaAzzera() const { return memo.mid(1); }
    int righeIn(const char *tabella)
    {
        // For a table with no rows COUNT(*) gives "0". An empty result list gives an invalid
        // QVariant, which toInt() also turns into 0.
        return a.colonna(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabella))).value(0).toInt();
    }
    // Nothing of the run reached the database.
    void nienteScritto()
    {
        // Each count is compared with the one preesistenti() recorded. A table never recorded
        // reads 0 through QMap::value, so calling this without preesistenti() expects every listed
        // table to be empty.
        for (const char *tabella : {"DDT", "RIGHEDDT", "DATI_SPEDIZ", "CLIENTI", "ANAMAG", "PAGAMENT", "PORTO",
                                    "CLASSIFICAZIONE1", "TAGLIEOPERATIVE", "LOG_AGG_TAB"})
            EXPECT_EQ(righeIn(tabella), esistenti.value(QLatin1String(tabella))) << tabella;
    }
    // Must be called after the test's own rows are inserted and before importa(), so that the
    // recorded counts are the baseline nienteScritto() compares against.
    void preesistenti(const QStringList &sql)
    {
        for (const QString &s : sql)
            a.esegui(s);
        for (const char *tabella : {"DDT", "RIGHEDDT", "DATI_SPEDIZ", "CLIENTI", "ANAMAG", "PAGAMENT", "PORTO",
                                    "CLASSIFICAZIONE1", "TAGLIEOPERATIVE", "LOG_AGG_TAB"})
            esistenti[QLatin1String(tabella)] = righeIn(tabella);
    }

    // The company environment. Its radice, dataModule and database feed both the import and the
    // direct SQL checks.
    AmbienteSpediz a;
    // The folder the fixture's set is written into by importa().
    TestFolder cartella;
    // The set being built: headers, field names and raw record lines per file, indexed in the
    // set's file order (0 testate, 1 righe, 2 dati spediz., 3 clienti, 4 ana. mag.).
    TInsieme insieme;
    // Holds the scripted answers and records every text shown to the user, by kind of interaction.
    TInterazioneScriptata utente;
    // Records the progress captions, the last value and whether the window is visible.
    AvanzamentoRegistrato avanzamento;
    // The summary lines of the last run, with the "<azzerato>" marker first.
    QStringList memo;
    // The counters of the last run, copied by importa().
    TContatoriImport contatori;
    // Row counts per table taken by preesistenti(). This is the baseline for nienteScritto().
    QMap<QString, int> esistenti;
};

// Only the first offending file in the set's order is reported, and nothing starts before that: no
// progress caption appears.
TEST_F(ImportTest, PathsAreCheckedInTheSetsOrderBeforeAnythingIsOpened)
{
    // The complete set is written once. Each case copies it and breaks one or two of its paths.
    const TSetSpediz completo = insieme.scrivi(cartella.path());
    // A path in the folder where no file is ever written.
    const QString manca = cartella.file(q("manca.csv"));
    // Two cases also empty a later file. Testate given as "" with righe also emptied reports only
    // the testate warning, and dati spediz. missing with ana. mag. emptied reports only dati
    // spediz. This shows the order in which the paths are checked.
    struct Caso {
        int file;            // the box changed
        const char *valore;  // "" empty, "-" a path with no file
        int altro = -1;      // a later box made empty as well
        const char *avviso;
    } casi[] = {
        {0, "", 1, "Specificare il file testate DDT"},
        {0, "-", 1, "Il file testate DDT \"%1\" non è stato trovato"},
        {1, "", -1, "Specificare il file righe DDT"},
        {2, "-", 4, "Il file dati spediz. \"%1\" non è stato trovato"},
        {3, "", -1, "Specificare il file clienti"},
        {4, "-", -1, "Il file ana. mag. \"%1\" non è stato trovato"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.avviso);
        TSetSpediz set = completo;
        // A non-empty `valore` (the "-" cases) selects the missing path; an empty one clears the
        // path.
        set.SetFile(RuoliFileSet[size_t(c.file)], *c.valore ? manca : QString());
        if (c.altro >= 0)
            set.SetFile(RuoliFileSet[size_t(c.altro)], QString());
        // The recorded texts are reset and a new import is built for each case, so one case's
        // warning cannot show up in the next.
        utente.Azzera();
        TImportazioneDDT importazione(a.radice.get(), a.dataModule.get(), utente, avanzamento);
        EXPECT_EQ(importazione.Esegui(set), TEsito::Rifiutata);
        // Exactly one text is shown: the warning, with %1 filled by the missing path for the
        // not-found cases.
        EXPECT_EQ(utente.Testi(), QStringList{*c.valore ? q(c.avviso).arg(manca) : q(c.avviso)});
        // No caption at all means the run stopped before "Inizializzazione".
        EXPECT_TRUE(avanzamento.didascalie.isEmpty());
    }
}

// Empty lines are skipped when counting, and the confirmation question lists the counts before any
// check runs.
TEST_F(ImportTest, CountsSkipEmptyLinesAndTheQuestionGivesThem)
{
    // One empty line goes between the two righe records and two go at the end. The question still
    // reports 2 righe records.
    insieme.righe[1].insert(1, QByteArray());
    insieme.righe[1] << QByteArray() << QByteArray();
    // 1234 empty lines in the clienti file still count as no records: the question says "1 record
    // clienti".
    for (int i = 0; i < 1234; ++i)
        insieme.righe[3] << QByteArray();
    // With no SQL, this only records the current counts, so nienteScritto() checks that the
    // refused run added nothing.
    preesistenti({});

    // Answering no to the question ends the run as NonConfermata.
    EXPECT_EQ(importa(false), TEsito::NonConfermata);
    EXPECT_EQ(utente.Testi(TipoInterazione::Conferma),
              QStringList{q("Trovati\r1 record testate\r2 record righe\r1 record dati spediz.\r1 record clienti\r"
                            "2 record ana. mag.\r\rEffettuare l'acquisizione?\r(Prima verrà eseguita una verifica "
                            "per impedire duplicazioni di dati ed un controllo variazioni classif. e taglie op.)")});
    // Only the first caption appears: the question comes before the checks begin.
    EXPECT_EQ(avanzamento.didascalie, QStringList{q("Inizializzazione")});
    nienteScritto();

    // A testate file with its header and empty lines only: nothing to import.
    insieme.righe[0] = {QByteArray(), QByteArray()};
    // With no testate record the run stops as NessunDocumento, and only the warning below is
    // shown.
    EXPECT_EQ(importa(), TEsito::NessunDocumento);
    EXPECT_EQ(utente.Testi(), QStringList{q("Non è stato rilevato nessun documento da acquisire")});
}

// A folder at a file's path counts as a missing file.
TEST_F(ImportTest, AFolderInPlaceOfAFileIsNotFound)
{
    const TSetSpediz set = insieme.scrivi(cartella.path());
    // The clienti file is replaced by a folder of the same name, so the path exists but holds no
    // file.
    QFile::remove(set.FileClienti);
    ASSERT_TRUE(QDir().mkdir(set.FileClienti));  // a folder, not a file: found, but no file there
    EXPECT_EQ(importa(set), TEsito::Rifiutata);
    // The warning names the clienti path exactly as it was given.
    EXPECT_EQ(utente.Testi(TipoInterazione::Avviso).value(0),
              q("Il file clienti \"%1\" non è stato trovato").arg(set.FileClienti));
}

// Every stop of the checks: its lines in the memo, "Elaborazione interrotta", nothing written.
TEST_F(ImportTest, ChecksStopAtTheFirstOffendingRecord)
{
    // Each case builds a new company and its own set. It expects the run to stop as Interrotta,
    // with the memo lines given and the table counts unchanged.
    struct Caso {
        const char *nome;
        QStringList esistenti;                  // rows already in the company
        std::function<void(TInsieme &)> cambia;  // the set's change
        QString chi;                            // the record named first (none for a header)
        QStringList righe;                      // the memo after it
    };
    // These are the first memo lines expected for each kind of record. They name the record and
    // resolve a line's document ID into its linea, number and date.
    const QString doc101 = q("File testate DDT, record 2: documento linea \"L1\" n° \"N101\" del 10/12/2026");
    const QString riga2 = q("File righe DDT, record 2: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), "
                            "riga 1, articolo \"ART1\" estensione \"040\"");
    const QString riga3 = q("File righe DDT, record 3: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), "
                            "riga 2, articolo \"ART1\" estensione \"040\"");
    const QString dati2 = q("File dati spediz., record 2: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), "
                            "dati spediz. ID 501");
    const QString art2 = q("File ana. mag., record 2: articolo \"ART1\" estensione \"040\" (ID 7)");
    const QString art3 = q("File ana. mag., record 3: articolo \"ART1\" estensione \"040\" (ID 7)");
    // A long value is cut to its first 100 characters plus an ellipsis: "1x" followed by 3 << 20
    // (3145728) y's is quoted as "1x" and 98 y's, 100 characters in all. A header stop has no
    // record line (an empty `chi`). The clienti header with one extra name reports column 29, one
    // past its 28 names. A record cut just before its payment code has as many fields as the index
    // of TAB_INTEGR_PAGAMENT_COD in the header.
    const QList<Caso> casi = {
        {"T1", {}, [](TInsieme &s) { s.righe[0][0].replace(0, 3, "1x1"); },
         doc101, {q("Record 2: Valore ID \"1x1\" non valido")}},
        // A value of some MB is quoted by its first 100 characters.
        {"T1 with a value of some MB", {}, [](TInsieme &s) { s.righe[0][0].replace(0, 3, "1x" + QByteArray(3 << 20, 'y')); },
         doc101, {q("Record 2: Valore ID \"1x") + QString(98, u'y') + q("\u2026\" non valido")}},
        {"T2", {q("INSERT INTO DDT (ID, NDOCUMENTO) VALUES (101, 'ALTRO')")}, nullptr,
         doc101, {q("Record 2: Valore ID 101 duplicato")}},
        {"T3 after an empty line", {}, [](TInsieme &s) {
             // An empty line before the record does not shift its number: it is still reported as
             // record 2.
             s.righe[0].prepend(QByteArray());
             // 31/02/2026 has the right form but is no calendar date, so DATADOCUMENTO is
             // rejected.
             s.righe[0][1].replace("10/12/2026", "31/02/2026");
         },
         q("File testate DDT, record 2: documento linea \"L1\" n° \"N101\" del 31/02/2026"),
         {q("Record 2: Valore DATADOCUMENTO \"31/02/2026\" non valido")}},
        // The date is compared as a date, and an empty field matches a NULL column.
        {"T4", {q("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
                  "VALUES (900, 'L1', '2026-12-10', 'N101', 'C1')")},
         nullptr, doc101,
         {q("Record 2: Documento duplicato"), q("Linea: \"L1\""), q("Data documento: 10/12/2026"),
          q("N° documento: \"N101\""), q("Codice cliente: \"C1\""), q("Codice fornitore: \"\"")}},
        {"R1", {}, [](TInsieme &s) { s.righe[1][1].replace(0, 3, "abc"); },
         q("File righe DDT, record 3: documento ID abc, riga 2, articolo \"ART1\" estensione \"040\""),
         {q("Record 3: Valore CODICEDOCUMENTO \"abc\" non valido")}},
        {"R2", {}, [](TInsieme &s) { s.righe[1][0].replace(";1;", ";;"); },
         q("File righe DDT, record 2: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), riga , "
           "articolo \"ART1\" estensione \"040\""),
         {q("Record 2: Valore NRIGA \"\" non valido")}},
        {"R3 numbered after empty lines", {q("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA) VALUES (101, 2)")},
         [](TInsieme &s) { s.righe[1].insert(1, QByteArray()); s.righe[1].insert(1, QByteArray()); },
         riga3, {q("Record 3: Riga documento duplicata"), q("Codice documento: 101"), q("N° Riga: 2")}},
        {"D1", {}, [](TInsieme &s) { s.righe[2][0].replace(0, 3, "5.1"); },
         q("File dati spediz., record 2: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), dati spediz. ID 5.1"),
         {q("Record 2: Valore ID (Dati Spediz.) \"5.1\" non valido")}},
        {"D2", {q("INSERT INTO DATI_SPEDIZ (ID, ID_DOC) VALUES (501, 77)")}, nullptr,
         dati2, {q("Record 2: Valore ID (Dati Spediz.) 501 duplicato")}},
        {"D3", {}, [](TInsieme &s) { s.righe[2][0].replace(";101;", ";x;"); },
         q("File dati spediz., record 2: documento ID x, dati spediz. ID 501"),
         {q("Record 2: Valore ID_DOC (Dati Spediz.) \"x\" non valido")}},
        {"D4", {q("INSERT INTO DATI_SPEDIZ (ID, ID_DOC) VALUES (9, 101)")}, nullptr,
         dati2, {q("Record 2: Valore ID doc. (Dati Spediz.) 101 duplicato")}},
        {"A1", {}, [](TInsieme &s) { s.righe[4][1].replace(0, 1, ""); },
         q("File ana. mag., record 3: articolo \"ART1\" estensione \"040\" (ID )"),
         {q("Record 3: Valore ID Ana. Mag. \"\" non valido")}},
        {"A2", {q("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE) VALUES (7, 'ART1', NULL)")}, nullptr,
         art2, {q("Record 2: nel file l'ID 7 presenta CODICE - ESTENSIONE \"ART1\" - \"040\" mentre nella tabella "
                  "presenta CODICE - ESTENSIONE \"ART1\" - \"\"")}},
        {"A3", {q("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE) VALUES (8, 'ART1', '040')")}, nullptr,
         art2, {q("Record 2: nel file CODICE - ESTENSIONE \"ART1\" - \"040\" presentano l'ID 7 mentre nella tabella "
                  "presentano ID 8")}},
        // An empty code is "no classification at this level"; a code that is not a number stops.
        {"V1", {}, [](TInsieme &s) { s.righe[4][1].replace(";3;Giacca;", ";tre;Giacca;"); },
         art3, {q("Record 3: Valore Codice classif. 3 \"tre\" non valido")}},
        {"V4 senza codice taglia", {}, [](TInsieme &s) { s.righe[4][0].replace("DONNA;2;40;040", "DONNA;;40;040"); },
         art2, {q("Record 2: Valore NRiga Taglia op. \"\" non valido")}},
        {"V4", {}, [](TInsieme &s) { s.righe[4][0].replace("DONNA;2;40;040", "DONNA;due;40;040"); },
         art2, {q("Record 2: Valore NRiga Taglia op. \"due\" non valido")}},
        // The header of each file must name the table's columns in the table's order.
        {"columns in another order", {}, [](TInsieme &s) {
             // The header is set from the field names and then two of them are swapped. The check
             // reports the first position where file and table differ: column 3 (1-based).
             s.intestazione[1] = s.nomi[1].join(';');
             s.intestazione[1].replace("CODICEARTICOLO;ESTENSIONECODICE", "ESTENSIONECODICE;CODICEARTICOLO");
         },
         QString(), {q("File righe DDT, colonna 3: nel file \"ESTENSIONECODICE\", nella tabella RIGHEDDT \"CODICEARTICOLO\"")}},
        {"a column the table lacks", {}, [](TInsieme &s) { s.intestazione[3] = s.nomi[3].join(';') + ";SCONOSCIUTA"; },
         QString(), {q("File clienti, colonna 29: nel file \"SCONOSCIUTA\", nella tabella CLIENTI nessuna colonna")}},
        {"more than 255 columns", {}, [](TInsieme &s) {
             // Names X<i> are added up to 256 columns, one more than the 255 handled. The whole
             // file is rejected before any record is read.
             s.intestazione[2] = s.nomi[2].join(';');
             for (int i = s.nomi[2].size(); i < 256; ++i)
                 s.intestazione[2] += ";X" + QByteArray::number(i);
         },
         QString(), {q("Il file dati spediz. ha 256 colonne: ne sono gestite al massimo 255")}},

        // Records cut short or carrying more fields than their header.
        {"a testate record cut short", {}, [](TInsieme &s) { s.righe[0][0].chop(s.righe[0][0].size() - s.righe[0][0].indexOf(";P1;")); },
         doc101, {q("Record 2: il record ha %1 campi, l'intestazione del file ne ha %2").arg(
                      QString::number(insieme.nomi[0].indexOf("TAB_INTEGR_PAGAMENT_COD")),
                      QString::number(insieme.nomi[0].size()))}},
        {"a righe record of 5 fields", {}, [](TInsieme &s) { s.righe[1][1] = "101;2;ART1;040;Giacca"; },
         riga3, {q("Record 3: il record ha 5 campi, l'intestazione del file ne ha %1")
                     .arg(insieme.nomi[1].size())}},
        {"a clienti record with a field more", {}, [](TInsieme &s) { s.righe[3][0] += ";in più"; },
         q("File clienti, record 2: cliente \"C1\""),
         {q("Record 2: il record ha %1 campi, l'intestazione del file ne ha %2")
              .arg(insieme.nomi[3].size() + 1)
              .arg(insieme.nomi[3].size())}},

        // The set against itself, by the rules it is held to against the company.
        {"T2 within the set", {}, [](TInsieme &s) {
             // A second record keeps ID 101 and changes only the number to N102. The reported
             // duplicate is its ID, pointing back at record 2.
             QByteArray altro = s.righe[0][0];
             s.righe[0] << altro.replace(";N101;", ";N102;");
         },
         q("File testate DDT, record 3: documento linea \"L1\" n° \"N102\" del 10/12/2026"),
         {q("Record 3: Valore ID 101 duplicato"), q("Già presente nel file testate DDT, record 2: documento linea \"L1\" "
                                                    "n° \"N101\" del 10/12/2026")}},
        // Texts are compared as the database compares them, without the blanks at their end.
        {"T4 within the set, a number with a blank at its end", {}, [](TInsieme &s) {
             QByteArray altro = s.righe[0][0];
             // ID 102 is new, but "N101 " matches N101 once its trailing blank is dropped, so the
             // document is a duplicate of record 2.
             s.righe[0] << altro.replace(0, 3, "102").replace(";N101;", ";N101 ;");
         },
         q("File testate DDT, record 3: documento linea \"L1\" n° \"N101 \" del 10/12/2026"),
         {q("Record 3: Documento duplicato"), q("Linea: \"L1\""), q("Data documento: 10/12/2026"),
          q("N° documento: \"N101 \""), q("Codice cliente: \"C1\""), q("Codice fornitore: \"\""),
          q("Già presente nel file testate DDT, record 2: documento linea \"L1\" n° \"N101\" del 10/12/2026")}},
        {"T4 within the set, two records apart", {}, [](TInsieme &s) {
             // Record 3 (102, N102) differs. Record 4 (103, N101) repeats record 2, two records
             // apart, and the check still finds it.
             s.righe[0] << QByteArray(s.righe[0][0]).replace(0, 3, "102").replace(";N101;", ";N102;")
                        << QByteArray(s.righe[0][0]).replace(0, 3, "103");
         },
         q("File testate DDT, record 4: documento linea \"L1\" n° \"N101\" del 10/12/2026"),
         {q("Record 4: Documento duplicato"), q("Linea: \"L1\""), q("Data documento: 10/12/2026"),
          q("N° documento: \"N101\""), q("Codice cliente: \"C1\""), q("Codice fornitore: \"\""),
          q("Già presente nel file testate DDT, record 2: documento linea \"L1\" n° \"N101\" del 10/12/2026")}},
        // A document's lines that come back after another document's are checked against all
        // of its lines before, and every line after against every line before.
        {"R3 within the set, a document's lines coming back", {}, [](TInsieme &s) {
             // A second document, 102, is added so that the line added next for it has a header.
             s.righe[0] << QByteArray(s.righe[0][0]).replace(0, 3, "102").replace(";N101;", ";N102;");
             s.righe[1] << QByteArray(s.righe[1][0]).replace("101;1;", "102;1;") << s.righe[1][1];
         },
         q("File righe DDT, record 5: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), riga 2, "
           "articolo \"ART1\" estensione \"040\""),
         {q("Record 5: Riga documento duplicata"), q("Codice documento: 101"), q("N° Riga: 2"),
          q("Già presente nel ") + riga3.mid(0, 1).toLower() + riga3.mid(1)}},
        {"R3 within the set, after a document's lines came back", {}, [](TInsieme &s) {
             s.righe[0] << QByteArray(s.righe[0][0]).replace(0, 3, "102").replace(";N101;", ";N102;");
             const QByteArray riga102 = QByteArray(s.righe[1][0]).replace("101;1;", "102;1;");
             s.righe[1] << riga102 << QByteArray(s.righe[1][1]).replace("101;2;", "101;3;") << riga102;
         },
         q("File righe DDT, record 6: documento ID 102 (linea \"L1\" n° \"N102\" del 10/12/2026), riga 1, "
           "articolo \"ART1\" estensione \"040\""),
         {q("Record 6: Riga documento duplicata"), q("Codice documento: 102"), q("N° Riga: 1"),
          q("Già presente nel file righe DDT, record 4: documento ID 102 (linea \"L1\" n° \"N102\" del 10/12/2026), "
            "riga 1, articolo \"ART1\" estensione \"040\"")}},
        {"R3 within the set", {}, [](TInsieme &s) { s.righe[1][1].replace("101;2;", "101;1;"); },
         q("File righe DDT, record 3: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), riga 1, "
           "articolo \"ART1\" estensione \"040\""),
         {q("Record 3: Riga documento duplicata"), q("Codice documento: 101"), q("N° Riga: 1"),
          q("Già presente nel ") + riga2.mid(0, 1).toLower() + riga2.mid(1)}},
        {"D2 within the set", {}, [](TInsieme &s) { s.righe[2] << QByteArray(s.righe[2][0]).replace(";101;", ";102;"); },
         q("File dati spediz., record 3: documento ID 102, dati spediz. ID 501"),
         {q("Record 3: Valore ID (Dati Spediz.) 501 duplicato"), q("Già presente nel f") + dati2.mid(1)}},
        {"D4 within the set", {}, [](TInsieme &s) { s.righe[2] << QByteArray(s.righe[2][0]).replace(0, 3, "502"); },
         q("File dati spediz., record 3: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), dati spediz. ID 502"),
         {q("Record 3: Valore ID doc. (Dati Spediz.) 101 duplicato"), q("Già presente nel f") + dati2.mid(1)}},
        // A document has one row of shipping data per line: the same line twice (compared as the
        // database compares it) is a repeat.
        {"D4 within the set, the same line", {}, [](TInsieme &s) {
             // The field between ID and ID_DOC is given "DDT" here, and "DDT " (with a trailing
             // blank) in the copy below under ID 502. The two are taken as the same value.
             s.righe[2][0].replace("501;;101;", "501;DDT;101;");
             s.righe[2] << QByteArray(s.righe[2][0]).replace("501;DDT;101;", "502;DDT ;101;");
         },
         q("File dati spediz., record 3: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), dati spediz. ID 502"),
         {q("Record 3: Valore ID doc. (Dati Spediz.) 101 duplicato"), q("Già presente nel f") + dati2.mid(1)}},
        {"A2 within the set", {}, [](TInsieme &s) { s.righe[4][1].replace(0, 11, "7;ART1;042;"); },
         q("File ana. mag., record 3: articolo \"ART1\" estensione \"042\" (ID 7)"),
         {q("Record 3: nel file l'ID 7 presenta CODICE - ESTENSIONE \"ART1\" - \"042\" mentre nel record 2 presenta "
            "CODICE - ESTENSIONE \"ART1\" - \"040\""), q("Già presente nel f") + art2.mid(1)}},
        {"A3 within the set", {}, [](TInsieme &s) { s.righe[4][1].replace(0, 2, "8;"); },
         q("File ana. mag., record 3: articolo \"ART1\" estensione \"040\" (ID 8)"),
         {q("Record 3: nel file CODICE - ESTENSIONE \"ART1\" - \"040\" presentano l'ID 8 mentre nel record 2 presentano "
            "ID 7"), q("Già presente nel f") + art2.mid(1)}},

        // Lines and shipping data of a document that is nowhere.
        {"a line of no document", {}, [](TInsieme &s) { s.righe[1][1].replace(0, 4, "999;"); },
         q("File righe DDT, record 3: documento ID 999, riga 2, articolo \"ART1\" estensione \"040\""),
         {q("Record 3: il documento ID 999 non è né nel file testate DDT né nella ditta")}},
        {"shipping data of no document", {}, [](TInsieme &s) { s.righe[2][0].replace(";101;", ";999;"); },
         q("File dati spediz., record 2: documento ID 999, dati spediz. ID 501"),
         {q("Record 2: il documento ID 999 non è né nel file testate DDT né nella ditta")}},
    };
    // CLASSIFICAZIONE2 to 4 are counted here too, so even these tables must keep their counts when
    // the run stops.
    const QStringList tabelle = {q("DDT"), q("RIGHEDDT"), q("DATI_SPEDIZ"), q("CLIENTI"), q("ANAMAG"), q("PAGAMENT"),
                                 q("PORTO"), q("CLASSIFICAZIONE1"), q("CLASSIFICAZIONE2"), q("CLASSIFICAZIONE3"),
                                 q("CLASSIFICAZIONE4"), q("TAGLIEOPERATIVE"), q("LOG_AGG_TAB")};
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case has its own company, so rows inserted for one case never reach another.
        AmbienteSpediz nuovo(Schema::Company);
        TestFolder cartellaCaso;
        TInsieme s(nuovo.database());
        // Only the record lines are copied. `s` keeps its own headers and names, which some cases
        // change.
        s.righe = insieme.righe;
        // Cases that only add rows to the company have no change to the set.
        if (c.cambia)
            c.cambia(s);
        for (const QString &sql : c.esistenti)
            nuovo.esegui(sql);
        // Gives one "TABLE:count" line per table, compared before and after the run.
        auto contenuto = [&] {
            QStringList righe;
            for (const QString &tabella : tabelle)
                righe << tabella + u':' + nuovo.colonna(q("SELECT COUNT(*) FROM %1").arg(tabella)).join(u',');
            return righe;
        };
        const QStringList prima = contenuto();

        // A fresh interaction per case, answering yes, so the checks run past the question.
        TInterazioneScriptata u;
        u.RispondiConferma(true);
        AvanzamentoRegistrato av;
        QStringList righe;
        TImportazioneDDT importazione(nuovo.radice.get(), nuovo.dataModule.get(), u, av);
        importazione.RigaRiepilogo = [&](const QString &r) { righe << r; };
        EXPECT_EQ(importazione.Esegui(s.scrivi(cartellaCaso.path())), TEsito::Interrotta);
        // For a header stop the memo holds only the reasons. Otherwise the record's own line comes
        // first.
        EXPECT_EQ(righe, c.chi.isEmpty() ? c.righe : QStringList{c.chi} + c.righe);
        // A stop shows one error text and nothing else of kind Errore.
        EXPECT_EQ(u.Testi(TipoInterazione::Errore), QStringList{q("Elaborazione interrotta")});
        EXPECT_EQ(contenuto(), prima);
    }
}

// Variations against the company's classifications and sizes are listed during the checks.
// Refusing the password writes nothing; giving it writes the updates.
TEST_F(ImportTest, VariationsAreListedAndNeedThePassword)
{
    // Class 1 code 1 differs in DESCRIZIONE (BX against BD). Class 2 code 2 has a NULL
    // DESCRIZIONE1 against Autunno. Size DONNA 040 has NRIGA 5 against 2. Class 3 matches the
    // file. Class 4 is absent, so it is new rather than a variation.
    preesistenti({q("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (1, 'BX', 'Donna')"),
                  q("INSERT INTO CLASSIFICAZIONE2 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (2, 'D6', NULL)"),
                  q("INSERT INTO TAGLIEOPERATIVE (CODICE, NRIGA, DESCRIZIONE1, DESCRIZIONE2) VALUES ('DONNA', 5, '40', '040')"),
                  q("INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (3, 'DG01', 'Giacca')")});
    // A NULL column is quoted as "" in the variation line.
    const QStringList variazioni = {
        q("Record 2: rilevata variazione CLASSIFICAZIONE1.CODICE 1, DESCRIZIONE da \"BX\" a \"BD\""),
        q("Record 2: rilevata variazione CLASSIFICAZIONE2.CODICE 2, DESCRIZIONE1 da \"\" a \"Autunno\""),
        q("Record 2: rilevata variazione taglia operativa 040 (DONNA), NRIGA da \"5\" a \"2\""),
    };
    // The article is listed twice, so each variation is reported again for record 3.
    QStringList due = variazioni;
    for (const QString &v : variazioni)
        due << QString(v).replace(q("Record 2"), q("Record 3"));
    // The sort keeps each record's lines in the order given: "CLASSIFICAZIONE1" <
    // "CLASSIFICAZIONE2" < "taglia", because uppercase C sorts before lowercase t.
    std::sort(due.begin(), due.end());  // record 2's lines, then record 3's

    // Confirmation yes, password refused: the run ends as VariazioniNonConfermate, not as a stop
    // with an error.
    EXPECT_EQ(importa(true, false), TEsito::VariazioniNonConfermate);
    EXPECT_EQ(memoSenzaAzzera(), due);
    EXPECT_EQ(utente.Testi(TipoInterazione::Password),
              QStringList{q("Sono state rilevate delle variazioni nelle classificazioni e/o taglie operative: "
                            "continuare?\n(Le tabelle verranno aggiornate)")});
    EXPECT_TRUE(utente.Testi(TipoInterazione::Errore).isEmpty());
    // The baseline from preesistenti() includes the rows just inserted, so the check is that the
    // refused run wrote nothing on top of them.
    nienteScritto();

    // The same set run again with the password completes. importa() rewrites the files and clears
    // the memo first.
    EXPECT_EQ(importa(true, true), TEsito::Completata) << memo.join(u'\n').toStdString();
    // The update replaces DESCRIZIONE and leaves DESCRIZIONE1 as it was. There is still one row.
    EXPECT_EQ(a.colonna(q("SELECT DESCRIZIONE || '/' || DESCRIZIONE1 FROM CLASSIFICAZIONE1")), QStringList{q("BD/Donna")});
    // The size row is updated in place: one row, NRIGA now 2.
    EXPECT_EQ(a.colonna(q("SELECT NRIGA FROM TAGLIEOPERATIVE")), QStringList{q("2")});
    // Written once each: the second listing of the article finds what the first wrote.
    EXPECT_EQ(contatori.ClassAggiornati, (std::array<int, 4>{1, 1, 0, 0}));
    EXPECT_EQ(contatori.ClassAcquisiti, (std::array<int, 4>{0, 0, 0, 1}));
    EXPECT_EQ(contatori.TaglieAggiornati, 1);
    EXPECT_EQ(contatori.TaglieAcquisiti, 0);
}

// A complete run with two documents: what the code tables, the log, the customer, the generators,
// the summary and the captions hold afterwards, and a second run of the same files.
TEST_F(ImportTest, WritesDocumentsCodesLogAndSummary)
{
    // A second document with the same new port code, an agent whose description changes, a
    // payment already known, a customer that is overwritten.
    TValori seconda = testata("102");
    // The agent code is already held as 'Rossi', so it is updated, and logged with its old
    // description.
    seconda["TAB_INTEGR_AGENTE_COD"] = "A1";
    seconda["TAB_INTEGR_AGENTE_DESCR"] = "Rossi Mario";
    seconda["TAB_INTEGR_CAUTRAS_COD"] = "V";
    // CAUTRAS code V comes with an empty description. The check at CAUTRAS below expects no row.
    seconda["TAB_INTEGR_CAUTRAS_DESCR"] = "";  // a code without description is left alone
    // The second document repeats port F. PORTO still gets a single new row, counted once.
    insieme.aggiungi(TRuoloFileSet::Testate, seconda);
    // The generator of shipping data stands beyond the set's IDs already: it stays there.
    preesistenti({q("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES ('P1', 'Rimessa diretta')"),
                  q("INSERT INTO AGENTI (CODICE, DESCRIZIONE) VALUES ('A1', 'Rossi')"),
                  q("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C1', 'Vecchia', 'Roma')"),
                  q("SET GENERATOR IDDATISPEDIZCOUNTER TO 900"), q("SET GENERATOR IDDDTCOUNTER TO 5")});
    // The set's folder name holds an apostrophe. Its path reaches NOME_FILE_DATI in LOG_AGG_TAB
    // and is expected there verbatim.
    const QString cartellaApostrofo = cartella.file(q("Dati dell'azienda"));
    ASSERT_TRUE(QDir().mkpath(cartellaApostrofo));

    // The checks below read the written rows, so a run that did not complete stops the test here.
    ASSERT_EQ(importa(insieme.scrivi(cartellaApostrofo)), TEsito::Completata) << memo.join(u'\n').toStdString();
    // Two texts in all: the question, then the completion message.
    ASSERT_EQ(utente.Testi().size(), 2) << utente.Testi().join(u'|').toStdString();
    EXPECT_EQ(utente.Testi()[0], utente.Testi(TipoInterazione::Conferma).value(0));
    EXPECT_TRUE(utente.Testi()[1].startsWith(q("Elaborazione completata: "))) << utente.Testi()[1].toStdString();
    // P1 is already held with the same description, so the payment counts stay 0. The article
    // listed twice still counts 2 ana. mag. records, but each classification and size only once.
    // Every line's article is in the set, so the "non in anagrafica" total is 0.
    EXPECT_EQ(memo, (QStringList{
                        q("<azzerato>"),
                        q("Acqusizione completata"),
                        q("Totale record testate acquisite: 2"),
                        q("Totale record righe acquisite: 2"),
                        q("Totale record dati spediz. acquisiti: 1"),
                        q("Totale record clienti acquisiti: 1"),
                        q("Totale record ana. mag. acquisiti: 2"),
                        q("Totale record pagamenti acquisiti: 0"),
                        q("Totale record pagamenti aggiornati: 0"),
                        q("Totale record agenti acquisiti: 0"),
                        q("Totale record agenti aggiornati: 1"),
                        q("Totale record causali trasporto acquisiti: 0"),
                        q("Totale record causali trasporto aggiornati: 0"),
                        q("Totale record aspetto beni acquisiti: 0"),
                        q("Totale record aspetto beni aggiornati: 0"),
                        q("Totale record porto acquisiti: 1"),
                        q("Totale record porto aggiornati: 0"),
                        q("Totale record classificazione 1 acquisiti: 1"),
                        q("Totale record classificazione 1 aggiornati: 0"),
                        q("Totale record classificazione 2 acquisiti: 1"),
                        q("Totale record classificazione 2 aggiornati: 0"),
                        q("Totale record classificazione 3 acquisiti: 1"),
                        q("Totale record classificazione 3 aggiornati: 0"),
                        q("Totale record classificazione 4 acquisiti: 1"),
                        q("Totale record classificazione 4 aggiornati: 0"),
                        q("Totale record taglie operative acquisiti: 1"),
                        q("Totale record taglie operative aggiornati: 0"),
                        q("Totale record righe con articolo non in anagrafica di magazzino: 0"),
                        q("Totale clienti già presenti modificati: 1"),
                    }));
    // The checks cover testate, righe, dati spediz. and ana. mag., with no clienti check, then the
    // variations. The writing follows the file order.
    EXPECT_EQ(avanzamento.didascalie,
              (QStringList{q("Inizializzazione"), q("Verifica duplicazioni testate"), q("Verifica duplicazioni righe"),
                           q("Verifica duplicazioni dati spediz."), q("Verifica duplicazioni ana. mag."),
                           q("Verifica variazioni classif. e taglie op."), q("Acquisizione testate"),
                           q("Acquisizione righe"), q("Acquisizione dati spediz."), q("Acquisizione clienti"),
                           q("Acquisizione ana. mag.")}));
    EXPECT_EQ(avanzamento.ultimo(), 100);

    // Dates are stored as dates and "1234,5" as 1234.50. CODICEPAGAMENTO is expected NULL even
    // though the file carries P1.
    EXPECT_EQ(a.colonna(q("SELECT ID || '|' || LINEA || '|' || DATADOCUMENTO || '|' || TOTALEDOCUMENTO || '|' || "
                          "COALESCE(CODICEPAGAMENTO, '<NULL>') FROM DDT ORDER BY ID")),
              (QStringList{q("101|L1|2026-12-10|1234.50|<NULL>"), q("102|L1|2026-12-10|1234.50|<NULL>")}));
    EXPECT_EQ(a.colonna(q("SELECT CODICE || '=' || DESCRIZIONE FROM AGENTI")), QStringList{q("A1=Rossi Mario")});
    EXPECT_EQ(a.colonna(q("SELECT CODICE || '=' || DESCRIZIONE FROM PORTO")), QStringList{q("F=Franco")});
    // The code without a description wrote nothing.
    EXPECT_EQ(righeIn("CAUTRAS"), 0);
    // The customer takes the file's values, NULL for its empty fields.
    EXPECT_EQ(a.colonna(q("SELECT RAGSOC || '|' || COALESCE(CITTA, '<NULL>') FROM CLIENTI")),
              QStringList{q("Boutique l'Eleganza|<NULL>")});
    // One log row per code written, every value as given.
    const QString testate = QDir(cartellaApostrofo).filePath(q("SPEDIZ_DDT_TEST_2026_12_11_16_28_05.csv"));
    // PORTO is new, so DESCRIZIONE_OLD is NULL. AGENTI keeps its old 'Rossi'. The time comes from
    // the fixed clock and the date is today. P1, unchanged, has no log row.
    EXPECT_EQ(a.colonna(q("SELECT NOME_TABELLA || '|' || CODICE || '|' || DESCRIZIONE || '|' || "
                          "COALESCE(DESCRIZIONE_OLD, '<NULL>') || '|' || ORA || '|' || OPERATORE || '|' || "
                          "IIF(DATA = CURRENT_DATE, 'si', 'no') || '|' || NOME_FILE_DATI FROM LOG_AGG_TAB ORDER BY ID")),
              (QStringList{q("PORTO|F|Franco|<NULL>|09:05:07|1|si|") + testate,
                           q("AGENTI|A1|Rossi Mario|Rossi|09:05:07|1|si|") + testate}));
    EXPECT_EQ(a.colonna(q("SELECT CODICE || '|' || DESCRIZIONE || '|' || DESCRIZIONE1 FROM CLASSIFICAZIONE4")),
              QStringList{q("4|NE01|Nero")});
    EXPECT_EQ(a.colonna(q("SELECT CODICE || '|' || NRIGA || '|' || DESCRIZIONE1 || '|' || DESCRIZIONE2 FROM TAGLIEOPERATIVE")),
              QStringList{q("DONNA|2|40|040")});

    // The generator of new articles stands past the articles written (it was behind them).
    EXPECT_EQ(a.colonna(q("SELECT IIF(GEN_ID(IDANAMAGCOUNTER, 0) >= (SELECT MAX(ID) FROM ANAMAG), 'si', 'no') "
                          "FROM RDB$DATABASE")),
              QStringList{q("si")});
    // So do the generators of documents (raised from 5 to the highest document written) and of
    // shipping data (never lowered).
    EXPECT_EQ(a.colonna(q("SELECT GEN_ID(IDDDTCOUNTER, 0) || '|' || GEN_ID(IDDATISPEDIZCOUNTER, 0) FROM RDB$DATABASE")),
              QStringList{q("102|900")});

    // The same set again stops at its first document: nothing is imported twice.
    EXPECT_EQ(importa(insieme.scrivi(cartellaApostrofo)), TEsito::Interrotta);
    EXPECT_EQ(memoSenzaAzzera(), (QStringList{q("File testate DDT, record 2: documento linea \"L1\" n° \"N101\" del 10/12/2026"),
                                              q("Record 2: Valore ID 101 duplicato")}));
}

// A statement that fails stops the run naming the record and, in Italian, the column that did
// not take its value, with the database's own text after it; nothing of the run is left.
TEST_F(ImportTest, AFailedStatementRollsBackTheWholeRun)
{
    // Each case makes one statement fail during the checks or the writing. The run must stop, name
    // the record and the column, end with the database's text, and leave no row behind.
    struct Caso {
        const char *nome;
        QStringList esistenti;
        std::function<void(TInsieme &)> cambia;
        // The expected memo, apart from its last line.
        QStringList righe;  // the memo but its last line, the database's (or the layer's) text
        // The last line must contain this text.
        const char *testo;  // a part of that last line
    };
    const QString doc101 = q("File testate DDT, record 2: documento linea \"L1\" n° \"N101\" del 10/12/2026");
    // Replacing "Boutique" with 40000 B's gives a RAGSOC of 40000 + 11 (" l'Eleganza") = 40011
    // characters. A LINEA of 40000 L's is quoted in the record line by its first 100 characters
    // plus an ellipsis, and it fails during the checks ("Verifica fallita"), not during the
    // writing. A new payment code whose description is too long fails while inserting into
    // PAGAMENT.
    const QList<Caso> casi = {
        {"a text too long for its column", {},
         [](TInsieme &s) { s.righe[4][1].replace(0, 13, "7;ART1;040;;;" + QByteArray(100, 'X')); },
         {q("File ana. mag., record 3: articolo \"ART1\" estensione \"040\" (ID 7)"), q("Record 3: Acquisizione fallita"),
          q("Valore troppo lungo per la colonna DESCRIZIONE1: 100 caratteri, al massimo 80")},
         "truncation"},
        {"a text beyond what a statement takes", {},
         [](TInsieme &s) { s.righe[3][0].replace(";Boutique", ";" + QByteArray(40000, 'B')); },
         {q("File clienti, record 2: cliente \"C1\""), q("Record 2: Acquisizione fallita"),
          q("Valore troppo lungo per la colonna RAGSOC: 40011 caratteri, al massimo 60")},
         "troppo lungo"},
        {"a number out of its column's range", {},
         [](TInsieme &s) { s.aggiungi(TRuoloFileSet::Righe, {{"CODICEDOCUMENTO", "101"}, {"NRIGA", "3"}, {"CODIVA", "99999999999"}}); },
         {q("File righe DDT, record 4: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), riga 3"),
          q("Record 4: Acquisizione fallita"), q("Valore fuori dei limiti della colonna CODIVA: 99999999999")},
         "overflow"},
        {"a text in a number column", {},
         [](TInsieme &s) { s.aggiungi(TRuoloFileSet::Righe, {{"CODICEDOCUMENTO", "101"}, {"NRIGA", "3"}, {"SCONTO", "dieci"}}); },
         {q("File righe DDT, record 4: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), riga 3"),
          q("Record 4: Acquisizione fallita"), q("Valore non numerico per la colonna SCONTO: \"dieci\"")},
         "conversion"},
        {"a key the company holds under another constraint",
         {q("CREATE UNIQUE INDEX UQ_CLIENTI_RAGSOC ON CLIENTI (RAGSOC)"),
          q("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C9', 'Boutique l''Eleganza')")},
         nullptr,
         {q("File clienti, record 2: cliente \"C1\""), q("Record 2: Acquisizione fallita"),
          q("Chiave già presente nella tabella CLIENTI: RAGSOC = 'Boutique l'Eleganza'")},
         "UQ_CLIENTI_RAGSOC"},
        {"a date column with a wrong value", {},
         [](TInsieme &s) { s.aggiungi(TRuoloFileSet::Righe, {{"CODICEDOCUMENTO", "101"}, {"NRIGA", "3"}, {"DATACONSEGNA", "32/12/2026"}}); },
         {q("File righe DDT, record 4: documento ID 101 (linea \"L1\" n° \"N101\" del 10/12/2026), riga 3"),
          q("Record 4: Acquisizione fallita")},
         "DATACONSEGNA: '32/12/2026'"},
        // A key beyond what a statement takes fails in the checks, named the same way.
        {"a document line beyond what a statement takes", {},
         [](TInsieme &s) { s.righe[0][0].replace(";L1;", ";" + QByteArray(40000, 'L') + ";"); },
         {q("File testate DDT, record 2: documento linea \"") + QString(100, u'L') + q("\u2026\" n° \"N101\" del 10/12/2026"),
          q("Record 2: Verifica fallita"), q("Valore troppo lungo per la colonna LINEA: 40000 caratteri, al massimo 10")},
         "troppo lungo"},
        {"a new code whose description is too long", {},
         [](TInsieme &s) { s.righe[0][0].replace(";P1;Rimessa diretta;", ";P1;" + QByteArray(70, 'R') + ";"); },
         {doc101, q("Record 2: Acquisizione fallita (ins. pagamento)"),
          q("Valore troppo lungo per la colonna DESCRIZIONE: 70 caratteri, al massimo 60")},
         "truncation"},
    };
    // Each case gets a new company, so the unique index on RAGSOC exists only in its own case.
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        AmbienteSpediz nuovo(Schema::Company);
        TestFolder cartellaCaso;
        TInsieme s(nuovo.database());
        s.righe = insieme.righe;
        if (c.cambia)
            c.cambia(s);
        for (const QString &sql : c.esistenti)
            nuovo.esegui(sql);
        TInterazioneScriptata u;
        u.RispondiConferma(true);
        AvanzamentoRegistrato av;
        QStringList righe;
        TImportazioneDDT importazione(nuovo.radice.get(), nuovo.dataModule.get(), u, av);
        importazione.RigaRiepilogo = [&](const QString &r) { righe << r; };
        EXPECT_EQ(importazione.Esegui(s.scrivi(cartellaCaso.path())), TEsito::Interrotta);
        // The memo holds exactly the expected lines and one more: the database's text.
        ASSERT_EQ(righe.size(), c.righe.size() + 1) << righe.join(u'\n').toStdString();
        EXPECT_EQ(righe.mid(0, c.righe.size()), c.righe);
        EXPECT_TRUE(righe.last().contains(q(c.testo))) << righe.last().toStdString();
        EXPECT_EQ(u.Testi(TipoInterazione::Errore), QStringList{q("Elaborazione interrotta")});
        // A fresh company has no rows in these tables, so any row left by the stopped run would
        // show here.
        for (const char *tabella : {"DDT", "RIGHEDDT", "DATI_SPEDIZ", "ANAMAG", "PAGAMENT", "PORTO",
                                    "CLASSIFICAZIONE1", "LOG_AGG_TAB"})
            EXPECT_EQ(nuovo.colonna(q("SELECT COUNT(*) FROM %1").arg(q(tabella))).value(0), q("0")) << tabella;
        // CLIENTI keeps only what the case inserted: 2 statements / 2 = 1 row (C9) for the
        // unique-index case, 0 / 2 = 0 for the others.
        EXPECT_EQ(nuovo.colonna(q("SELECT COUNT(*) FROM CLIENTI")).value(0), QString::number(c.esistenti.size() / 2));
    }
}

// Files of two sets (their names differ in the stamp) go together only when the user says so,
// asked before anything is opened; files not named as a set's are not asked about.
TEST_F(ImportTest, FilesOfDifferentSetsAreImportedTogetherOnlyWhenTheUserSaysSo)
{
    // The set's righe file is replaced by one written under another stamp. The other four files
    // keep the first stamp.
    TSetSpediz set = insieme.scrivi(cartella.path());
    set.FileRighe = insieme.scrivi(cartella.path(), q("2026_12_12_09_00_00")).FileRighe;
    // Answering no to the stamp question ends the run as TimbriDiversi.
    EXPECT_EQ(importa(set, false), TEsito::TimbriDiversi);
    // Only one question is asked: the count question never comes, because the stamps are compared
    // before any file is opened.
    ASSERT_EQ(utente.Voci().size(), 1);
    EXPECT_EQ(utente.Voci()[0].tipo, TipoInterazione::ConfermaAvvisoNo);
    // The message lists each file's stamp in the set's order, using \r as the line separator.
    EXPECT_EQ(utente.Voci()[0].testo,
              q("I cinque file non sono dello stesso set (timbri diversi):\r"
                "testate DDT: 2026_12_11_16_28_05\rrighe DDT: 2026_12_12_09_00_00\rdati spediz.: 2026_12_11_16_28_05\r"
                "clienti: 2026_12_11_16_28_05\rana. mag.: 2026_12_11_16_28_05\r\rAcquisire comunque questi file insieme?"));
    EXPECT_EQ(righeIn("DDT"), 0);

    // Two yes answers: one for the stamp question and one for the question on counts.
    utente.Azzera();
    utente.RispondiConferma(true);
    utente.RispondiConferma(true);
    TImportazioneDDT importazione(a.radice.get(), a.dataModule.get(), utente, avanzamento);
    EXPECT_EQ(importazione.Esegui(set), TEsito::Completata);
    // With both answers yes, the mixed files import like a single set.
    EXPECT_EQ(righeIn("DDT"), 1);

    // Renamed files carry no stamp: nothing to compare.
    TSetSpediz rinominato = insieme.scrivi(cartella.path(), q("2026_12_13_09_00_00"));
    const QString righe = cartella.file(q("righe.csv"));
    ASSERT_TRUE(QFile::rename(rinominato.FileRighe, righe));
    rinominato.FileRighe = righe;
    // No stamp question is asked. The run stops because document 101 was written above.
    EXPECT_EQ(importa(rinominato), TEsito::Interrotta);  // the document is in the company now
    EXPECT_EQ(utente.Testi(TipoInterazione::ConfermaAvvisoNo), QStringList());
}

// How a field becomes a column's value, and the positions D and A taken from the headers.
TEST_F(ImportTest, FieldsBecomeColumnValues)
{
    // The first line is built in the header's order. Names the map lacks give empty fields. "||||"
    // stands for a line break and "^^^^" for ";".
    insieme.righe[1][0] = [&] {
        TValori r = riga("101", "1");
        r["DESCRIZIONE"] = "\"Giacca\"||||taglia ^^^^ 40";
        r["PREZZOUNITARIO"] = "12,5";
        r["DATACONSEGNA"] = "05/01/2027";
        r["NOTE"] = "riga1||||riga2";
        QList<QByteArray> campi;
        // QMap::value returns an empty QByteArray for a missing name, so that field is left empty.
        for (const QByteArray &n : insieme.nomi[1])
            campi << r.value(n);
        return campi.join(';');
    }();
    // Every field past the first four is empty, so DESCRIZIONE and NOTE are stored as NULL.
    insieme.righe[1][1] = [&] {  // empty fields: NULL
        // The list holds one default (empty) QByteArray per name, so its join gives the right
        // number of separators.
        QList<QByteArray> campi(insieme.nomi[1].size());
        campi[0] = "101";
        campi[1] = "2";
        campi[2] = "ART1";
        campi[3] = "040";
        return campi.join(';');
    }();
    // An empty IDENTIFICATIVO_EXPORT is stored as NULL.
    insieme.righe[2][0].replace(";20261211162805;", ";;");
    insieme.aggiungi(TRuoloFileSet::DatiSpediz, {{"ID", "502"}, {"ID_DOC", "102"}, {"ORARITIRODA", "08:30:00"},
                                                 {"DATAORAREGISTRAZIONE", "11/12/2026 16:28:05"}, {"PESOTOTALE", "1,2,3"}});
    // Document 102 is added so the shipping data 502 has a document.
    insieme.aggiungi(TRuoloFileSet::Testate, testata("102"));
    // "1,2,3" is reported as "1.2,3": the first comma became a point, and what remains is no
    // number. The whole run is undone.
    ASSERT_EQ(importa(), TEsito::Interrotta);  // "1.2,3" is no number
    // The first memo line names the record. Record 3 is the second shipping-data record.
    EXPECT_EQ(memoSenzaAzzera().mid(1, 2), (QStringList{q("Record 3: Acquisizione fallita"),
                                                        q("Valore non numerico per la colonna PESOTOTALE: \"1.2,3\"")}));

    // Removes the bad record and adds it again with a number that converts: "1,25" becomes 1.25.
    insieme.righe[2].removeLast();
    insieme.aggiungi(TRuoloFileSet::DatiSpediz, {{"ID", "502"}, {"ID_DOC", "102"}, {"ORARITIRODA", "08:30:00"},
                                                 {"DATAORAREGISTRAZIONE", "11/12/2026 16:28:05"}, {"PESOTOTALE", "1,25"}});
    // The failed run above left nothing, so the same documents can be written now.
    ASSERT_EQ(importa(), TEsito::Completata) << memo.join(u'\n').toStdString();
    // "||||" becomes \r\n, "^^^^" becomes ";", "12,5" becomes 12.50000 and 05/01/2027 becomes
    // 2027-01-05.
    EXPECT_EQ(a.colonna(q("SELECT DESCRIZIONE || '|' || PREZZOUNITARIO || '|' || DATACONSEGNA || '|' || "
                          "CAST(NOTE AS VARCHAR(20)) FROM RIGHEDDT WHERE NRIGA = 1")),
              QStringList{q("\"Giacca\"\r\ntaglia ; 40|12.50000|2027-01-05|riga1\r\nriga2")});
    EXPECT_EQ(a.colonna(q("SELECT COALESCE(CODICEARTICOLO, '-') || COALESCE(DESCRIZIONE, '<NULL>') || "
                          "COALESCE(NOTE, '<NULL>') FROM RIGHEDDT WHERE NRIGA = 2")),
              QStringList{q("ART1<NULL><NULL>")});
    EXPECT_EQ(a.colonna(q("SELECT COALESCE(IDENTIFICATIVO_EXPORT, '<NULL>') FROM DATI_SPEDIZ WHERE ID = 501")),
              QStringList{q("<NULL>")});
    // The time, the timestamp and the decimal each take their typed value.
    EXPECT_EQ(a.colonna(q("SELECT IIF(ORARITIRODA = TIME '08:30:00', 'si', 'no') || "
                          "IIF(DATAORAREGISTRAZIONE = TIMESTAMP '2026-12-11 16:28:05', 'si', 'no') || "
                          "IIF(PESOTOTALE = 1.25, 'si', 'no') FROM DATI_SPEDIZ WHERE ID = 502")),
              QStringList{q("sisisi")});
}

// A testate header without the code columns: D is the number of its separators, so its last
// DDT column is not written and no code table is touched.
TEST_F(ImportTest, ATestateHeaderWithoutCodeColumns)
{
    // The last 10 names are dropped. The comment above calls them the code columns.
    const QList<QByteArray> ddt = insieme.nomi[0].mid(0, insieme.nomi[0].size() - 10);
    // With n names the header has n - 1 separators. D is then n - 1, and only fields 0 to n - 2
    // are written.
    insieme.intestazione[0] = ddt.join(';');
    QList<QByteArray> campi(ddt.size());
    campi[0] = "101";
    campi[2] = "10/12/2026";
    // DATAORACREAZIONE sits at n - 2, inside D, and is written.
    campi[ddt.size() - 2] = "11/12/2026 08:00:00";
    // Field n - 1 lies past D, so "P1" is neither stored in NOTE nor read as a payment code.
    campi.last() = "P1";  // NOTE, where the payment code would be
    insieme.righe[0] = {campi.join(';')};
    ASSERT_EQ(importa(), TEsito::Completata) << memo.join(u'\n').toStdString();
    EXPECT_EQ(a.colonna(q("SELECT COALESCE(NOTE, '<NULL>') || '|' || DATAORACREAZIONE FROM DDT")),
              QStringList{q("<NULL>|2026-12-11 08:00:00.0000")});
    // No payment code was read, so PAGAMENT stays empty.
    EXPECT_EQ(righeIn("PAGAMENT"), 0);
}

// A line whose article is neither in the set nor in the company (an uncoded article: a sample,
// a service) is written as it stands; the summary and the journal say how many such lines came.
TEST_F(ImportTest, LinesOfUncodedArticlesAreImportedAndCounted)
{
    // The company holds ART2 with a NULL extension.
    preesistenti({q("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE) VALUES (70, 'ART2', NULL)")});
    // ART2 with an empty extension matches the company's NULL one, so this line's article is
    // found.
    insieme.righe[1][0].replace(";ART1;040;", ";ART2;;");  // the company's article
    insieme.righe[1][1].replace(";ART1;040;", ";BDD6DX99NE99;042;");
    insieme.aggiungi(TRuoloFileSet::Righe, {{"CODICEDOCUMENTO", "101"}, {"NRIGA", "3"}, {"CODICEARTICOLO", "BDD6DX99NE99"},
                                            {"ESTENSIONECODICE", "042"}, {"DESCRIZIONE", "Capo campionario"}});
    insieme.aggiungi(TRuoloFileSet::Righe, {{"CODICEDOCUMENTO", "101"}, {"NRIGA", "4"}, {"DESCRIZIONE", "Trasporto"}});
    insieme.aggiungi(TRuoloFileSet::Righe, {{"CODICEDOCUMENTO", "101"}, {"NRIGA", "5"}, {"CODICEARTICOLO", "ART1"},
                                            {"ESTENSIONECODICE", "040"}});  // the set's article

    ASSERT_EQ(importa(), TEsito::Completata) << memo.join(u'\n').toStdString();
    EXPECT_EQ(contatori.Righe, 5);
    EXPECT_EQ(contatori.RigheArticoloAssente, 2);
    EXPECT_EQ(a.colonna(q("SELECT NRIGA || '|' || CODICEARTICOLO || '|' || ESTENSIONECODICE || '|' || COALESCE(DESCRIZIONE, '') "
                          "FROM RIGHEDDT WHERE CODICEARTICOLO = 'BDD6DX99NE99' ORDER BY NRIGA")),
              (QStringList{q("2|BDD6DX99NE99|042|"), q("3|BDD6DX99NE99|042|Capo campionario")}));
    // No ANAMAG row is created for the uncoded article.
    EXPECT_EQ(a.colonna(q("SELECT COUNT(*) FROM ANAMAG WHERE CODICE = 'BDD6DX99NE99'")), QStringList{q("0")});
    const QString totale = q("Totale record righe con articolo non in anagrafica di magazzino: 2");
    EXPECT_TRUE(memo.contains(totale)) << memo.join(u'\n').toStdString();
    // The journal row of this run holds the same total line as the summary.
    EXPECT_EQ(a.colonna(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO WHERE TIPO = 'importa' AND ESITO = 'riuscito' "
                          "AND MESSAGGIO CONTAINING '%1'").arg(totale)),
              QStringList{q("1")});
}

// Keys are compared with the company's rows as the writing stores them: a document number or an
// article code holding ";" (written "^^^^") or a line break (written "||||").
TEST_F(ImportTest, KeysHoldingSeparatorsAndLineBreaksAreComparedDecoded)
{
    // Each set gets its own folder, kept in the vector until the test ends.
    std::vector<std::unique_ptr<TestFolder>> cartelle;
    // Builds a set with one document and one line naming "AR^^^^T". The article listing is
    // included only when `articoli` is set. The other files have no records.
    auto set = [&](const char *id, const char *numero, bool articoli) {
        TInsieme s(a.database());
        TValori t = testata(id);
        t["NDOCUMENTO"] = numero;
        s.aggiungi(TRuoloFileSet::Testate, t);
        TValori r = riga(id, "1");
        r["CODICEARTICOLO"] = "AR^^^^T";
        s.aggiungi(TRuoloFileSet::Righe, r);
        if (articoli) {
            TValori m = articolo();
            m["CODICE"] = "AR^^^^T";
            s.aggiungi(TRuoloFileSet::AnaMag, m);
        }
        cartelle.push_back(std::make_unique<TestFolder>());
        return s.scrivi(cartelle.back()->path());
    };
    // "N^^^^1||||b" is stored as "N;1", CR LF, "b".
    ASSERT_EQ(importa(set("101", "N^^^^1||||b", true)), TEsito::Completata) << memo.join(u'\n').toStdString();
    EXPECT_EQ(a.colonna(q("SELECT IIF(NDOCUMENTO = 'N;1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b', 'si', 'no') FROM DDT")),
              QStringList{q("si")});
    // The article is stored with its code decoded: "AR;T".
    EXPECT_EQ(a.colonna(q("SELECT ID || '|' || CODICE FROM ANAMAG")), QStringList{q("7|AR;T")});

    // The same document under another ID is the company's already.
    EXPECT_EQ(importa(set("102", "N^^^^1||||b", false)), TEsito::Interrotta);
    EXPECT_EQ(memoSenzaAzzera().value(1), q("Record 2: Documento duplicato")) << memo.join(u'\n').toStdString();
    // The stopped run added no document.
    EXPECT_EQ(a.colonna(q("SELECT COUNT(*) FROM DDT")), QStringList{q("1")});

    // The article of the company, listed again by the set under its ID, is the same article.
    ASSERT_EQ(importa(set("103", "N103", true)), TEsito::Completata) << memo.join(u'\n').toStdString();
    // And a line naming it without the set's listing names an article the company has.
    ASSERT_EQ(importa(set("104", "N104", false)), TEsito::Completata) << memo.join(u'\n').toStdString();
    // The line names "AR^^^^T" without the listing. It is found in the company, so no line is
    // counted as missing its article.
    EXPECT_EQ(contatori.RigheArticoloAssente, 0);
    EXPECT_EQ(a.colonna(q("SELECT COUNT(*) FROM DDT")), QStringList{q("3")});
}

// The customers the company held whose row the set changed are counted once each; those the
// set leaves as they were and those it brings are not.
TEST_F(ImportTest, ExistingCustomersChangedAreCounted)
{
    // C1 will change (both RAGSOC and CITTA). C2 is held with the same RAGSOC the set gives and a
    // NULL BLOCCATO.
    preesistenti({q("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C1', 'Vecchia', 'Roma')"),
                  q("INSERT INTO CLIENTI (CODICE, RAGSOC, BLOCCATO) VALUES ('C2', 'Negozio', NULL)")});
    // C2's row ends up as it was, so it is not counted.
    insieme.aggiungi(TRuoloFileSet::Clienti, {{"CODICE", "C2"}, {"RAGSOC", "Negozio"}});
    // C3 is new and listed twice. The later record wins, and new customers are never counted as
    // changed.
    insieme.aggiungi(TRuoloFileSet::Clienti, {{"CODICE", "C3"}, {"RAGSOC", "Nuovo"}});
    insieme.aggiungi(TRuoloFileSet::Clienti, {{"CODICE", "C3"}, {"RAGSOC", "Nuovo, corretto"}});
    // C1 is listed a second time, after the fixture's record. It is counted once, and the later
    // record's values stand.
    insieme.aggiungi(TRuoloFileSet::Clienti, {{"CODICE", "C1"}, {"RAGSOC", "Boutique l'Eleganza"}, {"CITTA", "Como"}});

    ASSERT_EQ(importa(), TEsito::Completata) << memo.join(u'\n').toStdString();
    // All five clienti records are written, repeats included.
    EXPECT_EQ(contatori.Clienti, 5);
    // Only C1 counts as changed: C2 ends as it was and C3 was not held.
    EXPECT_EQ(contatori.ClientiModificati, 1);
    EXPECT_EQ(memo.last(), q("Totale clienti già presenti modificati: 1"));
    // C1 carries the second record's Como, and C3 the later "Nuovo, corretto".
    EXPECT_EQ(a.colonna(q("SELECT CODICE || '|' || RAGSOC || '|' || COALESCE(CITTA, '') FROM CLIENTI ORDER BY CODICE")),
              (QStringList{q("C1|Boutique l'Eleganza|Como"), q("C2|Negozio|"), q("C3|Nuovo, corretto|")}));
}

} // namespace
