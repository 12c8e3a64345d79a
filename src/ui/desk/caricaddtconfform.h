#pragma once
// The confirmation of a goods receipt: what the analysis of the file found (date, number, count
// of pieces, the supplier in the logistics company's own words) and the supplier of the company
// to which the incoming document is addressed. The name of a typed code shows 200 ms after the
// last key; "Ok" accepts only a code that FORNITO knows.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TDataModuleSpediz;
class TSpeedCaricoMerce;

class TCaricaDDTConfForm : public QDialog {
    Q_OBJECT
public:
    // `carico` after its AnalizzaFile.
    TCaricaDDTConfForm(QWidget *owner, const TSpeedCaricoMerce &carico, TDataModuleSpediz *dataModule);

    // The typed code, read after "Ok".
    QString CodiceFornitoreSelezionato() const;

    // ---- Controls; each carries its own name as objectName ----
    QPushButton *ButtonDataDocumento;
    QLineEdit *EditDataDocumento;
    QPushButton *ButtonNDocumento;
    QLineEdit *EditNDocumento;
    QPushButton *ButtonTotRighe;
    QLineEdit *EditTotRighe;
    QPushButton *ButtonFornitore;
    QLineEdit *EditFornitore;
    QPushButton *ButtonRicercaFornitore;
    QLineEdit *EditCodiceFornitore;
    QPlainTextEdit *MemoRagSocFornitore;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
    QTimer *TimerCodiceFornitore;

    // ---- Event handlers ----
    void EditCodiceFornitoreChange();
    void TimerCodiceFornitoreTimer();
    void ButtonRicercaFornitoreClick();
    void ButtonOkClick();
    void ButtonCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDataModuleSpediz *m_dataModule;
};
