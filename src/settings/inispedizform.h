/*
 * Declares the shipment settings window built on TFinestraSpediz.
 */
#pragma once
#include "dialogs/finestraspediz.h"

class TIniSpedizForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TIniSpedizForm(QWidget *owner, TDataModuleSpediz *dataModule);

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
};
