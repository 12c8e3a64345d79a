/*
 * Builds a read-only grid over a query in three layers. TKVTQuery runs the SQL on an active
 * transaction it is given, keeps the columns and the rows read so far as one-line texts, and reads
 * further blocks on request. It emits InizioCambioDati and FineCambioDati around every change so
 * the model can reset. TKVTModello shows those rows, fetches more as the view scrolls, and sorts
 * through an index array, leaving the query's rows in place. TKVTGrid puts the view over a search
 * bar, wraps the base SQL in a CONTAINING filter to search, and stores column order and widths in
 * a per-user INI file.
 */
#include "ui/desk/kvtgrid.h"
#include <QStyle>
#include <QLocale>
#include <QHelpEvent>
#include <QToolTip>
#include <QStyledItemDelegate>

#include <algorithm>

#include "db/textcodec.h"
#include "db/valuetext.h"
#include "session/interazione.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// ---- TKVTQuery ----------------------------------------------------------------------------

TKVTQuery::TKVTQuery(QObject *owner)
    : QObject(owner)
{
}

TKVTQuery::~TKVTQuery() = default;

void TKVTQuery::Open()
{
    // Opening an open query does nothing: new SQL or parameters need a Close first.
    if (Active())
        return;
    emit BeforeOpen();
    // The transaction must already be active; the query never starts one.
    if (!Transaction || !Transaction->isActive())
        throw db::Error(QStringLiteral("Transazione della griglia non attiva"));
    const QString testo = SQL.join(u'\n');
    // The model reset runs from here to FineCambioDati, which is emitted on failure too, so the
    // model's reset always ends.
    emit InizioCambioDati();
    try {
        auto statement = std::make_unique<db::Statement>(*Transaction, testo);
        // Values are bound only to the parameters this text uses: a search may have left one
        // that a later text no longer has.
        const std::vector<QString> usati = db::parseNamedParameters(testo).names;
        // Keys are compared in upper case with the names found in the text. For example, a
        // KVT_TESTO left in Parametri is not bound once the text no longer uses :KVT_TESTO.
        for (auto it = Parametri.cbegin(); it != Parametri.cend(); ++it)
            if (std::find(usati.begin(), usati.end(), it.key().toUpper()) != usati.end())
                statement->bind(it.key(), it.value());
        statement->open();
        m_colonne = statement->columns();
        m_righe.clear();
        m_esaurita = false;
        // The statement is stored only after open and the column read have succeeded.
        m_statement = std::move(statement);
        // Only the first block is read at open. The model reads the rest as the view scrolls, or
        // all at once through LeggiTutto.
        LeggiAltre(Blocco);
    } catch (...) {
        // Any failure leaves the query closed and empty before the error is rethrown.
        m_statement.reset();
        m_colonne.clear();
        m_righe.clear();
        m_esaurita = true;
        emit FineCambioDati();
        throw;
    }
    emit FineCambioDati();
    // AfterOpen comes after FineCambioDati, so its listeners, such as the grid, find the model
    // already reset to the new columns.
    emit AfterOpen();
}

void TKVTQuery::Close()
{
    if (!Active())
        return;
    emit BeforeClose();
    emit InizioCambioDati();
    Rilascia();
    emit FineCambioDati();
    emit AfterClose();
}

void TKVTQuery::Rilascia()
{
    m_statement.reset();
    m_colonne.clear();
    m_righe.clear();
    // Marked exhausted so the model's canFetchMore stops asking a closed query.
    m_esaurita = true;
}

QString TKVTQuery::NomeColonna(int colonna) const
{
    // A column out of range gives an empty name rather than failing.
    if (colonna < 0 || colonna >= int(m_colonne.size()))
        return {};
    return db::decode(m_colonne[size_t(colonna)].alias);
}

