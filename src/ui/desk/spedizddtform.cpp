/*
 * Builds and runs the desk window that sends DDT documents of a shipping session and, in
 * ModoSpeed, receives goods loads over FTP. Construction builds the controls first;
 * Inizializzazione then creates one filter object for the mode, fills the line list, gives the
 * grid's query its own read-only transaction and opens it. The query's BeforeOpen handler writes
 * the session SQL unless the grid's own search is running, which InizioRicerca and FineRicerca
 * mark in m_ricercaGriglia. Interroga checks the filter fields, runs the filter and reopens the
 * grid on a fresh transaction. Spedisci only runs while the fields still match the last query.
 * Every long task holds a nested Occupazione, which disables the commands and carries out a close
 * that was asked for while it ran.
 */
#include "ui/desk/spedizddtform.h"
#include "ui/dialogs/finestra.h"
#include "session/parametrimodulo.h"

#include "db/textcodec.h"
#include "db/valuetext.h"
#include "ui/desk/banda.h"
#include "ui/desk/kvtgrid.h"
#include "dhl/filtrospedizdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "dhl/spedizionedhl.h"
#include "ui/dialogs/editdata.h"
#include "ui/dialogs/infoelaborazioneform.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "base/interruzione.h"
#include "session/tabxform.h"
#include "speed/caricamentomerce.h"
#include "speed/filtrospedizspeed.h"
#include "speed/speedcaricomerce.h"
#include "ui/desk/caricaddtconfform.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/inviaspedizspeed.h"
#include "speed/spedizionespeed.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A date of a filter field: true with a null date for an empty field, false when the text is
// not a date.
bool leggiData(const QString &testo, QDate &data)
{
    // LeggiDataCampo returns an empty optional for a refused text; in that case data keeps
    // whatever value it had, and the caller does not use it.
    const auto letta = valuetext::LeggiDataCampo(testo);
    if (!letta)
        return false;
    data = *letta;
    return true;
}

// The object name is taken as Latin-1 from nome, so the button can be found by objectName like the
// controls built by hand below.
QPushButton *bottone(QWidget *parent, const char *nome, const QString &testo)
{
    auto *b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

QLabel *etichetta(QWidget *parent, const char *nome, const QString &testo)
{
    auto *l = new QLabel(testo, parent);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// Works on copies of the label's palette and font, so only the text colour and the boldness change
// and every other role stays as inherited.
void colora(QLabel *l, const QColor &colore, bool grassetto)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colore);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(grassetto);
    l->setFont(f);
}

// The position of each choice is its id in Filtro_RadioStatusScelte, and that id is what
// LeggiFiltro stores as FiltroStatus and what statoFiltro compares, so reordering this list
// changes the stored values.
const QStringList kSceltePerStatus = {
    QStringLiteral("Tutto"),    QStringLiteral("Solo blank"), QStringLiteral("Blank e respinto"),
    QStringLiteral("Inviato"),  QStringLiteral("Respinto"),   QStringLiteral("Accettato"),
    QStringLiteral("Etichettato"),
};

// The grid's captions for the columns of DDT.
const QMap<QString, QString> kDidascalieDDT = {
    {QStringLiteral("ID"), QStringLiteral("ID")},
    {QStringLiteral("LINEA"), QStringLiteral("Linea")},
    {QStringLiteral("DATADOCUMENTO"), QStringLiteral("Data documento")},
    {QStringLiteral("NDOCUMENTO"), QStringLiteral("N. documento")},
    {QStringLiteral("CODICECLIENTE"), QStringLiteral("Cliente")},
    {QStringLiteral("CODICEFORNITORE"), QStringLiteral("Fornitore")},
    {QStringLiteral("CODICEINTESTATARIOFATT"), QStringLiteral("Intestatario fattura")},
    {QStringLiteral("TIPODOCUMENTO"), QStringLiteral("Tipo documento")},
    {QStringLiteral("SERDOC"), QStringLiteral("Serie")},
    {QStringLiteral("CODICEPAGAMENTO"), QStringLiteral("Pagamento")},
    {QStringLiteral("AGENTE"), QStringLiteral("Agente")},
    {QStringLiteral("CAUSALETRASPORTO"), QStringLiteral("Causale trasporto")},
    {QStringLiteral("PORTO"), QStringLiteral("Porto")},
    {QStringLiteral("ASPETTOBENI"), QStringLiteral("Aspetto beni")},
    {QStringLiteral("VETTORE"), QStringLiteral("Vettore")},
    {QStringLiteral("STATUS_SPEDIZ"), QStringLiteral("Stato spedizione")},
    {QStringLiteral("RAGSOCDEST"), QStringLiteral("Destinatario")},
    {QStringLiteral("INDIRIZZODEST"), QStringLiteral("Indirizzo destinazione")},
    {QStringLiteral("CITTADEST"), QStringLiteral("Città destinazione")},
    {QStringLiteral("CAPDEST"), QStringLiteral("CAP destinazione")},
    {QStringLiteral("PROVINCIADEST"), QStringLiteral("Provincia")},
    {QStringLiteral("NAZIONEDEST"), QStringLiteral("Nazione")},
    {QStringLiteral("DATAINIZIOTRASPORTO"), QStringLiteral("Data inizio trasporto")},
    {QStringLiteral("ORAINIZIOTRASPORTO"), QStringLiteral("Ora inizio trasporto")},
    {QStringLiteral("NUMEROCOLLI"), QStringLiteral("Colli")},
    {QStringLiteral("PESOLORDO"), QStringLiteral("Peso lordo")},
    {QStringLiteral("PESONETTO"), QStringLiteral("Peso netto")},
    {QStringLiteral("VOLUME"), QStringLiteral("Volume")},
    {QStringLiteral("SCONTOCASSA"), QStringLiteral("Sconto cassa")},
    {QStringLiteral("TOTALEIMPONIBILE"), QStringLiteral("Totale imponibile")},
    {QStringLiteral("TOTALEIVA"), QStringLiteral("Totale IVA")},
    {QStringLiteral("TOTALEDOCUMENTO"), QStringLiteral("Totale documento")},
    {QStringLiteral("FATTURATO"), QStringLiteral("Fatturato")},
    {QStringLiteral("STAMPATO"), QStringLiteral("Stampato")},
    {QStringLiteral("OPERATORE"), QStringLiteral("Operatore")},
    {QStringLiteral("DATAORACREAZIONE"), QStringLiteral("Creato il")},
    {QStringLiteral("NOTE"), QStringLiteral("Note")},
};

} // namespace

