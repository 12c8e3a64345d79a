#include "cli/console.h"
#include "base/interruzione.h"
#include "base/memoria.h"
#include "base/piattaforma.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace cli {

TAvanzamentoConsole::TAvanzamentoConsole()
    : m_attivo(piattaforma::Terminale(piattaforma::TFlusso::Errore))
{
}

TAvanzamentoConsole::~TAvanzamentoConsole()
{
    Nascondi();
}

void TAvanzamentoConsole::mostra(const QString &riga)
{
    if (!m_attivo)
        return;
    // Blanks over what is left of a longer earlier line.
    const QString testo = riga.leftJustified(m_lunghezza);
    std::fprintf(stderr, "\r%s", testo.toLocal8Bit().constData());
    std::fflush(stderr);
    m_lunghezza = riga.size();
}

void TAvanzamentoConsole::SetMessaggio(const QString &testo)
{
    interruzione::Verifica();
    m_messaggio = testo;
    mostra(testo);
}

void TAvanzamentoConsole::MostraAvanzamento(bool visibile)
{
    if (visibile)
        SetAvanzamento(0);
}

void TAvanzamentoConsole::SetAvanzamento(int percento)
{
    interruzione::Verifica();
    mostra(QStringLiteral("%1 %2%").arg(m_messaggio).arg(percento));
}

void TAvanzamentoConsole::Mostra()
{
    if (m_lunghezza == 0 && !m_messaggio.isEmpty())
        mostra(m_messaggio);
}

void TAvanzamentoConsole::Nascondi()
{
    if (m_attivo && m_lunghezza > 0) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
    m_lunghezza = 0;
}

QString TestoTerminale(const QString &testo)
{
    QString righe = testo;
    righe.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    righe.replace(u'\r', u'\n');
    for (QChar &c : righe) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7f && u <= 0x9f))
            c = u'?';
    }
    return righe;
}

void StampaErrore(const QString &messaggio)
{
    std::fprintf(stderr, "%s\n", TestoTerminale(messaggio).toLocal8Bit().constData());
    std::fflush(stderr);
}

void StampaRiga(const QString &riga)
{
    std::fprintf(stdout, "%s\n", TestoTerminale(riga).toLocal8Bit().constData());
    std::fflush(stdout);
}

namespace {

// Turns the terminal's echo off for its lifetime.
class TSenzaEco {
public:
    TSenzaEco() = default;
    TSenzaEco(const TSenzaEco &) = delete;
    TSenzaEco &operator=(const TSenzaEco &) = delete;

private:
    piattaforma::TEcoSpento m_eco;
};

} // namespace

bool IngressoDaTerminale()
{
    return piattaforma::Terminale(piattaforma::TFlusso::Ingresso);
}

namespace {

// One line of standard input, without its line break; false at the end of the input with nothing
// read; EInterruzione when a stop is asked while it waits (Ctrl+C at a prompt). Read a byte at a time straight from the descriptor, so that no stream keeps a copy in its
// buffer; a line longer than the buffer moves to a larger one and the old one is wiped.
bool leggiRiga(std::string &riga)
{
    riga.reserve(256);
    bool qualcosa = false;
    for (;;) {
        char c;
        const int n = piattaforma::LeggiByte(c, [] () noexcept { return interruzione::DaOnorare(); });
        if (n == piattaforma::LeggiByteFermato) {
            std::fputs("\n", stderr);  // the message of the stop goes below the prompt
            interruzione::Verifica();
        }
        if (n <= 0)
            return qualcosa;
        qualcosa = true;
        if (c == '\n')
            return true;
        if (riga.size() == riga.capacity()) {
            std::string piuGrande;
            piuGrande.reserve(2 * riga.capacity());
            piuGrande.append(riga);
            memoria::Cancella(riga);
            riga.swap(piuGrande);
        }
        riga.push_back(c);
    }
}

} // namespace

std::optional<QString> LeggiPassword(const QString &richiesta)
{
    std::string riga;
    const memoria::TCancellaAllaFine cancellaRiga(riga);
    bool letta;
    if (IngressoDaTerminale()) {
        {
            // The echo goes off before the prompt: what is typed once it shows is never echoed
            // nor flushed away by the switch.
            TSenzaEco senzaEco;
            std::cerr << richiesta.toLocal8Bit().constData() << std::flush;
            letta = leggiRiga(riga);
        }
        std::cerr << std::endl;
    } else {
        letta = leggiRiga(riga);
    }
    if (!letta)
        return std::nullopt;
    if (!riga.empty() && riga.back() == '\r')
        riga.pop_back();
    return QString::fromStdString(riga);
}

std::optional<QString> LeggiRisposta(const QString &domanda)
{
    std::cerr << domanda.toLocal8Bit().constData() << std::flush;
    std::string riga;
    if (!leggiRiga(riga))
        return std::nullopt;
    if (!riga.empty() && riga.back() == '\r')
        riga.pop_back();
    return QString::fromLocal8Bit(riga.data(), qsizetype(riga.size()));
}

} // namespace cli
