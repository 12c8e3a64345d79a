/*
 * Each check builds one TControllo from the session's company database and parameters, using
 * fallito for failures that carry a remedy. Errors from reading parameters or the database are
 * caught inside each check and turned into a failed line, so one broken step does not stop the
 * others. Passwords read in the clear are held by a wipe guard until the check returns. The FTP
 * and folder probes take their names from nomeSonda. ProvaAccountFTP is the shared tail of
 * AccountFTP and can also be called alone with values not yet saved.
 */
#include "session/diagnosi.h"
#include "base/memoria.h"
#include "db/database.h"
#include "net/ftpclient.h"
#include "net/smtpclient.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "session/tabellemodulo.h"
#include "session/tabxform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace diagnosi {

namespace {

// Parameter and table names are plain ASCII constants, turned into QString as Latin-1.
QString L(const char *nome)
{
    return QLatin1String(nome);
}

// Builds a failed line; ok lines are built inline and leave the remedy empty.
TControllo fallito(const QString &voce, const QString &esito, const QString &rimedio)
{
    return {false, voce, esito, rimedio};
}

// A name no other run takes: random bytes, not the clock.
QString nomeSonda()
{
    // The 64-bit value is written as 16 hexadecimal digits padded with zeros, so 255 gives
    // "spediz_diagnosi_00000000000000ff" and every name has the same length.
    return QStringLiteral("spediz_diagnosi_%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString messaggio(const std::exception &e)
{
    // The module's own errors carry a message meant for the user; any other exception falls back
    // to what(), read in the local 8-bit encoding.
    if (const auto *s = dynamic_cast<const EErrore *>(&e))
        return s->Messaggio();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TControllo DatabaseDitta(TTabXForm &sessione)
{
    const QString voce = QStringLiteral("Database della ditta");
    // The connection string names the database in every result line, so the user sees which one
    // was opened.
    const QString nome = sessione.IBDatabase1.connectionString();
    try {
        QStringList mancanti;
        // Missing module tables do not fail the check: the line stays ok and says they will be
        // created. Only an exception while looking fails it.
        for (const char *t : {"SPEDIZ_REGISTRO", "SPEDIZ_INVII"})
            if (!tabellemodulo::Esiste(sessione.IBDatabase1, L(t)))
                mancanti << L(t);
        if (!mancanti.isEmpty())
            return {true, voce,
                    QStringLiteral("%1 aperto; le tabelle del modulo %2 mancano e saranno create al primo uso")
                        .arg(nome, mancanti.join(QStringLiteral(", "))),
                    {}};
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("%1: lettura delle tabelle non riuscita: %2").arg(nome, messaggio(e)),
                       QStringLiteral("Verificare che il server Firebird sia raggiungibile e l'utente abbia accesso "
                                      "al database"));
    }
    return {true, voce, QStringLiteral("%1 aperto, tabelle del modulo presenti").arg(nome), {}};
}

TControllo IndiciScrivania(TTabXForm &sessione)
{
    const QString voce = QStringLiteral("Indici della scrivania");
    try {
        // A read-only transaction: the check reads the system tables and writes nothing.
        db::Transaction t(sessione.IBDatabase1, db::TransactionKind::ReadCommittedReadOnly);
        // Only the first two segments are tested, so an active index on (VETTORE, DATADOCUMENTO,
        // ...) with more columns also counts, while an inactive one does not.
        db::Statement s(t, QStringLiteral(
                               "SELECT FIRST 1 TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I\n"
                               "JOIN RDB$INDEX_SEGMENTS A ON A.RDB$INDEX_NAME=I.RDB$INDEX_NAME AND A.RDB$FIELD_POSITION=0\n"
                               "JOIN RDB$INDEX_SEGMENTS B ON B.RDB$INDEX_NAME=I.RDB$INDEX_NAME AND B.RDB$FIELD_POSITION=1\n"
                               "WHERE I.RDB$RELATION_NAME='DDT' AND COALESCE(I.RDB$INDEX_INACTIVE,0)=0\n"
                               "AND TRIM(A.RDB$FIELD_NAME)='VETTORE' AND TRIM(B.RDB$FIELD_NAME)='DATADOCUMENTO'"));
        if (s.next())
            return {true, voce, QStringLiteral("indice %1 su DDT (VETTORE, DATADOCUMENTO) presente").arg(s.text(0)), {}};
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("lettura degli indici non riuscita: %1").arg(messaggio(e)),
                       QStringLiteral("Verificare il database della ditta"));
    }
    // When no row is found the line is still ok, and the advice names the statement that would
    // make the index.
    return {true, voce,
            QStringLiteral("manca un indice su DDT (VETTORE, DATADOCUMENTO): per un mese l'interrogazione legge i DDT "
                           "del trasportatore di tutti gli anni; consigliato (a cura di chi gestisce il database del "
                           "gestionale): CREATE INDEX IDX_DDT_VETTORE_DATA ON DDT (VETTORE, DATADOCUMENTO)"),
            {}};
}

TControllo FileChiave(TTabXForm &sessione)
{
    const QString voce = QStringLiteral("File chiave");
    // The path is shown with the system's separators in every message, while the existence test
    // below uses it as returned.
    const QString percorso = QDir::toNativeSeparators(segreti::percorsoChiave());
    QStringList cifrate;
    try {
        // Only parameters of type Password whose stored value is sealed need the key, so a company
        // with none passes even without the file.
        for (const parametri::TParametroModulo &p : parametri::Elenco)
            if (p.tipo == parametri::TipoValore::Password && segreti::cifrato(sessione.ValoreTabX(L(p.nome))))
                cifrate << L(p.nome);
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("lettura dei parametri non riuscita: %1").arg(messaggio(e)),
                       QStringLiteral("Verificare il database della ditta"));
    }
    const bool esiste = QFileInfo::exists(segreti::percorsoChiave());
    // Without the file, the check is fine when nothing is sealed and fails otherwise, naming each
    // sealed password.
    if (!esiste) {
        if (cifrate.isEmpty())
            return {true, voce, QStringLiteral("%1 non ancora creato: nessuna password cifrata memorizzata").arg(percorso), {}};
        return fallito(voce,
                       QStringLiteral("%1 mancante: le password %2 non si possono aprire")
                           .arg(percorso, cifrate.join(QStringLiteral(", "))),
                       QStringLiteral("Copiare il file chiave dalla prima postazione in %1 (o indicarlo in "
                                      "SPEDIZ_CHIAVE), oppure ricominciare con spediz parametri --nuova-chiave")
                           .arg(percorso));
    }
    QStringList illeggibili;
    for (const QString &nome : cifrate) {
        try {
            // Opening each sealed password proves the file matches them; the clear text is wiped
            // at once.
            QString chiaro = ValoreParametroChiaro(sessione, nome);
            memoria::Cancella(chiaro);
        } catch (const ESpediz &e) {
            // A key file others can read is not used: its own message says so.
            if (e.Messaggio().contains(QStringLiteral("accessibile ad altri")))
                return fallito(voce, e.Messaggio().section(u'\n', 0, 0),
                               QStringLiteral("Renderlo leggibile solo dal proprietario: chmod 600 %1").arg(percorso));
            // Any other failure to open is collected, so every password this key cannot open is
            // named in one line.
            illeggibili << nome;
        }
    }
    // Any password left unopened fails the check, with the names collected above in parameter
    // order.
    if (!illeggibili.isEmpty())
        return fallito(voce,
                       QStringLiteral("%1 non apre le password %2: non è quello della prima postazione")
                           .arg(percorso, illeggibili.join(QStringLiteral(", "))),
                       QStringLiteral("Copiare il file chiave dalla prima postazione in %1").arg(percorso));
    // Two ok texts: with no sealed password, the file's presence is all that was tested.
    return {true, voce,
            cifrate.isEmpty() ? QStringLiteral("%1 presente").arg(percorso)
                              : QStringLiteral("%1 presente, apre le password memorizzate").arg(percorso),
            {}};
}

TControllo AccountFTP(TTabXForm &sessione, const TAccountDaVerificare &account)
{
    const QString voce = QStringLiteral("FTP %1").arg(account.nome);
    accountftp::TAccessoFTP accesso;
    QString passivo;
    try {
        // Server, user, sub-folder and passive flag are read first; a failure among them fails the
        // whole check.
        accesso.server = ValoreParametroChiaro(sessione, account.parametri.server);
        accesso.user = ValoreParametroChiaro(sessione, account.parametri.user);
        accesso.subDir = ValoreParametroChiaro(sessione, account.parametri.subDir);
        passivo = ValoreParametroChiaro(sessione, account.parametri.passivo);
        try {
            // The password is read on its own: an error from it is kept in erroreParametri and
            // passed on with the access, instead of ending the reading.
            accesso.password = ValoreParametroChiaro(sessione, account.parametri.password);
        } catch (const ESpediz &e) {
            accesso.erroreParametri = e.Messaggio();
        }
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("lettura dei parametri non riuscita: %1").arg(messaggio(e)),
                       QStringLiteral("Verificare il database della ditta"));
    }
    // Made before the two returns below, so the guard covers the clear password on each path out.
    const memoria::TCancellaAllaFine cancella(accesso.password);
    // An empty or blank server means the account is not configured, which is ok; the line names
    // the empty parameter.
    if (accesso.server.trimmed().isEmpty())
        return {true, voce, QStringLiteral("non configurato (%1 vuoto)").arg(account.parametri.server), {}};
    // Only the exact text "1" turns passive mode on; an empty or any other value leaves it off.
    return ProvaAccountFTP(account, accesso, passivo == QLatin1String("1"));
}

