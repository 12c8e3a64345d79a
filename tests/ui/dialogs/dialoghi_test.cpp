/*
 * Tests small dialogs: the progress window (message, bar and its reset rules), the summary window
 * whose buttons depend on whether it asks a question, the folder picker built on a file system
 * tree, and a two-field input form. Most checks find child widgets by object name, so those names
 * are part of what the forms must keep. The folder tests use a temporary directory per fixture and
 * wait on the background folder listing of QFileSystemModel before inspecting rows.
 */
#include "ui/dialogs/dirselform.h"
#include "ui/dialogs/infoelaborazioneform.h"
#include "support/interazionescriptata.h"
#include "ui/dialogs/riepilogoform.h"
#include "ui/dialogs/zubin2form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(InfoElaborazione, LaBarraRipartedaZeroEOgniCambioRidisegna)
{
    TInfoElaborazioneForm form;
    auto *barra = form.findChild<QProgressBar *>(QStringLiteral("ProgressAvanzamento"));
    auto *etichetta = form.findChild<QLabel *>(QStringLiteral("LabelMessaggio"));
    ASSERT_TRUE(barra && etichetta);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Comunicazione"));

    form.Mostra();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(barra->isVisible());

    // Showing the bar again resets it: the value 70 set after the first call becomes 0 after the
    // second, and hiding it also leaves it at 0.
    form.MostraAvanzamento(true);
    form.SetAvanzamento(70);
    EXPECT_EQ(barra->value(), 70);
    form.MostraAvanzamento(true);
    EXPECT_TRUE(barra->isVisible());
    EXPECT_EQ(barra->value(), 0);
    form.SetAvanzamento(40);
    form.MostraAvanzamento(false);
    EXPECT_FALSE(barra->isVisible());
    EXPECT_EQ(barra->value(), 0);

    // The caller keeps the thread busy: the window itself lets queued events (painting) run.
    bool eseguito = false;
    // Queued on the application object, this call only runs if SetMessaggio processes pending
    // events itself, since the test never returns to an event loop.
    QMetaObject::invokeMethod(qApp, [&] { eseguito = true; }, Qt::QueuedConnection);
    form.SetMessaggio(QStringLiteral("Verifica in corso"));
    EXPECT_TRUE(eseguito);
    EXPECT_EQ(etichetta->text(), QStringLiteral("Verifica in corso"));

    form.Nascondi();
    EXPECT_FALSE(form.isVisible());
}

// The bar shows how far the running step got: where the step before ended is not the new
// step's progress.
TEST(InfoElaborazione, UnNuovoPassoSenzaAvanzamentoMostraLaBarraIndeterminata)
{
    TInfoElaborazioneForm form;
    auto *barra = form.findChild<QProgressBar *>(QStringLiteral("ProgressAvanzamento"));
    ASSERT_TRUE(barra);
    // Describes the bar in one word: hidden, "indeterminata" when its maximum is 0 (a Qt progress
    // bar with a 0..0 range shows busy), or else its value as a number.
    const auto stato = [&] {
        if (barra->isHidden())
            return QStringLiteral("nascosta");
        return barra->maximum() == 0 ? QStringLiteral("indeterminata") : QString::number(barra->value());
    };
    form.SetMessaggio(QStringLiteral("Export in corso"));
    form.MostraAvanzamento(true);
    form.Mostra();
    EXPECT_EQ(stato(), QStringLiteral("0"));
    form.SetAvanzamento(100);
    // Repeating the same message keeps the bar at 100, while the different message that follows
    // makes it indeterminate until a new value arrives.
    form.SetMessaggio(QStringLiteral("Export in corso"));  // the same step
    EXPECT_EQ(stato(), QStringLiteral("100"));
    form.SetMessaggio(QStringLiteral("Caricamento FTP"));
    EXPECT_EQ(stato(), QStringLiteral("indeterminata"));
    form.SetAvanzamento(30);
    EXPECT_EQ(stato(), QStringLiteral("30"));
    form.SetMessaggio(QStringLiteral("Invio mail"));
    // Showing the bar explicitly after a new message gives a determinate bar at 0 rather than an
    // indeterminate one.
    form.MostraAvanzamento(true);
    EXPECT_EQ(stato(), QStringLiteral("0"));
    form.MostraAvanzamento(false);
    form.SetMessaggio(QStringLiteral("Aggiornamento status DDT"));
    EXPECT_EQ(stato(), QStringLiteral("nascosta"));
}

struct CasoRiepilogo {
    bool domanda;
    const char *pulsante;
    int risultato;
};

// Gives each parameter a readable name in the test output, such as "domanda, ButtonSi".
void PrintTo(const CasoRiepilogo &caso, std::ostream *os)
{
    *os << (caso.domanda ? "domanda, " : "semplice, ") << caso.pulsante;
}

