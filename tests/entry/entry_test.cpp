// The six exported functions: launch, registration of the window handle, and the close sequence.
#include "ui/dialogs/finestraspediz.h"
#include "support/interazionescriptata.h"
#include "ui/dialogs/riepilogoform.h"
#include "entry/esportazioni.h"
#include "session/datamodulespediz.h"
#include "session/tabxform.h"
#include "support/installazione.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

using testsupport::TestInstallation;

namespace {

QList<TFinestraSpediz *> finestreAperte()
{
    QList<TFinestraSpediz *> aperte;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto f = qobject_cast<TFinestraSpediz *>(w); f && f->isVisible())
            aperte << f;
    return aperte;
}

// Closing may only schedule deletions; flushing the pending DeferredDelete events destroys
// anything queued with deleteLater before the caller continues, so the QPointer checks and the
// next launch see the window already gone.
void chiudi(TFinestraSpediz *f)
{
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each test launches windows through the exported functions, and an ASSERT that stops a test early
// leaves its window open, so TearDown closes every visible one to keep the next test's count of
// open windows right.
class EntryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (TFinestraSpediz *f : finestreAperte())
            chiudi(f);
    }
    // Records every message the code under test shows; the tests read them back through Testi().
    TInterazioneScriptata interazione;
    // Declared after interazione, so it is constructed after it and destroyed before it, and never
    // outlives the object it was given.
    TInterazioneTemporanea usa{interazione};
};

// Each launch must return 0, open exactly one window titled with its prefix plus user and company,
// and record the window handle in the log.
TEST_F(EntryTest, EachFunctionOpensItsWindowWithItsTitle)
{
    TestInstallation inst;
    struct Case {
        // Same signature as the exported functions, so all six fit in one table.
        std::int32_t (*funzione)(std::intptr_t, std::int32_t);
        const char *prefisso;
    } cases[] = {
        {ShowSpedizDDTSpeedFormX, "Spedizioni Logistica - Utente: "},
        {ShowSpedizDDTDHLFormX, "Spedizioni DHL - Utente: "},
        {ShowSpedizDDTImportFormX, "Import DDT Spedizioni - Utente: "},
        {ShowExpDatiCarSpeedFormX, "Export dati carico per SpeedLogistik - Utente: "},
        {ShowIniSpedizFormX, "Inizializzazioni Spedizioni - Utente: "},
        {ShowIniDHLFormX, "Inizializzazioni DHL - Utente: "},
    };
    // Each window is closed before the next launch, so exactly one window is open at every check.
    for (const Case &c : cases) {
        EXPECT_EQ(c.funzione(TestInstallation::kUtente, TestInstallation::kFinestra), 0);
        const auto aperte = finestreAperte();
        ASSERT_EQ(aperte.size(), 1) << c.prefisso;
        EXPECT_EQ(aperte[0]->windowTitle(),
                  QString::fromUtf8(c.prefisso) + QStringLiteral("mario - Ditta: Confezioni Bellavista S.r.l."));
        // The flag records that the window was opened through an exported function.
        EXPECT_TRUE(aperte[0]->ApertaDaHost);
        // The log row with IDFINESTRA 77 must hold the native window id as a decimal number, read
        // through qint64.
        EXPECT_EQ(inst.queryUser(QStringLiteral("SELECT HANDLEFINESTRA FROM VESKOLOGFUNZ WHERE IDFINESTRA=77")),
                  QString::number(qint64(aperte[0]->winId())));
        chiudi(aperte[0]);
    }
    // Across all six launches no message may be shown; on failure the texts are joined with "|"
    // for the report.
    EXPECT_TRUE(interazione.Testi().isEmpty()) << interazione.Testi().join(u'|').toStdString();
}

