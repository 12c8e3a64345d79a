#pragma once
// The commands of `spediz`. Each takes its command line as read against its syntax and returns
// its exit status (cli::TEsito); a command is added with one function here and one row, with its
// syntax, in tabella.cpp.
#include "cli/argomenti.h"
#include <QStringList>

namespace cli {

struct TComando {
    const char *nome;
    int (*esegui)(const TArgomenti &argomenti);
    const char *const *uso;
    TSintassi sintassi;
};
// Every command, in the order of the help (tabella.cpp).
const QList<TComando> &Comandi();
// The command of that name; nullptr when there is none.
const TComando *Comando(const QString &nome);

int EsportaSpeed(const TArgomenti &argomenti);
extern const char *const UsoEsportaSpeed;

int EsportaArticoli(const TArgomenti &argomenti);
extern const char *const UsoEsportaArticoli;

int Importa(const TArgomenti &argomenti);
extern const char *const UsoImporta;

int Registro(const TArgomenti &argomenti);
extern const char *const UsoRegistro;

int Diagnosi(const TArgomenti &argomenti);
extern const char *const UsoDiagnosi;

} // namespace cli
