#pragma once
// The journal of the exchanges, kept in the company database: one record for every send to a
// carrier, receipt load, import of a set and article export, from a window or from `spediz`.
// It says when, by which user and on which workstation, what was done (the set's stamp, the
// files), the documents it took or the receipt it booked, how it ended and what the user was
// told.
//
// A record of work done is written in the transaction of that work, so that the work and its
// record are committed together or not at all. A failure rolls its work back: it is recorded
// afterwards, in a transaction of its own. A send keeps its own ID from the claim of its
// documents to the record of its end, so that its records (a failure, then its settling by a
// later run) can be read together.
//
// The tables are the module's own; the schema script makes them, and the module makes them in a
// company database that lacks them.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TTabXForm;
namespace db {
class Database;
class Transaction;
}

namespace registro {

enum class TTipo {
    InvioSpeed,            // "invio-speed"
    InvioDHL,              // "invio-dhl"
    CaricoMerce,           // "carico-merce"
    Importazione,          // "importa"
    EsportazioneArticoli,  // "esporta-articoli"
};
enum class TEsito {
    Riuscito,    // "riuscito"
    Fallito,     // "fallito"
    Interrotto,  // "interrotto": stopped by the user or by a signal
};

QString Testo(TTipo tipo);
QString Testo(TEsito esito);
std::optional<TTipo> TipoDaTesto(const QString &testo);
QStringList Tipi();  // every kind's text, in order

// Who and where: the module's user and the workstation's name.
struct TChi {
    qint64 utente = 0;
    QString nomeUtente;
    QString postazione;
};
TChi Chi(const TTabXForm &sessione);

struct TVoce {
    TTipo tipo = TTipo::InvioSpeed;
    TEsito esito = TEsito::Riuscito;
    QString messaggio;     // what the user was told
    QString timbro;        // the set's stamp, DHL's file
    QStringList file;      // the files written, read or moved
    QString riferimento;   // the receipt: its number, date and supplier, and the document written
    QString invio;         // a send's ID (that of its record of sends in progress)
    QString sessione;      // the desk session's stamp, whose documents a send took, once its claim is gone
    std::vector<qint64> ddt;  // documents named one by one (an import's)
};

// Makes the journal's tables in a company database that lacks them (once per database and
// process), before any transaction that is to write in them: a snapshot begun earlier does not
// see them. The session does so when it connects the company database. Raises db::Error.
void Prepara(db::Database &database);

// Writes the record in `t`, the transaction of the work it records. The documents are those
// named in `voce.ddt`; else those claimed by the send `voce.invio`; else those of the desk
// session `voce.sessione`. Raises db::Error.
void Scrivi(db::Transaction &t, const TChi &chi, const TVoce &voce);
// The same for a sequence whose work fails with it: raises ESpediz "Errore durante la scrittura
// del registro degli scambi:" and the database's text.
void ScriviNelLavoro(db::Transaction &t, const TChi &chi, const TVoce &voce);

// Records an end whose work left nothing to commit with it (a failure rolled back, a stop, a
// file written), in a transaction of its own, even while a stop is asked: it is the record of
// that stop. A journal that cannot be written does not hide what it records: what comes back is
// a line to add to the user's message ("\nRegistro degli scambi non aggiornato: " and the
// reason), empty when written.
QString ScriviDopo(db::Database &database, const TChi &chi, const TVoce &voce);
// The same in the session's company database, signed by its user.
QString ScriviDopo(TTabXForm &sessione, const TVoce &voce);

// Adds a line to the message of the successful record of the send `invio` (a mail notice that
// did not go after the set was delivered and recorded), in a transaction of its own. As
// ScriviDopo, what comes back is a line to add to the user's message when it failed.
QString AggiungiNota(TTabXForm &sessione, const QString &invio, const QString &nota);

// What `spediz registro` asks for: dates inclusive (null: no bound), one document, one kind.
struct TFiltro {
    QDate dal;
    QDate al;
    std::optional<qint64> ddt;
    std::optional<TTipo> tipo;
    std::optional<TEsito> esito;
};

// A document of a record as the office knows it (empty fields when it is no longer there).
struct TDocumentoRegistro {
    qint64 id = 0;
    QString linea;
    QString numero;
    QDate data;
    QString cliente;
};

struct TRecord {
    QString id;
    QDateTime quando;
    TChi chi;
    QString tipo;
    QString esito;
    QString timbro;
    QString file;
    QString riferimento;
    QString invio;
    int documenti = 0;
    QList<qint64> ddt;
    QList<TDocumentoRegistro> documentiDdt;  // the same documents, in the same order
    QString messaggio;
};
std::optional<TEsito> EsitoDaTesto(const QString &testo);
QStringList Esiti();  // every outcome's text, in order

// The IDs of the documents of that line and number (and year of its date, when not 0), in ID
// order. Raises db::Error.
QList<qint64> CercaDdt(db::Database &database, const QString &linea, const QString &numero, int anno);

// The records that match, oldest first. Raises db::Error.
QList<TRecord> Leggi(db::Database &database, const TFiltro &filtro);

} // namespace registro
