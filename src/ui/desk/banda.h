#pragma once
// The status band of the SpeedLogistik desk: it owns the desk's FTP connection and the
// goods-receipt download that works on it, shows whether the connection is up, fills the
// desk's receive list and shows three counters. Nothing runs on a timer: the band refreshes at
// creation and after the actions that call it.
#include "session/componentspediz.h"

#include <memory>

class TFTPSpeed;
class TFTPSpeedCaricoMerce;
class TSpedizDDTForm;
namespace sessioneddt {
class TDDTInAttesa;
}

class TBanda : public TComponentSpediz {
    Q_OBJECT
public:
    // Creates the connection objects, ticks the opening check box from the stored option,
    // connects when it is ticked and fills the counters.
    TBanda(TSpedizDDTForm *desk, TDataModuleSpediz *dataModule);
    ~TBanda() override;

    // The desk's FTP connection and the receipt download working on it, owned by the band.
    TFTPSpeed *ConnessioneFTP() const { return m_connessioneFTP.get(); }
    TFTPSpeedCaricoMerce *FTPCarico() const { return m_ftpCarico.get(); }

    bool Connesso() const;
    // (Re)connects; the state label and the receive list follow in every case.
    void AttivaCollegamento();
    void AggiornaStatoConnessione();
    // Connects again, as AttivaCollegamento, when the connection is open on FTP settings that
    // are no longer those committed: a send or a listing must never reach a server the
    // settings left. True when it connected again (list and state already refreshed).
    bool Riallinea();
    // Empties the receive list and, when connected, fills it with the files waiting.
    void AggiornaListaFile();
    void AggiornaContatori();
    void AggiornaDDTInAttesa();          // counter 1; database errors reach the caller
    void AggiornaCaricamentiInAttesa();  // counter 2: the lines of the receive list
    void AggiornaListeCodiciInAttesa();  // counter 3: nothing to count
    void CaricaOpzioneApertura();
    void SalvaOpzioneApertura();

private:
    TSpedizDDTForm *m_desk;
    // Freed in the reverse order: the count, the receipt download, and last the connection
    // (which disconnects).
    std::unique_ptr<TFTPSpeed> m_connessioneFTP;
    std::unique_ptr<TFTPSpeedCaricoMerce> m_ftpCarico;
    // Counter 1's count, built at first use.
    std::unique_ptr<sessioneddt::TDDTInAttesa> m_ddtInAttesa;
};