TEST_F(EntryTest, EveryButtonOfEveryWindowHasItsOwnAltLetter)
{
    TestInstallation inst;
    for (const auto funzione : {ShowSpedizDDTSpeedFormX, ShowSpedizDDTDHLFormX, ShowSpedizDDTImportFormX,
                                ShowExpDatiCarSpeedFormX, ShowIniSpedizFormX, ShowIniDHLFormX}) {
        funzione(TestInstallation::kUtente, TestInstallation::kFinestra);
        const auto aperte = finestreAperte();
        ASSERT_EQ(aperte.size(), 1);
        // Maps each lowercased Alt letter to the caption that claimed it first.
        QMap<QChar, QString> lettere;
        QStringList senza;
        for (const QPushButton *b : aperte[0]->findChildren<QPushButton *>()) {
            const QString testo = b->text();
            // A caption without "&" is checked at the end, once every letter in use is known.
            const qsizetype e = testo.indexOf(u'&');
            if (e < 0) {
                senza << testo;
                continue;
            }
            // Lowercased because Alt+S and Alt+s are the same key: "&Salva" and "&stampa" collide.
            const QChar lettera = testo[e + 1].toLower();
            // One letter, one caption: the same caption on two pages may share it.
            EXPECT_EQ(lettere.value(lettera, testo), testo)
                << aperte[0]->objectName().toStdString() << ": " << testo.toStdString();
            lettere.insert(lettera, testo);
        }
        // The page tabs have theirs too, each its own.
        for (const QTabBar *t : aperte[0]->findChildren<QTabBar *>())
            for (int i = 0; i < t->count(); ++i) {
                // Tabs are checked after the buttons and must not reuse any letter a button or an
                // earlier tab took, not even for the same caption.
                const QString testo = t->tabText(i);
                const qsizetype e = testo.indexOf(u'&');
                // Every tab caption must have an Alt letter at all.
                ASSERT_GE(e, 0) << aperte[0]->objectName().toStdString() << ": " << testo.toStdString();
                const QChar lettera = testo[e + 1].toLower();
                EXPECT_FALSE(lettere.contains(lettera)) << aperte[0]->objectName().toStdString() << ": " << testo.toStdString();
                lettere.insert(lettera, testo);
            }
        // A caption goes without a letter only when each of its letters is another's ("?" has none).
        for (const QString &testo : senza)
            for (const QChar c : testo)
                if (c.toLower() >= u'a' && c.toLower() <= u'z')
                    EXPECT_TRUE(lettere.contains(c.toLower()))
                        << aperte[0]->objectName().toStdString() << ": " << testo.toStdString();
        chiudi(aperte[0]);
    }
}

TEST_F(EntryTest, AnUnknownUserOrAMissingArchiveIsNamedAndOpensNothing)
{
    TestInstallation inst;
    inst.addUser(7, QStringLiteral("luigi"), QStringLiteral("Ditta Senza Archivio"), QString());
    inst.addUser(8, QStringLiteral("anna"), QStringLiteral("Ditta Spostata"), QStringLiteral("/non/esiste/archivio.fdb"));
    const struct {
        qint64 utente;
        QString avviso;
    } casi[] = {
        {42, QStringLiteral("Attenzione: l'utente 42 non è stato trovato nel database utenti.\nImpossibile procedere")},
        {7, QStringLiteral("Attenzione: l'archivio non è stato trovato.\nImpossibile procedere\n"
                           "Nessun archivio impostato per l'utente 7 (luigi) nella ditta \"Ditta Senza Archivio\"")},
        {8, QStringLiteral("Attenzione: l'archivio non è stato trovato.\nImpossibile procedere\n"
                           "File \"%1\" inesistente o non leggibile")
                .arg(QDir::toNativeSeparators(QStringLiteral("/non/esiste/archivio.fdb")))},
    };
    for (const auto &c : casi) {
        interazione.Azzera();
        // A refusal still returns 0; only the message and the absence of a window tell it apart.
        EXPECT_EQ(ShowSpedizDDTSpeedFormX(c.utente, TestInstallation::kFinestra), 0);
        EXPECT_TRUE(finestreAperte().isEmpty()) << c.utente;
        // Azzera above cleared earlier messages, so exactly one message per case is expected.
        EXPECT_EQ(interazione.Testi(), QStringList{c.avviso}) << c.utente;
    }
    // COALESCE turns a NULL handle into an empty text, so the result is empty when the three
    // refused launches wrote no handle.
    EXPECT_EQ(inst.queryUser(QStringLiteral("SELECT COALESCE(HANDLEFINESTRA, '') FROM VESKOLOGFUNZ")), QString());
}

