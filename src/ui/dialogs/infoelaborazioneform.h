#pragma once
// Modeless "Comunicazione" window shown while long work runs: a message and an optional bar.
// Every change lets the event queue run once, so the window paints although the caller keeps
// the user-interface thread busy.
#include "session/avanzamento.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class TInfoElaborazioneForm : public QDialog, public TAvanzamento {
    Q_OBJECT
public:
    explicit TInfoElaborazioneForm(QWidget *owner = nullptr);

    void SetMessaggio(const QString &testo) override;
    void MostraAvanzamento(bool visibile) override;  // the bar starts again from 0
    void SetAvanzamento(int percento) override;      // 0..100
    void Mostra() override;                 // show modeless, centred, painted
    void Nascondi() override;

    QString Messaggio() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ridisegna();

    QLabel *LabelMessaggio;
    QProgressBar *ProgressAvanzamento;
};
