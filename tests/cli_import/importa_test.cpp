// `spediz importa` and `spediz proponi-set` run as programs: the import of a set named by its
// files or by folder and stamp into an empty company, the question and the variations answered
// from the command line, and the oldest waiting set fetched from the FTP test server.
#include "db/database.h"
#include "support/chiaveprovvisoria.h"
#include "support/insieme.h"
#include "session/segreti.h"
#include "support/installazione.h"
#include "support/programma.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::TInsieme;
using testsupport::FtpTestServer;
using testsupport::Schema;
using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

const char *const kTimbro = "2026_11_30_08_00_00";

class ImportaCliTest : public ::testing::Test {
protected:
    ImportaCliTest() : inst(Schema::Company)
    {
        database.open(inst.companyDb());
        TInsieme s(database);
        s.aggiungi(TRuoloFileSet::Testate, {{"ID", "101"}, {"LINEA", "L1"}, {"DATADOCUMENTO", "10/12/2026"}});
        s.aggiungi(TRuoloFileSet::Righe, {{"CODICEDOCUMENTO", "101"}, {"NRIGA", "1"}});
        s.aggiungi(TRuoloFileSet::AnaMag, {{"ID", "7"}, {"CODICE", "ART1"}, {"CLASSIFICAZIONE1", "BD"},
                                           {"CLASS1_CODICE", "1"}, {"CLASS2_CODICE", "2"}, {"CLASS3_CODICE", "3"},
                                           {"CLASS4_CODICE", "4"}, {"TAGLIA_OP_NRIGA", "1"}});
        insieme = std::make_unique<TInsieme>(std::move(s));
    }

    Esito spediz(QStringList argomenti)
    {
        argomenti << QStringLiteral("--utente") << QString::number(TestInstallation::kUtente);
        return testsupport::EseguiSpediz(argomenti);
    }

