// Article data export of the whole warehouse with a price type, against its baseline, measured
// in the same run.
//
//   articoli_bench [N ...]        default: 10000 100000
//
// For each N a company database with N serials in the serial register (ANASERMAG) of 2,000
// articles in 5 sizes, their classifications and a price list of the chosen type is generated
// once into a temporary folder. Then, each in a process of its own so that the peak memory
// belongs to one job:
//   - timing: the export (TExpDatiCarSpeed, warehouse kind, price type 1) and the baseline
//     alternately, five times; the baseline runs the export's own data query in one
//     transaction and fetches every value through the access layer, formatting and writing
//     nothing. The best time of each is kept;
//   - memory: one export; the peak resident memory (VmHWM) of that process; and the same for
//     one baseline, since the database engine's own buffers count in the process as well.
// For each N one row of the table of every benchmark (banco::Riga): the ratio, the peak memory of
// one export and its time per piece. The program prints figures only; it asserts nothing.
#include "db/database.h"
#include "db/textcodec.h"
#include "export/expdaticarspeed.h"
#include "session/avanzamento.h"
#include "session/datamodulespediz.h"
#include "session/interazionescriptata.h"
#include "session/tabxform.h"
#include "support/testdb.h"
#include "supporto/banco.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRipetizioni = 5;
constexpr int kArticoli = 2000;
constexpr int kTaglie = 5;
const QString kTipoPrezzo = QStringLiteral("1");

db::Value t(const QString &s) { return db::encode(s); }
db::Value i(qint64 n) { return std::int64_t(n); }
db::Value num(qint64 valore, int scala) { return db::Numeric{valore, scala}; }

QString codiceArticolo(int a) { return QStringLiteral("BD%1").arg(a, 10, 10, QChar(u'0')); }
QString taglia(int s) { return QStringLiteral("%1").arg(40 + 2 * s, 3, 10, QChar(u'0')); }

void esegui(db::Statement &s, const std::vector<db::Value> &valori)
{
    for (size_t k = 0; k < valori.size(); ++k)
        s.bind(int(k), valori[k]);
    s.execute();
}

void genera(const QString &percorso, int seriali)
{
    db::Database database;
    database.open(percorso);
    db::Transaction tr(database);
    db::Statement classe(tr, QStringLiteral("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE3) "
                                            "VALUES (?, ?, ?, ?)"));
    for (int c = 1; c <= 4; ++c)
        esegui(classe, {i(c), t(QStringLiteral("L%1").arg(c)), t(QStringLiteral("Linea %1").arg(c)),
                        t(QStringLiteral("Abbigliamento è moda %1").arg(c))});
    db::Statement tipo(tr, QStringLiteral("INSERT INTO TIPIPR (CODICE, DESCRIZIONE) VALUES (?, ?)"));
    esegui(tipo, {i(1), t(QStringLiteral("Valore dichiarato logistica"))});

    db::Statement articolo(tr, QStringLiteral("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, DESCRIZIONE1, UDM, "
                                              "CODIVA, CLASSIFICAZIONE1) VALUES (?, ?, ?, ?, ?, 'PZ', 22, ?)"));
    db::Statement prezzo(tr, QStringLiteral("INSERT INTO LISTINI (ID, TIPOPREZZO, CODICEARTICOLO, ESTENSIONE, DAQUANTITA, "
                                            "DATAINIZIOVALIDITA, PREZZO, SCONTO1) VALUES (?, 1, ?, ?, 0, ?, ?, ?)"));
    int id = 0, idPrezzo = 0;
    for (int a = 0; a < kArticoli; ++a) {
        for (int s = 0; s < kTaglie; ++s)
            esegui(articolo, {i(++id), t(codiceArticolo(a)), t(taglia(s)),
                              t(QStringLiteral("80312340%1").arg(id, 5, 10, QChar(u'0'))),
                              t(QStringLiteral("Capo n. %1 in lana e cotone").arg(a)), t(QStringLiteral("L%1").arg(a % 4 + 1))});
        // A price for every size, an older one, and one for the largest size alone.
        esegui(prezzo, {i(++idPrezzo), t(codiceArticolo(a)), db::Value{}, QDate(2025, 1, 1), num(9950000 + a * 100, -5), db::Value{}});
        esegui(prezzo, {i(++idPrezzo), t(codiceArticolo(a)), db::Value{}, QDate(2026, 1, 1), num(11990000 + a * 100, -5), num(1000, -2)});
        esegui(prezzo, {i(++idPrezzo), t(codiceArticolo(a)), t(taglia(kTaglie - 1)), QDate(2026, 1, 1), num(12990000, -5), db::Value{}});
    }
    db::Statement seriale(tr, QStringLiteral("INSERT INTO ANASERMAG (ID, CODICEARTICOLO, ESTENSIONECODICE, CODICEBARCODE, "
                                             "DATAREGISTRAZIONE, STATO) VALUES (?, ?, ?, ?, ?, 0)"));
    for (int k = 1; k <= seriali; ++k) {
        // Inserted out of serial order, so that the ordering is real work.
        const int n = int((qint64(k) * 7919) % seriali) + 1;
        const int a = n % kArticoli;
        const int s = (n / kArticoli) % kTaglie;
        esegui(seriale, {i(k), t(codiceArticolo(a)), t(taglia(s)),
                         t(QStringLiteral("%1-%2-%3").arg(codiceArticolo(a), taglia(s)).arg(n, 7, 10, QChar(u'0'))),
                         QDate(2026, 1, 1).addDays(n % 340)});
    }
    tr.commit();
}

