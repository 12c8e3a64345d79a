// The goods receipt as the desk and spediz run it, against the test FTP server and a real
// database: where each step stops and what it leaves behind (document, articles, RANDOMCODE,
// the file on the server, in the temporary folder and in the histories), the document and lines
// written, and the guard against loading one receipt twice.
#include "base/interruzione.h"
#include "db/database.h"
#include "support/interazionescriptata.h"
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/carico/caricamentomerce.h"
#include "speed/collegamentoftpspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/carico/ftpspeedcaricomerce.h"
#include "speed/carico/speedcaricomerce.h"
#include "support/magazzino.h"
#include "support/avanzamentoregistrato.h"
#include "support/chiaveprovvisoria.h"
#include "support/servers.h"
#include "support/testo.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using testsupport::AmbienteSpediz;
using testsupport::AvanzamentoRegistrato;
using TEsito = TCaricamentoMerce::TEsito;

namespace {

// A receipt file: the header, then one line per piece with date, number and supplier in
// fields 2, 3 and 5 and the serial in field 15.
QByteArray ricevuta(const QList<QByteArray> &seriali, const QByteArray &data = "31/12/2026",
                    const QByteArray &numero = "B-778", const QByteArray &fornitore = "LANIFICIO SRL")
{
    QByteArray testo = "TIPO;DATA;NUMERO;RIGA;FORNITORE;A;B;C;D;E;F;G;H;I;SERIALE;FINE\r\n";
    for (const QByteArray &seriale : seriali)
        testo += "CAR;" + data + ";" + numero + ";1;" + fornitore + ";;;;;;;;;;" + seriale + ";X\r\n";
    return testo;
}

// One receipt on its own database, folders and FTP server, connected as the desk's band is.
class Carico {
public:
    Carico()
    {
        chiaveProvvisoria.usa(cartelle.file(q("spediz.key")));
        testsupport::PreparaMagazzino(a);
        EXPECT_TRUE(ftp.start());
        QDir().mkpath(remoto() + q("/storico"));
        QDir().mkpath(storico());
        a.parametro(parametri::SPEDIZ_FTP_SERVER, QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
        a.parametro(parametri::SPEDIZ_FTP_USER, ftp.user());
        a.parametro(parametri::SPEDIZ_FTP_PASSWORD, segreti::cifra(ftp.password()));
        a.parametro(parametri::SPEDIZ_DDTCAR_DIR_STO, storico());
        a.parametro(parametri::SPEDIZ_DDTCAR_LINEA, q("CAR"));
        a.parametro(parametri::SPEDIZ_DDTCAR_TIPODOC, q("CARL"));
        a.parametro(q("CompSeriali"), q("Standard3"));
        a.parametro(q("CollegaClass2"), q("1"));
        a.parametro(q("CollegaClass3"), q("1"));
        connessione = new TFTPSpeed(a.radice.get(), a.dataModule.get());
        ftpCarico = new TFTPSpeedCaricoMerce(a.radice.get(), connessione, a.dataModule.get());
    }

    void metti(const QString &nome, const QByteArray &contenuto)
    {
        QFile f(remoto() + u'/' + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }

    TEsito carica(const QString &nome = q("carico.csv"))
    {
        EXPECT_TRUE(collegamentoftp::Attiva(*connessione, utente, avanzamento)) << utente.Testi().join(u'|').toStdString();
        utente.Azzera();
        if (rispostaDoppio)
            utente.RispondiScelta(*rispostaDoppio);
        TCaricamentoMerce caricamento(a.radice.get(), a.dataModule.get(), utente, avanzamento);
        caricamento.SceltaFornitore = [this](TSpeedCaricoMerce &carico) -> std::optional<QString> {
            analisi = QStringLiteral("%1|%2|%3|%4")
                          .arg(carico.DataDocumento.toString(q("dd/MM/yyyy")), carico.NumeroDocumento)
                          .arg(carico.TotaleRighe)
                          .arg(carico.FornitoreLogistica);
            return fornitore;
        };
        caricamento.DopoCaricamento = [this] { ++dopo; };
        return caricamento.Esegui(ftpCarico, nome);
    }

    QString remoto() const { return ftp.root() + q("/comunicazioni_carichi_merce"); }
    QString storico() const { return cartelle.file(q("storico")); }
    QString meseOggi() const { return QDate::currentDate().toString(q("yyyy/MM")); }
    QStringList sulServer() const { return QDir(remoto()).entryList(QDir::Files); }
    QStringList storicoServer() const { return QDir(remoto() + q("/storico/") + meseOggi()).entryList(QDir::Files); }
    QStringList storicoLocale() const { return QDir(storico() + u'/' + meseOggi()).entryList(QDir::Files); }
    QStringList temporanei() const { return QDir(storico() + q("/tmp")).entryList(QDir::Files); }
    QString conta(const char *tabella) { return a.colonna(QStringLiteral("SELECT COUNT(*) FROM %1").arg(q(tabella))).value(0); }

    AmbienteSpediz a{testsupport::Schema::Company};
    testsupport::TestFolder cartelle;
    testsupport::FtpTestServer ftp;
    AvanzamentoRegistrato avanzamento;
    TInterazioneScriptata utente;
    TFTPSpeed *connessione;
    TFTPSpeedCaricoMerce *ftpCarico;
    std::optional<QString> fornitore = q("F01");
    std::optional<QString> rispostaDoppio;  // the answer to "already loaded"; none: unexpected (the last)
    QString analisi;
    int dopo = 0;

private:
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

// Nine pieces of new articles (one code, nine extensions), then a tenth that cannot be split.
QList<QByteArray> noveNuoviEUnoSbagliato()
{
    QList<QByteArray> seriali;
    for (int i = 1; i <= 9; ++i)
        seriali << "ABCDGGGGIIII-00" + QByteArray::number(i);
    seriali << "ABCD";
    return seriali;
}

TEST(CaricamentoMerce, EachStepStopsTheReceiptWithItsMessageAndLeavesWhatItShould)
{
    enum class Resta { Server, ServerETemporaneo, SoloStoricoServer, Storicizzato };
    const struct Caso {
        const char *nome;
        std::function<void(Carico &)> prepara;
        TEsito esito;
        TipoInterazione tipo;
        const char *messaggio;  // its beginning; for a failed history move, the beginning of its cause
        bool documento;         // a DDTCAR was committed
        Resta file;
    } casi[] = {
        {"nessun file", [](Carico &) {}, TEsito::NessunFile, TipoInterazione::Avviso, "Selezionare un file", false,
         Resta::Server},
        {"storico mancante", [](Carico &c) { c.a.parametro(parametri::SPEDIZ_DDTCAR_DIR_STO, {}); }, TEsito::Rifiutato,
         TipoInterazione::Avviso, "Configurazione carico DDT incompleta o errata:\nDirectory storico file su disco mancante",
         false, Resta::Server},
        {"storico inesistente", [](Carico &c) { c.a.parametro(parametri::SPEDIZ_DDTCAR_DIR_STO, c.storico() + q("/no")); },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Configurazione carico DDT incompleta o errata:\nDirectory storico file su disco \"", false, Resta::Server},
        {"linea mancante", [](Carico &c) { c.a.parametro(parametri::SPEDIZ_DDTCAR_LINEA, {}); }, TEsito::Rifiutato,
         TipoInterazione::Avviso, "Configurazione carico DDT incompleta o errata:\nParametro linea DDT carico mancante",
         false, Resta::Server},
        {"tipo mancante", [](Carico &c) { c.a.parametro(parametri::SPEDIZ_DDTCAR_TIPODOC, {}); }, TEsito::Rifiutato,
         TipoInterazione::Avviso,
         "Configurazione carico DDT incompleta o errata:\nParametro tipo documento DDT carico mancante", false,
         Resta::Server},
        {"tipo sconosciuto", [](Carico &c) { c.a.parametro(parametri::SPEDIZ_DDTCAR_TIPODOC, q("XX")); },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Configurazione carico DDT incompleta o errata:\nTipo documento \"XX\" non codificato", false, Resta::Server},
        {"tipo per clienti", [](Carico &c) { c.a.parametro(parametri::SPEDIZ_DDTCAR_TIPODOC, q("RESC")); },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Configurazione carico DDT incompleta o errata:\nTipo documento \"RESC\" non intestato a fornitori", false,
         Resta::Server},
        {"tipo senza intestatario", [](Carico &c) { c.a.parametro(parametri::SPEDIZ_DDTCAR_TIPODOC, q("NULLO")); },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Configurazione carico DDT incompleta o errata:\nTipo documento \"NULLO\" non intestato a fornitori", false,
         Resta::Server},
        {"file sparito dal server", [](Carico &c) { QFile::remove(c.remoto() + q("/carico.csv")); }, TEsito::Rifiutato,
         TipoInterazione::Avviso, "Analisi file fallita:\nErrore durante lo scaricamento del file \"carico.csv\" in \"",
         false, Resta::Server},
        {"solo intestazione", [](Carico &c) { c.metti(q("carico.csv"), ricevuta({})); }, TEsito::Rifiutato,
         TipoInterazione::Avviso, "Analisi file fallita:\nIl file \"carico.csv\" non contiene righe da caricare", false,
         Resta::ServerETemporaneo},
        {"data mancante", [](Carico &c) { c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}, "")); },
         TEsito::Rifiutato, TipoInterazione::Avviso, "Analisi file fallita:\nData documento mancante", false,
         Resta::ServerETemporaneo},
        {"data sbagliata", [](Carico &c) { c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}, "31/02/2026")); },
         TEsito::Rifiutato, TipoInterazione::Avviso, "Analisi file fallita:\nData documento \"31/02/2026\" non riconosciuta",
         false, Resta::ServerETemporaneo},
        {"numero mancante", [](Carico &c) { c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}, "31/12/2026", "")); },
         TEsito::Rifiutato, TipoInterazione::Avviso, "Analisi file fallita:\nNumero documento mancante", false,
         Resta::ServerETemporaneo},
        {"numero troppo lungo",
         [](Carico &c) {
             c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}, "31/12/2026", "123456789012345678901"));
         },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Analisi file fallita:\nNumero documento \"123456789012345678901\" troppo lungo (massimo 20 caratteri)", false,
         Resta::ServerETemporaneo},
        {"nessun seriale", [](Carico &c) { c.metti(q("carico.csv"), ricevuta({"", ""}) + "CAR;31/12/2026;B-778\r\n"); },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Analisi file fallita:\nIl file \"carico.csv\" non contiene righe da caricare", false, Resta::ServerETemporaneo},
        {"righe chiuse dal solo CR",
         [](Carico &c) { c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}).replace("\r\n", "\r")); },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Analisi file fallita:\nIl file \"carico.csv\" non contiene righe da caricare", false, Resta::ServerETemporaneo},
        {"fornitore non confermato", [](Carico &c) { c.fornitore.reset(); }, TEsito::Annullato, TipoInterazione::Avviso,
         nullptr, false, Resta::ServerETemporaneo},
        {"decimo pezzo non riconosciuto", [](Carico &c) { c.metti(q("carico.csv"), ricevuta(noveNuoviEUnoSbagliato())); },
         TEsito::Fallito, TipoInterazione::Errore,
         "Acquisizione fallita:\nErrore nell'import barcode \"ABCD\":\rBarcode \"ABCD\" non riconosciuto", false,
         Resta::ServerETemporaneo},
        {"articolo bloccato", [](Carico &c) { c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01", "BLOCCATO0001-S01"})); },
         TEsito::Fallito, TipoInterazione::Errore,
         "Acquisizione fallita:\nBarcode \"BLOCCATO0001-S01\" (art. \"BLOCCATO0001\", est. \"S01\") non riconosciuto",
         false, Resta::ServerETemporaneo},
        // A line no serial comes near is refused by the analysis, by its number; a long value is
        // quoted by its beginning.
        {"riga di alcuni MB",
         [](Carico &c) {
             c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01", "ABCDEFGHIJKL-S01" + QByteArray(3 << 20, 'X')}));
         },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Analisi file fallita:\nLa riga 3 del file \"carico.csv\" supera i 65536 caratteri", false,
         Resta::ServerETemporaneo},
        // A NUL would cut the serial where the database stores it: the line is refused by its number.
        {"carattere nullo nel seriale",
         [](Carico &c) {
             c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01", QByteArray("ABCDGGGGIIII-001\0X", 18)}));
         },
         TEsito::Rifiutato, TipoInterazione::Avviso,
         "Analisi file fallita:\nLa riga 3 del file \"carico.csv\" ha un carattere nullo (codice 0) nel seriale", false,
         Resta::ServerETemporaneo},
        {"seriale lungo di un articolo bloccato",
         [](Carico &c) {
             c.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01", "BLOCCATO0001-S01" + QByteArray(60000, 'X')}));
         },
         TEsito::Fallito, TipoInterazione::Errore,
         "Acquisizione fallita:\nBarcode \"BLOCCATO0001-S01"
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
         "\u2026\" (art. \"BLOCCATO0001\", est. \"S01\") non riconosciuto",
         false, Resta::ServerETemporaneo},
        {"spostamento sul server rifiutato", [](Carico &c) { c.ftp.setRefused({q("RNTO")}); }, TEsito::NonStoricizzato,
         TipoInterazione::Errore, "Errore durante lo spostamento del file \"", true, Resta::ServerETemporaneo},
        {"cartella dello storico locale impossibile",
         [](Carico &c) {
             QFile blocco(c.storico() + QDate::currentDate().toString(q("/yyyy")));
             ASSERT_TRUE(blocco.open(QIODevice::WriteOnly));
         },
         TEsito::NonStoricizzato, TipoInterazione::Errore, "Fallita creazione directory \"", true,
         Resta::SoloStoricoServer},
        {"copia nello storico locale fallita",
         [](Carico &c) { QDir().mkpath(c.storico() + u'/' + c.meseOggi() + q("/carico.csv.parziale")); },
         TEsito::NonStoricizzato, TipoInterazione::Errore, "Copia del file \"", true, Resta::SoloStoricoServer},
        {"tutto riuscito", [](Carico &) {}, TEsito::Caricato, TipoInterazione::Informazione, "Caricamento completato",
         true, Resta::Storicizzato},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Carico i;
        i.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01", "ABCDGGGGIIII-001"}));
        c.prepara(i);
        const TEsito esito = i.carica(q(c.nome) == q("nessun file") ? QString() : q("carico.csv"));
        const QStringList testi = i.utente.Testi();
        EXPECT_EQ(esito, c.esito) << testi.join(u'|').toStdString().substr(0, 2000);
        // No message quotes a value whole (the longest carry two paths of the test's folders).
        for (const QString &testo : testi)
            EXPECT_LT(testo.size(), 1000) << testo.left(300).toStdString();
        if (c.messaggio && c.esito == TEsito::NonStoricizzato) {
            // The document booked and how to finish come first; why the move failed is last.
            const QStringList delTipo = i.utente.Testi(c.tipo);
            const QString testo = delTipo.value(delTipo.size() - 1);
            const QString prima = q("Storicizzazione fallita\nDocumento caricato: ");
            const QString completa = TCaricamentoMerce::MsgCompletaStorico() + u'\n';
            EXPECT_TRUE(testo.startsWith(prima)) << testo.toStdString();
            EXPECT_TRUE(testo.contains(completa + q(c.messaggio))) << testo.toStdString();
            if (q(c.nome) == q("spostamento sul server rifiutato"))
                EXPECT_TRUE(testo.section(u'\n', -1).contains(q("RNTO refused by test server"))) << testo.toStdString();
        } else if (c.messaggio) {
            const QStringList delTipo = i.utente.Testi(c.tipo);
            EXPECT_TRUE(!delTipo.isEmpty() && delTipo.last().startsWith(q(c.messaggio)))
                << testi.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(testi.isEmpty()) << testi.join(u'|').toStdString();
        }
        EXPECT_FALSE(i.avanzamento.visibile);

        EXPECT_EQ(i.conta("DDTCAR"), c.documento ? q("1") : q("0"));
        EXPECT_EQ(i.conta("RIGHEDDTCAR"), c.documento ? q("2") : q("0"));
        EXPECT_EQ(i.conta("ANAMAG"), c.documento ? q("4") : q("3"));  // the new article goes with its document
        EXPECT_EQ(i.dopo, c.documento ? 1 : 0);
        const bool sulServer = c.file == Resta::Server || c.file == Resta::ServerETemporaneo;
        if (q(c.nome) != q("file sparito dal server")) {
            EXPECT_EQ(i.sulServer(), sulServer ? QStringList{q("carico.csv")} : QStringList{});
        }
        EXPECT_EQ(i.storicoServer(), sulServer ? QStringList{} : QStringList{q("carico.csv")});
        EXPECT_EQ(i.temporanei(), c.file == Resta::Storicizzato ? QStringList{} :
                                  c.file == Resta::Server ? QStringList{} : QStringList{q("carico.csv")});
        EXPECT_EQ(i.storicoLocale(), c.file == Resta::Storicizzato ? QStringList{q("carico.csv")} : QStringList{});
    }
}

