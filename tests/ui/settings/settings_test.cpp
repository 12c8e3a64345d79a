// The two settings windows on a real company database: what they show, what "Ok" writes, and
// the sealed passwords that the FTP and mail clients log in with.
#include "db/database.h"
#include "support/interazionescriptata.h"
#include "net/ftpclient.h"
#include "net/smtpclient.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "support/chiaveprovvisoria.h"
#include "ui/settings/elenchiimpostazioni.h"
#include "ui/settings/inidhlform.h"
#include "ui/settings/inispedizform.h"
#include "session/parametrimodulo.h"
#include "support/installazione.h"
#include "support/servers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <stdexcept>

using testsupport::TestInstallation;

namespace {

// ------------------------------------------------------------------ TABX from the outside

int righeTabx(TestInstallation &inst)
{
    // Counts every row of TABX. The Cancel test expects 0 on a fresh TestInstallation, so in these
    // tests the count is the number of parameters a window has written since the installation was
    // made.
    return inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM TABX")).toInt();
}

// ------------------------------------------------------------------ a window as the launch opens it

template <class Form>
class Aperta {
public:
    // Builds the chain in this order: the user number goes on the session, the data module is made
    // over the session, and the form over the data module. show() matters because the tests check
    // isVisible() after Ok, Cancel or Escape, and move the focus between controls.
    Aperta()
        : m_sessione(std::make_unique<TTabXForm>())
    {
        m_sessione->SetUserPerNum(TestInstallation::kUtente);
        m_dataModule = std::make_unique<TDataModuleSpediz>(nullptr, m_sessione.get());
        form = std::make_unique<Form>(nullptr, m_dataModule.get());
        form->show();
    }

    // Finds a control by object name anywhere under the form. If none is found it throws with the
    // name, so a test aimed at a renamed control fails with a readable reason instead of
    // dereferencing null. The template keyword is needed because form's type depends on Form.
    template <class W>
    W *w(const char *nome) const
    {
        W *trovato = form->template findChild<W *>(QLatin1String(nome));
        if (!trovato)
            throw std::runtime_error(std::string("control not found: ") + nome);
        return trovato;
    }
    QLineEdit *edit(const char *nome) const { return w<QLineEdit>(nome); }
    QComboBox *combo(const char *nome) const { return w<QComboBox>(nome); }
    // Goes through QAbstractButton, so push buttons and check boxes alike can be pressed by name.
    void click(const char *nome) const { w<QAbstractButton>(nome)->click(); }

    // What a control shows: a field's text, a list's selected item, "1"/"0" for a check box.
    QString mostra(const char *nome) const
    {
        QWidget *c = w<QWidget>(nome);
        if (auto *e = qobject_cast<QLineEdit *>(c))
            return e->text();
        // currentIndex() is -1 when nothing is selected, and this returns an empty string then.
        // That way a stored code the list no longer offers compares equal to an empty field in the
        // value tables.
        if (auto *l = qobject_cast<QComboBox *>(c))
            return l->currentIndex() < 0 ? QString() : l->currentText();
        if (auto *b = qobject_cast<QCheckBox *>(c))
            return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        if (auto *m = qobject_cast<QPlainTextEdit *>(c))
            return m->toPlainText();
        // A tab bar, a push button or any other kind of widget has no value to compare, so naming
        // one here stops the test.
        throw std::runtime_error(std::string("not a value control: ") + nome);
    }

    // Public, so tests reach the form's own accessors (LineaTipoDoc, Trasportatore), its size and
    // its focusWidget directly.
    std::unique_ptr<Form> form;

private:
    // Freed in reverse: the window, the data module, the session context.
    std::unique_ptr<TTabXForm> m_sessione;
    std::unique_ptr<TDataModuleSpediz> m_dataModule;

public:
    TTabXForm &sessione() const { return *m_sessione; }
};

// Collects every entry of the combo in order, regardless of the selection, so whole lists can be
// compared, e.g. {"CAR", "CARF"}.
QStringList items(const QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with chiaveProvvisoria on spediz.key inside its own temporary folder
        // chiavi, so the seals one test makes never depend on another's key. Tests that need a
        // missing or foreign key call usa() again.
        chiaveProvvisoria.usa(chiavi.file(QStringLiteral("spediz.key")));
    }

    // Every recorded text joined by " | ". It is used only in failure output, so a failing
    // expectation also shows which messages the windows put up.
    QString messaggi() const { return interazione.Testi().join(QStringLiteral(" | ")); }

