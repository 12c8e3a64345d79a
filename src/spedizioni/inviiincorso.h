#pragma once
// Sends recorded from their claim to their end, so that a document reaches the carrier once
// whatever happens to the process, the network or the workstation in between.
//
// Before the first byte of a send leaves, the company database holds, committed, a record of
// it: its documents (claimed: a second send of any of them is refused), the names its files will
// have on the server, and how far it went. The rename that makes the delivering file visible to
// the carrier (the testate file of a set, DHL's file into wla/work) is the commit point: right
// before it the record says so. The record is closed when the documents are marked sent, or
// when nothing of the send is left on the server and the documents are free again.
//
// A record whose owner is gone (killed, crashed, cut off) is settled by the next send of that
// carrier, or by the next connection to its server. Only what the record owns counts: its
// temporary names (its ID and random bits) and its final names from when it found them free
// (a stamp reserved for it alone; a rename never replaces). Once the delivering rename was under
// way, the delivering file under its final name, or its temporary name gone (the carrier took
// the file), means delivered, and the documents are marked; otherwise every file the send owns
// is removed and the documents are free. While the owner lives it
// holds a lock on its record (Firebird's own, released by the engine when the process dies),
// and nobody else settles it.
//
// The tables are the module's own and are made in the company database the first time a send
// needs them.
#include "session/registro.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TFiltroSpediz;
class TInterazioneUtente;
struct TValoriStatus;
enum class TSceltaStatus : quint8;
namespace db {
class Database;
class Transaction;
}
namespace net {
class Error;
class FtpClient;
}

namespace inviiincorso {

// One file of a send on the server: stored as `temporaneo`, then renamed to `definitivo`
// (paths relative to the folder the account's connection stands in, "/" between folders).
// The last file of a send's list is the delivering one.
struct TFileServer {
    QString temporaneo;
    QString definitivo;
};

// What settling the sends left in progress did, one line per send for the user.
struct TSistemazione {
    QStringList righe;
    int consegnati = 0;  // sends found delivered: their documents are now marked
    int liberati = 0;    // sends found not delivered: their documents are free again
    int sospesi = 0;     // sends that could not be settled now: their documents stay claimed
    QStringList timbriConsegnati;  // the stamps of the sends found delivered (those that had one)
    QStringList inviiConsegnati;   // and their IDs, in the same order
    QStringList timbriLiberati;    // and of those found not delivered
};

// Whether the delivering (last) file of a send stands on the server, once its rename was under
// way (`consegnaAvviata`; before, nothing under its final name is the send's): under its final
// name, or with its temporary name gone, the carrier having taken the file already. Raises
// ESpediz when the folders cannot be listed.
bool Consegnato(net::FtpClient &client, const QList<TFileServer> &files, bool consegnaAvviata);
// Removes every file of a send, temporary or final, that the server lists (an empty name is
// skipped: a final name the send never owned); returns the names it could not remove, each with
// the server's reply: "name (550 ...)". Raises ESpediz when the folders cannot be listed.
QStringList Rimuovi(net::FtpClient &client, const QList<TFileServer> &files);
// What a failed step of an upload says: a line naming the step and the file by its final
// name, then what the server or the transport said (where that names the temporary name, the
// final one takes its place: the temporary names mean nothing to the user).
//   "Caricamento del file "<cartella/nome>" sul server FTP non riuscito:\n<motivo>"
QString FallitoCaricamento(const TFileServer &file, const QString &motivo);
//   "Il server FTP non ha accettato il nome definitivo "<cartella/nome>" del file caricato:\n<motivo>"
QString FallitaRinomina(const TFileServer &file, const QString &motivo);
// The same for the failure of a rename; an SFTP server's refusal of a taken name is MsgEsisteGia.
QString FallitaRinomina(const TFileServer &file, const net::Error &errore);
// A rename never replaces: raises ESpediz with MsgEsisteGia when a final name of the files is
// taken on the server (or when the folders cannot be listed).
void VerificaNomiLiberi(net::FtpClient &client, const QList<TFileServer> &files);
// "Sul server esiste già il file "<nome>": l'invio si ferma per non sostituirlo"
QString MsgEsisteGia(const QString &nome);

// Reserves for good, committed, the stamp that names a carrier's files (a set's stamp, DHL's file
// name) for the send `idInvio` (empty: an export that is not sent); false when another send, of
// any workstation, has it already. Raises ESpediz when the database refuses otherwise.
bool RiservaTimbro(db::Database &database, const TValoriStatus &valori, const QString &timbro,
                   const QString &idInvio = {});
// The temporary name of the `n`-th file of a send on the server: the send's ID and random bits,
// so that no other send, whatever its clock, stores under the same name (a new random ID for
// an upload without a record).
QString NomeTemporaneo(const QString &idInvio, int n);

// Settles every send of the carrier whose owner is gone. `client` is the carrier's connected
// account (nullptr without one: only sends that never reached the server are settled).
// Each send settled leaves its record in the journal, written by `chi`.
TSistemazione SistemaSospesi(db::Database &database, const TValoriStatus &valori, net::FtpClient *client,
                             const registro::TChi &chi = {});

// The same, telling the user what was found: information for sends settled, a warning when
// some could not be (or the records could not be read).
TSistemazione SistemaSospesi(db::Database &database, const TValoriStatus &valori, net::FtpClient *client,
                             const registro::TChi &chi, TInterazioneUtente &utente, QWidget *finestra);

// The documents of the carrier held by a send not closed yet (running now, or left in progress
// and not settled yet), each with the start of that send; read only: without the module's
// tables, no send ever recorded, there are none and none are made. Raises ESpediz when they
// cannot be read.
QHash<qint64, QDateTime> Trattenuti(db::Database &database, const TValoriStatus &valori);

// What the server showed after a failure of the upload.
struct TDopoGuasto {
    bool consegnato = false;  // delivered after all: the documents are marked
    QString riga;             // for the user, after the failure's own message
};

// The send of this process, from the claim of its documents to its end.
class TInvioRegistrato {
public:
    // `chi` signs the journal's record of the send's end.
    TInvioRegistrato(db::Database &database, const TValoriStatus &valori, const registro::TChi &chi = {});
    // A send still open (a failure that could not be settled) stays recorded for the next run.
    ~TInvioRegistrato();
    TInvioRegistrato(const TInvioRegistrato &) = delete;
    TInvioRegistrato &operator=(const TInvioRegistrato &) = delete;