TEST(CaricamentoMerce, AFailedAcquisitionLeavesTheDatabaseAsItWasButKeepsTheRandomCodes)
{
    Carico i;
    i.metti(q("carico.csv"), ricevuta(noveNuoviEUnoSbagliato()));
    EXPECT_EQ(i.carica(), TEsito::Fallito);
    EXPECT_EQ(i.conta("ANAMAG"), q("3"));
    EXPECT_EQ(i.conta("RANDOMCODE"), q("1"));  // one code for the nine extensions of one article
    EXPECT_EQ(i.a.colonna(q("SELECT GEN_ID(IDDDTCARCOUNTER, 0) FROM RDB$DATABASE")), QStringList{q("1")});
    // The window keeps working in its transaction: nothing of the failed load comes back.
    EXPECT_EQ(i.a.sessione->ValoreTabX(parametri::SPEDIZ_DDTCAR_LINEA), q("CAR"));
    i.a.sessione->IBTransaction1.commit();
    EXPECT_EQ(i.conta("DDTCAR"), q("0"));
}

TEST(CaricamentoMerce, TheDocumentAndItsLinesAreWrittenFromTheReceipt)
{
    Carico i;
    const QByteArray lungo = "ABCDGGGGIIII-002-" + QByteArray(30, 'X');  // 47 characters
    QList<QByteArray> seriali{"ABCDEFGHIJKL-S01", "", "ABCDGGGGIIII-001", "ABCDGGGGIIII-001", "ABCDEFGHIJKL-S02", lungo};
    for (int n = 0; n < 13; ++n)
        seriali << "ABCDEFGHIJKL-S01";
    seriali << "";
    QByteArray file = ricevuta(seriali);
    file.replace("CAR;31/12/2026;B-778;1;LANIFICIO SRL;;;;;;;;;;ABCDGGGGIIII-001",
                 "CAR;01/01/2027;ALTRO;1;ALTRO;;;;;;;;;;ABCDGGGGIIII-001");  // later lines are not read for these
    file += "\r\n";  // a blank last line: one more data line without serial
    i.metti(q("carico.csv"), file);
    i.a.esegui(q("SET GENERATOR IDDDTCARCOUNTER TO 41"));

    ASSERT_EQ(i.carica(), TEsito::Caricato) << i.utente.Testi().join(u'|').toStdString();
    EXPECT_EQ(i.analisi, q("31/12/2026|B-778|21|LANIFICIO SRL"));
    EXPECT_EQ(i.a.colonna(q("SELECT ID || '|' || LINEA || '|' || DATADOCUMENTO || '|' || NDOCUMENTO || '|' || "
                            "CODICEFORNITORE || '|' || FATTURATO || STAMPATO || SCARICATO || GENERARENOTEESENZIONE || "
                            "'|' || TIPODOCUMENTO || '|' || OPERATORE || '|' || SERDOC || '|' || DATAARRIVOMERCE || "
                            "'|' || TOTALEIMPONIBILE FROM DDTCAR")),
              QStringList{q("42|CAR|2026-12-31|B-778|F01|0000|CARL|1|CAR00042|2026-12-31|175.00")});
    // 21 data lines, 3 without serial: 18 lines numbered 1 to 18 in file order.
    const QStringList righe = i.a.colonna(
        q("SELECT NRIGA || '|' || CODICEARTICOLO || '|' || ESTENSIONECODICE || '|' || COALESCE(DESCRIZIONE, '') || "
          "'|' || COALESCE(UDM, '') || '|' || CAST(QUANTITAINCIFRE AS INTEGER) || '|' || "
          "COALESCE(PREZZOUNITARIO, 'null') || '|' || COALESCE(IMPORTO, 'null') || '|' || COALESCE(CODIVA, 0) || '|' || "
          "SERIALE FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=42 ORDER BY NRIGA"));
    ASSERT_EQ(righe.size(), 18);
    EXPECT_EQ(righe[0], q("1|ABCDEFGHIJKL|S01|L\u00b4ARTICOLO|PZ|1|12.50000|12.50|22|ABCDEFGHIJKL-S01"));
    EXPECT_EQ(righe[1], q("2|ABCDGGGGIIII|001|Giacca Blu||1|null|null|0|ABCDGGGGIIII-001"));
    EXPECT_EQ(righe[2], QString(righe[1]).replace(0, 1, q("3")));  // the same serial twice: two lines
    EXPECT_EQ(righe[3], q("4|ABCDEFGHIJKL|S02|Omaggio|PZ|1|null|null|22|ABCDEFGHIJKL-S02"));
    EXPECT_EQ(righe[4], q("5|ABCDGGGGIIII|002|Giacca Blu||1|null|null|0|") + QString::fromLatin1(lungo.left(40)));
    EXPECT_TRUE(righe[17].startsWith(q("18|ABCDEFGHIJKL|S01|")));

    // The bar ran over every data line up to 100; the file went to the histories of today.
    EXPECT_EQ(i.avanzamento.barra.value(0), 5);
    EXPECT_EQ(i.avanzamento.barra.last(), 100);
    EXPECT_EQ(i.avanzamento.didascalie, (QStringList{q("Connessione FTP"), q("Analisi file"), q("Acquisizione file"),
                                                     q("Storicizzazione file")}));
    EXPECT_EQ(i.storicoServer(), QStringList{q("carico.csv")});
    EXPECT_EQ(i.storicoLocale(), QStringList{q("carico.csv")});
    EXPECT_TRUE(i.temporanei().isEmpty());
}

