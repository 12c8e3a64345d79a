#pragma once
// The filter the DHL desk creates: the selection of the carrier of DHL_TRASPORTATORE, on the
// DHL status texts.
#include "session/parametrimodulo.h"
#include "dhl/corrieredhl.h"

class TFiltroSpedizDDTDHL : public TFiltroSpedizDDT {
    Q_OBJECT
public:
    TFiltroSpedizDDTDHL(QObject *owner, TDataModuleSpediz *dataModule)
        : TFiltroSpedizDDT(owner, dataModule, ValoriStatusDHL)
    {
    }
};
