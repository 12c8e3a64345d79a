// The record-search library as the module calls it (ricerca::Cerca): loaded from the host
// folder, its window driven from the keyboard as a user does.
#include "support/interazionescriptata.h"
#include "session/ricercarecord.h"
#include "support/installazione.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::TestInstallation;

namespace {

// The supplier search of the receipt confirmation.
ricerca::TRichiesta richiestaFornitore()
{
    ricerca::TRichiesta r;
    r.tabella = QStringLiteral("FORNITO");
    r.codiceProgetto = 529;
    r.situazioneForm = 8;
    r.situazioneGriglia = 9;
    r.campiRicerca = {{QStringLiteral("CODICE"), QStringLiteral("Codice")},
                      {QStringLiteral("RAGSOC"), QStringLiteral("Rag. Soc.")}};
    r.focusIniziale = QStringLiteral("CODICE");
    r.campiRitorno = {QStringLiteral("CODICE")};
    return r;
}

// Runs the search; each action acts in turn on the next modal window that opens (the search
// window, then a message box), once it is shown.
std::optional<QString> cerca(const ricerca::TRichiesta &r, QList<std::function<void(QWidget *)>> azioni)
{
    // The timer must exist before Cerca, which blocks while its modal windows run; the polling
    // every 20 ms happens inside that nested event loop. The lambda captures locals by reference,
    // which stay valid because the timer is deleted before this function returns.
    auto *timer = new QTimer;
    QWidget *ultima = nullptr;
    qsizetype fatte = 0;
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget *modale = QApplication::activeModalWidget();
        // Skips a tick when every action is used, when no modal window is up or it is not yet
        // visible, or when it is the window already handled. This gives each window exactly one
        // action: the search window is handled once, and then the message box that opens after it
        // gets the next action.
        if (fatte == azioni.size() || !modale || !modale->isVisible() || modale == ultima)
            return;
        ultima = modale;
        azioni[fatte++](modale);
    });
    timer->start(20);
    const auto esito = ricerca::Cerca(TestInstallation::kUtente, r);
    delete timer;
    // If a window that was expected never opened, its action was never run and fatte stays below
    // the number of actions.
    EXPECT_EQ(fatte, azioni.size()) << "fewer modal windows opened than expected";
    return esito;
}

// The single-action overload wraps the one action in a list.
std::optional<QString> cerca(const ricerca::TRichiesta &r, std::function<void(QWidget *)> azione)
{
    return cerca(r, QList<std::function<void(QWidget *)>>{std::move(azione)});
}

QLineEdit *casella(QWidget *finestra, const char *campo)
{
    // Search boxes are found by object name, "Ricerca_" followed by the column name, for example
    // "Ricerca_RAGSOC".
    auto *c = finestra->findChild<QLineEdit *>(QStringLiteral("Ricerca_") + QLatin1String(campo));
    EXPECT_NE(c, nullptr) << campo;
    return c;
}

TEST(RicercaRecord, SupplierFoundByTypingAndEnter)
{
    TestInstallation inst;
    QString focoIniziale;
    const auto esito = cerca(richiestaFornitore(), [&](QWidget *finestra) {
        focoIniziale = finestra->focusWidget() ? finestra->focusWidget()->objectName() : QString();
        QLineEdit *ragSoc = casella(finestra, "RAGSOC");
        ragSoc->setFocus();
        QTest::keyClicks(ragSoc, QStringLiteral("pelletterie"));  // case ignored
        // Typing into a search box narrows the grid as the keys arrive, here down to one row.
        EXPECT_EQ(finestra->findChild<QTableView *>(QStringLiteral("Griglia"))->model()->rowCount(), 1);
        QTest::keyClick(ragSoc, Qt::Key_Return);
    });
    EXPECT_EQ(focoIniziale, QStringLiteral("Ricerca_CODICE"));
    ASSERT_TRUE(esito.has_value());
    EXPECT_EQ(*esito, QStringLiteral("F0004"));

    // A second search loads the library again and finds it as it was.
    const auto seconda = cerca(richiestaFornitore(), [](QWidget *finestra) {
        // The expected F0006 shows that the typed "0006" does not have to match the code from its
        // start. Keypad Enter chooses a row just as Return does.
        QTest::keyClicks(casella(finestra, "CODICE"), QStringLiteral("0006"));
        QTest::keyClick(casella(finestra, "CODICE"), Qt::Key_Enter);
    });
    EXPECT_EQ(seconda.value_or(QString()), QStringLiteral("F0006"));
}

