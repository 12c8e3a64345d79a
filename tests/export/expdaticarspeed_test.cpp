// The article data export on the demo company: the checks and their order, the file, the
// separators inside values, the temporary file of a failed export.
#include "base/interruzione.h"
#include "export/expdaticarspeed.h"
#include "support/interazionescriptata.h"
#include "support/ambiente.h"
#include "support/avanzamentoregistrato.h"

#include <QDir>
#include <QFile>
#include <functional>

using testsupport::AmbienteSpediz;
using testsupport::AvanzamentoRegistrato;
using testsupport::TestFolder;
using Esito = TExpDatiCarSpeed::TEsito;

namespace {

// EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value; if the file does not open, an empty array comes back and the caller's
// comparison fails as well.
QByteArray contenuto(const QString &percorso)
{
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << percorso.toStdString();
    return f.readAll();
}

class ExpDatiCarTest : public ::testing::Test {
protected:
    // Order 900 of line OF, 05/12/2026, number "T1": three serialised pieces, one of an article
    // with no extension, one of an article missing from ANAMAG. Order 901 shares its line, date
    // and number.
    void SetUp() override
    {
        // All setup rows go in one transaction, committed at the end, so the export sees them
        // together.
        db::Transaction t(a.database());
        auto articolo = [&](int id, const char *codice, const char *estensione, const QString &descrizione,
                            const char *ean, const char *classe) {
            db::Statement(t, QStringLiteral("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, DESCRIZIONE1, "
                                            "CLASSIFICAZIONE1) VALUES (:ID, :C, :E, :EAN, :D, :CL)"))
                .bind("ID", db::Value(std::int64_t(id)))
                .bind("C", codice)
                .bind("E", estensione ? db::Value(QByteArray(estensione)) : db::Value())
                .bind("EAN", ean)
                .bind("D", descrizione)
                .bind("CL", classe)
                .execute();
        };
        // Each ";", CR and LF becomes a space in the file: "Foulard; seta\r\nstampato" is written
        // as "Foulard  seta  stampato", with two spaces at each spot.
        articolo(9001, "ZZAB0001", nullptr, QStringLiteral("Foulard; seta\r\nstampato"), "800000000001", "BD");
        articolo(9002, "ZZAB0002", "040", QStringLiteral("Maglia più calda"), "800000000002", "BU");
        db::Statement(t, QStringLiteral("INSERT INTO LISTINI (ID, TIPOPREZZO, CODICEARTICOLO, ESTENSIONE, PREZZO, SCONTO1) "
                                        "VALUES (9001, 3, 'ZZAB0001', NULL, 12.5, NULL)")).execute();
        // Price 1372 with a 10 per cent discount gives 1372 × 0.9 = 1234.8, written as "1234,8"
        // with a decimal comma.
        db::Statement(t, QStringLiteral("INSERT INTO LISTINI (ID, TIPOPREZZO, CODICEARTICOLO, ESTENSIONE, PREZZO, SCONTO1) "
                                        "VALUES (9002, 3, 'ZZAB0002', '040', 1372, 10)")).execute();
        // The price of the piece without extension is the one of extension "0", which the
        // price search prefers to the one of every extension.
        db::Statement(t, QStringLiteral("INSERT INTO LISTINI (ID, TIPOPREZZO, CODICEARTICOLO, ESTENSIONE, PREZZO, SCONTO1) "
                                        "VALUES (9003, 3, 'ZZAB0001', '0', 11, NULL)")).execute();
        db::Statement(t, QStringLiteral("INSERT INTO ORDF (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (900, 'OF', '2026-12-05', 'T1')")).execute();
        // Same line, date and number as 900 but a higher ID; the expected file has no ZZ-9999, so
        // only order 900 is exported.
        db::Statement(t, QStringLiteral("INSERT INTO ORDF (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (901, 'OF', '2026-12-05', 'T1')")).execute();
        // The second row's article is not in ANAMAG and the third has a NULL extension; the
        // serials sort as ZZ-0001, ZZ-0002, ZZ-0003, the order of the file's rows.
        const char *righe[] = {
            "(900, 1, 'ZZAB0002', '040', 'ZZ-0002')",
            "(900, 2, 'ZZXX9999', '044', 'ZZ-0003')",
            "(900, 3, 'ZZAB0001', NULL, 'ZZ-0001')",
            "(901, 1, 'ZZAB0002', '040', 'ZZ-9999')",
        };
        for (const char *r : righe)
            db::Statement(t, QStringLiteral("INSERT INTO RIGHEORDF (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, "
                                            "ESTENSIONECODICE, SERIALE) VALUES ") + QLatin1String(r)).execute();
        t.commit();
    }

