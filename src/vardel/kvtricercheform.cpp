/*
 * Implements the record-search dialog. The constructor checks every column the request names
 * against the table's metadata, builds one search box per search field and a read-only grid over a
 * filter proxy, loads the rows once, then places the current row. Typing in a box rebuilds the
 * per-column filter texts and re-filters the proxy; the rows are never read again. Risultato maps
 * the current proxy row back to the source model and joins the returned columns. Column names
 * reach the SQL only after the metadata check, and the filter value is bound as a parameter.
 */
#include "vardel/kvtricercheform.h"

#include "db/database.h"
#include "db/textcodec.h"
#include "db/valuetext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace vardel {

namespace {

// A row stays in the list when each search box's text is found (ignoring case) in its column.
class TFiltroCaselle : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // testi is indexed by source column, and an empty text turns that column's test off;
    // invalidateRowsFilter runs filterAcceptsRow again on every row.
    void Imposta(const QStringList &testi)
    {
        m_testi = testi;
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int riga, const QModelIndex &genitore) const override
    {
        // Columns past the end of m_testi are not tested, so an empty list keeps every row.
        // Example: with testi {"ros", ""}, a row whose column 0 is "Rossi" stays, whatever column
        // 1 holds.
        for (int c = 0; c < m_testi.size(); ++c) {
            if (m_testi[c].isEmpty())
                continue;
            const QString valore = sourceModel()->index(riga, c, genitore).data().toString();
            if (!valore.contains(m_testi[c], Qt::CaseInsensitive))
                return false;
        }
        return true;
    }

private:
    QStringList m_testi;
};

QString identificatore(const QString &nome)
{
    // Only names the metadata knows get here; the quotes keep them exactly as it lists them.
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

} // namespace

// The name is compared by plain equality, so it must be spelled as the metadata stores it; the
// fixed-width names come back padded, hence the trim.
QStringList ColonneTabella(db::Transaction &transazione, const QString &tabella)
{
    db::Statement s(transazione, QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS\n"
                                                "WHERE RDB$RELATION_NAME=:TABELLA\n"
                                                "ORDER BY RDB$FIELD_POSITION"));
    s.bind("TABELLA", tabella);
    QStringList colonne;
    while (s.next())
        colonne << s.text(0).trimmed();
    return colonne;
}

TKVTRicercheForm::TKVTRicercheForm(const ricerca::TRichiesta &richiesta, db::Transaction &transazione,
                                   QWidget *parent)
    : QDialog(parent), m_richiesta(richiesta)
{
    setObjectName(QStringLiteral("KVTRicercheForm"));
    // The check covers search fields, returned columns and the three optional single names; an
    // empty optional name is skipped, not rejected.
    const QStringList note = ColonneTabella(transazione, richiesta.tabella);
    if (note.isEmpty())
        throw EErrore(QStringLiteral("Tabella \"%1\" sconosciuta nell'archivio").arg(richiesta.tabella));
    QStringList nominate;
    for (const ricerca::TCampoRicerca &c : richiesta.campiRicerca)
        nominate << c.nome;
    nominate << richiesta.campiRitorno;
    for (const QString &c : {richiesta.focusIniziale, richiesta.posizionaCampo, richiesta.filtroCampo})
        if (!c.isEmpty())
            nominate << c;
    for (const QString &c : nominate)
        if (!note.contains(c))
            throw EErrore(QStringLiteral("Campo \"%1\" sconosciuto nella tabella \"%2\"").arg(c, richiesta.tabella));

    // Search fields come first, in request order and without duplicates, then the returned columns
    // and the positioning column not yet present. Example: search {CODICE, NOME}, return {CODICE,
    // CITTA} and position NOME give CODICE, NOME, CITTA. filtroCampo is checked but not read as a
    // column.
    for (const ricerca::TCampoRicerca &c : richiesta.campiRicerca)
        if (!m_colonne.contains(c.nome))
            m_colonne << c.nome;
    for (const QString &c : richiesta.campiRitorno + QStringList{richiesta.posizionaCampo})
        if (!c.isEmpty() && !m_colonne.contains(c))
            m_colonne << c;

    setWindowTitle(richiesta.titolo.isEmpty() ? QStringLiteral("Ricerca in ") + richiesta.tabella : richiesta.titolo);
    auto *layout = new QVBoxLayout(this);
    auto *caselle = new QFormLayout;
    for (const ricerca::TCampoRicerca &c : richiesta.campiRicerca) {
        auto *casella = new QLineEdit(this);
        casella->setObjectName(QStringLiteral("Ricerca_") + c.nome);
        caselle->addRow(new QLabel(c.etichetta, this), casella);
        connect(casella, &QLineEdit::textChanged, this, &TKVTRicercheForm::applicaRicerca);
        m_caselle << casella;
    }
    layout->addLayout(caselle);

    // A column that is a search field is headed by that field's label; any other column shows its
    // raw name.
    m_righe = new QStandardItemModel(0, int(m_colonne.size()), this);
    for (int c = 0; c < m_colonne.size(); ++c) {
        QString intestazione = m_colonne[c];
        for (const ricerca::TCampoRicerca &r : richiesta.campiRicerca)
            if (r.nome == m_colonne[c])
                intestazione = r.etichetta;
        m_righe->setHeaderData(c, Qt::Horizontal, intestazione);
    }
    // applicaRicerca casts m_visibili back to TFiltroCaselle, so it must stay that type.
    m_visibili = new TFiltroCaselle(this);
    m_visibili->setSourceModel(m_righe);
    m_griglia = new QTableView(this);
    m_griglia->setObjectName(QStringLiteral("Griglia"));
    m_griglia->setModel(m_visibili);
    m_griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->verticalHeader()->hide();
    m_griglia->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_griglia, 1);
    // A double click has already made the clicked row current, so Risultato returns that row.
    connect(m_griglia, &QTableView::doubleClicked, this, &QDialog::accept);

    auto *pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pulsanti->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
    pulsanti->button(QDialogButtonBox::Ok)->setDefault(true);
    pulsanti->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(pulsanti, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(pulsanti);

    // Rows are loaded after the view is set up, so the column sizing and posiziona see the data.
    leggiRighe(transazione);
    m_griglia->resizeColumnsToContents();
    posiziona();
    // The initial search field has the focus; without one, the first.
    QLineEdit *fuoco = m_caselle.first();
    // m_caselle[i] belongs to campiRicerca[i]; when the initial focus names no search field, the
    // first box keeps the focus. LeggiRichiesta rejects requests without search fields, so first()
    // has a box.
    for (int i = 0; i < m_caselle.size(); ++i)
        if (richiesta.campiRicerca[i].nome == richiesta.focusIniziale)
            fuoco = m_caselle[i];
    fuoco->setFocus();
    resize(720, 480);
}

