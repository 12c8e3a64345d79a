#pragma once
// One-line field for a date written dd/MM/yyyy.
//
// Typed at the end, it completes what was typed after every key: the day and the month get their
// leading zero and slash, a two-digit year becomes four digits (50..99 → 19xx, 00..49 → 20xx),
// and an impossible day, month or year is selected for retyping. A slash typed right after one
// the field put is taken as that one, so typing the slashes or not gives the same date; a dot or
// a dash is typed as a slash ("1.12.2026", "1-12-26").
//
// Edited inside the text, it behaves as a field with a date mask: the caret stays where the user
// put it, a selection is replaced by what is typed, Delete and Backspace work at the caret (over
// a slash they only move), a digit typed into a day, month or year that is already whole takes
// the place of the digit after the caret, and a key that would make the date an impossible
// partial one (three digits of a day, five of a year, a letter) is refused.
// Leaving the field writes a date it holds in full form ("1/2/2026" → "01/02/2026").
// The callers convert the text themselves (valuetext::LeggiDataCampo).
#include <QLineEdit>

class TEditData : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditData(QWidget *parent = nullptr);

    // A text that can still become a date as dd/MM/yyyy by typing on: up to two digits of the
    // day, then a slash and up to two of the month, then a slash and up to four of the year.
    static bool DataParziale(const QString &testo);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool modificaInterna(QKeyEvent *event);

    bool m_modificato = false;  // the text changed since the last key release
    bool m_allaFine = false;    // the last key was typed at the end of the text, with no selection
};