TControllo ProvaAccountFTP(const TAccountDaVerificare &account, const accountftp::TAccessoFTP &accesso, bool passivo)
{
    const QString voce = QStringLiteral("FTP %1").arg(account.nome);
    const QString rimedioParametri =
        QStringLiteral("Correggere i parametri %1, %2, %3 nelle impostazioni o con spediz parametri")
            .arg(account.parametri.server, account.parametri.user, account.parametri.password);
    try {
        // Checks on the values alone come before any connection; only the first line of their
        // message is shown.
        accountftp::VerificaAccesso(accesso);
    } catch (const ESpediz &e) {
        return fallito(voce, e.Messaggio().section(u'\n', 0, 0), rimedioParametri);
    }

    net::FtpClient client;
    client.setPassive(passivo);
    const accountftp::TIndirizzoServer indirizzo = accountftp::LeggiIndirizzo(accesso.server);
    try {
        // Connection and login fail together under one remedy, which names the user and password
        // parameters.
        client.connect(indirizzo.host, indirizzo.porta, accesso.user, accesso.password);
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("collegamento o accesso a %1 non riuscito: %2").arg(accesso.server, messaggio(e)),
                       QStringLiteral("Verificare che il server risponda (rete, firewall, porta) e che utente e "
                                      "password (%1, %2) siano quelli dati dal partner")
                           .arg(account.parametri.user, account.parametri.password));
    }
    try {
        // When PercorsoSottocartella gives an empty path, the client stays in the login folder and
        // the module's folders are entered from there.
        const QString sotto = accountftp::PercorsoSottocartella(accesso.subDir);
        if (!sotto.isEmpty())
            client.changeDir(sotto);
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("sottocartella \"%1\" non accessibile: %2").arg(accesso.subDir, messaggio(e)),
                       QStringLiteral("Correggere %1").arg(account.parametri.subDir));
    }
    for (const QString &cartella : account.cartelle) {
        try {
            client.changeDir(cartella);
            // One step up per path segment brings the client back before the next folder: "a/b"
            // has one slash, so the loop makes two changeDirUp calls.
            for (qsizetype i = 0; i <= cartella.count(u'/'); ++i)
                client.changeDirUp();
        } catch (const std::exception &e) {
            return fallito(voce, QStringLiteral("cartella \"%1\" non accessibile sul server: %2").arg(cartella, messaggio(e)),
                           QStringLiteral("Chiedere al partner di creare la cartella \"%1\" per l'utente %2, o "
                                          "correggere %3")
                               .arg(cartella, accesso.user, account.parametri.subDir));
        }
    }

    // The probe: stored under a temporary name, renamed, removed; whatever fails, nothing stays.
    const QString base = account.cartelle.isEmpty() ? QString() : account.cartelle.first() + u'/';
    // Both probe names share the random base, so the .tmp and .prova files of one run cannot clash
    // with another's.
    const QString nome = nomeSonda();
    const QString temporaneo = base + nome + QStringLiteral(".tmp");
    const QString finale = base + nome + QStringLiteral(".prova");
    // QTemporaryFile removes the local copy when it goes out of scope, on every return below.
    QTemporaryFile locale;
    if (!locale.open() || locale.write("spediz diagnosi\r\n") < 0 || !locale.flush())
        return fallito(voce, QStringLiteral("file di prova locale non creato: %1").arg(locale.errorString()),
                       QStringLiteral("Verificare la cartella temporanea del sistema"));
    // passo names the step that was running, so the failure says whether writing, renaming or
    // removing went wrong.
    QString passo = QStringLiteral("scrittura");
    try {
        client.upload(locale.fileName(), temporaneo);
        passo = QStringLiteral("rinomina");
        client.rename(temporaneo, finale);
        passo = QStringLiteral("cancellazione");
        client.remove(finale);
    } catch (const std::exception &e) {
        // Either name may be on the server, depending on the step that failed. Both are tried, and
        // errors from these removals are ignored, since removing the name that is not there fails
        // too.
        for (const QString &resto : {temporaneo, finale}) {
            try {
                client.remove(resto);
            } catch (const std::exception &) {
            }
        }
        // With no module folders the probe went into the sub-folder, which the message shows as
        // ".".
        return fallito(voce,
                       QStringLiteral("prova di %1 del file \"%2\" in \"%3\" non riuscita: %4")
                           .arg(passo, nome, base.isEmpty() ? QStringLiteral(".") : account.cartelle.first(), messaggio(e)),
                       QStringLiteral("Chiedere al partner i permessi di scrittura, rinomina e cancellazione per "
                                      "l'utente %1")
                           .arg(accesso.user));
    }
    // Disconnect is called only on success; the failure returns above make no disconnect call
    // here.
    client.disconnect();
    return {true, voce,
            QStringLiteral("%1: accesso, cartelle e scrittura di prova riusciti").arg(accesso.server), {}};
}

