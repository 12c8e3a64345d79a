// Verification of a DHL send (the DHL file written with its findings) against its baseline,
// measured in the same run.
//
//   verifica_dhl_bench [N ...]        default: 1000 10000 (100000 is measured when asked)
//
// For each N a company database of N DHL transport documents with 3 parcels each (shipping data
// with product, customs and cash on delivery; customers; carton types) is generated once into a
// temporary folder. Then, each in a process of its own so that the peak memory belongs to one job:
//   - timing: Verifica and the baseline alternately, a few times (more for small N, whose times are
//     short), the best time of each kept, both
//     as wall-clock time and as the process's CPU time (steadier on a machine shared with other
//     work; the embedded engine works in the process); the baseline runs the list query of the
//     session and a parcel query once per document, prepared once, fetching every value through
//     the access layer, formatting and writing nothing, and reserves the file's stamp (committed)
//     as Verifica does. First with the database's forced writes
//     on, as companies keep them, then off, so that the ratio compares the work of the two
//     rather than the disk's flush latency at the start of each of Verifica's two transactions;
//   - memory: one Verifica, the peak resident memory (VmHWM) of that process; and the same for one
//     baseline, since the database engine's own buffers count in the process as well.
//   - the engine's floor: Verifica and the floor (Sessione::pavimento: the rows of the file by
//     plain key reads, no join or sort, each customer once) alternately, the best processor time
//     of each kept.
// The table rows (banco::Riga) give the CPU-time ratio and Verifica's CPU milliseconds per
// document, the same against the engine's floor, and a row "scrittura forzata" with the wall-clock ratio and milliseconds per document
// with forced writes. The program prints figures only; it asserts nothing.
#include "db/database.h"
#include "db/textcodec.h"
#include "dhl/documentispedizdhl.h"
#include "dhl/filtrospedizdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "session/avanzamento.h"
#include "session/datamodulespediz.h"
#include "session/inviiincorso.h"
#include "session/tabxform.h"
#include "support/testdb.h"
#include "supporto/banco.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kColliPerDocumento = 3;

// Repetitions of each timing: at least three, and about 30,000 documents' worth.
int ripetizioni(int documenti)
{
    return std::max(3, 30000 / std::max(1, documenti));
}

// The parcels of one document, as the baseline reads them: one query per document.
const QString kSqlColliDocumento = QStringLiteral(
    "SELECT A.CODICE, B.PESO, B.LUNGHEZZA, B.ALTEZZA, B.PROFONDITA\n"
    "FROM PKLISTCOLLI A LEFT JOIN TIPICARTONI B ON A.TIPOCARTONE=B.CODICE\n"
    "WHERE A.LINEADOC=:LINEADOC AND A.IDDOC=:IDDOC\n"
    "ORDER BY A.CODICE");

using banco::Cronometro;
using banco::Tempo;

db::Value t(const QString &s) { return db::encode(s); }
db::Value i(qint64 n) { return std::int64_t(n); }
db::Value num(qint64 valore, int scala) { return db::Numeric{valore, scala}; }

void esegui(db::Statement &s, const std::vector<db::Value> &valori)
{
    for (size_t k = 0; k < valori.size(); ++k)
        s.bind(int(k), valori[k]);
    s.execute();
}