    testsupport::TestFolder chiavi;
    // Records every message and question the windows show, and hands out scripted answers through
    // RispondiConferma, RispondiPercorso and RispondiScelta. Tests read it back with Testi() and
    // Voci().
    TInterazioneScriptata interazione;
    // Declared after interazione, so it is constructed from an already built object and destroyed
    // before it.
    TInterazioneTemporanea usa{interazione};
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

// ------------------------------------------------------------------ empty company

template <class Form>
void apreVuotaEScriveTutto(parametri::Finestra finestra, int attesi)
{
    // Each call builds a fresh installation, so when the test below calls this twice, the counts
    // 22 and 18 are checked separately and never add up.
    TestInstallation inst;
    {
        Aperta<Form> f;
        // Every line edit, combo, check box and memo of the window must start blank: no text, no
        // selection (index -1), unchecked.
        for (const QLineEdit *e : f.form->template findChildren<QLineEdit *>())
            EXPECT_EQ(e->text(), QString()) << e->objectName().toStdString();
        for (const QComboBox *c : f.form->template findChildren<QComboBox *>())
            EXPECT_EQ(c->currentIndex(), -1) << c->objectName().toStdString();
        for (const QCheckBox *c : f.form->template findChildren<QCheckBox *>())
            EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
        for (const QPlainTextEdit *m : f.form->template findChildren<QPlainTextEdit *>())
            EXPECT_EQ(m->toPlainText(), QString());

        // Ok on an empty window must write and hide it. The database checks come after the block,
        // once the Aperta and its form are gone.
        f.click("ButtonOk");
        EXPECT_FALSE(f.form->isVisible());
    }
    // parametri::Numero gives how many parameters the window owns. TABX must then hold exactly
    // that many rows, one per parameter: 22 for IniSpediz and 18 for IniDHL.
    EXPECT_EQ(parametri::Numero(finestra), attesi);
    EXPECT_EQ(righeTabx(inst), attesi);
    // Walks the shared parameter table and keeps only this window's entries. Memo parameters are
    // read back with the memo flag, as they are written.
    for (const parametri::TParametroModulo &p : parametri::Elenco) {
        if (p.finestra != finestra)
            continue;
        const QString nome = QLatin1String(p.nome);
        // Switches are written "0", everything else empty.
        const QString atteso = p.tipo == parametri::TipoValore::Interruttore ? QStringLiteral("0") : QString();
        // Comparing against an optional that holds the expected value makes a missing row
        // (nullopt) fail instead of passing as an empty string.
        EXPECT_EQ(inst.parametro(nome, p.tipo == parametri::TipoValore::Memo), std::optional<QString>(atteso))
            << p.nome;
    }
}

TEST_F(SettingsTest, ACompanyWithoutParametersOpensEmptyAndOkWritesThemAll)
{
    // The same counts are the lengths of the value lists in the next test, where each window's
    // list names all of its parameters.
    apreVuotaEScriveTutto<TIniSpedizForm>(parametri::Finestra::IniSpediz, 22);
    apreVuotaEScriveTutto<TIniDHLForm>(parametri::Finestra::IniDHL, 18);
    // Neither window showed any message while opening on an empty company or saving it.
    EXPECT_TRUE(interazione.Testi().isEmpty()) << messaggi().toStdString();
}

// ------------------------------------------------------------------ stored values

struct Valore {
    // Name of the row in TABX that the value is written under.
    const char *parametro;
    QString memorizzato;  // as an older installation or the suite left it
    // Object name of the control that must show the value.
    const char *controllo;
    // What mostra() must return. It differs from memorizzato where the control translates, e.g.
    // carrier code "3" shown as a list entry, CR LF pairs shown as LF in the memo, or a sealed
    // password shown in the clear.
    QString mostrato;
};

// Writes each stored value straight into TABX, opens the window, checks what each control shows,
// presses Ok and reads back what was written. The memo flag is set only for Mail_MemoTesto, the
// one memo in the lists.
template <class Form>
void leggeOgniValoreERiscriveUguale(const std::vector<Valore> &valori)
{
    TestInstallation inst;
    for (const Valore &v : valori)
        inst.scriviParametro(QLatin1String(v.parametro), v.memorizzato, QLatin1String(v.controllo) == "Mail_MemoTesto");
    {
        Aperta<Form> f;
        for (const Valore &v : valori)
            EXPECT_EQ(f.mostra(v.controllo), v.mostrato) << v.controllo;
        f.click("ButtonOk");
        EXPECT_FALSE(f.form->isVisible());
    }
    // The lists name every parameter of their window (22 and 18 entries), so Ok must write no row
    // beyond them.
    EXPECT_EQ(righeTabx(inst), int(valori.size()));
    for (const Valore &v : valori) {
        const QString nome = QLatin1String(v.parametro);
        // A missing row reads as "<assente>", which matches no expected value, so it fails with a
        // visible text.
        const QString scritto = inst.parametro(nome, QLatin1String(v.controllo) == "Mail_MemoTesto").value_or("<assente>");
        // Passwords are compared through the seal: the stored text must be sealed, must not
        // contain the shown password, and must open to it. This covers both the FTP password
        // stored in the clear and the mail password stored already sealed.
        if (segreti::parametroSegreto(nome)) {
            // Stored in the clear before: sealed now, and it opens to the same password.
            EXPECT_TRUE(segreti::cifrato(scritto)) << v.parametro;
            EXPECT_FALSE(scritto.contains(v.mostrato)) << v.parametro;
            EXPECT_EQ(segreti::decifra(scritto), v.mostrato) << v.parametro;
        } else {
            // Everything else comes back exactly as stored, so the memo text shown with LF is
            // written back with its CR LF pairs.
            EXPECT_EQ(scritto, v.memorizzato) << v.parametro;
        }
    }
}

TEST_F(SettingsTest, EveryStoredValueIsShownInItsControlAndOkWritesItBack)
{
    // Sealed with the key chiaveProvvisoria points at, so the window can open it and show
    // "pw-posta".
    const QString passwordMail = segreti::cifra(QStringLiteral("pw-posta"));
    leggeOgniValoreERiscriveUguale<TIniSpedizForm>({
        {"SPEDIZ_MODO_FUNZIONAMENTO", "SPEED", "EditModoFunzionamento", "SPEED"},
        {"SPEDIZ_DIR_STO_FILE", "/dati/storico", "EditDirExp", "/dati/storico"},
        {"SPEDIZ_TRASPORTATORE", "3", "ComboTrasportatore", "Autotrasporti F.lli Ricciardi S.n.c."},
        {"SPEDIZ_NOME_DEPOSITANTE", "BELLAVISTA", "EditNomeDepositante", "BELLAVISTA"},
        {"SPEDIZ_FTP_SERVER", "ftp.speed.example", "FTP_EditServer", "ftp.speed.example"},
        {"SPEDIZ_FTP_USER", "bellavista", "FTP_EditUser", "bellavista"},
        {"SPEDIZ_FTP_PASSWORD", "vecchia-in-chiaro", "FTP_EditPassword", "vecchia-in-chiaro"},
        {"SPEDIZ_FTP_SUBDIR", "scambi", "FTP_EditSubDir", "scambi"},
        {"SPEDIZ_DDTCAR_DIR_STO", "/dati/carichi", "Carico_EditDirSto", "/dati/carichi"},
        {"SPEDIZ_DDTCAR_LINEA", "CAR", "Carico_ComboLineaDDTCar", "CAR"},
        {"SPEDIZ_DDTCAR_TIPODOC", "RESC", "Carico_ComboTipoDocDDTCar", "RESC"},
        {"SPEDIZ_UTILIZZO_FTP", "1", "CheckUtilizzoFTP", "1"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", "spedizioni@bellavista.example", "Mail_EditMittente",
         "spedizioni@bellavista.example"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", "a@speed.example;b@speed.example", "Mail_EditDestinatario",
         "a@speed.example;b@speed.example"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_USER", "posta", "Mail_EditUtente", "posta"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", passwordMail, "Mail_EditPassword", "pw-posta"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", "smtp.bellavista.example", "Mail_EditSMTP", "smtp.bellavista.example"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", "587", "Mail_EditPorta", "587"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", "Nuova spedizione", "Mail_EditOggetto", "Nuova spedizione"},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", "Buongiorno,\r\n\r\nin allegato i file.", "Mail_MemoTesto",
         "Buongiorno,\n\nin allegato i file."},
        {"SPEDIZ_MAIL_INVIOSPEDIZ_CA", "/etc/bellavista/ca.pem", "Mail_EditCertificati", "/etc/bellavista/ca.pem"},
        {"SPEDIZ_FTP_PASSIVO", "1", "FTP_CheckPassivo", "1"},
    });
    // Carrier code "2" must show as its list entry; the FTP server keeps its ":2121" port as
    // typed.
    leggeOgniValoreERiscriveUguale<TIniDHLForm>({
        {"DHL_TRASPORTATORE", "2", "Generali_ComboTrasportatore", "DHL Express"},
        {"DHL_ACCOUNT_NUMBER", "960123456", "Generali_EditDHLAccountNumber", "960123456"},
        {"DHL_NOME_MITTENTE", "Confezioni Bellavista", "Mittente_EditNome", "Confezioni Bellavista"},
        {"DHL_CONTATTO_MITTENTE", "Ufficio spedizioni", "Mittente_EditContatto", "Ufficio spedizioni"},
        {"DHL_INDIRIZZO1_MITTENTE", "Via Roma 1", "Mittente_EditIndirizzo1", "Via Roma 1"},
        {"DHL_INDIRIZZO2_MITTENTE", "Zona industriale", "Mittente_EditIndirizzo2", "Zona industriale"},
        {"DHL_INDIRIZZO3_MITTENTE", "Capannone 4", "Mittente_EditIndirizzo3", "Capannone 4"},
        {"DHL_CITTA_MITTENTE", "Carpi", "Mittente_EditCitta", "Carpi"},
        {"DHL_CAP_MITTENTE", "41012", "Mittente_EditCap", "41012"},
        {"DHL_TELEFONO_MITTENTE", "059 600600", "Mittente_EditTelefono", "059 600600"},
        {"DHL_FAX_MITTENTE", "059 600601", "Mittente_EditFax", "059 600601"},
        {"DHL_FTP_SERVER", "ftp.dhl.example:2121", "File_EditFTPServer", "ftp.dhl.example:2121"},
        {"DHL_FTP_USER", "bellavista", "File_EditFTPUser", "bellavista"},
        {"DHL_FTP_PASSWORD", "dhl-in-chiaro", "File_EditFTPPassword", "dhl-in-chiaro"},
        {"DHL_FTP_SUBDIR", "in", "File_EditFTPSubDir", "in"},
        {"DHL_DIR_STO_FILE", "/dati/dhl", "File_EditDirSto", "/dati/dhl"},
        {"DHL_FTP_DISABILITAINVIO", "1", "File_CheckDisabilitaInvioFTP", "1"},
        {"DHL_FTP_PASSIVO", "1", "File_CheckPassivo", "1"},
    });
    // No warning about unreadable passwords and no refusal from Ok in either window.
    EXPECT_TRUE(interazione.Testi().isEmpty()) << messaggi().toStdString();
}

TEST_F(SettingsTest, ApostrophesBecomeAcuteAccentsLineBreaksStayAndTheSwitchesStoreOne)
{
    TestInstallation inst;
    {
        Aperta<TIniSpedizForm> f;
        // On save, names and the memo turn an apostrophe into U+00B4, as the expectations after
        // the block show; the password keeps its apostrophe.
        f.edit("EditNomeDepositante")->setText(QStringLiteral("Ditta d'Italia"));
        f.edit("FTP_EditPassword")->setText(QStringLiteral("l'accesso"));
        f.w<QPlainTextEdit>("Mail_MemoTesto")->setPlainText(QStringLiteral("Buongiorno,\nl'elenco è allegato.\n"));
        // Selects by shown text; what gets stored is the entry's code, "2".
        f.combo("ComboTrasportatore")->setCurrentIndex(f.combo("ComboTrasportatore")->findText("DHL Express"));
        f.w<QCheckBox>("CheckUtilizzoFTP")->setChecked(true);
        // Enter in a field presses "Ok".
        QTest::keyClick(f.edit("EditModoFunzionamento"), Qt::Key_Return);
        EXPECT_FALSE(f.form->isVisible());
    }
    EXPECT_EQ(inst.parametro("SPEDIZ_NOME_DEPOSITANTE"), QStringLiteral("Ditta d\u00B4Italia"));
    // Both LFs, the trailing one included, are stored as CR LF, and the apostrophe becomes U+00B4
    // in the memo too.
    EXPECT_EQ(inst.parametro("SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", true),
              QStringLiteral("Buongiorno,\r\nl\u00B4elenco è allegato.\r\n"));
    EXPECT_EQ(inst.parametro("SPEDIZ_TRASPORTATORE"), QStringLiteral("2"));
    EXPECT_EQ(inst.parametro("SPEDIZ_UTILIZZO_FTP"), QStringLiteral("1"));
    // Inside the seal the password keeps its apostrophe: the server gets what the user typed.
    EXPECT_EQ(segreti::decifra(inst.parametro("SPEDIZ_FTP_PASSWORD").value_or("")), QStringLiteral("l'accesso"));

    {
        Aperta<TIniDHLForm> f;
        // A second form over the same installation: the switch is stored as "1" and the sender
        // name loses its apostrophe as well.
        f.w<QCheckBox>("File_CheckDisabilitaInvioFTP")->setChecked(true);
        f.edit("Mittente_EditNome")->setText(QStringLiteral("L'Atelier"));
        f.click("ButtonOk");
    }
    EXPECT_EQ(inst.parametro("DHL_FTP_DISABILITAINVIO"), QStringLiteral("1"));
    EXPECT_EQ(inst.parametro("DHL_NOME_MITTENTE"), QStringLiteral("L\u00B4Atelier"));
    EXPECT_TRUE(interazione.Testi().isEmpty()) << messaggi().toStdString();
}

TEST_F(SettingsTest, FoldersKeepTheirApostrophe)
{
    TestInstallation inst;
    // (a folder that exists: Ok asks about one that does not)
    const QString cartella = inst.hostDir() + QStringLiteral("/Dati dell'azienda");
    ASSERT_TRUE(QDir().mkpath(cartella));
    // Three IniSpediz and two IniDHL fields that take folder paths, each with the parameter it is
    // saved under; dhl picks the window.
    const struct {
        bool dhl;
        const char *campo;
        const char *parametro;
    } casi[] = {
        {false, "EditDirExp", "SPEDIZ_DIR_STO_FILE"},
        {false, "Carico_EditDirSto", "SPEDIZ_DDTCAR_DIR_STO"},
        {false, "FTP_EditSubDir", "SPEDIZ_FTP_SUBDIR"},
        {true, "File_EditDirSto", "DHL_DIR_STO_FILE"},
        {true, "File_EditFTPSubDir", "DHL_FTP_SUBDIR"},
    };
    // Generic lambda, so one body serves both form types. It fills only the fields of the window
    // it is given, then presses Ok.
    const auto salva = [&](auto &f, bool dhl) {
        for (const auto &c : casi)
            if (c.dhl == dhl)
                f.edit(c.campo)->setText(cartella);
        f.click("ButtonOk");
    };
    {
        Aperta<TIniSpedizForm> f;
        salva(f, false);
    }
    {
        Aperta<TIniDHLForm> f;
        salva(f, true);
    }
    // All five parameters hold the path with its plain apostrophe, unlike names and the memo.
    for (const auto &c : casi)
        EXPECT_EQ(inst.parametro(QLatin1String(c.parametro)), cartella) << c.parametro;
    // The window shows them again as they were typed.
    Aperta<TIniSpedizForm> f;
    // Read back as a field's text, not as a parameter: loading shows the stored path unchanged.
    EXPECT_EQ(f.edit("EditDirExp")->text(), cartella);
    EXPECT_TRUE(interazione.Testi().isEmpty()) << messaggi().toStdString();
}

TEST_F(SettingsTest, ChangingTheLineListsItsTypesAndClearsTheType)
{
    TestInstallation inst;
    inst.scriviParametro("SPEDIZ_DDTCAR_LINEA", "CAR");
    inst.scriviParametro("SPEDIZ_DDTCAR_TIPODOC", "RESC");
    {
        Aperta<TIniSpedizForm> f;
        // The line list holds only lines of kind DCAR, and the type list holds the types of the
        // selected line.
        QComboBox *linea = f.combo("Carico_ComboLineaDDTCar");
        QComboBox *tipo = f.combo("Carico_ComboTipoDocDDTCar");
        EXPECT_EQ(items(linea), QStringList({"CAR", "CARF"}));  // lines of kind DCAR only
        EXPECT_EQ(items(tipo), QStringList({"CARL", "RESC"}));
        EXPECT_FALSE(linea->isEditable());
        EXPECT_FALSE(tipo->isEditable());

        // Down on a closed combo moves the selection to the next entry, firing the same change a
        // user pick would.
        QTest::keyClick(linea, Qt::Key_Down);  // the user picks "CARF"
        EXPECT_EQ(linea->currentText(), QStringLiteral("CARF"));
        // After the change, the type list holds only CARF's types and nothing in it is selected,
        // so RESC, chosen for CAR, cannot be saved under CARF.
        EXPECT_EQ(items(tipo), QStringList({"CARF"}));
        EXPECT_EQ(tipo->currentIndex(), -1);
        // The form's own accessor agrees with the combo: no type.
        EXPECT_EQ(f.form->LineaTipoDoc()->Get_TipoDoc(), QString());
        f.click("ButtonOk");
    }
    EXPECT_EQ(inst.parametro("SPEDIZ_DDTCAR_LINEA"), QStringLiteral("CARF"));
    // The cleared type is written as an empty string, not kept as RESC.
    EXPECT_EQ(inst.parametro("SPEDIZ_DDTCAR_TIPODOC"), QString());
}

TEST_F(SettingsTest, StoredChoicesNoLongerOfferedShowNoSelectionAndAreSavedEmpty)
{
    TestInstallation inst;
    // Codes "99" and "98" are not in the carrier lists, and "OF" is a line that the DCAR-only line
    // list leaves out.
    inst.scriviParametro("SPEDIZ_TRASPORTATORE", "99");
    inst.scriviParametro("SPEDIZ_DDTCAR_LINEA", "OF");       // a line, but not of kind DCAR
    inst.scriviParametro("SPEDIZ_DDTCAR_TIPODOC", "CARL");
    inst.scriviParametro("DHL_TRASPORTATORE", "98");
    {
        Aperta<TIniSpedizForm> f;
        EXPECT_EQ(f.combo("ComboTrasportatore")->currentIndex(), -1);
        EXPECT_EQ(f.combo("Carico_ComboLineaDDTCar")->currentIndex(), -1);
        // With no line selected, the type list gets no entries at all, so CARL has nowhere to be
        // shown.
        EXPECT_EQ(f.combo("Carico_ComboTipoDocDDTCar")->count(), 0);
        f.click("ButtonOk");
    }
    {
        Aperta<TIniDHLForm> f;
        EXPECT_EQ(f.combo("Generali_ComboTrasportatore")->currentIndex(), -1);
        EXPECT_EQ(f.form->Trasportatore()->Get_Trasportatore(), QString());
        f.click("ButtonOk");
    }
    // Each choice the lists no longer offer is saved as an empty string rather than kept.
    for (const char *nome : {"SPEDIZ_TRASPORTATORE", "SPEDIZ_DDTCAR_LINEA", "SPEDIZ_DDTCAR_TIPODOC", "DHL_TRASPORTATORE"})
        EXPECT_EQ(inst.parametro(nome), QString()) << nome;
}

TEST_F(SettingsTest, FieldsTakeNoMoreThanTheirParameterAllows)
{
    TestInstallation inst;
    // Forty letters, more than any limit checked below, so the text length after typing equals the
    // field's limit.
    const QString lungo(40, u'x');
    // Typed key by key, as a user would; the field drops the keys past its limit.
    auto prova = [&](auto &f, const char *campo, int massimo) {
        QLineEdit *e = f.edit(campo);
        QTest::keyClicks(e, lungo);
        EXPECT_EQ(e->text().size(), massimo) << campo;
    };
    {
        Aperta<TIniSpedizForm> f;
        prova(f, "EditNomeDepositante", 20);
        prova(f, "EditModoFunzionamento", 40);  // no limit of its own
    }
    Aperta<TIniDHLForm> f;
    // Limits of the IniDHL fields; they match the longest texts LarghezzaTest types, field by
    // field.
    const std::pair<const char *, int> casi[] = {
        {"Generali_EditDHLAccountNumber", 9}, {"Mittente_EditNome", 30},     {"Mittente_EditContatto", 30},
        {"Mittente_EditIndirizzo1", 30},      {"Mittente_EditIndirizzo2", 30}, {"Mittente_EditIndirizzo3", 30},
        {"Mittente_EditCitta", 20},           {"Mittente_EditCap", 12},      {"Mittente_EditTelefono", 20},
        {"Mittente_EditFax", 20},
    };
    for (const auto &[campo, massimo] : casi)
        prova(f, campo, massimo);
}

// ------------------------------------------------------------------ failed write, Cancel

template <class Form>
void scritturaFallita(TestInstallation &inst, const char *rifiutato, const char *campo, int scrittiPrima,
                      TInterazioneScriptata &interazione)
{
    // A database exception plus a trigger on TABX that raises it on insert or update of the one
    // parameter named rifiutato, so the save fails at that parameter and nowhere else.
    inst.execCompany(QStringLiteral("CREATE EXCEPTION E_RIFIUTO 'scrittura rifiutata'"));
    inst.execCompany(QStringLiteral("CREATE TRIGGER TABX_RIFIUTO FOR TABX BEFORE INSERT OR UPDATE AS\n"
                                    "BEGIN\n"
                                    "  IF (NEW.NOME = '%1') THEN EXCEPTION E_RIFIUTO;\n"
                                    "END")
                         .arg(QLatin1String(rifiutato)));
    // Opened after the trigger exists, so the failure happens during Ok, not on load.
    Aperta<Form> f;
    // The edited field is not the refused one, so its row is among those written before the
    // failure.
    f.edit(campo)->setText(QStringLiteral("modificato"));
    f.click("ButtonOk");
    // Why the database refused the write follows, as the message's last lines.
    const QStringList errori = interazione.Testi(TipoInterazione::Errore);
    // Exactly one error box; its text starts with a fixed heading and carries the database's
    // reason.
    ASSERT_EQ(errori.size(), 1);
    EXPECT_TRUE(errori[0].startsWith(QStringLiteral("Errore durante il salvataggio:\n"))) << errori[0].toStdString();
    EXPECT_TRUE(errori[0].contains(QStringLiteral("scrittura rifiutata"))) << errori[0].toStdString();
    // The window stays open and keeps the typed text, so the user can change it and press Ok
    // again.
    EXPECT_TRUE(f.form->isVisible());
    EXPECT_EQ(f.edit(campo)->text(), QStringLiteral("modificato"));
    // Rows written before the refused one stay in TABX: the save is not undone, and the count
    // shows how far it got.
    EXPECT_EQ(righeTabx(inst), scrittiPrima);
    // The refused parameter has no row at all.
    EXPECT_EQ(inst.parametro(QLatin1String(rifiutato)), std::nullopt);
}

TEST_F(SettingsTest, AFailedWriteStopsTheSaveAndKeepsTheWindowOpen)
{
    {
        TestInstallation inst;
        // Seven rows are expected before SPEDIZ_FTP_SUBDIR fails, SPEDIZ_FTP_USER among them with
        // the edited text.
        scritturaFallita<TIniSpedizForm>(inst, "SPEDIZ_FTP_SUBDIR", "FTP_EditUser", 7, interazione);
        EXPECT_EQ(inst.parametro("SPEDIZ_FTP_USER"), QStringLiteral("modificato"));  // before the failure
    }
    // Clears the first case's error so the second case can expect exactly one.
    interazione.Azzera();
    TestInstallation inst;
    // Same shape for IniDHL: seven rows before DHL_CITTA_MITTENTE, the edited third address line
    // among them.
    scritturaFallita<TIniDHLForm>(inst, "DHL_CITTA_MITTENTE", "Mittente_EditIndirizzo3", 7, interazione);
    EXPECT_EQ(inst.parametro("DHL_INDIRIZZO3_MITTENTE"), QStringLiteral("modificato"));
}

TEST_F(SettingsTest, CancelWritesNoParameterAndKeepsThePlacement)
{
    TestInstallation inst;
    {
        Aperta<TIniSpedizForm> f;
        f.edit("EditModoFunzionamento")->setText(QStringLiteral("SPEED"));
        // Resized before Cancel, to show that the size is stored even though no parameter is.
        f.form->resize(700, 560);
        f.click("ButtonCancel");
        EXPECT_FALSE(f.form->isVisible());
    }
    {
        Aperta<TIniDHLForm> f;
        f.edit("Generali_EditDHLAccountNumber")->setText(QStringLiteral("123"));
        f.form->resize(530, 410);
        f.click("ButtonCancel");
    }
    // Cancel wrote no parameter in either window, yet each window's size is in STOPOS1, one row
    // per window, told apart by CODICESITUAZIONE.
    EXPECT_EQ(righeTabx(inst), 0);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT DIMX || 'x' || DIMY FROM STOPOS1 WHERE CODICESITUAZIONE=6")),
              QStringLiteral("700x560"));
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT DIMX || 'x' || DIMY FROM STOPOS1 WHERE CODICESITUAZIONE=1")),
              QStringLiteral("530x410"));
    // Reopening IniDHL restores the size stored on Cancel.
    Aperta<TIniDHLForm> f;
    EXPECT_EQ(f.form->size(), QSize(530, 410));
}

