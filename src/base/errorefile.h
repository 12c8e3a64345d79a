#pragma once
// Why a file operation failed, in Italian: the system's own texts that QFile passes on come in
// English ("No such file or directory"). Read from the state of the file and of its folder after
// the failure.
#include <QString>

class QFileDevice;

namespace errorefile {

// The reason alone: "il file non esiste", "la cartella \"…\" non esiste", "permesso negato",
// "spazio su disco esaurito", …
// `scrittura`: the file was being made or written, not read.
QString Motivo(const QFileDevice &file, bool scrittura);
// "File \"<percorso>\": <motivo>", for messages that do not name the file already.
QString Descrivi(const QFileDevice &file, bool scrittura);

} // namespace errorefile
