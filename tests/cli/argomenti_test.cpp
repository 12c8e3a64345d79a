// The command lines of every command read against the commands' table: options in any order,
// "--name=value", the bare words anywhere and after "--", the options of several values and
// their named parts, and every usage error in Italian; the dates of the filter with two-digit
// years.
#include "cli/comandi.h"
#include "cli/comune.h"

#include <QMap>
#include <gtest/gtest.h>

using cli::TArgomenti;
using cli::TErroreUso;

namespace {

// What one command line was read into. opzioni and posizionali stay empty when reading throws, and
// errore then holds the usage message.
struct Letti {
    QMap<QString, QString> opzioni;
    QStringList posizionali;
    QString errore;  // the usage error, if any
};

// Looks the command up and reads the arguments with its syntax. Every command name the tables use
// must be in the commands' table. Only the options listed below are collected, so any other option
// read would not show in opzioni. A flag without a value appears with an empty value, as the
// expected {"si", ""} entries show.
Letti leggi(const char *comando, const QStringList &argomenti)
{
    const cli::TComando *c = cli::Comando(QLatin1String(comando));
    EXPECT_NE(c, nullptr) << comando;
    Letti l;
    try {
        // Options of several values appear under their named parts: the cases expect --ordine
        // LINEA DATA NUMERO as linea, data and numero, and --set as cartella and timbro.
        const TArgomenti a = TArgomenti::Leggi(argomenti, c->sintassi);
        for (const char *nome : {"utente", "archivio", "fornitore", "si", "linea", "data", "numero", "nome",
                                 "cartella", "timbro", "testate", "dal", "al", "status", "magazzino", "nuova-chiave"})
            if (a.Ha(QLatin1String(nome)))
                l.opzioni.insert(QLatin1String(nome), a.Valore(QLatin1String(nome)));
        l.posizionali = a.Posizionali();
    } catch (const TErroreUso &e) {
        l.errore = e.messaggio;
    }
    return l;
}

TEST(Argomenti, EveryCommandReadsItsLineInAnyOrder)
{
    using O = QMap<QString, QString>;
    // Each case pairs a command line with the exact options and bare words it must give; the map
    // comparison fails on any extra option too.
    const struct Caso {
        const char *comando;
        QStringList argomenti;
        O opzioni;
        QStringList posizionali;
    } casi[] = {
        {"carica-merce", {"--utente", "1", "carico.csv", "--fornitore", "X"}, O{{"utente", "1"}, {"fornitore", "X"}}, {"carico.csv"}},
        {"carica-merce", {"--fornitore=X", "--si", "carico.csv", "--utente=1"}, O{{"utente", "1"}, {"fornitore", "X"}, {"si", ""}}, {"carico.csv"}},
        {"esporta-articoli", {"x.csv", "--ordine", "OF", "05/10/2026", "7", "--utente", "1"},
         O{{"utente", "1"}, {"linea", "OF"}, {"data", "05/10/2026"}, {"numero", "7"}}, {"x.csv"}},
        {"esporta-articoli", {"--linea=OF", "--data", "05/10/2026", "x.csv", "--numero", "7", "--nome=a=b"},
         O{{"linea", "OF"}, {"data", "05/10/2026"}, {"numero", "7"}, {"nome", "a=b"}}, {"x.csv"}},
        {"esporta-articoli", {"--magazzino", "--", "--strano.csv"}, O{{"magazzino", ""}}, {"--strano.csv"}},
        {"importa", {"--si", "--set", "cartella", "2026_12_01_08_00_00", "--utente", "1"},
         O{{"si", ""}, {"cartella", "cartella"}, {"timbro", "2026_12_01_08_00_00"}, {"utente", "1"}}, {}},
        {"importa", {"--timbro=T", "--cartella", "C", "--testate", "-"}, O{{"cartella", "C"}, {"timbro", "T"}, {"testate", "-"}}, {}},
        {"invia-speed", {"--dal=01/12/26", "--si", "--linea", "L", "--status", "-1", "--archivio", "/a b/ditta.fdb"},
         O{{"dal", "01/12/26"}, {"si", ""}, {"linea", "L"}, {"status", "-1"}, {"archivio", "/a b/ditta.fdb"}}, {}},
        {"invia-dhl", {"--al", "31/12/2026", "--utente", "2"}, O{{"al", "31/12/2026"}, {"utente", "2"}}, {}},
        {"esporta-speed", {"--status=0"}, O{{"status", "0"}}, {}},
        {"elenca-carichi", {"--utente", "1"}, O{{"utente", "1"}}, {}},
        {"proponi-set", {"--archivio=x.fdb", "--utente", "1"}, O{{"archivio", "x.fdb"}, {"utente", "1"}}, {}},
        {"parametri", {"SPEDIZ_FTP_USER", "--utente", "1", "-5"}, O{{"utente", "1"}}, {"SPEDIZ_FTP_USER", "-5"}},
        {"parametri", {"--utente", "1", "NOME", "--", "--valore"}, O{{"utente", "1"}}, {"NOME", "--valore"}},
        {"parametri", {"--nuova-chiave", "--utente", "1"}, O{{"nuova-chiave", ""}, {"utente", "1"}}, {}},
    };
    for (const Caso &c : casi) {
        // Labels each failure with the command and its arguments.
        SCOPED_TRACE((QLatin1String(c.comando) + u' ' + c.argomenti.join(u' ')).toStdString());
        const Letti l = leggi(c.comando, c.argomenti);
        // Compared as std::string, so an unexpected usage error prints its text.
        EXPECT_EQ(l.errore.toStdString(), "");
        EXPECT_EQ(l.opzioni, c.opzioni);
        EXPECT_EQ(l.posizionali, c.posizionali);
    }
}

// Each expected message is only the start of the error, so the error may go on with more detail;
// the first --ordine case spells out the full hint.
TEST(Argomenti, UsageErrorsNameWhatIsWrong)
{
    const struct Caso {
        const char *comando;
        QStringList argomenti;
        const char *errore;
    } casi[] = {
        {"carica-merce", {"--fornitore", "X", "--utente", "1"}, "indicare il file di carico (FILE)"},
        {"carica-merce", {"a.csv", "b.csv"}, "argomento inatteso: b.csv"},
        {"esporta-articoli", {"--ordine", "OF", "05/10/2026", "--utente", "1", "x"},
         "--ordine vuole LINEA GG/MM/AAAA NUMERO (oppure --linea LINEA --data GG/MM/AAAA --numero NUMERO)"},
        {"esporta-articoli", {"--ordine=OF", "x"}, "--ordine vuole LINEA GG/MM/AAAA NUMERO"},
        {"esporta-articoli", {"--ordine", "OF", "05/10/2026", "7", "--linea", "X", "x"}, "opzione ripetuta: --linea"},
        {"esporta-articoli", {"--magazzino"}, "manca FILE"},
        {"esporta-articoli", {"--nome", "--si", "x"}, "manca il valore di --nome"},
        {"esporta-articoli", {"x", "--nome"}, "manca il valore di --nome"},
        {"importa", {"--set", "C"}, "--set vuole CARTELLA TIMBRO (oppure --cartella CARTELLA --timbro TIMBRO)"},
        {"importa", {"--si=1"}, "--si non prende valori"},
        {"importa", {"--si", "--si"}, "opzione ripetuta: --si"},
        {"importa", {"--utente", "1", "--utente=2"}, "opzione ripetuta: --utente"},
        {"importa", {"--boh"}, "opzione sconosciuta: --boh"},
        {"importa", {"parola"}, "argomento inatteso: parola"},
        {"invia-speed", {"--vettore", "2"}, "opzione sconosciuta: --vettore"},
        {"invia-speed", {"--dal"}, "manca il valore di --dal"},
        {"elenca-carichi", {"--si"}, "opzione sconosciuta: --si"},
        {"parametri", {"A", "B", "C"}, "argomento inatteso: C"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE((QLatin1String(c.comando) + u' ' + c.argomenti.join(u' ')).toStdString());
        // leggi runs a second time only to print the message when the start does not match.
        EXPECT_TRUE(leggi(c.comando, c.argomenti).errore.startsWith(QString::fromUtf8(c.errore)))
            << leggi(c.comando, c.argomenti).errore.toStdString();
    }
}

// The period of the desk's filter: two-digit years as the date fields read them; a date or a
// period the desk refuses is a usage error naming what was typed.
TEST(Argomenti, FilterDatesTakeTwoDigitYearsAsTheDateFields)
{
    // invia-speed's syntax is used because it declares --dal, --al and --status.
    const cli::TSintassi &sintassi = cli::Comando(QStringLiteral("invia-speed"))->sintassi;
    // LeggiFiltroRiga turns the options read into a TFiltroRiga and raises TErroreUso on a bad
    // date, period or status.
    auto filtro = [&](const QStringList &argomenti) { return cli::LeggiFiltroRiga(TArgomenti::Leggi(argomenti, sintassi)); };
    const cli::TFiltroRiga f = filtro({"--dal", "01/12/26", "--al=31/12/2026"});
    EXPECT_EQ(f.dal, QDate(2026, 12, 1));
    EXPECT_EQ(f.al, QDate(2026, 12, 31));
    // Two-digit years split at 50: 49 reads as 2049 and 50 as 1950. One-digit day and month are
    // accepted.
    EXPECT_EQ(filtro({"--dal", "1/1/49"}).dal, QDate(2049, 1, 1));
    EXPECT_EQ(filtro({"--dal", "01/01/50"}).dal, QDate(1950, 1, 1));
    // Each case must raise, and here the whole message is compared, not just its start.
    for (const auto &[argomenti, errore] : std::initializer_list<std::pair<QStringList, const char *>>{
             {{"--dal", "31/02/26"}, "Data inizio non valida: 31/02/26"},
             {{"--al", "domani"}, "Data fine non valida: domani"},
             {{"--dal", "02/12/26", "--al", "01/12/26"}, "Periodo non valido"},
             {{"--status", "7"}, "status non valido: 7 (da 0 a 6)"}}) {
        try {
            filtro(argomenti);
            // Reached only when the filter accepted an input it should have refused.
            ADD_FAILURE() << errore;
        } catch (const TErroreUso &e) {
            EXPECT_EQ(e.messaggio, QString::fromUtf8(errore));
        }
    }
}

} // namespace
