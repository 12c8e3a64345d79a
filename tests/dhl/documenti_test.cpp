// The documents of a DHL send read from a company of their own: the consignee rule, the decoded
// codes, the shipping data of the document's line, the parcels with their carton types.
#include "dhl/documentispedizdhl.h"
#include "dhl/filtrospedizdhl.h"
#include "session/errore.h"
#include "support/ambiente.h"

#include <functional>

using testsupport::AmbienteSpediz;
using testsupport::Schema;

namespace {

// Builds a company schema with two customers, one supplier, two document types, one carton type
// and five transport documents that all have VETTORE 2, plus their shipping data and parcels, then
// queries a DHL filter over them.
class DocumentiDHLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set to the same carrier, 2, that each inserted DDT row carries in VETTORE.
        a.parametro(QStringLiteral("DHL_TRASPORTATORE"), QStringLiteral("2"));
        // Shipping data and parcels point at a document through its line as well as its ID, so
        // rows 11 and 12, and parcels 1 to 4, share document ID 2 but differ in line.
        for (const char *sql : {
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, NUMEROCIVICO, CITTA, CAP, CODICEPAESE, TELEFONO1, FAX) "
                 "VALUES ('C1', 'Rossi Moda', 'Via Roma', '12', 'Torino', '10100', 'IT', '011 1', '011 2')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CITTA, CAP, CODICEPAESE) "
                 "VALUES ('C2', 'Senza Civico', 'Corso Francia', 'Rivoli', '10098', 'IT')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC, INDIRIZZO, NUMEROCIVICO, CITTA, CAP, CODICEPAESE, TELEFONO1, FAX) "
                 "VALUES ('F1', 'Tessiture Alpine', 'Via Lana', '3/B', 'Biella', '13900', 'IT', '015 1', '015 2')",
                 "INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('RESO', 'DDT', 'F')",
                 "INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('ALTRO', 'DDT', 'X')",
                 "INSERT INTO TIPICARTONI (CODICE, PESO, LUNGHEZZA, ALTEZZA, PROFONDITA) VALUES ('S40', 4.5, 40, 20, 30)",
                 // 1: own destination, customer with full data
                 "INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, TIPODOCUMENTO, VETTORE, "
                 "RAGSOCDEST, INDIRIZZODEST, CITTADEST, CAPDEST, NAZIONEDEST) VALUES (1, 'DDT', '2026-12-01', '101', "
                 "'C1', 'DDTV', 2, 'Magazzino Nord', 'Via Po 1', 'Milano', '20100', 'IT')",
                 // 2: customer (type without TIPIDOC row), three parcels
                 "INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, TIPODOCUMENTO, VETTORE) "
                 "VALUES (2, 'DDT', '2026-12-02', '102', 'C1', 'DDTV', 2)",
                 // 3: supplier-bound type, although the customer is set
                 "INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, CODICEFORNITORE, TIPODOCUMENTO, "
                 "VETTORE) VALUES (3, 'DDT', '2026-12-03', '103', 'C1', 'F1', 'RESO', 2)",
                 // 4: a type bound to neither
                 "INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, TIPODOCUMENTO, VETTORE) "
                 "VALUES (4, 'DDT', '2026-12-04', '104', 'C1', 'ALTRO', 2)",
                 // 5: customer without civic number, no shipping data
                 "INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, TIPODOCUMENTO, VETTORE) "
                 "VALUES (5, 'DDTW', '2026-12-05', '105', 'C2', 'DDTV', 2)",
                 "INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, SHIPMENTREFERENCE, IDENTIFICATIVOCONSEGNARAGGRUPP, "
                 "CONTATTO, CODICEPRODOTTODHL, VALOREPERDOGANA, VALUTAPERDOGANA, MOTIVOESPORTAZIONE, IVAMITTENTE, "
                 "FLAGRICHIESTACONTRASSEGNO, VALORECONTRASSEGNO, VALUTACONTRASSEGNO, MODOINCASSOCONTRASSEGNO, "
                 "DESCRIZIONE) VALUES (10, 'DDT', 1, 'R1', 'G1', 'Anna', 'WPX', 1234.5, 'GBP', 'T', 'IT0123', 1, "
                 "99.99, 'EUR', 'C', 'Abiti')",
                 // Of the two rows of document 2 only the one of its line counts.
                 "INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, CODICEPRODOTTODHL, DESCRIZIONE) "
                 "VALUES (11, 'DDTW', 2, 'DOX', 'Altra linea')",
                 "INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, CODICEPRODOTTODHL, MOTIVOESPORTAZIONE, DESCRIZIONE, "
                 "FLAGRICHIESTACONTRASSEGNO) VALUES (12, 'DDT', 2, 'DSI', 'R', 'Scarpe', 0)",
                 "INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, CODICEPRODOTTODHL, MOTIVOESPORTAZIONE) "
                 "VALUES (13, 'DDT', 3, 'ecx', 'p')",
                 "INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, CODICEPRODOTTODHL) VALUES (14, 'DDT', 4, 'ECX')",
                 // Parcels of document 2, given out of order: one without carton type, one with a type
                 // TIPICARTONI does not hold.
                 "INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) VALUES (1, 'P3', 'S40', 'DDT', 2)",
                 "INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) VALUES (2, 'P1', NULL, 'DDT', 2)",
                 "INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) VALUES (3, 'P2', 'XX', 'DDT', 2)",
                 // A parcel of another line with the same document number is not document 2's.
                 "INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) VALUES (4, 'Q1', 'S40', 'DDTW', 2)",
                 "INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) "
                 "VALUES (5, '1234567890123456789012345678901234', 'S40', 'DDT', 1)",
             })
            a.esegui(QString::fromUtf8(sql));
        // Each test builds a TDocumentiSpedizDHL on this filter after Interroga has run here, with
        // status SoloBlank.
        filtro = new TFiltroSpedizDDTDHL(a.radice.get(), a.dataModule.get());
        filtro->FiltroStatus = TSceltaStatus::SoloBlank;
        filtro->Interroga();
        // All five documents must pass the filter; ASSERT_EQ stops the test here if one is
        // dropped.
        ASSERT_EQ(filtro->NumeroDDT, 5);
    }

    AmbienteSpediz a{Schema::Company};
    // Created with a.radice as its first constructor argument and not deleted by the fixture.
    TFiltroSpedizDDTDHL *filtro = nullptr;
};