// ---- Construction ------------------------------------------------------------------------

TSpedizDDTForm::TSpedizDDTForm(QWidget *owner, int modo, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule), m_modo(modo)
{
    setObjectName(QStringLiteral("SpedizDDTForm"));
    costruisciControlli();
    // A constructor that throws does not run the destructor, so the Rilascia that the destructor
    // would do is repeated here before the exception is passed on.
    try {
        Inizializzazione();
    } catch (...) {
        // The query's statement must go before the transaction it runs in.
        GrigliaDDT_Query->Rilascia();
        throw;
    }
}

TSpedizDDTForm::~TSpedizDDTForm()
{
    // Rilascia skips BeforeClose, so no layout is saved here; ChiusuraFinestra has already closed
    // the query the normal way, which saves it.
    GrigliaDDT_Query->Rilascia();
}

int TSpedizDDTForm::CodicePosizione() const
{
    // Each mode has its own position code, so the window position saved by ChiusuraFinestra and
    // restored by Inizializzazione is kept apart for the two desks.
    return DataModule()->Codice(m_modo == ModoDHL ? TDataModuleSpediz::PosizioneDeskDHL
                                                  : TDataModuleSpediz::PosizioneDeskSpeed);
}

int TSpedizDDTForm::CodiceGriglia() const
{
    // Given to the grid as Situazione, so each mode also keeps its own column order and widths.
    return DataModule()->Codice(m_modo == ModoDHL ? TDataModuleSpediz::GrigliaDeskDHL
                                                  : TDataModuleSpediz::GrigliaDeskSpeed);
}

void TSpedizDDTForm::costruisciControlli()
{
    // Hidden by default; Inizializzazione shows it only when the session's configured mode is set
    // and differs from m_modo.
    LabelAnomaliaModo = etichetta(this, "LabelAnomaliaModo",
                                  QStringLiteral("ATTENZIONE ANOMALIA: il modo funzionamento impostato nella form "
                                                 "inizializzazioni spediz è incompatibile con questa form"));
    LabelAnomaliaModo->setAlignment(Qt::AlignCenter);
    LabelAnomaliaModo->setWordWrap(true);
    // Without auto-filled background the Window colour set below would not be painted behind the
    // text.
    LabelAnomaliaModo->setAutoFillBackground(true);
    {
        QPalette p = LabelAnomaliaModo->palette();
        p.setColor(QPalette::Window, QColor(0xC0, 0x00, 0x00));
        p.setColor(QPalette::WindowText, Qt::white);
        LabelAnomaliaModo->setPalette(p);
        QFont f = LabelAnomaliaModo->font();
        f.setBold(true);
        LabelAnomaliaModo->setFont(f);
        LabelAnomaliaModo->setContentsMargins(6, 4, 6, 4);
    }
    LabelAnomaliaModo->hide();

    // Page 0 is sending and page 1 receiving, in the same order as the tabs added below, because
    // TabSetClientClick passes the tab index straight to setCurrentIndex.
    PagineClient = new QStackedWidget(this);
    PagineClient->setObjectName(QStringLiteral("PagineClient"));
    PagineClient->addWidget(costruisciPaginaSpedizione());
    PagineClient->addWidget(costruisciPaginaRicezione());

    TabSetClient = new QTabBar(this);
    TabSetClient->setObjectName(QStringLiteral("TabSetClient"));
    TabSetClient->setShape(QTabBar::RoundedSouth);
    TabSetClient->setExpanding(false);
    TabSetClient->setDrawBase(false);
    TabSetClient->addTab(QStringLiteral("Spediz. DDT"));
    TabSetClient->addTab(QStringLiteral("Ricezione"));
    connect(TabSetClient, &QTabBar::currentChanged, this, &TSpedizDDTForm::TabSetClientClick);

    // Only the ModoSpeed branch of Inizializzazione shows the band and creates the TBanda behind
    // it.
    PanelBanda = costruisciBanda();
    PanelBanda->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(LabelAnomaliaModo);
    layout->addWidget(PagineClient, 1);
    layout->addWidget(TabSetClient);
    layout->addWidget(PanelBanda);
    resize(1060, 660);
}

