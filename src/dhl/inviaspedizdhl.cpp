/*
 * Sends the DHL shipment file from a snapshot of eleven settings taken at construction, with every
 * folder derived from DHL_DIR_STO_FILE. Verifica picks a stamped name that is free on disk and
 * reserved in the database, sets FileSpedizione to it under Esportazione, and writes every
 * document of the filter's session through TFileSpedizDHL, which fills Errori and Avvisi. Carica
 * uploads that path and Archivia moves it into Inviati, so the order is Verifica, then Carica,
 * then Archivia. Bloccanti runs the same writer for one document against the null device.
 */
#include "dhl/inviaspedizdhl.h"

#include "session/cartelle.h"

#include "db/valuetext.h"
#include "dhl/documentispedizdhl.h"
#include "dhl/filespedizdhl.h"
#include "dhl/ftpdhl.h"
#include "session/avanzamento.h"
#include "db/database.h"
#include "session/errore.h"
#include "spedizioni/sessioneddt.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <memory>

namespace {

// The setting's name, used as the key into the snapshot.
const QString kDirStoFile = parametri::DHL_DIR_STO_FILE;

// The eleven parameters of the snapshot, in the order of the settings.
const char *const kParametri[] = {
    parametri::DHL_DIR_STO_FILE,        parametri::DHL_ACCOUNT_NUMBER,      parametri::DHL_NOME_MITTENTE,
    parametri::DHL_CONTATTO_MITTENTE,   parametri::DHL_INDIRIZZO1_MITTENTE, parametri::DHL_INDIRIZZO2_MITTENTE,
    parametri::DHL_INDIRIZZO3_MITTENTE, parametri::DHL_CITTA_MITTENTE,      parametri::DHL_CAP_MITTENTE,
    parametri::DHL_TELEFONO_MITTENTE,   parametri::DHL_FAX_MITTENTE,
};

QString unisci(const QString &cartella, const QString &nome)
{
    return QDir(cartella).filePath(nome);
}

QString tra(const QString &testo)
{
    return u'"' + testo + u'"';
}

// Milliseconds tried for a free file name before giving up.
constexpr int kTentativiNome = 100000;

} // namespace

TInviaSpedizDHL::TInviaSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      Parametri(new TParametriSpediz(this, dataModule)),
      Orologio([] { return QDateTime::currentDateTime(); })
{
    QStringList nomi;
    for (const char *nome : kParametri)
        nomi << QLatin1String(nome);
    // valori[i] is stored under nomi[i], so the list must come back in the order and size of the
    // names asked for.
    const QStringList valori = GetTabXForm()->ValoriTabX(nomi);
    for (qsizetype i = 0; i < nomi.size(); ++i)
        Parametri->SettaValore(nomi[i], valori[i]);
}

QString TInviaSpedizDHL::DirectoryStorico() const
{
    return Parametri->Valore(kDirStoFile);
}

QString TInviaSpedizDHL::DirectorySpedizioni() const
{
    return unisci(DirectoryStorico(), QStringLiteral("Spedizioni"));
}

QString TInviaSpedizDHL::DirectoryEsportazione() const
{
    return unisci(DirectorySpedizioni(), QStringLiteral("Esportazione"));
}

QString TInviaSpedizDHL::DirectoryInviati() const
{
    return unisci(DirectorySpedizioni(), QStringLiteral("Inviati"));
}

bool TInviaSpedizDHL::VerificaDirectory(const QString &directory, bool crea)
{
    // A path that exists but is a plain file is not a folder: it gives false, and with `crea` its
    // creation is tried.
    if (QFileInfo(directory).isDir())
        return true;
    if (crea)
        CreaCartella(directory);
    // False even when the folder has just been made: the result tells only whether it was already
    // there.
    return false;
}

void TInviaSpedizDHL::VerificaConfigurazione() const
{
    // The storage folder is checked first; then the table is walked in order and the first empty
    // value raises, so only one missing setting is reported at a time.
    VerificaDirectoryStoricoSuDisco(DirectoryStorico());
    const struct {
        const char *nome;
        const char *messaggio;
    } obbligatori[] = {
        {parametri::DHL_ACCOUNT_NUMBER, "Parametro DHL Account Number mancante"},
        {parametri::DHL_NOME_MITTENTE, "Parametro Nome Mittente mancante"},
        {parametri::DHL_INDIRIZZO1_MITTENTE, "Parametro Indirizzo (1) Mittente mancante"},
        {parametri::DHL_CITTA_MITTENTE, "Parametro Città Mittente mancante"},
        {parametri::DHL_CAP_MITTENTE, "Parametro Cap Mittente mancante"},
    };
    for (const auto &o : obbligatori)
        if (Parametri->Valore(QLatin1String(o.nome)).isEmpty())
            throw ESpediz(QString::fromUtf8(o.messaggio));
}

