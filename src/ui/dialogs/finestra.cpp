/*
 * Gives the module's windows four services: the usable screen area, fitting and centring a window
 * in that area, loading icons, and Alt letters for buttons and tabs. CentraSulDesktop computes a
 * centred client rectangle and hands it to PosizionaNelloSchermo, which clamps its size and
 * position. Both subtract the frame estimated by cornice from the area that AreaDisponibile
 * returns. AssegnaTastiRapidi and ScorrimentoLinguette both insert '&' into captions and read the
 * letters already present, so the one that runs second avoids the letters the first gave.
 */
#include "ui/dialogs/finestra.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include "session/tabxform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

QRect AreaDisponibile(const QWidget *finestra)
{
    // The fallback is the primary screen. An empty rectangle means no screen, and callers then
    // keep the geometry as asked or do nothing.
    QScreen *schermo = finestra->screen();
    if (!schermo)
        schermo = QGuiApplication::primaryScreen();
    return schermo ? schermo->availableGeometry() : QRect();
}

namespace {

// The frame around the client area: the window's own once it has one, otherwise what a title
// bar and borders usually take, so that a window placed before it is shown fits all the same.
QMargins cornice(const QWidget *finestra)
{
    // The real frame is used only once a native window exists and has one. For example, an
    // estimate with a frame width of 1 and a title bar of 24 gives margins of 3, 27, 3 and 3.
    const QRect esterno = finestra->frameGeometry(), interno = finestra->geometry();
    if (finestra->testAttribute(Qt::WA_WState_Created) && esterno != interno)
        return {interno.left() - esterno.left(), interno.top() - esterno.top(), esterno.right() - interno.right(),
                esterno.bottom() - interno.bottom()};
    const int bordo = finestra->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    return {bordo, finestra->style()->pixelMetric(QStyle::PM_TitleBarHeight) + bordo, bordo, bordo};
}

} // namespace

void PosizionaNelloSchermo(QWidget *finestra, QRect geometria)
{
    const QRect area = AreaDisponibile(finestra);
    if (area.isEmpty()) {
        finestra->setGeometry(geometria);
        return;
    }
    const QMargins m = cornice(finestra);
    const QRect utile = area.marginsRemoved(m);  // where the client area may lie
    // The minimum is the larger of the layout's hint and the set minimum size.
    const QSize minima = finestra->minimumSizeHint().expandedTo(finestra->minimumSize());
    // Each side is at most the usable size, but not less than the minimum unless that minimum
    // exceeds the usable size. With 1000 usable: asked 1200 gives 1000, asked 400 with minimum 600
    // gives 600, and asked 400 with minimum 1100 gives 1000.
    geometria.setWidth(qMax(qMin(geometria.width(), utile.width()), qMin(minima.width(), utile.width())));
    geometria.setHeight(qMax(qMin(geometria.height(), utile.height()), qMin(minima.height(), utile.height())));
    // Because the size is now within the usable area, moving in from the right and bottom and then
    // from the left and top leaves the window wholly inside.
    if (geometria.right() > utile.right())
        geometria.moveRight(utile.right());
    if (geometria.bottom() > utile.bottom())
        geometria.moveBottom(utile.bottom());
    if (geometria.left() < utile.left())
        geometria.moveLeft(utile.left());
    if (geometria.top() < utile.top())
        geometria.moveTop(utile.top());
    finestra->setGeometry(geometria);
}

void CentraSulDesktop(QWidget *finestra)
{
    const QRect area = AreaDisponibile(finestra);
    if (area.isEmpty())
        return;
    const QMargins m = cornice(finestra);
    // The size is first bounded to the usable area and centred in it. PosizionaNelloSchermo then
    // applies the minimum size and the final clamping.
    QRect geometria(QPoint(), finestra->size().boundedTo(area.marginsRemoved(m).size()));
    geometria.moveCenter(area.marginsRemoved(m).center());
    PosizionaNelloSchermo(finestra, geometria);
}

QIcon IconaSpediz()
{
    // The relative name is appended directly, so CartellaHost is expected to end with a separator.
    const QString percorso = TTabXForm::CartellaHost() + QStringLiteral("Grafica/Spediz.ICO");
    if (!QFileInfo::exists(percorso))
        return {};
    return QIcon(percorso);
}

QIcon IconaProprietario(const QWidget *owner)
{
    if (!owner)
        return {};
    // window() makes a child widget give its top-level window's icon.
    return owner->window()->windowIcon();
}

