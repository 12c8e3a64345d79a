#pragma once
// How a database file is reached: the settings of "dati.ini" next to it, the conversion of a
// network-share folder into the server's own path, and the choice of the connection string.
// Plain functions, so that every case can be tested without a database.
#include <QString>

struct TDatiIni {
    QString NomeServer;          // "Nome Server"
    QString Alias;               // "Alias"
    QString PercorsoDatabase;    // "PercorsoDatabase"
    QString PercorsoNelServer;   // "Percorso Nel Server"
    QString LetteraDiscoServer;  // "Lettera Disco Server"
};

// Reads section "CONFIG" of the file (missing file or keys read as empty texts; section and
// key names are compared without regard to letter case, as the suite's ini files are).
TDatiIni LeggiDatiIni(const QString &percorsoIni);
// Writes one key of section "CONFIG", keeping the others.
void ScriviDatiIni(const QString &percorsoIni, const QString &chiave, const QString &valore);

// Result of the conversion of a folder "\\server\share\rest\" into a path on the server.
struct TConversioneRete {
    QString Cartella;               // "server:C:\rest\" or "server:" + Percorso Nel Server
    bool Stop = false;              // the database must not be tried
    bool CondivisioneConNome = false;
    QString Messaggio;              // shown when Stop is set by the conversion
};

bool PercorsoDiRete(const QString &cartella);  // two consecutive backslashes
TConversioneRete ConvertiPercorsoRete(const QString &cartella, const QString &percorsoNelServer);

// The database name for a server and a disk letter: the letter replaces the first character of
// the name, and the server comes first with ":".
QString NomeSuServer(const QString &server, const QString &nome, const QString &lettera);
