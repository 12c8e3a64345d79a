/*
 * Turns the filter options into a TFiltroRiga. LeggiFiltroRiga reads --status, then passes --dal
 * and --al to LeggiPeriodo, which reads each one through LeggiData. Every refusal is a TErroreUso
 * with its message.
 */
#include "cli/date.h"
#include "db/valuetext.h"

namespace cli {

QList<TOpzione> OpzioniFiltro()
{
    // These are the four option names that LeggiFiltroRiga and LeggiPeriodo read.
    return {{"dal"}, {"al"}, {"linea"}, {"status"}};
}

QDate LeggiData(const QString &testo, const QString &messaggio)
{
    QString completo = testo.trimmed();
    const QStringList parti = completo.split(u'/');
    // Only a third part of exactly two digits is widened: "3/4/49" becomes "3/4/2049" and "3/4/50"
    // becomes "3/4/1950". Any other shape passes unchanged.
    if (parti.size() == 3 && parti[2].size() == 2 && parti[2].at(0).isDigit() && parti[2].at(1).isDigit()) {
        const int anno = parti[2].toInt();
        completo = parti[0] + u'/' + parti[1] + u'/' + QString::number(anno >= 50 ? 1900 + anno : 2000 + anno);
    }
    const auto letta = valuetext::LeggiDataOra(completo.toLatin1());
    // Refused when the text does not parse, when it has no valid date, or when it also carries a
    // valid time.
    if (!letta || !letta->data.isValid() || letta->ora.isValid())
        throw TErroreUso{QStringLiteral("%1: %2").arg(messaggio, testo)};
    return letta->data;
}

void LeggiPeriodo(const TArgomenti &argomenti, QDate &dal, QDate &al)
{
    if (argomenti.Ha(QStringLiteral("dal")))
        dal = LeggiData(argomenti.Valore(QStringLiteral("dal")), QStringLiteral("Data inizio non valida"));
    if (argomenti.Ha(QStringLiteral("al")))
        al = LeggiData(argomenti.Valore(QStringLiteral("al")), QStringLiteral("Data fine non valida"));
    // Checked only when both bounds are set, so equal dates make a one-day period.
    if (dal.isValid() && al.isValid() && al < dal)
        throw TErroreUso{QStringLiteral("Periodo non valido")};
}

TFiltroRiga LeggiFiltroRiga(const TArgomenti &argomenti)
{
    TFiltroRiga filtro;
    if (argomenti.Ha(QStringLiteral("status"))) {
        bool ok = false;
        const std::optional<TSceltaStatus> scelta =
            sessioneddt::SceltaStatus(argomenti.Valore(QStringLiteral("status")).toInt(&ok));
        if (!ok || !scelta)
            throw TErroreUso{QStringLiteral("status non valido: %1 (da 0 a 6)").arg(argomenti.Valore(QStringLiteral("status")))};
        filtro.status = *scelta;
    }
    LeggiPeriodo(argomenti, filtro.dal, filtro.al);
    filtro.linea = argomenti.Valore(QStringLiteral("linea"));
    return filtro;
}

} // namespace cli