// ------------------------------------------------------------------ buttons, tabs, help

TEST_F(SettingsTest, CaptionButtonsFocusTheirFieldsAndFolderButtonsPickAFolder)
{
    TestInstallation inst;
    Aperta<TIniSpedizForm> f;
    const std::pair<const char *, const char *> focus[] = {
        {"ButtonNomeDepositante", "EditNomeDepositante"},
        {"Mail_ButtonMittente", "Mail_EditMittente"},
        {"Mail_ButtonDestinatario", "Mail_EditDestinatario"},
        {"Mail_ButtonUtente", "Mail_EditUtente"},
        {"Mail_ButtonPassword", "Mail_EditPassword"},
        {"Mail_ButtonSMTP", "Mail_EditSMTP"},
        {"Mail_ButtonPorta", "Mail_EditPorta"},
        {"Mail_ButtonOggetto", "Mail_EditOggetto"},
        {"Mail_ButtonTesto", "Mail_MemoTesto"},
    };
    // Index 1 of the tab bar shows the page named PaginaMail, and the mail caption buttons are
    // pressed while it is shown.
    f.w<QTabBar>("TabSetIniSpediz")->setCurrentIndex(1);
    EXPECT_EQ(f.w<QStackedWidget>("Pagine")->currentWidget()->objectName(), QStringLiteral("PaginaMail"));
    for (const auto &[bottone, campo] : focus) {
        // Each caption button moves the focus to the field beside it.
        f.click(bottone);
        EXPECT_EQ(f.form->focusWidget(), f.w<QWidget>(campo)) << bottone;
    }
    f.w<QTabBar>("TabSetIniSpediz")->setCurrentIndex(0);
    EXPECT_EQ(f.w<QStackedWidget>("Pagine")->currentWidget()->objectName(), QStringLiteral("Pagina1"));

    f.edit("EditDirExp")->setText(QStringLiteral("/prima"));
    // Scripted answers for the folder pickers, used in order: a path, a cancel, a path.
    interazione.RispondiPercorso(QStringLiteral("/dati/export"));
    f.click("ButtonDirExp");
    interazione.AnnullaPercorso();
    f.click("ButtonDirExp");  // cancelled: the field stays as it is
    interazione.RispondiPercorso(QStringLiteral("/dati/carichi"));
    // Carico_EditDirSto was empty when its picker opened; its start folder is not checked below.
    f.click("Carico_ButtonDirSto");
    EXPECT_EQ(f.edit("EditDirExp")->text(), QStringLiteral("/dati/export"));
    EXPECT_EQ(f.edit("Carico_EditDirSto")->text(), QStringLiteral("/dati/carichi"));
    // After a pick, the focus is on the field that received the path.
    EXPECT_EQ(f.form->focusWidget(), f.edit("Carico_EditDirSto"));

    // A second form is open alongside the first; both record into the same interazione.
    Aperta<TIniDHLForm> d;
    const std::pair<const char *, const char *> focusDHL[] = {
        {"Generali_ButtonTrasportatore", "Generali_ComboTrasportatore"},
        {"Generali_ButtonDHLAccountNumber", "Generali_EditDHLAccountNumber"},
        {"Mittente_ButtonNome", "Mittente_EditNome"},
        {"Mittente_ButtonContatto", "Mittente_EditContatto"},
        {"Mittente_ButtonIndirizzo", "Mittente_EditIndirizzo1"},
        {"Mittente_ButtonCitta", "Mittente_EditCitta"},
        {"Mittente_ButtonCap", "Mittente_EditCap"},
        {"Mittente_ButtonTelefono", "Mittente_EditTelefono"},
        {"Mittente_ButtonFax", "Mittente_EditFax"},
        {"File_ButtonFTPServer", "File_EditFTPServer"},
        {"File_ButtonFTPUser", "File_EditFTPUser"},
        {"File_ButtonFTPPassword", "File_EditFTPPassword"},
        {"File_ButtonFTPSubDir", "File_EditFTPSubDir"},
    };
    for (const auto &[bottone, campo] : focusDHL) {
        d.click(bottone);
        EXPECT_EQ(d.form->focusWidget(), d.w<QWidget>(campo)) << bottone;
    }
    // Index 2 shows PaginaFile, where the storage folder field and its picker button are.
    d.w<QTabBar>("TabSetLinguette")->setCurrentIndex(2);
    EXPECT_EQ(d.w<QStackedWidget>("Pagine")->currentWidget()->objectName(), QStringLiteral("PaginaFile"));
    d.edit("File_EditDirSto")->setText(QStringLiteral("/dati/dhl-prima"));
    interazione.RispondiPercorso(QStringLiteral("/dati/dhl"));
    d.click("File_ButtonDirSto");
    EXPECT_EQ(d.edit("File_EditDirSto")->text(), QStringLiteral("/dati/dhl"));
    EXPECT_EQ(d.form->focusWidget(), d.edit("File_EditDirSto"));

    QStringList titoli;
    for (const TVoceInterazione &v : interazione.Voci())
        titoli << v.titolo;
    // Four pickers opened, three on IniSpediz and one on IniDHL, each with the same title; the
    // cancelled one counts too.
    EXPECT_EQ(titoli, QStringList(4, QStringLiteral("Selezione percorso")));
    // Each picker starts at the folder its field names (the second after the first's choice).
    ASSERT_EQ(interazione.Voci().size(), 4);
    EXPECT_EQ(interazione.Voci()[0].testo, QStringLiteral("/prima"));
    EXPECT_EQ(interazione.Voci()[1].testo, QStringLiteral("/dati/export"));
    EXPECT_EQ(interazione.Voci()[3].testo, QStringLiteral("/dati/dhl-prima"));
    // Every scripted answer was used: each picker asked exactly once per click.
    EXPECT_TRUE(interazione.RisposteEsaurite());
}

