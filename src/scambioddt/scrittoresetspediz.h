#pragma once
// Writes one exchange file set as the receiving side reads it: 8-bit bytes, CR LF after every
// line, a header of column names joined by ";", then one line per row with the value texts
// escaped by CodificaValoreCSV and joined by ";".
//
// The five files are written under temporary names in the target folder and get their set
// names only in Consolida, once all five are complete; the testate file, by which readers find
// a set, is the last to appear. A set is never written over another: when a file of the stamp
// already exists, or the stamp is reserved by another send, the set takes the next second. A writer dropped before
// Consolida removes its temporary files, so a failed export leaves nothing behind.
#include "db/value.h"
#include "scambioddt/setspediz.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;
namespace db {
class Statement;
}

class TScrittoreSetSpediz {
public:
    // Creates the five temporary files, in the set's order, in an existing folder.
    // Raises ESpediz with the system's text when a file cannot be created.
    explicit TScrittoreSetSpediz(const QString &cartella);
    ~TScrittoreSetSpediz();
    TScrittoreSetSpediz(const TScrittoreSetSpediz &) = delete;
    TScrittoreSetSpediz &operator=(const TScrittoreSetSpediz &) = delete;

    void ScriviIntestazione(TRuoloFileSet ruolo, const std::vector<db::Column> &colonne);
    // One line from the current row of a statement, every column in order.
    void ScriviRiga(TRuoloFileSet ruolo, const db::Statement &riga);
    // The line of the current row of a statement, without CR LF, to be written once or more with
    // ScriviComposta.
    QByteArray Componi(const db::Statement &riga);
    void ScriviComposta(TRuoloFileSet ruolo, const QByteArray &riga);
    // One line from value texts not yet escaped.
    void ScriviValori(TRuoloFileSet ruolo, const std::vector<QByteArray> &testi);

    // Closes the five files and gives them the names of the set of stamp `timbro` (or of the
    // first later second whose names are all free and that `riserva`, when given, reserves:
    // false when the stamp is another's); returns their paths.
    TSetSpediz Consolida(const QDateTime &timbro, const std::function<bool(const QString &)> &riserva = {});

private:
    QTemporaryFile &file(TRuoloFileSet ruolo);
    // Writes the line with CR LF, added to it.
    void scrivi(TRuoloFileSet ruolo, QByteArray &riga);
    // The line of the current row into m_riga.
    void componi(const db::Statement &riga);

    QString m_cartella;
    std::array<std::unique_ptr<QTemporaryFile>, 5> m_file;
    QByteArray m_riga;    // reused for every line
    QByteArray m_valore;  // reused for the text of every value that is not a text column
};

// The header line of a result (without CR LF): the column names or aliases joined by ";".
QByteArray IntestazioneCSV(const std::vector<db::Column> &colonne);
