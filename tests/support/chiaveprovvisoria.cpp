/*
 * Points SPEDIZ_CHIAVE at a test key file for as long as the guard lives: construction remembers
 * the value and whether it was set, usa() and togli() change it, and the destructor restores the
 * value or unsets it.
 */
#include "support/chiaveprovvisoria.h"

#include <QFile>
#include <QtGlobal>

namespace testsupport {

namespace {
constexpr char kVariabile[] = "SPEDIZ_CHIAVE";
}

ChiaveProvvisoria::ChiaveProvvisoria()
    : m_precedente(qgetenv(kVariabile))
    , m_impostata(qEnvironmentVariableIsSet(kVariabile))
{
}

ChiaveProvvisoria::ChiaveProvvisoria(const QString &percorso) : ChiaveProvvisoria()
{
    usa(percorso);
}

ChiaveProvvisoria::~ChiaveProvvisoria()
{
    if (m_impostata)
        qputenv(kVariabile, m_precedente);
    else
        qunsetenv(kVariabile);
}

void ChiaveProvvisoria::usa(const QString &percorso)
{
    qputenv(kVariabile, QFile::encodeName(percorso));
}

void ChiaveProvvisoria::togli()
{
    qunsetenv(kVariabile);
}

} // namespace testsupport