void genera(const QString &percorso, int documenti)
{
    db::Database database;
    database.open(percorso);
    db::Transaction tr(database);
    db::Statement(tr, QStringLiteral("INSERT INTO VETTORI (CODICE, DESCRIZIONE) VALUES (2, 'DHL Express')")).execute();
    const char *cartoni[][5] = {{"S40", "4.5", "40", "20", "30"}, {"M60", "9.8", "60", "40", "40"},
                                {"L80", "15.25", "80", "50", "60"}};
    for (auto &c : cartoni)
        db::Statement(tr, QStringLiteral("INSERT INTO TIPICARTONI (CODICE, PESO, LUNGHEZZA, ALTEZZA, PROFONDITA) "
                                         "VALUES ('%1', %2, %3, %4, %5)")
                              .arg(QLatin1String(c[0]), QLatin1String(c[1]), QLatin1String(c[2]), QLatin1String(c[3]),
                                   QLatin1String(c[4])))
            .execute();

    db::Statement cliente(tr, QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, NUMEROCIVICO, CAP, CITTA, "
                                             "CODICEPAESE, TELEFONO1, FAX) VALUES (?, ?, ?, ?, ?, ?, 'DE', ?, ?)"));
    const int clienti = std::max(50, documenti / 20);
    for (int c = 1; c <= clienti; ++c)
        esegui(cliente, {t(QStringLiteral("C%1").arg(c, 5, 10, QChar(u'0'))), t(QStringLiteral("Kaufhaus Müller n° %1 GmbH").arg(c)),
                         t(QStringLiteral("Maximilianstraße")), t(QString::number(c % 200 + 1)), t(QStringLiteral("80539")),
                         t(QStringLiteral("München")), t(QStringLiteral("+49 89 2900110")), t(QStringLiteral("+49 89 2900111"))});

    db::Statement ddt(tr, QStringLiteral("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, "
                                         "TIPODOCUMENTO, VETTORE) VALUES (?, 'DDT', ?, ?, ?, 'DDTV', 2)"));
    db::Statement spediz(tr, QStringLiteral("INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, SHIPMENTREFERENCE, "
                                            "IDENTIFICATIVOCONSEGNARAGGRUPP, CONTATTO, CODICEPRODOTTODHL, VALOREPERDOGANA, "
                                            "VALUTAPERDOGANA, MOTIVOESPORTAZIONE, IVAMITTENTE, FLAGRICHIESTACONTRASSEGNO, "
                                            "VALORECONTRASSEGNO, VALUTACONTRASSEGNO, MODOINCASSOCONTRASSEGNO, DESCRIZIONE) "
                                            "VALUES (?, 'DDT', ?, ?, ?, 'Herr Thomas Müller', ?, ?, 'EUR', 'P', "
                                            "'IT01234567890', ?, ?, 'EUR', 'C', 'Capi di abbigliamento')"));
    db::Statement collo(tr, QStringLiteral("INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC, NUMEROCOLLO) "
                                           "VALUES (?, ?, ?, 'DDT', ?, ?)"));
    const char *prodotti[] = {"WPX", "ECX", "DOX", "DSI"};
    for (int d = 1; d <= documenti; ++d) {
        const QDate data = QDate(2026, 1, 1).addDays(d % 340);
        esegui(ddt, {i(d), data, t(QString::number(d)), t(QStringLiteral("C%1").arg(d % clienti + 1, 5, 10, QChar(u'0')))});
        const bool contrassegno = d % 4 == 1;
        esegui(spediz, {i(d), i(d), t(QStringLiteral("BV26/%1").arg(d)), t(QStringLiteral("CONS-%1").arg(d / 3)),
                        t(QString::fromLatin1(prodotti[d % 4])), num(120000 + d, -2), i(contrassegno ? 1 : 0),
                        contrassegno ? num(99990 + d, -2) : db::Value{}});
        for (int c = 1; c <= kColliPerDocumento; ++c)
            esegui(collo, {i((d - 1) * kColliPerDocumento + c), t(QStringLiteral("3803123400%1%2").arg(d, 6, 10, QChar(u'0')).arg(c, 2, 10, QChar(u'0'))),
                           t(QString::fromLatin1(cartoni[(d + c) % 3][0])), i(d), i(c)});
    }

    const std::pair<const char *, const char *> parametri[] = {
        {"DHL_TRASPORTATORE", "2"},          {"DHL_ACCOUNT_NUMBER", "960123456"},
        {"DHL_NOME_MITTENTE", "Confezioni Bellavista S.r.l."}, {"DHL_INDIRIZZO1_MITTENTE", "Via Emilia Ovest 1020"},
        {"DHL_CITTA_MITTENTE", "Carpi"},     {"DHL_CAP_MITTENTE", "41012"},
    };
    db::Statement tabx(tr, QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?, ?)"));
    for (const auto &[nome, valore] : parametri)
        esegui(tabx, {t(QString::fromUtf8(nome)), t(QString::fromUtf8(valore))});
    tr.commit();
}

// The DHL desk's session of the generated company, with the storage folder set.
struct Sessione {
    explicit Sessione(const QString &cartellaStorico)
    {
        tabx = std::make_unique<TTabXForm>();
        tabx->SetUserPerNum(1);
        dm = std::make_unique<TDataModuleSpediz>(nullptr, tabx.get());
        tabx->SettaValoreTabX(QStringLiteral("DHL_DIR_STO_FILE"), cartellaStorico);
        radice = std::make_unique<QObject>();
        filtro = new TFiltroSpedizDDTDHL(radice.get(), dm.get());
        filtro->FiltroStatus = 1;
        filtro->Interroga();
    }
    ~Sessione()
    {
        filtro->AzzeraSessione();
        radice.reset();
        dm.reset();
        tabx.reset();
    }

