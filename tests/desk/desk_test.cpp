// The shipping desk: its controls in both modes, the filter, the query into the grid, the send
// to SpeedLogistik, the closing, and the status band. Desks are opened through the exported
// functions on a real installation; messages are answered by a scripted interaction.
#include "db/database.h"
#include "ui/desk/banda.h"
#include "ui/desk/kvtgrid.h"
#include "ui/desk/spedizddtform.h"
#include "ui/dialogs/editdata.h"
#include "ui/dialogs/infoelaborazioneform.h"
#include "ui/settings/inispedizform.h"
#include "session/interazionescriptata.h"
#include "entry/esportazioni.h"
#include "session/componentspediz.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/filtrospedizspeed.h"
#include "support/installazione.h"
#include "support/servers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testsupport::TestInstallation;

namespace {

// The end of a send that went: "Spedizione effettuata: <n> DDT, set <stamp or DHL's file>",
// with `numero` documents when it is given.
bool spedizioneEffettuata(const QString &testo, int numero = -1)
{
    // With no count given, any run of digits matches; otherwise exactly the number given.
    const QString conteggio = numero < 0 ? QStringLiteral("\\d+") : QString::number(numero);
    // Anchored at both ends, and the part after set must be one run of non-blank characters, so
    // any extra text before or after the message fails the match.
    return QRegularExpression(QStringLiteral("^Spedizione effettuata: %1 DDT, set \\S+$").arg(conteggio)).match(testo).hasMatch();
}

// Short form for UTF-8 literals, needed for the accented captions and messages compared below.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Only visible top-level desks are returned, so a desk that is closed but not yet deleted does not
// count as open.
QList<TSpedizDDTForm *> desksAperti()
{
    QList<TSpedizDDTForm *> aperti;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto d = qobject_cast<TSpedizDDTForm *>(w); d && d->isVisible())
            aperti << d;
    return aperti;
}

// Closing posts the deletion; delivering deferred deletes at once makes the desk gone before the
// next step, so a QPointer to it reads null right after.
void chiudi(QWidget *w)
{
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The values of one column of the grid, in the order of its rows.
QStringList colonna(TKVTGrid *griglia, const QString &nome)
{
    QStringList valori;
    TKVTQuery *query = griglia->DataSource();
    // The column is found by name in the query, since some tests move header sections; if a name
    // appeared twice, the last index would win.
    int c = -1;
    for (int i = 0; i < int(query->Colonne().size()); ++i)
        if (query->NomeColonna(i) == nome)
            c = i;
    // An unknown name gives an empty list instead of failing.
    if (c < 0)
        return valori;
    TKVTModello *m = griglia->Modello();
    // The model fetches rows in batches; all of them are fetched first so the list covers the
    // whole result and not only the first batch.
    while (m->canFetchMore({}))
        m->fetchMore({});
    for (int r = 0; r < m->rowCount(); ++r)
        valori << m->data(m->index(r, c), Qt::DisplayRole).toString();
    return valori;
}

QStringList ordinati(QStringList l)
{
    // IDs are compared as numbers, so 10 sorts after 9; the grid's row order need not match the
    // SQL ORDER BY it is compared with. A text that is not a number counts as 0.
    std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    return l;
}

// The scripted interaction, with a look at the windows when a question is asked.
class TInterazioneDesk : public TInterazioneScriptata {
public:
    // Optional hook called before each confirmation is answered, so a test can look at the windows
    // while the question is open.
    std::function<void(const QString &)> allaDomanda;
    bool Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona) override
    {
        if (allaDomanda)
            allaDomanda(testo);
        // The answer still comes from the script in the base class; the hook only observes.
        return TInterazioneScriptata::Conferma(parent, testo, icona);
    }
};

