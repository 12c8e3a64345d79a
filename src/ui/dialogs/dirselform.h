#pragma once
// Modal folder picker over the file system tree, folders only. The tree starts at the top of the
// file system, or at the caller's start folder when that folder exists, which it then opens
// selected. "Ok" is enabled only while a folder is selected.
#include <QDialog>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class TDirSelForm : public QDialog {
    Q_OBJECT
public:
    TDirSelForm(QWidget *owner, const QString &partenza, const QString &descrizione,
                const QString &titolo);

    // Shows the picker modally without description; true and the full path on OK, false and
    // empty text otherwise.
    static bool SelezionaDirectory(const QString &titolo, const QString &partenza,
                                   QString &cartella, QWidget *owner = nullptr);

    // Full path of the folder selected in the tree; empty when nothing (or no real folder) is.
    QString DirectorySelezionata() const;

    // The folder shown as the tree's top node; empty when the tree starts at the desktop.
    QString Radice() const { return m_radice; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ButtonOkClick();
    void nascondiFratelli(const QModelIndex &genitore, int primo, int ultimo);

    QString m_radice;
    QFileSystemModel *m_modello;
    QLabel *LabelDescrizione;
    QTreeView *TreeViewDirectory;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
};
