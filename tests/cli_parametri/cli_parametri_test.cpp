// `spediz parametri`, run as a program on a test installation: the listing with the passwords
// hidden, and the setting of one parameter as the settings windows would store it.
#include "db/database.h"
#include "session/segreti.h"
#include "session/parametrimodulo.h"
#include "support/chiaveprovvisoria.h"
#include "support/installazione.h"
#include "support/piattaforma_prove.h"
#include "support/programma.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <optional>

using testsupport::TestInstallation;

using testsupport::Esito;

namespace {

// Fixture shared by every test: `chiavi` is a temporary folder for key files, and
// `chiaveProvvisoria` chooses which key file path both this process and the spawned program use.
// Tests that move the key elsewhere call `usa` again.
class CliParametriTest : public ::testing::Test {
protected:
    // The spawned program and `segreti::cifra`/`decifra` in this process must agree on one key.
    // Otherwise a value sealed here could not be opened by the program, or the reverse.
    void SetUp() override
    {
        // The program and this test open the same key file.
        chiaveProvvisoria.usa(chiavi.file(QStringLiteral("spediz.key")));
    }

    // Runs `spediz parametri --utente 1 ARGS` in the installation this process points at, with
    // `ingresso` on its standard input (not a terminal), under the shell's `umask` when given.
    static Esito parametri(QStringList argomenti, bool conUtente = true, const QByteArray &ingresso = {},
                           const QString &umask = {})
    {
        // EXPECT rather than ASSERT because ASSERT returns from the current function, which gtest
        // allows only in functions returning void. The missing program is recorded as a failure
        // and the run still goes ahead.
        QString programma = testsupport::ProgrammaSpediz();
        EXPECT_TRUE(QFile::exists(programma)) << "build the spediz target first";
        // The options first: after "--" every argument is a word.
        if (conUtente)
            argomenti = QStringList{QStringLiteral("--utente"), QString::number(TestInstallation::kUtente)} + argomenti;
        // The subcommand goes in front last, giving the order `parametri --utente 1 ARGS`. Without
        // `conUtente` it is `parametri ARGS`.
        argomenti.prepend(QStringLiteral("parametri"));
        // With a umask, the program is started through the shell. For "000" this becomes `/bin/sh
        // -c 'umask 000; exec "$0" "$@"' <spediz> parametri --utente 1 ...`. The program path
        // becomes `$0` and the rest becomes `$@`. `exec` replaces the shell, so the exit code and
        // output are the program's own.
        if (!umask.isEmpty()) {
            argomenti = QStringList{QStringLiteral("-c"), QStringLiteral("umask %1; exec \"$0\" \"$@\"").arg(umask),
                                    programma} + argomenti;
            programma = QStringLiteral("/bin/sh");
        }
        // `ingresso` is what the program reads on standard input. Left empty, the program finds
        // nothing there.
        return testsupport::Esegui(programma, argomenti, {.ingresso = ingresso});
    }

    testsupport::TestFolder chiavi;
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

// The listing is one `NOME=valore` line per parameter, in the order of `parametri::Elenco`.
TEST_F(CliParametriTest, ListsEveryParameterOfTheModuleWithThePasswordsHidden)
{
    TestInstallation inst;
    inst.scriviParametro("SPEDIZ_MODO_FUNZIONAMENTO", "SPEED");
    // Stored unsealed, unlike the next one, so the listing must hide both kinds alike.
    inst.scriviParametro("SPEDIZ_FTP_PASSWORD", "in-chiaro-7");  // left by an older installation
    inst.scriviParametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(QStringLiteral("sigillata-8")));
    // The third argument `true` stores the value the way memo texts are kept. Its CRLF is what the
    // listing must flatten.
    inst.scriviParametro("SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", "Buongiorno,\r\nin allegato i file.", true);
    inst.scriviParametro("DHL_CAP_MITTENTE", "41012");

