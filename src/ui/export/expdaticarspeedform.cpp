/*
 * Builds the window that collects the choices for the SpeedLogistik load data export and hands
 * them to TExpDatiCarSpeed. The constructor lays out the widgets, then Inizializzazione fills the
 * order lines and the price types from the session, keeping each price code in
 * ListaCodiciTipoPrezzo at the same index as its combo item. The radio group switches the filter
 * page. The "Data" and "Numero" captions run the record search that fills an order of the chosen
 * line. "Esporta" gathers every field into a TSceltaExpDatiCar and runs the export inside
 * Interrompibile with a progress window of its own.
 */
#include "ui/export/expdaticarspeedform.h"

#include "export/expdaticarspeed.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/ricercarecord.h"
#include "session/tabxform.h"
#include "ui/dialogs/editdata.h"
#include "ui/dialogs/finestra.h"
#include "ui/dialogs/infoelaborazioneform.h"
#include "ui/settings/campiimpostazioni.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using impostazioni::AllineaDidascalie;
using impostazioni::BottoneDidascalia;
using impostazioni::Elenco;
using impostazioni::Riga;

TExpDatiCarSpeedForm::TExpDatiCarSpeedForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    setObjectName(QStringLiteral("ExpDatiCarSpeedForm"));
    // costruisci must run first: Inizializzazione checks the first radio button, fills the combos
    // and writes into widgets that only costruisci creates.
    costruisci();
    Inizializzazione();
}