bool TKVTQuery::Numerica(int colonna) const
{
    // There is no range check here: the caller must pass a valid column.
    switch (m_colonne[size_t(colonna)].type) {
    case db::SqlType::SmallInt:
    case db::SqlType::Integer:
    case db::SqlType::BigInt:
    case db::SqlType::Numeric:
    case db::SqlType::Float:
    case db::SqlType::Double:
        return true;
    default:
        return false;
    }
}

int TKVTQuery::LeggiAltre(int n)
{
    int letti = 0;
    // n <= 0 reads to the end; otherwise at most n rows are read. For example, with 120 rows and n
    // = 50, two calls return 50 each; the third reads 20, finds no more rows and marks the query
    // exhausted.
    while (m_statement && !m_esaurita && (n <= 0 || letti < n)) {
        bool rigaLetta = false;
        try {
            rigaLetta = m_statement->next();
        } catch (...) {
            m_esaurita = true;  // the cursor is no use after an error
            throw;
        }
        if (!rigaLetta) {
            m_esaurita = true;
            m_statement->close();  // the transaction may be restarted now
            break;
        }
        std::vector<QString> riga;
        riga.reserve(m_colonne.size());
        for (int i = 0; i < int(m_colonne.size()); ++i) {
            // Each value becomes text once, here; display and sorting later work on these texts,
            // not on the raw values.
            QString testo = db::decode(valuetext::TestoValore(m_statement->value(i), m_colonne[size_t(i)]));
            if (testo.contains(u'\n') || testo.contains(u'\r'))
                testo = testo.simplified();  // one line per cell
            riga.push_back(std::move(testo));
        }
        m_righe.push_back(std::move(riga));
        ++letti;
    }
    return letti;
}

// ---- TKVTModello --------------------------------------------------------------------------

TKVTModello::TKVTModello(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TKVTModello::SetQuery(TKVTQuery *query)
{
    beginResetModel();
    // A previous query's signals are cut so they no longer reset this model.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    m_righe = query ? query->NumeroRighe() : 0;
    m_colonne = query ? int(query->Colonne().size()) : 0;
    endResetModel();
    if (!query)
        return;
    // This reset ends in FineCambioDati. The sort order is dropped because it indexes the old
    // rows.
    connect(query, &TKVTQuery::InizioCambioDati, this, [this] {
        beginResetModel();
        m_ordine.clear();
    });
    connect(query, &TKVTQuery::FineCambioDati, this, [this] {
        m_righe = m_query->NumeroRighe();
        m_colonne = int(m_query->Colonne().size());
        endResetModel();
    });
    // A destroyed query leaves an empty model rather than a pointer to freed memory.
    connect(query, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_query = nullptr;
        m_righe = m_colonne = 0;
        endResetModel();
    });
}

int TKVTModello::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : m_righe;
}

int TKVTModello::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_colonne;
}

QString TKVTModello::testo(int riga, int colonna) const
{
    // After a sort, m_ordine maps a shown row to a query row. Rows beyond it, or every row when
    // unsorted, map to themselves.
    const int r = riga < int(m_ordine.size()) ? m_ordine[size_t(riga)] : riga;
    const QString &t = m_query->Testo(r, colonna);
    const db::Column &c = m_query->Colonne()[size_t(colonna)];
    // Numeric columns of scale -2 are shown with two decimals in Italian form. The text is read by
    // dropping "." and turning "," into ".", so "1.234,5" reads 1234.5 and shows "1.234,50". Text
    // that does not parse is shown as it is.
    if (c.type == db::SqlType::Numeric && c.scale == -2 && !t.isEmpty()) {
        bool ok = false;
        const double valore = QString(t).remove(u'.').replace(u',', u'.').toDouble(&ok);
        if (ok)
            return QLocale(QLocale::Italian, QLocale::Italy).toString(valore, 'f', 2);
    }
    return t;
}

QString TKVTModello::Didascalia(int colonna) const
{
    if (!m_query || colonna < 0 || colonna >= m_colonne)
        return {};
    const QString nome = m_query->NomeColonna(colonna);
    // Didascalie maps a column name to its caption; a name not found in it is its own caption.
    return Didascalie.value(nome, nome);
}