QWidget *TSpedizDDTForm::costruisciPaginaSpedizione()
{
    auto *pagina = new QWidget(this);
    pagina->setObjectName(QStringLiteral("PaginaSpedizione"));

    Filtro_Panel = new QFrame(pagina);
    Filtro_Panel->setObjectName(QStringLiteral("Filtro_Panel"));
    Filtro_Panel->setFrameShape(QFrame::StyledPanel);
    Filtro_Panel->setFrameShadow(QFrame::Raised);

    // The ampersands give Alt shortcuts; each button only moves the focus to its field, see the
    // click handlers at the end.
    Filtro_ButtonDataInizio = bottone(Filtro_Panel, "Filtro_ButtonDataInizio", QStringLiteral("&Data inizio"));
    Filtro_ButtonDataFine = bottone(Filtro_Panel, "Filtro_ButtonDataFine", QStringLiteral("Data fi&ne"));
    Filtro_ButtonLinea = bottone(Filtro_Panel, "Filtro_ButtonLinea", QStringLiteral("&Linea"));
    for (QPushButton *b : {Filtro_ButtonDataInizio, Filtro_ButtonDataFine, Filtro_ButtonLinea}) {
        b->setFixedWidth(90);
        b->setFocusPolicy(Qt::NoFocus);  // they only lead to the field beside them
    }
    Filtro_EditDataInizio = new TEditData(Filtro_Panel);
    Filtro_EditDataInizio->setObjectName(QStringLiteral("Filtro_EditDataInizio"));
    Filtro_EditDataFine = new TEditData(Filtro_Panel);
    Filtro_EditDataFine->setObjectName(QStringLiteral("Filtro_EditDataFine"));
    for (TEditData *e : {Filtro_EditDataInizio, Filtro_EditDataFine}) {
        e->setMaxLength(10);
        // Sized on eleven characters, one more than the ten allowed by setMaxLength, plus 16
        // pixels for the frame.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
        e->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
        // Return in a date field runs the query, as in any search form.
        connect(e, &QLineEdit::returnPressed, this, &TSpedizDDTForm::Filtro_ButtonInterrogaClick);
    }
    Filtro_ComboLinea = new QComboBox(Filtro_Panel);
    Filtro_ComboLinea->setObjectName(QStringLiteral("Filtro_ComboLinea"));
    // Not editable: only the lines read by riempiLinee, or its empty first item, can be chosen.
    Filtro_ComboLinea->setEditable(false);
    Filtro_ComboLinea->setMinimumContentsLength(10);

    auto *campi = new QGridLayout;
    campi->setHorizontalSpacing(6);
    campi->addWidget(Filtro_ButtonDataInizio, 0, 0);
    campi->addWidget(Filtro_EditDataInizio, 0, 1, Qt::AlignLeft);
    campi->addWidget(Filtro_ButtonDataFine, 1, 0);
    campi->addWidget(Filtro_EditDataFine, 1, 1, Qt::AlignLeft);
    campi->addWidget(Filtro_ButtonLinea, 2, 0);
    campi->addWidget(Filtro_ComboLinea, 2, 1);

    Filtro_RadioStatus = new QGroupBox(QStringLiteral("Status"), Filtro_Panel);
    Filtro_RadioStatus->setObjectName(QStringLiteral("Filtro_RadioStatus"));
    // The group holds the ids; the group box only lays the buttons out. For example the sixth
    // choice, i=5, goes to row 5%4=1 of column 5/4=1.
    Filtro_RadioStatusScelte = new QButtonGroup(Filtro_RadioStatus);
    auto *scelte = new QGridLayout(Filtro_RadioStatus);
    scelte->setVerticalSpacing(2);
    scelte->setHorizontalSpacing(18);
    for (int i = 0; i < kSceltePerStatus.size(); ++i) {
        auto *r = new QRadioButton(kSceltePerStatus[i], Filtro_RadioStatus);
        r->setObjectName(QStringLiteral("Filtro_RadioStatus_%1").arg(i));
        Filtro_RadioStatusScelte->addButton(r, i);
        // Two columns, filled top to bottom: four choices, then three.
        scelte->addWidget(r, i % 4, i / 4);
    }
    // The group is exclusive, so from here on one choice is always checked and checkedId starts at
    // 0.
    Filtro_RadioStatusScelte->button(0)->setChecked(true);

    Filtro_ButtonInterroga = bottone(Filtro_Panel, "Filtro_ButtonInterroga", QStringLiteral("&Interroga"));
    Filtro_ButtonSpedisci = bottone(Filtro_Panel, "Filtro_ButtonSpedisci", QStringLiteral("&Spedisci"));
    Filtro_ButtonChiudi = bottone(Filtro_Panel, "Filtro_ButtonChiudi", QStringLiteral("&Chiudi"));
    auto *comandi = new QVBoxLayout;
    for (QPushButton *b : {Filtro_ButtonInterroga, Filtro_ButtonSpedisci, Filtro_ButtonChiudi}) {
        b->setMinimumWidth(110);
        comandi->addWidget(b);
    }
    comandi->addStretch(1);

    auto *filtro = new QHBoxLayout(Filtro_Panel);
    filtro->setContentsMargins(8, 8, 8, 8);
    filtro->setSpacing(16);
    filtro->addLayout(campi);
    filtro->addWidget(Filtro_RadioStatus);
    filtro->addStretch(1);
    filtro->addLayout(comandi);

    // The query is a child of the form rather than of the page, and its statement is released
    // explicitly before the form's transaction goes away.
    GrigliaDDT_Query = new TKVTQuery(this);
    GrigliaDDT_Query->setObjectName(QStringLiteral("GrigliaDDT_Query"));
    GrigliaDDT_Grid = new TKVTGrid(pagina);
    GrigliaDDT_Grid->setObjectName(QStringLiteral("GrigliaDDT_Grid"));

    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(Filtro_Panel);
    // The filter panel keeps its natural height; the grid takes all the rest of the page.
    layout->addWidget(GrigliaDDT_Grid, 1);

    connect(Filtro_ButtonInterroga, &QPushButton::clicked, this, &TSpedizDDTForm::Filtro_ButtonInterrogaClick);
    connect(Filtro_ButtonSpedisci, &QPushButton::clicked, this, &TSpedizDDTForm::Filtro_ButtonSpedisciClick);
    connect(Filtro_ButtonChiudi, &QPushButton::clicked, this, &TSpedizDDTForm::Filtro_ButtonChiudiClick);
    connect(Filtro_ButtonDataInizio, &QPushButton::clicked, this, &TSpedizDDTForm::Filtro_ButtonDataInizioClick);
    connect(Filtro_ButtonDataFine, &QPushButton::clicked, this, &TSpedizDDTForm::Filtro_ButtonDataFineClick);
    connect(Filtro_ButtonLinea, &QPushButton::clicked, this, &TSpedizDDTForm::Filtro_ButtonLineaClick);
    return pagina;
}

