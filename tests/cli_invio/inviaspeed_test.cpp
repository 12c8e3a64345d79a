// `spediz invia-speed` and `spediz elenca-carichi` run as programs on a demo installation, with
// the partner's FTP and SMTP test servers on 127.0.0.1.
#include "db/database.h"
#include "session/segreti.h"
#include "speed_ftp/posta.h"
#include "support/installazione.h"
#include "support/piattaforma_prove.h"
#include "support/servers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using testsupport::FtpTestServer;
using testsupport::SmtpTestServer;
using testsupport::TestInstallation;

namespace {

struct Esito {
    int codice = -1;
    QString out;
    QString err;
};

QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
}

class InvioCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_chiavePrecedente = qgetenv("SPEDIZ_CHIAVE");
        qputenv("SPEDIZ_CHIAVE", QFile::encodeName(cartelle.file(QStringLiteral("spediz.key"))));
        QDir().mkpath(storico());
        configura();
        QDir().mkpath(remoto());
        QDir().mkpath(ftp.root() + QStringLiteral("/comunicazioni_carichi_merce"));
        daInviare = contaDDT(QString());
        ASSERT_GT(daInviare, 0);
    }

    void TearDown() override { qputenv("SPEDIZ_CHIAVE", m_chiavePrecedente); }

    // Every parameter of a send with FTP and mail, pointing at the two servers (started again
    // when a case stopped them).
    void configura()
    {
        if (!ftp.isRunning()) {
            ASSERT_TRUE(ftp.start());
        }
        if (!smtp.isRunning()) {
            ASSERT_TRUE(smtp.start());
        }
        parametro("SPEDIZ_TRASPORTATORE", QStringLiteral("1"));
        parametro("SPEDIZ_DIR_STO_FILE", storico());
        parametro("SPEDIZ_NOME_DEPOSITANTE", QStringLiteral("BELLAVISTA"));
        parametro("SPEDIZ_UTILIZZO_FTP", QStringLiteral("1"));
        parametro("SPEDIZ_FTP_SERVER", QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
        parametro("SPEDIZ_FTP_USER", ftp.user());
        parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(ftp.password()));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_USER", smtp.user());
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(smtp.password()));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", smtp.host());
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QString::number(smtp.port()));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", QStringLiteral("spedizioni@bellavista.example"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", QStringLiteral("logistica@speed.example"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", QStringLiteral("Nuovo set DDT"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", QStringLiteral("Buongiorno,\r\nin allegato il nuovo set."), "MEMO");
    }

    // One TABX row, written as the settings window writes it (bound values, committed).
    void parametro(const char *nome, const QString &valore, const char *colonna = "TESTO")
    {
        db::Database database;
        database.open(inst.companyDb());
        db::Transaction t(database);
        db::Statement(t, QStringLiteral("DELETE FROM TABX WHERE NOME=:NOME")).bind("NOME", QString::fromLatin1(nome)).execute();
        db::Statement(t, QStringLiteral("INSERT INTO TABX (CODICE, NOME, %1) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :VALORE)")
                             .arg(QLatin1String(colonna)))
            .bind("NOME", QString::fromLatin1(nome))
            .bind("VALORE", valore)
            .execute();
        t.commit();
    }

    // SpeedLogistik documents with the given status (empty: not sent).
    int contaDDT(const QString &status)
    {
        return inst
            .queryCompany(QStringLiteral("SELECT COUNT(*) FROM DDT WHERE VETTORE=1 AND COALESCE(STATUS_SPEDIZ,'')='%1'")
                              .arg(status))
            .toInt();
    }

    Esito spediz(QStringList argomenti)
    {
        argomenti << QStringLiteral("--utente") << QString::number(TestInstallation::kUtente);
        QProcess p;
        p.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"), argomenti);
        EXPECT_TRUE(p.waitForFinished(180000)) << "spediz did not end";
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QString remoto() const { return ftp.root() + QStringLiteral("/ddt_ordini_spedizione"); }
    QString storico() const { return cartelle.file(QStringLiteral("storico")); }
    QStringList esportati() const
    {
        QStringList files;
        for (const QFileInfo &f : QDir(storico()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QFileInfo &m : QDir(f.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                files += QDir(m.filePath()).entryList(QDir::Files);
        return files;
    }

    TestInstallation inst;
    testsupport::TestFolder cartelle;
    FtpTestServer ftp;
    SmtpTestServer smtp;
    int daInviare = 0;

private:
    QByteArray m_chiavePrecedente;
};

TEST_F(InvioCliTest, SendExportsUploadsMailsAndMarksTheDocumentsInviato)
{
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    // With the trace of the servers' dialogue and of the database's steps.
    const Esito e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--traccia")});
    ASSERT_EQ(e.codice, 0) << e.err.toStdString();
    for (const char *passo : {"> USER ", "> PASS ****", "< 230", "> STOR ", "> RNTO ", "> MAIL FROM:", "> AUTH ",
                              "< 235", "preparazione: SELECT", "commit"})
        EXPECT_TRUE(e.err.contains(QLatin1String(passo))) << passo << "\n" << e.err.toStdString();
    for (const QString &password : {ftp.password(), smtp.password()}) {
        const QByteArray utf8 = password.toUtf8();
        for (const QByteArray &forma : {utf8, utf8.toBase64(), ("\0" + smtp.user().toUtf8() + '\0' + utf8).toBase64()})
            EXPECT_FALSE(e.err.contains(QString::fromLatin1(forma))) << forma.constData();
    }
    EXPECT_TRUE(e.err.contains(QStringLiteral("Avviare l'export di %1 DDT? Si").arg(daInviare))) << e.err.toStdString();
    EXPECT_TRUE(e.err.contains(QStringLiteral("Spedizione effettuata")));

    // The five files of the export, on the server under their own names and nothing else.
    const QStringList percorsi = e.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(percorsi.size(), 5) << e.out.toStdString();
    QStringList nomi;
    for (const QString &percorso : percorsi) {
        nomi << QFileInfo(percorso).fileName();
        EXPECT_EQ(leggi(remoto() + u'/' + nomi.last()), leggi(percorso)) << percorso.toStdString();
    }
    EXPECT_TRUE(nomi[0].startsWith(QStringLiteral("SPEDIZ_DDT_TEST_")));
    QStringList ordinati = nomi;
    ordinati.sort();
    EXPECT_EQ(QDir(remoto()).entryList(QDir::Files, QDir::Name), ordinati);

    // The notice with the same five files.
    ASSERT_TRUE(smtp.waitForMessages(1));
    const auto allegati = testposta::allegati(smtp.messages().value(0).raw);
    ASSERT_EQ(allegati.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(allegati[i].first, nomi[i]);
        EXPECT_TRUE(allegati[i].second == leggi(percorsi[i])) << nomi[i].toStdString();
    }

    EXPECT_EQ(contaDDT(QString()), 0);
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
}

// The command's own wiring of the send: the confirmation from --si, the connection it makes where
// the desk's band would, and its exit codes. Where each step of the send stops is tested with
// the send itself.
TEST_F(InvioCliTest, ConfirmationConnectionAndExitCodes)
{
    const struct {
        const char *caso;
        std::function<void()> prepara;
        QStringList argomenti;  // after "invia-speed"
        int codice;
        QStringList messaggi;
    } casi[] = {
        {"no --si", [] {}, {}, 4,
         {QStringLiteral("Domanda senza risposta (No): Avviare l'export di %1 DDT?").arg(daInviare),
          QStringLiteral("spedizione non confermata (--si per confermare)")}},
        {"no document", [] {}, {QStringLiteral("--linea"), QStringLiteral("NESSUNA"), QStringLiteral("--si")}, 3,
         {QStringLiteral("Nessun DDT individuato dall'interrogazione")}},
        {"FTP server down", [&] { ftp.stop(); }, {QStringLiteral("--si")}, 1,
         {QStringLiteral("Errore: Impossibile stabilire la connsessione FTP:\n"),
          QStringLiteral("Attenzione: E' attiva l'opzione di caricamento FTP dei file ma il collegamento FTP non è attivo")}},
        {"bad date", [] {}, {QStringLiteral("--dal"), QStringLiteral("31/02/2026"), QStringLiteral("--si")}, 2,
         {QStringLiteral("Data inizio non valida")}},
        {"unknown option", [] {}, {QStringLiteral("--vettore"), QStringLiteral("2")}, 2,
         {QStringLiteral("spediz invia-speed: opzione sconosciuta: --vettore")}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        configura();
        c.prepara();
        const Esito e = spediz(QStringList{QStringLiteral("invia-speed")} + c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.err.toStdString();
        for (const QString &m : c.messaggi)
            EXPECT_TRUE(e.err.contains(m)) << "missing: " << m.toStdString() << "\nstderr: " << e.err.toStdString();
        EXPECT_TRUE(esportati().isEmpty());
        EXPECT_TRUE(QDir(remoto()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(contaDDT(QString()), daInviare);
    }
}

// A stop from outside (a scheduler's SIGTERM, Ctrl+C) while the upload waits on a silent server:
// the command ends with its own code and message, the documents stay as they were and the
// server holds nothing of the send.
// The dry run: the documents the send would take, read without writing, claiming or connecting
// (both servers are down), with the send's refusals and exit statuses.
TEST_F(InvioCliTest, ElencoListsWhatTheSendWouldTakeAndTouchesNothing)
{
    ftp.stop();
    smtp.stop();
    const QString sessioni = inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE"));
    Esito e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--elenco")});
    ASSERT_EQ(e.codice, 0) << e.err.toStdString();
    const QStringList righe = e.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(righe.size(), 1 + daInviare) << e.out.toStdString();
    EXPECT_EQ(righe[0], QStringLiteral("ID\tLINEA\tNUMERO\tDATA\tCLIENTE"));
    const QString primo = inst.queryCompany(
        QStringLiteral("SELECT FIRST 1 ID || ASCII_CHAR(9) || LINEA || ASCII_CHAR(9) || NDOCUMENTO FROM DDT "
                       "WHERE VETTORE=1 AND STATUS_SPEDIZ IS NULL ORDER BY ID"));
    EXPECT_TRUE(righe[1].startsWith(primo + u'\t')) << righe[1].toStdString();
    EXPECT_EQ(contaDDT(QString()), daInviare);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE")), sessioni);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'SPEDIZ_INVII'")),
              QStringLiteral("0"));
    EXPECT_TRUE(esportati().isEmpty());

    e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--elenco"), QStringLiteral("--linea"), QStringLiteral("NESSUNA")});
    EXPECT_EQ(e.codice, 3);
    e = spediz({QStringLiteral("invia-speed"), QStringLiteral("--elenco"), QStringLiteral("--status"), QStringLiteral("0")});
    EXPECT_EQ(e.codice, 1);
    EXPECT_TRUE(e.err.contains(QStringLiteral("Spedizione non consentita con il filtro Status"))) << e.err.toStdString();
}

TEST_F(InvioCliTest, SignalStopsTheSendAndKeepsTheDocuments)
{
    for (const testsupport::TSegnale segnale : {testsupport::SegnaleTermine, testsupport::SegnaleInterruzione}) {
        SCOPED_TRACE(segnale);
        configura();
        ftp.setStalled({QStringLiteral("STOR")});
        const qsizetype righeLog = ftp.log().size();
        QProcess p;
        p.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                 QString::number(TestInstallation::kUtente)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ftp.log().mid(righeLog).contains(QStringLiteral("stalled")); }, 120000))
            << p.readAllStandardError().toStdString();
        testsupport::InviaSegnale(p.processId(), segnale);
        ASSERT_TRUE(p.waitForFinished(120000)) << "spediz did not end";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Operazione interrotta"))) << err.toStdString();
        EXPECT_TRUE(QDir(remoto()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(contaDDT(QString()), daInviare);
        ftp.setStalled({});
    }
    // Each stop is in the journal, and nothing else is.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT LIST(ESITO) FROM SPEDIZ_REGISTRO")), QStringLiteral("interrotto,interrotto"));
}

// A send stopped at the one moment that matters, by kill -9 or by a stop signal, while the
// server holds the reply to a rename (carried out, or not yet reached): after a second send the
// partner has exactly one whole set, no temporary name, every document in it once and marked.
TEST_F(InvioCliTest, AKillOrAStopDuringTheRenamesNeverDoublesOrBreaksTheSet)
{
    const QString daSpedire = QStringLiteral("SELECT LIST(ID, ',') FROM DDT WHERE VETTORE=1 AND COALESCE(STATUS_SPEDIZ,'')=''");
    const QString idIniziali = inst.queryCompany(daSpedire);
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    const struct {
        const char *caso;
        QString risposta;  // the rename whose reply the server keeps
        testsupport::TSegnale segnale;
        int codice;        // of the first send, when it ends by itself
        int codiceSeconda; // of the second send
    } casi[] = {
        {"kill -9, testate renamed", QStringLiteral("RNTO:SPEDIZ_DDT_TEST"), testsupport::SegnaleUccisione, -1, 3},
        {"kill -9, clienti renamed", QStringLiteral("RNTO:SPEDIZ_DDT_CLIENTI"), testsupport::SegnaleUccisione, -1, 0},
        {"SIGTERM, testate renamed", QStringLiteral("RNTO:SPEDIZ_DDT_TEST"), testsupport::SegnaleTermine, 130, 3},
        {"SIGINT, ana. mag. renamed", QStringLiteral("RNTO:SPEDIZ_DDT_ANAMAG"), testsupport::SegnaleInterruzione, 130, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        configura();
        inst.execCompany(QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ=NULL WHERE ID IN (%1)").arg(idIniziali));
        QDir(remoto()).removeRecursively();
        QDir().mkpath(remoto());
        ftp.setDropReply({c.risposta});
        const qsizetype inizioLog = ftp.log().size();
        QProcess p;
        p.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                 QString::number(TestInstallation::kUtente)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ftp.log().mid(inizioLog).contains(QStringLiteral("(reply dropped)")); },
                                    120000))
            << p.readAllStandardError().toStdString();
        testsupport::InviaSegnale(p.processId(), c.segnale);
        ASSERT_TRUE(p.waitForFinished(120000)) << "spediz did not end";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (c.codice >= 0) {
            EXPECT_EQ(p.exitCode(), c.codice) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("Operazione interrotta"))) << err.toStdString();
        }
        ftp.setDropReply({});

        const Esito seconda = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
        EXPECT_EQ(seconda.codice, c.codiceSeconda) << seconda.err.toStdString();

        // One set, whole, under final names only, holding every document once.
        const QStringList nomi = QDir(remoto()).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(nomi.size(), 5) << nomi.join(u' ').toStdString() << "\n" << seconda.err.toStdString();
        const QStringList testate = nomi.filter(QStringLiteral("SPEDIZ_DDT_TEST_"));
        ASSERT_EQ(testate.size(), 1);
        const QString timbro = testate[0].mid(16).chopped(4);
        for (const QString &nome : nomi)
            EXPECT_TRUE(nome.startsWith(QStringLiteral("SPEDIZ_DDT_")) && nome.endsWith(timbro + QStringLiteral(".csv")))
                << nome.toStdString();
        const QList<QByteArray> righe = leggi(remoto() + u'/' + testate[0]).split('\n');
        QStringList idNelSet;
        for (const QByteArray &riga : righe.mid(1))
            if (!riga.trimmed().isEmpty())
                idNelSet << QString::fromLatin1(riga.left(riga.indexOf(';')));
        QStringList attesi = idIniziali.split(u',');
        idNelSet.sort();
        attesi.sort();
        EXPECT_EQ(idNelSet, attesi);
        EXPECT_EQ(contaDDT(QString()), 0);
        EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
        EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_INVII")), QStringLiteral("0"));

        // The journal holds that set's delivery once, with exactly its documents, whichever
        // process (the one stopped, or the next) found it delivered.
        const QString consegne = QStringLiteral("FROM SPEDIZ_REGISTRO WHERE TIPO='invio-speed' AND ESITO='riuscito' "
                                                "AND TIMBRO='%1'").arg(timbro);
        ASSERT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) ") + consegne), QStringLiteral("1"));
        QStringList nelRegistro = inst.queryCompany(QStringLiteral("SELECT LIST(D.IDDDT, ',') FROM SPEDIZ_REGISTRO_DDT D "
                                                                   "WHERE D.IDREGISTRO=(SELECT ID %1)").arg(consegne))
                                      .split(u',');
        nelRegistro.sort();
        EXPECT_EQ(nelRegistro, attesi);
    }
}

