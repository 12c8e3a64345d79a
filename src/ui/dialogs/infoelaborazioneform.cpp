#include "ui/dialogs/infoelaborazioneform.h"

#include "ui/dialogs/finestra.h"

#include "base/attesa.h"
#include "base/interruzione.h"
#include "session/interazione.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// While a sequence waits, user input reaches the progress windows only: a click on the desk
// must not start another sequence inside the running one, and "Annulla" must be pressable.
class TSoloAvanzamento : public QObject, public attesa::TAttesa {
public:
    void Attendi(QEventLoop &ciclo) override
    {
        TFiltro filtro(*this);
        ciclo.exec();
    }

    // Lets the queued events run once under the same rule.
    void Scorri()
    {
        TFiltro filtro(*this);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    int finestre = 0;  // progress windows alive

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            break;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(oggetto);
        if (!widget)
            return false;  // the window system's window: its widget is asked next
        return !qobject_cast<TInfoElaborazioneForm *>(widget->window());
    }

private:
    struct TFiltro {
        explicit TFiltro(QObject &filtro) : m_filtro(filtro) { QCoreApplication::instance()->installEventFilter(&m_filtro); }
        ~TFiltro() { QCoreApplication::instance()->removeEventFilter(&m_filtro); }
        QObject &m_filtro;
    };
};

TSoloAvanzamento &soloAvanzamento()
{
    static TSoloAvanzamento filtro;
    return filtro;
}

} // namespace

TInfoElaborazioneForm::TInfoElaborazioneForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("InfoElaborazioneForm"));
    setWindowTitle(QStringLiteral("Comunicazione"));
    if (owner)
        setWindowIcon(IconaProprietario(owner));
    setModal(false);

    LabelMessaggio = new QLabel(this);
    LabelMessaggio->setObjectName(QStringLiteral("LabelMessaggio"));
    LabelMessaggio->setAlignment(Qt::AlignCenter);
    LabelMessaggio->setWordWrap(true);
    LabelMessaggio->setFixedSize(320, 60);

    ProgressAvanzamento = new QProgressBar(this);
    ProgressAvanzamento->setObjectName(QStringLiteral("ProgressAvanzamento"));
    ProgressAvanzamento->setRange(0, 100);
    ProgressAvanzamento->setValue(0);
    ProgressAvanzamento->setTextVisible(false);
    ProgressAvanzamento->setFixedWidth(320);
    ProgressAvanzamento->hide();

    ButtonAnnulla = new QPushButton(QStringLiteral("&Annulla"), this);
    ButtonAnnulla->setObjectName(QStringLiteral("ButtonAnnulla"));
    ButtonAnnulla->setAutoDefault(false);
    connect(ButtonAnnulla, &QPushButton::clicked, this, &TInfoElaborazioneForm::ButtonAnnullaClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelMessaggio);
    layout->addWidget(ProgressAvanzamento);
    layout->addWidget(ButtonAnnulla, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (soloAvanzamento().finestre++ == 0)
        attesa::Installa(&soloAvanzamento());
}

TInfoElaborazioneForm::~TInfoElaborazioneForm()
{
    if (--soloAvanzamento().finestre == 0) {
        attesa::Installa(nullptr);
        // The sequence is over: a stop asked too late to be honoured is void.
        interruzione::Azzera();
    }
}

void TInfoElaborazioneForm::ButtonAnnullaClick()
{
    ButtonAnnulla->setEnabled(false);
    interruzione::Richiedi();
}

void TInfoElaborazioneForm::reject()
{
    if (ButtonAnnulla->isEnabled())
        ButtonAnnulla->click();
}

void TInfoElaborazioneForm::SetMessaggio(const QString &testo)
{
    // A caption is a safe point of the sequence, as on the command line.
    interruzione::Verifica();
    LabelMessaggio->setText(testo);
    ridisegna();
}

void TInfoElaborazioneForm::MostraAvanzamento(bool visibile)
{
    ProgressAvanzamento->setValue(0);
    ProgressAvanzamento->setVisible(visibile);
    ridisegna();
}

void TInfoElaborazioneForm::SetAvanzamento(int percento)
{
    interruzione::Verifica();
    ProgressAvanzamento->setValue(qBound(0, percento, 100));
    ridisegna();
}

void TInfoElaborazioneForm::Mostra()
{
    show();
    raise();
    ridisegna();
}

void TInfoElaborazioneForm::Nascondi()
{
    hide();
    ridisegna();
}

QString TInfoElaborazioneForm::Messaggio() const
{
    return LabelMessaggio->text();
}

void TInfoElaborazioneForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentraSulDesktop(this);
}

void TInfoElaborazioneForm::ridisegna()
{
    if (isVisible())
        repaint();
    // User input reaches the progress windows only: a click during the run must not start
    // another one inside it.
    soloAvanzamento().Scorri();
}

bool Interrompibile(QWidget *finestra, const std::function<void()> &lavoro)
{
    try {
        lavoro();
    } catch (const EInterruzione &) {
        interruzione::Azzera();
        InterazioneUtente().Avviso(finestra, EInterruzione::Messaggio());
        return false;
    }
    return true;
}
