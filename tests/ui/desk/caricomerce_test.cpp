// The goods receipt on the desk: the confirmation dialog (what it shows, the delayed name
// lookup, "Ok" and "Cancel", the supplier search without its library) and "Carica merce" run
// from the receive list against the test FTP server. Where each step of the receipt stops is
// tested on the receipt itself.
#include "entry/esportazioni.h"
#include "session/datamodulespediz.h"
#include "support/interazionescriptata.h"
#include "spedizioni/inviiincorso.h"
#include "spedizioni/sessioneddt.h"
#include "session/ricercarecord.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/invio/filtrospedizspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/carico/speedcaricomerce.h"
#include "support/magazzino.h"
#include "support/chiaveprovvisoria.h"
#include "support/installazione.h"
#include "support/servers.h"
#include "support/testo.h"
#include "ui/desk/banda.h"
#include "ui/desk/caricaddtconfform.h"
#include "ui/desk/spedizddtform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::TestInstallation;

namespace {

// Each test gets a company database filled with the warehouse statements, a scripted interaction
// that records every message, and a goods receipt whose date, number, line total of 1234 and
// logistics supplier the dialog must show.
class ConfermaCaricoTest : public ::testing::Test {
protected:
    ConfermaCaricoTest()
    {
        // Runs in the constructor body, so every member, the installation and the session
        // included, already exists.
        for (const QString &sql : testsupport::IstruzioniMagazzino())
            inst.execCompany(sql);
        // The user is set on the session before the data module is built on it.
        sessione.SetUserPerNum(TestInstallation::kUtente);
        dataModule = std::make_unique<TDataModuleSpediz>(nullptr, &sessione);
        caricoPosseduto = std::make_unique<TSpeedCaricoMerce>(nullptr, nullptr, dataModule.get());
        carico().DataDocumento = QDate(2026, 12, 31);
        carico().NumeroDocumento = q("B-778");
        carico().TotaleRighe = 1234;
        carico().FornitoreLogistica = q("LANIFICIO SRL");
    }

    TestInstallation inst{testsupport::Schema::Company};
    TInterazioneScriptata interazione;
    // Declared after interazione, so it is built after it and destroyed before it.
    TInterazioneTemporanea usa{interazione};
    TTabXForm sessione;
    std::unique_ptr<TDataModuleSpediz> dataModule;
    std::unique_ptr<TSpeedCaricoMerce> caricoPosseduto;
    TSpeedCaricoMerce &carico() { return *caricoPosseduto; }
};

TEST_F(ConfermaCaricoTest, ShowsTheAnalysisWithItsCaptionsTitleAndKeyboardOrder)
{
    TCaricaDDTConfForm form(nullptr, carico(), dataModule.get());
    EXPECT_EQ(form.windowTitle(), q("Conferma documento - Utente: ") + inst.nomeUtente() + q(" - Ditta: ") + inst.ditta());
    // Each entry names a control, the text it must show, and whether Tab must reach it.
    const struct {
        const char *nome;
        const char *testo;
        bool tab;
    } controlli[] = {
        {"ButtonDataDocumento", "Data documento", false},
        {"EditDataDocumento", "31/12/2026", false},
        {"ButtonNDocumento", "N° documento", false},
        {"EditNDocumento", "B-778", false},
        {"ButtonTotRighe", "Totale righe", false},
        {"EditTotRighe", "1.234", false},
        {"ButtonFornitore", "Fornitore indicato dalla logistica", false},
        {"EditFornitore", "LANIFICIO SRL", false},
        {"ButtonRicercaFornitore", "&Fornitore da assegnare al documento", true},
        {"EditCodiceFornitore", "", true},
        {"ButtonOk", "Ok", true},
        {"ButtonCancel", "Cancel", true},
    };
    for (const auto &c : controlli) {
        SCOPED_TRACE(c.nome);
        QWidget *w = form.findChild<QWidget *>(q(c.nome));
        ASSERT_TRUE(w);
        // A control that is neither a button nor a line edit has only its focus policy checked.
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            EXPECT_EQ(b->text(), q(c.testo));
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            EXPECT_EQ(e->text(), q(c.testo));
        }
        // Only the search button, the code field, Ok and Cancel take the focus from Tab.
        EXPECT_EQ(bool(w->focusPolicy() & Qt::TabFocus), c.tab);
    }
    EXPECT_TRUE(form.ButtonOk->isDefault());
    EXPECT_TRUE(form.EditDataDocumento->isReadOnly());
    EXPECT_TRUE(form.MemoRagSocFornitore->isReadOnly());
    // The lookup timer waits 200 ms and stays idle until a key is typed.
    EXPECT_EQ(form.TimerCodiceFornitore->interval(), 200);
    EXPECT_FALSE(form.TimerCodiceFornitore->isActive());