    // No arguments after `--utente` means list, not set.
    const Esito e = parametri({});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    QStringList attese;
    // Every parameter is expected, set or not, as `NAME=` with nothing after it. The lines that
    // follow fill in only the five values written above.
    for (const parametri::TParametroModulo &p : parametri::Elenco)
        attese << QLatin1String(p.nome) + u'=';
    const auto valore = [&](const char *nome, const char *testo) {
        attese[attese.indexOf(QLatin1String(nome) + u'=')] += QString::fromUtf8(testo);
    };
    valore("SPEDIZ_MODO_FUNZIONAMENTO", "SPEED");
    // Both passwords come out as `***` whether they were stored in the clear or sealed.
    valore("SPEDIZ_FTP_PASSWORD", "***");
    valore("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", "***");
    // The stored CRLF is printed as a backslash and `n`, so each parameter stays on a single
    // output line and the split below still lines up with the list.
    valore("SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", "Buongiorno,\\nin allegato i file.");
    valore("DHL_CAP_MITTENTE", "41012");
    // `SkipEmptyParts` drops the empty piece after the final newline. Any extra, missing or
    // reordered line fails the comparison.
    EXPECT_EQ(e.uscita.split(u'\n', Qt::SkipEmptyParts), attese);
    // every parameter of the module, the two passive-mode switches and each account's protocol,
    // pinned certificate, SSH key file and its passphrase included
    EXPECT_EQ(attese.size(), 49);
    // Neither standard output nor standard error may carry either password text.
    for (const QString &testo : {e.uscita, e.errori}) {
        EXPECT_FALSE(testo.contains("in-chiaro-7"));
        EXPECT_FALSE(testo.contains("sigillata-8"));
    }
    // The password left in the clear is pointed out, the sealed one is not.
    EXPECT_TRUE(e.errori.contains("SPEDIZ_FTP_PASSWORD")) << e.errori.toStdString();
    EXPECT_FALSE(e.errori.contains("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD")) << e.errori.toStdString();
}

TEST_F(CliParametriTest, SetsOneParameterAsTheSettingsWindowsStoreIt)
{
    TestInstallation inst;
    // `memo` tells `inst.parametro` to read the value from the same storage that
    // `scriviParametro(..., true)` writes. `memorizzato` is the exact stored text.
    struct Caso {
        QStringList argomenti;
        const char *nome;
        bool memo;
        QString memorizzato;
    };
    const Caso casi[] = {
        {{"SPEDIZ_MODO_FUNZIONAMENTO", "SPEED"}, "SPEDIZ_MODO_FUNZIONAMENTO", false, "SPEED"},
        {{"SPEDIZ_NOME_DEPOSITANTE", "Ditta d'Italia"}, "SPEDIZ_NOME_DEPOSITANTE", false, "Ditta d\u00B4Italia"},
        {{"SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", "riga 1\nriga 2"}, "SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", true, "riga 1\r\nriga 2"},
        {{"SPEDIZ_TRASPORTATORE", "3"}, "SPEDIZ_TRASPORTATORE", false, "3"},
        {{"DHL_FTP_DISABILITAINVIO", "1"}, "DHL_FTP_DISABILITAINVIO", false, "1"},
        {{"DHL_FTP_PASSIVO", "1"}, "DHL_FTP_PASSIVO", false, "1"},
        {{"--", "DHL_FTP_SUBDIR", "--in--"}, "DHL_FTP_SUBDIR", false, "--in--"},
        // Folders and files keep their apostrophe.
        {{"SPEDIZ_DIR_STO_FILE", "/dati/Dati dell'azienda"}, "SPEDIZ_DIR_STO_FILE", false, "/dati/Dati dell'azienda"},
        {{"SPEDIZ_MAIL_INVIOSPEDIZ_CA", "/dati/l'autorità.pem"}, "SPEDIZ_MAIL_INVIOSPEDIZ_CA", false,
         "/dati/l'autorità.pem"},
        {{"SPEDIZ_DDTCAR_LINEA", "CAR"}, "SPEDIZ_DDTCAR_LINEA", false, "CAR"},
        {{"SPEDIZ_DDTCAR_TIPODOC", "RESC"}, "SPEDIZ_DDTCAR_TIPODOC", false, "RESC"},
        {{"SPEDIZ_MODO_FUNZIONAMENTO", ""}, "SPEDIZ_MODO_FUNZIONAMENTO", false, ""},
    };
    for (const Caso &c : casi) {
        const Esito e = parametri(c.argomenti);
        EXPECT_EQ(e.codice, 0) << c.nome << ": " << e.errori.toStdString();
        // Compared as `std::optional`, so the parameter must exist with exactly this text.
        EXPECT_EQ(inst.parametro(QLatin1String(c.nome), c.memo), std::optional<QString>(c.memorizzato)) << c.nome;
    }

    // Passwords are sealed with the key file and never echoed.
    const Esito e = parametri({"DHL_FTP_PASSWORD", "-"}, true, "dhl-pw-3\n");
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_FALSE((e.uscita + e.errori).contains("dhl-pw-3"));
    const QString memorizzato = inst.parametro("DHL_FTP_PASSWORD").value_or("");
    // `cifrato` checks the stored text is in sealed form. `decifra` opens it with the key file
    // chosen in SetUp.
    EXPECT_TRUE(segreti::cifrato(memorizzato)) << memorizzato.toStdString();
    EXPECT_EQ(segreti::decifra(memorizzato), QStringLiteral("dhl-pw-3"));

    // A new line drops a type that is not one of its own, as the window does.
    const Esito linea = parametri({"SPEDIZ_DDTCAR_LINEA", "CARF"});
    EXPECT_EQ(linea.codice, 0) << linea.errori.toStdString();
    EXPECT_EQ(inst.parametro("SPEDIZ_DDTCAR_TIPODOC"), QString());
    EXPECT_TRUE(linea.errori.contains("SPEDIZ_DDTCAR_TIPODOC")) << linea.errori.toStdString();
}

TEST_F(CliParametriTest, PasswordsAreReadFromStandardInputNotFromTheArguments)
{
    TestInstallation inst;
    const struct {
        QStringList argomenti;
        QByteArray ingresso;
        const char *nome;
        QString password;
    } casi[] = {
        {{"SPEDIZ_FTP_PASSWORD"}, "ftp-pw-1\n", "SPEDIZ_FTP_PASSWORD", "ftp-pw-1"},
        {{"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", "-"}, "mail pw 2\r\naltro\n", "SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", "mail pw 2"},
        {{"DHL_FTP_PASSWORD", "-"}, "dhl-pw-3", "DHL_FTP_PASSWORD", "dhl-pw-3"},  // no line break at the end
    };
    for (const auto &c : casi) {
        const Esito e = parametri(c.argomenti, true, c.ingresso);
        EXPECT_EQ(e.codice, 0) << c.nome << ": " << e.errori.toStdString();
        // The password must not appear in any output, including confirmations.
        EXPECT_FALSE((e.uscita + e.errori).contains(c.password)) << c.nome;
        // Each password goes in sealed, and decrypting the stored value gives back the exact text.
        EXPECT_EQ(segreti::decifra(inst.parametro(QLatin1String(c.nome)).value_or("")), c.password) << c.nome;
    }

    // Nothing on standard input: refused, the stored password stays.
    const Esito vuoto = parametri({"DHL_FTP_PASSWORD"});
    EXPECT_EQ(vuoto.codice, 2);
    EXPECT_TRUE(vuoto.errori.contains("password di DHL_FTP_PASSWORD non ricevuta")) << vuoto.errori.toStdString();
    EXPECT_EQ(segreti::decifra(inst.parametro("DHL_FTP_PASSWORD").value_or("")), QStringLiteral("dhl-pw-3"));

    // A password written as VALORE is refused before anything is opened, whatever the other
    // arguments, with the two forms that keep it out of the process list; the stored one stays.
    const struct {
        QStringList argomenti;
        const char *nome;
    } argomenti[] = {
        {{"SPEDIZ_FTP_PASSWORD", "segretissimo"}, "SPEDIZ_FTP_PASSWORD"},
        {{"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", "segretissimo"}, "SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD"},
        {{"DHL_FTP_PASSWORD", ""}, "DHL_FTP_PASSWORD"},
        {{"--", "DHL_FTP_PASSWORD", "--segretissimo"}, "DHL_FTP_PASSWORD"},
        {{"--archivio", "/non/esiste.fdb", "SPEDIZ_FTP_PASSWORD", "-segretissimo"}, "SPEDIZ_FTP_PASSWORD"},
    };
    for (const auto &c : argomenti) {
        // Standard input is supplied, yet the argument form is refused all the same. The input is
        // never taken in its place.
        const Esito e = parametri(c.argomenti, true, "altra\n");
        EXPECT_EQ(e.codice, 2) << c.nome;
        // The two suggested forms are the command with no VALORE, and printf piped into the
        // command with "-". Both are built from this text.
        const QString comando = QStringLiteral("spediz parametri --utente 1 %1").arg(QLatin1String(c.nome));
        EXPECT_TRUE(e.errori.contains(QStringLiteral("la password di %1 non si scrive tra gli argomenti").arg(QLatin1String(c.nome))))
            << e.errori.toStdString();
        EXPECT_TRUE(e.errori.contains(QStringLiteral("\n  %1\n").arg(comando))) << e.errori.toStdString();
        EXPECT_TRUE(e.errori.contains(QStringLiteral("printf '%s\\n' \"$PASSWORD\" | %1 -\n").arg(comando)))
            << e.errori.toStdString();
        // The refused text is not repeated in the message.
        EXPECT_FALSE((e.uscita + e.errori).contains("segretissimo")) << c.nome;
    }
    // The three passwords set earlier in this test survive all the refusals.
    EXPECT_EQ(segreti::decifra(inst.parametro("SPEDIZ_FTP_PASSWORD").value_or("")), QStringLiteral("ftp-pw-1"));
    EXPECT_EQ(segreti::decifra(inst.parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD").value_or("")), QStringLiteral("mail pw 2"));
    EXPECT_EQ(segreti::decifra(inst.parametro("DHL_FTP_PASSWORD").value_or("")), QStringLiteral("dhl-pw-3"));
    // "-" is a value like any other for the texts.
    EXPECT_EQ(parametri({"SPEDIZ_NOME_DEPOSITANTE", "-"}, true, "BELLAVISTA\n").codice, 0);
    EXPECT_EQ(inst.parametro("SPEDIZ_NOME_DEPOSITANTE"), QStringLiteral("-"));
}

TEST_F(CliParametriTest, RefusesWhatTheSettingsWindowsWouldNotAcceptAndWritesNothing)
{
    TestInstallation inst;
    struct Caso {
        QStringList argomenti;
        bool conUtente;
        int codice;
        const char *messaggio;
        // Defaults to empty standard input. Only the two password cases supply input.
        QByteArray ingresso = {};
    };
    const Caso casi[] = {
        {{"NON_ESISTE", "1"}, true, 2, "parametro sconosciuto: NON_ESISTE"},
        {{"SPEDIZ_MODO_FUNZIONAMENTO"}, true, 2, "servono NOME e VALORE"},
        {{"SPEDIZ_MODO_FUNZIONAMENTO", "SPEED"}, false, 2, "manca --utente"},
        {{"--linea", "CAR"}, true, 2, "opzione sconosciuta: --linea"},
        {{"DHL_CAP_MITTENTE", "4101234567890"}, true, 2, "spediz parametri: DHL_CAP_MITTENTE accetta al massimo 12 caratteri"},
        {{"SPEDIZ_NOME_DEPOSITANTE", QString(21, u'x')}, true, 2, "spediz parametri: SPEDIZ_NOME_DEPOSITANTE accetta al massimo 20 caratteri"},
        {{"SPEDIZ_UTILIZZO_FTP", "si"}, true, 2, "spediz parametri: SPEDIZ_UTILIZZO_FTP accetta 0 o 1"},
        {{"SPEDIZ_MODO_FUNZIONAMENTO", "boh"}, true, 2,
         "spediz parametri: Modo funzionamento non valido: \"boh\"; indicare SPEED (SpeedLogistik), DHL oppure lasciarlo vuoto"},
        {{"SPEDIZ_FTP_SERVER", "ftp://127.0.0.1:2121/"}, true, 2,
         "spediz parametri: Server FTP non valido: \"ftp://127.0.0.1:2121/\"; indicare solo il nome del server, oppure nome:porta, senza "
         "\"ftp://\" (qui: 127.0.0.1:2121)"},
        {{"DHL_CAP_MITTENTE", "4101"}, true, 2, "spediz parametri: CAP mittente non valido: \"4101\"; il CAP è di cinque cifre"},
        {{"DHL_FTP_PROTOCOLLO", "HTTPS"}, true, 2,
         "spediz parametri: Protocollo non valido: \"HTTPS\"; indicare FTP, FTPES (FTP con TLS esplicito), FTPS (TLS implicito) oppure SFTP"},
        {{"SPEDIZ_FTP_CERTIFICATO", "AB:CD"}, true, 2, "spediz parametri: Impronta del certificato non valida: \"AB:CD\""},
        {{"DHL_TELEFONO_MITTENTE", "059 CARPI"}, true, 2, "spediz parametri: Telefono mittente non valido: \"059 CARPI\""},
        {{"DHL_TRASPORTATORE", "99"}, true, 2, "spediz parametri: Trasportatore 99 non presente in VETTORI"},
        {{"SPEDIZ_DDTCAR_LINEA", "OF"}, true, 2, "spediz parametri: Linea OF non presente tra le linee di tipo DCAR"},
        {{"SPEDIZ_DDTCAR_TIPODOC", "CARL"}, true, 2, "spediz parametri: Tipo documento CARL non presente"},
        {{"SPEDIZ_FTP_PASSWORD", "-"}, true, 2, "spediz parametri: Password troppo lunga per SPEDIZ_FTP_PASSWORD", QByteArray(150, 'p') + '\n'},
        // A line break would reach the FTP or SMTP commands.
        {{"SPEDIZ_FTP_USER", "speed\r\nPASS x\r\nMKD pwned"}, true, 2,
         "spediz parametri: SPEDIZ_FTP_USER: caratteri di controllo (a capo, tabulazioni) non ammessi"},
        {{"DHL_FTP_PASSWORD", "-"}, true, 2, "spediz parametri: DHL_FTP_PASSWORD: caratteri di controllo (a capo, tabulazioni) non ammessi",
         "pw\rMKD pwned\n"},
        {{"DHL_FTP_SUBDIR", "in\tout"}, true, 2, "spediz parametri: DHL_FTP_SUBDIR: caratteri di controllo (a capo, tabulazioni) non ammessi"},
        {{"SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", "a@speed.example\r\nRCPT TO:<b@x.example>"}, true, 2,
         "spediz parametri: SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI: caratteri di controllo (a capo, tabulazioni) non ammessi"},
    };
    for (const Caso &c : casi) {
        const Esito e = parametri(c.argomenti, c.conUtente, c.ingresso);
        EXPECT_EQ(e.codice, c.codice) << c.messaggio;
        EXPECT_TRUE(e.errori.contains(QString::fromUtf8(c.messaggio))) << e.errori.toStdString();
    }
    // After every refusal TABX still has no rows, so no case wrote anything, not even partially.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM TABX")), QStringLiteral("0"));
}

TEST_F(CliParametriTest, ListingNeedsNoKeyAndMakesNone)
{
    TestInstallation inst;
    inst.scriviParametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(QStringLiteral("sigillata-9")));
    const QString altrove = chiavi.file(QStringLiteral("altrove/spediz.key"));
    // Points at a path inside a subfolder of `chiavi` that does not exist. The password above was
    // sealed with the key from SetUp.
    chiaveProvvisoria.usa(altrove);
    // Listing needs no key: the password is shown hidden all the same.
    const Esito elenco = parametri({});
    EXPECT_EQ(elenco.codice, 0);
    EXPECT_TRUE(elenco.uscita.contains("SPEDIZ_FTP_PASSWORD=***\n"));
    // Listing must not create a key file at the new path, nor its folder.
    EXPECT_FALSE(QFile::exists(altrove));
}

TEST_F(CliParametriTest, WithoutTheCompanysKeyFileAPasswordIsRefusedUntilStartingOverWithANewKey)
{
    TestInstallation inst;
    inst.scriviParametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(QStringLiteral("mail-pw")));
    // Stored in the clear, so it stays readable whatever key is in use.
    inst.scriviParametro("DHL_FTP_PASSWORD", "in-chiaro");  // left by an older installation
    const QString nuova = chiavi.file(QStringLiteral("postazione2/spediz.key"));
    // From here on the program looks for a key file that does not exist, while the mail password
    // stays sealed with the SetUp key.
    chiaveProvvisoria.usa(nuova);

    const Esito rifiutata = parametri({"SPEDIZ_FTP_PASSWORD", "-"}, true, "ftp-pw\n");
    // Exit code 1, not 2: the arguments are fine but the key is missing. No key file is created
    // and nothing is stored.
    EXPECT_EQ(rifiutata.codice, 1);
    EXPECT_TRUE(rifiutata.errori.contains(QStringLiteral("File chiave %1 mancante").arg(nuova))) << rifiutata.errori.toStdString();
    EXPECT_TRUE(rifiutata.errori.contains("Copiare il file chiave dalla prima postazione")) << rifiutata.errori.toStdString();
    EXPECT_FALSE(QFile::exists(nuova));
    // `nullopt` means not even an empty value was written.
    EXPECT_EQ(inst.parametro("SPEDIZ_FTP_PASSWORD"), std::nullopt);

    // `--nuova-chiave` takes no parameter name, so this is refused as a usage error.
    EXPECT_EQ(parametri({"--nuova-chiave", "SPEDIZ_FTP_PASSWORD"}).codice, 2);
    // The passwords to be emptied are named and asked for: unanswered (no terminal, no --si),
    // nothing changes, not even the key file.
    const Esito chiesto = parametri({"--nuova-chiave"});
    // Exit code 4 when the confirmation goes unanswered.
    EXPECT_EQ(chiesto.codice, 4) << chiesto.errori.toStdString();
    // Only the sealed mail password is named. The plain DHL password is not, since it needs no
    // key.
    EXPECT_TRUE(chiesto.errori.contains(QStringLiteral("Domanda senza risposta (No): Il file chiave %1 non apre le password "
                                                       "memorizzate SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD: vanno svuotate e "
                                                       "poi reimpostate. Svuotarle?").arg(nuova)))
        << chiesto.errori.toStdString();
    EXPECT_TRUE(chiesto.errori.contains("nessuna password svuotata e nessun file chiave creato (--si per confermare)"))
        << chiesto.errori.toStdString();
    EXPECT_FALSE(QFile::exists(nuova));
    EXPECT_TRUE(segreti::cifrato(inst.parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD").value_or("")));

    // `--si` answers the question, and the answer is echoed on standard error.
    const Esito ricomincia = parametri({"--nuova-chiave", "--si"});
    EXPECT_EQ(ricomincia.codice, 0) << ricomincia.errori.toStdString();
    EXPECT_TRUE(ricomincia.errori.contains("Svuotarle? Si (--si)")) << ricomincia.errori.toStdString();
    EXPECT_TRUE(ricomincia.uscita.contains(QStringLiteral("Creato il file chiave %1").arg(nuova))) << ricomincia.uscita.toStdString();
    EXPECT_TRUE(ricomincia.uscita.contains("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD svuotata")) << ricomincia.uscita.toStdString();
    EXPECT_TRUE(ricomincia.uscita.contains(QStringLiteral("Da reimpostare, una per volta:\n  spediz parametri --utente %1 "
                                                          "SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD\n")
                                               .arg(TestInstallation::kUtente)))
        << ricomincia.uscita.toStdString();
    // An unreadable file yields an empty array, which then fails the size check below.
    const QByteArray chiave = [&] {
        QFile f(nuova);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // A new key file is 32 bytes.
    EXPECT_EQ(chiave.size(), 32);
    // The emptied password is stored as an empty string, not removed.
    EXPECT_EQ(inst.parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD"), QString());
    // The plain password is left untouched by `--nuova-chiave`.
    EXPECT_EQ(inst.parametro("DHL_FTP_PASSWORD"), QStringLiteral("in-chiaro"));  // readable: kept

    // Once more: nothing to empty, nothing asked; the key file is kept as it is, and a password
    // is now sealed with it.
    const Esito ancora = parametri({"--nuova-chiave"});
    // With no undecryptable password left, nothing is asked and the existing key file is not
    // replaced. Its bytes match those read above.
    EXPECT_EQ(ancora.codice, 0);
    EXPECT_TRUE(ancora.uscita.contains("già presente: non viene sostituito")) << ancora.uscita.toStdString();
    EXPECT_FALSE(ancora.errori.contains("Svuotarle?")) << ancora.errori.toStdString();
    QFile f(nuova);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), chiave);
    // Setting a password now succeeds, sealed with the key just created.
    EXPECT_EQ(parametri({"SPEDIZ_FTP_PASSWORD", "-"}, true, "ftp-pw\n").codice, 0);
    EXPECT_EQ(segreti::decifra(inst.parametro("SPEDIZ_FTP_PASSWORD").value_or("")), QStringLiteral("ftp-pw"));

    // A key file others can read opens nothing and empties nothing, even with --si.
    ASSERT_TRUE(testsupport::ImpostaModoFile(nuova, 0644));
    const Esito esposta = parametri({"--nuova-chiave", "--si"});
    EXPECT_EQ(esposta.codice, 1);
    EXPECT_TRUE(esposta.errori.contains(QStringLiteral("Il file chiave %1 è accessibile ad altri utenti (permessi 0644)")
                                            .arg(nuova)))
        << esposta.errori.toStdString();
    EXPECT_TRUE(esposta.errori.contains(QStringLiteral("chmod 600 '%1'").arg(nuova))) << esposta.errori.toStdString();
    // Restores owner-only access, so the key again opens the password sealed earlier.
    ASSERT_TRUE(testsupport::ImpostaModoFile(nuova, 0600));
    EXPECT_EQ(segreti::decifra(inst.parametro("SPEDIZ_FTP_PASSWORD").value_or("")), QStringLiteral("ftp-pw"));
}

TEST_F(CliParametriTest, FoldersMadeOnTheWayToTheKeyFileAreTheOwnersAloneWhateverTheUmask)
{
    TestInstallation inst;
    // Reads a path's permission bits, compared here as octal modes.
    const auto modo = testsupport::ModoFile;
    const struct {
        const char *cartella;
        QStringList argomenti;
        QByteArray ingresso;
    } casi[] = {
        {"ricomincia", {"--nuova-chiave"}, {}},
        {"prima-password", {"SPEDIZ_FTP_PASSWORD", "-"}, "ftp-pw\n"},  // the company's first sealed password
    };
    // The folder above, which was there, keeps its own mode.
    ASSERT_TRUE(testsupport::ImpostaModoFile(chiavi.path(), 0750));
    for (const auto &c : casi) {
        SCOPED_TRACE(c.cartella);
        // Each case uses a fresh two-level path under `chiavi`, so the program has to create both
        // folders and then the key file.
        const QString prima = chiavi.file(QLatin1String(c.cartella));
        const QString seconda = prima + QStringLiteral("/spediz");
        const QString chiave = seconda + QStringLiteral("/spediz.key");
        chiaveProvvisoria.usa(chiave);
        // Under umask 000 nothing is masked off by the shell. The 0700 folders and 0600 key file
        // therefore come from the program itself, not from the umask.
        const Esito e = parametri(c.argomenti, true, c.ingresso, QStringLiteral("000"));
        ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
        EXPECT_EQ(modo(prima), 0700u);
        EXPECT_EQ(modo(seconda), 0700u);
        EXPECT_EQ(modo(chiave), 0600u);
    }
    // The second case sealed the company's first password under the new key, and it still opens.
    EXPECT_EQ(segreti::decifra(inst.parametro("SPEDIZ_FTP_PASSWORD").value_or("")), QStringLiteral("ftp-pw"));
    // The folder that existed before keeps its 0750.
    EXPECT_EQ(modo(chiavi.path()), 0750u);
}

} // namespace