TControllo ServerPosta(TTabXForm &sessione)
{
    const QString voce = QStringLiteral("Server di posta");
    net::MailServer server;
    QString erroreChiave;
    try {
        // The server is read first: when it is blank nothing else is read, so a password that
        // cannot be opened cannot fail an unused server.
        const QString smtp = ValoreParametroChiaro(sessione, L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP));
        if (smtp.trimmed().isEmpty())
            return {true, voce,
                    QStringLiteral("non configurato (%1 vuoto)").arg(L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP)), {}};
        server.setAddress(smtp, ValoreParametroChiaro(sessione, L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PORTA)));
        server.user = ValoreParametroChiaro(sessione, L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER));
        server.caFile = ValoreParametroChiaro(sessione, L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_CA));
        try {
            // As for FTP, an error opening the password is kept and reported after the guard is
            // set, not as a reading failure.
            server.password = ValoreParametroChiaro(sessione, L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD));
        } catch (const ESpediz &e) {
            erroreChiave = e.Messaggio();
        }
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("lettura dei parametri non riuscita: %1").arg(messaggio(e)),
                       QStringLiteral("Verificare il database della ditta"));
    }
    const memoria::TCancellaAllaFine cancella(server.password);
    // Only the first line of the key error is shown.
    if (!erroreChiave.isEmpty())
        return fallito(voce, erroreChiave.section(u'\n', 0, 0),
                       QStringLiteral("Copiare il file chiave della prima postazione"));
    // Formatted from the server after setAddress, so the message shows the host and port that were
    // tried.
    const QString indirizzo = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    try {
        // Making the client and logging in form one step; nothing is sent, and any exception fails
        // the check with every mail parameter named in the remedy.
        net::SmtpClient client(server);
        client.logIn();
    } catch (const std::exception &e) {
        return fallito(voce, QStringLiteral("%1: collegamento o accesso non riuscito: %2").arg(indirizzo, messaggio(e)),
                       QStringLiteral("Verificare %1, %2, %3, %4 e %5")
                           .arg(L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP), L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PORTA),
                                L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER), L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD),
                                L(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_CA)));
    }
    // The text depends only on whether a user was set, not on what logIn did.
    return {true, voce,
            server.user.isEmpty() ? QStringLiteral("%1 raggiungibile (nessun accesso richiesto)").arg(indirizzo)
                                  : QStringLiteral("%1 raggiungibile, accesso riuscito").arg(indirizzo),
            {}};
}

