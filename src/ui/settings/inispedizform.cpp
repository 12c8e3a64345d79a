/*
 * Builds and runs the settings window for the logistics exchange: two pages ("Pagina 1" and
 * "Mail") in a stacked widget, switched by a tab bar, with Ok and Cancel below. The constructor
 * builds the controls, attaches the carrier and line/document-type helpers to their combos, loads
 * every value from the session's TABX store, then records the fields as loaded. Ok checks the
 * folders and writes the values back in a fixed order. Ok and Cancel set m_chiusuraDecisa so that
 * closeEvent closes without asking; any other close is passed to ConfermaChiusura with the
 * recorded state and a save callback.
 */
#include "ui/settings/inispedizform.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/carico/ftpspeedcaricomerce.h"
#include "ui/settings/verificaftp.h"
#include "ui/dialogs/finestra.h"
#include "session/parametrimodulo.h"

#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/tabxform.h"
#include "ui/settings/elenchiimpostazioni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QCompleter>
#include <utility>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace impostazioni;

namespace {

// Every group box gets an object name, like the other controls built here, so it can be found by
// name.
QGroupBox *gruppo(QWidget *parent, const char *nome, const QString &titolo)
{
    auto *g = new QGroupBox(titolo, parent);
    g->setObjectName(QLatin1String(nome));
    return g;
}

} // namespace

// All building happens in Inizializzazione, so the window is complete and filled when the
// constructor returns.
TIniSpedizForm::TIniSpedizForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    setObjectName(QStringLiteral("IniSpedizForm"));
    Inizializzazione();
}

TIniSpedizForm::~TIniSpedizForm() = default;

