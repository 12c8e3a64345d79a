#pragma once
// The three builders that turn a received piece's serial barcode into a document line:
// TDDT_RiconosciBarcode splits the serial into article code and extension by the warehouse's
// composition standard and creates a missing article from the classification segments of the
// serial; TDDT_AgganciaArticolo reads the article's data for the line and refuses a blocked one;
// TDDT_InserisciRighe numbers and inserts the lines of one document.
//
// All of them work in the session's default transaction, which they start when it is not
// active and never end: the loader commits or rolls back the whole document. Each statement is
// prepared once per builder (the line insert once per shape of line) and only rebound per piece,
// since a receipt carries thousands of pieces; what a builder has learnt about an article (that it exists, its data) is kept for the
// later pieces of the same load.
#include "db/value.h"
#include "session/errore.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TDataModuleDocF;
class TTabXForm;
namespace db {
class Statement;
}

// A serial that the composition standard cannot split into code and extension.
class EDDT_Avviso : public ESpediz {
public:
    using ESpediz::ESpediz;
};

// One classification row; Codice 0 = not found.
struct TDDT_ClassifRecord {
    int Codice = 0;
    QString Descrizione;   // the short key articles keep in CLASSIFICAZIONEn
    QString Descrizione1;
    QString Descrizione2;
};

// One line to insert. A cleared record: every text empty, every number 0 (stored as NULL).
struct TDDT_RigaRecord {
    // Longest texts of the fields; the caller cuts a longer value when it fills the record.
    static constexpr int LunghezzaCodice = 30;
    static constexpr int LunghezzaEstensione = 3;
    static constexpr int LunghezzaDescrizione = 50;
    static constexpr int LunghezzaUdm = 4;
    static constexpr int LunghezzaSeriale = 40;

    QString CodiceArticolo;
    QString EstensioneCodice;
    QString CodiceArticoloCliFor;
    QString Descrizione;
    QString Udm;
    double Quantita = 0;
    double PrezzoUnitario = 0;
    double Sconto1 = 0;
    double Sconto2 = 0;
    double Sconto3 = 0;
    int CodIva = 0;
    int Agente = 0;
    double PercProvvigione = 0;
    QString Seriale;
    QString CodiceCartone;
    QString SerialeCartone;
};

// The data of one article that a receipt's line takes; a NULL column gives an empty text or 0.
struct TDDT_ArticoloRecord {
    QString Codice, Estensione, Descrizione1, Udm;
    int CodIva = 0;
    double PrezzoAcquistoNetto = 0;
    bool Bloccato = false;  // STATUS 1
};

// What one load has learnt about the articles of the codes it met: every extension of a code
// is read with one statement when the code first comes up, and the articles the load creates
// are added, so that the later pieces of a code ask the database nothing. The load's own
// transaction sees no other change to those rows, so the answers are the database's.
class TDDT_ArticoliNoti : public QObject {
    Q_OBJECT
public:
    // The one of the services module of a load (made on first use).
    static TDDT_ArticoliNoti &Di(TDataModuleDocF *docF);

    // The article of that code and extension (an empty extension finds one without), or nullptr.
    const TDDT_ArticoloRecord *Cerca(const QString &codice, const QString &estensione);
    // An article the load has just created.
    void Aggiungi(const TDDT_ArticoloRecord &articolo);

private:
    TDDT_ArticoliNoti(TDataModuleDocF *docF);
    // The articles of a code, as the table gives them; read on first use.
    std::vector<TDDT_ArticoloRecord> &articoliDi(const QString &codice);

    TTabXForm *m_sessione;
    std::unique_ptr<db::Statement> m_codice;
    // By code without its trailing blanks: every extension of the code, in the table's order.
    QHash<QString, std::vector<TDDT_ArticoloRecord>> m_articoli;
    // The last answer: the linker asks for the article the recogniser has just looked for.
    // Cleared at every insert, which may move the records.
    QString m_ultimoCodice, m_ultimaEstensione;
    const TDDT_ArticoloRecord *m_ultimo = nullptr;
};

class TDDT_RiconosciBarcode : public QObject {
    Q_OBJECT
public:
    // Takes the composition standard and the three link flags of the services.
    TDDT_RiconosciBarcode(QObject *owner, TDataModuleDocF *docF);
    ~TDDT_RiconosciBarcode() override;

