// spediz: the module's engines on the command line, for unattended runs.
//   spediz COMMAND [options]      spediz COMMAND --help      spediz --help
#include "cli/comandi.h"
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "cli/parametri.h"
#include "base/errore.h"
#include "base/interruzione.h"
#include "base/piattaforma.h"
#include "base/traccia.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {

void stampaUso(FILE *uscita)
{
    std::fputs("uso: spediz COMANDO [opzioni]\n\n", uscita);
    for (const cli::TComando &c : cli::Comandi()) {
        std::fputs(*c.uso, uscita);
        std::fputs("\n", uscita);
    }
    std::fputs("Opzioni comuni:\n", uscita);
    std::fputs(cli::UsoOpzioniComuni().toLocal8Bit().constData(), uscita);
    std::fputs("\n", uscita);
    std::fputs(cli::UsoEsiti().toLocal8Bit().constData(), uscita);
}

bool chiedeAiuto(const QStringList &argomenti)
{
    for (const QString &a : argomenti) {
        if (a == QStringLiteral("--"))
            return false;
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h"))
            return true;
    }
    return false;
}

int stampaAiuto(const cli::TComando &comando)
{
    std::fputs(*comando.uso, stdout);
    std::fputs("\nOpzioni comuni:\n", stdout);
    std::fputs(cli::UsoOpzioniComuni().toLocal8Bit().constData(), stdout);
    std::fputs("\n", stdout);
    std::fputs(cli::UsoEsiti().toLocal8Bit().constData(), stdout);
    return cli::EsitoOk;
}

// Edit distance between two names (insertions, deletions, substitutions).
qsizetype distanza(const QString &a, const QString &b)
{
    QList<qsizetype> riga(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        riga[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonale = riga[0];
        riga[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype sopra = riga[j];
            riga[j] = std::min({riga[j] + 1, riga[j - 1] + 1, diagonale + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonale = sopra;
        }
    }
    return riga[b.size()];
}

// One line for a command that does not exist: the nearest command and where the help is.
int comandoSconosciuto(const QString &nome)
{
    const cli::TComando *vicino = nullptr;
    qsizetype migliore = 0;
    for (const cli::TComando &c : cli::Comandi()) {
        const QString candidato = QLatin1String(c.nome);
        // A command that begins with what was typed (or is contained in it) is the nearest.
        qsizetype d = distanza(nome.toLower(), candidato);
        if (!nome.isEmpty() && (candidato.startsWith(nome.toLower()) || nome.toLower().contains(candidato)))
            d = 0;
        if (!vicino || d < migliore) {
            vicino = &c;
            migliore = d;
        }
    }
    cli::StampaErrore(QStringLiteral("spediz: comando sconosciuto: %1 (forse %2?); i comandi con spediz --help")
                          .arg(nome, QLatin1String(vicino->nome)));
    return cli::EsitoUso;
}

// Runs a command; an error that reaches this point is printed once, here, for every command.
int esegui(const cli::TComando &comando, const QStringList &argomenti)
{
    if (chiedeAiuto(argomenti))
        return stampaAiuto(comando);
    try {
        const cli::TArgomenti letti = cli::TArgomenti::Leggi(argomenti, comando.sintassi);
        if (letti.Ha(QStringLiteral("traccia")))
            traccia::Attiva();
        return comando.esegui(letti);
    } catch (const cli::TErroreUso &e) {
        cli::StampaErrore(QStringLiteral("spediz %1: %2").arg(QLatin1String(comando.nome), e.messaggio));
        return cli::EsitoUso;
    } catch (const EErrore &e) {
        cli::StampaErrore(e.Messaggio());
        return cli::EsitoErrore;
    } catch (const EInterruzione &) {
        // Reached after the command's transactions rolled back and its connections closed.
        cli::StampaErrore(EInterruzione::Messaggio());
        return cli::EsitoInterrotto;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Commands read and open the FTP and mail passwords: no core file and no reading of this
    // process's memory by others, from the first instruction on.
    piattaforma::ProteggiMemoria();
    cli::IntercettaInterruzioni(); // before any thread is started
    QCoreApplication app(argc, argv);
    QStringList argomenti = QCoreApplication::arguments().mid(1);
    if (argomenti.isEmpty()) {
        stampaUso(stderr);
        return cli::EsitoUso;
    }
    const QString nome = argomenti.takeFirst();
    if (nome == QStringLiteral("--help") || nome == QStringLiteral("-h") || nome == QStringLiteral("help")) {
        // "spediz help COMANDO" is "spediz COMANDO --help".
        if (nome == QStringLiteral("help") && !argomenti.isEmpty()) {
            if (const cli::TComando *c = cli::Comando(argomenti.first()))
                return stampaAiuto(*c);
            return comandoSconosciuto(argomenti.first());
        }
        stampaUso(stdout);
        return cli::EsitoOk;
    }
    if (const cli::TComando *c = cli::Comando(nome))
        return esegui(*c, argomenti);
    return comandoSconosciuto(nome);
}
