// The checks of an import, a pass each over the files, before anything is written: the columns
// of the files against their tables, the keys of documents, lines, shipping data and articles
// against the company and within the set, and the changes the set would make to classifications
// and sizes. A finding that stops the run goes into the memo, and the pass returns false.
#include "import/corsaimport.h"

#include "db/errortext.h"
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "session/avanzamento.h"
#include "session/interazione.h"
#include "session/passwordutente.h"
#include "session/tabxform.h"

#include <QHashSeed>
#include <QSet>
#include <algorithm>

namespace {

const char *const kAvvisoVariazioni = "Sono state rilevate delle variazioni nelle classificazioni e/o taglie operative: "
                                      "continuare?\n(Le tabelle verranno aggiornate)";

const char *const kSqlDocumentoPerId = "SELECT COUNT(*) AS TOT FROM DDT WHERE ID=:ID";
// The document date is compared as a date: the text of the file is read with the module's
// format and bound, so the same document is found whatever the database's own date text.
const char *const kSqlDocumentoPerChiave =
    "SELECT COUNT(*) AS TOT FROM DDT WHERE COALESCE(LINEA,'')=:LINEA AND DATADOCUMENTO=:DATADOCUMENTO "
    "AND COALESCE(NDOCUMENTO,'')=:NDOCUMENTO AND COALESCE(CODICECLIENTE,'')=:CODICECLIENTE "
    "AND COALESCE(CODICEFORNITORE,'')=:CODICEFORNITORE";
// The line numbers a document already has: read once per document, since the file lists the
// lines of a document together, and looked up for each of its lines.
const char *const kSqlRigheDocumento = "SELECT NRIGA FROM RIGHEDDT WHERE CODICEDOCUMENTO=:CODICEDOCUMENTO";
const char *const kSqlDatiSpedizPerId = "SELECT COUNT(*) AS TOT FROM DATI_SPEDIZ WHERE ID=:ID";
const char *const kSqlDatiSpedizPerDocumento = "SELECT COUNT(*) AS TOT FROM DATI_SPEDIZ WHERE ID_DOC=:ID_DOC";
const char *const kSqlArticoloPerId = "SELECT CODICE, ESTENSIONE FROM ANAMAG WHERE ID=:ID";
const char *const kSqlArticoliPerCodice =
    "SELECT ID FROM ANAMAG WHERE CODICE=:CODICE AND COALESCE(ESTENSIONE,'')=:ESTENSIONE";

// "... non è né nel file testate DDT né nella ditta", for a line or shipping data.
QString documentoIgnoto(int record, const QByteArray &documento)
{
    return PrefissoRecord(record)
           + QStringLiteral("il documento ID %1 non è né nel file testate DDT né nella ditta").arg(Citato(documento));
}

} // namespace

// A statement of a check that failed on the current record of a file: why in Italian when a
// field does not fit its column or the database's code says it, then the database's text.
bool TImportazioneDDT::verificaFallita(TCorsa &corsa, TRuoloFileSet ruolo, const EErrore &e)
{
    QStringList righe = {corsa.Identifica(ruolo),
                         PrefissoRecord(corsa[ruolo].NumeroRecord()) + QStringLiteral("Verifica fallita")};
    std::optional<QString> campo;
    if (!db::heldByAnotherWorkstation(e))
        campo = corsa.CampoNonAccettato(ruolo);
    righe << db::causeLines(e, contesto(FileImport(ruolo).tabella), campo);
    return stop(righe);
}

// A key that must be new: not in the company (`esistenti` counts it) nor earlier in the set
// (`visti`, the key's first record); `messaggio` says it at the current record of the file.
bool TImportazioneDDT::nuova(TCorsa &corsa, TRuoloFileSet ruolo, db::Statement &esistenti, qint64 valore,
                             QHash<qint64, int> &visti, const QStringList &messaggio)
{
    return nuovaNellaDitta(corsa, ruolo, esistenti, valore, messaggio)
           && nuovaNelSet(corsa, ruolo, valore, visti, messaggio);
}

// A key the company must not hold (`esistenti` counts it by its one parameter).
bool TImportazioneDDT::nuovaNellaDitta(TCorsa &corsa, TRuoloFileSet ruolo, db::Statement &esistenti, qint64 valore,
                                       const QStringList &messaggio)
{
    esistenti.bind(0, db::Value(std::int64_t(valore)));
    if (db::count(esistenti) > 0)
        return stopIn(corsa, ruolo, messaggio);
    return true;
}

