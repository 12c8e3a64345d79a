/*
 * Declares the DHL settings window built on TFinestraSpediz.
 */
#pragma once
#include "dialogs/finestraspediz.h"

class TIniDHLForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TIniDHLForm(QWidget *owner, TDataModuleSpediz *dataModule);

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
};
