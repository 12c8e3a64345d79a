#pragma once
// The current user's own password, asked before a change to shared tables: the password
// confirmation window and `spediz importa` check what the user types in the same way.
#include <QString>

class TTabXForm;

enum class TEsitoPassword { Confermata, Mancante, Errata };

// A user without a stored password is always confirmed; otherwise the entry must be given and
// match exactly (case-sensitive).
TEsitoPassword VerificaPassword(const QString &memorizzata, const QString &inserita);

// The stored password of the session's user (UTENTI.PWDUTENTE), empty when none.
QString PasswordUtente(TTabXForm &sessione);
