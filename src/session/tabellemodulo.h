#pragma once
// The module's own tables in a company database: an older database lacks them, and the first
// workstation that needs one makes it.
#include <QString>

namespace db {
class Database;
}

namespace tabellemodulo {

// Runs `ddl` when the database has no table (or, with `indice`, no index) named `nome`; another
// workstation making it at the same moment is no failure. Raises db::Error when it cannot.
void CreaSeManca(db::Database &database, const QString &nome, const QString &ddl, bool indice = false);

} // namespace tabellemodulo