TEST(RicercaRecord, StartsOnThePositionedRowAndReturnsColumnsInOrder)
{
    TestInstallation inst;
    ricerca::TRichiesta r = richiestaFornitore();
    r.posizionaCampo = QStringLiteral("CODICE");
    r.posizionaValore = QStringLiteral("F0003");
    r.campiRitorno = {QStringLiteral("RAGSOC"), QStringLiteral("CODICE")};
    const auto esito = cerca(r, [](QWidget *finestra) {
        QTest::keyClick(finestra->focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(esito.value_or(QString()), QStringLiteral("Calzaturificio Marchigiano S.r.l.;F0003"));

    // A double click on a row chooses it.
    r.posizionaCampo.clear();
    const auto doppio = cerca(r, [](QWidget *finestra) {
        auto *griglia = finestra->findChild<QTableView *>(QStringLiteral("Griglia"));
        const QModelIndex seconda = griglia->model()->index(1, 0);
        const QPoint punto = griglia->visualRect(seconda).center();
        // The single click first selects the row; the double click then chooses it.
        QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(griglia->viewport(), Qt::LeftButton, {}, punto);
    });
    EXPECT_EQ(doppio.value_or(QString()), QStringLiteral("Confezioni Dell'Orto Giuseppe & C. S.n.c.;F0002"));
}

TEST(RicercaRecord, FilterKeepsOnlyTheRowsOfItsValueWithDatesInTheModuleFormat)
{
    TestInstallation inst;  // orders 1-3 of line OF, 4 of OFCL
    ricerca::TRichiesta r;
    r.tabella = QStringLiteral("ORDF");
    r.campiRicerca = {{QStringLiteral("ID"), QStringLiteral("ID")},
                      {QStringLiteral("DATADOCUMENTO"), QStringLiteral("Data")},
                      {QStringLiteral("NDOCUMENTO"), QStringLiteral("Numero")}};
    r.focusIniziale = QStringLiteral("ID");
    r.campiRitorno = {QStringLiteral("DATADOCUMENTO"), QStringLiteral("NDOCUMENTO")};
    // Only rows whose LINEA equals "OF" are loaded, so order 4, of line OFCL, never reaches the
    // grid.
    r.filtroCampo = QStringLiteral("LINEA");
    r.filtroValore = QStringLiteral("OF");
    int righe = -1;
    const auto esito = cerca(r, [&](QWidget *finestra) {
        righe = finestra->findChild<QTableView *>(QStringLiteral("Griglia"))->model()->rowCount();
        QTest::keyClicks(casella(finestra, "ID"), QStringLiteral("3"));
        QTest::keyClick(casella(finestra, "ID"), Qt::Key_Return);
    });
    EXPECT_EQ(righe, 3);  // OFCL's order is not offered
    // DATADOCUMENTO comes back in day/month/year form, the module's format.
    EXPECT_EQ(esito.value_or(QString()), QStringLiteral("20/11/2026;57"));
}

TEST(RicercaRecord, CancelGivesAnEmptyResult)
{
    TestInstallation inst;
    const auto esito = cerca(richiestaFornitore(), [](QWidget *finestra) {
        QTest::keyClick(finestra->focusWidget(), Qt::Key_Escape);
    });
    ASSERT_TRUE(esito.has_value());
    EXPECT_TRUE(esito->isEmpty());
}

TEST(RicercaRecord, NamesUnknownToTheDatabaseAreRefused)
{
    TestInstallation inst;
    struct Caso {
        const char *nome;
        std::function<void(ricerca::TRichiesta &)> cambia;
        const char *messaggio;
    };
    // Each case changes one name of a valid request. The library must answer with a message box
    // instead of opening the search window, and must return an empty result.
    const Caso casi[] = {
        {"table", [](auto &r) { r.tabella = QStringLiteral("FORNITORI"); }, "Tabella \"FORNITORI\" sconosciuta"},
        {"table with SQL", [](auto &r) { r.tabella = QStringLiteral("FORNITO WHERE 1=0 --"); }, "sconosciuta"},
        {"search field", [](auto &r) { r.campiRicerca[1].nome = QStringLiteral("RAGSOC,PWD"); },
         "Campo \"RAGSOC,PWD\" sconosciuto nella tabella \"FORNITO\""},
        {"returned column", [](auto &r) { r.campiRitorno = {QStringLiteral("PASSWORD")}; }, "Campo \"PASSWORD\""},
        {"filter column", [](auto &r) { r.filtroCampo = QStringLiteral("1=1 OR CODICE"); r.filtroValore = QStringLiteral("x"); },
         "sconosciuto"},
        {"position column", [](auto &r) { r.posizionaCampo = QStringLiteral("codice"); r.posizionaValore = QStringLiteral("F0001"); },
         "Campo \"codice\""},
    };
    for (const Caso &caso : casi) {
        ricerca::TRichiesta r = richiestaFornitore();
        caso.cambia(r);
        QString testo;
        const auto esito = cerca(r, [&](QWidget *modale) {
            auto *box = qobject_cast<QMessageBox *>(modale);
            ASSERT_NE(box, nullptr) << caso.nome << ": the search window opened";
            testo = box->text();
            box->accept();
        });
        EXPECT_TRUE(testo.contains(QLatin1String(caso.messaggio))) << caso.nome << ": " << testo.toStdString();
        // value_or("x") makes a missing value fail here too; a refused request must give an empty
        // string.
        EXPECT_EQ(esito.value_or(QStringLiteral("x")), QString()) << caso.nome;
    }
}

TEST(RicercaRecord, AResultLongerThanTheBufferIsRefusedNotCut)
{
    TestInstallation inst;
    // NOTE of row 1 gets exactly CapacitaRisultato characters. The test expects even that length
    // to be refused instead of truncated.
    inst.execCompany(QStringLiteral("UPDATE ORDF SET NOTE='%1' WHERE ID=1").arg(QString(ricerca::CapacitaRisultato, u'x')));
    ricerca::TRichiesta r;
    r.tabella = QStringLiteral("ORDF");
    r.campiRicerca = {{QStringLiteral("ID"), QStringLiteral("ID")}};
    r.campiRitorno = {QStringLiteral("NOTE")};
    QString testo;
    // The first action chooses the positioned row with Return. The second handles the message box
    // that follows the search window.
    const auto esito = cerca(r, {[](QWidget *finestra) { QTest::keyClick(finestra->focusWidget(), Qt::Key_Return); },
                                 [&](QWidget *modale) {
                                     auto *box = qobject_cast<QMessageBox *>(modale);
                                     ASSERT_NE(box, nullptr);
                                     testo = box->text();
                                     box->accept();
                                 }});
    EXPECT_EQ(testo, QStringLiteral("Il valore scelto è troppo lungo per essere restituito"));
    EXPECT_EQ(esito.value_or(QStringLiteral("x")), QString());
}

TEST(RicercaRecord, MissingLibraryIsWarnedByTheModule)
{
    TestInstallation inst;
    // Without the library file in the host folder, Cerca cannot load it.
    QFile::remove(inst.hostDir() + u'/' + ricerca::FileLibreria());
    TInterazioneScriptata utente;
    TInterazioneTemporanea usa(utente);
    EXPECT_FALSE(ricerca::Cerca(TestInstallation::kUtente, richiestaFornitore()).has_value());
    EXPECT_EQ(utente.Testi(TipoInterazione::Avviso), QStringList{QStringLiteral("Attenzione: file \"Vardel.dll\" mancante")});
}

} // namespace
