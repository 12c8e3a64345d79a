/*
 * Settings window for the DHL exchange: it builds three pages (general, sender, file and FTP),
 * loads the stored parameters into their controls and writes them back through the impostazioni
 * helpers. The constructor runs Inizializzazione, which builds the widgets, creates the carrier
 * list, loads the values and then takes a StatoCampi snapshot. That snapshot feeds both the folder
 * check on "Ok" and the unsaved-changes prompt on close. The flag m_chiusuraDecisa tells
 * closeEvent whether the close came from "Ok", "Cancel" or Escape (no prompt) or from the close
 * box. The window position is restored at start and saved by ChiusuraFinestra under the same code.
 */
#include "ui/settings/inidhlform.h"
#include "dhl/ftpdhl.h"
#include "ui/settings/verificaftp.h"
#include "ui/dialogs/finestra.h"
#include "session/parametrimodulo.h"

#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/tabxform.h"
#include "ui/settings/elenchiimpostazioni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <utility>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace impostazioni;

TIniDHLForm::TIniDHLForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    setObjectName(QStringLiteral("IniDHLForm"));
    // All setup happens in the constructor, so the window comes out with its stored values already
    // loaded.
    Inizializzazione();
}

TIniDHLForm::~TIniDHLForm() = default;

void TIniDHLForm::costruisci()
{
    // Caption buttons from every page are collected here so that AllineaDidascalie can give all of
    // them one width at the end.
    QList<QPushButton *> didascalie;
    // A caption button that moves the focus to its field.
    auto riga = [&](QGridLayout *griglia, QWidget *parent, const char *nome, const QString &testo, QWidget *campo) {
        QPushButton *b = BottoneDidascalia(parent, nome, testo);
        didascalie << b;
        Riga(griglia, b, campo);
        // The field is the connection's context object, so the connection goes away if the field
        // is destroyed.
        connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
        return b;
    };
    auto pagina = [&](const char *nome) { return Pagina(Pagine, nome); };

    // Pagine must exist before the pagina lambda is first called, since the lambda reads the
    // member when it runs.
    Pagine = new QStackedWidget(this);
    Pagine->setObjectName(QStringLiteral("Pagine"));

    // ---------------------------------------------------------------- "Generali"
    QWidget *generali = pagina("PaginaGenerali");
    auto *lGenerali = new QVBoxLayout(generali);
    auto *gGenerali = new QGridLayout;
    Generali_ComboTrasportatore = Elenco(generali, "Generali_ComboTrasportatore");
    riga(gGenerali, generali, "Generali_ButtonTrasportatore", QStringLiteral("Trasportatore DHL"),
         Generali_ComboTrasportatore);
    Generali_EditDHLAccountNumber = Campo(generali, "Generali_EditDHLAccountNumber", parametri::DHL_ACCOUNT_NUMBER);
    riga(gGenerali, generali, "Generali_ButtonDHLAccountNumber", QStringLiteral("DHL Account Number"),
         Generali_EditDHLAccountNumber);
    // Column 1 holds the fields, so stretching it gives them the extra width while the captions
    // keep their own.
    gGenerali->setColumnStretch(1, 1);
    lGenerali->addLayout(gGenerali);
    // The trailing stretch keeps the rows at the top when the page is taller than its grid.
    lGenerali->addStretch(1);

    // ---------------------------------------------------------------- "Mittente"
    QWidget *mittente = pagina("PaginaMittente");
    auto *lMittente = new QVBoxLayout(mittente);
    auto *gMittente = new QGridLayout;
    Mittente_EditNome = Campo(mittente, "Mittente_EditNome", parametri::DHL_NOME_MITTENTE);
    riga(gMittente, mittente, "Mittente_ButtonNome", QStringLiteral("Nome"), Mittente_EditNome);
    Mittente_EditContatto = Campo(mittente, "Mittente_EditContatto", parametri::DHL_CONTATTO_MITTENTE);
    riga(gMittente, mittente, "Mittente_ButtonContatto", QStringLiteral("Contatto"), Mittente_EditContatto);
    Mittente_EditIndirizzo1 = Campo(mittente, "Mittente_EditIndirizzo1", parametri::DHL_INDIRIZZO1_MITTENTE);
    riga(gMittente, mittente, "Mittente_ButtonIndirizzo", QStringLiteral("Indirizzo"), Mittente_EditIndirizzo1);
    // The second and third address lines sit under the first, under one caption.
    Mittente_EditIndirizzo2 = Campo(mittente, "Mittente_EditIndirizzo2", parametri::DHL_INDIRIZZO2_MITTENTE);
    // rowCount() is the next free row, so each extra address line lands in column 1 under the
    // previous row, with no caption.
    gMittente->addWidget(Mittente_EditIndirizzo2, gMittente->rowCount(), 1);
    Mittente_EditIndirizzo3 = Campo(mittente, "Mittente_EditIndirizzo3", parametri::DHL_INDIRIZZO3_MITTENTE);
    gMittente->addWidget(Mittente_EditIndirizzo3, gMittente->rowCount(), 1);
    Mittente_EditCitta = Campo(mittente, "Mittente_EditCitta", parametri::DHL_CITTA_MITTENTE);
    riga(gMittente, mittente, "Mittente_ButtonCitta", QStringLiteral("Città"), Mittente_EditCitta);
    Mittente_EditCap = Campo(mittente, "Mittente_EditCap", parametri::DHL_CAP_MITTENTE);
    riga(gMittente, mittente, "Mittente_ButtonCap", QStringLiteral("Cap"), Mittente_EditCap);
    Mittente_EditTelefono = Campo(mittente, "Mittente_EditTelefono", parametri::DHL_TELEFONO_MITTENTE);
    riga(gMittente, mittente, "Mittente_ButtonTelefono", QStringLiteral("Telefono"), Mittente_EditTelefono);
    Mittente_EditFax = Campo(mittente, "Mittente_EditFax", parametri::DHL_FAX_MITTENTE);
    riga(gMittente, mittente, "Mittente_ButtonFax", QStringLiteral("Fax"), Mittente_EditFax);
    gMittente->setColumnStretch(1, 1);
    lMittente->addLayout(gMittente);
    lMittente->addStretch(1);

    // ---------------------------------------------------------------- "File"
    QWidget *file = pagina("PaginaFile");
    auto *lFile = new QVBoxLayout(file);
    auto *ftp = new QGroupBox(QStringLiteral("FTP"), file);
    ftp->setObjectName(QStringLiteral("GroupFTP"));
    auto *gFtp = new QGridLayout(ftp);
    File_EditFTPServer = Campo(ftp, "File_EditFTPServer", parametri::DHL_FTP_SERVER);
    riga(gFtp, ftp, "File_ButtonFTPServer", QStringLiteral("Server"), File_EditFTPServer);
    File_EditFTPUser = Campo(ftp, "File_EditFTPUser", parametri::DHL_FTP_USER);
    riga(gFtp, ftp, "File_ButtonFTPUser", QStringLiteral("User"), File_EditFTPUser);
    // This field is not loaded or saved as plain text: CaricaParametri and SalvaParametri go
    // through m_passwordFTP, which is created at the end of costruisci.
    File_EditFTPPassword = Campo(ftp, "File_EditFTPPassword", parametri::DHL_FTP_PASSWORD);
    riga(gFtp, ftp, "File_ButtonFTPPassword", QStringLiteral("Password"), File_EditFTPPassword);
    File_EditFTPSubDir = Campo(ftp, "File_EditFTPSubDir", parametri::DHL_FTP_SUBDIR);
    riga(gFtp, ftp, "File_ButtonFTPSubDir", QStringLiteral("Sub-directory (opz.)"), File_EditFTPSubDir);
    File_CheckPassivo = new QCheckBox(QStringLiteral("Connessioni dati passive"), ftp);
    File_CheckPassivo->setObjectName(QStringLiteral("File_CheckPassivo"));
    gFtp->addWidget(File_CheckPassivo, gFtp->rowCount(), 1);
    // The verify button goes in column 2 of the row the passive check box was just put on
    // (rowCount() - 1). It receives the five FTP parameter names, the two TFTPDHL folders and the
    // five matching controls in the same order, plus the session.
    gFtp->addWidget(BottoneVerificaFTP(ftp, "File_ButtonFTPVerifica",
                                       {QStringLiteral("DHL"),
                                        {parametri::DHL_FTP_SERVER, parametri::DHL_FTP_USER, parametri::DHL_FTP_PASSWORD,
                                         parametri::DHL_FTP_SUBDIR, parametri::DHL_FTP_PASSIVO},
                                        {TFTPDHL::CartellaBuild, TFTPDHL::CartellaWork}},
                                       {File_EditFTPServer, File_EditFTPUser, File_EditFTPPassword, File_EditFTPSubDir,
                                        File_CheckPassivo, Sessione()}),
                    gFtp->rowCount() - 1, 2);
    lFile->addWidget(ftp);

    // The storage folder and the switch in a frame of their own, lined up with the FTP group.
    auto *disco = new QGroupBox(file);
    disco->setObjectName(QStringLiteral("GroupDisco"));
    auto *gDisco = new QGridLayout(disco);
    File_EditDirSto = Campo(disco, "File_EditDirSto", parametri::DHL_DIR_STO_FILE);
    // This caption is built without riga because its click opens the folder picker instead of
    // moving the focus. It is still added to didascalie so that it gets the common width.
    QPushButton *buttonDirSto = BottoneDidascalia(disco, "File_ButtonDirSto", QStringLiteral("Percorso sto. su disco"));
    didascalie << buttonDirSto;
    Riga(gDisco, buttonDirSto, File_EditDirSto);
    File_CheckDisabilitaInvioFTP = new QCheckBox(QStringLiteral("Disabilita invio file su FTP"), disco);
    File_CheckDisabilitaInvioFTP->setObjectName(QStringLiteral("File_CheckDisabilitaInvioFTP"));
    gDisco->addWidget(File_CheckDisabilitaInvioFTP, gDisco->rowCount(), 1);
    lFile->addWidget(disco);
    lFile->addStretch(1);
    // The call comes after the last caption is made, so the File page's buttons are included in
    // the common width.
    AllineaDidascalie(didascalie);

    // ---------------------------------------------------------------- bottom bar
    TabSetLinguette = Linguette(this, "TabSetLinguette",
                                {QStringLiteral("Generali"), QStringLiteral("Mittente"), QStringLiteral("File")});
    const TBottoniImpostazioni bottoni = ComponiFinestraImpostazioni(this, Pagine, TabSetLinguette);
    ButtonOk = bottoni.ok;
    ButtonCancel = bottoni.cancel;

    connect(ButtonOk, &QPushButton::clicked, this, &TIniDHLForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TIniDHLForm::ButtonCancelClick);
    connect(buttonDirSto, &QPushButton::clicked, this, &TIniDHLForm::File_ButtonDirStoClick);
    connect(TabSetLinguette, &QTabBar::currentChanged, this, &TIniDHLForm::TabSetLinguetteClick);

    // The wrapper is created once its field exists, and before Inizializzazione calls
    // CaricaParametri, which relies on it.
    m_passwordFTP = std::make_unique<TCampoPassword>(File_EditFTPPassword, parametri::DHL_FTP_PASSWORD);
}

