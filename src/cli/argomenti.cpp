/*
 * Reads a command line in two passes. Leggi first rewrites the words itself: it expands each
 * option of several values into its parts, joins every value to its option with "=", and moves the
 * bare words after a "--". It then hands that line to QCommandLineParser, with the syntax's
 * options plus the common ones. From the parser's result it keeps names and values in two parallel
 * lists, and it checks for repeats and for the count of positional words; Valore looks a name up
 * in those lists. Every misuse ends in TErroreUso with an Italian message.
 */
#include "cli/argomenti.h"

#include <QCommandLineParser>
#include <algorithm>

namespace cli {

QList<TOpzione> OpzioniComuni()
{
    return {{"archivio"}, {"utente"}, {"traccia", false}};
}

namespace {

// Pairs each part with the matching space-separated word of valori: parts {da, a} with valori
// "<inizio> <fine>" give "--da <inizio> --a <fine>". A part with no word gets an empty value.
QString elencoParti(const TOpzioneMultipla &m)
{
    QStringList parti;
    const QStringList valori = QString::fromLatin1(m.valori).split(u' ');
    for (qsizetype i = 0; i < m.parti.size(); ++i)
        parti << QStringLiteral("--%1 %2").arg(m.parti[i], valori.value(i));
    return parti.join(u' ');
}

} // namespace

TArgomenti TArgomenti::Leggi(const QStringList &argomenti, const TSintassi &sintassi)
{
    QList<TOpzione> opzioni = sintassi.opzioni;
    opzioni << OpzioniComuni();
    auto cerca = [&](const QString &nome) -> const TOpzione * {
        for (const TOpzione &o : opzioni)
            if (nome == QLatin1String(o.nome))
                return &o;
        return nullptr;
    };

    // The words are sorted into options, each with its value joined by "=", and bare words;
    // the options of several values become their parts. A value is never taken from a word
    // that is itself an option: "--numero --utente 1" misses the number.
    QStringList riga{QStringLiteral("spediz")};
    QStringList parole;
    bool soloParole = false;
    for (qsizetype i = 0; i < argomenti.size(); ++i) {
        const QString &a = argomenti[i];
        if (soloParole || !a.startsWith(QStringLiteral("--")) || a == QStringLiteral("--")) {
            if (!soloParole && a == QStringLiteral("--"))
                soloParole = true;
            else
                parole << a;
            continue;
        }
        QString nome = a.mid(2);
        std::optional<QString> valore;
        if (const qsizetype uguale = nome.indexOf(u'='); uguale >= 0) {
            valore = nome.mid(uguale + 1);
            nome.truncate(uguale);
        }
        const auto multipla = std::find_if(sintassi.multiple.cbegin(), sintassi.multiple.cend(),
                                           [&](const TOpzioneMultipla &m) { return nome == QLatin1String(m.nome); });
        if (multipla != sintassi.multiple.cend()) {
            const qsizetype n = multipla->parti.size();
            // Needs exactly n following words, none starting with "--", and no "=" value: with n =
            // 2, "--periodo 1 --utente" fails on its second word.
            bool completa = !valore && i + n < argomenti.size();
            for (qsizetype k = 1; completa && k <= n; ++k)
                completa = !argomenti[i + k].startsWith(QStringLiteral("--"));
            if (!completa)
                throw TErroreUso{QStringLiteral("--%1 vuole %2 (oppure %3)")
                                     .arg(nome, QLatin1String(multipla->valori), elencoParti(*multipla))};
            for (qsizetype k = 0; k < n; ++k)
                riga << QStringLiteral("--%1=%2").arg(multipla->parti[k], argomenti[i + 1 + k]);
            // Skips the n words just used, so the loop's increment lands on the word after them.
            i += n;
            continue;
        }
        const TOpzione *opzione = cerca(nome);
        if (!opzione)
            throw TErroreUso{QStringLiteral("opzione sconosciuta: --%1").arg(nome)};
        if (!opzione->valore) {
            if (valore)
                throw TErroreUso{QStringLiteral("--%1 non prende valori").arg(nome)};
            riga << a;
            continue;
        }
        // A value not joined with "=" is the next word, which is then skipped.
        if (!valore) {
            if (i + 1 >= argomenti.size() || argomenti[i + 1].startsWith(QStringLiteral("--")))
                throw TErroreUso{QStringLiteral("manca il valore di --%1").arg(nome)};
            valore = argomenti[++i];
        }
        riga << QStringLiteral("--%1=%2").arg(nome, *valore);
    }
    // The bare words after every option, so that one that starts with "-" stays a word.
    riga << QStringLiteral("--") << parole;

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TOpzione &o : opzioni) {
        QCommandLineOption opzione(QString::fromLatin1(o.nome));
        if (o.valore)
            opzione.setValueName(QStringLiteral("valore"));
        parser.addOption(opzione);
    }
    if (!parser.parse(riga))
        throw TErroreUso{QStringLiteral("riga di comando non valida: %1").arg(parser.errorText())};

    TArgomenti letti;
    const QStringList nomi = parser.optionNames();
    // optionNames lists each occurrence, so a name given twice appears twice and is refused here;
    // options without a value get an empty entry, keeping the two lists aligned.
    for (const QString &nome : nomi) {
        if (nomi.count(nome) > 1)
            throw TErroreUso{QStringLiteral("opzione ripetuta: --%1").arg(nome)};
        letti.m_nomi << nome;
        letti.m_valori << (cerca(nome)->valore ? parser.value(nome) : QString());
    }
    letti.m_posizionali = parser.positionalArguments();
    // Extra positional words are refused by naming the first one. Missing ones are accepted unless
    // one of them has a mancante text, and the first such text becomes the error.
    if (letti.m_posizionali.size() > sintassi.posizionali.size())
        throw TErroreUso{QStringLiteral("argomento inatteso: %1").arg(letti.m_posizionali[sintassi.posizionali.size()])};
    for (qsizetype i = letti.m_posizionali.size(); i < sintassi.posizionali.size(); ++i)
        if (sintassi.posizionali[i].mancante)
            throw TErroreUso{QString::fromUtf8(sintassi.posizionali[i].mancante)};
    return letti;
}

QString TArgomenti::Valore(const QString &nome) const
{
    // A name not given and an option that takes no value both give a null QString.
    const qsizetype i = m_nomi.indexOf(nome);
    return i < 0 ? QString() : m_valori[i];
}

} // namespace cli