void TKVTModello::sort(int column, Qt::SortOrder order)
{
    if (!m_query || column < 0 || column >= m_colonne)
        return;
    // Every row is read first, so the later blocks are sorted with the rest.
    LeggiTutto();
    emit layoutAboutToBeChanged();
    const int n = m_righe;
    std::vector<int> ordine(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ordine[size_t(i)] = i;
    const db::Column &c = m_query->Colonne()[size_t(column)];
    const bool numero = m_query->Numerica(column);
    const bool data = c.type == db::SqlType::Date || c.type == db::SqlType::Timestamp;
    const auto chiave = [&](int r) { return m_query->Testo(r, column); };
    // The stable sort keeps the query's order for equal keys.
    std::stable_sort(ordine.begin(), ordine.end(), [&](int a, int b) {
        const QString x = chiave(a), y = chiave(b);
        int confronto;
        if (x.isEmpty() || y.isEmpty())
            confronto = int(!x.isEmpty()) - int(!y.isEmpty());  // empty cells first
        else if (numero) {
            // Numbers are read as in the display: "." dropped and "," turned into ".", so
            // "1.234,5" compares as 1234.5.
            const double u = QString(x).remove(u'.').replace(u',', u'.').toDouble();
            const double v = QString(y).remove(u'.').replace(u',', u'.').toDouble();
            confronto = u < v ? -1 : (v < u ? 1 : 0);
        } else if (data) {
            // Dates are compared on their first ten characters as dd/MM/yyyy. Equal dates, such as
            // two timestamps of one day, fall back to comparing the whole text.
            const QDate u = QDate::fromString(x.left(10), QStringLiteral("dd/MM/yyyy"));
            const QDate v = QDate::fromString(y.left(10), QStringLiteral("dd/MM/yyyy"));
            confronto = u < v ? -1 : (v < u ? 1 : QString::compare(x, y));
        } else
            confronto = QString::localeAwareCompare(x, y);
        return order == Qt::AscendingOrder ? confronto < 0 : confronto > 0;
    });
    const QModelIndexList prima = persistentIndexList();
    m_ordine = std::move(ordine);
    QModelIndexList dopo;
    for (const QModelIndex &i : prima)
        dopo << index(i.row(), i.column());  // the selection stays at its place, not on its row
    // The selection keeps its shown place, so after a sort it points at whatever row now lies
    // there.
    changePersistentIndexList(prima, dopo);
    emit layoutChanged();
}

QVariant TKVTModello::data(const QModelIndex &index, int role) const
{
    if (!m_query || !index.isValid() || index.row() >= m_righe || index.column() >= m_colonne)
        return {};
    if (role == Qt::DisplayRole)
        return testo(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(m_query->Numerica(index.column()) ? Qt::AlignRight | Qt::AlignVCenter
                                                                                   : Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant TKVTModello::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_query)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return Didascalia(section);
    return section + 1;
}

bool TKVTModello::canFetchMore(const QModelIndex &parent) const
{
    // More can be fetched while the model shows fewer rows than the query holds, or while the
    // query is not yet exhausted.
    return !parent.isValid() && m_query && (m_righe < m_query->NumeroRighe() || !m_query->Esaurita());
}

void TKVTModello::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query)
        return;
    try {
        // The query reads further only when the model already shows all it holds; rows read but
        // not yet shown are just published.
        if (m_righe >= m_query->NumeroRighe())
            m_query->LeggiAltre(Blocco);
    } catch (const db::Error &e) {
        // Called from the view while it scrolls: the error is shown, the rows read so far stay.
        InterazioneUtente().Errore(nullptr, e.Messaggio());
    }
    const int totale = m_query->NumeroRighe();
    if (totale <= m_righe)
        return;
    // Only the new rows are announced, so the view keeps its scroll position and selection.
    beginInsertRows({}, m_righe, totale - 1);
    m_righe = totale;
    endInsertRows();
}