    int documenti() { return inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM DDT")).toInt(); }

    TestInstallation inst;
    db::Database database;
    std::unique_ptr<TInsieme> insieme;
    testsupport::TestFolder cartella;
};

TEST_F(ImportaCliTest, ImportsASetNamedByItsFilesOrByFolderAndStamp)
{
    const TSetSpediz set = insieme->scrivi(cartella.path(), QLatin1String(kTimbro));

    Esito e = spediz({QStringLiteral("importa"), QStringLiteral("--set"), cartella.path(), QLatin1String(kTimbro)});
    EXPECT_EQ(e.codice, 4) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Trovati\n1 record testate\n1 record righe\n0 record dati spediz."))) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("spediz importa: importazione non confermata (--si per confermare)")));
    EXPECT_EQ(documenti(), 0);

    // A missing file is named as the window names an empty box.
    e = spediz({QStringLiteral("importa"), QStringLiteral("--testate"), set.FileTestate, QStringLiteral("--si")});
    EXPECT_EQ(e.codice, 1);
    EXPECT_TRUE(e.errori.trimmed().endsWith(QStringLiteral(": Specificare il file righe DDT"))) << e.errori.toStdString();

    // Files of two sets go together only when the command line says so: --si is not enough.
    const TSetSpediz altro = insieme->scrivi(cartella.path(), QStringLiteral("2026_12_01_09_00_00"));
    const QStringList cinque = {QStringLiteral("importa"), QStringLiteral("--testate"), set.FileTestate,
                                QStringLiteral("--righe"), altro.FileRighe, QStringLiteral("--dati-spediz"),
                                set.FileDatiSpediz, QStringLiteral("--clienti"), set.FileClienti,
                                QStringLiteral("--anamag"), set.FileAnaMag, QStringLiteral("--si")};
    e = spediz(cinque);
    EXPECT_EQ(e.codice, 4);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("I cinque file non sono dello stesso set (timbri diversi):\n"
                                              "testate DDT: 2026_11_30_08_00_00\nrighe DDT: 2026_12_01_09_00_00\n")))
        << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("No (--timbri-diversi per importarli insieme)")));
    EXPECT_FALSE(e.errori.contains(QStringLiteral("Trovati")));
    EXPECT_EQ(documenti(), 0);

    e = spediz(cinque + QStringList{QStringLiteral("--timbri-diversi")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    const QStringList righe = e.uscita.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(righe.value(0), QStringLiteral("Acqusizione completata"));
    EXPECT_EQ(righe.value(1), QStringLiteral("Totale record testate acquisite: 1"));
    EXPECT_EQ(righe.size(), 28);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Elaborazione completata")));
    EXPECT_EQ(documenti(), 1);

    // The same set again: the first document is already there.
    e = spediz({QStringLiteral("importa"), QStringLiteral("--set"), cartella.path(), QLatin1String(kTimbro),
                QStringLiteral("--si")});
    EXPECT_EQ(e.codice, 1);
    EXPECT_EQ(e.uscita.trimmed(), QStringLiteral("File testate DDT, record 2: documento linea \"L1\" n° \"\" del 10/12/2026\n"
                                              "Record 2: Valore ID 101 duplicato"));
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Elaborazione interrotta")));

    e = spediz({QStringLiteral("importa"), QStringLiteral("--set"), cartella.path()});
    EXPECT_EQ(e.codice, 2);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("--set vuole CARTELLA TIMBRO (oppure --cartella CARTELLA --timbro TIMBRO)")))
        << e.errori.toStdString();

    // The journal: the import that wrote, with its files and its document, and the one stopped,
    // with what stopped it. Runs that did not start writing (not confirmed, refused) are not
    // exchanges and are not there.
    e = spediz({QStringLiteral("registro"), QStringLiteral("--tipo"), QStringLiteral("importa")});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    const QStringList voci = e.uscita.split(QStringLiteral("\n\n"));
    ASSERT_EQ(voci.size(), 2) << e.uscita.toStdString();
    for (const QString &atteso : {QStringLiteral("  importa  riuscito  utente"),
                                  QStringLiteral("  File: ") + QDir::toNativeSeparators(set.FileTestate) + u'\n',
                                  QStringLiteral("  File: ") + QDir::toNativeSeparators(altro.FileRighe) + u'\n',
                                  QStringLiteral("  DDT (1): 101\n"),
                                  QStringLiteral("  | Acqusizione completata\n  | Totale record testate acquisite: 1\n")})
        EXPECT_TRUE(voci[0].contains(atteso)) << atteso.toStdString() << "\n" << voci[0].toStdString();
    EXPECT_FALSE(voci[0].contains(QStringLiteral("Timbro:"))) << "files of two sets have no one stamp";
    for (const QString &atteso : {QStringLiteral("  importa  fallito  utente"), QStringLiteral("  Timbro: 2026_11_30_08_00_00\n"),
                                  QStringLiteral("  | Record 2: Valore ID 101 duplicato\n  | Elaborazione interrotta")})
        EXPECT_TRUE(voci[1].contains(atteso)) << atteso.toStdString() << "\n" << voci[1].toStdString();
    EXPECT_FALSE(voci[1].contains(QStringLiteral("DDT ("))) << "a run that wrote nothing took no document";
    e = spediz({QStringLiteral("registro"), QStringLiteral("--ddt"), QStringLiteral("101")});
    EXPECT_EQ(e.uscita, voci[0] + u'\n');
}

