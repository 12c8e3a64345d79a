/*
 * Converts between the 8-bit code page and QString with tables built at compile time: kTable gives
 * each byte one UTF-16 unit, and kReverse maps the characters above U+00FF back to their bytes by
 * binary search. Bytes below 0x80 and from 0xA0 up stand for themselves in both directions.
 */
#include "db/textcodec.h"

#include <algorithm>
#include <array>

namespace db {

namespace {

// 0x80..0x9F; the other bytes are their own code points.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

constexpr std::array<char16_t, 256> makeTable()
{
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[size_t(b)] = (b >= 0x80 && b < 0xA0) ? kHigh[size_t(b - 0x80)] : char16_t(b);
    return t;
}
constexpr auto kTable = makeTable();

struct Reverse {
    char16_t ch;
    unsigned char byte;
};

// The characters above U+00FF that the code page holds, sorted for a binary search.
constexpr auto makeReverse()
{
    // Room for all 32 entries; only the first n are filled, and only those are searched.
    std::array<Reverse, 32> r{};
    size_t n = 0;
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] > 0xFF)
            r[n++] = Reverse{kHigh[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(r.begin(), r.begin() + n, [](const Reverse &a, const Reverse &b) { return a.ch < b.ch; });
    return std::pair{r, n};
}
constexpr auto kReverseAll = makeReverse();
constexpr auto kReverse = kReverseAll.first;
constexpr size_t kReverseCount = kReverseAll.second;
// Fixes the search range; a change to kHigh that alters how many entries lie above U+00FF stops
// the build.
static_assert(kReverseCount == 27);

// U+0080..U+009F other than the five kept control characters have no byte.
constexpr bool controlKept(char16_t c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

} // namespace

QString decode(const QByteArray &bytes)
{
    return decode(QByteArrayView(bytes));
}

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        out[i] = QChar(kTable[in[i]]);
    return text;
}

QByteArray encode(const QString &text)
{
    // Each UTF-16 unit gives at most one byte, so text.size() bytes always suffice; a surrogate
    // pair gives one byte for two units, and the truncate at the end drops the spare room.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    qsizetype n = 0;
    const auto *in = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const char16_t c = in[i];
        // Kept for U+0080..U+009F without a byte, for characters absent from kReverse and for lone
        // surrogates.
        unsigned char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || controlKept(c)) {
            b = static_cast<unsigned char>(c);
        } else if (c > 0xFF) {
            const auto end = kReverse.begin() + kReverseCount;
            const auto hit = std::lower_bound(kReverse.begin(), end, c,
                                               [](const Reverse &r, char16_t x) { return r.ch < x; });
            // An emoji after "a" is three units and encodes to two bytes, "a?".
            if (hit != end && hit->ch == c)
                b = hit->byte;
            else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]))
                ++i;  // one character outside the BMP, one '?'
        }
        out[n++] = static_cast<char>(b);
    }
    bytes.truncate(n);
    return bytes;
}

} // namespace db
