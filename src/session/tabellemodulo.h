#pragma once
// The module's own tables in a company database: an older database lacks them, and the first
// workstation that needs one makes it.
#include <QString>

#include <vector>

namespace db {
class Database;
}

namespace tabellemodulo {

// How long a workstation waits for another that is making the same object to commit it.
inline constexpr int kAttesaAltraPostazioneMs = 30000;

// Whether the database has the table (or, with `indice`, the index) named `nome`: a reader that
// makes nothing asks first. Raises db::Error when it cannot tell.
bool Esiste(db::Database &database, const QString &nome, bool indice = false);

// Runs `ddl` when the database has no table (or, with `indice`, no index) named `nome`; another
// workstation making it at the same moment is no failure: the object is taken as made once the
// other commits it (waited for at most kAttesaAltraPostazioneMs). Raises db::Error when it cannot,
// EInterruzione on a stop.
void CreaSeManca(db::Database &database, const QString &nome, const QString &ddl, bool indice = false);

// A table or an index of the module, and the statement that makes it.
struct TOggetto {
    const char *nome;
    const char *sql;
    bool indice = false;
};
// CreaSeManca for each object, in order, once per database and process (the first call that
// succeeds; the objects are named by the first one). Raises db::Error when it cannot.
void Assicura(db::Database &database, const std::vector<TOggetto> &oggetti);

} // namespace tabellemodulo