QWidget *TSpedizDDTForm::costruisciPaginaRicezione()
{
    auto *pagina = new QWidget(this);
    pagina->setObjectName(QStringLiteral("PaginaRicezione"));
    // Single selection matches NomeFileSelezionato, which reads one current item.
    CaricoDDT_ListBox = new QListWidget(pagina);
    CaricoDDT_ListBox->setObjectName(QStringLiteral("CaricoDDT_ListBox"));
    CaricoDDT_ListBox->setSelectionMode(QAbstractItemView::SingleSelection);

    CaricaDDT_ButtonAggiornaLista = bottone(pagina, "CaricaDDT_ButtonAggiornaLista", QStringLiteral("&Aggiorna lista"));
    CaricaDDT_ButtonCarica = bottone(pagina, "CaricaDDT_ButtonCarica", QStringLiteral("Carica &merce"));
    CaricaDDT_ButtonChiudi = bottone(pagina, "CaricaDDT_ButtonChiudi", QStringLiteral("&Chiudi"));
    auto *comandi = new QVBoxLayout;
    for (QPushButton *b : {CaricaDDT_ButtonAggiornaLista, CaricaDDT_ButtonCarica, CaricaDDT_ButtonChiudi}) {
        b->setMinimumWidth(110);
        comandi->addWidget(b);
    }
    comandi->addStretch(1);

    // In DHL mode the page holds only this line: receipts come from the logistics partner.
    LabelRicezioneNonDisponibile = etichetta(pagina, "LabelRicezioneNonDisponibile",
                                             QStringLiteral("La ricezione dei carichi merce è una funzione delle spedizioni "
                                                            "SpeedLogistik: con DHL non è disponibile."));
    LabelRicezioneNonDisponibile->setAlignment(Qt::AlignCenter);
    LabelRicezioneNonDisponibile->setWordWrap(true);
    LabelRicezioneNonDisponibile->hide();

    auto *layout = new QHBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CaricoDDT_ListBox, 1);
    // The list and the label share the page with the same stretch; Inizializzazione keeps only one
    // of them visible, the list in ModoSpeed and the label in ModoDHL.
    layout->addWidget(LabelRicezioneNonDisponibile, 1);
    layout->addLayout(comandi);

    connect(CaricaDDT_ButtonAggiornaLista, &QPushButton::clicked, this,
            &TSpedizDDTForm::CaricaDDT_ButtonAggiornaListaClick);
    connect(CaricaDDT_ButtonChiudi, &QPushButton::clicked, this, &TSpedizDDTForm::CaricaDDT_ButtonChiudiClick);
    connect(CaricaDDT_ButtonCarica, &QPushButton::clicked, this, &TSpedizDDTForm::CaricaDDT_ButtonCaricaClick);
    return pagina;
}

QFrame *TSpedizDDTForm::costruisciBanda()
{
    auto *banda = new QFrame(this);
    banda->setObjectName(QStringLiteral("PanelBanda"));
    banda->setFrameShape(QFrame::StyledPanel);
    banda->setFrameShadow(QFrame::Sunken);

    Label1 = etichetta(banda, "Label1", QStringLiteral("Stato connessione:"));
    // Starts as not connected in red bold; the band's own code is what changes it afterwards.
    FTP_LabelStatus = etichetta(banda, "FTP_LabelStatus", QStringLiteral("NON CONNESSO"));
    colora(FTP_LabelStatus, Qt::red, true);
    FTP_ButtonAttivaCollegamento = bottone(banda, "FTP_ButtonAttivaCollegamento", QStringLiteral("Attiva collegamento &FTP"));
    FTP_CheckAttivaCollApe = new QCheckBox(QStringLiteral("Attiva sempre collegamento all'apertura"), banda);
    FTP_CheckAttivaCollApe->setObjectName(QStringLiteral("FTP_CheckAttivaCollApe"));

    Label2 = etichetta(banda, "Label2", QStringLiteral("DDT in attesa di invio:"));
    Banda_LabelTot1 = etichetta(banda, "Banda_LabelTot1", QString());
    Label3 = etichetta(banda, "Label3", QStringLiteral("Caricamenti in attesa di ricezioni:"));
    Banda_LabelTot2 = etichetta(banda, "Banda_LabelTot2", QStringLiteral("0"));
    Label4 = etichetta(banda, "Label4", QStringLiteral("Liste nuovi codici in attesa di invio:"));
    Banda_LabelTot3 = etichetta(banda, "Banda_LabelTot3", QString());
    const QColor teal(0x00, 0x80, 0x80);
    for (QLabel *l : {Label2, Label3, Label4})
        colora(l, teal, false);
    for (QLabel *l : {Banda_LabelTot1, Banda_LabelTot2, Banda_LabelTot3}) {
        colora(l, teal, true);
        // The counters are given room for seven characters such as "000.000", so the layout does
        // not shift as their numbers grow.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("000.000")));
    }

    auto *connessione = new QGridLayout;
    connessione->setHorizontalSpacing(8);
    connessione->addWidget(Label1, 0, 0);
    connessione->addWidget(FTP_LabelStatus, 0, 1);
    connessione->addWidget(FTP_ButtonAttivaCollegamento, 1, 0, 1, 2, Qt::AlignLeft);
    connessione->addWidget(FTP_CheckAttivaCollApe, 2, 0, 1, 2);

    auto *separatore = new QFrame(banda);
    separatore->setFrameShape(QFrame::VLine);
    separatore->setFrameShadow(QFrame::Sunken);

    auto *contatori = new QGridLayout;
    contatori->setHorizontalSpacing(8);
    contatori->addWidget(Label2, 0, 0);
    contatori->addWidget(Banda_LabelTot1, 0, 1);
    contatori->addWidget(Label3, 1, 0);
    contatori->addWidget(Banda_LabelTot2, 1, 1);
    contatori->addWidget(Label4, 2, 0);
    contatori->addWidget(Banda_LabelTot3, 2, 1);

    auto *layout = new QHBoxLayout(banda);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(16);
    layout->addLayout(connessione);
    layout->addWidget(separatore);
    layout->addLayout(contatori);
    layout->addStretch(1);

    connect(FTP_ButtonAttivaCollegamento, &QPushButton::clicked, this,
            &TSpedizDDTForm::FTP_ButtonAttivaCollegamentoClick);
    return banda;
}

