// Import of a DDT exchange file set against its baseline, measured in the same run.
//
//   importa_bench [N ...]        default: 1000 10000 (100000 as well when given)
//
// For each N the export benchmark's generator makes a company of N transport documents (5 lines
// each, shipping data, customers, articles with classifications and sizes) and the sender
// exports all of them: that set is imported. Then, each in a process of its own on a fresh empty
// company database (forced writes off, so that the figures compare work, not the disk's flush):
//   - timing: the whole import run (counting, the five check passes, the five writing phases,
//     the commit) and the baseline alternately, 3 to 10 times, keeping the best of each. The
//     baseline writes the same rows into the same tables (documents, lines, shipping data,
//     customers and articles row by row, each code, classification and size once, with its log
//     row; an article record the same as the last one of its ID skipped, as the import skips it;
//     the journal's record naming the documents) with prepared statements in one transaction, from
//     values parsed before the clock starts, after the look-ups of the import's checks (each
//     document by ID and key, its lines, the shipping data by ID and document, each article by ID
//     and by code once, each customer before it is written);
//   - memory: the peak resident memory (VmHWM) of a process that runs one import.
// With IMPORTA_BENCH_FASI set, each import prints the time of each of its steps on stderr.
// For each N one row of the table of every benchmark (banco::Riga): the ratio, the peak memory
// of one import and its time per document. The program prints figures only; it asserts nothing.
#include "db/database.h"
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "import/importazioneddt.h"
#include "session/avanzamento.h"
#include "session/datamodulespediz.h"
#include "session/interazionescriptata.h"
#include "session/registro.h"
#include "session/tabxform.h"
#include "speed/filtrospedizspeed.h"
#include "speed/inviaspedizspeed.h"
#include "scambioddt/lettoresetspediz.h"
#include "support/testdb.h"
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
#include <memory>

