#pragma once
// The selection of the documents a desk works on, in one unit: the filter base (TFiltroSpediz),
// its one implementation for every carrier (TFiltroSpedizDDT: the carrier named by a parameter,
// SPEDIZ_TRASPORTATORE or DHL_TRASPORTATORE, the desk's dates, line and status choice) and the
// selection session they work through: filling SPEDIZDDT_SESSIONE from DDT under the filter's
// stamp, emptying it (with the clean-up of sessions older than ten days) and writing the
// shipping status of its documents. The carriers differ only in their descriptors.
#include "db/database.h"
#include "session/componentspediz.h"
#include "session/registro.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class EErrore;

// The desk's status choice, in the order of its radio group "Status" and of spediz's --status
// (0..6): which documents a query takes, by their shipping status in the carrier's texts.
enum class TSceltaStatus : quint8 {
    Tutto,           // "Tutto": every document
    SoloBlank,       // "Solo blank": no status yet
    BlankERespinto,  // "Blank e respinto": no status yet, or refused
    Inviato,         // "Inviato"
    Respinto,        // "Respinto"
    Accettato,       // "Accettato"
    Etichettato,     // "Etichettato"
};

// Status kinds that can be assigned; 0, 1 and 2 exist only as filter choices.
enum TTipoStatus {
    StatusInviato = 3,
    StatusRespinto = 4,
    StatusAccettato = 5,
    StatusEtichettato = 6,
};

// What the shipping core knows of one carrier: its status texts by kind 3..6, its name in the
// module's records of sends, the kind of its sends in the journal and the parameter naming its
// documents' carrier code. One constant per carrier, in the carrier's folder.
struct TValoriStatus {
    const char *Inviato;
    const char *Respinto;
    const char *Accettato;
    const char *Etichettato;
    const char *Vettore;                 // the carrier's name in the module's records of sends
    registro::TTipo Registro;            // the kind of its sends in the journal
    const char *ParametroTrasportatore;  // SPEDIZ_TRASPORTATORE, DHL_TRASPORTATORE

    // The text of an assignable kind (3..6); empty for any other kind.
    QString Testo(int tipo) const;
};

// The documents of one carrier that a desk works on, copied into the session table
// SPEDIZDDT_SESSIONE under the filter's stamp.
class TFiltroSpediz : public TComponentSpediz {
    Q_OBJECT
public:
    TFiltroSpediz(QObject *owner, TDataModuleSpediz *dataModule);

    QString Trasportatore;
    QDateTime Sessione;  // when the filter was made; its day begins the session's key
    // The key of the session's rows, given by the first population and kept for the life of
    // the filter: the day of Sessione ("yyyymmdd") followed by ten digits of the module's
    // generator, so that no other window or run, whatever its clock, has the same key. 0 before.
    qint64 Chiave = 0;
    int NumeroDDT = 0;
    QDate DataInizio;    // null: no bound
    QDate DataFine;
    QString Linea;

    // The session's key as text ("0" before the first population: no session has it).
    QString TimbroSessione() const;

    virtual void AssegnaStatus(const QString &status, db::Transaction &transazione) = 0;
    virtual void PopolaSessione() = 0;
    virtual int TipoLineaDocumenti() = 0;
    virtual void AzzeraSessione() = 0;

    // Raises "Manca l'impostazione del trasportatore" when no carrier is set.
    void RichiediTrasportatore() const;
    // Empties the session and fills it again with the documents that match (a carrier set).
    void Interroga();
};

// The filter of every carrier: the carrier's descriptor gives its parameter and status texts.
class TFiltroSpedizDDT : public TFiltroSpediz {
    Q_OBJECT
public:
    // Reads the carrier from the carrier's parameter (valori.ParametroTrasportatore) into
    // Trasportatore.
    TFiltroSpedizDDT(QObject *owner, TDataModuleSpediz *dataModule, const TValoriStatus &valori);

    // Status choice of the desk (on the carrier's texts).
    TSceltaStatus FiltroStatus = TSceltaStatus::Tutto;

    // Kind 3..6 (for SpeedLogistik "INVIATO", "RESPINTO", "ACCETTATO", "ETICHETTATO"; for DHL
    // "INVIATO_A_DHL", "RESPINTO_DA_DHL", "ACCETTATO_DA_DHL", "ETICHETTATO_DHL") into every
    // document of the session, in the caller's transaction; any other kind raises "Status non
    // assegnabile".
    void AssegnaStatusDDT(int tipo, db::Transaction &transazione);
    // The same in a transaction of its own, committed; rolled back when anything fails.
    void AssegnaStatusDDT(int tipo);

    void AssegnaStatus(const QString &status, db::Transaction &transazione) override;
    void PopolaSessione() override;
    int TipoLineaDocumenti() override;
    void AzzeraSessione() override;

private:
    const TValoriStatus &m_valori;
};

class QWidget;
class TInterazioneUtente;