void TIniSpedizForm::costruisci()
{
    // The captions made through didascalia are collected here so that AllineaDidascalie can line
    // them up at the end. SMTP and Porta sit in the second caption column, so they are made
    // without it and aligned on their own.
    QList<QPushButton *> didascalie;
    auto didascalia = [&](QWidget *parent, const char *nome, const QString &testo) {
        QPushButton *b = BottoneDidascalia(parent, nome, testo);
        didascalie << b;
        return b;
    };
    // Clicking a caption moves the focus to its field.
    auto focalizza = [](QPushButton *b, QWidget *campo) {
        QObject::connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
    };

    Pagine = new QStackedWidget(this);
    Pagine->setObjectName(QStringLiteral("Pagine"));

    // ---------------------------------------------------------------- "Pagina 1"
    QWidget *pagina1 = Pagina(Pagine, "Pagina1");
    auto *layout1 = new QVBoxLayout(pagina1);

    QGroupBox *scambio = gruppo(pagina1, "GroupScambio", QStringLiteral("Impostazioni scambio documenti spedizione"));
    auto *gScambio = new QGridLayout(scambio);
    // Besides its object name, each field gets the name of the parameter it shows.
    EditModoFunzionamento = Campo(scambio, "EditModoFunzionamento", parametri::SPEDIZ_MODO_FUNZIONAMENTO);
    // The values that mean something, offered as the user types; Ok refuses any other.
    EditModoFunzionamento->setPlaceholderText(QStringLiteral("SPEED, DHL o vuoto"));
    // Inline completion fills in the rest of "SPEDIZ" or "DHL" while the user types the first
    // letters.
    auto *modi = new QCompleter(QStringList{QStringLiteral("SPEED"), QStringLiteral("DHL")}, EditModoFunzionamento);
    modi->setCompletionMode(QCompleter::InlineCompletion);
    EditModoFunzionamento->setCompleter(modi);
    Riga(gScambio, didascalia(scambio, "ButtonModoFunzionamento", QStringLiteral("Modo funzionamento")),
         EditModoFunzionamento);
    EditDirExp = Campo(scambio, "EditDirExp", parametri::SPEDIZ_DIR_STO_FILE);
    ButtonDirExp = didascalia(scambio, "ButtonDirExp", QStringLiteral("Percorso export su disco"));
    Riga(gScambio, ButtonDirExp, EditDirExp);
    ComboTrasportatore = Elenco(scambio, "ComboTrasportatore");
    Riga(gScambio, didascalia(scambio, "ButtonTrasportatore", QStringLiteral("Trasportatore/Logistica")),
         ComboTrasportatore);
    EditNomeDepositante = Campo(scambio, "EditNomeDepositante", parametri::SPEDIZ_NOME_DEPOSITANTE);
    auto *buttonNomeDepositante = didascalia(scambio, "ButtonNomeDepositante", QStringLiteral("Nome depositante"));
    Riga(gScambio, buttonNomeDepositante, EditNomeDepositante);
    // Only this caption on the page moves the focus. The two folder captions open the folder
    // picker instead (see the connects below).
    focalizza(buttonNomeDepositante, EditNomeDepositante);
    CheckUtilizzoFTP = new QCheckBox(QStringLiteral("Utilizzo FTP"), scambio);
    CheckUtilizzoFTP->setObjectName(QStringLiteral("CheckUtilizzoFTP"));
    // rowCount() gives the next free row, so the checkbox goes below the fields, in the field
    // column.
    gScambio->addWidget(CheckUtilizzoFTP, gScambio->rowCount(), 1);
    layout1->addWidget(scambio);

    QGroupBox *ftp = gruppo(pagina1, "GroupFTP", QStringLiteral("FTP"));
    auto *gFtp = new QGridLayout(ftp);
    FTP_EditServer = Campo(ftp, "FTP_EditServer", parametri::SPEDIZ_FTP_SERVER);
    Riga(gFtp, didascalia(ftp, "FTP_ButtonServer", QStringLiteral("Server")), FTP_EditServer);
    FTP_EditUser = Campo(ftp, "FTP_EditUser", parametri::SPEDIZ_FTP_USER);
    Riga(gFtp, didascalia(ftp, "FTP_ButtonUser", QStringLiteral("User")), FTP_EditUser);
    FTP_EditPassword = Campo(ftp, "FTP_EditPassword", parametri::SPEDIZ_FTP_PASSWORD);
    Riga(gFtp, didascalia(ftp, "FTP_ButtonPassword", QStringLiteral("Password")), FTP_EditPassword);
    FTP_EditSubDir = Campo(ftp, "FTP_EditSubDir", parametri::SPEDIZ_FTP_SUBDIR);
    Riga(gFtp, didascalia(ftp, "FTP_ButtonSubDir", QStringLiteral("Sub-directory (opz.)")), FTP_EditSubDir);
    FTP_CheckPassivo = new QCheckBox(QStringLiteral("Connessioni dati passive"), ftp);
    FTP_CheckPassivo->setObjectName(QStringLiteral("FTP_CheckPassivo"));
    gFtp->addWidget(FTP_CheckPassivo, gFtp->rowCount(), 1);
    auto *ftpHelp = new QPushButton(QStringLiteral("?"), ftp);
    ftpHelp->setObjectName(QStringLiteral("FTP_ButtonHelp"));
    ftpHelp->setAutoDefault(false);
    // The width is set to the height of the button's preferred size, which makes the "?" button
    // square.
    ftpHelp->setFixedWidth(ftpHelp->sizeHint().height());
    // The help button goes to the right of the server field, in row 0, column 2.
    gFtp->addWidget(ftpHelp, 0, 2);
    // The check button gets a label, the parameter names and the remote folders. Its controls come
    // in the same order as the names (server, user, password, subdir, passive), followed by the
    // session.
    gFtp->addWidget(BottoneVerificaFTP(ftp, "FTP_ButtonVerifica",
                                       {QStringLiteral("SpeedLogistik"),
                                        {parametri::SPEDIZ_FTP_SERVER, parametri::SPEDIZ_FTP_USER, parametri::SPEDIZ_FTP_PASSWORD,
                                         parametri::SPEDIZ_FTP_SUBDIR, parametri::SPEDIZ_FTP_PASSIVO},
                                        {TFTPSpeedSpedizDDT::Cartella, TFTPSpeedCaricoMerce::Cartella}},
                                       {FTP_EditServer, FTP_EditUser, FTP_EditPassword, FTP_EditSubDir, FTP_CheckPassivo, Sessione()}),
                    gFtp->rowCount() - 1, 2);
    layout1->addWidget(ftp);

    QGroupBox *carico = gruppo(pagina1, "GroupCarico", QStringLiteral("Carico DDT"));
    auto *gCarico = new QGridLayout(carico);
    Carico_EditDirSto = Campo(carico, "Carico_EditDirSto", parametri::SPEDIZ_DDTCAR_DIR_STO);
    Carico_ButtonDirSto = didascalia(carico, "Carico_ButtonDirSto", QStringLiteral("Percorso sto. su disco"));
    Riga(gCarico, Carico_ButtonDirSto, Carico_EditDirSto);
    Carico_ComboLineaDDTCar = Elenco(carico, "Carico_ComboLineaDDTCar");
    Riga(gCarico, didascalia(carico, "Carico_ButtonLineaDDTCar", QStringLiteral("Linea DDT carico")),
         Carico_ComboLineaDDTCar);
    Carico_ComboTipoDocDDTCar = Elenco(carico, "Carico_ComboTipoDocDDTCar");
    Riga(gCarico, didascalia(carico, "Carico_ButtonTipoDocDDTCar", QStringLiteral("Tipo documento carico")),
         Carico_ComboTipoDocDDTCar);
    layout1->addWidget(carico);
    layout1->addStretch(1);

    // ---------------------------------------------------------------- "Mail"
    QWidget *paginaMail = Pagina(Pagine, "PaginaMail");
    auto *layoutMail = new QVBoxLayout(paginaMail);
    QGroupBox *mail = gruppo(paginaMail, "GroupMail", QStringLiteral("Dati per mail segnalazione comunicazioni"));
    auto *gMail = new QGridLayout(mail);
    // Only the two field columns (1 and 3) take extra width; the caption columns 0 and 2 keep
    // their natural size.
    gMail->setColumnStretch(1, 1);
    gMail->setColumnStretch(3, 1);

    Mail_EditMittente = Campo(mail, "Mail_EditMittente", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE);
    auto *buttonMittente = didascalia(mail, "Mail_ButtonMittente", QStringLiteral("Indirizzo mittente"));
    Riga(gMail, buttonMittente, Mail_EditMittente, 3);
    Mail_EditDestinatario = Campo(mail, "Mail_EditDestinatario", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI);
    auto *buttonDestinatario =
        didascalia(mail, "Mail_ButtonDestinatario", QStringLiteral("Indirizzo/i destinatario/i"));
    Riga(gMail, buttonDestinatario, Mail_EditDestinatario, 3);
    auto *destinatarioHelp = new QPushButton(QStringLiteral("?"), mail);
    destinatarioHelp->setObjectName(QStringLiteral("Mail_ButtonDestinatarioHelp"));
    destinatarioHelp->setAutoDefault(false);
    destinatarioHelp->setFixedWidth(destinatarioHelp->sizeHint().height());
    // rowCount() - 1 is the recipient row just added, so the help button ends up to its right, in
    // column 4.
    gMail->addWidget(destinatarioHelp, gMail->rowCount() - 1, 4);

    auto *linea = new QFrame(mail);
    linea->setObjectName(QStringLiteral("Mail_Separatore"));
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    // The separator spans all five columns of the grid, 0 to 4.
    gMail->addWidget(linea, gMail->rowCount(), 0, 1, 5);

    // Account and server side by side.
    const int rAccount = gMail->rowCount();
    Mail_EditUtente = Campo(mail, "Mail_EditUtente", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER);
    auto *buttonUtente = didascalia(mail, "Mail_ButtonUtente", QStringLiteral("Utente"));
    gMail->addWidget(buttonUtente, rAccount, 0);
    gMail->addWidget(Mail_EditUtente, rAccount, 1);
    Mail_EditPassword = Campo(mail, "Mail_EditPassword", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD);
    auto *buttonPassword = didascalia(mail, "Mail_ButtonPassword", QStringLiteral("Password"));
    gMail->addWidget(buttonPassword, rAccount + 1, 0);
    gMail->addWidget(Mail_EditPassword, rAccount + 1, 1);
    Mail_EditSMTP = Campo(mail, "Mail_EditSMTP", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP);
    auto *buttonSMTP = BottoneDidascalia(mail, "Mail_ButtonSMTP", QStringLiteral("SMTP"));
    gMail->addWidget(buttonSMTP, rAccount, 2);
    // The SMTP and port fields span columns 3 and 4, so they end at the same edge as the
    // full-width rows above.
    gMail->addWidget(Mail_EditSMTP, rAccount, 3, 1, 2);
    Mail_EditPorta = Campo(mail, "Mail_EditPorta", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PORTA);
    auto *buttonPorta = BottoneDidascalia(mail, "Mail_ButtonPorta", QStringLiteral("Porta"));
    gMail->addWidget(buttonPorta, rAccount + 1, 2);
    gMail->addWidget(Mail_EditPorta, rAccount + 1, 3, 1, 2);
    AllineaDidascalie({buttonSMTP, buttonPorta});

    Mail_EditOggetto = Campo(mail, "Mail_EditOggetto", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO);
    auto *buttonOggetto = didascalia(mail, "Mail_ButtonOggetto", QStringLiteral("Oggetto"));
    Riga(gMail, buttonOggetto, Mail_EditOggetto, 4);
    Mail_EditCertificati = Campo(mail, "Mail_EditCertificati", parametri::SPEDIZ_MAIL_INVIOSPEDIZ_CA);
    auto *buttonCertificati = didascalia(mail, "Mail_ButtonCertificati", QStringLiteral("Certificati (opz.)"));
    Riga(gMail, buttonCertificati, Mail_EditCertificati, 4);
    Mail_MemoTesto = new QPlainTextEdit(mail);
    Mail_MemoTesto->setObjectName(QStringLiteral("Mail_MemoTesto"));
    Mail_MemoTesto->setTabChangesFocus(true);
    Mail_MemoTesto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap
    auto *buttonTesto = didascalia(mail, "Mail_ButtonTesto", QStringLiteral("Testo"));
    const int rTesto = gMail->rowCount();
    // The caption is aligned to the top so it stays beside the first line of the text box.
    gMail->addWidget(buttonTesto, rTesto, 0, Qt::AlignTop);
    gMail->addWidget(Mail_MemoTesto, rTesto, 1, 1, 4);
    // The text row takes all extra height, and the stretch of 1 on the group passes the window's
    // extra height to it.
    gMail->setRowStretch(rTesto, 1);
    layoutMail->addWidget(mail, 1);

    // Each caption on the Mail page is linked to its field, including SMTP and Porta, which are
    // not in didascalie.
    for (const auto &[b, campo] : {std::pair<QPushButton *, QWidget *>{buttonMittente, Mail_EditMittente},
                                  {buttonDestinatario, Mail_EditDestinatario},
                                  {buttonUtente, Mail_EditUtente},
                                  {buttonPassword, Mail_EditPassword},
                                  {buttonSMTP, Mail_EditSMTP},
                                  {buttonPorta, Mail_EditPorta},
                                  {buttonOggetto, Mail_EditOggetto},
                                  {buttonCertificati, Mail_EditCertificati},
                                  {buttonTesto, Mail_MemoTesto}})
        focalizza(b, campo);
    // Lines up every caption collected by didascalia on both pages.
    AllineaDidascalie(didascalie);

    // ---------------------------------------------------------------- bottom bar
    TabSetIniSpediz = Linguette(this, "TabSetIniSpediz", {QStringLiteral("Pagina 1"), QStringLiteral("Mail")});
    // The tab bar's order ("Pagina 1", "Mail") matches the order in which the pages were added, so
    // a tab index is also a page index.
    const TBottoniImpostazioni bottoni = ComponiFinestraImpostazioni(this, Pagine, TabSetIniSpediz);
    ButtonOk = bottoni.ok;
    ButtonCancel = bottoni.cancel;

    // ---------------------------------------------------------------- events
    connect(ButtonOk, &QPushButton::clicked, this, &TIniSpedizForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TIniSpedizForm::ButtonCancelClick);
    connect(ButtonDirExp, &QPushButton::clicked, this, &TIniSpedizForm::ButtonDirExpClick);
    connect(Carico_ButtonDirSto, &QPushButton::clicked, this, &TIniSpedizForm::Carico_ButtonDirStoClick);
    // QComboBox::activated fires only when the user picks an item. Setting the line from code
    // while loading therefore does not reload the document types through this slot.
    connect(Carico_ComboLineaDDTCar, &QComboBox::activated, this, &TIniSpedizForm::Carico_ComboLineaDDTCarSelect);
    connect(TabSetIniSpediz, &QTabBar::currentChanged, this, &TIniSpedizForm::TabSetIniSpedizClick);
    connect(ftpHelp, &QPushButton::clicked, this, &TIniSpedizForm::FTP_ButtonHelpClick);
    connect(destinatarioHelp, &QPushButton::clicked, this, &TIniSpedizForm::Mail_ButtonDestinatarioHelpClick);

    // The password wrappers need the edits that were just built, and CaricaParametri relies on
    // them. They are created last in costruisci, before any loading.
    m_passwordFTP = std::make_unique<TCampoPassword>(FTP_EditPassword, parametri::SPEDIZ_FTP_PASSWORD);
    m_passwordMail = std::make_unique<TCampoPassword>(Mail_EditPassword, parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD);
}

