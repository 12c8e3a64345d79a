// Goods receipt (AcquisisciFile) against its baseline, measured in the same run.
//
//   carico_bench [N ...]        default: 1000 10000 (100000 as well when given)
//
// For each N a company database is generated once into a temporary folder: classifications of
// the "Standard3" serial composition, N/5 distinct articles (five sizes per article code), of
// which a quarter do not exist yet and are created by the load, and a receipt file of N pieces
// spread evenly over the articles. Then, each in a process of its own on a fresh copy of that
// database (so that every load finds the same articles missing) and with the database's forced
// writes off (the figures compare work, not the disk's flush latency):
//   - timing: the load (header, recognition of every serial, article creation, lines, total,
//     commit) and the baseline alternately, a few times, keeping the best of each, in wall time
//     and in processor time (the steadier of the two on a busy machine); the baseline does the
//     database work the load must do with prepared statements and nothing else: the header, each
//     article code read once, the new articles with their classifications read and their random
//     codes committed one by one, the same N RIGHEDDTCAR rows, the total and the journal's record,
//     in one transaction;
//   - memory: the peak resident memory (VmHWM) of one load and of one baseline.
// A last line gives one load with forced writes on, as companies run. For each N one row of the
// table of every benchmark (banco::Riga): the ratio and the time per piece in processor time, the
// peak memory of one load. The program prints figures only; it asserts nothing.
#include "db/database.h"
#include "db/textcodec.h"
#include "session/avanzamento.h"
#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/tabxform.h"
#include "session/registro.h"
#include "speed/servizidocumenti.h"
#include "speed/speedcaricomerce.h"
#include "supporto/banco.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kRipetizioni = 5;
constexpr int kTaglie = 5;

// The article code of code number k: level 1 (2) + level 2 (2) + level 3 (4) + level 4 (4).
QString codiceArticolo(int k)
{
    return QStringLiteral("A%1S%2M%3C%4")
        .arg(k % 4)
        .arg((k / 4) % 10)
        .arg(k % 100, 3, 10, QChar(u'0'))
        .arg(k / 100, 3, 10, QChar(u'0'));
}

QString taglia(int s)
{
    return QStringLiteral("%1").arg(40 + 2 * s, 3, 10, QChar(u'0'));
}

int codici(int pezzi)
{
    return std::max(1, pezzi / (5 * kTaglie));
}

// Code numbers divisible by 4 are not in ANAMAG: a quarter of the articles are new.
bool nuovo(int k)
{
    return k % 4 == 0;
}

// Piece i of the receipt: its code number, size and serial.
struct Pezzo {
    int codice;
    int taglia;
    QString seriale;
};
Pezzo pezzo(int i, int pezzi)
{
    const int articolo = i % (codici(pezzi) * kTaglie);
    const Pezzo p{articolo / kTaglie, articolo % kTaglie, {}};
    return {p.codice, p.taglia,
            codiceArticolo(p.codice) + u'-' + taglia(p.taglia) + u'-' + QStringLiteral("%1").arg(i, 7, 10, QChar(u'0'))};
}

double prezzo(int k)
{
    return k % 7 == 0 ? 0.0 : 10.0 + k % 50;  // some articles carry no price
}

// ------------------------------------------------------------------ generation

void esegui(db::Transaction &t, const QString &sql, const std::vector<db::Value> &valori)
{
    db::Statement s(t, sql);
    for (size_t i = 0; i < valori.size(); ++i)
        s.bind(int(i), valori[i]);
    s.execute();
}