// One document's consignee fields flattened into a value with a defaulted ==, so the whole read
// sequence is compared in one EXPECT_EQ.
struct Destinatario {
    int id;
    QByteArray nome, indirizzo, citta, cap, nazione, telefono, fax;
    bool operator==(const Destinatario &) const = default;
};

// Prints the ID and then the seven byte fields joined by "|", so a failed comparison shows each
// consignee on one readable line.
std::ostream &operator<<(std::ostream &os, const Destinatario &d)
{
    return os << d.id << ' ' << QByteArrayList{d.nome, d.indirizzo, d.citta, d.cap, d.nazione, d.telefono, d.fax}
                                   .join('|')
                                   .toStdString();
}

TEST_F(DocumentiDHLTest, TheConsigneeComesFromTheDestinationTheCustomerOrTheSupplier)
{
    TDocumentiSpedizDHL documenti(nullptr, filtro, a.dataModule.get());
    QList<Destinatario> letti;
    // Cursor protocol: Primo starts, Fine tells when the cursor is past the last document,
    // Successivo advances and Corrente gives the current one.
    for (documenti.Primo(); !documenti.Fine(); documenti.Successivo()) {
        const TDocumentoSpedizDHL &d = *documenti.Corrente();
        letti.append({d.ID, d.DestNome, d.DestIndirizzo, d.DestCitta, d.DestCap, d.DestNazione, d.DestTelefono,
                      d.DestFax});
    }
    // Document 1 takes its own destination columns, which have no phone or fax. Document 2, whose
    // type has no TIPIDOC row, falls back to customer C1, with street and civic number joined
    // without a space ("Via Roma" + "12" gives "Via Roma12"). Document 3's type RESO is bound to
    // "F", so supplier F1 wins over the customer that is also set. Document 4's type ALTRO, bound
    // to "X", leaves every field empty. Document 5's customer has no civic number, so the street
    // stands alone.
    const QList<Destinatario> attesi{
        {1, "Magazzino Nord", "Via Po 1", "Milano", "20100", "IT", "", ""},
        {2, "Rossi Moda", "Via Roma12", "Torino", "10100", "IT", "011 1", "011 2"},
        {3, "Tessiture Alpine", "Via Lana3/B", "Biella", "13900", "IT", "015 1", "015 2"},
        {4, "", "", "", "", "", "", ""},
        {5, "Senza Civico", "Corso Francia", "Rivoli", "10098", "IT", "", ""},
    };
    EXPECT_EQ(letti, attesi);
    // Once Fine is true, Corrente returns null rather than the last document.
    EXPECT_EQ(documenti.Corrente(), nullptr);

    // Primo runs the query again.
    documenti.Primo();
    // After the cursor has run past the end, the first document is again the one with ID 1.
    ASSERT_NE(documenti.Corrente(), nullptr);
    EXPECT_EQ(documenti.Corrente()->ID, 1);
}