void TIniSpedizForm::Inizializzazione()
{
    ImpostaTitolo(QStringLiteral("Inizializzazioni Spedizioni - Utente: "));
    // costruisci must come first: the helpers below need its combos, and CaricaParametri needs
    // every control and both password wrappers.
    costruisci();
    m_trasportatore = new TTrasportatoreLogistica(this, ComboTrasportatore, DataModule());
    m_lineaTipoDoc = new TLineaTipoDoc(this, Carico_ComboTipoDocDDTCar, Carico_ComboLineaDDTCar, DataModule());
    // Loading needs m_trasportatore and m_lineaTipoDoc, so it runs after they are created.
    CaricaParametri();
    TabSetIniSpediz->setCurrentIndex(0);
    Pagine->setCurrentIndex(0);
    EditModoFunzionamento->setFocus();
    // 640×540 is the size the window starts from.
    DimensioneIniziale(this, Pagine, QSize(640, 540));
    ScorrimentoLinguette(this, TabSetIniSpediz);
    AssegnaTastiRapidi(this);
    // The snapshot is taken after loading and layout. That way the loaded values count as
    // unchanged, and only the user's edits differ from it in VerificaCartelle and
    // ConfermaChiusura.
    m_statoIniziale = StatoCampi(this);
    // Uses the same position key that ChiusuraFinestra saves to.
    RipristinaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniSpediz));
}

