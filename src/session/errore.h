#pragma once
// The error every engine of the module raises: it carries the Italian message text that the
// window shows under its own context line ("Export file fallito:" + line break + message).
#include <QString>
#include <stdexcept>

class ESpediz : public std::runtime_error {
public:
    explicit ESpediz(const QString &messaggio)
        : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio) {}
    const QString &Messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};
