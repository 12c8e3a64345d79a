#include "ui/dialogs/editdata.h"

#include <QDate>
#include <QKeyEvent>
#include <QRegularExpression>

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

bool TEditData::DataParziale(const QString &testo)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{0,2}(/\\d{0,2}(/\\d{0,4})?)?$"));
    return forma.match(testo).hasMatch();
}

// A key inside the text (or over a selection): the field's own editing, kept to a partial date.
// True when the key was handled.
bool TEditData::modificaInterna(QKeyEvent *event)
{
    const QString prima = text();
    const int cursore = cursorPosition();
    const bool selezione = hasSelectedText();
    const int inizioSelezione = selectionStart();
    const int lunghezzaSelezione = int(selectedText().size());
    QString tasto = event->text();
    if (tasto == QLatin1String(".") || tasto == QLatin1String("-"))
        tasto = QStringLiteral("/");
    const bool stampabile = !tasto.isEmpty() && tasto.at(0).isPrint();

    // Over a slash Delete and Backspace move, as a separator of a mask does; a slash typed in
    // front of one steps over it.
    if (!selezione && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Backspace && cursore > 0 && prima.at(cursore - 1) == QLatin1Char('/')) {
            setCursorPosition(cursore - 1);
            return true;
        }
        if (event->key() == Qt::Key_Delete && cursore < prima.size() && prima.at(cursore) == QLatin1Char('/')) {
            setCursorPosition(cursore + 1);
            return true;
        }
        if (tasto == QLatin1String("/") && cursore < prima.size() && prima.at(cursore) == QLatin1Char('/')) {
            setCursorPosition(cursore + 1);
            return true;
        }
    }

    if (stampabile && tasto != event->text()) {
        QKeyEvent barra(QEvent::KeyPress, Qt::Key_Slash, event->modifiers(), tasto);
        QLineEdit::keyPressEvent(&barra);
    } else {
        QLineEdit::keyPressEvent(event);
    }
    const bool rifiutato = text() == prima && stampabile;  // a full field takes no more
    if (!rifiutato && (text() == prima || !DataParziale(prima) || DataParziale(text())))
        return true;

    // Not a partial date: the key is refused, unless it is a digit that can take the place of
    // the one after the caret.
    if (text() != prima)
        setText(prima);
    if (selezione)
        setSelection(inizioSelezione, lunghezzaSelezione);
    else
        setCursorPosition(cursore);
    if (!DataParziale(prima))
        return true;
    if (selezione || tasto.size() != 1 || !cifra(tasto.at(0)))
        return true;
    int posizione = cursore;
    if (posizione < prima.size() && prima.at(posizione) == QLatin1Char('/'))
        ++posizione;
    if (posizione < prima.size() && cifra(prima.at(posizione))) {
        QString sovrascritto = prima;
        sovrascritto[posizione] = tasto.at(0);
        if (DataParziale(sovrascritto)) {
            setText(sovrascritto);
            setCursorPosition(posizione + 1);
        }
    }
    return true;
}

void TEditData::keyPressEvent(QKeyEvent *event)
{
    const QString prima = text();
    m_allaFine = !hasSelectedText() && cursorPosition() == prima.size();
    if (!m_allaFine) {
        modificaInterna(event);
        if (text() != prima)
            m_modificato = true;
        return;
    }
    // Dots and dashes separate day, month and year as the slash does.
    const bool separatore = event->text() == QLatin1String("/") || event->text() == QLatin1String(".")
                            || event->text() == QLatin1String("-");
    // The field puts the slash after the day and the month itself: the slash the user types
    // there too is the same one, not a second.
    if (separatore && prima.endsWith(QLatin1Char('/'))) {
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

    // Only what was typed at the end is completed; a key that moved, selected or edited inside
    // the text leaves the caret and the selection where they are.
    const bool modificato = std::exchange(m_modificato, false);
    if (!modificato || !m_allaFine || tastoNeutro(event->key()) || cursorPosition() != text().size())
        return;

    QString testo = text();
    const int n = int(testo.size());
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
    if (testo != text())
        setText(testo);
    setCursorPosition(int(testo.size()));
}

void TEditData::focusOutEvent(QFocusEvent *event)
{
    // A whole date edited in place ("1/12/2026") is written as the field writes dates.
    static const QRegularExpression intera(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    if (intera.match(text()).hasMatch()) {
        const QDate data = QDate::fromString(text(), QStringLiteral("d/M/yyyy"));
        if (data.isValid() && data.toString(QStringLiteral("dd/MM/yyyy")) != text())
            setText(data.toString(QStringLiteral("dd/MM/yyyy")));
    }
    QLineEdit::focusOutEvent(event);
}