void genera(const QString &archivio, const QString &ricevuta, int pezzi)
{
    db::Database database;
    database.open(archivio);
    db::Transaction t(database);
    for (int c = 0; c < 4; ++c)
        esegui(t, QStringLiteral("INSERT INTO CLASSIFICAZIONE1 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (?, ?, ?)"),
               {std::int64_t(c + 1), db::encode(QStringLiteral("A%1").arg(c)), db::encode(QStringLiteral("Linea %1").arg(c))});
    for (int c = 0; c < 10; ++c)
        esegui(t, QStringLiteral("INSERT INTO CLASSIFICAZIONE2 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (?, ?, ?)"),
               {std::int64_t(c + 1), db::encode(QStringLiteral("S%1").arg(c)),
                db::encode(QStringLiteral("ST%1 stagione").arg(c))});
    for (int c = 0; c < 100; ++c) {
        esegui(t, QStringLiteral("INSERT INTO CLASSIFICAZIONE3 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (?, ?, ?)"),
               {std::int64_t(c + 1), db::encode(QStringLiteral("M%1").arg(c, 3, 10, QChar(u'0'))),
                db::encode(QStringLiteral("Modello %1").arg(c))});
        esegui(t, QStringLiteral("INSERT INTO CLASSIFICAZIONE4 (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES (?, ?, ?)"),
               {std::int64_t(c + 1), db::encode(QStringLiteral("C%1").arg(c, 3, 10, QChar(u'0'))),
                db::encode(QStringLiteral("Colore %1").arg(c))});
    }
    db::Statement articolo(t, QStringLiteral("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE3, DESCRIZIONE1, UDM, "
                                             "CODIVA, PREZZOACQUISTONETTO, STATUS) VALUES (GEN_ID(IDANAMAGCOUNTER, 1), "
                                             "?, ?, ?, ?, 'PZ', 22, ?, 0)"));
    for (int k = 0; k < codici(pezzi); ++k) {
        if (nuovo(k))
            continue;
        for (int s = 0; s < kTaglie; ++s) {
            articolo.bind(0, db::encode(codiceArticolo(k)));
            articolo.bind(1, db::encode(taglia(s)));
            articolo.bind(2, db::encode(QStringLiteral("Z%1").arg(k, 4, 10, QChar(u'0'))));
            articolo.bind(3, db::encode(QStringLiteral("Capo dell'articolo %1").arg(k)));
            articolo.bind(4, prezzo(k) == 0 ? db::Value{} : db::Value(prezzo(k)));
            articolo.execute();
        }
    }
    const char *parametri[][2] = {{"SPEDIZ_DDTCAR_LINEA", "CAR"}, {"SPEDIZ_DDTCAR_TIPODOC", "CARL"},
                                  {"CompSeriali", "Standard3"}, {"ModelloPersonalizzazioni", "VEMA2012"}};
    for (auto &p : parametri)
        esegui(t, QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?, ?)"),
               {QByteArray(p[0]), QByteArray(p[1])});
    esegui(t, QStringLiteral("INSERT INTO LINEE (NOME, TIPO) VALUES ('CAR', 'DCAR')"), {});
    esegui(t, QStringLiteral("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('CARL', 'CAR', 'F')"), {});
    esegui(t, QStringLiteral("INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F01', 'Lanificio')"), {});
    t.commit();

    QFile file(ricevuta);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    file.write("TIPO;DATA;NUMERO;RIGA;FORNITORE;A;B;C;D;E;F;G;H;I;SERIALE\r\n");
    for (int i = 0; i < pezzi; ++i)
        file.write("CAR;15/12/2026;SL-1;" + QByteArray::number(i + 1) + ";LANIFICIO;;;;;;;;;;"
                   + pezzo(i, pezzi).seriale.toLatin1() + "\r\n");
}

// ------------------------------------------------------------------ measuring

using banco::Cronometro;
using banco::Tempo;

// The session of the generated company, as the desk opens it.
struct Sessione {
    Sessione()
    {
        tabx = std::make_unique<TTabXForm>();
        tabx->SetUserPerNum(1);
        dm = std::make_unique<TDataModuleSpediz>(nullptr, tabx.get());
        tabx->RileggiParametri();
    }

    // One load of the receipt file; the lines it wrote.
    Tempo carica(const QString &ricevuta, int pezzi, QString &esito)
    {
        TSpeedCaricoMerce carico(nullptr, nullptr, dm.get());
        TInterazioneConsole console;
        carico.Utente = &console;
        carico.FileLocale = ricevuta;
        carico.DataDocumento = QDate(2026, 12, 15);
        carico.NumeroDocumento = QStringLiteral("SL-1");
        carico.TotaleRighe = pezzi;
        carico.CodiceFornitore = QStringLiteral("F01");
        TAvanzamentoNullo avanzamento;
        const Cronometro cronometro;
        carico.AcquisisciFile(avanzamento);
        const Tempo tempo = cronometro.Ferma();
        db::Transaction t(tabx->IBDatabase1);
        db::Statement s(t, QStringLiteral("SELECT (SELECT COUNT(*) FROM RIGHEDDTCAR), "
                                          "(SELECT COUNT(*) FROM ANAMAG WHERE DATACREAZIONE=CURRENT_DATE) FROM RDB$DATABASE"));
        if (s.next())
            esito = s.text(0) + QLatin1Char('/') + s.text(1);
        return tempo;
    }