// Each test gets a fresh installation and a scripted interaction that records every message the
// desk shows and answers confirmations from the script.
class DeskTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Desks left open by a test are closed here, before the installation and the interaction,
        // which are members, are destroyed.
        for (TSpedizDDTForm *d : desksAperti())
            chiudi(d);
    }

    // Written through an open desk's session when given: the desk reads its parameters in its
    // own snapshot, which does not see rows committed by others after it opened.
    void parametro(const QString &nome, const QString &valore, TTabXForm *sessione = nullptr)
    {
        // With a session given, the value goes through that open desk's own TABX access, so the
        // desk sees it at once; without one it is inserted through the company database, which a
        // desk that is already open would not see.
        if (sessione) {
            ASSERT_TRUE(sessione->SettaValoreTabX(nome, valore));
            return;
        }
        // Each call inserts a new row with its code taken from the CODICETABXCOUNTER generator, so
        // calling twice for one name adds a second row instead of changing the first. The values
        // are placed between quotes by arg().
        inst.execCompany(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '%1', '%2')")
                             .arg(nome, valore));
    }

    // Parameters of a send without FTP: the carrier of the demo data and a storage folder.
    void parametriInvio()
    {
        // Carrier 1 is the carrier of the demo documents, as the queries below filter on
        // VETTORE=1.
        parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
        parametro(QStringLiteral("SPEDIZ_DIR_STO_FILE"), QDir::toNativeSeparators(storico()));
        parametro(QStringLiteral("SPEDIZ_NOME_DEPOSITANTE"), QStringLiteral("BELLAVISTA"));
        // The storage folder is created so the send has somewhere to write its files.
        QDir().mkpath(storico());
    }

    QString storico() const { return inst.hostDir() + QStringLiteral("/storico"); }

    // Every file under the storage folder, subfolders included, by file name only and sorted, so
    // it can be compared with the server's flat listing.
    QStringList fileEsportati() const
    {
        QStringList files;
        QDirIterator it(storico(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QFileInfo(it.next()).fileName();
        files.sort();
        return files;
    }

    // Opens a desk the way the host does, through the exported Show function of the mode, then
    // finds it as the visible desk that was not there before, so it works with other desks already
    // open.
    TSpedizDDTForm *apri(int modo)
    {
        // Snapshot of the desks open before the call.
        const auto prima = desksAperti();
        (modo == TSpedizDDTForm::ModoSpeed ? ShowSpedizDDTSpeedFormX : ShowSpedizDDTDHLFormX)(TestInstallation::kUtente,
                                                                                               TestInstallation::kFinestra);
        for (TSpedizDDTForm *d : desksAperti())
            if (!prima.contains(d))
                return d;
        // When no desk appears, the messages recorded so far usually tell why, so they go into the
        // failure text.
        ADD_FAILURE() << "no desk opened: " << interazione.Testi().join(u'|').toStdString();
        return nullptr;
    }

    // Sets the filter controls and presses "&Interroga".
    void interroga(TSpedizDDTForm *d, const QString &inizio, const QString &fine, int status, const QString &linea = {})
    {
        // The texts are set directly, without typing; the status radio button is chosen by its id.
        d->Filtro_EditDataInizio->setText(inizio);
        d->Filtro_EditDataFine->setText(fine);
        d->Filtro_RadioStatusScelte->button(status)->setChecked(true);
        // findText returns -1 for an unknown line, and max(0, ...) then falls back to the empty
        // first item, which means no line filter.
        d->Filtro_ComboLinea->setCurrentIndex(std::max(0, d->Filtro_ComboLinea->findText(linea)));
        // click() runs the whole query before returning, so the session rows are in the table when
        // it comes back.
        d->Filtro_ButtonInterroga->click();
    }

    // The desk's session rows read straight from SPEDIZDDT_SESSIONE by the filter's session stamp,
    // sorted and joined with commas; an empty text means the session has no rows.
    QString sessione(TSpedizDDTForm *d, const QString &colonna = QStringLiteral("IDDDT"))
    {
        return inst.queryCompany(QStringLiteral("SELECT LIST(%1, ',') FROM (SELECT %1 FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=%2 ORDER BY %1)")
                                     .arg(colonna, d->Filtro()->TimbroSessione()));
    }

    // Declaration order matters: usa, declared after interazione, is built after it and destroyed
    // before it, so the scripted interaction stops being used before it goes away.
    TestInstallation inst;
    TInterazioneDesk interazione;
    TInterazioneTemporanea usa{interazione};
};

// Names and captions are compared exactly, ampersands included, since the ampersand marks the Alt
// letter of each control.
TEST_F(DeskTest, EveryControlCarriesItsNameAndCaption)
{
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    const struct {
        const char *nome;
        const char *testo;
    } bottoni[] = {
        {"Filtro_ButtonDataInizio", "&Data inizio"},
        {"Filtro_ButtonDataFine", "Data fi&ne"},
        {"Filtro_ButtonLinea", "&Linea"},
        {"Filtro_ButtonInterroga", "&Interroga"},
        {"Filtro_ButtonSpedisci", "&Spedisci"},
        {"Filtro_ButtonChiudi", "&Chiudi"},
        {"CaricaDDT_ButtonAggiornaLista", "&Aggiorna lista"},
        {"CaricaDDT_ButtonCarica", "Carica &merce"},
        {"CaricaDDT_ButtonChiudi", "&Chiudi"},
        {"FTP_ButtonAttivaCollegamento", "Attiva collegamento &FTP"},
        {"FTP_CheckAttivaCollApe", "Attiva sempre collegamento all'apertura"},
    };
    // Each button is looked up by object name; a missing one stops the test with its name.
    for (const auto &b : bottoni) {
        auto *w = d->findChild<QAbstractButton *>(q(b.nome));
        ASSERT_TRUE(w) << b.nome;
        EXPECT_EQ(w->text(), q(b.testo)) << b.nome;
    }
    const struct {
        const char *nome;
        const char *testo;
    } etichette[] = {
        {"LabelAnomaliaModo", "ATTENZIONE ANOMALIA: il modo funzionamento impostato nella form inizializzazioni spediz "
                              "è incompatibile con questa form"},
        {"Label1", "Stato connessione:"},
        {"FTP_LabelStatus", "NON CONNESSO"},
        {"Label2", "DDT in attesa di invio:"},
        {"Label3", "Caricamenti in attesa di ricezioni:"},
        {"Banda_LabelTot2", "0"},
        {"Label4", "Liste nuovi codici in attesa di invio:"},
        {"Banda_LabelTot3", ""},
    };
    for (const auto &e : etichette) {
        auto *w = d->findChild<QLabel *>(q(e.nome));
        ASSERT_TRUE(w) << e.nome;
        EXPECT_EQ(w->text(), q(e.testo)) << e.nome;
    }
    for (const char *nome : {"Filtro_EditDataInizio", "Filtro_EditDataFine"})
        EXPECT_TRUE(d->findChild<TEditData *>(q(nome))) << nome;
    EXPECT_TRUE(d->findChild<TKVTGrid *>(QStringLiteral("GrigliaDDT_Grid")));
    EXPECT_TRUE(d->findChild<TKVTQuery *>(QStringLiteral("GrigliaDDT_Query")));
    EXPECT_TRUE(d->findChild<QListWidget *>(QStringLiteral("CaricoDDT_ListBox")));
    // At opening there is no connection, so the status text is red and bold.
    EXPECT_EQ(d->FTP_LabelStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(d->FTP_LabelStatus->font().bold());

    auto *status = d->findChild<QGroupBox *>(QStringLiteral("Filtro_RadioStatus"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->title(), QStringLiteral("Status"));
    QStringList scelte;
    // Seven choices with ids 0 to 6, in this order; id 0 is the one checked at opening.
    for (int i = 0; i < 7; ++i)
        scelte << d->Filtro_RadioStatusScelte->button(i)->text();
    EXPECT_EQ(scelte, (QStringList{q("Tutto"), q("Solo blank"), q("Blank e respinto"), q("Inviato"), q("Respinto"),
                                   q("Accettato"), q("Etichettato")}));
    EXPECT_EQ(d->Filtro_RadioStatusScelte->checkedId(), 0);

    // The lines: an empty first item, then the DDT lines of LINEE by name.
    QStringList linee;
    for (int i = 0; i < d->Filtro_ComboLinea->count(); ++i)
        linee << d->Filtro_ComboLinea->itemText(i);
    // The empty first item means no line filter, and the list cannot be typed into.
    EXPECT_EQ(linee, (QStringList{QString(), q("DDT"), q("DDTW")}));
    EXPECT_FALSE(d->Filtro_ComboLinea->isEditable());

    auto *tabs = d->findChild<QTabBar *>(QStringLiteral("TabSetClient"));
    ASSERT_TRUE(tabs);
    // (the captions carry an Alt letter)
    EXPECT_EQ(tabs->tabText(0).remove(u'&'), q("Spediz. DDT"));
    EXPECT_EQ(tabs->tabText(1).remove(u'&'), q("Ricezione"));
    EXPECT_EQ(d->PagineClient->currentIndex(), 0);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(d->PagineClient->currentIndex(), 1);
    // An index past the last page leaves the current page as it is.
    d->TabSetClientClick(2);
    EXPECT_EQ(d->PagineClient->currentIndex(), 1);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(d->PagineClient->currentIndex(), 0);

    // The caption buttons only lead to their field.
    d->Filtro_ButtonDataFine->click();
    // Each caption button moves the focus to the field it labels.
    EXPECT_EQ(d->focusWidget(), d->Filtro_EditDataFine);
    d->Filtro_ButtonLinea->click();
    EXPECT_EQ(d->focusWidget(), d->Filtro_ComboLinea);
    d->Filtro_ButtonDataInizio->click();
    EXPECT_EQ(d->focusWidget(), d->Filtro_EditDataInizio);
}

// One row per mode: title prefix, position and grid codes, and whether the band, the receive
// buttons and the send button are there; the ModoDHL row has no band and no receive.
TEST_F(DeskTest, EachModeHasItsTitleCodesFilterAndBand)
{
    const struct {
        int modo;
        const char *titolo;
        int posizione, griglia;
        bool banda, ricezione, spedisci;
    } casi[] = {
        {TSpedizDDTForm::ModoSpeed, "Spedizioni Logistica - Utente: ", 4, 5, true, true, true},
        {TSpedizDDTForm::ModoDHL, "Spedizioni DHL - Utente: ", 2, 3, false, false, true},
    };
    for (const auto &c : casi) {
        TSpedizDDTForm *d = apri(c.modo);
        ASSERT_TRUE(d);
        // The title is the prefix, the user name, " - Ditta: " and the company.
        EXPECT_EQ(d->windowTitle(), q(c.titolo) + inst.nomeUtente() + q(" - Ditta: ") + inst.ditta());
        EXPECT_EQ(d->CodicePosizione(), c.posizione);
        EXPECT_EQ(d->CodiceGriglia(), c.griglia);
        // The grid's Situazione is the desk's grid code, so each mode stores its grid layout under
        // its own code.
        EXPECT_EQ(d->GrigliaDDT_Grid->Situazione, c.griglia);
        EXPECT_EQ(d->GrigliaDDT_Grid->CodiceProgetto, 529);
        EXPECT_EQ(d->GrigliaDDT_Grid->Utente, TestInstallation::kUtente);
        EXPECT_EQ(d->GrigliaDDT_Grid->NomeTabella, q("SPEDIZDDT_SESSIONE"));
        EXPECT_FALSE(d->GrigliaDDT_Grid->TabellaPiccola);
        EXPECT_EQ(d->GrigliaDDT_Grid->Ditta, inst.ditta());
        // Exactly one filter object exists, the one of the mode.
        EXPECT_EQ(d->FiltroSpeed != nullptr, c.modo == TSpedizDDTForm::ModoSpeed);
        EXPECT_EQ(d->FiltroDHL != nullptr, c.modo == TSpedizDDTForm::ModoDHL);
        EXPECT_EQ(d->Banda != nullptr, c.banda);
        EXPECT_EQ(d->PanelBanda->isVisible(), c.banda);
        EXPECT_EQ(d->CaricaDDT_ButtonAggiornaLista->isEnabled(), c.ricezione);
        EXPECT_EQ(d->CaricaDDT_ButtonCarica->isEnabled(), c.ricezione);
        EXPECT_EQ(d->Filtro_ButtonSpedisci->isEnabled(), c.spedisci);
        // The grid shows the empty session, already open.
        EXPECT_TRUE(d->GrigliaDDT_Query->Active());
        EXPECT_EQ(d->GrigliaDDT_Grid->Modello()->rowCount(), 0);
        EXPECT_EQ(d->GrigliaDDT_Query->NomeColonna(0), q("ID"));
        // The grid keeps the query's SQL as its starting SQL.
        EXPECT_EQ(d->GrigliaDDT_Grid->SQLIniziale, d->GrigliaDDT_Query->SQL);
        chiudi(d);
    }
    // Opening and closing either mode must show no message at all.
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
}

// SPEDIZ_MODO_FUNZIONAMENTO is compared exactly, letter case included: a missing or empty value
// shows no anomaly, while the other mode's name, or a spelling in another case, shows the anomaly
// line.
TEST_F(DeskTest, AnomalyLineForEachModeAndParameter)
{
    const struct {
        int modo;
        const char *valore;  // nullptr: no parameter at all
        bool anomalia;
    } casi[] = {
        {TSpedizDDTForm::ModoSpeed, nullptr, false}, {TSpedizDDTForm::ModoSpeed, "", false},
        {TSpedizDDTForm::ModoSpeed, "SPEED", false}, {TSpedizDDTForm::ModoSpeed, "DHL", true},
        {TSpedizDDTForm::ModoSpeed, "speed", true},  {TSpedizDDTForm::ModoDHL, nullptr, false},
        {TSpedizDDTForm::ModoDHL, "DHL", false},     {TSpedizDDTForm::ModoDHL, "SPEED", true},
        {TSpedizDDTForm::ModoDHL, "Dhl", true},
    };
    for (const auto &c : casi) {
        // Removed before each case, because parametro inserts a new row every time.
        inst.execCompany(QStringLiteral("DELETE FROM TABX WHERE NOME='SPEDIZ_MODO_FUNZIONAMENTO'"));
        if (c.valore)
            parametro(QStringLiteral("SPEDIZ_MODO_FUNZIONAMENTO"), q(c.valore));
        TSpedizDDTForm *d = apri(c.modo);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->LabelAnomaliaModo->isVisible(), c.anomalia) << c.modo << " " << (c.valore ? c.valore : "(none)");
        chiudi(d);
    }
}

// LeggiFiltro checks the date fields without running a query: a bad date gives one warning naming
// its field, an end before the start gives Periodo non valido, and an empty field is accepted as
// an open bound.
TEST_F(DeskTest, FilterDatesAreCheckedBeforeTheQuery)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    const struct {
        const char *inizio, *fine;
        const char *avviso;  // nullptr: accepted
    } casi[] = {
        {"", "", nullptr},
        {"01/10/2026", "", nullptr},
        {"", "31/10/2026", nullptr},
        {"15/10/2026", "15/10/2026", nullptr},
        {"32/10/2026", "", "Data inizio non valida"},
        {"abc", "31/10/2026", "Data inizio non valida"},
        {"01/10/2026", "31/02/2026", "Data fine non valida"},
        {"", "10/2026", "Data fine non valida"},
        // dots and dashes are slashes; a two-digit year is no date, never another one
        {"1.10.2026", "31-10-2026", nullptr},
        {"1.10.26", "", "Data inizio non valida"},
        {"", "31-10-26", "Data fine non valida"},
        {"15/10/2026", "14/10/2026", "Periodo non valido"},
    };
    for (const auto &c : casi) {
        // Azzera clears the recorded messages, so each case sees only its own warning.
        interazione.Azzera();
        d->Filtro_EditDataInizio->setText(q(c.inizio));
        d->Filtro_EditDataFine->setText(q(c.fine));
        EXPECT_EQ(d->LeggiFiltro(), c.avviso == nullptr) << c.inizio << " " << c.fine;
        // Only warnings are compared; an empty list means the case raised none.
        EXPECT_EQ(interazione.Testi(TipoInterazione::Avviso), c.avviso ? QStringList{q(c.avviso)} : QStringList{})
            << c.inizio << " " << c.fine;
    }
    // A refused period runs no query: the session stays empty.
    interroga(d, q("15/10/2026"), q("14/10/2026"), 1);
    // A refused filter stops before the query: no document is counted and no session row is
    // written.
    EXPECT_EQ(d->Filtro()->NumeroDDT, 0);
    EXPECT_EQ(sessione(d), QString());

    // What is read goes into the filter; "no choice" keeps the previous status.
    d->Filtro_EditDataInizio->setText(q("01/10/2026"));
    d->Filtro_EditDataFine->setText(q("31/10/2026"));
    d->Filtro_ComboLinea->setCurrentIndex(d->Filtro_ComboLinea->findText(q("DDTW")));
    d->Filtro_RadioStatusScelte->button(4)->setChecked(true);
    ASSERT_TRUE(d->LeggiFiltro());
    EXPECT_EQ(d->Filtro()->DataInizio, QDate(2026, 10, 1));
    EXPECT_EQ(d->Filtro()->DataFine, QDate(2026, 10, 31));
    EXPECT_EQ(d->Filtro()->Linea, q("DDTW"));
    EXPECT_EQ(d->FiltroStatus(), 4);
    // The only checked radio cannot be unchecked in an exclusive group, so exclusivity is turned
    // off first; with no choice checked, FiltroStatus keeps the previous value 4.
    d->Filtro_RadioStatusScelte->setExclusive(false);
    d->Filtro_RadioStatusScelte->button(4)->setChecked(false);
    d->Filtro_EditDataInizio->clear();
    d->Filtro_ComboLinea->setCurrentIndex(0);
    ASSERT_TRUE(d->LeggiFiltro());
    // A cleared field becomes an invalid QDate, meaning no lower bound.
    EXPECT_FALSE(d->Filtro()->DataInizio.isValid());
    EXPECT_EQ(d->Filtro()->Linea, QString());
    EXPECT_EQ(d->FiltroStatus(), 4);
}

TEST_F(DeskTest, DatesTypedKeyByKeyWithDotsDashesOrOverASelectionAreTheDatesMeant)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    TEditData *inizio = d->Filtro_EditDataInizio;
    TEditData *fine = d->Filtro_EditDataFine;
    const struct {
        const char *inizio, *fine, *dal, *al;
    } casi[] = {
        {"1.12.2026", "31.12.2026", "2026-12-01", "2026-12-31"},
        {"1-12-26", "10-12-26", "2026-12-01", "2026-12-10"},
        {"5/12/26", "10.12.2026", "2026-12-05", "2026-12-10"},
    };
    for (const auto &c : casi) {
        // The fields hold the previous case's dates: each is retyped as a user does, Tab into
        // the first (which selects it) and Ctrl+A in the second, then the digits over them.
        // (the key goes down in one field and comes up in the next). The query's progress
        // window took the activation: the user is back on the desk first.
        d->activateWindow();
        // Keys go to the focus widget of the active window, so the desk must be active again
        // before typing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        fine->setFocus();
        // Backtab pressed in the end field moves focus to the start field; its release then
        // arrives in the start field and must not undo the selection made on entering it.
        QTest::keyPress(fine, Qt::Key_Backtab);
        ASSERT_EQ(d->focusWidget(), inizio);
        QTest::keyRelease(inizio, Qt::Key_Backtab);
        QTest::keyClicks(inizio, q(c.inizio));
        fine->setFocus();
        // Ctrl+A selects the whole text, so the typed characters replace it.
        QTest::keyClick(fine, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(fine, q(c.fine));
        // The fields rewrite what was typed: dots and dashes become slashes, one-digit parts are
        // padded, and a two-digit year typed key by key ends up as the full year, unlike a text
        // set all at once, which the previous test refuses.
        EXPECT_EQ(inizio->text(), QDate::fromString(q(c.dal), Qt::ISODate).toString(q("dd/MM/yyyy"))) << c.inizio;
        EXPECT_EQ(fine->text(), QDate::fromString(q(c.al), Qt::ISODate).toString(q("dd/MM/yyyy"))) << c.fine;
        d->Filtro_RadioStatusScelte->button(0)->setChecked(true);
        d->Filtro_ButtonInterroga->setFocus();
        // Space on the focused button presses it, as a user does.
        QTest::keyClick(d->Filtro_ButtonInterroga, Qt::Key_Space);
        // The expected IDs come from DDT with the same carrier and period, dates in ISO form.
        const QString attesi = inst.queryCompany(
            QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM DDT WHERE VETTORE=1 AND DATADOCUMENTO BETWEEN '%1' AND '%2' ORDER BY ID)")
                .arg(q(c.dal), q(c.al)));
        // An empty expectation would match an empty session too, so the demo data must hold
        // documents in each period.
        ASSERT_FALSE(attesi.isEmpty()) << c.inizio;
        EXPECT_EQ(sessione(d), attesi) << c.inizio;
    }
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
}

