/*
 * Passes the Speed filters' work on to the shared sessioneddt functions, always with
 * ValoriStatusSpeed as the status values. The filter object itself is the session those functions
 * read and write.
 */
#include "speed/filtrospedizspeed.h"
#include "session/parametrimodulo.h"

#include "session/tabxform.h"
#include "session/sessioneddt.h"

TFiltroSpedizSpeed::TFiltroSpedizSpeed(QObject *owner, TDataModuleSpediz *dataModule)
    : TFiltroSpediz(owner, dataModule)
{
}

void TFiltroSpedizSpeed::AssegnaStatusDDT(int tipo, db::Transaction &transazione)
{
    // Runs in the caller's transaction, so committing or rolling back is left to the caller.
    sessioneddt::AssegnaStatusDDT(*this, ValoriStatusSpeed, tipo, &transazione);
}

void TFiltroSpedizSpeed::AssegnaStatusDDT(int tipo)
{
    // A null transaction makes sessioneddt open, commit or roll back a transaction of its own.
    sessioneddt::AssegnaStatusDDT(*this, ValoriStatusSpeed, tipo, nullptr);
}

TFiltroSpedizDDTSpeed::TFiltroSpedizDDTSpeed(QObject *owner, TDataModuleSpediz *dataModule)
    : TFiltroSpedizSpeed(owner, dataModule)
{
    // The carrier is read once, when the filter is created; later changes to the parameter need a
    // new filter.
    Trasportatore = GetTabXForm()->ValoreTabX(parametri::SPEDIZ_TRASPORTATORE);
}

void TFiltroSpedizDDTSpeed::AssegnaStatus(const QString &status, db::Transaction &transazione)
{
    sessioneddt::AssegnaStatus(*this, status, transazione);
}

void TFiltroSpedizDDTSpeed::PopolaSessione()
{
    // The count of documents copied into the session is kept in NumeroDDT.
    NumeroDDT = sessioneddt::Popola(*this, ValoriStatusSpeed, FiltroStatus);
}

int TFiltroSpedizDDTSpeed::TipoLineaDocumenti()
{
    return 0;
}

void TFiltroSpedizDDTSpeed::AzzeraSessione()
{
    sessioneddt::Azzera(*this);
}
