#include "db/clientefirebird.h"
#include "db/database.h"

#include "base/piattaforma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

#include <firebird/Interface.h>

#include <optional>
#include <type_traits>

namespace db {

static_assert(std::is_same_v<decltype(TClienteFirebird::fb_get_master_interface), decltype(&Firebird::fb_get_master_interface)>);

namespace {

constexpr int versioneClient = 2;  // libfbclient.so.2 of Firebird 3 and later

// The embedded engine shares a database file between processes only in SuperClassic mode, which
// the system's configuration need not say: the client reads the module's own configuration
// folder ("firebird" beside the program, else the build's) unless FIREBIRD names one already.
// Set before the client is loaded, so before it reads any configuration.
void usaConfigurazioneModulo()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    QStringList cartelle;
    if (QCoreApplication::instance())
        cartelle << QCoreApplication::applicationDirPath() + QStringLiteral("/firebird");
    cartelle << QStringLiteral(SPEDIZ_FIREBIRD_ROOT);
    for (const QString &cartella : cartelle)
        if (QFileInfo::exists(cartella + QStringLiteral("/firebird.conf"))) {
            qputenv("FIREBIRD", QFile::encodeName(cartella));
            return;
        }
}

template <typename F>
bool risolvi(QLibrary &libreria, const char *nome, F &funzione)
{
    funzione = reinterpret_cast<F>(libreria.resolve(nome));
    return funzione != nullptr;
}

// Loads the client from `file` (a path, or a bare file name the system looks for); an empty
// text when it is loaded and its three entry points found, otherwise the system's reason.
QString carica(const QString &file, TClienteFirebird &cliente)
{
    QLibrary libreria(file);
    if (!libreria.load())
        return libreria.errorString();
    if (risolvi(libreria, "fb_get_master_interface", cliente.fb_get_master_interface) &&
        risolvi(libreria, "isc_sqlcode", cliente.isc_sqlcode) && risolvi(libreria, "fb_sqlstate", cliente.fb_sqlstate))
        return {};
    const QString motivo = libreria.errorString();
    libreria.unload();
    return motivo;
}

// The client's entry points once loaded; the library stays loaded for the life of the process.
TClienteFirebird caricaCliente()
{
    usaConfigurazioneModulo();
    TClienteFirebird cliente{};
    const QString indicato = qEnvironmentVariable("SPEDIZ_FBCLIENT");
    if (!indicato.isEmpty()) {
        if (!QFileInfo::exists(indicato))
            throw Error(QStringLiteral("Client Firebird non trovato: il file %1 indicato da SPEDIZ_FBCLIENT non esiste")
                            .arg(QDir::toNativeSeparators(indicato)));
        const QString motivo = carica(indicato, cliente);
        if (motivo.isEmpty())
            return cliente;
        throw Error(QStringLiteral("Il client Firebird %1 indicato da SPEDIZ_FBCLIENT non si carica: %2")
                        .arg(QDir::toNativeSeparators(indicato), motivo));
    }

    const QString nome = QString::fromStdString(piattaforma::FileLibreria("fbclient", versioneClient));
    QString cartellaProgramma;
    if (QCoreApplication::instance()) {
        cartellaProgramma = QCoreApplication::applicationDirPath();
        const QString accanto = QDir(cartellaProgramma).filePath(nome);
        // A client beside the program that does not load (another architecture, a missing DLL
        // of its own) is that installation's fault: said as such, not looked for elsewhere.
        if (QFileInfo::exists(accanto)) {
            const QString motivo = carica(accanto, cliente);
            if (motivo.isEmpty())
                return cliente;
            throw Error(QStringLiteral("Il client Firebird %1 non si carica: %2").arg(QDir::toNativeSeparators(accanto), motivo));
        }
    }
    if (carica(nome, cliente).isEmpty())
        return cliente;
    const QString dove = cartellaProgramma.isEmpty()
        ? QString::fromUtf8(piattaforma::DoveSiCercanoLeLibrerie())
        : QStringLiteral("nella cartella del programma (%1), %2")
              .arg(QDir::toNativeSeparators(cartellaProgramma), QString::fromUtf8(piattaforma::DoveSiCercanoLeLibrerie()));
    throw Error(QStringLiteral("Client Firebird non trovato: %1 è stato cercato %2. Installare il client di "
                               "Firebird 3 o indicarne il file con SPEDIZ_FBCLIENT.")
                    .arg(nome, dove));
}

} // namespace

const TClienteFirebird &ClienteFirebird()
{
    static QMutex mutex;
    static std::optional<TClienteFirebird> cliente;
    QMutexLocker lock(&mutex);
    if (!cliente)
        cliente = caricaCliente();
    return *cliente;
}

} // namespace db
