#pragma once
// The 8-bit code page of the databases and files (Windows-1252) and QString.
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the control characters with the same number, so that every byte survives decode + encode.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace db {

// Every byte becomes exactly one character.
QString decode(const QByteArray &bytes);
QString decode(QByteArrayView bytes);

// Characters that the code page cannot hold become '?' (a surrogate pair gives one '?').
QByteArray encode(const QString &text);

} // namespace db
