/*
 * Builds the DDT import window and connects it to two engines. "Acquisisci" runs TImportazioneDDT
 * over the five file paths, and the engine writes its summary into the memo through two callbacks.
 * TSegnalazioni is created only when the session parameter SPEDIZ_UTILIZZO_FTP reads "1"; it
 * counts the sets waiting on the server and proposes one. Inizializzazione builds the widgets,
 * reads the parameter and tries the detector's connection, showing the "Segnalazioni" group only
 * if that succeeds. The window position is restored at opening and saved on close, both under
 * PosizioneImport.
 */
#include "ui/import/spedizddtimportform.h"
#include "ui/dialogs/finestra.h"

#include "import/importazioneddt.h"
#include "import/segnalazioni.h"
#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"
#include "ui/dialogs/infoelaborazioneform.h"
#include "ui/settings/campiimpostazioni.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSpedizDDTImportForm::TSpedizDDTImportForm(QWidget *owner, TDataModuleSpediz *dataModule)
    : TFinestraSpediz(owner, dataModule)
{
    setObjectName(QStringLiteral("SpedizDDTImportForm"));
    // Unlike the export window, the constructor calls only Inizializzazione, which runs costruisci
    // itself before touching any widget.
    Inizializzazione();
}

// The detector goes first: it closes its FTP connection.
TSpedizDDTImportForm::~TSpedizDDTImportForm()
{
    // Segnalazioni is created with no parent, so no Qt parent deletes it; when FTP is off it is
    // null and the delete does nothing.
    delete Segnalazioni;
}