void TKVTRicercheForm::leggiRighe(db::Transaction &transazione)
{
    QStringList elenco;
    for (const QString &c : m_colonne)
        elenco << identificatore(c);
    // Example: columns CODICE and NOME of table CLIENTI give SELECT "CODICE","NOME" FROM "CLIENTI"
    // ORDER BY "CODICE"; a filter inserts WHERE "<field>"=:VALORE before the ORDER BY.
    QString sql = QStringLiteral("SELECT ") + elenco.join(QLatin1Char(',')) + QStringLiteral("\nFROM ")
                  + identificatore(m_richiesta.tabella);
    const bool filtrata = !m_richiesta.filtroCampo.isEmpty();
    if (filtrata)
        sql += QStringLiteral("\nWHERE ") + identificatore(m_richiesta.filtroCampo) + QStringLiteral("=:VALORE");
    sql += QStringLiteral("\nORDER BY ") + identificatore(m_colonne.first());
    db::Statement s(transazione, sql);
    if (filtrata) {
        // The value in the column's own type: a date as the module writes it, "dd/MM/yyyy".
        const db::Column parametro = s.parameters().at(0);
        s.bind("VALORE", valuetext::ChiavePerDatabase(db::encode(m_richiesta.filtroValore), parametro));
    }
    s.open();
    // The select list follows m_colonne, so source column c holds m_colonne[c]; each value is
    // stored as its text only.
    const std::vector<db::Column> colonne = s.columns();
    while (s.next()) {
        QList<QStandardItem *> riga;
        for (int c = 0; c < int(colonne.size()); ++c)
            riga << new QStandardItem(db::decode(valuetext::TestoValore(s.value(c), colonne[size_t(c)])));
        m_righe->appendRow(riga);
    }
}

void TKVTRicercheForm::applicaRicerca()
{
    // Each column gets the text of the box whose field is that column; with a field named twice,
    // the last non-empty box wins. Columns that are not search fields get an empty text and are
    // not filtered.
    QStringList testi;
    for (int c = 0; c < m_colonne.size(); ++c) {
        QString testo;
        for (int i = 0; i < m_caselle.size(); ++i)
            if (m_richiesta.campiRicerca[i].nome == m_colonne[c] && !m_caselle[i]->text().isEmpty())
                testo = m_caselle[i]->text();
        testi << testo;
    }
    static_cast<TFiltroCaselle *>(m_visibili)->Imposta(testi);
    // The first row that is left is the one Enter chooses.
    if (m_visibili->rowCount() > 0 && !m_griglia->currentIndex().isValid())
        m_griglia->setCurrentIndex(m_visibili->index(0, 0));
}

void TKVTRicercheForm::posiziona()
{
    // The grid stays on row 0 when there is no positioning column or no cell matches; the value is
    // compared exactly with the cell's converted text.
    int riga = 0;
    const qsizetype colonna = m_colonne.indexOf(m_richiesta.posizionaCampo);
    if (colonna >= 0) {
        for (int r = 0; r < m_righe->rowCount(); ++r)
            if (m_righe->item(r, int(colonna))->text() == m_richiesta.posizionaValore) {
                riga = r;
                break;
            }
    }
    // No search text is set yet, so every source row is visible and mapFromSource gives a valid
    // index.
    if (m_visibili->rowCount() > 0) {
        const QModelIndex indice = m_visibili->mapFromSource(m_righe->index(riga, 0));
        m_griglia->setCurrentIndex(indice);
        m_griglia->scrollTo(indice, QAbstractItemView::PositionAtCenter);
    }
}

// Returns the first box whose search field is campo, or nullptr when none is.
QLineEdit *TKVTRicercheForm::CasellaRicerca(const QString &campo) const
{
    for (int i = 0; i < m_caselle.size(); ++i)
        if (m_richiesta.campiRicerca[i].nome == campo)
            return m_caselle[i];
    return nullptr;
}

QString TKVTRicercheForm::Risultato() const
{
    const QModelIndex corrente = m_griglia->currentIndex();
    if (!corrente.isValid())
        return {};
    // Every returned column was added to m_colonne by the constructor, so indexOf finds each one.
    // Example: a row with values 12 and Rossi in the two returned columns gives "12;Rossi".
    const int riga = m_visibili->mapToSource(corrente).row();
    QStringList valori;
    for (const QString &c : m_richiesta.campiRitorno)
        valori << m_righe->item(riga, int(m_colonne.indexOf(c)))->text();
    return valori.join(QLatin1Char(';'));
}

} // namespace vardel