void TSpedizDDTForm::Inizializzazione()
{
    // The mode configured in the session's parameters; an empty value means none is set, and then
    // no anomaly is shown in either branch.
    const QString modo = Sessione()->ValoreTabX(parametri::SPEDIZ_MODO_FUNZIONAMENTO);
    if (m_modo == ModoDHL) {
        ImpostaTitolo(QStringLiteral("Spedizioni DHL - Utente: "));
        FiltroDHL = new TFiltroSpedizDDTDHL(this, DataModule());
        // The warning appears only for a configured mode that is not "DHL"; the ModoSpeed branch
        // below does the same against "SPEED".
        LabelAnomaliaModo->setVisible(!modo.isEmpty() && modo != QLatin1String("DHL"));
        // The DHL desk has no receive functions: its page says so instead of showing them greyed.
        m_ricezioneAbilitata = false;
        CaricoDDT_ListBox->hide();
        CaricaDDT_ButtonAggiornaLista->hide();
        CaricaDDT_ButtonCarica->hide();
        LabelRicezioneNonDisponibile->show();
        // Receiving stays disabled here, and m_caricoAbilitato is left at its default, so
        // abilitaComandi keeps both receive buttons off even though they are hidden.
        m_spedizioneAbilitata = true;
    } else {
        ImpostaTitolo(QStringLiteral("Spedizioni Logistica - Utente: "));
        FiltroSpeed = new TFiltroSpedizDDTSpeed(this, DataModule());
        LabelAnomaliaModo->setVisible(!modo.isEmpty() && modo != QLatin1String("SPEED"));
        m_ricezioneAbilitata = true;
        m_spedizioneAbilitata = true;
        m_caricoAbilitato = true;
        PanelBanda->show();
        Banda = new TBanda(this, DataModule());
    }
    // Called after the flags above are set, because abilitaComandi combines the enabled state with
    // m_spedizioneAbilitata, m_ricezioneAbilitata and m_caricoAbilitato.
    abilitaComandi(true);
    // The window's icon comes with the module's base window.
    riempiLinee();
    // Must come before Open: it gives the query its transaction and connects BeforeOpen, which
    // writes the SQL from the filter created above.
    collegaGriglia();
    GrigliaDDT_Query->Open();
    ScorrimentoLinguette(this, TabSetClient);
    AssegnaTastiRapidi(this);
    RipristinaPosizione(CodicePosizione());
    // The filter as it stands at opening counts as queried, so Spedisci is allowed before a first
    // Interroga as long as no field is changed.
    m_filtroInterrogato = statoFiltro();
    TabSetClient->setCurrentIndex(0);
    PagineClient->setCurrentIndex(0);
}

void TSpedizDDTForm::riempiLinee()
{
    TTabXForm *s = Sessione();
    // The session's shared transaction is started only when not already running, since other
    // windows may be using it.
    if (!s->IBTransaction1.isActive())
        s->IBTransaction1.start(s->IBDatabase1);
    Filtro_ComboLinea->clear();
    // The empty first item lets the line filter be left blank; LeggiFiltro then copies an empty
    // Linea.
    Filtro_ComboLinea->addItem(QString());
    db::Statement linee(s->IBTransaction1, QStringLiteral("SELECT\n  NOME\nFROM\n  LINEE\nWHERE\n  TIPO='DDT'\nORDER BY\n  NOME"));
    // Each row read adds one line name, in the alphabetical order of the statement; no rows leave
    // only the empty item.
    while (linee.next())
        Filtro_ComboLinea->addItem(linee.text(0));
}

void TSpedizDDTForm::collegaGriglia()
{
    TTabXForm *s = Sessione();
    // Read-only and read-committed: it holds nothing back while the desk stays open, and it is
    // restarted after every query all the same.
    GrigliaDDT_Transaction.start(s->IBDatabase1, db::TransactionKind::ReadCommittedReadOnly);
    // The query must have its transaction before Open is called.
    GrigliaDDT_Query->Transaction = &GrigliaDDT_Transaction;
    GrigliaDDT_Grid->CodiceProgetto = DataModule()->CodiceProgetto;
    GrigliaDDT_Grid->Utente = s->GetNumUser();
    GrigliaDDT_Grid->Situazione = CodiceGriglia();
    GrigliaDDT_Grid->NomeTabella = QStringLiteral("SPEDIZDDT_SESSIONE");
    GrigliaDDT_Grid->SetDataSource(GrigliaDDT_Query);
    // Read block by block as the grid scrolls, not whole when the query opens: a year of a busy
    // company is a hundred thousand documents, which would all be read before the first is shown.
    GrigliaDDT_Grid->TabellaPiccola = false;
    GrigliaDDT_Grid->Directory = s->GetV(QStringLiteral("BinDir"));
    GrigliaDDT_Grid->Ditta = s->NomeDitta();
    // The layout file goes to the host's "user" folder; with an empty CartellaImpostazioni the
    // grid would not keep a layout.
    GrigliaDDT_Grid->CartellaImpostazioni = TTabXForm::CartellaHost() + QStringLiteral("user");
    GrigliaDDT_Grid->Modello()->Didascalie = kDidascalieDDT;
    // The search bar starts on the document number column.
    GrigliaDDT_Grid->ColonnaRicercaIniziale = QStringLiteral("NDOCUMENTO");
    GrigliaDDT_Grid->TestoNessunRisultato = QStringLiteral("Nessun DDT trovato");
    // BeforeOpen and BeforeClose supply the SQL and save the layout; the two search signals
    // bracket the grid's own search so that those handlers stand aside while it closes and reopens
    // the query.
    connect(GrigliaDDT_Query, &TKVTQuery::BeforeOpen, this, &TSpedizDDTForm::GrigliaDDT_QueryBeforeOpen);
    connect(GrigliaDDT_Query, &TKVTQuery::BeforeClose, this, &TSpedizDDTForm::GrigliaDDT_QueryBeforeClose);
    connect(GrigliaDDT_Grid, &TKVTGrid::InizioRicerca, this, &TSpedizDDTForm::GrigliaDDT_GridInizioRicerca);
    connect(GrigliaDDT_Grid, &TKVTGrid::FineRicerca, this, &TSpedizDDTForm::GrigliaDDT_GridFineRicerca);
}

// ---- Filter and query ----------------------------------------------------------------------