void TIniDHLForm::Inizializzazione()
{
    ImpostaTitolo(QStringLiteral("Inizializzazioni DHL - Utente: "));
    costruisci();
    // The carrier list needs the combo made by costruisci and must exist before CaricaParametri
    // calls Set_Trasportatore.
    m_trasportatore = new TTrasportatoreDHL(this, Generali_ComboTrasportatore, DataModule());
    CaricaParametri();
    TabSetLinguette->setCurrentIndex(0);
    Pagine->setCurrentIndex(0);
    Generali_ComboTrasportatore->setFocus();
    // Sizing comes after the pages are filled, so the largest page's contents are known; 520 x 400
    // is the floor.
    DimensioneIniziale(this, Pagine, QSize(520, 400));
    ScorrimentoLinguette(this, TabSetLinguette);
    AssegnaTastiRapidi(this);
    // The snapshot is taken after loading, so it holds the stored values. Any later edit makes
    // StatoCampi differ, which makes the close box ask and VerificaCartelle check the folder.
    m_statoIniziale = StatoCampi(this);
    RipristinaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniDHL));
}

void TIniDHLForm::CaricaParametri()
{
    TTabXForm &s = *Sessione();
    const auto testo = [&](const char *nome) { return s.ValoreTabX(QLatin1String(nome)); };

    m_trasportatore->Set_Trasportatore(testo(parametri::DHL_TRASPORTATORE));
    Generali_EditDHLAccountNumber->setText(testo(parametri::DHL_ACCOUNT_NUMBER));
    Mittente_EditNome->setText(testo(parametri::DHL_NOME_MITTENTE));
    Mittente_EditContatto->setText(testo(parametri::DHL_CONTATTO_MITTENTE));
    Mittente_EditIndirizzo1->setText(testo(parametri::DHL_INDIRIZZO1_MITTENTE));
    Mittente_EditIndirizzo2->setText(testo(parametri::DHL_INDIRIZZO2_MITTENTE));
    Mittente_EditIndirizzo3->setText(testo(parametri::DHL_INDIRIZZO3_MITTENTE));
    Mittente_EditCitta->setText(testo(parametri::DHL_CITTA_MITTENTE));
    Mittente_EditCap->setText(testo(parametri::DHL_CAP_MITTENTE));
    Mittente_EditTelefono->setText(testo(parametri::DHL_TELEFONO_MITTENTE));
    Mittente_EditFax->setText(testo(parametri::DHL_FAX_MITTENTE));
    File_EditFTPServer->setText(testo(parametri::DHL_FTP_SERVER));
    File_EditFTPUser->setText(testo(parametri::DHL_FTP_USER));
    // A stored password that cannot be opened leaves the field empty; CaricaPassword shows the
    // warning and m_passwordFTP keeps the old value for writing back.
    CaricaPassword(this, s, {m_passwordFTP.get()});
    File_EditFTPSubDir->setText(testo(parametri::DHL_FTP_SUBDIR));
    File_EditDirSto->setText(testo(parametri::DHL_DIR_STO_FILE));
    // Only the exact text "1" checks the box; any other stored value, an empty one included,
    // leaves it unchecked.
    File_CheckDisabilitaInvioFTP->setChecked(testo(parametri::DHL_FTP_DISABILITAINVIO) == QLatin1String("1"));
    File_CheckPassivo->setChecked(testo(parametri::DHL_FTP_PASSIVO) == QLatin1String("1"));
    // This runs after every text is set, so long values show their beginning.
    MostraInizio(this);
}

