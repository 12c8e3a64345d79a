#include "ui/dialogs/editdata.h"

#include <QKeyEvent>

#include <utility>

namespace {

bool cifra(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digits of a text, as a number; 0 when there are none.
int numeroDelleCifre(const QString &testo)
{
    QString cifre;
    for (const QChar c : testo)
        if (cifra(c))
            cifre += c;
    return cifre.toInt();
}

QString dueCifre(int valore)
{
    return QStringLiteral("%1").arg(valore, 2, 10, QLatin1Char('0'));
}

// Keys that only move, delete or copy: the text is left as it is.
bool tastoNeutro(int tasto)
{
    return tasto == Qt::Key_Backspace || tasto == Qt::Key_Delete || tasto == Qt::Key_Left
        || tasto == Qt::Key_Right || tasto == Qt::Key_Cancel;
}

} // namespace

TEditData::TEditData(QWidget *parent)
    : QLineEdit(parent)
{
}

void TEditData::keyPressEvent(QKeyEvent *event)
{
    const QString prima = text();
    // Dots and dashes separate day, month and year as the slash does.
    const bool separatore = event->text() == QLatin1String("/") || event->text() == QLatin1String(".")
                            || event->text() == QLatin1String("-");
    // The field puts the slash after the day and the month itself: the slash the user types
    // there too is the same one, not a second.
    if (separatore && !hasSelectedText() && cursorPosition() == prima.size() && prima.endsWith(QLatin1Char('/'))) {
        event->accept();
        return;
    }
    if (separatore && event->text() != QLatin1String("/")) {
        QKeyEvent barra(QEvent::KeyPress, Qt::Key_Slash, event->modifiers(), QStringLiteral("/"));
        QLineEdit::keyPressEvent(&barra);
    } else {
        QLineEdit::keyPressEvent(event);
    }
    if (text() != prima)
        m_modificato = true;
}

void TEditData::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;

    // A key that changed nothing (Tab into the field, Ctrl+A, Shift+Home) keeps the selection it
    // made: typing goes over it.
    const bool modificato = std::exchange(m_modificato, false);
    if (!modificato && hasSelectedText())
        return;

    QString testo = text();
    const int n = int(testo.size());
    if (!tastoNeutro(event->key())) {
        if (n == 2) {
            const int giorno = numeroDelleCifre(testo);
            if (giorno < 1 || giorno > 31) {
                selectAll();
                return;
            }
            testo = dueCifre(giorno) + QLatin1Char('/');
        } else if (n == 5) {
            const int mese = numeroDelleCifre(testo.mid(3, 2));
            if (mese < 1 || mese > 12) {
                setSelection(3, qMin(3, n - 3));
                return;
            }
            testo = testo.left(3) + dueCifre(mese) + QLatin1Char('/');
        } else if (n == 8) {
            if (!cifra(testo.at(6)) || !cifra(testo.at(7))) {
                setSelection(6, qMin(3, n - 6));
                return;
            }
            const int anno = testo.mid(6, 2).toInt();
            // 19 and 20 are the start of a four-digit year still being typed.
            if (anno != 19 && anno != 20)
                testo = testo.left(6) + QString::number(anno >= 50 ? 1900 + anno : 2000 + anno);
        }
    }
    setText(testo);
    setCursorPosition(int(testo.size()));
}