TFiltroSpediz *TSpedizDDTForm::Filtro() const
{
    // Only the filter object for m_modo exists; the other pointer is never set by
    // Inizializzazione, so every use here goes by m_modo.
    if (m_modo == ModoDHL)
        return FiltroDHL;
    return FiltroSpeed;
}

int TSpedizDDTForm::FiltroStatus() const
{
    if (m_modo == ModoDHL)
        return FiltroDHL->FiltroStatus;
    return FiltroSpeed->FiltroStatus;
}

void TSpedizDDTForm::setFiltroStatus(int valore)
{
    // Stored as quint8; the seven status ids 0 to 6 fit.
    if (m_modo == ModoDHL)
        FiltroDHL->FiltroStatus = quint8(valore);
    else
        FiltroSpeed->FiltroStatus = quint8(valore);
}

bool TSpedizDDTForm::LeggiFiltro()
{
    // Each field is copied into the filter as soon as it passes, so a refused end date leaves the
    // new start date already stored; nothing is queried until true is returned.
    TFiltroSpediz *filtro = Filtro();
    QDate data;
    // A refused date is shown with the focus on its field, selected for retyping.
    const auto rifiuta = [this](TEditData *campo, const QString &avviso) {
        InterazioneUtente().Avviso(this, avviso);
        campo->setFocus();
        campo->selectAll();
        return false;
    };
    if (!leggiData(Filtro_EditDataInizio->text(), data))
        return rifiuta(Filtro_EditDataInizio, QStringLiteral("Data inizio non valida"));
    filtro->DataInizio = data;
    if (!leggiData(Filtro_EditDataFine->text(), data))
        return rifiuta(Filtro_EditDataFine, QStringLiteral("Data fine non valida"));
    filtro->DataFine = data;
    // Compared only when both dates are given: start 10/12/2026 with end 01/12/2026 is refused,
    // while an empty end with any start passes.
    if (filtro->DataInizio.isValid() && filtro->DataFine.isValid() && filtro->DataFine < filtro->DataInizio)
        return rifiuta(Filtro_EditDataFine, QStringLiteral("Periodo non valido"));
    filtro->Linea = Filtro_ComboLinea->currentText();
    // checkedId is -1 only when nothing is checked; the previous FiltroStatus then stays.
    if (const int scelta = Filtro_RadioStatusScelte->checkedId(); scelta >= 0)
        setFiltroStatus(scelta);
    return true;
}

QStringList TSpedizDDTForm::statoFiltro() const
{
    // Dates as dates, so that "1.12.2026" and "01/12/2026" are the same choice.
    const auto data = [](const QString &testo) {
        const auto letta = valuetext::LeggiDataCampo(testo);
        // A text that is not a date is compared as typed, so any change to it still counts as a
        // change.
        return letta ? letta->toString(Qt::ISODate) : testo;
    };
    // Four items in a fixed order: start date, end date, line, status id; the status falls back to
    // the stored FiltroStatus when no choice is checked.
    return {data(Filtro_EditDataInizio->text()), data(Filtro_EditDataFine->text()), Filtro_ComboLinea->currentText(),
            QString::number(Filtro_RadioStatusScelte->checkedId() >= 0 ? Filtro_RadioStatusScelte->checkedId()
                                                                          : FiltroStatus())};
}

bool TSpedizDDTForm::FiltroComeInterrogato()
{
    // The lists are compared item by item, so a change to any of the four filter fields blocks
    // Spedisci until Interroga is pressed again.
    if (statoFiltro() == m_filtroInterrogato)
        return true;
    InterazioneUtente().Avviso(this, QStringLiteral("I filtri sono stati cambiati dopo l'ultima interrogazione: "
                                                    "premere \"Interroga\" per vedere i DDT che si stanno per spedire, "
                                                    "poi \"Spedisci\""));
    return false;
}

void TSpedizDDTForm::EseguiInterrogazione()
{
    // Occupazione disables the commands for the whole query; the info form is hidden before any
    // error message so the message is not covered.
    Occupazione occupazione(*this);
    auto info = std::make_unique<TInfoElaborazioneForm>(this);
    info->SetMessaggio(QStringLiteral("Interrogazione in corso"));
    info->Mostra();
    // Taken before Interroga runs and recorded only on success, so a failed query leaves Spedisci
    // still blocked for changed fields.
    const QStringList stato = statoFiltro();
    try {
        Filtro()->Interroga();
    } catch (const EErrore &e) {
        info->Nascondi();
        InterazioneUtente().Errore(this, e.Messaggio());
        return;
    }
    m_filtroInterrogato = stato;
    try {
        // Close runs BeforeClose, which saves the current layout before the rows go.
        GrigliaDDT_Query->Close();
        // The rows the filter just committed are seen by a new transaction.
        if (GrigliaDDT_Transaction.isActive())
            GrigliaDDT_Transaction.commit();
        GrigliaDDT_Transaction.start(Sessione()->IBDatabase1, db::TransactionKind::ReadCommittedReadOnly);
        // Open runs BeforeOpen, which writes the session SQL again; an error here is shown but
        // m_filtroInterrogato already holds the new state.
        GrigliaDDT_Query->Open();
    } catch (const EErrore &e) {
        info->Nascondi();
        InterazioneUtente().Errore(this, e.Messaggio());
    }
}

