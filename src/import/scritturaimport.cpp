// The writing of an import, a phase each over the files, in the run's one transaction: the
// documents with the codes they use, their lines and shipping data, the customers, the articles
// with their classifications and sizes, the generators raised, the journal's record, the commit.
// A statement that fails stops the run with its lines in the memo, and the phase returns false.
#include "import/corsaimport.h"

#include "db/errortext.h"
#include "db/textcodec.h"
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "session/avanzamento.h"
#include "session/tabxform.h"

#include <QSet>
#include <QTime>
#include <algorithm>

namespace {

QString sqlScritturaClassificazione(int livello)
{
    return QStringLiteral("UPDATE OR INSERT INTO CLASSIFICAZIONE%1(CODICE,DESCRIZIONE,DESCRIZIONE1) "
                          "VALUES(:CODICE,:DESCRIZIONE,:DESCRIZIONE1) MATCHING(CODICE)")
        .arg(livello);
}

QString sqlCodice(const char *tabella)
{
    return QStringLiteral("SELECT CODICE, DESCRIZIONE FROM %1 WHERE CODICE=:CODICE").arg(QLatin1String(tabella));
}

QString sqlScritturaCodice(const char *tabella)
{
    return QStringLiteral("UPDATE OR INSERT INTO %1(CODICE,DESCRIZIONE) VALUES(:CODICE,:DESCRIZIONE)")
        .arg(QLatin1String(tabella));
}

const char *const kSqlScritturaTaglia = "UPDATE OR INSERT INTO TAGLIEOPERATIVE(CODICE,NRIGA,DESCRIZIONE1,DESCRIZIONE2) "
                                        "VALUES(:CODICE,:NRIGA,:DESCRIZIONE1,:DESCRIZIONE2)";
// Every value of the log row is bound, the time, the user and the file's path included.
const char *const kSqlLogTabelle =
    "INSERT INTO LOG_AGG_TAB(ID,DATA,ORA,OPERATORE,NOME_TABELLA,CODICE,DESCRIZIONE,DESCRIZIONE_OLD,NOME_FILE_DATI) "
    "VALUES(GEN_ID(IDLOG_AGG_TABCOUNTER,1),CURRENT_DATE,:ORA,:OPERATORE,:NOME_TABELLA,:CODICE,:DESCRIZIONE,"
    ":DESCRIZIONE_OLD,:NOME_FILE_DATI)";

} // namespace

// A failed statement of the current record of a file: the record named, its line, then why.
bool TImportazioneDDT::fallita(TCorsa &corsa, TRuoloFileSet ruolo, const QString &dettaglio, const QStringList &causa)
{
    return stop(QStringList{corsa.Identifica(ruolo),
                            PrefissoRecord(corsa[ruolo].NumeroRecord()) + QStringLiteral("Acquisizione fallita") + dettaglio}
                + causa);
}

// A read or a binding that failed: only another workstation's hold is said in Italian (on the
// file's table); the failure's own text otherwise.
bool TImportazioneDDT::letturaFallita(TCorsa &corsa, TRuoloFileSet ruolo, const EErrore &e)
{
    db::FailureContext soloAltraPostazione = contesto(FileImport(ruolo).tabella);
    soloAltraPostazione.table.clear();
    return fallita(corsa, ruolo, QString(), db::causeLines(e, soloAltraPostazione));
}

// Runs a statement of the current record of a file. `valori` are the values bound to a
// statement of another table than the file's (by parameter, with their columns' names), to
// tell which one did not fit; without them the record's fields are looked at.
bool TImportazioneDDT::eseguiIstruzione(TCorsa &corsa, db::Statement &istruzione, TRuoloFileSet ruolo,
                                        const QString &dettaglio, const char *tabella,
                                        const std::vector<std::pair<const char *, QByteArray>> &valori)
{
    try {
        istruzione.execute();
        return true;
    } catch (const EErrore &e) {
        std::optional<QString> perche;
        if (db::heldByAnotherWorkstation(e)) {
            // The Italian text says it all.
        } else if (valori.empty()) {
            perche = corsa.CampoNonAccettato(ruolo);
        } else {
            const std::vector<db::Column> parametri = istruzione.parameters();
            for (size_t i = 0; !perche && i < valori.size() && i < parametri.size(); ++i) {
                db::Column colonna = parametri[i];
                colonna.name = valori[i].first;
                perche = db::rejectedValue(valori[i].second, colonna);
            }
        }
        return fallita(corsa, ruolo, dettaglio, db::causeLines(e, contesto(tabella), perche));
    }
}