void TKVTModello::LeggiTutto()
{
    if (!m_query)
        return;
    // LeggiAltre(0) reads to the end, then fetchMore shows the new rows. Unlike in fetchMore, a
    // read error here reaches the caller.
    m_query->LeggiAltre(0);
    fetchMore({});
}

// ---- TKVTGrid -----------------------------------------------------------------------------

namespace {

// A cell cut by its column shows its whole text as a tooltip.
class TDelegatoCelle : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *evento, QAbstractItemView *vista, const QStyleOptionViewItem &opzione,
                   const QModelIndex &indice) override
    {
        if (evento->type() != QEvent::ToolTip || !indice.isValid())
            return QStyledItemDelegate::helpEvent(evento, vista, opzione, indice);
        const QString testo = indice.data(Qt::DisplayRole).toString();
        // Room for the focus frame on both sides of the cell: a text wider than the cell less this
        // margin gets the tooltip.
        const int margine = 2 * (vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1);
        if (!testo.isEmpty() && opzione.fontMetrics.horizontalAdvance(testo) + margine > opzione.rect.width())
            QToolTip::showText(evento->globalPos(), testo, vista->viewport(), opzione.rect);
        else
            QToolTip::hideText();
        // Returns true in both cases, so the base class shows no tooltip of its own.
        return true;
    }
};

} // namespace

TKVTGrid::TKVTGrid(QWidget *parent)
    : QWidget(parent), m_modello(new TKVTModello(this)), m_vista(new QTableView(this))
{
    m_vista->setObjectName(QStringLiteral("KVTGrid_Vista"));
    m_vista->setModel(m_modello);
    m_vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_vista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vista->setAlternatingRowColors(true);
    m_vista->setWordWrap(false);
    m_vista->horizontalHeader()->setSectionsMovable(true);
    m_vista->horizontalHeader()->setHighlightSections(false);
    m_vista->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_vista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_vista->verticalHeader()->setDefaultSectionSize(m_vista->fontMetrics().height() + 6);
    m_vista->verticalHeader()->setMinimumWidth(m_vista->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    // The delegate is parented to the view, which deletes it.
    m_vista->setItemDelegate(new TDelegatoCelle(m_vista));
    // A click on a column's caption sorts by it; the rows come in the query's order at first.
    m_vista->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts by the indicator's section at once; with section -1 the model's sort
    // returns without changing anything.
    m_vista->setSortingEnabled(true);

    auto *etichetta = new QLabel(QStringLiteral("Cerca in"), this);
    m_colonnaRicerca = new QComboBox(this);
    m_colonnaRicerca->setObjectName(QStringLiteral("KVTGrid_ColonnaRicerca"));
    m_colonnaRicerca->setMinimumContentsLength(14);
    m_testoRicerca = new QLineEdit(this);
    m_testoRicerca->setObjectName(QStringLiteral("KVTGrid_TestoRicerca"));
    m_testoRicerca->setClearButtonEnabled(true);
    m_testoRicerca->setPlaceholderText(QStringLiteral("testo da cercare"));
    m_bottoneCerca = new QToolButton(this);
    m_bottoneCerca->setObjectName(QStringLiteral("KVTGrid_ButtonCerca"));
    m_bottoneCerca->setText(QStringLiteral("Cerca"));
    m_bottoneCerca->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_bottoneCerca, &QToolButton::clicked, this, &TKVTGrid::cercaDaBarra);
    connect(m_testoRicerca, &QLineEdit::returnPressed, this, &TKVTGrid::cercaDaBarra);

    m_esitoRicerca = new QLabel(this);
    m_esitoRicerca->setObjectName(QStringLiteral("KVTGrid_EsitoRicerca"));
    {
        QPalette p = m_esitoRicerca->palette();
        p.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
        m_esitoRicerca->setPalette(p);
    }
    // Stays hidden until a search finds nothing.
    m_esitoRicerca->hide();

    auto *barra = new QHBoxLayout;
    barra->setContentsMargins(0, 0, 0, 0);
    barra->addWidget(etichetta);
    barra->addWidget(m_colonnaRicerca);
    barra->addWidget(m_testoRicerca, 1);
    barra->addWidget(m_bottoneCerca);
    barra->addWidget(m_esitoRicerca);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(m_vista, 1);
    layout->addLayout(barra);
}