QList<TControllo> CartelleArchivio(TTabXForm &sessione)
{
    QList<TControllo> risultati;
    // Three storage folders, each giving exactly one line; continue skips the later tests once
    // that folder's line is added.
    for (const char *parametro : {parametri::SPEDIZ_DIR_STO_FILE, parametri::SPEDIZ_DDTCAR_DIR_STO, parametri::DHL_DIR_STO_FILE}) {
        const QString voce = QStringLiteral("Cartella %1").arg(L(parametro));
        QString cartella;
        try {
            // The value is trimmed, so a value made only of spaces counts as not set.
            cartella = sessione.ValoreTabX(L(parametro)).trimmed();
        } catch (const std::exception &e) {
            risultati << fallito(voce, QStringLiteral("lettura non riuscita: %1").arg(messaggio(e)),
                                 QStringLiteral("Verificare il database della ditta"));
            continue;
        }
        if (cartella.isEmpty()) {
            // An unset folder is reported as ok.
            risultati << TControllo{true, voce, QStringLiteral("non impostata"), {}};
            continue;
        }
        const QString mostrata = QDir::toNativeSeparators(cartella);
        const QString rimedio =
            QStringLiteral("Creare la cartella %1 con permessi di scrittura per l'utente del programma, o correggere %2")
                .arg(mostrata, L(parametro));
        // Existence is tested before the kind of entry, so a missing path and a file in its place
        // give different texts.
        const QFileInfo info(cartella);
        if (!info.exists()) {
            risultati << fallito(voce, QStringLiteral("%1 non esiste").arg(mostrata), rimedio);
            continue;
        }
        if (!info.isDir()) {
            risultati << fallito(voce, QStringLiteral("%1 non è una cartella").arg(mostrata), rimedio);
            continue;
        }
        // Writable is what a file made and removed says, whatever the permission bits claim.
        QFile sonda(QDir(cartella).filePath(nomeSonda() + QStringLiteral(".tmp")));
        // NewOnly refuses an existing file, so the probe never truncates a file already in the
        // folder.
        if (!sonda.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
            risultati << fallito(voce, QStringLiteral("%1 non è scrivibile: %2").arg(mostrata, sonda.errorString()), rimedio);
            continue;
        }
        sonda.close();
        // A file that can be made but not removed would be left in the folder after each run, so
        // this fails too, naming the file left behind.
        if (!sonda.remove()) {
            risultati << fallito(voce,
                                 QStringLiteral("%1: il file di prova %2 non si cancella: %3")
                                     .arg(mostrata, QDir::toNativeSeparators(sonda.fileName()), sonda.errorString()),
                                 rimedio);
            continue;
        }
        risultati << TControllo{true, voce, QStringLiteral("%1 presente e scrivibile").arg(mostrata), {}};
    }
    return risultati;
}

} // namespace diagnosi