void TIniSpedizForm::CaricaParametri()
{
    TTabXForm &s = *Sessione();
    const auto testo = [&](const char *nome) { return s.ValoreTabX(QLatin1String(nome)); };

    EditModoFunzionamento->setText(testo(parametri::SPEDIZ_MODO_FUNZIONAMENTO));
    EditDirExp->setText(testo(parametri::SPEDIZ_DIR_STO_FILE));
    m_trasportatore->Set_Trasportatore(testo(parametri::SPEDIZ_TRASPORTATORE));
    EditNomeDepositante->setText(testo(parametri::SPEDIZ_NOME_DEPOSITANTE));
    FTP_EditServer->setText(testo(parametri::SPEDIZ_FTP_SERVER));
    FTP_EditUser->setText(testo(parametri::SPEDIZ_FTP_USER));
    // Both passwords at once: one warning when the key is not there.
    CaricaPassword(this, s, {m_passwordFTP.get(), m_passwordMail.get()});
    FTP_EditSubDir->setText(testo(parametri::SPEDIZ_FTP_SUBDIR));
    Carico_EditDirSto->setText(testo(parametri::SPEDIZ_DDTCAR_DIR_STO));
    // The line is set before the document type, the same order the window follows when picking a
    // line reloads the types.
    m_lineaTipoDoc->Set_Linea(testo(parametri::SPEDIZ_DDTCAR_LINEA));
    m_lineaTipoDoc->Set_TipoDoc(testo(parametri::SPEDIZ_DDTCAR_TIPODOC));
    // Only the exact text "1" ticks the box. "0", an empty value or any other text leaves it
    // unticked.
    CheckUtilizzoFTP->setChecked(testo(parametri::SPEDIZ_UTILIZZO_FTP) == QLatin1String("1"));
    Mail_EditMittente->setText(testo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE));
    Mail_EditDestinatario->setText(testo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI));
    Mail_EditUtente->setText(testo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER));
    Mail_EditSMTP->setText(testo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP));
    Mail_EditPorta->setText(testo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PORTA));
    Mail_EditOggetto->setText(testo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO));
    // The mail text is read through ValoreMTabX, which is the memo counterpart of ValoreTabX, and
    // converted by TestoCampo. SalvaParametri writes it back through Memo and TestoMemo.
    Mail_MemoTesto->setPlainText(TestoCampo(s.ValoreMTabX(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_TESTO)));
    Mail_EditCertificati->setText(testo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_CA));
    FTP_CheckPassivo->setChecked(testo(parametri::SPEDIZ_FTP_PASSIVO) == QLatin1String("1"));
    MostraInizio(this);
}