    // The database work the load must do, by hand, with prepared statements: the document's ID
    // and header; the articles of each code read once; for each new code its classifications
    // (each value once), its CODICE3 looked up and a random code registered and committed on a
    // transaction of its own, as the load commits each code it hands out; the new articles; the
    // lines; the total; the journal's record; the commit.
    Tempo baseline(int pezzi)
    {
        struct Riga {
            QByteArray codice, estensione, descrizione, seriale;
            double prezzo;  // 0: none
            int numero;     // the code number
        };
        std::vector<Riga> righe;
        righe.reserve(size_t(pezzi));
        for (int i = 0; i < pezzi; ++i) {
            const Pezzo p = pezzo(i, pezzi);
            righe.push_back({db::encode(codiceArticolo(p.codice)), db::encode(taglia(p.taglia)),
                             db::encode(QStringLiteral("Capo dell\u00b4articolo %1").arg(p.codice)), db::encode(p.seriale),
                             nuovo(p.codice) ? 0.0 : prezzo(p.codice), p.codice});
        }
        TTabXForm &sessione = *tabx;
        const Cronometro cronometro;
        db::Database &database = sessione.IBDatabase1;
        db::Transaction t(database);
        db::Transaction codici(database);
        std::int64_t id = 0;
        {
            db::Statement g(t, QStringLiteral("SELECT GEN_ID(IDDDTCARCOUNTER,1) FROM RDB$DATABASE"));
            if (g.next())
                id = g.integer(0).value_or(0);
        }
        const QByteArray serdoc = "CAR" + QByteArray::number(id).rightJustified(5, '0');
        db::Statement testata(t, QStringLiteral("INSERT INTO DDTCAR (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, "
                                                "FATTURATO, STAMPATO, SCARICATO, TIPODOCUMENTO, GENERARENOTEESENZIONE, "
                                                "OPERATORE, SERDOC, DATAARRIVOMERCE) VALUES (?, 'CAR', ?, 'SL-1', 'F01', 0, "
                                                "0, 0, 'CARL', 0, 1, ?, ?)"));
        testata.bind(0, id);
        testata.bind(1, QDate(2026, 12, 15));
        testata.bind(2, serdoc);
        testata.bind(3, QDate(2026, 12, 15));
        testata.execute();

        db::Statement articoli(t, QStringLiteral("SELECT CODICE, ESTENSIONE, DESCRIZIONE1, UDM, CODIVA, "
                                                 "PREZZOACQUISTONETTO, STATUS FROM ANAMAG WHERE CODICE=?"));
        std::array<db::Statement, 4> classi;
        for (int l = 0; l < 4; ++l)
            classi[size_t(l)] = db::Statement(t, QStringLiteral("SELECT CODICE, DESCRIZIONE, DESCRIZIONE1, DESCRIZIONE2 "
                                                                "FROM CLASSIFICAZIONE%1 WHERE DESCRIZIONE=?").arg(l + 1));
        db::Statement codice2(t, QStringLiteral("SELECT DESCRIZIONE1 FROM CLASSIFICAZIONE2 WHERE DESCRIZIONE=?"));
        db::Statement codice3(t, QStringLiteral("SELECT FIRST 1 CODICE3 FROM ANAMAG WHERE CODICE=? AND COALESCE(CODICE3,'')<>''"));
        db::Statement cercaRandom(codici, QStringLiteral("SELECT ID FROM RANDOMCODE WHERE CODICE=?"));
        db::Statement registraRandom(codici, QStringLiteral("INSERT INTO RANDOMCODE(ID,CODICE)VALUES(GEN_ID(IDRANDOMCODE,1),?)"));
        db::Statement articolo(t, QStringLiteral("INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, CODICE3, DESCRIZIONE1, "
                                                 "CLASSIFICAZIONE1, CLASSIFICAZIONE2, CLASSIFICAZIONE3, CLASSIFICAZIONE4, "
                                                 "DATACREAZIONE, DATAULTIMAMODIFICA) VALUES (GEN_ID(IDANAMAGCOUNTER,1), ?, ?, "
                                                 "?, ?, ?, ?, ?, ?, ?, CURRENT_DATE, CURRENT_DATE)"));
        db::Statement riga(t, QStringLiteral("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, "
                                             "ESTENSIONECODICE, DESCRIZIONE, UDM, QUANTITAINCIFRE, PREZZOUNITARIO, IMPORTO, "
                                             "CODIVA, SERIALE) VALUES (?, ?, ?, ?, ?, 'PZ', 1, ?, ?, 22, ?)"));
        const auto leggi = [](db::Statement &s, const QByteArray &chiave) {
            s.bind(0, chiave);
            s.open();
            qint64 valori = 0;
            while (s.next())
                for (int c = 0; c < s.columnCount(); ++c)
                    valori += db::isNull(s.value(c)) ? 0 : 1;
            s.close();
            return valori;
        };
        QSet<QByteArray> codiciLetti, articoliCreati;
        QHash<QByteArray, QByteArray> codiciNuovi;  // article code: its CODICE3
        std::array<QSet<QByteArray>, 4> classiLette;
        QSet<QByteArray> codici2Letti;
        double totale = 0;
        for (int i = 0; i < pezzi; ++i) {
            const Riga &r = righe[size_t(i)];
            if (!codiciLetti.contains(r.codice)) {
                codiciLetti.insert(r.codice);
                leggi(articoli, r.codice);
            }
            if (nuovo(r.numero) && !articoliCreati.contains(r.codice + '/' + r.estensione)) {
                articoliCreati.insert(r.codice + '/' + r.estensione);
                // The four levels of the serial (positions 1-2, 3-4, 5-8, 9-12).
                const QByteArray livelli[4] = {r.seriale.mid(0, 2), r.seriale.mid(2, 2), r.seriale.mid(4, 4),
                                               r.seriale.mid(8, 4)};
                for (int l = 0; l < 4; ++l)
                    if (!classiLette[size_t(l)].contains(livelli[l])) {
                        classiLette[size_t(l)].insert(livelli[l]);
                        leggi(classi[size_t(l)], livelli[l]);
                    }
                if (!codici2Letti.contains(livelli[1])) {
                    codici2Letti.insert(livelli[1]);
                    leggi(codice2, livelli[1]);
                }
                if (!codiciNuovi.contains(r.codice)) {
                    leggi(codice3, r.codice);
                    const QByteArray casuale = TDataModuleMagF::CreaCodiceRandom(5).toLatin1();
                    codiciNuovi.insert(r.codice, casuale);
                    leggi(cercaRandom, casuale);
                    registraRandom.bind(0, casuale);
                    registraRandom.execute();
                    codici.commitRetaining();
                }
                articolo.bind(0, r.codice);
                articolo.bind(1, r.estensione);
                articolo.bind(2, "ST" + r.seriale.mid(2, 2) + r.seriale.mid(4, 8));
                articolo.bind(3, codiciNuovi.value(r.codice));
                articolo.bind(4, r.descrizione);
                for (int l = 0; l < 4; ++l)
                    articolo.bind(5 + l, livelli[l]);
                articolo.execute();
            }
            riga.bind(0, id);
            riga.bind(1, std::int64_t(i + 1));
            riga.bind(2, r.codice);
            riga.bind(3, r.estensione);
            riga.bind(4, r.descrizione);
            const db::Value valore = r.prezzo == 0 ? db::Value{} : db::Value(r.prezzo);
            riga.bind(5, valore);
            riga.bind(6, valore);
            riga.bind(7, r.seriale);
            riga.execute();
            totale += r.prezzo;
        }
        db::Statement(t, QStringLiteral("UPDATE DDTCAR SET TOTALEIMPONIBILE=? WHERE ID=?")).bind(0, totale).bind(1, id).execute();
        registro::TVoce voce;
        voce.tipo = registro::TTipo::CaricoMerce;
        voce.file << QStringLiteral("carico.csv");
        voce.riferimento = QStringLiteral("n. SL-1 del 15/12/2026, fornitore F01 -> ") + QString::fromLatin1(serdoc);
        voce.messaggio = TSpeedCaricoMerce::Completato(QString::fromLatin1(serdoc));
        registro::Scrivi(t, registro::Chi(sessione), voce);
        t.commitRetaining();
        codici.commit();
        const Tempo tempo = cronometro.Ferma();
        t.commit();
        return tempo;
    }

