#pragma once
// The module's own parameters in TABX, in the order in which the settings windows read and write
// them, with what a value may hold. The windows take their field lengths from here and the
// command line lists and checks the same names. Header only: the command line, which links no
// window code, includes it too.
#include <QLatin1String>
#include <QString>

#include <iterator>

namespace parametri {

enum class TipoValore {
    Testo,        // free text
    Memo,         // multi-line text, kept in the column MEMO
    Interruttore, // "1" when on, "0" when off
    Trasportatore, // a VETTORI.CODICE
    LineaCarico,  // a line of kind 'DCAR'
    TipoDocCarico, // a document type of the receipt line
};

// Who edits the parameter (RigaDiComando: no window, only `spediz parametri`).
enum class Finestra { IniSpediz, IniDHL, Scrivania, RigaDiComando };

struct TParametroModulo {
    const char *nome;
    TipoValore tipo;
    int lunghezza;  // longest text the field accepts; 0: as long as the column allows
    Finestra finestra;
};

// Width of TABX.TESTO.
inline constexpr int LunghezzaTesto = 255;

inline constexpr TParametroModulo Elenco[] = {
    {"SPEDIZ_MODO_FUNZIONAMENTO", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_DIR_STO_FILE", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_TRASPORTATORE", TipoValore::Trasportatore, 0, Finestra::IniSpediz},
    {"SPEDIZ_NOME_DEPOSITANTE", TipoValore::Testo, 20, Finestra::IniSpediz},
    {"SPEDIZ_FTP_SERVER", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_FTP_USER", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_FTP_PASSWORD", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_FTP_SUBDIR", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_DDTCAR_DIR_STO", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_DDTCAR_LINEA", TipoValore::LineaCarico, 0, Finestra::IniSpediz},
    {"SPEDIZ_DDTCAR_TIPODOC", TipoValore::TipoDocCarico, 0, Finestra::IniSpediz},
    {"SPEDIZ_UTILIZZO_FTP", TipoValore::Interruttore, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_USER", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_SMTP", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO", TipoValore::Testo, 0, Finestra::IniSpediz},
    {"SPEDIZ_MAIL_INVIOSPEDIZ_TESTO", TipoValore::Memo, 0, Finestra::IniSpediz},

    {"DHL_TRASPORTATORE", TipoValore::Trasportatore, 0, Finestra::IniDHL},
    {"DHL_ACCOUNT_NUMBER", TipoValore::Testo, 9, Finestra::IniDHL},
    {"DHL_NOME_MITTENTE", TipoValore::Testo, 30, Finestra::IniDHL},
    {"DHL_CONTATTO_MITTENTE", TipoValore::Testo, 30, Finestra::IniDHL},
    {"DHL_INDIRIZZO1_MITTENTE", TipoValore::Testo, 30, Finestra::IniDHL},
    {"DHL_INDIRIZZO2_MITTENTE", TipoValore::Testo, 30, Finestra::IniDHL},
    {"DHL_INDIRIZZO3_MITTENTE", TipoValore::Testo, 30, Finestra::IniDHL},
    {"DHL_CITTA_MITTENTE", TipoValore::Testo, 20, Finestra::IniDHL},
    {"DHL_CAP_MITTENTE", TipoValore::Testo, 12, Finestra::IniDHL},
    {"DHL_TELEFONO_MITTENTE", TipoValore::Testo, 20, Finestra::IniDHL},
    {"DHL_FAX_MITTENTE", TipoValore::Testo, 20, Finestra::IniDHL},
    {"DHL_FTP_SERVER", TipoValore::Testo, 0, Finestra::IniDHL},
    {"DHL_FTP_USER", TipoValore::Testo, 0, Finestra::IniDHL},
    {"DHL_FTP_PASSWORD", TipoValore::Testo, 0, Finestra::IniDHL},
    {"DHL_FTP_SUBDIR", TipoValore::Testo, 0, Finestra::IniDHL},
    {"DHL_DIR_STO_FILE", TipoValore::Testo, 0, Finestra::IniDHL},
    {"DHL_FTP_DISABILITAINVIO", TipoValore::Interruttore, 0, Finestra::IniDHL},

    {"SpedizDDT_FTP_CheckAttivaCollApe", TipoValore::Interruttore, 0, Finestra::Scrivania},
    // "1": the FTP data connections are passive, for sites behind NAT; active otherwise.
    {"SPEDIZ_FTP_PASSIVO", TipoValore::Interruttore, 0, Finestra::RigaDiComando},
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

} // namespace parametri
