#pragma once
// SPEDIZ_CHIAVE (the key file of the stored passwords) pointed at a file of the test for as long
// as the guard lives: at its end the variable is as it was, set to the same path or not set.
#include <QByteArray>
#include <QString>

namespace testsupport {

class ChiaveProvvisoria {
public:
    ChiaveProvvisoria();  // keeps the variable as it is until usa()
    explicit ChiaveProvvisoria(const QString &percorso);
    ~ChiaveProvvisoria();
    ChiaveProvvisoria(const ChiaveProvvisoria &) = delete;
    ChiaveProvvisoria &operator=(const ChiaveProvvisoria &) = delete;

    void usa(const QString &percorso);  // the key file from now on
    void togli();                       // not set: the key's place by default

private:
    QByteArray m_precedente;
    bool m_impostata = false;
};

} // namespace testsupport
