#include "speed/inviaspedizspeed.h"
#include "session/cartelle.h"
#include "session/parametrimodulo.h"

#include "db/database.h"
#include "db/textcodec.h"
#include "db/valuetext.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/inviiincorso.h"
#include "session/sessioneddt.h"
#include "session/tabxform.h"
#include "speed/filtrospedizspeed.h"
#include "scambioddt/scrittoresetspediz.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

const QString kDirStoFile = parametri::SPEDIZ_DIR_STO_FILE;
const QString kNomeDepositante = parametri::SPEDIZ_NOME_DEPOSITANTE;

// The documents of the session, ascending, each once.
const QString kSqlDocumenti = QStringLiteral(
    "SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE ORDER BY IDDDT");

// The export stamps, for one block of the session's documents. The documents are bound as a
// list rather than selected by "IN (SELECT ... FROM SPEDIZDDT_SESSIONE ...)", which the database
// would run again for every row of DATI_SPEDIZ; and a block at a time, because the database
// keeps the text blob of every LIST until the end of the statement that made it.
constexpr int kDocumentiPerBlocco = 200;

QString sqlTimbratura()
{
    QString elenco;
    for (int i = 0; i < kDocumentiPerBlocco; ++i)
        elenco += i ? QStringLiteral(",?") : QStringLiteral("?");
    return QStringLiteral(
               "UPDATE DATI_SPEDIZ A SET\n"
               "  A.IDENTIFICATIVO_EXPORT=?,\n"
               "  A.DATA_EXPORT=?,\n"
               "  A.SOGGETTO_EXPORT=?,\n"
               "  A.RIF_ORD_DEST=(\n"
               "    SELECT SUBSTRING(LIST(DISTINCT C1.NUMEROORDINECLI) FROM 1 FOR 20)\n"
               "    FROM RIGHEDDT A1\n"
               "      LEFT JOIN MOVORD B1 ON A1.RIFMOVORD=B1.ID\n"
               "      LEFT JOIN ORDC C1 ON B1.RIFIDDOC=C1.ID\n"
               "    WHERE A1.CODICEDOCUMENTO=A.ID_DOC AND B1.ID IS NOT NULL\n"
               "    GROUP BY A1.CODICEDOCUMENTO)\n"
               "WHERE A.ID_DOC IN (")
        + elenco + u')';
}

std::vector<std::int64_t> documentiDellaSessione(db::Transaction &transazione, const QString &timbroSessione)
{
    db::Statement q(transazione, kSqlDocumenti);
    q.bind("SESSIONE", timbroSessione);
    std::vector<std::int64_t> documenti;
    while (q.next())
        if (const auto id = q.integer(0))
            documenti.push_back(*id);
    return documenti;
}

// Stamps the shipping data of the documents, in the given transaction.
void timbra(db::Transaction &transazione, const std::vector<std::int64_t> &documenti, const QDateTime &adesso,
            const QString &depositante)
{
    if (documenti.empty())
        return;
    db::Statement timbratura(transazione, sqlTimbratura());
    for (size_t inizio = 0; inizio < documenti.size(); inizio += kDocumentiPerBlocco) {
        timbratura.bind(0, db::encode(valuetext::TimbroExport(adesso)));
        timbratura.bind(1, db::encode(valuetext::FormattaData(adesso.date())));
        timbratura.bind(2, db::encode(depositante));
        // The last block repeats its last document to fill the list.
        for (int i = 0; i < kDocumentiPerBlocco; ++i)
            timbratura.bind(3 + i, documenti[std::min(inizio + size_t(i), documenti.size() - 1)]);
        timbratura.execute();
    }
}

int posizione(qint64 n, qint64 totale)
{
    if (totale <= 0)
        return 100;
    return int(std::clamp<long>(std::lround(100.0 * double(n) / double(totale)), 0L, 100L));
}

// Moves the bar only when its position changes: every move repaints the progress window.
class TBarra {
public:
    explicit TBarra(TAvanzamento &avanzamento) : m_avanzamento(avanzamento) {}
    void Imposta(int percento)
    {
        if (percento != m_ultima) {
            m_avanzamento.SetAvanzamento(percento);
            m_ultima = percento;
        }
    }

private:
    TAvanzamento &m_avanzamento;
    int m_ultima = -1;
};

} // namespace