TEST_F(SettingsTest, HelpButtonsShowTheirMessages)
{
    TestInstallation inst;
    Aperta<TIniSpedizForm> f;
    f.click("FTP_ButtonHelp");
    f.click("Mail_ButtonDestinatarioHelp");
    // Only information boxes are read; each help button shows one.
    const QStringList testi = interazione.Testi(TipoInterazione::Informazione);
    ASSERT_EQ(testi.size(), 2);
    // Compared line by line, so a failure points at the line that differs.
    EXPECT_EQ(testi[0].split(u'\n'),
              QStringList({
                  "CARTELLE DI DEFAULT PER GLI SCAMBI FTP",
                  "",
                  "- Cartella per scambio documenti spedizione: DDT_ORDINI_SPEDIZIONE",
                  "\tCartella storico documenti spedizione scambiati:  DDT_ORDINI_SPEDIZIONE\\STORICO",
                  "- Cartella scambio documenti carichi logistica: COMUNICAZIONI_CARICHI_MERCE",
                  "\tCartella storico documenti carichi logistica scambiati: COMUNICAZIONI_CARICHI_MERCE\\STORICO",
                  "- Cartella per scambio liste rietichettatura: LISTE_RIETICHETTATURA",
                  "\tCartella storico liste rietichettatura scambiate: LISTE_RIETICHETTATURA\\STORICO",
                  "",
                  QStringLiteral("Nota: le cartelle possono essere nella radice dello spazio ftp o in alternativa può "
                                 "risultare definita un percorso madre all'interno del quale risultano codificate "
                                 "le catelle."),
                  "Il percorso madre opzionale risulta dichiarato nella sezione FTP con il titolo SUBDIRECTORY (OPZ)",
                  "",
                  "Nota tecnica: le cartelle devono essere in minuscolo.",
              }));
    EXPECT_EQ(testi[1], QStringLiteral("Possono essere immessi più indirizzi separati da virgola \",\" o punto e "
                                       "virgola \";\""));
}

// ------------------------------------------------------------------ "Verifica"

// An account over explicit TLS whose server shows a self-signed certificate: "Verifica" shows the
// certificate's fingerprint and asks; No saves nothing, Yes pins that fingerprint and the check
// goes on; the password reaches the server only once the certificate is trusted.
TEST_F(SettingsTest, VerificaShowsAnUntrustedCertificateAndPinsItOnlyWhenTheUserSaysYes)
{
    // Local FTP test server in explicit TLS mode, with the two lowercase exchange folders the help
    // text names.
    testsupport::FtpTestServer ftp;
    testsupport::FtpServerOptions opzioni;
    opzioni.tls = testsupport::FtpTls::Explicit;
    ASSERT_TRUE(ftp.start(opzioni));
    for (const char *c : {"ddt_ordini_spedizione", "comunicazioni_carichi_merce"})
        ASSERT_TRUE(QDir().mkpath(ftp.root() + u'/' + QLatin1String(c)));
    TestInstallation inst;
    // The protocol is stored before the window opens; it is not one of the fields typed below.
    inst.scriviParametro(QStringLiteral("SPEDIZ_FTP_PROTOCOLLO"), QStringLiteral("FTPES"));
    Aperta<TIniSpedizForm> f;
    // Host and port go in the one field, as "host:port".
    f.edit("FTP_EditServer")->setText(QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
    f.edit("FTP_EditUser")->setText(ftp.user());
    f.edit("FTP_EditPassword")->setText(ftp.password());

    // No to the certificate question.
    interazione.RispondiConferma(false);
    f.click("FTP_ButtonVerifica");
    QStringList domande = interazione.Testi(TipoInterazione::ConfermaAvvisoNo);
    ASSERT_EQ(domande.size(), 1) << messaggi().toStdString();
    // The question carries the server certificate's fingerprint, so the user can compare it before
    // trusting it.
    EXPECT_TRUE(domande[0].contains(ftp.certificate().fingerprint)) << domande[0].toStdString();
    // Refused: no fingerprint is stored, and the server log shows PASS never arrived, so the
    // password was not sent.
    EXPECT_FALSE(inst.parametro(QStringLiteral("SPEDIZ_FTP_CERTIFICATO")).has_value());
    EXPECT_FALSE(ftp.log().contains(QStringLiteral("<- PASS received")));

    interazione.RispondiConferma(true);
    f.click("FTP_ButtonVerifica");
    // Yes stores the fingerprint at once, even though the window is closed with Cancel afterwards.
    EXPECT_EQ(inst.parametro(QStringLiteral("SPEDIZ_FTP_CERTIFICATO")), std::optional<QString>(ftp.certificate().fingerprint));
    const QStringList ok = interazione.Testi(TipoInterazione::Informazione);
    ASSERT_EQ(ok.size(), 1) << messaggi().toStdString();
    // The check then goes on to the end and reports success.
    EXPECT_TRUE(ok[0].contains(QStringLiteral("riusciti"))) << ok[0].toStdString();
    f.click("ButtonCancel");
}

TEST_F(SettingsTest, VerificaChecksTheFtpAccountAsTypedWithoutSavingOrLeavingAFile)
{
    testsupport::FtpTestServer ftp;
    ASSERT_TRUE(ftp.start());
    // The folders both checks look for, with dhl/wla/build present and dhl/wla/work absent.
    for (const char *c : {"ddt_ordini_spedizione", "comunicazioni_carichi_merce", "dhl/wla/build"})
        ASSERT_TRUE(QDir().mkpath(ftp.root() + u'/' + QLatin1String(c)));
    TestInstallation inst;
    const QString server = QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port());
    {
        Aperta<TIniSpedizForm> f;
        f.edit("FTP_EditServer")->setText(server);
        f.edit("FTP_EditUser")->setText(ftp.user());
        f.edit("FTP_EditPassword")->setText(ftp.password());
        // First with the right password, then with a wrong one, on the same open window and
        // without saving in between.
        f.click("FTP_ButtonVerifica");
        f.edit("FTP_EditPassword")->setText(QStringLiteral("sbagliata"));
        f.click("FTP_ButtonVerifica");
        const QStringList ok = interazione.Testi(TipoInterazione::Informazione);
        const QStringList avvisi = interazione.Testi(TipoInterazione::Avviso);
        ASSERT_EQ(ok.size(), 1) << messaggi().toStdString();
        EXPECT_TRUE(ok[0].startsWith(QStringLiteral("FTP SpeedLogistik: ")) && ok[0].contains(QStringLiteral("riusciti")))
            << ok[0].toStdString();
        ASSERT_EQ(avvisi.size(), 1) << messaggi().toStdString();
        // 530 is the FTP reply to a refused login; the warning quotes it.
        EXPECT_TRUE(avvisi[0].contains(QStringLiteral("530"))) << avvisi[0].toStdString();
        f.click("ButtonCancel");
    }
    {
        Aperta<TIniDHLForm> d;
        d.edit("File_EditFTPServer")->setText(server);
        d.edit("File_EditFTPUser")->setText(ftp.user());
        d.edit("File_EditFTPPassword")->setText(ftp.password());
        // The DHL folders are looked for under this subdirectory of the server root.
        d.edit("File_EditFTPSubDir")->setText(QStringLiteral("dhl"));
        // wla/work is missing on the server: the line names it.
        d.click("File_ButtonFTPVerifica");
        const QStringList avvisi = interazione.Testi(TipoInterazione::Avviso);
        // Two warnings: the 530 one from the IniSpediz check is still recorded, and the
        // missing-folder one comes second.
        ASSERT_EQ(avvisi.size(), 2) << messaggi().toStdString();
        EXPECT_TRUE(avvisi[1].startsWith(QStringLiteral("FTP DHL: cartella \"wla/work\""))) << avvisi[1].toStdString();
        d.click("ButtonCancel");
    }
    // Nothing saved, nothing left on the server.
    for (const char *nome : {"SPEDIZ_FTP_SERVER", "SPEDIZ_FTP_PASSWORD", "DHL_FTP_SERVER"})
        EXPECT_FALSE(inst.parametro(QLatin1String(nome)).has_value()) << nome;
    QStringList file;
    // Recursive walk that includes hidden files: any file the checks uploaded and did not remove
    // would show here.
    QDirIterator it(ftp.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        file << it.next();
    EXPECT_TRUE(file.isEmpty()) << file.join(u' ').toStdString();
}

// ------------------------------------------------------------------ passwords

TEST_F(SettingsTest, PasswordFieldsShowStars)
{
    TestInstallation inst;
    // Sealed, so opening the window has to unseal it to fill the field.
    inst.scriviParametro("SPEDIZ_FTP_PASSWORD", segreti::cifra(QStringLiteral("segreta")));
    Aperta<TIniSpedizForm> f;
    Aperta<TIniDHLForm> d;
    // All three password fields, from both windows open at once.
    for (QLineEdit *e : {f.edit("FTP_EditPassword"), f.edit("Mail_EditPassword"), d.edit("File_EditFTPPassword")}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
        EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), int(u'*'));
    }
    // Seven stars for the seven letters of "segreta": the clear password was loaded into the field
    // and is masked.
    EXPECT_EQ(f.edit("FTP_EditPassword")->displayText(), QStringLiteral("*******"));
    // No other control of the windows holds the password.
    for (QWidget *w : f.form->findChildren<QWidget *>()) {
        if (w == f.edit("FTP_EditPassword"))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            EXPECT_FALSE(e->text().contains("segreta")) << e->objectName().toStdString();
        }
        EXPECT_FALSE(w->toolTip().contains("segreta"));
    }
}

