/*
 * Implements the terminal side of TInterazioneRiga. Texts pass through TestoTerminale before
 * reaching the TInterazioneConsole base, and warnings and errors are also kept in UltimoMessaggio.
 * Questions are answered by --si or a preset choice, else by the user at a terminal, else by the
 * base class. chiediSiNo is the Yes/No prompt shared by Conferma and Riepilogo.
 */
#include "cli/comandiftp.h"
#include "cli/comune.h"

#include <cstdio>

namespace cli {

void TInterazioneRiga::Avviso(QWidget *parent, const QString &testo)
{
    // The text is kept as the module wrote it, before TestoTerminale. Informazione does not update
    // it.
    UltimoMessaggio = testo;
    TInterazioneConsole::Avviso(parent, TestoTerminale(testo));
}

void TInterazioneRiga::Errore(QWidget *parent, const QString &testo)
{
    UltimoMessaggio = testo;
    TInterazioneConsole::Errore(parent, TestoTerminale(testo));
}

void TInterazioneRiga::Informazione(QWidget *parent, const QString &testo)
{
    TInterazioneConsole::Informazione(parent, TestoTerminale(testo));
}

namespace {

// A Yes/No question at the terminal: Yes for "s", "si", "sì", "y" or "yes", No for "n", "no" or
// an empty line (any case); any other answer asks again. The end of the input is No.
bool chiediSiNo(const QString &domanda)
{
    const QString richiesta = TestoTerminale(domanda) + QStringLiteral(" (Sì/No) [No]: ");
    for (;;) {
        const std::optional<QString> risposta = LeggiRisposta(richiesta);
        // The end of input counts as No, so input that closes can never confirm.
        if (!risposta)
            return false;
        const QString r = risposta->trimmed().toLower();
        if (r == QStringLiteral("s") || r == QStringLiteral("si") || r == QStringLiteral("sì") || r == QStringLiteral("y")
            || r == QStringLiteral("yes"))
            return true;
        if (r.isEmpty() || r == QStringLiteral("n") || r == QStringLiteral("no"))
            return false;
        // An unrecognised answer prints this hint and the loop asks the same question again.
        std::fprintf(stderr, "Rispondere s (sì) o n (no).\n");
        std::fflush(stderr);
    }
}

} // namespace

bool TInterazioneRiga::Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona)
{
    // Without --si, a terminal is asked directly. Otherwise the base class decides.
    if (!m_confermaSi) {
        if (IngressoDaTerminale())
            return chiediSiNo(testo);
        return TInterazioneConsole::Conferma(parent, TestoTerminale(testo), icona);
    }
    std::fprintf(stderr, "%s Si (--si)\n", TestoTerminale(testo).toLocal8Bit().constData());
    std::fflush(stderr);
    return true;
}

int TInterazioneRiga::Scelta(QWidget *parent, const QString &testo, const QStringList &risposte, int predefinita,
                             TIconaDomanda icona)
{
    const qsizetype indice = risposte.indexOf(RispostaScelta);
    // The numbered menu appears only at a terminal when no preset RispostaScelta matches one of
    // the offered answers.
    if ((RispostaScelta.isEmpty() || indice < 0) && IngressoDaTerminale()) {
        // The answers numbered; an empty line takes the default one, the end of the input the
        // last one (the one a closed box gives).
        std::fprintf(stderr, "%s\n", TestoTerminale(testo).toLocal8Bit().constData());
        for (qsizetype i = 0; i < risposte.size(); ++i)
            std::fprintf(stderr, "  %lld) %s\n", static_cast<long long>(i + 1),
                         TestoTerminale(risposte[i]).remove(u'&').toLocal8Bit().constData());
        // Allows three tries. After them, or at the end of input, the last answer is returned:
        // with "Sì", "No" and "Annulla", three bad entries give 2.
        for (int tentativo = 0; tentativo < 3; ++tentativo) {
            const std::optional<QString> risposta =
                LeggiRisposta(QStringLiteral("Risposta (1-%1) [%2]: ").arg(risposte.size()).arg(predefinita + 1));
            if (!risposta)
                break;
            if (risposta->trimmed().isEmpty())
                return predefinita;
            bool ok = false;
            const int n = risposta->trimmed().toInt(&ok);
            if (ok && n >= 1 && n <= risposte.size())
                return n - 1;
        }
        return int(risposte.size()) - 1;
    }
    if (RispostaScelta.isEmpty() || indice < 0)
        return TInterazioneConsole::Scelta(parent, TestoTerminale(testo), risposte, predefinita, icona);
    std::fprintf(stderr, "%s %s (%s)\n", TestoTerminale(testo).toLocal8Bit().constData(),
                 TestoTerminale(RispostaScelta).toLocal8Bit().constData(), OpzioneScelta.toLocal8Bit().constData());
    std::fflush(stderr);
    // A preset answer is matched by exact text. Its index is returned after echoing it together
    // with the option that set it.
    return int(indice);
}

bool TInterazioneRiga::Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righeRiepilogo,
                                 bool domanda)
{
    QStringList righe;
    for (const QString &riga : righeRiepilogo)
        righe << TestoTerminale(riga);
    // At a terminal without --si, the summary is shown without its question, which chiediSiNo then
    // asks.
    if (domanda && !m_confermaSi && IngressoDaTerminale()) {
        TInterazioneConsole::Riepilogo(parent, TestoTerminale(titolo), righe, false);
        return chiediSiNo(QStringLiteral("Continuare?"));
    }
    // With no question, or without --si and without a terminal, the base class shows the summary
    // and decides.
    if (!domanda || !m_confermaSi)
        return TInterazioneConsole::Riepilogo(parent, TestoTerminale(titolo), righe, domanda);
    TInterazioneConsole::Riepilogo(parent, TestoTerminale(titolo), righe, false);
    std::fprintf(stderr, "Si (--si)\n");
    std::fflush(stderr);
    return true;
}

} // namespace cli
