#pragma once
// Modeless "Comunicazione" window shown while long work runs: a message, an optional bar and
// "Annulla". Every change lets the event queue run once, so the window paints although the
// caller keeps the user-interface thread busy; while one lives, network waits run beside the
// event loop (base/attesa.h). Meanwhile user input reaches the progress windows only.
//
// "Annulla" asks the running sequence to stop, as SIGINT asks `spediz`: the sequence stops at
// its next safe point (the next caption or bar step, the network wait in progress), with the
// clean-up and the message of the command line. The window that started it runs it through
// Interrompibile.
#include "session/avanzamento.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TInfoElaborazioneForm : public QDialog, public TAvanzamento {
    Q_OBJECT
public:
    explicit TInfoElaborazioneForm(QWidget *owner = nullptr);
    ~TInfoElaborazioneForm() override;

    void SetMessaggio(const QString &testo) override;
    // A new caption leaves the bar running without a position (its step's progress is not
    // known) until SetAvanzamento gives one.
    void MostraAvanzamento(bool visibile) override;  // the bar starts again from 0
    void SetAvanzamento(int percento) override;      // 0..100
    void Mostra() override;                 // show modeless, centred, painted
    void Nascondi() override;

    QString Messaggio() const;

    // Escape and the close box are "Annulla".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ridisegna();
    void ButtonAnnullaClick();

    QLabel *LabelMessaggio;
    QProgressBar *ProgressAvanzamento;
    QPushButton *ButtonAnnulla;
    QString m_ultimoMessaggio;
};

// Runs a sequence that a progress window may stop: a stop ends it with the warning
// "Operazione interrotta" (what `spediz` prints) and is then forgotten. False when stopped.
bool Interrompibile(QWidget *finestra, const std::function<void()> &lavoro);
