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
