// Every window fits the screen it opens on: on a 1024 x 768 screen and on a 1920 x 1080 one at
// 150 % and at 200 % (ctest runs this program once for each), the windows lie inside the
// screen's available area with every command inside the window, and a window reopened where
// it was closed stays there.
#include "entry/esportazioni.h"
#include "support/interazionescriptata.h"
#include "session/tabxform.h"
#include "support/installazione.h"
#include "support/testo.h"
#include "ui/desk/spedizddtform.h"
#include "ui/dialogs/dirselform.h"
#include "ui/dialogs/finestraspediz.h"
#include "ui/dialogs/infoelaborazioneform.h"
#include "ui/dialogs/riepilogoform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using testsupport::TestInstallation;

namespace {

// Collects the top-level TFinestraSpediz windows that are visible right now. Hidden windows and
// other kinds of top-level widget are skipped, so a window drops out as soon as it is closed, even
// before it is deleted.
QList<TFinestraSpediz *> aperte()
{
    QList<TFinestraSpediz *> finestre;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto f = qobject_cast<TFinestraSpediz *>(w); f && f->isVisible())
            finestre << f;
    return finestre;
}

// Formats a rectangle for failure messages as "x,y wxh". For example, QRect(10, 20, 300, 200)
// gives "10,20 300x200".
QString descrivi(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What is wrong with a shown window on its screen: its frame outside the available area, its
// layout squeezed below its minimum, a command (button, field, tab) outside the window. Empty
// when nothing is.
// With SPEDIZ_FOTO_FINESTRE set to a folder, every window checked is saved there as a picture to
// look at ("<name> <screen>.png").
void fotografa(QWidget *finestra, const QString &nome)
{
    // An unset or empty variable turns pictures off, so ordinary runs write no files.
    const QString cartella = qEnvironmentVariable("SPEDIZ_FOTO_FINESTRE");
    if (cartella.isEmpty())
        return;
    const QRect schermo = finestra->screen()->geometry();
    const QString file = QStringLiteral("%1/%2 %3x%4@%5.png")
                             .arg(cartella, nome)
                             .arg(schermo.width())
                             .arg(schermo.height())
                             .arg(finestra->devicePixelRatio());
    // grab renders only the widget's own contents, without the window frame. A failed save is
    // ignored.
    finestra->grab().save(file);
}

// The checks run in turn and add one message per problem found. The caller compares the result
// with an empty list, so every message shows up in the failure.
QStringList difetti(QWidget *finestra)
{
    QStringList trovati;
    // availableGeometry leaves out the room the desktop reserves, such as panels. frameGeometry
    // includes the decorations, so a title bar under a panel or above the screen counts as
    // outside.
    const QRect area = finestra->screen()->availableGeometry();
    if (!area.contains(finestra->frameGeometry()))
        trovati << QStringLiteral("cornice %1 fuori da %2").arg(descrivi(finestra->frameGeometry()), descrivi(area));
    // The layout's minimum size hint; a window narrower or shorter than it in either direction is
    // reported.
    const QSize minima = finestra->minimumSizeHint();
    if (finestra->width() < minima.width() || finestra->height() < minima.height())
        trovati << QStringLiteral("dimensione %1x%2 sotto la minima %3x%4")
                       .arg(finestra->width()).arg(finestra->height()).arg(minima.width()).arg(minima.height());
    // The client area in global coordinates, without the frame: the commands are measured against
    // what the window actually draws.
    const QRect cliente(finestra->mapToGlobal(QPoint()), finestra->size());
    QList<QWidget *> comandi;
    // findChildren searches recursively, so commands nested in group boxes, tab pages or scroll
    // areas are found too.
    for (QWidget *w : finestra->findChildren<QWidget *>())
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QTabBar *>(w))
            comandi << w;
    for (QWidget *w : comandi) {
        // Skips commands that are hidden themselves or by an ancestor, such as the controls on a
        // tab page not shown. Also skips commands belonging to another top-level window parented
        // to this one, such as an open dialog.
        if (!w->isVisibleTo(finestra) || w->window() != finestra)
            continue;
        // Mapping each command to global coordinates makes the test independent of how deeply the
        // command is nested.
        const QRect r(w->mapToGlobal(QPoint()), w->size());
        if (!cliente.contains(r))
            trovati << QStringLiteral("%1 \"%2\" %3 fuori dalla finestra %4")
                           .arg(w->metaObject()->className(), w->objectName(), descrivi(r), descrivi(cliente));
    }
    return trovati;
}