bool TIniDHLForm::SalvaParametri()
{
    // Each entry is a closure so that Salva can prepare every value before writing any. testo
    // captures a value computed when the list is built (carrier, check boxes), while campo reads
    // the field's text only when Salva calls it.
    const auto testo = [](const char *nome, const QString &valore) {
        return [nome, valore] { return Testo(nome, valore); };
    };
    const auto campo = [](const char *nome, QLineEdit *edit) { return [nome, edit] { return Testo(nome, edit); }; };

    // The list order is the write order. If, say, the password write fails, the thirteen
    // parameters before it stay written and the window stays open.
    return Salva(this, *Sessione(), {
        testo(parametri::DHL_TRASPORTATORE, m_trasportatore->Get_Trasportatore()),
        campo(parametri::DHL_ACCOUNT_NUMBER, Generali_EditDHLAccountNumber),
        campo(parametri::DHL_NOME_MITTENTE, Mittente_EditNome),
        campo(parametri::DHL_CONTATTO_MITTENTE, Mittente_EditContatto),
        campo(parametri::DHL_INDIRIZZO1_MITTENTE, Mittente_EditIndirizzo1),
        campo(parametri::DHL_INDIRIZZO2_MITTENTE, Mittente_EditIndirizzo2),
        campo(parametri::DHL_INDIRIZZO3_MITTENTE, Mittente_EditIndirizzo3),
        campo(parametri::DHL_CITTA_MITTENTE, Mittente_EditCitta),
        campo(parametri::DHL_CAP_MITTENTE, Mittente_EditCap),
        campo(parametri::DHL_TELEFONO_MITTENTE, Mittente_EditTelefono),
        campo(parametri::DHL_FAX_MITTENTE, Mittente_EditFax),
        campo(parametri::DHL_FTP_SERVER, File_EditFTPServer),
        campo(parametri::DHL_FTP_USER, File_EditFTPUser),
        [&] { return m_passwordFTP->DaScrivere(*Sessione()); },
        campo(parametri::DHL_FTP_SUBDIR, File_EditFTPSubDir),
        campo(parametri::DHL_DIR_STO_FILE, File_EditDirSto),
        testo(parametri::DHL_FTP_DISABILITAINVIO,
              File_CheckDisabilitaInvioFTP->isChecked() ? QStringLiteral("1") : QStringLiteral("0")),
        testo(parametri::DHL_FTP_PASSIVO, File_CheckPassivo->isChecked() ? QStringLiteral("1") : QStringLiteral("0")),
    });
}

