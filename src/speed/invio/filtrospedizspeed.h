#pragma once
// The filter the SpeedLogistik desk creates: the selection of the carrier of
// SPEDIZ_TRASPORTATORE, on the SpeedLogistik status texts.
#include "session/parametrimodulo.h"
#include "speed/invio/corrierespeed.h"

class TFiltroSpedizDDTSpeed : public TFiltroSpedizDDT {
    Q_OBJECT
public:
    TFiltroSpedizDDTSpeed(QObject *owner, TDataModuleSpediz *dataModule)
        : TFiltroSpedizDDT(owner, dataModule, ValoriStatusSpeed)
    {
    }
};