void TExpDatiCarSpeedForm::costruisci()
{
    QList<QPushButton *> didascalie;
    auto *layout = new QVBoxLayout(this);

    auto *nome = new QGridLayout;
    ButtonNomeFile = BottoneDidascalia(this, "ButtonNomeFile", QStringLiteral("Nome file"));
    EditNomeFile = new QLineEdit(this);
    EditNomeFile->setObjectName(QStringLiteral("EditNomeFile"));
    Riga(nome, ButtonNomeFile, EditNomeFile);
    // BottoneDidascalia makes captions NoFocus, so clicking one moves the focus to its field here.
    // The edit is the connection's context, so the connection ends with it.
    connect(ButtonNomeFile, &QPushButton::clicked, EditNomeFile, [this] { EditNomeFile->setFocus(); });
    didascalie << ButtonNomeFile;
    layout->addLayout(nome);

    auto *tipo = new QGroupBox(QStringLiteral(" Tipo Export "), this);
    tipo->setObjectName(QStringLiteral("RadioTipoExport"));
    auto *lTipo = new QVBoxLayout(tipo);
    RadioTipoExport = new QButtonGroup(this);
    const QString voci[] = {QStringLiteral("In base ad un ordine fornitore"), QStringLiteral("Tutto il magazzino")};
    // The button ids 0 and 1 double as NotebookFiltro page indexes in the idToggled handler, so
    // the pages must be added in the same order: "OrdFor" first, "Mag" second.
    for (int i = 0; i < 2; ++i) {
        auto *r = new QRadioButton(voci[i], tipo);
        r->setObjectName(QStringLiteral("RadioTipoExport_%1").arg(i));
        RadioTipoExport->addButton(r, i);
        lTipo->addWidget(r);
    }
    layout->addWidget(tipo);

    NotebookFiltro = new QStackedWidget(this);
    NotebookFiltro->setObjectName(QStringLiteral("NotebookFiltro"));
    auto *ordFor = new QWidget(NotebookFiltro);
    ordFor->setObjectName(QStringLiteral("OrdFor"));
    auto *gOrdFor = new QGridLayout(ordFor);
    gOrdFor->setContentsMargins(0, 0, 0, 0);
    OrdFor_ButtonLineaDoc = BottoneDidascalia(ordFor, "OrdFor_ButtonLineaDoc", QStringLiteral("Linea"));
    OrdFor_ComboLineaDoc = Elenco(ordFor, "OrdFor_ComboLineaDoc");
    Riga(gOrdFor, OrdFor_ButtonLineaDoc, OrdFor_ComboLineaDoc);
    connect(OrdFor_ButtonLineaDoc, &QPushButton::clicked, this, [this] { OrdFor_ComboLineaDoc->setFocus(); });
    // "Data" and "Numero" open the order search; the keyboard reaches them after their fields.
    OrdFor_ButtonDataDoc = BottoneDidascalia(ordFor, "OrdFor_ButtonDataDoc", QStringLiteral("Data"));
    // TabFocus replaces the NoFocus of BottoneDidascalia. Tab stops on the caption, but a mouse
    // click still leaves the focus where it was.
    OrdFor_ButtonDataDoc->setFocusPolicy(Qt::TabFocus);
    OrdFor_EditDataDoc = new TEditData(ordFor);
    OrdFor_EditDataDoc->setObjectName(QStringLiteral("OrdFor_EditDataDoc"));
    Riga(gOrdFor, OrdFor_ButtonDataDoc, OrdFor_EditDataDoc);
    OrdFor_ButtonNumero = BottoneDidascalia(ordFor, "OrdFor_ButtonNumero", QStringLiteral("Numero"));
    OrdFor_ButtonNumero->setFocusPolicy(Qt::TabFocus);
    OrdFor_EditNumDoc = new QLineEdit(ordFor);
    OrdFor_EditNumDoc->setObjectName(QStringLiteral("OrdFor_EditNumDoc"));
    Riga(gOrdFor, OrdFor_ButtonNumero, OrdFor_EditNumDoc);
    connect(OrdFor_ButtonDataDoc, &QPushButton::clicked, this, &TExpDatiCarSpeedForm::RicercaEAgganciaOrdine);
    connect(OrdFor_ButtonNumero, &QPushButton::clicked, this, &TExpDatiCarSpeedForm::RicercaEAgganciaOrdine);
    gOrdFor->setColumnStretch(1, 1);
    didascalie << OrdFor_ButtonLineaDoc << OrdFor_ButtonDataDoc << OrdFor_ButtonNumero;
    NotebookFiltro->addWidget(ordFor);
    auto *mag = new QWidget(NotebookFiltro);
    mag->setObjectName(QStringLiteral("Mag"));
    // The whole-warehouse choice has no filter, so its page stays empty.
    NotebookFiltro->addWidget(mag);
    layout->addWidget(NotebookFiltro);
    // idToggled fires for the button that is unchecked as well as for the one that is checked.
    // Only the checked one (scelto true) switches the page, so id 0 shows "OrdFor" and id 1 shows
    // "Mag".
    connect(RadioTipoExport, &QButtonGroup::idToggled, NotebookFiltro, [this](int id, bool scelto) {
        if (scelto)
            NotebookFiltro->setCurrentIndex(id);
    });

    auto *prezzo = new QGridLayout;
    ButtonTipoPrezzo = BottoneDidascalia(this, "ButtonTipoPrezzo", QStringLiteral("Tipo prezzo per valore dep."));
    ComboTipoPrezzo = Elenco(this, "ComboTipoPrezzo");
    Riga(prezzo, ButtonTipoPrezzo, ComboTipoPrezzo);
    prezzo->setColumnStretch(1, 1);
    connect(ButtonTipoPrezzo, &QPushButton::clicked, this, [this] { ComboTipoPrezzo->setFocus(); });
    didascalie << ButtonTipoPrezzo;
    layout->addLayout(prezzo);
    // Every caption of the three separate grids gets the width of the widest one, so all fields
    // start at the same x.
    AllineaDidascalie(didascalie);

    layout->addStretch(1);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    ButtonEsporta = new QPushButton(QStringLiteral("Esporta"), this);
    ButtonEsporta->setObjectName(QStringLiteral("ButtonEsporta"));
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    pulsanti->addWidget(ButtonEsporta);
    pulsanti->addWidget(ButtonChiudi);
    layout->addLayout(pulsanti);
    connect(ButtonEsporta, &QPushButton::clicked, this, &TExpDatiCarSpeedForm::ButtonEsportaClick);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);

    // The chain runs from the name to the first export kind, then through the order fields with
    // each search caption right after its field, then the price type and the two buttons.
    setTabOrder(EditNomeFile, RadioTipoExport->button(0));
    setTabOrder(RadioTipoExport->button(0), OrdFor_ComboLineaDoc);
    setTabOrder(OrdFor_ComboLineaDoc, OrdFor_EditDataDoc);
    setTabOrder(OrdFor_EditDataDoc, OrdFor_ButtonDataDoc);
    setTabOrder(OrdFor_ButtonDataDoc, OrdFor_EditNumDoc);
    setTabOrder(OrdFor_EditNumDoc, OrdFor_ButtonNumero);
    setTabOrder(OrdFor_ButtonNumero, ComboTipoPrezzo);
    setTabOrder(ComboTipoPrezzo, ButtonEsporta);
    setTabOrder(ButtonEsporta, ButtonChiudi);
}

