/*
 * Lays out a fixed-size modal dialog: the prompt lines joined into one label, two line edits
 * preset with the given values, and OK/Cancel buttons. The caller runs exec and then reads Valore1
 * and Valore2, which return the current text of the edits whatever the outcome was.
 */
#include "ui/dialogs/zubin2form.h"

#include "ui/dialogs/finestra.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TZubIn2Form::TZubIn2Form(QWidget *owner, const QString &titolo, const QStringList &righe,
                         const QString &valore1, const QString &valore2)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ZubIn2Form"));
    setWindowTitle(titolo);
    // Setting the font on the dialog makes every child widget created below inherit it.
    setFont(QFont(QStringLiteral("Arial"), 8));

    LabelMessaggio = new QLabel(righe.join(QLatin1Char('\n')), this);
    LabelMessaggio->setObjectName(QStringLiteral("LabelMessaggio"));

    EditValore1 = new QLineEdit(valore1, this);
    EditValore1->setObjectName(QStringLiteral("EditValore1"));
    EditValore2 = new QLineEdit(valore2, this);
    EditValore2->setObjectName(QStringLiteral("EditValore2"));

    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    // OK is the default button, so Enter pressed in either edit accepts the dialog.
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelMessaggio);
    layout->addWidget(EditValore1);
    layout->addWidget(EditValore2);
    layout->addLayout(pulsanti);
    // SetFixedSize sizes the window to the layout's size hint and stops the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TZubIn2Form::Valore1() const
{
    return EditValore1->text();
}

QString TZubIn2Form::Valore2() const
{
    return EditValore2->text();
}

void TZubIn2Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring comes after the base show, once the window has its final size.
    CentraSulDesktop(this);
}