void TIniDHLForm::ButtonOkClick()
{
    // The folder check runs first. A refusal, or a failed save, returns with m_chiusuraDecisa
    // still false, so the window stays open.
    if (!VerificaCartelle(this, m_statoIniziale, {File_EditDirSto}) || !SalvaParametri())
        return;
    // The flag is set just before close() so that closeEvent skips the change prompt.
    m_chiusuraDecisa = true;
    close();
}

void TIniDHLForm::ButtonCancelClick()
{
    // "Cancel" discards the edits without asking, even after changes.
    m_chiusuraDecisa = true;
    close();
}

void TIniDHLForm::closeEvent(QCloseEvent *event)
{
    // std::exchange reads the flag and resets it, so a later close from the close box asks again.
    // A close that is not flagged goes through ConfermaChiusura, whose "Si" saves with
    // SalvaParametri.
    if (!std::exchange(m_chiusuraDecisa, false)
        && !ConfermaChiusura(this, m_statoIniziale, [this] { return SalvaParametri(); })) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    TFinestraSpediz::closeEvent(event);
}

void TIniDHLForm::File_ButtonDirStoClick()
{
    // The picker opens at the folder the field names.
    if (const auto cartella = InterazioneUtente().SelezionaDirectory(this, QStringLiteral("Selezione percorso"),
                                                                     File_EditDirSto->text().trimmed())) {
        File_EditDirSto->setText(*cartella);
        File_EditDirSto->setFocus();
    }
}

void TIniDHLForm::TabSetLinguetteClick(int indice)
{
    // The tab index equals the page index because the titles are listed in the order the pages
    // were added.
    Pagine->setCurrentIndex(indice);
}

void TIniDHLForm::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape counts; with modifiers the key goes on to TastoInvio and then to the base
    // class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ButtonCancelClick();  // Escape is "Cancel"
        return;
    }
    // TastoInvio takes Return and Enter; any other key reaches the base class.
    if (!TastoInvio(event, focusWidget(), ButtonOk))
        TFinestraSpediz::keyPressEvent(event);
}

void TIniDHLForm::ChiusuraFinestra()
{
    // The position code is the same one Inizializzazione passes to RipristinaPosizione, so the
    // next opening restores this position.
    SalvaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneIniDHL));
}
