#include "ui/dialogs/infoelaborazioneform.h"

#include "ui/dialogs/finestra.h"

#include "base/attesa.h"
#include "base/interruzione.h"
#include "session/interazione.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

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
        QWidget *finestra = widget->window();
        if (qobject_cast<TInfoElaborazioneForm *>(finestra))
            return false;
        // A question the work asks (closing the desk: stop the send?) is answered as usual.
        if (QWidget *modale = QApplication::activeModalWidget(); modale && modale == finestra)
            return false;
        TInfoElaborazioneForm *info = ultimaVisibile();
        if (!info)
            return true;
        // "Annulla" stays at hand from the keyboard wherever the focus went: Escape and its Alt
        // letter stop the work from any window. A click elsewhere brings the progress window
        // back in front, with the keyboard.
        if (evento->type() == QEvent::ShortcutOverride) {
            // Taken as keys, so that no shortcut of the other window gets them first.
            const QKeyCombination tasto = static_cast<QKeyEvent *>(evento)->keyCombination();
            if (tasto == QKeyCombination(Qt::Key_Escape) || tasto == QKeyCombination(Qt::AltModifier, Qt::Key_A))
                evento->accept();
        } else if (evento->type() == QEvent::KeyPress || evento->type() == QEvent::Shortcut) {
            const QKeyCombination tasto =
                evento->type() == QEvent::KeyPress
                    ? static_cast<QKeyEvent *>(evento)->keyCombination()
                    : static_cast<QShortcutEvent *>(evento)->key()[0];
            if (tasto == QKeyCombination(Qt::Key_Escape) || tasto == QKeyCombination(Qt::AltModifier, Qt::Key_A))
                info->reject();
        } else if (evento->type() == QEvent::MouseButtonPress) {
            info->raise();
            info->activateWindow();
        }
        return true;
    }

    static TInfoElaborazioneForm *ultimaVisibile()
    {
        TInfoElaborazioneForm *trovata = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *info = qobject_cast<TInfoElaborazioneForm *>(w); info && info->isVisible())
                trovata = info;
        return trovata;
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
    // A new caption is a new step: until it moves the bar, how far it got is not known, and the
    // bar says so instead of showing where the step before ended.
    if (testo != m_ultimoMessaggio && !ProgressAvanzamento->isHidden())
        ProgressAvanzamento->setRange(0, 0);
    m_ultimoMessaggio = testo;
    ridisegna();
}

void TInfoElaborazioneForm::MostraAvanzamento(bool visibile)
{
    ProgressAvanzamento->setRange(0, 100);
    ProgressAvanzamento->setValue(0);
    ProgressAvanzamento->setVisible(visibile);
    ridisegna();
}

void TInfoElaborazioneForm::SetAvanzamento(int percento)
{
    interruzione::Verifica();
    ProgressAvanzamento->setRange(0, 100);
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

namespace {

// The interaction of a sequence that may be stopped: a warning given once a stop was asked (the
// clean-up's account of what it removed) waits, so that the stop is told in one message with it.
// Everything else goes straight through.
class TInterazioneInterrompibile : public TInterazioneUtente {
public:
    explicit TInterazioneInterrompibile(TInterazioneUtente &base) : m_base(base) {}

    QStringList trattenuti;

    void Avviso(QWidget *parent, const QString &testo) override
    {
        if (interruzione::Richiesta())
            trattenuti << testo;
        else
            m_base.Avviso(parent, testo);
    }
    void Errore(QWidget *parent, const QString &testo) override { m_base.Errore(parent, testo); }
    void Informazione(QWidget *parent, const QString &testo) override { m_base.Informazione(parent, testo); }
    void Messaggio(QWidget *parent, const QString &testo) override { m_base.Messaggio(parent, testo); }
    bool Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona) override
    {
        return m_base.Conferma(parent, testo, icona);
    }
    int Scelta(QWidget *parent, const QString &testo, const QStringList &risposte, int predefinita,
               TIconaDomanda icona) override
    {
        return m_base.Scelta(parent, testo, risposte, predefinita, icona);
    }
    TRispostaDueValori ChiediDueValori(QWidget *parent, const QString &titolo, const QStringList &righe,
                                       const QString &valore1, const QString &valore2) override
    {
        return m_base.ChiediDueValori(parent, titolo, righe, valore1, valore2);
    }
    bool ConfermaPassword(QWidget *parent, const QString &avviso, std::function<QString()> leggiPassword) override
    {
        return m_base.ConfermaPassword(parent, avviso, std::move(leggiPassword));
    }
    bool Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe, bool domanda) override
    {
        return m_base.Riepilogo(parent, titolo, righe, domanda);
    }
    std::optional<QString> SelezionaDirectory(QWidget *parent, const QString &titolo, const QString &partenza) override
    {
        return m_base.SelezionaDirectory(parent, titolo, partenza);
    }
    std::optional<QString> ApriFile(QWidget *parent, const QString &titolo, const QString &cartella,
                                    const QString &filtro) override
    {
        return m_base.ApriFile(parent, titolo, cartella, filtro);
    }
    std::optional<QString> SalvaFile(QWidget *parent, const QString &titolo, const QString &nomeProposto,
                                     const QString &filtro) override
    {
        return m_base.SalvaFile(parent, titolo, nomeProposto, filtro);
    }

private:
    TInterazioneUtente &m_base;
};

} // namespace

bool Interrompibile(QWidget *finestra, const std::function<void()> &lavoro)
{
    TInterazioneUtente &base = InterazioneUtente();
    TInterazioneInterrompibile interazione(base);
    // Warnings held back by a stop that came too late to end the sequence are given after it.
    const auto restituisci = [&] {
        for (const QString &testo : std::exchange(interazione.trattenuti, {}))
            base.Avviso(finestra, testo);
    };
    try {
        TInterazioneTemporanea usa(interazione);
        lavoro();
    } catch (const EInterruzione &) {
        interruzione::Azzera();
        // One message: the stop, then what its clean-up did.
        QStringList righe{EInterruzione::Messaggio()};
        righe << std::exchange(interazione.trattenuti, {});
        base.Avviso(finestra, righe.join(u'\n'));
        return false;
    } catch (...) {
        restituisci();
        throw;
    }
    restituisci();
    return true;
}