namespace sessioneddt {

// The desk's captions of the status choices, in their order: "Tutto", "Solo blank", "Blank e
// respinto", "Inviato", "Respinto", "Accettato", "Etichettato".
QStringList TestiScelteStatus();
// The choice of number 0..6; none for any other number.
std::optional<TSceltaStatus> SceltaStatus(int numero);

// What a send or a list says when the query finds no document.
extern const QString MsgNessunDDT;  // "Nessun DDT individuato dall'interrogazione"

// False, after the desk's warning, for the status choices nothing is sent with (0 Tutto,
// 5 Accettato, 6 Etichettato): the rule of both carriers' sends.
bool StatusSpedibile(TSceltaStatus filtroStatus, TInterazioneUtente &utente, QWidget *finestra = nullptr);

// The condition of a status choice, in parentheses, with the parameter :STATUS where the choice
// names a status; empty for a value outside the choices.
QString CondizioneStatus(TSceltaStatus filtroStatus);

// Inserts the documents of the filter's carrier, dates, line and status choice into the
// session, in a transaction of its own, and returns how many; NumeroDDT is not touched. A
// filter without a key gets its key first.
// Raises "Errore durante il popolamento della sessione corrente:" + CR + the database's text.
int Popola(TFiltroSpediz &filtro, const TValoriStatus &valori, TSceltaStatus filtroStatus);

// A document as a list of the documents a query would take shows it.
struct TDocumentoElencato {
    qint64 id = 0;
    QString linea;
    QString numero;
    QDate data;
    QString cliente;
};
// The documents that Popola would copy into the session, in ID order, read without writing
// anything (no session rows, no claim). Raises ESpediz as Popola does.
QList<TDocumentoElencato> Elenca(const TFiltroSpediz &filtro, const TValoriStatus &valori, TSceltaStatus filtroStatus);

// The stamp below which a session keyed by the clock, as earlier versions keyed them,
// counts as stale: ten days (240 hours of the wall clock) before the given moment.
QString TimbroScadenza(const QDateTime &sessione);
// The key below which a session keyed by the generator counts as stale: its day is more than
// ten days before the given one.
qint64 ChiaveScadenza(const QDate &giorno);
// A new session key for a filter made on `giorno`: the day ("yyyymmdd") followed by ten
// digits of the generator SPEDIZ_GEN_SESSIONE, which the module makes in a database that lacks
// it. Raises db::Error.
qint64 NuovaChiave(db::Database &database, const QDate &giorno);

// Deletes the filter's session and every session older than ten days, when NumeroDDT is not 0,
// then sets NumeroDDT to 0. Raises "Errore durante l'azzeramento della sessione corrente:" + CR
// + the database's text, leaving NumeroDDT as it was.
void Azzera(TFiltroSpediz &filtro);

// Claims the session's documents for a send, in the send's own transaction: each document that
// still matches the status choice is locked (updated to what it holds) until that transaction
// ends, so that a second send of the same documents at the same time, from this or another
// workstation, stops here instead of sending them twice. Raises ESpediz when another
// transaction holds one of them, or when fewer than `numeroDDT` still match the choice (sent
// by someone else since the query).
void Prenota(const TFiltroSpediz &filtro, const TValoriStatus &valori, TSceltaStatus filtroStatus, int numeroDDT,
             db::Transaction &transazione);

// Writes the status (empty text = NULL) into every document of the filter's session, in the
// given transaction, without committing. Raises "Fallito aggiornamento status DDT" + CR + the
// database's text.
void AssegnaStatus(const TFiltroSpediz &filtro, const QString &status, db::Transaction &transazione);

// The status of kind `tipo` through the filter's AssegnaStatus: in the caller's transaction, or
// (transazione null) in one of its own, committed, rolled back on any failure.
// Raises "Status non assegnabile" for a kind outside 3..6, before anything is written.
void AssegnaStatusDDT(TFiltroSpediz &filtro, const TValoriStatus &valori, int tipo, db::Transaction *transazione);

// The query of the desk's grid: every column of the documents of the session :SESSIONE.
QStringList SqlGriglia();

// The lines of transport documents (LINEE of kind 'DDT') by name, for the desk's line choice,
// read in `transazione`. Raises db::Error.
QStringList LineeDDT(db::Transaction &transazione);

// The count of a carrier's documents waiting to be sent (no status yet), for the desk's band:
// one statement, prepared at the first count and read again in a new transaction each time, so
// that the documents sent since are seen.
class TDDTInAttesa {
public:
    // `vettore`: the carrier's code (its parameter); empty, nothing is counted.
    TDDTInAttesa(db::Database &database, const QString &vettore);
    // Raises db::Error.
    qint64 Conta();

private:
    db::Database &m_database;
    QString m_vettore;
    db::Transaction m_transazione;
    db::Statement m_query;
};

// The failure of the writing of the documents' status: "Fallito aggiornamento status DDT" + CR +
// the database's text.
[[noreturn]] void StatusNonAggiornato(const EErrore &e);

} // namespace sessioneddt
