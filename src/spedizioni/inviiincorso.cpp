#include "spedizioni/inviiincorso.h"

#include "base/interruzione.h"
#include "db/database.h"
#include "db/vigilanza.h"
#include "db/valuetext.h"
#include "net/ftpclient.h"
#include "session/componentspediz.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/registro.h"
#include "spedizioni/sessioneddt.h"
#include "session/tabellemodulo.h"
#include "session/tabxform.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QUuid>

namespace inviiincorso {

namespace {

// How far a send went; only ever moves forward.
enum TFase {
    FasePrenotato = 0,    // documents claimed; nothing named on the server yet
    FaseFileRegistrati = 1,  // the names on the server are known; uploads may have begun
    FaseInConsegna = 2,   // every file stored; the delivering rename may have reached the server
    FaseInRimozione = 3,  // found not delivered: its files are being removed
    // Every file stored and their final names found free on the server, so that those names are
    // the send's own from here on: the renames of the companions may have begun, not the
    // delivering one. (Before it, a file under a final name is somebody else's.)
    FaseInRinomina = 4,
};

// The module's tables, made when a company database lacks them.
const std::vector<tabellemodulo::TOggetto> kOggetti = {
    {"SPEDIZ_INVII",
     "CREATE TABLE SPEDIZ_INVII (\n"
     "  ID          VARCHAR(38) NOT NULL PRIMARY KEY,\n"
     "  VETTORE     VARCHAR(20) NOT NULL,\n"
     "  INIZIO      TIMESTAMP NOT NULL,\n"
     "  FASE        SMALLINT NOT NULL,\n"
     "  TIMBRO      VARCHAR(40),\n"
     "  FILE_SERVER VARCHAR(4000)\n"
     ")"},
    // The owner's lock: a row the running send has inserted and not committed.
    {"SPEDIZ_INVII_BLOCCHI", "CREATE TABLE SPEDIZ_INVII_BLOCCHI (ID VARCHAR(38) NOT NULL PRIMARY KEY)"},
    // One row per claimed document: the key refuses a second claim of it for the same carrier.
    {"SPEDIZ_INVII_DDT",
     "CREATE TABLE SPEDIZ_INVII_DDT (\n"
     "  VETTORE VARCHAR(20) NOT NULL,\n"
     "  IDDDT   INTEGER NOT NULL,\n"
     "  IDINVIO VARCHAR(38) NOT NULL,\n"
     "  PRIMARY KEY (VETTORE, IDDDT)\n"
     ")"},
    {"IDX_SPEDIZ_INVII_DDT", "CREATE INDEX IDX_SPEDIZ_INVII_DDT ON SPEDIZ_INVII_DDT (IDINVIO)", tabellemodulo::Indice},
    // The stamps that name the carrier's files, each reserved by one send for good: the key
    // refuses a second reservation of a stamp, from any workstation, whatever its clock says.
    {"SPEDIZ_INVII_TIMBRI",
     "CREATE TABLE SPEDIZ_INVII_TIMBRI (\n"
     "  VETTORE  VARCHAR(20) NOT NULL,\n"
     "  TIMBRO   VARCHAR(40) NOT NULL,\n"
     "  IDINVIO  VARCHAR(38),\n"
     "  RISERVATO TIMESTAMP NOT NULL,\n"
     "  PRIMARY KEY (VETTORE, TIMBRO)\n"
     ")"},
};

void assicuraTabelle(db::Database &database)
{
    try {
        tabellemodulo::Assicura(database, kOggetti);
        registro::Prepara(database);
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Impossibile preparare la registrazione degli invii:\r") + e.Messaggio());
    }
}

struct TRecord {
    QString id;
    QDateTime inizio;
    int fase = FasePrenotato;
    QString timbro;
    QList<TFileServer> files;
};

QString codificaFile(const QList<TFileServer> &files)
{
    QStringList righe;
    for (const TFileServer &f : files)
        righe << f.temporaneo + u'\t' + f.definitivo;
    return righe.join(u'\n');
}

QList<TFileServer> decodificaFile(const QString &testo)
{
    QList<TFileServer> files;
    for (const QString &riga : testo.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = riga.indexOf(u'\t');
        if (tab > 0)
            files << TFileServer{riga.left(tab), riga.mid(tab + 1)};
    }
    return files;
}

const char *const kSqlRecord = "SELECT ID, INIZIO, FASE, TIMBRO, FILE_SERVER FROM SPEDIZ_INVII";

TRecord leggiRecord(const db::Statement &s)
{
    TRecord r;
    r.id = s.text(0);
    r.inizio = QDateTime::fromString(s.text(1).left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    r.fase = int(s.integer(2).value_or(0));
    r.timbro = s.text(3);
    r.files = decodificaFile(s.text(4));
    return r;
}

std::optional<TRecord> record(db::Transaction &t, const QString &id)
{
    db::Statement s(t, QString::fromLatin1(kSqlRecord) + QStringLiteral(" WHERE ID=:ID"));
    s.bind("ID", id);
    s.open();
    if (!s.next())
        return std::nullopt;
    return leggiRecord(s);
}

// Takes the record's lock in `t`; false when its owner (or another settler) holds it.
bool blocca(db::Transaction &t, const QString &id)
{
    try {
        db::Statement(t, QStringLiteral("INSERT INTO SPEDIZ_INVII_BLOCCHI (ID) VALUES (:ID)")).bind("ID", id).execute();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

void scriviFase(db::Database &database, const QString &id, int fase)
{
    db::Transaction t(database, db::TransactionKind::ReadCommitted);
    db::Statement(t, QStringLiteral("UPDATE SPEDIZ_INVII SET FASE=:FASE WHERE ID=:ID"))
        .bind("FASE", db::Value(std::int64_t(fase)))
        .bind("ID", id)
        .execute();
    t.commit();
}

// The files of a send without their final names: what the send owns on the server before it
// found those names free.
QList<TFileServer> soloTemporanei(QList<TFileServer> files)
{
    for (TFileServer &f : files)
        f.definitivo.clear();
    return files;
}

// Into removal: the names the send owns are written with it, so that a later settling removes
// those alone.
void scriviRimozione(db::Database &database, const QString &id, const QList<TFileServer> &propri)
{
    db::Transaction t(database, db::TransactionKind::ReadCommitted);
    db::Statement(t, QStringLiteral("UPDATE SPEDIZ_INVII SET FASE=:FASE, FILE_SERVER=:FILE WHERE ID=:ID"))
        .bind("FASE", db::Value(std::int64_t(FaseInRimozione)))
        .bind("FILE", codificaFile(propri))
        .bind("ID", id)
        .execute();
    t.commit();
}

int documenti(db::Transaction &t, const QString &id)
{
    db::Statement s(t, QStringLiteral("SELECT COUNT(*) FROM SPEDIZ_INVII_DDT WHERE IDINVIO=:ID"));
    s.bind("ID", id);
    s.open();
    return s.next() ? int(s.integer(0).value_or(0)) : 0;
}

// Marks the send's documents with `status`. A document open for editing on another
// workstation keeps its row locked until that transaction ends: the marking is tried again
// meanwhile, for db::AttesaMassima() seconds at most; a stop ends the waiting. Each failed try is
// undone by the engine alone, the transaction (and the record's lock it holds) going on.
void segna(db::Transaction &t, const QString &id, const QString &status)
{
    const QDeadlineTimer limite(std::chrono::seconds(db::AttesaMassima()));
    for (;;) {
        try {
            db::Statement(t, QStringLiteral("MERGE INTO DDT A\n"
                                            "USING (SELECT IDDDT FROM SPEDIZ_INVII_DDT WHERE IDINVIO=:ID) C\n"
                                            "ON A.ID=C.IDDDT\n"
                                            "WHEN MATCHED THEN UPDATE SET STATUS_SPEDIZ=:STATUS"))
                .bind("ID", id)
                .bind("STATUS", status)
                .execute();
            return;
        } catch (const db::Error &e) {
            interruzione::Verifica();
            if (!e.isLockConflict() || limite.hasExpired() || interruzione::Richiesta())
                throw;
        }
        QThread::msleep(200);
    }
}

// Closes the record in the transaction that holds its lock, marking its documents with
// `status` first when given, and the journal's record of the send's end with it, and commits.
void chiudi(db::Transaction &t, const QString &id, const QString &status, const registro::TChi *chi = nullptr,
            const registro::TVoce *voce = nullptr)
{
    if (!status.isEmpty())
        segna(t, id, status);
    if (voce)
        registro::Scrivi(t, *chi, *voce);
    for (const char *sql : {"DELETE FROM SPEDIZ_INVII_DDT WHERE IDINVIO=:ID", "DELETE FROM SPEDIZ_INVII WHERE ID=:ID",
                            "DELETE FROM SPEDIZ_INVII_BLOCCHI WHERE ID=:ID"})
        db::Statement(t, QString::fromLatin1(sql)).bind("ID", id).execute();
    t.commit();
}

QString cartellaDi(const QString &percorso)
{
    const qsizetype barra = percorso.lastIndexOf(u'/');
    return barra < 0 ? QString() : percorso.left(barra);
}

QString nomeDi(const QString &percorso)
{
    return percorso.mid(percorso.lastIndexOf(u'/') + 1);
}

// The names in a folder of the account; the client is back where it was before anything is raised.
QSet<QString> nomiIn(net::FtpClient &client, const QString &cartella)
{
    int entrate = 0;
    QStringList nomi;
    try {
        if (!cartella.isEmpty()) {
            client.changeDir(cartella);
            entrate = int(cartella.count(u'/')) + 1;
        }
        try {
            nomi = client.nameList();
        } catch (const net::Error &e) {
            // Some servers answer an empty folder with an error that says so.
            if (!net::isNoFilesReply(e))
                throw;
        }
        for (; entrate > 0; --entrate)
            client.changeDirUp();
    } catch (const net::Error &e) {
        try {
            for (; entrate > 0; --entrate)
                client.changeDirUp();
        } catch (const net::Error &) {
        }
        throw ESpediz(QStringLiteral("Lettura elenco files fallita:\n") + e.Messaggio());
    }
    QSet<QString> insieme;
    for (const QString &nome : nomi)
        insieme.insert(nomeDi(nome));
    return insieme;
}

QString quando(const QDateTime &inizio)
{
    return valuetext::FormattaData(inizio.date()) + QStringLiteral(" ") + valuetext::FormattaOra(inizio.time());
}

QString descrizione(const TRecord &r)
{
    QString testo = QStringLiteral("Invio del %1").arg(quando(r.inizio));
    if (!r.timbro.isEmpty())
        testo += QStringLiteral(" (%1)").arg(r.timbro);
    return testo;
}

const QString kLetturaFallita = QStringLiteral("Lettura degli invii in sospeso fallita:\r");

const QString kAttesa = QStringLiteral("i suoi DDT restano bloccati fino alla verifica, che si ripete a ogni "
                                       "invio e a ogni collegamento al server");

const QString kConsegnato = QStringLiteral(" rimasto in sospeso: risulta consegnato, %1 DDT segnati \"%2\"");
const QString kLiberato =
    QStringLiteral(" rimasto in sospeso: non risulta consegnato, nulla resta sul server; %1 DDT di nuovo da spedire");

// The journal's record of a send's end. A send settled by its own process after a failure says
// only that it was delivered: a failure that left nothing on the server is recorded by the send
// with its own message.
std::optional<registro::TVoce> voceChiusura(const TRecord &r, const TValoriStatus &valori, bool proprio,
                                            bool consegnato, int documenti)
{
    if (proprio && !consegnato)
        return std::nullopt;
    registro::TVoce voce;
    voce.tipo = valori.Registro;
    voce.esito = consegnato ? registro::TEsito::Riuscito : registro::TEsito::Fallito;
    voce.invio = r.id;
    voce.timbro = r.timbro;
    for (const TFileServer &f : r.files)
        voce.file << f.definitivo;
    const QString n = valuetext::FormattaConteggio(documenti);
    if (proprio)
        voce.messaggio = QStringLiteral("Il file risulta comunque consegnato: DDT segnati \"%1\"").arg(valori.Testo(StatusInviato));
    else if (consegnato)
        voce.messaggio = descrizione(r) + kConsegnato.arg(n, valori.Testo(StatusInviato));
    else
        voce.messaggio = descrizione(r) + kLiberato.arg(n);
    return voce;
}

// Settles one record whose lock `t` holds: true when delivered (documents marked), false when
// nothing of it is left on the server (documents free). The journal records the end (see
// voceChiusura; `proprio`: the send of this process). Raises ESpediz when it cannot tell or
// cannot remove; `t` is then still active.
bool sistema(db::Database &database, db::Transaction &t, const TRecord &r, const TValoriStatus &valori,
             net::FtpClient *client, const registro::TChi &chi, bool proprio)
{
    const auto fine = [&](bool consegnato) {
        const std::optional<registro::TVoce> voce = voceChiusura(r, valori, proprio, consegnato, documenti(t, r.id));
        chiudi(t, r.id, consegnato ? valori.Testo(StatusInviato) : QString(), &chi, voce ? &*voce : nullptr);
    };
    if (r.files.isEmpty() || r.fase == FasePrenotato) {
        fine(false);
        return false;
    }
    if (!client)
        throw ESpediz(QStringLiteral("collegamento FTP non attivo"));
    if (r.fase == FaseInConsegna && Consegnato(*client, r.files, true)) {
        fine(true);
        return true;
    }
    // From here on, a file found missing never again means "taken by the carrier". Final names
    // are the send's own only once it found them free.
    QList<TFileServer> propri = r.files;
    if (r.fase == FaseFileRegistrati)
        propri = soloTemporanei(r.files);
    else if (r.fase == FaseInRinomina)
        propri.last().definitivo.clear();  // the delivering name is the send's once its rename is under way
    if (r.fase != FaseInRimozione)
        scriviRimozione(database, r.id, propri);
    const QStringList rimasti = Rimuovi(*client, propri);
    if (!rimasti.isEmpty())
        throw ESpediz(QStringLiteral("Non è stato possibile rimuovere dal server: ") + rimasti.join(QStringLiteral(", ")));
    fine(false);
    return false;
}

} // namespace

bool Consegnato(net::FtpClient &client, const QList<TFileServer> &files, bool consegnaAvviata)
{
    // Before its own delivering rename, a file under the final name is not this send's.
    if (files.isEmpty() || !consegnaAvviata)
        return false;
    const TFileServer &ultimo = files.last();
    const QSet<QString> finali = nomiIn(client, cartellaDi(ultimo.definitivo));
    if (finali.contains(nomeDi(ultimo.definitivo)))
        return true;
    // Every file was stored before the delivering rename went out: its temporary name gone means
    // that the rename happened and the carrier has already taken the file.
    const QSet<QString> temporanei = cartellaDi(ultimo.temporaneo) == cartellaDi(ultimo.definitivo)
                                         ? finali
                                         : nomiIn(client, cartellaDi(ultimo.temporaneo));
    return !temporanei.contains(nomeDi(ultimo.temporaneo));
}

QStringList Rimuovi(net::FtpClient &client, const QList<TFileServer> &files)
{
    QMap<QString, QSet<QString>> presenti;  // by folder
    QStringList percorsi;
    for (const TFileServer &f : files)
        for (const QString &percorso : {f.temporaneo, f.definitivo})
            if (!percorso.isEmpty())
                percorsi << percorso;
    for (const QString &percorso : percorsi) {
        const QString cartella = cartellaDi(percorso);
        if (!presenti.contains(cartella))
            presenti.insert(cartella, nomiIn(client, cartella));
    }
    QStringList rimasti;
    for (const QString &percorso : percorsi) {
        if (!presenti.value(cartellaDi(percorso)).contains(nomeDi(percorso)))
            continue;
        try {
            client.remove(percorso);
        } catch (const net::Error &e) {
            // With the server's reason: an account that may not delete says so.
            rimasti << QStringLiteral("%1 (%2)").arg(nomeDi(percorso), e.Messaggio());
        }
    }
    return rimasti;
}

namespace {
QString MotivoSulNomeDefinitivo(const TFileServer &file, QString motivo)
{
    if (!file.temporaneo.isEmpty())
        motivo.replace(file.temporaneo, file.definitivo);
    return motivo;
}
} // namespace

QString FallitoCaricamento(const TFileServer &file, const QString &motivo)
{
    return QStringLiteral("Caricamento del file \"%1\" sul server FTP non riuscito:\n").arg(file.definitivo)
           + MotivoSulNomeDefinitivo(file, motivo);
}

QString FallitaRinomina(const TFileServer &file, const QString &motivo)
{
    return QStringLiteral("Il server FTP non ha accettato il nome definitivo \"%1\" del file caricato:\n").arg(file.definitivo)
           + MotivoSulNomeDefinitivo(file, motivo);
}

QString FallitaRinomina(const TFileServer &file, const net::Error &errore)
{
    if (errore.cause() == net::Error::Cause::NameTaken)
        return MsgEsisteGia(nomeDi(file.definitivo));
    return FallitaRinomina(file, errore.Messaggio());
}

void VerificaNomiLiberi(net::FtpClient &client, const QList<TFileServer> &files)
{
    QMap<QString, QSet<QString>> presenti;  // by folder
    for (const TFileServer &f : files) {
        const QString cartella = cartellaDi(f.definitivo);
        if (!presenti.contains(cartella))
            presenti.insert(cartella, nomiIn(client, cartella));
        if (presenti.value(cartella).contains(nomeDi(f.definitivo)))
            throw ESpediz(MsgEsisteGia(nomeDi(f.definitivo)));
    }
}

QString MsgEsisteGia(const QString &nome)
{
    return QStringLiteral("Sul server esiste già il file \"%1\": l'invio si ferma per non sostituirlo").arg(nome);
}

bool RiservaTimbro(db::Database &database, const TValoriStatus &valori, const QString &timbro, const QString &idInvio)
{
    assicuraTabelle(database);
    try {
        db::Transaction t(database, db::TransactionKind::ReadCommitted);
        db::Statement s(t, QStringLiteral("INSERT INTO SPEDIZ_INVII_TIMBRI (VETTORE, TIMBRO, IDINVIO, RISERVATO) "
                                          "VALUES (:VETTORE, :TIMBRO, :IDINVIO, CURRENT_TIMESTAMP)"));
        s.bind("VETTORE", QString::fromLatin1(valori.Vettore));
        s.bind("TIMBRO", timbro);
        if (idInvio.isEmpty())
            s.bind("IDINVIO", db::Value{});
        else
            s.bind("IDINVIO", idInvio);
        s.execute();
        t.commit();
        return true;
    } catch (const db::Error &e) {
        if (e.hasCode(db::codes::UniqueKeyViolation))
            return false;
        throw ESpediz(QStringLiteral("Impossibile riservare il nome dei file dell'invio:\r") + e.Messaggio());
    }
}

QString NomeTemporaneo(const QString &idInvio, int n)
{
    QString id = idInvio;
    id.remove(u'-');
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::Id128);
    return QStringLiteral("%1_%2_%3").arg(id, QString::number(QRandomGenerator::system()->generate(), 16)).arg(n);
}

TSistemazione SistemaSospesi(db::Database &database, const TValoriStatus &valori, net::FtpClient *client,
                             const registro::TChi &chi)
{
    assicuraTabelle(database);
    QList<TRecord> records;
    try {
        db::Transaction t(database, db::TransactionKind::ReadCommittedReadOnly);
        db::Statement s(t, QString::fromLatin1(kSqlRecord) + QStringLiteral(" WHERE VETTORE=:VETTORE ORDER BY INIZIO"));
        s.bind("VETTORE", QString::fromLatin1(valori.Vettore));
        s.open();
        while (s.next())
            records << leggiRecord(s);
    } catch (const db::Error &e) {
        throw ESpediz(kLetturaFallita + e.Messaggio());
    }

    TSistemazione esito;
    for (const TRecord &letto : records) {
        db::Transaction t(database, db::TransactionKind::ReadCommitted);
        if (!blocca(t, letto.id))
            continue;  // its send is running on another workstation
        const std::optional<TRecord> r = record(t, letto.id);
        if (!r)
            continue;  // settled by someone else meanwhile
        const int n = documenti(t, r->id);
        try {
            if (sistema(database, t, *r, valori, client, chi, false)) {
                ++esito.consegnati;
                if (!r->timbro.isEmpty()) {
                    esito.timbriConsegnati << r->timbro;
                    esito.inviiConsegnati << r->id;
                }
                esito.righe << descrizione(*r) + kConsegnato.arg(valuetext::FormattaConteggio(n), valori.Testo(StatusInviato));
            } else {
                ++esito.liberati;
                if (!r->timbro.isEmpty())
                    esito.timbriLiberati << r->timbro;
                esito.righe << descrizione(*r) + kLiberato.arg(valuetext::FormattaConteggio(n));
            }
        } catch (const EErrore &e) {
            ++esito.sospesi;
            esito.righe << descrizione(*r) + QStringLiteral(" rimasto in sospeso non verificabile: ") + e.Messaggio()
                               + QStringLiteral("\n") + QStringLiteral("%1 DDT: ").arg(valuetext::FormattaConteggio(n))
                               + kAttesa;
        }
    }
    return esito;
}

TSistemazione SistemaSospesi(db::Database &database, const TValoriStatus &valori, net::FtpClient *client,
                             const registro::TChi &chi, TInterazioneUtente &utente, QWidget *finestra)
{
    TSistemazione esito;
    try {
        esito = SistemaSospesi(database, valori, client, chi);
    } catch (const ESpediz &e) {
        utente.Avviso(finestra, e.Messaggio());
        return esito;
    }
    if (esito.righe.isEmpty())
        return esito;
    if (esito.sospesi > 0)
        utente.Avviso(finestra, esito.righe.join(u'\n'));
    else
        utente.Informazione(finestra, esito.righe.join(u'\n'));
    return esito;
}

QHash<qint64, QDateTime> Trattenuti(db::Database &database, const TValoriStatus &valori)
{
    QHash<qint64, QDateTime> trattenuti;
    try {
        if (!tabellemodulo::Esiste(database, QStringLiteral("SPEDIZ_INVII_DDT")))
            return trattenuti;
        db::Transaction t(database, db::TransactionKind::ReadCommittedReadOnly);
        db::Statement s(t, QStringLiteral("SELECT C.IDDDT, I.INIZIO FROM SPEDIZ_INVII_DDT C\n"
                                          "LEFT JOIN SPEDIZ_INVII I ON I.ID=C.IDINVIO\n"
                                          "WHERE C.VETTORE=:VETTORE"));
        s.bind("VETTORE", QString::fromLatin1(valori.Vettore));
        s.open();
        while (s.next())
            trattenuti.insert(s.integer(0).value_or(0),
                              QDateTime::fromString(s.text(1).left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    } catch (const db::Error &e) {
        throw ESpediz(kLetturaFallita + e.Messaggio());
    }
    return trattenuti;
}

// ---- TInvioRegistrato ----

TInvioRegistrato::TInvioRegistrato(db::Database &database, const TValoriStatus &valori, const registro::TChi &chi)
    : m_database(database), m_valori(valori), m_chi(chi)
{
}

TInvioRegistrato::~TInvioRegistrato() = default;

bool TInvioRegistrato::Aperto() const
{
    return m_blocco && m_blocco->isActive();
}

void TInvioRegistrato::Prenota(const TFiltroSpediz &filtro, TSceltaStatus filtroStatus, int numeroDDT)
{
    assicuraTabelle(m_database);
    const QString vettore = QString::fromLatin1(m_valori.Vettore);
    m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_inizio = QDateTime::currentDateTime();
    try {
        // The lock first: nobody may take the record for abandoned once it is visible.
        m_blocco = std::make_unique<db::Transaction>(m_database, db::TransactionKind::ReadCommitted);
        if (!blocca(*m_blocco, m_id))
            throw ESpediz(QStringLiteral("Impossibile registrare l'invio"));
    } catch (const db::Error &e) {
        m_blocco.reset();
        throw ESpediz(QStringLiteral("Impossibile registrare l'invio:\r") + e.Messaggio());
    }

    db::Transaction t(m_database, db::TransactionKind::ReadCommitted);
    sessioneddt::Prenota(filtro, m_valori, filtroStatus, numeroDDT, t);
    try {
        db::Statement(t, QStringLiteral("INSERT INTO SPEDIZ_INVII (ID, VETTORE, INIZIO, FASE) "
                                        "VALUES (:ID, :VETTORE, :INIZIO, 0)"))
            .bind("ID", m_id)
            .bind("VETTORE", vettore)
            .bind("INIZIO", m_inizio.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
            .execute();
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Impossibile registrare l'invio:\r") + e.Messaggio());
    }
    try {
        db::Statement(t, QStringLiteral("INSERT INTO SPEDIZ_INVII_DDT (VETTORE, IDDDT, IDINVIO)\n"
                                        "SELECT DISTINCT CAST(:VETTORE AS VARCHAR(20)), IDDDT, CAST(:ID AS VARCHAR(38))\n"
                                        "FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE"))
            .bind("VETTORE", vettore)
            .bind("ID", m_id)
            .bind("SESSIONE", filtro.TimbroSessione())
            .execute();
        t.commit();
        return;
    } catch (const db::Error &e) {
        if (!e.hasCode(db::codes::UniqueKeyViolation))
            throw ESpediz(QStringLiteral("Impossibile registrare l'invio:\r") + e.Messaggio());
    }
    t.rollback();
    m_blocco.reset();

    // Which send holds them, and whether it is running.
    QString altro;
    QDateTime inizio;
    {
        db::Transaction l(m_database, db::TransactionKind::ReadCommittedReadOnly);
        db::Statement s(l, QStringLiteral("SELECT FIRST 1 I.ID, I.INIZIO FROM SPEDIZDDT_SESSIONE S\n"
                                          "JOIN SPEDIZ_INVII_DDT C ON C.IDDDT=S.IDDDT AND C.VETTORE=:VETTORE\n"
                                          "JOIN SPEDIZ_INVII I ON I.ID=C.IDINVIO\n"
                                          "WHERE S.SESSIONE=:SESSIONE"));
        s.bind("VETTORE", vettore);
        s.bind("SESSIONE", filtro.TimbroSessione());
        s.open();
        if (s.next()) {
            altro = s.text(0);
            inizio = QDateTime::fromString(s.text(1).left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
    }
    bool inCorso = true;
    if (!altro.isEmpty()) {
        db::Transaction prova(m_database, db::TransactionKind::ReadCommitted);
        inCorso = !blocca(prova, altro);
    }
    if (inCorso)
        throw ESpediz(QStringLiteral("DDT in corso di spedizione da un'altra postazione"));
    throw ESpediz(QStringLiteral("DDT di un invio del %1 rimasto in sospeso e non ancora verificato sul server: ")
                      .arg(quando(inizio))
                  + kAttesa);
}

void TInvioRegistrato::RegistraFile(const QString &timbro, const QList<TFileServer> &files)
{
    m_timbro = timbro;
    m_files = files;
    try {
        db::Transaction t(m_database, db::TransactionKind::ReadCommitted);
        db::Statement(t, QStringLiteral("UPDATE SPEDIZ_INVII SET FASE=:FASE, TIMBRO=:TIMBRO, FILE_SERVER=:FILE "
                                        "WHERE ID=:ID"))
            .bind("FASE", db::Value(std::int64_t(FaseFileRegistrati)))
            .bind("TIMBRO", timbro)
            .bind("FILE", codificaFile(files))
            .bind("ID", m_id)
            .execute();
        t.commit();
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Impossibile registrare l'invio:\r") + e.Messaggio());
    }
}

void TInvioRegistrato::InRinomina()
{
    try {
        scriviFase(m_database, m_id, FaseInRinomina);
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Impossibile registrare l'invio:\r") + e.Messaggio());
    }
}

void TInvioRegistrato::InConsegna()
{
    try {
        scriviFase(m_database, m_id, FaseInConsegna);
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Impossibile registrare l'invio:\r") + e.Messaggio());
    }
}

void TInvioRegistrato::SegnaInviato()
{
    registro::TVoce voce;
    voce.tipo = m_valori.Registro;
    voce.invio = m_id;
    voce.timbro = m_timbro;
    for (const TFileServer &f : m_files)
        voce.file << f.definitivo;
    voce.messaggio = QStringLiteral("Spedizione effettuata: DDT segnati \"%1\"").arg(m_valori.Testo(StatusInviato));
    try {
        chiudi(*m_blocco, m_id, m_valori.Testo(StatusInviato), &m_chi, &voce);
    } catch (const db::Error &e) {
        if (!e.isLockConflict())
            sessioneddt::StatusNonAggiornato(e);
        // The send stays recorded as delivering: the settling of the next run marks them.
        sessioneddt::StatusNonAggiornato(
            ESpediz(db::MsgOccupato(QStringLiteral("un DDT dell'invio è aperto in modifica su un'altra postazione e "
                                                   "non si è liberato entro %1 secondi.\nLa spedizione risulta "
                                                   "consegnata: i DDT saranno segnati \"%2\" dal prossimo invio o "
                                                   "collegamento al server")
                                        .arg(db::AttesaMassima())
                                        .arg(m_valori.Testo(StatusInviato)))));
    }
}

void TInvioRegistrato::Rilascia()
{
    try {
        chiudi(*m_blocco, m_id, QString());
    } catch (const db::Error &) {
        // Left recorded: the next run frees the documents.
    }
}

bool TInvioRegistrato::Verifica(net::FtpClient &client)
{
    try {
        const std::optional<TRecord> r = record(*m_blocco, m_id);
        if (!r)
            throw ESpediz(QStringLiteral("registrazione dell'invio non trovata"));
        return sistema(m_database, *m_blocco, *r, m_valori, &client, m_chi, true);
    } catch (const db::Error &e) {
        throw ESpediz(e.Messaggio());
    }
}

TDopoGuasto TInvioRegistrato::VerificaDopoGuasto(const std::function<net::FtpClient &()> &riconnetti)
{
    interruzione::TSospensione sospensione;
    TDopoGuasto esito;
    try {
        esito.consegnato = Verifica(riconnetti());
        esito.riga = esito.consegnato
                         ? QStringLiteral("Il file risulta comunque consegnato: DDT segnati \"%1\"")
                               .arg(m_valori.Testo(StatusInviato))
                         : QStringLiteral("I file caricati sono stati rimossi dal server");
    } catch (const EErrore &e) {
        esito.riga = QStringLiteral("Impossibile verificare sul server l'esito del caricamento: ") + e.Messaggio()
                     + QStringLiteral("\nI DDT restano bloccati fino alla verifica, che si ripete a ogni invio e a "
                                      "ogni collegamento al server");
    }
    return esito;
}

TDopoGuasto TInvioRegistrato::DopoInterruzione(const std::function<net::FtpClient &()> &riconnetti)
{
    if (!Aperto())
        return {};
    if (m_timbro.isEmpty()) {
        Rilascia();
        return {};
    }
    return VerificaDopoGuasto(riconnetti);
}

} // namespace inviiincorso
