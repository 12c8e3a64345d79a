/*
 * Builds the summary dialog once with three buttons and shows either Chiudi or Si/No depending on
 * domanda, so one form serves both plain reports and yes/no questions. The lines live as the text
 * of a read-only plain-text editor: SetRighe replaces it, AggiungiRiga appends to it and Righe
 * splits it back on newlines.
 */
#include "ui/dialogs/riepilogoform.h"

#include "ui/dialogs/finestra.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRiepilogoForm::TRiepilogoForm(QWidget *owner, bool domanda, const QString &titolo)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("RiepilogoForm"));
    setWindowTitle(titolo);
    if (owner)
        setWindowIcon(IconaProprietario(owner));

    MemoRiepilogo = new QPlainTextEdit(this);
    MemoRiepilogo->setObjectName(QStringLiteral("MemoRiepilogo"));
    MemoRiepilogo->setReadOnly(true);
    // A long finding wraps: it is read whole without scrolling sideways.
    MemoRiepilogo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoRiepilogo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoRiepilogo->setMinimumSize(480, 300);

    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    ButtonSi = new QPushButton(QStringLiteral("Si"), this);
    ButtonSi->setObjectName(QStringLiteral("ButtonSi"));
    ButtonNo = new QPushButton(QStringLiteral("No"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));

    ButtonChiudi->setVisible(!domanda);
    ButtonSi->setVisible(domanda);
    ButtonNo->setVisible(domanda);
    // The visible button becomes the default, so Enter closes the plain form or answers Si.
    if (domanda)
        ButtonSi->setDefault(true);
    else
        ButtonChiudi->setDefault(true);

    // Chiudi and No both reject, so exec returns Rejected for either of them and Accepted only for
    // Si.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonSi, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonNo, &QPushButton::clicked, this, &QDialog::reject);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonSi);
    pulsanti->addWidget(ButtonNo);
    pulsanti->addWidget(ButtonChiudi);
    pulsanti->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MemoRiepilogo);
    layout->addLayout(pulsanti);
}

QStringList TRiepilogoForm::Righe() const
{
    const QString testo = MemoRiepilogo->toPlainText();
    // An empty memo gives no lines, where splitting the empty text would give one empty line.
    if (testo.isEmpty())
        return {};
    return testo.split(QLatin1Char('\n'));
}

void TRiepilogoForm::SetRighe(const QStringList &righe)
{
    MemoRiepilogo->setPlainText(righe.join(QLatin1Char('\n')));
}

void TRiepilogoForm::AggiungiRiga(const QString &riga)
{
    MemoRiepilogo->appendPlainText(riga);
}

void TRiepilogoForm::showEvent(QShowEvent *event)
{
    // Shortcut letters are assigned on every show, before the base handling and the centring.
    AssegnaTastiRapidi(this);
    QDialog::showEvent(event);
    CentraSulDesktop(this);
}
