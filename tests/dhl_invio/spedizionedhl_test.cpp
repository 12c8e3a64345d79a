// The DHL send as the engines run it for the desk and for spediz: where each step stops, what it
// says and what it leaves behind (the file in Esportazione, Inviati, wla/build and wla/work, the
// status of the documents), against the test FTP server and a company of its own.
#include "invio.h"
#include "dhl/filtrospedizdhl.h"
#include "dhl/ftpdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "dhl/spedizionedhl.h"
#include "net/ftpclient.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/interazionescriptata.h"
#include "session/inviiincorso.h"
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace provadhl;

// Where the send left the file.
enum class File { Nessuno, Esportazione, Consegnato, ConsegnatoNonArchiviato };

TEST(SpedizioneDHL, EachStepStopsTheSendWithItsMessageAndLeavesWhatItShould)
{
    // The file is named after the sender's clock (fixed by the test), reserved for this file.
    const QString timbro = q("20270105100000000.csv");
    const struct Caso {
        const char *nome;
        std::function<void(Invio &)> prepara;
        TEsito esito;
        TipoInterazione tipo;  // kind of the message that stops or ends the send
        const char *messaggio; // its beginning
        File file;
        int inviati;           // documents marked INVIATO_A_DHL
    } casi[] = {
        {"cartella storico mancante", [](Invio &i) { i.a.parametro(parametri::DHL_DIR_STO_FILE, i.storico() + q("/no")); },
         TEsito::Rifiutata, TipoInterazione::Avviso, "Configurazione dati richiesti da DHL incompleta:\nDirectory storico file su disco \"",
         File::Nessuno, 0},
        {"senza utente FTP", [](Invio &i) { i.a.parametro(parametri::DHL_FTP_USER, {}); }, TEsito::Rifiutata,
         TipoInterazione::Avviso, "Configurazione connessione FTP incompleta:\nUsername mancante", File::Nessuno, 0},
        // A file where the folder Spedizioni should be: the verification cannot make its folders.
        {"cartelle non creabili",
         [](Invio &i) {
             QFile f(i.storico() + q("/Spedizioni"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         TEsito::Fallita, TipoInterazione::Errore, "Fallita creazione directory \"", File::Nessuno, 0},
        {"risposta No alla verifica", [](Invio &i) { i.risposte = {false}; }, TEsito::NonConfermata,
         TipoInterazione::Conferma, "Avviare la verifica di 2 DDT per la spedizione?", File::Nessuno, 0},
        {"risposta No alla spedizione", [](Invio &i) { i.risposte = {true, false}; }, TEsito::NonConfermata,
         TipoInterazione::Conferma, "Verifica completata senza anomalie o segnalazioni\nConfermare la spedizione?",
         File::Nessuno, 0},
        // A run that does not hand its file over leaves nothing in Esportazione.
        {"segnalazioni bloccanti", [](Invio &i) { i.documento(3, "XYZ", 1); }, TEsito::Bloccata,
         TipoInterazione::Riepilogo, "SEGNALAZIONI BLOCCANTI\n\nDoc. DDT n° 3 del 03/12/2026 - Prodotto DHL mancante\n\n"
         "Impossibile procedere con la spedizione", File::Nessuno, 0},
        {"avvisi, risposta No",
         [](Invio &i) {
             i.documento(3, "ECX", 0);
             i.risposte = {true, false};
         },
         TEsito::NonConfermata,
         TipoInterazione::RiepilogoDomanda, "AVVISI\n\nDoc. DDT n° 3 del 03/12/2026 - Nessun collo collegato\n\n"
         "Effettuare lo stesso la spedizione?", File::Nessuno, 0},
        {"avvisi, risposta Si", [](Invio &i) { i.documento(3, "ECX", 0); },
         TEsito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata", File::Consegnato, 3},
        {"password sbagliata", [](Invio &i) { i.a.parametro(parametri::DHL_FTP_PASSWORD, segreti::cifra(q("no"))); },
         TEsito::Fallita, TipoInterazione::Errore, "Impossibile stabilire la connessione:\n", File::Nessuno, 0},
        {"caricamento rifiutato", [](Invio &i) { i.ftp.setRefused({q("STOR")}); }, TEsito::Fallita,
         TipoInterazione::Errore, "Impossibile inviare il file:\nFallito caricamento file \"", File::Nessuno, 0},
        {"caricamento interrotto", [](Invio &i) { i.ftp.setDataFault(q("drop")); }, TEsito::Fallita,
         TipoInterazione::Errore, "Impossibile inviare il file:\nFallito caricamento file \"", File::Nessuno, 0},
        {"rinomina rifiutata", [](Invio &i) { i.ftp.setRefused({q("RNTO")}); }, TEsito::Fallita,
         TipoInterazione::Errore, "Impossibile inviare il file:\nFallito caricamento file \"", File::Nessuno, 0},
        // The rename into wla/work carried out, its reply lost: the server shows that DHL has it.
        {"risposta alla rinomina persa",
         [](Invio &i) {
             i.ftp.setDropReply({q("RNTO:wla/work")});
             i.risposteBrevi = true;
         },
         TEsito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata", File::Consegnato, 2},
        // The rename never reached: the file is taken back from wla/build.
        {"risposta al RNFR persa",
         [](Invio &i) {
             i.ftp.setDropReply({q("RNFR:wla/build")});
             i.risposteBrevi = true;
         },
         TEsito::Fallita, TipoInterazione::Errore, "Impossibile inviare il file:\nFallito caricamento file \"",
         File::Nessuno, 0},
        // DHL has the file when its copy into Inviati fails (a folder of its name there): the
        // documents are marked all the same, so that a new send does not hand them over twice.
        {"archiviazione fallita",
         [&timbro](Invio &i) {
             i.utente.allaDomanda = [&i, &timbro](const QString &testo) {
                 if (testo.startsWith(q("Verifica completata")))
                     QDir().mkpath(i.storico() + q("/Spedizioni/Inviati/") + timbro);
             };
         },
         TEsito::Spedita, TipoInterazione::Avviso, "Fallito copia file \"20270105100000000.csv\" da \"",
         File::ConsegnatoNonArchiviato, 2},
        // Without the upload nothing of the FTP settings is asked.
        {"invio FTP disabilitato",
         [](Invio &i) {
             i.a.parametro(parametri::DHL_FTP_DISABILITAINVIO, q("1"));
             i.a.parametro(parametri::DHL_FTP_USER, {});
             i.a.parametro(parametri::DHL_FTP_SERVER, {});
         },
         TEsito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata", File::Esportazione, 2},
        {"connessioni dati passive", [](Invio &i) { i.a.parametro(parametri::DHL_FTP_PASSIVO, q("1")); },
         TEsito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata", File::Consegnato, 2},
        {"tutto riuscito", [](Invio &) {}, TEsito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata",
         File::Consegnato, 2},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Invio i;
        i.filtro->Sessione = QDateTime(QDate(2026, 12, 13), QTime(11, 0));
        c.prepara(i);
        const TEsito esito = i.spedisci();
        const QStringList testi = i.utente.Testi();
        EXPECT_EQ(esito, c.esito) << testi.join(u'|').toStdString();
        const QStringList delTipo = i.utente.Testi(c.tipo);
        ASSERT_FALSE(delTipo.isEmpty()) << testi.join(u'|').toStdString();
        EXPECT_TRUE(delTipo.last().startsWith(q(c.messaggio))) << delTipo.last().toStdString();
        EXPECT_TRUE(i.utente.sottoAvanzamento.isEmpty()) << i.utente.sottoAvanzamento.join(u'|').toStdString();
        EXPECT_FALSE(i.avanzamento.visibile);
        EXPECT_EQ(i.utente.DomandeInattese(), 0);
        if (esito == TEsito::Bloccata) {
            EXPECT_EQ(i.utente.Testi(TipoInterazione::Conferma).size(), 1);  // only the first question
        }

        // DHL never sees a file in wla/work that is not complete, nor a half one left in wla/build.
        EXPECT_TRUE(i.build().isEmpty()) << i.build().join(u' ').toStdString();
        switch (c.file) {
        case File::Nessuno:
            EXPECT_TRUE(i.esportazione().isEmpty());
            EXPECT_TRUE(i.inviati().isEmpty());
            EXPECT_TRUE(i.work().isEmpty());
            break;
        case File::Esportazione:
            EXPECT_EQ(i.esportazione(), QStringList{timbro});
            EXPECT_TRUE(i.inviati().isEmpty());
            EXPECT_TRUE(i.work().isEmpty());
            break;
        case File::ConsegnatoNonArchiviato:
            EXPECT_EQ(i.esportazione(), QStringList{timbro});
            EXPECT_TRUE(i.inviati().isEmpty());
            EXPECT_EQ(i.work(), QStringList{timbro});
            EXPECT_TRUE(testi.last().startsWith(q("Spedizione effettuata: "))) << testi.join(u'|').toStdString();
            EXPECT_TRUE(i.utente.Testi(TipoInterazione::Avviso).last().endsWith(q("\nAttenzione: il file risulta comunque inviato")));
            break;
        case File::Consegnato:
            EXPECT_TRUE(i.esportazione().isEmpty());
            EXPECT_EQ(i.inviati(), QStringList{timbro});
            EXPECT_EQ(i.work(), QStringList{timbro});
            EXPECT_EQ(i.spediti, QStringList{i.storico() + q("/Spedizioni/Inviati/") + timbro});
            break;
        }
        EXPECT_EQ(i.status().count(q("INVIATO_A_DHL")), c.inviati) << i.status().join(u' ').toStdString();
    }
}

TEST(SpedizioneDHL, TheFileReachesDhlWholeAndTheBarFollowsTheDocuments)
{
    Invio i;
    ASSERT_FALSE(QFileInfo::exists(i.storico() + q("/Spedizioni")));
    EXPECT_EQ(i.spedisci(), TEsito::Spedita) << i.utente.Testi().join(u'|').toStdString();
    // The storage folder had none of the three folders: the verification made them.
    for (const char *cartella : {"/Spedizioni", "/Spedizioni/Esportazione", "/Spedizioni/Inviati"})
        EXPECT_TRUE(QFileInfo(i.storico() + q(cartella)).isDir()) << cartella;
    EXPECT_EQ(i.avanzamento.didascalie,
              (QStringList{q("Verifica in corso"), q("Invio file in corso"), q("Aggiornamento status DDT")}));
    EXPECT_EQ(i.avanzamento.barra, (QList<int>{50, 100}));
    ASSERT_EQ(i.work().size(), 1);
    QFile consegnato(i.ftp.root() + q("/wla/work/") + i.work()[0]);
    QFile archiviato(i.spediti.value(0));
    ASSERT_TRUE(consegnato.open(QIODevice::ReadOnly));
    ASSERT_TRUE(archiviato.open(QIODevice::ReadOnly));
    const QByteArray byte = consegnato.readAll();
    EXPECT_EQ(byte, archiviato.readAll());
    EXPECT_EQ(byte.count("\r\n"), 4);  // 3 parcels + 1
    EXPECT_EQ(i.status(), (QStringList{q("INVIATO_A_DHL"), q("INVIATO_A_DHL")}));
}

// A second send from the same window (same session stamp) after a completed one: the sent file is
// neither overwritten in Inviati nor replaced on the server; the new file takes a new stamp.
TEST(SpedizioneDHL, ASecondSendInTheSameWindowTakesANewName)
{
    Invio i;
    i.filtro->Sessione = QDateTime(QDate(2027, 1, 5), QTime(10, 0));  // the clock's own stamp
    ASSERT_EQ(i.spedisci(), TEsito::Spedita) << i.utente.Testi().join(u'|').toStdString();
    const QByteArray primo = [&] {
        QFile f(i.spediti.value(0));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();

    i.documento(3, "DOX", 2);
    ASSERT_EQ(i.spedisci(), TEsito::Spedita) << i.utente.Testi().join(u'|').toStdString();
    // The clock's stamp is the first file's: the next millisecond.
    const QStringList attesi{q("20270105100000000.csv"), q("20270105100000001.csv")};
    EXPECT_EQ(i.inviati(), attesi);
    EXPECT_EQ(i.work(), attesi);
    EXPECT_TRUE(i.esportazione().isEmpty());
    QFile f(i.spediti.value(0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), primo);
}

// A hand-over left in progress by a run that is gone (its lock released, as by a kill), with its
// file in Esportazione, settled by the next run: found in wla/work, its file reaches Inviati and
// the run, whose documents it held, ends as a send does with the hand-over in the journal as
// "riuscito"; found not delivered, its file leaves Esportazione and the run sends its own. A file
// already in wla/work under the name of a send stops it, untouched.
TEST(SpedizioneDHL, AHandOverLeftInProgressIsSettledFileAndAll)
{
    for (const bool consegnato : {true, false}) {
        SCOPED_TRACE(consegnato ? "delivered" : "not delivered");
        Invio i;
        i.filtro->Interroga();
        const QString nome = q("20270104090000000.csv");
        {
            inviiincorso::TInvioRegistrato morto(i.a.database(), ValoriStatusDHL);
            morto.Prenota(*i.filtro, i.filtro->FiltroStatus, i.filtro->NumeroDDT);
            const QList<inviiincorso::TFileServer> nomi = TFTPDHL::NomiServer(nome, morto.Id());
            morto.RegistraFile(nome, nomi);
            if (consegnato)
                morto.InConsegna();
            QDir().mkpath(i.storico() + q("/Spedizioni/Esportazione"));
            QFile locale(i.storico() + q("/Spedizioni/Esportazione/") + nome);
            ASSERT_TRUE(locale.open(QIODevice::WriteOnly));
            locale.write("il file del morto");
            QFile remoto(i.ftp.root() + u'/' + (consegnato ? nomi[0].definitivo : nomi[0].temporaneo));
            ASSERT_TRUE(remoto.open(QIODevice::WriteOnly));
        }  // its process gone

        EXPECT_EQ(i.spedisci(), TEsito::Spedita) << i.utente.Testi().join(u'|').toStdString();
        EXPECT_TRUE(i.utente.Testi().last().startsWith(q("Spedizione effettuata: "))) << i.utente.Testi().last().toStdString();
        EXPECT_TRUE(i.esportazione().isEmpty()) << i.esportazione().join(u' ').toStdString();
        EXPECT_TRUE(i.build().isEmpty());
        EXPECT_EQ(i.status().count(q("INVIATO_A_DHL")), 2);
        const QString esito = consegnato ? q("riuscito") : q("fallito");
        EXPECT_EQ(i.a.colonna(QStringLiteral("SELECT ESITO FROM SPEDIZ_REGISTRO WHERE TIMBRO='%1'").arg(nome)),
                  QStringList{esito});
        if (consegnato) {
            EXPECT_EQ(i.inviati(), QStringList{nome});
            EXPECT_EQ(i.work(), QStringList{nome});
            QFile f(i.storico() + q("/Spedizioni/Inviati/") + nome);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("il file del morto"));
            EXPECT_EQ(i.spediti, QStringList{f.fileName()});
        } else {
            EXPECT_EQ(i.inviati(), QStringList{q("20270105100000000.csv")});
            EXPECT_EQ(i.work(), QStringList{q("20270105100000000.csv")});
        }
    }

    // The name the next send would take, already in wla/work: never replaced.
    Invio i;
    QFile altrui(i.ftp.root() + q("/wla/work/20270105100000000.csv"));
    ASSERT_TRUE(altrui.open(QIODevice::WriteOnly));
    altrui.write("di un altro");
    altrui.close();
    EXPECT_EQ(i.spedisci(), TEsito::Fallita);
    EXPECT_TRUE(i.utente.Testi(TipoInterazione::Errore).value(0).contains(
        q("Sul server esiste già il file \"20270105100000000.csv\": l'invio si ferma per non sostituirlo")))
        << i.utente.Testi().join(u'|').toStdString();
    EXPECT_EQ(i.work(), QStringList{q("20270105100000000.csv")});
    ASSERT_TRUE(altrui.open(QIODevice::ReadOnly));
    EXPECT_EQ(altrui.readAll(), QByteArray("di un altro"));
    EXPECT_TRUE(i.build().isEmpty());
    EXPECT_TRUE(i.esportazione().isEmpty());
    EXPECT_EQ(i.status().count(q("INVIATO_A_DHL")), 0);
}

// A hand-over left in progress that held only some of the documents this run verified into its
// file, found delivered once the user confirmed: the file holds those documents too, so the run
// stops before the upload instead of handing DHL the same shipments twice.
TEST(SpedizioneDHL, ARunWhoseFileHoldsDocumentsASettledSendDeliveredStops)
{
    Invio i;
    const QString nome = q("20270104090000000.csv");
    {
        auto *primo = new TFiltroSpedizDDTDHL(i.a.radice.get(), i.a.dataModule.get());
        primo->FiltroStatus = 1;
        primo->DataFine = QDate(2026, 12, 1);  // the first document only
        primo->Interroga();
        ASSERT_EQ(primo->NumeroDDT, 1);
        inviiincorso::TInvioRegistrato morto(i.a.database(), ValoriStatusDHL);
        morto.Prenota(*primo, primo->FiltroStatus, primo->NumeroDDT);
        const QList<inviiincorso::TFileServer> nomi = TFTPDHL::NomiServer(nome, morto.Id());
        morto.RegistraFile(nome, nomi);
        morto.InConsegna();
        QFile remoto(i.ftp.root() + u'/' + nomi[0].definitivo);
        ASSERT_TRUE(remoto.open(QIODevice::WriteOnly));
    }  // its process gone

    EXPECT_EQ(i.spedisci(), TEsito::Rifiutata) << i.utente.Testi().join(u'|').toStdString();
    EXPECT_TRUE(i.utente.Testi(TipoInterazione::Avviso)
                    .value(0)
                    .startsWith(q("Alcuni DDT sono stati spediti o modificati dopo l'interrogazione")))
        << i.utente.Testi().join(u'|').toStdString();
    EXPECT_EQ(i.work(), QStringList{nome});
    EXPECT_TRUE(i.build().isEmpty());
    EXPECT_TRUE(i.esportazione().isEmpty());
    EXPECT_EQ(i.status(), (QStringList{q("INVIATO_A_DHL"), QString()}));
    EXPECT_TRUE(i.spediti.isEmpty());
}

// The configuration checks in their order: the storage folder, then the sender's data, then
// (on the FTP object) user, password, server.
TEST(SpedizioneDHL, ConfigurationChecksTellTheFirstMissingSetting)
{
    Invio i;
    auto *invio = new TInviaSpedizDHL(i.a.radice.get(), i.a.dataModule.get());
    invio->VerificaConfigurazione();
    const struct {
        const char *parametro;
        const char *messaggio;
    } mittente[] = {
        {parametri::DHL_ACCOUNT_NUMBER, "Parametro DHL Account Number mancante"},
        {parametri::DHL_NOME_MITTENTE, "Parametro Nome Mittente mancante"},
        {parametri::DHL_INDIRIZZO1_MITTENTE, "Parametro Indirizzo (1) Mittente mancante"},
        {parametri::DHL_CITTA_MITTENTE, "Parametro Città Mittente mancante"},
        {parametri::DHL_CAP_MITTENTE, "Parametro Cap Mittente mancante"},
    };
    const auto messaggio = [](const std::function<void()> &verifica) {
        try {
            verifica();
        } catch (const ESpediz &e) {
            return e.Messaggio();
        }
        return QString();
    };
    // Emptied from the last, each one becomes the first missing.
    for (int n = int(std::size(mittente)) - 1; n >= 0; --n) {
        invio->Parametri->SettaValore(QLatin1String(mittente[n].parametro), {});
        EXPECT_EQ(messaggio([&] { invio->VerificaConfigurazione(); }), q(mittente[n].messaggio));
    }
    const QString mancante = i.storico() + q("/manca");
    invio->Parametri->SettaValore(q(parametri::DHL_DIR_STO_FILE), mancante);
    EXPECT_EQ(messaggio([&] { invio->VerificaConfigurazione(); }),
              q("Directory storico file su disco \"") + mancante + q("\" non trovata"));
    EXPECT_FALSE(QFileInfo::exists(mancante));
    invio->Parametri->SettaValore(q(parametri::DHL_DIR_STO_FILE), {});
    EXPECT_EQ(messaggio([&] { invio->VerificaConfigurazione(); }), q("Directory storico file su disco mancante"));

    for (const auto &[parametro, atteso] : {std::pair{parametri::DHL_FTP_SERVER, "Server mancante"},
                                            std::pair{parametri::DHL_FTP_PASSWORD, "Password mancante"},
                                            std::pair{parametri::DHL_FTP_USER, "Username mancante"}}) {
        i.a.parametro(QLatin1String(parametro), {});
        TFTPDHL ftp(nullptr, i.a.dataModule.get());
        EXPECT_EQ(messaggio([&] { ftp.VerificaConfigurazione(); }), q(atteso));
    }
}

} // namespace
