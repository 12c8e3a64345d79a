#include "ui/dialogs/finestra.h"

#include "session/tabxform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentraSulDesktop(QWidget *finestra)
{
    QScreen *schermo = finestra->screen();
    if (!schermo)
        schermo = QGuiApplication::primaryScreen();
    if (!schermo)
        return;
    QRect cornice = finestra->frameGeometry();
    cornice.moveCenter(schermo->availableGeometry().center());
    finestra->move(cornice.topLeft());
}

QIcon IconaSpediz()
{
    const QString percorso = TTabXForm::CartellaHost() + QStringLiteral("Grafica/Spediz.ICO");
    if (!QFileInfo::exists(percorso))
        return {};
    return QIcon(percorso);
}

QIcon IconaProprietario(const QWidget *owner)
{
    if (!owner)
        return {};
    return owner->window()->windowIcon();
}