TEST_F(DeskTest, QueryFillsTheGridWithExactlyTheSessionsDocuments)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    TSpedizDDTForm *altro = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d && altro);
    // Another desk fills its own session first, so the table holds rows of a second session that
    // must not show in this desk's grid.
    interroga(altro, {}, {}, 0);  // another desk's session in the same table

    // Each filter setting is paired with the SQL condition on DDT it must match: status 1 is an
    // empty or NULL STATUS_SPEDIZ, status 2 adds RESPINTO, status 3 is INVIATO; a lone end date is
    // an upper bound, and equal start and end dates select one day.
    const struct {
        const char *inizio, *fine;
        int status;
        const char *linea;
        const char *condizione;
    } casi[] = {
        {"", "", 0, "", "1=1"},
        {"", "", 1, "", "COALESCE(STATUS_SPEDIZ,'')=''"},
        {"01/10/2026", "31/10/2026", 2, "",
         "DATADOCUMENTO BETWEEN '2026-10-01' AND '2026-10-31' AND (COALESCE(STATUS_SPEDIZ,'')='' OR STATUS_SPEDIZ='RESPINTO')"},
        {"", "", 1, "DDTW", "COALESCE(STATUS_SPEDIZ,'')='' AND LINEA='DDTW'"},
        {"", "10/12/2026", 3, "", "STATUS_SPEDIZ='INVIATO' AND DATADOCUMENTO<='2026-12-10'"},
        {"10/12/2026", "10/12/2026", 1, "", "COALESCE(STATUS_SPEDIZ,'')='' AND DATADOCUMENTO='2026-12-10'"},
    };
    for (const auto &c : casi) {
        interroga(d, q(c.inizio), q(c.fine), c.status, q(c.linea));
        const QString attesi = inst.queryCompany(
            QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM DDT WHERE VETTORE=1 AND %1 ORDER BY ID)").arg(q(c.condizione)));
        ASSERT_FALSE(attesi.isEmpty()) << c.condizione;
        // The grid's row order is not the SQL order, so the grid IDs are sorted as numbers before
        // the comparison.
        EXPECT_EQ(ordinati(colonna(d->GrigliaDDT_Grid, q("ID"))).join(u','), attesi) << c.condizione;
        EXPECT_EQ(sessione(d), attesi) << c.condizione;
        // NumeroDDT must equal the number of IDs in the expected list.
        EXPECT_EQ(d->Filtro()->NumeroDDT, attesi.split(u',').size()) << c.condizione;
    }
    // The other desk still shows its own session.
    EXPECT_EQ(colonna(altro->GrigliaDDT_Grid, q("ID")).size(), altro->Filtro()->NumeroDDT);
    // Changing the filter and querying many times must never produce a message.
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();

    // Dates are shown as the module writes them.
    interroga(d, q("10/12/2026"), q("10/12/2026"), 0);
    // The first row shows its date as the module writes dates.
    const QStringList date = colonna(d->GrigliaDDT_Grid, q("DATADOCUMENTO"));
    ASSERT_FALSE(date.isEmpty());
    EXPECT_EQ(date.first(), q("10/12/2026"));
}

TEST_F(DeskTest, DhlDeskQueriesItsCarrierWithTheDhlStatusTexts)
{
    parametro(QStringLiteral("DHL_TRASPORTATORE"), QStringLiteral("2"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoDHL);
    ASSERT_TRUE(d);
    // The ModoDHL desk reads its carrier from DHL_TRASPORTATORE and uses its own status texts:
    // RESPINTO_DA_DHL joins the blank status for status 2, INVIATO_A_DHL is status 3.
    for (const auto &[status, condizione] : {std::pair{2, "COALESCE(STATUS_SPEDIZ,'')='' OR STATUS_SPEDIZ='RESPINTO_DA_DHL'"},
                                             std::pair{3, "STATUS_SPEDIZ='INVIATO_A_DHL'"}}) {
        interroga(d, {}, {}, status);
        const QString attesi = inst.queryCompany(
            QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM DDT WHERE VETTORE=2 AND (%1) ORDER BY ID)").arg(q(condizione)));
        ASSERT_FALSE(attesi.isEmpty()) << condizione;
        EXPECT_EQ(ordinati(colonna(d->GrigliaDDT_Grid, q("ID"))).join(u','), attesi) << condizione;
    }
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
}

// "&Spedisci" on the DHL desk runs the DHL send and queries again; without the upload no server
// is needed.
TEST_F(DeskTest, DhlSendVerifiesMarksAndRequeries)
{
    parametro(QStringLiteral("DHL_TRASPORTATORE"), QStringLiteral("2"));
    const QString cartella = inst.hostDir() + q("/dhl");
    QDir().mkpath(cartella);
    // The folder, account and sender parameters the ModoDHL send needs; DHL_FTP_DISABILITAINVIO at
    // 1 keeps the files local.
    for (const auto &[nome, valore] : {std::pair{"DHL_DIR_STO_FILE", cartella}, std::pair{"DHL_ACCOUNT_NUMBER", q("960123456")},
                                       std::pair{"DHL_NOME_MITTENTE", q("Bellavista")},
                                       std::pair{"DHL_INDIRIZZO1_MITTENTE", q("Via Emilia 1")},
                                       std::pair{"DHL_CITTA_MITTENTE", q("Carpi")}, std::pair{"DHL_CAP_MITTENTE", q("41012")},
                                       std::pair{"DHL_FTP_DISABILITAINVIO", q("1")}})
        parametro(QLatin1String(nome), valore);
    // One document on carrier 2, with a DATI_SPEDIZ row and a parcel row, so exactly one document
    // matches and its verification finds nothing to report.
    inst.execCompany(q("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, VETTORE, RAGSOCDEST, INDIRIZZODEST, "
                       "CITTADEST, CAPDEST, NAZIONEDEST) VALUES (950, 'DDT', '2027-01-10', '950', 2, 'Rossi Moda', "
                       "'Via Roma 12', 'Torino', '10100', 'IT')"));
    inst.execCompany(q("INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, CODICEPRODOTTODHL, DESCRIZIONE) "
                       "VALUES (950, 'DDT', 950, 'ECX', 'Abiti')"));
    inst.execCompany(q("INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) VALUES (950, 'P950', 'S40', 'DDT', 950)"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoDHL);
    ASSERT_TRUE(d);
    // Blank status only, on the document's own day, gives just the inserted document.
    interroga(d, q("10/01/2027"), q("10/01/2027"), 1);
    ASSERT_EQ(d->GrigliaDDT_Grid->Modello()->rowCount(), 1);
    EXPECT_TRUE(d->Filtro_ButtonSpedisci->isEnabled());
    // Two answers are scripted: yes to starting the verification, then yes to confirming the send
    // after it.
    interazione.RispondiConferma(true);
    interazione.RispondiConferma(true);
    d->Filtro_ButtonSpedisci->click();

    // The end names the documents sent and DHL's file.
    EXPECT_EQ(interazione.Testi().mid(0, 2), (QStringList{q("Avviare la verifica di 1 DDT per la spedizione?"),
                                                          q("Verifica completata senza anomalie o segnalazioni\nConfermare la spedizione?")}));
    // The third message is the end of the send for one document, and there are exactly three
    // messages.
    EXPECT_TRUE(spedizioneEffettuata(interazione.Testi().value(2), 1)) << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(interazione.Testi().size(), 3);
    EXPECT_EQ(inst.queryCompany(q("SELECT STATUS_SPEDIZ FROM DDT WHERE ID=950")), q("INVIATO_A_DHL"));
    // Named after the clock, to the millisecond, reserved for this file alone.
    const QStringList scritti = QDir(cartella + q("/Spedizioni/Esportazione")).entryList(QDir::Files);
    ASSERT_EQ(scritti.size(), 1);
    // Seventeen digits, the length of a stamp to the millisecond, then .csv; that stamp without
    // the extension must be recorded once in SPEDIZ_INVII_TIMBRI for this carrier.
    EXPECT_TRUE(QRegularExpression(q("^\\d{17}\\.csv$")).match(scritti[0]).hasMatch()) << scritti[0].toStdString();
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM SPEDIZ_INVII_TIMBRI WHERE VETTORE='DHL' AND TIMBRO='%1'")
                                    .arg(scritti[0].chopped(4))),
              q("1"));
    // The requery uses the same filter, blank status only, and the sent document is no longer
    // blank, so the grid is empty.
    EXPECT_EQ(d->GrigliaDDT_Grid->Modello()->rowCount(), 0);  // queried again
    EXPECT_TRUE(d->Filtro_ButtonSpedisci->isEnabled());
}

