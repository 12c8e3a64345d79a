#pragma once
// The mail that tells SpeedLogistik a new DDT set is on the FTP account, with the five files
// attached. Server, account, sender, recipients, subject and body are the fixed texts of the
// shipping settings (page "Mail"), read when the object is created; SPEDIZ_MAIL_INVIOSPEDIZ_CA
// names a certificate file of the company's own authority, trusted besides the system's.
#include "session/componentspediz.h"
#include "scambioddt/setspediz.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace net {
class SmtpClient;
struct MailMessage;
struct MailServer;
}
class TInviaSpedizSpeed;
namespace inviiincorso {
struct TSistemazione;
}

class TSpeedMailSpedizDDT : public TComponentSpediz {
    Q_OBJECT
public:
    // Reads the SPEDIZ_MAIL_INVIOSPEDIZ_* parameters (the password opened, the body from MEMO)
    // and sets client and message up; does not connect.
    TSpeedMailSpedizDDT(QObject *owner, TDataModuleSpediz *dataModule);
    ~TSpeedMailSpedizDDT() override;

    TParametriSpediz *Parametri;  // owned

    // Raises the first gap, in this order: "Username account mancante", "Password account
    // mancante", "Indirizzo server SMTP mancante", "Testo mail mancante", "Mittente mail
    // mancante", "Mittente mail non valido: deve essere un indirizzo e-mail",
    // "Destinatario/i mail mancante", "Oggetto mail mancante".
    void VerificaConfigurazione() const;

    // Reaches the server and greets it; failures raised with the server's or transport's text.
    void Connetti();
    void Disconnetti();
    bool Connesso() const;

    // The five files of the sender's last export, as attachments.
    void AllegaFileSpedizione(const TInviaSpedizSpeed &invio);
    void AllegaSet(const TSetSpediz &set);  // in set order
    void AllegaFile(const QString &percorso);         // named after the file

    // Sends the message, logging in with LOGIN when the server offers it.
    void Invia();

    const net::MailServer &Server() const { return *m_server; }
    const net::MailMessage &Messaggio() const { return *m_messaggio; }

    // The addresses of a recipients text: ";" and "," both separate, outside quoted names and
    // angle addresses; blanks around are dropped.
    static QStringList Destinatari(const QString &testo);

private:
    std::unique_ptr<net::MailServer> m_server;
    std::unique_ptr<net::MailMessage> m_messaggio;
    std::unique_ptr<net::SmtpClient> m_client;
    QString m_erroreParametri;  // why the stored password could not be opened
};

// The notices that sends found delivered by a settling never sent (the process that delivered
// them was killed or stopped before its mail): one for each such set, with its five files from
// the storage folder where the send left them (the month of its stamp) and the mail settings now
// in force. Returns what the user is to be told of the sets whose notice could not go (files no
// longer there, mail refused), empty when every notice went; each is noted in the journal's
// record of that send too.
QStringList AvvisiConsegneSistemate(TComponentSpediz &owner, const inviiincorso::TSistemazione &sistemazione);