bool TIniSpedizForm::SalvaParametri()
{
    // testo stores a value that is already computed when the list is built. campo keeps the edit
    // and reads its text only when its write runs.
    const auto testo = [](const char *nome, const QString &valore) {
        return [nome, valore] { return Testo(nome, valore); };
    };
    const auto campo = [](const char *nome, QLineEdit *edit) { return [nome, edit] { return Testo(nome, edit); }; };
    // Maps a checkbox to "1" or "0", the same values CaricaParametri tests for. The box is read
    // while the list is built.
    const auto uno = [](const QCheckBox *c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };

    // Each entry is a callable, so the edits and password wrappers are read only when their own
    // write comes up.
    return Salva(this, *Sessione(), {
        campo(parametri::SPEDIZ_MODO_FUNZIONAMENTO, EditModoFunzionamento),
        campo(parametri::SPEDIZ_DIR_STO_FILE, EditDirExp),
        testo(parametri::SPEDIZ_TRASPORTATORE, m_trasportatore->Get_Trasportatore()),
        campo(parametri::SPEDIZ_NOME_DEPOSITANTE, EditNomeDepositante),
        campo(parametri::SPEDIZ_FTP_SERVER, FTP_EditServer),
        campo(parametri::SPEDIZ_FTP_USER, FTP_EditUser),
        [&] { return m_passwordFTP->DaScrivere(*Sessione()); },
        campo(parametri::SPEDIZ_FTP_SUBDIR, FTP_EditSubDir),
        campo(parametri::SPEDIZ_DDTCAR_DIR_STO, Carico_EditDirSto),
        testo(parametri::SPEDIZ_DDTCAR_LINEA, m_lineaTipoDoc->Get_Linea()),
        testo(parametri::SPEDIZ_DDTCAR_TIPODOC, m_lineaTipoDoc->Get_TipoDoc()),
        testo(parametri::SPEDIZ_UTILIZZO_FTP, uno(CheckUtilizzoFTP)),
        campo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE, Mail_EditMittente),
        campo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI, Mail_EditDestinatario),
        campo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER, Mail_EditUtente),
        [&] { return m_passwordMail->DaScrivere(*Sessione()); },
        campo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP, Mail_EditSMTP),
        campo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PORTA, Mail_EditPorta),
        campo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO, Mail_EditOggetto),
        [&] { return Memo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_TESTO, TestoMemo(Mail_MemoTesto->toPlainText())); },
        campo(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_CA, Mail_EditCertificati),
        testo(parametri::SPEDIZ_FTP_PASSIVO, uno(FTP_CheckPassivo)),
    });
}

