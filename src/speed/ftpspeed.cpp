/*
 * Works the SpeedLogistik FTP account. Free functions in ftpspeed check names and subfolders,
 * list, download and archive files, and connect; each turns net::Error into ESpediz. TFTPSpeed
 * owns the client and the access parameters read from the session. TFTPSpeedSpedizDDT stores,
 * lists, fetches and archives the five-file shipment sets in ddt_ordini_spedizione through the
 * client of the TFTPSpeed it is given. LeggiParametri has to run before VerificaConfigurazione and
 * Connetti, because both build the access data from Parametri.
 */
#include "speed/ftpspeed.h"
#include "session/parametrimodulo.h"

#include "db/valuetext.h"
#include "net/ftpclient.h"
#include "session/errore.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/inviaspedizspeed.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kServer = parametri::SPEDIZ_FTP_SERVER;
const QString kUser = parametri::SPEDIZ_FTP_USER;
const QString kPassword = parametri::SPEDIZ_FTP_PASSWORD;
const QString kSubDir = parametri::SPEDIZ_FTP_SUBDIR;
const QString kPassivo = parametri::SPEDIZ_FTP_PASSIVO;

// The separator between the lines of the messages that the set operations raise.
const QString kACapo = QStringLiteral("\n");

} // namespace

// ---- shared steps ----