class SchermoTest : public ::testing::Test {
protected:
    // Closes any window a test left open, for instance after a failed assertion. It then flushes
    // pending deleteLater deletions, so the next test starts with no module window alive.
    void TearDown() override
    {
        for (TFinestraSpediz *f : aperte())
            f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens a window through one of the module's exported Show functions and returns the first
    // visible TFinestraSpediz that was not open before the call. The function's return value is
    // not looked at.
    TFinestraSpediz *apri(std::int32_t (*mostra)(std::intptr_t, std::int32_t))
    {
        const auto prima = aperte();
        mostra(TestInstallation::kUtente, TestInstallation::kFinestra);
        for (TFinestraSpediz *f : aperte())
            if (!prima.contains(f)) {
                // Waits for exposure so the geometry and frame already reflect the window system's
                // placement when they are checked.
                EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
                return f;
            }
        // When no window appears, the texts collected by the scripted interaction are printed,
        // joined with '|'.
        ADD_FAILURE() << "nessuna finestra aperta: " << interazione.Testi().join(u'|').toStdString();
        return nullptr;
    }

    TestInstallation inst;
    TInterazioneScriptata interazione;
    // Built after interazione because members are constructed in declaration order, and destroyed
    // before it because destruction runs in reverse.
    TInterazioneTemporanea usa{interazione};
};

// One row per module window: a label for failure messages, its exported Show function, and the
// code its stored placement is kept under.
struct Finestra {
    const char *nome;
    std::int32_t (*mostra)(std::intptr_t, std::int32_t);
    int codice;  // placement code (STOPOS1.CODICESITUAZIONE)
};

// A code of 0 means the placement test writes no STOPOS1 row for that window.
const Finestra kFinestre[] = {
    {"desk SpeedLogistik", ShowSpedizDDTSpeedFormX, 4}, {"desk DHL", ShowSpedizDDTDHLFormX, 2},
    {"impostazioni", ShowIniSpedizFormX, 6},            {"impostazioni DHL", ShowIniDHLFormX, 1},
    {"importazione DDT", ShowSpedizDDTImportFormX, 7},  {"esportazione articoli", ShowExpDatiCarSpeedFormX, 0},
};

TEST_F(SchermoTest, EveryWindowOpensInsideTheScreenWithItsCommandsReachable)
{
    inst.scriviParametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    for (const Finestra &f : kFinestre) {
        TFinestraSpediz *finestra = apri(f.mostra);
        // Stops here when no window opened, since difetti would otherwise be handed a null
        // pointer.
        ASSERT_TRUE(finestra) << f.nome;
        EXPECT_EQ(difetti(finestra), QStringList{}) << f.nome;
        fotografa(finestra, QString::fromUtf8(f.nome));
        // Closing the window and flushing its deletion before the next one opens keeps a single
        // module window on screen at a time.
        finestra->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The desk's receive page and band too.
    TFinestraSpediz *finestra = apri(ShowSpedizDDTSpeedFormX);
    ASSERT_TRUE(finestra);
    auto *desk = qobject_cast<TSpedizDDTForm *>(finestra);
    // Selecting the second tab makes its page's commands visible. Otherwise isVisibleTo would skip
    // them and they would go unchecked.
    desk->TabSetClient->setCurrentIndex(1);
    EXPECT_EQ(difetti(desk), QStringList{});
    fotografa(desk, q("desk SpeedLogistik ricezione"));
    // Any text collected by the scripted interaction during the run fails the test and is printed.
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
}

TEST_F(SchermoTest, TheCommonDialogsOpenInsideTheScreen)
{
    TInfoElaborazioneForm info;
    info.SetMessaggio(q("Caricamento FTP"));
    info.MostraAvanzamento(true);
    info.Mostra();
    EXPECT_EQ(difetti(&info), QStringList{});
    fotografa(&info, q("avanzamento"));

    TRiepilogoForm riepilogo(nullptr, true, q("Verifica"));
    // Sixty lines give the summary far more content than a short screen can show at once, so the
    // check covers a long list.
    riepilogo.Righe() = QStringList(60, q("DDT 1379: manca il CAP del destinatario"));
    riepilogo.show();
    EXPECT_EQ(difetti(&riepilogo), QStringList{});
    fotografa(&riepilogo, q("riepilogo"));

    TDirSelForm cartelle(nullptr, QString(), q("Cartella dei file"), q("Selezione percorso"));
    cartelle.show();
    EXPECT_EQ(difetti(&cartelle), QStringList{});
    fotografa(&cartelle, q("selezione percorso"));
}

// A placement stored on a larger screen, or partly off this one, is brought inside it.
TEST_F(SchermoTest, AStoredPlacementThatDoesNotFitIsBroughtInside)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The three stored rectangles are as follows. The first is larger than any tested screen. The
    // second starts 50 and 40 pixels before the area's bottom-right corner; on an area of 0,0
    // 1024x768 it starts at 973,727, so nearly all of its 700x500 lies off screen. The third lies
    // entirely above and to the left of the origin.
    for (const QRect &memorizzata : {QRect(0, 0, 3000, 2000), QRect(area.right() - 50, area.bottom() - 40, 700, 500),
                                     QRect(-900, -700, 800, 600)}) {
        // Empties the placements so each round starts with only the rows inserted next.
        inst.execCompany(q("DELETE FROM STOPOS1"));
        // Every window with a nonzero code gets the same rectangle, stored for user kUtente under
        // project code 529.
        for (const Finestra &f : kFinestre)
            if (f.codice != 0)
                inst.execCompany(QStringLiteral("INSERT INTO STOPOS1 (CodiceSituazione, CodiceUtente, CodiceProgetto, PosX, PosY, "
                                                "DimX, DimY) VALUES (%1, %2, 529, %3, %4, %5, %6)")
                                     .arg(f.codice).arg(TestInstallation::kUtente).arg(memorizzata.x()).arg(memorizzata.y())
                                     .arg(memorizzata.width()).arg(memorizzata.height()));
        for (const Finestra &f : kFinestre) {
            TFinestraSpediz *finestra = apri(f.mostra);
            ASSERT_TRUE(finestra) << f.nome;
            // The failure names both the window and the stored rectangle that produced it.
            EXPECT_EQ(difetti(finestra), QStringList{}) << f.nome << " " << descrivi(memorizzata).toStdString();
            finestra->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Closed and reopened five times, the desk opens where it was closed: it does not creep.
TEST_F(SchermoTest, TheDeskReopensWhereItWasClosed)
{
    TFinestraSpediz *desk = apri(ShowSpedizDDTSpeedFormX);
    ASSERT_TRUE(desk);
    const QRect area = desk->screen()->availableGeometry();
    // Places the desk 40,60 inside the area at its minimum size, a geometry that already fits. Any
    // later change can therefore only come from saving and restoring.
    desk->setGeometry(QRect(area.topLeft() + QPoint(40, 60), desk->minimumSizeHint()));
    // The short wait lets the window system apply the move and resize before the geometry is read.
    QTest::qWait(10);
    // Both the client geometry and the frame are recorded. A restore that mixed up client and
    // frame positions would shift the window by the frame's offset on every cycle.
    const QRect geometria = desk->geometry(), cornice = desk->frameGeometry();
    // Five cycles let a small shift repeated on every save and restore add up. The iteration index
    // in the message shows the first cycle that moved.
    for (int volta = 0; volta < 5; ++volta) {
        desk->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        desk = apri(ShowSpedizDDTSpeedFormX);
        ASSERT_TRUE(desk);
        EXPECT_EQ(desk->geometry(), geometria) << volta;
        EXPECT_EQ(desk->frameGeometry(), cornice) << volta;
    }
}

} // namespace