// A key that no earlier record of the set holds (`visti`, the key's first record).
template <typename K>
bool TImportazioneDDT::nuovaNelSet(TCorsa &corsa, TRuoloFileSet ruolo, const K &chiave, QHash<K, int> &visti,
                                   const QStringList &messaggio)
{
    if (const auto altro = visti.constFind(chiave); altro != visti.cend())
        return stopDoppio(corsa, ruolo, messaggio, altro.value());
    visti.insert(chiave, corsa[ruolo].NumeroRecord());
    return true;
}

// A line or shipping data belongs to a document of the set or of the company.
bool TImportazioneDDT::documentoNoto(TCorsa &corsa, qint64 id, db::Statement &cercaDocumento)
{
    if (corsa.idDocumentiSet.contains(id))
        return true;
    auto noto = corsa.documentiInDitta.constFind(id);
    if (noto == corsa.documentiInDitta.cend()) {
        cercaDocumento.bind(QStringLiteral("ID"), db::Value(std::int64_t(id)));
        noto = corsa.documentiInDitta.insert(id, db::count(cercaDocumento) > 0);
    }
    return noto.value();
}

TImportazioneDDT::TVerifica TImportazioneDDT::verifica(TCorsa &corsa)
{
    corsa.transazione.start(GetTabXForm()->IBDatabase1);
    m_avanzamento.Mostra();
    if (!verificaColonne(corsa) || !verificaTestate(corsa) || !verificaRighe(corsa) || !verificaDatiSpediz(corsa))
        return TVerifica::Interrotta;
    corsa.idDocumentiSet.clear();
    corsa.documentiInDitta.clear();
    bool variazioni = false;
    if (!verificaAnaMag(corsa) || !verificaVariazioni(corsa, variazioni))
        return TVerifica::Interrotta;
    m_avanzamento.Nascondi();
    if (variazioni
        && !m_utente.ConfermaPassword(m_finestra, DaUtf8(kAvvisoVariazioni), [this] { return PasswordUtente(*GetTabXForm()); }))
        return TVerifica::VariazioniNonConfermate;
    m_avanzamento.Mostra();
    return TVerifica::Superata;
}

// The columns of the five tables and the headers of the files against them; every record with
// its header's number of fields.
bool TImportazioneDDT::verificaColonne(TCorsa &corsa)
{
    // The fields of a record go to the columns by position, so the names must agree position by
    // position.
    for (const TFileImport &file : kFileImport) {
        const size_t i = size_t(file.ruolo);
        db::Statement descrizione(corsa.transazione, QStringLiteral("SELECT FIRST 1 * FROM %1").arg(DaUtf8(file.tabella)));
        corsa.colonne[i] = descrizione.columns();
        const int colonneTabella = int(corsa.colonne[i].size());
        if (colonneTabella > kMaxCampi)
            return stop({QStringLiteral("La tabella %1 ha %2 colonne: ne sono gestite al massimo %3")
                             .arg(DaUtf8(file.tabella)).arg(colonneTabella).arg(kMaxCampi)});
        const QList<QByteArray> nomi = corsa[file.ruolo].NomiColonne();
        if (nomi.size() > kMaxCampi)
            return stop({QStringLiteral("Il file %1 ha %2 colonne: ne sono gestite al massimo %3")
                             .arg(DaUtf8(file.etichetta)).arg(nomi.size()).arg(kMaxCampi)});
        int mappate = int(nomi.size());
        if (file.ruolo == TRuoloFileSet::Testate) {
            mappate = corsa.colonneDdt;
            if (corsa.colonneDdt > 0 && corsa.colonneDdt + 10 > kMaxCampi)
                return stop({QStringLiteral("Il file %1 ha più di %2 colonne").arg(DaUtf8(file.etichetta)).arg(kMaxCampi)});
        } else if (file.ruolo == TRuoloFileSet::AnaMag && corsa.colonneAnaMag > 0) {
            mappate = corsa.colonneAnaMag;
            if (corsa.colonneAnaMag + 12 > kMaxCampi)
                return stop({QStringLiteral("Il file %1 ha più di %2 colonne").arg(DaUtf8(file.etichetta)).arg(kMaxCampi)});
        }
        for (int k = 0; k < mappate; ++k) {
            const QByteArray nomeFile = k < nomi.size() ? nomi[k] : QByteArray();
            const QByteArray nomeTabella = k < colonneTabella ? corsa.colonne[i][size_t(k)].name : QByteArray();
            if (nomeFile == nomeTabella)
                continue;
            return stop({QStringLiteral("File %1, colonna %2: nel file \"%3\", nella tabella %4 %5")
                             .arg(DaUtf8(file.etichetta))
                             .arg(k + 1)
                             .arg(Citato(nomeFile), DaUtf8(file.tabella),
                                  nomeTabella.isEmpty() ? QStringLiteral("nessuna colonna")
                                                        : u'"' + Citato(nomeTabella) + u'"')});
        }
        corsa.mappate[i] = std::min(mappate, colonneTabella);
    }

    // Every record has as many fields as its file's header: a record cut short or carrying more
    // fields would put its values in the wrong columns or lose them.
    for (const TFileImport &file : kFileImport) {
        const TLettoreFileSpediz::TRecordDifforme difforme = corsa[file.ruolo].PrimoRecordDifforme();
        if (difforme.record != 0)
            return stop({corsa.Identifica(file.ruolo, difforme.record),
                         PrefissoRecord(difforme.record)
                             + QStringLiteral("il record ha %1 campi, l'intestazione del file ne ha %2")
                                   .arg(difforme.campi).arg(corsa[file.ruolo].CampiIntestazione())});
    }
    return true;
}

