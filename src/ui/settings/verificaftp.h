#pragma once
// The "Verifica" button of an FTP group of the settings windows: the set-up check of that
// account (connection, login, sub-folder, the module's folders, a probe file stored, renamed and
// removed), run on the fields as typed, before they are saved; its line is shown in a message.
// The protocol and its checks are the account's saved ones; a server not trusted yet shows its
// certificate or host key with the SHA-256 fingerprint, and the user may accept it there.
#include "spedizioni/diagnosi.h"

class QCheckBox;
class TTabXForm;
class QLineEdit;
class QPushButton;
class QWidget;

namespace impostazioni {

struct TCampiFTP {
    QLineEdit *server;
    QLineEdit *user;
    QLineEdit *password;
    QLineEdit *subDir;
    QCheckBox *passivo;
    TTabXForm *sessione = nullptr; // where the protocol is read and an accepted certificate saved
};

// The button, named `nome`, in `gruppo`; its place in the layout is the caller's.
QPushButton *BottoneVerificaFTP(QWidget *gruppo, const char *nome, const diagnosi::TAccountDaVerificare &account,
                                const TCampiFTP &campi);

} // namespace impostazioni