TEST_F(SettingsTest, TheFtpAndMailClientsLogInWithTheSealedPasswords)
{
    testsupport::FtpTestServer ftp;
    ASSERT_TRUE(ftp.start());
    testsupport::SmtpTestServer smtp;
    ASSERT_TRUE(smtp.start());
    TestInstallation inst;
    {
        Aperta<TIniSpedizForm> f;
        // Host only: the FTP client below is given ftp.port() separately.
        f.edit("FTP_EditServer")->setText(ftp.host());
        f.edit("FTP_EditUser")->setText(ftp.user());
        f.edit("FTP_EditPassword")->setText(ftp.password());
        f.edit("Mail_EditUtente")->setText(smtp.user());
        f.edit("Mail_EditPassword")->setText(smtp.password());
        f.edit("Mail_EditSMTP")->setText(smtp.host());
        f.edit("Mail_EditPorta")->setText(QString::number(smtp.port()));
        f.click("ButtonOk");
        // ASSERT, so the reading side below never runs after a refused save.
        ASSERT_FALSE(f.form->isVisible()) << messaggi().toStdString();
    }
    // Both passwords must be stored sealed, with no trace of the clear text.
    for (const auto &[nome, chiaro] : {std::pair{"SPEDIZ_FTP_PASSWORD", ftp.password()},
                                       std::pair{"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", smtp.password()}}) {
        const QString memorizzato = inst.parametro(nome).value_or("");
        EXPECT_TRUE(segreti::cifrato(memorizzato)) << nome;
        EXPECT_FALSE(memorizzato.contains(chiaro)) << nome;
    }

    // As an engine reads them: a session of its own and the one read function.
    TTabXForm sessione;
    sessione.SetUserPerNum(TestInstallation::kUtente);
    TDataModuleSpediz dataModule(nullptr, &sessione);
    ASSERT_TRUE(dataModule.Connesso());
    // Every value goes through ValoreParametroChiaro, passwords and plain parameters alike.
    const auto valore = [&](const char *nome) { return ValoreParametroChiaro(sessione, QLatin1String(nome)); };

    net::FtpClient client;
    client.connect(valore("SPEDIZ_FTP_SERVER"), ftp.port(), valore("SPEDIZ_FTP_USER"), valore("SPEDIZ_FTP_PASSWORD"));
    EXPECT_TRUE(client.connected());
    client.disconnect();

    net::MailServer server;
    server.host = valore("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP");
    // The port is stored as text and turned into a number here.
    server.port = net::MailServer::portFromText(valore("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA"));
    server.user = valore("SPEDIZ_MAIL_INVIOSPEDIZ_USER");
    server.password = valore("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD");
    net::MailMessage messaggio;
    messaggio.from = QStringLiteral("spedizioni@bellavista.example");
    messaggio.to = {QStringLiteral("logistica@speed.example")};
    messaggio.subject = QStringLiteral("Prova");
    messaggio.bodyLines = {QStringLiteral("Prova")};
    net::SmtpClient posta(server);
    posta.send(messaggio);
    ASSERT_TRUE(smtp.waitForMessages(1));
    // authUser is the account the SMTP test server recorded for the message.
    EXPECT_EQ(smtp.messages().value(0).authUser, smtp.user());
}

TEST_F(SettingsTest, AnUnreadablePasswordNamesTheKeyFileAndIsKeptUntilANewOneIsTyped)
{
    TestInstallation inst;
    // Sealed with the test's default key, spediz.key.
    const QString sigillata = segreti::cifra(QStringLiteral("dhl-pw"));
    inst.scriviParametro("DHL_FTP_PASSWORD", sigillata);
    inst.scriviParametro("DHL_FTP_USER", "bellavista");

    struct Caso {
        const char *nome;
        QString chiave;
        const char *motivo;
    };
    const QString altra = chiavi.file(QStringLiteral("altra.key"));
    {
        QFile f(altra);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A 32-byte key with other content and owner-only permissions, so it is read and fails to
        // open the seal.
        f.write(QByteArray(32, 'k'));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // private, as a key file must be
    }
    const Caso casi[] = {
        {"missing key file", chiavi.file(QStringLiteral("mancante.key")), "chiave mancante in "},
        {"another key", altra, "chiave diversa in "},
    };
    for (const Caso &c : casi) {
        // SCOPED_TRACE names the case in every failure inside the loop.
        SCOPED_TRACE(c.nome);
        // Cleared, so each case counts only its own warning.
        interazione.Azzera();
        chiaveProvvisoria.usa(c.chiave);

        TTabXForm sessione;
        sessione.SetUserPerNum(TestInstallation::kUtente);
        TDataModuleSpediz dataModule(nullptr, &sessione);
        // Reading must throw ESpediz, with a message that names the reason and the key path.
        try {
            ValoreParametroChiaro(sessione, QStringLiteral("DHL_FTP_PASSWORD"));
            ADD_FAILURE() << "no error";
        } catch (const ESpediz &e) {
            EXPECT_TRUE(e.Messaggio().contains(QLatin1String(c.motivo) + c.chiave)) << e.Messaggio().toStdString();
        }

        // Opening warns once, naming the parameter and the key file, and leaves the field empty
        // instead of showing sealed text.
        Aperta<TIniDHLForm> f;
        const QStringList avvisi = interazione.Testi(TipoInterazione::Avviso);
        ASSERT_EQ(avvisi.size(), 1);
        EXPECT_TRUE(avvisi[0].startsWith(QStringLiteral("Password memorizzate non leggibili (DHL_FTP_PASSWORD):\n")));
        EXPECT_TRUE(avvisi[0].contains(c.chiave)) << avvisi[0].toStdString();
        EXPECT_EQ(f.edit("File_EditFTPPassword")->text(), QString());
        // Ok with the password field left empty does not replace the stored value.
        f.click("ButtonOk");
        EXPECT_FALSE(f.form->isVisible());
        EXPECT_EQ(inst.parametro("DHL_FTP_PASSWORD"), sigillata);  // kept as it was
    }
    EXPECT_FALSE(QFile::exists(casi[0].chiave));  // reading never makes a key

    // A new password typed on this workstation is sealed with its key.
    {
        // chiaveProvvisoria still points at altra.key from the last case of the loop.
        Aperta<TIniDHLForm> f;
        f.edit("File_EditFTPPassword")->setText(QStringLiteral("nuova-pw"));
        f.click("ButtonOk");
    }
    EXPECT_EQ(segreti::decifra(inst.parametro("DHL_FTP_PASSWORD").value_or("")), QStringLiteral("nuova-pw"));
}

TEST_F(SettingsTest, WithoutTheCompanysKeyFileANewPasswordIsRefusedAndNoKeyIsMade)
{
    TestInstallation inst;
    const QString sigillata = segreti::cifra(QStringLiteral("mail-pw"));
    inst.scriviParametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", sigillata);
    // The key path lies in a folder that does not exist.
    const QString mancante = chiavi.file(QStringLiteral("postazione2/spediz.key"));
    chiaveProvvisoria.usa(mancante);
    {
        Aperta<TIniSpedizForm> f;
        interazione.Azzera();  // the warning about the unreadable mail password
        f.edit("FTP_EditPassword")->setText(QStringLiteral("ftp-pw"));
        f.click("ButtonOk");
        const QStringList errori = interazione.Testi(TipoInterazione::Errore);
        ASSERT_EQ(errori.size(), 1);
        // The error names the missing key file.
        EXPECT_TRUE(errori[0].startsWith(QStringLiteral("Errore durante il salvataggio:\nFile chiave %1 mancante")
                                             .arg(mancante)))
            << errori[0].toStdString();
        EXPECT_TRUE(f.form->isVisible());
    }
    // The failed save made neither the key nor its folder.
    EXPECT_FALSE(QFile::exists(mancante));
    // The one row is the sealed mail password the test wrote; the save added none.
    EXPECT_EQ(righeTabx(inst), 1);
    EXPECT_EQ(inst.parametro("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD"), sigillata);
}

