// Upload of a large DDT set (five files, 50 MB in all) to the local FTP test server through
// TFTPSpeedSpedizDDT (store under a temporary name, then rename, file after file), against the
// curl command-line tool storing the same five files on the same server in the same run, on one
// connection and with the same (active) data connections. Prints the median of each and their
// ratio; the target is at most 1.2.
//   upload_bench [rounds]   (default 5)
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/tabxform.h"
#include "scambioddt/ftpsetspediz.h"
#include "support/installazione.h"
#include "support/servers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kMega = 1024 * 1024;
constexpr qint64 kDimensioni[] = {18 * kMega, 12 * kMega, 9 * kMega, 7 * kMega, 4 * kMega};  // 50 MB

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void svuota(const QString &cartella)
{
    QDir dir(cartella);
    for (const QString &nome : dir.entryList(QDir::Files))
        dir.remove(nome);
}

bool scriviFile(const QString &percorso, qint64 dimensione)
{
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray blocco(kMega, Qt::Uninitialized);
    QRandomGenerator caso(42);
    for (qint64 scritti = 0; scritti < dimensione; scritti += blocco.size()) {
        caso.fillRange(reinterpret_cast<quint32 *>(blocco.data()), blocco.size() / 4);
        if (f.write(blocco.constData(), std::min<qint64>(blocco.size(), dimensione - scritti)) < 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int giri = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::fprintf(stderr, "upload_bench: the curl command-line tool is needed as the baseline\n");
        return 1;
    }

    testsupport::TestInstallation installazione(testsupport::Schema::Company);
    testsupport::FtpTestServer server;
    if (const auto avvio = server.start(); !avvio) {
        std::fprintf(stderr, "upload_bench: %s\n", avvio.message());
        return 1;
    }
    const QString remoto = server.root() + QStringLiteral("/ddt_ordini_spedizione");
    QDir().mkpath(remoto);

    testsupport::TestFolder locale;
    const TSetSpediz set = TSetSpediz::DaTimbro(locale.path(), QStringLiteral("2026_11_03_10_40_55"));
    QStringList nomi;
    for (size_t i = 0; i < 5; ++i) {
        if (!scriviFile(set.Files()[i], kDimensioni[i])) {
            std::fprintf(stderr, "upload_bench: cannot write %s\n", qPrintable(set.Files()[i]));
            return 1;
        }
        nomi << set.Files()[i];
    }

    TTabXForm sessione;
    sessione.SetUserPerNum(testsupport::TestInstallation::kUtente);
    TDataModuleSpediz dataModule(nullptr, &sessione);
    sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_FTP_SERVER"), QStringLiteral("%1:%2").arg(server.host()).arg(server.port()));
    sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_FTP_USER"), server.user());
    sessione.SettaValoreTabX(QStringLiteral("SPEDIZ_FTP_PASSWORD"), server.password());
    TFTPSpeed ftp(nullptr, &dataModule);
    TFTPSpeedSpedizDDT caricamento(nullptr, &ftp, &dataModule);

    // The same files, on one connection, into the same folder, with active data connections.
    const QStringList argomentiCurl{QStringLiteral("-sS"), QStringLiteral("--ftp-port"), QStringLiteral("-"),
                                    QStringLiteral("--user"), server.user() + u':' + server.password(),
                                    QStringLiteral("-T"), u'{' + nomi.join(u',') + u'}',
                                    QStringLiteral("ftp://%1:%2/ddt_ordini_spedizione/").arg(server.host()).arg(server.port())};

    std::vector<double> tempiSpediz, tempiCurl;
    try {
        for (int giro = 0; giro < giri; ++giro) {
            // Alternate who goes first, so that neither always meets a warm or a cold cache.
            for (int turno = 0; turno < 2; ++turno) {
                svuota(remoto);
                QElapsedTimer t;
                if ((giro + turno) % 2 == 0) {
                    t.start();
                    ftp.Connetti();
                    caricamento.CaricaSet(set);
                    ftp.Disconnetti();
                    tempiSpediz.push_back(double(t.nsecsElapsed()) / 1e6);
                } else {
                    QProcess processo;
                    t.start();
                    processo.start(curl, argomentiCurl);
                    processo.waitForFinished(600000);
                    tempiCurl.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (processo.exitCode() != 0) {
                        std::fprintf(stderr, "upload_bench: curl failed: %s\n", processo.readAllStandardError().constData());
                        return 1;
                    }
                }
                if (QDir(remoto).entryList(QDir::Files).size() != 5) {
                    std::fprintf(stderr, "upload_bench: the server does not hold the five files\n");
                    return 1;
                }
            }
        }
    } catch (const ESpediz &e) {
        std::fprintf(stderr, "upload_bench: %s\n", qPrintable(e.Messaggio()));
        return 1;
    }

    const double spediz = mediana(tempiSpediz), base = mediana(tempiCurl);
    const double rapporto = spediz / base;
    std::printf("upload of a DDT set, 5 files, 50 MB, %d rounds (medians)\n", giri);
    std::printf("  TFTPSpeedSpedizDDT (connect, 5 x store + rename): %8.1f ms\n", spediz);
    std::printf("  curl command-line tool (connect, 5 x store):      %8.1f ms\n", base);
    std::printf("  ratio: %.3f (target <= 1.2: %s)\n", rapporto, rapporto <= 1.2 ? "met" : "NOT met");
    return 0;
}