// Two workstations import the same set at the same moment: the set is there once. The import
// that comes second either finds the documents already there or meets the first one's rows at
// its writing; it stops, and its transaction leaves nothing.
TEST_F(ImportaCliTest, TwoImportsOfOneSetAtOnceWriteItOnce)
{
    for (int i = 2; i <= 300; ++i)
        insieme->aggiungi(TRuoloFileSet::Testate, {{"ID", QByteArray::number(100 + i)}, {"LINEA", "L1"},
                                                   {"NDOCUMENTO", QByteArray::number(i)}, {"DATADOCUMENTO", "10/12/2026"}});
    insieme->scrivi(cartella.path(), QLatin1String(kTimbro));
    QStringList argomenti{QStringLiteral("importa"), QStringLiteral("--set"), cartella.path(), QLatin1String(kTimbro),
                          QStringLiteral("--si"), QStringLiteral("--utente"), QString::number(TestInstallation::kUtente)};
    QProcess primo, secondo;
    primo.start(testsupport::ProgrammaSpediz(), argomenti);
    secondo.start(testsupport::ProgrammaSpediz(), argomenti);
    ASSERT_TRUE(primo.waitForFinished(120000));
    ASSERT_TRUE(secondo.waitForFinished(120000));
    const QList<int> esiti{primo.exitCode(), secondo.exitCode()};
    EXPECT_EQ(esiti.count(0), 1) << primo.readAllStandardError().constData() << secondo.readAllStandardError().constData();
    EXPECT_EQ(esiti.count(1), 1);
    EXPECT_EQ(documenti(), 300);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM RIGHEDDT")), QStringLiteral("1"));
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM ANAMAG WHERE ID=7")), QStringLiteral("1"));
    // One import wrote the set, and its record names the 300 documents; the other one failed.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT LIST(ESITO || ' ' || DOCUMENTI) FROM (SELECT ESITO, DOCUMENTI "
                                               "FROM SPEDIZ_REGISTRO ORDER BY ESITO)")),
              QStringLiteral("fallito 0,riuscito 300"));
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_REGISTRO_DDT D JOIN DDT ON DDT.ID=D.IDDDT")),
              QStringLiteral("300"));
}

// Another workstation holds, uncommitted, a row the set writes over (a customer, an article):
// the import stops at that record saying in Italian that another workstation works on the same
// data of the set and what to do, never with the database's own text, and writes nothing of the
// set. When the other workstation is done, the set imports whole.
TEST_F(ImportaCliTest, ARowAnotherWorkstationHoldsStopsTheImportWithWhatToDoAndNothingWritten)
{
    insieme->aggiungi(TRuoloFileSet::Clienti, {{"CODICE", "C1"}, {"RAGSOC", "Boutique"}});
    insieme->scrivi(cartella.path(), QLatin1String(kTimbro));
    inst.execCompany(QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C1', 'Vecchia')"));
    inst.execCompany(QStringLiteral("INSERT INTO ANAMAG (ID, CODICE) VALUES (7, 'ART1')"));
    const QStringList importa{QStringLiteral("importa"), QStringLiteral("--set"), cartella.path(),
                              QLatin1String(kTimbro), QStringLiteral("--si")};
    db::Database altra;
    altra.open(inst.companyDb());

    const struct {
        const char *tabella;
        const char *tiene;
    } casi[] = {
        {"CLIENTI", "UPDATE CLIENTI SET RAGSOC=RAGSOC WHERE CODICE='C1'"},
        {"ANAMAG", "UPDATE ANAMAG SET CODICE=CODICE WHERE ID=7"},
    };
    for (const auto &caso : casi) {
        SCOPED_TRACE(caso.tabella);
        db::Transaction t;
        t.start(altra, db::TransactionKind::ReadCommitted);
        db::Statement(t, QLatin1String(caso.tiene)).execute();

        const Esito e = spediz(importa);
        t.rollback();
        EXPECT_EQ(e.codice, 1) << e.errori.toStdString();
        EXPECT_TRUE(e.uscita.contains(QStringLiteral("Un'altra postazione sta lavorando sugli stessi dati del set "
                                                  "2026_11_30_08_00_00 (tabella %1): attendere che abbia finito e "
                                                  "riprovare").arg(QLatin1String(caso.tabella))))
            << e.uscita.toStdString();
        EXPECT_TRUE(e.errori.contains(QStringLiteral("Elaborazione interrotta"))) << e.errori.toStdString();
        for (const char *inglese : {"deadlock", "conflict", "concurrent", "lock"})
            EXPECT_FALSE((e.uscita + e.errori).contains(QLatin1String(inglese), Qt::CaseInsensitive))
                << inglese << "\n" << e.uscita.toStdString() << e.errori.toStdString();
        EXPECT_EQ(documenti(), 0);
        EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM RIGHEDDT")), QStringLiteral("0"));
        EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT RAGSOC FROM CLIENTI")), QStringLiteral("Vecchia"));
        EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM CLASSIFICAZIONE1")), QStringLiteral("0"));
        EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_REGISTRO WHERE ESITO='riuscito'")),
                  QStringLiteral("0"));
    }

    const Esito e = spediz(importa);
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(documenti(), 1);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT RAGSOC FROM CLIENTI")), QStringLiteral("Boutique"));
}

