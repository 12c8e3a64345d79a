#include "scambioddt/campisetspediz.h"

#include <cstring>

namespace valuetext {

namespace {

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

QString fourDigits(int v)
{
    return QString::number(v).rightJustified(4, u'0');
}

} // namespace

namespace {

// The length of the start of a text that holds no CR, LF or ";".
qsizetype senzaSeparatori(QByteArrayView testo)
{
    const char *p = testo.data();
    const qsizetype n = testo.size();
    qsizetype i = 0;
    while (i < n && p[i] != '\r' && p[i] != '\n' && p[i] != ';')
        ++i;
    return i;
}

// The escaped form of the text from position i on (the first separator), appended.
void aggiungiDa(QByteArray &out, QByteArrayView testo, qsizetype i)
{
    const char *p = testo.data();
    const qsizetype n = testo.size();
    for (; i < n; ++i) {
        const char ch = p[i];
        if (ch == '\r') {
            out.append("||||");
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
        } else if (ch == '\n') {
            out.append("||||");
        } else if (ch == ';') {
            out.append("^^^^");
        } else {
            out.append(ch);
        }
    }
}

} // namespace

QByteArray CodificaValoreCSV(const QByteArray &testo)
{
    // One scan does what the four passes do: their replacements bring in no CR, LF or ";".
    const qsizetype i = senzaSeparatori(testo);
    if (i == testo.size())
        return testo;
    QByteArray out;
    out.reserve(testo.size() + 16);
    out.append(testo.constData(), i);
    aggiungiDa(out, testo, i);
    return out;
}

void AggiungiCodificaValoreCSV(QByteArray &out, QByteArrayView testo)
{
    const qsizetype i = senzaSeparatori(testo);
    if (i > 0) {
        // Grown and copied into: cheaper than the general append, value after value.
        const qsizetype prima = out.size();
        out.resize(prima + i);
        std::memcpy(out.data() + prima, testo.data(), size_t(i));
    }
    if (i < testo.size())
        aggiungiDa(out, testo, i);
}

QByteArray DecodificaValore(const QByteArray &testo)
{
    if (!testo.contains("||||") && !testo.contains("^^^^"))
        return testo;
    QByteArray out = testo;
    out.replace("||||", "\r\n");
    out.replace("^^^^", ";");
    return out;
}

QByteArrayView VistaCampo(QByteArrayView riga, int n, char separatore)
{
    if (n < 1 || n > 255)
        return {};
    const char *p = riga.data();
    const char *const fine = p + riga.size();
    for (int i = 1; i < n; ++p) {
        if (p == fine)
            return {};
        if (*p == separatore)
            ++i;
    }
    const char *inizio = p;
    while (p != fine && *p != separatore)
        ++p;
    return QByteArrayView(inizio, p - inizio);
}

QByteArray EstraiCampo(const QByteArray &riga, int n, char separatore)
{
    return VistaCampo(riga, n, separatore).toByteArray();
}

db::Value ValorePerDatabase(const QByteArray &campo, const db::Column &c)
{
    // Decoded, a field reads as a key does, except that an empty one is NULL.
    const QByteArray testo = DecodificaValore(campo);
    if (testo.isEmpty())
        return std::monostate{};
    return ChiavePerDatabase(testo, c);
}

QString TimbroSet(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    const QChar u = u'_';
    return fourDigits(d.year()) + u + twoDigits(d.month()) + u + twoDigits(d.day()) + u + twoDigits(h.hour()) + u
        + twoDigits(h.minute()) + u + twoDigits(h.second());
}

} // namespace valuetext
