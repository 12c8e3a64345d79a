#pragma once
// Selection of the DHL documents that the DHL desk works on: the SpeedLogistik selection with
// the carrier of DHL_TRASPORTATORE and the DHL status texts.
#include "session/componentspediz.h"

#include <QtGlobal>

class TFiltroSpedizDHL : public TFiltroSpediz {
    Q_OBJECT
public:
    TFiltroSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule);

    // Status choice of the desk, 0..6, as on the SpeedLogistik desk but on the DHL texts.
    quint8 FiltroStatus = 0;

    // Kind 3..6 ("INVIATO_A_DHL", "RESPINTO_DA_DHL", "ACCETTATO_DA_DHL", "ETICHETTATO_DHL");
    // any other kind raises "Status non assegnabile".
    void AssegnaStatusDDT(int tipo, db::Transaction &transazione);
    void AssegnaStatusDDT(int tipo);
};

// The filter the DHL desk creates.
class TFiltroSpedizDDTDHL : public TFiltroSpedizDHL {
    Q_OBJECT
public:
    // Reads DHL_TRASPORTATORE into Trasportatore.
    TFiltroSpedizDDTDHL(QObject *owner, TDataModuleSpediz *dataModule);

    void AssegnaStatus(const QString &status, db::Transaction &transazione) override;
    void PopolaSessione() override;
    int TipoLineaDocumenti() override;
    void AzzeraSessione() override;
};
