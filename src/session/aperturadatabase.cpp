/*
 * Reads and edits the CONFIG section of an ini file kept as 8-bit lines, and turns a network
 * folder into a path on the server. leggiRighe loads the lines; trovaChiave finds a key's line in
 * the first CONFIG section and where a new key would go, and both valore and ScriviDatiIni build
 * on it. ScriviDatiIni writes every line back with CR LF through QSaveFile. ConvertiPercorsoRete
 * splits "\\server\share\rest" and picks a drive-letter share, the configured server path, or a
 * stop message.
 */
#include "session/aperturadatabase.h"

#include "db/textcodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

const QString kSezione = QStringLiteral("CONFIG");

// The ini file as 8-bit lines; written back the same way, so keys with blanks stay as they are
// ("Nome Server=", not an escaped form) for the other programs that read the file.
QStringList leggiRighe(const QString &percorso)
{
    QFile file(percorso);
    // A file that cannot be opened gives no lines: every key then reads empty, and a write creates
    // the section.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting on LF alone leaves a CR at the end of each line: valore chops it, and
    // ScriviDatiIni strips it before joining with CR LF.
    return db::decode(file.readAll()).split(u'\n');
}

bool sezione(const QString &riga, QString *nome)
{
    const QString t = riga.trimmed();
    // Blanks around and inside the brackets are dropped: " [ config ] " gives "config", which
    // matches kSezione without regard to case.
    if (!t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    *nome = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Index of the key's line in the section, or -1; *fineSezione is where a new key goes.
qsizetype trovaChiave(const QStringList &righe, const QString &chiave, qsizetype *fineSezione)
{
    bool dentro = false;
    *fineSezione = -1;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        QString nome;
        if (sezione(righe[i], &nome)) {
            // The next section header ends CONFIG, so the key is missing and *fineSezione already
            // points past CONFIG's last non-empty line.
            if (dentro)
                return -1;
            dentro = nome.compare(kSezione, Qt::CaseInsensitive) == 0;
            if (dentro)
                *fineSezione = i + 1;
            continue;
        }
        if (!dentro)
            continue;
        // A new key goes after the last non-empty line, before any trailing blank lines of the
        // section.
        if (!righe[i].trimmed().isEmpty())
            *fineSezione = i + 1;
        const qsizetype uguale = righe[i].indexOf(u'=');
        // A line starting with "=" has no key. Keys compare without case or outer blanks: " nome
        // server =x" matches "Nome Server".
        if (uguale > 0 && righe[i].left(uguale).trimmed().compare(chiave, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString valore(const QStringList &righe, const QString &chiave)
{
    qsizetype fine;
    const qsizetype i = trovaChiave(righe, chiave, &fine);
    if (i < 0)
        return {};
    QString v = righe[i].mid(righe[i].indexOf(u'=') + 1);
    if (v.endsWith(u'\r'))
        v.chop(1);
    return v.trimmed();
}

} // namespace

TDatiIni LeggiDatiIni(const QString &percorsoIni)
{
    const QStringList righe = leggiRighe(percorsoIni);
    TDatiIni dati;
    dati.NomeServer = valore(righe, QStringLiteral("Nome Server"));
    dati.Alias = valore(righe, QStringLiteral("Alias"));
    dati.PercorsoDatabase = valore(righe, QStringLiteral("PercorsoDatabase"));
    dati.PercorsoNelServer = valore(righe, QStringLiteral("Percorso Nel Server"));
    dati.LetteraDiscoServer = valore(righe, QStringLiteral("Lettera Disco Server"));
    return dati;
}

void ScriviDatiIni(const QString &percorsoIni, const QString &chiave, const QString &nuovo)
{
    QStringList righe = leggiRighe(percorsoIni);
    // Trailing blank lines are dropped so that repeated writes do not pile them up before the
    // final CR LF.
    while (!righe.isEmpty() && righe.last().trimmed().isEmpty())
        righe.removeLast();
    for (QString &r : righe)
        if (r.endsWith(u'\r'))
            r.chop(1);
    const QString riga = chiave + u'=' + nuovo;
    qsizetype fine;
    const qsizetype i = trovaChiave(righe, chiave, &fine);
    // The key's whole line is replaced, so it takes the spelling of `chiave`; with no CONFIG
    // section, one is appended at the end.
    if (i >= 0)
        righe[i] = riga;
    else if (fine >= 0)
        righe.insert(fine, riga);
    else
        righe << u'[' + kSezione + u']' << riga;
    QSaveFile file(percorsoIni);
    // When the file cannot be opened, nothing is written and no error is reported; the file is
    // replaced only at commit.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(db::encode(righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        file.commit();
    }
}

bool PercorsoDiRete(const QString &cartella)
{
    return cartella.contains(QStringLiteral("\\\\"));
}

TConversioneRete ConvertiPercorsoRete(const QString &cartella, const QString &percorsoNelServer)
{
    TConversioneRete r;
    // "\\server\share\rest": drop the two backslashes, then take the server and the share.
    QString resto = cartella.mid(cartella.indexOf(QStringLiteral("\\\\")) + 2);
    const qsizetype finServer = resto.indexOf(u'\\');
    const QString server = finServer < 0 ? resto : resto.left(finServer);
    resto = finServer < 0 ? QString() : resto.mid(finServer + 1);
    const qsizetype finShare = resto.indexOf(u'\\');
    const QString share = finShare < 0 ? resto : resto.left(finShare);

    // "\\SRV\C\Dati" gives server "SRV", resto "C\Dati" and share "C", so Cartella is
    // "SRV:C:\Dati".
    if (share.size() < 2) {
        // A drive shared under its letter: "C\rest" becomes "C:\rest" on the server.
        QString locale = resto;
        const qsizetype barra = locale.indexOf(u'\\');
        if (barra >= 0)
            locale.insert(barra, u':');
        r.Cartella = server + u':' + locale;
        return r;
    }
    r.CondivisioneConNome = true;
    // A named share uses the configured path: "D:\Archivi" gives "SRV:D:\Archivi".
    if (!percorsoNelServer.isEmpty()) {
        r.Cartella = server + u':' + percorsoNelServer;
        return r;
    }
    r.Stop = true;
    r.Messaggio = QStringLiteral("Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - ")
                  + share
                  + QStringLiteral(" - e non con la lettera che lo identifica. Si consiglia di correggere la condivisione oppure ")
                  + QStringLiteral("di correggere manualmente la sezione Percorso Nel Server nel file Dati.ini accanto al database");
    return r;
}

QString NomeSuServer(const QString &server, const QString &nome, const QString &lettera)
{
    QString n = nome;
    // The first character of the name becomes the drive letter: "C:\Db\a.fdb" with "D" gives
    // "server:D:\Db\a.fdb".
    if (!lettera.isEmpty() && !n.isEmpty())
        n.replace(0, 1, lettera.left(1));
    return server + u':' + n;
}
