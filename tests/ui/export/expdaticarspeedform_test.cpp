// The article data export window: its controls, the order search through the record-search
// library, and "Esporta" wired to the export.
#include "session/datamodulespediz.h"
#include "support/interazionescriptata.h"
#include "session/tabxform.h"
#include "support/installazione.h"
#include "ui/dialogs/editdata.h"
#include "ui/export/expdaticarspeedform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using testsupport::TestFolder;
using testsupport::TestInstallation;

namespace {

// Opens the export window as a logged-in user of the test installation. Every dialog it raises
// goes to the scripted object `utente`.
class ExpDatiCarFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(TestInstallation::kUtente);
        // The data module is built on the session and the form on the data module; TearDown
        // destroys them in the reverse order.
        dataModule = std::make_unique<TDataModuleSpediz>(nullptr, sessione.get());
        form = std::make_unique<TExpDatiCarSpeedForm>(nullptr, dataModule.get());
        form->show();
        form->activateWindow();
        // The window must be active for the simulated keys below to reach it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        dataModule.reset();
        sessione.reset();
    }

    // Declared before the pointers, so the installation and the scripted user exist before the
    // form is built and outlive it.
    TestInstallation installazione;
    TInterazioneScriptata utente;
    // For the fixture's whole life, InterazioneUtente() returns `utente` instead of real dialogs.
    TInterazioneTemporanea usa{utente};
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<TDataModuleSpediz> dataModule;
    std::unique_ptr<TExpDatiCarSpeedForm> form;
};

