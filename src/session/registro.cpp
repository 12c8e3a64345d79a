/*
 * Writes and reads the exchange journal: SPEDIZ_REGISTRO holds one row per record, and
 * SPEDIZ_REGISTRO_DDT links a record to its documents. Kind and outcome are stored as the texts of
 * kTipi and kEsiti, indexed by the enum values, so the enums and these arrays must keep the same
 * order. Scrivi makes the tables if needed, links the documents first and counts them into
 * DOCUMENTI, then inserts the record in whatever transaction its caller chose. Leggi builds one
 * filter clause, uses it for both the records query and the documents query, and attaches the
 * documents to their records by ID.
 */
#include "session/registro.h"

#include "base/interruzione.h"
#include "db/database.h"
#include "session/errore.h"
#include "session/tabellemodulo.h"
#include "session/tabxform.h"

#include <QHash>
#include <QSet>
#include <QSysInfo>
#include <QUuid>

namespace registro {

namespace {

const char *const kTipi[] = {"invio-speed", "invio-dhl", "carico-merce", "importa", "esporta-articoli"};
const char *const kEsiti[] = {"riuscito", "fallito", "interrotto"};

// The module's tables, made when a company database lacks them (the schema script holds the same).
const std::vector<tabellemodulo::TOggetto> kOggetti = {
    {"SPEDIZ_REGISTRO",
     "CREATE TABLE SPEDIZ_REGISTRO (\n"
     "  ID          VARCHAR(38) NOT NULL PRIMARY KEY,\n"
     "  QUANDO      TIMESTAMP NOT NULL,\n"
     "  UTENTE      INTEGER,\n"
     "  NOMEUTENTE  VARCHAR(40),\n"
     "  POSTAZIONE  VARCHAR(100),\n"
     "  TIPO        VARCHAR(20) NOT NULL,\n"
     "  ESITO       VARCHAR(12) NOT NULL,\n"
     "  TIMBRO      VARCHAR(60),\n"
     "  FILES       VARCHAR(4000),\n"
     "  RIFERIMENTO VARCHAR(200),\n"
     "  INVIO       VARCHAR(38),\n"
     "  DOCUMENTI   INTEGER NOT NULL,\n"
     "  MESSAGGIO   VARCHAR(8000)\n"
     ")"},
    {"SPEDIZ_REGISTRO_DDT",
     "CREATE TABLE SPEDIZ_REGISTRO_DDT (\n"
     "  IDREGISTRO VARCHAR(38) NOT NULL,\n"
     "  IDDDT      INTEGER NOT NULL,\n"
     "  PRIMARY KEY (IDREGISTRO, IDDDT)\n"
     ")"},
    {"IDX_SPEDIZ_REGISTRO_QUANDO", "CREATE INDEX IDX_SPEDIZ_REGISTRO_QUANDO ON SPEDIZ_REGISTRO (QUANDO)", tabellemodulo::Indice},
    {"IDX_SPEDIZ_REGISTRO_DDT", "CREATE INDEX IDX_SPEDIZ_REGISTRO_DDT ON SPEDIZ_REGISTRO_DDT (IDDDT)", tabellemodulo::Indice},
};

// A text cut to the column's length, its end marked.
QString entro(const QString &testo, int lunghezza)
{
    // With lunghezza 5, "abcdefg" becomes "abcd" plus the ellipsis, five characters in all, which
    // fits the column; a text of exactly 5 is kept whole.
    if (testo.size() <= lunghezza)
        return testo;
    return testo.left(lunghezza - 1) + QChar(0x2026);
}

QString formatoData(const QDateTime &quando)
{
    return quando.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Each insert-select links the new record to every distinct document of a send, or of a desk
// session, in one statement; the CAST gives the bound ID a declared type in the select list.
const char *const kSqlDdtInvio = "INSERT INTO SPEDIZ_REGISTRO_DDT (IDREGISTRO, IDDDT)\n"
                                 "SELECT DISTINCT CAST(:ID AS VARCHAR(38)), IDDDT FROM SPEDIZ_INVII_DDT "
                                 "WHERE IDINVIO=:INVIO";
const char *const kSqlDdtSessione = "INSERT INTO SPEDIZ_REGISTRO_DDT (IDREGISTRO, IDDDT)\n"
                                    "SELECT DISTINCT CAST(:ID AS VARCHAR(38)), IDDDT FROM SPEDIZDDT_SESSIONE "
                                    "WHERE SESSIONE=:SESSIONE";

} // namespace

QString Testo(TTipo tipo)
{
    return QString::fromLatin1(kTipi[int(tipo)]);
}

QString Testo(TEsito esito)
{
    return QString::fromLatin1(kEsiti[int(esito)]);
}

std::optional<TTipo> TipoDaTesto(const QString &testo)
{
    for (int i = 0; i < int(std::size(kTipi)); ++i)
        if (testo == QLatin1String(kTipi[i]))
            return TTipo(i);
    return std::nullopt;
}

QStringList Tipi()
{
    QStringList tipi;
    for (const char *t : kTipi)
        tipi << QString::fromLatin1(t);
    return tipi;
}

TChi Chi(const TTabXForm &sessione)
{
    return TChi{sessione.GetNumUser(), sessione.GetNomeUser(), QSysInfo::machineHostName()};
}

void Prepara(db::Database &database)
{
    tabellemodulo::Assicura(database, kOggetti);
}

void Scrivi(db::Transaction &t, const TChi &chi, const TVoce &voce)
{
    // Prepara runs first so the linking inserts below find their table.
    Prepara(t.database());
    // The record's ID is made here and bound into the link rows before the record itself is
    // inserted.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::uint64_t documenti = 0;
    if (!voce.ddt.empty()) {
        db::Statement s(t, QStringLiteral("INSERT INTO SPEDIZ_REGISTRO_DDT (IDREGISTRO, IDDDT) VALUES (:ID, :DDT)"));
        s.bind("ID", id);
        // Repeated IDs in voce.ddt are skipped, so a duplicate neither collides with the link
        // table's primary key nor counts twice; DOCUMENTI adds up what each execute returns.
        QSet<qint64> visti;
        for (const qint64 ddt : voce.ddt) {
            if (visti.contains(ddt))
                continue;
            visti.insert(ddt);
            s.bind("DDT", db::Value(std::int64_t(ddt)));
            documenti += s.execute();
        }
    } else {
        if (!voce.invio.isEmpty())
            documenti = db::Statement(t, QString::fromLatin1(kSqlDdtInvio)).bind("ID", id).bind("INVIO", voce.invio).execute();
        // The session's documents are tried only when no send ID was given or its query linked
        // nothing: a send whose claim rows are gone links 0 and falls back to SPEDIZDDT_SESSIONE.
        if (documenti == 0 && !voce.sessione.isEmpty())
            documenti = db::Statement(t, QString::fromLatin1(kSqlDdtSessione))
                            .bind("ID", id)
                            .bind("SESSIONE", voce.sessione)
                            .execute();
    }
    db::Statement r(t, QStringLiteral("INSERT INTO SPEDIZ_REGISTRO (ID, QUANDO, UTENTE, NOMEUTENTE, POSTAZIONE, TIPO, "
                                      "ESITO, TIMBRO, FILES, RIFERIMENTO, INVIO, DOCUMENTI, MESSAGGIO)\n"
                                      "VALUES (:ID, :QUANDO, :UTENTE, :NOMEUTENTE, :POSTAZIONE, :TIPO, :ESITO, "
                                      ":TIMBRO, :FILES, :RIFERIMENTO, :INVIO, :DOCUMENTI, :MESSAGGIO)"));
    // Empty texts are stored as NULL; longer ones are cut with entro to the length given at each
    // call, which matches that column in the CREATE TABLE above.
    auto testo = [&](const char *nome, const QString &valore, int lunghezza) {
        if (valore.isEmpty())
            r.bindNull(QString::fromLatin1(nome));
        else
            r.bind(QString::fromLatin1(nome), entro(valore, lunghezza));
    };
    r.bind("ID", id);
    // To the millisecond: records of one second keep their order.
    r.bind("QUANDO", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    r.bind("UTENTE", db::Value(std::int64_t(chi.utente)));
    testo("NOMEUTENTE", chi.nomeUtente, 40);
    testo("POSTAZIONE", chi.postazione, 100);
    r.bind("TIPO", Testo(voce.tipo));
    r.bind("ESITO", Testo(voce.esito));
    testo("TIMBRO", voce.timbro, 60);
    // The file list is stored as one newline-separated text and cut to 4000 characters like any
    // other field.
    testo("FILES", voce.file.join(u'\n'), 4000);
    testo("RIFERIMENTO", voce.riferimento, 200);
    testo("INVIO", voce.invio, 38);
    r.bind("DOCUMENTI", db::Value(std::int64_t(documenti)));
    testo("MESSAGGIO", voce.messaggio, 8000);
    r.execute();
}

void ScriviNelLavoro(db::Transaction &t, const TChi &chi, const TVoce &voce)
{
    // Only db::Error is converted; any other exception passes through unchanged.
    try {
        Scrivi(t, chi, voce);
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Errore durante la scrittura del registro degli scambi:\n") + e.Messaggio());
    }
}

QString ScriviDopo(db::Database &database, const TChi &chi, const TVoce &voce)
{
    // The suspension lives until the function returns, so the whole write and its commit happen
    // under it.
    interruzione::TSospensione sospensione;
    try {
        db::Transaction t(database, db::TransactionKind::ReadCommitted);
        Scrivi(t, chi, voce);
        t.commit();
        return {};
    } catch (const db::Error &e) {
        return QStringLiteral("\nRegistro degli scambi non aggiornato: ") + e.Messaggio();
    }
}

QString ScriviDopo(TTabXForm &sessione, const TVoce &voce)
{
    return ScriviDopo(sessione.IBDatabase1, Chi(sessione), voce);
}

QString AggiungiNota(TTabXForm &sessione, const QString &invio, const QString &nota)
{
    interruzione::TSospensione sospensione;
    try {
        db::Transaction t(sessione.IBDatabase1, db::TransactionKind::ReadCommitted);
        // Looks only for the successful record of the send; a send with only failed or stopped
        // records gets no note.
        db::Statement leggi(t, QStringLiteral("SELECT ID, MESSAGGIO FROM SPEDIZ_REGISTRO WHERE INVIO=:INVIO AND ESITO=:ESITO"));
        leggi.bind("INVIO", invio).bind("ESITO", Testo(TEsito::Riuscito));
        // Only the first matching row is updated; when there is none, the transaction commits
        // unchanged and the empty text still reports success.
        if (leggi.next()) {
            const QString id = leggi.text(0);
            // The note goes on a new line after the stored message, and the whole is cut to the
            // column's 8000 characters, so a long message loses its end, note included.
            const QString messaggio = leggi.text(1) + u'\n' + nota;
            db::Statement s(t, QStringLiteral("UPDATE SPEDIZ_REGISTRO SET MESSAGGIO=:MESSAGGIO WHERE ID=:ID"));
            s.bind("MESSAGGIO", entro(messaggio, 8000)).bind("ID", id);
            s.execute();
        }
        t.commit();
        return {};
    } catch (const db::Error &e) {
        return QStringLiteral("\nRegistro degli scambi non aggiornato: ") + e.Messaggio();
    }
}

std::optional<TEsito> EsitoDaTesto(const QString &testo)
{
    for (int i = 0; i < 3; ++i)
        if (testo == QLatin1String(kEsiti[i]))
            return TEsito(i);
    return std::nullopt;
}

QStringList Esiti()
{
    QStringList esiti;
    for (const char *e : kEsiti)
        esiti << QLatin1String(e);
    return esiti;
}

QList<qint64> CercaDdt(db::Database &database, const QString &linea, const QString &numero, int anno)
{
    db::Transaction t(database, db::TransactionKind::ReadCommittedReadOnly);
    // An anno of 0 drops the year condition, so the query matches every year; the :ANNO bind below
    // follows the same test.
    db::Statement s(t, QStringLiteral("SELECT ID FROM DDT WHERE LINEA=:LINEA AND NDOCUMENTO=:NUMERO")
                           + (anno ? QStringLiteral(" AND EXTRACT(YEAR FROM DATADOCUMENTO)=:ANNO") : QString())
                           + QStringLiteral(" ORDER BY ID"));
    s.bind("LINEA", linea).bind("NUMERO", numero);
    if (anno)
        s.bind("ANNO", db::Value(std::int64_t(anno)));
    QList<qint64> id;
    while (s.next())
        id << s.integer(0).value_or(0);
    return id;
}

QList<TRecord> Leggi(db::Database &database, const TFiltro &filtro)
{
    Prepara(database);
    QStringList condizioni;
    // A null bound adds no condition; with no condition at all, dove stays empty and every record
    // is read.
    if (filtro.dal.isValid())
        condizioni << QStringLiteral("R.QUANDO >= :DAL");
    // The end date is inclusive: it becomes QUANDO before the start of the following day, so
    // records late on day D pass and those of day D+1 do not.
    if (filtro.al.isValid())
        condizioni << QStringLiteral("R.QUANDO < :DOPO");
    if (filtro.tipo)
        condizioni << QStringLiteral("R.TIPO = :TIPO");
    if (filtro.esito)
        condizioni << QStringLiteral("R.ESITO = :ESITO");
    if (filtro.ddt)
        condizioni << QStringLiteral("EXISTS (SELECT 1 FROM SPEDIZ_REGISTRO_DDT X WHERE X.IDREGISTRO=R.ID AND X.IDDDT=:DDT)");
    const QString dove = condizioni.isEmpty() ? QString() : QStringLiteral("\nWHERE ") + condizioni.join(QStringLiteral(" AND "));
    // lega binds and opens a statement; it serves both queries because both carry the same dove
    // clause and therefore the same parameters.
    const auto lega = [&](db::Statement &s) {
        if (filtro.dal.isValid())
            s.bind("DAL", formatoData(filtro.dal.startOfDay()));
        if (filtro.al.isValid())
            s.bind("DOPO", formatoData(filtro.al.addDays(1).startOfDay()));
        if (filtro.tipo)
            s.bind("TIPO", Testo(*filtro.tipo));
        if (filtro.ddt)
            s.bind("DDT", db::Value(std::int64_t(*filtro.ddt)));
        if (filtro.esito)
            s.bind("ESITO", Testo(*filtro.esito));
        s.open();
    };

    db::Transaction t(database, db::TransactionKind::ReadCommittedReadOnly);
    db::Statement s(t, QStringLiteral("SELECT R.ID, R.QUANDO, R.UTENTE, R.NOMEUTENTE, R.POSTAZIONE, R.TIPO, R.ESITO, "
                                      "R.TIMBRO, R.FILES, R.RIFERIMENTO, R.INVIO, R.DOCUMENTI, R.MESSAGGIO\n"
                                      "FROM SPEDIZ_REGISTRO R")
                           + dove + QStringLiteral("\nORDER BY R.QUANDO, R.ID"));
    lega(s);
    QList<TRecord> records;
    // Maps a record's ID to its index in records, so the documents below can be attached to it.
    QHash<QString, qsizetype> posizione;
    while (s.next()) {
        TRecord r;
        r.id = s.text(0);
        // Only the first 19 characters are parsed, so the milliseconds written by Scrivi are
        // dropped from quando.
        r.quando = QDateTime::fromString(s.text(1).left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        r.chi = TChi{s.integer(2).value_or(0), s.text(3), s.text(4)};
        r.tipo = s.text(5);
        r.esito = s.text(6);
        r.timbro = s.text(7);
        r.file = s.text(8);
        r.riferimento = s.text(9);
        r.invio = s.text(10);
        r.documenti = int(s.integer(11).value_or(0));
        r.messaggio = s.text(12);
        posizione.insert(r.id, records.size());
        records << r;
    }
    // The documents of every record chosen, in one query.
    db::Statement d(t, QStringLiteral("SELECT D.IDREGISTRO, D.IDDDT, DD.LINEA, DD.NDOCUMENTO, DD.DATADOCUMENTO, "
                                      "DD.CODICECLIENTE FROM SPEDIZ_REGISTRO_DDT D\n"
                                      "JOIN SPEDIZ_REGISTRO R ON R.ID=D.IDREGISTRO\n"
                                      "LEFT JOIN DDT DD ON DD.ID=D.IDDDT")
                           + dove + QStringLiteral("\nORDER BY D.IDREGISTRO, D.IDDDT"));
    // Joining SPEDIZ_REGISTRO under the same dove limits the links to the records just read;
    // ordering by IDDDT puts each record's documents in ascending ID.
    lega(d);
    while (d.next())
        if (const auto p = posizione.constFind(d.text(0)); p != posizione.cend()) {
            const qint64 id = d.integer(1).value_or(0);
            const db::Value data = d.value(4);
            // The LEFT JOIN leaves the document's fields null when it is no longer in DDT; a value
            // that is not a date gives an invalid QDate, while the ID still comes from the link.
            const QDate *giorno = std::get_if<QDate>(&data);
            records[p.value()].ddt << id;
            records[p.value()].documentiDdt << TDocumentoRegistro{id, d.text(2), d.text(3), giorno ? *giorno : QDate(), d.text(5)};
        }
    return records;
}

} // namespace registro
