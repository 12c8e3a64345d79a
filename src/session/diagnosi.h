#pragma once
// The check of a workstation's set-up: the company database, the key file, each partner's FTP
// account, the mail server and the storage folders, one result a step, each saying what is
// wrong and how to mend it. It reads and probes and changes nothing: on an FTP account it
// stores a probe file under a temporary name, renames it and removes it; in a storage folder it
// makes a probe file and removes it. `spediz diagnosi` prints the results; a window can show the
// same lines.
#include "session/accountftp.h"

#include <QList>
#include <QString>
#include <QStringList>

class TTabXForm;

namespace diagnosi {

struct TControllo {
    bool ok = true;
    QString voce;     // what was checked: "Database della ditta", "FTP SpeedLogistik"...
    QString esito;    // what was found, or what is wrong
    QString rimedio;  // how to mend it; empty when ok
};

// An FTP account to check: its name for the user, its parameters' names, and the folders the
// module uses on it below the sub-folder; the probe goes into the first one (the sub-folder
// when there is none).
struct TAccountDaVerificare {
    QString nome;
    TParametriAccountFTP parametri;
    QStringList cartelle;
};

// The company database the session opened: its tables of the module.
TControllo DatabaseDitta(TTabXForm &sessione);
// The index the desk's selection needs on the suite's table DDT, on its carrier then its date:
// without it the engine reads every document of the carrier, over all years, to select a month.
// Its absence is advice (the line stays ok) naming the statement that makes it.
TControllo IndiciScrivania(TTabXForm &sessione);
// The key file: found, private to its owner, and opening every sealed password of the company.
TControllo FileChiave(TTabXForm &sessione);
// One FTP account: not configured (no server) is ok; otherwise connect, log in, enter the
// sub-folder, find the module's folders, then store, rename and remove a probe file, which is
// removed whatever step fails. Its names take random bytes, so no two runs share them.
TControllo AccountFTP(TTabXForm &sessione, const TAccountDaVerificare &account);
// The same steps on the values given (a settings window's fields, not saved yet); a missing
// server is a failure here.
TControllo ProvaAccountFTP(const TAccountDaVerificare &account, const accountftp::TAccessoFTP &accesso, bool passivo);
// The mail server of the send notice: connect, TLS when the company's authority is set, login;
// nothing is sent. Not configured (no server) is ok.
TControllo ServerPosta(TTabXForm &sessione);
// Every storage folder that is set: it exists, and a file can be made in it and removed (the
// permission bits alone do not tell, e.g. for root).
QList<TControllo> CartelleArchivio(TTabXForm &sessione);

} // namespace diagnosi
