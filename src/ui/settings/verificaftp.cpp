#include "ui/settings/verificaftp.h"
#include "base/memoria.h"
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
    QObject::connect(bottone, &QPushButton::clicked, gruppo, [gruppo, account, campi] {
        accountftp::TAccessoFTP accesso;
        accesso.server = campi.server->text().trimmed();
        accesso.user = campi.user->text();
        accesso.password = campi.password->text();
        accesso.subDir = campi.subDir->text();
        const memoria::TCancellaAllaFine cancella(accesso.password);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const diagnosi::TControllo esito = diagnosi::ProvaAccountFTP(account, accesso, campi.passivo->isChecked());
        QApplication::restoreOverrideCursor();
        QWidget *finestra = gruppo->window();
        if (esito.ok)
            InterazioneUtente().Informazione(finestra, esito.voce + QStringLiteral(": ") + esito.esito);
        else
            InterazioneUtente().Avviso(finestra, esito.voce + QStringLiteral(": ") + esito.esito + QStringLiteral("\n\n") +
                                                     esito.rimedio);
    });
    return bottone;
}

} // namespace impostazioni
