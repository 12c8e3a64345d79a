// Export of a SpeedLogistik send against its baseline, measured in the same run.
//
//   esporta_bench [N ...]        default: 1000 10000 (100000 is measured when asked)
//
// For each N a company database of N transport documents (5 lines each, shipping data, customers,
// articles with classifications and sizes, customer orders) is generated once into a temporary
// folder. The baseline is the database work the export needs and nothing else: the export's own
// stamps of the session's documents (TInviaSpedizSpeed::Timbra, committed as the export commits
// them), then the same five queries in the same transaction, every value fetched through the
// access layer, formatting and writing nothing. Then, each in a process of its own so that the
// peak memory belongs to one job:
//   - timing: Esporta and the baseline alternately, a few times (more for small N, whose times are
//     short), the best time of each kept, both
//     as wall-clock time and as the process's CPU time (steadier on a machine shared with other
//     work; the embedded engine works in the process). The database runs without forced writes
//     here, so that the figures compare work rather than the disk's flush latency;
//   - forced writes, as companies keep them: the documents' first export against the baseline's
//     first stamps, each on the same copy of the generated database, twice each, the best kept
//     (wall-clock time: the flushes are the point);
//   - memory: one Esporta; the peak resident memory (VmHWM) of that process; and the same for
//     one baseline, since the database engine's own buffers (its page cache, the sorts of the
//     ordered queries up to its temporary-space limit) count in the process as well.
// The table rows (banco::Riga) give the CPU-time ratio and the export's CPU milliseconds per
// document, and a row "scrittura forzata" with the wall-clock ratio and milliseconds per document
// of the first export with forced writes. The program prints figures only; it asserts nothing.
#include "db/database.h"
#include "db/textcodec.h"
#include "session/avanzamento.h"
#include "session/datamodulespediz.h"
#include "session/tabxform.h"
#include "speed/invio/filtrospedizspeed.h"
#include "speed/invio/inviaspedizspeed.h"
#include "scambioddt/setspediz.h"
#include "support/testdb.h"
#include "supporto/banco.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kRighePerDocumento = 5;

// Repetitions of each timing: at least three, and about 10,000 documents' worth.
int ripetizioni(int documenti)
{
    return std::max(3, 10000 / std::max(1, documenti));
}

using banco::Cronometro;
using banco::Tempo;

// ------------------------------------------------------------------ generation

class Generatore {
public:
    Generatore(db::Transaction &t) : m_t(t) {}

    void esegui(const QString &sql, const std::vector<db::Value> &valori)
    {
        auto &s = statement(sql);
        for (size_t i = 0; i < valori.size(); ++i)
            s.bind(int(i), valori[i]);
        s.execute();
    }

private:
    db::Statement &statement(const QString &sql)
    {
        for (auto &p : m_preparati)
            if (p.first == sql)
                return p.second;
        m_preparati.emplace_back(sql, db::Statement(m_t, sql));
        return m_preparati.back().second;
    }

    db::Transaction &m_t;
    std::vector<std::pair<QString, db::Statement>> m_preparati;
};

db::Value t(const char *s) { return QByteArray(s); }
db::Value t(const QString &s) { return db::encode(s); }
db::Value i(qint64 n) { return std::int64_t(n); }
db::Value num(qint64 valore, int scala) { return db::Numeric{valore, scala}; }