// Pass 1: documents.
bool TImportazioneDDT::verificaTestate(TCorsa &corsa)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::Testate];
    const TCampiImport &campi = corsa.campi;
    db::Statement perId(corsa.transazione, DaUtf8(kSqlDocumentoPerId));
    db::Statement perChiave(corsa.transazione, DaUtf8(kSqlDocumentoPerChiave));
    // Line, date, number, customer and supplier of the documents read so far, kept as a hash of
    // 64 bits -> the records that gave it, rather than whole (some 10 MB for 100,000 documents).
    // A record whose hash is known has its key compared with each of those records', read again
    // from the file. The hash takes the process's random seed, so that no file can be made to
    // collide.
    QHash<size_t, int> documenti;
    QMultiHash<size_t, int> altriDocumenti;  // the later records of a hash already known
    const size_t seme = QHashSeed::globalSeed();
    // Compared as the database compares them: the texts decoded, as the writing stores them,
    // and without the blanks at their end, the date as a date.
    auto chiaveDocumento = [&f, &campi](const QDate &data) {
        // Each text after its length: a decoded text may hold any byte.
        QByteArray chiave = QByteArray::number(data.toJulianDay());
        for (int campo : {campi.linea, campi.numeroDocumento, campi.codiceCliente, campi.codiceFornitore}) {
            const QByteArray testo = db::comparisonKey(valuetext::DecodificaValore(f.Campo(campo)));
            chiave += '\0' + QByteArray::number(testo.size()) + '\0' + testo;
        }
        return chiave;
    };
    TPasso passo(m_avanzamento, FileImport(TRuoloFileSet::Testate).verifica, corsa.Conteggio(TRuoloFileSet::Testate));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int record = f.NumeroRecord();
            const QByteArray id = f.Campo(campi.idDocumento);
            const auto valoreId = Intero(id);
            if (!valoreId)
                return stopIn(corsa, TRuoloFileSet::Testate,
                              {PrefissoRecord(record) + QStringLiteral("Valore ID \"%1\" non valido").arg(Citato(id))});
            if (!nuova(corsa, TRuoloFileSet::Testate, perId, *valoreId, corsa.idDocumentiSet,
                       {PrefissoRecord(record) + QStringLiteral("Valore ID %1 duplicato").arg(Citato(id))}))
                return false;
            const QByteArray data = f.Campo(campi.dataDocumento);
            const auto letta = valuetext::LeggiDataOra(data);
            if (!letta || !letta->data.isValid() || letta->ora.isValid())
                return stopIn(corsa, TRuoloFileSet::Testate,
                              {PrefissoRecord(record)
                               + QStringLiteral("Valore DATADOCUMENTO \"%1\" non valido").arg(Citato(data))});
            const QStringList duplicato = {
                PrefissoRecord(record) + QStringLiteral("Documento duplicato"),
                QStringLiteral("Linea: \"%1\"").arg(Citato(f.Campo(campi.linea))),
                QStringLiteral("Data documento: %1").arg(Citato(data)),
                QStringLiteral("N° documento: \"%1\"").arg(Citato(f.Campo(campi.numeroDocumento))),
                QStringLiteral("Codice cliente: \"%1\"").arg(Citato(f.Campo(campi.codiceCliente))),
                QStringLiteral("Codice fornitore: \"%1\"").arg(Citato(f.Campo(campi.codiceFornitore)))};
            // The company holds the texts decoded: "^^^^" is its ";", "||||" its line break.
            perChiave.bind(QStringLiteral("LINEA"), db::Value(valuetext::DecodificaValore(f.Campo(campi.linea))));
            perChiave.bind(QStringLiteral("DATADOCUMENTO"), db::Value(letta->data));
            perChiave.bind(QStringLiteral("NDOCUMENTO"), db::Value(valuetext::DecodificaValore(f.Campo(campi.numeroDocumento))));
            perChiave.bind(QStringLiteral("CODICECLIENTE"), db::Value(valuetext::DecodificaValore(f.Campo(campi.codiceCliente))));
            perChiave.bind(QStringLiteral("CODICEFORNITORE"),
                           db::Value(valuetext::DecodificaValore(f.Campo(campi.codiceFornitore))));
            if (db::count(perChiave) > 0)
                return stopIn(corsa, TRuoloFileSet::Testate, duplicato);
            const QByteArray documento = chiaveDocumento(letta->data);
            const size_t impronta = qHash(documento, seme);
            if (const auto primo = documenti.constFind(impronta); primo == documenti.cend()) {
                documenti.insert(impronta, record);
                continue;
            }
            // The same key as an earlier record with this hash: a repeated document.
            auto stessoDocumento = [&](int altro) {
                f.VaiARecord(altro);
                const bool uguale = chiaveDocumento(valuetext::LeggiDataOra(f.Campo(campi.dataDocumento))->data) == documento;
                f.VaiARecord(record);
                return uguale;
            };
            QList<int> precedenti = {documenti.value(impronta)};
            const auto [da, a] = std::as_const(altriDocumenti).equal_range(impronta);
            for (auto altro = da; altro != a; ++altro)
                precedenti << altro.value();
            for (int altro : precedenti)
                if (stessoDocumento(altro))
                    return stopDoppio(corsa, TRuoloFileSet::Testate, duplicato, altro);
            altriDocumenti.insert(impronta, record);
        }
    } catch (const EErrore &e) {
        return verificaFallita(corsa, TRuoloFileSet::Testate, e);
    }
    return true;
}

