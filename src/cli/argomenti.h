#pragma once
// The command line of one `spediz` command, read against the command's syntax: its options
// (flags and options with a value, "--name value" or "--name=value"), the options of several
// values kept for scripts written against them ("--set CARTELLA TIMBRO" stands for
// "--cartella CARTELLA --timbro TIMBRO"), and its bare words (positionals), anywhere on the line;
// after "--" every word is a bare word. The syntaxes of all commands are one table (tabella.cpp).
#include <QList>
#include <QString>
#include <QStringList>

namespace cli {

struct TOpzione {
    const char *nome;       // without the leading "--"
    bool valore = true;     // false for a flag
};

// An option of several values that stands for as many options of one value each.
struct TOpzioneMultipla {
    const char *nome;
    QStringList parti;      // the options it stands for, in the order of its values
    const char *valori;     // its values as the help names them ("LINEA GG/MM/AAAA NUMERO")
};

struct TPosizionale {
    const char *nome;        // as the help names it
    const char *mancante;    // the message when it is missing; nullptr for an optional one
};

struct TSintassi {
    QList<TOpzione> opzioni;
    QList<TOpzioneMultipla> multiple;
    QList<TPosizionale> posizionali;
};

// The options every command takes.
QList<TOpzione> OpzioniComuni();

// A syntax error of the command line (exit status EsitoUso).
struct TErroreUso {
    QString messaggio;
};

class TArgomenti {
public:
    // Raises TErroreUso, in Italian, for an unknown option, a missing or repeated value, a value
    // given to a flag, a bare word too many or a required one missing.
    static TArgomenti Leggi(const QStringList &argomenti, const TSintassi &sintassi);

    bool Ha(const QString &nome) const { return m_nomi.contains(nome); }
    QString Valore(const QString &nome) const;
    // The bare words, in the order given.
    const QStringList &Posizionali() const { return m_posizionali; }
    QString Posizionale(qsizetype i) const { return m_posizionali.value(i); }

private:
    QStringList m_nomi;
    QStringList m_valori;
    QStringList m_posizionali;
};

} // namespace cli