// The session of the generated company, as the export window opens it.
struct Sessione {
    explicit Sessione(const QString &cartella) : uscita(QDir(cartella).filePath(QStringLiteral("export.csv")))
    {
        tabx = std::make_unique<TTabXForm>();
        tabx->SetUserPerNum(1);
        dm = std::make_unique<TDataModuleSpediz>(nullptr, tabx.get());
        radice = std::make_unique<QObject>();
    }
    ~Sessione()
    {
        radice.reset();
        dm.reset();
        tabx.reset();
    }

    // Seconds of one export; the pieces written in *pezzi.
    double esporta(qint64 *pezzi = nullptr)
    {
        TInterazioneScriptata utente;
        utente.RispondiPercorso(uscita);
        TAvanzamentoNullo avanzamento;
        TExpDatiCarSpeed exp(radice.get(), dm.get(), utente, avanzamento);
        TSceltaExpDatiCar scelta;
        scelta.nomeFile = QStringLiteral("2026_12_11_16_35");
        scelta.tipo = TSceltaExpDatiCar::Magazzino;
        scelta.tipoPrezzo = kTipoPrezzo;
        QElapsedTimer timer;
        timer.start();
        if (exp.Esegui(scelta) != TExpDatiCarSpeed::TEsito::Esportata) {
            std::fprintf(stderr, "articoli_bench: export failed: %s\n", qPrintable(utente.Testi().join(u'\n')));
            std::exit(1);
        }
        const double secondi = double(timer.nsecsElapsed()) / 1e9;
        if (pezzi)
            *pezzi = exp.PezziScritti();
        QFile::remove(uscita);
        return secondi;
    }

    double baseline()
    {
        QElapsedTimer timer;
        timer.start();
        qint64 nonNulli = 0;
        db::Transaction tr(tabx->IBDatabase1);
        db::Statement q(tr, TExpDatiCarSpeed::SqlDati(TSceltaExpDatiCar::Magazzino, true));
        q.bind("TIPOPREZZO", kTipoPrezzo);
        q.open();
        while (q.next())
            for (int c = 0; c < q.columnCount(); ++c)
                nonNulli += db::isNull(q.value(c)) ? 0 : 1;
        tr.commit();
        const double secondi = double(timer.nsecsElapsed()) / 1e9;
        if (nonNulli < 0)
            std::puts("");
        return secondi;
    }

    QString uscita;
    std::unique_ptr<TTabXForm> tabx;
    std::unique_ptr<TDataModuleSpediz> dm;
    std::unique_ptr<QObject> radice;
};

int figlio(const QString &compito, const QString &cartella)
{
    qputenv("SPEDIZ_CARTELLA_HOST", cartella.toLocal8Bit());
    Sessione sessione(cartella);
    qint64 pezzi = 0;
    if (compito == QStringLiteral("--tempi")) {
        double esporta = 1e30, baseline = 1e30;
        for (int k = 0; k < kRipetizioni; ++k) {
            esporta = std::min(esporta, sessione.esporta(&pezzi));
            baseline = std::min(baseline, sessione.baseline());
        }
        std::printf("%lld %.6f %.6f\n", pezzi, esporta, baseline);
    } else if (compito == QStringLiteral("--memoria-baseline")) {
        sessione.baseline();
        std::printf("0 %lld\n", banco::PiccoMemoriaKb());
    } else {
        sessione.esporta(&pezzi);
        std::printf("%lld %lld\n", pezzi, banco::PiccoMemoriaKb());
    }
    return 0;
}

// A host folder as the suite keeps it: user/user.fdb with user 1, whose company database is
// dati/archivio.fdb, generated with N serials.
void preparaInstallazione(const QString &cartella, int seriali)
{
    const QString archivio = banco::Installazione(cartella);
    // Generated without forced writes, which would make the many inserts wait for the disk.
    banco::ScritturaForzata(archivio, false);
    genera(archivio, seriali);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments().mid(1);
    if (argomenti.size() == 2 && argomenti[0].startsWith(QStringLiteral("--")))
        return figlio(argomenti[0], argomenti[1]);
    if (argomenti.size() == 3 && argomenti[0] == QStringLiteral("--genera")) {
        // Leaves an installation to look at: articoli_bench --genera N FOLDER
        preparaInstallazione(argomenti[2], argomenti[1].toInt());
        return 0;
    }

    const QList<int> misure = banco::Misure(argomenti, {10000, 100000});

    for (int n : misure) {
        QTemporaryDir cartella;
        QElapsedTimer timer;
        timer.start();
        preparaInstallazione(cartella.path(), n);
        std::printf("articoli N=%d: database generated in %.1f s\n", n, double(timer.elapsed()) / 1000.0);
        std::fflush(stdout);

        const QStringList tempi = banco::EseguiFiglio({QStringLiteral("--tempi"), cartella.path()});
        const QStringList memoria = banco::EseguiFiglio({QStringLiteral("--memoria"), cartella.path()});
        const QStringList memoriaBaseline = banco::EseguiFiglio({QStringLiteral("--memoria-baseline"), cartella.path()});
        const double esporta = tempi.value(1).toDouble();
        const double baseline = tempi.value(2).toDouble();
        std::printf("articoli N=%d: export %.3f s, baseline %.3f s, ratio %.2f (%s pieces written)\n", n, esporta,
                    baseline, baseline > 0 ? esporta / baseline : 0.0, qPrintable(tempi.value(0)));
        std::printf("articoli N=%d: peak memory of one export %.1f MiB (of one baseline %.1f MiB)\n", n,
                    memoria.value(1).toDouble() / 1024.0, memoriaBaseline.value(1).toDouble() / 1024.0);
        std::fflush(stdout);
        banco::Riga({}, banco::TPavimento::Lavoro, n, baseline > 0 ? esporta / baseline : 0.0, memoria.value(1).toLongLong(), esporta * 1000 / n);
    }
    return 0;
}
