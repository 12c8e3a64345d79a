#pragma once
// Modal confirmation asking the current user for his or her own password before a change to
// shared tables. Accepted means confirmed, Rejected refused.
#include "session/passwordutente.h"

#include <QDialog>
#include <exception>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TConfLumaraPwdForm : public QDialog {
    Q_OBJECT
public:
    // `leggiPassword` returns the stored password of the session's user; it is called at every
    // "Si" and may raise a database error, which exec() passes on to the caller.
    TConfLumaraPwdForm(QWidget *owner, std::function<QString()> leggiPassword);

    void SetAvviso(const QString &testo);
    int exec() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ButtonSiClick();

    std::function<QString()> m_leggiPassword;
    std::exception_ptr m_errore;
    QLabel *LabelAvviso;
    QPushButton *ButtonPassword;
    QLineEdit *EditPassword;
    QPushButton *ButtonSi;
    QPushButton *ButtonNo;
};