// The send takes the last query's session: the grid shows all of it while the send asks, and
// filter controls changed since that query are not taken for it.
TEST_F(DeskTest, TheSendAsksAboutTheWholeSessionTheLastQueryShows)
{
    parametriInvio();
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    interroga(d, q("01/12/2026"), q("31/12/2026"), 1);
    // More than one document is needed so the grid search can narrow the view below the session
    // size.
    const int numero = d->Filtro()->NumeroDDT;
    ASSERT_GT(numero, 1);
    TKVTGrid *griglia = d->GrigliaDDT_Grid;
    // The grid allows no multiple selection, so no selection can stand for a part of the session.
    EXPECT_NE(griglia->Vista()->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_NE(griglia->Vista()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // The grid's own search narrows it to one document, typed as the user does.
    const QString numeroDocumento = colonna(griglia, q("NDOCUMENTO")).value(0);
    auto *colonnaRicerca = griglia->findChild<QComboBox *>(q("KVTGrid_ColonnaRicerca"));
    auto *testoRicerca = griglia->findChild<QLineEdit *>(q("KVTGrid_TestoRicerca"));
    ASSERT_TRUE(colonnaRicerca && testoRicerca);
    EXPECT_EQ(colonnaRicerca->currentData().toString(), q("NDOCUMENTO"));  // where the search starts
    testoRicerca->setFocus();
    QTest::keyClicks(testoRicerca, numeroDocumento);
    QTest::keyClick(testoRicerca, Qt::Key_Return);
    // After Return the search is applied and the grid shows fewer rows than the session holds.
    ASSERT_TRUE(griglia->RicercaApplicata());
    const int trovati = griglia->Modello()->rowCount();
    ASSERT_LT(trovati, numero);

    // Stays -1 if no question is asked, which the comparison below would catch.
    int righeAllaDomanda = -1;
    QString ricercaAllaDomanda;
    // Runs while the confirmation is open and records what the grid shows and the search text at
    // that moment.
    interazione.allaDomanda = [&](const QString &) {
        righeAllaDomanda = colonna(griglia, q("ID")).size();
        ricercaAllaDomanda = testoRicerca->text();
    };
    // Answered no: nothing is sent, and only the question is recorded.
    interazione.RispondiConferma(false);
    d->Filtro_ButtonSpedisci->setFocus();
    QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
    EXPECT_EQ(interazione.Testi(), QStringList{q("Avviare l'export di %1 DDT?").arg(numero)});
    // While it asks, the search is cleared and the grid shows the whole session, so the user sees
    // every document the send would take.
    EXPECT_EQ(righeAllaDomanda, numero);
    EXPECT_EQ(ricercaAllaDomanda, QString());
    EXPECT_FALSE(griglia->RicercaApplicata());

    // A control changed after the query: the send asks for a query first and asks nothing else.
    const auto scegli = [&](int status) {
        QAbstractButton *scelta = d->Filtro_RadioStatusScelte->button(status);
        scelta->setFocus();
        // Space on the focused radio button checks it, as a user does.
        QTest::keyClick(scelta, Qt::Key_Space);
        ASSERT_TRUE(scelta->isChecked());
    };
    const QString avviso = q("I filtri sono stati cambiati dopo l'ultima interrogazione: premere \"Interroga\" per "
                             "vedere i DDT che si stanno per spedire, poi \"Spedisci\"");
    // Each change has a way back to the queried state; the start date is restored with another
    // spelling of the same day, so the check is on the date read, not on the text.
    const struct {
        const char *come;
        std::function<void()> cambia, ripristina;
    } cambi[] = {
        {"status", [&] { scegli(0); }, [&] { scegli(1); }},
        {"data inizio",
         [&] {
             d->Filtro_EditDataInizio->setFocus();
             QTest::keyClick(d->Filtro_EditDataInizio, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(d->Filtro_EditDataInizio, q("02122026"));
         },
         [&] {
             // the same date, written otherwise
             d->Filtro_EditDataInizio->setText(q("1.12.2026"));
         }},
        {"data fine",
         [&] {
             d->Filtro_EditDataFine->setFocus();
             QTest::keyClick(d->Filtro_EditDataFine, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(d->Filtro_EditDataFine, Qt::Key_Delete);
         },
         [&] { d->Filtro_EditDataFine->setText(q("31/12/2026")); }},
        {"linea", [&] { d->Filtro_ComboLinea->setCurrentIndex(d->Filtro_ComboLinea->findText(q("DDTW"))); },
         [&] { d->Filtro_ComboLinea->setCurrentIndex(0); }},
    };
    // For each change the send refuses with that one warning; once the change is undone, the send
    // asks its usual question again and is answered no.
    for (const auto &c : cambi) {
        interazione.Azzera();
        c.cambia();
        QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
        EXPECT_EQ(interazione.Testi(), QStringList{avviso}) << c.come;
        c.ripristina();
        interazione.Azzera();
        interazione.RispondiConferma(false);
        QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
        EXPECT_EQ(interazione.Testi(), QStringList{q("Avviare l'export di %1 DDT?").arg(numero)}) << c.come;
    }
    // Queried again with the new choice, the send takes it.
    scegli(0);
    // A new status with no query after it is refused like the other changes.
    interazione.Azzera();
    QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
    EXPECT_EQ(interazione.Testi(), QStringList{avviso});
    // (Return in a date field runs the query)
    d->Filtro_EditDataFine->setFocus();
    // Return in the end field runs the query with status 0; the send then refuses because of that
    // status, with a message naming the status filter.
    QTest::keyClick(d->Filtro_EditDataFine, Qt::Key_Return);
    interazione.Azzera();
    QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
    ASSERT_EQ(interazione.Testi().size(), 1);
    EXPECT_TRUE(interazione.Testi()[0].startsWith(q("Spedizione non consentita con il filtro Status:")))
        << interazione.Testi()[0].toStdString();
}

// The pages from the keyboard; a refused date keeps the focus on its field.
TEST_F(DeskTest, PagesAndWrongDatesFromTheKeyboard)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    d->Filtro_EditDataInizio->setFocus();
    // Ctrl+Tab and Ctrl+PageDown go to the next page, Ctrl+PageUp to the previous one; from the
    // last page Ctrl+Tab wraps to the first, as the last step shows.
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(d->PagineClient->currentIndex(), 1);
    QTest::keyClick(d->focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(d->PagineClient->currentIndex(), 0);
    QTest::keyClick(d->focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(d->PagineClient->currentIndex(), 1);
    const QString spedizione = d->TabSetClient->tabText(0);
    ASSERT_TRUE(spedizione.contains(u'&'));
    // Alt with the letter that follows the ampersand in a tab caption selects that page; the
    // letter is read from the caption instead of being fixed here.
    QTest::keyClick(d->focusWidget(), spedizione[spedizione.indexOf(u'&') + 1].toLatin1(), Qt::AltModifier);
    EXPECT_EQ(d->PagineClient->currentIndex(), 0);
    const QString ricezione = d->TabSetClient->tabText(1);
    ASSERT_TRUE(ricezione.contains(u'&'));
    QTest::keyClick(d->focusWidget(), ricezione[ricezione.indexOf(u'&') + 1].toLatin1(), Qt::AltModifier);
    EXPECT_EQ(d->PagineClient->currentIndex(), 1);
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(d->PagineClient->currentIndex(), 0);

    const struct {
        const char *inizio, *fine, *avviso;
        // A pointer to member, so each case names the field that must keep the focus.
        TEditData *TSpedizDDTForm::*campo;
    } casi[] = {
        {"32/10/2026", "31/10/2026", "Data inizio non valida", &TSpedizDDTForm::Filtro_EditDataInizio},
        {"01/10/2026", "31/02/2026", "Data fine non valida", &TSpedizDDTForm::Filtro_EditDataFine},
        {"15/10/2026", "14/10/2026", "Periodo non valido", &TSpedizDDTForm::Filtro_EditDataFine},
    };
    for (const auto &c : casi) {
        interazione.Azzera();
        d->Filtro_EditDataInizio->setText(q(c.inizio));
        d->Filtro_EditDataFine->setText(q(c.fine));
        d->Filtro_ButtonInterroga->setFocus();
        QTest::keyClick(d->Filtro_ButtonInterroga, Qt::Key_Space);
        EXPECT_EQ(interazione.Testi(), QStringList{q(c.avviso)});
        // A refused date leaves the focus on the field at fault with all its text selected; for a
        // reversed period that field is the end date.
        EXPECT_EQ(QApplication::focusWidget(), d->*c.campo) << c.avviso;
        EXPECT_EQ((d->*c.campo)->selectedText(), (d->*c.campo)->text()) << c.avviso;
    }
}

// The DHL desk has no receive functions: its page says so in one line.
TEST_F(DeskTest, TheDhlReceivePageSaysReceiptsBelongToTheLogisticsDesk)
{
    TSpedizDDTForm *dhl = apri(TSpedizDDTForm::ModoDHL);
    TSpedizDDTForm *speed = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(dhl && speed);
    for (TSpedizDDTForm *d : {dhl, speed}) {
        // Page 1 is made current so that isVisible reflects the controls themselves and not a
        // hidden page.
        d->TabSetClient->setCurrentIndex(1);
        const bool isDhl = d == dhl;
        EXPECT_EQ(d->LabelRicezioneNonDisponibile->isVisible(), isDhl);
        for (QWidget *w : std::initializer_list<QWidget *>{d->CaricoDDT_ListBox, d->CaricaDDT_ButtonAggiornaLista, d->CaricaDDT_ButtonCarica})
            EXPECT_EQ(w->isVisible(), !isDhl) << w->objectName().toStdString();
        EXPECT_TRUE(d->CaricaDDT_ButtonChiudi->isVisible());
    }
    // The ModoDHL receive page shows this one label in place of the list and its two buttons; the
    // close button stays in both modes.
    EXPECT_EQ(dhl->LabelRicezioneNonDisponibile->text(),
              q("La ricezione dei carichi merce è una funzione delle spedizioni SpeedLogistik: con DHL non è disponibile."));
}

// The grid in Italian: captions, amounts with two decimals, sorting by a click on a caption, the
// whole text of a cut cell as a tooltip, and a search that says when it found nothing.
TEST_F(DeskTest, TheGridSpeaksItalianSortsAndSaysWhatItFound)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    // The lowest ID of carrier 1 gets a known amount and a long recipient name, for the amount
    // format and the tooltip checks.
    const QString primo = inst.queryCompany(q("SELECT MIN(ID) FROM DDT WHERE VETTORE=1"));
    inst.execCompany(q("UPDATE DDT SET TOTALEDOCUMENTO=1234.5, RAGSOCDEST='Confezioni Bellavista di Rossi Mario e figli' "
                       "WHERE ID=%1").arg(primo));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    interroga(d, {}, {}, 0);
    TKVTGrid *griglia = d->GrigliaDDT_Grid;
    TKVTModello *m = griglia->Modello();
    ASSERT_GT(m->rowCount(), 2);
    // Index of a query column by name, -1 if absent.
    const auto indice = [&](const char *nome) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (griglia->DataSource()->NomeColonna(c) == q(nome))
                return c;
        return -1;
    };
    const struct {
        const char *colonna, *didascalia;
    } didascalie[] = {{"NDOCUMENTO", "N. documento"}, {"DATADOCUMENTO", "Data documento"},
                      {"RAGSOCDEST", "Destinatario"}, {"TOTALEDOCUMENTO", "Totale documento"}};
    for (const auto &c : didascalie)
        EXPECT_EQ(m->headerData(indice(c.colonna), Qt::Horizontal, Qt::DisplayRole).toString(), q(c.didascalia));
    // The document's row is found by its ID, since the grid order is not fixed.
    const int riga = int(colonna(griglia, q("ID")).indexOf(primo));
    ASSERT_GE(riga, 0);
    // 1234.5 is shown with a point between thousands and two decimals after a comma.
    EXPECT_EQ(m->data(m->index(riga, indice("TOTALEDOCUMENTO")), Qt::DisplayRole).toString(), q("1.234,50"));

    // A click on a caption sorts by its column, a second click the other way.
    QHeaderView *intestazione = griglia->Vista()->horizontalHeader();
    // Clicks the middle of the column's header section, in the header viewport's coordinates,
    // which follow scrolling and moved sections.
    const auto clicca = [&](const char *nome) {
        const int c = indice(nome);
        QTest::mouseClick(intestazione->viewport(), Qt::LeftButton, {},
                          QPoint(intestazione->sectionViewportPosition(c) + intestazione->sectionSize(c) / 2,
                                 intestazione->height() / 2));
    };
    // The expected order comes from the dates as parsed, because day-first text does not sort by
    // date.
    const QStringList date = colonna(griglia, q("DATADOCUMENTO"));
    QList<QDate> attese;
    for (const QString &t : date)
        attese << QDate::fromString(t, q("dd/MM/yyyy"));
    std::sort(attese.begin(), attese.end());
    const auto dateMostrate = [&] {
        QList<QDate> mostrate;
        for (const QString &t : colonna(griglia, q("DATADOCUMENTO")))
            mostrate << QDate::fromString(t, q("dd/MM/yyyy"));
        return mostrate;
    };
    clicca("DATADOCUMENTO");
    EXPECT_EQ(dateMostrate(), attese);
    clicca("DATADOCUMENTO");
    std::reverse(attese.begin(), attese.end());
    EXPECT_EQ(dateMostrate(), attese);
    // After a click on ID the IDs must be in numeric order.
    clicca("ID");
    QStringList id = colonna(griglia, q("ID"));
    EXPECT_EQ(id, ordinati(id));

    // The whole text of a cut cell as a tooltip; none for a cell shown whole.
    const int destinatario = indice("RAGSOCDEST");
    // The document's row is looked up again, since sorting moved it.
    const int rigaOra = int(colonna(griglia, q("ID")).indexOf(primo));
    // Sets the column width, scrolls the cell into view and sends a tooltip event at its centre; a
    // tooltip still showing from before is hidden first, so it cannot be taken for the answer.
    const auto suggerimento = [&](int larghezza) {
        intestazione->resizeSection(destinatario, larghezza);
        griglia->Vista()->scrollTo(m->index(rigaOra, destinatario));
        const QRect cella = griglia->Vista()->visualRect(m->index(rigaOra, destinatario));
        QHelpEvent evento(QEvent::ToolTip, cella.center(), griglia->Vista()->viewport()->mapToGlobal(cella.center()));
        QToolTip::hideText();
        QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        QApplication::sendEvent(griglia->Vista()->viewport(), &evento);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // At 40 pixels the name is cut, so the tooltip carries it whole; at 600 it is shown whole and
    // no tooltip appears.
    EXPECT_EQ(suggerimento(40), q("Confezioni Bellavista di Rossi Mario e figli"));
    EXPECT_EQ(suggerimento(600), QString());

    // The search starts on the document number and says when nothing matches.
    auto *colonnaRicerca = griglia->findChild<QComboBox *>(q("KVTGrid_ColonnaRicerca"));
    // Both search controls are children of the grid and are found by object name.
    auto *testoRicerca = griglia->findChild<QLineEdit *>(q("KVTGrid_TestoRicerca"));
    ASSERT_TRUE(colonnaRicerca && testoRicerca);
    // The search starts on NDOCUMENTO, shown by its Italian caption.
    EXPECT_EQ(colonnaRicerca->currentData().toString(), q("NDOCUMENTO"));
    EXPECT_EQ(colonnaRicerca->currentText(), q("N. documento"));
    testoRicerca->setFocus();
    QTest::keyClicks(testoRicerca, q("nessuno"));
    QTest::keyClick(testoRicerca, Qt::Key_Return);
    // A search with no match empties the view and says so in EsitoRicerca.
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(griglia->EsitoRicerca(), q("Nessun DDT trovato"));
    QTest::keyClick(testoRicerca, Qt::Key_A, Qt::ControlModifier);
    // The grid is empty after the failed search, so this types the fallback x; whatever stands in
    // the box, a new query must clear the search outcome.
    QTest::keyClicks(testoRicerca, colonna(griglia, q("NDOCUMENTO")).value(0, q("x")));
    interroga(d, {}, {}, 0);
    EXPECT_EQ(griglia->EsitoRicerca(), QString());
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
}

TEST_F(DeskTest, QueryWithoutCarrierShowsTheFiltersErrorAndKeepsTheGrid)
{
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    interroga(d, {}, {}, 0);
    EXPECT_EQ(interazione.Testi(TipoInterazione::Errore), QStringList{q("Manca l'impostazione del trasportatore")});
    EXPECT_TRUE(d->GrigliaDDT_Query->Active());
    EXPECT_TRUE(d->Filtro_ButtonInterroga->isEnabled());

    // After a query that found documents, a failing one leaves them in the grid.
    d->Filtro()->Trasportatore = QStringLiteral("1");
    // The carrier is set on the filter object directly, without a TABX row, and cleared again
    // below.
    interroga(d, {}, {}, 0);
    const QStringList mostrati = colonna(d->GrigliaDDT_Grid, q("ID"));
    ASSERT_FALSE(mostrati.isEmpty());
    d->Filtro()->Trasportatore.clear();
    interazione.Azzera();
    // A failing query leaves the grid as the last successful query filled it.
    interroga(d, {}, {}, 1);
    EXPECT_EQ(interazione.Testi(TipoInterazione::Errore), QStringList{q("Manca l'impostazione del trasportatore")});
    EXPECT_EQ(colonna(d->GrigliaDDT_Grid, q("ID")), mostrati);
}

TEST_F(DeskTest, ClosingTheDeskEmptiesItsSessionAndKeepsPlacementAndLayout)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    interroga(d, {}, {}, 0);
    // Kept before closing, since the desk and its filter are deleted on close.
    const QString timbro = d->Filtro()->TimbroSessione();
    ASSERT_NE(sessione(d), QString());
    QHeaderView *intestazione = d->GrigliaDDT_Grid->Vista()->horizontalHeader();
    // visualIndex(3) is where logical column 3, NDOCUMENTO, stands; moving it to 0 puts it first.
    intestazione->moveSection(intestazione->visualIndex(3), 0);  // NDOCUMENTO first
    intestazione->resizeSection(3, 177);
    d->resize(900, 610);
    // A QPointer turns null when the desk is deleted, which chiudi makes happen at once.
    QPointer<TSpedizDDTForm> chiuso = d;
    chiudi(d);
    EXPECT_TRUE(chiuso.isNull());
    // Closing deletes the session rows of that stamp.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM SPEDIZDDT_SESSIONE WHERE SESSIONE=%1").arg(timbro)), q("0"));
    // The size is stored in STOPOS1 under position code 4, the ModoSpeed desk's code.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT DIMX || 'x' || DIMY FROM STOPOS1 WHERE CODICESITUAZIONE=4")), q("900x610"));

    d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    // A reopened desk takes back its size, its column order and the column width.
    EXPECT_EQ(d->size(), QSize(900, 610));
    intestazione = d->GrigliaDDT_Grid->Vista()->horizontalHeader();
    EXPECT_EQ(intestazione->logicalIndex(0), 3);
    EXPECT_EQ(intestazione->sectionSize(3), 177);
    // The DHL desk keeps its own layout under its own grid code.
    TSpedizDDTForm *dhl = apri(TSpedizDDTForm::ModoDHL);
    ASSERT_TRUE(dhl);
    // The ModoDHL desk still has the default order, since its layout is stored under its own grid
    // code.
    EXPECT_EQ(dhl->GrigliaDDT_Grid->Vista()->horizontalHeader()->logicalIndex(0), 0);
}

TEST_F(DeskTest, ButtonsAreDisabledWhileAQueryRuns)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    QList<bool> abilitati;
    bool chiusuraRifiutata = false;
    // The grid reopens inside the query: that is where the buttons are looked at, and where a
    // close and a second query are tried.
    QObject::connect(d->GrigliaDDT_Query, &TKVTQuery::AfterOpen, d, [&] {
        // All six buttons are read at the moment the grid reopens inside the query, and all must
        // be disabled then.
        for (QPushButton *b : {d->Filtro_ButtonInterroga, d->Filtro_ButtonSpedisci, d->Filtro_ButtonChiudi,
                               d->CaricaDDT_ButtonAggiornaLista, d->CaricaDDT_ButtonChiudi, d->FTP_ButtonAttivaCollegamento})
            abilitati << b->isEnabled();
        // close() returns false when the close is refused, as it is here by the scripted no.
        chiusuraRifiutata = !d->close();
        d->Filtro_ButtonInterrogaClick();  // ignored: the first run goes on undisturbed
    });
    // The only scripted answer; the second query press inside the hook must not ask anything.
    interazione.RispondiConferma(false);  // closing asks whether to stop the query: no
    interroga(d, {}, {}, 0);
    EXPECT_EQ(abilitati, QList<bool>(6, false));
    EXPECT_TRUE(chiusuraRifiutata);
    EXPECT_TRUE(d->isVisible());
    // After the query the buttons are enabled again and the documents were counted.
    EXPECT_TRUE(d->Filtro_ButtonInterroga->isEnabled());
    EXPECT_TRUE(d->Filtro_ButtonSpedisci->isEnabled());
    EXPECT_GT(d->Filtro()->NumeroDDT, 0);
    // The only message is the close question; the ignored second press added none.
    EXPECT_EQ(interazione.Testi(), QStringList{q("Operazione in corso: interromperla e chiudere la finestra?")});
}

TEST_F(DeskTest, EscapeClosesTheDeskOfEitherMode)
{
    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    // Escape in a field closes the desk; after deferred deletes it must be deleted or at least
    // hidden, in both modes.
    for (int modo : {int(TSpedizDDTForm::ModoSpeed), int(TSpedizDDTForm::ModoDHL)}) {
        QPointer<TSpedizDDTForm> d = apri(modo);
        ASSERT_TRUE(d);
        d->activateWindow();
        d->Filtro_EditDataInizio->setFocus();
        QTest::keyClick(d->Filtro_EditDataInizio, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull() || !d->isVisible()) << modo;
    }
    EXPECT_TRUE(desksAperti().isEmpty());
}

TEST_F(DeskTest, BandCounter1CountsTheCarriersUnsentDocuments)
{
    // No carrier: nothing is counted.
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    // With no carrier set, counter 1 shows 0, counter 2 shows 0 and counter 3 stays empty.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Banda_LabelTot1->text(), q("0"));
    EXPECT_EQ(d->Banda_LabelTot2->text(), q("0"));
    EXPECT_EQ(d->Banda_LabelTot3->text(), QString());
    chiudi(d);

    parametro(QStringLiteral("SPEDIZ_TRASPORTATORE"), QStringLiteral("1"));
    d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    // Counter 1 is the number of carrier 1 documents with an empty or NULL status.
    const QString attesi = inst.queryCompany(
        QStringLiteral("SELECT COUNT(*) FROM DDT WHERE VETTORE=1 AND COALESCE(STATUS_SPEDIZ,'')=''"));
    ASSERT_NE(attesi, q("0"));
    EXPECT_EQ(d->Banda_LabelTot1->text(), attesi);
    // A document marked elsewhere is seen at the next refresh; a new carrier only by a new desk.
    inst.execCompany(QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ='INVIATO' WHERE ID=(SELECT MIN(ID) FROM DDT WHERE VETTORE=1 AND STATUS_SPEDIZ IS NULL)"));
    // The carrier parameter changes to 2 while the desk stays open.
    inst.execCompany(QStringLiteral("UPDATE TABX SET TESTO='2' WHERE NOME='SPEDIZ_TRASPORTATORE'"));
    d->Banda->AggiornaDDTInAttesa();
    // The refresh counts the document marked elsewhere, so the count drops by exactly one, but it
    // keeps the carrier read at opening.
    EXPECT_EQ(d->Banda_LabelTot1->text(), QString::number(attesi.toInt() - 1));
}

// The box is written to TABX as 1 or 0 when the desk closes and read back at the next opening.
TEST_F(DeskTest, BandStoresTheOpeningCheckBoxWhenTheDeskCloses)
{
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->FTP_CheckAttivaCollApe->isChecked());
    d->FTP_CheckAttivaCollApe->setChecked(true);
    chiudi(d);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME='SpedizDDT_FTP_CheckAttivaCollApe'")), q("1"));

    d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->FTP_CheckAttivaCollApe->isChecked());
    d->FTP_CheckAttivaCollApe->setChecked(false);
    chiudi(d);
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME='SpedizDDT_FTP_CheckAttivaCollApe'")), q("0"));
    d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->FTP_CheckAttivaCollApe->isChecked());

    // Only an exact "1" ticks it.
    chiudi(d);
    // With a trailing blank the text is no longer exactly 1, so the box opens unticked.
    inst.execCompany(QStringLiteral("UPDATE TABX SET TESTO='1 ' WHERE NOME='SpedizDDT_FTP_CheckAttivaCollApe'"));
    d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->FTP_CheckAttivaCollApe->isChecked());
}

