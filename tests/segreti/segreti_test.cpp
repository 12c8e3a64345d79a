// Sealing of the stored passwords: real key files in a temporary folder, a real company database.
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "support/chiaveprovvisoria.h"

#include "db/database.h"
#include "session/datamodulespediz.h"
#include "session/tabxform.h"
#include "support/installazione.h"
#include "support/piattaforma_prove.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

using namespace segreti;

namespace {

// Reads the whole file; a file that cannot be opened, such as a missing key, reads as an empty
// array.
QByteArray contenuto(const QString &percorso)
{
    QFile file(percorso);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void scrivi(const QString &percorso, const QByteArray &dati)
{
    QFile file(percorso);
    // A failed open fails the test, but from inside this helper it returns only from here and the
    // caller carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(dati);
}

unsigned modo(const QString &percorso)
{
    // Keeps only the owner, group and others bits, dropping the file-type bits. For example, a
    // regular file with mode 0100600 gives 0600.
    return testsupport::ModoFile(percorso) & 0777u;
}

class SegretiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key sits two folders below the temporary folder and does not exist yet. The first
        // seal must create the folders as well as the file.
        chiave = folder.file(QStringLiteral("config/spediz/spediz.key"));
        chiaveProvvisoria.usa(chiave);
    }

    // The message of the ESpediz raised by the call; fails the test when none is raised.
    static QString errore(const std::function<void()> &chiamata)
    {
        try {
            chiamata();
        } catch (const ESpediz &e) {
            // what() and Messaggio() must carry the same text, so either way of reading the error
            // shows it. Exceptions other than ESpediz leave errore and are reported by gtest as
            // failures.
            EXPECT_EQ(std::string(e.what()), e.Messaggio().toStdString());
            return e.Messaggio();
        }
        ADD_FAILURE() << "no ESpediz raised";
        // The empty string returned after the failure also makes the caller's checks on the
        // message fail.
        return {};
    }