TEST_F(SettingsTest, AKeyFileThatCannotBeMadeStopsTheSaveAtThePassword)
{
    TestInstallation inst;
    // An empty regular file; the key path below it puts a folder where this file is, so the key
    // cannot be made.
    const QString file = chiavi.file(QStringLiteral("non-una-cartella"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString chiave = file + QStringLiteral("/spediz.key");
    chiaveProvvisoria.usa(chiave);
    Aperta<TIniSpedizForm> f;
    f.edit("FTP_EditUser")->setText(QStringLiteral("bellavista"));
    f.edit("FTP_EditPassword")->setText(QStringLiteral("segreta"));
    f.click("ButtonOk");
    const QStringList errori = interazione.Testi(TipoInterazione::Errore);
    ASSERT_EQ(errori.size(), 1);
    EXPECT_TRUE(errori[0].startsWith(QStringLiteral("Errore durante il salvataggio:\n"))) << errori[0].toStdString();
    EXPECT_TRUE(errori[0].contains(chiave)) << errori[0].toStdString();
    // The error names the key path but never contains the typed password.
    EXPECT_FALSE(errori[0].contains(QStringLiteral("segreta")));
    EXPECT_TRUE(f.form->isVisible());
    // Sealing comes before the first write: nothing is written.
    EXPECT_EQ(inst.parametro("SPEDIZ_FTP_USER"), std::nullopt);
    EXPECT_EQ(righeTabx(inst), 0);
}

TEST_F(SettingsTest, PasswordFieldsTakeTheLongestPasswordThatFitsSealed)
{
    // "ENC1:" + base64 of nonce (24), tag (16) and the password: 4 characters for every 3 bytes.
    const int massimo = segreti::byteInChiaroMassimi(parametri::LunghezzaTesto);
    // 146 plain bytes plus 24 and 16 make 186 bytes, whose base64 is 186/3×4 = 248 characters;
    // with the prefix, 253.
    ASSERT_EQ(massimo, 146);
    const struct {
        const char *campo;
        QString digitato;
        QString accettato;
    } casi[] = {
        {"FTP_EditPassword", QString(150, u'x'), QString(146, u'x')},
        {"Mail_EditPassword", QString(80, QChar(0xE8)), QString(73, QChar(0xE8))},  // "è": 2 bytes
    };
    TestInstallation inst;
    {
        Aperta<TIniSpedizForm> f;
        for (const auto &c : casi) {
            // The event carries the character as text, so accented letters arrive as typed; the
            // Qt::Key from the upper-case code is only the key code.
            for (const QChar carattere : c.digitato)  // key by key, accented letters too
                QTest::sendKeyEvent(QTest::Click, f.edit(c.campo), Qt::Key(carattere.toUpper().unicode()),
                                    QString(carattere), Qt::NoModifier);
            EXPECT_EQ(f.edit(c.campo)->text(), c.accettato) << c.campo;
        }
        f.click("ButtonOk");
        ASSERT_FALSE(f.form->isVisible()) << messaggi().toStdString();
    }
    for (const auto &[nome, atteso] : {std::pair{"SPEDIZ_FTP_PASSWORD", casi[0].accettato},
                                       std::pair{"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", casi[1].accettato}}) {
        const QString memorizzato = inst.parametro(nome).value_or("");
        // The sealed text fits the parameter's length and opens to exactly what the field
        // accepted.
        EXPECT_LE(memorizzato.size(), parametri::LunghezzaTesto) << nome;
        EXPECT_EQ(segreti::decifra(memorizzato), atteso) << nome;
    }
}

struct CasoRifiutato {
    // Picks the window: "spediz" opens TIniSpedizForm, anything else TIniDHLForm.
    const char *finestra;  // "spediz" or "dhl"
    const char *campo;
    QString valore;        // set as a program or a paste would, past what typing allows
    // Reason expected after the error heading.
    const char *motivo;
};

// gtest calls this to print a case; only the field name is printed.
void PrintTo(const CasoRifiutato &c, std::ostream *os)
{
    *os << c.campo;
}

class RifiutoTest : public SettingsTest, public ::testing::WithParamInterface<CasoRifiutato> {
protected:
    template <class Form>
    void prova()
    {
        const CasoRifiutato &c = GetParam();
        TestInstallation inst;
        Aperta<Form> f;
        f.edit(c.campo)->setText(c.valore);
        f.click("ButtonOk");
        EXPECT_EQ(interazione.Testi(TipoInterazione::Errore),
                  QStringList{QStringLiteral("Errore durante il salvataggio:\n") + QLatin1String(c.motivo)});
        EXPECT_FALSE(messaggi().contains(c.valore));
        EXPECT_TRUE(f.form->isVisible());
        // The window stays open with the value as set, and TABX is still empty: the refusal comes
        // before any write.
        EXPECT_EQ(f.edit(c.campo)->text(), c.valore);
        EXPECT_EQ(righeTabx(inst), 0);
    }
};

TEST_P(RifiutoTest, AValueThatCannotBeStoredIsRefusedBeforeAnyWrite)
{
    if (QLatin1String(GetParam().finestra) == QLatin1String("spediz"))
        prova<TIniSpedizForm>();
    else
        prova<TIniDHLForm>();
}

// Seven cases: three passwords too long once encoded (100 × 2, 74 × 2 and 49 × 3 bytes, all over
// 146) and four values holding CR or LF. Each is refused with its own message.
INSTANTIATE_TEST_SUITE_P(
    Casi, RifiutoTest,
    ::testing::Values(
        CasoRifiutato{"spediz", "FTP_EditPassword", QString(100, QChar(0xE8)),
                      "Password troppo lunga per SPEDIZ_FTP_PASSWORD: al massimo 146 caratteri senza accenti"},
        CasoRifiutato{"spediz", "Mail_EditPassword", QString(74, QChar(0xE8)),  // one byte too many
                      "Password troppo lunga per SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD: al massimo 146 caratteri senza "
                      "accenti"},
        CasoRifiutato{"dhl", "File_EditFTPPassword", QString(49, QChar(0x20AC)),  // "€": 3 bytes
                      "Password troppo lunga per DHL_FTP_PASSWORD: al massimo 146 caratteri senza accenti"},
        // A line break would reach the FTP or SMTP commands.
        CasoRifiutato{"spediz", "FTP_EditUser", QStringLiteral("speed\r\nPASS x\r\nMKD pwned"),
                      "SPEDIZ_FTP_USER: caratteri di controllo (a capo, tabulazioni) non ammessi"},
        CasoRifiutato{"spediz", "FTP_EditPassword", QStringLiteral("pw\r\nMKD pwned"),
                      "SPEDIZ_FTP_PASSWORD: caratteri di controllo (a capo, tabulazioni) non ammessi"},
        CasoRifiutato{"spediz", "Mail_EditOggetto", QStringLiteral("Nuovo set\r\nBcc: spia@altrove.example"),
                      "SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO: caratteri di controllo (a capo, tabulazioni) non ammessi"},
        CasoRifiutato{"dhl", "File_EditFTPServer", QStringLiteral("ftp.dhl.example\n"),
                      "DHL_FTP_SERVER: caratteri di controllo (a capo, tabulazioni) non ammessi"}));

// ------------------------------------------------------------------ keyboard

struct CasoInvio {
    const char *finestra;  // "spediz" or "dhl"
    int pagina;
    const char *fuoco;     // the control that has the focus when Return is pressed
    bool salva;            // Return means "Ok": everything written, window closed
    // The window is hidden afterwards, whether by Ok or by Cancel.
    bool chiusa;
    const char *fuocoDopo; // where the focus is afterwards when the window stays open ("" = unchanged)
    int informazioni;      // information boxes shown
};

void PrintTo(const CasoInvio &c, std::ostream *os)
{
    *os << c.finestra << ':' << c.fuoco;
}

class InvioTest : public SettingsTest, public ::testing::WithParamInterface<CasoInvio> {
protected:
    template <class Form>
    void prova(const char *linguette)
    {
        // Copied, so the case stays valid for the whole run.
        const CasoInvio c = GetParam();
        TestInstallation inst;
        Aperta<Form> f;
        // Activated, so the focus and key events reach the window as they would for a user.
        f.form->activateWindow();
        // The page is chosen first, so the control to focus is shown.
        f.template w<QTabBar>(linguette)->setCurrentIndex(c.pagina);
        QWidget *fuoco = f.template w<QWidget>(c.fuoco);
        fuoco->setFocus();
        ASSERT_EQ(f.form->focusWidget(), fuoco);

        QTest::keyClick(fuoco, Qt::Key_Return);

        // Any TABX row means the Return ran Ok.
        EXPECT_EQ(righeTabx(inst) > 0, c.salva);
        EXPECT_EQ(!f.form->isVisible(), c.chiusa);
        if (!c.chiusa) {
            // An empty fuocoDopo means the focus stays on the control Return was pressed on.
            EXPECT_EQ(f.form->focusWidget(), f.template w<QWidget>(*c.fuocoDopo ? c.fuocoDopo : c.fuoco));
        }
        EXPECT_EQ(interazione.Testi(TipoInterazione::Informazione).size(), c.informazioni);
        EXPECT_TRUE(interazione.Testi(TipoInterazione::Errore).isEmpty()) << messaggi().toStdString();
    }
};

TEST_P(InvioTest, ReturnPressesTheFocusedButtonAndOkOnlyWhereNoButtonHasTheFocus)
{
    if (QLatin1String(GetParam().finestra) == QLatin1String("spediz"))
        prova<TIniSpedizForm>("TabSetIniSpediz");
    else
        prova<TIniDHLForm>("TabSetLinguette");
}

// Return on a focused button presses that button: Cancel closes without writing, help shows one
// box, a caption button moves the focus. Return on the tab bar does nothing; on a field, check box
// or combo it means Ok.
INSTANTIATE_TEST_SUITE_P(
    Casi, InvioTest,
    ::testing::Values(
        CasoInvio{"spediz", 0, "ButtonCancel", false, true, "", 0},
        CasoInvio{"spediz", 0, "FTP_ButtonHelp", false, false, "", 1},
        CasoInvio{"spediz", 1, "Mail_ButtonDestinatarioHelp", false, false, "", 1},
        CasoInvio{"spediz", 0, "ButtonNomeDepositante", false, false, "EditNomeDepositante", 0},
        CasoInvio{"spediz", 1, "TabSetIniSpediz", false, false, "", 0},
        CasoInvio{"spediz", 0, "ButtonOk", true, true, "", 0},
        CasoInvio{"spediz", 0, "CheckUtilizzoFTP", true, true, "", 0},
        CasoInvio{"spediz", 1, "Mail_EditOggetto", true, true, "", 0},
        CasoInvio{"dhl", 0, "ButtonCancel", false, true, "", 0},
        CasoInvio{"dhl", 2, "TabSetLinguette", false, false, "", 0},
        CasoInvio{"dhl", 1, "Mittente_ButtonCitta", false, false, "Mittente_EditCitta", 0},
        CasoInvio{"dhl", 0, "Generali_ComboTrasportatore", true, true, "", 0},
        CasoInvio{"dhl", 1, "Mittente_EditCitta", true, true, "", 0}));

// ------------------------------------------------------------------ focus and widths

template <class Form>
void primoCampoEGiroDelTab(const char *primo)
{
    Aperta<Form> f;
    // The window opens with the focus on the given first control.
    EXPECT_EQ(f.form->focusWidget(), f.template w<QWidget>(primo));
    // Tab key by key around the window: every stop is a visible control, never a page.
    QStringList fermate;
    // At most 40 presses; the loop ends early once the focus comes back to the first control.
    for (int i = 0; i < 40; ++i) {
        QWidget *fuoco = f.form->focusWidget();
        ASSERT_TRUE(fuoco);
        // A QScrollArea taking the focus would be a stop with nothing to type into.
        EXPECT_FALSE(qobject_cast<QScrollArea *>(fuoco)) << fuoco->objectName().toStdString();
        EXPECT_TRUE(fuoco->isVisible()) << fuoco->objectName().toStdString();
        fermate << fuoco->objectName();
        QTest::keyClick(fuoco, Qt::Key_Tab);
        if (f.form->focusWidget() == f.template w<QWidget>(primo))
            break;
    }
    // Ok must be among the stops of a full round.
    EXPECT_TRUE(fermate.contains(QStringLiteral("ButtonOk"))) << fermate.join(u' ').toStdString();
}

TEST_F(SettingsTest, TheWindowsOpenOnTheFirstFieldAndTabNeverStopsOnAPage)
{
    TestInstallation inst;
    primoCampoEGiroDelTab<TIniSpedizForm>("EditModoFunzionamento");
    primoCampoEGiroDelTab<TIniDHLForm>("Generali_ComboTrasportatore");
}

struct CasoLarghezza {
    const char *finestra;  // "spediz" or "dhl"
    // Tab index to show, so the field is visible and laid out.
    int pagina;
    const char *campo;
};

void PrintTo(const CasoLarghezza &c, std::ostream *os)
{
    *os << c.campo;
}

class LarghezzaTest : public SettingsTest, public ::testing::WithParamInterface<CasoLarghezza> {
protected:
    template <class Form>
    void prova(const char *linguette)
    {
        const CasoLarghezza &c = GetParam();
        TestInstallation inst;
        Aperta<Form> f;
        // The page is shown first: a hidden page's field is not laid out at its real width.
        f.template w<QTabBar>(linguette)->setCurrentIndex(c.pagina);
        QLineEdit *e = f.edit(c.campo);
        // The longest text it takes, in the widest letter, typed key by key.
        e->setFocus();
        QTest::keyClicks(e, QString(e->maxLength(), u'W'));
        ASSERT_EQ(e->text().size(), e->maxLength());
        // Shown whole: the text and the caret fit the area the field paints its text in (its
        // contents as the style draws them, less its text margins and its own 2 pixels a side).
        QStyleOptionFrame opzioni;
        opzioni.initFrom(e);
        // The frame width the style reports, so the contents rectangle has the frame taken out.
        opzioni.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opzioni, e);
        const QMargins margini = e->textMargins();
        const int area = e->style()->subElementRect(QStyle::SE_LineEditContents, &opzioni, e).width()
                         - margini.left() - margini.right() - 2 * 2;
        // +1 leaves room for the caret after the last letter. The field's width is printed on
        // failure.
        EXPECT_GE(area, e->fontMetrics().horizontalAdvance(e->text()) + 1)            << "width " << e->width();
    }
};

TEST_P(LarghezzaTest, AFieldShowsTheLongestTextItTakesWhole)
{
    if (QLatin1String(GetParam().finestra) == QLatin1String("spediz"))
        prova<TIniSpedizForm>("TabSetIniSpediz");
    else
        prova<TIniDHLForm>("TabSetLinguette");
}

INSTANTIATE_TEST_SUITE_P(Casi, LarghezzaTest,
                         ::testing::Values(CasoLarghezza{"spediz", 0, "EditNomeDepositante"},
                                           CasoLarghezza{"dhl", 0, "Generali_EditDHLAccountNumber"},
                                           CasoLarghezza{"dhl", 1, "Mittente_EditNome"},
                                           CasoLarghezza{"dhl", 1, "Mittente_EditIndirizzo3"},
                                           CasoLarghezza{"dhl", 1, "Mittente_EditCitta"},
                                           CasoLarghezza{"dhl", 1, "Mittente_EditCap"},
                                           CasoLarghezza{"dhl", 1, "Mittente_EditFax"}));

TEST_F(SettingsTest, ALoadedTextLongerThanItsFieldShowsItsBeginning)
{
    TestInstallation inst;
    // "/dati/" plus 200 letters, far wider than the field.
    const QString cartella = QStringLiteral("/dati/") + QString(200, u'c');
    inst.scriviParametro("SPEDIZ_DIR_STO_FILE", cartella);
    inst.scriviParametro("SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", QString(120, u'o'));
    inst.scriviParametro("DHL_NOME_MITTENTE", QString(30, u'W'));
    inst.scriviParametro("DHL_FTP_SERVER", QStringLiteral("ftp.") + QString(150, u's'));
    Aperta<TIniSpedizForm> f;
    Aperta<TIniDHLForm> d;
    const QLineEdit *campi[] = {f.edit("EditDirExp"), f.edit("Mail_EditOggetto"), d.edit("Mittente_EditNome"),
                                d.edit("File_EditFTPServer")};
    for (const QLineEdit *e : campi) {
        const std::string campo = e->objectName().toStdString();
        EXPECT_FALSE(e->text().isEmpty()) << campo;
        // Cursor at 0, so the field shows the beginning of the text rather than its end.
        EXPECT_EQ(e->cursorPosition(), 0) << campo;
    }
}

// ------------------------------------------------------------------ values that are of no use

struct CasoValore {
    const char *finestra;
    const char *campo;
    const char *digitato;
    const char *motivo;
};

void PrintTo(const CasoValore &c, std::ostream *os)
{
    *os << c.campo << '=' << c.digitato;
}

class ValoreTest : public SettingsTest, public ::testing::WithParamInterface<CasoValore> {
protected:
    // Types the value over the field's text, goes back to the first page and presses Return
    // there, which is "Ok": the window stays open, nothing is written, the field is shown with
    // the focus.
    template <class Form>
    void prova(const char *linguette, const char *primo)
    {
        const CasoValore c = GetParam();
        TestInstallation inst;
        Aperta<Form> f;
        f.form->activateWindow();
        auto *tab = f.template w<QTabBar>(linguette);
        QLineEdit *campo = f.edit(c.campo);
        // Walks the tabs until the field's page is shown, stopping at the first page that makes it
        // visible.
        for (int i = 0; i < tab->count() && !campo->isVisible(); ++i)
            tab->setCurrentIndex(i);
        campo->setFocus();
        // Ctrl+A selects any loaded text, so the typing replaces it.
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(campo, QString::fromUtf8(c.digitato));
        const int pagina = tab->currentIndex();
        // Back to the first page, so the refusal has to bring the field's page back by itself.
        tab->setCurrentIndex(0);
        QWidget *fuoco = f.template w<QWidget>(primo);
        fuoco->setFocus();
        QTest::keyClick(fuoco, Qt::Key_Return);

        EXPECT_TRUE(f.form->isVisible());
        EXPECT_EQ(righeTabx(inst), 0);
        EXPECT_EQ(interazione.Testi(TipoInterazione::Errore),
                  QStringList{QStringLiteral("Errore durante il salvataggio:\n") + QString::fromUtf8(c.motivo)});
        // Ok switched back to the page of the refused field and focused it.
        EXPECT_EQ(tab->currentIndex(), pagina);
        EXPECT_EQ(f.form->focusWidget(), campo);
    }
};

TEST_P(ValoreTest, OkRefusesAValueOfNoUseWithItsFieldFocusedAndWritesNothing)
{
    if (QLatin1String(GetParam().finestra) == QLatin1String("spediz"))
        prova<TIniSpedizForm>("TabSetIniSpediz", "EditModoFunzionamento");
    else
        prova<TIniDHLForm>("TabSetLinguette", "Generali_EditDHLAccountNumber");
}

INSTANTIATE_TEST_SUITE_P(
    Casi, ValoreTest,
    ::testing::Values(
        CasoValore{"spediz", "Mail_EditPorta", "abc", "Porta non valida: \"abc\"; indicare un numero da 1 a 65535"},
        CasoValore{"spediz", "Mail_EditPorta", "65536", "Porta non valida: \"65536\"; indicare un numero da 1 a 65535"},
        CasoValore{"spediz", "Mail_EditMittente", "spedizioni.bellavista.example",
                   "Indirizzo mittente non valido: \"spedizioni.bellavista.example\"; scrivere un indirizzo e-mail (nome@dominio)"},
        CasoValore{"spediz", "Mail_EditDestinatario", "ordini@speed.example; magazzino",
                   "Indirizzo destinatario non valido: \"magazzino\"; scrivere indirizzi e-mail (nome@dominio) separati da \",\" o \";\""},
        CasoValore{"spediz", "FTP_EditServer", "ftp.speed.example:ventuno",
                   "Server FTP non valido: \"ftp.speed.example:ventuno\"; indicare il nome del server, oppure nome:porta con una porta da 1 a 65535"},
        CasoValore{"dhl", "Generali_EditDHLAccountNumber", "12x",
                   "Numero di conto DHL non valido: \"12x\"; sono ammesse solo cifre"},
        CasoValore{"spediz", "EditModoFunzionamento", "xyz",
                   "Modo funzionamento non valido: \"xyz\"; indicare SPEED (SpeedLogistik), DHL oppure lasciarlo vuoto"},
        CasoValore{"spediz", "FTP_EditServer", "ftp://utente@127.0.0.1:2121",
                   "Server FTP non valido: \"ftp://utente@127.0.0.1:2121\"; indicare solo il nome del server, oppure "
                   "nome:porta, senza \"ftp://\" (qui: 127.0.0.1:2121)"},
        CasoValore{"dhl", "Mittente_EditCap", "4101", "CAP mittente non valido: \"4101\"; il CAP è di cinque cifre"},
        CasoValore{"dhl", "Mittente_EditCap", "41012 MO", "CAP mittente non valido: \"41012 MO\"; il CAP è di cinque cifre"},
        CasoValore{"dhl", "Mittente_EditTelefono", "059 CARPI",
                   "Telefono mittente non valido: \"059 CARPI\"; sono ammessi cifre, spazi, \"+\" iniziale e i separatori . / - ( )"},
        CasoValore{"dhl", "Mittente_EditFax", "fax 059",
                   "Fax mittente non valido: \"fax 059\"; sono ammessi cifre, spazi, \"+\" iniziale e i separatori . / - ( )"},
        CasoValore{"dhl", "File_EditFTPServer", "ftp.dhl.example:0",
                   "Server FTP non valido: \"ftp.dhl.example:0\"; indicare il nome del server, oppure nome:porta con una porta da 1 a 65535"}));

TEST_F(SettingsTest, OkTakesPortsAddressesAndAccountsOfUse)
{
    TestInstallation inst;
    {
        Aperta<TIniSpedizForm> f;
        f.edit("Mail_EditPorta")->setText(QStringLiteral("587"));
        // A display name with the address in angle brackets is accepted.
        f.edit("Mail_EditMittente")->setText(QStringLiteral("Spedizioni Bellavista <spedizioni@bellavista.example>"));
        // A quoted name with a comma in it, then ";" between two addresses: the comma inside the
        // quotes does not split.
        f.edit("Mail_EditDestinatario")->setText(QStringLiteral("\"Rossi, Mario\" <ordini@speed.example>; magazzino@speed.example"));
        f.edit("FTP_EditServer")->setText(QStringLiteral("ftp.speed.example:2121"));
        f.click("ButtonOk");
        EXPECT_FALSE(f.form->isVisible()) << messaggi().toStdString();
    }
    {
        Aperta<TIniDHLForm> f;
        f.edit("Generali_EditDHLAccountNumber")->setText(QStringLiteral("960123456"));
        f.click("ButtonOk");
        EXPECT_FALSE(f.form->isVisible()) << messaggi().toStdString();
    }
    // The port and account are stored as typed.
    EXPECT_EQ(inst.parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA")), std::optional<QString>(QStringLiteral("587")));
    EXPECT_EQ(inst.parametro(QStringLiteral("DHL_ACCOUNT_NUMBER")), std::optional<QString>(QStringLiteral("960123456")));
}

// ------------------------------------------------------------------ Escape

template <class Form>
void escapeAnnulla(const char *campo)
{
    TestInstallation inst;
    Aperta<Form> f;
    f.form->activateWindow();
    QLineEdit *e = f.edit(campo);
    e->setFocus();
    // A change is typed, yet Escape closes without asking, unlike the close box below.
    QTest::keyClicks(e, QStringLiteral("123"));
    QTest::keyClick(e, Qt::Key_Escape);
    // Hidden, with no row written, and the caller checks that no message was shown.
    EXPECT_FALSE(f.form->isVisible()) << campo;
    EXPECT_EQ(righeTabx(inst), 0) << campo;
}

TEST_F(SettingsTest, EscapeCancelsTheWindowAndWritesNothing)
{
    escapeAnnulla<TIniSpedizForm>("EditNomeDepositante");
    escapeAnnulla<TIniDHLForm>("Generali_EditDHLAccountNumber");
    EXPECT_TRUE(interazione.Testi().isEmpty()) << messaggi().toStdString();
}

// The close box after a change asks whether to save it; without a change it just closes.
template <class Form>
void chiusuraConModifiche(TInterazioneScriptata &interazione, const char *campo)
{
    const struct {
        const char *risposta;  // nullptr: nothing changed, nothing asked
        bool chiusa;
        bool scritta;
    } casi[] = {{nullptr, true, false}, {"Annulla", false, false}, {"&No", true, false}, {"&Si", true, true}};
    for (const auto &c : casi) {
        TestInstallation inst;
        Aperta<Form> f;
        // Cleared after opening, so only the messages caused by the close count.
        interazione.Azzera();
        if (c.risposta) {
            QLineEdit *e = f.edit(campo);
            e->setFocus();
            QTest::keyClicks(e, QStringLiteral("12"));
            // The choice is scripted by button text, mnemonic ampersand included.
            interazione.RispondiScelta(QString::fromUtf8(c.risposta));
        }
        // close() goes through the same close event as the close box.
        f.form->close();  // the close box
        EXPECT_EQ(interazione.Testi(), c.risposta ? QStringList{QStringLiteral("Salvare le modifiche?")} : QStringList{})
            << campo << " " << (c.risposta ? c.risposta : "-");
        EXPECT_EQ(!f.form->isVisible(), c.chiusa) << campo << " " << (c.risposta ? c.risposta : "-");
        EXPECT_EQ(righeTabx(inst) > 0, c.scritta) << campo << " " << (c.risposta ? c.risposta : "-");
    }
}

TEST_F(SettingsTest, TheCloseBoxAfterAChangeAsksWhetherToSaveIt)
{
    chiusuraConModifiche<TIniSpedizForm>(interazione, "EditNomeDepositante");
    chiusuraConModifiche<TIniDHLForm>(interazione, "Generali_EditDHLAccountNumber");
}

// Pages from the keyboard: Ctrl+Tab and Ctrl+PgDn forward, Ctrl+Shift+Tab and Ctrl+PgUp back, an
// Alt letter for each tab; Tab goes through the page's fields before the tabs and the buttons.
template <class Form>
void pagineDallaTastiera(const char *linguette, const char *primo)
{
    Aperta<Form> f;
    f.form->activateWindow();
    // Waits until the window is active, so the shortcuts below reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    auto *tab = f.template w<QTabBar>(linguette);
    // The page stack, found by type.
    auto *pagine = f.form->template findChild<QStackedWidget *>();
    ASSERT_TRUE(pagine);
    QWidget *campo = f.template w<QWidget>(primo);
    const int n = tab->count();
    ASSERT_GT(n, 1);
    const struct {
        QKeyCombination tasto;
        int verso;
    } passi[] = {{Qt::CTRL | Qt::Key_Tab, 1}, {Qt::CTRL | Qt::Key_PageDown, 1}, {Qt::CTRL | Qt::Key_PageUp, -1},
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1}};
    for (const auto &p : passi) {
        // Wraps at both ends, e.g. with n = 3 at index 0, a step back expects (0 − 1 + 3) % 3 = 2.
        const int atteso = (tab->currentIndex() + p.verso + n) % n;
        // Sent to whatever control has the focus, as a user's keys would be.
        QTest::keyClick(f.form->focusWidget(), p.tasto.key(), p.tasto.keyboardModifiers());
        EXPECT_EQ(tab->currentIndex(), atteso) << linguette;
        EXPECT_EQ(pagine->currentIndex(), atteso) << linguette;
    }
    // From the last tab down. The four steps above come back to the tab they started from, so the
    // first Alt press selects another one.
    for (int i = n - 1; i >= 0; --i) {
        const QString titolo = tab->tabText(i);
        // Each tab title marks its access letter with a preceding &; Alt with the letter after it
        // must select the tab.
        const qsizetype e = titolo.indexOf(u'&');
        ASSERT_GE(e, 0) << titolo.toStdString();
        QTest::keyClick(f.form->focusWidget(), titolo[e + 1].toLatin1(), Qt::AltModifier);
        EXPECT_EQ(tab->currentIndex(), i) << titolo.toStdString();
    }

    tab->setCurrentIndex(0);
    campo->setFocus();
    QStringList fermate;
    // i == 0 lets the first pass record the starting field, although the focus is already on it.
    for (int i = 0; i < 40 && (i == 0 || f.form->focusWidget() != campo); ++i) {
        fermate << f.form->focusWidget()->objectName();
        QTest::keyClick(f.form->focusWidget(), Qt::Key_Tab);
    }
    QStringList campiPagina;
    // Visible, tab-focusable line edits and combos of the shown page, leaving out the line edit
    // inside an editable combo.
    for (QWidget *w : pagine->currentWidget()->template findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)) && w->isVisible() && w->focusPolicy() & Qt::TabFocus
            && !qobject_cast<QComboBox *>(w->parentWidget()))
            campiPagina << w->objectName();
    // The last position, among the stops, of any page field; indexOf gives -1 for a field never
    // reached.
    qsizetype ultimoCampo = 0;
    for (const QString &c : campiPagina)
        ultimoCampo = std::max(ultimoCampo, fermate.indexOf(c));
    // Ok, Cancel and the tab bar each come after the page's last field.
    for (const char *comando : {"ButtonOk", "ButtonCancel", linguette})
        EXPECT_GT(fermate.indexOf(QLatin1String(comando)), ultimoCampo) << comando << ": " << fermate.join(u' ').toStdString();
    // From the tabs, Tab enters the page: the last stops before the first field again are "Ok",
    // "Cancel" and the tabs.
    EXPECT_EQ(fermate.mid(fermate.size() - 3), (QStringList{QStringLiteral("ButtonOk"), QStringLiteral("ButtonCancel"),
                                                            QLatin1String(linguette)}))
        << fermate.join(u' ').toStdString();
}

