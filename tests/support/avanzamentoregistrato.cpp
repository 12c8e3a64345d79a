/*
 * Records a progress window: each caption goes to alPasso before it is stored, bar values are kept
 * under the latest caption (an empty one if none came yet), and hiding runs alNascondere.
 */
#include "support/avanzamentoregistrato.h"

namespace testsupport {

void AvanzamentoRegistrato::SetMessaggio(const QString &testo)
{
    if (alPasso)
        alPasso(testo);
    didascalie << testo;
    passi.append({testo, {}});
}

void AvanzamentoRegistrato::SetAvanzamento(int percento)
{
    barra << percento;
    if (passi.isEmpty())
        passi.append({QString(), {}});
    passi.last().second << percento;
    if (allaBarra)
        allaBarra(percento);
}

void AvanzamentoRegistrato::Nascondi()
{
    visibile = false;
    if (alNascondere)
        alNascondere();
}

} // namespace testsupport