    std::unique_ptr<TTabXForm> tabx;
    std::unique_ptr<TDataModuleSpediz> dm;
};

QString archivio(const QString &cartella)
{
    return QDir(cartella).filePath(QStringLiteral("dati/archivio.fdb"));
}
QString modello(const QString &cartella)
{
    return QDir(cartella).filePath(QStringLiteral("dati/modello.fdb"));
}
QString ricevuta(const QString &cartella)
{
    return QDir(cartella).filePath(QStringLiteral("carico.csv"));
}

// One job on a fresh copy of the generated database.
int figlio(const QString &compito, const QString &cartella, int pezzi)
{
    QFile::remove(archivio(cartella));
    if (!QFile::copy(modello(cartella), archivio(cartella)))
        return 1;
    qputenv("SPEDIZ_CARTELLA_HOST", cartella.toLocal8Bit());
    Sessione sessione;
    QString esito = QStringLiteral("-");
    if (compito == QStringLiteral("--carico")) {
        const Tempo t = sessione.carica(ricevuta(cartella), pezzi, esito);
        std::printf("%.6f %.6f %s\n", t.parete, t.cpu, qPrintable(esito));
    } else if (compito == QStringLiteral("--baseline")) {
        const Tempo t = sessione.baseline(pezzi);
        std::printf("%.6f %.6f -\n", t.parete, t.cpu);
    } else if (compito == QStringLiteral("--memoria")) {
        sessione.carica(ricevuta(cartella), pezzi, esito);
        std::printf("%lld %s\n", banco::PiccoMemoriaKb(), qPrintable(esito));
    } else {
        sessione.baseline(pezzi);
        std::printf("%lld -\n", banco::PiccoMemoriaKb());
    }
    return 0;
}