void TIniSpedizForm::ButtonOkClick()
{
    // Short-circuit order matters: if the folder check fails, nothing is written. If a write
    // fails, the flag stays unset and the window stays open.
    if (!VerificaCartelle(this, m_statoIniziale, {EditDirExp, Carico_EditDirSto}) || !SalvaParametri())
        return;
    // The flag is set before close() so that closeEvent, which runs inside close(), does not ask
    // about the changes just saved.
    m_chiusuraDecisa = true;
    close();
}

void TIniSpedizForm::ButtonCancelClick()
{
    // Cancel skips the question about changes, so any edits are discarded.
    m_chiusuraDecisa = true;
    close();
}

void TIniSpedizForm::closeEvent(QCloseEvent *event)
{
    // std::exchange reads the flag and clears it. An Ok or Cancel therefore skips the question
    // only for the close it triggered, and any later close asks again.
    if (!std::exchange(m_chiusuraDecisa, false)
        && !ConfermaChiusura(this, m_statoIniziale, [this] { return SalvaParametri(); })) {
        // Refused (for example, the user backs out or the save fails), so the window stays open
        // with its edits.
        event->ignore();
        return;
    }
    // The base class handles the close only once it has been accepted here.
    TFinestraSpediz::closeEvent(event);
}

void TIniSpedizForm::scegliCartella(QLineEdit *campo)
{
    // The picker opens at the folder the field names.
    if (const auto cartella = InterazioneUtente().SelezionaDirectory(this, QStringLiteral("Selezione percorso"), campo->text().trimmed())) {
        campo->setText(*cartella);
        campo->setFocus();
    }
}

