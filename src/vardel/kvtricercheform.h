#pragma once
// The record-search window: the rows of one company table in a list, one search box per search
// field that narrows the list as the user types, and the chosen row's returned columns.
#include "session/ricercarecord.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
namespace db {
class Transaction;
}

namespace vardel {

class TKVTRicercheForm : public QDialog {
    Q_OBJECT
public:
    // Reads the rows the request asks for. Raises EErrore when the table or a column of the
    // request is not in the database's metadata: names reach the statement only once the
    // database knows them, and the filter's value is bound.
    TKVTRicercheForm(const ricerca::TRichiesta &richiesta, db::Transaction &transazione, QWidget *parent = nullptr);

    // The returned columns of the current row joined by ";"; empty when there is no row.
    QString Risultato() const;

    QTableView *Griglia() const { return m_griglia; }
    QLineEdit *CasellaRicerca(const QString &campo) const;

private:
    void leggiRighe(db::Transaction &transazione);
    void applicaRicerca();
    void posiziona();

    ricerca::TRichiesta m_richiesta;
    QStringList m_colonne;  // the columns read: search fields, then the other returned ones
    QList<QLineEdit *> m_caselle;  // one per search field, in the request's order
    QStandardItemModel *m_righe;
    QSortFilterProxyModel *m_visibili;
    QTableView *m_griglia;
};

// The column names of a table as the database's metadata lists them; empty for an unknown table.
QStringList ColonneTabella(db::Transaction &transazione, const QString &tabella);

} // namespace vardel
