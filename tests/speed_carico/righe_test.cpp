// The line builders of a goods receipt on a small warehouse: how each serial standard splits a
// serial, the articles created from the classifications (link flags, CODICE2, CODICE3 shared by
// the extensions of a code, the customisation warning, RANDOMCODE kept after a rollback), the
// article linker, and the lines as the inserter writes them.
#include "db/database.h"
#include "support/interazionescriptata.h"
#include "session/tabxform.h"
#include "speed/carico/ddttestorapido.h"
#include "speed/carico/servizidocumenti.h"
#include "support/magazzino.h"
#include "support/testo.h"

#include <gtest/gtest.h>
#include <memory>

using testsupport::AmbienteSpediz;

namespace {

class RigheTest : public ::testing::Test {
protected:
    // Runs before every test body, since members are built first; each test therefore starts from
    // the same freshly prepared warehouse in `a`.
    RigheTest() { testsupport::PreparaMagazzino(a); }

    // The services and a recogniser made as a load makes them, after the parameters are set.
    TDDT_RiconosciBarcode &riconoscitore()
    {
        // Values written with a.parametro only take effect once the session rereads them, so a
        // test must set every parameter before calling riconoscitore; each call also replaces
        // `servizi` with a new services object.
        a.sessione->RileggiParametri();  // as a load starts
        servizi = std::make_unique<TDataModuleDocF>(nullptr, a.sessione.get(), utente);
        // The same services object is passed as both constructor arguments of the recogniser.
        return *new TDDT_RiconosciBarcode(servizi.get(), servizi.get());
    }
    // Returns one string per ANAMAG row with that code and extension, laid out as
    // CODICE2|CODICE3|DESCRIZIONE1|the four classification codes joined, so callers split on '|'
    // and read fields 0 to 3; an empty list means no such article.
    QStringList articolo(const QString &codice, const QString &estensione)
    {
        return a.colonna(QStringLiteral("SELECT CODICE2 || '|' || CODICE3 || '|' || DESCRIZIONE1 || '|' || "
                                        "CLASSIFICAZIONE1 || CLASSIFICAZIONE2 || CLASSIFICAZIONE3 || "
                                        "CLASSIFICAZIONE4 FROM ANAMAG WHERE CODICE='%1' AND ESTENSIONE='%2'")
                             .arg(codice, estensione));
    }

