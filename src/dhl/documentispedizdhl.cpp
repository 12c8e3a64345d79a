/*
 * Reads the DHL shipping documents of a selection session, or a single document by ID, into one
 * document object that is reused for every row. TDocumentiSpedizDHL runs SqlDDT on its own
 * read-committed, read-only transaction and steps through it with Primo, Successivo, Fine and
 * Corrente. Each row goes through TDocumentoSpedizDHL::Carica, which clears the fields, lets
 * TDDTSpedizDHL::CaricaDati read the row and then runs the parcel query for the document's line
 * and ID into Colli. Text fields are byte arrays refilled in place and parcel objects are reused,
 * so stepping through many documents mostly reuses memory.
 */
#include "dhl/documentispedizdhl.h"

#include "db/database.h"
#include "db/textcodec.h"
#include "session/errore.h"
#include "spedizioni/sessioneddt.h"
#include "session/tabxform.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// A NUMERIC, DOUBLE or integer column as a number; NULL reads as 0.
double numero(const db::Statement &riga, int colonna)
{
    const db::Value v = riga.value(colonna);
    if (const auto *n = std::get_if<db::Numeric>(&v)) {
        // Dividing by an exact power of ten gives the double nearest to 1234,5 itself.
        static constexpr double potenze[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        // A Numeric holds value × 10^scale. For value 12345 and scale -1 this gives decimali 1,
        // and 12345 / 10 = 1234.5.
        const int decimali = -n->scale;
        if (decimali >= 0 && decimali < int(std::size(potenze)))
            return double(n->value) / potenze[decimali];
        // Positive scales and more than 18 decimals fall back to pow. For value 5 and scale 2 this
        // gives 500.
        return double(n->value) * std::pow(10.0, n->scale);
    }
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return double(*i);
    // NULL and any other variant read 0.
    return 0;
}

// A coded text column as its number, converted from its bytes (NULL reads empty).
int codice(const db::Statement &riga, int colonna, int (*daTesto)(QByteArrayView))
{
    // Uses the row's own bytes when there are any. Otherwise the text is encoded back to bytes, so
    // both paths reach the same byte conversion.
    if (const auto byte = riga.textBytes(colonna))
        return daTesto(*byte);
    return daTesto(db::encode(riga.text(colonna)));
}

// Empty, keeping the room of the text for its next value.
void svuota(QByteArray &testo)
{
    if (!testo.isEmpty())
        testo.resize(0);
}

// A text column's bytes after those of `campo` (NULL adds nothing): copied from the row, in the
// room the field already has. A column of another type gives its SQL form.
void accoda(const db::Statement &riga, int colonna, QByteArray &campo)
{
    // Tried first. A column with no bytes appends only when it is not NULL, so NULL leaves the
    // field as it was.
    if (const auto byte = riga.textBytes(colonna))
        campo.append(byte->data(), byte->size());
    else if (!riga.isNull(colonna))
        campo.append(db::encode(riga.text(colonna)));
}

// A text column as the document keeps it: its bytes (NULL reads empty), copied from the row into
// the room the field already has.
void leggi(const db::Statement &riga, int colonna, QByteArray &campo)
{
    // Resizing and copying over the field reuses its buffer when the new text fits.
    if (const auto byte = riga.textBytes(colonna)) {
        campo.resize(byte->size());
        std::memcpy(campo.data(), byte->data(), size_t(byte->size()));
        return;
    }
    // This path is taken when the column has no bytes. The field is emptied and then filled by
    // accoda, so NULL ends empty and any other type ends as its SQL form.
    svuota(campo);
    accoda(riga, colonna, campo);
}

qint64 intero(const db::Statement &riga, int colonna)
{
    // A column with no integer value reads 0.
    return riga.integer(colonna).value_or(0);
}

int colonna(const db::Statement &riga, const char *nome)
{
    // Columns are looked up by name once per layout. A missing alias throws db::Error naming it at
    // the first row loaded.
    const int indice = riga.columnIndex(QLatin1String(nome));
    if (indice < 0)
        throw db::Error(QStringLiteral("Colonna sconosciuta: %1").arg(QLatin1String(nome)));
    return indice;
}

} // namespace