// The main statement of a table: every column in the table's order, bound by position.
db::Statement TImportazioneDDT::istruzionePrincipale(TCorsa &corsa, TRuoloFileSet ruolo, bool aggiorna)
{
    QStringList nomi, segnaposto;
    for (const db::Column &colonna : corsa.colonne[size_t(ruolo)]) {
        nomi << u'"' + db::decode(colonna.name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        segnaposto << QStringLiteral("?");
    }
    return db::Statement(corsa.transazione,
                         QStringLiteral("%1 INTO %2(%3) VALUES(%4)")
                             .arg(aggiorna ? QStringLiteral("UPDATE OR INSERT") : QStringLiteral("INSERT"),
                                  DaUtf8(FileImport(ruolo).tabella), nomi.join(u','), segnaposto.join(u',')));
}

// Binds the current record's fields to the columns; a value the column cannot take is the
// statement's failure.
bool TImportazioneDDT::legaRecord(TCorsa &corsa, db::Statement &istruzione, TRuoloFileSet ruolo)
{
    const TLettoreFileSpediz &f = corsa[ruolo];
    const std::vector<db::Column> &colonne = corsa.colonne[size_t(ruolo)];
    const int mappate = corsa.mappate[size_t(ruolo)];
    try {
        for (int i = 0; i < int(colonne.size()); ++i)
            istruzione.bind(i, i < mappate ? valuetext::ValorePerDatabase(f.Campo(i + 1), colonne[size_t(i)]) : db::Value{});
        return true;
    } catch (const EErrore &e) {
        return letturaFallita(corsa, ruolo, e);
    }
}

// The records of a file into its table, as they stand.
bool TImportazioneDDT::scriviFile(TCorsa &corsa, TRuoloFileSet ruolo, bool aggiorna, int &contatore)
{
    TLettoreFileSpediz &f = corsa[ruolo];
    db::Statement istruzione = istruzionePrincipale(corsa, ruolo, aggiorna);
    TPasso passo(m_avanzamento, FileImport(ruolo).acquisizione, corsa.Conteggio(ruolo));
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        if (!legaRecord(corsa, istruzione, ruolo)
            || !eseguiIstruzione(corsa, istruzione, ruolo, QString(), FileImport(ruolo).tabella))
            return false;
        ++contatore;
    }
    return true;
}

bool TImportazioneDDT::scrivi(TCorsa &corsa)
{
    if (!scriviTestate(corsa) || !scriviFile(corsa, TRuoloFileSet::Righe, false, m_contatori.Righe)
        || !scriviFile(corsa, TRuoloFileSet::DatiSpediz, false, m_contatori.DatiSpediz) || !scriviClienti(corsa)
        || !scriviAnaMag(corsa) || !alzaGeneratori(corsa))
        return false;
    // The journal's record goes with the documents: both are there, or neither.
    const QStringList righe = riepilogo();
    registro::TVoce voce = voceRegistro(registro::TEsito::Riuscito, righe.join(u'\n'));
    voce.ddt = std::move(corsa.documentiScritti);
    registro::ScriviNelLavoro(corsa.transazione, registro::Chi(*GetTabXForm()), voce);
    corsa.transazione.commit();
    m_avanzamento.Nascondi();
    for (const QString &riga : righe)
        rigaMemo(riga);
    return true;
}

