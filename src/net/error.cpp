#include "net/error.h"

namespace net {

Error::Error(const QString &message, const QString &replyText)
    : std::runtime_error(message.toStdString()), m_message(message), m_replyText(replyText)
{
}

} // namespace net
