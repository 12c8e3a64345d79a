#pragma once
// The module's stored passwords (FTP and mail) never sit in the clear in TABX: they are sealed
// with a secret key kept in a file on the workstation, outside the company database.
//
// Stored form: "ENC1:" + base64(nonce + ciphertext), plain ASCII so that it survives the 8-bit
// database unchanged. A value without the prefix was stored in the clear by an older
// installation: it is read as it is and sealed again at the next save.
//
// The key file: SPEDIZ_CHIAVE (a path) when set, otherwise "spediz/spediz.key" under the user's
// configuration folder. It is made with the company's first sealed password, or by `spediz
// parametri --nuova-chiave`, never over an existing one (32 random bytes, readable by its owner
// only, in folders of its owner's alone when they have to be made); copying it to the other
// workstations of a company lets them read the same values.
// A value that cannot be sealed or opened raises ESpediz, whose message names the key file.
#include "session/errore.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

class TTabXForm;

namespace segreti {

// Marks a sealed value.
inline constexpr QLatin1String prefisso{"ENC1:"};

// What the seal adds to the password's UTF-8 bytes: the nonce (24) and the authentication tag (16).
inline constexpr int byteSigillo = 24 + 16;

// The longest password, in UTF-8 bytes, whose stored form takes at most `caratteri` characters:
// after the prefix, base64 writes each group of 3 bytes (the last one padded) as 4 characters.
constexpr int byteInChiaroMassimi(int caratteri)
{
    return (caratteri - int(prefisso.size())) / 4 * 3 - byteSigillo;
}

// Seals a password for storing; an empty value stays empty. Creates the key file when missing.
// Every call draws a new nonce, so the same password gives a different text each time. The
// parameters are sealed through cifraParametro, which first checks the key against the company.
QString cifra(const QString &chiaro);

// Seals the password of the company's parameter `nome` (an empty one stays empty), refusing with
// ESpediz a key that is not the company's: when TABX holds other passwords sealed and the key
// file is missing (a new key would leave them unreadable), or the key file cannot open them. The
// message names the key file and says to copy it from the first workstation. The key file is made
// only for the company's first sealed password.
QString cifraParametro(TTabXForm &sessione, const QString &nome, const QString &chiaro);

// The company's passwords, other than `tranne`, stored sealed with a key that the key file cannot
// open (or with no key file at all).
QStringList passwordIlleggibili(TTabXForm &sessione, const QString &tranne = {});

// Makes the key file when it is missing, never replacing one; true when it made it. ESpediz when
// it cannot be made, or an existing one is not a key.
bool creaChiaveMancante();

// Opens a stored value; a value without the prefix is returned as it is. Throws ESpediz when
// the key file is missing, the key is another one or the value is damaged; never creates the key.
QString decifra(const QString &memorizzato);

// True when the value is in the sealed form (it carries the prefix).
bool cifrato(const QString &memorizzato);

// Absolute path of the key file now in use.
QString percorsoChiave();

// True when the TABX parameter of that name holds a password (kind Password of the module's
// parameter list).
bool parametroSegreto(const QString &nome);

} // namespace segreti

// The parameter operations for whoever needs a password in clear: the engines that log in (FTP,
// mail, DHL FTP) read every module parameter with ValoreParametroChiaro, and the settings
// windows and the command line write with SettaValoreParametro. Company-wide rows (not per
// user), column TESTO.

// ValoreTabX, opened by segreti::decifra when the name is one of the passwords. Throws ESpediz
// naming the key file when a sealed value cannot be opened; database errors reach the caller.
QString ValoreParametroChiaro(TTabXForm &sessione, const QString &nome);

// SettaValoreTabX, with a password sealed by segreti::cifraParametro first (an empty one stays
// empty).
// False when the write fails (as SettaValoreTabX, e.g. a sealed password too long for TESTO);
// ESpediz, naming the key file, when the password cannot be sealed.
bool SettaValoreParametro(TTabXForm &sessione, const QString &nome, const QString &valore);
