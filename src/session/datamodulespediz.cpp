#include "session/datamodulespediz.h"

#include "session/interazione.h"
#include "session/tabxform.h"

#include <QFileInfo>

namespace {

// Stores a per-user setting of the user database as a session value, once per session.
void caricaVoceSessione(TTabXForm &sessione, const QString &nome, const QString &parametro)
{
    for (const TVoceMemTabX &v : sessione.MemTabX())
        if (v.Nome == nome)
            return;
    sessione.Inserisci(QStringLiteral("SFT"), nome, QString::number(sessione.GetNumUser()), QString(), QString(),
                       QString(), QString(), sessione.CaricaParametro(parametro), QString());
}

} // namespace

TDataModuleSpediz::TDataModuleSpediz(QObject *owner, TTabXForm *sessione)
    : QObject(owner), m_sessione(sessione)
{
    caricaVoceSessione(*sessione, QStringLiteral("Archivio"), QStringLiteral("Archivio"));
    if (!sessione->IBDatabase1.isConnected()) {
        const QString archivio = sessione->GetV(QStringLiteral("Archivio"));
        if (!archivio.isEmpty() && QFileInfo(archivio).isFile())
            sessione->ConnettiDatabase1(QStringLiteral("Archivio"));
        else
            InterazioneUtente().Avviso(nullptr, QStringLiteral("Attenzione: l'archivio non è stato trovato.\nImpossibile procedere"));
    }
    for (const auto &[nome, parametro] : VociSessioneUtente)
        caricaVoceSessione(*sessione, QString::fromLatin1(nome), QString::fromLatin1(parametro));
    if (sessione->IBDatabase1.isConnected()) {
        CodiceProgetto = 529;
        for (int i = 0; i < 11; ++i)
            CodiciFinestra[i] = i + 1;
    }
}

bool TDataModuleSpediz::Connesso() const
{
    return m_sessione && m_sessione->IBDatabase1.isConnected();
}