TEST_F(EntryTest, TwoDesksAreIndependentAndClosingFreesTheSession)
{
    TestInstallation inst;
    ShowSpedizDDTSpeedFormX(TestInstallation::kUtente, TestInstallation::kFinestra);
    ShowSpedizDDTSpeedFormX(TestInstallation::kUtente, 999);  // no such record: opens all the same
    const auto aperte = finestreAperte();
    ASSERT_EQ(aperte.size(), 2);
    // QPointer becomes null when its object is destroyed, so the checks after closing show that
    // the window, its data module and its session were all freed.
    QPointer<TFinestraSpediz> prima = aperte[0];
    QPointer<TDataModuleSpediz> dmPrima = prima->DataModule();
    QPointer<TTabXForm> sessionePrima = prima->Sessione();
    TFinestraSpediz *seconda = aperte[1];
    // Each window gets its own session; if they shared one, closing the first would take the
    // second's connection with it.
    ASSERT_NE(prima->Sessione(), seconda->Sessione());

    chiudi(prima);
    EXPECT_TRUE(prima.isNull());
    EXPECT_TRUE(dmPrima.isNull());
    EXPECT_TRUE(sessionePrima.isNull());

    // The other desk's connection still works.
    EXPECT_EQ(seconda->Sessione()->ValoreGeneratore(QStringLiteral("IDRANDOMCODE")).isEmpty(), false);
    // A write through the second session succeeds after the first session has been destroyed.
    EXPECT_TRUE(seconda->Sessione()->SettaValoreTabX(QStringLiteral("SPEDIZ_PROVA"), QStringLiteral("x")));
}

TEST_F(EntryTest, PlacementIsRestoredOnTheNextOpening)
{
    TestInstallation inst;
    ShowIniSpedizFormX(TestInstallation::kUtente, TestInstallation::kFinestra);
    auto aperte = finestreAperte();
    ASSERT_EQ(aperte.size(), 1);
    // The new size must reach the database through the close sequence alone.
    aperte[0]->resize(700, 500);
    chiudi(aperte[0]);
    // The stored placement is read back as DIMX and DIMY joined with "x", for example "700x500".
    EXPECT_EQ(inst.queryCompany(QStringLiteral("SELECT DIMX || 'x' || DIMY FROM STOPOS1 WHERE CODICESITUAZIONE=6")),
              QStringLiteral("700x500"));
    ShowIniSpedizFormX(TestInstallation::kUtente, TestInstallation::kFinestra);
    aperte = finestreAperte();
    ASSERT_EQ(aperte.size(), 1);
    // The reopened window takes the stored size, not its default.
    EXPECT_EQ(aperte[0]->size(), QSize(700, 500));
}

TEST_F(EntryTest, AfterALaunchQtsStandardButtonsSpeakItalianAndTheSummaryKeepsItsOwn)
{
    TestInstallation inst;
    ShowIniDHLFormX(TestInstallation::kUtente, TestInstallation::kFinestra);
    ASSERT_EQ(finestreAperte().size(), 1);

    // The box is built after a launch, so its standard button texts show the state the launch left
    // behind.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Conferma"), QStringLiteral("Procedere?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const std::pair<QMessageBox::StandardButton, const char *> bottoni[] = {
        {QMessageBox::Yes, "&Sì"}, {QMessageBox::No, "&No"}, {QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "Annulla"}};
    for (const auto &[bottone, testo] : bottoni)
        EXPECT_EQ(box.button(bottone)->text(), QString::fromUtf8(testo)) << testo;

    // The summary form's own Yes/No buttons keep "Si" and "No", with no accent and no Alt letter,
    // unlike the standard "&Sì".
    TRiepilogoForm riepilogo(nullptr, true, QStringLiteral("Verifica"));
    EXPECT_EQ(riepilogo.findChild<QPushButton *>(QStringLiteral("ButtonSi"))->text(), QStringLiteral("Si"));
    EXPECT_EQ(riepilogo.findChild<QPushButton *>(QStringLiteral("ButtonNo"))->text(), QStringLiteral("No"));
}

} // namespace