// ---- TColliSpediz ----

TColloSpediz &TColliSpediz::AggiungiCollo()
{
    // Slots at or past m_numero already exist from earlier documents. They are reset and reused
    // instead of being allocated again.
    if (size_t(m_numero) < m_colli.size()) {
        TColloSpediz &collo = *m_colli[size_t(m_numero)];
        svuota(collo.Codice);
        collo.Peso = collo.Lunghezza = collo.Profondita = collo.Altezza = 0;
    } else {
        m_colli.push_back(std::make_unique<TColloSpediz>());
    }
    // Post-increment: the slot at the old count is returned, and then it is counted.
    return *m_colli[size_t(m_numero++)];
}

// ---- TDocumentoSpedizDHL ----

const QString TDocumentiSpedizDHL::SqlColli = QStringLiteral(
    "SELECT\n"
    "  A.CODICE,\n"
    "  B.PESO,\n"
    "  B.LUNGHEZZA,\n"
    "  B.ALTEZZA,\n"
    "  B.PROFONDITA\n"
    "FROM\n"
    "  PKLISTCOLLI A\n"
    "  LEFT JOIN TIPICARTONI B ON A.TIPOCARTONE=B.CODICE\n"
    "WHERE\n"
    "  A.LINEADOC=:LINEADOC\n"
    "  AND A.IDDOC=:IDDOC\n"
    "ORDER BY\n"
    "  A.CODICE");

TDocumentoSpedizDHL::TDocumentoSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      m_transazione(std::make_unique<db::Transaction>(GetTabXForm()->IBDatabase1,
                                                      db::TransactionKind::ReadCommittedReadOnly))
{
    // Starts from empty fields, so a document object is valid before its first load.
    Azzera();
}

TDocumentoSpedizDHL::~TDocumentoSpedizDHL()
{
    m_colli.reset();  // before its transaction
}

void TDocumentoSpedizDHL::Azzera()
{
    ID = 0;
    DataDocumento = QDate();
    ProdottoDHL = 0;
    ValorePerDogana = 0;
    MotivoEsportazione = 0;
    Contrassegno = false;
    ValoreContrassegno = 0;
    // Every text field must be listed here. DestTelefono and DestFax, for example, are only
    // written on the customer/supplier path, so without this they would keep the previous
    // document's values.
    for (QByteArray *t : {&Linea, &NDocumento, &ShipmentReference, &IdentificativoConsegna, &ValutaPerDogana,
                          &IvaMittente, &ValutaContrassegno, &ModoIncassoContrassegno, &Descrizione, &DestNome,
                          &DestContatto, &DestIndirizzo, &DestCitta, &DestCap, &DestNazione, &DestTelefono, &DestFax})
        svuota(*t);
    Colli.Clear();
}

void TDocumentoSpedizDHL::Carica(const db::Statement &riga)
{
    // Clearing first matters because some fields are only written on some paths of CaricaDati.
    Azzera();
    // The document's own fields first: they name the parcels' document.
    CaricaDati(riga);
    caricaColli();
}

