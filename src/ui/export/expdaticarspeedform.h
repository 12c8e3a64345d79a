#pragma once
#include "ui/dialogs/finestraspediz.h"

class TExpDatiCarSpeedForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TExpDatiCarSpeedForm(QWidget *owner, TDataModuleSpediz *dataModule);

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
};