    testsupport::TestFolder folder;
    // The key file path in use; some tests point it elsewhere.
    QString chiave;
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

TEST_F(SegretiTest, SealedPasswordsAreAsciiHideTheClearTextAndOpenAgain)
{
    // Forty of them make 120 bytes of clear text, the largest case here.
    const QString quaranta = QString(40, QChar(0x20AC));  // "€" takes three bytes in UTF-8
    // Covers an accented text, an apostrophe, a clear text that already starts with the ENC1:
    // prefix and so must still be sealed, and two 40-character texts.
    const QString passwords[] = {
        QStringLiteral("segreta"),
        QStringLiteral("Pässwörd-àèìòù é ç"),
        QStringLiteral("con l'apostrofo"),
        QStringLiteral("ENC1:sembra-cifrata"),
        QString(40, QLatin1Char('x')),
        quaranta,
    };
    for (const QString &chiaro : passwords) {
        SCOPED_TRACE(chiaro.toStdString());
        const QString memorizzato = cifra(chiaro);
        EXPECT_TRUE(cifrato(memorizzato));
        EXPECT_TRUE(memorizzato.startsWith(QStringLiteral("ENC1:")));
        EXPECT_FALSE(memorizzato.contains(chiaro));
        EXPECT_FALSE(memorizzato.contains(QLatin1Char('\'')));  // the parameter write would alter it
        // Every character of the sealed value must be ASCII, below 0x80.
        for (QChar c : memorizzato)
            ASSERT_LT(c.unicode(), 0x80) << memorizzato.toStdString();
        EXPECT_LE(memorizzato.size(), 255);  // TABX.TESTO
        EXPECT_EQ(decifra(memorizzato), chiaro);
    }
    // An empty password seals to an empty string, so an unset password stays unset.
    EXPECT_EQ(cifra(QString()), QString());
}

TEST_F(SegretiTest, EachSealDrawsANewNonce)
{
    // Two seals of the same text must differ, yet both must open to the same clear text.
    const QString a = cifra(QStringLiteral("segreta"));
    const QString b = cifra(QStringLiteral("segreta"));
    EXPECT_NE(a, b);
    EXPECT_EQ(decifra(a), QStringLiteral("segreta"));
    EXPECT_EQ(decifra(b), QStringLiteral("segreta"));
}

TEST_F(SegretiTest, ValuesStoredInTheClearAreReadAsTheyAreWithoutAKey)
{
    // Only the exact uppercase prefix "ENC1:" at the very start marks a sealed value. A lowercase
    // prefix, the prefix without a colon, a leading space or an empty value are all clear text and
    // come back unchanged.
    const QString chiari[] = {
        QStringLiteral("segreta"), QString(), QStringLiteral("enc1:abc"), QStringLiteral("ENC1"),
        QStringLiteral(" ENC1:abc"), QStringLiteral("Pässwörd"),
    };
    for (const QString &valore : chiari) {
        SCOPED_TRACE(valore.toStdString());
        EXPECT_FALSE(cifrato(valore));
        EXPECT_EQ(decifra(valore), valore);
    }
    // Reading clear values never creates a key file.
    EXPECT_FALSE(QFile::exists(chiave));
}

TEST_F(SegretiTest, KeyFileIsMadeOnFirstSealForItsOwnerOnlyAndThenKept)
{
    ASSERT_FALSE(QFile::exists(chiave));
    // percorsoChiave already reports the path before the file exists.
    EXPECT_EQ(percorsoChiave(), chiave);

    const QString memorizzato = cifra(QStringLiteral("segreta"));
    ASSERT_TRUE(QFile::exists(chiave));
    const QByteArray byte = contenuto(chiave);
    // The key is 32 bytes. It is readable and writable by its owner only (0600), inside a folder
    // that only the owner can enter (0700).
    EXPECT_EQ(byte.size(), 32);
    EXPECT_EQ(modo(chiave), 0600u);
    EXPECT_EQ(modo(QFileInfo(chiave).absolutePath()), 0700u);
    // Nothing left over from the temporary file.
    EXPECT_EQ(QDir(QFileInfo(chiave).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("spediz.key")});

    // A second seal reuses the existing key byte for byte, and the value sealed first still opens.
    cifra(QStringLiteral("altra"));
    EXPECT_EQ(contenuto(chiave), byte);
    EXPECT_EQ(decifra(memorizzato), QStringLiteral("segreta"));
}

TEST_F(SegretiTest, ACopiedKeyFileReadsTheSameValues)
{
    const QString memorizzato = cifra(QStringLiteral("Pässwörd"));
    const QString copia = folder.file(QStringLiteral("altra-postazione.key"));
    // A key copied to another path opens the same values; nothing ties a key to where it lies.
    ASSERT_TRUE(QFile::copy(chiave, copia));
    chiaveProvvisoria.usa(copia);
    EXPECT_EQ(decifra(memorizzato), QStringLiteral("Pässwörd"));
}

TEST_F(SegretiTest, MissingOrDifferentKeyIsAnErrorNamingTheKeyFile)
{
    const QString memorizzato = cifra(QStringLiteral("segreta"));
    const QString altra = folder.file(QStringLiteral("altra/spediz.key"));
    chiaveProvvisoria.usa(altra);

    // With no file at the configured path, opening fails with "chiave mancante" and the path in
    // the message.
    const QString mancante = errore([&] { decifra(memorizzato); });
    EXPECT_TRUE(mancante.startsWith(QStringLiteral("Impossibile decifrare la password memorizzata: chiave mancante")))
        << mancante.toStdString();
    EXPECT_TRUE(mancante.contains(QDir::toNativeSeparators(altra))) << mancante.toStdString();
    EXPECT_FALSE(QFile::exists(altra));  // reading never makes a key

    // Sealing at the other path makes a new key there. From then on the old value fails with
    // "chiave diversa", and the clear text never appears in the message.
    cifra(QStringLiteral("x"));  // a key of its own at the other place
    ASSERT_TRUE(QFile::exists(altra));
    const QString diversa = errore([&] { decifra(memorizzato); });
    EXPECT_TRUE(diversa.startsWith(QStringLiteral("Impossibile decifrare la password memorizzata: chiave diversa")))
        << diversa.toStdString();
    EXPECT_TRUE(diversa.contains(QDir::toNativeSeparators(altra))) << diversa.toStdString();
    EXPECT_FALSE(diversa.contains(QStringLiteral("segreta")));
}

TEST_F(SegretiTest, DamagedValuesAreAnErrorNamingTheKeyFile)
{
    const QString buono = cifra(QStringLiteral("segreta"));
    // An index halfway into the part after the five-character "ENC1:" prefix. For example, a
    // 50-character value gives 5 + 45 / 2 = 27.
    const int centro = 5 + (buono.size() - 5) / 2;
    QString alterato = buono;
    // Flipping that character between 'A' and 'B' keeps it valid base64 while changing the sealed
    // bytes.
    alterato[centro] = alterato[centro] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    // The cases are: an empty payload, text that is not base64, too few bytes, a tampered byte,
    // the value cut short by four characters, four base64 characters appended, and a non-ASCII
    // character appended. Each must raise an error naming the key file.
    const QString danneggiati[] = {
        QStringLiteral("ENC1:"),
        QStringLiteral("ENC1:@@@@ non base64"),
        QStringLiteral("ENC1:") + QString::fromLatin1(QByteArray(10, 'k').toBase64()),  // shorter than nonce + tag
        QStringLiteral("ENC1:") + QString::fromLatin1(QByteArray(40, 'k').toBase64()),  // tag of nothing
        alterato,
        buono.left(buono.size() - 4),
        buono + QStringLiteral("AAAA"),
        buono + QStringLiteral("é"),
    };
    for (const QString &valore : danneggiati) {
        SCOPED_TRACE(valore.toStdString());
        const QString messaggio = errore([&] { decifra(valore); });
        EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Impossibile decifrare la password memorizzata: ")));
        EXPECT_TRUE(messaggio.contains(QDir::toNativeSeparators(chiave))) << messaggio.toStdString();
    }
}

TEST_F(SegretiTest, ABrokenKeyFileIsRefusedAndLeftAlone)
{
    const QString memorizzato = cifra(QStringLiteral("segreta"));
    // Five bytes instead of the 32 a key has.
    const QByteArray rotta("corta");
    scrivi(chiave, rotta);

    // Sealing with a broken key is refused rather than replacing the key.
    const QString cifrando = errore([] { cifra(QStringLiteral("nuova")); });
    EXPECT_TRUE(cifrando.contains(QDir::toNativeSeparators(chiave))) << cifrando.toStdString();
    EXPECT_EQ(contenuto(chiave), rotta);  // another key would lose every value sealed before

    const QString decifrando = errore([&] { decifra(memorizzato); });
    EXPECT_TRUE(decifrando.contains(QDir::toNativeSeparators(chiave))) << decifrando.toStdString();
}

TEST_F(SegretiTest, KeyPlaceComesFromTheSettingOrTheUserConfigurationFolder)
{
    // A relative key path is resolved against the current directory.
    chiaveProvvisoria.usa(QStringLiteral("relativa.key"));
    EXPECT_EQ(percorsoChiave(), QDir::current().absoluteFilePath(QStringLiteral("relativa.key")));

    // Without the setting, the key lives under the user's generic configuration folder, in
    // spediz/spediz.key.
    chiaveProvvisoria.togli();
    EXPECT_EQ(percorsoChiave(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/spediz/spediz.key"));
}

TEST_F(SegretiTest, OnlyThePasswordParametersAreSecret)
{
    // Only the exact uppercase names count as secret; a lowercase name or an empty name does not.
    const std::pair<const char *, bool> casi[] = {
        {"SPEDIZ_FTP_PASSWORD", true},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", true},
        {"DHL_FTP_PASSWORD", true},
        {"SPEDIZ_FTP_CHIAVE_SSH_PASSWORD", true},
        {"DHL_FTP_CHIAVE_SSH_PASSWORD", true},
        {"SPEDIZ_FTP_CHIAVE_SSH", false},
        {"SPEDIZ_FTP_USER", false},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_USER", false},
        {"spediz_ftp_password", false},
        {"", false},
    };
    for (const auto &[nome, segreto] : casi)
        EXPECT_EQ(parametroSegreto(QString::fromLatin1(nome)), segreto) << nome;
    int password = 0;
    // Counts the parameters of type Password in the module's list. The count must match the five
    // secret names above, so a new password parameter changes it.
    for (const parametri::TParametroModulo &p : parametri::Elenco)
        password += p.tipo == parametri::TipoValore::Password;
    EXPECT_EQ(password, 5);  // the three logins and the passphrases of the two SFTP key files
}

TEST_F(SegretiTest, TheLongestSealedPasswordFitsTabxAndComesBackWhole)
{
    // The longest clear text from the first test, about to be stored in a real company database.
    const QString chiaro = QString(40, QChar(0x20AC));
    const QString memorizzato = cifra(chiaro);

    db::Database database;
    // A fresh company database file inside the temporary folder.
    database.open(testsupport::freshDatabase(testsupport::Schema::Company, folder.file(QStringLiteral("ditta.fdb"))));
    {
        // The insert runs in its own block, so its transaction is committed and destroyed before
        // the reading transaction starts.
        db::Transaction t(database);
        db::Statement insert(t, QStringLiteral("INSERT INTO TABX (CODICE,NOME,TESTO) VALUES "
                                               "(GEN_ID(CODICETABXCOUNTER,1), :NOME, :TESTO)"));
        insert.bind("NOME", QStringLiteral("DHL_FTP_PASSWORD")).bind("TESTO", memorizzato).execute();
        t.commit();
    }
    db::Transaction t(database);
    db::Statement select(t, QStringLiteral("SELECT TESTO FROM TABX WHERE NOME=:NOME"));
    select.bind("NOME", QStringLiteral("DHL_FTP_PASSWORD"));
    ASSERT_TRUE(select.next());
    // The value comes back from TABX.TESTO character for character and still opens to the clear
    // text.
    EXPECT_EQ(select.text(0), memorizzato);
    EXPECT_EQ(decifra(select.text(0)), chiaro);
}

TEST_F(SegretiTest, APasswordIsSealedOnlyWithTheKeyThatOpensTheCompanysOthers)
{
    testsupport::TestInstallation inst(testsupport::Schema::Company);
    TTabXForm sessione;
    sessione.SetUserPerNum(testsupport::TestInstallation::kUtente);
    TDataModuleSpediz dataModule(nullptr, &sessione);
    ASSERT_TRUE(dataModule.Connesso());

    // prima names the fixture's key, which the seal on the next line creates. mancante never keeps
    // a key between cases, and altra gets a different key of its own.
    const QString prima = chiave;  // the first workstation's key, made by the first seal below
    const QString sigillataPrima = cifra(QStringLiteral("mail-pw"));
    const QString mancante = folder.file(QStringLiteral("postazione2/spediz.key"));
    const QString altra = folder.file(QStringLiteral("postazione3/spediz.key"));
    chiaveProvvisoria.usa(altra);
    cifra(QStringLiteral("x"));  // a key of its own

    const QString ftp = QStringLiteral("SPEDIZ_FTP_PASSWORD");
    const QString mail = QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD");
    const struct {
        const char *caso;
        QString chiave;      // the workstation's key file
        QString ftp, mail;   // stored before
        // A case succeeds only if the key in use opens the other sealed password, or if no other
        // password is sealed.
        QString messaggio;   // the start of the refusal; empty: sealed with that key
    } casi[] = {
        {"first password of the company, no key file", mancante, {}, {}, {}},
        {"no key file, another password sealed", mancante, {}, sigillataPrima,
         QStringLiteral("File chiave %1 mancante: le password già memorizzate (%2) sono cifrate con la chiave della "
                        "prima postazione e una chiave nuova le renderebbe illeggibili.\nCopiare il file chiave dalla "
                        "prima postazione in %1, oppure ricominciare da capo con spediz parametri --nuova-chiave.")
             .arg(QDir::toNativeSeparators(mancante), mail)},
        {"another key", altra, {}, sigillataPrima,
         QStringLiteral("Il file chiave %1 non apre le password già memorizzate (%2): non è quello della prima "
                        "postazione.\nCopiare il file chiave dalla prima postazione in %1")
             .arg(QDir::toNativeSeparators(altra), mail)},
        {"no key file, only the password replaced was sealed", mancante, sigillataPrima, {}, {}},
        {"the first workstation's key", prima, sigillataPrima, sigillataPrima, {}},
        {"no key file, another password in the clear", mancante, {}, QStringLiteral("in-chiaro"), {}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        // Removed before every case, because a successful case with mancante creates a key there.
        QFile::remove(mancante);
        chiaveProvvisoria.usa(c.chiave);
        ASSERT_TRUE(sessione.SettaValoreTabX(ftp, c.ftp));
        ASSERT_TRUE(sessione.SettaValoreTabX(mail, c.mail));
        // Stored so a refusal can be shown to create or replace no key; a missing file reads as
        // empty.
        const QByteArray chiavePrima = contenuto(c.chiave);
        if (c.messaggio.isEmpty()) {
            ASSERT_TRUE(SettaValoreParametro(sessione, ftp, QStringLiteral("ftp-pw")));
            // On success the stored FTP value is sealed and opens with the key in use.
            EXPECT_EQ(decifra(sessione.ValoreTabX(ftp)), QStringLiteral("ftp-pw"));
            continue;
        }
        const QString motivo = errore([&] { SettaValoreParametro(sessione, ftp, QStringLiteral("ftp-pw")); });
        EXPECT_TRUE(motivo.startsWith(c.messaggio)) << motivo.toStdString();
        // A refused call leaves the stored FTP value as it was.
        EXPECT_EQ(sessione.ValoreTabX(ftp), c.ftp);
        EXPECT_EQ(contenuto(c.chiave), chiavePrima);  // no key made, none replaced
    }
}

} // namespace

namespace {

// A key file other users may get at is refused for every use, as ssh refuses such a private key,
// with the command that makes it private; the key itself is left as it is and works once private.
TEST_F(SegretiTest, AKeyFileOthersCanGetAtIsRefusedWithTheCommandThatMakesItPrivate)
{
    testsupport::TestInstallation inst(testsupport::Schema::Company);
    TTabXForm sessione;
    sessione.SetUserPerNum(testsupport::TestInstallation::kUtente);
    TDataModuleSpediz dataModule(nullptr, &sessione);
    ASSERT_TRUE(dataModule.Connesso());

    chiave = folder.file(QStringLiteral("l'ufficio/spediz.key"));  // a quote for the shell
    chiaveProvvisoria.usa(chiave);
    const QString memorizzato = cifra(QStringLiteral("segreta"));
    // A sealed mail password is stored so that passwordIlleggibili has a value to open.
    ASSERT_TRUE(sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD"), memorizzato));
    const QByteArray byte = contenuto(chiave);

    // Five different calls that read or make the key; each must be refused the same way.
    const struct {
        const char *uso;
        std::function<void()> chiamata;
    } usi[] = {
        {"opening", [&] { decifra(memorizzato); }},
        {"sealing", [] { cifra(QStringLiteral("nuova")); }},
        {"sealing a parameter", [&] { SettaValoreParametro(sessione, QStringLiteral("SPEDIZ_FTP_PASSWORD"), QStringLiteral("ftp-pw")); }},
        {"the check of the company's passwords", [&] { passwordIlleggibili(sessione); }},
        {"making a missing key", [] { creaChiaveMancante(); }},
    };
    QString comando;  // the message's last line
    // Each mode lets the group or others read or write the key.
    for (const unsigned permessi : {0640u, 0604u, 0620u, 0660u, 0644u}) {
        ASSERT_TRUE(testsupport::ImpostaModoFile(chiave, permessi));
        // The mode is printed in octal after a leading 0, e.g. 0640 becomes "permessi 0640". Each
        // quote in the path becomes '\'' inside the single quotes, so "l'ufficio" survives the
        // shell.
        const QString atteso =
            QStringLiteral("Il file chiave %1 è accessibile ad altri utenti (permessi 0%2): chi lo legge apre le "
                           "password memorizzate, e non viene usato. Renderlo leggibile solo dal proprietario con\n"
                           "  chmod 600 '%3'")
                .arg(QDir::toNativeSeparators(chiave), QString::number(permessi, 8),
                     QString(chiave).replace(QStringLiteral("'"), QStringLiteral("'\\''")));
        for (const auto &u : usi) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(u.uso)).arg(permessi, 0, 8).toStdString());
            EXPECT_EQ(errore(u.chiamata), atteso);
        }
        // The last line of the message, trimmed of its indent, is the chmod command. The one from
        // the last round is kept to be run below.
        comando = atteso.section(u'\n', -1).trimmed();
        EXPECT_EQ(modo(chiave), permessi);  // said, not changed behind the user's back
        EXPECT_EQ(contenuto(chiave), byte);
    }
    // No refused call stored the FTP password.
    EXPECT_EQ(sessione.ValoreTabX(QStringLiteral("SPEDIZ_FTP_PASSWORD")), QString());

    // Made private as the message says: the same key opens the password again.
    QProcess chmod;
    // The command runs through /bin/sh exactly as a user would paste it, so the quoting is tested
    // too.
    chmod.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), comando});
    ASSERT_TRUE(chmod.waitForFinished());
    EXPECT_EQ(modo(chiave), 0600u);
    EXPECT_EQ(decifra(memorizzato), QStringLiteral("segreta"));
    // Once private, the same key also passes the check of the company's stored passwords.
    EXPECT_TRUE(passwordIlleggibili(sessione).isEmpty());
}

} // namespace