TInviaSpedizSpeed::TInviaSpedizSpeed(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      Parametri(new TParametriSpediz(this, dataModule)),
      Orologio([] { return QDateTime::currentDateTime(); })
{
    TTabXForm *sessione = GetTabXForm();
    Parametri->SettaValore(kDirStoFile, sessione->ValoreTabX(kDirStoFile));
    Parametri->SettaValore(kNomeDepositante, sessione->ValoreTabX(kNomeDepositante));
}

std::vector<std::int64_t> TInviaSpedizSpeed::Timbra(db::Transaction &transazione, const QString &timbroSessione,
                                                    const QDateTime &adesso, const QString &depositante)
{
    std::vector<std::int64_t> documenti = documentiDellaSessione(transazione, timbroSessione);
    timbra(transazione, documenti, adesso, depositante);
    return documenti;
}

TSetSpediz TInviaSpedizSpeed::SetFile() const
{
    return {FileTestate, FileRighe, FileDatiSpediz, FileClienti, FileAnaMag};
}

QString TInviaSpedizSpeed::DirectoryStorico() const
{
    return Parametri->Valore(kDirStoFile);
}

void TInviaSpedizSpeed::VerificaConfigurazione() const
{
    VerificaDirectoryStoricoSuDisco(DirectoryStorico());
}

QString TInviaSpedizSpeed::cartellaDelMese(const QDate &oggi) const
{
    return QDir::cleanPath(QDir(DirectoryStorico()).filePath(oggi.toString(QStringLiteral("yyyy/MM"))));
}

void TInviaSpedizSpeed::Esporta(const TFiltroSpedizDDTSpeed &filtro, TAvanzamento &avanzamento)
{
    FileTestate.clear();
    FileRighe.clear();
    FileDatiSpediz.clear();
    FileClienti.clear();
    FileAnaMag.clear();

    const QString timbroSessione = filtro.TimbroSessione();
    db::Transaction transazione;
    std::vector<std::int64_t> documenti;

    // The stamps are committed at once: they stay even if the files cannot be written.
    try {
        transazione.start(GetTabXForm()->IBDatabase1);
        documenti = Timbra(transazione, timbroSessione, Orologio(), Parametri->Valore(kNomeDepositante));
        transazione.commitRetaining();
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Errore interno durante l'aggiornamento dei dati spedizione\n") + e.Messaggio());
    }

    try {
        // The five queries are prepared now (their headers are known) and opened one at a time,
        // so that only one result is being read at any moment.
        std::array<db::Statement, 5> query;
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            query[size_t(ruolo)] = db::Statement(transazione, SqlFileSet(ruolo));
            query[size_t(ruolo)].bind("SESSIONE", timbroSessione);
        }
        // The testate file's code tables: each code's two fields read and composed once.
        struct TCodice {
            db::Statement query;
            int colonna = -1;  // in the testate query
            QHash<QByteArray, QByteArray> composti;
        };
        std::array<TCodice, 5> codici;
        std::vector<db::Column> colonneTestate = query[size_t(TRuoloFileSet::Testate)].columns();
        for (size_t k = 0; k < codici.size(); ++k) {
            const TCodiceTestate &c = CodiciTestate()[k];
            codici[k].query = db::Statement(transazione, QString::fromLatin1(c.sql));
            codici[k].colonna = query[size_t(TRuoloFileSet::Testate)].columnIndex(QString::fromLatin1(c.colonnaDdt));
            std::vector<db::Column> due = codici[k].query.columns();
            due[0].alias = c.nomeCodice;
            due[1].alias = c.nomeDescrizione;
            colonneTestate.insert(colonneTestate.end(), due.begin(), due.end());
        }
        QByteArray riga;
        // The ana. mag. file names an article once per line: its row is read and composed once.
        db::Statement articolo(transazione, SqlArticoloFileSet());
        QHash<qint64, QByteArray> articoliComposti;

        const QString cartella = cartellaDelMese(Orologio().date());
        CreaCartella(cartella + u'/');

        const QDateTime istanteSet = Orologio();
        TScrittoreSetSpediz scrittore(cartella);
        for (TRuoloFileSet ruolo : RuoliFileSet)
            scrittore.ScriviIntestazione(ruolo, ruolo == TRuoloFileSet::AnaMag  ? articolo.columns()
                                                : ruolo == TRuoloFileSet::Testate ? colonneTestate
                                                                                  : query[size_t(ruolo)].columns());

        // Totals for the bar without counting every file twice: righe and dati spediz. follow
        // the session's documents in ID order, so a row's position is its document's rank among
        // them; the testate step gives the customers named, and the righe step the lines, of
        // which the ana. mag. rows are at most as many.
        QSet<QByteArray> clienti;
        qint64 righeScritte = 0;

        for (TRuoloFileSet ruolo : RuoliFileSet) {
            avanzamento.SetMessaggio(DidascaliaFileSet(ruolo));
            TBarra barra(avanzamento);
            db::Statement &q = query[size_t(ruolo)];
            int colonnaDocumento = -1;
            int colonnaCliente = -1;
            int colonnaIntestatario = -1;
            switch (ruolo) {
            case TRuoloFileSet::Testate:
                colonnaCliente = q.columnIndex(QStringLiteral("CODICECLIENTE"));
                colonnaIntestatario = q.columnIndex(QStringLiteral("CODICEINTESTATARIOFATT"));
                break;
            case TRuoloFileSet::Righe:
                colonnaDocumento = q.columnIndex(QStringLiteral("CODICEDOCUMENTO"));
                break;
            case TRuoloFileSet::DatiSpediz:
                colonnaDocumento = q.columnIndex(QStringLiteral("ID_DOC"));
                break;
            default:
                break;
            }

            size_t rango = 0;  // documents before the current row's document
            qint64 n = 0;
            q.open();
            while (q.next()) {
                ++n;
                int percento = 0;
                switch (ruolo) {
                case TRuoloFileSet::Testate: {
                    percento = posizione(n, filtro.NumeroDDT);
                    for (int c : {colonnaCliente, colonnaIntestatario})
                        if (c >= 0 && !q.isNull(c))
                            clienti.insert(q.bytes(c));
                    break;
                }
                case TRuoloFileSet::Righe:
                case TRuoloFileSet::DatiSpediz: {
                    const auto id = colonnaDocumento >= 0 ? q.integer(colonnaDocumento) : std::nullopt;
                    if (id)
                        while (rango < documenti.size() && documenti[rango] < *id)
                            ++rango;
                    const size_t fatti = rango < documenti.size() ? rango + 1 : documenti.size();
                    percento = id ? posizione(qint64(fatti), qint64(documenti.size())) : posizione(n, n);
                    if (ruolo == TRuoloFileSet::Righe)
                        ++righeScritte;
                    break;
                }
                case TRuoloFileSet::Clienti:
                    percento = posizione(n, clienti.size());
                    break;
                case TRuoloFileSet::AnaMag:
                    percento = posizione(n, righeScritte);
                    break;
                }
                barra.Imposta(percento);
                if (ruolo == TRuoloFileSet::Testate) {
                    riga = scrittore.Componi(q);
                    for (TCodice &c : codici) {
                        if (c.colonna < 0 || q.isNull(c.colonna)) {
                            riga += ";;";
                            continue;
                        }
                        const QByteArray valore = q.bytes(c.colonna);
                        auto composto = c.composti.constFind(valore);
                        if (composto == c.composti.cend()) {
                            c.query.bind("VALORE", db::Value(valore));
                            c.query.open();
                            composto = c.composti.insert(valore, c.query.next() ? scrittore.Componi(c.query)
                                                                                 : QByteArray(";"));
                            c.query.close();
                        }
                        riga += ';' + *composto;
                    }
                    scrittore.ScriviComposta(ruolo, riga);
                    continue;
                }
                if (ruolo != TRuoloFileSet::AnaMag) {
                    scrittore.ScriviRiga(ruolo, q);
                    continue;
                }
                const qint64 id = q.integer(0).value_or(0);
                auto composto = articoliComposti.constFind(id);
                if (composto == articoliComposti.cend()) {
                    articolo.bind("ID", db::Value(std::int64_t(id)));
                    articolo.open();
                    if (!articolo.next())
                        throw ESpediz(QStringLiteral("Articolo ID %1 non trovato").arg(id));
                    composto = articoliComposti.insert(id, scrittore.Componi(articolo));
                    articolo.close();
                }
                scrittore.ScriviComposta(ruolo, *composto);
            }
            q.close();
            // The totals above are estimates (customers named but missing, lines whose article
            // is missing): a step that wrote rows ends full whatever its estimate was.
            if (n > 0)
                barra.Imposta(100);
        }

        query = {};
        codici = {};
        articolo = db::Statement();
        transazione.commit();
        db::Database &database = GetTabXForm()->IBDatabase1;
        const TSetSpediz set = scrittore.Consolida(istanteSet, [&](const QString &timbro) {
            return inviiincorso::RiservaTimbro(database, ValoriStatusSpeed, timbro, IdInvio);
        });
        FileTestate = QDir::toNativeSeparators(set.FileTestate);
        FileRighe = QDir::toNativeSeparators(set.FileRighe);
        FileDatiSpediz = QDir::toNativeSeparators(set.FileDatiSpediz);
        FileClienti = QDir::toNativeSeparators(set.FileClienti);
        FileAnaMag = QDir::toNativeSeparators(set.FileAnaMag);
    } catch (const db::Error &e) {
        throw ESpediz(e.Messaggio());
    }
}
