// A set exported from one company database by the sender and imported into an empty one gives,
// table by table, the same rows value by value: texts with ";", line breaks, apostrophes and
// Windows-1252 characters, NULLs, decimals, doubles, dates, times, timestamps and blobs. What the
// format itself cannot carry is left out: an empty text comes back NULL, every line break CR LF.
#include "support/insieme.h"
#include "import/importazioneddt.h"
#include "session/avanzamento.h"
#include "support/interazionescriptata.h"
#include "support/ambiente.h"
#include "speed/invio/filtrospedizspeed.h"
#include "speed/invio/inviaspedizspeed.h"
#include "support/testo.h"

#include <gtest/gtest.h>

using testsupport::AmbienteSpediz;
using testsupport::Schema;
using testsupport::TestFolder;

namespace {

// Every row of a query, each value as the access layer reads it; an empty text as NULL.
QList<QList<db::Value>> righe(db::Database &database, const QString &sql)
{
    db::Transaction t(database);
    db::Statement s(t, sql);
    QList<QList<db::Value>> tutte;
    while (s.next()) {
        QList<db::Value> r;
        for (int c = 0; c < s.columnCount(); ++c) {
            const db::Value v = s.value(c);
            const auto *testo = std::get_if<QByteArray>(&v);
            r << (testo && testo->isEmpty() ? db::Value{} : v);
        }
        tutte << r;
    }
    t.commit();
    return tutte;
}

TEST(AndataRitorno, AnExportedSetImportsIntoAnEmptyCompanyValueByValue)
{
    TestFolder storico;
    // DDT 20 holds article 33, without classification, operational size or extension; DDT 26
    // a line of an article that is not in the article master (an uncoded sample); DDT 16 gets a
    // second row of shipping data, for another line.
    QList<int> documenti{1, 9, 16, 17, 20, 26, 31, 37, 38, 40};
    TSetSpediz set;
    QStringList esportati;
    auto origine = std::make_unique<AmbienteSpediz>(Schema::CompanyDemo);
    {
        AmbienteSpediz &a = *origine;
        a.parametro(q("SPEDIZ_TRASPORTATORE"), q("1"));
        a.parametro(q("SPEDIZ_DIR_STO_FILE"), storico.path());
        a.parametro(q("SPEDIZ_NOME_DEPOSITANTE"), q("BELLAVISTA"));
        // Texts the files must escape and carry byte for byte (\x80 is the euro sign, \xE8 "è").
        a.esegui(q("UPDATE DDT SET NOTE = 'Consegna; piano 2' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                   "'citofonare ''Bianchi''', RAGSOCDEST = 'Caff' || ASCII_CHAR(232) || "
                   "' dell''Angolo ' || ASCII_CHAR(128) WHERE ID = 9"));
        a.esegui(q("UPDATE RIGHEDDT SET DESCRIZIONE = 'x;y;;z' WHERE CODICEDOCUMENTO = 1 AND NRIGA = 1"));
        a.esegui(q("UPDATE CLIENTI SET NOTE = ASCII_CHAR(13) || ASCII_CHAR(10) || 'a capo;' WHERE CODICE IN "
                   "(SELECT CODICECLIENTE FROM DDT WHERE ID = 1)"));
        a.esegui(q("UPDATE CLASSIFICAZIONE1 SET DESCRIZIONE1 = 'Uomo; donna' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                   "'bimbo'"));
        a.esegui(q("INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, DESCRIZIONE, NUMEROCOLLI) VALUES (99, 'DDTW', 16, "
                   "'Seconda spedizione', 2)"));
        auto *f = new TFiltroSpedizDDTSpeed(a.radice.get(), a.dataModule.get());
        for (int id : documenti)
            a.esegui(q("INSERT INTO SPEDIZDDT_SESSIONE (SESSIONE, IDDDT) VALUES (%1, %2)").arg(f->TimbroSessione()).arg(id));
        f->NumeroDDT = int(documenti.size());
        auto *m = new TInviaSpedizSpeed(a.radice.get(), a.dataModule.get());
        TAvanzamentoNullo avanzamento;
        m->Esporta(*f, avanzamento);
        set = m->SetFile();
    }

    AmbienteSpediz destinazione(Schema::Company);
    TInterazioneScriptata utente;
    utente.RispondiConferma(true);
    TAvanzamentoNullo avanzamento;
    QStringList memo;
    TImportazioneDDT importazione(destinazione.radice.get(), destinazione.dataModule.get(), utente, avanzamento);
    importazione.RigaRiepilogo = [&](const QString &r) { memo << r; };
    ASSERT_EQ(importazione.Esegui(set), TImportazioneDDT::TEsito::Completata) << memo.join(u'\n').toStdString();
    EXPECT_EQ(importazione.Contatori().Testate, documenti.size());
    // DDT 26's uncoded line, written as it stands and said in the summary.
    EXPECT_EQ(importazione.Contatori().RigheArticoloAssente, 1);
    EXPECT_TRUE(memo.contains(q("Totale record righe con articolo non in anagrafica di magazzino: 1")))
        << memo.join(u'\n').toStdString();
    // The generators of the tables that received the sending company's IDs stand at the
    // highest of them (they were at 0).
    for (const auto &[generatore, tabella] : {std::pair{"IDDDTCOUNTER", "DDT"}, std::pair{"IDDATISPEDIZCOUNTER", "DATI_SPEDIZ"},
                                             std::pair{"IDANAMAGCOUNTER", "ANAMAG"}}) {
        SCOPED_TRACE(generatore);
        EXPECT_EQ(righe(destinazione.database(), q("SELECT GEN_ID(%1, 0) - (SELECT MAX(ID) FROM %2) FROM RDB$DATABASE")
                                                      .arg(q(generatore), q(tabella))),
                  (QList<QList<db::Value>>{{db::Value(std::int64_t(0))}}));
    }

    const QString elenco = [&] {
        QStringList id;
        for (int d : documenti)
            id << QString::number(d);
        return id.join(u',');
    }();
    // Each table of the target against the same rows of the source.
    const struct {
        const char *tabella;
        QString righeOrigine;  // which rows of the source the set carried
        const char *ordine;
    } tabelle[] = {
        {"DDT", q("ID IN (%1)").arg(elenco), "ID"},
        {"RIGHEDDT", q("CODICEDOCUMENTO IN (%1)").arg(elenco), "CODICEDOCUMENTO, NRIGA"},
        {"DATI_SPEDIZ", q("ID_DOC IN (%1)").arg(elenco), "ID"},
        {"CLIENTI", q("CODICE IN (SELECT CODICECLIENTE FROM DDT WHERE ID IN (%1) UNION "
                      "SELECT CODICEINTESTATARIOFATT FROM DDT WHERE ID IN (%1))").arg(elenco), "CODICE"},
        {"ANAMAG", q("EXISTS (SELECT 1 FROM RIGHEDDT R WHERE R.CODICEDOCUMENTO IN (%1) AND R.CODICEARTICOLO = "
                     "ANAMAG.CODICE AND R.ESTENSIONECODICE IS NOT DISTINCT FROM ANAMAG.ESTENSIONE)").arg(elenco), "ID"},
        {"PAGAMENT", q("CODICE IN (SELECT CODICEPAGAMENTO FROM DDT WHERE ID IN (%1))").arg(elenco), "CODICE"},
        {"PORTO", q("CODICE IN (SELECT PORTO FROM DDT WHERE ID IN (%1))").arg(elenco), "CODICE"},
        {"TAGLIEOPERATIVE", q("EXISTS (SELECT 1 FROM ANAMAG A JOIN RIGHEDDT R ON R.CODICEARTICOLO = A.CODICE AND "
                              "R.ESTENSIONECODICE IS NOT DISTINCT FROM A.ESTENSIONE WHERE R.CODICEDOCUMENTO IN (%1) "
                              "AND A.CLASSIFICAZIONE5 = TAGLIEOPERATIVE.CODICE AND A.ESTENSIONE = "
                              "TAGLIEOPERATIVE.DESCRIZIONE2)").arg(elenco), "CODICE, DESCRIZIONE2"},
    };
    for (const auto &t : tabelle) {
        SCOPED_TRACE(t.tabella);
        // The code tables receive code and description only.
        const bool codici = q(t.tabella) == q("PAGAMENT") || q(t.tabella) == q("PORTO");
        const QString colonne = codici ? q("CODICE, DESCRIZIONE") : q("*");
        const auto attese = righe(origine->database(), q("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                                                           .arg(colonne, q(t.tabella), t.righeOrigine, q(t.ordine)));
        const auto lette = righe(destinazione.database(),
                                 q("SELECT %1 FROM %2 ORDER BY %3").arg(colonne, q(t.tabella), q(t.ordine)));
        ASSERT_EQ(lette.size(), attese.size());
        EXPECT_GT(lette.size(), 0);
        for (qsizetype r = 0; r < lette.size(); ++r)
            for (qsizetype c = 0; c < lette[r].size(); ++c)
                EXPECT_TRUE(lette[r][c] == attese[r][c]) << "row " << r << " column " << c;
    }
    // The first four classification levels: code, short key and description.
    for (int l = 1; l <= 4; ++l) {
        SCOPED_TRACE(l);
        const auto lette = righe(destinazione.database(),
                                 q("SELECT CODICE, DESCRIZIONE, DESCRIZIONE1 FROM CLASSIFICAZIONE%1 ORDER BY CODICE").arg(l));
        EXPECT_GT(lette.size(), 0);
        for (const auto &r : lette) {
            const auto origine_ = righe(origine->database(),
                                        q("SELECT CODICE, DESCRIZIONE, DESCRIZIONE1 FROM CLASSIFICAZIONE%1 WHERE CODICE = %2")
                                            .arg(l)
                                            .arg(std::get<std::int64_t>(r[0])));
            ASSERT_EQ(origine_.size(), 1);
            EXPECT_TRUE(origine_[0] == r);
        }
    }
}

} // namespace
