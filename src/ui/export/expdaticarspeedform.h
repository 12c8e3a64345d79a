#pragma once
// The article data export window for SpeedLogistik: the export name, the kind (one supplier
// order or the whole serial register), the order found through the suite's record search, the
// price type of the declared value; "Esporta" runs TExpDatiCarSpeed.
#include "ui/dialogs/finestraspediz.h"

#include <QStringList>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TEditData;

class TExpDatiCarSpeedForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TExpDatiCarSpeedForm(QWidget *owner, TDataModuleSpediz *dataModule);

    QPushButton *ButtonNomeFile;
    QLineEdit *EditNomeFile;
    QButtonGroup *RadioTipoExport;  // 0 "In base ad un ordine fornitore", 1 "Tutto il magazzino"
    QStackedWidget *NotebookFiltro;  // pages "OrdFor" and "Mag"
    QPushButton *OrdFor_ButtonLineaDoc;
    QComboBox *OrdFor_ComboLineaDoc;
    QPushButton *OrdFor_ButtonDataDoc;
    TEditData *OrdFor_EditDataDoc;
    QPushButton *OrdFor_ButtonNumero;
    QLineEdit *OrdFor_EditNumDoc;
    QPushButton *ButtonTipoPrezzo;
    QComboBox *ComboTipoPrezzo;
    QPushButton *ButtonEsporta;
    QPushButton *ButtonChiudi;

    // The TIPIPR codes in the order of ComboTipoPrezzo's items.
    QStringList ListaCodiciTipoPrezzo;

    void RicercaEAgganciaOrdine();
    void ButtonEsportaClick();

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void costruisci();
};