void TExpDatiCarSpeedForm::Inizializzazione()
{
    ImpostaTitolo(QStringLiteral("Export dati carico per SpeedLogistik - Utente: "));
    setWindowIcon(IconaSpediz());
    RadioTipoExport->button(0)->setChecked(true);
    NotebookFiltro->setCurrentIndex(0);
    // The lists load only with a connected data module; otherwise the window opens with empty
    // combos. Each price description and its code are appended together, so an EErrore midway
    // still leaves the combo and ListaCodiciTipoPrezzo the same length.
    if (DataModule() && DataModule()->Connesso()) {
        try {
            OrdFor_ComboLineaDoc->addItems(TExpDatiCarSpeed::LineeOrdini(*Sessione()));
            for (const auto &[codice, descrizione] : TExpDatiCarSpeed::TipiPrezzo(*Sessione())) {
                ComboTipoPrezzo->addItem(descrizione);
                ListaCodiciTipoPrezzo << codice;
            }
        } catch (const EErrore &e) {
            InterazioneUtente().Errore(this, e.Messaggio());
        }
    }
    // With no item selected, the user must choose; both RicercaEAgganciaOrdine and
    // ButtonEsportaClick test for index -1.
    OrdFor_ComboLineaDoc->setCurrentIndex(-1);
    ComboTipoPrezzo->setCurrentIndex(-1);
    EditNomeFile->setText(TExpDatiCarSpeed::NomePredefinito(QDateTime::currentDateTime()));
    AssegnaTastiRapidi(this);
    adjustSize();
    CentraSulDesktop(this);
}

// The search needs a chosen line, because the request is built from that line's text. The result
// is read as "date;number": section 0 goes to the date field and section 1 to the number. A
// missing or empty result leaves both fields as they were.
void TExpDatiCarSpeedForm::RicercaEAgganciaOrdine()
{
    if (OrdFor_ComboLineaDoc->currentIndex() < 0) {
        InterazioneUtente().Avviso(this, QStringLiteral("Selezionare prima una linea"));
        return;
    }
    const auto risultato = ricerca::Cerca(Sessione()->GetNumUser(),
                                          TExpDatiCarSpeed::RichiestaOrdine(*DataModule(), OrdFor_ComboLineaDoc->currentText()));
    if (!risultato || risultato->isEmpty())
        return;
    OrdFor_EditDataDoc->setText(risultato->section(u';', 0, 0));
    // A result without ';' yields an empty section 1, which clears the number field.
    OrdFor_EditNumDoc->setText(risultato->section(u';', 1, 1));
}

void TExpDatiCarSpeedForm::ButtonEsportaClick()
{
    TSceltaExpDatiCar scelta;
    scelta.nomeFile = EditNomeFile->text();
    // Only id 1 selects Magazzino; id 0, or -1 when no button is checked, gives Ordine. The order
    // fields are copied whatever the kind.
    scelta.tipo = RadioTipoExport->checkedId() == 1 ? TSceltaExpDatiCar::Magazzino : TSceltaExpDatiCar::Ordine;
    if (OrdFor_ComboLineaDoc->currentIndex() >= 0)
        scelta.linea = OrdFor_ComboLineaDoc->currentText();
    scelta.dataDocumento = OrdFor_EditDataDoc->text();
    scelta.numeroDocumento = OrdFor_EditNumDoc->text();
    const int prezzo = ComboTipoPrezzo->currentIndex();
    // The bounds check covers index -1 (no price chosen), and then tipoPrezzo keeps its default.
    if (prezzo >= 0 && prezzo < ListaCodiciTipoPrezzo.size())
        scelta.tipoPrezzo = ListaCodiciTipoPrezzo[prezzo];

    // The button stays disabled until Interrompibile returns, so a second export cannot start from
    // it meanwhile.
    ButtonEsporta->setEnabled(false);
    // The progress window lives only for this run, on the stack.
    TInfoElaborazioneForm info(this);
    TExpDatiCarSpeed esportazione(this, DataModule(), InterazioneUtente(), info, this);
    Interrompibile(this, [&] { esportazione.Esegui(scelta); });
    ButtonEsporta->setEnabled(true);
}

void TExpDatiCarSpeedForm::keyPressEvent(QKeyEvent *event)
{
    // As in a dialog: Enter exports unless a button has the focus (Escape closes, as in every
    // window of the module).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !qobject_cast<QPushButton *>(focusWidget())) {
        // click() goes through the same clicked signal as the mouse and does nothing while the
        // button is disabled, so Enter cannot start a second export during a run.
        ButtonEsporta->click();
        return;
    }
    // Every other key, Escape included, is handled by the base window.
    TFinestraSpediz::keyPressEvent(event);
}

// The override is empty, so closing this window saves no position, unlike the import window.
void TExpDatiCarSpeedForm::ChiusuraFinestra()
{
    // The article data export stores no placement.
}
