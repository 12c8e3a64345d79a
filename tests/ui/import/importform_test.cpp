// The import window as the launch opens it: its controls, the plain file import, and with
// SPEDIZ_UTILIZZO_FTP "1" the count of the sets waiting on the FTP test server and the proposal
// of the oldest one.
#include "support/chiaveprovvisoria.h"
#include "support/insieme.h"
#include "import/segnalazioni.h"
#include "session/datamodulespediz.h"
#include "support/interazionescriptata.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "support/installazione.h"
#include "support/servers.h"
#include "support/testo.h"
#include "ui/import/spedizddtimportform.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::TInsieme;
using testsupport::FtpTestServer;
using testsupport::Schema;
using testsupport::TestInstallation;

namespace {

// Each test gets a company installation, a temporary folder with a key file and an existing
// storage folder, and scripted dialogs. It also has an FTP test server that conFtp must start. The
// window is opened only by apri(), after the parameters have been set.
class ImportFormTest : public ::testing::Test {
protected:
    ImportFormTest() : inst(Schema::Company), usa(utente)
    {
        chiaveProvvisoria.usa(cartella.file(q("spediz.key")));
        QDir().mkpath(storico());
    }
    // Destroys the form, then the data module, then the session, which is the reverse of how apri
    // builds them.
    ~ImportFormTest() override
    {
        form.reset();
        dataModule.reset();
        sessione.reset();
    }

    // Builds a fresh window each time, so it reads the parameters as they are at that call.
    void apri()
    {
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(TestInstallation::kUtente);
        dataModule = std::make_unique<TDataModuleSpediz>(nullptr, sessione.get());
        form = std::make_unique<TSpedizDDTImportForm>(nullptr, dataModule.get());
        form->show();
    }

    // One parameter row, replacing the one before.
    void parametro(const QString &nome, const QString &valore)
    {
        inst.execCompany(q("DELETE FROM TABX WHERE NOME = '%1'").arg(nome));
        inst.scriviParametro(nome, valore);
    }

    // The FTP account with its folders and the parameters pointing at it.
    void conFtp()
    {
        ASSERT_TRUE(ftp.start());
        QDir().mkpath(remoto() + q("/storico"));
        parametro(q("SPEDIZ_UTILIZZO_FTP"), q("1"));
        parametro(q("SPEDIZ_DIR_STO_FILE"), storico());
        // The server parameter takes the form "host:port".
        parametro(q("SPEDIZ_FTP_SERVER"), q("%1:%2").arg(ftp.host()).arg(ftp.port()));
        parametro(q("SPEDIZ_FTP_USER"), ftp.user());
        // The password is stored enciphered, so the form has to decipher it before connecting.
        parametro(q("SPEDIZ_FTP_PASSWORD"), segreti::cifra(ftp.password()));
    }

    // The five file boxes, in the same order as TSetSpediz::Files().
    QStringList caselle() const
    {
        return {form->EditFileTestate->text(), form->EditFileRighe->text(), form->EditFileDatiSpediz->text(),
                form->EditFileClienti->text(), form->EditFileAnaMag->text()};
    }

    QString remoto() const { return ftp.root() + q("/ddt_ordini_spedizione"); }
    QString storico() const { return cartella.file(q("storico")); }