class RiepilogoTest : public ::testing::TestWithParam<CasoRiepilogo> {};

TEST_P(RiepilogoTest, PulsantiDellaFormaERisultato)
{
    const CasoRiepilogo caso = GetParam();
    TRiepilogoForm form(nullptr, caso.domanda, QStringLiteral("Esito verifica"));
    // An empty string is kept as its own empty line in Righe(), and AggiungiRiga appends after it.
    form.SetRighe({QStringLiteral("AVVISI"), QString()});
    form.AggiungiRiga(QStringLiteral("Peso mancante"));
    EXPECT_EQ(form.Righe(),
              QStringList({QStringLiteral("AVVISI"), QString(), QStringLiteral("Peso mancante")}));
    EXPECT_TRUE(form.findChild<QPlainTextEdit *>(QStringLiteral("MemoRiepilogo"))->isReadOnly());

    form.open();
    const auto visibile = [&](const char *nome) {
        return form.findChild<QPushButton *>(QString::fromLatin1(nome))->isVisible();
    };
    // A question shows only "Si" and "No", while a plain summary shows only "Chiudi".
    EXPECT_EQ(visibile("ButtonChiudi"), !caso.domanda);
    EXPECT_EQ(visibile("ButtonSi"), caso.domanda);
    EXPECT_EQ(visibile("ButtonNo"), caso.domanda);

    form.findChild<QPushButton *>(QString::fromLatin1(caso.pulsante))->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), caso.risultato);
}

// Only "Si" accepts; "Chiudi" and "No" both reject.
INSTANTIATE_TEST_SUITE_P(Forme, RiepilogoTest,
                         ::testing::Values(CasoRiepilogo{false, "ButtonChiudi", QDialog::Rejected},
                                           CasoRiepilogo{true, "ButtonSi", QDialog::Accepted},
                                           CasoRiepilogo{true, "ButtonNo", QDialog::Rejected}));

class DirSelTest : public ::testing::Test {
protected:
    TInterazioneScriptata interazione;
    TInterazioneTemporanea attiva{interazione};
    QTemporaryDir cartella;
};

