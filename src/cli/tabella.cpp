// The table of the commands of `spediz`: each with its function, its help and its syntax.
#include "cli/comandi.h"
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "cli/parametri.h"

namespace cli {

namespace {

// Returns the options from OpzioniFiltro() followed by the given ones, so each row built with it
// accepts the filter options plus its own; the export and send rows for speed and DHL use it.
QList<TOpzione> conFiltro(QList<TOpzione> opzioni)
{
    return OpzioniFiltro() + opzioni;
}

// One row per command: its function, its help and its syntax.
const QList<TComando> kComandi = {
    {"esporta-speed", EsportaSpeed, &UsoEsportaSpeed, {conFiltro({}), {}, {}}},
    {"invia-speed", InviaSpeed, &UsoInviaSpeed, {conFiltro({{"si", false}, {"elenco", false}}), {}, {}}},
    {"invia-dhl", InviaDHL, &UsoInviaDHL, {conFiltro({{"si", false}, {"elenco", false}}), {}, {}}},
    {"elenca-carichi", ElencaCarichi, &UsoElencaCarichi, {}},
    {"esporta-articoli", EsportaArticoli, &UsoEsportaArticoli,
     {{{"magazzino", false}, {"tipo-prezzo"}, {"nome"}, {"si", false}, {"linea"}, {"data"}, {"numero"}},
      {{"ordine", {QStringLiteral("linea"), QStringLiteral("data"), QStringLiteral("numero")}, "LINEA GG/MM/AAAA NUMERO"}},
      {{"FILE", "manca FILE"}}}},
    {"carica-merce", CaricaMerce, &UsoCaricaMerce,
     {{{"fornitore"}, {"si", false}, {"anche-se-caricato", false}, {"solo-storico", false}},
      {},
      {{"FILE", "indicare il file di carico (FILE)"}}}},
    {"importa", Importa, &UsoImporta,
     {{{"testate"}, {"righe"}, {"dati-spediz"}, {"clienti"}, {"anamag"}, {"cartella"}, {"timbro"}, {"si", false},
       {"accetta-variazioni", false}, {"timbri-diversi", false}},
      {{"set", {QStringLiteral("cartella"), QStringLiteral("timbro")}, "CARTELLA TIMBRO"}},
      {}}},
    {"elenca-set", ElencaSet, &UsoElencaSet, {}},
    {"proponi-set", ProponiSet, &UsoProponiSet, {}},
    {"registro", Registro, &UsoRegistro, {{{"dal"}, {"al"}, {"ddt"}, {"tipo"}, {"esito"}}, {}, {}}},
    {"diagnosi", Diagnosi, &UsoDiagnosi, {}},
    {"parametri", Parametri, &UsoParametri, {{{"nuova-chiave", false}, {"si", false}, {"accetta-chiave"}, {"accetta-certificato"}}, {}, {{"NOME", nullptr}, {"VALORE", nullptr}}}},
};

} // namespace

// Gives the whole table by reference, in declaration order; the table lives for the whole program,
// so the reference never dangles.
const QList<TComando> &Comandi()
{
    return kComandi;
}

// A linear scan comparing the given name exactly and case-sensitively with each row's name; the
// first match wins, so a name declared twice would only ever find its earlier row.
const TComando *Comando(const QString &nome)
{
    for (const TComando &c : kComandi)
        if (nome == QLatin1String(c.nome))
            return &c;
    return nullptr;
}

} // namespace cli