    TestInstallation inst;
    testsupport::TestFolder cartella;
    TInterazioneScriptata utente;
    TInterazioneTemporanea usa;
    FtpTestServer ftp;
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<TDataModuleSpediz> dataModule;
    std::unique_ptr<TSpedizDDTImportForm> form;

private:
    testsupport::ChiaveProvvisoria chiaveProvvisoria;
};

TEST_F(ImportFormTest, APlainFileImportWindowImportsTheFiveFilesOfItsBoxes)
{
    parametro(q("SPEDIZ_DIR_STO_FILE"), cartella.path());
    // Empty, "0" and "si" all leave FTP off, since only "1" enables it. With FTP off the signals
    // panel is never created and its group stays hidden.
    for (const char *valore : {"", "0", "si"}) {
        SCOPED_TRACE(valore);
        parametro(q("SPEDIZ_UTILIZZO_FTP"), q(valore));
        apri();
        EXPECT_FALSE(form->UtilizzoFTP);
        EXPECT_EQ(form->Segnalazioni, nullptr);
        EXPECT_TRUE(form->Segnalazioni_Group->isHidden());
        EXPECT_TRUE(utente.Testi().isEmpty());
    }
    EXPECT_EQ(form->windowTitle(), q("Import DDT Spedizioni - Utente: %1 - Ditta: %2").arg(inst.nomeUtente(), inst.ditta()));
    EXPECT_EQ(form->size(), QSize(800, 600));

    // Each picker fills its own box; cancelling changes nothing. It starts in the newest
    // year/month folder of the storage folder, where the received sets are, and shows their
    // files; a box that names a file starts at that file's folder.
    for (const char *mese : {"2025/01", "2026/11", "2026/12", "2026/vecchi", "storico"})
        ASSERT_TRUE(QDir().mkpath(cartella.path() + u'/' + q(mese)));
    // The first press takes the path and fills the box; the second is cancelled and leaves the box
    // as it was.
    utente.RispondiPercorso(q("/dati/a.csv"));
    form->ButtonFileClienti->setFocus();
    QTest::keyClick(form->ButtonFileClienti, Qt::Key_Space);
    utente.AnnullaPercorso();
    QTest::keyClick(form->ButtonFileClienti, Qt::Key_Space);
    EXPECT_EQ(form->EditFileClienti->text(), q("/dati/a.csv"));
    EXPECT_EQ(utente.Voci().value(0).titolo, q("Selezione file clienti"));
    // The recorded picker text is the start folder, a newline and the file filter.
    EXPECT_EQ(utente.Voci().value(0).testo, cartella.path() + q("/2026/12\nFile CSV (*.csv)"));
    EXPECT_EQ(utente.Voci().value(1).testo, cartella.path() + q("/2026/12\nFile CSV (*.csv)"));
    // A box that names a file, even one that does not exist, makes its picker start in that file's
    // folder.
    form->EditFileRighe->setText(cartella.path() + q("/2025/01/SPEDIZ_DDT_RIGHE_2025_01_07_10_00_00.csv"));
    utente.AnnullaPercorso();
    QTest::keyClick(form->ButtonFileRighe, Qt::Key_Space);
    EXPECT_EQ(utente.Voci().value(2).testo, cartella.path() + q("/2025/01\nFile CSV (*.csv)"));
    form->EditFileRighe->clear();

    db::Database database;
    database.open(inst.companyDb());
    TInsieme s(database);
    // A set with one testate record, written as five files into the storage folder.
    s.aggiungi(TRuoloFileSet::Testate, {{"ID", "101"}, {"DATADOCUMENTO", "10/12/2026"}});
    const TSetSpediz set = s.scrivi(cartella.path());
    QList<QLineEdit *> edit{form->EditFileTestate, form->EditFileRighe, form->EditFileDatiSpediz,
                            form->EditFileClienti, form->EditFileAnaMag};
    for (int i = 0; i < 5; ++i) {
        edit[i]->setFocus();
        edit[i]->clear();
        // The paths are typed so the boxes change the way a user would change them.
        QTest::keyClicks(edit[i], set.Files()[size_t(i)]);
    }
    // Earlier records are cleared and one Yes is queued for the confirmation the import asks.
    utente.Azzera();
    utente.RispondiConferma(true);
    // Enter in a box runs "Acquisisci".
    QTest::keyClick(form->EditFileAnaMag, Qt::Key_Return);
    // The end says how many documents came in, and from which set.
    ASSERT_EQ(utente.Testi(TipoInterazione::Informazione).size(), 1);
    // At least one document, and a set name with no spaces.
    EXPECT_TRUE(QRegularExpression(q("^Elaborazione completata: [1-9]\\d* DDT acquisiti dal set \\S+$"))
                    .match(utente.Testi(TipoInterazione::Informazione)[0])
                    .hasMatch())
        << utente.Testi(TipoInterazione::Informazione)[0].toStdString();
    const QStringList memo = form->MemoRiepilogo->toPlainText().split(u'\n');
    EXPECT_EQ(memo.value(0), q("Acqusizione completata"));
    EXPECT_EQ(memo.value(1), q("Totale record testate acquisite: 1"));
    // The single testate record became one row of DDT.
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM DDT")), q("1"));
    EXPECT_TRUE(form->ButtonAcquisisci->isEnabled());
}

// Choosing the testate file fills the boxes of the files of its set that stand beside it; five
// files of different sets are imported together only after a question whose default is No.
TEST_F(ImportFormTest, TheTestateFileBringsItsSetAndAMixAsksFirst)
{
    apri();
    db::Database database;
    database.open(inst.companyDb());
    TInsieme s(database);
    s.aggiungi(TRuoloFileSet::Testate, {{"ID", "101"}, {"DATADOCUMENTO", "10/12/2026"}});
    const TSetSpediz primo = s.scrivi(cartella.path(), q("2026_12_01_08_00_00"));
    const TSetSpediz secondo = s.scrivi(cartella.path(), q("2026_12_02_08_00_00"));
    // The second set now lacks its clienti file.
    ASSERT_TRUE(QFile::remove(secondo.FileClienti));

    utente.RispondiPercorso(secondo.FileTestate);
    form->ButtonFileTestate->setFocus();
    QTest::keyClick(form->ButtonFileTestate, Qt::Key_Space);
    // Choosing the second set's testate file fills the boxes of its files that exist; clienti
    // stays empty.
    EXPECT_EQ(caselle(), (QStringList{secondo.FileTestate, secondo.FileRighe, secondo.FileDatiSpediz, QString(),
                                      secondo.FileAnaMag}));

    form->EditFileClienti->setFocus();
    // The clienti file of the first set makes the five files a mix of two timestamps.
    QTest::keyClicks(form->EditFileClienti, primo.FileClienti);
    utente.Azzera();
    utente.RispondiConferma(false);
    QTest::keyClick(form->EditFileClienti, Qt::Key_Return);
    ASSERT_EQ(utente.Voci().size(), 1);
    EXPECT_EQ(utente.Voci()[0].tipo, TipoInterazione::ConfermaAvvisoNo);
    // The question lists each file's timestamp, one per line, separated by \r.
    EXPECT_TRUE(utente.Voci()[0].testo.startsWith(q("I cinque file non sono dello stesso set (timbri diversi):\r"
                                                     "testate DDT: 2026_12_02_08_00_00\r")))
        << utente.Voci()[0].testo.toStdString();
    EXPECT_TRUE(utente.Voci()[0].testo.contains(q("clienti: 2026_12_01_08_00_00")));
    // Answering No imports nothing.
    EXPECT_EQ(inst.queryCompany(q("SELECT COUNT(*) FROM DDT")), q("0"));
}

TEST_F(ImportFormTest, CountsTheWaitingSetsAndProposesTheOldest)
{
    conFtp();
    db::Database database;
    database.open(inst.companyDb());
    TInsieme s(database);
    // Written out of order, so "oldest" must come from comparing timestamps, not from order of
    // writing.
    for (const char *timbro : {"2026_12_01_08_00_00", "2026_11_30_08_00_00", "2026_12_02_08_00_00"})
        s.scrivi(remoto(), q(timbro));
    apri();
    ASSERT_NE(form->Segnalazioni, nullptr);
    // Opening with a working connection raises no dialog.
    EXPECT_TRUE(utente.Testi().isEmpty()) << utente.Testi().join(u'\n').toStdString();
    EXPECT_TRUE(form->Segnalazioni_Group->isVisible());
    EXPECT_EQ(form->Segnalazioni_LabelFiles->text(), q("3"));
    EXPECT_EQ(form->Segnalazioni->PrimoSet, q("2026_11_30_08_00_00"));

    // A proposal in January makes the storage folder's year and month.
    form->Segnalazioni->Oggi = [] { return QDate(2027, 1, 15); };
    // A leftover box value must be replaced by the proposal.
    form->EditFileTestate->setText(q("vecchio"));
    form->Segnalazioni_ButtonProponiAcq->click();
    // The expected local paths: the set's stamp under storage/2027/01.
    const auto atteso = TSetSpediz::DaTimbro(QDir(storico()).filePath(q("2027/01")) + u'/',
                                                      q("2026_11_30_08_00_00")).Files();
    EXPECT_EQ(caselle(), QStringList(atteso.begin(), atteso.end()));
    for (const QString &f : atteso)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    // The downloaded set is removed from the server, so the count drops from 3 to 2.
    EXPECT_EQ(form->Segnalazioni_LabelFiles->text(), q("2"));
    EXPECT_FALSE(QFile::exists(remoto() + q("/SPEDIZ_DDT_TEST_2026_11_30_08_00_00.csv")));
    EXPECT_TRUE(utente.Testi().isEmpty()) << utente.Testi().join(u'\n').toStdString();

    // A set missing its ana. mag. file: the other four arrive, the boxes stay empty.
    QFile::remove(remoto() + q("/SPEDIZ_DDT_ANAMAG_2026_12_01_08_00_00.csv"));
    form->Segnalazioni_ButtonProponiAcq->click();
    // On failure the boxes are emptied, not left with the previous proposal.
    EXPECT_EQ(caselle(), QStringList(5, QString()));
    ASSERT_EQ(utente.Testi(TipoInterazione::Avviso).size(), 1);
    EXPECT_TRUE(utente.Testi(TipoInterazione::Avviso)[0].startsWith(
        q("Fallita proposta acquisizione:\nDownload fallito:\n- Errore durante lo scaricamento del file "
          "\"SPEDIZ_DDT_ANAMAG_2026_12_01_08_00_00.csv\"")))
        << utente.Testi(TipoInterazione::Avviso)[0].toStdString();
    // The files downloaded before the failure stay in the storage folder.
    EXPECT_TRUE(QFile::exists(QDir(storico()).filePath(q("2027/01/SPEDIZ_DDT_CLIENTI_2026_12_01_08_00_00.csv"))));
    utente.Azzera();

    // Sets taken by someone else: the count is the one of the last search until "Verifica
    // presenza files" searches again; with nothing waiting the boxes are emptied.
    for (const QString &f : QDir(remoto()).entryList(QDir::Files))
        QFile::remove(remoto() + u'/' + f);
    // Only this search refreshes the count; a proposal alone relies on the last search.
    form->Segnalazioni_ButtonCercaFiles->click();
    EXPECT_EQ(form->Segnalazioni_LabelFiles->text(), q("0"));
    form->Segnalazioni_ButtonProponiAcq->click();
    EXPECT_EQ(caselle(), QStringList(5, QString()));
    // With nothing waiting the proposal only tells the user so.
    EXPECT_EQ(utente.Testi(), QStringList{q("Nessun gruppo di files da acquisire")});
}

TEST_F(ImportFormTest, AConnectionThatFailsAtOpeningLeavesTheGroupHidden)
{
    conFtp();
    // A port that refuses connections makes the connection attempt at opening fail.
    parametro(q("SPEDIZ_FTP_SERVER"), q("127.0.0.1:1"));  // nobody listens there
    apri();
    ASSERT_EQ(utente.Testi(TipoInterazione::Avviso).size(), 1) << utente.Testi().join(u'\n').toStdString();
    EXPECT_TRUE(utente.Testi(TipoInterazione::Avviso)[0].startsWith(
        q("E' abilitato l'utilizzo FTP ma è impossibile stabilire la connessione:\n")));
    EXPECT_TRUE(form->Segnalazioni_Group->isHidden());
    // The panel object exists but is not connected.
    EXPECT_FALSE(form->Segnalazioni->Connesso());

    // The question to connect: No changes nothing; Yes with the right server searches.
    utente.Azzera();
    utente.RispondiConferma(false);
    form->Segnalazioni_ButtonCercaFiles->click();
    // No only records the question: no connection, no search.
    EXPECT_EQ(utente.Testi(), QStringList{q("Connessione FTP non attiva: provare ad attivarla ora?")});
    EXPECT_EQ(utente.Voci().value(0).tipo, TipoInterazione::ConfermaAvviso);
    // The corrected server is read when the connection is tried again.
    parametro(q("SPEDIZ_FTP_SERVER"), q("%1:%2").arg(ftp.host()).arg(ftp.port()));
    utente.Azzera();
    utente.RispondiConferma(true);
    // After Yes it connects, then finds the remote folder empty.
    form->Segnalazioni_ButtonProponiAcq->click();
    EXPECT_EQ(utente.Testi(), (QStringList{q("Connessione FTP non attiva: provare ad attivarla ora?"),
                                           q("Nessun gruppo di files da acquisire")}));
    EXPECT_TRUE(form->Segnalazioni->Connesso());
    // Connecting later does not show the group hidden at opening.
    EXPECT_TRUE(form->Segnalazioni_Group->isHidden());

    // The storage folder is checked before anything is fetched.
    parametro(q("SPEDIZ_DIR_STO_FILE"), cartella.file(q("manca")));
    utente.Azzera();
    form->Segnalazioni_ButtonProponiAcq->click();
    EXPECT_EQ(utente.Testi(), QStringList{q("Configurazione incompleta:\nDirectory storico file su disco \"%1\" non trovata")
                                              .arg(cartella.file(q("manca")))});
}

} // namespace
