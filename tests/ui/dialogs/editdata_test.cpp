#include "ui/dialogs/editdata.h"

#include <QLineEdit>
#include <QMap>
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
        // deleting and moving keep the text; the caret stays where it was moved
        CasoData{"31\b", "31", "", 2},
        CasoData{"0503\b\b", "05/0", "", 4},
        CasoData{"0503<", "05/03/", "", 5},
        // dots and dashes are typed as slashes
        CasoData{"1.12.2026", "01/12/2026", "", 10},
        CasoData{"1-12-26", "01/12/2026", "", 10},
        CasoData{"01.12.26", "01/12/2026", "", 10},
        CasoData{"1.2-2026", "01/02/2026", "", 10}));

// Editing a filled field in place: the caret stays where the keys put it. Keys between braces,
// with an optional repeat count ("{Left*10}"): Home, End, Left, Right, Del, BS, with "S-" for
// Shift; "{Dbl:N}" double-clicks the character at N; anything else is typed.
struct CasoModifica {
    const char *tasti;
    const char *testo;
    const char *selezionato;
    int cursore;
};

void PrintTo(const CasoModifica &caso, std::ostream *os)
{
    *os << '"' << caso.tasti << '"';
}

void premi(TEditData *campo, const QString &sequenza)
{
    static const QMap<QString, Qt::Key> nomi = {{QStringLiteral("Home"), Qt::Key_Home},  {QStringLiteral("End"), Qt::Key_End},
                                                {QStringLiteral("Left"), Qt::Key_Left},  {QStringLiteral("Right"), Qt::Key_Right},
                                                {QStringLiteral("Del"), Qt::Key_Delete}, {QStringLiteral("BS"), Qt::Key_Backspace}};
    for (int i = 0; i < sequenza.size(); ++i) {
        if (sequenza[i] != u'{') {
            QTest::keyClick(campo, sequenza[i].toLatin1());
            continue;
        }
        const int fine = int(sequenza.indexOf(u'}', i));
        QString nome = sequenza.mid(i + 1, fine - i - 1);
        i = fine;
        if (nome.startsWith(QStringLiteral("Dbl:"))) {
            campo->setCursorPosition(nome.mid(4).toInt());
            const QPoint punto = campo->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() + QPoint(2, 0);
            QTest::mouseDClick(campo, Qt::LeftButton, {}, punto);
            continue;
        }
        int volte = 1;
        if (const int per = int(nome.indexOf(u'*')); per >= 0) {
            volte = nome.mid(per + 1).toInt();
            nome = nome.left(per);
        }
        Qt::KeyboardModifiers modificatori;
        if (nome.startsWith(QStringLiteral("S-"))) {
            modificatori = Qt::ShiftModifier;
            nome = nome.mid(2);
        }
        ASSERT_TRUE(nomi.contains(nome)) << nome.toStdString();
        for (int v = 0; v < volte; ++v)
            QTest::keyClick(campo, nomi[nome], modificatori);
    }
}

class ModificaTest : public ::testing::TestWithParam<CasoModifica> {};

TEST_P(ModificaTest, EditingInPlaceKeepsTheCaretAndAPartialDate)
{
    const CasoModifica caso = GetParam();
    Finestra f;
    TEditData *campo = f.campo;
    campo->setMaxLength(10);
    campo->setFocus();
    campo->setText(QStringLiteral("01/12/2026"));

    premi(campo, QString::fromUtf8(caso.tasti));

    EXPECT_EQ(campo->text(), QString::fromUtf8(caso.testo));
    EXPECT_EQ(campo->selectedText(), QString::fromUtf8(caso.selezionato));
    EXPECT_EQ(campo->cursorPosition(), caso.cursore);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, ModificaTest,
    ::testing::Values(
        // moving keys move and select, without jumping back to the end
        CasoModifica{"{Home}", "01/12/2026", "", 0},
        CasoModifica{"{Left*4}", "01/12/2026", "", 6},
        CasoModifica{"{Home}{S-End}", "01/12/2026", "01/12/2026", 10},
        CasoModifica{"{Dbl:1}", "01/12/2026", "01", 2},
        // a selection is replaced by what is typed, completed as a new date
        CasoModifica{"{Home}{S-End}05032026", "05/03/2026", "", 10},
        CasoModifica{"{Home}{S-End}5/3/26", "05/03/2026", "", 10},
        CasoModifica{"{Home}{S-End}1.2-2026", "01/02/2026", "", 10},
        CasoModifica{"{Dbl:1}11", "11/12/2026", "", 2},
        CasoModifica{"{Dbl:4}05", "01/05/2026", "", 5},
        CasoModifica{"{Home}{Right*3}{S-Right*2}7", "01/7/2026", "", 4},
        CasoModifica{"{S-Left*4}{Del}27", "01/12/2027", "", 10},
        // Delete and Backspace at the caret; over a slash they only move
        CasoModifica{"{Left*10}{Del*2}05", "05/12/2026", "", 2},
        CasoModifica{"{Home}{Right*2}{BS*2}3", "3/12/2026", "", 1},
        CasoModifica{"{Home}{Right*3}{BS}", "01/12/2026", "", 2},
        CasoModifica{"{Home}{Right*2}{Del}", "01/12/2026", "", 3},
        CasoModifica{"{Left*4}{BS}{BS}", "01/1/2026", "", 4},
        // a digit typed into a whole part takes the place of the digit after the caret
        CasoModifica{"{Home}15", "15/12/2026", "", 2},
        CasoModifica{"{Left*4}1999", "01/12/1999", "", 10},
        CasoModifica{"{Home}{Right*2}0", "01/02/2026", "", 4},
        // a slash in front of a slash steps over it; what can make no date is refused
        CasoModifica{"{Home}{Right*2}/", "01/12/2026", "", 3},
        CasoModifica{"{Home}a", "01/12/2026", "", 0},
        CasoModifica{"{Home}{Right*4}/", "01/12/2026", "", 4},
        CasoModifica{"{Dbl:1}x", "01/12/2026", "01", 2}));

TEST(EditDataUscita, LeavingTheFieldWritesAWholeDateInFullForm)
{
    const struct {
        const char *tasti, *testo;
    } casi[] = {
        {"{Dbl:1}1", "01/12/2026"},
        {"{Dbl:4}{BS}3", "01/03/2026"},
        {"{Dbl:4}2{Dbl:1}3", "03/02/2026"},
        {"{Dbl:1}{Del}", "/12/2026"},  // no date: left as it is
    };
    for (const auto &c : casi) {
        Finestra f;
        f.finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.finestra));
        f.campo->setFocus();
        f.campo->setText(QStringLiteral("01/12/2026"));
        premi(f.campo, QString::fromUtf8(c.tasti));
        QTest::keyClick(f.campo, Qt::Key_Tab);
        EXPECT_EQ(f.finestra.focusWidget(), f.altro) << c.tasti;
        EXPECT_EQ(f.campo->text(), QString::fromUtf8(c.testo)) << c.tasti;
    }
}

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