    // A total of zero must show as "0", not as an empty field.
    carico().TotaleRighe = 0;
    TCaricaDDTConfForm vuoto(nullptr, carico(), dataModule.get());
    EXPECT_EQ(vuoto.EditTotRighe->text(), q("0"));
}

TEST_F(ConfermaCaricoTest, TheNameOfATypedCodeShowsOnce200msAfterTheLastKey)
{
    TCaricaDDTConfForm form(nullptr, carico(), dataModule.get());
    form.show();
    // Each timeout of the timer is one lookup of the typed code.
    QSignalSpy ricerche(form.TimerCodiceFornitore, &QTimer::timeout);
    QTest::keyClicks(form.EditCodiceFornitore, q("F01"));
    // Right after the keys, the name is still empty and the timer is running.
    EXPECT_TRUE(form.MemoRagSocFornitore->toPlainText().isEmpty());
    EXPECT_TRUE(form.TimerCodiceFornitore->isActive());
    EXPECT_TRUE(ricerche.wait(1000));
    EXPECT_EQ(form.MemoRagSocFornitore->toPlainText(), q("Lanificio di prova"));
    // Waiting a further 300 ms, past the 200 ms interval, proves that the three keys led to
    // exactly one lookup.
    QTest::qWait(300);
    EXPECT_EQ(ricerche.size(), 1);

    // A code that does not exist leaves the name empty, also one longer than any code.
    QTest::keyClick(form.EditCodiceFornitore, Qt::Key_9);
    EXPECT_TRUE(form.MemoRagSocFornitore->toPlainText().isEmpty());
    EXPECT_TRUE(ricerche.wait(1000));
    EXPECT_TRUE(form.MemoRagSocFornitore->toPlainText().isEmpty());
    // The field now holds a 22-character code, "F019" followed by 18 digits.
    QTest::keyClicks(form.EditCodiceFornitore, q("012345678901234567"));
    EXPECT_TRUE(ricerche.wait(1000));
    EXPECT_TRUE(form.MemoRagSocFornitore->toPlainText().isEmpty());
    // No message is shown for an unknown code.
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
}

TEST_F(ConfermaCaricoTest, OkAcceptsOnlyAKnownSupplierAndCancelWritesNothing)
{
    TCaricaDDTConfForm form(nullptr, carico(), dataModule.get());
    form.show();
    // Three clicks: an empty code, the unknown "F99", and a code too long to exist.
    form.ButtonOk->click();
    form.EditCodiceFornitore->setText(q("F99"));
    form.ButtonOk->click();
    form.EditCodiceFornitore->setText(q("F01234567890123456789"));  // 21 characters
    form.ButtonOk->click();
    // Each click gives one warning, in this order, and never an error.
    EXPECT_EQ(interazione.Testi(TipoInterazione::Avviso),
              (QStringList{q("Selezionare un fornitore"), q("Fornitore \"F99\" non codificato"),
                           q("Fornitore \"F01234567890123456789\" non codificato")}));
    EXPECT_TRUE(interazione.Testi(TipoInterazione::Errore).isEmpty());
    EXPECT_TRUE(form.isVisible());
    // A result of 0 means the dialog was neither accepted nor rejected; it stays open.
    EXPECT_EQ(form.result(), 0);

    form.EditCodiceFornitore->setText(q("F02"));
    // Return in the code field triggers the default button, Ok.
    QTest::keyClick(form.EditCodiceFornitore, Qt::Key_Return);  // the default button
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.CodiceFornitoreSelezionato(), q("F02"));

    TCaricaDDTConfForm annullata(nullptr, carico(), dataModule.get());
    annullata.show();
    annullata.EditCodiceFornitore->setText(q("F01"));
    // Escape rejects the dialog and hides it, even though a valid code was typed.
    QTest::keyClick(annullata.EditCodiceFornitore, Qt::Key_Escape);
    EXPECT_EQ(annullata.result(), int(QDialog::Rejected));
    EXPECT_FALSE(annullata.isVisible());
}