void TDocumentoSpedizDHL::caricaColli()
{
    // Prepared on the first load, then reused for every later document.
    if (!m_colli)
        m_colli = std::make_unique<db::Statement>(*m_transazione, TDocumentiSpedizDHL::SqlColli);
    db::Statement &q = *m_colli;
    // The line is bound when it changes, from a copy of its own: the document's field is refilled
    // in its room by the next document.
    if (!m_lineaLegata || m_lineaColli != Linea) {
        // m_lineaColli keeps the bound line so the next document's line can be compared against
        // it.
        m_lineaColli = QByteArray(Linea.constData(), Linea.size());
        q.bind(QStringLiteral("LINEADOC"), db::Value(m_lineaColli));
        m_lineaLegata = true;
    }
    // The ID changes with each document, so it is bound every time.
    q.bind(QStringLiteral("IDDOC"), db::Value(std::int64_t(ID)));
    q.open();
    while (q.next()) {
        TColloSpediz &collo = Colli.AggiungiCollo();
        leggi(q, 0, collo.Codice);
        // Codes longer than LunghezzaCodiceCollo bytes are cut to that length.
        if (collo.Codice.size() > LunghezzaCodiceCollo)
            collo.Codice.truncate(LunghezzaCodiceCollo);
        // These columns come through the LEFT JOIN. A parcel with no matching carton type reads
        // NULL, which gives 0 for weight and every size.
        collo.Peso = numero(q, 1);
        collo.Lunghezza = numero(q, 2);
        collo.Altezza = numero(q, 3);
        collo.Profondita = numero(q, 4);
    }
    // Closed so the next document can open it again with new parameters.
    q.close();
}

// ---- TDDTSpedizDHL ----

struct TDDTSpedizDHL::TColonne {
    // Resolves every column index by name from the first row loaded. SqlDDT and SqlDDTPerID share
    // the same select list, so one TColonne fits rows from both.
    explicit TColonne(const db::Statement &r)
        : id(colonna(r, "ID")), linea(colonna(r, "LINEA")), data(colonna(r, "DATADOCUMENTO")),
          numero(colonna(r, "NDOCUMENTO")), destRagsoc(colonna(r, "DEST_RAGSOC")),
          destIndirizzo(colonna(r, "DEST_INDIRIZZO")), destCitta(colonna(r, "DEST_CITTA")),
          destCap(colonna(r, "DEST_CAP")), destNazione(colonna(r, "DEST_NAZIONE")),
          cli{colonna(r, "CLI_RAGSOC"), colonna(r, "CLI_INDIRIZZO"), colonna(r, "CLI_NUMEROCIVICO"),
              colonna(r, "CLI_CITTA"), colonna(r, "CLI_CAP"), colonna(r, "CLI_NAZIONE"),
              colonna(r, "CLI_TELEFONO1"), colonna(r, "CLI_FAX")},
          forn{colonna(r, "FOR_RAGSOC"), colonna(r, "FOR_INDIRIZZO"), colonna(r, "FOR_NUMEROCIVICO"),
               colonna(r, "FOR_CITTA"), colonna(r, "FOR_CAP"), colonna(r, "FOR_NAZIONE"),
               colonna(r, "FOR_TELEFONO1"), colonna(r, "FOR_FAX")},
          shipmentReference(colonna(r, "SHIPMENTREFERENCE")),
          identificativoConsegna(colonna(r, "IDENTIFICATIVOCONSEGNARAGGRUPP")), contatto(colonna(r, "CONTATTO")),
          prodotto(colonna(r, "CODICEPRODOTTODHL")), valorePerDogana(colonna(r, "VALOREPERDOGANA")),
          valutaPerDogana(colonna(r, "VALUTAPERDOGANA")), motivo(colonna(r, "MOTIVOESPORTAZIONE")),
          ivaMittente(colonna(r, "IVAMITTENTE")), valoreContrassegno(colonna(r, "VALORECONTRASSEGNO")),
          flagContrassegno(colonna(r, "FLAGRICHIESTACONTRASSEGNO")),
          valutaContrassegno(colonna(r, "VALUTACONTRASSEGNO")),
          modoIncasso(colonna(r, "MODOINCASSOCONTRASSEGNO")), descrizione(colonna(r, "DESCRIZIONE")),
          cliFor(colonna(r, "CLIFOR"))
    {
    }

    // The address columns of a customer or a supplier.
    struct TAnagrafica {
        // Indexes into the row for the same eight fields of CLIENTI or FORNITO.
        int ragsoc, indirizzo, civico, citta, cap, nazione, telefono, fax;
    };

