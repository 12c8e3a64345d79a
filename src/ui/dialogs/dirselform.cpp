/*
 * Builds a modal folder picker in which a QFileSystemModel, limited to folders and drives, feeds a
 * tree view that shows only the name column. When the start folder exists, the tree is rooted at
 * its parent. nascondiFratelli then hides every sibling as the model loads rows in the background,
 * leaving the start folder as the only top node, made current and selected. The selection drives
 * the rest: DirectorySelezionata reads the first selected row, the Ok button's enabled state
 * follows selection changes, and ButtonOkClick accepts only with a folder chosen.
 * SelezionaDirectory wraps construction and exec() for callers that only need the path.
 */
#include "ui/dialogs/dirselform.h"

#include "ui/dialogs/finestra.h"
#include "ui/dialogs/interazione.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TDirSelForm::TDirSelForm(QWidget *owner, const QString &partenza, const QString &descrizione,
                         const QString &titolo)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("DirSelForm"));
    setWindowTitle(titolo.isEmpty() ? QStringLiteral("Selezione percorso") : titolo);
    // Without an owner, the application's icon is used.
    setWindowIcon(owner ? IconaProprietario(owner) : QApplication::windowIcon());
    resize(400, 460);

    LabelDescrizione = new QLabel(descrizione, this);
    LabelDescrizione->setObjectName(QStringLiteral("LabelDescrizione"));
    LabelDescrizione->setWordWrap(true);
    LabelDescrizione->setVisible(!descrizione.isEmpty());

    m_modello = new QFileSystemModel(this);
    // Only folders and drives are listed, without the "." and ".." entries.
    m_modello->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_modello->setReadOnly(true);

    TreeViewDirectory = new QTreeView(this);
    TreeViewDirectory->setObjectName(QStringLiteral("TreeViewDirectory"));
    TreeViewDirectory->setModel(m_modello);
    TreeViewDirectory->setHeaderHidden(true);
    // Column 0 holds the name; every other column the model offers is hidden.
    for (int colonna = 1; colonna < m_modello->columnCount(); ++colonna)
        TreeViewDirectory->hideColumn(colonna);
    TreeViewDirectory->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewDirectory->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click makes the item under the pointer current, so the selection moves with it
    // through the currentChanged handler below. A click on empty space changes nothing.
    connect(TreeViewDirectory, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        const QModelIndex indice = TreeViewDirectory->indexAt(p);
        if (indice.isValid())
            TreeViewDirectory->setCurrentIndex(indice);
    });

    // A start folder is shown as the only node under its parent, so that it can be chosen too.
    const QFileInfo info(partenza);
    if (!partenza.isEmpty() && info.isDir()) {
        // Cleaning makes the form comparable with the cleaned paths in nascondiFratelli; for
        // example, "/a/b/../c" becomes "/a/c".
        m_radice = QDir::cleanPath(info.absoluteFilePath());
        QDir genitore(m_radice);
        const QModelIndex indiceRadice = m_modello->index(m_radice);
        // cdUp fails at the top of the file system, where there is no parent to hold the start
        // folder. The tree then starts at the top with nothing hidden.
        if (genitore.cdUp()) {
            const QString percorsoGenitore = genitore.absolutePath();
            m_modello->setRootPath(percorsoGenitore);
            const QModelIndex indiceGenitore = m_modello->index(percorsoGenitore);
            TreeViewDirectory->setRootIndex(indiceGenitore);
            connect(m_modello, &QAbstractItemModel::rowsInserted, this, &TDirSelForm::nascondiFratelli);
            // Rows the model already holds are filtered now; later ones arrive through
            // rowsInserted.
            if (m_modello->rowCount(indiceGenitore) > 0)
                nascondiFratelli(indiceGenitore, 0, m_modello->rowCount(indiceGenitore) - 1);
        } else {
            m_modello->setRootPath(QString());
        }
        // The start folder is expanded so that its subfolders show at once.
        TreeViewDirectory->expand(indiceRadice);
    } else {
        m_modello->setRootPath(QString());
    }

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOk, &QPushButton::clicked, this, &TDirSelForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The folder the tree shows as current is the one "Ok" takes: the start folder when there is
    // one, otherwise none and "Ok" waits for a choice. The view makes an item current without
    // selecting it when it gets the focus, so the selection follows the current item.
    QItemSelectionModel *selezione = TreeViewDirectory->selectionModel();
    // A current item that is not selected gets its row selected, replacing any other selection.
    // This keeps selectedRows to the one folder Ok will take.
    connect(selezione, &QItemSelectionModel::currentChanged, this, [selezione](const QModelIndex &corrente) {
        if (corrente.isValid() && !selezione->isSelected(corrente))
            selezione->select(corrente, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    connect(selezione, &QItemSelectionModel::selectionChanged, this,
            [this] { ButtonOk->setEnabled(!DirectorySelezionata().isEmpty()); });
    // Making the start folder current fires the handler above, which selects it.
    if (!m_radice.isEmpty())
        TreeViewDirectory->setCurrentIndex(m_modello->index(m_radice));
    // This sets the initial state, because without a start folder no selection signal fires.
    ButtonOk->setEnabled(!DirectorySelezionata().isEmpty());

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelDescrizione);
    layout->addWidget(TreeViewDirectory);
    layout->addLayout(pulsanti);
}

bool TDirSelForm::SelezionaDirectory(const QString &titolo, const QString &partenza,
                                     QString &cartella, QWidget *owner)
{
    TDirSelForm form(owner, partenza, QString(), titolo);
    // The path is written only on acceptance and cleared otherwise, so the caller never sees a
    // leftover value.
    if (form.exec() == QDialog::Accepted) {
        cartella = form.DirectorySelezionata();
        return true;
    }
    cartella.clear();
    return false;
}

QString TDirSelForm::DirectorySelezionata() const
{
    // selectedRows gives column-0 indexes, and only the first one is used.
    const QModelIndexList scelti = TreeViewDirectory->selectionModel()->selectedRows();
    if (scelti.isEmpty())
        return {};
    const QString percorso = m_modello->filePath(scelti.first());
    if (percorso.isEmpty())
        return {};
    // On Windows, for example, "C:/Dati" becomes "C:\Dati".
    return QDir::toNativeSeparators(percorso);
}

void TDirSelForm::showEvent(QShowEvent *event)
{
    AssegnaTastiRapidi(this);
    QDialog::showEvent(event);
    CentraSulDesktop(this);
}

void TDirSelForm::ButtonOkClick()
{
    // Ok is normally disabled without a selection; this check still ends with a warning and the
    // dialog left open if it is reached with none.
    if (DirectorySelezionata().isEmpty()) {
        InterazioneUtente().Avviso(this, QStringLiteral("Selezionare una directory"));
        return;
    }
    accept();
}

void TDirSelForm::nascondiFratelli(const QModelIndex &genitore, int primo, int ultimo)
{
    // Rows are filtered only when there is a start folder, and only those directly under the
    // tree's root. rowsInserted also fires for deeper folders as they are expanded, and those stay
    // visible.
    if (m_radice.isEmpty() || genitore != TreeViewDirectory->rootIndex())
        return;
    for (int riga = primo; riga <= ultimo; ++riga) {
        const QString percorso = QDir::cleanPath(m_modello->filePath(m_modello->index(riga, 0, genitore)));
        // Each child path is cleaned as m_radice is, so only an exact match stays visible. For
        // example, with start "/srv/dati/archivio", "/srv/dati/temp" is hidden.
        TreeViewDirectory->setRowHidden(riga, genitore, percorso != m_radice);
    }
}