namespace ftpspeed {

namespace {

// Any code point below 0x20 (tab, CR and LF included) or DEL counts as a control character.
bool haCaratteriDiControllo(const QString &testo)
{
    for (const QChar c : testo)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

// A name passes only as one plain path component. It is used to filter server listings and is
// checked again before a file is downloaded or moved.
bool NomeSicuro(const QString &nome)
{
    // "..x.csv" and "a..b.csv" are ordinary names: only a whole ".." leaves the folder.
    return !nome.isEmpty() && nome != u"." && nome != u".." && !nome.contains(u'/') && !nome.contains(u'\\')
           && !haCaratteriDiControllo(nome);
}

// Normalises the subfolder setting: empty and "." segments drop out, so "/a//./b/" becomes "a/b".
// Any ".." segment or control character throws. A blank setting gives an empty path, which Collega
// reads as "stay in the login folder".
QString PercorsoSottocartella(const QString &testo)
{
    QStringList cartelle;
    for (const QString &cartella : testo.split(u'/', Qt::SkipEmptyParts)) {
        if (cartella == u".." || haCaratteriDiControllo(cartella))
            throw ESpediz(QStringLiteral("Sottocartella FTP non valida: \"%1\"").arg(testo));
        if (cartella != u".")
            cartelle << cartella;
    }
    return cartelle.join(u'/');
}

namespace {

// A listing error whose reply text contains "no files found", in any letter case, means the folder
// is empty and is not a failure.
bool nessunFile(const net::Error &e)
{
    return e.replyText().toUpper().contains(QStringLiteral("NO FILES FOUND"));
}

} // namespace

QStringList ElencoNomi(net::FtpClient &client, const QString &cartella, const QString &maschera,
                       const QString &separatore)
{
    QStringList nomiServer;
    try {
        // One changeDirUp undoes the single changeDir. The client returns to its starting folder,
        // on failure too, provided cartella names one folder level.
        client.changeDir(cartella);
        try {
            nomiServer = client.nameList(maschera);
        } catch (const net::Error &) {
            client.changeDirUp();
            throw;
        }
        client.changeDirUp();
    } catch (const net::Error &e) {
        // An empty folder yields an empty list; any other failure becomes an ESpediz with the
        // server's message after the separator.
        if (nessunFile(e))
            return {};
        throw ESpediz(QStringLiteral("Lettura elenco files fallita:") + separatore + e.Messaggio());
    }
    QStringList nomi;
    // Names that would leave the folder or carry control characters are dropped without notice.
    for (const QString &nome : nomiServer)
        if (NomeSicuro(nome))
            nomi << nome;
    return nomi;
}

QString ScaricaFile(net::FtpClient &client, const QString &cartella, const QString &nome,
                    const QString &directory, const QString &separatore)
{
    const auto errore = [&](const QString &messaggio) {
        return ESpediz(QStringLiteral("Errore durante lo scaricamento del file \"%1\" in \"%2\":").arg(nome, directory)
                       + separatore + messaggio);
    };
    // The name comes from the server: it must not lead the local copy out of the folder.
    if (!NomeSicuro(nome))
        throw errore(QStringLiteral("Nome file non valido"));
    // A separator is added only when the directory lacks one, so "dir" and "dir/" both give
    // "dir/<nome>". The full local path is returned.
    QString percorso = directory;
    if (!percorso.endsWith(u'/') && !percorso.endsWith(QDir::separator()))
        percorso += u'/';
    percorso += nome;
    try {
        client.download(cartella + u'/' + nome, percorso);
    } catch (const net::Error &e) {
        throw errore(e.Messaggio());
    }
    return percorso;
}

// Moves cartella/nome to cartella/storico/yyyy/MM/nome. The "storico" folder has to exist already,
// while the year and month folders are created when entering them fails.
void SpostaInStorico(net::FtpClient &client, const QString &cartella, const QString &nome,
                     const QDate &giorno)
{
    if (!NomeSicuro(nome))
        throw ESpediz(QStringLiteral("Nome file non valido: \"%1\"").arg(nome));
    const QString anno = giorno.toString(QStringLiteral("yyyy"));
    const QString mese = giorno.toString(QStringLiteral("MM"));

    // Walks down to make sure storico/yyyy/mm exists, then back up as many times as it went in.
    int entrate = 0;
    // entrate counts every folder entered, so the climb afterwards goes up exactly as many levels,
    // also when a step fails part way.
    const auto entraOCrea = [&](const QString &nomeCartella) {
        try {
            client.changeDir(nomeCartella);
        } catch (const net::Error &) {
            client.makeDir(nomeCartella);
            client.changeDir(nomeCartella);
        }
        ++entrate;
    };
    try {
        client.changeDir(cartella);
        ++entrate;
        client.changeDir(QStringLiteral("storico"));
        ++entrate;
        entraOCrea(anno);
        entraOCrea(mese);
        for (; entrate > 0; --entrate)
            client.changeDirUp();
        // The rename uses paths from the starting folder, which is valid only because the loop
        // above has climbed back there.
        client.rename(cartella + u'/' + nome,
                      cartella + QStringLiteral("/storico/") + anno + u'/' + mese + u'/' + nome);
    } catch (const net::Error &e) {
        // Errors while climbing back are swallowed, so the error reported is the one that stopped
        // the move.
        try {
            for (; entrate > 0; --entrate)
                client.changeDirUp();
        } catch (const net::Error &) {
        }
        throw ESpediz(e.Messaggio());
    }
}

// Splits an optional port from the host, defaulting to 21. For example "name:2121" gives ("name",
// 2121), "[v6]:990" gives ("v6", 990) and "[v6]" gives ("v6", 21). A port that is not numeric or
// lies outside 1..65535 leaves the whole trimmed text as host with port 21.
TIndirizzoServer LeggiIndirizzo(const QString &testo)
{
    const QString t = testo.trimmed();
    TIndirizzoServer indirizzo{t, 21};
    qsizetype duePunti = -1;
    if (t.startsWith(u'[')) {
        // "[v6]" or "[v6]:port"
        const qsizetype chiusa = t.indexOf(u']');
        if (chiusa > 0 && chiusa + 1 < t.size() && t[chiusa + 1] == u':')
            duePunti = chiusa + 1;
        else if (chiusa > 0 && chiusa + 1 == t.size())
            indirizzo.host = t.mid(1, chiusa - 1);
    } else if (t.count(u':') == 1) {
        // One colon only marks a port, so a bare IPv6 address such as "a::b" stays whole with port
        // 21.
        duePunti = t.indexOf(u':');  // more than one: a bare IPv6 address
    }
    // Requiring a position above 0 refuses a text that starts with its colon, such as ":21".
    if (duePunti > 0) {
        bool ok = false;
        const int porta = t.mid(duePunti + 1).toInt(&ok);
        if (ok && porta >= 1 && porta <= 65535) {
            QString host = t.left(duePunti);
            if (host.startsWith(u'[') && host.endsWith(u']'))
                host = host.mid(1, host.size() - 2);
            indirizzo = {host, porta};
        }
    }
    return indirizzo;
}

void VerificaAccesso(const TAccessoFTP &accesso)
{
    if (accesso.user.isEmpty())
        throw ESpediz(QStringLiteral("Username mancante"));
    // A password that could not be read is reported with its own message before the empty-password
    // check.
    if (!accesso.erroreParametri.isEmpty())
        throw ESpediz(accesso.erroreParametri);
    if (accesso.password.isEmpty())
        throw ESpediz(QStringLiteral("Password mancante"));
    if (accesso.server.isEmpty())
        throw ESpediz(QStringLiteral("Server mancante"));
}

void Collega(net::FtpClient &client, const TAccessoFTP &accesso)
{
    // A setting that could lead out of the account is refused before anything is sent.
    const QString subDir = PercorsoSottocartella(accesso.subDir);
    // The subfolder is checked before the connection, so a bad setting throws without any contact
    // with the server.
    const TIndirizzoServer server = LeggiIndirizzo(accesso.server);
    try {
        client.connect(server.host, server.porta, accesso.user, accesso.password);
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
    if (subDir.isEmpty())
        return;
    try {
        client.changeDir(subDir);
    } catch (const net::Error &e) {
        // Failing to enter the subfolder closes the connection, so Connesso does not report a
        // connection that is only half set up.
        client.disconnect();
        throw ESpediz(e.Messaggio());
    }
}

} // namespace ftpspeed

// ---- TFTPSpeed ----

TFTPSpeed::TFTPSpeed(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      Parametri(new TParametriSpediz(this, dataModule)),
      m_client(std::make_unique<net::FtpClient>())
{
    LeggiParametri();
}

// Starts by clearing m_erroreParametri, so an error from an earlier read does not outlive a
// successful one. Data connections are passive only when the parameter is exactly "1"; any other
// value, empty included, keeps them active.
void TFTPSpeed::LeggiParametri()
{
    TTabXForm *sessione = GetTabXForm();
    m_erroreParametri.clear();
    for (const QString &nome : {kServer, kUser, kSubDir, kPassivo})
        Parametri->SettaValore(nome, ValoreParametroChiaro(*sessione, nome));
    // A password that cannot be opened (key file missing or another one) is told by
    // VerificaConfigurazione, so that creating the object never fails.
    try {
        Parametri->SettaValore(kPassword, ValoreParametroChiaro(*sessione, kPassword));
    } catch (const ESpediz &e) {
        // The error is kept for VerificaAccesso to report; Parametri then keeps whatever password
        // value it held before.
        m_erroreParametri = e.Messaggio();
    }
    // Active data connections unless the company asks for passive ones (sites behind NAT).
    m_client->setPassive(Parametri->Valore(kPassivo) == QStringLiteral("1"));
}

TFTPSpeed::~TFTPSpeed()
{
    Disconnetti();
}

bool TFTPSpeed::Connesso() const
{
    return m_client->connected();
}

// Rebuilt from Parametri on each call, so it always reflects the last LeggiParametri.
ftpspeed::TAccessoFTP TFTPSpeed::accesso() const
{
    return {Parametri->Valore(kServer), Parametri->Valore(kUser), Parametri->Valore(kPassword),
            Parametri->Valore(kSubDir), m_erroreParametri};
}

void TFTPSpeed::VerificaConfigurazione() const
{
    ftpspeed::VerificaAccesso(accesso());
}

void TFTPSpeed::Connetti()
{
    ftpspeed::Collega(*m_client, accesso());
}

void TFTPSpeed::Disconnetti()
{
    m_client->disconnect();
}

// ---- TFTPSpeedSpedizDDT ----

const QString TFTPSpeedSpedizDDT::Cartella = QStringLiteral("ddt_ordini_spedizione");

// Orologio is the clock for the temporary names and for the history's year and month; it can be
// replaced.
TFTPSpeedSpedizDDT::TFTPSpeedSpedizDDT(QObject *owner, TFTPSpeed *ftp, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      Orologio([] { return QDateTime::currentDateTime(); }),
      m_ftp(ftp)
{
}

void TFTPSpeedSpedizDDT::CaricaFileSpedizione(const TInviaSpedizSpeed &invio)
{
    CaricaSet(invio.SetFile());
}

// Each file gets a temporary name Cartella/<stamp> and a final name Cartella/<its file name>. For
// files T,R,D,A,C the returned order is R,D,A,C,T, so the testate file comes last.
QList<inviiincorso::TFileServer> TFTPSpeedSpedizDDT::NomiServer(const TSetSpediz &set)
{
    const std::array<QString, 5> files = set.Files();
    QList<inviiincorso::TFileServer> nomi;
    QDateTime istante = Orologio();
    QString precedente;
    for (const QString &percorso : files) {
        // Five stamps of the same millisecond would name the same temporary file.
        QString timbro = valuetext::TimbroSessione(istante);
        // A stamp no greater than the previous one moves the instant forward 1 ms at a time, so
        // the five temporary names differ.
        while (timbro <= precedente) {
            istante = istante.addMSecs(1);
            timbro = valuetext::TimbroSessione(istante);
        }
        precedente = timbro;
        nomi << inviiincorso::TFileServer{Cartella + u'/' + timbro, Cartella + u'/' + QFileInfo(percorso).fileName()};
    }
    // Testate is the first file of the set and is renamed last.
    nomi.move(0, nomi.size() - 1);
    return nomi;
}

// Uploads each file under its own temporary name: files[0] (testate) maps to the last entry of
// nomi and files[i] to nomi[i-1]. Files are then renamed in the order of nomi.
void TFTPSpeedSpedizDDT::Carica(const TSetSpediz &set, const QList<inviiincorso::TFileServer> &nomi,
                               const std::function<void()> &primaDellaConsegna)
{
    net::FtpClient &client = m_ftp->ClientFTP();
    const std::array<QString, 5> files = set.Files();
    try {
        // Stored in the set's order: the testate file, renamed last, first.
        for (size_t i = 0; i < files.size(); ++i)
            client.upload(files[i], nomi[i == 0 ? nomi.size() - 1 : qsizetype(i) - 1].temporaneo);
        for (qsizetype i = 0; i < nomi.size(); ++i) {
            // The callback runs just before the testate rename, the first step after which the
            // partner may see the set.
            if (i == nomi.size() - 1 && primaDellaConsegna)
                primaDellaConsegna();
            client.rename(nomi[i].temporaneo, nomi[i].definitivo);
        }
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
}

void TFTPSpeedSpedizDDT::CaricaSet(const TSetSpediz &set)
{
    // The partner takes a set by its testate file, so a set must never be half-visible: every
    // file is stored under a temporary name first, then each is renamed to its own name, the
    // testate file last. After a failure the server decides: the testate file in place means
    // the set arrived (its rename's reply was lost), anything else is removed.
    const QList<inviiincorso::TFileServer> nomi = NomiServer(set);
    // Set only once the testate rename is about to start; before that the set cannot have arrived,
    // and cleanup need not ask the server.
    bool consegnaAvviata = false;
    try {
        Carica(set, nomi, [&] { consegnaAvviata = true; });
    } catch (const ESpediz &e) {
        net::FtpClient &client = m_ftp->ClientFTP();
        QStringList rimasti;
        try {
            // When the server shows the set delivered, the failure was only a lost reply, and the
            // method returns as if it had succeeded.
            if (consegnaAvviata && inviiincorso::Consegnato(client, nomi, false))
                return;
            rimasti = inviiincorso::Rimuovi(client, nomi);
        } catch (const ESpediz &) {
            // When the removal itself fails, every temporary and final name is listed as possibly
            // left on the server.
            for (const auto &n : nomi)
                rimasti << QFileInfo(n.temporaneo).fileName() << QFileInfo(n.definitivo).fileName();
        }
        // The original error is raised again, followed by what was removed or left.
        throw ESpediz(e.Messaggio()
                      + (rimasti.isEmpty() ? QStringLiteral("\nI file caricati sono stati rimossi dal server")
                                           : QStringLiteral("\nNon è stato possibile rimuovere dal server: ")
                                                 + rimasti.join(QStringLiteral(", "))));
    }
}

// Fills elenco with the stamp of each testate file: the first characters, as many as the testate
// prefix has, and everything from the last dot are cut away.
void TFTPSpeedSpedizDDT::ElencoSet(QStringList &elenco)
{
    elenco.clear();
    const qsizetype prefisso = PrefissoFileSet(TRuoloFileSet::Testate).size();
    for (const QString &nome :
         ftpspeed::ElencoNomi(m_ftp->ClientFTP(), Cartella, QStringLiteral("SPEDIZ_DDT_TEST*.csv"), kACapo)) {
        QString timbro = nome.mid(prefisso);
        if (const qsizetype punto = timbro.lastIndexOf(u'.'); punto >= 0)
            timbro.truncate(punto);
        elenco << timbro;
    }
}

// Downloads the five files in turn and collects their errors instead of stopping, so one message
// lists every failure. Files already fetched stay recorded in set even when it throws.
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
    return ftpspeed::ScaricaFile(m_ftp->ClientFTP(), Cartella, nome, directory, kACapo);
}

void TFTPSpeedSpedizDDT::StoricizzaSet(const TSetSpediz &set)
{
    QStringList errori;
    for (const QString &percorso : set.Files()) {
        const QString nome = QFileInfo(percorso).fileName();
        // An empty name means the set has no file for that role, which is skipped, not reported.
        if (nome.isEmpty())
            continue;
        try {
            StoricizzaFile(nome);
        } catch (const ESpediz &e) {
            errori << QStringLiteral("- File \"%1\": ").arg(nome) + kACapo + e.Messaggio();
        }
    }
    if (!errori.isEmpty())
        throw ESpediz(QStringLiteral("Errore durante la storicizzazione dei seguenti files:") + kACapo
                      + errori.join(kACapo));
}

// The history folder is chosen by Orologio's date, not the file's.
void TFTPSpeedSpedizDDT::StoricizzaFile(const QString &nome)
{
    ftpspeed::SpostaInStorico(m_ftp->ClientFTP(), Cartella, nome, Orologio().date());
}
