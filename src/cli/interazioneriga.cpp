#include "cli/comandiftp.h"
#include "cli/comune.h"

#include <cstdio>

namespace cli {

void TInterazioneRiga::Avviso(QWidget *parent, const QString &testo)
{
    TInterazioneConsole::Avviso(parent, TestoTerminale(testo));
}

void TInterazioneRiga::Errore(QWidget *parent, const QString &testo)
{
    TInterazioneConsole::Errore(parent, TestoTerminale(testo));
}

void TInterazioneRiga::Informazione(QWidget *parent, const QString &testo)
{
    TInterazioneConsole::Informazione(parent, TestoTerminale(testo));
}

bool TInterazioneRiga::Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona)
{
    if (!m_confermaSi)
        return TInterazioneConsole::Conferma(parent, TestoTerminale(testo), icona);
    std::fprintf(stderr, "%s Si (--si)\n", TestoTerminale(testo).toLocal8Bit().constData());
    std::fflush(stderr);
    return true;
}

int TInterazioneRiga::Scelta(QWidget *parent, const QString &testo, const QStringList &risposte, int predefinita,
                             TIconaDomanda icona)
{
    const qsizetype indice = risposte.indexOf(RispostaScelta);
    if (RispostaScelta.isEmpty() || indice < 0)
        return TInterazioneConsole::Scelta(parent, TestoTerminale(testo), risposte, predefinita, icona);
    std::fprintf(stderr, "%s %s (%s)\n", TestoTerminale(testo).toLocal8Bit().constData(),
                 TestoTerminale(RispostaScelta).toLocal8Bit().constData(), OpzioneScelta.toLocal8Bit().constData());
    std::fflush(stderr);
    return int(indice);
}

bool TInterazioneRiga::Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righeRiepilogo,
                                 bool domanda)
{
    QStringList righe;
    for (const QString &riga : righeRiepilogo)
        righe << TestoTerminale(riga);
    if (!domanda || !m_confermaSi)
        return TInterazioneConsole::Riepilogo(parent, TestoTerminale(titolo), righe, domanda);
    TInterazioneConsole::Riepilogo(parent, TestoTerminale(titolo), righe, false);
    std::fprintf(stderr, "Si (--si)\n");
    std::fflush(stderr);
    return true;
}

} // namespace cli
