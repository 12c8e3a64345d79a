// spediz: the module's engines on the command line, for unattended runs.
//   spediz COMMAND [options]      spediz --help
#include "cli/comandi.h"
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "cli/parametri.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

struct TComando {
    const char *nome;
    int (*esegui)(const QStringList &argomenti);
    const char *const *uso;
};

// One row per command.
const TComando kComandi[] = {
    {"esporta-speed", cli::EsportaSpeed, &cli::UsoEsportaSpeed},
    {"invia-speed", cli::InviaSpeed, &cli::UsoInviaSpeed},
    {"elenca-carichi", cli::ElencaCarichi, &cli::UsoElencaCarichi},
    {"parametri", cli::Parametri, &cli::UsoParametri},
};

void stampaUso(FILE *uscita)
{
    std::fputs("uso: spediz COMANDO [opzioni]\n\n", uscita);
    for (const TComando &c : kComandi) {
        std::fputs(*c.uso, uscita);
        std::fputs("\n", uscita);
    }
    std::fputs("Opzioni comuni:\n", uscita);
    std::fputs(cli::UsoOpzioniComuni().toLocal8Bit().constData(), uscita);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList argomenti = QCoreApplication::arguments().mid(1);
    if (argomenti.isEmpty()) {
        stampaUso(stderr);
        return cli::EsitoUso;
    }
    const QString nome = argomenti.takeFirst();
    if (nome == QStringLiteral("--help") || nome == QStringLiteral("-h") || nome == QStringLiteral("help")) {
        stampaUso(stdout);
        return cli::EsitoOk;
    }
    for (const TComando &c : kComandi)
        if (nome == QLatin1String(c.nome))
            return c.esegui(argomenti);
    cli::StampaErrore(QStringLiteral("spediz: comando sconosciuto: %1").arg(nome));
    stampaUso(stderr);
    return cli::EsitoUso;
}