namespace {

// Best of this many runs of each; more for small sets, whose sub-second times a busy machine
// disturbs most.
int ripetizioni(int documenti)
{
    return std::clamp(10000 / std::max(documenti, 1), 3, 10);
}

void esci(const char *perche)
{
    std::fprintf(stderr, "importa_bench: %s\n", perche);
    std::exit(1);
}

// The session of an installation, as the import window opens it.
struct Sessione {
    explicit Sessione(const QString &cartella)
    {
        qputenv("SPEDIZ_CARTELLA_HOST", cartella.toLocal8Bit());
        tabx = std::make_unique<TTabXForm>();
        tabx->SetUserPerNum(1);
        dm = std::make_unique<TDataModuleSpediz>(nullptr, tabx.get());
        if (!dm->Connesso())
            esci("company database not opened");
        radice = std::make_unique<QObject>();
    }
    ~Sessione()
    {
        radice.reset();
        dm.reset();
        tabx.reset();
    }
    std::unique_ptr<TTabXForm> tabx;
    std::unique_ptr<TDataModuleSpediz> dm;
    std::unique_ptr<QObject> radice;
};

struct AvanzamentoTempi : TAvanzamento {
    QElapsedTimer t;
    QString ultimo;
    AvanzamentoTempi() { t.start(); }
    void SetMessaggio(const QString &m) override
    {
        if (qEnvironmentVariableIsSet("IMPORTA_BENCH_FASI"))
            std::fprintf(stderr, "  %-45s %.3f\n", qPrintable(ultimo), double(t.nsecsElapsed()) / 1e9);
        ultimo = m;
        t.restart();
    }
    void MostraAvanzamento(bool) override {}
    void SetAvanzamento(int) override {}
    void Mostra() override {}
    void Nascondi() override {}
};

double importa(const QString &cartella, const TSetSpediz &set)
{
    Sessione s(cartella);
    TInterazioneScriptata utente;
    utente.RispondiConferma(true);
    AvanzamentoTempi avanzamento;
    TImportazioneDDT importazione(s.radice.get(), s.dm.get(), utente, avanzamento);
    QElapsedTimer timer;
    timer.start();
    const auto esito = importazione.Esegui(set);
    const double secondi = double(timer.nsecsElapsed()) / 1e9;
    avanzamento.SetMessaggio(QString());
    if (esito != TImportazioneDDT::TEsito::Completata) {
        std::fprintf(stderr, "%s\n", qPrintable(utente.Testi().join(u'\n')));
        esci("the import did not complete");
    }
    return secondi;
}

// The rows of the set, parsed into values for their columns before the clock starts.
struct TRighe {
    QString sql;
    std::vector<std::vector<db::Value>> valori;
};

// The look-ups of the import's checks, with their keys: each run and read to its end.
struct TLetture {
    QString sql;
    std::vector<std::vector<db::Value>> chiavi;
};

double baseline(const QString &cartella, const TSetSpediz &set)
{
    Sessione s(cartella);
    db::Database &database = s.tabx->IBDatabase1;
    std::vector<TRighe> tabelle;
    std::vector<qint64> documenti;  // for the journal's record, as the import names them
    // What the import's checks look up in the company: each document by ID and by its key, the
    // lines of each document, each row of shipping data by ID and by document, each article by
    // ID and by code and extension (each once), each customer before it is written.
    TLetture perId{QStringLiteral("SELECT COUNT(*) AS TOT FROM DDT WHERE ID=?"), {}};
    TLetture perChiave{QStringLiteral("SELECT COUNT(*) AS TOT FROM DDT WHERE COALESCE(LINEA,'')=? AND DATADOCUMENTO=? "
                                      "AND COALESCE(NDOCUMENTO,'')=? AND COALESCE(CODICECLIENTE,'')=? "
                                      "AND COALESCE(CODICEFORNITORE,'')=?"), {}};
    TLetture righeDocumento{QStringLiteral("SELECT NRIGA FROM RIGHEDDT WHERE CODICEDOCUMENTO=?"), {}};
    TLetture spedizPerId{QStringLiteral("SELECT COUNT(*) AS TOT FROM DATI_SPEDIZ WHERE ID=?"), {}};
    TLetture spedizPerDocumento{QStringLiteral("SELECT COUNT(*) AS TOT FROM DATI_SPEDIZ WHERE ID_DOC=?"), {}};
    TLetture articoloPerId{QStringLiteral("SELECT CODICE, ESTENSIONE FROM ANAMAG WHERE ID=?"), {}};
    TLetture articoloPerCodice{QStringLiteral("SELECT ID FROM ANAMAG WHERE CODICE=? AND COALESCE(ESTENSIONE,'')=?"), {}};
    TLetture cliente{QStringLiteral("SELECT * FROM CLIENTI WHERE CODICE=?"), {}};
    {
        db::Transaction descrizione(database);
        const struct {
            TRuoloFileSet ruolo;
            const char *tabella;
            const char *istruzione;
            const char *prima;  // the name of the first appended column
        } file[] = {{TRuoloFileSet::Testate, "DDT", "INSERT", "TAB_INTEGR_PAGAMENT_COD"},
                    {TRuoloFileSet::Righe, "RIGHEDDT", "INSERT", ""},
                    {TRuoloFileSet::DatiSpediz, "DATI_SPEDIZ", "INSERT", ""},
                    {TRuoloFileSet::Clienti, "CLIENTI", "UPDATE OR INSERT", ""},
                    {TRuoloFileSet::AnaMag, "ANAMAG", "UPDATE OR INSERT", "CLASS1_CODICE"}};
        const QString codici = QStringLiteral("UPDATE OR INSERT INTO %1(CODICE,DESCRIZIONE) VALUES(?,?)");
        std::array<TRighe, 5> tabelleCodici;
        const char *nomiCodici[5] = {"PAGAMENT", "AGENTI", "CAUTRAS", "ASPETTO", "PORTO"};
        std::array<QSet<QByteArray>, 5> vistiCodici;
        std::array<TRighe, 4> classi;
        std::array<QSet<QByteArray>, 4> visteClassi;
        TRighe taglie{QStringLiteral("UPDATE OR INSERT INTO TAGLIEOPERATIVE(CODICE,NRIGA,DESCRIZIONE1,DESCRIZIONE2) "
                                     "VALUES(?,?,?,?)"), {}};
        QSet<QByteArray> visteTaglie;
        TRighe log{QStringLiteral("INSERT INTO LOG_AGG_TAB(ID,DATA,ORA,OPERATORE,NOME_TABELLA,CODICE,DESCRIZIONE,"
                                  "DESCRIZIONE_OLD,NOME_FILE_DATI) VALUES(GEN_ID(IDLOG_AGG_TABCOUNTER,1),CURRENT_DATE,"
                                  "?,?,?,?,?,?,?)"), {}};
        for (size_t k = 0; k < 5; ++k)
            tabelleCodici[k].sql = codici.arg(QLatin1String(nomiCodici[k]));
        for (int l = 0; l < 4; ++l)
            classi[size_t(l)].sql = QStringLiteral("UPDATE OR INSERT INTO CLASSIFICAZIONE%1(CODICE,DESCRIZIONE,DESCRIZIONE1) "
                                                   "VALUES(?,?,?) MATCHING(CODICE)").arg(l + 1);
        for (const auto &f : file) {
            db::Statement d(descrizione, QStringLiteral("SELECT FIRST 1 * FROM %1").arg(QLatin1String(f.tabella)));
            const std::vector<db::Column> colonne = d.columns();
            QStringList segnaposto;
            for (size_t c = 0; c < colonne.size(); ++c)
                segnaposto << QStringLiteral("?");
            TRighe righe{QStringLiteral("%1 INTO %2 VALUES(%3)")
                             .arg(QLatin1String(f.istruzione), QLatin1String(f.tabella), segnaposto.join(u',')), {}};
            TLettoreFileSpediz lettore;
            lettore.Apri(set.File(f.ruolo));
            const int prima = *f.prima ? lettore.ColonnePrima(f.prima) : 0;
            // An article record the same, byte for byte, as the last one of its ID would write the
            // same row again: the import skips it, and so does the baseline.
            QHash<QByteArray, QByteArray> articoliScritti;
            QSet<QByteArray> articoliLetti, codiciLetti;
            while (lettore.ProssimoRecord()) {
                if (f.ruolo == TRuoloFileSet::AnaMag) {
                    const QByteArray id = lettore.Campo(1);
                    if (const auto ultimo = articoliScritti.constFind(id);
                        ultimo != articoliScritti.cend() && *ultimo == lettore.Riga())
                        continue;
                    articoliScritti.insert(id, lettore.Riga());
                }
                if (f.ruolo == TRuoloFileSet::Testate)
                    documenti.push_back(lettore.Campo(1).toLongLong());
                const auto testo = [&](int campo) { return db::Value(valuetext::DecodificaValore(lettore.Campo(campo))); };
                const auto intero = [&](int campo) { return db::Value(std::int64_t(lettore.Campo(campo).toLongLong())); };
                switch (f.ruolo) {
                case TRuoloFileSet::Testate:
                    perId.chiavi.push_back({intero(1)});
                    perChiave.chiavi.push_back({testo(2), valuetext::ValorePerDatabase(lettore.Campo(3), colonne[2]),
                                                testo(4), testo(5), testo(6)});
                    break;
                case TRuoloFileSet::Righe:
                    if (righeDocumento.chiavi.empty() || righeDocumento.chiavi.back()[0] != intero(1))
                        righeDocumento.chiavi.push_back({intero(1)});
                    break;
                case TRuoloFileSet::DatiSpediz:
                    spedizPerId.chiavi.push_back({intero(1)});
                    spedizPerDocumento.chiavi.push_back({intero(3)});
                    break;
                case TRuoloFileSet::Clienti:
                    cliente.chiavi.push_back({testo(1)});
                    break;
                case TRuoloFileSet::AnaMag:
                    if (!articoliLetti.contains(lettore.Campo(1))) {
                        articoliLetti.insert(lettore.Campo(1));
                        articoloPerId.chiavi.push_back({intero(1)});
                    }
                    if (!codiciLetti.contains(lettore.Campo(2) + ';' + lettore.Campo(3))) {
                        codiciLetti.insert(lettore.Campo(2) + ';' + lettore.Campo(3));
                        articoloPerCodice.chiavi.push_back({testo(2), testo(3)});
                    }
                    break;
                }
                std::vector<db::Value> r;
                for (size_t c = 0; c < colonne.size(); ++c)
                    r.push_back(valuetext::ValorePerDatabase(lettore.Campo(int(c) + 1), colonne[c]));
                righe.valori.push_back(std::move(r));
                if (f.ruolo == TRuoloFileSet::Testate) {
                    for (size_t k = 0; k < 5; ++k) {
                        const QByteArray codice = lettore.Valore(prima + 1 + 2 * int(k));
                        const QByteArray descrizione = lettore.Valore(prima + 2 + 2 * int(k));
                        if (codice.isEmpty() || vistiCodici[k].contains(codice))
                            continue;
                        vistiCodici[k].insert(codice);
                        tabelleCodici[k].valori.push_back({codice, descrizione});
                        log.valori.push_back({QByteArray("12:00:00"), std::int64_t(1), QByteArray(nomiCodici[k]), codice,
                                              descrizione, db::Value{}, set.FileTestate.toLocal8Bit()});
                    }
                } else if (f.ruolo == TRuoloFileSet::AnaMag) {
                    for (int l = 0; l < 4; ++l) {
                        const QByteArray codice = lettore.Campo(prima + 1 + 2 * l);
                        if (codice.isEmpty() || visteClassi[size_t(l)].contains(codice))
                            continue;
                        visteClassi[size_t(l)].insert(codice);
                        classi[size_t(l)].valori.push_back(
                            {std::int64_t(codice.toLongLong()), lettore.Campo(10 + l), lettore.Campo(prima + 2 + 2 * l)});
                    }
                    const QByteArray chiave = lettore.Campo(prima + 9) + ';' + lettore.Campo(prima + 12);
                    if (!visteTaglie.contains(chiave)) {
                        visteTaglie.insert(chiave);
                        taglie.valori.push_back({lettore.Campo(prima + 9), std::int64_t(lettore.Campo(prima + 10).toLongLong()),
                                                 lettore.Campo(prima + 11), lettore.Campo(prima + 12)});
                    }
                }
            }
            tabelle.push_back(std::move(righe));
        }
        for (TRighe &r : tabelleCodici)
            tabelle.push_back(std::move(r));
        tabelle.push_back(std::move(log));
        for (TRighe &r : classi)
            tabelle.push_back(std::move(r));
        tabelle.push_back(std::move(taglie));
        descrizione.commit();
    }

    QElapsedTimer timer;
    timer.start();
    db::Transaction tr(database);
    qint64 letti = 0;
    for (const TLetture *l : {&perId, &perChiave, &righeDocumento, &spedizPerId, &spedizPerDocumento, &articoloPerId,
                              &articoloPerCodice, &cliente}) {
        db::Statement s(tr, l->sql);
        for (const std::vector<db::Value> &chiave : l->chiavi) {
            for (size_t c = 0; c < chiave.size(); ++c)
                s.bind(int(c), chiave[c]);
            s.open();
            while (s.next())
                letti += s.columnCount();
            s.close();
        }
    }
    if (letti < 0)
        std::puts("");
    for (const TRighe &t : tabelle) {
        db::Statement s(tr, t.sql);
        for (const std::vector<db::Value> &r : t.valori) {
            for (size_t c = 0; c < r.size(); ++c)
                s.bind(int(c), r[c]);
            s.execute();
        }
    }
    // The journal's record, with the documents, in the same transaction.
    registro::TVoce voce;
    voce.tipo = registro::TTipo::Importazione;
    voce.timbro = TimbroDaNomeTestate(set.FileTestate);
    voce.messaggio = QStringLiteral("Elaborazione completata");
    for (const QString &f : set.Files())
        voce.file << f;
    voce.ddt = std::move(documenti);
    registro::Scrivi(tr, registro::Chi(*s.tabx), voce);
    tr.commit();
    return double(timer.nsecsElapsed()) / 1e9;
}

int figlio(const QString &compito, const QString &cartella, const QString &testate)
{
    const TSetSpediz set = TSetSpediz::DaFileTestate(testate);
    if (compito == QStringLiteral("--importa")) {
        std::printf("%.6f\n", importa(cartella, set));
    } else if (compito == QStringLiteral("--baseline")) {
        std::printf("%.6f\n", baseline(cartella, set));
    } else {
        importa(cartella, set);
        std::printf("%lld\n", banco::PiccoMemoriaKb());
    }
    return 0;
}

// The set of every document of a generated company, written by the sender.
QString esportaTutto(const QString &cartella)
{
    qputenv("SPEDIZ_CARTELLA_HOST", cartella.toLocal8Bit());
    const QString storico = QDir(cartella).filePath(QStringLiteral("storico"));
    QDir().mkpath(storico);
    auto tabx = std::make_unique<TTabXForm>();
    tabx->SetUserPerNum(1);
    auto dm = std::make_unique<TDataModuleSpediz>(nullptr, tabx.get());
    tabx->SettaValoreTabX(QStringLiteral("SPEDIZ_DIR_STO_FILE"), storico);
    auto radice = std::make_unique<QObject>();
    auto *filtro = new TFiltroSpedizDDTSpeed(radice.get(), dm.get());
    filtro->FiltroStatus = 1;
    filtro->Interroga();
    auto *invio = new TInviaSpedizSpeed(radice.get(), dm.get());
    TAvanzamentoNullo avanzamento;
    invio->Esporta(*filtro, avanzamento);
    filtro->AzzeraSessione();
    const QString testate = invio->SetFile().FileTestate;
    radice.reset();
    dm.reset();
    tabx.reset();
    return testate;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments().mid(1);
    if (argomenti.size() == 3 && argomenti[0].startsWith(QStringLiteral("--")))
        return figlio(argomenti[0], argomenti[1], argomenti[2]);
    if (argomenti.size() == 2 && argomenti[0] == QStringLiteral("--esporta")) {
        std::printf("%s\n", qPrintable(esportaTutto(argomenti[1])));
        return 0;
    }

    const QList<int> misure = banco::Misure(argomenti, {1000, 10000});

    const QString generatore = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("esporta_bench"));
    const QString io = QCoreApplication::applicationFilePath();
    for (int n : misure) {
        QTemporaryDir cartella;
        const QString origine = QDir(cartella.path()).filePath(QStringLiteral("origine"));
        QElapsedTimer timer;
        timer.start();
        banco::Esegui(generatore, {QStringLiteral("--genera"), QString::number(n), origine});
        const QString testate = banco::Esegui(io, {QStringLiteral("--esporta"), origine});
        std::printf("importa N=%d: set exported in %.1f s\n", n, double(timer.elapsed()) / 1000.0);
        std::fflush(stdout);

        double tempoImporta = 1e30, tempoBaseline = 1e30;
        for (int k = 0; k < ripetizioni(n); ++k) {
            for (const bool importazione : {true, false}) {
                const QString destinazione =
                    QDir(cartella.path()).filePath(QStringLiteral("destinazione%1%2").arg(k).arg(importazione));
                banco::ScritturaForzata(banco::Installazione(destinazione), false);
                const double t = banco::Esegui(io, {importazione ? QStringLiteral("--importa") : QStringLiteral("--baseline"),
                                             destinazione, testate})
                                     .toDouble();
                (importazione ? tempoImporta : tempoBaseline) = std::min(importazione ? tempoImporta : tempoBaseline, t);
                QDir(destinazione).removeRecursively();
            }
        }
        const QString destinazione = QDir(cartella.path()).filePath(QStringLiteral("memoria"));
        banco::ScritturaForzata(banco::Installazione(destinazione), false);
        const double memoria = banco::Esegui(io, {QStringLiteral("--memoria"), destinazione, testate}).toDouble();
        std::printf("importa N=%d: import %.3f s, baseline %.3f s, ratio %.2f\n", n, tempoImporta, tempoBaseline,
                    tempoBaseline > 0 ? tempoImporta / tempoBaseline : 0.0);
        std::printf("importa N=%d: peak memory of one import %.1f MiB\n", n, memoria / 1024.0);
        std::printf("importa N=%d: time per document: import %.4f ms, baseline %.4f ms\n", n, tempoImporta * 1000 / n,
                    tempoBaseline * 1000 / n);
        std::fflush(stdout);
        banco::Riga({}, banco::TPavimento::Lavoro, n, tempoBaseline > 0 ? tempoImporta / tempoBaseline : 0.0, qint64(memoria),
                    tempoImporta * 1000 / n);
    }
    return 0;
}