// Enter presses the button that has the focus, as on any desktop dialog: only from the code
// field does it reach "Ok". On "Cancel" it must not confirm the load, on the search button it
// must open the search rather than accept the typed code.
TEST_F(ConfermaCaricoTest, EnterPressesTheFocusedButtonAndOkOnlyFromTheCodeField)
{
    TCaricaDDTConfForm annullata(nullptr, carico(), dataModule.get());
    annullata.show();
    // The window is made active so that the focus set next can actually be taken; qWaitFor covers
    // activation arriving later.
    QApplication::setActiveWindow(&annullata);
    annullata.EditCodiceFornitore->setText(q("F01"));
    annullata.ButtonCancel->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return annullata.ButtonCancel->hasFocus(); }));
    // Return on the focused Cancel rejects, even with a known code in the field.
    QTest::keyClick(annullata.ButtonCancel, Qt::Key_Return);
    EXPECT_EQ(annullata.result(), int(QDialog::Rejected));
    EXPECT_FALSE(annullata.isVisible());

    TCaricaDDTConfForm form(nullptr, carico(), dataModule.get());
    form.show();
    QApplication::setActiveWindow(&form);
    form.EditCodiceFornitore->setText(q("F01"));
    form.ButtonRicercaFornitore->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ButtonRicercaFornitore->hasFocus(); }));
    QSignalSpy ricerche(form.ButtonRicercaFornitore, &QPushButton::clicked);
    QTimer chiudi;  // the search window, if it opens, is closed without a choice
    // Every 20 ms, any modal window other than the form is closed, so the search started by Return
    // gives control back.
    QObject::connect(&chiudi, &QTimer::timeout, [&] {
        if (QWidget *finestra = QApplication::activeModalWidget(); finestra && finestra != &form)
            finestra->close();
    });
    chiudi.start(20);
    QTest::keyClick(form.ButtonRicercaFornitore, Qt::Key_Return);
    // Return pressed the search button exactly once, and the form is still open with no result.
    EXPECT_EQ(ricerche.size(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);

    // From the code field Enter is "Ok".
    chiudi.stop();
    // The form is made active again, because the search window may have taken the activation.
    QApplication::setActiveWindow(&form);
    form.EditCodiceFornitore->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.EditCodiceFornitore->hasFocus(); }));
    QTest::keyClick(form.EditCodiceFornitore, Qt::Key_Return);
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.CodiceFornitoreSelezionato(), q("F01"));
}

TEST_F(ConfermaCaricoTest, TheSupplierSearchFillsTheChosenCodeOrWarnsWithoutItsLibrary)
{
    TCaricaDDTConfForm form(nullptr, carico(), dataModule.get());
    form.show();
    form.EditCodiceFornitore->setText(q("F0"));

    // Without the library the user is warned and the code stays as it was. (Checked before the
    // library is ever loaded: a process keeps a library it has loaded once.)
    const QString libreria = inst.hostDir() + u'/' + ricerca::FileLibreria();
    // The library must be a symbolic link; its target is kept so the link can be put back.
    const QString destinazione = QFile::symLinkTarget(libreria);
    ASSERT_FALSE(destinazione.isEmpty());
    ASSERT_TRUE(QFile::remove(libreria));
    form.ButtonRicercaFornitore->click();
    // The only message names the missing library file, and the typed code is left untouched.
    EXPECT_EQ(interazione.Testi(), QStringList{q("Attenzione: file \"Vardel.dll\" mancante")});
    EXPECT_EQ(form.EditCodiceFornitore->text(), q("F0"));
    // The link is restored before the search is ever run.
    ASSERT_TRUE(QFile::link(destinazione, libreria));

    // The search window opens with the focus on the code; the user picks the second supplier.
    QString focoIniziale, titolo;
    // Plays the user inside the search window, which runs while the click below has not yet
    // returned.
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        QWidget *finestra = QApplication::activeModalWidget();
        // Does nothing until a modal window is shown and visible.
        if (!finestra || !finestra->isVisible())
            return;
        // Stopped at once, so timeouts that fire while keys are sent below do not act on the
        // window a second time.
        utente.stop();
        auto *codice = finestra->findChild<QLineEdit *>(q("Ricerca_CODICE"));
        if (!codice) {
            // Any other modal window, such as a message box, fails the test with its text and is
            // closed, so the click can return.
            auto *box = qobject_cast<QMessageBox *>(finestra);
            ADD_FAILURE() << "not the search window: " << (box ? box->text() : finestra->windowTitle()).toStdString();
            finestra->close();
            return;
        }
        focoIniziale = finestra->focusWidget() ? finestra->focusWidget()->objectName() : QString();
        titolo = finestra->windowTitle();
        // The field is cleared so that only "F02" is searched.
        codice->clear();
        QTest::keyClicks(codice, q("F02"));
        QTest::keyClick(codice, Qt::Key_Return);
    });
    utente.start(20);
    // Returns only after the search window closes; the checks below read what the timer recorded
    // there.
    form.ButtonRicercaFornitore->click();
    EXPECT_EQ(focoIniziale, q("Ricerca_CODICE"));
    EXPECT_EQ(titolo, q("Ricerca fornitori"));
    EXPECT_EQ(form.EditCodiceFornitore->text(), q("F02"));
    // Still only the earlier warning about the missing library.
    EXPECT_EQ(interazione.Testi().size(), 1);
    // The supplier name comes from the delayed lookup, so the test waits for it instead of reading
    // it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.MemoRagSocFornitore->toPlainText() == q("Tessitura di prova"); }));
}