// A host folder whose company database dati/archivio.fdb is copied from dati/modello.fdb for
// every job, so that every load finds the same articles missing.
void preparaInstallazione(const QString &cartella, int pezzi)
{
    const QString generato = banco::Installazione(cartella);
    genera(generato, ricevuta(cartella), pezzi);
    QFile::remove(modello(cartella));
    if (!QFile::copy(generato, modello(cartella)))
        std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments().mid(1);
    if (argomenti.size() == 3 && argomenti[0] == QStringLiteral("--genera")) {
        // Leaves an installation to look at: carico_bench --genera N FOLDER; then
        // carico_bench --carico FOLDER N runs one load on a fresh copy of its database.
        preparaInstallazione(argomenti[2], argomenti[1].toInt());
        banco::ScritturaForzata(modello(argomenti[2]), false);
        return 0;
    }
    if (argomenti.size() == 3 && argomenti[0].startsWith(QStringLiteral("--")))
        return figlio(argomenti[0], argomenti[1], argomenti[2].toInt());

    const QList<int> misure = banco::Misure(argomenti, {1000, 10000});

    for (int n : misure) {
        QTemporaryDir cartella;
        preparaInstallazione(cartella.path(), n);
        std::printf("carico N=%d: %d articles (%d new), receipt of %d pieces generated\n", n, codici(n) * kTaglie,
                    (codici(n) + 3) / 4 * kTaglie, n);
        std::fflush(stdout);

        const QStringList forzata = banco::EseguiFiglio({QStringLiteral("--carico"), cartella.path(), QString::number(n)});
        banco::ScritturaForzata(modello(cartella.path()), false);
        double carico = 1e30, baseline = 1e30, caricoCpu = 1e30, baselineCpu = 1e30;
        QString esito;
        for (int k = 0; k < kRipetizioni; ++k) {
            const QStringList c = banco::EseguiFiglio({QStringLiteral("--carico"), cartella.path(), QString::number(n)});
            carico = std::min(carico, c.value(0).toDouble());
            caricoCpu = std::min(caricoCpu, c.value(1).toDouble());
            esito = c.value(2);
            const QStringList b = banco::EseguiFiglio({QStringLiteral("--baseline"), cartella.path(), QString::number(n)});
            baseline = std::min(baseline, b.value(0).toDouble());
            baselineCpu = std::min(baselineCpu, b.value(1).toDouble());
        }
        const QStringList memoria = banco::EseguiFiglio({QStringLiteral("--memoria"), cartella.path(), QString::number(n)});
        const QStringList memoriaBaseline = banco::EseguiFiglio({QStringLiteral("--memoria-baseline"), cartella.path(), QString::number(n)});
        std::printf("carico N=%d: load %.3f s, baseline %.3f s, ratio %.2f (lines/new articles written: %s)\n", n,
                    carico, baseline, baseline > 0 ? carico / baseline : 0.0, qPrintable(esito));
        std::printf("carico N=%d: processor time: load %.3f s, baseline %.3f s, ratio %.2f\n", n, caricoCpu,
                    baselineCpu, baselineCpu > 0 ? caricoCpu / baselineCpu : 0.0);
        std::printf("carico N=%d: with forced writes, one load %.3f s\n", n, forzata.value(0).toDouble());
        std::printf("carico N=%d: peak memory of one load %.1f MiB (of one baseline %.1f MiB)\n", n,
                    memoria.value(0).toDouble() / 1024.0, memoriaBaseline.value(0).toDouble() / 1024.0);
        std::printf("carico N=%d: processor time per piece: load %.4f ms, baseline %.4f ms\n", n,
                    caricoCpu * 1000 / n, baselineCpu * 1000 / n);
        std::fflush(stdout);
        banco::Riga({}, banco::TPavimento::Lavoro, n, baselineCpu > 0 ? caricoCpu / baselineCpu : 0.0, memoria.value(0).toLongLong(),
                    caricoCpu * 1000 / n);
    }
    return 0;
}