// On a terminal without --si the question is asked (Sì/No, default No); without a terminal the
// answer stays No (the other tests). The terminal is a pseudo-terminal that `script` opens.
TEST_F(ImportaCliTest, OnATerminalTheQuestionIsAsked)
{
    insieme->scrivi(cartella.path(), QLatin1String(kTimbro));
    auto suTerminale = [&](const QByteArray &risposte) {
        const QString comando = QStringLiteral("'%1' importa --set '%2' %3 --utente %4")
                                    .arg(testsupport::ProgrammaSpediz(), cartella.path(),
                                         QLatin1String(kTimbro))
                                    .arg(TestInstallation::kUtente);
        QProcess p;
        p.start(QStringLiteral("script"), {QStringLiteral("-qec"), comando, QStringLiteral("/dev/null")});
        EXPECT_TRUE(p.waitForStarted());
        p.write(risposte);
        EXPECT_TRUE(p.waitForFinished(120000));
        return Esito{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString()};
    };
    Esito e = suTerminale("\n");
    EXPECT_EQ(e.codice, 4) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(QStringLiteral("Effettuare l'acquisizione?"))) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(QStringLiteral("(Sì/No) [No]:"))) << e.uscita.toStdString();
    EXPECT_EQ(documenti(), 0);

    e = suTerminale("sì\n");
    EXPECT_EQ(e.codice, 0) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.contains(QStringLiteral("Acqusizione completata"))) << e.uscita.toStdString();
    EXPECT_EQ(documenti(), 1);
}

TEST_F(ImportaCliTest, VariationsStopUnlessAccepted)
{
    inst.execCompany(QStringLiteral("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE) VALUES (1, 'VECCHIA')"));
    insieme->scrivi(cartella.path(), QLatin1String(kTimbro));
    const QStringList importa{QStringLiteral("importa"), QStringLiteral("--set"), cartella.path(),
                              QLatin1String(kTimbro), QStringLiteral("--si")};
    const QString variazione =
        QStringLiteral("Record 2: rilevata variazione CLASSIFICAZIONE1.CODICE 1, DESCRIZIONE da \"VECCHIA\" a \"BD\"");

    Esito e = spediz(importa);
    EXPECT_EQ(e.codice, 4);
    EXPECT_EQ(e.uscita.trimmed(), variazione);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("variazioni non confermate (--accetta-variazioni per accettarle)")));
    EXPECT_EQ(documenti(), 0);

    e = spediz(importa + QStringList{QStringLiteral("--accetta-variazioni")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.uscita.startsWith(variazione + QStringLiteral("\nAcqusizione completata\n")));
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT DESCRIZIONE FROM CLASSIFICAZIONE1")), QStringLiteral("BD"));
}

// The import from the FTP server on each server: the Python test server and pure-ftpd.
class ImportaSuOgniServer : public ImportaCliTest, public ::testing::WithParamInterface<testsupport::FtpServerKind> {};

INSTANTIATE_TEST_SUITE_P(Server, ImportaSuOgniServer,
                         ::testing::Values(testsupport::FtpServerKind::Python, testsupport::FtpServerKind::PureFtpd),
                         [](const auto &info) { return std::string(testsupport::ftpServerName(info.param)); });

