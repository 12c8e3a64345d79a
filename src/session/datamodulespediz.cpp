/*
 * The constructor first adds the user's Archivio setting to the session. It then connects the
 * company database when that file exists, or warns with ArchivioNonTrovato when it does not. After
 * that it adds the other user settings and, only once connected, fills the project and window
 * codes. Session values go through caricaVoceSessione, which skips a name already present, so
 * several data modules can share one session.
 */
#include "session/datamodulespediz.h"

#include "session/interazione.h"
#include "session/tabxform.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Stores a per-user setting of the user database as a session value, once per session.
void caricaVoceSessione(TTabXForm &sessione, const QString &nome, const QString &parametro)
{
    // A name already stored, by an earlier data module of the same session, is left as it is.
    for (const TVoceMemTabX &v : sessione.MemTabX())
        if (v.Nome == nome)
            return;
    sessione.Inserisci(QStringLiteral("SFT"), nome, QString::number(sessione.GetNumUser()), QString(), QString(),
                       QString(), QString(), sessione.CaricaParametro(parametro), QString());
}

} // namespace

QString TDataModuleSpediz::ArchivioNonTrovato(const TTabXForm &sessione, const QString &archivio)
{
    const QString utente = QString::number(sessione.GetNumUser());
    // An empty user name is taken as a user number missing from the user database, and this case
    // comes before any test of the archive.
    if (sessione.GetNomeUser().isEmpty())
        return QStringLiteral("Attenzione: l'utente %1 non è stato trovato nel database utenti.\nImpossibile procedere")
            .arg(utente);
    QString testo = QStringLiteral("Attenzione: l'archivio non è stato trovato.\nImpossibile procedere\n");
    if (archivio.isEmpty())
        return testo + QStringLiteral("Nessun archivio impostato per l'utente %1 (%2) nella ditta \"%3\"")
                           .arg(utente, sessione.GetNomeUser(), sessione.NomeDitta());
    return testo + QStringLiteral("File \"%1\" inesistente o non leggibile").arg(QDir::toNativeSeparators(archivio));
}

TDataModuleSpediz::TDataModuleSpediz(QObject *owner, TTabXForm *sessione)
    : QObject(owner), m_sessione(sessione)
{
    caricaVoceSessione(*sessione, QStringLiteral("Archivio"), QStringLiteral("Archivio"));
    // An already connected session is reused. The warning does not stop construction, so callers
    // must check Connesso.
    if (!sessione->IBDatabase1.isConnected()) {
        const QString archivio = sessione->GetV(QStringLiteral("Archivio"));
        if (!archivio.isEmpty() && QFileInfo(archivio).isFile())
            sessione->ConnettiDatabase1(QStringLiteral("Archivio"));
        else
            InterazioneUtente().Avviso(nullptr, ArchivioNonTrovato(*sessione, archivio));
    }
    for (const auto &[nome, parametro] : VociSessioneUtente)
        caricaVoceSessione(*sessione, QString::fromLatin1(nome), QString::fromLatin1(parametro));
    if (sessione->IBDatabase1.isConnected()) {
        CodiceProgetto = 529;
        // Each code equals its enum value: Codice(GrigliaDeskDHL) reads CodiciFinestra[2], which
        // is 3.
        for (int i = 0; i < 11; ++i)
            CodiciFinestra[i] = i + 1;
    }
}

bool TDataModuleSpediz::Connesso() const
{
    return m_sessione && m_sessione->IBDatabase1.isConnected();
}