// Phase 1: documents, and the codes they use.
bool TImportazioneDDT::scriviTestate(TCorsa &corsa)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::Testate];
    db::Statement ddt = istruzionePrincipale(corsa, TRuoloFileSet::Testate, false);
    std::array<db::Statement, 5> cercaCodice, scriviCodice;
    for (size_t k = 0; k < 5; ++k) {
        cercaCodice[k] = db::Statement(corsa.transazione, sqlCodice(kTabelleCodici[k].tabella));
        scriviCodice[k] = db::Statement(corsa.transazione, sqlScritturaCodice(kTabelleCodici[k].tabella));
    }
    db::Statement log(corsa.transazione, DaUtf8(kSqlLogTabelle));
    const QTime ora = Orologio ? Orologio() : QTime::currentTime();
    log.bind(QStringLiteral("ORA"), valuetext::FormattaOra(ora));
    log.bind(QStringLiteral("OPERATORE"), db::Value(std::int64_t(GetTabXForm()->GetNumUser())));
    log.bind(QStringLiteral("NOME_FILE_DATI"), corsa.set.FileTestate);

    TPasso passo(m_avanzamento, FileImport(TRuoloFileSet::Testate).acquisizione, corsa.Conteggio(TRuoloFileSet::Testate));
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        if (!legaRecord(corsa, ddt, TRuoloFileSet::Testate)
            || !eseguiIstruzione(corsa, ddt, TRuoloFileSet::Testate, QString(), "DDT"))
            return false;
        ++m_contatori.Testate;
        if (const auto id = Intero(f.Campo(corsa.campi.idDocumento)))
            corsa.documentiScritti.push_back(*id);
        if (corsa.colonneDdt == 0)
            continue;
        for (size_t k = 0; k < 5; ++k) {
            // The code and the description of table k follow the DDT columns, in pairs.
            const QByteArray codice = valuetext::DecodificaValore(f.Campo(corsa.colonneDdt + 1 + 2 * int(k)));
            const QByteArray descrizione = valuetext::DecodificaValore(f.Campo(corsa.colonneDdt + 2 + 2 * int(k)));
            if (codice.isEmpty() || descrizione.isEmpty())
                continue;
            const TTabellaCodici &tabella = kTabelleCodici[k];
            const QString etichetta = DaUtf8(tabella.etichetta);
            const QByteArray chiave = db::comparisonKey(codice);
            const std::optional<QByteArray> trovato = corsa.codici[k].Cerca(chiave, [&] {
                cercaCodice[k].bind(QStringLiteral("CODICE"), db::Value(codice));
                return db::firstRow(cercaCodice[k], [](db::Statement &riga) {
                    return db::textOrEmpty(riga, QStringLiteral("DESCRIZIONE"));
                });
            });
            if (trovato && *trovato == descrizione)
                continue;
            const bool nuovo = !trovato;
            const db::Value vecchia = nuovo ? db::Value{} : db::Value(*trovato);
            scriviCodice[k].bind(QStringLiteral("CODICE"), db::Value(codice));
            scriviCodice[k].bind(QStringLiteral("DESCRIZIONE"), db::Value(descrizione));
            if (!eseguiIstruzione(corsa, scriviCodice[k], TRuoloFileSet::Testate,
                                  (nuovo ? QStringLiteral(" (ins. ") : QStringLiteral(" (agg. ")) + etichetta + u')',
                                  tabella.tabella, {{"CODICE", codice}, {"DESCRIZIONE", descrizione}}))
                return false;
            corsa.codici[k].Metti(chiave, descrizione);
            log.bind(QStringLiteral("NOME_TABELLA"), DaUtf8(tabella.tabella));
            log.bind(QStringLiteral("CODICE"), db::Value(codice));
            log.bind(QStringLiteral("DESCRIZIONE"), db::Value(descrizione));
            log.bind(QStringLiteral("DESCRIZIONE_OLD"), vecchia);
            if (!eseguiIstruzione(corsa, log, TRuoloFileSet::Testate,
                                  (nuovo ? QStringLiteral(" (agg. log ins. ") : QStringLiteral(" (agg. log agg. ")) + etichetta + u')',
                                  "LOG_AGG_TAB",
                                  {{"ORA", QByteArray()}, {"OPERATORE", QByteArray()}, {"NOME_TABELLA", QByteArray()},
                                   {"CODICE", codice}, {"DESCRIZIONE", descrizione}}))
                return false;
            ++(nuovo ? m_contatori.CodiciAcquisiti : m_contatori.CodiciAggiornati)[k];
        }
    }
    return true;
}

// Phase 4: customers, written over the company's own. A customer the company held is read
// before and after its writing, to count those whose row the set changed.
bool TImportazioneDDT::scriviClienti(TCorsa &corsa)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::Clienti];
    db::Statement clienti = istruzionePrincipale(corsa, TRuoloFileSet::Clienti, true);
    db::Statement leggi(corsa.transazione, QStringLiteral("SELECT * FROM CLIENTI WHERE CODICE=:CODICE"));
    // The whole row, every column in the table's order.
    auto leggiRiga = [&leggi](const QByteArray &codice) {
        leggi.bind(QStringLiteral("CODICE"), db::Value(codice));
        return db::firstRow(leggi, [](db::Statement &riga) {
            std::vector<db::Value> valori;
            for (int k = 0; k < riga.columnCount(); ++k)
                valori.push_back(riga.value(k));
            return valori;
        });
    };
    QSet<QByteArray> inseriti, modificati;  // by this run
    TPasso passo(m_avanzamento, FileImport(TRuoloFileSet::Clienti).acquisizione, corsa.Conteggio(TRuoloFileSet::Clienti));
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        if (!legaRecord(corsa, clienti, TRuoloFileSet::Clienti))
            return false;
        const QByteArray codice = valuetext::DecodificaValore(f.Campo(corsa.campi.codiceClienti));
        const QByteArray chiave = db::comparisonKey(codice);
        const bool daContare = !codice.isEmpty() && !inseriti.contains(chiave) && !modificati.contains(chiave);
        std::optional<std::vector<db::Value>> prima;
        try {
            if (daContare)
                prima = leggiRiga(codice);
        } catch (const EErrore &e) {
            return letturaFallita(corsa, TRuoloFileSet::Clienti, e);
        }
        if (!eseguiIstruzione(corsa, clienti, TRuoloFileSet::Clienti, QString(), "CLIENTI"))
            return false;
        ++m_contatori.Clienti;
        if (!daContare)
            continue;
        if (!prima) {
            inseriti.insert(chiave);
            continue;
        }
        try {
            if (leggiRiga(codice) != prima)
                modificati.insert(chiave);
        } catch (const EErrore &e) {
            return letturaFallita(corsa, TRuoloFileSet::Clienti, e);
        }
    }
    m_contatori.ClientiModificati = int(modificati.size());
    return true;
}