// ---- "Carica merce" on the desk ---------------------------------------------------------------

class DeskCaricoTest : public ::testing::Test {
protected:
    // Prepares a temporary key, the warehouse data, a running FTP server with the remote and local
    // history folders, and the TABX settings the desk reads.
    void SetUp() override
    {
        chiaveProvvisoria.usa(cartelle.file(q("spediz.key")));
        for (const QString &sql : testsupport::IstruzioniMagazzino())
            inst.execCompany(sql);
        // A failed start ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(ftp.start());
        // Making the storico folder also makes the receipts folder above it, inside the served
        // root.
        QDir().mkpath(remoto() + q("/storico"));
        QDir().mkpath(cartelle.file(q("storico")));
        // The server address as "host:port", the login with the password enciphered by segreti,
        // the history folder, the line and document type of receipts, and two more settings.
        const QString valori[][2] = {
            {q("SPEDIZ_FTP_SERVER"), QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port())},
            {q("SPEDIZ_FTP_USER"), ftp.user()},
            {q("SPEDIZ_FTP_PASSWORD"), segreti::cifra(ftp.password())},
            {q("SpedizDDT_FTP_CheckAttivaCollApe"), q("1")},
            {q("SPEDIZ_DDTCAR_DIR_STO"), cartelle.file(q("storico"))},
            {q("SPEDIZ_DDTCAR_LINEA"), q("CAR")},
            {q("SPEDIZ_DDTCAR_TIPODOC"), q("CARL")},
            {q("CompSeriali"), q("Standard3")},
            {q("ModelloPersonalizzazioni"), q("VEMA2012")},
        };
        // Each pair becomes a TABX row whose code comes from CODICETABXCOUNTER; both values are
        // put into the SQL text exactly as given.
        for (const auto &v : valori)
            inst.execCompany(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), "
                                            "'%1', '%2')")
                                 .arg(v[0], v[1]));
    }
    void TearDown() override
    {
        // The QPointer is null when no desk was found or the desk is already gone.
        if (desk) {
            desk->close();
            // Runs the deferred deletions queued by the close, so they happen before the fixture's
            // members are destroyed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    TSpedizDDTForm *apri()
    {
        // Opens the desk, then searches the top-level widgets for a visible desk form; the last
        // match is kept, and null is returned when there is none.
        ShowSpedizDDTSpeedFormX(TestInstallation::kUtente, TestInstallation::kFinestra);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TSpedizDDTForm *>(w); d && d->isVisible())
                desk = d;
        return desk;
    }

    // Answers the confirmation dialog when it shows: the code typed and "Ok", or "Cancel".
    void rispondiConferma(const QString &codice)
    {
        // The Carica click only returns once the dialog is answered, so the answer must come from
        // a timer polling every 10 ms on the desk.
        auto *attesa = new QTimer(desk);
        QObject::connect(attesa, &QTimer::timeout, desk, [this, attesa, codice] {
            auto *form = desk->findChild<TCaricaDDTConfForm *>();
            if (!form || !form->isVisible())
                return;
            // Deleted later, after this call returns, so the timer never answers a second dialog.
            attesa->deleteLater();
            // Records the number and the line total the dialog showed, such as "B-778|1".
            datiMostrati = form->EditNDocumento->text() + u'|' + form->EditTotRighe->text();
            if (codice.isEmpty()) {
                form->ButtonCancel->click();
                return;
            }
            QTest::keyClicks(form->EditCodiceFornitore, codice);
            form->ButtonOk->click();
        });
        attesa->start(10);
    }

    QString remoto() const { return ftp.root() + q("/comunicazioni_carichi_merce"); }
    // The names in the desk's receive list, in order.
    QStringList lista() const
    {
        QStringList nomi;
        for (int i = 0; i < desk->CaricoDDT_ListBox->count(); ++i)
            nomi << desk->CaricoDDT_ListBox->item(i)->text();
        return nomi;
    }

    TestInstallation inst{testsupport::Schema::Company};
    testsupport::TestFolder cartelle;
    testsupport::FtpTestServer ftp;
    TInterazioneScriptata interazione;
    TInterazioneTemporanea usa{interazione};
    // Becomes null by itself when the desk is destroyed, which TearDown relies on.
    QPointer<TSpedizDDTForm> desk;
    QString datiMostrati;

private:
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

TEST_F(DeskCaricoTest, CaricaMerceLoadsTheSelectedFileAfterTheConfirmationAndRefreshesTheList)
{
    QFile f(remoto() + q("/carico.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header line and one receipt record for line CAR, dated 31/12/2026, number B-778, with 1
    // line.
    f.write("intestazione\r\nCAR;31/12/2026;B-778;1;LANIFICIO SRL;;;;;;;;;;ABCDEFGHIJKL-S01;X\r\n");
    f.close();
    ASSERT_TRUE(apri());
    // When the connection failed, the failure message lists what the user was told.
    ASSERT_TRUE(desk->Banda->Connesso()) << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(lista(), QStringList{q("carico.csv")});
    EXPECT_TRUE(desk->CaricaDDT_ButtonCarica->isEnabled());

    // Cancelled: nothing written, the file still waits.
    rispondiConferma({});
    // This click is answered with Cancel by the timer set just above.
    desk->CaricaDDT_ButtonCarica->click();
    EXPECT_EQ(datiMostrati, q("B-778|1"));
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM DDTCAR")), q("0"));
    EXPECT_EQ(lista(), QStringList{q("carico.csv")});

    // This time the load is answered with supplier F01 and started from the keyboard, with Space
    // on the focused button.
    rispondiConferma(q("F01"));
    desk->CaricaDDT_ButtonCarica->setFocus();
    QTest::keyClick(desk->CaricaDDT_ButtonCarica, Qt::Key_Space);
    EXPECT_EQ(interazione.Testi(),
              QStringList{q("Caricamento completato\nDocumento caricato: ") + inst.queryCompany(q("SELECT SERDOC FROM DDTCAR"))});
    EXPECT_EQ(inst.queryCompany(q("SELECT CODICEFORNITORE || '|' || NDOCUMENTO FROM DDTCAR")), q("F01|B-778"));
    // After the load the list is refreshed: the file has gone, and the counter on the band reads
    // "0".
    EXPECT_TRUE(lista().isEmpty());
    EXPECT_EQ(desk->Banda_LabelTot2->text(), q("0"));
    EXPECT_TRUE(desk->CaricaDDT_ButtonCarica->isEnabled());

    // With nothing left to choose the button says so.
    interazione.Azzera();
    // No file is selected and no answer is armed, so the only outcome is the warning.
    desk->CaricaDDT_ButtonCarica->click();
    EXPECT_EQ(interazione.Testi(), QStringList{q("Selezionare un file")});
}

// The desk's FTP connection settles a send that a process now gone left in progress with its set
// whole on the server: the documents are marked and the user is told.
TEST_F(DeskCaricoTest, OpeningTheConnectionSettlesASendLeftInProgress)
{
    // Sets a carrier and adds two documents for carrier 1 that the filter below finds.
    inst.execCompany(q("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), "
                       "'SPEDIZ_TRASPORTATORE', '1')"));
    for (int id : {1, 2})
        inst.execCompany(QStringLiteral("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, VETTORE) "
                                        "VALUES (%1, 'DDT', '2026-12-01', '%1', 1)")
                             .arg(id));
    const QString set = ftp.root() + q("/ddt_ordini_spedizione");
    QDir().mkpath(set);
    {
        // Everything built in this block is destroyed at its end, like the objects of a program
        // that has exited.
        TTabXForm altra;
        altra.SetUserPerNum(TestInstallation::kUtente);
        TDataModuleSpediz dm(nullptr, &altra);
        QObject radice;
        auto *filtro = new TFiltroSpedizDDTSpeed(&radice, &dm);
        filtro->FiltroStatus = TSceltaStatus::SoloBlank;
        filtro->Interroga();
        ASSERT_EQ(filtro->NumeroDDT, 2);
        inviiincorso::TInvioRegistrato invio(altra.IBDatabase1, ValoriStatusSpeed);
        // Reserves the two documents found by the filter for a send.
        invio.Prenota(*filtro, filtro->FiltroStatus, filtro->NumeroDDT);
        TFTPSpeedSpedizDDT caricamento(&radice, new TFTPSpeed(&radice, &dm), &dm);
        // Names on the server for the set stamped "2026_12_13_10_00_00"; they are registered with
        // the send, which is then marked as being delivered.
        const auto nomi = caricamento.NomiServer(TSetSpediz::DaTimbro({}, q("2026_12_13_10_00_00")));
        invio.RegistraFile(q("2026_12_13_10_00_00"), nomi);
        invio.InConsegna();
        // An empty file under each final name makes the set whole on the server.
        for (const auto &nome : nomi) {
            QFile f(ftp.root() + u'/' + nome.definitivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }  // its process gone

    ASSERT_TRUE(apri());
    ASSERT_TRUE(desk->Banda->Connesso()) << interazione.Testi().join(u'|').toStdString();
    // Opening the desk marked both documents "INVIATO" and told the user.
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM DDT WHERE STATUS_SPEDIZ='INVIATO'")), q("2"));
    EXPECT_TRUE(interazione.Testi().join(u'|').contains(q("risulta consegnato, 2 DDT segnati \"INVIATO\"")))
        << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(QDir(set).entryList(QDir::Files).size(), 5);
}

// A receipt loaded but left on the server (its history move failed, as a load killed between its
// commit and the moves leaves it) goes into the histories from the desk's "già caricato"
// question without a second document, and leaves the list.
TEST_F(DeskCaricoTest, TheAlreadyLoadedQuestionMovesTheFileIntoTheHistoriesWithSoloStorico)
{
    QFile f(remoto() + q("/carico.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("intestazione\r\nCAR;31/12/2026;B-778;1;LANIFICIO SRL;;;;;;;;;;ABCDEFGHIJKL-S01;X\r\n");
    f.close();
    ASSERT_TRUE(apri());
    ASSERT_TRUE(desk->Banda->Connesso()) << interazione.Testi().join(u'|').toStdString();
    // With RNTO refused, the load commits but its moves into the histories fail: one error, and
    // the file stays in the list.
    ftp.setRefused({q("RNTO")});
    rispondiConferma(q("F01"));
    desk->CaricaDDT_ButtonCarica->click();
    ASSERT_EQ(interazione.Testi(TipoInterazione::Errore).size(), 1) << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(lista(), QStringList{q("carico.csv")});

    // Refusals are lifted, and the choice "Solo storico" is queued before the click that asks for
    // it.
    ftp.setRefused({});
    interazione.Azzera();
    interazione.RispondiScelta(q("Solo storico"));
    rispondiConferma(q("F01"));
    desk->CaricaDDT_ButtonCarica->click();
    EXPECT_EQ(interazione.Testi(TipoInterazione::Scelta).size(), 1);
    EXPECT_EQ(interazione.Testi(TipoInterazione::Informazione),
              QStringList{q("File spostato negli storici senza caricare il documento")});
    EXPECT_TRUE(interazione.RisposteEsaurite());
    // Still one document in DDTCAR: the second load wrote nothing new.
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM DDTCAR")), q("1"));
    EXPECT_TRUE(lista().isEmpty());
    // The file has left the remote receipts folder.
    EXPECT_FALSE(QFile::exists(remoto() + q("/carico.csv")));
}

} // namespace