    // The valid order choice; tests take a copy and change only the fields they probe.
    TSceltaExpDatiCar ordine() const
    {
        TSceltaExpDatiCar s;
        s.nomeFile = QStringLiteral("2026_12_11_16_35");
        s.tipo = TSceltaExpDatiCar::Ordine;
        s.linea = QStringLiteral("OF");
        // Written as dd/MM/yyyy and must match the order dated 2026-12-05.
        s.dataDocumento = QStringLiteral("05/12/2026");
        s.numeroDocumento = QStringLiteral("T1");
        // Price type 3 matches the LISTINI rows of the setup.
        s.tipoPrezzo = QStringLiteral("3");
        return s;
    }

    // A new exporter per call; its corrected pieces are copied into corretti before it goes out of
    // scope.
    Esito esegui(const TSceltaExpDatiCar &scelta)
    {
        TExpDatiCarSpeed exp(a.radice.get(), a.dataModule.get(), utente, avanzamento);
        const Esito e = exp.Esegui(scelta);
        corretti = exp.PezziCorretti();
        return e;
    }

    AmbienteSpediz a;
    TInterazioneScriptata utente;
    // Records the progress captions and the bar values, and can run a hook on each bar value.
    AvanzamentoRegistrato avanzamento;
    TestFolder cartella;
    QList<TPezzoCorretto> corretti;
};

TEST_F(ExpDatiCarTest, OrderFileWithDeclaredValue)
{
    // The answer ends in ".txt"; the export replaces the extension, and no ".txt" file is ever
    // created.
    utente.RispondiPercorso(cartella.file(QStringLiteral("arrivi.txt")));
    ASSERT_EQ(esegui(ordine()), Esito::Esportata);

    // The save dialog proposes the export name with ".csv", showing CSV files; the file gets ".csv" too.
    ASSERT_EQ(utente.Voci().size(), 2);
    EXPECT_EQ(utente.Voci()[0].tipo, TipoInterazione::SalvaFile);
    EXPECT_EQ(utente.Voci()[0].titolo, QStringLiteral("Salvataggio file export"));
    EXPECT_EQ(utente.Voci()[0].testo, QStringLiteral("2026_12_11_16_35.csv\nFile CSV (*.csv)"));
    EXPECT_EQ(utente.Voci()[1].tipo, TipoInterazione::Informazione);
    // The summary gives the written path in native separators and lists each piece whose text had
    // a separator replaced: here one, serial ZZ-0001 in its description.
    EXPECT_EQ(utente.Voci()[1].testo, QStringLiteral("Esportazione completata\n") + QDir::toNativeSeparators(cartella.file(QStringLiteral("arrivi.csv"))) + QStringLiteral("\n\n"
                                                     "Caratteri \";\" o a capo sostituiti con uno spazio in 1 pezzi:\n"
                                                     "ZZ-0001 (Descrizione)"));
    EXPECT_FALSE(QFile::exists(cartella.file(QStringLiteral("arrivi.txt"))));

    // Ordered by serial; order 901 (same line, date and number, created later) is not used; the
    // piece without extension is matched to its article and priced with extension "0"; the
    // article missing from ANAMAG leaves its columns empty; Windows-1252, CR LF, no BOM.
    const QByteArray atteso =
        "NomeFile;Depositante;Stagione;Product code;Taglia;Descrizione;Barcode Speed;Codice EAN;Valore dep.;Tipo merce;\r\n"
        "2026_12_11_16_35;ZZ;AB;ZZAB0001;;Foulard  seta  stampato;ZZ-0001;800000000001;11;Abbigliamento donna;\r\n"
        "2026_12_11_16_35;ZZ;AB;ZZAB0002;040;Maglia pi\xF9 calda;ZZ-0002;800000000002;1234,8;Abbigliamento uomo;\r\n"
        "2026_12_11_16_35;ZZ;XX;ZZXX9999;044;;ZZ-0003;;;;\r\n";
    EXPECT_EQ(contenuto(cartella.file(QStringLiteral("arrivi.csv"))), atteso);
    EXPECT_EQ(avanzamento.didascalie, QStringList{QStringLiteral("Esportazione in corso")});
    // One bar value per piece, as a rounded percentage of three: 1/3 gives 33, 2/3 gives 67, 3/3
    // gives 100.
    EXPECT_EQ(avanzamento.barra, (QList<int>{33, 67, 100}));
    ASSERT_EQ(corretti.size(), 1);
}

TEST_F(ExpDatiCarTest, ChecksStopInOrderBeforeAnythingIsWritten)
{
    // Order 2 of the demo has no serials, order 3 a line without serial and one without article.
    a.esegui(QStringLiteral("INSERT INTO ORDF (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (902, 'OF', '2026-12-06', 'T2')"));
    // Order 902's only line has a description and no article.
    a.esegui(QStringLiteral("INSERT INTO RIGHEORDF (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (902, 1, 'Trasporto')"));
    struct Caso {
        const char *nome;
        std::function<void(TSceltaExpDatiCar &)> cambia;
        const char *messaggio;
    };
    // Several cases clear two fields to show which check comes first: with both the name and the
    // line empty, only the name message appears.
    const Caso casi[] = {
        {"no name", [](auto &s) { s.nomeFile.clear(); s.linea.clear(); }, "E' necessario specificare il nome file"},
        {"no line", [](auto &s) { s.linea.clear(); s.numeroDocumento.clear(); }, "E' necessario specificare la linea documento"},
        {"no date", [](auto &s) { s.dataDocumento.clear(); }, "E' necessario specificare la data documento"},
        {"impossible date", [](auto &s) { s.dataDocumento = QStringLiteral("31/02/2026"); }, "E' necessario specificare una data documento valida"},
        {"not a date", [](auto &s) { s.dataDocumento = QStringLiteral("05/12/2026 x"); }, "E' necessario specificare una data documento valida"},
        {"no number", [](auto &s) { s.numeroDocumento.clear(); }, "E' necessario specificare il numero documento"},
        {"unknown order", [](auto &s) { s.numeroDocumento = QStringLiteral("T1' OR ''='"); }, "Documento non trovato"},
        {"other line", [](auto &s) { s.linea = QStringLiteral("OFCL"); }, "Documento non trovato"},
        {"no article", [](auto &s) { s.dataDocumento = QStringLiteral("06/12/2026"); s.numeroDocumento = QStringLiteral("T2"); }, "Nessuna riga con articoli rilevata"},
        {"no serial", [](auto &s) { s.dataDocumento = QStringLiteral("10/11/2026"); s.numeroDocumento = QStringLiteral("52"); }, "Si prega prima di generare i seriali sull'ordine selezionato"},
        {"serial missing", [](auto &s) { s.dataDocumento = QStringLiteral("20/11/2026"); s.numeroDocumento = QStringLiteral("57"); }, "Non tutte le righe con articoli hanno un seriale assegnato"},
    };
    for (const Caso &caso : casi) {
        TSceltaExpDatiCar s = ordine();
        caso.cambia(s);
        // Messages of the previous case are cleared, so each case expects its own single message.
        utente.Azzera();
        EXPECT_EQ(esegui(s), Esito::Rifiutata) << caso.nome;
        EXPECT_EQ(utente.Testi(), QStringList{QString::fromUtf8(caso.messaggio)}) << caso.nome;
        EXPECT_EQ(utente.DomandeInattese(), 0) << caso.nome;
    }

    // With every serial deleted, the warehouse export has nothing to write and stops before the
    // save dialog.
    a.esegui(QStringLiteral("DELETE FROM ANASERMAG"));
    TSceltaExpDatiCar magazzino;
    magazzino.nomeFile = QStringLiteral("m");
    magazzino.tipo = TSceltaExpDatiCar::Magazzino;
    utente.Azzera();
    EXPECT_EQ(esegui(magazzino), Esito::Rifiutata);
    EXPECT_EQ(utente.Testi(), QStringList{QStringLiteral("Nessun seriale presente trovato")});
    // A refusal leaves nothing behind, not even a temporary file.
    EXPECT_TRUE(QDir(cartella.path()).isEmpty());
}

TEST_F(ExpDatiCarTest, WarehouseWithoutPriceTypeAsksAndLeavesTheValueEmpty)
{
    TSceltaExpDatiCar s;
    s.nomeFile = QStringLiteral("magazzino.dat");
    s.tipo = TSceltaExpDatiCar::Magazzino;

    // Declining the question about the missing price type stops the export before the save dialog.
    utente.RispondiConferma(false);
    EXPECT_EQ(esegui(s), Esito::NonConfermata);
    EXPECT_EQ(utente.Testi(), QStringList{QStringLiteral("Non è stato impostato il tipo prezzo per valore dep.: "
                                                         "effettuare comunque l'export?")});
    EXPECT_EQ(utente.Voci()[0].tipo, TipoInterazione::ConfermaAvvisoNo);

    utente.Azzera();
    utente.RispondiConferma(true);
    utente.RispondiPercorso(cartella.file(QStringLiteral("tutto")));
    ASSERT_EQ(esegui(s), Esito::Esportata);
    // The confirmation took entry 0, so the save dialog is entry 1; "magazzino.dat" is proposed as
    // "magazzino.csv", while the rows keep the name as given.
    EXPECT_EQ(utente.Voci()[1].testo, QStringLiteral("magazzino.csv\nFile CSV (*.csv)"));
    const QList<QByteArray> righe = contenuto(cartella.file(QStringLiteral("tutto.csv"))).split('\n');
    // Splitting on LF leaves the header, the 24 rows and one empty piece after the final CR LF.
    ASSERT_EQ(righe.size(), 1 + 24 + 1);  // header, the demo's 24 serials, nothing after the last CR LF
    QByteArray precedente;
    for (int i = 1; i <= 24; ++i) {
        EXPECT_TRUE(righe[i].startsWith("magazzino.dat;")) << righe[i].constData();
        // Ten columns, each followed by ";", give ten separators per row.
        EXPECT_EQ(righe[i].count(';'), 10) << righe[i].constData();
        EXPECT_TRUE(righe[i].endsWith(";\r")) << righe[i].constData();
        // Field 8 is the declared value, left empty when no price type was chosen.
        EXPECT_TRUE(righe[i].split(';')[8].isEmpty()) << "declared value: " << righe[i].constData();
        const QByteArray seriale = righe[i].split(';')[6];
        // Serials must rise strictly; the first is compared against an empty array, which sorts
        // before any serial.
        EXPECT_LT(precedente, seriale);
        precedente = seriale;
    }
    EXPECT_TRUE(utente.Voci()[2].testo.endsWith(QStringLiteral("in 1 pezzi:\nBAA6AS03MU12-UNI-001028 (Descrizione)")))
        << utente.Voci()[2].testo.toStdString();
    // The demo's serial of an article without extension: its article is found.
    EXPECT_TRUE(contenuto(cartella.file(QStringLiteral("tutto.csv")))
                    .contains("magazzino.dat;BA;A6;BAA6AF02ST11;;Foulard"));
}

TEST_F(ExpDatiCarTest, FailureInTheMiddleLeavesTheChosenFileAsItWas)
{
    // A price search that fails on the second piece.
    a.esegui(QStringLiteral("CREATE EXCEPTION PREZZO_GUASTO 'prezzo non disponibile'"));
    // The price procedure now raises an exception for ZZAB0002, the second piece in serial order,
    // so the export fails after writing one row.
    a.esegui(QStringLiteral(
        "ALTER PROCEDURE TROVAPREZZICONSCONTI (TIPOPREZZO INTEGER, CODICEARTICOLO VARCHAR(30), ESTENSIONE VARCHAR(10), "
        "QUANTITA DOUBLE PRECISION, DATARIFERIMENTO DATE) RETURNS (PREZZO NUMERIC(15,5), SCONTO1 NUMERIC(5,2), "
        "SCONTO2 NUMERIC(5,2), SCONTO3 NUMERIC(5,2), PREZZOSCONTATO NUMERIC(15,2)) AS BEGIN "
        "IF (CODICEARTICOLO = 'ZZAB0002') THEN EXCEPTION PREZZO_GUASTO; PREZZOSCONTATO = 1; SUSPEND; END"));
    const QString scelto = cartella.file(QStringLiteral("arrivi.csv"));
    {
        QFile vecchio(scelto);
        ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
        vecchio.write("export di ieri\r\n");
    }
    utente.RispondiPercorso(scelto);
    EXPECT_EQ(esegui(ordine()), Esito::Fallita);
    ASSERT_EQ(utente.Testi(TipoInterazione::Errore).size(), 1);
    EXPECT_TRUE(utente.Testi(TipoInterazione::Errore)[0].startsWith(QStringLiteral("Export file fallito:\n")));
    EXPECT_TRUE(utente.Testi(TipoInterazione::Errore)[0].contains(QStringLiteral("prezzo non disponibile")));
    EXPECT_EQ(contenuto(scelto), QByteArray("export di ieri\r\n"));
    // Only the old file remains in the folder: no temporary file is left behind.
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files), QStringList{QStringLiteral("arrivi.csv")});

    // Stopped after the first piece was written (spediz after SIGINT).
    utente.Azzera();
    utente.RispondiPercorso(scelto);
    // The progress hook throws when the bar reaches 67, the second of the three values the order
    // export reports.
    avanzamento.allaBarra = [](int percento) {
        if (percento == 67)
            throw EInterruzione();  // as spediz's progress does after SIGINT
    };
    // The procedure is put back to a version that always returns a price, so only the interruption
    // stops this run.
    a.esegui(QStringLiteral("ALTER PROCEDURE TROVAPREZZICONSCONTI (TIPOPREZZO INTEGER, CODICEARTICOLO VARCHAR(30), "
                            "ESTENSIONE VARCHAR(10), QUANTITA DOUBLE PRECISION, DATARIFERIMENTO DATE) RETURNS "
                            "(PREZZO NUMERIC(15,5), SCONTO1 NUMERIC(5,2), SCONTO2 NUMERIC(5,2), SCONTO3 NUMERIC(5,2), "
                            "PREZZOSCONTATO NUMERIC(15,2)) AS BEGIN PREZZOSCONTATO = 1; SUSPEND; END"));
    // The interruption leaves Esegui as an exception, not as an Esito.
    EXPECT_THROW(esegui(ordine()), EInterruzione);
    EXPECT_EQ(contenuto(scelto), QByteArray("export di ieri\r\n"));
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files), QStringList{QStringLiteral("arrivi.csv")});
    // The hook is removed so it cannot stop the next run.
    avanzamento.allaBarra = nullptr;

    // A folder where no file can be made.
    utente.Azzera();
    // The subfolder "manca" does not exist, so the file cannot be created.
    utente.RispondiPercorso(cartella.file(QStringLiteral("manca/arrivi.csv")));
    EXPECT_EQ(esegui(ordine()), Esito::Fallita);
    // value(0) gives an empty text when no error was shown, so the check fails instead of indexing
    // past the end.
    EXPECT_TRUE(utente.Testi(TipoInterazione::Errore).value(0).contains(QStringLiteral("manca/arrivi.csv")));
}