TEST_F(DeskTest, TwoDesksStoreTheOpeningCheckBoxInTurnAndAFailedWriteIsShown)
{
    const QString lettura = QStringLiteral("SELECT TESTO FROM TABX WHERE NOME='SpedizDDT_FTP_CheckAttivaCollApe'");
    // The row exists before either desk opens, so both closes write the same row.
    parametro(QStringLiteral("SpedizDDT_FTP_CheckAttivaCollApe"), q("0"));
    TSpedizDDTForm *primo = apri(TSpedizDDTForm::ModoSpeed);
    TSpedizDDTForm *secondo = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(primo && secondo);
    primo->FTP_CheckAttivaCollApe->setChecked(true);
    chiudi(primo);
    EXPECT_EQ(inst.queryCompany(lettura), q("1"));
    // The second desk opened before the first stored its box: the last one closed wins.
    secondo->FTP_CheckAttivaCollApe->setChecked(false);
    // Closed last, so its value is the one left in the row.
    chiudi(secondo);
    EXPECT_EQ(inst.queryCompany(lettura), q("0"));
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();

    // A row held by another workstation cannot be written: the desk says so.
    TSpedizDDTForm *terzo = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(terzo);
    // A second attachment updates the same TABX row inside an open transaction, so the row stays
    // locked while the third desk closes and tries its write; the rollback afterwards releases it.
    db::Database altra;
    altra.open(inst.companyDb());
    db::Transaction blocco(altra);
    db::Statement(blocco, QStringLiteral("UPDATE TABX SET TESTO='0' WHERE NOME='SpedizDDT_FTP_CheckAttivaCollApe'")).execute();
    terzo->FTP_CheckAttivaCollApe->setChecked(true);
    chiudi(terzo);
    blocco.rollback();
    // The failed write is shown as one error that names the option.
    EXPECT_EQ(interazione.Testi(TipoInterazione::Errore),
              QStringList{q("Impossibile salvare l'opzione \"Attiva sempre collegamento all'apertura\"")});
}

