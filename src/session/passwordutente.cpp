/*
 * Checks a typed password against the user's stored one, and reads that stored password from
 * UTENTI in a read-only transaction of the user database.
 */
#include "session/passwordutente.h"

#include "db/database.h"
#include "session/tabxform.h"

TEsitoPassword VerificaPassword(const QString &memorizzata, const QString &inserita)
{
    if (memorizzata.isEmpty())
        return TEsitoPassword::Confermata;
    if (inserita.isEmpty())
        return TEsitoPassword::Mancante;
    if (inserita != memorizzata)
        return TEsitoPassword::Errata;
    return TEsitoPassword::Confermata;
}

QString PasswordUtente(TTabXForm &sessione)
{
    db::Transaction t(sessione.IBDatabaseUser, db::TransactionKind::ReadCommittedReadOnly);
    db::Statement s(t, QStringLiteral("SELECT PWDUTENTE FROM UTENTI WHERE CODICE=:CODICE"));
    s.bind(QStringLiteral("CODICE"), db::Value(std::int64_t(sessione.GetNumUser())));
    // No UTENTI row for the user, or a null PWDUTENTE, gives an empty text, which VerificaPassword
    // takes as confirmed.
    const QString password = s.next() && !s.isNull(0) ? s.text(0) : QString();
    s.close();
    t.commit();
    return password;
}
