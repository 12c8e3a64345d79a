#pragma once
// The module's own parameters in TABX, in the order in which the settings windows read and write
// them, with what a value may hold: one named constant per parameter, used by the engines, the
// settings windows and `spediz parametri` alike, and the windows' field lengths.
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <iterator>
#include <memory>
#include <optional>

class TTabXForm;
namespace db {
class Statement;
}

namespace parametri {

enum class TipoValore {
    Testo,        // free text
    Memo,         // multi-line text, kept in the column MEMO
    Interruttore, // "1" when on, "0" when off
    Trasportatore, // a VETTORI.CODICE
    LineaCarico,  // a line of kind 'DCAR'
    TipoDocCarico, // a document type of the receipt line
    Password,     // free text, stored sealed with the workstation's key
};

// Who edits the parameter (RigaDiComando: no window, only `spediz parametri`).
enum class Finestra { IniSpediz, IniDHL, Scrivania, RigaDiComando };

// What the module does with a value besides storing it (flags, combined with |).
enum Uso : unsigned {
    // A folder or a file: bound as it is, never pasted into SQL, so it keeps its apostrophes
    // (the other texts get the suite's acute accent in their place).
    Percorso = 1,
    // Goes into an FTP or SMTP command line (login, folder, address, subject): a control
    // character could end the command and start another, so none is accepted.
    InComando = 2,
};

struct TParametroModulo {
    const char *nome;
    TipoValore tipo;
    int lunghezza;  // longest text the field accepts; 0: as long as the column allows
    Finestra finestra;
    unsigned uso = 0;  // Uso flags
};

// The name of each parameter as stored in TABX.CODICE: the one place where it is written.
inline constexpr char SPEDIZ_MODO_FUNZIONAMENTO[] = "SPEDIZ_MODO_FUNZIONAMENTO";
inline constexpr char SPEDIZ_DIR_STO_FILE[] = "SPEDIZ_DIR_STO_FILE";
inline constexpr char SPEDIZ_TRASPORTATORE[] = "SPEDIZ_TRASPORTATORE";
inline constexpr char SPEDIZ_NOME_DEPOSITANTE[] = "SPEDIZ_NOME_DEPOSITANTE";
inline constexpr char SPEDIZ_FTP_SERVER[] = "SPEDIZ_FTP_SERVER";
inline constexpr char SPEDIZ_FTP_USER[] = "SPEDIZ_FTP_USER";
inline constexpr char SPEDIZ_FTP_PASSWORD[] = "SPEDIZ_FTP_PASSWORD";
inline constexpr char SPEDIZ_FTP_SUBDIR[] = "SPEDIZ_FTP_SUBDIR";
inline constexpr char SPEDIZ_DDTCAR_DIR_STO[] = "SPEDIZ_DDTCAR_DIR_STO";
inline constexpr char SPEDIZ_DDTCAR_LINEA[] = "SPEDIZ_DDTCAR_LINEA";
inline constexpr char SPEDIZ_DDTCAR_TIPODOC[] = "SPEDIZ_DDTCAR_TIPODOC";
inline constexpr char SPEDIZ_UTILIZZO_FTP[] = "SPEDIZ_UTILIZZO_FTP";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE[] = "SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI[] = "SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_USER[] = "SPEDIZ_MAIL_INVIOSPEDIZ_USER";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD[] = "SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_SMTP[] = "SPEDIZ_MAIL_INVIOSPEDIZ_SMTP";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_PORTA[] = "SPEDIZ_MAIL_INVIOSPEDIZ_PORTA";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO[] = "SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_TESTO[] = "SPEDIZ_MAIL_INVIOSPEDIZ_TESTO";
inline constexpr char SPEDIZ_MAIL_INVIOSPEDIZ_CA[] = "SPEDIZ_MAIL_INVIOSPEDIZ_CA";
inline constexpr char DHL_TRASPORTATORE[] = "DHL_TRASPORTATORE";
inline constexpr char DHL_ACCOUNT_NUMBER[] = "DHL_ACCOUNT_NUMBER";
inline constexpr char DHL_NOME_MITTENTE[] = "DHL_NOME_MITTENTE";
inline constexpr char DHL_CONTATTO_MITTENTE[] = "DHL_CONTATTO_MITTENTE";
inline constexpr char DHL_INDIRIZZO1_MITTENTE[] = "DHL_INDIRIZZO1_MITTENTE";
inline constexpr char DHL_INDIRIZZO2_MITTENTE[] = "DHL_INDIRIZZO2_MITTENTE";
inline constexpr char DHL_INDIRIZZO3_MITTENTE[] = "DHL_INDIRIZZO3_MITTENTE";
inline constexpr char DHL_CITTA_MITTENTE[] = "DHL_CITTA_MITTENTE";
inline constexpr char DHL_CAP_MITTENTE[] = "DHL_CAP_MITTENTE";
inline constexpr char DHL_TELEFONO_MITTENTE[] = "DHL_TELEFONO_MITTENTE";
inline constexpr char DHL_FAX_MITTENTE[] = "DHL_FAX_MITTENTE";
inline constexpr char DHL_FTP_SERVER[] = "DHL_FTP_SERVER";
inline constexpr char DHL_FTP_USER[] = "DHL_FTP_USER";
inline constexpr char DHL_FTP_PASSWORD[] = "DHL_FTP_PASSWORD";
inline constexpr char DHL_FTP_SUBDIR[] = "DHL_FTP_SUBDIR";
inline constexpr char DHL_DIR_STO_FILE[] = "DHL_DIR_STO_FILE";
inline constexpr char DHL_FTP_DISABILITAINVIO[] = "DHL_FTP_DISABILITAINVIO";
inline constexpr char SpedizDDT_FTP_CheckAttivaCollApe[] = "SpedizDDT_FTP_CheckAttivaCollApe";
inline constexpr char SPEDIZ_FTP_PASSIVO[] = "SPEDIZ_FTP_PASSIVO";
inline constexpr char DHL_FTP_PASSIVO[] = "DHL_FTP_PASSIVO";
inline constexpr char SPEDIZ_FTP_PROTOCOLLO[] = "SPEDIZ_FTP_PROTOCOLLO";
inline constexpr char SPEDIZ_FTP_CERTIFICATO[] = "SPEDIZ_FTP_CERTIFICATO";
inline constexpr char SPEDIZ_FTP_CHIAVE_SSH[] = "SPEDIZ_FTP_CHIAVE_SSH";
inline constexpr char SPEDIZ_FTP_CHIAVE_SSH_PASSWORD[] = "SPEDIZ_FTP_CHIAVE_SSH_PASSWORD";
inline constexpr char DHL_FTP_PROTOCOLLO[] = "DHL_FTP_PROTOCOLLO";
inline constexpr char DHL_FTP_CERTIFICATO[] = "DHL_FTP_CERTIFICATO";
inline constexpr char DHL_FTP_CHIAVE_SSH[] = "DHL_FTP_CHIAVE_SSH";
inline constexpr char DHL_FTP_CHIAVE_SSH_PASSWORD[] = "DHL_FTP_CHIAVE_SSH_PASSWORD";

// Parameters of the suite that the goods receipt reads (set by the suite, never by the module):
// the serial composition standard of the warehouse ("Standard2".."Standard5"; anything else is
// the default), whether classification levels 2..4 hang under the level above ("1"), and the
// customer model that supplies the generation of CODICE3.
inline constexpr char CompSeriali[] = "CompSeriali";
inline constexpr char CollegaClass1[] = "CollegaClass1";
inline constexpr char CollegaClass2[] = "CollegaClass2";
inline constexpr char CollegaClass3[] = "CollegaClass3";
inline constexpr char ModelloPersonalizzazioni[] = "ModelloPersonalizzazioni";

// Width of TABX.TESTO.
inline constexpr int LunghezzaTesto = 255;

inline constexpr TParametroModulo Elenco[] = {
    {SPEDIZ_MODO_FUNZIONAMENTO, TipoValore::Testo, 0, Finestra::IniSpediz},
    {SPEDIZ_DIR_STO_FILE, TipoValore::Testo, 0, Finestra::IniSpediz, Percorso},
    {SPEDIZ_TRASPORTATORE, TipoValore::Trasportatore, 0, Finestra::IniSpediz},
    {SPEDIZ_NOME_DEPOSITANTE, TipoValore::Testo, 20, Finestra::IniSpediz},
    {SPEDIZ_FTP_SERVER, TipoValore::Testo, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_FTP_USER, TipoValore::Testo, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_FTP_PASSWORD, TipoValore::Password, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_FTP_SUBDIR, TipoValore::Testo, 0, Finestra::IniSpediz, Percorso | InComando},
    {SPEDIZ_DDTCAR_DIR_STO, TipoValore::Testo, 0, Finestra::IniSpediz, Percorso},
    {SPEDIZ_DDTCAR_LINEA, TipoValore::LineaCarico, 0, Finestra::IniSpediz},
    {SPEDIZ_DDTCAR_TIPODOC, TipoValore::TipoDocCarico, 0, Finestra::IniSpediz},
    {SPEDIZ_UTILIZZO_FTP, TipoValore::Interruttore, 0, Finestra::IniSpediz},
    {SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE, TipoValore::Testo, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI, TipoValore::Testo, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_MAIL_INVIOSPEDIZ_USER, TipoValore::Testo, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD, TipoValore::Password, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_MAIL_INVIOSPEDIZ_SMTP, TipoValore::Testo, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_MAIL_INVIOSPEDIZ_PORTA, TipoValore::Testo, 0, Finestra::IniSpediz},
    {SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO, TipoValore::Testo, 0, Finestra::IniSpediz, InComando},
    {SPEDIZ_MAIL_INVIOSPEDIZ_TESTO, TipoValore::Memo, 0, Finestra::IniSpediz},
    // A certificate file trusted besides the system's, for a mail server of the company's own
    // authority.
    {SPEDIZ_MAIL_INVIOSPEDIZ_CA, TipoValore::Testo, 0, Finestra::IniSpediz, Percorso},

    {DHL_TRASPORTATORE, TipoValore::Trasportatore, 0, Finestra::IniDHL},
    {DHL_ACCOUNT_NUMBER, TipoValore::Testo, 9, Finestra::IniDHL},
    {DHL_NOME_MITTENTE, TipoValore::Testo, 30, Finestra::IniDHL},
    {DHL_CONTATTO_MITTENTE, TipoValore::Testo, 30, Finestra::IniDHL},
    {DHL_INDIRIZZO1_MITTENTE, TipoValore::Testo, 30, Finestra::IniDHL},
    {DHL_INDIRIZZO2_MITTENTE, TipoValore::Testo, 30, Finestra::IniDHL},
    {DHL_INDIRIZZO3_MITTENTE, TipoValore::Testo, 30, Finestra::IniDHL},
    {DHL_CITTA_MITTENTE, TipoValore::Testo, 20, Finestra::IniDHL},
    {DHL_CAP_MITTENTE, TipoValore::Testo, 12, Finestra::IniDHL},
    {DHL_TELEFONO_MITTENTE, TipoValore::Testo, 20, Finestra::IniDHL},
    {DHL_FAX_MITTENTE, TipoValore::Testo, 20, Finestra::IniDHL},
    {DHL_FTP_SERVER, TipoValore::Testo, 0, Finestra::IniDHL, InComando},
    {DHL_FTP_USER, TipoValore::Testo, 0, Finestra::IniDHL, InComando},
    {DHL_FTP_PASSWORD, TipoValore::Password, 0, Finestra::IniDHL, InComando},
    {DHL_FTP_SUBDIR, TipoValore::Testo, 0, Finestra::IniDHL, Percorso | InComando},
    {DHL_DIR_STO_FILE, TipoValore::Testo, 0, Finestra::IniDHL, Percorso},
    {DHL_FTP_DISABILITAINVIO, TipoValore::Interruttore, 0, Finestra::IniDHL},

    {SpedizDDT_FTP_CheckAttivaCollApe, TipoValore::Interruttore, 0, Finestra::Scrivania},
    // "1": the FTP data connections are passive, for sites behind NAT; active otherwise.
    {SPEDIZ_FTP_PASSIVO, TipoValore::Interruttore, 0, Finestra::IniSpediz},
    // The same for DHL's FTP server.
    {DHL_FTP_PASSIVO, TipoValore::Interruttore, 0, Finestra::IniDHL},

    // How each account reaches its server: "FTP" (empty: the same), "FTPES" (explicit TLS),
    // "FTPS" (implicit TLS), "SFTP". The certificate: the SHA-256 fingerprint of a server
    // certificate trusted by itself (a partner's self-signed one), the TLS kinds checking every
    // other against the system's authorities and SPEDIZ_MAIL_INVIOSPEDIZ_CA. The SSH key: a
    // private key file that logs in to an SFTP server instead of the password, and its
    // passphrase, sealed.
    {SPEDIZ_FTP_PROTOCOLLO, TipoValore::Testo, 0, Finestra::RigaDiComando},
    {SPEDIZ_FTP_CERTIFICATO, TipoValore::Testo, 0, Finestra::RigaDiComando},
    {SPEDIZ_FTP_CHIAVE_SSH, TipoValore::Testo, 0, Finestra::RigaDiComando, Percorso},
    {SPEDIZ_FTP_CHIAVE_SSH_PASSWORD, TipoValore::Password, 0, Finestra::RigaDiComando},
    {DHL_FTP_PROTOCOLLO, TipoValore::Testo, 0, Finestra::RigaDiComando},
    {DHL_FTP_CERTIFICATO, TipoValore::Testo, 0, Finestra::RigaDiComando},
    {DHL_FTP_CHIAVE_SSH, TipoValore::Testo, 0, Finestra::RigaDiComando, Percorso},
    {DHL_FTP_CHIAVE_SSH_PASSWORD, TipoValore::Password, 0, Finestra::RigaDiComando},
};

// The entry of a name (exact letter case, as stored), or nullptr.
inline const TParametroModulo *Cerca(const QString &nome)
{
    for (const TParametroModulo &p : Elenco)
        if (nome == QLatin1String(p.nome))
            return &p;
    return nullptr;
}

// The longest text a field of the parameter accepts.
inline int Lunghezza(const TParametroModulo &p)
{
    return p.lunghezza > 0 ? p.lunghezza : LunghezzaTesto;
}

inline int Lunghezza(const char *nome)
{
    const TParametroModulo *p = Cerca(QLatin1String(nome));
    return p ? Lunghezza(*p) : LunghezzaTesto;
}

// How many parameters a window edits.
inline int Numero(Finestra finestra)
{
    int n = 0;
    for (const TParametroModulo &p : Elenco)
        n += p.finestra == finestra;
    return n;
}

// ---- Lookups and checks shared by the settings windows and `spediz parametri` ----------------
// They read in the session's default transaction, as the windows' lists do.

// A carrier of VETTORI.
struct TVettore {
    QString codice;
    QString descrizione;
};
// Every carrier, ordered by description.
QList<TVettore> Vettori(TTabXForm &sessione);
// The lines of the incoming documents made from goods receipts (kind 'DCAR'), ordered by name.
QStringList LineeCarico(TTabXForm &sessione);

// The document types of a line, by a statement prepared once and bound per line.
class TTipiDocLinea {
public:
    explicit TTipiDocLinea(TTabXForm &sessione);
    ~TTipiDocLinea();
    QStringList Tipi(const QString &linea);

private:
    TTabXForm &m_sessione;
    std::unique_ptr<db::Statement> m_tipi;
};

// The longest password, in UTF-8 bytes, whose sealed form fits TABX.TESTO.
extern const int ByteMassimiPassword;

// The checks that need no database: refuses a text longer than its field, a password too long to
// fit sealed, a control character in a value that goes into an FTP or SMTP command, a mail port
// or an FTP server's port outside 1..65535, a DHL account that is not digits, a mail sender or
// recipient that is not an address; the reason.
std::optional<QString> VerificaTesto(const TParametroModulo &p, const QString &valore);

// Refuses what the settings windows would not let the user choose: what VerificaTesto refuses,
// a switch other than 0 or 1, a carrier not in VETTORI, a line not of kind DCAR, a type that is
// not one of the receipt line's. The reason, or nothing when the value is accepted. An empty
// value is always accepted.
std::optional<QString> Verifica(TTabXForm &sessione, const TParametroModulo &p, const QString &valore);

} // namespace parametri