void genera(const QString &percorso, int documenti)
{
    db::Database database;
    database.open(percorso);
    db::Transaction tr(database);
    Generatore g(tr);

    const char *pagamenti[][2] = {{"RD", "Rimessa diretta"}, {"RB30", "Ri.Ba. 30 gg d.f.f.m."},
                                  {"RB3060", "Ri.Ba. 30/60 gg"}, {"BB60", "Bonifico 60 gg"}, {"CONTR", "Contrassegno"}};
    for (auto &p : pagamenti)
        g.esegui("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (?, ?)", {t(p[0]), t(p[1])});
    for (int a = 1; a <= 5; ++a)
        g.esegui("INSERT INTO AGENTI (CODICE, DESCRIZIONE) VALUES (?, ?)",
                 {t(QString::number(a)), t(QStringLiteral("Agente n° %1").arg(a))});
    const char *causali[][2] = {{"V", "Vendita"}, {"CV", "Conto visione"}, {"OM", "Omaggio"}};
    for (auto &c : causali)
        g.esegui("INSERT INTO CAUTRAS (CODICE, DESCRIZIONE) VALUES (?, ?)", {t(c[0]), t(c[1])});
    const char *aspetti[][2] = {{"SC", "Scatola"}, {"CA", "Cartoni"}, {"BU", "Busta"}, {"PA", "Bancale"}};
    for (auto &a : aspetti)
        g.esegui("INSERT INTO ASPETTO (CODICE, DESCRIZIONE) VALUES (?, ?)", {t(a[0]), t(a[1])});
    const char *porti[][2] = {{"F", "Franco"}, {"A", "Assegnato"}};
    for (auto &p : porti)
        g.esegui("INSERT INTO PORTO (CODICE, DESCRIZIONE) VALUES (?, ?)", {t(p[0]), t(p[1])});
    g.esegui("INSERT INTO VETTORI (CODICE, DESCRIZIONE) VALUES (1, 'SpeedLogistik S.r.l.')", {});

    // Classifications: 4 lines, 10 seasons, 20 models, 10 colours; 8 size grids of 6 sizes.
    for (int c = 1; c <= 4; ++c)
        g.esegui("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE3) VALUES (?, ?, ?, ?)",
                 {i(c), t(QStringLiteral("L%1").arg(c)), t(QStringLiteral("Linea %1").arg(c)), t("Abbigliamento")});
    for (int c = 1; c <= 10; ++c)
        g.esegui("INSERT INTO CLASSIFICAZIONE2 (CODICE, DESCRIZIONE, DESCRIZIONE1, CODICECOLLEGAMENTO) VALUES (?, ?, ?, ?)",
                 {i(c), t(QStringLiteral("S%1").arg(c)), t(QStringLiteral("Stagione %1").arg(c)), i(c % 4 + 1)});
    for (int c = 1; c <= 20; ++c)
        g.esegui("INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE, DESCRIZIONE1, CODICECOLLEGAMENTO) VALUES (?, ?, ?, ?)",
                 {i(c), t(QStringLiteral("M%1").arg(c)), t(QStringLiteral("Modello %1").arg(c)), i(c % 10 + 1)});
    for (int c = 1; c <= 10; ++c)
        g.esegui("INSERT INTO CLASSIFICAZIONE4 (CODICE, DESCRIZIONE, DESCRIZIONE1, CODICECOLLEGAMENTO) VALUES (?, ?, ?, ?)",
                 {i(c), t(QStringLiteral("C%1").arg(c)), t(QStringLiteral("Colore %1").arg(c)), i(c % 20 + 1)});
    for (int grid = 1; grid <= 8; ++grid)
        for (int s = 0; s < 6; ++s)
            g.esegui("INSERT INTO TAGLIEOPERATIVE (CODICE, NRIGA, DESCRIZIONE1, DESCRIZIONE2) VALUES (?, ?, ?, ?)",
                     {t(QStringLiteral("G%1").arg(grid)), i(s + 1), t(QStringLiteral("Taglia %1").arg(40 + 2 * s)),
                      t(QStringLiteral("%1").arg(40 + 2 * s, 3, 10, QChar(u'0')))});

    // 200 articles in 6 sizes.
    constexpr int kArticoli = 200;
    constexpr int kTaglie = 6;
    int idArticolo = 0;
    for (int a = 0; a < kArticoli; ++a)
        for (int s = 0; s < kTaglie; ++s)
            g.esegui("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, DESCRIZIONE1, DESCRIZIONE2, UDM, CODIVA, "
                     "CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, CLASSIFICAZIONE4, CLASSIFICAZIONE5, "
                     "PREZZOLISTINOFORNITORE, PREZZOVENDITA, PESONETTO, DATACREAZIONE, DESCRIZIONEESTESA) "
                     "VALUES (?, ?, ?, ?, ?, ?, 'PZ', 22, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {i(++idArticolo), t(QStringLiteral("ART%1").arg(a, 6, 10, QChar(u'0'))),
                      t(QStringLiteral("%1").arg(40 + 2 * s, 3, 10, QChar(u'0'))),
                      t(QStringLiteral("80312340%1").arg(idArticolo, 5, 10, QChar(u'0'))),
                      t(QStringLiteral("Capo n. %1 in lana è cotone").arg(a)), t("Lavare a secco; non candeggiare"),
                      t(QStringLiteral("L%1").arg(a % 4 + 1)), t(QStringLiteral("S%1").arg(a % 10 + 1)),
                      t(QStringLiteral("M%1").arg(a % 20 + 1)), t(QStringLiteral("C%1").arg(a % 10 + 1)),
                      t(QStringLiteral("G%1").arg(a % 8 + 1)), num(4250000 + a, -5), num(11900 + a, -2), 0.55,
                      QDate(2026, 3, 1).addDays(a % 200),
                      t(QStringLiteral("Capo n. %1.\r\nCollezione Autunno-Inverno.").arg(a))});

    const int clienti = std::max(50, documenti / 20);
    for (int c = 1; c <= clienti; ++c)
        g.esegui("INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, NUMEROCIVICO, CAP, CITTA, PROVINCIA, CODICEPAESE, "
                 "PARTITAIVA, TELEFONO1, EMAIL, CODICEPAGAMENTO, AGENTE, VETTORE, FIDO, LATITUDINE, DATAINSERIMENTO, "
                 "DATAULTIMAMODIFICA, NOTE) VALUES (?, ?, 'Via Garibaldi', ?, '20121', 'Milano', 'MI', 'IT', ?, "
                 "'02 86451230', ?, 'RB30', '1', 1, 25000, 45.4773, ?, ?, ?)",
                 {t(QStringLiteral("C%1").arg(c, 5, 10, QChar(u'0'))),
                  t(QStringLiteral("Boutique Dell'Orto n° %1 S.r.l.").arg(c)), t(QString::number(c % 200 + 1)),
                  t(QStringLiteral("IT%1").arg(4512370000LL + c)), t(QStringLiteral("cliente%1@example.it").arg(c)),
                  QDate(2019, 3, 12), QDateTime(QDate(2026, 11, 10), QTime(13, 18, 56), Qt::UTC),
                  c % 5 == 0 ? t("Consegna dal lunedì al venerdì 9-12.\r\nScarico in cortile; citofonare.") : db::Value{}});

    // One customer order per document, one order line per document line.
    int idMovord = 0;
    for (int d = 1; d <= documenti; ++d) {
        const QDate data = QDate(2026, 1, 1).addDays(d % 340);
        const QString cliente = QStringLiteral("C%1").arg(d % clienti + 1, 5, 10, QChar(u'0'));
        const QString intestatario = QStringLiteral("C%1").arg((d * 7) % clienti + 1, 5, 10, QChar(u'0'));
        g.esegui("INSERT INTO ORDC (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, NUMEROORDINECLI) "
                 "VALUES (?, 'OC', ?, ?, ?, ?)",
                 {i(d), data, t(QString::number(d)), t(cliente), t(QStringLiteral("PO-2026-%1").arg(d, 6, 10, QChar(u'0')))});
        g.esegui("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, CODICEINTESTATARIOFATT, "
                 "TIPODOCUMENTO, SERDOC, CODICEPAGAMENTO, AGENTE, CAUSALETRASPORTO, PORTO, ASPETTOBENI, VETTORE, "
                 "RAGSOCDEST, INDIRIZZODEST, CITTADEST, CAPDEST, NAZIONEDEST, DATAINIZIOTRASPORTO, ORAINIZIOTRASPORTO, "
                 "NUMEROCOLLI, PESOLORDO, VOLUME, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, OPERATORE, "
                 "DATAORACREAZIONE, NOTE) VALUES (?, 'DDT', ?, ?, ?, ?, 'DDTV', ?, ?, ?, ?, ?, ?, 1, ?, ?, 'Milano', "
                 "'20121', 'IT', ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
                 {i(d), data, t(QString::number(d)), t(cliente), t(intestatario),
                  t(QStringLiteral("DDT%1").arg(d, 8, 10, QChar(u'0'))), t(pagamenti[d % 5][0]),
                  t(QString::number(d % 5 + 1)), t(causali[d % 3][0]), t(porti[d % 2][0]), t(aspetti[d % 4][1]),
                  t(QStringLiteral("Punto vendita n° %1").arg(d)), t(QStringLiteral("Corso Vittorio Emanuele II, %1").arg(d % 300)),
                  data, QTime(15, 0), i(d % 6 + 1), 1.25 + d % 10, num(4800 + d % 100, -5), num(11900 * kRighePerDocumento, -2),
                  num(2618 * kRighePerDocumento, -2), num(14518 * kRighePerDocumento, -2),
                  QDateTime(data, QTime(17, 39, 3), Qt::UTC),
                  d % 10 == 0 ? t("Ordine on-line; regalo:\r\nnon inserire il prezzo") : db::Value{}});
        g.esegui("INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, NUMEROCOLLI, PESOTOTALE, VOLUMETOTALE, DATARITIRO, "
                 "ORARITIRODA, ORARITIROA, DATAORAREGISTRAZIONE) VALUES (?, 'DDT', ?, ?, ?, ?, ?, '09:00', '13:00', ?)",
                 {i(d), i(d), i(d % 6 + 1), 1.25 + d % 10, num(4800, -5), data.addDays(1),
                  QDateTime(data, QTime(11, 19), Qt::UTC)});
        for (int r = 1; r <= kRighePerDocumento; ++r) {
            const int a = (d * kRighePerDocumento + r) % kArticoli;
            const int s = (d + r) % kTaglie;
            ++idMovord;
            g.esegui("INSERT INTO MOVORD (ID, RIFIDDOC, NRIGA, CODICEARTICOLO, QUANTITA) VALUES (?, ?, ?, ?, 1)",
                     {i(idMovord), i(d), i(r), t(QStringLiteral("ART%1").arg(a, 6, 10, QChar(u'0')))});
            g.esegui("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, DESCRIZIONE, UDM, "
                     "QUANTITAINCIFRE, PREZZOUNITARIO, IMPORTO, CODIVA, RIFMOVORD, DATACONSEGNA, PESONETTO) "
                     "VALUES (?, ?, ?, ?, ?, 'PZ', ?, ?, ?, 22, ?, ?, 0.8)",
                     {i(d), i(r), t(QStringLiteral("ART%1").arg(a, 6, 10, QChar(u'0'))),
                      t(QStringLiteral("%1").arg(40 + 2 * s, 3, 10, QChar(u'0'))),
                      t(QStringLiteral("Capo n. %1 in lana è cotone").arg(a)), 1.0 + r % 3, num(11900000, -5),
                      num(11900, -2), i(idMovord), data.addDays(2)});
        }
    }

    const char *parametri[][2] = {{"SPEDIZ_TRASPORTATORE", "1"}, {"SPEDIZ_NOME_DEPOSITANTE", "BELLAVISTA"}};
    for (auto &p : parametri)
        g.esegui("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?, ?)",
                 {t(p[0]), t(p[1])});
    tr.commit();
}

