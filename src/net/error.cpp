#include "net/error.h"

namespace net {

Error::Error(const QString &message, const QString &replyText)
    : EErrore(message), m_replyText(replyText)
{
}

} // namespace net
