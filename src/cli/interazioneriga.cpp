#include "cli/comandiftp.h"

#include <cstdio>

namespace cli {

namespace {

// A bare CR would make a terminal write the next line over the first.
QString righe(QString testo)
{
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    testo.replace(u'\r', u'\n');
    return testo;
}

} // namespace

void TInterazioneRiga::Avviso(QWidget *parent, const QString &testo)
{
    TInterazioneConsole::Avviso(parent, righe(testo));
}

void TInterazioneRiga::Errore(QWidget *parent, const QString &testo)
{
    TInterazioneConsole::Errore(parent, righe(testo));
}

void TInterazioneRiga::Informazione(QWidget *parent, const QString &testo)
{
    TInterazioneConsole::Informazione(parent, righe(testo));
}

bool TInterazioneRiga::Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona)
{
    if (!m_confermaSi)
        return TInterazioneConsole::Conferma(parent, righe(testo), icona);
    std::fprintf(stderr, "%s Si (--si)\n", righe(testo).toLocal8Bit().constData());
    std::fflush(stderr);
    return true;
}

bool TInterazioneRiga::Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe, bool domanda)
{
    if (!domanda || !m_confermaSi)
        return TInterazioneConsole::Riepilogo(parent, titolo, righe, domanda);
    TInterazioneConsole::Riepilogo(parent, titolo, righe, false);
    std::fprintf(stderr, "Si (--si)\n");
    std::fflush(stderr);
    return true;
}

} // namespace cli
