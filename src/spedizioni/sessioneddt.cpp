/*
 * Keeps the set of transport documents a desk works on as rows of SPEDIZDDT_SESSIONE under one
 * numeric key per filter, and writes their shipping status. Interroga checks the carrier, empties
 * the filter's session through Azzera, then refills it through Popola, which draws the key from
 * NuovaChiave on first use and keeps it afterwards. A send then claims the session's documents
 * with Prenota and stamps them with AssegnaStatus, both in the send's own transaction. Every query
 * is assembled from one status condition (CondizioneStatus) plus the filter's carrier, dates and
 * line, bound by name.
 */
#include "spedizioni/sessioneddt.h"
#include "db/errortext.h"

#include "db/database.h"
#include "db/textcodec.h"
#include "db/valuetext.h"
#include "session/componentspediz.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/tabellemodulo.h"
#include "session/tabxform.h"


// The kinds 3..6 map one-to-one onto the descriptor's four texts; kinds 0..2 and any other number
// fall to the empty string, which AssegnaStatusDDT refuses.
QString TValoriStatus::Testo(int tipo) const
{
    switch (tipo) {
    case StatusInviato:
        return QString::fromLatin1(Inviato);
    case StatusRespinto:
        return QString::fromLatin1(Respinto);
    case StatusAccettato:
        return QString::fromLatin1(Accettato);
    case StatusEtichettato:
        return QString::fromLatin1(Etichettato);
    default:
        return QString();
    }
}

// Sessione is taken when the filter is built, not when it is queried, so every later population
// keys its rows with that same day.
TFiltroSpediz::TFiltroSpediz(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule), Sessione(QDateTime::currentDateTime())
{
}

QString TFiltroSpediz::TimbroSessione() const
{
    // Before the first population Chiave is 0, so the text is "0".
    return QString::number(Chiave);
}

void TFiltroSpediz::RichiediTrasportatore() const
{
    if (Trasportatore.isEmpty())
        throw ESpediz(QStringLiteral("Manca l'impostazione del trasportatore"));
}

// The carrier is checked first so that a filter without one raises before any session row is
// deleted. The session is emptied before refilling because Chiave survives between queries:
// without Azzera, a second query would add its rows next to the first one's under the same key.
void TFiltroSpediz::Interroga()
{
    RichiediTrasportatore();
    AzzeraSessione();
    PopolaSessione();
}

// The descriptor is held by reference, so it must outlive the filter.
TFiltroSpedizDDT::TFiltroSpedizDDT(QObject *owner, TDataModuleSpediz *dataModule, const TValoriStatus &valori)
    : TFiltroSpediz(owner, dataModule),
      m_valori(valori)
{
    // The carrier code is read once, at construction, from the parameter the descriptor names.
    Trasportatore = GetTabXForm()->ValoreTabX(QString::fromLatin1(valori.ParametroTrasportatore));
}

void TFiltroSpedizDDT::AssegnaStatusDDT(int tipo, db::Transaction &transazione)
{
    sessioneddt::AssegnaStatusDDT(*this, m_valori, tipo, &transazione);
}

void TFiltroSpedizDDT::AssegnaStatusDDT(int tipo)
{
    sessioneddt::AssegnaStatusDDT(*this, m_valori, tipo, nullptr);
}

void TFiltroSpedizDDT::AssegnaStatus(const QString &status, db::Transaction &transazione)
{
    sessioneddt::AssegnaStatus(*this, status, transazione);
}

void TFiltroSpedizDDT::PopolaSessione()
{
    // NumeroDDT is set only here, from the count Popola returns; Azzera later tests it to decide
    // whether there is anything to delete.
    NumeroDDT = sessioneddt::Popola(*this, m_valori, FiltroStatus);
}

int TFiltroSpedizDDT::TipoLineaDocumenti()
{
    return 0;
}

void TFiltroSpedizDDT::AzzeraSessione()
{
    sessioneddt::Azzera(*this);
}

