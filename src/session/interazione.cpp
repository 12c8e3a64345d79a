/*
 * Implements the terminal fallback for every user interaction and chooses which interaction object
 * answers at any moment. The state is two file-local pointers: the default object, installed by
 * the window layer, and the current one, set per scope. InterazioneUtente prefers the current
 * object, then the default, then a static console. TInterazioneTemporanea saves the current
 * pointer when built and puts it back when destroyed, so nested scopes must end in reverse order.
 */
#include "session/interazione.h"

#include <cstdio>

namespace {

// Neither pointer is owned; null means InterazioneUtente falls through to the next choice.
TInterazioneUtente *predefinita = nullptr;
TInterazioneUtente *corrente = nullptr;

void scrivi(const char *tipo, const QString &testo)
{
    // The text is converted to the local 8-bit encoding so accented Italian shows on the terminal,
    // and flushed at once so each line is out before any later output.
    std::fprintf(stderr, "%s%s\n", tipo, testo.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void TInterazioneConsole::Avviso(QWidget *, const QString &testo)
{
    // A warning that starts with the word already is not given it twice.
    scrivi(testo.startsWith(QLatin1String("Attenzione")) ? "" : "Attenzione: ", testo);
}
void TInterazioneConsole::Errore(QWidget *, const QString &testo) { scrivi("Errore: ", testo); }
void TInterazioneConsole::Informazione(QWidget *, const QString &testo) { scrivi("", testo); }
void TInterazioneConsole::Messaggio(QWidget *, const QString &testo) { scrivi("", testo); }

bool TInterazioneConsole::Conferma(QWidget *, const QString &testo, TIconaDomanda)
{
    scrivi("Domanda senza risposta (No): ", testo);
    return false;
}

int TInterazioneConsole::Scelta(QWidget *, const QString &testo, const QStringList &risposte, int,
                                TIconaDomanda)
{
    // The answer taken is the last of risposte, the one the interface also gives to Escape; with
    // an empty list value() gives an empty string and the return is -1.
    const QByteArray tipo = QStringLiteral("Domanda senza risposta (%1): ")
                                .arg(risposte.value(risposte.size() - 1))
                                .toLocal8Bit();
    scrivi(tipo.constData(), testo);
    return int(risposte.size()) - 1;
}

TRispostaDueValori TInterazioneConsole::ChiediDueValori(QWidget *, const QString &titolo, const QStringList &,
                                                        const QString &valore1, const QString &valore2)
{
    scrivi("Richiesta annullata: ", titolo);
    // The initial values come back unchanged with accettato false.
    return {false, valore1, valore2};
}

bool TInterazioneConsole::ConfermaPassword(QWidget *, const QString &avviso, std::function<QString()>)
{
    scrivi("Conferma con password non possibile senza finestre: ", avviso);
    return false;
}

bool TInterazioneConsole::Riepilogo(QWidget *, const QString &titolo, const QStringList &righe, bool domanda)
{
    scrivi("", titolo);
    for (const QString &r : righe)
        scrivi("  ", r);
    if (domanda)
        scrivi("Domanda senza risposta (No)", QString());
    return false;
}

std::optional<QString> TInterazioneConsole::SelezionaDirectory(QWidget *, const QString &, const QString &)
{
    return std::nullopt;
}

std::optional<QString> TInterazioneConsole::ApriFile(QWidget *, const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

std::optional<QString> TInterazioneConsole::SalvaFile(QWidget *, const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

TInterazioneUtente &InterazioneUtente()
{
    // Built on first use, so an object exists even before any other is installed.
    static TInterazioneConsole console;
    if (corrente)
        return *corrente;
    return predefinita ? *predefinita : console;
}

void ImpostaInterazionePredefinita(TInterazioneUtente *interazione)
{
    predefinita = interazione;
}

void ImpostaInterazioneUtente(TInterazioneUtente *interazione)
{
    corrente = interazione;
}

TInterazioneTemporanea::TInterazioneTemporanea(TInterazioneUtente &interazione)
    : precedente_(corrente)
{
    corrente = &interazione;
}

TInterazioneTemporanea::~TInterazioneTemporanea()
{
    corrente = precedente_;
}