    Tempo verifica()
    {
        TInviaSpedizDHL invio(nullptr, dm.get());
        TAvanzamentoNullo avanzamento;
        const Cronometro cronometro;
        invio.Verifica(*filtro, avanzamento);
        const Tempo tempo = cronometro.Ferma();
        if (!invio.Errori.isEmpty() || !invio.Avvisi.isEmpty())
            std::fprintf(stderr, "verifica_dhl_bench: %lld findings, first: %s\n",
                         qlonglong(invio.Errori.size() + invio.Avvisi.size()),
                         qPrintable((invio.Errori + invio.Avvisi).value(0)));
        QFile::remove(invio.FileSpedizione);
        return tempo;
    }

    Tempo baseline()
    {
        const Cronometro cronometro;
        qint64 nonNulli = 0;
        db::Transaction tr(tabx->IBDatabase1, db::TransactionKind::ReadCommittedReadOnly);
        db::Statement documenti(tr, TDocumentiSpedizDHL::SqlDDT);
        db::Statement colli(tr, kSqlColliDocumento);
        documenti.bind("SESSIONE", db::Value(std::int64_t(filtro->TimbroSessione().toLongLong())));
        documenti.open();
        const int id = documenti.columnIndex(QStringLiteral("ID"));
        const int linea = documenti.columnIndex(QStringLiteral("LINEA"));
        while (documenti.next()) {
            for (int c = 0; c < documenti.columnCount(); ++c)
                nonNulli += db::isNull(documenti.value(c)) ? 0 : 1;
            colli.bind("LINEADOC", documenti.value(linea));
            colli.bind("IDDOC", documenti.value(id));
            colli.open();
            while (colli.next())
                for (int c = 0; c < colli.columnCount(); ++c)
                    nonNulli += db::isNull(colli.value(c)) ? 0 : 1;
            colli.close();
        }
        tr.commit();
        // The file's stamp, reserved and committed as Verifica reserves it.
        inviiincorso::RiservaTimbro(tabx->IBDatabase1, ValoriStatusDHL, QUuid::createUuid().toString(QUuid::Id128));
        const Tempo tempo = cronometro.Ferma();
        if (nonNulli < 0)
            std::puts("");
        return tempo;
    }

