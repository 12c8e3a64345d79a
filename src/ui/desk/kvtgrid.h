#pragma once
// The suite's data grid, in the small form the module's windows need: a query over the company
// database read in batches (or all at once for a small table), a table view over it, a search
// of its own on one column, and a layout (column order and widths) kept per project, user and
// grid code.
//
// The layout goes to a per-user settings file, "Griglie_<user>.ini" in the folder the owner
// gives (the desk gives the "user" folder of the host, next to the user database), one group
// per project and grid code: it holds lists of column names and widths, which neither fit the
// user database's 255-character setting values nor belong to the company database.
#include "db/database.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTableView;
class QToolButton;

// A SELECT over a database in a given transaction. Opening runs the statement; the rows are
// read forward in batches as the reader asks for them (LeggiAltre), and kept in memory as the
// texts the grid shows. Named parameters take the values of Parametri.
class TKVTQuery : public QObject {
    Q_OBJECT
public:
    static constexpr int Blocco = 256;  // rows read per batch; the first batch comes with Open

    explicit TKVTQuery(QObject *owner = nullptr);
    ~TKVTQuery() override;

    db::Transaction *Transaction = nullptr;
    QStringList SQL;                    // the statement, one line per item
    QMap<QString, db::Value> Parametri;  // values of its named parameters

    // BeforeOpen runs first, so that a handler can still set SQL. Errors of the database reach
    // the caller; the query then stays closed.
    void Open();
    // Runs BeforeClose, then forgets the rows. Nothing happens when it is not open.
    void Close();
    // Closes without any handler (the owner is going away).
    void Rilascia();
    bool Active() const { return m_statement != nullptr; }

    const std::vector<db::Column> &Colonne() const { return m_colonne; }
    QString NomeColonna(int colonna) const;
    int NumeroRighe() const { return int(m_righe.size()); }  // rows read so far
    bool Esaurita() const { return m_esaurita; }             // every row has been read
    // Reads up to n more rows (all of them when n <= 0); returns how many it read.
    int LeggiAltre(int n);
    const QString &Testo(int riga, int colonna) const { return m_righe[size_t(riga)][size_t(colonna)]; }
    bool Numerica(int colonna) const;

signals:
    void BeforeOpen();
    void AfterOpen();
    void BeforeClose();
    void AfterClose();
    // Around every change of the rows as a whole (open, close), for the model.
    void InizioCambioDati();
    void FineCambioDati();

private:
    std::unique_ptr<db::Statement> m_statement;
    std::vector<db::Column> m_colonne;
    std::vector<std::vector<QString>> m_righe;
    bool m_esaurita = true;
};

// The rows of a TKVTQuery for a view: reset when the query opens or closes, extended batch by
// batch as the view scrolls towards the last row read.
class TKVTModello : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Blocco = TKVTQuery::Blocco;

    explicit TKVTModello(QObject *parent = nullptr);
    void SetQuery(TKVTQuery *query);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Reads every remaining row now.
    void LeggiTutto();

    // Captions of the columns by name; a column without one shows its name.
    QMap<QString, QString> Didascalie;
    QString Didascalia(int colonna) const;

    // Sorts the rows shown (all of them: the rest are read first) by a column: numbers as
    // numbers, dates as dates, texts alphabetically. Opening the query again shows them in
    // the query's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // The text of a cell as shown: amounts (two decimals in the database) with both decimals.
    QString testo(int riga, int colonna) const;

    TKVTQuery *m_query = nullptr;
    std::vector<int> m_ordine;  // row of the query shown at each position; empty: the query's order
    int m_righe = 0;  // rows shown; the query may have read more
    int m_colonne = 0;
};

class TKVTGrid : public QWidget {
    Q_OBJECT
public:
    explicit TKVTGrid(QWidget *parent = nullptr);
    ~TKVTGrid() override;

    // What the owner sets before opening the query.
    int CodiceProgetto = 0;
    qint64 Utente = 0;
    int Situazione = 0;           // grid code: the layout is kept under it
    QString NomeTabella;          // the table the grid shows
    bool TabellaPiccola = false;  // read every row when the query opens
    QString Directory;            // the suite's program folder ("BinDir")
    QString Ditta;                // company name
    QString CartellaImpostazioni; // where Griglie_<user>.ini lives; none: the layout is not kept
    QStringList SQLIniziale;      // the query as the owner built it: the search starts from it

    void SetDataSource(TKVTQuery *query);
    TKVTQuery *DataSource() const { return m_query; }
    TKVTModello *Modello() const { return m_modello; }
    QTableView *Vista() const { return m_vista; }

    // The stored layout is applied as soon as the query's columns are known.
    void ApplicaImpostazioni();
    // Stores the current column order and widths.
    void SalvaImpostazioni();
    // True while nothing worth storing is shown (no column yet, or a layout still to apply).
    bool NonSalvareImpostazioni() const;
    QString FileImpostazioni() const;

    // Its own search: rows whose column holds the text (any letter case); empty text shows the
    // initial SQL again. Emits InizioRicerca before it closes the query and FineRicerca after
    // it opened it again. Errors of the database are shown as errors.
    void Cerca(const QString &colonna, const QString &testo);
    bool RicercaAttiva() const { return m_ricercaAttiva; }
    // The column the search starts on (its name) and what the search says when nothing
    // matches, both set by the owner.
    QString ColonnaRicercaIniziale;
    QString TestoNessunRisultato = QStringLiteral("Nessuna riga trovata");
    QString EsitoRicerca() const;  // what the search bar says ("" when the last search found rows)
    // True while the rows shown are narrowed by the grid's own search.
    bool RicercaApplicata() const { return !m_testoApplicato.isEmpty(); }
    // Clears the search text and shows every row of the owner's query again.
    void MostraTutto();

signals:
    void InizioRicerca();
    void FineRicerca();

private:
    // Column names in the order shown, with their widths.
    struct Layout {
        QStringList colonne;
        QList<int> larghezze;
    };
    Layout layoutCorrente() const;
    void applica(const Layout &layout);
    void larghezzePredefinite();
    void dopoApertura();
    void aggiornaColonneRicerca();
    void cercaDaBarra();
    QString gruppoImpostazioni() const;

    Layout m_layoutLetto;

    TKVTQuery *m_query = nullptr;
    TKVTModello *m_modello;
    QTableView *m_vista;
    QComboBox *m_colonnaRicerca;
    QLineEdit *m_testoRicerca;
    QToolButton *m_bottoneCerca;
    class QLabel *m_esitoRicerca;
    bool m_layoutDaApplicare = false;  // read by ApplicaImpostazioni, not shown yet
    bool m_ricercaAttiva = false;
    QString m_testoApplicato;  // the search text the rows shown are narrowed by
};