// Without an FTP connection no file is selected, and the list refresh only warns.
TEST_F(DeskTest, ReceiveListWithoutConnectionWarns)
{
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->FileSelezionato());
    EXPECT_EQ(d->NomeFileSelezionato(), QString());
    d->CaricaDDT_ButtonAggiornaLista->click();
    EXPECT_EQ(interazione.Testi(), QStringList{q("Connessione non attiva")});
}

} // namespace

// ---- With the partner servers ----------------------------------------------------------------

class DeskServerTest : public DeskTest {
protected:
    // SPEDIZ_CHIAVE is pointed at a file in a temporary folder and its previous value kept; then
    // the FTP and SMTP test servers are started and the two remote folders, each with its storico
    // subfolder, are created under the FTP root.
    void SetUp() override
    {
        m_chiavePrecedente = qgetenv("SPEDIZ_CHIAVE");
        qputenv("SPEDIZ_CHIAVE", QFile::encodeName(chiave.file(QStringLiteral("spediz.key"))));
        ASSERT_TRUE(ftp.start());
        ASSERT_TRUE(smtp.start());
        for (const char *cartella : {"ddt_ordini_spedizione/storico", "comunicazioni_carichi_merce/storico"})
            QDir().mkpath(remoto(q(cartella)));
    }

    void TearDown() override
    {
        // Desks are closed first, so none is still open when the variable is put back.
        DeskTest::TearDown();
        // Puts back the value read in SetUp.
        qputenv("SPEDIZ_CHIAVE", m_chiavePrecedente);
    }

    QString remoto(const QString &percorso) const { return ftp.root() + u'/' + percorso; }

