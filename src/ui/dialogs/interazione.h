/*
 * Declares the Qt-backed overrides of the TInterazioneUtente operations. Each one opens a window
 * on the given parent and returns the user's answer, with std::nullopt for a cancelled file or
 * folder choice.
 */
#pragma once
// The real user interaction: QMessageBox and the module's own dialogs.
#include "session/interazione.h"

// The real one: QMessageBox and the module's dialogs.
class TInterazioneQt : public TInterazioneUtente {
public:
    void Avviso(QWidget *parent, const QString &testo) override;
    void Errore(QWidget *parent, const QString &testo) override;
    void Informazione(QWidget *parent, const QString &testo) override;
    void Messaggio(QWidget *parent, const QString &testo) override;
    // True only for Yes; icona also decides which button is the default.
    bool Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona) override;
    // Returns the zero-based index of the answer chosen; the last answer doubles as cancel, so
    // closing the box yields its index.
    int Scelta(QWidget *parent, const QString &testo, const QStringList &risposte, int predefinita,
               TIconaDomanda icona) override;
    TRispostaDueValori ChiediDueValori(QWidget *parent, const QString &titolo,
                                       const QStringList &righe, const QString &valore1,
                                       const QString &valore2) override;
    bool ConfermaPassword(QWidget *parent, const QString &avviso,
                          std::function<QString()> leggiPassword) override;
    // True only when domanda is set and the user pressed Si.
    bool Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe,
                   bool domanda) override;
    std::optional<QString> SelezionaDirectory(QWidget *parent, const QString &titolo,
                                              const QString &partenza) override;
    std::optional<QString> ApriFile(QWidget *parent, const QString &titolo, const QString &cartella,
                                    const QString &filtro) override;
    // The empty default filter lets the dialog offer every file.
    std::optional<QString> SalvaFile(QWidget *parent, const QString &titolo, const QString &nomeProposto,
                                     const QString &filtro = {}) override;
};

// The process-wide real interaction, installed as the default by the module's entry points.
TInterazioneQt &InterazioneQt();
