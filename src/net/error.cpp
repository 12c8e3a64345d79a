/*
 * Builds net::Error and applies one rule to command texts: any control character refuses the text,
 * with a reason that names only `what`, either returned or thrown.
 */
#include "net/error.h"

#include "net/curlhandle.h"

namespace net {

Error::Error(const QString &message, const QString &replyText, Cause cause)
    : EErrore(message), m_replyText(replyText), m_cause(cause)
{
}

std::optional<QString> commandTextRefusal(const QString &text, const QString &what)
{
    if (!detail::hasControlCharacter(text))
        return std::nullopt;
    return QStringLiteral("%1: caratteri di controllo (a capo, tabulazioni) non ammessi").arg(what);
}

void checkCommandText(const QString &text, const QString &what)
{
    // Thrown with an empty replyText and Cause::Other, because no server has answered yet.
    if (const auto refusal = commandTextRefusal(text, what))
        throw Error(*refusal);
}

} // namespace net