// Pass 2: document lines.
bool TImportazioneDDT::verificaRighe(TCorsa &corsa)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::Righe];
    const TCampiImport &campi = corsa.campi;
    db::Statement cercaDocumento(corsa.transazione, DaUtf8(kSqlDocumentoPerId));
    db::Statement righeDelDocumento(corsa.transazione, DaUtf8(kSqlRigheDocumento));
    std::optional<qint64> documento;  // of the record before
    QSet<qint64> righeEsistenti;      // its line numbers in the company
    // The lines of the set already read, to refuse a line number repeated within a document.
    // A file lists each document's lines together, as the export writes them: then only the
    // current document's line numbers are kept, with the documents already passed. A document
    // whose lines come back after another's switches to a memory of every line of the set,
    // filled by reading the file again up to that record.
    QHash<qint64, int> righeDocumento;  // line number of the current document -> record
    QSet<qint64> documentiPassati;
    bool tutteLeRighe = false;
    QHash<std::pair<qint64, qint64>, int> righeSet;  // document ID and line number -> record
    TPasso passo(m_avanzamento, FileImport(TRuoloFileSet::Righe).verifica, corsa.Conteggio(TRuoloFileSet::Righe));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int record = f.NumeroRecord();
            const QByteArray idDocumento = f.Campo(campi.documentoRiga);
            const QByteArray nriga = f.Campo(campi.numeroRiga);
            const auto valoreDoc = Intero(idDocumento);
            if (!valoreDoc)
                return stopIn(corsa, TRuoloFileSet::Righe,
                              {PrefissoRecord(record)
                               + QStringLiteral("Valore CODICEDOCUMENTO \"%1\" non valido").arg(Citato(idDocumento))});
            const auto valoreRiga = Intero(nriga);
            if (!valoreRiga)
                return stopIn(corsa, TRuoloFileSet::Righe,
                              {PrefissoRecord(record) + QStringLiteral("Valore NRIGA \"%1\" non valido").arg(Citato(nriga))});
            if (documento != *valoreDoc) {
                if (!tutteLeRighe) {
                    if (documento)
                        documentiPassati.insert(*documento);
                    righeDocumento.clear();
                    if (documentiPassati.contains(*valoreDoc)) {
                        tutteLeRighe = true;
                        documentiPassati = {};
                        righeDocumento = {};
                        f.Riavvolgi();
                        while (f.ProssimoRecord() && f.NumeroRecord() < record)
                            righeSet.insert({*Intero(f.Campo(campi.documentoRiga)), *Intero(f.Campo(campi.numeroRiga))},
                                            f.NumeroRecord());
                        f.VaiARecord(record);
                    }
                }
                documento = *valoreDoc;
                righeEsistenti.clear();
                righeDelDocumento.bind(QStringLiteral("CODICEDOCUMENTO"), db::Value(std::int64_t(*documento)));
                righeDelDocumento.open();
                while (righeDelDocumento.next())
                    righeEsistenti.insert(righeDelDocumento.integer(QStringLiteral("NRIGA")).value_or(0));
                righeDelDocumento.close();
            }
            const QStringList duplicata = {PrefissoRecord(record) + QStringLiteral("Riga documento duplicata"),
                                           QStringLiteral("Codice documento: %1").arg(Citato(idDocumento)),
                                           QStringLiteral("N° Riga: %1").arg(Citato(nriga))};
            if (righeEsistenti.contains(*valoreRiga))
                return stopIn(corsa, TRuoloFileSet::Righe, duplicata);
            // The first record of this line's key, or the line is new and remembered.
            const bool nuovaRiga = tutteLeRighe
                                       ? nuovaNelSet(corsa, TRuoloFileSet::Righe, std::make_pair(*valoreDoc, *valoreRiga),
                                                     righeSet, duplicata)
                                       : nuovaNelSet(corsa, TRuoloFileSet::Righe, *valoreRiga, righeDocumento, duplicata);
            if (!nuovaRiga)
                return false;
            if (!documentoNoto(corsa, *valoreDoc, cercaDocumento))
                return stopIn(corsa, TRuoloFileSet::Righe, {documentoIgnoto(record, idDocumento)});
            // Whether the article comes with the set or is known to the company is looked up
            // after pass 4, which reads the set's articles; a line whose article is neither (an
            // uncoded article) is written as it stands and counted.
            const QByteArray articolo = valuetext::DecodificaValore(f.Campo(campi.articoloRiga));
            if (!articolo.isEmpty())
                ++corsa.articoliRighe[std::make_pair(
                    db::comparisonKey(articolo),
                    db::comparisonKey(valuetext::DecodificaValore(f.Campo(campi.estensioneRiga))))];
        }
    } catch (const EErrore &e) {
        return verificaFallita(corsa, TRuoloFileSet::Righe, e);
    }
    return true;
}

