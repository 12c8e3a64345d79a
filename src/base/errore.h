#pragma once
// The one root of the module's errors: every layer (database, FTP and SMTP, value texts, engines)
// raises an error that carries the Italian text a window or the command line shows after its own
// context line. Front ends catch this type once.
#include <QString>
#include <stdexcept>

class EErrore : public std::runtime_error {
public:
    explicit EErrore(const QString &messaggio)
        : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio) {}
    const QString &Messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};