TKVTGrid::~TKVTGrid() = default;

void TKVTGrid::SetDataSource(TKVTQuery *query)
{
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    // The grid follows AfterOpen to apply the layout and refresh the search columns; the model
    // follows the data signals itself.
    m_query = query;
    m_modello->SetQuery(query);
    if (query)
        connect(query, &TKVTQuery::AfterOpen, this, &TKVTGrid::dopoApertura);
}

QString TKVTGrid::FileImpostazioni() const
{
    if (CartellaImpostazioni.isEmpty())
        return {};
    // One file per user in CartellaImpostazioni; for Utente "7" it is Griglie_7.ini. An empty
    // folder setting turns storing off.
    return QDir(CartellaImpostazioni).filePath(QStringLiteral("Griglie_%1.ini").arg(Utente));
}

QString TKVTGrid::gruppoImpostazioni() const
{
    // One INI group per project and grid, for example Progetto3_Griglia12.
    return QStringLiteral("Progetto%1_Griglia%2").arg(CodiceProgetto).arg(Situazione);
}

void TKVTGrid::ApplicaImpostazioni()
{
    // Reset first, so a missing file leaves no layout pending from an earlier call.
    m_layoutLetto = {};
    m_layoutDaApplicare = false;
    const QString file = FileImpostazioni();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    QSettings impostazioni(file, QSettings::IniFormat);
    impostazioni.beginGroup(gruppoImpostazioni());
    m_layoutLetto.colonne = impostazioni.value(QStringLiteral("Colonne")).toStringList();
    for (const QString &l : impostazioni.value(QStringLiteral("Larghezze")).toStringList())
        m_layoutLetto.larghezze << l.toInt();
    // A stored list with no columns counts as no layout.
    m_layoutDaApplicare = !m_layoutLetto.colonne.isEmpty();
    // With the query already open the columns are known: the layout is shown at once.
    if (m_layoutDaApplicare && m_query && m_query->Active()) {
        applica(m_layoutLetto);
        m_layoutDaApplicare = false;
    }
}

bool TKVTGrid::NonSalvareImpostazioni() const
{
    // Saving is skipped while a read layout is still pending, and when no query is open or it has
    // no columns. The header would then hold nothing to store and would overwrite the stored
    // layout.
    return m_layoutDaApplicare || !m_query || !m_query->Active() || m_query->Colonne().empty();
}

void TKVTGrid::SalvaImpostazioni()
{
    const QString file = FileImpostazioni();
    if (file.isEmpty() || NonSalvareImpostazioni())
        return;
    const Layout layout = layoutCorrente();
    QStringList larghezze;
    for (int l : layout.larghezze)
        larghezze << QString::number(l);
    QSettings impostazioni(file, QSettings::IniFormat);
    impostazioni.beginGroup(gruppoImpostazioni());
    impostazioni.setValue(QStringLiteral("Colonne"), layout.colonne);
    impostazioni.setValue(QStringLiteral("Larghezze"), larghezze);
    impostazioni.endGroup();
    // sync writes the file now rather than when the settings object is destroyed.
    impostazioni.sync();
}

TKVTGrid::Layout TKVTGrid::layoutCorrente() const
{
    Layout layout;
    if (!m_query)
        return layout;
    const QHeaderView *intestazione = m_vista->horizontalHeader();
    // Walks the visual positions, so the stored list is in on-screen order and each width sits at
    // its column's place.
    for (int visuale = 0; visuale < intestazione->count(); ++visuale) {
        const int logica = intestazione->logicalIndex(visuale);
        layout.colonne << m_query->NomeColonna(logica);
        layout.larghezze << intestazione->sectionSize(logica);
    }
    return layout;
}