    void parametriFtp(const QString &password)
    {
        // The server goes into one parameter as host:port.
        parametro(QStringLiteral("SPEDIZ_FTP_SERVER"), QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
        parametro(QStringLiteral("SPEDIZ_FTP_USER"), ftp.user());
        // The password is stored as segreti::cifra returns it, the form the desk reads.
        parametro(QStringLiteral("SPEDIZ_FTP_PASSWORD"), segreti::cifra(password));
    }

    void parametriMail(const QString &password, TTabXForm *sessione = nullptr)
    {
        parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_USER"), smtp.user(), sessione);
        parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD"), segreti::cifra(password), sessione);
        parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_SMTP"), smtp.host(), sessione);
        parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA"), QString::number(smtp.port()), sessione);
        // With a session, the body, a memo text with CR LF, goes through SettaValoreMTabX;
        // otherwise an INSERT into MEMO builds the same CR LF with ASCII_CHAR.
        const QString testo = q("Buongiorno,\r\nnuovo set DDT.");
        if (sessione)
            ASSERT_TRUE(sessione->SettaValoreMTabX(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_TESTO"), testo));
        else
            inst.execCompany(QStringLiteral("INSERT INTO TABX (CODICE, NOME, MEMO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), "
                                            "'SPEDIZ_MAIL_INVIOSPEDIZ_TESTO', 'Buongiorno,' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'nuovo set DDT.')"));
        parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE"), q("spedizioni@bellavista.example"), sessione);
        parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI"), q("ordini@speedlogistik.example"), sessione);
        parametro(QStringLiteral("SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO"), q("Nuovo set DDT"), sessione);
    }

    // A send with FTP and mail, the band connected at opening.
    TSpedizDDTForm *apriPerInvio(const QString &passwordMail)
    {
        // FTP use is switched on and the opening box ticked, so the band connects while the desk
        // opens; the mail password is an argument so a test can pass a wrong one.
        parametriInvio();
        parametro(QStringLiteral("SPEDIZ_UTILIZZO_FTP"), q("1"));
        parametro(QStringLiteral("SpedizDDT_FTP_CheckAttivaCollApe"), q("1"));
        parametriFtp(ftp.password());
        parametriMail(passwordMail);
        TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
        // A desk that opened without connecting fails here, with the recorded messages.
        EXPECT_TRUE(d && d->Banda->Connesso()) << interazione.Testi().join(u'|').toStdString();
        return d;
    }

    // Opens the settings window as the host does, retypes the FTP server key by key and presses
    // Return, which is "Ok".
    void impostaServerFtp(const QString &server)
    {
        // The settings window is found like a desk, as a visible top-level window of its type.
        ShowIniSpedizFormX(TestInstallation::kUtente, TestInstallation::kFinestra);
        TIniSpedizForm *impostazioni = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto f = qobject_cast<TIniSpedizForm *>(w); f && f->isVisible())
                impostazioni = f;
        ASSERT_TRUE(impostazioni);
        auto *campo = impostazioni->findChild<QLineEdit *>(QStringLiteral("FTP_EditServer"));
        ASSERT_TRUE(campo);
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(campo, server);
        // Return acts as Ok, so the window must be closed after it.
        QTest::keyClick(campo, Qt::Key_Return);
        EXPECT_FALSE(impostazioni->isVisible()) << interazione.Testi().join(u'|').toStdString();
        // Deferred deletes are delivered so the closed settings window is gone before the test
        // goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Sorted by name, like fileEsportati, so the two lists can be compared directly.
    QStringList fileSulServer(const QString &cartella = q("ddt_ordini_spedizione")) const
    {
        return QDir(remoto(cartella)).entryList(QDir::Files, QDir::Name);
    }

    testsupport::FtpTestServer ftp;
    testsupport::SmtpTestServer smtp;
    testsupport::TestFolder chiave;

private:
    QByteArray m_chiavePrecedente;
};

TEST_F(DeskServerTest, FullSendUploadsMailsMarksAndRequeries)
{
    TSpedizDDTForm *d = apriPerInvio(smtp.password());
    ASSERT_TRUE(d);
    // Counter 1 before the send, to check that it drops by the number sent.
    const QString inAttesa = d->Banda_LabelTot1->text();
    interroga(d, q("01/12/2026"), q("31/12/2026"), 1);
    const QString inviati = sessione(d);
    const int numero = d->Filtro()->NumeroDDT;
    ASSERT_GT(numero, 0);
    // The query that ends the send runs with the desk's buttons disabled.
    QList<bool> abilitati;
    // Records the send and query buttons each time the grid reopens; the send ends with one
    // requery, so two values are expected.
    QObject::connect(d->GrigliaDDT_Query, &TKVTQuery::AfterOpen, d, [&] {
        abilitati << d->Filtro_ButtonSpedisci->isEnabled() << d->Filtro_ButtonInterroga->isEnabled();
    });
    interazione.RispondiConferma(true);
    d->Filtro_ButtonSpedisci->click();

    // Exactly two messages: the question and the end of the send.
    ASSERT_EQ(interazione.Testi().size(), 2) << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(interazione.Testi()[0], q("Avviare l'export di %1 DDT?").arg(numero));
    EXPECT_TRUE(spedizioneEffettuata(interazione.Testi()[1], numero)) << interazione.Testi()[1].toStdString();
    EXPECT_EQ(abilitati, (QList<bool>{false, false}));
    EXPECT_TRUE(d->Filtro_ButtonSpedisci->isEnabled());
    const QStringList esportati = fileEsportati();
    // The send writes five files into the storage folder.
    ASSERT_EQ(esportati.size(), 5);
    // The server holds exactly the same names.
    EXPECT_EQ(fileSulServer(), esportati);  // renamed into place, no temporary name left
    // Each local file and its namesake on the server are read whole and compared byte for byte.
    for (QDirIterator it(storico(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString locale = it.next();
        QFile a(locale), b(remoto(q("ddt_ordini_spedizione/") + QFileInfo(locale).fileName()));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << locale.toStdString();
    }
    // The server is waited on for one message before the list is read.
    ASSERT_TRUE(smtp.waitForMessages(1));
    const QList<testsupport::SmtpMessage> messaggi = smtp.messages();
    ASSERT_EQ(messaggi.size(), 1);
    QStringList allegati;
    // Attachment names are read from the raw message, case-insensitively, and must be exactly the
    // exported file names.
    static const QRegularExpression allegato(QStringLiteral("Content-Disposition: attachment; filename=\"([^\"]+)\""),
                                             QRegularExpression::CaseInsensitiveOption);
    for (auto it = allegato.globalMatch(QString::fromLatin1(messaggi[0].raw)); it.hasNext();)
        allegati << it.next().captured(1);
    allegati.sort();
    EXPECT_EQ(allegati, esportati);
    EXPECT_EQ(messaggi[0].rcptTos, QStringList{q("ordini@speedlogistik.example")});
    // Every document of the session is now marked INVIATO.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM DDT WHERE STATUS_SPEDIZ='INVIATO' AND ID IN (%1) ORDER BY ID)")
                                    .arg(inviati)),
              inviati);
    // The window's send is in the journal as spediz's is: its documents are found by their IDs.
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT LIST(IDDDT, ',') FROM (SELECT D.IDDDT FROM SPEDIZ_REGISTRO R "
                                               "JOIN SPEDIZ_REGISTRO_DDT D ON D.IDREGISTRO=R.ID WHERE R.TIPO='invio-speed' "
                                               "AND R.ESITO='riuscito' ORDER BY D.IDDDT)")),
              inviati);
    // The requery after the send finds no blank document left in the period.
    EXPECT_EQ(d->GrigliaDDT_Grid->Modello()->rowCount(), 0);
    // Counter 1 drops by the number sent, and the connection stays up.
    EXPECT_EQ(d->Banda_LabelTot1->text(), QString::number(inAttesa.toInt() - numero));
    EXPECT_TRUE(d->Banda->Connesso());
}

TEST_F(DeskServerTest, BandConnectsListsAndReconnects)
{
    // Two load files and one text file on the server; only the two CSV files are expected in the
    // list.
    for (const char *nome : {"CARICO_001.csv", "CARICO_002.csv", "note.txt"}) {
        QFile f(remoto(q("comunicazioni_carichi_merce/") + q(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    parametriFtp(ftp.password());
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->Banda->Connesso());  // the box is not ticked: no connection at opening
    EXPECT_EQ(d->FTP_LabelStatus->text(), q("NON CONNESSO"));

    // Pressing the button connects and lists; the status reads CONNESSO in green, 0x008000.
    d->FTP_ButtonAttivaCollegamento->click();
    EXPECT_TRUE(d->Banda->Connesso());
    EXPECT_EQ(d->FTP_LabelStatus->text(), q("CONNESSO"));
    EXPECT_EQ(d->FTP_LabelStatus->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x00));
    QStringList lista;
    for (int i = 0; i < d->CaricoDDT_ListBox->count(); ++i)
        lista << d->CaricoDDT_ListBox->item(i)->text();
    lista.sort();
    EXPECT_EQ(lista, (QStringList{q("CARICO_001.csv"), q("CARICO_002.csv")}));
    EXPECT_EQ(d->Banda_LabelTot2->text(), q("2"));
    // After listing, the first item is selected and its name is the selected file.
    EXPECT_TRUE(d->FileSelezionato());
    EXPECT_EQ(d->NomeFileSelezionato(), d->CaricoDDT_ListBox->item(0)->text());

    // Pressing it again while connected disconnects, connects and reloads the list.
    QFile(remoto(q("comunicazioni_carichi_merce/CARICO_001.csv"))).remove();
    // The file removed on the server is gone from the list after the reconnection.
    d->FTP_ButtonAttivaCollegamento->click();
    EXPECT_TRUE(d->Banda->Connesso());
    EXPECT_EQ(d->CaricoDDT_ListBox->count(), 1);
    EXPECT_EQ(d->Banda_LabelTot2->text(), q("1"));
    // "Aggiorna lista" reloads it on the same connection.
    QFile f(remoto(q("comunicazioni_carichi_merce/CARICO_003.csv")));
    // A new empty file, to be found by the refresh on the same connection.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    d->CaricaDDT_ButtonAggiornaLista->click();
    EXPECT_EQ(d->CaricoDDT_ListBox->count(), 2);
    EXPECT_EQ(d->Banda_LabelTot2->text(), q("2"));

    // A listing that fails leaves the list empty.
    ftp.setRefused({q("NLST")});
    // The server refuses NLST, so the listing fails: the list empties, counter 2 reads 0, and one
    // error starting with the loading message is shown.
    d->CaricaDDT_ButtonAggiornaLista->click();
    EXPECT_EQ(d->CaricoDDT_ListBox->count(), 0);
    EXPECT_EQ(d->Banda_LabelTot2->text(), q("0"));
    ASSERT_EQ(interazione.Testi(TipoInterazione::Errore).size(), 1);
    EXPECT_TRUE(interazione.Testi(TipoInterazione::Errore)[0].startsWith(q("Impossibile caricare i files:\n")));
}

TEST_F(DeskServerTest, BandAtOpeningWithWrongPasswordOrNoSettings)
{
    QFile f(remoto(q("comunicazioni_carichi_merce/CARICO_001.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The opening box is ticked, so every desk opened below tries to connect.
    parametro(QStringLiteral("SpedizDDT_FTP_CheckAttivaCollApe"), q("1"));

    // No settings at all: the configuration warning, no connection attempt.
    TSpedizDDTForm *d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    // With no FTP parameters only one message appears, about the missing username, and no
    // connection is tried.
    EXPECT_EQ(interazione.Testi(), QStringList{q("Impossibile stabilire la connessione FTP:\nUsername mancante")});
    EXPECT_EQ(d->FTP_LabelStatus->text(), q("NON CONNESSO"));
    chiudi(d);

    parametriFtp(q("password-sbagliata"));
    interazione.Azzera();
    d = apri(TSpedizDDTForm::ModoSpeed);
    ASSERT_TRUE(d);
    const QStringList errori = interazione.Testi(TipoInterazione::Errore);
    ASSERT_EQ(errori.size(), 1) << interazione.Testi().join(u'|').toStdString();
    EXPECT_TRUE(errori[0].startsWith(q("Impossibile stabilire la connsessione FTP:\n"))) << errori[0].toStdString();
    // The error carries the server's reply but must not contain the password that was used.
    EXPECT_FALSE(errori[0].contains(q("password-sbagliata")));
    EXPECT_FALSE(d->Banda->Connesso());
    EXPECT_EQ(d->FTP_LabelStatus->text(), q("NON CONNESSO"));
    EXPECT_EQ(d->FTP_LabelStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(d->CaricoDDT_ListBox->count(), 0);
    EXPECT_EQ(d->Banda_LabelTot2->text(), q("0"));
    d->CaricaDDT_ButtonAggiornaLista->click();
    // Not connected, the list refresh only warns.
    EXPECT_EQ(interazione.Testi().last(), q("Connessione non attiva"));
}

TEST_F(DeskServerTest, AnOpenDeskConnectsAgainWhenTheFtpSettingsChange)
{
    // A second FTP server with the same folders, for the settings to move to while the desk is
    // open.
    testsupport::FtpTestServer nuovo;
    ASSERT_TRUE(nuovo.start());
    for (const char *cartella : {"ddt_ordini_spedizione/storico", "comunicazioni_carichi_merce/storico"})
        QDir().mkpath(nuovo.root() + u'/' + q(cartella));
    TSpedizDDTForm *d = apriPerInvio(smtp.password());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->FTP_LabelStatus->text(), q("CONNESSO"));

    // Saved while the desk stays open and connected to the old server.
    impostaServerFtp(QStringLiteral("%1:%2").arg(nuovo.host()).arg(nuovo.port()));
    // The send runs on the desk opened before the settings changed.
    interroga(d, q("01/12/2026"), q("31/12/2026"), 1);
    ASSERT_GT(d->Filtro()->NumeroDDT, 0);
    interazione.RispondiConferma(true);
    d->Filtro_ButtonSpedisci->setFocus();
    QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
    EXPECT_TRUE(spedizioneEffettuata(interazione.Testi().last())) << interazione.Testi().join(u'|').toStdString();
    // The five files reach the new server and none the old one, so the desk reconnected to the
    // changed settings before uploading.
    EXPECT_EQ(QDir(nuovo.root() + q("/ddt_ordini_spedizione")).entryList(QDir::Files).size(), 5);
    EXPECT_TRUE(fileSulServer().isEmpty());
    EXPECT_EQ(d->FTP_LabelStatus->text(), q("CONNESSO"));

    // Back to the first server: "Aggiorna lista" connects to it before it lists.
    QFile f(remoto(q("comunicazioni_carichi_merce/CARICO_001.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Settings back to the first server; the list refresh on the receive page must connect to it
    // first and list its one file.
    impostaServerFtp(QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
    d->TabSetClient->setCurrentIndex(1);
    d->CaricaDDT_ButtonAggiornaLista->setFocus();
    QTest::keyClick(d->CaricaDDT_ButtonAggiornaLista, Qt::Key_Space);
    ASSERT_EQ(d->CaricoDDT_ListBox->count(), 1) << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(d->CaricoDDT_ListBox->item(0)->text(), q("CARICO_001.csv"));
    EXPECT_EQ(d->FTP_LabelStatus->text(), q("CONNESSO"));
}

// A stalled upload: the bar says that its progress is not known, and "Annulla" stops the send
// whole, in one message, pressed on the progress window, reached from the desk by Escape or
// Alt+A after a click on the desk, or by closing the desk (which closes once the send stopped).
TEST_F(DeskServerTest, AStalledUploadLeavesTheWindowsLiveAndAnnullaStopsTheSendWhole)
{
    TSpedizDDTForm *d = apriPerInvio(smtp.password());
    ASSERT_TRUE(d);
    QPointer<TSpedizDDTForm> desk = d;
    // Four ways to stop the send; closing the desk is last because it ends the loop together with
    // the desk.
    const struct {
        const char *come;
        std::function<void(TInfoElaborazioneForm *)> ferma;
    } modi[] = {
        {"Annulla",
         [](TInfoElaborazioneForm *info) {
             if (auto *annulla = info->findChild<QPushButton *>(q("ButtonAnnulla")))
                 QTest::keyClick(annulla, Qt::Key_Space);
         }},
        {"clic sul desk, Esc",
         [&](TInfoElaborazioneForm *) {
             QTest::mouseClick(d->GrigliaDDT_Grid->Vista()->viewport(), Qt::LeftButton);
             d->Filtro_EditDataInizio->setFocus();
             QTest::keyClick(d->Filtro_EditDataInizio, Qt::Key_Escape);
         }},
        {"clic sul desk, Alt+A",
         [&](TInfoElaborazioneForm *) {
             QTest::mouseClick(d->Filtro_ButtonInterroga, Qt::LeftButton);
             d->Filtro_ButtonSpedisci->setFocus();
             QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_A, Qt::AltModifier);
         }},
        {"chiusura del desk", [&](TInfoElaborazioneForm *) { d->close(); }},
    };
    for (const auto &modo : modi) {
        // Each round queries again; the documents of a stopped send were not marked, so they match
        // again.
        interroga(d, q("01/12/2026"), q("31/12/2026"), 1);
        const QString inviati = sessione(d);
        ASSERT_FALSE(inviati.isEmpty()) << modo.come;
        // The FTP test server stops the data transfer, so the upload stands still once begun.
        ftp.setDataFault(q("stall"));
        // Only the closing way asks a second question and ends the desk.
        const bool chiusura = QString::fromUtf8(modo.come).startsWith(q("chiusura"));

        // Runs only when the desk's thread lets events through: once the upload stands on the
        // server, it stops the send.
        QString didascalia, barra;
        // A zero-interval timer fires whenever events are processed, here from inside the send; it
        // waits until a file stands on the server, then reads the progress window's caption and
        // bar and stops the send in the chosen way.
        QTimer sonda;
        sonda.setInterval(0);
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            if (fileSulServer().isEmpty())
                return;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *info = qobject_cast<TInfoElaborazioneForm *>(w);
                if (!info || !info->isVisible())
                    continue;
                didascalia = info->Messaggio();
                auto *progresso = info->findChild<QProgressBar *>(q("ProgressAvanzamento"));
                // A progress bar with a maximum of 0 shows busy progress with an unknown total.
                barra = progresso->isHidden() ? q("nascosta")
                        : progresso->maximum() == 0 ? q("indeterminata")
                                                    : QString::number(progresso->value());
                // Stopped before acting, so the probe does not fire again while the stop runs.
                sonda.stop();
                modo.ferma(info);
            }
        });
        sonda.start();
        interazione.Azzera();
        interazione.RispondiConferma(true);
        // Closing asks a second question, whether to stop and close, and it is answered yes.
        if (chiusura)
            interazione.RispondiConferma(true);  // stop the send and close
        d->Filtro_ButtonSpedisci->setFocus();
        QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
        sonda.stop();

        EXPECT_EQ(didascalia, q("Caricamento FTP")) << modo.come;
        EXPECT_EQ(barra, q("indeterminata")) << modo.come;
        // The question counts the documents: the commas in the session list plus one.
        QStringList attesi{q("Avviare l'export di %1 DDT?").arg(inviati.count(u',') + 1)};
        if (chiusura)
            attesi << q("Operazione in corso: interromperla e chiudere la finestra?");
        attesi << q("Operazione interrotta\nI file caricati sono stati rimossi dal server");
        EXPECT_EQ(interazione.Testi(), attesi) << modo.come;
        // The stop undoes the whole send: no file left on the server, no document marked, no mail
        // sent.
        EXPECT_TRUE(fileSulServer().isEmpty()) << modo.come;  // no half set left
        EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT COUNT(*) FROM DDT WHERE STATUS_SPEDIZ='INVIATO' AND ID IN (%1)").arg(inviati)),
                  q("0"))
            << modo.come;
        EXPECT_TRUE(smtp.messages().isEmpty()) << modo.come;
        // The stall is cleared for the next round.
        ftp.setDataFault(QString());
        // After closing, pending events and deferred deletes are run and the desk must be gone;
        // the loop ends since no desk is left.
        if (chiusura) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(desk.isNull()) << modo.come;
            break;
        }
        EXPECT_TRUE(d->Filtro_ButtonSpedisci->isEnabled()) << modo.come;
    }

    // The stop is over: the same documents go once the server moves again.
    d = apri(TSpedizDDTForm::ModoSpeed);
    // A new desk, because the last way closed the old one; the same documents now go as a whole
    // set of five files.
    ASSERT_TRUE(d);
    interroga(d, q("01/12/2026"), q("31/12/2026"), 1);
    interazione.Azzera();
    interazione.RispondiConferma(true);
    d->Filtro_ButtonSpedisci->setFocus();
    QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
    EXPECT_TRUE(spedizioneEffettuata(interazione.Testi().last())) << interazione.Testi().join(u'|').toStdString();
    EXPECT_EQ(fileSulServer().size(), 5);
}

TEST_F(DeskServerTest, ConnectionFailuresAreSaidInItalianNamingTheServer)
{
    // Started and then stopped, so its host:port is a valid address on which nothing listens.
    testsupport::FtpTestServer spento;
    ASSERT_TRUE(spento.start());
    const QString nessuno = QStringLiteral("%1:%2").arg(spento.host()).arg(spento.port());
    spento.stop();
    const QString questo = QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port());
    TSpedizDDTForm *d = apriPerInvio(smtp.password());
    ASSERT_TRUE(d);
    // Changes the existing TABX row in place, unlike parametro, which inserts a new one.
    const auto cambia = [&](const char *nome, const QString &valore) {
        inst.execCompany(QStringLiteral("UPDATE TABX SET TESTO='%2' WHERE NOME='%1'").arg(q(nome), valore));
    };

    // The band's connection, pressed from the keyboard.
    const struct {
        QString server, password, atteso;
    } ftpCasi[] = {
        {nessuno, ftp.password(),
         q("Il server FTP %1 non è raggiungibile: server spento, porta errata o rete assente").arg(nessuno)},
        {q("nome-inesistente.invalid"), ftp.password(),
         q("Nome del server FTP nome-inesistente.invalid:21 non trovato: controllare il nome del server e la rete")},
        {questo, q("password-sbagliata"),
         q("Accesso rifiutato dal server FTP %1: utente o password non validi: 530 ").arg(questo)},
    };
    // Each FTP case gives one error naming the server: the unknown name shows with the default
    // port 21 added, and the refused login ends with the server's reply code 530.
    for (const auto &c : ftpCasi) {
        cambia("SPEDIZ_FTP_SERVER", c.server);
        cambia("SPEDIZ_FTP_PASSWORD", segreti::cifra(c.password));
        interazione.Azzera();
        d->FTP_ButtonAttivaCollegamento->setFocus();
        QTest::keyClick(d->FTP_ButtonAttivaCollegamento, Qt::Key_Space);
        const QStringList errori = interazione.Testi(TipoInterazione::Errore);
        ASSERT_EQ(errori.size(), 1) << interazione.Testi().join(u'|').toStdString();
        EXPECT_TRUE(errori[0].startsWith(q("Impossibile stabilire la connsessione FTP:\n") + c.atteso)) << errori[0].toStdString();
        EXPECT_EQ(d->FTP_LabelStatus->text(), q("NON CONNESSO"));
    }
    cambia("SPEDIZ_FTP_SERVER", questo);
    cambia("SPEDIZ_FTP_PASSWORD", segreti::cifra(ftp.password()));
    // With the right settings back, the same button connects again.
    QTest::keyClick(d->FTP_ButtonAttivaCollegamento, Qt::Key_Space);
    ASSERT_TRUE(d->Banda->Connesso());

    // The mail server: not reached when the send connects to it, refusing the login when the
    // notice goes after the upload.
    interroga(d, q("01/12/2026"), q("31/12/2026"), 1);
    // The mail port is pointed at the stopped server: the send warns about the mail server and
    // uploads nothing to FTP.
    cambia("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", nessuno.section(u':', 1));
    interazione.Azzera();
    d->Filtro_ButtonSpedisci->setFocus();
    QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
    EXPECT_EQ(interazione.Testi(TipoInterazione::Avviso),
              QStringList{q("Impossibile stabilire la connessione al server di posta:\n"
                            "Il server di posta %1 non è raggiungibile: server spento, porta errata o rete assente")
                              .arg(nessuno)});
    EXPECT_TRUE(fileSulServer().isEmpty());

    const QString posta = QStringLiteral("%1:%2").arg(smtp.host()).arg(smtp.port());
    cambia("SPEDIZ_MAIL_INVIOSPEDIZ_PORTA", QString::number(smtp.port()));
    // With a reachable mail server and a wrong password the files go up first; the refused login
    // then gives one warning carrying the server's 535 reply.
    cambia("SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD", segreti::cifra(q("password-sbagliata")));
    interazione.Azzera();
    interazione.RispondiConferma(true);
    QTest::keyClick(d->Filtro_ButtonSpedisci, Qt::Key_Space);
    const QStringList avvisi = interazione.Testi(TipoInterazione::Avviso);
    ASSERT_EQ(avvisi.size(), 1) << interazione.Testi().join(u'|').toStdString();
    EXPECT_TRUE(avvisi[0].startsWith(q("Invio mail fallito:\nAccesso rifiutato dal server di posta %1: utente o password "
                                       "non validi: 535").arg(posta)))
        << avvisi[0].toStdString();
    // Even with the mail refused, the send still ends with its usual end message.
    EXPECT_TRUE(spedizioneEffettuata(interazione.Testi().last()));
}