void TSpedizDDTForm::GrigliaDDT_QueryBeforeOpen()
{
    // During the grid's own search the grid has already written its SQL, starting from
    // SQLIniziale; overwriting it here would lose the search.
    if (m_ricercaGriglia)
        return;
    // Every DDT of the current session: the session table is the left side of the join, so a
    // session row whose DDT is missing gives a row of nulls.
    const QStringList sql = {
        QStringLiteral("SELECT"),
        QStringLiteral("  DDT.*"),
        QStringLiteral("FROM"),
        QStringLiteral("  SPEDIZDDT_SESSIONE"),
        QStringLiteral("  LEFT JOIN DDT ON"),
        QStringLiteral("  SPEDIZDDT_SESSIONE.IDDDT=DDT.ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("  SESSIONE=:SESSIONE"),
    };
    GrigliaDDT_Query->SQL = sql;
    // The filter's session stamp, as Latin-1 bytes; QMap::insert replaces the value of the same
    // key on each Open.
    GrigliaDDT_Query->Parametri.insert(QStringLiteral("SESSIONE"),
                                       db::Value(Filtro()->TimbroSessione().toLatin1()));
    // Kept in step with the query so that the grid's search narrows this same statement and an
    // empty search returns to it.
    GrigliaDDT_Grid->SQLIniziale = sql;
    // Marks the stored layout to be applied once the query's columns are known.
    GrigliaDDT_Grid->ApplicaImpostazioni();
}

void TSpedizDDTForm::GrigliaDDT_QueryBeforeClose()
{
    // Nothing is saved while a search is closing the query, nor when the query is not open.
    if (m_ricercaGriglia || !GrigliaDDT_Query->Active())
        return;
    if (!GrigliaDDT_Grid->NonSalvareImpostazioni())
        GrigliaDDT_Grid->SalvaImpostazioni();
}

void TSpedizDDTForm::GrigliaDDT_GridInizioRicerca()
{
    m_ricercaGriglia = true;
}

void TSpedizDDTForm::GrigliaDDT_GridFineRicerca()
{
    m_ricercaGriglia = false;
}

// ---- Send to SpeedLogistik -----------------------------------------------------------------

void TSpedizDDTForm::SpedisciSpeed()
{
    // The inner Occupazione that EseguiInterrogazione takes after the send only adds to the
    // counter, so the commands stay disabled until this one ends.
    Occupazione occupazione(*this);
    TInfoElaborazioneForm info(this);
    TSpedizioneSpeed spedizione(this, DataModule(), InterazioneUtente(), info, this);
    // The send asks for the FTP connection through this callback; without a band it gets null.
    spedizione.ConnessioneFTP = [this, &spedizione]() -> TFTPSpeed * {
        if (!Banda)
            return nullptr;
        // A reconnection that failed has told the user why already.
        if (Banda->Riallinea() && !Banda->Connesso())
            spedizione.MotivoConnessioneFTP = QStringLiteral("Connessione FTP non riuscita con i parametri modificati");
        return Banda->ConnessioneFTP();
    };
    // After a send the grid is queried again, so it shows the session's new states, and the band's
    // waiting count is refreshed.
    spedizione.DopoSpedizione = [this](const TInviaSpedizSpeed &) {
        EseguiInterrogazione();
        if (Banda)
            Banda->AggiornaDDTInAttesa();
    };
    // FiltroSpeed exists here because Filtro_ButtonSpedisciClick calls this only in ModoSpeed.
    spedizione.Esegui(*FiltroSpeed);
}

void TSpedizDDTForm::CaricaMerce()
{
    Occupazione occupazione(*this);
    TInfoElaborazioneForm info(this);
    TCaricamentoMerce caricamento(this, DataModule(), InterazioneUtente(), info, this);
    // The user confirms the load and chooses the supplier; a cancelled dialog gives nullopt.
    caricamento.SceltaFornitore = [this](TSpeedCaricoMerce &carico) -> std::optional<QString> {
        TCaricaDDTConfForm conferma(this, carico, DataModule());
        if (conferma.exec() != QDialog::Accepted)
            return std::nullopt;
        return conferma.CodiceFornitoreSelezionato();
    };
    // The loaded file has left the server's folder: the list shows what is still waiting.
    caricamento.DopoCaricamento = [this] { Banda->AggiornaListaFile(); };
    // Banda is not null here: CaricaDDT_ButtonCaricaClick returns early without it. An empty name
    // is passed when no file is selected.
    caricamento.Esegui(Banda->FTPCarico(), NomeFileSelezionato());
}

// ---- Send to DHL ---------------------------------------------------------------------------

void TSpedizDDTForm::SpedisciDHL()
{
    Occupazione occupazione(*this);
    TInfoElaborazioneForm info(this);
    TSpedizioneDHL spedizione(this, DataModule(), InterazioneUtente(), info, this);
    // As in ModoSpeed, the grid is queried again after the send; there is no band to refresh.
    spedizione.DopoSpedizione = [this](const TInviaSpedizDHL &) { EseguiInterrogazione(); };
    spedizione.Esegui(*FiltroDHL);
}

// ---- Closing -------------------------------------------------------------------------------

void TSpedizDDTForm::ChiudiSessione()
{
    // The info form stays shown until it is destroyed at the end of the function.
    auto info = std::make_unique<TInfoElaborazioneForm>(this);
    info->SetMessaggio(QStringLiteral("Chiusura sessione"));
    info->Mostra();
    try {
        // Any error is swallowed, so closing the window goes on even when the session could not be
        // cleared.
        Filtro()->AzzeraSessione();
    } catch (...) {
        // A session left behind is removed by the ten-day clean-up of a later desk.
    }
}

void TSpedizDDTForm::ChiusuraFinestra()
{
    // The session goes first, then the band's opening option and the window position; closing the
    // query last saves the grid layout through BeforeClose.
    ChiudiSessione();
    if (Banda)
        Banda->SalvaOpzioneApertura();
    SalvaPosizione(CodicePosizione());
    // Closing the grid's query keeps its layout for the next desk.
    GrigliaDDT_Query->Close();
}

void TSpedizDDTForm::closeEvent(QCloseEvent *event)
{
    if (Occupato()) {
        // A query or a send is running: its sequence must not lose its window. The user may
        // stop it, as "Annulla" does; the desk closes once it has stopped cleanly.
        event->ignore();
        // The question is asked only once: while a close is already pending, further close
        // attempts are ignored without asking.
        if (!m_chiudiAlTermine
            && InterazioneUtente().Conferma(this, QStringLiteral("Operazione in corso: interromperla e chiudere la finestra?"),
                                            TIconaDomanda::AvvisoNo)) {
            m_chiudiAlTermine = true;
            // The close itself is left to the destructor of the last Occupazione, which sees
            // m_chiudiAlTermine.
            interruzione::Richiedi();
        }
        return;
    }
    TFinestraSpediz::closeEvent(event);
}

// ---- Receive list --------------------------------------------------------------------------

bool TSpedizDDTForm::FileSelezionato() const
{
    // A list can have a current item that is not selected, so both are required before a file
    // counts as chosen.
    return CaricoDDT_ListBox->currentItem() != nullptr && CaricoDDT_ListBox->currentItem()->isSelected();
}

QString TSpedizDDTForm::NomeFileSelezionato() const
{
    return FileSelezionato() ? CaricoDDT_ListBox->currentItem()->text() : QString();
}

// ---- Busy state ----------------------------------------------------------------------------

TSpedizDDTForm::Occupazione::Occupazione(TSpedizDDTForm &desk)
    : m_desk(desk)
{
    // Post-increment: only the outermost Occupazione disables the commands; nested ones just add
    // to the count.
    if (m_desk.m_occupato++ == 0)
        m_desk.abilitaComandi(false);
}

TSpedizDDTForm::Occupazione::~Occupazione()
{
    // Checked before the decrement, so the pending events are processed while the buttons are
    // still disabled and the commands come back only once the outermost work ends.
    if (m_desk.m_occupato == 1) {
        // Clicks queued while the work ran reach the disabled buttons now and are dropped.
        QCoreApplication::processEvents();
        m_desk.abilitaComandi(true);
    }
    // The close is queued on the event loop rather than called here, so it happens after the stack
    // of the finished work has unwound.
    if (--m_desk.m_occupato == 0 && m_desk.m_chiudiAlTermine) {
        m_desk.m_chiudiAlTermine = false;
        QTimer::singleShot(0, &m_desk, &QWidget::close);
    }
}

void TSpedizDDTForm::abilitaComandi(bool abilitati)
{
    Filtro_ButtonInterroga->setEnabled(abilitati);
    // Each command is enabled only when the desk is not busy and its mode allows it; for example
    // Carica merce needs all three of abilitati, m_ricezioneAbilitata and m_caricoAbilitato.
    Filtro_ButtonSpedisci->setEnabled(abilitati && m_spedizioneAbilitata);
    Filtro_ButtonChiudi->setEnabled(abilitati);
    CaricaDDT_ButtonAggiornaLista->setEnabled(abilitati && m_ricezioneAbilitata);
    CaricaDDT_ButtonCarica->setEnabled(abilitati && m_ricezioneAbilitata && m_caricoAbilitato);
    CaricaDDT_ButtonChiudi->setEnabled(abilitati);
    FTP_ButtonAttivaCollegamento->setEnabled(abilitati);
}

template <typename F> void TSpedizDDTForm::proteggi(F &&lavoro)
{
    try {
        // The module's errors show their own message; any other standard exception shows its
        // what() text, read in the local 8-bit encoding.
        Interrompibile(this, lavoro);
    } catch (const EErrore &e) {
        InterazioneUtente().Errore(this, e.Messaggio());
    } catch (const std::exception &e) {
        // No error may cross the event loop; one that is not the module's shows its own text.
        InterazioneUtente().Errore(this, QString::fromLocal8Bit(e.what()));
    }
}

// ---- Event handlers ------------------------------------------------------------------------

void TSpedizDDTForm::Filtro_ButtonInterrogaClick()
{
    // A click that arrives while a task runs is dropped, even if a button was still enabled.
    if (Occupato())
        return;
    proteggi([this] {
        if (LeggiFiltro())
            EseguiInterrogazione();
    });
}

void TSpedizDDTForm::Filtro_ButtonSpedisciClick()
{
    if (Occupato())
        return;
    proteggi([this] {
        // When the fields differ from the last query the user is warned and nothing is sent.
        if (!FiltroComeInterrogato())
            return;
        // The send takes the whole session: the grid shows all of it while the send asks.
        GrigliaDDT_Grid->MostraTutto();
        if (m_modo == ModoSpeed)
            SpedisciSpeed();
        else
            SpedisciDHL();
    });
}

void TSpedizDDTForm::Filtro_ButtonChiudiClick()
{
    // close() goes through closeEvent, so a running task is asked about before the window closes.
    close();
}

void TSpedizDDTForm::CaricaDDT_ButtonChiudiClick()
{
    close();
}

void TSpedizDDTForm::Filtro_ButtonDataInizioClick()
{
    Filtro_EditDataInizio->setFocus();
}

void TSpedizDDTForm::Filtro_ButtonDataFineClick()
{
    Filtro_EditDataFine->setFocus();
}

void TSpedizDDTForm::Filtro_ButtonLineaClick()
{
    Filtro_ComboLinea->setFocus();
}

void TSpedizDDTForm::TabSetClientClick(int indice)
{
    // Only the two pages exist; any other index, such as -1 from an empty tab bar, is ignored.
    if (indice == 0 || indice == 1)
        PagineClient->setCurrentIndex(indice);
}

void TSpedizDDTForm::FTP_ButtonAttivaCollegamentoClick()
{
    // Without a band, as in ModoDHL, there is nothing to connect.
    if (Occupato() || !Banda)
        return;
    proteggi([this] {
        // Declared inside proteggi, so its destructor re-enables the commands while an exception
        // unwinds, before proteggi shows the error.
        Occupazione occupazione(*this);
        Banda->AttivaCollegamento();
    });
}

void TSpedizDDTForm::CaricaDDT_ButtonCaricaClick()
{
    if (Occupato() || !Banda)
        return;
    // CaricaMerce holds its own Occupazione for the whole load.
    proteggi([this] { CaricaMerce(); });
}

void TSpedizDDTForm::CaricaDDT_ButtonAggiornaListaClick()
{
    if (Occupato() || !Banda)
        return;
    proteggi([this] {
        Occupazione occupazione(*this);
        // With a live connection the list is refreshed here only when Riallinea returns false;
        // without one the user is told and nothing is read.
        if (Banda->Connesso()) {
            if (!Banda->Riallinea())
                Banda->AggiornaListaFile();
        } else
            InterazioneUtente().Avviso(this, QStringLiteral("Connessione non attiva"));
    });
}