void TSpedizDDTImportForm::costruisci()
{
    // Set on the window, the font reaches every child; the bold counter font below is a copy of
    // it.
    QFont carattere(QStringLiteral("Tahoma"));
    carattere.setPixelSize(13);
    setFont(carattere);

    auto *principale = new QVBoxLayout(this);
    principale->setContentsMargins(8, 8, 8, 8);

    auto nome = [](QWidget *w, const char *n) { w->setObjectName(QLatin1String(n)); };
    // autoDefault is off for every button, so none becomes the default when focused; Return and
    // Enter then reach keyPressEvent and TastoInvio.
    auto bottone = [&](QWidget *parent, const char *n, const QString &testo) {
        auto *b = new QPushButton(testo, parent);
        nome(b, n);
        b->setAutoDefault(false);
        return b;
    };

    // "Presenti <n> gruppi di files da acquisire", in teal, hidden until the connection works.
    Segnalazioni_Group = new QGroupBox(QStringLiteral("Segnalazioni"), this);
    nome(Segnalazioni_Group, "Segnalazioni_Group");
    QPalette verdeAcqua = Segnalazioni_Group->palette();
    verdeAcqua.setColor(QPalette::WindowText, QColor(0, 128, 128));
    Segnalazioni_Group->setPalette(verdeAcqua);
    auto *gruppo = new QHBoxLayout(Segnalazioni_Group);
    Label2 = new QLabel(QStringLiteral("Presenti"), Segnalazioni_Group);
    nome(Label2, "Label2");
    Segnalazioni_LabelFiles = new QLabel(QStringLiteral("0"), Segnalazioni_Group);
    nome(Segnalazioni_LabelFiles, "Segnalazioni_LabelFiles");
    QFont grassetto = carattere;
    grassetto.setBold(true);
    Segnalazioni_LabelFiles->setFont(grassetto);
    Segnalazioni_LabelFiles->setAlignment(Qt::AlignCenter);
    // A fixed width keeps "gruppi di files da acquisire" in place as the count grows.
    Segnalazioni_LabelFiles->setFixedWidth(50);
    Label4 = new QLabel(QStringLiteral("gruppi di files da acquisire"), Segnalazioni_Group);
    nome(Label4, "Label4");
    Segnalazioni_ButtonCercaFiles = bottone(Segnalazioni_Group, "Segnalazioni_ButtonCercaFiles",
                                            QStringLiteral("Verifica presenza files"));
    Segnalazioni_ButtonProponiAcq = bottone(Segnalazioni_Group, "Segnalazioni_ButtonProponiAcq",
                                            QStringLiteral("Proponi acquisizione"));
    gruppo->addWidget(Label2);
    gruppo->addWidget(Segnalazioni_LabelFiles);
    gruppo->addWidget(Label4);
    gruppo->addStretch(1);
    gruppo->addWidget(Segnalazioni_ButtonCercaFiles);
    gruppo->addWidget(Segnalazioni_ButtonProponiAcq);
    // Inizializzazione shows the group only after the detector connects.
    Segnalazioni_Group->hide();
    principale->addWidget(Segnalazioni_Group);

    // The five files, each a button that opens the file picker beside its edit box; the two
    // buttons of the window at the right.
    auto *blocco = new QHBoxLayout;
    auto *griglia = new QGridLayout;
    // One table drives the five rows: the members to fill, their object names, the caption and the
    // picker title. The tab-order loop below reuses it, so grid order and keyboard order stay the
    // same.
    const struct {
        QPushButton **bottone;
        QLineEdit **edit;
        const char *nomeBottone;
        const char *nomeEdit;
        const char *testo;
        const char *titolo;
    } righe[] = {
        {&ButtonFileTestate, &EditFileTestate, "ButtonFileTestate", "EditFileTestate", "File testate DDT",
         "Selezione file testate DDT"},
        {&ButtonFileRighe, &EditFileRighe, "ButtonFileRighe", "EditFileRighe", "File righe DDT",
         "Selezione file righe DDT"},
        {&ButtonFileDatiSpediz, &EditFileDatiSpediz, "ButtonFileDatiSpediz", "EditFileDatiSpediz",
         "File dati spediz.", "Selezione file dati spediz."},
        {&ButtonFileClienti, &EditFileClienti, "ButtonFileClienti", "EditFileClienti", "File clienti",
         "Selezione file clienti"},
        {&ButtonFileAnaMag, &EditFileAnaMag, "ButtonFileAnaMag", "EditFileAnaMag", "File ana. mag.",
         "Selezione file anagrafica magazzino"},
    };
    int r = 0;
    for (const auto &riga : righe) {
        *riga.bottone = bottone(this, riga.nomeBottone, QString::fromUtf8(riga.testo));
        *riga.edit = new QLineEdit(this);
        nome(*riga.edit, riga.nomeEdit);
        griglia->addWidget(*riga.bottone, r, 0);
        griglia->addWidget(*riga.edit, r, 1);
        // The edit pointer and title are captured by value, so the lambda never reads riga after
        // the loop ends.
        QLineEdit *edit = *riga.edit;
        const QString titolo = QString::fromUtf8(riga.titolo);
        connect(*riga.bottone, &QPushButton::clicked, this, [this, edit, titolo] { scegliFile(edit, titolo); });
        ++r;
    }
    griglia->setColumnStretch(1, 1);
    blocco->addLayout(griglia, 1);
    auto *comandi = new QVBoxLayout;
    ButtonAcquisisci = bottone(this, "ButtonAcquisisci", QStringLiteral("Acquisisci"));
    ButtonChiudi = bottone(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    comandi->addWidget(ButtonAcquisisci);
    comandi->addWidget(ButtonChiudi);
    comandi->addStretch(1);
    blocco->addLayout(comandi);
    principale->addLayout(blocco);

    Label1 = new QLabel(QStringLiteral("Riepilogo:"), this);
    nome(Label1, "Label1");
    principale->addWidget(Label1);
    MemoRiepilogo = new QPlainTextEdit(this);
    nome(MemoRiepilogo, "MemoRiepilogo");
    MemoRiepilogo->setReadOnly(true);
    MemoRiepilogo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    principale->addWidget(MemoRiepilogo, 1);

    // Keyboard order: the group's buttons, the five rows, the two buttons, the memo.
    QList<QWidget *> ordine{Segnalazioni_ButtonCercaFiles, Segnalazioni_ButtonProponiAcq};
    for (const auto &riga : righe)
        ordine << *riga.bottone << *riga.edit;
    ordine << ButtonAcquisisci << ButtonChiudi << MemoRiepilogo;
    // Each widget is linked to the one before it: 2 group buttons, 10 row widgets and 3 others
    // make 15 widgets and 14 calls.
    for (qsizetype i = 1; i < ordine.size(); ++i)
        setTabOrder(ordine[i - 1], ordine[i]);

    connect(ButtonAcquisisci, &QPushButton::clicked, this, &TSpedizDDTImportForm::ButtonAcquisisciClick);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    connect(Segnalazioni_ButtonCercaFiles, &QPushButton::clicked, this,
            &TSpedizDDTImportForm::Segnalazioni_ButtonCercaFilesClick);
    connect(Segnalazioni_ButtonProponiAcq, &QPushButton::clicked, this,
            &TSpedizDDTImportForm::Segnalazioni_ButtonProponiAcqClick);
}

void TSpedizDDTImportForm::Inizializzazione()
{
    costruisci();
    ImpostaTitolo(QStringLiteral("Import DDT Spedizioni - Utente: "));
    resize(800, 600);
    EditFileTestate->setFocus();

    // A missing session counts as FTP off. The parameter is read once, so changing it takes effect
    // only in a window opened later.
    UtilizzoFTP = Sessione() && Sessione()->ValoreTabX(QLatin1String(parametri::SPEDIZ_UTILIZZO_FTP)) == QLatin1String("1");
    if (UtilizzoFTP) {
        // The progress window is passed by reference to the detector. It is kept as a member
        // rather than on the stack as in ButtonAcquisisciClick, so it lasts as long as the window.
        m_info = std::make_unique<TInfoElaborazioneForm>(this);
        Segnalazioni = new TSegnalazioni(nullptr, DataModule(), InterazioneUtente(), *m_info, this);
        // repaint() paints the new count at once instead of waiting for the event loop, so the
        // number changes while the detector is still working.
        Segnalazioni->AggiornaPresenti = [this](int n) {
            Segnalazioni_LabelFiles->setText(QString::number(n));
            Segnalazioni_LabelFiles->repaint();
        };
        // A failed connection leaves the group hidden for the life of the window.
        bool connesso = false;
        // connesso starts false, so unless ConnettiAllApertura returns true the group stays
        // hidden.
        Interrompibile(this, [&] { connesso = Segnalazioni->ConnettiAllApertura(); });
        if (connesso)
            Segnalazioni_Group->show();
    }
    AssegnaTastiRapidi(this);
    // ChiusuraFinestra saves under the same code, so the window reopens where it was closed.
    RipristinaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneImport));
}

