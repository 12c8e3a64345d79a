#pragma once
// Selection of the SpeedLogistik documents that a desk works on: the carrier of
// SPEDIZ_TRASPORTATORE, the desk's dates, line and status choice, copied into the session
// table under the filter's stamp; and the shipping status written after a send.
#include "session/componentspediz.h"

#include <QtGlobal>

class TFiltroSpedizSpeed : public TFiltroSpediz {
    Q_OBJECT
public:
    TFiltroSpedizSpeed(QObject *owner, TDataModuleSpediz *dataModule);

    // Status choice of the desk, 0..6: "Tutto", "Solo blank", "Blank e respinto", "Inviato",
    // "Respinto", "Accettato", "Etichettato".
    quint8 FiltroStatus = 0;

    // Kind 3..6 ("INVIATO", "RESPINTO", "ACCETTATO", "ETICHETTATO") into every document of the
    // session, in the caller's transaction; any other kind raises "Status non assegnabile".
    void AssegnaStatusDDT(int tipo, db::Transaction &transazione);
    // The same in a transaction of its own, committed; rolled back when anything fails.
    void AssegnaStatusDDT(int tipo);
};

// The filter the SpeedLogistik desk creates.
class TFiltroSpedizDDTSpeed : public TFiltroSpedizSpeed {
    Q_OBJECT
public:
    // Reads SPEDIZ_TRASPORTATORE into Trasportatore.
    TFiltroSpedizDDTSpeed(QObject *owner, TDataModuleSpediz *dataModule);

    void AssegnaStatus(const QString &status, db::Transaction &transazione) override;
    void PopolaSessione() override;
    int TipoLineaDocumenti() override;
    void AzzeraSessione() override;
};