// The journal, read back by `spediz registro`: a send refused by the server with what it said and
// the documents it would have taken, then the send that delivered them, each found by the ID of
// one of its documents; choices that find nothing, or make no sense, say so.
TEST_F(InvioCliTest, TheJournalKeepsEachSendWithItsDocumentsAndWhatAFailureSaid)
{
    const QStringList ids = inst.queryCompany(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM DDT WHERE VETTORE=1 "
                                                             "AND COALESCE(STATUS_SPEDIZ,'')='' ORDER BY ID)"))
                                .split(u',');
    ftp.setRefused({QStringLiteral("STOR")});
    const Esito fallito = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    ASSERT_EQ(fallito.codice, 1) << fallito.err.toStdString();
    ftp.setRefused({});
    const Esito riuscito = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    ASSERT_EQ(riuscito.codice, 0) << riuscito.err.toStdString();
    const QString timbro = QFileInfo(riuscito.out.split(u'\n').value(0)).fileName().mid(16).chopped(4);

    const Esito r = spediz({QStringLiteral("registro"), QStringLiteral("--ddt"), ids.last(), QStringLiteral("--tipo=invio-speed")});
    ASSERT_EQ(r.codice, 0) << r.err.toStdString();
    const QStringList voci = r.out.split(QStringLiteral("\n\n"));
    ASSERT_EQ(voci.size(), 2) << r.out.toStdString();
    const QString elenco = QStringLiteral("  DDT (%1): %2").arg(ids.size()).arg(ids.join(QStringLiteral(", ")));
    const QString chi = QStringLiteral("  utente %1 (").arg(TestInstallation::kUtente);
    EXPECT_TRUE(voci[0].contains(QStringLiteral("  invio-speed  fallito") + chi)) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(QStringLiteral("  | Caricamento FTP fallito:"))) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(QStringLiteral("  | I file caricati sono stati rimossi dal server"))) << voci[0].toStdString();
    EXPECT_TRUE(voci[0].contains(elenco)) << voci[0].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  invio-speed  riuscito") + chi)) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  Timbro: ") + timbro)) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  File: ddt_ordini_spedizione/SPEDIZ_DDT_TEST_%1.csv").arg(timbro)))
        << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(elenco)) << voci[1].toStdString();
    EXPECT_TRUE(voci[1].contains(QStringLiteral("  | Spedizione effettuata: DDT segnati \"INVIATO\""))) << voci[1].toStdString();

    const struct {
        const char *caso;
        QStringList argomenti;
        int codice;
        QString messaggio;
    } casi[] = {
        {"another kind", {QStringLiteral("--tipo"), QStringLiteral("importa")}, 3,
         QStringLiteral("Nessuno scambio nel registro per la scelta fatta")},
        {"a document never sent", {QStringLiteral("--ddt"), QStringLiteral("999999")}, 3,
         QStringLiteral("Nessuno scambio nel registro per la scelta fatta")},
        {"days to come", {QStringLiteral("--dal"), QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yy"))}, 3,
         QStringLiteral("Nessuno scambio nel registro per la scelta fatta")},
        {"an unknown kind", {QStringLiteral("--tipo"), QStringLiteral("invio")}, 2, QStringLiteral("tipo non valido: invio")},
        {"no document ID", {QStringLiteral("--ddt"), QStringLiteral("x")}, 2, QStringLiteral("ID del DDT non valido: x")},
        {"a period backwards", {QStringLiteral("--dal"), QStringLiteral("02/01/26"), QStringLiteral("--al"), QStringLiteral("01/01/26")}, 2,
         QStringLiteral("Periodo non valido")},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const Esito e = spediz(QStringList{QStringLiteral("registro")} + c.argomenti);
        EXPECT_EQ(e.codice, c.codice) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(c.messaggio)) << e.err.toStdString();
        EXPECT_TRUE(e.out.isEmpty()) << e.out.toStdString();
    }
    const QString oggi = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const Esito tutti = spediz({QStringLiteral("registro"), QStringLiteral("--dal"), oggi, QStringLiteral("--al"), oggi});
    EXPECT_EQ(tutti.codice, 0);
    EXPECT_EQ(tutti.out, r.out);
}