namespace sessioneddt {

// The captions' positions are the values of TSceltaStatus, so index 0 is Tutto and index 6 is
// Etichettato.
QStringList TestiScelteStatus()
{
    return {QStringLiteral("Tutto"),    QStringLiteral("Solo blank"), QStringLiteral("Blank e respinto"),
            QStringLiteral("Inviato"),  QStringLiteral("Respinto"),   QStringLiteral("Accettato"),
            QStringLiteral("Etichettato")};
}

std::optional<TSceltaStatus> SceltaStatus(int numero)
{
    // Bounds are the first and last enumerators, so 0..6 is accepted and, for example, 7 or -1
    // gives no choice.
    if (numero < int(TSceltaStatus::Tutto) || numero > int(TSceltaStatus::Etichettato))
        return std::nullopt;
    return TSceltaStatus(numero);
}

const QString MsgNessunDDT = QStringLiteral("Nessun DDT individuato dall'interrogazione");

bool StatusSpedibile(TSceltaStatus filtroStatus, TInterazioneUtente &utente, QWidget *finestra)
{
    // These are the choices that either take every document or take ones already accepted or
    // labelled; the user is warned and false is returned.
    if (filtroStatus == TSceltaStatus::Tutto || filtroStatus == TSceltaStatus::Accettato
        || filtroStatus == TSceltaStatus::Etichettato) {
        utente.Avviso(finestra, QStringLiteral("Spedizione non consentita con il filtro Status:\n"
                                               "- Tutto\n- Accettato\n- Etichettato"));
        return false;
    }
    return true;
}

namespace {

db::Database &databaseDi(const TFiltroSpediz &filtro)
{
    // Every statement of this unit runs on the TabXForm's IBDatabase1.
    return filtro.GetTabXForm()->IBDatabase1;
}

// The session stamp as the number the column holds.
std::int64_t timbroNumerico(const QString &timbro)
{
    // Text that is not a number yields 0.
    return timbro.toLongLong();
}

// A key of the generator is its day "yyyymmdd" followed by this many digits of the generator:
// 18 digits, above every 17-digit stamp of the clock that earlier versions keyed sessions with.
constexpr qint64 kCifreGeneratore = 10000000000LL;
// The smallest 18-digit number: every generator key is at least this, since the day "yyyymmdd" is
// 8 digits and is multiplied by 10^10.
constexpr qint64 kPrimaChiave = 100000000000000000LL;

// The generator that Assicura creates with this statement when the database lacks it.
const std::vector<tabellemodulo::TOggetto> kOggetti = {
    {"SPEDIZ_GEN_SESSIONE", "CREATE SEQUENCE SPEDIZ_GEN_SESSIONE", tabellemodulo::Generatore},
};

} // namespace

QString CondizioneStatus(TSceltaStatus filtroStatus)
{
    switch (filtroStatus) {
    case TSceltaStatus::Tutto:
        // The condition is always true, so no status filter applies.
        return QStringLiteral("(1=1)");
    case TSceltaStatus::SoloBlank:
        // A NULL status and an empty one both count as blank.
        return QStringLiteral("(COALESCE(STATUS_SPEDIZ,'')='')");
    case TSceltaStatus::BlankERespinto:
        return QStringLiteral("(COALESCE(STATUS_SPEDIZ,'')='' OR STATUS_SPEDIZ=:STATUS)");
    case TSceltaStatus::Inviato:
    case TSceltaStatus::Respinto:
    case TSceltaStatus::Accettato:
    case TSceltaStatus::Etichettato:
        return QStringLiteral("(STATUS_SPEDIZ=:STATUS)");
    }
    // Reached only for a value outside the enumerators; condizioni turns the empty result into an
    // error.
    return QString();
}

namespace {

// The documents of the filter: the condition on DDT, after "FROM DDT".
QString condizioni(const TFiltroSpediz &filtro, TSceltaStatus filtroStatus)
{
    // An unknown choice raises db::Error here, which Popola and Elenca rewrap as ESpediz.
    const QString condizione = CondizioneStatus(filtroStatus);
    if (condizione.isEmpty())
        throw db::Error(QStringLiteral("Filtro status non valido: %1").arg(int(filtroStatus)));
    // Each optional clause is added only when its bound is set, and legaCondizioni binds exactly
    // the same parameters under the same tests; the two must change together.
    QString sql = QStringLiteral("WHERE VETTORE=:VETTORE\n");
    if (filtro.DataInizio.isValid())
        sql += QStringLiteral("AND DATADOCUMENTO>=:DATAINIZIO\n");
    if (filtro.DataFine.isValid())
        sql += QStringLiteral("AND DATADOCUMENTO<=:DATAFINE\n");
    if (!filtro.Linea.isEmpty())
        sql += QStringLiteral("AND LINEA=:LINEA\n");
    return sql + QStringLiteral("AND ") + condizione;
}

// The status the condition of a choice names (:STATUS), in the carrier's texts: "Blank e
// respinto" names the refused one.
void legaStatus(db::Statement &s, const TValoriStatus &valori, TSceltaStatus filtroStatus)
{
    // Tutto and SoloBlank have no :STATUS in their condition, so nothing is bound for them. From
    // Inviato on, the enumerator's number equals the status kind: Respinto is 4, StatusRespinto,
    // so its text is bound.
    if (filtroStatus == TSceltaStatus::BlankERespinto)
        s.bind("STATUS", valori.Testo(StatusRespinto));
    else if (filtroStatus >= TSceltaStatus::Inviato)
        s.bind("STATUS", valori.Testo(int(filtroStatus)));
}

void legaCondizioni(db::Statement &s, const TFiltroSpediz &filtro, const TValoriStatus &valori, TSceltaStatus filtroStatus)
{
    s.bind("VETTORE", filtro.Trasportatore);
    if (filtro.DataInizio.isValid())
        s.bind("DATAINIZIO", db::Value(filtro.DataInizio));
    if (filtro.DataFine.isValid())
        s.bind("DATAFINE", db::Value(filtro.DataFine));
    if (!filtro.Linea.isEmpty())
        s.bind("LINEA", filtro.Linea);
    legaStatus(s, valori, filtroStatus);
}

} // namespace

int Popola(TFiltroSpediz &filtro, const TValoriStatus &valori, TSceltaStatus filtroStatus)
{
    try {
        // The key is drawn only once; later populations of the same filter reuse it. A failure of
        // NuovaChiave is caught below and reported like any other population error.
        if (filtro.Chiave == 0)
            filtro.Chiave = NuovaChiave(databaseDi(filtro), filtro.Sessione.date());
        const QString sql = QStringLiteral("INSERT INTO SPEDIZDDT_SESSIONE(SESSIONE, IDDDT)\n"
                                           "SELECT CAST(:SESSIONE AS BIGINT), ID\n"
                                           "FROM DDT\n")
                            + condizioni(filtro, filtroStatus);
        db::Transaction t(databaseDi(filtro));
        db::Statement s(t, sql);
        // The key is cast to BIGINT in the SELECT so the inserted value keeps its full 18 digits.
        s.bind("SESSIONE", db::Value(std::int64_t(filtro.Chiave)));
        legaCondizioni(s, filtro, valori, filtroStatus);
        // The returned count is the number of rows inserted, which is the number of matching
        // documents at that moment.
        const std::uint64_t inseriti = s.execute();
        t.commit();
        return int(inseriti);
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Errore durante il popolamento della sessione corrente:\r") + e.Messaggio());
    }
}

QList<TDocumentoElencato> Elenca(const TFiltroSpediz &filtro, const TValoriStatus &valori, TSceltaStatus filtroStatus)
{
    try {
        const QString sql = QStringLiteral("SELECT ID, LINEA, NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE\n"
                                           "FROM DDT\n")
                            + condizioni(filtro, filtroStatus) + QStringLiteral("\nORDER BY ID");
        // Read-only, so listing writes no session rows and takes no row locks.
        db::Transaction t;
        t.start(databaseDi(filtro), db::TransactionKind::ReadCommittedReadOnly);
        db::Statement s(t, sql);
        legaCondizioni(s, filtro, valori, filtroStatus);
        QList<TDocumentoElencato> documenti;
        s.open();
        while (s.next()) {
            const db::Value data = s.value(3);
            // A document whose date column is not a date, such as NULL, is listed with a null
            // QDate; a missing ID becomes 0.
            const QDate *giorno = std::get_if<QDate>(&data);
            documenti.append({s.integer(0).value_or(0), s.text(1), s.text(2), giorno ? *giorno : QDate(), s.text(4)});
        }
        return documenti;
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Errore durante la lettura dei DDT:\r") + e.Messaggio());
    }
}

QString TimbroScadenza(const QDateTime &sessione)
{
    // The stamp is wall-clock time: step back on the wall clock, whatever the daylight saving.
    const QDateTime orologio(sessione.date(), sessione.time(), Qt::UTC);
    return valuetext::TimbroSessione(orologio.addSecs(-10 * 24 * 3600));
}

qint64 ChiaveScadenza(const QDate &giorno)
{
    // The day ten days back, multiplied by 10^10, is the lowest key of that day. Azzera deletes
    // keys below it, so only sessions from earlier days go.
    return giorno.addDays(-10).toString(QStringLiteral("yyyyMMdd")).toLongLong() * kCifreGeneratore;
}

qint64 NuovaChiave(db::Database &database, const QDate &giorno)
{
    // The generator is ensured on every call, so a database without it gets it before the first
    // key.
    tabellemodulo::Assicura(database, kOggetti);
    db::Transaction t(database, db::TransactionKind::ReadCommitted);
    // GEN_ID with step 1 advances the generator and returns the new value, committed at once so
    // that no other workstation can receive the same number.
    db::Statement s(t, QStringLiteral("SELECT GEN_ID(SPEDIZ_GEN_SESSIONE, 1) FROM RDB$DATABASE"));
    if (!s.next())
        throw db::Error(QStringLiteral("Generatore SPEDIZ_GEN_SESSIONE non leggibile"));
    const qint64 numero = s.integer(0).value_or(0);
    t.commit();
    // Only the generator's last ten digits are kept. For example, a generator value of 12345678901
    // gives 2345678901, and the key is the day yyyymmdd × 10^10 + 2345678901.
    return giorno.toString(QStringLiteral("yyyyMMdd")).toLongLong() * kCifreGeneratore + numero % kCifreGeneratore;
}

void Azzera(TFiltroSpediz &filtro)
{
    // With nothing populated, nothing is deleted, including stale sessions.
    if (filtro.NumeroDDT == 0)
        return;
    try {
        db::Transaction t(databaseDi(filtro));
        // Sessions keyed by the clock (17 digits, earlier versions) go by the moment; those keyed
        // by the generator (18 digits) by their day.
        db::Statement s(t, QStringLiteral("DELETE FROM SPEDIZDDT_SESSIONE\n"
                                          "WHERE SESSIONE=:SESSIONE OR SESSIONE<:SCADENZA\n"
                                          "   OR (SESSIONE>=:NUOVE AND SESSIONE<:SCADENZANUOVE)"));
        // Three cases are deleted: this filter's own rows; clock-keyed rows below the ten-day
        // stamp, all 17 digits and so below every 18-digit key; and generator rows from
        // kPrimaChiave up to the first key of the day ten days back.
        s.bind("SESSIONE", db::Value(std::int64_t(filtro.Chiave)));
        s.bind("SCADENZA", db::Value(timbroNumerico(TimbroScadenza(filtro.Sessione))));
        s.bind("NUOVE", db::Value(std::int64_t(kPrimaChiave)));
        s.bind("SCADENZANUOVE", db::Value(std::int64_t(ChiaveScadenza(filtro.Sessione.date()))));
        s.execute();
        t.commit();
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Errore durante l'azzeramento della sessione corrente:\r") + e.Messaggio());
    }
    // Reached only after the commit: a failure throws above and leaves NumeroDDT unchanged.
    filtro.NumeroDDT = 0;
}

void Prenota(const TFiltroSpediz &filtro, const TValoriStatus &valori, TSceltaStatus filtroStatus, int numeroDDT,
             db::Transaction &transazione)
{
    std::uint64_t prenotati = 0;
    try {
        // The same status condition as the query is re-applied inside the MERGE. A document whose
        // status has changed since the query no longer matches and is not counted.
        const QString condizione = CondizioneStatus(filtroStatus);
        // Setting STATUS_SPEDIZ to its own value changes nothing but locks each matched row until
        // the caller's transaction ends. A second claim on the same rows then fails with a
        // conflict.
        db::Statement s(transazione, QStringLiteral("MERGE INTO DDT A\n"
                                                    "USING (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE\n"
                                                    "       WHERE SESSIONE=:SESSIONE) S\n"
                                                    "ON A.ID=S.IDDDT\n"
                                                    "WHEN MATCHED AND %1 THEN UPDATE SET STATUS_SPEDIZ=A.STATUS_SPEDIZ")
                                         .arg(condizione));
        s.bind("SESSIONE", filtro.TimbroSessione());
        legaStatus(s, valori, filtroStatus);
        // The count is taken from the rows the MERGE updated; DISTINCT keeps a document listed
        // twice in the session from being counted twice.
        prenotati = s.execute();
    } catch (const db::Error &e) {
        throw ESpediz(db::failureText(QStringLiteral("DDT in corso di spedizione da un'altra postazione:"), e,
                                      {QStringLiteral("sugli stessi DDT")}, u"\r"));
    }
    // For example, 10 documents queried with only 9 still matching raises the message asking for a
    // new query. The caller's transaction is left as it is.
    if (prenotati < std::uint64_t(numeroDDT))
        throw ESpediz(QStringLiteral("Alcuni DDT sono stati spediti o modificati dopo l'interrogazione: "
                                     "ripetere l'interrogazione"));
}

void AssegnaStatus(const TFiltroSpediz &filtro, const QString &status, db::Transaction &transazione)
{
    try {
        // A join through MERGE rather than "ID IN (subquery)": the subquery would be run again
        // for every DDT of the company; the documents updated are the same.
        db::Statement s(transazione, QStringLiteral("MERGE INTO DDT A\n"
                                                    "USING (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE\n"
                                                    "       WHERE SESSIONE=:SESSIONE) S\n"
                                                    "ON A.ID=S.IDDDT\n"
                                                    "WHEN MATCHED THEN UPDATE SET STATUS_SPEDIZ=:STATUS"));
        s.bind("SESSIONE", filtro.TimbroSessione());
        // An empty text writes NULL; any other text is stored through db::encode.
        s.bind("STATUS", status.isEmpty() ? db::Value{} : db::Value(db::encode(status)));
        s.execute();
    } catch (const db::Error &e) {
        // StatusNonAggiornato always throws, so a database error never returns from here.
        StatusNonAggiornato(ESpediz(db::causeLines(e, {QStringLiteral("sugli stessi DDT")}).join(u'\r')));
    }
}

QStringList SqlGriglia()
{
    // The LEFT JOIN keeps a session row whose document no longer exists in DDT; it shows with NULL
    // columns.
    return {
        QStringLiteral("SELECT"),
        QStringLiteral("  DDT.*"),
        QStringLiteral("FROM"),
        QStringLiteral("  SPEDIZDDT_SESSIONE"),
        QStringLiteral("  LEFT JOIN DDT ON"),
        QStringLiteral("  SPEDIZDDT_SESSIONE.IDDDT=DDT.ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("  SESSIONE=:SESSIONE"),
    };
}

QStringList LineeDDT(db::Transaction &transazione)
{
    // Runs in the caller's transaction, which is neither started nor committed here.
    db::Statement linee(transazione, QStringLiteral("SELECT\n  NOME\nFROM\n  LINEE\nWHERE\n  TIPO='DDT'\nORDER BY\n  NOME"));
    QStringList nomi;
    while (linee.next())
        nomi << linee.text(0);
    return nomi;
}

TDDTInAttesa::TDDTInAttesa(db::Database &database, const QString &vettore)
    : m_database(database), m_vettore(vettore)
{
}

qint64 TDDTInAttesa::Conta()
{
    // The statement is built and bound once, on the first call; a carrier that is empty uses the
    // condition "ID IS NULL" in place of VETTORE and binds nothing.
    if (!m_query.isPrepared()) {
        m_transazione.start(m_database);
        QString sql = QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  DDT\nWHERE\n");
        sql += m_vettore.isEmpty() ? QStringLiteral("  ID IS NULL\n") : QStringLiteral("  VETTORE=:VETTORE\n");
        sql += QStringLiteral("  AND\n  ") + CondizioneStatus(TSceltaStatus::SoloBlank);
        m_query = db::Statement(m_transazione, sql);
        if (!m_vettore.isEmpty())
            m_query.bind(QStringLiteral("VETTORE"), m_vettore);
    }
    // A new transaction each time, so that the documents sent since are seen.
    m_query.close();
    if (m_transazione.isActive())
        m_transazione.commit();
    m_transazione.start(m_database);
    // No row gives 0, as does a NULL count.
    const qint64 totale = m_query.next() ? m_query.integer(QStringLiteral("TOT")).value_or(0) : 0;
    m_query.close();
    return totale;
}

void StatusNonAggiornato(const EErrore &e)
{
    throw ESpediz(QStringLiteral("Fallito aggiornamento status DDT\r") + e.Messaggio());
}

void AssegnaStatusDDT(TFiltroSpediz &filtro, const TValoriStatus &valori, int tipo, db::Transaction *transazione)
{
    // The kind is checked before any transaction is used: an invalid kind raises without touching
    // the caller's transaction or starting one.
    const QString status = valori.Testo(tipo);
    if (status.isEmpty())
        throw ESpediz(QStringLiteral("Status non assegnabile"));
    if (transazione) {
        // With a caller's transaction, the status is written but not committed; committing is left
        // to the caller.
        filtro.AssegnaStatus(status, *transazione);
        return;
    }
    db::Transaction propria;
    try {
        propria.start(databaseDi(filtro));
        filtro.AssegnaStatus(status, propria);
        // The isActive tests on commit and rollback avoid acting on a transaction that is no
        // longer open.
        if (propria.isActive())
            propria.commit();
    } catch (const db::Error &e) {
        if (propria.isActive())
            propria.rollback();
        // A database error is rethrown as ESpediz with only the database's text.
        throw ESpediz(e.Messaggio());
    }
    // Any other failure leaves `propria`, which rolls back when it goes out of scope.
}

} // namespace sessioneddt
