#pragma once
// One-line field for a date written dd/MM/yyyy. After every key it completes what was typed:
// the day and the month get their leading zero and slash, a two-digit year becomes four digits
// (50..99 → 19xx, 00..49 → 20xx), and an impossible day, month or year is selected for retyping.
// A slash typed right after one the field put is taken as that one, so typing the slashes or
// not gives the same date; a dot or a dash is typed as a slash ("1.12.2026", "1-12-26").
// A key that leaves the text as it is keeps a selection standing in the field (Tab into a
// filled field, Ctrl+A, Shift+Home), so that typing over it replaces it.
// The callers convert the text themselves (valuetext::LeggiDataCampo).
#include <QLineEdit>

class TEditData : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditData(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool m_modificato = false;  // the text changed since the last key release
};
