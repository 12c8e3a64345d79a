#pragma once
// Settings of the DHL exchange: carrier, account number, sender data, DHL's FTP access, storage
// folder and the switch that disables the upload. Read when the window opens, written on "Ok".
#include "ui/dialogs/finestraspediz.h"
#include "ui/settings/campiimpostazioni.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TTrasportatoreDHL;

class TIniDHLForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TIniDHLForm(QWidget *owner, TDataModuleSpediz *dataModule);
    ~TIniDHLForm() override;

    // Reads every parameter of the window into its control.
    void CaricaParametri();
    // Writes every parameter in order; false (after the error box) at the first failed write.
    bool SalvaParametri();

    TTrasportatoreDHL *Trasportatore() const { return m_trasportatore; }

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
    void keyPressEvent(QKeyEvent *event) override;
    // The close box after a change asks whether to save it ("Ok", "Cancel" and Escape do not).
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList m_statoIniziale;    // the fields as loaded
    bool m_chiusuraDecisa = false;  // closing by "Ok" or "Cancel": nothing to ask
    void costruisci();
    void ButtonOkClick();
    void ButtonCancelClick();
    void File_ButtonDirStoClick();
    void TabSetLinguetteClick(int indice);

    QStackedWidget *Pagine = nullptr;
    QTabBar *TabSetLinguette = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // "Generali"
    QComboBox *Generali_ComboTrasportatore = nullptr;
    QLineEdit *Generali_EditDHLAccountNumber = nullptr;
    // "Mittente"
    QLineEdit *Mittente_EditNome = nullptr;
    QLineEdit *Mittente_EditContatto = nullptr;
    QLineEdit *Mittente_EditIndirizzo1 = nullptr;
    QLineEdit *Mittente_EditIndirizzo2 = nullptr;
    QLineEdit *Mittente_EditIndirizzo3 = nullptr;
    QLineEdit *Mittente_EditCitta = nullptr;
    QLineEdit *Mittente_EditCap = nullptr;
    QLineEdit *Mittente_EditTelefono = nullptr;
    QLineEdit *Mittente_EditFax = nullptr;
    // "File"
    QLineEdit *File_EditFTPServer = nullptr;
    QLineEdit *File_EditFTPUser = nullptr;
    QLineEdit *File_EditFTPPassword = nullptr;
    QLineEdit *File_EditFTPSubDir = nullptr;
    QLineEdit *File_EditDirSto = nullptr;
    QCheckBox *File_CheckDisabilitaInvioFTP = nullptr;
    QCheckBox *File_CheckPassivo = nullptr;  // DHL_FTP_PASSIVO

    TTrasportatoreDHL *m_trasportatore = nullptr;
    std::unique_ptr<impostazioni::TCampoPassword> m_passwordFTP;
};