TEST(ExpDatiCarNomi, DefaultNameAndCsvExtension)
{
    // Seconds are dropped: 16:35:59 gives "2026_12_11_16_35".
    EXPECT_EQ(TExpDatiCarSpeed::NomePredefinito(QDateTime(QDate(2026, 12, 11), QTime(16, 35, 59))),
              QStringLiteral("2026_12_11_16_35"));
    // Only the extension of the last path part is replaced or added: dots in folder names are
    // kept, and a name already ending in ".csv" is unchanged.
    const std::pair<const char *, const char *> casi[] = {
        {"2026_12_11_16_35", "2026_12_11_16_35.csv"},
        {"arrivi.txt", "arrivi.csv"},
        {"arrivi.csv", "arrivi.csv"},
        {"a.b.txt", "a.b.csv"},
        {"/tmp/cartella.x/arrivi", "/tmp/cartella.x/arrivi.csv"},
        {"C:\\dati.2026\\arrivi", "C:\\dati.2026\\arrivi.csv"},
    };
    for (const auto &[nome, atteso] : casi)
        EXPECT_EQ(TExpDatiCarSpeed::ConEstensioneCsv(QString::fromUtf8(nome)), QString::fromUtf8(atteso)) << nome;
}

} // namespace

namespace {

TEST_F(ExpDatiCarTest, OrderSearchRequest)
{
    // The search request filters ORDF by LINEA, with the chosen line ("OF") as the filter value.
    EXPECT_EQ(TExpDatiCarSpeed::RichiestaOrdine(*a.dataModule, QStringLiteral("OF")).Testo(),
              QByteArray("<KVTForm><NomeTabella>ORDF</NomeTabella><CodiceProgettoForm>529</CodiceProgettoForm>"
                         "<SituazioneForm>10</SituazioneForm><CodiceProgetto>529</CodiceProgetto>"
                         "<SituazioneKVTGrid>11</SituazioneKVTGrid><CampiRic>"
                         "<CampoRic><Nome>ID</Nome><Etichetta>ID</Etichetta></CampoRic>"
                         "<CampoRic><Nome>DATADOCUMENTO</Nome><Etichetta>Data</Etichetta></CampoRic>"
                         "<CampoRic><Nome>NDOCUMENTO</Nome><Etichetta>Numero</Etichetta></CampoRic>"
                         "<CampoRic><Nome>CODICEFORNITORE</Nome><Etichetta>Fornitore</Etichetta></CampoRic></CampiRic>"
                         "<FocusIniziale>ID</FocusIniziale><CampiRitorno><CampoRitorno>DATADOCUMENTO</CampoRitorno>"
                         "<CampoRitorno>NDOCUMENTO</CampoRitorno></CampiRitorno><Filtro><CampoFiltro>LINEA</CampoFiltro>"
                         "<ValoreContenuto>OF</ValoreContenuto></Filtro><Titolo>Ricerca ordini fornitore</Titolo></KVTForm>"));
}

} // namespace