    // Claims the documents of the filter's session that still match the status choice and
    // records the send, committed. Raises ESpediz when fewer than `numeroDDT` still match, or
    // when a document is claimed by another send (running elsewhere, or interrupted and not yet
    // settled, each with its own message).
    void Prenota(const TFiltroSpediz &filtro, TSceltaStatus filtroStatus, int numeroDDT);
    // The names the files will have on the server, committed before the first byte leaves.
    void RegistraFile(const QString &timbro, const QList<TFileServer> &files);
    // Committed once every file is stored and the final names were found free, before the
    // first rename: from here on those names are the send's own.
    void InRinomina();
    // Committed right before the delivering rename is sent.
    void InConsegna();
    // Delivered (or nothing to deliver, the upload being off): the documents are marked sent,
    // the record closed and the journal's record of the send written, in one commit. Raises "Fallito aggiornamento status DDT" + CR + the
    // database's text; the record then stays, and the next run marks them.
    void SegnaInviato();
    // Nothing of the send reached the server: the documents are free again.
    void Rilascia();
    // After a failure on the server (a refused command, a lost reply, a stop): looks at what the
    // server shows through `client`, connected anew. True when the send was delivered (the
    // documents are then marked), false when every file of it was removed (the documents are
    // free). Raises ESpediz, the record staying for the next run, when it cannot tell or
    // cannot remove.
    bool Verifica(net::FtpClient &client);
    // Verifica with a connection made anew by `riconnetti`, a stop already asked waiting until
    // it ends; a failure to connect or to tell leaves the send recorded and is said in the line.
    TDopoGuasto VerificaDopoGuasto(const std::function<net::FtpClient &()> &riconnetti);
    // After a stop, before it ends the command: an open send whose names were not recorded yet is
    // released, one that may have reached the server is verified as after a failure. Returns
    // what was found, with the line for the user (empty when nothing had left).
    TDopoGuasto DopoInterruzione(const std::function<net::FtpClient &()> &riconnetti);

    bool Aperto() const;
    QString Timbro() const { return m_timbro; }
    QString Id() const { return m_id; }

private:
    db::Database &m_database;
    const TValoriStatus &m_valori;
    QString m_id;
    registro::TChi m_chi;
    QString m_timbro;
    QList<TFileServer> m_files;
    QDateTime m_inizio;
    std::unique_ptr<db::Transaction> m_blocco;  // holds the record's lock while the send runs
};

} // namespace inviiincorso