void TKVTGrid::applica(const Layout &layout)
{
    if (!m_query)
        return;
    QHeaderView *intestazione = m_vista->horizontalHeader();
    int posizione = 0;
    // Each stored name moves to the next place in turn. For a stored A, X, B where X is gone, A
    // goes to place 0 and B to place 1, and X's width is skipped with it. Columns not stored stay
    // after them.
    for (int i = 0; i < layout.colonne.size(); ++i) {
        int logica = -1;
        for (int c = 0; c < int(m_query->Colonne().size()); ++c)
            if (m_query->NomeColonna(c) == layout.colonne[i]) {
                logica = c;
                break;
            }
        if (logica < 0)
            continue;  // a column the query no longer has
        intestazione->moveSection(intestazione->visualIndex(logica), posizione++);
        // A zero or missing width leaves the default width.
        if (i < layout.larghezze.size() && layout.larghezze[i] > 0)
            intestazione->resizeSection(logica, layout.larghezze[i]);
    }
}

void TKVTGrid::larghezzePredefinite()
{
    // From the column's kind and the header, not from the rows: sizing by contents would read
    // every row of a large session.
    const QFontMetrics metriche = m_vista->fontMetrics();
    const int carattere = metriche.horizontalAdvance(u'0');
    QHeaderView *intestazione = m_vista->horizontalHeader();
    for (int c = 0; c < int(m_query->Colonne().size()); ++c) {
        const db::Column &colonna = m_query->Colonne()[size_t(c)];
        // Other types, numeric ones among them, get 12 characters.
        int caratteri = 12;
        switch (colonna.type) {
        case db::SqlType::SmallInt: caratteri = 6; break;
        case db::SqlType::Integer: caratteri = 8; break;
        case db::SqlType::Date: caratteri = 10; break;
        case db::SqlType::Time: caratteri = 8; break;
        case db::SqlType::Timestamp: caratteri = 19; break;
        case db::SqlType::Char:
        // Text columns use their declared length bounded to 4 to 30, so VARCHAR(2) gives 4 and
        // VARCHAR(80) gives 30.
        case db::SqlType::VarChar: caratteri = qBound(4, int(colonna.length), 30); break;
        case db::SqlType::Blob: caratteri = 30; break;
        default: break;
        }
        const int testata = metriche.horizontalAdvance(m_query->NomeColonna(c)) + 16;
        // The wider of the caption plus 16 px and the characters plus 12 px. With a 7 px "0", a
        // Date column gets 10 * 7 + 12 = 82 px unless its caption is wider.
        intestazione->resizeSection(c, qMax(testata, caratteri * carattere + 12));
    }
}

void TKVTGrid::dopoApertura()
{
    // Opened by its owner, not by the search: the owner's rows are all shown.
    if (!m_ricercaAttiva && !m_testoApplicato.isEmpty()) {
        m_testoApplicato.clear();
        m_testoRicerca->clear();
    }
    // During a search, Cerca sets the result label itself after Open.
    if (!m_ricercaAttiva)
        m_esitoRicerca->hide();
    // New rows come in the query's order.
    m_vista->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // TabellaPiccola reads every row at once, so sorting and scrolling never fetch more.
    if (TabellaPiccola)
        m_modello->LeggiTutto();
    // Default widths come before the stored layout, so columns missing from it still get a sized
    // width.
    larghezzePredefinite();
    if (m_layoutDaApplicare) {
        applica(m_layoutLetto);
        m_layoutDaApplicare = false;
    }
    aggiornaColonneRicerca();
}

