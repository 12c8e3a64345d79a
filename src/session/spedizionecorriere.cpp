#include "session/spedizionecorriere.h"

#include "session/avanzamento.h"
#include "base/interruzione.h"
#include "session/interazione.h"
#include "session/tabxform.h"

TSpedizioneCorriere::TSpedizioneCorriere(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                         TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule),
      m_utente(utente),
      m_avanzamento(avanzamento),
      m_finestra(finestra)
{
}

void TSpedizioneCorriere::MostraErrore(const QString &messaggio)
{
    m_avanzamento.Nascondi();
    m_utente.Errore(m_finestra, messaggio);
}

QString TSpedizioneCorriere::Registra(registro::TEsito esito, const QString &messaggio)
{
    // Written even while a stop is asked: it is the record of that stop.
    interruzione::TSospensione sospensione;
    registro::TVoce voce = m_voce;
    voce.esito = esito;
    voce.messaggio = messaggio;
    const QString errore = registro::ScriviDopo(GetTabXForm()->IBDatabase1, registro::Chi(*GetTabXForm()), voce);
    return errore.isEmpty() ? QString() : QStringLiteral("\nRegistro degli scambi non aggiornato: ") + errore;
}