// Phase 5: articles, with their classifications and sizes.
bool TImportazioneDDT::scriviAnaMag(TCorsa &corsa)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::AnaMag];
    db::Statement anamag = istruzionePrincipale(corsa, TRuoloFileSet::AnaMag, true);
    std::array<db::Statement, 4> cercaClassificazione, scriviClassificazione;
    for (int livello = 1; livello <= 4; ++livello) {
        cercaClassificazione[size_t(livello - 1)] = db::Statement(corsa.transazione, SqlClassificazione(livello));
        scriviClassificazione[size_t(livello - 1)] = db::Statement(corsa.transazione, sqlScritturaClassificazione(livello));
    }
    db::Statement cercaTaglia(corsa.transazione, DaUtf8(kSqlTaglia));
    db::Statement scriviTaglia(corsa.transazione, DaUtf8(kSqlScritturaTaglia));
    TPasso passo(m_avanzamento, FileImport(TRuoloFileSet::AnaMag).acquisizione, corsa.Conteggio(TRuoloFileSet::AnaMag));
    // The set lists an article once per document line: a record the same, byte for byte, as the
    // last one written for its ID would write the same row again (and find its classifications
    // and size written), so it is counted and not sent.
    QHash<qint64, QByteArray> scritti;
    f.Riavvolgi();
    while (f.ProssimoRecord()) {
        passo.Avanza();
        // Checked in pass 4: the ID is an integer.
        const qint64 id = Intero(f.Campo(corsa.campi.idArticolo)).value_or(0);
        if (const auto ultimo = scritti.constFind(id); ultimo != scritti.cend() && *ultimo == f.Riga()) {
            ++m_contatori.AnaMag;
            continue;
        }
        scritti.insert(id, f.Riga());
        if (!legaRecord(corsa, anamag, TRuoloFileSet::AnaMag)
            || !eseguiIstruzione(corsa, anamag, TRuoloFileSet::AnaMag, QString(), "ANAMAG"))
            return false;
        ++m_contatori.AnaMag;
        if (corsa.colonneAnaMag == 0)
            continue;
        const TRecordArticolo articolo = corsa.RecordArticolo();
        for (int livello = 1; livello <= 4; ++livello) {
            const auto &[codice, desc1, descrizione] = articolo.livelli[size_t(livello - 1)];
            if (codice.isEmpty())
                continue;
            // Checked in pass 5: a classification code is an integer.
            const qint64 valore = Intero(codice).value_or(0);
            const std::optional<std::pair<QByteArray, QByteArray>> trovata =
                corsa.Classificazione(livello, valore, cercaClassificazione[size_t(livello - 1)]);
            if (trovata && trovata->first == descrizione && trovata->second == desc1)
                continue;
            const bool nuova = !trovata;
            db::Statement &scrivi = scriviClassificazione[size_t(livello - 1)];
            scrivi.bind(QStringLiteral("CODICE"), db::Value(std::int64_t(valore)));
            scrivi.bind(QStringLiteral("DESCRIZIONE"), db::nullIfEmpty(descrizione));
            scrivi.bind(QStringLiteral("DESCRIZIONE1"), db::nullIfEmpty(desc1));
            const QByteArray tabella = "CLASSIFICAZIONE" + QByteArray::number(livello);
            if (!eseguiIstruzione(corsa, scrivi, TRuoloFileSet::AnaMag,
                                  (nuova ? QStringLiteral(" (ins. class. %1)") : QStringLiteral(" (agg. class. %1)")).arg(livello),
                                  tabella.constData(),
                                  {{"CODICE", codice}, {"DESCRIZIONE", descrizione}, {"DESCRIZIONE1", desc1}}))
                return false;
            corsa.classi[size_t(livello - 1)].Metti(valore, std::make_pair(descrizione, desc1));
            ++(nuova ? m_contatori.ClassAcquisiti : m_contatori.ClassAggiornati)[size_t(livello - 1)];
        }
        const QByteArray &codice = articolo.codiceTaglia;
        const QByteArray &nriga = articolo.nrigaTaglia;
        const QByteArray &desc1 = articolo.desc1Taglia;
        const QByteArray &desc2 = articolo.desc2Taglia;
        if (codice.isEmpty() || desc2.isEmpty())
            continue;
        const std::optional<std::pair<QByteArray, QByteArray>> taglia = corsa.Taglia(codice, desc2, cercaTaglia);
        if (taglia && taglia->first == nriga && taglia->second == desc1)
            continue;
        const bool nuova = !taglia;
        // Checked in pass 5: the row number is an integer.
        const qint64 numero = Intero(nriga).value_or(0);
        scriviTaglia.bind(QStringLiteral("CODICE"), db::Value(codice));
        scriviTaglia.bind(QStringLiteral("NRIGA"), db::Value(std::int64_t(numero)));
        scriviTaglia.bind(QStringLiteral("DESCRIZIONE1"), db::nullIfEmpty(desc1));
        scriviTaglia.bind(QStringLiteral("DESCRIZIONE2"), db::Value(desc2));
        if (!eseguiIstruzione(corsa, scriviTaglia, TRuoloFileSet::AnaMag,
                              nuova ? QStringLiteral(" (ins. taglia op.)") : QStringLiteral(" (agg. taglia op.)"),
                              "TAGLIEOPERATIVE",
                              {{"CODICE", codice}, {"NRIGA", nriga}, {"DESCRIZIONE1", desc1}, {"DESCRIZIONE2", desc2}}))
            return false;
        corsa.taglie.Metti(std::make_pair(db::comparisonKey(codice), db::comparisonKey(desc2)),
                           std::make_pair(QByteArray::number(numero), desc1));
        ++(nuova ? m_contatori.TaglieAcquisiti : m_contatori.TaglieAggiornati);
    }
    return true;
}

