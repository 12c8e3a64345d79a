#pragma once
// A value read from a file, as a message quotes it: its first 100 characters, followed by "…"
// when it is longer. A partner's file may hold a value of any size; a message quoting it whole
// would cost as much memory again and fill the user's screen or terminal.
#include <QByteArray>
#include <QString>

inline constexpr qsizetype kLunghezzaCitazione = 100;

inline QString Citazione(const QString &valore)
{
    if (valore.size() <= kLunghezzaCitazione)
        return valore;
    return valore.left(kLunghezzaCitazione) + QChar(0x2026);
}
