#pragma once
// The documents of a DHL send as the DHL file needs them: each DDT of the selection session
// with its DHL service data (product, customs, cash on delivery, description), its consignee and
// the parcels of its packing list with the weight and size of their carton type.
// TDocumentiSpedizDHL walks the session's DDTs by ID and refills one current document for each.
// Texts are kept as the database holds them, bytes of its code page (Windows-1252), which are the
// bytes the DHL file writes: db::decode gives their characters for a message.
#include "dhl/codicidhl.h"
#include "session/componentspediz.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class TFiltroSpediz;
namespace db {
class Statement;
class Transaction;
}

// One parcel: its code and the weight and size of its carton type (0 when the parcel has no
// carton type, or one that TIPICARTONI does not hold).
struct TColloSpediz {
    QByteArray Codice;  // at most 30 bytes
    double Peso = 0;
    double Lunghezza = 0;
    double Profondita = 0;
    double Altezza = 0;
};

// The parcels of a document, owned by the list. A list refilled document after document keeps
// the room of its parcels.
class TColliSpediz {
public:
    // A new empty parcel at the end of the list (a reused one keeps the room of its code).
    TColloSpediz &AggiungiCollo();
    TColloSpediz &Collo(int indice) { return *m_colli[size_t(indice)]; }
    const TColloSpediz &Collo(int indice) const { return *m_colli[size_t(indice)]; }
    int Count() const { return m_numero; }
    void Clear() { m_numero = 0; }

private:
    std::vector<std::unique_ptr<TColloSpediz>> m_colli;  // the first m_numero are the list
    int m_numero = 0;
};

class TDocumentoSpedizDHL : public TComponentSpediz {
    Q_OBJECT
public:
    static constexpr int LunghezzaCodiceCollo = 30;

    TDocumentoSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule);
    ~TDocumentoSpedizDHL() override;

    qint32 ID = 0;
    QByteArray Linea;
    QDate DataDocumento;
    QByteArray NDocumento;
    QByteArray ShipmentReference;
    QByteArray IdentificativoConsegna;
    quint8 ProdottoDHL = 0;         // ProdottoDHLDaTesto; 0: no product
    double ValorePerDogana = 0;
    QByteArray ValutaPerDogana;
    quint8 MotivoEsportazione = 0;  // MotivoEsportazioneDaTesto; 0: none
    QByteArray IvaMittente;
    bool Contrassegno = false;
    double ValoreContrassegno = 0;
    QByteArray ValutaContrassegno;
    QByteArray ModoIncassoContrassegno;
    QByteArray Descrizione;
    QByteArray DestNome;
    QByteArray DestContatto;
    QByteArray DestIndirizzo;
    QByteArray DestCitta;
    QByteArray DestCap;
    QByteArray DestNazione;
    QByteArray DestTelefono;
    QByteArray DestFax;
    TColliSpediz Colli;

    // Every field to zero or empty, no parcels; the texts keep their room for the next document.
    void Azzera();
    // Azzera, CaricaDati, then the parcels of the document (by its LINEA and ID).
    void Carica(const db::Statement &riga);

protected:
    virtual void CaricaDati(const db::Statement &riga) = 0;

private:
    void caricaColli();

    std::unique_ptr<db::Transaction> m_transazione;
    std::unique_ptr<db::Statement> m_colli;  // prepared on first use
    QByteArray m_lineaColli;  // the line bound to m_colli, a copy of its own
    bool m_lineaLegata = false;
};

// A transport document, filled from a row of the DDT list query.
class TDDTSpedizDHL : public TDocumentoSpedizDHL {
    Q_OBJECT
public:
    TDDTSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule);
    ~TDDTSpedizDHL() override;

protected:
    void CaricaDati(const db::Statement &riga) override;

private:
    struct TColonne;
    std::unique_ptr<TColonne> m_colonne;  // positions in the list query, found on the first row
};

class TDocumentiSpedizDHL : public TComponentSpediz {
    Q_OBJECT
public:
    // `filtro` is not owned and must outlive the list.
    TDocumentiSpedizDHL(QObject *owner, TFiltroSpediz *filtro, TDataModuleSpediz *dataModule);
    ~TDocumentiSpedizDHL() override;

    // Each raises "Tipo linea documenti non gestita" when the filter's kind of documents is not 0.
    void Primo();       // runs the list query again and loads its first row
    void Successivo();  // loads the next row
    bool Fine();        // past the last row
    TDocumentoSpedizDHL *Corrente();  // none when Fine
    // Loads the document of that ID alone, without the session (the dry run's checks): Corrente
    // is that document, or none when there is no such ID.
    void CaricaDocumento(qint64 id);

    // The list query: one row per DDT of the session (stamp bound as :SESSIONE), by DDT.ID.
    static const QString SqlDDT;
    // The same columns for one DDT (:ID), without a session.
    static const QString SqlDDTPerID;
    // The parcel query of one document (:LINEADOC, :IDDOC), by parcel code.
    static const QString SqlColli;

private:
    db::Statement &query();
    void caricaRiga();

    TFiltroSpediz *m_filtro;
    std::unique_ptr<db::Transaction> m_transazione;
    // One list query per kind of document line; only transport documents (kind 0) have one.
    std::array<std::unique_ptr<db::Statement>, 7> m_query;
    std::unique_ptr<db::Statement> m_perID;  // CaricaDocumento's
    TDDTSpedizDHL *m_corrente = nullptr;  // owned (child)
    bool m_fine = true;
};
