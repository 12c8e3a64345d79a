#pragma once
// Texts in tests: a literal of the test's source read as UTF-8, and a QString printed as text
// (not as bytes) in a failure's message.
#include <QString>
#include <ostream>

inline QString q(const char *testo)
{
    return QString::fromUtf8(testo);
}

inline void PrintTo(const QString &testo, std::ostream *os)
{
    *os << '"' << testo.toStdString() << '"';
}
