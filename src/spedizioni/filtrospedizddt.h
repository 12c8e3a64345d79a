#pragma once
// Selection of the documents of one carrier that a desk works on: the carrier named by a
// parameter (SPEDIZ_TRASPORTATORE, DHL_TRASPORTATORE), the desk's dates, line and status choice,
// copied into the session table under the filter's stamp; and the shipping status written after
// a send, in the carrier's status texts.
#include "session/componentspediz.h"

#include <QString>
#include <QtGlobal>

struct TValoriStatus;

class TFiltroSpedizDDT : public TFiltroSpediz {
    Q_OBJECT
public:
    // Reads the carrier from the carrier's parameter (valori.ParametroTrasportatore) into
    // Trasportatore.
    TFiltroSpedizDDT(QObject *owner, TDataModuleSpediz *dataModule, const TValoriStatus &valori);

    // Status choice of the desk, 0..6: "Tutto", "Solo blank", "Blank e respinto", "Inviato",
    // "Respinto", "Accettato", "Etichettato" (on the carrier's texts).
    quint8 FiltroStatus = 0;

    // Kind 3..6 (for SpeedLogistik "INVIATO", "RESPINTO", "ACCETTATO", "ETICHETTATO"; for DHL
    // "INVIATO_A_DHL", "RESPINTO_DA_DHL", "ACCETTATO_DA_DHL", "ETICHETTATO_DHL") into every
    // document of the session, in the caller's transaction; any other kind raises "Status non
    // assegnabile".
    void AssegnaStatusDDT(int tipo, db::Transaction &transazione);
    // The same in a transaction of its own, committed; rolled back when anything fails.
    void AssegnaStatusDDT(int tipo);

    void AssegnaStatus(const QString &status, db::Transaction &transazione) override;
    void PopolaSessione() override;
    int TipoLineaDocumenti() override;
    void AzzeraSessione() override;

private:
    const TValoriStatus &m_valori;
};
