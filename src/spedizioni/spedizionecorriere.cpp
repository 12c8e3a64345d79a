/*
 * Common part of a carrier's send: it holds the desk's interaction, progress display and window,
 * builds the completion text and writes the journal entry of each outcome from the stored entry
 * m_voce.
 */
#include "spedizioni/spedizionecorriere.h"

#include "session/avanzamento.h"
#include "session/interazione.h"
#include "session/tabxform.h"
#include "db/valuetext.h"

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
    // The progress display is hidden first, so it does not stay over the error message.
    m_avanzamento.Nascondi();
    m_utente.Errore(m_finestra, messaggio);
}

QString TSpedizioneCorriere::SpedizioneEffettuata(qint64 numeroDDT, const QString &set)
{
    // For example, 12 documents in set X read "Spedizione effettuata: 12 DDT, set X", with the
    // count formatted by FormattaConteggio; without a set the text ends after "DDT".
    QString testo = QStringLiteral("Spedizione effettuata: %1 DDT").arg(valuetext::FormattaConteggio(numeroDDT));
    if (!set.isEmpty())
        testo += QStringLiteral(", set ") + set;
    return testo;
}

QString TSpedizioneCorriere::Registra(registro::TEsito esito, const QString &messaggio)
{
    // A copy is filled, so m_voce keeps its own outcome and message for later calls. The text
    // ScriviDopo returns is passed back to the caller.
    registro::TVoce voce = m_voce;
    voce.esito = esito;
    voce.messaggio = messaggio;
    return registro::ScriviDopo(*GetTabXForm(), voce);
}
