#pragma once
// Modal summary window: read-only lines, closed with "Chiudi" (plain form) or answered with
// "Si"/"No" (question form; Si gives Accepted, No and Chiudi give Rejected).
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TRiepilogoForm : public QDialog {
    Q_OBJECT
public:
    TRiepilogoForm(QWidget *owner, bool domanda, const QString &titolo);

    QStringList Righe() const;
    void SetRighe(const QStringList &righe);
    void AggiungiRiga(const QString &riga);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPlainTextEdit *MemoRiepilogo;
    QPushButton *ButtonChiudi;
    QPushButton *ButtonSi;
    QPushButton *ButtonNo;
};