// The sets moved into the server's history never replace a file of the history: the history
// here misses "storico" (made on the way) and then holds a file of the second set's name.
TEST_P(ImportaSuOgniServer, ElencaSetListsAndProponiSetFetchesTheOldestWaitingSet)
{
    const testsupport::ChiaveProvvisoria chiave(cartella.file(QStringLiteral("spediz.key")));
    FtpTestServer ftp;
    testsupport::FtpServerOptions opzioni;
    opzioni.server = GetParam();
    ASSERT_TRUE(ftp.start(opzioni));
    const QString remoto = ftp.root() + QStringLiteral("/ddt_ordini_spedizione");
    QDir().mkpath(remoto);
    insieme->scrivi(remoto, QLatin1String(kTimbro));
    insieme->scrivi(remoto, QStringLiteral("2026_12_01_08_00_00"));
    const QString storico = cartella.file(QStringLiteral("sto"));
    QDir().mkpath(storico);
    const auto parametro = [&](const char *nome, const QString &valore) {
        inst.scriviParametro(QLatin1String(nome), valore);
    };
    parametro("SPEDIZ_UTILIZZO_FTP", QStringLiteral("1"));
    parametro("SPEDIZ_DIR_STO_FILE", storico);
    parametro("SPEDIZ_FTP_SERVER", QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
    parametro("SPEDIZ_FTP_USER", ftp.user());
    parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(ftp.password()));

    // The list moves nothing: both sets, the oldest first, stay on the server.
    Esito e = spediz({QStringLiteral("elenca-set")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(e.uscita, QStringLiteral("%1\n2026_12_01_08_00_00\n").arg(QLatin1String(kTimbro)));
    EXPECT_EQ(QDir(remoto).entryList({QStringLiteral("SPEDIZ_DDT_*")}, QDir::Files).size(), 10);

    e = spediz({QStringLiteral("proponi-set")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    const QString mese = QDir(storico).filePath(QDate::currentDate().toString(QStringLiteral("yyyy/MM")));
    const auto atteso = TSetSpediz::DaTimbro(mese, QLatin1String(kTimbro)).Files();
    EXPECT_EQ(e.uscita.split(u'\n', Qt::SkipEmptyParts), QStringList(atteso.begin(), atteso.end()));
    for (const QString &f : atteso)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    // Moved into the server's history: the other set is the only one waiting.
    EXPECT_EQ(QDir(remoto).entryList({QStringLiteral("SPEDIZ_DDT_TEST_*")}, QDir::Files),
              QStringList{QStringLiteral("SPEDIZ_DDT_TEST_2026_12_01_08_00_00.csv")});

    const QString storicoServer = remoto + QDate::currentDate().toString(QStringLiteral("/'storico'/yyyy/MM"));
    EXPECT_EQ(QDir(storicoServer).entryList({QStringLiteral("SPEDIZ_DDT_TEST_*")}, QDir::Files),
              QStringList{QStringLiteral("SPEDIZ_DDT_TEST_%1.csv").arg(QLatin1String(kTimbro))});
    const QString giaNelloStorico = QStringLiteral("SPEDIZ_DDT_TEST_2026_12_01_08_00_00.csv");
    {
        QFile f(storicoServer + u'/' + giaNelloStorico);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("il file di prima");
    }

    e = spediz({QStringLiteral("proponi-set")});
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(QStringLiteral("esiste già un file \"%1\": salvato come \"SPEDIZ_DDT_TEST_2026_12_01_08_00_00_")
                                   .arg(giaNelloStorico)))
        << e.errori.toStdString();
    QFile prima(storicoServer + u'/' + giaNelloStorico);
    ASSERT_TRUE(prima.open(QIODevice::ReadOnly));
    EXPECT_EQ(prima.readAll(), "il file di prima");
    EXPECT_EQ(QDir(storicoServer).entryList({QStringLiteral("SPEDIZ_DDT_TEST_*")}, QDir::Files).size(), 3);
    EXPECT_EQ(QDir(storicoServer).entryList(QDir::Files).size(), 11);
    e = spediz({QStringLiteral("proponi-set")});
    EXPECT_EQ(e.codice, 3);
    EXPECT_EQ(spediz({QStringLiteral("elenca-set")}).codice, 3);
    EXPECT_TRUE(e.errori.trimmed().endsWith(QStringLiteral(": Nessun gruppo di files da acquisire"))) << e.errori.toStdString();

    // Logged in, the folder missing: a listing that failed, not a connection.
    QDir(remoto).removeRecursively();
    e = spediz({QStringLiteral("elenca-set")});
    EXPECT_EQ(e.codice, 1);
    EXPECT_TRUE(e.errori.contains(QStringLiteral("Impossibile caricare i files:\nLettura elenco files fallita:\n550")))
        << e.errori.toStdString();
    EXPECT_FALSE(e.errori.contains(QStringLiteral("connessione"))) << e.errori.toStdString();
}

} // namespace
