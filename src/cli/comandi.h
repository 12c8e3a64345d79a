#pragma once
// The commands of `spediz`. Each takes the arguments after its name and returns its exit status
// (cli::TEsito); a command is added with one function here and one row in main.cpp.
#include <QStringList>

namespace cli {

int EsportaSpeed(const QStringList &argomenti);
extern const char *const UsoEsportaSpeed;

int EsportaArticoli(const QStringList &argomenti);
extern const char *const UsoEsportaArticoli;

int Importa(const QStringList &argomenti);
extern const char *const UsoImporta;

} // namespace cli
