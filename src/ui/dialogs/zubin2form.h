#pragma once
// Modal input of two values under a prompt of one or more lines, with OK and Cancel.
#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

class TZubIn2Form : public QDialog {
    Q_OBJECT
public:
    TZubIn2Form(QWidget *owner, const QString &titolo, const QStringList &righe,
                const QString &valore1, const QString &valore2);

    QString Valore1() const;
    QString Valore2() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *LabelMessaggio;
    QLineEdit *EditValore1;
    QLineEdit *EditValore2;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
};
