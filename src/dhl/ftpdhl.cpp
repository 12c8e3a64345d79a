#include "dhl/ftpdhl.h"

#include "net/ftpclient.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"

#include <QFileInfo>

const QString TFTPDHL::CartellaBuild = QStringLiteral("wla/build");
const QString TFTPDHL::CartellaWork = QStringLiteral("wla/work");

TFTPDHL::TFTPDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TAccountFTP(owner, dataModule,
                  {parametri::DHL_FTP_SERVER, parametri::DHL_FTP_USER, parametri::DHL_FTP_PASSWORD,
                   parametri::DHL_FTP_SUBDIR, parametri::DHL_FTP_PASSIVO})
{
}

QList<inviiincorso::TFileServer> TFTPDHL::NomiServer(const QString &percorso, const QString &idInvio)
{
    const QString nome = QFileInfo(percorso).fileName();
    if (!accountftp::NomeSicuro(nome))
        throw ESpediz(QStringLiteral("Nome file non valido: \"%1\"").arg(nome));
    return {inviiincorso::TFileServer{CartellaBuild + u'/' + inviiincorso::NomeTemporaneo(idInvio, 1),
                                      CartellaWork + u'/' + nome}};
}

void TFTPDHL::Carica(const QString &percorso, const QList<inviiincorso::TFileServer> &nomi,
                     const std::function<void()> &primaDellaConsegna)
{
    const inviiincorso::TFileServer &file = nomi.constFirst();
    try {
        ClientFTP().upload(percorso, file.temporaneo);
        // The rename comes last: until it succeeds DHL sees nothing of the file. It would
        // replace a file of the same name: none may stand there.
        inviiincorso::VerificaNomiLiberi(ClientFTP(), nomi);
        if (primaDellaConsegna)
            primaDellaConsegna();
        ClientFTP().rename(file.temporaneo, file.definitivo);
    } catch (const net::Error &e) {
        // An SFTP server refuses a taken name where an FTP one would replace the file.
        if (e.cause() == net::Error::Cause::NameTaken)
            throw ESpediz(inviiincorso::MsgEsisteGia(QFileInfo(file.definitivo).fileName()));
        throw ESpediz(e.Messaggio());
    }
}

void TFTPDHL::CaricaFileDHL(const QString &percorso)
{
    const QList<inviiincorso::TFileServer> nomi = NomiServer(percorso);
    bool consegnaAvviata = false;
    try {
        Carica(percorso, nomi, [&] { consegnaAvviata = true; });
    } catch (const ESpediz &) {
        try {
            if (inviiincorso::Consegnato(ClientFTP(), nomi, consegnaAvviata))
                return;
            // The final name is this upload's only once its rename went out.
            QList<inviiincorso::TFileServer> propri = nomi;
            if (!consegnaAvviata)
                propri.first().definitivo.clear();
            inviiincorso::Rimuovi(ClientFTP(), propri);
        } catch (const ESpediz &) {
            // A broken transfer may have left nothing at all, or the server is gone.
        }
        throw;
    }
}