TEST_F(ExpDatiCarFormTest, OpensWithItsControlsAndDefaults)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Export dati carico per SpeedLogistik - Utente: mario - Ditta: "
                                                  "Confezioni Bellavista S.r.l."));
    // The proposed file name is a timestamp: four digits, then four groups of two digits, joined
    // by underscores.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}$"))
                    .match(form->EditNomeFile->text()).hasMatch()) << form->EditNomeFile->text().toStdString();
    EXPECT_EQ(form->RadioTipoExport->checkedId(), 0);
    EXPECT_EQ(form->RadioTipoExport->button(0)->text(), QStringLiteral("In base ad un ordine fornitore"));
    // Choice 0 of the export type shows the filter page named "OrdFor".
    EXPECT_EQ(form->NotebookFiltro->currentWidget()->objectName(), QStringLiteral("OrdFor"));
    QStringList linee;
    for (int i = 0; i < form->OrdFor_ComboLineaDoc->count(); ++i)
        linee << form->OrdFor_ComboLineaDoc->itemText(i);
    EXPECT_EQ(linee, (QStringList{"OF", "OFCL"}));
    // Both document lines are listed but neither is selected at opening.
    EXPECT_EQ(form->OrdFor_ComboLineaDoc->currentIndex(), -1);
    // Price types by description, their codes alongside; none chosen.
    EXPECT_EQ(form->ComboTipoPrezzo->itemText(0), QStringLiteral("Listino al pubblico"));
    EXPECT_EQ(form->ComboTipoPrezzo->itemText(2), QStringLiteral("Valore dichiarato logistica"));
    // Codes are kept in a list parallel to the combo: item i has code ListaCodiciTipoPrezzo[i].
    EXPECT_EQ(form->ListaCodiciTipoPrezzo, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(form->ComboTipoPrezzo->currentIndex(), -1);
    for (const char *nome : {"ButtonNomeFile", "OrdFor_ButtonLineaDoc", "OrdFor_ButtonDataDoc", "OrdFor_ButtonNumero",
                             "ButtonTipoPrezzo", "ButtonEsporta", "ButtonChiudi"})
        EXPECT_NE(form->findChild<QPushButton *>(QLatin1String(nome)), nullptr) << nome;

    // From the keyboard: the arrow moves to "Tutto il magazzino".
    form->RadioTipoExport->button(0)->setFocus();
    // Down arrow in the radio group checks the next button, and the filter page follows it to
    // "Mag".
    QTest::keyClick(form->RadioTipoExport->button(0), Qt::Key_Down);
    EXPECT_EQ(form->RadioTipoExport->checkedId(), 1);
    EXPECT_EQ(form->NotebookFiltro->currentWidget()->objectName(), QStringLiteral("Mag"));
    // Escape closes the window.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ExpDatiCarFormTest, OrderSearchFillsDateAndNumber)
{
    // Without a document line the number search only warns and opens nothing.
    QTest::mouseClick(form->OrdFor_ButtonNumero, Qt::LeftButton);
    EXPECT_EQ(utente.Testi(), QStringList{QStringLiteral("Selezionare prima una linea")});

    form->OrdFor_ComboLineaDoc->setCurrentText(QStringLiteral("OF"));
    // The search window of the record-search library: order 2 of line OF is typed and chosen.
    auto *timer = new QTimer(form.get());
    QString titolo;
    bool conFornitore = false;
    QObject::connect(timer, &QTimer::timeout, [timer, &titolo, &conFornitore] {
        QWidget *finestra = QApplication::activeModalWidget();
        if (!finestra || !finestra->isVisible())
            return;
        timer->stop();
        titolo = finestra->windowTitle();
        conFornitore = finestra->findChild<QLineEdit *>(QStringLiteral("Ricerca_CODICEFORNITORE")) != nullptr;
        auto *id = finestra->findChild<QLineEdit *>(QStringLiteral("Ricerca_ID"));
        QTest::keyClicks(id, QStringLiteral("2"));
        QTest::keyClick(id, Qt::Key_Return);
    });
    timer->start(20);
    // The date button opens the same order search. The chosen order fills both date and number.
    QTest::mouseClick(form->OrdFor_ButtonDataDoc, Qt::LeftButton);
    EXPECT_EQ(form->OrdFor_EditDataDoc->text(), QStringLiteral("10/11/2026"));
    EXPECT_EQ(form->OrdFor_EditNumDoc->text(), QStringLiteral("52"));
    // Still only the warning above: the search window is not one of the scripted dialogs.
    EXPECT_EQ(utente.Testi().size(), 1);
    // Titled with what it searches, the supplier beside date and number.
    EXPECT_EQ(titolo, QStringLiteral("Ricerca ordini fornitore"));
    EXPECT_TRUE(conFornitore);
}

TEST_F(ExpDatiCarFormTest, EsportaExportsTheChosenOrder)
{
    TestFolder cartella;
    form->EditNomeFile->setText(QStringLiteral("arrivi"));
    form->OrdFor_ComboLineaDoc->setCurrentText(QStringLiteral("OF"));
    form->OrdFor_EditDataDoc->setFocus();
    QTest::keyClicks(form->OrdFor_EditDataDoc, QStringLiteral("05/10/2026"));
    QTest::keyClicks(form->OrdFor_EditNumDoc, QStringLiteral("45"));
    form->ComboTipoPrezzo->setCurrentIndex(2);
    // The queued path answers the save dialog that Esporta opens.
    utente.RispondiPercorso(cartella.file(QStringLiteral("arrivi.csv")));
    QTest::mouseClick(form->ButtonEsporta, Qt::LeftButton);

    // The completion message shows the path with native separators.
    EXPECT_EQ(utente.Testi(TipoInterazione::Informazione),
              QStringList{QStringLiteral("Esportazione completata\n")
                          + QDir::toNativeSeparators(cartella.file(QStringLiteral("arrivi.csv")))});
    QFile f(cartella.file(QStringLiteral("arrivi.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    // Split on '\n' gives the first line, eight more lines, and the empty piece after the final
    // newline.
    ASSERT_EQ(righe.size(), 1 + 8 + 1);
    EXPECT_TRUE(righe[1].startsWith("arrivi;BD;D6;BDD6DG01CM01;040;")) << righe[1].constData();
    // The button is enabled again once the export has finished.
    EXPECT_TRUE(form->ButtonEsporta->isEnabled());
}

TEST_F(ExpDatiCarFormTest, AFileThatCannotBeMadeIsSaidInItalianWithItsPath)
{
    TestFolder cartella;
    const QString mancante = cartella.file(QStringLiteral("non-esiste"));
    form->EditNomeFile->setFocus();
    // Ctrl+A selects the proposed name so that typing replaces it.
    QTest::keyClick(form->EditNomeFile, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->EditNomeFile, QStringLiteral("arrivi"));
    form->OrdFor_ComboLineaDoc->setCurrentText(QStringLiteral("OF"));
    form->OrdFor_EditDataDoc->setFocus();
    // The date is typed with dots and still accepted.
    QTest::keyClicks(form->OrdFor_EditDataDoc, QStringLiteral("05.10.2026"));
    QTest::keyClicks(form->OrdFor_EditNumDoc, QStringLiteral("45"));
    form->ComboTipoPrezzo->setCurrentIndex(2);
    // The chosen file lies in a folder that does not exist, so the file cannot be created.
    utente.RispondiPercorso(mancante + QStringLiteral("/arrivi.csv"));
    // Return in the number box runs the export, like clicking Esporta.
    QTest::keyClick(form->OrdFor_EditNumDoc, Qt::Key_Return);

    // The file path appears as given and the missing folder with native separators.
    EXPECT_EQ(utente.Testi(TipoInterazione::Errore),
              QStringList{QStringLiteral("Export file fallito:\nImpossibile creare il file %1/arrivi.csv: la cartella \"%2\" non esiste")
                              .arg(mancante, QDir::toNativeSeparators(mancante))});
    EXPECT_TRUE(form->ButtonEsporta->isEnabled());
}

TEST_F(ExpDatiCarFormTest, TheQuestionWithoutAPriceTypeDefaultsToNo)
{
    form->activateWindow();
    form->RadioTipoExport->button(1)->setFocus();
    // Space checks "Tutto il magazzino" and Return starts the export with no price type chosen.
    QTest::keyClick(form->RadioTipoExport->button(1), Qt::Key_Space);
    QTest::keyClick(form->RadioTipoExport->button(1), Qt::Key_Return);
    // Only the question is recorded. Having no queued answer, it gets No, and the export stops
    // there.
    ASSERT_EQ(utente.Voci().size(), 1) << utente.Testi().join(u'|').toStdString();
    EXPECT_EQ(utente.Voci()[0].tipo, TipoInterazione::ConfermaAvvisoNo);
    EXPECT_TRUE(utente.Voci()[0].testo.startsWith(QStringLiteral("Non è stato impostato il tipo prezzo")));
}

} // namespace
