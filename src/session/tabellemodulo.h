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

// What a name of the module's objects names.
enum TTipo {
    Tabella,
    Indice,
    Generatore,
};

// Whether the database has the object of that kind named `nome`: a reader that makes nothing
// asks first. Raises db::Error when it cannot tell.
bool Esiste(db::Database &database, const QString &nome, TTipo tipo = Tabella);

// Runs `ddl` when the database has no object of that kind named `nome`; another workstation
// making it at the same moment is no failure: the object is taken as made once the other commits
// it (waited for at most kAttesaAltraPostazioneMs). Raises db::Error when it cannot,
// EInterruzione on a stop.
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
