/*
 * Hands each session and status step to sessioneddt, passing the filter itself and the carrier's
 * status values; the constructor reads the carrier from its parameter, and PopolaSessione stores
 * what Popola returns in NumeroDDT.
 */
#include "spedizioni/filtrospedizddt.h"

#include "spedizioni/sessioneddt.h"
#include "session/tabxform.h"

// valori is kept by reference in m_valori, so it must outlive the filter.
TFiltroSpedizDDT::TFiltroSpedizDDT(QObject *owner, TDataModuleSpediz *dataModule, const TValoriStatus &valori)
    : TFiltroSpediz(owner, dataModule),
      m_valori(valori)
{
    Trasportatore = GetTabXForm()->ValoreTabX(QString::fromLatin1(valori.ParametroTrasportatore));
}

void TFiltroSpedizDDT::AssegnaStatusDDT(int tipo, db::Transaction &transazione)
{
    sessioneddt::AssegnaStatusDDT(*this, m_valori, tipo, &transazione);
}

void TFiltroSpedizDDT::AssegnaStatusDDT(int tipo)
{
    // A null transaction makes sessioneddt use a transaction of its own.
    sessioneddt::AssegnaStatusDDT(*this, m_valori, tipo, nullptr);
}

void TFiltroSpedizDDT::AssegnaStatus(const QString &status, db::Transaction &transazione)
{
    sessioneddt::AssegnaStatus(*this, status, transazione);
}

void TFiltroSpedizDDT::PopolaSessione()
{
    NumeroDDT = sessioneddt::Popola(*this, m_valori, FiltroStatus);
}

int TFiltroSpedizDDT::TipoLineaDocumenti()
{
    return 0;
}

void TFiltroSpedizDDT::AzzeraSessione()
{
    sessioneddt::Azzera(*this);
}
