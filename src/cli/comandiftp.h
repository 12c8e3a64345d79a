#pragma once
// The commands of `spediz` that talk to the SpeedLogistik FTP account and mail server, and to
// DHL's FTP server.
#include "cli/argomenti.h"
#include "session/interazione.h"

#include <QStringList>

namespace cli {

int InviaSpeed(const TArgomenti &argomenti);
extern const char *const UsoInviaSpeed;

int InviaDHL(const TArgomenti &argomenti);
extern const char *const UsoInviaDHL;

int ElencaCarichi(const TArgomenti &argomenti);
extern const char *const UsoElencaCarichi;

int CaricaMerce(const TArgomenti &argomenti);
extern const char *const UsoCaricaMerce;

int ProponiSet(const TArgomenti &argomenti);
extern const char *const UsoProponiSet;

int ElencaSet(const TArgomenti &argomenti);
extern const char *const UsoElencaSet;

// The terminal's messages, with the questions answered Yes when the command line says so (--si);
// without it a question is asked when standard input is a terminal (Sì/No, default No), and is
// answered No otherwise: an unattended run never waits for a user.
class TInterazioneRiga : public TInterazioneConsole {
public:
    explicit TInterazioneRiga(bool confermaSi) : m_confermaSi(confermaSi) {}

    bool Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona) override;
    // The answer the command line gave for a question with the caller's answers (RispostaScelta,
    // named by its caption with the option that chose it); as the console's when it gave none.
    int Scelta(QWidget *parent, const QString &testo, const QStringList &risposte, int predefinita,
               TIconaDomanda icona) override;
    QString RispostaScelta;
    QString OpzioneScelta;
    // As the console's, with the carriage returns of the module's messages as line breaks.
    void Avviso(QWidget *parent, const QString &testo) override;
    void Errore(QWidget *parent, const QString &testo) override;
    void Informazione(QWidget *parent, const QString &testo) override;
    // The last warning or error told (for the journal's record of a refused send).
    QString UltimoMessaggio;
    // The summary's lines on the terminal; its question form answered as Conferma.
    bool Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe, bool domanda) override;

private:
    bool m_confermaSi;
};

} // namespace cli
