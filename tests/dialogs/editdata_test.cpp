#include "ui/dialogs/editdata.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

struct CasoData {
    const char *tasti;       // '<' Left, '>' Right, '\b' Backspace, anything else typed as is
    const char *testo;       // text afterwards
    const char *selezionato; // selected text afterwards
    int cursore;             // caret position afterwards
};

void PrintTo(const CasoData &caso, std::ostream *os)
{
    *os << '"';
    for (const char *c = caso.tasti; *c; ++c)
        *os << (*c == '\b' ? "\\b" : std::string(1, *c));
    *os << '"';
}

void digita(QWidget *campo, const char *tasti)
{
    for (const char *c = tasti; *c; ++c) {
        if (*c == '<')
            QTest::keyClick(campo, Qt::Key_Left);
        else if (*c == '>')
            QTest::keyClick(campo, Qt::Key_Right);
        else
            QTest::keyClick(campo, *c);
    }
}

// A window with the date field and another field after it.
struct Finestra {
    Finestra()
    {
        auto *layout = new QVBoxLayout(&finestra);
        layout->addWidget(campo);
        layout->addWidget(altro);
        finestra.show();
    }
    QWidget finestra;
    TEditData *campo = new TEditData(&finestra);
    QLineEdit *altro = new QLineEdit(&finestra);
};

class EditDataTest : public ::testing::TestWithParam<CasoData> {};

TEST_P(EditDataTest, CompletaEControllaMentreSiDigita)
{
    const CasoData caso = GetParam();
    Finestra f;
    TEditData *campo = f.campo;
    campo->setFocus();

    digita(campo, caso.tasti);

    EXPECT_EQ(campo->text(), QString::fromUtf8(caso.testo));
    EXPECT_EQ(campo->selectedText(), QString::fromUtf8(caso.selezionato));
    EXPECT_EQ(campo->cursorPosition(), caso.cursore);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, EditDataTest,
    ::testing::Values(
        // slashes typed or added, two-digit years around the pivot
        CasoData{"5/3/26", "05/03/2026", "", 10},
        CasoData{"311249", "31/12/2049", "", 10},
        CasoData{"010150", "01/01/1950", "", 10},
        CasoData{"010100", "01/01/2000", "", 10},
        CasoData{"010199", "01/01/1999", "", 10},
        // 19 and 20 wait for the rest of a four-digit year
        CasoData{"010119", "01/01/19", "", 8},
        CasoData{"01012026", "01/01/2026", "", 10},
        CasoData{"01011987", "01/01/1987", "", 10},
        // typed slashes are the field's own, with one- or two-digit days and months
        CasoData{"10/12/2026", "10/12/2026", "", 10},
        CasoData{"31/12/49", "31/12/2049", "", 10},
        CasoData{"01/01/50", "01/01/1950", "", 10},
        CasoData{"1/12/2026", "01/12/2026", "", 10},
        CasoData{"05/3/2026", "05/03/2026", "", 10},
        CasoData{"5/12/26", "05/12/2026", "", 10},
        CasoData{"10122026", "10/12/2026", "", 10},
        // an impossible day selects everything, a month the month, a year the year
        CasoData{"00", "00", "00", 2},
        CasoData{"32", "32", "32", 2},
        CasoData{"ab", "ab", "ab", 2},
        CasoData{"0113", "01/13", "13", 5},
        CasoData{"0100", "01/00", "00", 5},
        CasoData{"0101a5", "01/01/a5", "a5", 8},
        // deleting and moving keep the text; the caret still goes back to the end
        CasoData{"31\b", "31", "", 2},
        CasoData{"0503\b\b", "05/0", "", 4},
        CasoData{"0503<", "05/03/", "", 6},
        // dots and dashes are typed as slashes
        CasoData{"1.12.2026", "01/12/2026", "", 10},
        CasoData{"1-12-26", "01/12/2026", "", 10},
        CasoData{"01.12.26", "01/12/2026", "", 10},
        CasoData{"1.2-2026", "01/02/2026", "", 10}));

// A filled field is retyped over the selection that a key made without changing the text.
struct CasoRiscrittura {
    const char *come;
    std::function<void(TEditData *, QLineEdit *)> seleziona;
};

void PrintTo(const CasoRiscrittura &caso, std::ostream *os)
{
    *os << caso.come;
}

class RiscritturaTest : public ::testing::TestWithParam<CasoRiscrittura> {};

TEST_P(RiscritturaTest, TypingOverASelectionReplacesIt)
{
    Finestra f;
    TEditData *campo = f.campo;
    f.finestra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.finestra));
    campo->setMaxLength(10);
    campo->setText(QStringLiteral("01/12/2026"));

    GetParam().seleziona(campo, f.altro);
    ASSERT_EQ(campo->selectedText(), QStringLiteral("01/12/2026"));
    digita(campo, "5/3/26");

    EXPECT_EQ(campo->text(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(campo->cursorPosition(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Modi, RiscritturaTest,
    ::testing::Values(
        CasoRiscrittura{"Tab", [](TEditData *, QLineEdit *altro) {
                            // down in the other field, up in this one
                            altro->setFocus();
                            QTest::keyPress(altro, Qt::Key_Backtab);
                            QTest::keyRelease(altro->window()->focusWidget(), Qt::Key_Backtab);
                        }},
        CasoRiscrittura{"CtrlA", [](TEditData *campo, QLineEdit *) {
                            campo->setFocus();
                            QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
                        }},
        CasoRiscrittura{"ShiftHome", [](TEditData *campo, QLineEdit *) {
                            campo->setFocus();
                            campo->end(false);
                            QTest::keyClick(campo, Qt::Key_Home, Qt::ShiftModifier);
                        }}));

} // namespace
