#pragma once
// The sets waiting on the SpeedLogistik FTP account, as the import window shows them when the
// company exchanges sets over FTP (SPEDIZ_UTILIZZO_FTP "1"): the connection of the window, the
// count of the waiting sets with the oldest one, and the proposal of that set, downloaded into
// the storage folder's year and month and moved into the server's history. The window's buttons
// and `spediz proponi-set` run the same sequences, which show their own messages.
#include "session/componentspediz.h"
#include "scambioddt/setspediz.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TAvanzamento;
class TFTPSpeed;
class TFTPSpeedSpedizDDT;
class TInterazioneUtente;

class TSegnalazioni : public TComponentSpediz {
    Q_OBJECT
public:
    // Takes a snapshot of SPEDIZ_DIR_STO_FILE; does not connect. `finestra` is the parent of the
    // messages (none on the command line).
    TSegnalazioni(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                  TAvanzamento &avanzamento, QWidget *finestra = nullptr);
    ~TSegnalazioni() override;

    TFTPSpeed *FTP;                     // owned; disconnected when this object goes
    TFTPSpeedSpedizDDT *FTPSpedizDDT;   // owned
    TParametriSpediz *Parametri;        // owned: SPEDIZ_DIR_STO_FILE
    QString PrimoSet;                   // stamp of the oldest waiting set of the last search
    int NumeroSet = 0;                  // waiting sets found by the last search
    QStringList Timbri;                 // their stamps, the oldest first

    // Shows NumeroSet (the window's count label); called at the end of every search.
    std::function<void(int)> AggiornaPresenti;
    // Today, for the year and month folder of a proposal; the local date unless replaced.
    std::function<QDate()> Oggi;

    QString DirectoryStorico() const;
    bool Connesso() const;

    // (Re)connects and searches; raises the failure of the configuration or of the connection,
    // after a search that then only shows 0.
    void Connetti();
    // Searches the waiting sets; raises on failure (the count shown is then 0).
    void CercaSet();
    // Raises when the storage folder is not set or does not exist.
    void VerificaDirectoryStorico();
    // Downloads the set PrimoSet into the storage folder's yyyy/mm and moves it into the
    // server's history; returns the five local paths. Raises on failure.
    TSetSpediz ProponiSet();

    // The window's sequences, with their messages.
    // Opening: connects and searches; false, after the warning, when that failed.
    bool ConnettiAllApertura();
    // Connects and searches; false, after the error message, when that failed.
    bool ConnettiOSegnala();
    // "Verifica presenza files".
    void VerificaPresenza();
    // "Proponi acquisizione": the five paths of the proposed set, or nothing (its message was
    // shown, or the user did not want to connect).
    std::optional<TSetSpediz> Proponi();

private:
    void leggiParametri();
    bool connettiSeChiuso();
    // CercaSet, its failure shown ("Impossibile caricare i files:").
    void cercaOSegnala();

    TInterazioneUtente &m_utente;
    TAvanzamento &m_avanzamento;
    QWidget *m_finestra;
};
