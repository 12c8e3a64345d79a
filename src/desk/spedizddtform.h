#pragma once
// The shipping desk, in DHL mode (1) or SpeedLogistik mode (2).
#include "dialogs/finestraspediz.h"

class TSpedizDDTForm : public TFinestraSpediz {
    Q_OBJECT
public:
    enum Modo { ModoDHL = 1, ModoSpeed = 2 };

    TSpedizDDTForm(QWidget *owner, int modo, TDataModuleSpediz *dataModule);

    int Modo() const { return m_modo; }

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;

private:
    int codicePosizione() const;

    int m_modo;
};