QString TSpedizDDTImportForm::CartellaPerScelta(const QLineEdit *edit) const
{
    const QString attuale = edit->text().trimmed();
    // Only the folder of the typed file must exist, not the file itself.
    if (!attuale.isEmpty() && QFileInfo(attuale).absoluteDir().exists())
        return QFileInfo(attuale).absolutePath();
    const QString radice = Sessione() ? Sessione()->ValoreTabX(QLatin1String(parametri::SPEDIZ_DIR_STO_FILE)) : QString();
    // With no storage folder configured, the empty string is returned as the starting folder.
    if (radice.isEmpty())
        return radice;
    // The last of the names made of `cifre` digits in `cartella`, in their order.
    const auto ultima = [](const QDir &cartella, int cifre) {
        // The pattern is anchored, so with cifre 4 it takes "2024" and skips "2024a" or "202".
        // Names are sorted and all have the same width, so the last one is also the highest
        // number: "09" and "11" give "11".
        const QRegularExpression nome(QStringLiteral("^\\d{%1}$").arg(cifre));
        QStringList nomi = cartella.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        nomi.removeIf([&](const QString &n) { return !nome.match(n).hasMatch(); });
        return nomi.isEmpty() ? QString() : nomi.constLast();
    };
    QDir cartella(radice);
    // First the highest four-digit year folder, then the highest two-digit month inside it. A
    // level with no match stops the descent: root/2024 with no month folder gives root/2024, and a
    // root with no year folder gives the root itself.
    for (const int cifre : {4, 2}) {
        const QString sotto = ultima(cartella, cifre);
        if (sotto.isEmpty())
            break;
        cartella.cd(sotto);
    }
    return cartella.path();
}

