// Upload of a large DDT set (five files, 50 MB in all) to the local FTP test server through
// TFTPSpeedSpedizDDT (store under a temporary name, then rename, file after file), against two
// baselines measured in the same run, on the same server, on one connection and with the same
// (active) data connections:
//   - the curl command-line tool storing the same five files;
//   - the same transfers through libcurl in this process: one handle, the five files stored under
//     temporary names, then renamed to their own names, as the sequence does on the wire.
// Prints the best and the median time of each. The ratios compare the best times: on a machine
// shared with other work the slower rounds measure the others' work, and the server (a process
// of its own) is slowed as much as the client. One table row per baseline (banco::Riga; the size
// is the set's megabytes, the time per document the sequence's best milliseconds per megabyte,
// the peak memory this process's). A row of its own gives the durable commits of the record of
// the send (TInvioRegistrato), which the baselines do not do and the promise of one delivery
// needs: the same upload run as the send runs it, the record's steps timed apart.
//   upload_bench [rounds]   (default 25)
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/tabxform.h"
#include "scambioddt/ftpsetspediz.h"
#include "session/inviiincorso.h"
#include "session/sessioneddt.h"
#include "speed/filtrospedizspeed.h"
#include "support/installazione.h"
#include "support/servers.h"
#include "supporto/banco.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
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

double migliore(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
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

// The baseline in this process: what the sequence sends, through libcurl and nothing else. The
// commands name paths from the login folder, as the sequence's client does.
class CaricamentoLibcurl {
public:
    CaricamentoLibcurl(const QString &host, int port, const QString &utente, const QString &password)
        : m_origine(QStringLiteral("ftp://%1:%2/").arg(host).arg(port).toUtf8()), m_utente(utente.toUtf8()),
          m_password(password.toUtf8())
    {
    }

    // Connects, stores each file as cartella/temporary name, renames them all and quits, as the
    // sequence does each time; false on a failure. A handle of its own each time: a handle kept
    // from one round to the next would keep its connection too, and skip the connection and the
    // login that the sequence pays.
    bool carica(const QStringList &locali, const QString &cartella)
    {
        m_curl = curl_easy_init();
        const std::unique_ptr<CURL, void (*)(CURL *)> handle(m_curl, curl_easy_cleanup);
        QByteArrayList rinomine;
        for (qsizetype i = 0; i < locali.size(); ++i) {
            const QByteArray temporaneo = cartella.toUtf8() + "/t" + QByteArray::number(i);
            FILE *f = std::fopen(QFile::encodeName(locali[i]).constData(), "rb");
            if (!f)
                return false;
            prepara(m_origine + temporaneo);
            curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(m_curl, CURLOPT_READDATA, f);
            curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(QFileInfo(locali[i]).size()));
            const CURLcode esito = curl_easy_perform(m_curl);
            std::fclose(f);
            if (esito != CURLE_OK)
                return fallito(esito);
            rinomine << "RNFR " + temporaneo << "RNTO " + cartella.toUtf8() + '/' + QFileInfo(locali[i]).fileName().toUtf8();
        }
        curl_slist *comandi = nullptr;
        for (const QByteArray &c : rinomine)
            comandi = curl_slist_append(comandi, c.constData());
        prepara(m_origine);
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, comandi);
        const CURLcode esito = curl_easy_perform(m_curl);
        curl_slist_free_all(comandi);
        return esito == CURLE_OK || fallito(esito);
    }

