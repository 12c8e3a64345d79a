#pragma once
// Settings of the logistics exchange: mode, storage folders, carrier, depositor, FTP access,
// goods-receipt documents and the mail notice. Read when the window opens, written on "Ok".
#include "ui/dialogs/finestraspediz.h"
#include "ui/settings/campiimpostazioni.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TLineaTipoDoc;
class TTrasportatoreLogistica;

class TIniSpedizForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TIniSpedizForm(QWidget *owner, TDataModuleSpediz *dataModule);
    ~TIniSpedizForm() override;

    // Reads every parameter of the window into its control.
    void CaricaParametri();
    // Writes every parameter in order; false (after the error box) at the first failed write.
    bool SalvaParametri();

    TTrasportatoreLogistica *Trasportatore() const { return m_trasportatore; }
    TLineaTipoDoc *LineaTipoDoc() const { return m_lineaTipoDoc; }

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
    void ButtonDirExpClick();
    void Carico_ButtonDirStoClick();
    void Carico_ComboLineaDDTCarSelect();
    void TabSetIniSpedizClick(int indice);
    void FTP_ButtonHelpClick();
    void Mail_ButtonDestinatarioHelpClick();
    void scegliCartella(QLineEdit *campo);

    // Pages
    QStackedWidget *Pagine = nullptr;
    QTabBar *TabSetIniSpediz = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // "Pagina 1"
    QLineEdit *EditModoFunzionamento = nullptr;
    QLineEdit *EditDirExp = nullptr;
    QPushButton *ButtonDirExp = nullptr;
    QComboBox *ComboTrasportatore = nullptr;
    QLineEdit *EditNomeDepositante = nullptr;
    QCheckBox *CheckUtilizzoFTP = nullptr;
    QCheckBox *FTP_CheckPassivo = nullptr;
    QLineEdit *FTP_EditServer = nullptr;
    QLineEdit *FTP_EditUser = nullptr;
    QLineEdit *FTP_EditPassword = nullptr;
    QLineEdit *FTP_EditSubDir = nullptr;
    QLineEdit *Carico_EditDirSto = nullptr;
    QPushButton *Carico_ButtonDirSto = nullptr;
    QComboBox *Carico_ComboLineaDDTCar = nullptr;
    QComboBox *Carico_ComboTipoDocDDTCar = nullptr;

    // "Mail"
    QLineEdit *Mail_EditMittente = nullptr;
    QLineEdit *Mail_EditDestinatario = nullptr;
    QLineEdit *Mail_EditUtente = nullptr;
    QLineEdit *Mail_EditPassword = nullptr;
    QLineEdit *Mail_EditSMTP = nullptr;
    QLineEdit *Mail_EditPorta = nullptr;
    QLineEdit *Mail_EditOggetto = nullptr;
    QPlainTextEdit *Mail_MemoTesto = nullptr;
    QLineEdit *Mail_EditCertificati = nullptr;

    TTrasportatoreLogistica *m_trasportatore = nullptr;
    TLineaTipoDoc *m_lineaTipoDoc = nullptr;
    std::unique_ptr<impostazioni::TCampoPassword> m_passwordFTP;
    std::unique_ptr<impostazioni::TCampoPassword> m_passwordMail;
};