void AssegnaTastiRapidi(QWidget *finestra)
{
    // The window's answers first, so that "Ok" and "Cancel" keep their own first letters.
    QList<QPushButton *> bottoni = finestra->findChildren<QPushButton *>();
    static const QStringList risposte{QStringLiteral("Ok"), QStringLiteral("Cancel"), QStringLiteral("Chiudi"),
                                      QStringLiteral("Si"), QStringLiteral("No"), QStringLiteral("Annulla")};
    // The stable partition moves answer captions, compared without '&', to the front while keeping
    // their order, so they choose letters before the other buttons.
    std::stable_partition(bottoni.begin(), bottoni.end(),
                          [](const QPushButton *b) { return risposte.contains(QString(b->text()).remove(u'&')); });
    QSet<QChar> usate;
    const auto lettera = [](const QString &testo) -> QChar {
        const qsizetype i = testo.indexOf(u'&');
        // The letter after the first '&' is taken in lower case. "&&" stands for a literal
        // ampersand, and a trailing '&' gives no letter.
        return i >= 0 && i + 1 < testo.size() && testo[i + 1] != u'&' ? testo[i + 1].toLower() : QChar();
    };
    for (const QPushButton *b : bottoni)
        if (const QChar c = lettera(b->text()); !c.isNull())
            usate.insert(c);
    // The page tabs keep the letters they took.
    for (const QTabBar *t : finestra->findChildren<QTabBar *>())
        for (int i = 0; i < t->count(); ++i)
            if (const QChar c = lettera(t->tabText(i)); !c.isNull())
                usate.insert(c);
    for (QPushButton *b : bottoni) {
        const QString testo = b->text();
        // A caption that already has '&' is left as it is; its letter was collected above.
        if (testo.contains(u'&'))
            continue;
        // The same caption on another page ("Chiudi") takes the same letter.
        bool gemello = false;
        // Captions are read as they are at this moment, so the first of several equal captions
        // picks a letter and the later ones copy that whole caption, letter included.
        for (const QPushButton *altro : bottoni)
            if (altro != b && altro->text().contains(u'&') && QString(altro->text()).remove(u'&') == testo) {
                b->setText(altro->text());
                gemello = true;
                break;
            }
        if (gemello)
            continue;
        qsizetype scelta = -1;
        // Word starts first, then any letter.
        for (int giro = 0; giro < 2 && scelta < 0; ++giro)
            for (qsizetype i = 0; i < testo.size() && scelta < 0; ++i) {
                const QChar c = testo[i].toLower();
                const bool inizioParola = i == 0 || !testo[i - 1].isLetterOrNumber();
                if (c >= u'a' && c <= u'z' && !usate.contains(c) && (giro == 1 || inizioParola))
                    scelta = i;
            }
        if (scelta < 0)
            continue;
        usate.insert(testo[scelta].toLower());
        b->setText(testo.left(scelta) + u'&' + testo.mid(scelta));
    }
}

void ScorrimentoLinguette(QWidget *finestra, QTabBar *linguette)
{
    const auto passa = [linguette](int verso) {
        const int n = linguette->count();
        // Adding n before the modulo keeps the index from going negative; for example, index 0
        // with step -1 and 4 tabs gives 3.
        if (n > 0)
            linguette->setCurrentIndex((linguette->currentIndex() + verso + n) % n);
    };
    // The shortcuts belong to the window. Using the tab bar as context disconnects them if the tab
    // bar is destroyed first.
    for (const QKeySequence &tasti : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        QObject::connect(new QShortcut(tasti, finestra), &QShortcut::activated, linguette, [passa] { passa(1); });
    // Shift+Tab usually arrives as Key_Backtab, so both forms are registered.
    for (const QKeySequence &tasti : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                      QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        QObject::connect(new QShortcut(tasti, finestra), &QShortcut::activated, linguette, [passa] { passa(-1); });
    // Alt letters: the first letter of a title that no button of the window uses.
    QSet<QChar> usate;
    // Letters are read from buttons of every kind, check boxes and radio buttons included.
    for (const QAbstractButton *b : finestra->findChildren<QAbstractButton *>()) {
        const QString testo = b->text();
        if (const qsizetype i = testo.indexOf(u'&'); i >= 0 && i + 1 < testo.size())
            usate.insert(testo[i + 1].toLower());
    }
    for (int i = 0; i < linguette->count(); ++i) {
        const QString titolo = linguette->tabText(i);
        if (titolo.contains(u'&'))
            continue;
        // Any letter of any alphabet qualifies. A title with no free letter keeps its text.
        for (qsizetype c = 0; c < titolo.size(); ++c) {
            const QChar lettera = titolo[c].toLower();
            if (lettera.isLetter() && !usate.contains(lettera)) {
                usate.insert(lettera);
                linguette->setTabText(i, titolo.left(c) + u'&' + titolo.mid(c));
                break;
            }
        }
    }
}