void TKVTGrid::aggiornaColonneRicerca()
{
    // The list shows the captions; each item carries its column's name.
    const QString attuale = m_colonnaRicerca->count() > 0 ? m_colonnaRicerca->currentData().toString() : ColonnaRicercaIniziale;
    QStringList nomi;
    for (int c = 0; c < int(m_query->Colonne().size()); ++c)
        nomi << m_query->NomeColonna(c);
    QStringList presenti;
    for (int i = 0; i < m_colonnaRicerca->count(); ++i)
        presenti << m_colonnaRicerca->itemData(i).toString();
    // An unchanged set of columns keeps the list and its current choice.
    if (presenti == nomi)
        return;
    m_colonnaRicerca->clear();
    for (int c = 0; c < nomi.size(); ++c)
        m_colonnaRicerca->addItem(m_modello->Didascalia(c), nomi[c]);
    // The previous choice, or ColonnaRicercaIniziale on the first fill, stays current when the
    // query still has it; otherwise the first item is current.
    const int i = nomi.indexOf(attuale);
    if (i >= 0)
        m_colonnaRicerca->setCurrentIndex(i);
}

void TKVTGrid::cercaDaBarra()
{
    Cerca(m_colonnaRicerca->currentData().toString(), m_testoRicerca->text());
}

QString TKVTGrid::EsitoRicerca() const
{
    // Empty while the label is hidden.
    return m_esitoRicerca->isHidden() ? QString() : m_esitoRicerca->text();
}

void TKVTGrid::MostraTutto()
{
    m_testoRicerca->clear();
    // The query is reopened only when RicercaApplicata reports a search.
    if (RicercaApplicata())
        Cerca(QString(), QString());
}

void TKVTGrid::Cerca(const QString &colonna, const QString &testo)
{
    // A search while another runs is ignored: Open emits AfterOpen, which calls back into the grid
    // during the search.
    if (!m_query || m_ricercaAttiva)
        return;
    // SQLIniziale, when set, is the text every search wraps; without it the query's current text
    // is wrapped.
    const QStringList base = SQLIniziale.isEmpty() ? m_query->SQL : SQLIniziale;
    if (!testo.isEmpty()) {
        bool esiste = false;
        for (int c = 0; c < int(m_query->Colonne().size()); ++c)
            esiste = esiste || m_query->NomeColonna(c) == colonna;
        if (!esiste)
            return;  // only a column of the query can be searched
    }
    // The user's column order and widths are taken before the close and put back after the reopen.
    const Layout layout = layoutCorrente();
    m_ricercaAttiva = true;
    emit InizioRicerca();
    try {
        m_query->Close();
        if (testo.isEmpty()) {
            m_query->SQL = base;
            m_query->Parametri.remove(QStringLiteral("KVT_TESTO"));
        } else {
            QString identificatore = colonna;
            // Double quotes in the name are doubled, so it stays a single quoted identifier.
            identificatore.replace(u'"', QStringLiteral("\"\""));
            // For column CODICE this gives SELECT * FROM ( base ) KVT_RICERCA WHERE
            // KVT_RICERCA."CODICE" CONTAINING :KVT_TESTO. The searched text travels as a bound
            // parameter, not inside the SQL.
            m_query->SQL = QStringList{QStringLiteral("SELECT * FROM (")} + base
                           + QStringList{QStringLiteral(") KVT_RICERCA"),
                                         QStringLiteral("WHERE KVT_RICERCA.\"%1\" CONTAINING :KVT_TESTO").arg(identificatore)};
            m_query->Parametri.insert(QStringLiteral("KVT_TESTO"), db::Value(db::encode(testo)));
        }
        m_query->Open();
        m_testoApplicato = testo;
        applica(layout);
        // A search that found nothing says so beside the search field.
        m_esitoRicerca->setText(TestoNessunRisultato);
        // The label shows only for a non-empty search whose first block came back with no rows.
        m_esitoRicerca->setVisible(!testo.isEmpty() && m_modello->rowCount() == 0);
    } catch (const db::Error &e) {
        // The error is shown over the grid's window; when Open failed, the query is left closed.
        InterazioneUtente().Errore(window(), e.Messaggio());
    }
    // Cleared in both outcomes, so the next search is accepted.
    m_ricercaAttiva = false;
    emit FineRicerca();
}
