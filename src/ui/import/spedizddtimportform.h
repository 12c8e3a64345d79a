#pragma once
// The import window: the five files of a DDT exchange file set, "Acquisisci" running the import
// (TImportazioneDDT) and its summary memo; when the company exchanges sets over FTP, the group
// "Segnalazioni" with the count of the sets waiting on the server and the proposal of the oldest
// one (TSegnalazioni). The window only wires the engines.
#include "ui/dialogs/finestraspediz.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TInfoElaborazioneForm;
class TSegnalazioni;

class TSpedizDDTImportForm : public TFinestraSpediz {
    Q_OBJECT
public:
    TSpedizDDTImportForm(QWidget *owner, TDataModuleSpediz *dataModule);
    ~TSpedizDDTImportForm() override;

    QGroupBox *Segnalazioni_Group;
    QLabel *Label2;
    QLabel *Segnalazioni_LabelFiles;
    QLabel *Label4;
    QPushButton *Segnalazioni_ButtonCercaFiles;
    QPushButton *Segnalazioni_ButtonProponiAcq;
    QPushButton *ButtonFileTestate;
    QPushButton *ButtonFileRighe;
    QPushButton *ButtonFileDatiSpediz;
    QPushButton *ButtonFileClienti;
    QPushButton *ButtonFileAnaMag;
    QLineEdit *EditFileTestate;
    QLineEdit *EditFileRighe;
    QLineEdit *EditFileDatiSpediz;
    QLineEdit *EditFileClienti;
    QLineEdit *EditFileAnaMag;
    QPushButton *ButtonAcquisisci;
    QPushButton *ButtonChiudi;
    QLabel *Label1;
    QPlainTextEdit *MemoRiepilogo;

    bool UtilizzoFTP = false;             // SPEDIZ_UTILIZZO_FTP was "1" at opening
    TSegnalazioni *Segnalazioni = nullptr;  // present only with UtilizzoFTP

    void ButtonAcquisisciClick();
    void Segnalazioni_ButtonCercaFilesClick();
    void Segnalazioni_ButtonProponiAcqClick();

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void costruisci();
    void scegliFile(QLineEdit *edit, const QString &titolo);
    // Where the file picker of `edit` starts: the folder of the file the field names; else the
    // newest year/month folder of the storage folder, where the received sets are put; else
    // the storage folder itself.
    QString CartellaPerScelta(const QLineEdit *edit) const;

    // The progress window of the detector's steps, shown while they run.
    std::unique_ptr<TInfoElaborazioneForm> m_info;
};
