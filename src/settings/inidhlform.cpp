/*
 * Settings window for DHL that shows its title and keeps its position between sessions.
 */
#include "settings/inidhlform.h"

#include "session/datamodulespediz.h"

#include <QLabel>
#include <QVBoxLayout>

TIniDHLForm::TIniDHLForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    // The object name is set before Inizializzazione.
    setObjectName(QStringLiteral("IniDHLForm"));
    Inizializzazione();
}

void TIniDHLForm::Inizializzazione()
{
    ImpostaTitolo(QStringLiteral("Inizializzazioni DHL - Utente: "));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(windowTitle(), this));
    resize(640, 480);
    // The position is stored under the data module's PosizioneIniDHL code; ChiusuraFinestra saves
    // it under the same code.
    RipristinaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniDHL));
}

void TIniDHLForm::ChiusuraFinestra()
{
    // Same code as in Inizializzazione, so the next opening finds it.
    SalvaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniDHL));
}