TEST_F(InvioCliTest, ReceiptFilesWaitingAreListed)
{
    for (const char *nome : {"carico_001.csv", "carico_002.csv", "leggimi.txt"}) {
        QFile f(ftp.root() + QStringLiteral("/comunicazioni_carichi_merce/") + QLatin1String(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Esito e = spediz({QStringLiteral("elenca-carichi")});
    ASSERT_EQ(e.codice, 0) << e.err.toStdString();
    EXPECT_EQ(e.out, QStringLiteral("carico_001.csv\ncarico_002.csv\n"));

    QDir(ftp.root() + QStringLiteral("/comunicazioni_carichi_merce")).removeRecursively();
    e = spediz({QStringLiteral("elenca-carichi")});
    EXPECT_EQ(e.codice, 1);
    EXPECT_TRUE(e.err.contains(QStringLiteral("Errore: Impossibile caricare i files:\nLettura elenco files fallita:\n550")))
        << e.err.toStdString();
}

} // namespace

// A clerk holds one of the send's documents open for editing (its row updated in a transaction
// left open) from before the upload: the marking after the delivery waits for it, within the
// bound. Runs the send with the bound of `attesa` seconds; the clerk lets the row go `rilascio`
// ms after the send came to its delivering rename, or after the send ended when none is given.
class MarcaturaCliTest : public InvioCliTest {
protected:
    Esito inviaConDocumentoInModifica(const char *attesa, std::optional<int> rilascio)
    {
        const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
        db::Database database;
        database.open(inst.companyDb());
        // The send's documents once it has named its files, and whether it came to deliver.
        auto fase = [&](int minima) -> std::optional<qint64> {
            try {
                db::Transaction l(database, db::TransactionKind::ReadCommittedReadOnly);
                db::Statement s(l, QStringLiteral("SELECT FIRST 1 C.IDDDT FROM SPEDIZ_INVII I\n"
                                                  "JOIN SPEDIZ_INVII_DDT C ON C.IDINVIO=I.ID WHERE I.FASE>=:FASE"));
                s.bind("FASE", db::Value(std::int64_t(minima)));
                if (s.next())
                    return s.integer(0);
            } catch (const db::Error &) {
                // The tables of the sends are made by the first send.
            }
            return std::nullopt;
        };
        QProcess p;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("SPEDIZ_ATTESA_DB"), QString::fromLatin1(attesa));
        p.setProcessEnvironment(ambiente);
        p.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"),
                {QStringLiteral("invia-speed"), QStringLiteral("--si"), QStringLiteral("--utente"),
                 QString::number(TestInstallation::kUtente)});
        db::Transaction impiegato;
        std::optional<qint64> documento;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (documento = fase(1)).has_value() || p.state() == QProcess::NotRunning; },
                                    120000));
        EXPECT_TRUE(documento.has_value()) << p.readAllStandardError().toStdString();
        if (documento) {
            impiegato.start(database, db::TransactionKind::ReadCommitted);
            // Opened as the desk opens it: tried again while the send's own claim is settling.
            const QDeadlineTimer limite(60000);
            for (bool preso = false; !preso && !limite.hasExpired();) {
                try {
                    db::Statement(impiegato, QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ=STATUS_SPEDIZ WHERE ID=:ID"))
                        .bind("ID", db::Value(*documento))
                        .execute();
                    preso = true;
                } catch (const db::Error &e) {
                    if (!e.ConflittoDiBlocco())
                        throw;
                    QThread::msleep(5);
                }
            }
            EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati) << "marked before the document was opened";
            if (rilascio) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return fase(2).has_value() || p.state() == QProcess::NotRunning; },
                                            120000));
                QThread::msleep(*rilascio);
                impiegato.rollback();
            }
        }
        EXPECT_TRUE(p.waitForFinished(120000)) << "spediz did not end";
        if (impiegato.isActive())
            impiegato.rollback();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
};