// ------------------------------------------------------------------ measuring

// The session of the generated company, as the desk opens it, with the storage folder set.
struct Sessione {
    explicit Sessione(const QString &cartellaStorico)
    {
        tabx = std::make_unique<TTabXForm>();
        tabx->SetUserPerNum(1);
        dm = std::make_unique<TDataModuleSpediz>(nullptr, tabx.get());
        tabx->SettaValoreTabX(QStringLiteral("SPEDIZ_DIR_STO_FILE"), cartellaStorico);
        radice = std::make_unique<QObject>();
        filtro = new TFiltroSpedizDDTSpeed(radice.get(), dm.get());
        filtro->FiltroStatus = TSceltaStatus::SoloBlank;
        filtro->Interroga();
    }
    ~Sessione()
    {
        filtro->AzzeraSessione();
        radice.reset();
        dm.reset();
        tabx.reset();
    }

    Tempo esporta()
    {
        auto *invio = new TInviaSpedizSpeed(radice.get(), dm.get());
        TAvanzamentoNullo avanzamento;
        const Cronometro cronometro;
        invio->Esporta(*filtro, avanzamento);
        const Tempo tempo = cronometro.Ferma();
        for (const QString &f : invio->SetFile().Files())
            QFile::remove(f);
        delete invio;
        return tempo;
    }