// Pass 3: shipping data; a document takes shipping data only when it has none.
bool TImportazioneDDT::verificaDatiSpediz(TCorsa &corsa)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::DatiSpediz];
    const TCampiImport &campi = corsa.campi;
    db::Statement cercaDocumento(corsa.transazione, DaUtf8(kSqlDocumentoPerId));
    db::Statement perId(corsa.transazione, DaUtf8(kSqlDatiSpedizPerId));
    db::Statement perDocumento(corsa.transazione, DaUtf8(kSqlDatiSpedizPerDocumento));
    // ID -> record; document ID and line -> record: a document has one row of shipping data
    // per line (LINEA), and none in the company.
    QHash<qint64, int> idSet;
    QHash<std::pair<qint64, QByteArray>, int> documentiSet;
    TPasso passo(m_avanzamento, FileImport(TRuoloFileSet::DatiSpediz).verifica,
                 corsa.Conteggio(TRuoloFileSet::DatiSpediz));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int record = f.NumeroRecord();
            const QByteArray id = f.Campo(campi.idDatiSpediz);
            const auto valoreId = Intero(id);
            if (!valoreId)
                return stopIn(corsa, TRuoloFileSet::DatiSpediz,
                              {PrefissoRecord(record)
                               + QStringLiteral("Valore ID (Dati Spediz.) \"%1\" non valido").arg(Citato(id))});
            if (!nuova(corsa, TRuoloFileSet::DatiSpediz, perId, *valoreId, idSet,
                       {PrefissoRecord(record) + QStringLiteral("Valore ID (Dati Spediz.) %1 duplicato").arg(Citato(id))}))
                return false;
            const QByteArray idDocumento = f.Campo(campi.documentoDatiSpediz);
            const auto valoreDoc = Intero(idDocumento);
            if (!valoreDoc)
                return stopIn(corsa, TRuoloFileSet::DatiSpediz,
                              {PrefissoRecord(record)
                               + QStringLiteral("Valore ID_DOC (Dati Spediz.) \"%1\" non valido").arg(Citato(idDocumento))});
            const QStringList documentoDoppio = {
                PrefissoRecord(record) + QStringLiteral("Valore ID doc. (Dati Spediz.) %1 duplicato").arg(Citato(idDocumento))};
            const QByteArray linea = db::comparisonKey(valuetext::DecodificaValore(f.Campo(campi.lineaDatiSpediz)));
            if (!nuovaNellaDitta(corsa, TRuoloFileSet::DatiSpediz, perDocumento, *valoreDoc, documentoDoppio)
                || !nuovaNelSet(corsa, TRuoloFileSet::DatiSpediz, std::make_pair(*valoreDoc, linea), documentiSet,
                                documentoDoppio))
                return false;
            corsa.massimoDatiSpediz = std::max(corsa.massimoDatiSpediz, *valoreId);
            if (!documentoNoto(corsa, *valoreDoc, cercaDocumento))
                return stopIn(corsa, TRuoloFileSet::DatiSpediz, {documentoIgnoto(record, idDocumento)});
        }
    } catch (const EErrore &e) {
        return verificaFallita(corsa, TRuoloFileSet::DatiSpediz, e);
    }
    return true;
}