TEST_F(MarcaturaCliTest, ADocumentOpenForEditingAndLetGoWithinTheBoundIsMarked)
{
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    const Esito e = inviaConDocumentoInModifica("30", 1500);
    EXPECT_EQ(e.codice, 0) << e.err.toStdString();
    EXPECT_TRUE(e.err.contains(QStringLiteral("Spedizione effettuata"))) << e.err.toStdString();
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
    EXPECT_EQ(QDir(remoto()).entryList(QDir::Files).size(), 5);
}

// Held beyond the bound: the set stays delivered, the message says that the next run marks the
// documents, and the next run does, without sending them again.
TEST_F(MarcaturaCliTest, ADocumentHeldBeyondTheBoundIsMarkedByTheNextRun)
{
    const int giaInviati = contaDDT(QStringLiteral("INVIATO"));
    const Esito e = inviaConDocumentoInModifica("2", std::nullopt);
    EXPECT_EQ(e.codice, 1) << e.err.toStdString();
    EXPECT_TRUE(e.err.contains(QStringLiteral(
        "il database è occupato da un'altra operazione: un DDT dell'invio è aperto in modifica su un'altra "
        "postazione e non si è liberato entro 2 secondi.\nLa spedizione risulta consegnata: i DDT saranno "
        "segnati \"INVIATO\" dal prossimo invio o collegamento al server")))
        << e.err.toStdString();
    EXPECT_FALSE(e.err.contains(QStringLiteral("deadlock"))) << e.err.toStdString();
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati);
    const QStringList consegnati = QDir(remoto()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(consegnati.size(), 5);

    const Esito dopo = spediz({QStringLiteral("invia-speed"), QStringLiteral("--si")});
    EXPECT_TRUE(dopo.err.contains(QStringLiteral("risulta consegnato"))) << dopo.err.toStdString();
    EXPECT_EQ(contaDDT(QStringLiteral("INVIATO")), giaInviati + daInviare);
    EXPECT_EQ(QDir(remoto()).entryList(QDir::Files, QDir::Name), consegnati);
}