// A file passed through a text-mode transfer ends its lines with CR CR LF: the extra CR is not
// part of the serial (the last field here), so the serials are stored as written and a serial
// one character short of an extension is still refused (with the CR it would have made an
// article of extension "00" + CR).
TEST(CaricamentoMerce, TheCarriageReturnsBeforeTheLineEndAreNotPartOfTheSerial)
{
    const auto senzaUltimoCampo = [](QByteArray file) { return file.replace(";X\r\n", "\r\r\n"); };
    Carico i;
    i.metti(q("carico.csv"), senzaUltimoCampo(ricevuta({"ABCDEFGHIJKL-S01", "ABCDGGGGIIII-001"})));
    ASSERT_EQ(i.carica(), TEsito::Caricato) << i.utente.Testi().join(u'|').toStdString();
    EXPECT_EQ(i.a.colonna(q("SELECT '[' || SERIALE || ']' FROM RIGHEDDTCAR ORDER BY NRIGA")),
              (QStringList{q("[ABCDEFGHIJKL-S01]"), q("[ABCDGGGGIIII-001]")}));
    EXPECT_EQ(i.a.colonna(q("SELECT '[' || ESTENSIONE || ']' FROM ANAMAG WHERE CODICE='ABCDGGGGIIII'")),
              QStringList{q("[001]")});

    i.metti(q("corto.csv"), senzaUltimoCampo(ricevuta({"ABCDGGGGIIII-00"}, "31/12/2026", "B-779")));
    EXPECT_EQ(i.carica(q("corto.csv")), TEsito::Fallito);
    EXPECT_EQ(i.utente.Testi(TipoInterazione::Errore),
              QStringList{q("Acquisizione fallita:\nErrore nell'import barcode \"ABCDGGGGIIII-00\":\r"
                            "Barcode \"ABCDGGGGIIII-00\" non riconosciuto")});
    EXPECT_EQ(i.conta("ANAMAG"), q("4"));
}

