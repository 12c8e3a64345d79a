#pragma once
// One-line field for a date written dd/MM/yyyy. After every key it completes what was typed:
// the day and the month get their leading zero and slash, a two-digit year becomes four digits
// (50..99 → 19xx, 00..49 → 20xx), and an impossible day, month or year is selected for retyping.
// A slash typed right after one the field put is taken as that one, so typing the slashes or
// not gives the same date.
// The callers convert the text themselves.
#include <QLineEdit>

class TEditData : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditData(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};