    int id, linea, data, numero;
    int destRagsoc, destIndirizzo, destCitta, destCap, destNazione;
    TAnagrafica cli, forn;
    int shipmentReference, identificativoConsegna, contatto, prodotto, valorePerDogana, valutaPerDogana, motivo,
        ivaMittente, valoreContrassegno, flagContrassegno, valutaContrassegno, modoIncasso, descrizione, cliFor;
};

TDDTSpedizDHL::TDDTSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TDocumentoSpedizDHL(owner, dataModule)
{
}

TDDTSpedizDHL::~TDDTSpedizDHL() = default;

void TDDTSpedizDHL::CaricaDati(const db::Statement &r)
{
    // Built once from the first row; later rows are assumed to have the same layout.
    if (!m_colonne)
        m_colonne = std::make_unique<TColonne>(r);
    const TColonne &c = *m_colonne;

    // The ID is cut to 32 bits here.
    ID = qint32(intero(r, c.id));
    leggi(r, c.linea, Linea);
    const db::Value data = r.value(c.data);
    // NULL, or any variant that is not a date, gives a null QDate.
    DataDocumento = std::holds_alternative<QDate>(data) ? std::get<QDate>(data) : QDate();
    leggi(r, c.numero, NDocumento);

    // A document without shipping data reads empty texts and zeros here.
    leggi(r, c.shipmentReference, ShipmentReference);
    leggi(r, c.identificativoConsegna, IdentificativoConsegna);
    // The code tables have at most four entries, so 0..4 fits in quint8. Text with no match reads
    // 0.
    ProdottoDHL = quint8(codice(r, c.prodotto, ProdottoDHLDaTesto));
    ValorePerDogana = numero(r, c.valorePerDogana);
    leggi(r, c.valutaPerDogana, ValutaPerDogana);
    MotivoEsportazione = quint8(codice(r, c.motivo, MotivoEsportazioneDaTesto));
    leggi(r, c.ivaMittente, IvaMittente);
    // Only exactly 1 sets the flag. NULL reads 0, so it gives false.
    Contrassegno = intero(r, c.flagContrassegno) == 1;
    ValoreContrassegno = numero(r, c.valoreContrassegno);
    leggi(r, c.valutaContrassegno, ValutaContrassegno);
    leggi(r, c.modoIncasso, ModoIncassoContrassegno);
    leggi(r, c.descrizione, Descrizione);
    leggi(r, c.contatto, DestContatto);

    // The consignee: the DDT's own destination when it has a name; otherwise the customer or the
    // supplier, as the document type is bound to one or the other.
    leggi(r, c.destRagsoc, DestNome);
    // A named destination takes every address field from the DDT. Telephone and fax stay empty as
    // Azzera left them.
    if (!DestNome.isEmpty()) {
        leggi(r, c.destIndirizzo, DestIndirizzo);
        leggi(r, c.destCitta, DestCitta);
        leggi(r, c.destCap, DestCap);
        leggi(r, c.destNazione, DestNazione);
        return;
    }
    const TColonne::TAnagrafica *anagrafica = nullptr;
    // CLIFOR is 'C' when the document type has no value (COALESCE). Any text other than "C" or "F"
    // gives 0 and leaves the consignee fields empty.
    switch (codice(r, c.cliFor, CliForDaTesto)) {
    case 1:
        anagrafica = &c.cli;
        break;
    case 2:
        anagrafica = &c.forn;
        break;
    default:
        return;
    }
    leggi(r, anagrafica->ragsoc, DestNome);
    // The civic number follows the street at once, as the address books hold them.
    leggi(r, anagrafica->indirizzo, DestIndirizzo);
    // The number is appended with no separator between street and number.
    accoda(r, anagrafica->civico, DestIndirizzo);
    leggi(r, anagrafica->citta, DestCitta);
    leggi(r, anagrafica->cap, DestCap);
    leggi(r, anagrafica->nazione, DestNazione);
    leggi(r, anagrafica->telefono, DestTelefono);
    leggi(r, anagrafica->fax, DestFax);
}

// ---- TDocumentiSpedizDHL ----