// The documents, shipping data and articles keep the IDs of the sending company: the
// generators of new ones must not hand one of them out again (the next document, shipping data
// or article made here would fail on the key). Each is raised to the highest ID the run wrote
// when it is behind, never lowered. A generator moves outside the transaction: raised before the
// commit, it stays raised if the commit fails, which only leaves IDs unused.
bool TImportazioneDDT::alzaGeneratori(TCorsa &corsa)
{
    qint64 massimoDocumento = 0;
    for (qint64 id : corsa.documentiScritti)
        massimoDocumento = std::max(massimoDocumento, id);
    const struct {
        const char *generatore;
        qint64 massimo;
        const char *nome;  // in the failure line
    } generatori[] = {
        {"IDDDTCOUNTER", massimoDocumento, "documenti"},
        {"IDDATISPEDIZCOUNTER", corsa.massimoDatiSpediz, "dati spediz."},
        {"IDANAMAGCOUNTER", corsa.massimoArticolo, "articoli"},
    };
    for (const auto &generatore : generatori) {
        try {
            db::Statement attuale(corsa.transazione, QStringLiteral("SELECT GEN_ID(%1, 0) AS VALORE FROM RDB$DATABASE")
                                                         .arg(DaUtf8(generatore.generatore)));
            const qint64 valore = db::firstRow(attuale, [](db::Statement &riga) {
                                      return riga.integer(QStringLiteral("VALORE")).value_or(0);
                                  }).value_or(0);
            if (generatore.massimo <= valore)
                continue;
            db::Statement alza(corsa.transazione,
                               QStringLiteral("SELECT GEN_ID(%1, CAST(:PASSO AS BIGINT)) FROM RDB$DATABASE")
                                   .arg(DaUtf8(generatore.generatore)));
            alza.bind(QStringLiteral("PASSO"), db::Value(std::int64_t(generatore.massimo - valore)));
            alza.open();
            alza.next();
            alza.close();
        } catch (const EErrore &e) {
            return stop({QStringLiteral("Acquisizione fallita (contatore %1)").arg(DaUtf8(generatore.nome)), e.Messaggio()});
        }
    }
    return true;
}
