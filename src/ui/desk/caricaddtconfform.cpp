/*
 * Builds the receipt confirmation dialog in code. A grid shows flat captions beside read-only
 * fields filled from the analysed receipt. Below them come the editable supplier code with its
 * search button, a three-line read-only name box, and the Ok and Cancel buttons. Each key in the
 * code clears the name and restarts a single-shot timer; when it fires, the name is looked up. The
 * search button writes the chosen code back, which runs the same lookup. Ok accepts only when
 * ControllaFornitore returns an empty refusal; database errors are shown and the dialog stays
 * open.
 */
#include "ui/desk/caricaddtconfform.h"

#include "base/errore.h"
#include "db/valuetext.h"
#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/ricercarecord.h"
#include "session/tabxform.h"
#include "speed/carico/speedcaricomerce.h"
#include "ui/dialogs/finestra.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A caption in the look of a flat button, with no action and no place in the tab order.
QPushButton *didascalia(QWidget *parent, const char *nome, const QString &testo)
{
    auto *b = new QPushButton(testo, parent);
    b->setObjectName(QLatin1String(nome));
    b->setFlat(true);
    // No focus keeps the caption out of the tab chain. No clicked handler is connected, so
    // pressing it does nothing.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit *soloLettura(QWidget *parent, const char *nome, const QString &testo)
{
    // Read-only and without focus: the analysed values can be seen but not changed, and Tab skips
    // them.
    auto *e = new QLineEdit(testo, parent);
    e->setObjectName(QLatin1String(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

TCaricaDDTConfForm::TCaricaDDTConfForm(QWidget *owner, const TSpeedCaricoMerce &carico, TDataModuleSpediz *dataModule)
    : QDialog(owner),
      m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("CaricaDDTConfForm"));
    TTabXForm *sessione = m_dataModule->Sessione();
    setWindowTitle(QStringLiteral("Conferma documento - Utente: ") + sessione->GetNomeUser()
                   + QStringLiteral(" - Ditta: ") + sessione->NomeDitta());
    // A null icon leaves the window with its default icon.
    const QIcon icona = IconaSpediz();
    if (!icona.isNull())
        setWindowIcon(icona);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    ButtonDataDocumento = didascalia(this, "ButtonDataDocumento", QStringLiteral("Data documento"));
    // The date is shown in valuetext's display format; the other fields below are filled the same
    // way, from the receipt's analysed values.
    EditDataDocumento = soloLettura(this, "EditDataDocumento", valuetext::FormattaData(carico.DataDocumento));
    ButtonNDocumento = didascalia(this, "ButtonNDocumento", QStringLiteral("N° documento"));
    EditNDocumento = soloLettura(this, "EditNDocumento", carico.NumeroDocumento);
    ButtonTotRighe = didascalia(this, "ButtonTotRighe", QStringLiteral("Totale righe"));
    EditTotRighe = soloLettura(this, "EditTotRighe", valuetext::FormattaConteggio(carico.TotaleRighe));
    ButtonFornitore = didascalia(this, "ButtonFornitore", QStringLiteral("Fornitore indicato dalla logistica"));
    EditFornitore = soloLettura(this, "EditFornitore", carico.FornitoreLogistica);

    // Unlike the captions, this button takes focus and carries "&" before its F, because it opens
    // the supplier search.
    ButtonRicercaFornitore = new QPushButton(QStringLiteral("&Fornitore da assegnare al documento"), this);
    ButtonRicercaFornitore->setObjectName(QStringLiteral("ButtonRicercaFornitore"));
    ButtonRicercaFornitore->setFlat(true);
    EditCodiceFornitore = new QLineEdit(this);
    EditCodiceFornitore->setObjectName(QStringLiteral("EditCodiceFornitore"));
    MemoRagSocFornitore = new QPlainTextEdit(this);
    MemoRagSocFornitore->setObjectName(QStringLiteral("MemoRagSocFornitore"));
    MemoRagSocFornitore->setReadOnly(true);
    MemoRagSocFornitore->setFocusPolicy(Qt::NoFocus);
    // Fixed at three lines of the current font, so a long name cannot grow the fixed-size dialog.
    MemoRagSocFornitore->setFixedHeight(MemoRagSocFornitore->fontMetrics().lineSpacing() * 3);

    ButtonOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    // "Ok" answers Enter in the code field; a button that has the focus answers it itself (the
    // buttons of a dialog are auto-default), so Enter on "Cancel" never confirms the load.
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    TimerCodiceFornitore = new QTimer(this);
    TimerCodiceFornitore->setObjectName(QStringLiteral("TimerCodiceFornitore"));
    // With a 200 ms single-shot timer that every keystroke restarts, the lookup runs once, 200 ms
    // after the last key.
    TimerCodiceFornitore->setInterval(200);
    TimerCodiceFornitore->setSingleShot(true);

    auto *griglia = new QGridLayout;
    int riga = 0;
    // Each pair becomes one row, caption in column 0 and field in column 1. The five pairs fill
    // rows 0 to 4, so riga ends at 5, the row where the name box goes, in column 1 only.
    for (auto [didascaliaRiga, campo] : {std::pair<QPushButton *, QWidget *>{ButtonDataDocumento, EditDataDocumento},
                                         {ButtonNDocumento, EditNDocumento},
                                         {ButtonTotRighe, EditTotRighe},
                                         {ButtonFornitore, EditFornitore},
                                         {ButtonRicercaFornitore, EditCodiceFornitore}}) {
        griglia->addWidget(didascaliaRiga, riga, 0);
        griglia->addWidget(campo, riga++, 1);
    }
    griglia->addWidget(MemoRagSocFornitore, riga, 1);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(griglia);
    layout->addLayout(pulsanti);
    // SetFixedSize gives the dialog its layout's size hint and stops the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The code field is at least about 40 average characters wide.
    EditCodiceFornitore->setMinimumWidth(fontMetrics().averageCharWidth() * 40);

    // Tab goes code, search, Ok, Cancel; the read-only fields stay out of the chain through their
    // focus policy.
    setTabOrder(EditCodiceFornitore, ButtonRicercaFornitore);
    setTabOrder(ButtonRicercaFornitore, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);
    EditCodiceFornitore->setFocus();

    // textChanged also fires on the setText of the search, so a chosen code has its name looked up
    // the same way as a typed one.
    connect(EditCodiceFornitore, &QLineEdit::textChanged, this, &TCaricaDDTConfForm::EditCodiceFornitoreChange);
    connect(TimerCodiceFornitore, &QTimer::timeout, this, &TCaricaDDTConfForm::TimerCodiceFornitoreTimer);
    connect(ButtonRicercaFornitore, &QPushButton::clicked, this, &TCaricaDDTConfForm::ButtonRicercaFornitoreClick);
    connect(ButtonOk, &QPushButton::clicked, this, &TCaricaDDTConfForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TCaricaDDTConfForm::ButtonCancelClick);
}

QString TCaricaDDTConfForm::CodiceFornitoreSelezionato() const
{
    return EditCodiceFornitore->text();
}

void TCaricaDDTConfForm::showEvent(QShowEvent *event)
{
    AssegnaTastiRapidi(this);
    QDialog::showEvent(event);
    // Centred after the base show handler has run.
    CentraSulDesktop(this);
}

void TCaricaDDTConfForm::EditCodiceFornitoreChange()
{
    // Stop then start restarts the countdown. The old name is cleared at once so it never stands
    // beside a code it does not belong to.
    TimerCodiceFornitore->stop();
    MemoRagSocFornitore->clear();
    TimerCodiceFornitore->start();
}

void TCaricaDDTConfForm::TimerCodiceFornitoreTimer()
{
    TimerCodiceFornitore->stop();
    const QString codice = EditCodiceFornitore->text();
    // An empty code is not looked up; the change handler has already cleared the name.
    if (codice.isEmpty())
        return;
    try {
        // An unknown code gives no value and the box stays empty. A database error is shown and
        // the dialog stays open.
        if (const auto ragioneSociale = TSpeedCaricoMerce::RagioneSocialeFornitore(*m_dataModule->Sessione(), codice))
            MemoRagSocFornitore->setPlainText(*ragioneSociale);
    } catch (const EErrore &e) {
        InterazioneUtente().Errore(this, e.Messaggio());
    }
}

void TCaricaDDTConfForm::ButtonRicercaFornitoreClick()
{
    ricerca::TRichiesta richiesta;
    richiesta.tabella = QStringLiteral("FORNITO");
    richiesta.titolo = QStringLiteral("Ricerca fornitori");
    richiesta.codiceProgetto = m_dataModule->CodiceProgetto;
    richiesta.situazioneForm = m_dataModule->Codice(TDataModuleSpediz::RicercaFornitore);
    richiesta.situazioneGriglia = m_dataModule->Codice(TDataModuleSpediz::GrigliaRicercaFornitore);
    richiesta.campiRicerca = {{QStringLiteral("CODICE"), QStringLiteral("Codice")},
                              {QStringLiteral("RAGSOC"), QStringLiteral("Rag. Soc.")}};
    richiesta.focusIniziale = QStringLiteral("CODICE");
    richiesta.campiRitorno = {QStringLiteral("CODICE")};
    // With a code already typed, the search opens positioned on it.
    if (!EditCodiceFornitore->text().isEmpty()) {
        richiesta.posizionaCampo = QStringLiteral("CODICE");
        richiesta.posizionaValore = EditCodiceFornitore->text();
    }
    // A cancelled search gives no value, and an empty choice is ignored; either way the typed code
    // stays.
    const std::optional<QString> scelto = ricerca::Cerca(m_dataModule->Sessione()->GetNumUser(), richiesta);
    if (scelto && !scelto->isEmpty())
        EditCodiceFornitore->setText(*scelto);
}

void TCaricaDDTConfForm::ButtonOkClick()
{
    try {
        // An empty text means the code is accepted. Otherwise the text is the reason, shown as a
        // warning while the dialog stays open for another code.
        const QString rifiuto = TSpeedCaricoMerce::ControllaFornitore(*m_dataModule->Sessione(), EditCodiceFornitore->text());
        if (rifiuto.isEmpty())
            accept();
        else
            InterazioneUtente().Avviso(this, rifiuto);
    } catch (const EErrore &e) {
        InterazioneUtente().Errore(this, e.Messaggio());
    }
}

void TCaricaDDTConfForm::ButtonCancelClick()
{
    // After Cancel the typed code is not meant to be read.
    reject();
}
