// Export of a SpeedLogistik send against its baseline, measured in the same run.
//
//   esporta_bench [N ...]        default: 1000 10000 (100000 is measured when asked)
//
// For each N a company database of N transport documents (5 lines each, shipping data, customers,
// articles with classifications and sizes, customer orders) is generated once into a temporary
// folder. The baseline is the database work the export needs and nothing else: the export's own
// stamps of the session's documents (TInviaSpedizSpeed::Timbra, committed as the export commits
// them), then the same five queries in the same transaction (and the row of each code of the
// testate file and of each article of the ana. mag. file once), every value fetched through the access layer, formatting and writing
// nothing, and the set's stamp reserved (committed) as the export reserves it. Then, each in a process of its own so that the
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
//   - the engine's floor: Esporta and the floor (Sessione::pavimento: the same stamps, then the
//     rows of the five files by plain key reads, no join or sort, each customer and article once)
//     alternately, the best processor time of each kept;
// The table rows (banco::Riga) give the CPU-time ratio and the export's CPU milliseconds per
// document, the same against the engine's floor, and a row "scrittura forzata" with the wall-clock ratio and milliseconds per document
// of the first export with forced writes. The program prints figures only; it asserts nothing.
#include "db/database.h"
#include "db/textcodec.h"
#include "session/avanzamento.h"
#include "session/datamodulespediz.h"
#include "session/inviiincorso.h"
#include "session/tabxform.h"
#include "speed/filtrospedizspeed.h"
#include "speed/inviaspedizspeed.h"
#include "scambioddt/setspediz.h"
#include "support/testdb.h"
#include "supporto/banco.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCryptographicHash>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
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
        db::Statement articolo(tr, SqlArticoloFileSet());
        QSet<qint64> articoli;
        std::array<db::Statement, 5> codici;
        std::array<QSet<QByteArray>, 5> codiciLetti;
        for (size_t k = 0; k < codici.size(); ++k)
            codici[k] = db::Statement(tr, QString::fromLatin1(CodiciTestate()[k].sql));
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            db::Statement q(tr, SqlFileSet(ruolo));
            q.bind("SESSIONE", filtro->TimbroSessione());
            q.open();
            while (q.next()) {
                for (int c = 0; c < q.columnCount(); ++c)
                    nonNulli += db::isNull(q.value(c)) ? 0 : 1;
                // The row of each code the testate file names, once.
                for (size_t k = 0; ruolo == TRuoloFileSet::Testate && k < codici.size(); ++k) {
                    const int colonna = q.columnIndex(QString::fromLatin1(CodiciTestate()[k].colonnaDdt));
                    if (q.isNull(colonna) || codiciLetti[k].contains(q.bytes(colonna)))
                        continue;
                    codiciLetti[k].insert(q.bytes(colonna));
                    codici[k].bind("VALORE", q.value(colonna));
                    codici[k].open();
                    while (codici[k].next())
                        nonNulli += 2;
                    codici[k].close();
                }
                // The row of each article of the ana. mag. file, once.
                if (ruolo == TRuoloFileSet::AnaMag && !articoli.contains(*q.integer(0))) {
                    articoli.insert(*q.integer(0));
                    articolo.bind("ID", q.value(0));
                    articolo.open();
                    while (articolo.next())
                        for (int c = 0; c < articolo.columnCount(); ++c)
                            nonNulli += db::isNull(articolo.value(c)) ? 0 : 1;
                    articolo.close();
                }
            }
        }
        articolo = db::Statement();
        codici = {};
        tr.commit();
        // The set's stamp, reserved and committed as the export reserves it.
        inviiincorso::RiservaTimbro(tabx->IBDatabase1, ValoriStatusSpeed, QUuid::createUuid().toString(QUuid::Id128));
        const Tempo tempo = cronometro.Ferma();
        if (nonNulli < 0)
            std::puts("");
        return tempo;
    }

    // The engine's floor: the same stamps and stamp reservation, then the rows of the five files
    // by the cheapest reads found: the session's documents by its index, each document, its lines
    // and its shipping data by their keys, each customer and each article named once by its key,
    // the code, classification and size tables read whole once; no join, no sort in the engine.
    // Every value is fetched through the access layer; nothing is formatted or written.
    Tempo pavimento()
    {
        const QString depositante = tabx->ValoreTabX(QStringLiteral("SPEDIZ_NOME_DEPOSITANTE"));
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
        db::Transaction tr(tabx->IBDatabase1);
        std::vector<std::int64_t> documenti =
            TInviaSpedizSpeed::Timbra(tr, filtro->TimbroSessione(), QDateTime::currentDateTime(), depositante);
        tr.commitRetaining();
        std::sort(documenti.begin(), documenti.end());
        documenti.erase(std::unique(documenti.begin(), documenti.end()), documenti.end());
        for (const char *tabella : {"PAGAMENT", "AGENTI", "CAUTRAS", "ASPETTO", "PORTO", "CLASSIFICAZIONE1",
                                    "CLASSIFICAZIONE2", "CLASSIFICAZIONE3", "CLASSIFICAZIONE4", "TAGLIEOPERATIVE"}) {
            db::Statement q(tr, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(tabella)));
            leggi(q, nulla);
        }
        db::Statement ddt(tr, QStringLiteral("SELECT * FROM DDT WHERE ID=?"));
        db::Statement righe(tr, QStringLiteral("SELECT * FROM RIGHEDDT WHERE CODICEDOCUMENTO=?"));
        db::Statement spediz(tr, QStringLiteral("SELECT * FROM DATI_SPEDIZ WHERE ID_DOC=?"));
        db::Statement cliente(tr, QStringLiteral("SELECT * FROM CLIENTI WHERE CODICE=?"));
        db::Statement articolo(tr, QStringLiteral("SELECT * FROM ANAMAG WHERE CODICE=? AND ESTENSIONE=?"));
        QSet<QByteArray> clienti, articoli;
        std::vector<QByteArray> codiciClienti;
        std::vector<std::pair<QByteArray, QByteArray>> codiciArticoli;
        const int colCliente = ddt.columnIndex(QStringLiteral("CODICECLIENTE"));
        const int colIntestatario = ddt.columnIndex(QStringLiteral("CODICEINTESTATARIOFATT"));
        const int colArticolo = righe.columnIndex(QStringLiteral("CODICEARTICOLO"));
        const int colEstensione = righe.columnIndex(QStringLiteral("ESTENSIONECODICE"));
        for (const std::int64_t id : documenti) {
            ddt.bind(0, id);
            leggi(ddt, [&](db::Statement &q) {
                for (const int c : {colCliente, colIntestatario})
                    if (!q.isNull(c) && !clienti.contains(q.bytes(c))) {
                        clienti.insert(q.bytes(c));
                        codiciClienti.push_back(q.bytes(c));
                    }
            });
        }
        for (const std::int64_t id : documenti) {
            righe.bind(0, id);
            leggi(righe, [&](db::Statement &q) {
                const QByteArray chiave = q.bytes(colArticolo) + '\0' + q.bytes(colEstensione);
                if (!articoli.contains(chiave)) {
                    articoli.insert(chiave);
                    codiciArticoli.emplace_back(q.bytes(colArticolo), q.bytes(colEstensione));
                }
            });
        }
        for (const std::int64_t id : documenti) {
            spediz.bind(0, id);
            leggi(spediz, nulla);
        }
        for (const QByteArray &codice : codiciClienti) {
            cliente.bind(0, codice);
            leggi(cliente, nulla);
        }
        for (const auto &[codice, estensione] : codiciArticoli) {
            articolo.bind(0, codice);
            articolo.bind(1, estensione);
            leggi(articolo, nulla);
        }
        ddt = {};
        righe = {};
        spediz = {};
        cliente = {};
        articolo = {};
        tr.commit();
        inviiincorso::RiservaTimbro(tabx->IBDatabase1, ValoriStatusSpeed, QUuid::createUuid().toString(QUuid::Id128));
        const Tempo tempo = cronometro.Ferma();
        if (nonNulli < 0)
            std::puts("");
        return tempo;
    }

    // Each of the five queries alone, opened and read to its end (for the analysis of where the
    // export's time goes): processor seconds of each.
    std::array<double, 5> perFile()
    {
        std::array<double, 5> tempi{};
        db::Transaction tr(tabx->IBDatabase1);
        qint64 nonNulli = 0;
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            const Cronometro cronometro;
            db::Statement q(tr, SqlFileSet(ruolo));
            q.bind("SESSIONE", filtro->TimbroSessione());
            q.open();
            while (q.next())
                for (int c = 0; c < q.columnCount(); ++c)
                    nonNulli += db::isNull(q.value(c)) ? 0 : 1;
            tempi[size_t(ruolo)] = cronometro.Ferma().cpu;
        }
        tr.commit();
        if (nonNulli < 0)
            std::puts("");
        return tempi;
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
    } else if (compito == QStringLiteral("--pavimento")) {
        Tempo esporta{1e30, 1e30}, pavimento{1e30, 1e30};
        for (int k = 0, r = ripetizioni(sessione.filtro->NumeroDDT); k < r; ++k) {
            esporta.Migliore(sessione.esporta());
            pavimento.Migliore(sessione.pavimento());
        }
        std::printf("%d %.6f %.6f %.6f %.6f\n", sessione.filtro->NumeroDDT, esporta.parete, pavimento.parete,
                    esporta.cpu, pavimento.cpu);
    } else if (compito.startsWith(QStringLiteral("--sql="))) {
        // A trial statement from a file: its best processor time of three, and a digest of its
        // rows in order (the values' texts), to compare with the present statement's.
        QFile f(compito.mid(6));
        f.open(QIODevice::ReadOnly);
        const QString sql = QString::fromUtf8(f.readAll());
        double migliore = 1e30;
        QByteArray impronta;
        for (int k = 0; k < 3; ++k) {
            db::Transaction tr(sessione.tabx->IBDatabase1);
            const Cronometro cronometro;
            db::Statement q(tr, sql);
            q.bind("SESSIONE", sessione.filtro->TimbroSessione());
            q.open();
            QCryptographicHash h(QCryptographicHash::Sha1);
            qint64 righe = 0;
            while (q.next()) {
                ++righe;
                for (int c = 0, n = qEnvironmentVariableIntValue("ESPORTA_BENCH_COLONNE"); c < (n ? n : q.columnCount()); ++c) {
                    h.addData(q.isNull(c) ? QByteArray("\1") : q.bytes(c));
                    h.addData(QByteArray("\0", 1));
                }
            }
            migliore = std::min(migliore, cronometro.Ferma().cpu);
            impronta = h.result().toHex().left(12) + ' ' + QByteArray::number(righe);
            tr.commit();
        }
        std::printf("%.4f %s\n", migliore, impronta.constData());
    } else if (compito.startsWith(QStringLiteral("--file="))) {
        // One export with the clock at a fixed moment, its five files copied into the folder
        // given, named by their role: to compare the bytes of two builds.
        auto *invio = new TInviaSpedizSpeed(sessione.radice.get(), sessione.dm.get());
        invio->Orologio = [] { return QDateTime(QDate(2027, 1, 5), QTime(10, 0, 0)); };
        TAvanzamentoNullo avanzamento;
        invio->Esporta(*sessione.filtro, avanzamento);
        const QString destinazione = compito.mid(7);
        const char *nomi[] = {"testate", "righe", "datispediz", "clienti", "anamag"};
        for (size_t k = 0; k < 5; ++k) {
            const QString copia = QDir(destinazione).filePath(QString::fromLatin1(nomi[k]) + QStringLiteral(".csv"));
            QFile::remove(copia);
            QFile::copy(invio->SetFile().Files()[k], copia);
            QFile::remove(invio->SetFile().Files()[k]);
        }
        delete invio;
    } else if (compito == QStringLiteral("--per-file")) {
        std::array<double, 5> migliori;
        migliori.fill(1e30);
        for (int k = 0; k < 3; ++k) {
            const std::array<double, 5> t = sessione.perFile();
            for (size_t f = 0; f < 5; ++f)
                migliori[f] = std::min(migliori[f], t[f]);
        }
        for (double t : migliori)
            std::printf("%.4f ", t);
        std::printf("\n");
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
        const QStringList pavimento = banco::EseguiFiglio({QStringLiteral("--pavimento"), cartella.path()});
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
        std::printf("esporta N=%d: CPU time against the engine's floor: export %.3f s, floor %.3f s, ratio %.2f\n", n,
                    pavimento.value(3).toDouble(), pavimento.value(4).toDouble(),
                    rapporto(pavimento.value(3).toDouble(), pavimento.value(4).toDouble()));
        std::fflush(stdout);
        banco::Riga(QString(), banco::TPavimento::Lavoro, n, rapporto(esportaCpu, baselineCpu), picco, 1000.0 * esportaCpu / n);
        banco::Riga(QString(), banco::TPavimento::Motore, n,
                    rapporto(pavimento.value(3).toDouble(), pavimento.value(4).toDouble()), picco,
                    1000.0 * pavimento.value(3).toDouble() / n);
        banco::Riga(QStringLiteral("scrittura forzata"), banco::TPavimento::Lavoro, n, rapporto(primaEsporta, primaBase), picco,
                    1000.0 * primaEsporta / n);
    }
    return 0;
}
