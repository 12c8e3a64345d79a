/*
 * Builds the check button of an FTP settings group. On each click it copies the typed server,
 * user, password and sub-folder into an access record, reads the account's security settings from
 * the session when there is one, and runs the account test under a wait cursor. If the test fails
 * because the server's identity was refused and a session is present, the user is asked to accept
 * that identity. On yes, the server is stored, the security is read again and the test runs once
 * more. The password and key passphrase are tied to memoria::TCancellaAllaFine guards that live
 * until the handler returns.
 */
#include "ui/settings/verificaftp.h"
#include "base/memoria.h"
#include "session/errore.h"
#include "session/interazione.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace impostazioni {

QPushButton *BottoneVerificaFTP(QWidget *gruppo, const char *nome, const diagnosi::TAccountDaVerificare &account,
                                const TCampiFTP &campi)
{
    auto *bottone = new QPushButton(QStringLiteral("Verifica"), gruppo);
    bottone->setObjectName(QLatin1String(nome));
    bottone->setAutoDefault(false);
    // The lambda copies account and campi, so the widget pointers inside campi must outlive the
    // button; gruppo as the context object breaks the connection when the group is destroyed.
    QObject::connect(bottone, &QPushButton::clicked, gruppo, [gruppo, account, campi] {
        accountftp::TAccessoFTP accesso;
        // Only the server is trimmed; user, password and sub-folder go to the test exactly as
        // typed.
        accesso.server = campi.server->text().trimmed();
        accesso.user = campi.user->text();
        accesso.password = campi.password->text();
        accesso.subDir = campi.subDir->text();
        const memoria::TCancellaAllaFine cancella(accesso.password);
        QWidget *finestra = gruppo->window();
        // Without a session the access record keeps its default security, and no trust question
        // can be offered below.
        if (campi.sessione) {
            try {
                accesso.sicurezza = LeggiSicurezza(*campi.sessione, account.parametri);
            } catch (const ESpediz &e) {
                InterazioneUtente().Avviso(finestra, e.Messaggio());
                return;
            }
        }
        const memoria::TCancellaAllaFine cancellaFrase(accesso.sicurezza.keyPassphrase);
        // Captures accesso by reference, so the retry after an acceptance runs with the security
        // read again.
        const auto prova = [&] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const diagnosi::TControllo esito = diagnosi::ProvaAccountFTP(account, accesso, campi.passivo->isChecked());
            QApplication::restoreOverrideCursor();
            return esito;
        };
        diagnosi::TControllo esito = prova();
        // A server not trusted yet: shown with its fingerprint, accepted only by the user's yes.
        if (!esito.ok && esito.server.refused() && campi.sessione) {
            // Only the HostKey kind is called a key in the question; any other kind is called a
            // certificate.
            const bool chiave = esito.server.kind == net::PeerIdentity::Kind::HostKey;
            const QString domanda =
                esito.voce + QStringLiteral(": ") + esito.esito + QStringLiteral("\n\n")
                + QStringLiteral("Accettare %1 del server %2:%3 (%4, impronta %5)? Rispondere Sì solo se l'impronta è quella "
                                 "comunicata dal partner.")
                      .arg(chiave ? QStringLiteral("la chiave") : QStringLiteral("il certificato"), esito.server.host)
                      .arg(esito.server.port)
                      .arg(esito.server.detail, esito.server.fingerprint);
            // Declining leaves the server untrusted and shows no further message.
            if (!InterazioneUtente().Conferma(finestra, domanda, TIconaDomanda::AvvisoNo))
                return;
            try {
                AccettaServer(*campi.sessione, account.parametri, esito.server);
                accesso.sicurezza = LeggiSicurezza(*campi.sessione, account.parametri);
            } catch (const ESpediz &e) {
                InterazioneUtente().Avviso(finestra, e.Messaggio());
                return;
            }
            // There is a single retry: a second refusal falls through to the warning with the
            // remedy.
            esito = prova();
        }
        if (esito.ok)
            InterazioneUtente().Informazione(finestra, esito.voce + QStringLiteral(": ") + esito.esito);
        else
            InterazioneUtente().Avviso(finestra, esito.voce + QStringLiteral(": ") + esito.esito + QStringLiteral("\n\n") +
                                                     esito.rimedio);
    });
    return bottone;
}

} // namespace impostazioni
