#pragma once
#include "ui/dialogs/finestraspediz.h"

class TSpedizDDTImportForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TSpedizDDTImportForm(QWidget *owner, TDataModuleSpediz *dataModule);

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
};
