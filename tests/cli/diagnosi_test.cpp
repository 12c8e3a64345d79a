// `spediz diagnosi` run as a program on a demo installation whose accounts point at the FTP and
// SMTP test servers: all well, then each fault made to happen, with nothing changed on the
// server or in the journal.
#include "db/database.h"
#include "session/segreti.h"
#include "support/installazione.h"
#include "support/servers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using testsupport::FtpTestServer;
using testsupport::SmtpTestServer;
using testsupport::TestInstallation;

namespace {

// Converts a UTF-8 literal to QString, so that accented expected texts such as "non è una
// cartella" compare correctly against the program's output.
QString q(const char *testo)
{
    return QString::fromUtf8(testo);
}

// Result of one spediz run; codice stays -1 when the process did not exit normally, for example if
// it crashed or was killed after the timeout.
struct Esito {
    int codice = -1;
    QString out;
    QString err;
};

class DiagnosiCli : public ::testing::Test {
protected:
    // SPEDIZ_CHIAVE is set in this process before anything else, so every spediz child started
    // later inherits it. The archive folder is created so the storage-folder check passes by
    // default. The DHL folders sit under "dhl", matching DHL_FTP_SUBDIR below. Passwords are
    // stored in TABX ciphered with segreti::cifra, never in clear.
    void SetUp() override
    {
        m_chiavePrecedente = qgetenv("SPEDIZ_CHIAVE");
        qputenv("SPEDIZ_CHIAVE", QFile::encodeName(chiave()));
        QDir().mkpath(archivio());
        ASSERT_TRUE(smtp.start());
        avviaFtp(QStringLiteral("spediz-pw"));
        for (const char *c : {"ddt_ordini_spedizione", "comunicazioni_carichi_merce", "dhl/wla/build", "dhl/wla/work"})
            ASSERT_TRUE(QDir().mkpath(ftp.root() + u'/' + q(c)));
        parametro("SPEDIZ_FTP_USER", ftp.user());
        parametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(ftp.password()));
        parametro("DHL_FTP_USER", ftp.user());
        parametro("DHL_FTP_PASSWORD", segreti::cifra(ftp.password()));
        parametro("DHL_FTP_SUBDIR", q("dhl"));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", smtp.host());
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QString::number(smtp.port()));
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_USER", smtp.user());
        parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(smtp.password()));
        parametro("SPEDIZ_DIR_STO_FILE", archivio());
    }
    // Restores the value saved in SetUp, so later tests in the same process do not inherit this
    // fixture's key path.
    void TearDown() override { qputenv("SPEDIZ_CHIAVE", m_chiavePrecedente); }

    // (Re)starts the FTP server with that password and points both accounts at it.
    void avviaFtp(const QString &password)
    {
        // The server must be stopped before it can be started with other options. Both server
        // parameters are rewritten after each start, so both accounts follow the server's current
        // host and port.
        ftp.stop();
        testsupport::FtpServerOptions opzioni;
        opzioni.password = password;
        ASSERT_TRUE(ftp.start(opzioni));
        const QString server = QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port());
        parametro("SPEDIZ_FTP_SERVER", server);
        parametro("DHL_FTP_SERVER", server);
    }

    // Deleting before inserting keeps at most one TABX row per name. Each call opens its own
    // connection and commits, so the value is in the database before any spediz child reads it.
    // CODICE comes from the CODICETABXCOUNTER generator.
    void parametro(const char *nome, const QString &valore)
    {
        db::Database database;
        database.open(inst.companyDb());
        db::Transaction t(database);
        db::Statement(t, q("DELETE FROM TABX WHERE NOME=:NOME")).bind("NOME", q(nome)).execute();
        db::Statement(t, q("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :VALORE)"))
            .bind("NOME", q(nome))
            .bind("VALORE", valore)
            .execute();
        t.commit();
    }

    // Runs the built binary and waits up to 180000 ms (three minutes). A failed wait is recorded
    // as a non-fatal failure, and the output read so far is still returned.
    Esito spediz(QStringList argomenti)
    {
        QProcess p;
        p.start(QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz"), argomenti);
        EXPECT_TRUE(p.waitForFinished(180000)) << "spediz did not end";
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    Esito diagnosi()
    {
        return spediz({q("diagnosi"), q("--utente"), QString::number(TestInstallation::kUtente)});
    }

    // Every file and folder under the FTP root, and the journal's tables and rows.
    QStringList statoServer() const
    {
        // Only sorted full paths are collected, not contents, so a before-and-after comparison
        // catches any file or folder added or removed, including hidden ones.
        QStringList voci;
        QDirIterator it(ftp.root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            voci << it.next();
        voci.sort();
        return voci;
    }
    // The result is the number of tables named SPEDIZ_..., followed by "/" and the SPEDIZ_REGISTRO
    // row count when that table exists. For example, "0" means no such tables, and "3/12" means
    // three tables and 12 journal rows. This catches both a journal being created and rows being
    // added.
    QString statoRegistro()
    {
        QString stato = inst.queryCompany(
            q("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'SPEDIZ_'"));
        if (inst.queryCompany(q("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='SPEDIZ_REGISTRO'")) != q("0"))
            stato += u'/' + inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_REGISTRO"));
        return stato;
    }

    // The output line of a check.
    static QString riga(const Esito &e, const QString &voce)
    {
        // Each output line begins with an 8-character status field ("OK      " or "ERRORE  "), so
        // mid(8) skips it and the check name must follow at once with a colon. For example,
        // "ERRORE  File chiave: mancante" matches voce "File chiave". An empty string means no
        // line matched.
        for (const QString &r : e.out.split(u'\n'))
            if (r.mid(8).startsWith(voce + u':'))
                return r;
        return {};
    }

    QString chiave() const { return cartelle.file(q("spediz.key")); }
    QString archivio() const { return cartelle.file(q("archivio")); }

    TestInstallation inst;
    testsupport::TestFolder cartelle;
    FtpTestServer ftp;
    SmtpTestServer smtp;

private:
    QByteArray m_chiavePrecedente;
};

TEST_F(DiagnosiCli, AWellConfiguredInstallationIsAllOkAndNothingChanges)
{
    const QStringList server = statoServer();
    const QString registro = statoRegistro();
    // With the trace of the servers' dialogue, to see the probe go through.
    const Esito e = spediz({q("diagnosi"), q("--utente"), QString::number(TestInstallation::kUtente), q("--traccia")});
    EXPECT_EQ(e.codice, 0) << e.out.toStdString() << e.err.toStdString();
    const QStringList righe = e.out.trimmed().split(u'\n');
    // Every line of output must be an OK, not just the ones named below.
    for (const QString &r : righe)
        EXPECT_TRUE(r.startsWith(q("OK      "))) << r.toStdString();
    for (const char *voce : {"Installazione", "Database della ditta", "Indici della scrivania", "File chiave",
                             "FTP SpeedLogistik", "FTP DHL", "Server di posta", "Cartella SPEDIZ_DIR_STO_FILE"})
        EXPECT_FALSE(riga(e, q(voce)).isEmpty()) << voce << "\n" << e.out.toStdString();
    EXPECT_TRUE(riga(e, q("FTP DHL")).contains(q("scrittura di prova riusciti"))) << e.out.toStdString();
    EXPECT_TRUE(riga(e, q("Server di posta")).contains(q("accesso riuscito"))) << e.out.toStdString();
    // The probe went through the server and left nothing; no mail; nothing in the journal.
    for (const char *passo : {"> STOR ", "> RNFR ", "> RNTO ", "> DELE ", "< 235"})
        EXPECT_EQ(e.err.count(q(passo)), QString::fromLatin1(passo).startsWith(u'<') ? 1 : 2) << passo << "\n" << e.err.toStdString();
    // The mail check only logs in; starting a message would show MAIL FROM or DATA in the trace.
    for (const char *invio : {"> MAIL FROM", "> DATA"})
        EXPECT_FALSE(e.err.contains(q(invio))) << e.err.toStdString();
    EXPECT_EQ(statoServer(), server);
    EXPECT_TRUE(smtp.messages().isEmpty());
    EXPECT_EQ(statoRegistro(), registro);
    // The storage folder was created empty in SetUp and must stay empty.
    EXPECT_TRUE(QDir(archivio()).isEmpty());
}

// A fault made to happen, the line that must say it, and what it says.
struct Guasto {
    // Suffix of the generated test name, so it must be unique and made only of letters, digits and
    // underscores.
    const char *nome;
    // Plain function pointer taking the base fixture, so the table below can be a constant array
    // of aggregates.
    void (*provoca)(DiagnosiCli &);
    const char *voce;
    const char *testo;
};

// The helpers cast to DiagnosiGuasto because a derived class may reach DiagnosiCli's protected
// members only through its own type. The cast is valid because every parameterised test object is
// a DiagnosiGuasto.
class DiagnosiGuasto : public DiagnosiCli, public ::testing::WithParamInterface<Guasto> {
public:
    static void cambiaPasswordFtp(DiagnosiCli &d) { static_cast<DiagnosiGuasto &>(d).avviaFtp(q("altra-pw")); }
    static void fermaFtp(DiagnosiCli &d) { static_cast<DiagnosiGuasto &>(d).ftp.stop(); }
    // An ASSERT inside a helper returns only from the helper, which is why the test checks
    // HasFatalFailure right after calling it.
    static void togliChiave(DiagnosiCli &d) { ASSERT_TRUE(QFile::remove(static_cast<DiagnosiGuasto &>(d).chiave())); }
    // Replaces the storage folder with an empty regular file at the same path.
    static void archivioFile(DiagnosiCli &d)
    {
        const QString cartella = static_cast<DiagnosiGuasto &>(d).archivio();
        ASSERT_TRUE(QDir(cartella).removeRecursively());
        QFile f(cartella);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    static void archivioMancante(DiagnosiCli &d)
    {
        ASSERT_TRUE(QDir(static_cast<DiagnosiGuasto &>(d).archivio()).removeRecursively());
    }
    static void passwordPosta(DiagnosiCli &d)
    {
        static_cast<DiagnosiGuasto &>(d).parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(q("sbagliata")));
    }
    static void sottocartellaDhl(DiagnosiCli &d) { static_cast<DiagnosiGuasto &>(d).parametro("DHL_FTP_SUBDIR", q("altrove")); }
    static void cartellaSpeed(DiagnosiCli &d)
    {
        ASSERT_TRUE(QDir(static_cast<DiagnosiGuasto &>(d).ftp.root() + q("/comunicazioni_carichi_merce")).removeRecursively());
    }
    // Adds read permission for other users to the owner's read and write bits.
    static void chiaveEsposta(DiagnosiCli &d)
    {
        ASSERT_TRUE(QFile::setPermissions(static_cast<DiagnosiGuasto &>(d).chiave(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    }
    // The probe is stored, then its rename refused: it must not stay on the server.
    static void renameRifiutato(DiagnosiCli &d) { static_cast<DiagnosiGuasto &>(d).ftp.setRefused({q("RNFR")}); }
};

// The 530 and 535 texts are the standard FTP and SMTP replies for a refused login. A stopped
// server affects both FTP accounts, but only the DHL line is checked.
const Guasto kGuasti[] = {
    {"KeyFileReadableByOthers", &DiagnosiGuasto::chiaveEsposta, "File chiave", "accessibile ad altri utenti"},
    {"ProbeRenameRefused", &DiagnosiGuasto::renameRifiutato, "FTP SpeedLogistik", "prova di rinomina"},
    {"FtpPasswordChangedOnTheServer", &DiagnosiGuasto::cambiaPasswordFtp, "FTP SpeedLogistik", "530"},
    {"FtpServerStopped", &DiagnosiGuasto::fermaFtp, "FTP DHL", "collegamento o accesso"},
    {"KeyFileRemoved", &DiagnosiGuasto::togliChiave, "File chiave", "mancante"},
    {"StorageFolderIsAFile", &DiagnosiGuasto::archivioFile, "Cartella SPEDIZ_DIR_STO_FILE", "non è una cartella"},
    {"StorageFolderMissing", &DiagnosiGuasto::archivioMancante, "Cartella SPEDIZ_DIR_STO_FILE", "non esiste"},
    {"MailPasswordWrong", &DiagnosiGuasto::passwordPosta, "Server di posta", "535"},
    {"DhlSubFolderMissing", &DiagnosiGuasto::sottocartellaDhl, "FTP DHL", "sottocartella \"altrove\""},
    {"SpeedFolderMissing", &DiagnosiGuasto::cartellaSpeed, "FTP SpeedLogistik", "cartella \"comunicazioni_carichi_merce\""},
};

// Names each instance after Guasto::nome, for example Guasti/DiagnosiGuasto.KeyFileRemoved/...
INSTANTIATE_TEST_SUITE_P(Guasti, DiagnosiGuasto, ::testing::ValuesIn(kGuasti),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_P(DiagnosiGuasto, TheFaultIsSaidOnItsLineAndExitsOne)
{
    // The fault is made before the snapshots, so the comparisons below measure only what diagnosi
    // itself changes.
    GetParam().provoca(*this);
    if (HasFatalFailure())
        return;
    // A stopped server has nothing to list, so its state is compared only when it is running.
    const QStringList server = ftp.isRunning() ? statoServer() : QStringList();
    const QString registro = statoRegistro();
    const Esito e = diagnosi();
    // Exit code 1 means a check failed, as opposed to 0 for all OK and 2 for a usage error.
    EXPECT_EQ(e.codice, 1) << e.out.toStdString() << e.err.toStdString();
    const QString r = riga(e, q(GetParam().voce));
    EXPECT_TRUE(r.startsWith(q("ERRORE  "))) << e.out.toStdString();
    EXPECT_TRUE(r.contains(q(GetParam().testo))) << r.toStdString();
    EXPECT_TRUE(r.contains(q("Rimedio: "))) << r.toStdString();
    // The other checks still ran: the storage folder's line is always there.
    EXPECT_FALSE(riga(e, q("Cartella SPEDIZ_DIR_STO_FILE")).isEmpty()) << e.out.toStdString();
    if (ftp.isRunning())
        EXPECT_EQ(statoServer(), server);
    EXPECT_TRUE(smtp.messages().isEmpty());
    EXPECT_EQ(statoRegistro(), registro);
}

// Only this child's environment points SPEDIZ_CARTELLA_HOST at a folder that does not exist; it
// still inherits SPEDIZ_CHIAVE from SetUp.
TEST_F(DiagnosiCli, AWrongHostFolderIsSaidOnTheFirstLine)
{
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(q("SPEDIZ_CARTELLA_HOST"), cartelle.file(q("altrove")));
    p.setProcessEnvironment(ambiente);
    p.start(q(SPEDIZ_BINARY_DIR "/src/spediz"), {q("diagnosi"), q("--utente"), q("1")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.startsWith(q("ERRORE  Installazione: "))) << out.toStdString();
    EXPECT_TRUE(out.contains(q("SPEDIZ_CARTELLA_HOST"))) << out.toStdString();
    // Diagnosing a wrong host folder must not create the user database there.
    EXPECT_FALSE(QFileInfo::exists(cartelle.file(q("altrove/user/user.fdb"))));
}

TEST_F(DiagnosiCli, AMissingUserIsAUsageError)
{
    // Without --utente, the run fails with exit code 2, and standard error names the missing
    // option.
    const Esito e = spediz({q("diagnosi")});
    EXPECT_EQ(e.codice, 2) << e.err.toStdString();
    EXPECT_TRUE(e.err.contains(q("--utente"))) << e.err.toStdString();
}

} // namespace

// A missing index is only advice. The line stays OK and quotes the exact CREATE INDEX statement,
// and the same statement run here makes the next diagnosis report the index as present.
TEST_F(DiagnosiCli, TheDesksIndexIsAdvisedWhileMissingAndSeenOnceMade)
{
    const Esito senza = diagnosi();
    EXPECT_EQ(senza.codice, 0) << senza.out.toStdString();
    EXPECT_TRUE(riga(senza, q("Indici della scrivania")).startsWith(q("OK      "))) << senza.out.toStdString();
    EXPECT_TRUE(riga(senza, q("Indici della scrivania"))
                    .contains(q("CREATE INDEX IDX_DDT_VETTORE_DATA ON DDT (VETTORE, DATADOCUMENTO)")))
        << senza.out.toStdString();
    inst.execCompany(q("CREATE INDEX IDX_DDT_VETTORE_DATA ON DDT (VETTORE, DATADOCUMENTO)"));
    const Esito con = diagnosi();
    EXPECT_TRUE(riga(con, q("Indici della scrivania")).contains(q("indice IDX_DDT_VETTORE_DATA su DDT (VETTORE, DATADOCUMENTO) presente")))
        << con.out.toStdString();
}
