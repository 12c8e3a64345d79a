/*
 * Builds the shipping desk window for one mode and keeps its placement. The position code depends
 * on the mode, and the same code is used to restore the place when the window opens and to save it
 * when it closes, so each mode keeps its own place.
 */
#include "desk/spedizddtform.h"

#include "session/datamodulespediz.h"

#include <QLabel>
#include <QVBoxLayout>

TSpedizDDTForm::TSpedizDDTForm(QWidget *owner, int modo, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule), m_modo(modo)
{
    setObjectName(QStringLiteral("SpedizDDTForm"));
    Inizializzazione();
}

int TSpedizDDTForm::codicePosizione() const
{
    // Any mode other than ModoDHL uses the Speed position, not only ModoSpeed.
    return DataModule()->Codice(m_modo == ModoDHL ? TDataModuleSpediz::PosizioneDeskDHL
                                                  : TDataModuleSpediz::PosizioneDeskSpeed);
}

void TSpedizDDTForm::Inizializzazione()
{
    ImpostaTitolo(m_modo == ModoDHL ? QStringLiteral("Spedizioni DHL - Utente: ")
                                    : QStringLiteral("Spedizioni Logistica - Utente: "));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(windowTitle(), this));
    resize(900, 600);
    RipristinaPosizione(codicePosizione());
}

void TSpedizDDTForm::ChiusuraFinestra()
{
    SalvaPosizione(codicePosizione());
}