    // The engine's floor: the rows the DHL file is made of by the cheapest reads the engine
    // offers: the session's documents by its index, each document, its shipping data and its
    // parcels by their keys, each customer and supplier named once by its key, the document types
    // and carton types read whole once; no join, no sort in the engine; the file's stamp reserved.
    Tempo pavimento()
    {
        const Cronometro cronometro;
        qint64 nonNulli = 0;
        const auto leggi = [&](db::Statement &q, const auto &riga) {
            q.open();
            while (q.next()) {
                for (int c = 0; c < q.columnCount(); ++c)
                    nonNulli += db::isNull(q.value(c)) ? 0 : 1;
                riga(q);
            }
            q.close();
        };
        const auto nulla = [](db::Statement &) {};
        db::Transaction tr(tabx->IBDatabase1, db::TransactionKind::ReadCommittedReadOnly);
        std::vector<std::int64_t> documenti;
        {
            db::Statement s(tr, QStringLiteral("SELECT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=?"));
            s.bind(0, db::Value(std::int64_t(filtro->TimbroSessione().toLongLong())));
            leggi(s, [&](db::Statement &q) { documenti.push_back(*q.integer(0)); });
        }
        std::sort(documenti.begin(), documenti.end());
        documenti.erase(std::unique(documenti.begin(), documenti.end()), documenti.end());
        for (const char *tabella : {"TIPIDOC", "TIPICARTONI"}) {
            db::Statement q(tr, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(tabella)));
            leggi(q, nulla);
        }
        db::Statement ddt(tr, QStringLiteral("SELECT ID, LINEA, DATADOCUMENTO, NDOCUMENTO, RAGSOCDEST, INDIRIZZODEST, "
                                             "CITTADEST, CAPDEST, NAZIONEDEST, CODICECLIENTE, CODICEFORNITORE, "
                                             "TIPODOCUMENTO FROM DDT WHERE ID=?"));
        db::Statement spediz(tr, QStringLiteral("SELECT ID, LINEA, SHIPMENTREFERENCE, IDENTIFICATIVOCONSEGNARAGGRUPP, "
                                                "CONTATTO, CODICEPRODOTTODHL, VALOREPERDOGANA, VALUTAPERDOGANA, "
                                                "MOTIVOESPORTAZIONE, IVAMITTENTE, VALORECONTRASSEGNO, "
                                                "FLAGRICHIESTACONTRASSEGNO, VALUTACONTRASSEGNO, MODOINCASSOCONTRASSEGNO, "
                                                "DESCRIZIONE FROM DATI_SPEDIZ WHERE ID_DOC=?"));
        db::Statement colli(tr, QStringLiteral("SELECT CODICE, TIPOCARTONE FROM PKLISTCOLLI WHERE LINEADOC=? AND IDDOC=?"));
        const QString anagrafica = QStringLiteral("SELECT CODICE, RAGSOC, INDIRIZZO, NUMEROCIVICO, CITTA, CAP, "
                                                  "CODICEPAESE, TELEFONO1, FAX FROM %1 WHERE CODICE=?");
        db::Statement cliente(tr, anagrafica.arg(QStringLiteral("CLIENTI")));
        db::Statement fornitore(tr, anagrafica.arg(QStringLiteral("FORNITO")));
        QSet<QByteArray> clienti, fornitori;
        for (const std::int64_t id : documenti) {
            QByteArray codiceCliente, codiceFornitore;
            db::Value linea;
            ddt.bind(0, id);
            leggi(ddt, [&](db::Statement &q) {
                linea = q.value(1);
                codiceCliente = q.isNull(9) ? QByteArray() : q.bytes(9);
                codiceFornitore = q.isNull(10) ? QByteArray() : q.bytes(10);
            });
            if (!codiceCliente.isEmpty() && !clienti.contains(codiceCliente)) {
                clienti.insert(codiceCliente);
                cliente.bind(0, codiceCliente);
                leggi(cliente, nulla);
            }
            if (!codiceFornitore.isEmpty() && !fornitori.contains(codiceFornitore)) {
                fornitori.insert(codiceFornitore);
                fornitore.bind(0, codiceFornitore);
                leggi(fornitore, nulla);
            }
            spediz.bind(0, id);
            leggi(spediz, nulla);
            colli.bind(0, linea);
            colli.bind(1, id);
            leggi(colli, nulla);
        }
        ddt = {};
        spediz = {};
        colli = {};
        cliente = {};
        fornitore = {};
        tr.commit();
        inviiincorso::RiservaTimbro(tabx->IBDatabase1, ValoriStatusDHL, QUuid::createUuid().toString(QUuid::Id128));
        const Tempo tempo = cronometro.Ferma();
        if (nonNulli < 0)
            std::puts("");
        return tempo;
    }

    std::unique_ptr<TTabXForm> tabx;
    std::unique_ptr<TDataModuleSpediz> dm;
    std::unique_ptr<QObject> radice;
    TFiltroSpedizDDTDHL *filtro = nullptr;
};

int figlio(const QString &compito, const QString &cartella)
{
    qputenv("SPEDIZ_CARTELLA_HOST", cartella.toLocal8Bit());
    const QString storico = QDir(cartella).filePath(QStringLiteral("dhl"));
    QDir().mkpath(storico);
    Sessione sessione(storico);
    if (compito == QStringLiteral("--tempi")) {
        Tempo verifica{1e30, 1e30}, baseline{1e30, 1e30};
        for (int k = 0, r = ripetizioni(sessione.filtro->NumeroDDT); k < r; ++k) {
            verifica.Migliore(sessione.verifica());
            baseline.Migliore(sessione.baseline());
        }
        std::printf("%d %.6f %.6f %.6f %.6f\n", sessione.filtro->NumeroDDT, verifica.parete, baseline.parete,
                    verifica.cpu, baseline.cpu);
    } else if (compito == QStringLiteral("--pavimento")) {
        Tempo verifica{1e30, 1e30}, pavimento{1e30, 1e30};
        for (int k = 0, r = ripetizioni(sessione.filtro->NumeroDDT); k < r; ++k) {
            verifica.Migliore(sessione.verifica());
            pavimento.Migliore(sessione.pavimento());
        }
        std::printf("%d %.6f %.6f %.6f %.6f\n", sessione.filtro->NumeroDDT, verifica.parete, pavimento.parete,
                    verifica.cpu, pavimento.cpu);
    } else if (compito == QStringLiteral("--memoria-baseline")) {
        sessione.baseline();
        std::printf("%d %lld\n", sessione.filtro->NumeroDDT, banco::PiccoMemoriaKb());
    } else {
        sessione.verifica();
        std::printf("%d %lld\n", sessione.filtro->NumeroDDT, banco::PiccoMemoriaKb());
    }
    return 0;
}