TEST_F(DocumentiDHLTest, ShippingDataAndParcelsAreThoseOfTheDocumentsLine)
{
    TDocumentiSpedizDHL documenti(nullptr, filtro, a.dataModule.get());
    documenti.Primo();
    const TDocumentoSpedizDHL *d = documenti.Corrente();
    ASSERT_NE(d, nullptr);
    // Every shipping field of document 1 comes from its DATI_SPEDIZ row 10: "WPX" decodes to 3,
    // "T" to 2, the flag 1 to true, and the amounts stay as stored.
    EXPECT_EQ(d->Linea, "DDT");
    EXPECT_EQ(d->NDocumento, "101");
    EXPECT_EQ(d->DataDocumento, QDate(2026, 12, 1));
    EXPECT_EQ(d->ShipmentReference, "R1");
    EXPECT_EQ(d->IdentificativoConsegna, "G1");
    EXPECT_EQ(d->DestContatto, "Anna");
    EXPECT_EQ(d->ProdottoDHL, 3);
    EXPECT_DOUBLE_EQ(d->ValorePerDogana, 1234.5);
    EXPECT_EQ(d->ValutaPerDogana, "GBP");
    EXPECT_EQ(d->MotivoEsportazione, 2);
    EXPECT_EQ(d->IvaMittente, "IT0123");
    EXPECT_TRUE(d->Contrassegno);
    EXPECT_DOUBLE_EQ(d->ValoreContrassegno, 99.99);
    EXPECT_EQ(d->ValutaContrassegno, "EUR");
    EXPECT_EQ(d->ModoIncassoContrassegno, "C");
    EXPECT_EQ(d->Descrizione, "Abiti");
    // Its only parcel is row 5, on line DDT and document 1.
    ASSERT_EQ(d->Colli.Count(), 1);
    EXPECT_EQ(d->Colli.Collo(0).Codice, "123456789012345678901234567890");  // cut to 30

    documenti.Successivo();
    d = documenti.Corrente();
    ASSERT_NE(d, nullptr);
    // Document 2 has row 11 on line DDTW and row 12 on line DDT; DSI decoding to 4 and R to 3 show
    // that row 12, the one on the document's own line, was read.
    EXPECT_EQ(d->ProdottoDHL, 4);
    EXPECT_EQ(d->MotivoEsportazione, 3);
    EXPECT_EQ(d->Descrizione, "Scarpe");
    EXPECT_FALSE(d->Contrassegno);
    EXPECT_EQ(d->ShipmentReference, "");  // nothing of the previous document is left
    // Four parcels carry IDDOC 2, but Q1 is on line DDTW, so three remain.
    ASSERT_EQ(d->Colli.Count(), 3);
    const struct {
        const char *codice;
        double peso, lunghezza, altezza, profondita;
    } colli[] = {{"P1", 0, 0, 0, 0}, {"P2", 0, 0, 0, 0}, {"P3", 4.5, 40, 20, 30}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TColloSpediz &c = d->Colli.Collo(i);
        EXPECT_EQ(c.Codice, colli[i].codice);
        EXPECT_DOUBLE_EQ(c.Peso, colli[i].peso);
        EXPECT_DOUBLE_EQ(c.Lunghezza, colli[i].lunghezza);
        EXPECT_DOUBLE_EQ(c.Altezza, colli[i].altezza);
        EXPECT_DOUBLE_EQ(c.Profondita, colli[i].profondita);
    }

    // The codes are compared exactly: lower case decodes to nothing.
    documenti.Successivo();
    EXPECT_EQ(documenti.Corrente()->ProdottoDHL, 0);
    EXPECT_EQ(documenti.Corrente()->MotivoEsportazione, 0);
    // No PKLISTCOLLI row points at document 3, so its parcel list is empty.
    EXPECT_EQ(documenti.Corrente()->Colli.Count(), 0);

    // Skips document 4 to reach document 5, which has no DATI_SPEDIZ row at all.
    documenti.Successivo();
    documenti.Successivo();
    d = documenti.Corrente();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ID, 5);  // without shipping data: empty texts and zeros
    EXPECT_EQ(d->ProdottoDHL, 0);
    EXPECT_EQ(d->Descrizione, "");
    EXPECT_EQ(d->ValorePerDogana, 0);
}

// A filter of another kind of documents than transport documents.
class FiltroAltriDocumenti : public TFiltroSpedizDDTDHL {
public:
    using TFiltroSpedizDDTDHL::TFiltroSpedizDDTDHL;
    // Reports a line type that the document reader does not handle, so every operation of the
    // reader on this filter must raise.
    int TipoLineaDocumenti() override { return 1; }
};

TEST_F(DocumentiDHLTest, OnlyTransportDocumentsAreHandled)
{
    // This filter is never queried, and the three calls below must still raise.
    FiltroAltriDocumenti altri(nullptr, a.dataModule.get());
    TDocumentiSpedizDHL documenti(nullptr, &altri, a.dataModule.get());
    // Each of Primo, Fine and Corrente is tried on its own; if one returns normally, ADD_FAILURE
    // records it and the loop goes on.
    for (const auto &operazione : std::initializer_list<std::function<void()>>{
             [&] { documenti.Primo(); }, [&] { documenti.Fine(); }, [&] { documenti.Corrente(); }}) {
        try {
            operazione();
            ADD_FAILURE() << "no error";
        } catch (const ESpediz &e) {
            // Only ESpediz is caught; any other exception type would end the test with an error.
            EXPECT_EQ(e.Messaggio(), QStringLiteral("Tipo linea documenti non gestita"));
        }
    }
}

} // namespace