private:
    void prepara(const QByteArray &url)
    {
        curl_easy_reset(m_curl);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_utente.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
        curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
    }
    bool fallito(CURLcode esito)
    {
        std::fprintf(stderr, "upload_bench: libcurl: %s\n", curl_easy_strerror(esito));
        return false;
    }

    QByteArray m_origine, m_utente, m_password;
    CURL *m_curl = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int giri = argc > 1 ? std::max(1, atoi(argv[1])) : 25;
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

    CaricamentoLibcurl libcurl(server.host(), server.port(), server.user(), server.password());

    std::vector<double> tempiSpediz, tempiCurl, tempiLibcurl;
    try {
        for (int giro = 0; giro < giri; ++giro) {
            // Rotate who goes first, so that none always meets a warm or a cold cache.
            for (int turno = 0; turno < 3; ++turno) {
                svuota(remoto);
                QElapsedTimer t;
                const int chi = (giro + turno) % 3;
                if (chi == 0) {
                    t.start();
                    ftp.Connetti();
                    caricamento.CaricaSet(set);
                    ftp.Disconnetti();
                    tempiSpediz.push_back(double(t.nsecsElapsed()) / 1e6);
                } else if (chi == 1) {
                    t.start();
                    const bool fatto = libcurl.carica(nomi, QStringLiteral("ddt_ordini_spedizione"));
                    tempiLibcurl.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (!fatto)
                        return 1;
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

    // The same upload as the send runs it, with its record of sends in progress (TInvioRegistrato:
    // the claim, the server names before the first byte, the phase before the renames and before
    // the delivering rename, the closing): the record's durable commits (the company database
    // keeps forced writes) timed on their own, beside the transport.
    std::vector<double> tempiRegistro, tempiConRegistro;
    try {
        auto *filtro = new TFiltroSpedizDDTSpeed(&dataModule, &dataModule);
        filtro->Chiave = sessioneddt::NuovaChiave(sessione.IBDatabase1, filtro->Sessione.date());
        for (int giro = 0; giro < giri; ++giro) {
            svuota(remoto);
            QElapsedTimer t, r;
            double registro = 0;
            const auto conta = [&](const std::function<void()> &passo) {
                r.start();
                passo();
                registro += double(r.nsecsElapsed()) / 1e6;
            };
            t.start();
            inviiincorso::TInvioRegistrato invio(sessione.IBDatabase1, ValoriStatusSpeed);
            conta([&] { invio.Prenota(*filtro, 1, 0); });
            ftp.Connetti();
            const QList<inviiincorso::TFileServer> nomiServer = caricamento.NomiServer(set, invio.Id());
            conta([&] { invio.RegistraFile(TimbroDaNomeTestate(set.FileTestate), nomiServer); });
            caricamento.Carica(set, nomiServer, [&] { conta([&] { invio.InRinomina(); }); },
                               [&] { conta([&] { invio.InConsegna(); }); });
            conta([&] { invio.SegnaInviato(); });
            ftp.Disconnetti();
            tempiConRegistro.push_back(double(t.nsecsElapsed()) / 1e6);
            tempiRegistro.push_back(registro);
        }
    } catch (const ESpediz &e) {
        std::fprintf(stderr, "upload_bench: %s\n", qPrintable(e.Messaggio()));
        return 1;
    }

    const double spediz = migliore(tempiSpediz), base = migliore(tempiCurl), baseLibcurl = migliore(tempiLibcurl);
    const double rapporto = spediz / base, rapportoLibcurl = spediz / baseLibcurl;
    std::printf("upload of a DDT set, 5 files, 50 MB, %d rounds (best, median)\n", giri);
    std::printf("  TFTPSpeedSpedizDDT (connect, 5 x store + rename): %8.1f ms %8.1f ms\n", spediz, mediana(tempiSpediz));
    std::printf("  curl command-line tool (connect, 5 x store):      %8.1f ms %8.1f ms\n", base, mediana(tempiCurl));
    std::printf("  libcurl in process (connect, 5 x store + rename): %8.1f ms %8.1f ms\n", baseLibcurl,
                mediana(tempiLibcurl));
    std::printf("  ratio of the best times to the curl tool: %.3f, to libcurl: %.3f\n", rapporto, rapportoLibcurl);
    std::printf("  with the record of the send (claim, names, two phases, closing): %8.1f ms %8.1f ms, of which the\n"
                "  record's five durable commits %8.1f ms %8.1f ms; ratio to libcurl %.3f\n",
                migliore(tempiConRegistro), mediana(tempiConRegistro), migliore(tempiRegistro), mediana(tempiRegistro),
                migliore(tempiConRegistro) / baseLibcurl);
    std::fflush(stdout);
    qint64 byte = 0;
    for (qint64 d : kDimensioni)
        byte += d;
    const int megabyte = int(byte / kMega);  // the size in the table
    const qint64 picco = banco::PiccoMemoriaKb();
    banco::Riga(QString(), banco::TPavimento::Curl, megabyte, rapporto, picco, spediz / megabyte);
    banco::Riga(QStringLiteral("libcurl"), banco::TPavimento::Libcurl, megabyte, rapportoLibcurl, picco, spediz / megabyte);
    // The record's commits: the ratio column holds their milliseconds, the last column the
    // milliseconds per megabyte of the whole send with them.
    banco::Riga(QStringLiteral("registro invio (ms)"), banco::TPavimento::Assoluto, megabyte, migliore(tempiRegistro),
                picco, migliore(tempiConRegistro) / megabyte);
    return 0;
}