TEST_F(DirSelTest, OkSenzaSelezioneAvvisaERestaAperta)
{
    // Empty start folder, label and title; the title then falls back to "Selezione percorso".
    TDirSelForm form(nullptr, QString(), QString(), QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Selezione percorso"));
    form.open();
    // Nothing is selected: "Ok" cannot be pressed.
    EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("ButtonOk"))->isEnabled());
    // click() on a disabled button emits nothing, so the form stays open with no selection.
    form.findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.DirectorySelezionata().isEmpty());

    form.findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(DirSelTest, OkConUnaCartellaSceltaLaRestituisce)
{
    const QString scelta = cartella.filePath(QStringLiteral("Spedizioni"));
    ASSERT_TRUE(QDir().mkpath(scelta));
    // The last argument becomes the window title, replacing the default one.
    TDirSelForm form(nullptr, QString(), QStringLiteral("Cartella di deposito"),
                     QStringLiteral("Deposito"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Deposito"));
    auto *albero = form.findChild<QTreeView *>(QStringLiteral("TreeViewDirectory"));
    auto *modello = qobject_cast<QFileSystemModel *>(albero->model());
    ASSERT_TRUE(modello);
    form.open();
    albero->setCurrentIndex(modello->index(scelta));
    // The selection follows the tree's current index at once and is returned with the platform's
    // native separators.
    EXPECT_EQ(form.DirectorySelezionata(), QDir::toNativeSeparators(scelta));
    form.findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(interazione.Voci().isEmpty());
}

TEST_F(DirSelTest, CartellaDiPartenzaInesistenteLasciaLaRadiceDelDesktop)
{
    // When the start folder does not exist, no root is set and the tree keeps its default
    // (invalid) root index.
    TDirSelForm form(nullptr, cartella.filePath(QStringLiteral("manca")), QString(), QString());
    EXPECT_TRUE(form.Radice().isEmpty());
    EXPECT_FALSE(form.findChild<QTreeView *>(QStringLiteral("TreeViewDirectory"))->rootIndex().isValid());
}

TEST_F(DirSelTest, CartellaDiPartenzaEsistenteEUnicoNodoInCima)
{
    const QString partenza = cartella.filePath(QStringLiteral("b"));
    ASSERT_TRUE(QDir().mkpath(partenza + QStringLiteral("/figlia")));
    ASSERT_TRUE(QDir().mkpath(cartella.filePath(QStringLiteral("a"))));
    ASSERT_TRUE(QDir().mkpath(cartella.filePath(QStringLiteral("c"))));

    TDirSelForm form(nullptr, partenza, QString(), QString());
    // The root is reported in cleaned form, so a path with redundant separators would compare
    // equal.
    EXPECT_EQ(form.Radice(), QDir::cleanPath(partenza));
    auto *albero = form.findChild<QTreeView *>(QStringLiteral("TreeViewDirectory"));
    auto *modello = qobject_cast<QFileSystemModel *>(albero->model());
    form.show();
    // The model lists folders in the background: wait until the three siblings are there.
    const QModelIndex genitore = albero->rootIndex();
    // The tree's root is the parent of the start folder, so its siblings are loaded but must be
    // hidden.
    ASSERT_EQ(modello->filePath(genitore), QDir::cleanPath(cartella.path()));
    // The wait allows up to 500 rounds of 10 ms each for the three folders a, b and c to be
    // listed.
    for (int i = 0; i < 500 && modello->rowCount(genitore) < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(modello->rowCount(genitore), 3);
    QStringList visibili;
    for (int riga = 0; riga < 3; ++riga)
        if (!albero->isRowHidden(riga, genitore))
            visibili << modello->fileName(modello->index(riga, 0, genitore));
    // Of the three siblings only the start folder "b" stays visible at the top.
    EXPECT_EQ(visibili, QStringList{QStringLiteral("b")});

    albero->setCurrentIndex(modello->index(partenza));
    EXPECT_EQ(form.DirectorySelezionata(), QDir::toNativeSeparators(QDir::cleanPath(partenza)));
}

TEST_F(DirSelTest, LaCartellaCorrenteESempreQuellaSceltaEOkSiAccendeSoloConUnaScelta)
{
    const QString partenza = QDir::cleanPath(cartella.filePath(QStringLiteral("deposito")));
    ASSERT_TRUE(QDir().mkpath(partenza));
    struct Caso {
        QString partenza;
        QString selezionata;  // at opening, before the tree has the focus
    };
    // With a start folder it is current and selected before opening; without one, nothing is
    // selected and "Ok" starts disabled.
    for (const Caso &c : {Caso{partenza, QDir::toNativeSeparators(partenza)}, Caso{QString(), QString()}}) {
        SCOPED_TRACE(c.partenza.toStdString());
        TDirSelForm form(nullptr, c.partenza, QString(), QString());
        auto *ok = form.findChild<QPushButton *>(QStringLiteral("ButtonOk"));
        auto *albero = form.findChild<QTreeView *>(QStringLiteral("TreeViewDirectory"));
        const auto *modello = qobject_cast<QFileSystemModel *>(albero->model());
        // What the tree shows as current is what "Ok" takes; nothing current, "Ok" off.
        const auto coerente = [&] {
            const QModelIndex corrente = albero->currentIndex();
            EXPECT_EQ(form.DirectorySelezionata(),
                      corrente.isValid() ? QDir::toNativeSeparators(modello->filePath(corrente)) : QString());
            EXPECT_EQ(ok->isEnabled(), corrente.isValid());
        };
        EXPECT_EQ(form.DirectorySelezionata(), c.selezionata);
        coerente();

        form.open();
        // The model lists folders in the background; asking for the top one makes its node now.
        ASSERT_TRUE(modello->index(c.partenza.isEmpty() ? QDir::rootPath() : c.partenza).isValid());
        ASSERT_GT(modello->rowCount(albero->rootIndex()), 0);
        albero->setFocus();  // the view makes an item current
        coerente();
        // Down then Up moves the current item and comes back, checking that the selection follows
        // every move of the current item.
        QTest::keyClick(albero, Qt::Key_Down);
        QTest::keyClick(albero, Qt::Key_Up);
        ASSERT_TRUE(albero->currentIndex().isValid());
        coerente();
        // Return in the tree accepts the dialog as "Ok" does, with no warning raised.
        QTest::keyClick(albero, Qt::Key_Return);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_TRUE(interazione.Voci().isEmpty());
    }
}

TEST(ZubIn2, OkRestituisceIDueCampi)
{
    // The lines passed in are joined with a newline in the message label; the empty third argument
    // leaves the first field empty, and "C" fills the second.
    TZubIn2Form form(nullptr, QStringLiteral("Non trovato dati.ini"),
                     {QStringLiteral("riga 1"), QStringLiteral("riga 2")}, QString(),
                     QStringLiteral("C"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("LabelMessaggio"))->text(),
              QStringLiteral("riga 1\nriga 2"));
    auto *primo = form.findChild<QLineEdit *>(QStringLiteral("EditValore1"));
    auto *secondo = form.findChild<QLineEdit *>(QStringLiteral("EditValore2"));
    EXPECT_EQ(primo->text(), QString());
    EXPECT_EQ(secondo->text(), QStringLiteral("C"));
    form.open();
    primo->setText(QStringLiteral("SERVER1"));
    secondo->setText(QStringLiteral("D"));
    form.findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Valore1(), QStringLiteral("SERVER1"));
    EXPECT_EQ(form.Valore2(), QStringLiteral("D"));
}

} // namespace
