/*
 * Exercises the layer through which the program talks to the user with dialogs. The scripted
 * implementation takes its answers queued in advance and hands them out one per question, in
 * order. It records the type, title and text of every call, and counts the questions it had no
 * fitting answer for. TInterazioneTemporanea makes another object the one InterazioneUtente()
 * returns for the length of a scope, then restores the previous one. The last test drives the real
 * Qt save dialog: a timer reads its state while SalvaFile is blocked inside it.
 */
#include "ui/dialogs/interazione.h"
#include "support/interazionescriptata.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers are queued before any question is asked. Each question takes the next answer of its own
// kind. Calls that only inform, such as Avviso, Errore, Informazione and Messaggio, take none but
// are still recorded.
TEST(InterazioneScriptata, RegistraITestiERispondeInOrdine)
{
    TInterazioneScriptata s;
    s.RispondiConferma(true);
    s.RispondiConferma(false);
    s.RispondiDueValori(QStringLiteral("SERVER1"), QStringLiteral("D"));
    s.RispondiPassword(true);
    s.RispondiPercorso(QStringLiteral("/dati/sto"));
    // Path answers serve both pickers in order: the path above goes to SelezionaDirectory and this
    // cancellation to ApriFile, which then returns nullopt.
    s.AnnullaPercorso();

    s.Avviso(nullptr, QStringLiteral("a"));
    EXPECT_TRUE(s.Conferma(nullptr, QStringLiteral("Avviare?"), TIconaDomanda::Domanda));
    EXPECT_FALSE(s.Conferma(nullptr, QStringLiteral("Connessione?"), TIconaDomanda::Avviso));
    const TRispostaDueValori due = s.ChiediDueValori(
        nullptr, QStringLiteral("Non trovato dati.ini"), {QStringLiteral("r1"), QStringLiteral("r2")},
        QString(), QStringLiteral("C"));
    EXPECT_TRUE(due.accettato);
    EXPECT_EQ(due.valore1, QStringLiteral("SERVER1"));
    EXPECT_EQ(due.valore2, QStringLiteral("D"));
    EXPECT_TRUE(s.ConfermaPassword(nullptr, QStringLiteral("Continuare?"), [] { return QString(); }));
    EXPECT_EQ(s.SelezionaDirectory(nullptr, QStringLiteral("Selezione percorso"), QString()),
              std::optional<QString>(QStringLiteral("/dati/sto")));
    EXPECT_EQ(s.ApriFile(nullptr, QStringLiteral("Selezione file testate DDT"), {}, {}), std::nullopt);
    // With the last argument false the summary asks nothing, so it takes no answer and is not
    // counted as unexpected. The next test passes true and is counted.
    EXPECT_FALSE(s.Riepilogo(nullptr, QStringLiteral("Esito verifica"), {QStringLiteral("x")}, false));
    s.Errore(nullptr, QStringLiteral("e"));
    s.Informazione(nullptr, QStringLiteral("i"));
    s.Messaggio(nullptr, QStringLiteral("m"));

    // All six queued answers have been taken, so nothing is left over.
    EXPECT_TRUE(s.RisposteEsaurite());
    EXPECT_EQ(s.DomandeInattese(), 0);
    // The list given to ChiediDueValori is recorded joined by newlines ("r1\nr2"). The two pickers
    // here get no folder or filter, so their recorded text is empty.
    EXPECT_EQ(s.Testi(), QStringList({"a", "Avviare?", "Connessione?", "r1\nr2", "Continuare?", "",
                                      "", "x", "e", "i", "m"}));
    QList<TipoInterazione> tipi;
    for (const auto &voce : s.Voci())
        tipi << voce.tipo;
    // A Conferma with the Avviso icon is recorded as ConfermaAvviso, not Conferma.
    EXPECT_EQ(tipi, (QList<TipoInterazione>{
                        TipoInterazione::Avviso, TipoInterazione::Conferma,
                        TipoInterazione::ConfermaAvviso, TipoInterazione::DueValori,
                        TipoInterazione::Password, TipoInterazione::Directory,
                        TipoInterazione::ApriFile, TipoInterazione::Riepilogo,
                        TipoInterazione::Errore, TipoInterazione::Informazione,
                        TipoInterazione::Messaggio}));
    EXPECT_EQ(s.Voci()[3].titolo, QStringLiteral("Non trovato dati.ini"));
}

TEST(InterazioneScriptata, DomandaSenzaRispostaERegistrataERispondeNo)
{
    TInterazioneScriptata s;
    // The queued password answer does not match any question below, so it stays queued and
    // RisposteEsaurite is false at the end.
    s.RispondiPassword(true);  // a password answer is no answer to a Yes/No question

    EXPECT_FALSE(s.Conferma(nullptr, QStringLiteral("Avviare?"), TIconaDomanda::Domanda));
    EXPECT_FALSE(s.Riepilogo(nullptr, QStringLiteral("Esito verifica"), {}, true));
    // With no answer queued the pair is not accepted, and the values passed in come back
    // unchanged.
    const TRispostaDueValori due =
        s.ChiediDueValori(nullptr, QStringLiteral("t"), {}, QStringLiteral("v1"), QStringLiteral("v2"));
    EXPECT_FALSE(due.accettato);
    EXPECT_EQ(due.valore1, QStringLiteral("v1"));
    EXPECT_EQ(s.SalvaFile(nullptr, QStringLiteral("Salvataggio file export"), QStringLiteral("a.csv")),
              std::nullopt);

    // Four unexpected questions: Conferma, Riepilogo with true, ChiediDueValori and SalvaFile.
    EXPECT_EQ(s.DomandeInattese(), 4);
    EXPECT_FALSE(s.RisposteEsaurite());
    // Azzera drops both the recorded calls and the answer still queued.
    s.Azzera();
    EXPECT_TRUE(s.Voci().isEmpty());
    EXPECT_TRUE(s.RisposteEsaurite());
}

