#include "scambioddt/ftpsetspediz.h"

#include "db/valuetext.h"
#include "net/ftpclient.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"

#include <QFileInfo>

namespace {

const QString kACapo = QStringLiteral("\n");

} // namespace

// ---- TFTPSpeed ----

TFTPSpeed::TFTPSpeed(QObject *owner, TDataModuleSpediz *dataModule)
    : TAccountFTP(owner, dataModule,
                  {parametri::SPEDIZ_FTP_SERVER, parametri::SPEDIZ_FTP_USER, parametri::SPEDIZ_FTP_PASSWORD,
                   parametri::SPEDIZ_FTP_SUBDIR, parametri::SPEDIZ_FTP_PASSIVO})
{
}

// ---- TFTPSpeedSpedizDDT ----

const QString TFTPSpeedSpedizDDT::Cartella = QStringLiteral("ddt_ordini_spedizione");

TFTPSpeedSpedizDDT::TFTPSpeedSpedizDDT(QObject *owner, TFTPSpeed *ftp, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      Orologio([] { return QDateTime::currentDateTime(); }),
      m_ftp(ftp)
{
}

QList<inviiincorso::TFileServer> TFTPSpeedSpedizDDT::NomiServer(const TSetSpediz &set, const QString &idInvio)
{
    const std::array<QString, 5> files = set.Files();
    QList<inviiincorso::TFileServer> nomi;
    int n = 0;
    for (const QString &percorso : files)
        nomi << inviiincorso::TFileServer{Cartella + u'/' + inviiincorso::NomeTemporaneo(idInvio, ++n),
                                          Cartella + u'/' + QFileInfo(percorso).fileName()};
    // Testate is the first file of the set and is renamed last.
    nomi.move(0, nomi.size() - 1);
    return nomi;
}

void TFTPSpeedSpedizDDT::Carica(const TSetSpediz &set, const QList<inviiincorso::TFileServer> &nomi,
                               const std::function<void()> &primaDiRinominare,
                               const std::function<void()> &primaDellaConsegna)
{
    net::FtpClient &client = m_ftp->ClientFTP();
    const std::array<QString, 5> files = set.Files();
    // Stored in the set's order: the testate file, renamed last, first.
    for (size_t i = 0; i < files.size(); ++i) {
        const inviiincorso::TFileServer &nome = nomi[i == 0 ? nomi.size() - 1 : qsizetype(i) - 1];
        try {
            client.upload(files[i], nome.temporaneo);
        } catch (const net::Error &e) {
            throw ESpediz(inviiincorso::FallitoCaricamento(nome, e.Messaggio()));
        }
    }
    try {
        // A rename would replace a file of the same name: none may stand there.
        inviiincorso::VerificaNomiLiberi(client, nomi);
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
    if (primaDiRinominare)
        primaDiRinominare();
    for (qsizetype i = 0; i < nomi.size(); ++i) {
        try {
            if (i == nomi.size() - 1) {
                inviiincorso::VerificaNomiLiberi(client, {nomi[i]});
                if (primaDellaConsegna)
                    primaDellaConsegna();
            }
        } catch (const net::Error &e) {
            throw ESpediz(e.Messaggio());
        }
        try {
            client.rename(nomi[i].temporaneo, nomi[i].definitivo);
        } catch (const net::Error &e) {
            throw ESpediz(inviiincorso::FallitaRinomina(nomi[i], e));
        }
    }
}

void TFTPSpeedSpedizDDT::CaricaSet(const TSetSpediz &set)
{
    // The partner takes a set by its testate file, so a set must never be half-visible: every
    // file is stored under a temporary name first, then each is renamed to its own name, the
    // testate file last. After a failure the server decides: the testate file in place after
    // its rename went out means the set arrived (its reply was lost), anything else of this
    // upload is removed (final names only once they were found free: before, they are not its).
    const QList<inviiincorso::TFileServer> nomi = NomiServer(set);
    bool rinominaAvviata = false;
    bool consegnaAvviata = false;
    try {
        Carica(set, nomi, [&] { rinominaAvviata = true; }, [&] { consegnaAvviata = true; });
    } catch (const ESpediz &e) {
        net::FtpClient &client = m_ftp->ClientFTP();
        QList<inviiincorso::TFileServer> propri = nomi;
        if (!rinominaAvviata)
            for (auto &n : propri)
                n.definitivo.clear();
        QStringList rimasti;
        try {
            if (inviiincorso::Consegnato(client, nomi, consegnaAvviata))
                return;
            rimasti = inviiincorso::Rimuovi(client, propri);
        } catch (const ESpediz &elenco) {
            for (const auto &n : propri)
                for (const QString &percorso : {n.temporaneo, n.definitivo})
                    if (!percorso.isEmpty())
                        rimasti << QFileInfo(percorso).fileName();
            if (!rimasti.isEmpty())
                rimasti.last() += QStringLiteral(" (%1)").arg(elenco.Messaggio());
        }
        throw ESpediz(e.Messaggio()
                      + (rimasti.isEmpty() ? QStringLiteral("\nI file caricati sono stati rimossi dal server")
                                           : QStringLiteral("\nNon è stato possibile rimuovere dal server: ")
                                                 + rimasti.join(QStringLiteral(", "))));
    }
}

void TFTPSpeedSpedizDDT::ElencoSet(QStringList &elenco)
{
    elenco.clear();
    const qsizetype prefisso = PrefissoFileSet(TRuoloFileSet::Testate).size();
    for (const QString &nome :
         accountftp::ElencoNomi(m_ftp->ClientFTP(), Cartella, QStringLiteral("SPEDIZ_DDT_TEST*.csv"), kACapo)) {
        QString timbro = nome.mid(prefisso);
        if (const qsizetype punto = timbro.lastIndexOf(u'.'); punto >= 0)
            timbro.truncate(punto);
        elenco << timbro;
    }
}

void TFTPSpeedSpedizDDT::ScaricaSet(const QString &timbro, const QString &directory, TSetSpediz &set)
{
    set = {};
    QStringList errori;
    // Ana. mag. before clienti, as the set has always been fetched.
    for (TRuoloFileSet ruolo : {TRuoloFileSet::Testate, TRuoloFileSet::Righe, TRuoloFileSet::DatiSpediz,
                                TRuoloFileSet::AnaMag, TRuoloFileSet::Clienti}) {
        try {
            set.SetFile(ruolo, ScaricaFile(NomeFileSet(ruolo, timbro), directory));
        } catch (const ESpediz &e) {
            errori << QStringLiteral("- ") + e.Messaggio();
        }
    }
    if (!errori.isEmpty())
        throw ESpediz(QStringLiteral("Download fallito:") + kACapo + errori.join(kACapo));
}

QString TFTPSpeedSpedizDDT::ScaricaFile(const QString &nome, const QString &directory)
{
    return accountftp::ScaricaFile(m_ftp->ClientFTP(), Cartella, nome, directory, kACapo);
}

QStringList TFTPSpeedSpedizDDT::StoricizzaSet(const TSetSpediz &set)
{
    QStringList errori;
    QStringList avvisi;
    for (const QString &percorso : set.Files()) {
        const QString nome = QFileInfo(percorso).fileName();
        if (nome.isEmpty())
            continue;
        try {
            if (const accountftp::TStoricizzato spostato = StoricizzaFile(nome); spostato.rinominato)
                avvisi << spostato.Avviso(nome);
        } catch (const ESpediz &e) {
            errori << QStringLiteral("- File \"%1\": ").arg(nome) + kACapo + e.Messaggio();
        }
    }
    if (!errori.isEmpty())
        throw ESpediz(QStringLiteral("Errore durante la storicizzazione dei seguenti files:") + kACapo
                      + errori.join(kACapo));
    return avvisi;
}

accountftp::TStoricizzato TFTPSpeedSpedizDDT::StoricizzaFile(const QString &nome)
{
    return accountftp::SpostaInStorico(m_ftp->ClientFTP(), Cartella, nome, Orologio());
}