void TSpedizDDTImportForm::scegliFile(QLineEdit *edit, const QString &titolo)
{
    const auto percorso = InterazioneUtente().ApriFile(this, titolo, CartellaPerScelta(edit), FiltroFileCsv());
    // A cancelled picker leaves the field untouched.
    if (!percorso)
        return;
    edit->setText(*percorso);
    if (edit != EditFileTestate)
        return;
    // The other four files of the same set, when they stand beside it.
    const TSetSpediz set = TSetSpediz::DaFileTestate(*percorso);
    const std::pair<TRuoloFileSet, QLineEdit *> altri[] = {{TRuoloFileSet::Righe, EditFileRighe},
                                                           {TRuoloFileSet::DatiSpediz, EditFileDatiSpediz},
                                                           {TRuoloFileSet::Clienti, EditFileClienti},
                                                           {TRuoloFileSet::AnaMag, EditFileAnaMag}};
    for (const auto &[ruolo, campo] : altri)
        if (!set.File(ruolo).isEmpty() && QFileInfo(set.File(ruolo)).isFile())
            campo->setText(set.File(ruolo));
}

void TSpedizDDTImportForm::ButtonAcquisisciClick()
{
    TSetSpediz set;
    // The paths are passed exactly as typed, without trimming.
    set.FileTestate = EditFileTestate->text();
    set.FileRighe = EditFileRighe->text();
    set.FileDatiSpediz = EditFileDatiSpediz->text();
    set.FileClienti = EditFileClienti->text();
    set.FileAnaMag = EditFileAnaMag->text();

    TInfoElaborazioneForm info(this);
    TImportazioneDDT importazione(this, DataModule(), InterazioneUtente(), info, this);
    // The engine drives the memo only through these callbacks: one clears it at the start, the
    // other appends each summary line.
    importazione.AzzeraRiepilogo = [this] { MemoRiepilogo->clear(); };
    importazione.RigaRiepilogo = [this](const QString &riga) { MemoRiepilogo->appendPlainText(riga); };
    ButtonAcquisisci->setEnabled(false);
    Interrompibile(this, [&] { importazione.Esegui(set); });
    ButtonAcquisisci->setEnabled(true);
}

void TSpedizDDTImportForm::Segnalazioni_ButtonCercaFilesClick()
{
    // The buttons live in a group that stays hidden without FTP, but the null check still guards
    // against a missing detector.
    if (Segnalazioni)
        Interrompibile(this, [this] { Segnalazioni->VerificaPresenza(); });
}

void TSpedizDDTImportForm::Segnalazioni_ButtonProponiAcqClick()
{
    if (!Segnalazioni)
        return;
    // The fields are cleared before asking, so when no set is proposed they stay empty rather than
    // showing an older set.
    for (QLineEdit *e : {EditFileTestate, EditFileRighe, EditFileDatiSpediz, EditFileClienti, EditFileAnaMag})
        e->clear();
    std::optional<TSetSpediz> set;
    Interrompibile(this, [&] { set = Segnalazioni->Proponi(); });
    if (!set)
        return;
    EditFileTestate->setText(set->FileTestate);
    EditFileRighe->setText(set->FileRighe);
    EditFileDatiSpediz->setText(set->FileDatiSpediz);
    EditFileClienti->setText(set->FileClienti);
    EditFileAnaMag->setText(set->FileAnaMag);
}

void TSpedizDDTImportForm::keyPressEvent(QKeyEvent *event)
{
    // TastoInvio returns true for Return and Enter, having clicked the focused button or
    // "Acquisisci"; only other keys reach the base window.
    if (!impostazioni::TastoInvio(event, focusWidget(), ButtonAcquisisci))
        TFinestraSpediz::keyPressEvent(event);
}

void TSpedizDDTImportForm::ChiusuraFinestra()
{
    SalvaPosizione(DataModule()->Codice(TDataModuleSpediz::PosizioneImport));
}