TEST_F(SettingsTest, PagesAreReachedFromTheKeyboardAndTabGoesThroughTheFieldsFirst)
{
    TestInstallation inst;
    pagineDallaTastiera<TIniSpedizForm>("TabSetIniSpediz", "EditModoFunzionamento");
    pagineDallaTastiera<TIniDHLForm>("TabSetLinguette", "Generali_ComboTrasportatore");
}

// A storage folder typed that does not exist: Ok offers to create it; refused, the field is
// shown and nothing is written. A folder loaded as stored is not looked at.
TEST_F(SettingsTest, OkOffersToCreateATypedStorageFolderThatDoesNotExist)
{
    TestInstallation inst;
    // A folder two levels down that does not exist yet.
    const QString cartella = inst.hostDir() + QStringLiteral("/storico/2026");
    const QString domanda = QStringLiteral("La cartella \"%1\" non esiste: crearla?").arg(cartella);
    {
        Aperta<TIniSpedizForm> f;
        QLineEdit *campo = f.edit("EditDirExp");
        campo->setFocus();
        QTest::keyClicks(campo, cartella);
        // Page 1 is shown when Ok is pressed; the folder field is on page 0.
        f.w<QTabBar>("TabSetIniSpediz")->setCurrentIndex(1);
        interazione.RispondiConferma(false);
        f.click("ButtonOk");
        // The one question, with the typed path in it.
        EXPECT_EQ(interazione.Testi(), QStringList{domanda});
        EXPECT_TRUE(f.form->isVisible());
        EXPECT_EQ(f.form->focusWidget(), campo);
        EXPECT_EQ(righeTabx(inst), 0);
        // No answer of No made the folder or wrote any row.
        EXPECT_FALSE(QDir(cartella).exists());

        interazione.Azzera();
        interazione.RispondiConferma(true);
        // Yes creates the folder, saves, and closes.
        f.click("ButtonOk");
        EXPECT_EQ(interazione.Testi(), QStringList{domanda});
        EXPECT_TRUE(QDir(cartella).exists());
        EXPECT_FALSE(f.form->isVisible());
        EXPECT_EQ(inst.parametro(QStringLiteral("SPEDIZ_DIR_STO_FILE")), cartella);
    }
    // Stored, then gone: reopening and pressing Ok asks nothing about it.
    ASSERT_TRUE(QDir(cartella).removeRecursively());
    interazione.Azzera();
    Aperta<TIniSpedizForm> f;
    // Loaded from the database rather than typed, the missing folder draws no question.
    f.click("ButtonOk");
    EXPECT_TRUE(interazione.Testi().isEmpty()) << messaggi().toStdString();
    EXPECT_FALSE(f.form->isVisible());
}

// "Modo funzionamento" offers its two values as the user types.
TEST_F(SettingsTest, TheModeFieldOffersItsValues)
{
    TestInstallation inst;
    Aperta<TIniSpedizForm> f;
    f.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    QLineEdit *modo = f.edit("EditModoFunzionamento");
    modo->setFocus();
    // One key is enough: the field fills in the rest of the matching value, so its text is already
    // "DHL" and Ok saves it.
    QTest::keyClick(modo, 'D');
    EXPECT_EQ(modo->text(), QStringLiteral("DHL"));
    f.click("ButtonOk");
    EXPECT_EQ(inst.parametro(QStringLiteral("SPEDIZ_MODO_FUNZIONAMENTO")), QStringLiteral("DHL"));
}

} // namespace
