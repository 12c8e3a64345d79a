/*
 * Maps the coded DHL columns between their texts and numbers through fixed tables. A text's number
 * is its position in the table plus one, and 0 means no match. A number outside 1..N gives an
 * empty text. The QString and byte overloads of each conversion read the same table.
 */
#include "dhl/codicidhl.h"

#include <cstddef>

namespace {

template <size_t N>
int indice(const QString &testo, const char *const (&valori)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (testo == QLatin1String(valori[i]))
            return int(i) + 1;
    return 0;
}

template <size_t N>
int indice(QByteArrayView testo, const char *const (&valori)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (testo == QByteArrayView(valori[i]))
            return int(i) + 1;
    return 0;
}

template <size_t N>
QString testo(int n, const char *const (&valori)[N])
{
    // Example: TestoProdottoDHL(4) gives "DSI"; 0 or 5 give an empty text.
    return n >= 1 && size_t(n) <= N ? QString::fromLatin1(valori[n - 1]) : QString();
}

const char *const kProdotti[] = {"ECX", "DOX", "WPX", "DSI"};
const char *const kMotivi[] = {"P", "T", "R"};
const char *const kCliFor[] = {"C", "F"};
// Two entries hold "3", so TestoFormatoNazione gives "3" for both 2 and 3.
const char *const kFormatiNazione[] = {"2", "3", "3"};
// The numbers are still 1-based: TestoIndiceZeroTre(1) gives "0" and TestoIndiceZeroTre(4) gives
// "3".
const char *const kZeroTre[] = {"0", "1", "2", "3"};

} // namespace

int ProdottoDHLDaTesto(const QString &t) { return indice(t, kProdotti); }
int ProdottoDHLDaTesto(QByteArrayView t) { return indice(t, kProdotti); }
QString TestoProdottoDHL(int n) { return testo(n, kProdotti); }
int MotivoEsportazioneDaTesto(const QString &t) { return indice(t, kMotivi); }
int MotivoEsportazioneDaTesto(QByteArrayView t) { return indice(t, kMotivi); }
QString TestoMotivoEsportazione(int n) { return testo(n, kMotivi); }
int CliForDaTesto(const QString &t) { return indice(t, kCliFor); }
int CliForDaTesto(QByteArrayView t) { return indice(t, kCliFor); }
QString TestoFormatoNazione(int n) { return testo(n, kFormatiNazione); }
QString TestoIndiceZeroTre(int n) { return testo(n, kZeroTre); }
