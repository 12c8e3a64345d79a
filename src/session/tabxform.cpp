/*
 * Implements the session context: opening the user and company databases, the current user's
 * lookups, an in-memory table of session values and the reads and writes of the company's TABX
 * parameters. ApriDatabase tries a fixed chain of ways to reach a database file and stops at the
 * first that connects or at a message that ends the search. Each user-database query runs in
 * TransazioneUser and each TABX query in IBTransaction1; both start lazily when inactive, so
 * ConnettiDatabase1 has to connect IBDatabase1 before any TABX call. SetUserPerNum fills the user
 * number and company name that CaricaParametro and the per-user TABX queries filter on.
 */
#include "session/tabxform.h"

#include "session/tabellemodulo.h"

#include "db/clientefirebird.h"
#include "db/errortext.h"
#include "db/textcodec.h"
#include "session/aperturadatabase.h"
#include "session/interazione.h"
#include "session/parametrimodulo.h"
#include "session/registro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Administrator of the database server. The password is a setting: ISC_PASSWORD, the variable
// the Firebird client itself knows, or the server's factory default. The embedded engine needs none.
db::Credentials credenzialiServer()
{
    db::Credentials c;
    const QByteArray password = qgetenv("ISC_PASSWORD");
    // qgetenv gives an empty array both when ISC_PASSWORD is unset and when it is set to nothing;
    // either way the default password is used. No user name is set here.
    c.password = password.isEmpty() ? QStringLiteral("masterkey") : QString::fromLocal8Bit(password);
    return c;
}

bool suServer(const QString &nome)
{
    // "server:path" or "server/port:path"; a Windows drive letter ("C:\...") is not a server.
    const qsizetype duePunti = nome.indexOf(u':');
    // A colon at index 1 is a drive letter and a missing colon gives -1. For example
    // "srv:/dati/a.fdb" gives 3, a server; "C:\dati\a.fdb" gives 1, a local file.
    return duePunti > 1;
}

