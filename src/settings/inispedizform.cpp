/*
 * Settings window for shipments that shows its title and keeps its position between sessions.
 */
#include "settings/inispedizform.h"

#include "session/datamodulespediz.h"

#include <QLabel>
#include <QVBoxLayout>

TIniSpedizForm::TIniSpedizForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    setObjectName(QStringLiteral("IniSpedizForm"));
    Inizializzazione();
}

void TIniSpedizForm::Inizializzazione()
{
    // The window only shows a label with its title.
    ImpostaTitolo(QStringLiteral("Inizializzazioni Spedizioni - Utente: "));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(windowTitle(), this));
    resize(640, 480);
    // The position is read under the PosizioneIniSpediz code, the same one ChiusuraFinestra
    // writes.
    RipristinaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniSpediz));
}

void TIniSpedizForm::ChiusuraFinestra()
{
    // Writes under the code that Inizializzazione reads.
    SalvaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniSpediz));
}