    AmbienteSpediz a{testsupport::Schema::Company};
    // Records the texts shown to the user during a load; tests read them back with Testi() and
    // clear them with Azzera().
    TInterazioneScriptata utente;
    std::unique_ptr<TDataModuleDocF> servizi;
};

// Each case sets CompSeriali and then expects either the code and extension at that standard's
// positions, or a refusal naming the barcode.
TEST_F(RigheTest, EachSerialStandardSplitsCodeAndExtensionAtItsPositions)
{
    const struct Caso {
        const char *compSeriali;
        const char *barcode;
        const char *codice;      // nullptr: the serial cannot be split
        const char *estensione;
    } casi[] = {
        {"Standard2", "123456789ABC", "123456789", "ABC"},
        {"Standard2", "123456789", nullptr, nullptr},  // code taken, extension not (not longer than 11)
        {"Standard2", "12345678", nullptr, nullptr},
        {"Standard3", "ABCDEFGHIJKL-XYZ", "ABCDEFGHIJKL", "XYZ"},  // position 13 belongs to neither
        {"Standard4", "ABCDEFGHIJKL_XYZ", "ABCDEFGHIJKL", "XYZ"},
        {"Standard3", "ABCDEFGHIJKL-XY", nullptr, nullptr},
        {"Standard5", "ABCDEFGHIJKLMNOPXYZ", "ABCDEFGHIJKLMNOP", "XYZ"},
        {"Standard5", "ABCDEFGHIJKLMNOPXY", nullptr, nullptr},
        // Standard 0 (any other value, lower case included): 3 + 4 characters of the level-1 and
        // level-2 DESCRIZIONE1, then positions 5-12.
        {"standard2", "ABCDGGGGIIII-M01", "ABCFGHIGGGGIIII", "M01"},
        {"", "ABCDGGGGIIII-M01", "ABCFGHIGGGGIIII", "M01"},
        {"", "ABCDGGGGIIII-M0", nullptr, nullptr},
    };
    for (const Caso &c : casi) {
        // Labels every failure with the standard and the barcode, since all cases share one test.
        SCOPED_TRACE(std::string(c.compSeriali) + " " + c.barcode);
        a.parametro(QStringLiteral("CompSeriali"), q(c.compSeriali));
        if (c.codice)  // present already, so that only the split is at stake
            a.esegui(QStringLiteral("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE) VALUES (GEN_ID(IDANAMAGCOUNTER,1), "
                                    "'%1', '%2')")
                         .arg(q(c.codice), q(c.estensione)));
        // Built after the parameter is written, so the recogniser splits with this case's
        // standard.
        TDDT_RiconosciBarcode &r = riconoscitore();
        if (c.codice) {
            r.Riconosci(q(c.barcode));
            EXPECT_EQ(r.CodiceArticolo, q(c.codice));
            EXPECT_EQ(r.Estensione, q(c.estensione));
        } else {
            try {
                r.Riconosci(q(c.barcode));
                // Reached only if the unsplittable serial was accepted.
                ADD_FAILURE() << "split";
            } catch (const EDDT_Avviso &e) {
                EXPECT_EQ(e.Messaggio(), QStringLiteral("Barcode \"%1\" non riconosciuto").arg(q(c.barcode)));
            }
        }
        // A refusal arrives only as the exception, never as a text shown to the user.
        EXPECT_TRUE(utente.Testi().isEmpty());
        // Rolls back the case's work before the next case sets its own standard.
        a.sessione->IBTransaction1.rollback();
    }
}

TEST_F(RigheTest, NewArticlesAreCreatedFromTheClassificationsAndShareCodice3AcrossExtensions)
{
    // With the level-2 and level-3 links on, each classification is looked up under the one above
    // it.
    a.parametro(QStringLiteral("CollegaClass2"), q("1"));
    a.parametro(QStringLiteral("CollegaClass3"), q("1"));
    TDDT_RiconosciBarcode &r = riconoscitore();
    r.Riconosci(q("ABCDGGGGIIII-M01"));
    // A second scan of the same serial must reuse the article created by the first, so only one
    // row exists for M01.
    r.Riconosci(q("ABCDGGGGIIII-M01"));  // the second piece finds the article of the first
    // Same code with another extension: a new article, but one that has to reuse the CODICE3
    // already given to M01.
    r.Riconosci(q("ABCDGGGGIIII-M02"));
    a.sessione->IBTransaction1.commit();

    const QStringList m01 = articolo(q("ABCFGHIGGGGIIII"), q("M01"));
    const QStringList m02 = articolo(q("ABCFGHIGGGGIIII"), q("M02"));
    ASSERT_EQ(m01.size(), 1);
    ASSERT_EQ(m02.size(), 1);
    const QStringList campi = m01[0].split(u'|');
    EXPECT_EQ(campi[0], q("FGHIGGGGIIII"));  // CODICE2: 4 characters of level 2, then positions 5-12
    // CODICE3 is a generated code 5 characters long.
    EXPECT_EQ(campi[1].size(), 5);
    EXPECT_EQ(campi[2], q("Giacca Blu"));
    EXPECT_EQ(campi[3], q("ABCDGGGGIIII"));
    EXPECT_EQ(m02[0].split(u'|')[1], campi[1]);
    // RANDOMCODE holds exactly that one code, so the M02 extension drew no second one.
    EXPECT_EQ(a.colonna(q("SELECT CODICE FROM RANDOMCODE")), QStringList{campi[1]});
    // Two articles created today: M01 once despite two scans, plus M02.
    EXPECT_EQ(a.colonna(q("SELECT COUNT(*) FROM ANAMAG WHERE CODICE='ABCFGHIGGGGIIII' AND DATACREAZIONE=CURRENT_DATE")),
              QStringList{q("2")});
}

TEST_F(RigheTest, LinkFlagsLookEachLevelUpUnderTheLevelAbove)
{
    // Standard3 here; the first 12 characters carry the four level keys, two for level 1, two for
    // level 2, then four and four.
    a.parametro(QStringLiteral("CompSeriali"), q("Standard3"));
    // Level 2 "EF" hangs under XY, not under AB: found only while the link is off.
    a.parametro(QStringLiteral("CollegaClass1"), q("1"));
    try {
        // With only the level-1 link on, "EF" is looked up under level 1 "AB" and not found, so
        // the load refuses the serial.
        riconoscitore().Riconosci(q("ABEFGGGGIIII-001"));
        ADD_FAILURE();
    } catch (const ESpediz &e) {
        EXPECT_EQ(e.Messaggio(), q("Non riconosciuta CLASSIFICAZIONE2 per il seriale \"ABEFGGGGIIII-001\""));
    }
    // Undoes the refused attempt before the links are widened.
    a.sessione->IBTransaction1.rollback();

    // Level 3 "GGGG" exists under both level-2 rows: the link picks the one under EF.
    a.parametro(QStringLiteral("CollegaClass2"), q("1"));
    a.parametro(QStringLiteral("CollegaClass3"), q("1"));
    // All three links on: level 3 "GGGG" is resolved under level 2 "EF", which the description
    // "Cappotto Nero" then proves.
    riconoscitore().Riconosci(q("XYEFGGGGIIII-001"));
    a.sessione->IBTransaction1.commit();
    const QStringList creato = articolo(q("XYEFGGGGIIII"), q("001"));
    ASSERT_EQ(creato.size(), 1);
    EXPECT_EQ(creato[0].split(u'|')[2], q("Cappotto Nero"));
    EXPECT_EQ(creato[0].split(u'|')[3], q("XYEFGGGGIIII"));
}

TEST_F(RigheTest, AnArticleThatCannotBeComposedIsRefusedWithItsReason)
{
    const struct Caso {
        const char *compSeriali;
        const char *modello;
        const char *barcode;
        const char *messaggio;
        // True when the load must also warn that the customisation for generating CODICE3 was not
        // found.
        bool avvisoPersonalizzazione;
    } casi[] = {
        {"Standard3", "VEMA2012", "ZZCDGGGGIIII-001", "Non riconosciuta CLASSIFICAZIONE1 per il seriale ", false},
        {"Standard3", "VEMA2012", "ABCDHHHHIIII-001", "Non riconosciuta CLASSIFICAZIONE3 per il seriale ", false},
        {"Standard3", "VEMA2012", "ABCDGGGGJJJJ-001", "Non riconosciuta CLASSIFICAZIONE4 per il seriale ", false},
        // Standard 1 reads the levels by DESCRIZIONE1, and no level-2 key sits at positions 3-4.
        {"Standard2", "VEMA2012", "ABCDEFGHIJKL", "Non riconosciuta CLASSIFICAZIONE1 per il seriale ", false},
        {"Standard3", "", "ABCDGGGGIIII-001", "Impossibile auto-comporre il CODICE3 dal seriale ", true},
        {"Standard3", "BASE", "ABCDGGGGIIII-001", "Impossibile auto-comporre il CODICE3 dal seriale ", true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.barcode);
        a.parametro(QStringLiteral("CompSeriali"), q(c.compSeriali));
        a.parametro(QStringLiteral("ModelloPersonalizzazioni"), q(c.modello));
        // Clears earlier texts so each case checks only the warnings of its own attempt.
        utente.Azzera();
        try {
            riconoscitore().Riconosci(q(c.barcode));
            ADD_FAILURE();
        } catch (const ESpediz &e) {
            // The message is the reason followed by the barcode in double quotes.
            EXPECT_EQ(e.Messaggio(), q(c.messaggio) + QStringLiteral("\"%1\"").arg(q(c.barcode)));
        }
        // Only the cases that cannot compose CODICE3, with an empty or "BASE" model, show the
        // customisation warning; refusals at a classification level show nothing.
        EXPECT_EQ(utente.Testi(TipoInterazione::Avviso),
                  c.avvisoPersonalizzazione ? QStringList{q("Attenzione: personalizzazione GeneraCodice3Random non trovata")}
                                            : QStringList{});
        a.sessione->IBTransaction1.rollback();
    }
    // After every refusal and rollback ANAMAG holds the 3 rows the test expects, so no refused
    // case left an article behind.
    EXPECT_EQ(a.colonna(q("SELECT COUNT(*) FROM ANAMAG")), QStringList{q("3")});
}

TEST_F(RigheTest, Standard1DescribesTheArticleWithTheLevelsSecondDescriptions)
{
    // The "Standard2" value selects the standard the test name calls Standard 1, which reads the
    // levels by DESCRIZIONE1.
    a.parametro(QStringLiteral("CompSeriali"), q("Standard2"));
    a.esegui(q("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2) VALUES (5, 'K', 'KKK', ' Kids')"));
    // Level 2 row 50 has no DESCRIZIONE2, so it adds nothing to the description.
    a.esegui(q("INSERT INTO CLASSIFICAZIONE2 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2, CODICECOLLEGAMENTO) "
               "VALUES (50, 'K2', '01', NULL, 5)"));
    // Row 51 is found by its DESCRIZIONE "K0" at positions 3-4, and its DESCRIZIONE1 "CODE" starts
    // CODICE2.
    a.esegui(q("INSERT INTO CLASSIFICAZIONE2 (CODICE, DESCRIZIONE, DESCRIZIONE1, CODICECOLLEGAMENTO) VALUES (51, 'K0', 'CODE', 5)"));
    a.esegui(q("INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2) VALUES (500, 'x', '123', 'Felpa')"));
    a.esegui(q("INSERT INTO CLASSIFICAZIONE4 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2) VALUES (5000, 'y', '9', 'rossa ')"));
    // Levels: 1-3 KKK, 4-5 01, 6-8 123, 9 9; positions 3-4 "K0" give CODICE2.
    riconoscitore().Riconosci(q("KKK011239S01"));
    a.sessione->IBTransaction1.commit();
    const QStringList creato = articolo(q("KKK011239"), q("S01"));
    ASSERT_EQ(creato.size(), 1);
    // Worked example: " Kids" + NULL + "Felpa" + "rossa " gives "Kids Felpa rossa", with the
    // missing level skipped and the outer spaces dropped.
    EXPECT_EQ(creato[0].split(u'|')[2], q("Kids Felpa rossa"));
    // CODICE2 is "CODE" followed by the serial from position 5, "11239S01".
    EXPECT_EQ(creato[0].split(u'|')[0], q("CODE11239S01"));
}

TEST_F(RigheTest, RandomCodesStayRegisteredWhenTheLoadIsRolledBackAndAreNeverHandedOutTwice)
{
    // AAAAA is already registered, so the first draw collides and the generator must draw again.
    a.esegui(q("INSERT INTO RANDOMCODE (ID, CODICE) VALUES (GEN_ID(IDRANDOMCODE,1), 'AAAAA')"));
    a.parametro(QStringLiteral("CompSeriali"), q("Standard3"));
    TDDT_RiconosciBarcode &r = riconoscitore();
    QStringList sorteggi{q("AAAAA"), q("BBBBB")};
    // The draw is replaced by a fixed sequence, AAAAA then BBBBB; its integer argument is ignored.
    servizi->DataModuleMagF()->Sorteggio = [&](int) { return sorteggi.takeFirst(); };
    r.Riconosci(q("ABCDGGGGIIII-001"));
    // Rolls back the load that created the article.
    a.sessione->IBTransaction1.rollback();

    // The article is gone, but RANDOMCODE still holds BBBBB next to AAAAA, so that code cannot be
    // handed out again.
    EXPECT_EQ(a.colonna(q("SELECT COUNT(*) FROM ANAMAG WHERE CODICE='ABCDGGGGIIII'")), QStringList{q("0")});
    EXPECT_EQ(a.colonna(q("SELECT CODICE FROM RANDOMCODE ORDER BY CODICE")), (QStringList{q("AAAAA"), q("BBBBB")}));
}

TEST_F(RigheTest, TheLinkerReadsTheArticleAndRefusesMissingOrBlockedOnes)
{
    a.sessione->RileggiParametri();
    servizi = std::make_unique<TDataModuleDocF>(nullptr, a.sessione.get(), utente);
    TDDT_AgganciaArticolo aggancia(nullptr, servizi.get());
    // Aggancia returns true when the code and extension name an article and fills Articolo with
    // its description, unit, VAT code and net purchase price.
    ASSERT_TRUE(aggancia.Aggancia(q("ABCDEFGHIJKL"), q("S01")));
    EXPECT_EQ(aggancia.Articolo.Descrizione1, q("L'ARTICOLO"));
    EXPECT_EQ(aggancia.Articolo.Udm, q("PZ"));
    EXPECT_EQ(aggancia.Articolo.CodIva, 22);
    EXPECT_DOUBLE_EQ(aggancia.Articolo.PrezzoAcquistoNetto, 12.5);
    // A second lookup of the same article gives the same data.
    EXPECT_TRUE(aggancia.Aggancia(q("ABCDEFGHIJKL"), q("S01")));  // again, from what it learnt
    EXPECT_DOUBLE_EQ(aggancia.Articolo.PrezzoAcquistoNetto, 12.5);
    // An unknown extension returns false and leaves Articolo empty, not holding the previous
    // article.
    EXPECT_FALSE(aggancia.Aggancia(q("ABCDEFGHIJKL"), q("S09")));
    EXPECT_TRUE(aggancia.Articolo.Descrizione1.isEmpty());
    // A blocked article returns false, but Articolo still shows why through Bloccato.
    EXPECT_FALSE(aggancia.Aggancia(q("BLOCCATO0001"), q("S01")));
    EXPECT_TRUE(aggancia.Articolo.Bloccato);
    // An article without extension is found by an empty one.
    a.esegui(q("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, DESCRIZIONE1) VALUES (9, 'SENZAEST', NULL, 'x')"));
    a.sessione->RileggiParametri();
    // The row's ESTENSIONE is NULL and the lookup passes an empty extension, which must match it.
    EXPECT_TRUE(aggancia.Aggancia(q("SENZAEST"), {}));
}

TEST_F(RigheTest, TheInserterNumbersAfterTheHighestLineAndStoresEmptyValuesAsNull)
{
    servizi = std::make_unique<TDataModuleDocF>(nullptr, a.sessione.get(), utente);
    // Document 8's higher line number must not affect numbering for document 7.
    a.esegui(q("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA) VALUES (7, 4)"));
    a.esegui(q("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA) VALUES (8, 20)"));
    a.sessione->RileggiParametri();
    // The true flag writes receipt lines into RIGHEDDTCAR; UltimaRiga starts at document 7's
    // highest NRIGA, 4.
    TDDT_InserisciRighe righe(nullptr, true, 7, servizi.get());
    EXPECT_EQ(righe.UltimaRiga, 4);

    TDDT_RigaRecord conPrezzo;
    conPrezzo.CodiceArticolo = q("ABCDEFGHIJKL");
    conPrezzo.EstensioneCodice = q("S01");
    conPrezzo.Descrizione = q("L'ARTICOLO D'ORO");
    conPrezzo.Quantita = 2;
    conPrezzo.PrezzoUnitario = 12.5;
    conPrezzo.Sconto1 = 10;
    conPrezzo.Sconto3 = 50;
    conPrezzo.CodIva = 22;
    conPrezzo.Seriale = q("SER1");
    // No carton code is set, so this carton serial is stored as NULL.
    conPrezzo.SerialeCartone = q("ignorato senza cartone");
    righe.InserisciRiga(conPrezzo);
    // A line with only a quantity: the check below expects NULL for its texts, price, amount and
    // VAT code.
    TDDT_RigaRecord vuota;
    vuota.Quantita = 1;
    righe.InserisciRiga(vuota);
    // Lines with and without discounts, one after the other: the amount of each is its own.
    TDDT_RigaRecord senzaSconti;
    senzaSconti.Quantita = 3;
    senzaSconti.PrezzoUnitario = 19.99;
    righe.InserisciRiga(senzaSconti);
    TDDT_RigaRecord conSconto2;
    conSconto2.Quantita = 1;
    conSconto2.PrezzoUnitario = 100;
    conSconto2.Sconto2 = 7.5;
    righe.InserisciRiga(conSconto2);
    EXPECT_EQ(righe.UltimaRiga, 8);
    a.sessione->IBTransaction1.commit();

    EXPECT_EQ(a.colonna(q("SELECT NRIGA || '|' || CODICEARTICOLO || '|' || ESTENSIONECODICE || '|' || DESCRIZIONE "
                          "|| '|' || CAST(QUANTITAINCIFRE AS INTEGER) || '|' || PREZZOUNITARIO || '|' || SCONTO || '|' || "
                          "COALESCE(SCONTO2, 'null') || '|' || SCONTO3 || '|' || IMPORTO || '|' || CODIVA || '|' || "
                          "COALESCE(AGENTE, 'null') || '|' || SERIALE || '|' || COALESCE(SERIALECARTONE, 'null') "
                          "FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=7 AND NRIGA=5")),
              QStringList{q("5|ABCDEFGHIJKL|S01|L\u00b4ARTICOLO D\u00b4ORO|2|12.50000|10.00|null|50.00|"
                            "11.25|22|null|SER1|null")});
    // Zero price: price and amount NULL; empty texts NULL.
    EXPECT_EQ(a.colonna(q("SELECT COALESCE(CODICEARTICOLO, 'null') || COALESCE(DESCRIZIONE, 'null') || "
                          "COALESCE(PREZZOUNITARIO, 'null') || COALESCE(IMPORTO, 'null') || COALESCE(CODIVA, 'null') "
                          "FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=7 AND NRIGA=6")),
              QStringList{q("nullnullnullnullnull")});
    // 3 x 19.99 = 59.97, and 100 x (1 - 7.5/100) = 92.50: a line without discounts right after one
    // with them keeps its own amount.
    EXPECT_EQ(a.colonna(q("SELECT NRIGA || ':' || IMPORTO FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=7 AND NRIGA>6 "
                          "ORDER BY NRIGA")),
              (QStringList{q("7:59.97"), q("8:92.50")}));
}

// The amount of a line is price x quantity x (1 - discount/100) for each discount, in double
// precision, factor after factor, stored to the cent as the database rounds: the same as the
// database gives for that expression, however close the value comes to half a cent. The total the
// inserter tells for a document (one per price and quantity here) is the database's SUM of those amounts, or
// nothing.
TEST_F(RigheTest, TheInserterStoresTheAmountTheDatabaseComputesForTheLine)
{
    servizi = std::make_unique<TDataModuleDocF>(nullptr, a.sessione.get(), utente);
    a.sessione->RileggiParametri();
    std::vector<std::unique_ptr<TDDT_InserisciRighe>> documenti;
    // Reference lines in document 99 let the database compute each amount from the same inputs, so
    // the inserter's stored amounts can be compared with it.
    db::Statement riferimento(
        a.sessione->IBTransaction1,
        q("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, IMPORTO) VALUES (99, :NRIGA, "
          "CAST(:P AS DOUBLE PRECISION)*CAST(:Q AS DOUBLE PRECISION)*(1-COALESCE(CAST(:S1 AS DOUBLE PRECISION),0)/100)"
          "*(1-COALESCE(CAST(:S2 AS DOUBLE PRECISION),0)/100)*(1-COALESCE(CAST(:S3 AS DOUBLE PRECISION),0)/100))"));
    // 14 prices by 8 quantities make 112 documents, 100 to 211, with one line for each of the 7
    // discount sets: 784 lines in all.
    const double prezzi[] = {0.005, 0.015, 0.125, 1.005, 1.015, 2.675, 12.5, 19.99, 33.335, 99.995, 1234.565,
                             0.1 + 0.2, 1e9 + 0.005, 7.0 / 3.0};
    const double quantita[] = {1, 2, 3, 0.5, 1.5, 7, 0.333, 12};
    const double sconti[][3] = {{0, 0, 0}, {10, 0, 0}, {0, 7.5, 0}, {0, 0, 50}, {33.33, 12.345, 0}, {10, 10, 10}, {100, 0, 0}};
    int n = 0;
    for (const double prezzo : prezzi)
        for (const double q : quantita) {
            documenti.push_back(std::make_unique<TDDT_InserisciRighe>(nullptr, true, 100 + qint64(documenti.size()),
                                                                     servizi.get()));
            TDDT_InserisciRighe &righe = *documenti.back();
            for (const auto &s : sconti) {
                TDDT_RigaRecord riga;
                riga.PrezzoUnitario = prezzo;
                riga.Quantita = q;
                riga.Sconto1 = s[0];
                riga.Sconto2 = s[1];
                riga.Sconto3 = s[2];
                righe.InserisciRiga(riga);
                // Zero is bound as NULL, as the inserter stores it; COALESCE then turns a NULL
                // discount into a factor of 1, and a NULL price or quantity gives a NULL amount.
                const auto valore = [](double v) { return v == 0 ? db::Value{} : db::Value(v); };
                // n numbers the reference lines in the same order as the inserted ones, so both
                // lists can be compared row by row later.
                riferimento.bind("NRIGA", db::Value(std::int64_t(++n)));
                riferimento.bind("P", valore(prezzo));
                riferimento.bind("Q", valore(q));
                riferimento.bind("S1", valore(s[0]));
                riferimento.bind("S2", valore(s[1]));
                riferimento.bind("S3", valore(s[2]));
                riferimento.execute();
            }
        }
    // Documents without amounts, with one amount of nought, and with lines written before.
    for (const double prezzo : {0.0, 1.0, 2.5}) {
        TDDT_RigaRecord riga;
        riga.Quantita = 1;
        if (prezzo == 2.5) {  // a line written by another inserter first
            riga.PrezzoUnitario = 1;
            TDDT_InserisciRighe(nullptr, true, 100 + qint64(documenti.size()), servizi.get()).InserisciRiga(riga);
        }
        documenti.push_back(std::make_unique<TDDT_InserisciRighe>(nullptr, true, 100 + qint64(documenti.size()),
                                                                 servizi.get()));
        riga.PrezzoUnitario = prezzo;
        // Price 1 with a 100 % discount gives an amount of 0, not NULL; price 0 gives no amount at
        // all.
        riga.Sconto1 = prezzo == 1.0 ? 100 : 0;
        documenti.back()->InserisciRiga(riga);
    }
    a.sessione->IBTransaction1.commit();
    int certi = 0;
    for (size_t d = 0; d < documenti.size(); ++d) {
        // An empty result means the inserter does not vouch for a total, and that document is
        // skipped.
        const auto totale = documenti[d]->TotaleImporti();
        if (!totale)
            continue;
        ++certi;
        // A new transaction, opened after the commit, reads the written lines.
        db::Transaction t(a.sessione->IBDatabase1);
        db::Statement somma(t, q("SELECT SUM(IMPORTO) FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=:D"));
        somma.bind("D", db::Value(std::int64_t(100 + d)));
        ASSERT_TRUE(somma.next());
        EXPECT_EQ(somma.value(0), *totale) << "documento " << 100 + d;
    }
    EXPECT_GE(certi, 40);  // most of them: an amount next to half a cent is rare
    EXPECT_FALSE(documenti.back()->TotaleImporti());  // lines written before: the database's sum
    // Reads only documents 100 to 211, the grid, in the order the lines were written, leaving out
    // the three extra documents.
    const QStringList scritti = a.colonna(q("SELECT COALESCE(IMPORTO, 'null') FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO "
                                            "BETWEEN 100 AND %1 ORDER BY CODICEDOCUMENTO, NRIGA")
                                              .arg(99 + std::size(prezzi) * std::size(quantita)));
    // One written line for each reference line, 784.
    EXPECT_EQ(scritti.size(), n);
    EXPECT_EQ(scritti, a.colonna(q("SELECT COALESCE(IMPORTO, 'null') FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=99 "
                                   "ORDER BY NRIGA")));
    EXPECT_TRUE(scritti.contains(q("0.00")));  // a discount of 100 %: an amount of nought, not NULL
}

TEST_F(RigheTest, TheInserterWritesOutgoingLinesAndReportsAFailedInsert)
{
    servizi = std::make_unique<TDataModuleDocF>(nullptr, a.sessione.get(), utente);
    // The false flag writes outgoing lines into RIGHEDDT for document 3, which starts with no
    // lines.
    TDDT_InserisciRighe righe(nullptr, false, 3, servizi.get());
    TDDT_RigaRecord riga;
    riga.CodiceArticolo = q("A");
    riga.CodiceCartone = q("C1");
    // With a carton code set, the carton serial is stored, unlike on the receipt line above.
    riga.SerialeCartone = q("SC1");
    righe.InserisciRiga(riga);
    a.esegui(q("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA) VALUES (3, 2)"));  // another workstation takes line 2
    try {
        righe.InserisciRiga(riga);
        ADD_FAILURE();
    } catch (const ESpediz &e) {
        // The second insert also takes NRIGA 2 and fails on the row written meanwhile; the failure
        // surfaces as ESpediz with the database's reason after a carriage return.
        EXPECT_TRUE(e.Messaggio().startsWith(q("Inserimento riga fallito:\r"))) << e.Messaggio().toStdString();
    }
    // A failed insert does not advance the line counter.
    EXPECT_EQ(righe.UltimaRiga, 1);
    a.sessione->IBTransaction1.commit();
    EXPECT_EQ(a.colonna(q("SELECT NRIGA || CODICECARTONE || SERIALECARTONE FROM RIGHEDDT WHERE CODICEDOCUMENTO=3 AND "
                          "CODICEARTICOLO='A'")),
              QStringList{q("1C1SC1")});
}

} // namespace