// Pass 4: the identity of the articles (ID against code and extension) on both sides, and
// within the set.
bool TImportazioneDDT::verificaAnaMag(TCorsa &corsa)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::AnaMag];
    const TCampiImport &campi = corsa.campi;
    db::Statement articoloPerId(corsa.transazione, DaUtf8(kSqlArticoloPerId));
    db::Statement articoliPerCodice(corsa.transazione, DaUtf8(kSqlArticoliPerCodice));
    auto legaCodice = [&articoliPerCodice](const QByteArray &codice, const QByteArray &estensione) {
        articoliPerCodice.bind(QStringLiteral("CODICE"), db::Value(codice));
        articoliPerCodice.bind(QStringLiteral("ESTENSIONE"), db::Value(estensione));
    };
    struct TVisto {
        QByteArray codice, estensione;
        qint64 id = 0;
        int record = 0;
    };
    QHash<qint64, TVisto> perId;
    QHash<std::pair<QByteArray, QByteArray>, TVisto> perCodice;
    TPasso passo(m_avanzamento, FileImport(TRuoloFileSet::AnaMag).verifica, corsa.Conteggio(TRuoloFileSet::AnaMag));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int record = f.NumeroRecord();
            const QByteArray id = f.Campo(campi.idArticolo);
            // As the company holds them, to compare with its rows; quoted as the file has them.
            const QByteArray codiceFile = f.Campo(campi.codiceArticolo);
            const QByteArray estensioneFile = f.Campo(campi.estensioneArticolo);
            const QByteArray codice = valuetext::DecodificaValore(codiceFile);
            const QByteArray estensione = valuetext::DecodificaValore(estensioneFile);
            const auto valoreId = Intero(id);
            if (!valoreId)
                return stopIn(corsa, TRuoloFileSet::AnaMag,
                              {PrefissoRecord(record) + QStringLiteral("Valore ID Ana. Mag. \"%1\" non valido").arg(Citato(id))});
            corsa.massimoArticolo = std::max(corsa.massimoArticolo, *valoreId);

            const auto &articolo = corsa.articoli.Cerca(*valoreId, [&] {
                articoloPerId.bind(QStringLiteral("ID"), db::Value(std::int64_t(*valoreId)));
                return db::firstRow(articoloPerId, [](db::Statement &riga) {
                    return std::make_pair(db::textOrEmpty(riga, QStringLiteral("CODICE")),
                                          db::textOrEmpty(riga, QStringLiteral("ESTENSIONE")));
                });
            });
            if (articolo && (articolo->first != codice || articolo->second != estensione))
                return stopIn(corsa, TRuoloFileSet::AnaMag,
                              {PrefissoRecord(record)
                               + QStringLiteral("nel file l'ID %1 presenta CODICE - ESTENSIONE \"%2\" - \"%3\" mentre "
                                                "nella tabella presenta CODICE - ESTENSIONE \"%4\" - \"%5\"")
                                     .arg(Citato(id), Citato(codiceFile), Citato(estensioneFile), Citato(articolo->first),
                                          Citato(articolo->second))});

            const auto &ids = corsa.identita.Cerca(std::make_pair(codice, estensione), [&] {
                legaCodice(codice, estensione);
                QList<qint64> trovati;
                articoliPerCodice.open();
                while (articoliPerCodice.next())
                    trovati << articoliPerCodice.integer(QStringLiteral("ID")).value_or(0);
                articoliPerCodice.close();
                return std::optional<QList<qint64>>(trovati);
            });
            for (qint64 altro : *ids)
                if (altro != *valoreId)
                    return stopIn(corsa, TRuoloFileSet::AnaMag,
                                  {PrefissoRecord(record)
                                   + QStringLiteral("nel file CODICE - ESTENSIONE \"%1\" - \"%2\" presentano l'ID %3 "
                                                    "mentre nella tabella presentano ID %4")
                                         .arg(Citato(codiceFile), Citato(estensioneFile), Citato(id))
                                         .arg(altro)});

            // The set lists an article once per line: every listing must agree with the
            // first one.
            const auto identita = std::make_pair(db::comparisonKey(codice), db::comparisonKey(estensione));
            if (const auto primo = perId.constFind(*valoreId); primo == perId.cend())
                perId.insert(*valoreId, {codice, estensione, *valoreId, record});
            else if (primo->codice != codice || primo->estensione != estensione)
                return stopDoppio(corsa, TRuoloFileSet::AnaMag,
                                  {PrefissoRecord(record)
                                   + QStringLiteral("nel file l'ID %1 presenta CODICE - ESTENSIONE \"%2\" - \"%3\" mentre "
                                                    "nel record %4 presenta CODICE - ESTENSIONE \"%5\" - \"%6\"")
                                         .arg(Citato(id), Citato(codiceFile), Citato(estensioneFile))
                                         .arg(primo->record)
                                         .arg(Citato(primo->codice), Citato(primo->estensione))},
                                  primo->record);
            if (const auto primo = perCodice.constFind(identita); primo == perCodice.cend())
                perCodice.insert(identita, {codice, estensione, *valoreId, record});
            else if (primo->id != *valoreId)
                return stopDoppio(corsa, TRuoloFileSet::AnaMag,
                                  {PrefissoRecord(record)
                                   + QStringLiteral("nel file CODICE - ESTENSIONE \"%1\" - \"%2\" presentano l'ID %3 "
                                                    "mentre nel record %4 presentano ID %5")
                                         .arg(Citato(codiceFile), Citato(estensioneFile), Citato(id))
                                         .arg(primo->record)
                                         .arg(primo->id)},
                                  primo->record);
            corsa.articoliRighe.remove(identita);
        }
    } catch (const EErrore &e) {
        return verificaFallita(corsa, TRuoloFileSet::AnaMag, e);
    }

    // The articles of lines that the set does not carry: the company's own, or uncoded articles
    // (a sample, a service), whose lines are written as they stand and counted.
    for (auto articolo = corsa.articoliRighe.cbegin(); articolo != corsa.articoliRighe.cend(); ++articolo) {
        legaCodice(articolo.key().first, articolo.key().second);
        articoliPerCodice.open();
        const bool trovato = articoliPerCodice.next();
        articoliPerCodice.close();
        if (!trovato)
            m_contatori.RigheArticoloAssente += articolo.value();
    }
    corsa.articoliRighe.clear();
    return true;
}

