#include "dhl/ftpdhl.h"

#include "net/ftpclient.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/ftpspeed.h"

#include <QFileInfo>

namespace {

const QString kServer = parametri::DHL_FTP_SERVER;
const QString kUser = parametri::DHL_FTP_USER;
const QString kPassword = parametri::DHL_FTP_PASSWORD;
const QString kSubDir = parametri::DHL_FTP_SUBDIR;
const QString kPassivo = parametri::DHL_FTP_PASSIVO;

} // namespace

const QString TFTPDHL::CartellaBuild = QStringLiteral("wla/build");
const QString TFTPDHL::CartellaWork = QStringLiteral("wla/work");

TFTPDHL::TFTPDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      Parametri(new TParametriSpediz(this, dataModule)),
      m_client(std::make_unique<net::FtpClient>())
{
    TTabXForm *sessione = GetTabXForm();
    for (const QString &nome : {kServer, kUser, kSubDir, kPassivo})
        Parametri->SettaValore(nome, sessione->ValoreTabX(nome));
    // A password that cannot be opened (key file missing or another one) is told by
    // VerificaConfigurazione, so that creating the object never fails.
    try {
        Parametri->SettaValore(kPassword, ValoreParametroChiaro(*sessione, kPassword));
    } catch (const ESpediz &e) {
        m_erroreParametri = e.Messaggio();
    }
    m_client->setPassive(Parametri->Valore(kPassivo) == QStringLiteral("1"));
}

TFTPDHL::~TFTPDHL()
{
    Disconnetti();
}

ftpspeed::TAccessoFTP TFTPDHL::accesso() const
{
    return {Parametri->Valore(kServer), Parametri->Valore(kUser), Parametri->Valore(kPassword),
            Parametri->Valore(kSubDir), m_erroreParametri};
}

void TFTPDHL::VerificaConfigurazione() const
{
    ftpspeed::VerificaAccesso(accesso());
}

void TFTPDHL::Connetti()
{
    ftpspeed::Collega(*m_client, accesso());
}

void TFTPDHL::Disconnetti()
{
    m_client->disconnect();
}

bool TFTPDHL::Connesso() const
{
    return m_client->connected();
}

QList<inviiincorso::TFileServer> TFTPDHL::NomiServer(const QString &percorso)
{
    const QString nome = QFileInfo(percorso).fileName();
    if (!ftpspeed::NomeSicuro(nome))
        throw ESpediz(QStringLiteral("Nome file non valido: \"%1\"").arg(nome));
    return {inviiincorso::TFileServer{CartellaBuild + u'/' + nome, CartellaWork + u'/' + nome}};
}

void TFTPDHL::Carica(const QString &percorso, const std::function<void()> &primaDellaConsegna)
{
    const inviiincorso::TFileServer file = NomiServer(percorso).constFirst();
    try {
        m_client->upload(percorso, file.temporaneo);
        // The rename comes last: until it succeeds DHL sees nothing of the file.
        if (primaDellaConsegna)
            primaDellaConsegna();
        m_client->rename(file.temporaneo, file.definitivo);
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
}

void TFTPDHL::CaricaFileDHL(const QString &percorso)
{
    const QList<inviiincorso::TFileServer> nomi = NomiServer(percorso);
    bool consegnaAvviata = false;
    try {
        Carica(percorso, [&] { consegnaAvviata = true; });
    } catch (const ESpediz &) {
        try {
            if (consegnaAvviata && inviiincorso::Consegnato(*m_client, nomi, false))
                return;
            inviiincorso::Rimuovi(*m_client, nomi);
        } catch (const ESpediz &) {
            // A broken transfer may have left nothing at all, or the server is gone.
        }
        throw;
    }
}
