/*
 * Hands the DHL status texts to the shared session helpers: both status assignments pass
 * ValoriStatusDHL, one inside the caller's transaction and one with none. The DDT filter takes its
 * carrier from the DHL_TRASPORTATORE setting when it is built, and populating the session stores
 * the count of documents it found in NumeroDDT.
 */
#include "dhl/filtrospedizdhl.h"
#include "session/parametrimodulo.h"

#include "session/tabxform.h"
#include "session/sessioneddt.h"

TFiltroSpedizDHL::TFiltroSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TFiltroSpediz(owner, dataModule)
{
}

void TFiltroSpedizDHL::AssegnaStatusDDT(int tipo, db::Transaction &transazione)
{
    sessioneddt::AssegnaStatusDDT(*this, ValoriStatusDHL, tipo, &transazione);
}

void TFiltroSpedizDHL::AssegnaStatusDDT(int tipo)
{
    // Without a transaction the helper gets nullptr in its place.
    sessioneddt::AssegnaStatusDDT(*this, ValoriStatusDHL, tipo, nullptr);
}

TFiltroSpedizDDTDHL::TFiltroSpedizDDTDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TFiltroSpedizDHL(owner, dataModule)
{
    // Read once, when the filter is built: a later change of the setting does not reach this
    // filter.
    Trasportatore = GetTabXForm()->ValoreTabX(parametri::DHL_TRASPORTATORE);
}

void TFiltroSpedizDDTDHL::AssegnaStatus(const QString &status, db::Transaction &transazione)
{
    sessioneddt::AssegnaStatus(*this, status, transazione);
}

void TFiltroSpedizDDTDHL::PopolaSessione()
{
    NumeroDDT = sessioneddt::Popola(*this, ValoriStatusDHL, FiltroStatus);
}

int TFiltroSpedizDDTDHL::TipoLineaDocumenti()
{
    return 0;
}

void TFiltroSpedizDDTDHL::AzzeraSessione()
{
    sessioneddt::Azzera(*this);
}
