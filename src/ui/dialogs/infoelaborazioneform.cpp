#include "ui/dialogs/infoelaborazioneform.h"

#include "ui/dialogs/finestra.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TInfoElaborazioneForm::TInfoElaborazioneForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("InfoElaborazioneForm"));
    setWindowTitle(QStringLiteral("Comunicazione"));
    if (owner)
        setWindowIcon(IconaProprietario(owner));
    setModal(false);

    LabelMessaggio = new QLabel(this);
    LabelMessaggio->setObjectName(QStringLiteral("LabelMessaggio"));
    LabelMessaggio->setAlignment(Qt::AlignCenter);
    LabelMessaggio->setWordWrap(true);
    LabelMessaggio->setFixedSize(320, 60);

    ProgressAvanzamento = new QProgressBar(this);
    ProgressAvanzamento->setObjectName(QStringLiteral("ProgressAvanzamento"));
    ProgressAvanzamento->setRange(0, 100);
    ProgressAvanzamento->setValue(0);
    ProgressAvanzamento->setTextVisible(false);
    ProgressAvanzamento->setFixedWidth(320);
    ProgressAvanzamento->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelMessaggio);
    layout->addWidget(ProgressAvanzamento);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TInfoElaborazioneForm::SetMessaggio(const QString &testo)
{
    LabelMessaggio->setText(testo);
    ridisegna();
}

void TInfoElaborazioneForm::MostraAvanzamento(bool visibile)
{
    ProgressAvanzamento->setValue(0);
    ProgressAvanzamento->setVisible(visibile);
    ridisegna();
}

void TInfoElaborazioneForm::SetAvanzamento(int percento)
{
    ProgressAvanzamento->setValue(qBound(0, percento, 100));
    ridisegna();
}

void TInfoElaborazioneForm::Mostra()
{
    show();
    raise();
    ridisegna();
}

void TInfoElaborazioneForm::Nascondi()
{
    hide();
    ridisegna();
}

QString TInfoElaborazioneForm::Messaggio() const
{
    return LabelMessaggio->text();
}

void TInfoElaborazioneForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentraSulDesktop(this);
}

void TInfoElaborazioneForm::ridisegna()
{
    if (isVisible())
        repaint();
    // User input stays queued: a click during the run must not start another one inside it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