// A host folder as the suite keeps it: user/user.fdb with user 1, whose company database is
// dati/archivio.fdb, generated with N documents.
void preparaInstallazione(const QString &cartella, int documenti)
{
    const QString archivio = banco::Installazione(cartella);
    genera(archivio, documenti);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments().mid(1);
    if (argomenti.size() == 2 && argomenti[0].startsWith(QStringLiteral("--")))
        return figlio(argomenti[0], argomenti[1]);
    if (argomenti.size() == 3 && argomenti[0] == QStringLiteral("--genera")) {
        // Leaves an installation to look at: verifica_dhl_bench --genera N FOLDER
        preparaInstallazione(argomenti[2], argomenti[1].toInt());
        return 0;
    }

    const QList<int> misure = banco::Misure(argomenti, {1000, 10000});

    for (int n : misure) {
        QTemporaryDir cartella;
        QElapsedTimer timer;
        timer.start();
        preparaInstallazione(cartella.path(), n);
        std::printf("verifica DHL N=%d: database generated in %.1f s\n", n, double(timer.elapsed()) / 1000.0);
        std::fflush(stdout);

        const QStringList forzata = banco::EseguiFiglio({QStringLiteral("--tempi"), cartella.path()});
        banco::ScritturaForzata(QDir(cartella.path()).filePath(QStringLiteral("dati/archivio.fdb")), false);
        const QStringList tempi = banco::EseguiFiglio({QStringLiteral("--tempi"), cartella.path()});
        const QStringList pavimento = banco::EseguiFiglio({QStringLiteral("--pavimento"), cartella.path()});
        const QStringList memoria = banco::EseguiFiglio({QStringLiteral("--memoria"), cartella.path()});
        const QStringList memoriaBaseline = banco::EseguiFiglio({QStringLiteral("--memoria-baseline"), cartella.path()});
        const auto rapporto = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        const double verifica = tempi.value(1).toDouble();
        const double baseline = tempi.value(2).toDouble();
        const double verificaCpu = tempi.value(3).toDouble();
        const double baselineCpu = tempi.value(4).toDouble();
        std::printf("verifica DHL N=%d: Verifica %.3f s, baseline %.3f s, ratio %.2f (%s documents, %d parcels each)\n",
                    n, verifica, baseline, rapporto(verifica, baseline), qPrintable(tempi.value(0)), kColliPerDocumento);
        std::printf("verifica DHL N=%d: CPU time: Verifica %.3f s, baseline %.3f s, ratio %.2f\n", n, verificaCpu,
                    baselineCpu, rapporto(verificaCpu, baselineCpu));
        std::printf("verifica DHL N=%d: with forced writes, Verifica %.3f s, baseline %.3f s, ratio %.2f\n", n,
                    forzata.value(1).toDouble(), forzata.value(2).toDouble(),
                    rapporto(forzata.value(1).toDouble(), forzata.value(2).toDouble()));
        std::printf("verifica DHL N=%d: peak memory of one Verifica %.1f MiB (of one baseline %.1f MiB)\n", n,
                    memoria.value(1).toDouble() / 1024.0, memoriaBaseline.value(1).toDouble() / 1024.0);
        const double controPavimento = rapporto(pavimento.value(3).toDouble(), pavimento.value(4).toDouble());
        std::printf("verifica DHL N=%d: CPU time against the engine's floor: Verifica %.3f s, floor %.3f s, ratio %.2f\n",
                    n, pavimento.value(3).toDouble(), pavimento.value(4).toDouble(), controPavimento);
        std::fflush(stdout);
        const qint64 picco = memoria.value(1).toLongLong();
        banco::Riga(QString(), banco::TPavimento::Motore, n, controPavimento, picco,
                    1000.0 * pavimento.value(3).toDouble() / n);
        banco::Riga(QString(), banco::TPavimento::Lavoro, n, rapporto(verificaCpu, baselineCpu), picco, 1000.0 * verificaCpu / n);
        banco::Riga(QStringLiteral("scrittura forzata"), banco::TPavimento::Lavoro, n,
                    rapporto(forzata.value(1).toDouble(), forzata.value(2).toDouble()), picco,
                    1000.0 * forzata.value(1).toDouble() / n);
    }
    return 0;
}