void TIniSpedizForm::ButtonDirExpClick()
{
    scegliCartella(EditDirExp);
}

void TIniSpedizForm::Carico_ButtonDirStoClick()
{
    scegliCartella(Carico_EditDirSto);
}

void TIniSpedizForm::Carico_ComboLineaDDTCarSelect()
{
    m_lineaTipoDoc->CaricaTipiDoc();
}

void TIniSpedizForm::TabSetIniSpedizClick(int indice)
{
    // Works because tab indices and page indices are the same (see the Linguette call).
    Pagine->setCurrentIndex(indice);
}

void TIniSpedizForm::FTP_ButtonHelpClick()
{
    // Shows a fixed notice about the default folders of the FTP exchanges.
    InterazioneUtente().Informazione(
        this,
        QStringLiteral("CARTELLE DI DEFAULT PER GLI SCAMBI FTP\n"
                       "\n"
                       "- Cartella per scambio documenti spedizione: DDT_ORDINI_SPEDIZIONE\n"
                       "\tCartella storico documenti spedizione scambiati:  DDT_ORDINI_SPEDIZIONE\\STORICO\n"
                       "- Cartella scambio documenti carichi logistica: COMUNICAZIONI_CARICHI_MERCE\n"
                       "\tCartella storico documenti carichi logistica scambiati: COMUNICAZIONI_CARICHI_MERCE\\STORICO\n"
                       "- Cartella per scambio liste rietichettatura: LISTE_RIETICHETTATURA\n"
                       "\tCartella storico liste rietichettatura scambiate: LISTE_RIETICHETTATURA\\STORICO\n"
                       "\n"
                       "Nota: le cartelle possono essere nella radice dello spazio ftp o in alternativa può "
                       "risultare definita un percorso madre all'interno del quale risultano codificate le catelle.\n"
                       "Il percorso madre opzionale risulta dichiarato nella sezione FTP con il titolo "
                       "SUBDIRECTORY (OPZ)\n"
                       "\n"
                       "Nota tecnica: le cartelle devono essere in minuscolo."));
}

void TIniSpedizForm::Mail_ButtonDestinatarioHelpClick()
{
    // Shows a fixed notice about the separators allowed between recipient addresses.
    InterazioneUtente().Informazione(
        this, QStringLiteral("Possono essere immessi più indirizzi separati da virgola \",\" o punto e virgola \";\""));
}

void TIniSpedizForm::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape counts; with any modifier the key goes on to the base class. Like Cancel,
    // it closes without asking about changes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ButtonCancelClick();  // Escape is "Cancel"
        return;
    }
    // TastoInvio reports whether it handled the key for the focused widget, with ButtonOk as the
    // target. When it did not, the base class gets the event.
    if (!TastoInvio(event, focusWidget(), ButtonOk))
        TFinestraSpediz::keyPressEvent(event);
}

void TIniSpedizForm::ChiusuraFinestra()
{
    // Saves the window position under the same key that Inizializzazione restores from.
    SalvaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniSpediz));
}
