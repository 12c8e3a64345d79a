#include "ui/dialogs/finestraspediz.h"

#include "db/database.h"
#include "ui/dialogs/finestra.h"
#include "session/datamodulespediz.h"
#include "session/posizione.h"
#include "session/tabxform.h"

#include <QCloseEvent>
#include <QKeyEvent>

TFinestraSpediz::TFinestraSpediz(QWidget *owner, TDataModuleSpediz *dataModule)
    : QWidget(owner, Qt::Window), m_dataModule(dataModule), m_sessione(dataModule ? dataModule->Sessione() : nullptr)
{
    const QIcon icona = IconaSpediz();
    if (!icona.isNull())
        setWindowIcon(icona);
}

TFinestraSpediz::~TFinestraSpediz()
{
    // Engine objects (children) go first, while the data module they refer to still exists.
    qDeleteAll(findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly));
}

void TFinestraSpediz::AssumiSessione(std::unique_ptr<TTabXForm> sessione, std::unique_ptr<TDataModuleSpediz> dataModule)
{
    m_sessionePosseduta = std::move(sessione);
    m_dataModulePosseduto = std::move(dataModule);
}

void TFinestraSpediz::ImpostaTitolo(const QString &prefisso)
{
    setWindowTitle(prefisso + (m_sessione ? m_sessione->GetNomeUser() : QString()) + QStringLiteral(" - Ditta: ")
                   + (m_sessione ? m_sessione->NomeDitta() : QString()));
}

void TFinestraSpediz::RipristinaPosizione(int codiceFinestra)
{
    // The client area is stored and restored, never the frame: a window reopened where it was
    // closed does not creep by the height of its title bar. A placement that no longer fits
    // the screen (another screen, another scale) is brought inside it.
    if (m_dataModule && m_dataModule->Connesso() && codiceFinestra != 0) {
        if (const auto r = LeggiPosizione(m_sessione->IBDatabase1, m_sessione->GetNumUser(), codiceFinestra,
                                          m_dataModule->CodiceProgetto);
            r && r->isValid()) {
            PosizionaNelloSchermo(this, *r);
            return;
        }
    }
    CentraSulDesktop(this);
}

void TFinestraSpediz::SalvaPosizione(int codiceFinestra)
{
    if (!m_dataModule || !m_dataModule->Connesso() || codiceFinestra == 0)
        return;
    ScriviPosizione(m_sessione->IBDatabase1, geometry(), m_sessione->GetNumUser(), codiceFinestra,
                    m_dataModule->CodiceProgetto);
}

void TFinestraSpediz::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFinestraSpediz::closeEvent(QCloseEvent *event)
{
    try {
        ChiusuraFinestra();
    } catch (const std::exception &) {
        // Closing work never keeps a window open (the placement store may fail with the database).
    }
    QWidget::closeEvent(event);
    if (ApertaDaHost && event->isAccepted()) {
        // The window is destroyed, not hidden: its engines first, then the data module, then the
        // session context with its connections.
        setAttribute(Qt::WA_DeleteOnClose);
    }
}
