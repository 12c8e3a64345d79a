#include "ui/import/spedizddtimportform.h"

#include "session/datamodulespediz.h"

#include <QLabel>
#include <QVBoxLayout>

TSpedizDDTImportForm::TSpedizDDTImportForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    setObjectName(QStringLiteral("SpedizDDTImportForm"));
    Inizializzazione();
}

void TSpedizDDTImportForm::Inizializzazione()
{
    ImpostaTitolo(QStringLiteral("Import DDT Spedizioni - Utente: "));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(windowTitle(), this));
    resize(640, 480);
    RipristinaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneImport));
}

void TSpedizDDTImportForm::ChiusuraFinestra()
{
    SalvaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneImport));
}