    quint8 StdCompSeriali = 0;  // 0..4
    QString CodiceArticolo;
    QString Estensione;
    bool CollegaClassificazione1 = false;
    bool CollegaClassificazione2 = false;
    bool CollegaClassificazione3 = false;

    // Sets CodiceArticolo and Estensione; creates the article when it does not exist. A serial
    // that cannot be split raises EDDT_Avviso, every other failure ESpediz.
    void Riconosci(const QString &barcode);

private:
    TDDT_ClassifRecord classificazione(int livello, const QString &ricerca, int collegamento);
    void creaArticolo(const QString &barcode, TDDT_ClassifRecord livelli[4]);
    db::Statement &statement(std::unique_ptr<db::Statement> &s, const QString &sql);

    TDataModuleDocF *m_docF;
    TTabXForm *m_sessione;
    std::unique_ptr<db::Statement> m_classif[4];
    std::unique_ptr<db::Statement> m_inserisci;
    std::unique_ptr<db::Statement> m_codice2;
    QHash<QString, TDDT_ClassifRecord> m_classifNote;  // level, link and key of a lookup done
    QHash<QString, QString> m_codice2Noti;              // level-2 key -> its DESCRIZIONE1
};

class TDDT_AgganciaArticolo : public QObject {
    Q_OBJECT
public:
    TDDT_AgganciaArticolo(QObject *owner, TDataModuleDocF *docF);
    ~TDDT_AgganciaArticolo() override;

    // The last linked article.
    TDDT_ArticoloRecord Articolo;

    // True when the article exists and is not blocked; fills Articolo (cleared when missing).
    bool Aggancia(const QString &codice, const QString &estensione);

private:
    TDataModuleDocF *m_docF;
};

class TDDT_InserisciRighe : public QObject {
    Q_OBJECT
public:
    // Lines of incoming documents (RIGHEDDTCAR) when documentoCarico, of DDT (RIGHEDDT)
    // otherwise. Starts numbering after the highest NRIGA the document already has.
    TDDT_InserisciRighe(QObject *owner, bool documentoCarico, qint64 idDocumento, TDataModuleDocF *docF);
    ~TDDT_InserisciRighe() override;

    const qint64 IdDocumento;
    const bool DocumentoCarico;
    int UltimaRiga = 0;

    // Inserts the line with the next number: empty texts and zero numbers as NULL, the
    // apostrophes of the description as the acute accent; IMPORTO is price x quantity less the
    // discounts, computed as the database computes it.
    // A database error raises "Inserimento riga fallito:" + CR + message, UltimaRiga unchanged.
    void InserisciRiga(const TDDT_RigaRecord &riga);

    // SUM(IMPORTO) of the document as the database would give it (NULL when no line has an
    // amount), told from the lines this inserter wrote without reading them back; nullopt when
    // it cannot be told for sure: the document had lines already, or an amount fell so near
    // half a cent that only the database knows its rounding.
    std::optional<db::Value> TotaleImporti() const;

private:
    // The values of a line, one per parameter of the insert.
    enum TParametro {
        pNRiga, pCodiceArticolo, pEstensioneCodice, pCodiceArticoloCliFor, pDescrizione, pUdm, pQuantita,
        pPrezzoUnitario, pSconto1, pSconto2, pSconto3, pImporto, pCodIva, pAgente, pPercProvvigione, pSeriale, pCodiceCartone,
        pSerialeCartone, NumeroParametri
    };
    // The insert of the lines of one shape: the values a line leaves empty are written NULL in
    // the statement's text, so that the lines pass only the values they carry (a receipt's
    // lines come in a handful of shapes, each prepared once). Each parameter's positions are
    // found once: a line binds by position.
    struct TInserimento {
        std::unique_ptr<db::Statement> Statement;
        std::vector<int> Posizioni[NumeroParametri];
    };
    // `presenti`: bit p set when parameter p has a value; kQuantitaUno when the quantity is 1,
    // which the statement's text then holds instead of a parameter (a receipt's every piece).
    static constexpr quint32 kQuantitaUno = 1u << NumeroParametri;
    TInserimento &inserimento(quint32 presenti);

    TDataModuleDocF *m_docF;
    QString m_tabella;
    std::unordered_map<quint32, TInserimento> m_inserimenti;  // by the bits of the values present
    // The amounts written, in cents as stored; m_totaleCerto false once the sum cannot be told.
    qint64 m_totaleCentesimi = 0;
    int m_importi = 0;
    bool m_totaleCerto = true;
};