const QString TDocumentiSpedizDHL::SqlDDT = QStringLiteral(
    "SELECT\n"
    "  B.ID,\n"
    "  B.LINEA,\n"
    "  B.DATADOCUMENTO,\n"
    "  B.NDOCUMENTO,\n"
    "  B.RAGSOCDEST AS DEST_RAGSOC,\n"
    "  B.INDIRIZZODEST AS DEST_INDIRIZZO,\n"
    "  B.CITTADEST AS DEST_CITTA,\n"
    "  B.CAPDEST AS DEST_CAP,\n"
    "  B.NAZIONEDEST AS DEST_NAZIONE,\n"
    "  B.CODICECLIENTE,\n"
    "  B.CODICEFORNITORE,\n"
    "  C.CODICE AS CLI_CODIFICATO,\n"
    "  C.RAGSOC AS CLI_RAGSOC,\n"
    "  C.INDIRIZZO AS CLI_INDIRIZZO,\n"
    "  C.NUMEROCIVICO AS CLI_NUMEROCIVICO,\n"
    "  C.CITTA AS CLI_CITTA,\n"
    "  C.CAP AS CLI_CAP,\n"
    "  C.CODICEPAESE AS CLI_NAZIONE,\n"
    "  C.TELEFONO1 AS CLI_TELEFONO1,\n"
    "  C.FAX AS CLI_FAX,\n"
    "  D.CODICE AS FOR_CODIFICATO,\n"
    "  D.RAGSOC AS FOR_RAGSOC,\n"
    "  D.INDIRIZZO AS FOR_INDIRIZZO,\n"
    "  D.NUMEROCIVICO AS FOR_NUMEROCIVICO,\n"
    "  D.CITTA AS FOR_CITTA,\n"
    "  D.CAP AS FOR_CAP,\n"
    "  D.CODICEPAESE AS FOR_NAZIONE,\n"
    "  D.TELEFONO1 AS FOR_TELEFONO1,\n"
    "  D.FAX AS FOR_FAX,\n"
    "  E.ID AS DETTSPEDIZ_ID,\n"
    "  E.SHIPMENTREFERENCE,\n"
    "  E.IDENTIFICATIVOCONSEGNARAGGRUPP,\n"
    "  E.CONTATTO,\n"
    "  E.CODICEPRODOTTODHL,\n"
    "  E.VALOREPERDOGANA,\n"
    "  E.VALUTAPERDOGANA,\n"
    "  E.MOTIVOESPORTAZIONE,\n"
    "  E.IVAMITTENTE,\n"
    "  E.VALORECONTRASSEGNO,\n"
    "  E.FLAGRICHIESTACONTRASSEGNO,\n"
    "  E.VALUTACONTRASSEGNO,\n"
    "  E.MODOINCASSOCONTRASSEGNO,\n"
    "  E.DESCRIZIONE,\n"
    "  COALESCE(F.COLLEGATOACLIOFOR,'C') AS CLIFOR\n"
    "FROM\n"
    "  (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) A\n"
    "  JOIN DDT B ON A.IDDDT=B.ID\n"
    "  LEFT JOIN CLIENTI C ON B.CODICECLIENTE=C.CODICE\n"
    "  LEFT JOIN FORNITO D ON B.CODICEFORNITORE=D.CODICE\n"
    "  LEFT JOIN DATI_SPEDIZ E ON B.ID=E.ID_DOC AND B.LINEA=E.LINEA\n"
    "  LEFT JOIN TIPIDOC F ON B.TIPODOCUMENTO=F.TIPODOCUMENTO\n"
    "ORDER BY\n"
    "  B.ID");