// A stop asked while the file goes into the histories (spediz on SIGINT, noticed at a progress
// step or a network wait) comes after the commit: the user is told that the document is loaded
// and the stop still reaches the command.
TEST(CaricamentoMerce, AStopDuringTheHistoryMovesSaysThatTheDocumentIsLoaded)
{
    Carico i;
    AvanzamentoRegistrato avanzamento;
    avanzamento.alPasso = [](const QString &testo) {
        if (testo == QStringLiteral("Storicizzazione file"))
            throw EInterruzione();
    };
    i.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}));
    ASSERT_TRUE(collegamentoftp::Attiva(*i.connessione, i.utente, avanzamento));
    i.utente.Azzera();
    TCaricamentoMerce caricamento(i.a.radice.get(), i.a.dataModule.get(), i.utente, avanzamento);
    caricamento.SceltaFornitore = [](TSpeedCaricoMerce &) -> std::optional<QString> { return q("F01"); };
    caricamento.DopoCaricamento = [&] { ++i.dopo; };
    EXPECT_THROW(caricamento.Esegui(i.ftpCarico, q("carico.csv")), EInterruzione);
    EXPECT_EQ(i.utente.Testi(TipoInterazione::Errore),
              QStringList{q("Storicizzazione fallita\nIl documento risulta comunque caricato\nOperazione interrotta")});
    EXPECT_EQ(i.dopo, 1);
    EXPECT_FALSE(avanzamento.visibile);
    EXPECT_EQ(i.conta("DDTCAR"), q("1"));
    EXPECT_EQ(i.sulServer(), QStringList{q("carico.csv")});
}

