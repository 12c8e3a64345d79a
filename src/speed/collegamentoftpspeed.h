#pragma once
// The steps of the SpeedLogistik FTP account that the desk's status band runs on its buttons and
// that `spediz` runs headless: the connection ("Attiva collegamento FTP") and the list of the
// goods-receipt files waiting. Each asks and tells through the interaction and progress
// interfaces given, so the band and the command line only wire them.
#include <QStringList>
#include <optional>

class QWidget;
class TAvanzamento;
class TFTPSpeed;
class TFTPSpeedCaricoMerce;
class TInterazioneUtente;

namespace collegamentoftp {

// Closes a connection that is open, reads the FTP parameters as committed now, checks the
// configuration and connects, showing "Connessione
// FTP" on `avanzamento` while it waits. A missing setting is a warning, a failed connection an
// error; true when the connection is open at the end. `finestra` is the parent of the messages.
bool Attiva(TFTPSpeed &ftp, TInterazioneUtente &utente, TAvanzamento &avanzamento, QWidget *finestra = nullptr);

// Settles, on the open connection, the sends to SpeedLogistik that a process now gone left in
// progress, telling the user what it found.
void SistemaInviiSospesi(TFTPSpeed &ftp, TInterazioneUtente &utente, QWidget *finestra = nullptr);

// The receipt files waiting on the server, showing "Ricerca files" while it waits; nothing, after
// the error message, when the listing fails.
std::optional<QStringList> ElencaCarichi(TFTPSpeedCaricoMerce &carico, TInterazioneUtente &utente,
                                         TAvanzamento &avanzamento, QWidget *finestra = nullptr);

} // namespace collegamentoftp