QString TInviaSpedizDHL::nomeFile() const
{
    // A stamp of the clock, to the millisecond, that no file of either folder has and that no
    // other send, of any workstation, has reserved: the next free millisecond otherwise.
    const auto usato = [this](const QString &n) {
        return QFileInfo::exists(unisci(DirectoryInviati(), n)) || QFileInfo::exists(unisci(DirectoryEsportazione(), n));
    };
    db::Database &database = GetTabXForm()->IBDatabase1;
    QDateTime istante = Orologio();
    // Each attempt moves the stamp one millisecond on: if 12:00:00.000 is taken, .001 is tried,
    // then .002, and so on for up to 100000 stamps, which is 100 seconds.
    for (int tentativo = 0; tentativo < kTentativiNome; ++tentativo, istante = istante.addMSecs(1)) {
        const QString timbro = valuetext::TimbroSessione(istante);
        const QString nome = timbro + QStringLiteral(".csv");
        // The folders are checked before the database, so a stamp is reserved only when its name
        // is free on disk.
        if (!usato(nome) && inviiincorso::RiservaTimbro(database, ValoriStatusDHL, timbro))
            return nome;
    }
    throw ESpediz(QStringLiteral("Nessun nome libero per il file di spedizione in ") + tra(DirectoryEsportazione()));
}

void TInviaSpedizDHL::Verifica(TFiltroSpedizDDT &filtro, TAvanzamento &avanzamento)
{
    // Cleared first, so a verification that raises leaves no findings or path from an earlier run.
    Errori.clear();
    Avvisi.clear();
    FileSpedizione.clear();

    // Both made before use: the writer closes the file and the list frees its queries however
    // the verification ends.
    auto documenti = std::make_unique<TDocumentiSpedizDHL>(nullptr, &filtro, DataModule());
    auto file = std::make_unique<TFileSpedizDHL>(nullptr, DataModule());
    file->Parametri = Parametri;
    file->Errori = &Errori;
    file->Avvisi = &Avvisi;

    VerificaDirectory(DirectoryInviati(), true);
    VerificaDirectory(DirectoryEsportazione(), true);
    // FileSpedizione names the file before ApriFile runs, so it is already set even when opening
    // raises.
    FileSpedizione = unisci(DirectoryEsportazione(), nomeFile());
    file->ApriFile(FileSpedizione);

    // Starts at -1 so that the first document always moves the bar.
    int barra = -1;
    const int totale = filtro.NumeroDDT;
    int n = 0;
    for (documenti->Primo(); !documenti->Fine(); documenti->Successivo()) {
        ++n;
        // Moved only when its position changes: every move repaints the progress window.
        const int posizione = totale > 0 ? int(std::lround(std::min(100.0, 100.0 * n / totale))) : 100;
        if (posizione != barra) {
            avanzamento.SetAvanzamento(posizione);
            barra = posizione;
        }
        file->ScriviDocumento(*documenti->Corrente());
    }
    // Reached only when every document was written; when an exception is raised, the writer's
    // destructor closes the file.
    file->ChiudiFile();
}

QStringList TInviaSpedizDHL::Bloccanti(TFiltroSpedizDDT &filtro, qint64 idDocumento)
{
    QStringList errori;
    QStringList avvisi;
    auto documenti = std::make_unique<TDocumentiSpedizDHL>(nullptr, &filtro, DataModule());
    auto file = std::make_unique<TFileSpedizDHL>(nullptr, DataModule());
    file->Parametri = Parametri;
    file->Errori = &errori;
    file->Avvisi = &avvisi;
    // The null device takes the lines and discards them; the warnings are gathered into `avvisi`
    // and dropped.
    file->ApriFile(QProcess::nullDevice());
    documenti->CaricaDocumento(idDocumento);
    // With no current document, nothing is written and the list comes back empty.
    if (const TDocumentoSpedizDHL *d = documenti->Corrente())
        file->ScriviDocumento(*d);
    file->ChiudiFile();
    return errori;
}

void TInviaSpedizDHL::Invia(TFTPDHL &ftp)
{
    // Archivia runs only when Carica returned without raising.
    Carica(ftp);
    Archivia();
}

void TInviaSpedizDHL::Carica(TFTPDHL &ftp, const QList<inviiincorso::TFileServer> &nomi,
                             const std::function<void()> &primaDellaConsegna)
{
    try {
        // With no names, CaricaFileDHL works out the server names itself and clears up after a
        // failure; with names, a failure leaves the server as it is.
        if (!nomi.isEmpty())
            ftp.Carica(FileSpedizione, nomi, primaDellaConsegna);
        else
            ftp.CaricaFileDHL(FileSpedizione);
    } catch (const EErrore &e) {
        throw ESpediz(QStringLiteral("Fallito caricamento file ") + tra(FileSpedizione) + QStringLiteral(" su FTP\n")
                      + e.Messaggio());
    }
}

void TInviaSpedizDHL::Archivia()
{
    const QFileInfo origine(FileSpedizione);
    const QString inviati = DirectoryInviati();
    const QString copia = unisci(inviati, origine.fileName());
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    if (QFileInfo::exists(copia))
        QFile::remove(copia);
    if (!QFile::copy(FileSpedizione, copia))
        throw EArchiviazioneDHL(QStringLiteral("Fallito copia file ") + tra(origine.fileName()) + QStringLiteral(" da ")
                      + tra(QDir::toNativeSeparators(origine.absolutePath())) + QStringLiteral(" a ")
                      + tra(QDir::toNativeSeparators(inviati)));
    // Runs only after the copy succeeded; when removal fails, the file is in both folders and
    // FileSpedizione still names the original.
    if (!QFile::remove(FileSpedizione))
        throw EArchiviazioneDHL(QStringLiteral("Fallita eliminazione file ") + tra(FileSpedizione) + QStringLiteral(" (dopo ")
                      + QStringLiteral("averlo copiato in ") + tra(QDir::toNativeSeparators(inviati)));
    // From here on, FileSpedizione points into Inviati.
    FileSpedizione = copia;
}