// A receipt whose document is loaded already (here a load whose history move failed, as one
// killed between its commit and the moves leaves it) asks what to do, naming the first
// document: load it again, only move the file into both histories, or stop (the default, also
// for a question nobody answers). Another supplier's document is another document.
TEST(CaricamentoMerce, AReceiptLoadedAlreadyIsLoadedAgainOnlyMovedIntoTheHistoriesOrLeftAsTheAnswerSays)
{
    const struct Caso {
        const char *nome;
        const char *fornitore;
        std::optional<QString> risposta;
        bool spostamentoRifiutato;  // the server still refuses the move
        TEsito esito;
        TipoInterazione tipo;
        const char *messaggio;  // its beginning; nullptr: nothing but the question
        int documenti;
        bool storicizzato;  // the file left the server's folder for both histories
    } casi[] = {
        {"annulla", "F01", q("Annulla"), false, TEsito::Annullato, TipoInterazione::Informazione, nullptr, 1, false},
        {"nessuna risposta", "F01", std::nullopt, false, TEsito::Annullato, TipoInterazione::Informazione, nullptr, 1,
         false},
        {"carica lo stesso", "F01", q("Carica lo stesso"), false, TEsito::Caricato, TipoInterazione::Informazione,
         "Caricamento completato", 2, true},
        {"solo storico", "F01", q("Solo storico"), false, TEsito::Storicizzato, TipoInterazione::Informazione,
         "File spostato negli storici senza caricare il documento", 1, true},
        {"solo storico, spostamento rifiutato", "F01", q("Solo storico"), true, TEsito::NonStoricizzato,
         TipoInterazione::Errore, "Storicizzazione fallita\nPer completare, caricare di nuovo il file", 1, false},
        {"altro fornitore", "F02", std::nullopt, false, TEsito::Caricato, TipoInterazione::Informazione,
         "Caricamento completato", 2, true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Carico i;
        i.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}));
        i.ftp.setRefused({q("RNTO")});
        ASSERT_EQ(i.carica(), TEsito::NonStoricizzato);
        const QString serdoc = i.a.colonna(q("SELECT SERDOC FROM DDTCAR")).value(0);
        i.ftp.setRefused(c.spostamentoRifiutato ? QStringList{q("RNTO")} : QStringList{});
        i.fornitore = q(c.fornitore);
        i.rispostaDoppio = c.risposta;
        i.dopo = 0;

        EXPECT_EQ(i.carica(), c.esito) << i.utente.Testi().join(u'|').toStdString();
        const QStringList domande = i.utente.Testi(TipoInterazione::Scelta);
        if (q(c.fornitore) == q("F01")) {
            ASSERT_EQ(domande.size(), 1);
            EXPECT_TRUE(domande[0].startsWith(QStringLiteral("Il documento n. B-778 del 31/12/2026 del fornitore \"F01\" "
                                                             "risulta già caricato (%1).")
                                                  .arg(serdoc)))
                << domande[0].toStdString();
        } else {
            EXPECT_TRUE(domande.isEmpty());
        }
        const QStringList delTipo = i.utente.Testi(c.tipo);
        if (c.messaggio)
            EXPECT_TRUE(!delTipo.isEmpty() && delTipo.last().startsWith(q(c.messaggio))) << i.utente.Testi().join(u'|').toStdString();
        else
            EXPECT_EQ(i.utente.Testi().size(), 1) << i.utente.Testi().join(u'|').toStdString();
        EXPECT_EQ(i.conta("DDTCAR"), QString::number(c.documenti));
        EXPECT_EQ(i.dopo, c.esito == TEsito::Annullato ? 0 : 1);
        EXPECT_EQ(i.sulServer(), c.storicizzato ? QStringList{} : QStringList{q("carico.csv")});
        EXPECT_EQ(i.storicoServer(), c.storicizzato ? QStringList{q("carico.csv")} : QStringList{});
        EXPECT_EQ(i.storicoLocale(), c.storicizzato ? QStringList{q("carico.csv")} : QStringList{});
        EXPECT_EQ(i.temporanei(), c.storicizzato ? QStringList{} : QStringList{q("carico.csv")});
        EXPECT_EQ(i.conta("SPEDIZDDTCAR_BLOCCO"), q("0"));
    }
}

} // namespace

