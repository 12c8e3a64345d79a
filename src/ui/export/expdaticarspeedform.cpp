#include "ui/export/expdaticarspeedform.h"

#include "session/datamodulespediz.h"

#include <QLabel>
#include <QVBoxLayout>

TExpDatiCarSpeedForm::TExpDatiCarSpeedForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    setObjectName(QStringLiteral("ExpDatiCarSpeedForm"));
    Inizializzazione();
}

void TExpDatiCarSpeedForm::Inizializzazione()
{
    ImpostaTitolo(QStringLiteral("Export dati carico per SpeedLogistik - Utente: "));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(windowTitle(), this));
    resize(640, 480);
}

void TExpDatiCarSpeedForm::ChiusuraFinestra()
{
    // The article data export stores no placement.
}
