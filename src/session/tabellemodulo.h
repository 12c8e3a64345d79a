#pragma once
// The module's own tables in a company database: an older database lacks them, and the first
// workstation that needs one makes it.
#include <QString>

#include <vector>

namespace db {
class Database;
}

namespace tabellemodulo {

// What a name of the module's objects names.
enum TTipo {
    Tabella,
    Indice,
    Generatore,
};

// Runs `ddl` when the database has no object of that kind named `nome`; another workstation
// making it at the same moment is no failure. Raises db::Error when it cannot.
void CreaSeManca(db::Database &database, const QString &nome, const QString &ddl, TTipo tipo = Tabella);

// A table, index or generator of the module, and the statement that makes it.
struct TOggetto {
    const char *nome;
    const char *sql;
    TTipo tipo = Tabella;
};
// CreaSeManca for each object, in order, once per database and process (the first call that
// succeeds; the objects are named by the first one). Raises db::Error when it cannot.
void Assicura(db::Database &database, const std::vector<TOggetto> &oggetti);

} // namespace tabellemodulo