namespace {

// The lock every load of one receipt takes, as another workstation holds it: a row inserted by a
// transaction of another attachment, kept open until the test ends it.
struct PostazioneAltra {
    explicit PostazioneAltra(Carico &c, const char *fornitore)
    {
        database.open(c.a.installazione.companyDb());
        t.start(database);
        db::Statement(t, QStringLiteral("INSERT INTO SPEDIZDDTCAR_BLOCCO (LINEA, CODICEFORNITORE, NDOCUMENTO, "
                                        "DATADOCUMENTO) VALUES ('CAR', '%1', 'B-778', '2026-12-31')")
                             .arg(q(fornitore)))
            .execute();
    }
    db::Database database;
    db::Transaction t;
};

} // namespace

// The check for a loaded document and the writing of the document are one step against other
// workstations: while one loads a receipt, a load of the same line, supplier, number and date
// elsewhere stops before writing anything; other documents go on, the lock goes with the load,
// and a company database made before the lock table gets it at the first load.
TEST(CaricamentoMerce, ALoadOfADocumentAnotherWorkstationIsLoadingStopsWithNothingWritten)
{
    const struct Caso {
        const char *nome;
        std::function<std::unique_ptr<PostazioneAltra>(Carico &)> prepara;
        TEsito esito;
        const char *errore;  // nullptr: loaded
    } casi[] = {
        {"same document loading elsewhere",
         [](Carico &c) { return std::make_unique<PostazioneAltra>(c, "F01"); }, TEsito::Fallito,
         "Acquisizione fallita:\nIl documento n. B-778 del 31/12/2026 del fornitore \"F01\" è in caricamento su "
         "un'altra postazione: attendere che abbia finito e riprovare"},
        {"another supplier's document loading elsewhere",
         [](Carico &c) { return std::make_unique<PostazioneAltra>(c, "F02"); }, TEsito::Caricato, nullptr},
        {"company database without the lock table",
         [](Carico &c) {
             c.a.esegui(q("DROP TABLE SPEDIZDDTCAR_BLOCCO"));
             return std::unique_ptr<PostazioneAltra>();
         },
         TEsito::Caricato, nullptr},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Carico i;
        i.metti(q("carico.csv"), ricevuta({"ABCDEFGHIJKL-S01"}));
        auto altra = c.prepara(i);
        EXPECT_EQ(i.carica(), c.esito) << i.utente.Testi().join(u'|').toStdString();
        EXPECT_EQ(i.utente.Testi(TipoInterazione::Errore), c.errore ? QStringList{q(c.errore)} : QStringList{});
        EXPECT_EQ(i.conta("DDTCAR"), c.errore ? q("0") : q("1"));
        EXPECT_EQ(i.sulServer(), c.errore ? QStringList{q("carico.csv")} : QStringList{});
        if (altra)
            altra->t.rollback();
        // The load gave its lock back: none is left, and the one it met is free again.
        EXPECT_EQ(i.conta("SPEDIZDDTCAR_BLOCCO"), q("0"));
        if (c.errore) {
            EXPECT_EQ(i.carica(), TEsito::Caricato) << i.utente.Testi().join(u'|').toStdString();
            EXPECT_EQ(i.conta("DDTCAR"), q("1"));
        }
    }
}