// A queued cancellation is an answer, so a question it ends is not counted as unexpected.
TEST(InterazioneScriptata, AnnulloEsplicitoNonEInatteso)
{
    TInterazioneScriptata s;
    s.AnnullaDueValori();
    s.AnnullaPercorso();
    EXPECT_FALSE(s.ChiediDueValori(nullptr, QStringLiteral("t"), {}, {}, {}).accettato);
    EXPECT_EQ(s.SelezionaDirectory(nullptr, QStringLiteral("t"), QString()), std::nullopt);
    EXPECT_EQ(s.DomandeInattese(), 0);
}

TEST(InterazioneUtente, OggettoTemporaneoSostituisceEPoiRipristinaQuelloReale)
{
    // The default object is what InterazioneUtente() returns when no temporary override is active.
    ImpostaInterazionePredefinita(&InterazioneQt());
    TInterazioneScriptata esterna;
    TInterazioneScriptata interna;
    {
        TInterazioneTemporanea a(esterna);
        {
            // The inner override wins while it lives; leaving its scope brings back the outer one,
            // not the default.
            TInterazioneTemporanea b(interna);
            InterazioneUtente().Avviso(nullptr, QStringLiteral("interna"));
        }
        InterazioneUtente().Avviso(nullptr, QStringLiteral("esterna"));
    }
    EXPECT_EQ(&InterazioneUtente(), &InterazioneQt());
    EXPECT_EQ(interna.Testi(), QStringList{QStringLiteral("interna")});
    EXPECT_EQ(esterna.Testi(), QStringList{QStringLiteral("esterna")});
    // Clears the default so later tests do not inherit it.
    ImpostaInterazionePredefinita(nullptr);
}

} // namespace

// The real save dialog, read before it closes: a full name starts in its folder, a bare name in
// the folder of the last file saved (never the process's working folder), with the file type
// the caller gives.
TEST(InterazioneQtSalvaFile, PartenzaDalValoreEConIlTipoDelFile)
{
    // Two separate folders let the test tell the folder of the given name from the folder of the
    // last save.
    QTemporaryDir prima, seconda;
    ASSERT_TRUE(prima.isValid() && seconda.isValid());
    struct Visto {
        QString cartella, filtro, nome;
    };
    // Reads the dialog once it is up, then chooses `scelta` (or cancels when empty).
    const auto leggi = [](Visto &visto, const QString &scelta) {
        // SalvaFile blocks in the dialog's own event loop, so only a timer firing inside that loop
        // can reach the dialog. It polls every 20 ms until a visible modal QFileDialog is up, then
        // stops and deletes itself.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &visto, scelta] {
            auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialogo || !dialogo->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            // Canonical paths make the comparison hold when the temporary folders are reached
            // through symbolic links.
            visto.cartella = QDir(dialogo->directory()).canonicalPath();
            visto.filtro = dialogo->selectedNameFilter();
            visto.nome = dialogo->selectedFiles().value(0);
            if (scelta.isEmpty()) {
                dialogo->reject();
            } else {
                dialogo->selectFile(scelta);
                static_cast<QDialog *>(dialogo)->accept();
            }
        });
        timer->start(20);
    };
    const QString csv = QStringLiteral("File CSV (*.csv)");

    Visto visto;
    // First call: cancelled, so it returns nullopt, but the dialog has already opened in the
    // folder of the full name given.
    leggi(visto, QString());
    EXPECT_EQ(InterazioneQt().SalvaFile(nullptr, QStringLiteral("Salvataggio file export"),
                                        QDir(prima.path()).filePath(QStringLiteral("a.csv")), csv),
              std::nullopt);
    EXPECT_EQ(visto.cartella, QDir(prima.path()).canonicalPath());
    EXPECT_EQ(visto.filtro, csv);

    // Second call: accepting b.csv in the second folder makes that folder the one of the last file
    // saved.
    leggi(visto, QDir(seconda.path()).filePath(QStringLiteral("b.csv")));
    const auto scelto = InterazioneQt().SalvaFile(nullptr, QStringLiteral("Salvataggio file export"),
                                                  QDir(prima.path()).filePath(QStringLiteral("a.csv")), csv);
    ASSERT_TRUE(scelto.has_value());
    EXPECT_EQ(QDir(QFileInfo(*scelto).absolutePath()).canonicalPath(), QDir(seconda.path()).canonicalPath()) << scelto->toStdString();

    // Reset so values left from the earlier round cannot satisfy the checks below.
    visto = {};
    leggi(visto, QString());
    // A bare name: the dialog opens in the second folder, where b.csv was saved, with c.csv
    // proposed as the name.
    InterazioneQt().SalvaFile(nullptr, QStringLiteral("Salvataggio file export"), QStringLiteral("c.csv"), csv);
    EXPECT_EQ(visto.cartella, QDir(seconda.path()).canonicalPath());
    EXPECT_NE(visto.cartella, QDir::current().canonicalPath());
    EXPECT_EQ(QFileInfo(visto.nome).fileName(), QStringLiteral("c.csv"));
    EXPECT_EQ(visto.filtro, csv);
}
