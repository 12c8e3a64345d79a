/*
 * Engine objects reach the session through their data module; named parameters live in two
 * parallel lists, where index i of one matches index i of the other.
 */
#include "session/componentspediz.h"

#include "base/memoria.h"
#include "db/valuetext.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"

#include <QFileInfo>

TComponentSpediz::TComponentSpediz(QObject *owner, TDataModuleSpediz *dataModule)
    : QObject(owner), m_dataModule(dataModule)
{
}

TTabXForm *TComponentSpediz::GetTabXForm() const
{
    // Null when the object was built without a data module.
    return m_dataModule ? m_dataModule->Sessione() : nullptr;
}

void VerificaDirectoryStoricoSuDisco(const QString &cartella)
{
    if (cartella.isEmpty())
        throw ESpediz(QStringLiteral("Directory storico file su disco mancante"));
    if (!QFileInfo(cartella).isDir())
        throw ESpediz(QStringLiteral("Directory storico file su disco \"%1\" non trovata").arg(cartella));
}

TParametriSpediz::~TParametriSpediz()
{
    // Among the values there may be a password in the clear.
    for (QString &valore : m_valori)
        memoria::Cancella(valore);
}

void TParametriSpediz::SettaValore(const QString &nome, const QString &valore)
{
    for (qsizetype i = 0; i < m_nomi.size(); ++i) {
        // Names match without regard to case: setting "Porta" then "PORTA" replaces the one value.
        if (m_nomi[i].compare(nome, Qt::CaseInsensitive) == 0) {
            // The replaced value is wiped before it is overwritten.
            memoria::Cancella(m_valori[i]);
            m_valori[i] = valore;
            return;
        }
    }
    // A new name is appended, with its value at the same index.
    m_nomi << nome;
    m_valori << valore;
}

QString TParametriSpediz::Valore(const QString &nome) const
{
    for (qsizetype i = 0; i < m_nomi.size(); ++i)
        if (m_nomi[i].compare(nome, Qt::CaseInsensitive) == 0)
            return m_valori[i];
    return {};
}