// Connects, or (with crea) creates the database under that name when connecting fails; motivo,
// when given, receives the database's reason for refusing the connection.
bool connetti(db::Database &database, const QString &nome, bool crea, QString *motivo = nullptr)
{
    // ApriDatabase passes the same Database object to every attempt, so any earlier connection is
    // dropped before each try.
    database.close();
    // Local and embedded paths get empty credentials; only server names get the administrator's.
    const db::Credentials credenziali = suServer(nome) ? credenzialiServer() : db::Credentials{};
    try {
        database.open(nome, credenziali);
        return true;
    } catch (const db::Error &e) {
        // motivo keeps the reason the open failed; the reason a later create fails is never
        // reported.
        if (motivo)
            *motivo = e.Messaggio();
    }
    if (!crea)
        return false;
    // Only a create that succeeds tells the user; a failed create is silent and gives false.
    try {
        database.create(nome, credenziali);
        InterazioneUtente().Messaggio(nullptr, QStringLiteral("Effettuata creazione data base"));
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

// Shared by the local-file refusal and by the last attempt, when the user names no server.
const QString aperturaNonRiuscita = QStringLiteral("Apertura / creazione del database non riuscita!");

// The answer of chiediServer; an empty computer means no server is known.
struct TServerChiesto {
    QString computer;
    QString lettera;
};

TServerChiesto chiediServer(const QString &cartella)
{
    // cartella already ends with a separator, as ApriDatabase passes it.
    const QString ini = cartella + QStringLiteral("dati.ini");
    const TDatiIni dati = LeggiDatiIni(ini);
    TServerChiesto s{dati.NomeServer, dati.LetteraDiscoServer};
    // The user is asked only when dati.ini has no server name. The drive letter from the ini is
    // offered as the starting answer.
    if (s.computer.isEmpty()) {
        InterazioneUtente().Messaggio(nullptr, QStringLiteral("Non trovato dati.ini"));
        const TRispostaDueValori r = InterazioneUtente().ChiediDueValori(
            nullptr, QStringLiteral("Non trovato dati.ini"),
            {QStringLiteral("Inserire il nome del computer e la lettera della sua"),
             QStringLiteral("unità disco dove risulta ospitato (o sarà ospitato) il database")},
            QString(), s.lettera);
        // A declined question leaves computer empty. An accepted one is written back to dati.ini,
        // so the next start finds it, and the drive letter is written only when given.
        if (r.accettato) {
            s.computer = r.valore1;
            s.lettera = r.valore2;
            ScriviDatiIni(ini, QStringLiteral("Nome Server"), s.computer);
            if (!s.lettera.isEmpty())
                ScriviDatiIni(ini, QStringLiteral("Lettera Disco Server"), s.lettera);
        }
    }
    return s;
}

QString conSeparatore(QString cartella)
{
    // For example "C:/dati" becomes "C:/dati/", while "C:\dati\" stays as it is; an empty string
    // becomes "/".
    if (!cartella.endsWith(u'/') && !cartella.endsWith(u'\\'))
        cartella += u'/';
    return cartella;
}

} // namespace

TTabXForm::TTabXForm(QObject *owner, TDatabaseUtenti utenti)
    : QObject(owner)
{
    const QString cartella = CartellaHost();
    const QString cartellaUtenti = cartella + QStringLiteral("user/");
    const bool crea = utenti == TDatabaseUtenti::CreaSeManca;
    // The user folder is made only when a missing database may be created; otherwise opening fails
    // and is reported.
    if (crea)
        QDir().mkpath(cartellaUtenti);
    // On failure the constructor returns with TransazioneUser never started; DatabaseUtentiAperto
    // then reports false.
    if (!ApriDatabase(IBDatabaseUser, cartellaUtenti, QStringLiteral("user.fdb"), crea)) {
        InterazioneUtente().Errore(nullptr, QStringLiteral("Errore inizializzazione database utenti"));
        return;
    }
    // Two workstations starting for the first time at once both find TABSCRIPT missing: making
    // it waits for the other one (tabellemodulo) instead of failing.
    try {
        // The default transaction starts only after TABSCRIPT exists. If making it fails, the
        // error is shown and TransazioneUser stays inactive until primoValoreUtenti or
        // CaricaParametro start it.
        tabellemodulo::CreaSeManca(
            IBDatabaseUser, QStringLiteral("TABSCRIPT"),
            QStringLiteral("CREATE TABLE TABSCRIPT(PROGETTO VARCHAR(15) NOT NULL,"
                           "SCRIPTFORM VARCHAR(15) NOT NULL,CONTESTO SMALLINT NOT NULL,"
                           "UTENTE VARCHAR(15) NOT NULL,DESCRIZIONESITUAZIONE BLOB,SCRIPT BLOB,"
                           "MODIFICATODAUTENTE SMALLINT,DATAULTIMAMODIFICA DATE,STATUS SMALLINT,"
                           "CONSTRAINT ZUBTAB_CHIAVEPRIMARIA PRIMARY KEY (PROGETTO,SCRIPTFORM,CONTESTO,UTENTE));"));
        TransazioneUser.start(IBDatabaseUser);
    } catch (const db::Error &e) {
        InterazioneUtente().Errore(nullptr, QStringLiteral("Errore interno di CREATE: impossibile creare la tabella TABSCRIPT\n")
                                                + e.Messaggio());
    }
}

TTabXForm::~TTabXForm()
{
    // Transactions end before their connections close: uncommitted work is rolled back.
    try {
        // The company transaction goes first. A db::Error from either rollback ends both, so an
        // error from the first skips the second.
        IBTransaction1.rollback();
        TransazioneUser.rollback();
    } catch (const db::Error &) {
    }
}

QString TTabXForm::CartellaHost()
{
    const QByteArray impostata = qgetenv("SPEDIZ_CARTELLA_HOST");
    // An empty SPEDIZ_CARTELLA_HOST counts as unset.
    const QString cartella = impostata.isEmpty() ? QCoreApplication::applicationDirPath()
                                                 : QString::fromLocal8Bit(impostata);
    // A relative setting resolves against the current directory. QDir gives '/' separators and
    // conSeparatore adds the trailing one.
    return conSeparatore(QDir(cartella).absolutePath());
}

bool TTabXForm::ApriDatabase(db::Database &database, const QString &cartellaData, const QString &fileDato, bool crea)
{
    // Without the Firebird client no database opens, wherever it is: said once, nothing asked.
    try {
        // db::ClienteFirebird() raises db::Error when the client is not available; its message is
        // shown and no other attempt is made.
        db::ClienteFirebird();
    } catch (const db::Error &e) {
        InterazioneUtente().Errore(nullptr, e.Messaggio());
        return false;
    }
    const QString cartella = conSeparatore(cartellaData);
    // An empty file name means archivio.fdb.
    const QString file = fileDato.isEmpty() ? QStringLiteral("archivio.fdb") : fileDato;
    // dati.ini is read from the database's own folder; its keys choose which attempts below run.
    const TDatiIni ini = LeggiDatiIni(cartella + QStringLiteral("dati.ini"));

    // First attempt: "server:alias", only when dati.ini gives both. A failure falls through to the
    // next attempt.
    if (!ini.NomeServer.isEmpty() && !ini.Alias.isEmpty()) {
        if (connetti(database, ini.NomeServer + u':' + ini.Alias, crea))
            return true;
    }
    // Second attempt, final when dati.ini gives a path. For example server "srv" and path "dati"
    // give "\\srv\dati\archivio.fdb", and the result is returned whether or not it connects.
    if (!ini.PercorsoDatabase.isEmpty()) {
        QString percorso = QStringLiteral("\\\\") + ini.NomeServer + u'\\' + ini.PercorsoDatabase;
        if (!percorso.endsWith(u'\\'))
            percorso += u'\\';
        return connetti(database, percorso + file, crea);
    }

    // Third attempt: the folder itself, or the folder translated when it is a network path. stop
    // means a message has ended the search.
    bool stop = false;
    bool condivisioneConNome = false;
    QString g = cartella;
    // ConvertiPercorsoRete uses the server-side path from dati.ini; when it stops, its message
    // explains why and g stays the folder as given.
    if (PercorsoDiRete(cartella)) {
        const TConversioneRete c = ConvertiPercorsoRete(cartella, ini.PercorsoNelServer);
        stop = c.Stop;
        condivisioneConNome = c.CondivisioneConNome;
        if (stop)
            InterazioneUtente().Messaggio(nullptr, c.Messaggio);
        else
            g = c.Cartella;
    }
    bool connesso = false;
    // Filled only by this attempt; it is read only by the local-file check below.
    QString motivo;
    if (!stop)
        connesso = connetti(database, g + file, crea, &motivo);
    // A file the embedded engine cannot open (in use, damaged, not readable) is not a matter
    // of a missing server: say why the database refused it.
    if (!connesso && !stop && g == cartella && QFileInfo::exists(g + file)) {
        InterazioneUtente().Messaggio(nullptr, aperturaNonRiuscita + u'\n' + motivo);
        stop = true;
    }
    // With a named share the translated path was the last option, and asking for a server would
    // not help.
    if (!connesso && !stop && condivisioneConNome) {
        InterazioneUtente().Messaggio(nullptr, QStringLiteral(
            "Errore: nonostante le configurazioni, il particolare percorso di rete sta rendendo impossibile l'attivazione del database"));
        stop = true;
    }
    // Last attempt: ask the user for the computer and drive (saved in dati.ini), and build the
    // server name with NomeSuServer.
    if (!connesso && !stop) {
        const TServerChiesto server = chiediServer(cartella);
        if (!server.computer.isEmpty())
            connesso = connetti(database, NomeSuServer(server.computer, g + file, server.lettera), crea);
        else
            InterazioneUtente().Messaggio(nullptr, aperturaNonRiuscita);
    }
    // The connection state is the result, whichever attempt made it.
    return database.isConnected();
}

// ------------------------------------------------------------------ user

void TTabXForm::riavviaTransazioneUtenti()
{
    // A commit, not a rollback, so pending work is kept; the new transaction sees what is
    // committed now.
    if (TransazioneUser.isActive())
        TransazioneUser.commit();
    TransazioneUser.start(IBDatabaseUser);
}

// Binds one parameter and gives the first column of the first row, or an empty string when no row
// matches.
QString TTabXForm::primoValoreUtenti(const QString &sql, const QString &parametro, const QString &valore)
{
    if (!TransazioneUser.isActive())
        TransazioneUser.start(IBDatabaseUser);
    db::Statement s(TransazioneUser, sql);
    s.bind(parametro, valore);
    return s.next() ? s.text(0) : QString();
}

void TTabXForm::SetUserPerNum(qint64 numero)
{
    // Kept even when no user has this code; the lookups below then bind an empty name and give
    // empty strings.
    m_numeroUtente = numero;
    // CODICE is compared as text, as the host keeps it.
    m_nomeUtente = primoValoreUtenti(QStringLiteral("SELECT NOMEUTENTE FROM UTENTI\nWHERE (CODICE=:CODICE)"),
                                     QStringLiteral("CODICE"), QString::number(numero));
    m_passwordUtente = primoValoreUtenti(QStringLiteral("SELECT PWDUTENTE FROM UTENTI\nWHERE (NOMEUTENTE=:NOME)"),
                                         QStringLiteral("NOME"), m_nomeUtente);
    // The company name is read in a fresh transaction, after the two lookups above are committed.
    riavviaTransazioneUtenti();
    m_nomeDitta = primoValoreUtenti(QStringLiteral("SELECT DITTA FROM UTENTI\nWHERE (NOMEUTENTE=:NOME)"),
                                    QStringLiteral("NOME"), m_nomeUtente);
}

// Filters on the user number and company name set by SetUserPerNum; before that they are 0 and
// empty. No matching row gives an empty string.
QString TTabXForm::CaricaParametro(const QString &nome)
{
    if (!TransazioneUser.isActive())
        TransazioneUser.start(IBDatabaseUser);
    db::Statement s(TransazioneUser, QStringLiteral("SELECT VALORE FROM TABTERVANI WHERE\n"
                                                    "(UTENTE=:UTENTE)AND\n(INTESTAZIONE=:DITTA)AND\n"
                                                    "(PARAMETRO=:PARAMETRO)"));
    s.bind("UTENTE", QString::number(m_numeroUtente)).bind("DITTA", m_nomeDitta).bind("PARAMETRO", nome);
    return s.next() ? s.text(0) : QString();
}

bool TTabXForm::ScritturaHandleDiApertura(qint64 idFinestra, qint64 handle)
{
    try {
        // The update runs in a fresh transaction and is committed at once, keeping the transaction
        // open. An id that matches no row still gives true.
        riavviaTransazioneUtenti();
        db::Statement s(TransazioneUser, QStringLiteral("UPDATE VESKOLOGFUNZ SET HANDLEFINESTRA=:HANDLE\n"
                                                        "WHERE IDFINESTRA=:ID"));
        s.bind("HANDLE", QString::number(handle)).bind("ID", QString::number(idFinestra));
        s.execute();
        TransazioneUser.commitRetaining();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

// ------------------------------------------------------------------ MemTabX

TVoceMemTabX *TTabXForm::voce(const QString &nome)
{
    // Matches on Nome alone. Inserisci keys entries by type, name and user, so several may share a
    // name; this gives the first.
    for (TVoceMemTabX &v : m_memTabX)
        if (v.Nome == nome)
            return &v;
    return nullptr;
}

const TVoceMemTabX *TTabXForm::voce(const QString &nome) const
{
    for (const TVoceMemTabX &v : m_memTabX)
        if (v.Nome == nome)
            return &v;
    return nullptr;
}

QString TTabXForm::GetV(const QString &nome) const
{
    const TVoceMemTabX *v = voce(nome);
    // An absent name and an empty value both give an empty string.
    return v ? v->Testo : QString();
}

QString TTabXForm::GetM(const QString &nome) const
{
    const TVoceMemTabX *v = voce(nome);
    return v ? v->Memo : QString();
}

bool TTabXForm::SetV(const QString &nome, const QString &valore)
{
    TVoceMemTabX *v = voce(nome);
    // Only existing entries change: an unknown name gives false and nothing is added.
    if (!v)
        return false;
    v->Testo = valore;
    return true;
}

bool TTabXForm::SetM(const QString &nome, const QString &valore)
{
    TVoceMemTabX *v = voce(nome);
    if (!v)
        return false;
    v->Memo = valore;
    return true;
}

void TTabXForm::Inserisci(const QString &tipo, const QString &nome, const QString &utente,
                          const QString &livello2, const QString &livello1, const QString &memo,
                          const QString &data, const QString &testo, const QString &numero)
{
    // Text that is not an integer, including an empty one, becomes "no value". So an empty utente
    // matches only entries stored with no user.
    auto intero = [](const QString &t) -> std::optional<int> {
        bool ok = false;
        const int n = t.toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    const std::optional<int> nUtente = intero(utente);
    TVoceMemTabX *trovata = nullptr;
    // The loop does not stop early, so when several entries match, the last one is updated.
    for (TVoceMemTabX &v : m_memTabX)
        if (v.Tipo == tipo && v.Nome == nome && v.Utente == nUtente)
            trovata = &v;
    if (!trovata) {
        // Growing the vector can move its entries: a pointer from voce does not outlive an
        // Inserisci.
        m_memTabX.emplace_back();
        trovata = &m_memTabX.back();
        // Codes come from a counter of this object that starts at 1 and is never reused.
        trovata->Codice = m_prossimoCodice++;
        trovata->Tipo = tipo.left(10);
        trovata->Nome = nome.left(64);
        trovata->Utente = nUtente;
    }
    // On a match every value field is overwritten, and numbers or levels that are not integers are
    // cleared.
    bool ok = false;
    const qint64 n = numero.toLongLong(&ok);
    trovata->Numero = ok ? std::optional<qint64>(n) : std::nullopt;
    trovata->Testo = testo.left(128);
    // Any other format gives an invalid QDate.
    trovata->Data = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
    trovata->Memo = memo;
    trovata->Livello1 = intero(livello1);
    trovata->Livello2 = intero(livello2);
}

// ------------------------------------------------------------------ company database

bool TTabXForm::ConnettiDatabase1(const QString &nome)
{
    // The session entry holds the whole file path, split here into folder and file for
    // ApriDatabase, which may create it.
    const QFileInfo percorso(GetV(nome));
    const bool ok = ApriDatabase(IBDatabase1, percorso.absolutePath(), percorso.fileName());
    if (!ok) {
        InterazioneUtente().Errore(nullptr, QStringLiteral("Errore apertura archivio"));
        return false;
    }
    // The journal's tables, before any transaction: one begun earlier would not see them. A
    // database where they cannot be made is said by the first exchange that writes its record.
    try {
        registro::Prepara(IBDatabase1);
    } catch (const db::Error &) {
    }
    try {
        // A failed start closes the database, so it is never left connected without its default
        // transaction.
        IBTransaction1.start(IBDatabase1);
    } catch (const db::Error &e) {
        InterazioneUtente().Errore(nullptr, QStringLiteral("Errore apertura archivio\n") + e.Messaggio());
        IBDatabase1.close();
        return false;
    }
    return true;
}

void TTabXForm::assicuraTransazione()
{
    // Starts the default transaction when none runs: at the first query, or after a failed start.
    if (!IBTransaction1.isActive())
        IBTransaction1.start(IBDatabase1);
}

void TTabXForm::RileggiParametri()
{
    // Pending work in the transaction is committed, not dropped.
    if (IBTransaction1.isActive())
        IBTransaction1.commit();
    IBTransaction1.start(IBDatabase1);
}

QString TTabXForm::valoreParametro(const QString &colonna, const QString &nome, bool perUtente)
{
    // One name read through the list path; value(0) gives an empty string for a name with no row.
    return valoriParametro(colonna, QStringList{nome}, perUtente).value(0);
}

QStringList TTabXForm::valoriParametro(const QString &colonna, const QStringList &nomi, bool perUtente)
{
    assicuraTransazione();
    // The column is put into the text; only TESTO and MEMO are passed by the callers shown.
    QString sql = QStringLiteral("SELECT %1 FROM TABX\nWHERE (NOME=:NOME)").arg(colonna);
    if (perUtente)
        sql += QStringLiteral("AND(UTENTE=:UTENTE)");
    db::Statement s(IBTransaction1, sql);
    // The user is bound once, outside the loop, because it is the same for every name.
    if (perUtente)
        s.bind("UTENTE", QString::number(m_numeroUtente));
    QStringList valori;
    valori.reserve(nomi.size());
    // For example names {"A","B"} with no row for B give {valore di A, ""}: one result per name,
    // in order. An empty list gives an empty result.
    for (const QString &nome : nomi) {
        s.bind("NOME", nome);
        valori << (s.next() ? s.text(0) : QString());
        // Closing the cursor lets the next name's bind and next() run the prepared statement
        // again.
        s.close();
    }
    return valori;
}

QString TTabXForm::ValoreTabX(const QString &nome, bool perUtente)
{
    return valoreParametro(QStringLiteral("TESTO"), nome, perUtente);
}

QStringList TTabXForm::ValoriTabX(const QStringList &nomi, bool perUtente)
{
    return valoriParametro(QStringLiteral("TESTO"), nomi, perUtente);
}

QString TTabXForm::ValoreMTabX(const QString &nome, bool perUtente)
{
    return valoreParametro(QStringLiteral("MEMO"), nome, perUtente);
}

bool TTabXForm::scriviParametro(const QString &colonna, const QString &nome, const QString &valoreDato, bool perUtente)
{
    // The existence query is not guarded: its errors reach the caller.
    assicuraTransazione();
    QString condizione = QStringLiteral("WHERE (NOME=:NOME)");
    if (perUtente)
        condizione += QStringLiteral("AND(UTENTE=:UTENTE)");
    bool esiste;
    {
        // Only whether a row exists matters; its columns are not read.
        db::Statement s(IBTransaction1, QStringLiteral("SELECT * FROM TABX\n") + condizione);
        s.bind("NOME", nome);
        if (perUtente)
            s.bind("UTENTE", QString::number(m_numeroUtente));
        esiste = s.next();
    }
    // Stored texts hold no apostrophe: the suite keeps the acute accent in its place. A folder or
    // file of the module keeps it, or it would name another place.
    QString valore = valoreDato;
    const parametri::TParametroModulo *parametro = parametri::Cerca(nome);
    if (!parametro || !(parametro->uso & parametri::Percorso))
        valore.replace(u'\'', QChar(0x00B4));
    try {
        if (!esiste) {
            // CODICE comes from the generator CODICETABXCOUNTER.
            db::Statement s(IBTransaction1,
                            QStringLiteral("INSERT INTO TABX (CODICE,NOME,%1,UTENTE) VALUES(\n"
                                           "GEN_ID(CODICETABXCOUNTER,1),\n:NOME,\n:VALORE,\n:UTENTE)")
                                .arg(colonna));
            s.bind("NOME", nome);
            // On insert an empty value is stored as NULL. On update it is stored as encoded empty
            // text.
            s.bind("VALORE", valore.isEmpty() ? db::Value{} : db::Value(db::encode(valore)));
            // A parameter not per user is inserted with a NULL UTENTE.
            s.bind("UTENTE", perUtente ? db::Value(std::int64_t(m_numeroUtente)) : db::Value{});
            s.execute();
        } else {
            db::Statement s(IBTransaction1, QStringLiteral("UPDATE TABX SET %1=:VALORE\n").arg(colonna) + condizione);
            s.bind("NOME", nome);
            s.bind("VALORE", db::Value(db::encode(valore)));
            if (perUtente)
                s.bind("UTENTE", QString::number(m_numeroUtente));
            s.execute();
        }
        // Commits while keeping the transaction open, so the reads that follow stay in it until
        // RileggiParametri.
        IBTransaction1.commitRetaining();
        m_motivoScritturaFallita.clear();
        return true;
    } catch (const db::Error &e) {
        // Only errors of the write reach here; the reason is built by db::causeLines and later
        // appended by MsgSalvataggioFallito.
        m_motivoScritturaFallita = db::causeLines(e, {QStringLiteral("sugli stessi parametri")}).join(u'\n');
        return false;
    }
}

bool TTabXForm::SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente)
{
    return scriviParametro(QStringLiteral("TESTO"), nome, valore, perUtente);
}

bool TTabXForm::SettaValoreMTabX(const QString &nome, const QString &valore, bool perUtente)
{
    return scriviParametro(QStringLiteral("MEMO"), nome, valore, perUtente);
}

QString TTabXForm::ValoreGeneratore(const QString &generatore)
{
    // A generator name is an identifier, not a value: it cannot be bound, so it is checked.
    for (const QChar c : generatore)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$'))
            throw db::Error(QStringLiteral("Nome di generatore non valido: %1").arg(generatore));
    // An empty name passes the loop and reaches the statement.
    assicuraTransazione();
    // GEN_ID with step 1 advances the generator, so every call takes a new value even when it is
    // not used.
    db::Statement s(IBTransaction1, QStringLiteral("SELECT GEN_ID(%1,1) FROM RDB$DATABASE").arg(generatore));
    return s.next() ? s.text(0) : QString();
}

QString TTabXForm::MsgSalvataggioFallito(const QString &nome) const
{
    const QString messaggio = QStringLiteral("Errore durante il salvataggio di %1").arg(nome);
    // For example nome "X" with a known reason gives "Errore durante il salvataggio di X:\n"
    // followed by the reason.
    return m_motivoScritturaFallita.isEmpty() ? messaggio : messaggio + QStringLiteral(":\n") + m_motivoScritturaFallita;
}