// Pass 5: changes the set would make to classifications and sizes. They do not stop the
// run; they are listed (`variazioni` tells whether one was found) and confirmed with the user's
// password at the end.
bool TImportazioneDDT::verificaVariazioni(TCorsa &corsa, bool &variazioni)
{
    TLettoreFileSpediz &f = corsa[TRuoloFileSet::AnaMag];
    std::array<db::Statement, 4> cercaClassificazione;
    for (int livello = 1; livello <= 4; ++livello)
        cercaClassificazione[size_t(livello - 1)] = db::Statement(corsa.transazione, SqlClassificazione(livello));
    db::Statement cercaTaglia(corsa.transazione, DaUtf8(kSqlTaglia));
    TPasso passo(m_avanzamento, "Verifica variazioni classif. e taglie op.", corsa.Conteggio(TRuoloFileSet::AnaMag));
    f.Riavvolgi();
    try {
        while (f.ProssimoRecord()) {
            passo.Avanza();
            const int record = f.NumeroRecord();
            if (corsa.colonneAnaMag == 0)
                continue;
            const TRecordArticolo articolo = corsa.RecordArticolo();
            for (int livello = 1; livello <= 4; ++livello) {
                const auto &[codice, desc1, descrizione] = articolo.livelli[size_t(livello - 1)];
                // An article without a classification at this level: nothing to compare or write.
                if (codice.isEmpty())
                    continue;
                const auto valore = Intero(codice);
                if (!valore)
                    return stopIn(corsa, TRuoloFileSet::AnaMag,
                                  {PrefissoRecord(record)
                                   + QStringLiteral("Valore Codice classif. %1 \"%2\" non valido").arg(livello).arg(Citato(codice))});
                const auto &esistente = corsa.Classificazione(livello, *valore, cercaClassificazione[size_t(livello - 1)]);
                if (!esistente)
                    continue;
                if (esistente->first != descrizione) {
                    variazioni = true;
                    rigaMemo(PrefissoRecord(record)
                             + QStringLiteral("rilevata variazione CLASSIFICAZIONE%1.CODICE %2, DESCRIZIONE da \"%3\" a \"%4\"")
                                   .arg(livello).arg(Citato(codice), Citato(esistente->first), Citato(descrizione)));
                }
                if (esistente->second != desc1) {
                    variazioni = true;
                    rigaMemo(PrefissoRecord(record)
                             + QStringLiteral("rilevata variazione CLASSIFICAZIONE%1.CODICE %2, DESCRIZIONE1 da \"%3\" a \"%4\"")
                                   .arg(livello).arg(Citato(codice), Citato(esistente->second), Citato(desc1)));
                }
            }
            const QByteArray &codice = articolo.codiceTaglia;
            const QByteArray &nriga = articolo.nrigaTaglia;
            const QByteArray &desc1 = articolo.desc1Taglia;
            const QByteArray &desc2 = articolo.desc2Taglia;
            // An article without an operational size (always one without extension) carries
            // neither a row number nor a size code.
            if (nriga.isEmpty() && codice.isEmpty())
                continue;
            if (!Intero(nriga))
                return stopIn(corsa, TRuoloFileSet::AnaMag,
                              {PrefissoRecord(record) + QStringLiteral("Valore NRiga Taglia op. \"%1\" non valido").arg(Citato(nriga))});
            if (codice.isEmpty() || desc2.isEmpty())
                continue;
            const auto &taglia = corsa.Taglia(codice, desc2, cercaTaglia);
            if (!taglia)
                continue;
            if (taglia->first != nriga) {
                variazioni = true;
                rigaMemo(PrefissoRecord(record)
                         + QStringLiteral("rilevata variazione taglia operativa %1 (%2), NRIGA da \"%3\" a \"%4\"")
                               .arg(Citato(desc2), Citato(codice), Citato(taglia->first), Citato(nriga)));
            }
            if (taglia->second != desc1) {
                variazioni = true;
                rigaMemo(PrefissoRecord(record)
                         + QStringLiteral("rilevata variazione taglia operativa %1 (%2), DESCRIZIONE1 da \"%3\" a \"%4\"")
                               .arg(Citato(desc2), Citato(codice), Citato(taglia->second), Citato(desc1)));
            }
        }
    } catch (const EErrore &e) {
        return verificaFallita(corsa, TRuoloFileSet::AnaMag, e);
    }
    return true;
}