// The same columns for one document named by its ID, without a session.
const QString TDocumentiSpedizDHL::SqlDDTPerID = [] {
    // The session's documents give way to the one document; the rest is the same text.
    static const QString sessione =
        QStringLiteral("  (SELECT DISTINCT IDDDT FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=:SESSIONE) A\n  JOIN DDT B ON A.IDDDT=B.ID\n");
    static const QString ordine = QStringLiteral("ORDER BY\n  B.ID");
    QString sql = TDocumentiSpedizDHL::SqlDDT;
    // Checked only in debug builds. Changing the session join or the ORDER BY text in SqlDDT would
    // otherwise silently leave this query unchanged.
    Q_ASSERT(sql.contains(sessione) && sql.endsWith(ordine));
    // The session subquery and its join become a plain DDT B, so the LEFT JOINs that follow still
    // hang off B.
    sql.replace(sessione, QStringLiteral("  DDT B\n"));
    sql.chop(ordine.size());
    // The trailing ORDER BY is removed and replaced by a filter on one ID. A single row needs no
    // order.
    return sql + QStringLiteral("WHERE\n  B.ID=:ID");
}();

TDocumentiSpedizDHL::TDocumentiSpedizDHL(QObject *owner, TFiltroSpediz *filtro, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      m_filtro(filtro),
      m_transazione(std::make_unique<db::Transaction>(GetTabXForm()->IBDatabase1,
                                                      db::TransactionKind::ReadCommittedReadOnly))
{
}

TDocumentiSpedizDHL::~TDocumentiSpedizDHL()
{
    // Each statement is destroyed before the transaction member it was made on.
    m_perID.reset();
    for (auto &q : m_query)
        q.reset();  // before their transaction
}

db::Statement &TDocumentiSpedizDHL::query()
{
    const int tipo = m_filtro->TipoLineaDocumenti();
    // Only document-line type 0 is handled. Any other type throws on every step, including Fine
    // and Corrente.
    if (tipo != 0)
        throw ESpediz(QStringLiteral("Tipo linea documenti non gestita"));
    // The statement and the shared document object are created on the first use. CaricaDocumento
    // creates the same object if it runs first.
    if (!m_query[0]) {
        m_query[0] = std::make_unique<db::Statement>(*m_transazione, SqlDDT);
        if (!m_corrente)
            m_corrente = new TDDTSpedizDHL(this, DataModule());
    }
    return *m_query[0];
}

void TDocumentiSpedizDHL::Primo()
{
    db::Statement &q = query();
    // Closing before binding lets Primo restart a query that is already open, for example with a
    // new session stamp.
    q.close();
    // The session stamp text becomes a 64-bit integer. Text that is not a number gives 0.
    q.bind(QStringLiteral("SESSIONE"), db::Value(std::int64_t(m_filtro->TimbroSessione().toLongLong())));
    q.open();
    caricaRiga();
}

void TDocumentiSpedizDHL::CaricaDocumento(qint64 id)
{
    if (!m_perID) {
        m_perID = std::make_unique<db::Statement>(*m_transazione, SqlDDTPerID);
        if (!m_corrente)
            m_corrente = new TDDTSpedizDHL(this, DataModule());
    }
    m_perID->close();
    m_perID->bind(QStringLiteral("ID"), db::Value(std::int64_t(id)));
    m_perID->open();
    // Sets m_fine too, so Fine and Corrente then describe this one document. An ID with no row
    // leaves a cleared object and Corrente returns nullptr.
    m_fine = !m_perID->next();
    if (m_fine)
        m_corrente->Azzera();
    else
        m_corrente->Carica(*m_perID);
}

void TDocumentiSpedizDHL::Successivo()
{
    // Called for its checks and the lazy creation, not for its result.
    query();
    if (!m_fine)
        caricaRiga();
}

bool TDocumentiSpedizDHL::Fine()
{
    query();
    return m_fine;
}

TDocumentoSpedizDHL *TDocumentiSpedizDHL::Corrente()
{
    query();
    // The returned object is the same one every time. Its contents change at the next load.
    return m_fine ? nullptr : m_corrente;
}

void TDocumentiSpedizDHL::caricaRiga()
{
    // query() has already run by this point, so m_query[0] exists.
    db::Statement &q = *m_query[0];
    // A row that is not there marks the end and clears the document.
    m_fine = !q.next();
    if (m_fine)
        m_corrente->Azzera();
    else
        m_corrente->Carica(q);
}