    Tempo baseline()
    {
        const QString depositante = tabx->ValoreTabX(QStringLiteral("SPEDIZ_NOME_DEPOSITANTE"));
        const Cronometro cronometro;
        qint64 nonNulli = 0;
        db::Transaction tr(tabx->IBDatabase1);
        TInviaSpedizSpeed::Timbra(tr, filtro->TimbroSessione(), QDateTime::currentDateTime(), depositante);
        tr.commitRetaining();
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            db::Statement q(tr, SqlFileSet(ruolo));
            q.bind("SESSIONE", filtro->TimbroSessione());
            q.open();
            while (q.next())
                for (int c = 0; c < q.columnCount(); ++c)
                    nonNulli += db::isNull(q.value(c)) ? 0 : 1;
        }
        tr.commit();
        const Tempo tempo = cronometro.Ferma();
        if (nonNulli < 0)
            std::puts("");
        return tempo;
    }

    std::unique_ptr<TTabXForm> tabx;
    std::unique_ptr<TDataModuleSpediz> dm;
    std::unique_ptr<QObject> radice;
    TFiltroSpedizDDTSpeed *filtro = nullptr;
};

// The measurements of one child process on the installation in `cartella`; prints its figures.
int figlio(const QString &compito, const QString &cartella)
{
    qputenv("SPEDIZ_CARTELLA_HOST", cartella.toLocal8Bit());
    const QString storico = QDir(cartella).filePath(QStringLiteral("storico"));
    QDir().mkpath(storico);
    Sessione sessione(storico);
    if (compito == QStringLiteral("--prima-esportazione") || compito == QStringLiteral("--prima-baseline")) {
        // Once, on a database whose documents were never exported.
        const Tempo t = compito == QStringLiteral("--prima-esportazione") ? sessione.esporta() : sessione.baseline();
        std::printf("%d %.6f\n", sessione.filtro->NumeroDDT, t.parete);
    } else if (compito == QStringLiteral("--tempi")) {
        Tempo esporta{1e30, 1e30}, baseline{1e30, 1e30};
        for (int k = 0, r = ripetizioni(sessione.filtro->NumeroDDT); k < r; ++k) {
            esporta.Migliore(sessione.esporta());
            baseline.Migliore(sessione.baseline());
        }
        std::printf("%d %.6f %.6f %.6f %.6f\n", sessione.filtro->NumeroDDT, esporta.parete, baseline.parete,
                    esporta.cpu, baseline.cpu);
    } else if (compito == QStringLiteral("--memoria-baseline")) {
        sessione.baseline();
        std::printf("%d %lld\n", sessione.filtro->NumeroDDT, banco::PiccoMemoriaKb());
    } else {
        sessione.esporta();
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
        // Leaves an installation to look at: esporta_bench --genera N FOLDER
        preparaInstallazione(argomenti[2], argomenti[1].toInt());
        return 0;
    }

    const QList<int> misure = banco::Misure(argomenti, {1000, 10000});

    for (int n : misure) {
        QTemporaryDir cartella;
        QElapsedTimer timer;
        timer.start();
        preparaInstallazione(cartella.path(), n);
        std::printf("esporta N=%d: database generated in %.1f s\n", n, double(timer.elapsed()) / 1000.0);
        std::fflush(stdout);

        // First with the database's forced writes, as companies keep them: the commits of the
        // stamps wait for the disk. The baseline's first stamps and the documents' first export
        // each start from the same copy of the generated database.
        const QString archivio = QDir(cartella.path()).filePath(QStringLiteral("dati/archivio.fdb"));
        const QString copia = archivio + QStringLiteral(".generato");
        const auto ripristina = [&] {
            if (!QFile::remove(archivio) || !QFile::copy(copia, archivio)) {
                std::fprintf(stderr, "esporta_bench: cannot restore %s\n", qPrintable(archivio));
                std::exit(1);
            }
        };
        if (!QFile::copy(archivio, copia)) {
            std::fprintf(stderr, "esporta_bench: cannot copy %s\n", qPrintable(archivio));
            return 1;
        }
        // Twice each, in the order baseline, export, export, baseline; the best of each kept.
        double primaBase = 1e30, primaEsporta = 1e30;
        for (const bool esportazione : {false, true, true, false}) {
            const QStringList t = banco::EseguiFiglio(
                {esportazione ? QStringLiteral("--prima-esportazione") : QStringLiteral("--prima-baseline"),
                 cartella.path()});
            double &migliore = esportazione ? primaEsporta : primaBase;
            migliore = std::min(migliore, t.value(1).toDouble());
            ripristina();
        }
        QFile::remove(copia);

        // Then without, so that the ratio compares the work of the export with the work of the
        // baseline on any disk.
        banco::ScritturaForzata(archivio, false);
        const QStringList tempi = banco::EseguiFiglio({QStringLiteral("--tempi"), cartella.path()});
        const QStringList memoria = banco::EseguiFiglio({QStringLiteral("--memoria"), cartella.path()});
        const QStringList memoriaBaseline = banco::EseguiFiglio({QStringLiteral("--memoria-baseline"), cartella.path()});
        const auto rapporto = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        const double esporta = tempi.value(1).toDouble();
        const double baseline = tempi.value(2).toDouble();
        const double esportaCpu = tempi.value(3).toDouble();
        const double baselineCpu = tempi.value(4).toDouble();
        const qint64 picco = memoria.value(1).toLongLong();
        std::printf("esporta N=%d: export %.3f s, baseline %.3f s, ratio %.2f (%s documents in the session)\n", n,
                    esporta, baseline, rapporto(esporta, baseline), qPrintable(tempi.value(0)));
        std::printf("esporta N=%d: CPU time: export %.3f s, baseline %.3f s, ratio %.2f\n", n, esportaCpu, baselineCpu,
                    rapporto(esportaCpu, baselineCpu));
        std::printf("esporta N=%d: with forced writes, first export %.3f s, baseline %.3f s, ratio %.2f\n", n,
                    primaEsporta, primaBase, rapporto(primaEsporta, primaBase));
        std::printf("esporta N=%d: peak memory of one export %.1f MiB (of one baseline %.1f MiB)\n", n,
                    double(picco) / 1024.0, memoriaBaseline.value(1).toDouble() / 1024.0);
        std::fflush(stdout);
        banco::Riga(QString(), n, rapporto(esportaCpu, baselineCpu), picco, 1000.0 * esportaCpu / n);
        banco::Riga(QStringLiteral("scrittura forzata"), n, rapporto(primaEsporta, primaBase), picco,
                    1000.0 * primaEsporta / n);
    }
    return 0;
}
