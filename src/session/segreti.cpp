#include "session/segreti.h"

#include "base/memoria.h"
#include "base/piattaforma.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sodium.h>

#include <cstring>
#include <optional>

namespace segreti {

namespace {

constexpr auto byteChiave = crypto_secretbox_KEYBYTES;
constexpr auto byteNonce = crypto_secretbox_NONCEBYTES;
constexpr auto byteMac = crypto_secretbox_MACBYTES;
static_assert(byteNonce + byteMac == std::size_t(byteSigillo), "the stored length in segreti.h follows the seal");

void inizializza()
{
    static const bool pronta = sodium_init() >= 0;
    if (!pronta)
        throw ESpediz(QStringLiteral("Impossibile inizializzare la libreria crittografica"));
}

QString perMessaggio(const QString &percorso)
{
    return QDir::toNativeSeparators(percorso);
}

ESpediz erroreDecifra(const QString &motivo)
{
    return ESpediz(QStringLiteral("Impossibile decifrare la password memorizzata: ") + motivo);
}

ESpediz erroreCifra(const QString &motivo)
{
    return ESpediz(QStringLiteral("Impossibile cifrare la password: ") + motivo);
}

// The key bytes, wiped when dropped.
struct Chiave {
    unsigned char byte[byteChiave];

    Chiave() = default;
    ~Chiave() { sodium_memzero(byte, sizeof byte); }
    Chiave(const Chiave &) = delete;
    Chiave &operator=(const Chiave &) = delete;
};

enum class Lettura { Letta, Mancante, NonValida };

// A key file that other users may read: whoever reads it opens the stored passwords. It is
// refused for every use, sealing, opening and the check of the company's passwords alike.
class EChiaveEsposta : public ESpediz {
public:
    using ESpediz::ESpediz;
};

// The path as a shell word, for the command the message shows.
QString perShell(QString percorso)
{
    return QStringLiteral("'") + percorso.replace(QStringLiteral("'"), QStringLiteral("'\\''")) + QStringLiteral("'");
}

Lettura leggiChiave(const QString &percorso, Chiave &chiave)
{
    QFile file(percorso);
    if (!file.exists())
        return Lettura::Mancante;
    // Unbuffered: no copy of the key is left in the device's buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Lettura::NonValida;
    // The mode of the file opened, not of the name: it cannot change between the look and the read.
    if (const std::optional<unsigned> modo = piattaforma::ModoAccessibileAdAltri(file.handle()))
        throw EChiaveEsposta(
            QStringLiteral("Il file chiave %1 è accessibile ad altri utenti (permessi %2): chi lo legge apre le "
                           "password memorizzate, e non viene usato. Renderlo leggibile solo dal proprietario con\n"
                           "  chmod 600 %3")
                .arg(perMessaggio(percorso), QStringLiteral("%1").arg(*modo, 4, 8, QLatin1Char('0')),
                     perShell(percorso)));
    unsigned char letto[byteChiave + 1];
    const qint64 n = file.read(reinterpret_cast<char *>(letto), qint64(sizeof letto));
    const bool valida = n == qint64(byteChiave);
    if (valida)
        std::memcpy(chiave.byte, letto, byteChiave);
    sodium_memzero(letto, sizeof letto);
    return valida ? Lettura::Letta : Lettura::NonValida;
}

// A temporary file opened without a write buffer, so the key goes straight to the file.
class FileTemporaneo : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool apri() { return open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

// Makes the folders missing on the way to `cartella`, each one its owner's alone (on POSIX 0700
// whatever the umask): nobody else may list them or put a key file of his own where this one
// goes. A folder that already exists keeps its mode; one that cannot be made leaves the key
// file's creation to fail with its message.
void creaCartelle(const QString &cartella)
{
    QStringList mancanti;
    for (QString c = QDir::cleanPath(cartella); !QFileInfo::exists(c);) {
        mancanti.prepend(c);
        const QString sopra = QFileInfo(c).absolutePath();
        if (sopra == c)
            break;
        c = sopra;
    }
    for (const QString &nuova : std::as_const(mancanti)) {
        if (!piattaforma::CreaCartellaPrivata(QFileInfo(nuova).filesystemFilePath()) && !QFileInfo(nuova).isDir())
            return;
    }
}

// Makes a new key file: written in full to a temporary file readable by its owner only, then
// renamed into place without replacing a file that appeared meanwhile. When another process
// wins that race, its key is the one used.
void creaChiave(const QString &percorso, Chiave &chiave)
{
    const QFileInfo info(percorso);
    const QString cartella = info.absolutePath();
    creaCartelle(cartella);

    const auto fallita = [&] {
        return erroreCifra(QStringLiteral("impossibile creare il file chiave ") + perMessaggio(percorso));
    };

    FileTemporaneo temporaneo(QDir(cartella).filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    if (!temporaneo.apri())
        throw fallita();
    temporaneo.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    randombytes_buf(chiave.byte, byteChiave);
    bool scritta = temporaneo.write(reinterpret_cast<const char *>(chiave.byte), qint64(byteChiave))
        == qint64(byteChiave);
    scritta = scritta && piattaforma::ScriviSulDisco(temporaneo.handle());
    if (!scritta)
        throw fallita();
    if (temporaneo.rename(percorso)) {
        temporaneo.setAutoRemove(false);  // it is the key file now
        return;
    }
    if (leggiChiave(percorso, chiave) != Lettura::Letta)
        throw fallita();
}

} // namespace

QString percorsoChiave()
{
    const QString impostato = qEnvironmentVariable("SPEDIZ_CHIAVE");
    if (!impostato.isEmpty())
        return QFileInfo(impostato).absoluteFilePath();
    // The generic folder, not the application's: the host program and the command line share
    // one key.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("spediz/spediz.key"));
}

bool cifrato(const QString &memorizzato)
{
    return memorizzato.startsWith(prefisso);
}

QString cifra(const QString &chiaro)
{
    if (chiaro.isEmpty())
        return {};
    inizializza();
    const QString percorso = percorsoChiave();
    Chiave chiave;
    switch (leggiChiave(percorso, chiave)) {
    case Lettura::Letta:
        break;
    case Lettura::Mancante:
        creaChiave(percorso, chiave);
        break;
    case Lettura::NonValida:
        throw erroreCifra(QStringLiteral("file chiave non valido in ") + perMessaggio(percorso));
    }

    QByteArray testo = chiaro.toUtf8();
    const memoria::TCancellaAllaFine cancellaTesto(testo);
    QByteArray sigillo(qsizetype(byteNonce + byteMac) + testo.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sigillo.data());
    randombytes_buf(nonce, byteNonce);
    crypto_secretbox_easy(nonce + byteNonce, reinterpret_cast<const unsigned char *>(testo.constData()),
                          quint64(testo.size()), nonce, chiave.byte);
    return prefisso + QString::fromLatin1(sigillo.toBase64());
}

QString decifra(const QString &memorizzato)
{
    if (!cifrato(memorizzato))
        return memorizzato;  // stored in the clear by an older installation
    inizializza();
    const QString percorso = percorsoChiave();
    Chiave chiave;
    switch (leggiChiave(percorso, chiave)) {
    case Lettura::Letta:
        break;
    case Lettura::Mancante:
        throw erroreDecifra(QStringLiteral("chiave mancante in ") + perMessaggio(percorso));
    case Lettura::NonValida:
        throw erroreDecifra(QStringLiteral("file chiave non valido in ") + perMessaggio(percorso));
    }

    const auto decodifica = QByteArray::fromBase64Encoding(memorizzato.mid(prefisso.size()).toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
    if (!decodifica || decodifica.decoded.size() < qsizetype(byteNonce + byteMac))
        throw erroreDecifra(QStringLiteral("valore alterato (chiave in ") + perMessaggio(percorso)
                            + QLatin1Char(')'));
    const QByteArray &sigillo = decodifica.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sigillo.constData());
    QByteArray testo(sigillo.size() - qsizetype(byteNonce + byteMac), '\0');
    const memoria::TCancellaAllaFine cancellaTesto(testo);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(testo.data()), nonce + byteNonce,
                                   quint64(sigillo.size()) - byteNonce, nonce, chiave.byte) != 0)
        throw erroreDecifra(QStringLiteral("chiave diversa in ") + perMessaggio(percorso)
                            + QStringLiteral(" o valore alterato"));
    return QString::fromUtf8(testo);
}

namespace {

bool siApre(const QString &memorizzato)
{
    try {
        QString chiaro = decifra(memorizzato);
        memoria::Cancella(chiaro);
        return true;
    } catch (const EChiaveEsposta &) {
        throw;  // a key refused for its mode says so, and opens no password
    } catch (const ESpediz &) {
        return false;
    }
}

} // namespace

QStringList passwordIlleggibili(TTabXForm &sessione, const QString &tranne)
{
    QStringList nomi;
    for (const parametri::TParametroModulo &p : parametri::Elenco) {
        const QString nome = QLatin1String(p.nome);
        if (p.tipo != parametri::TipoValore::Password || nome == tranne)
            continue;
        const QString memorizzato = sessione.ValoreTabX(nome);
        if (cifrato(memorizzato) && !siApre(memorizzato))
            nomi << nome;
    }
    return nomi;
}

QString cifraParametro(TTabXForm &sessione, const QString &nome, const QString &chiaro)
{
    if (chiaro.isEmpty())
        return {};
    // A key that is not the company's would seal this password for this workstation alone and,
    // made anew, leave the others unreadable everywhere.
    const QStringList illeggibili = passwordIlleggibili(sessione, nome);
    if (!illeggibili.isEmpty()) {
        const QString percorso = percorsoChiave();
        const QString motivo = QFileInfo::exists(percorso)
            ? QStringLiteral("Il file chiave %1 non apre le password già memorizzate (%2): non è quello della "
                             "prima postazione.")
            : QStringLiteral("File chiave %1 mancante: le password già memorizzate (%2) sono cifrate con la chiave "
                             "della prima postazione e una chiave nuova le renderebbe illeggibili.");
        throw ESpediz(motivo.arg(perMessaggio(percorso), illeggibili.join(QStringLiteral(", ")))
                      + QStringLiteral("\nCopiare il file chiave dalla prima postazione in %1, oppure ricominciare da "
                                       "capo con spediz parametri --nuova-chiave.")
                            .arg(perMessaggio(percorso)));
    }
    return cifra(chiaro);
}

bool creaChiaveMancante()
{
    inizializza();
    const QString percorso = percorsoChiave();
    Chiave chiave;
    switch (leggiChiave(percorso, chiave)) {
    case Lettura::Letta:
        return false;
    case Lettura::Mancante:
        creaChiave(percorso, chiave);
        return true;
    case Lettura::NonValida:
        break;
    }
    throw erroreCifra(QStringLiteral("file chiave non valido in ") + perMessaggio(percorso));
}

bool parametroSegreto(const QString &nome)
{
    const parametri::TParametroModulo *p = parametri::Cerca(nome);
    return p && p->tipo == parametri::TipoValore::Password;
}

} // namespace segreti

QString ValoreParametroChiaro(TTabXForm &sessione, const QString &nome)
{
    const QString memorizzato = sessione.ValoreTabX(nome);
    return segreti::parametroSegreto(nome) ? segreti::decifra(memorizzato) : memorizzato;
}

bool SettaValoreParametro(TTabXForm &sessione, const QString &nome, const QString &valore)
{
    return sessione.SettaValoreTabX(nome,
                                    segreti::parametroSegreto(nome) ? segreti::cifraParametro(sessione, nome, valore) : valore);
}
