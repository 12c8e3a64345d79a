// The SpeedLogistik send and the FTP connection step as the engines run them for the desk and
// for spediz: where each step stops, what it says, and what it leaves behind (status of the
// documents, set on disk and on the FTP server, mail), against real servers and databases.
#include "invio.h"
#include "net/ftpclient.h"
#include "session/avanzamento.h"
#include "session/parametrimodulo.h"
#include "session/errore.h"
#include "session/datamodulespediz.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/collegamentoftpspeed.h"
#include "speed/filtrospedizspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/ftpspeedcaricomerce.h"
#include "speed/inviaspedizspeed.h"
#include "speed/spedizionespeed.h"
#include "support/servers.h"
#include "session/interazionescriptata.h"
#include "session/inviiincorso.h"
#include "session/sessioneddt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace provaspeed;

// What a send left behind.
enum class Set { Nessuno, Locale, SulServer };

// Each case changes one thing in a ready Invio, runs the send, and checks the outcome, the last
// message of the expected kind, and what is left behind: the documents marked, the set on disk and
// on the server, and the mail.
TEST(SpedizioneSpeed, EachStepStopsTheSendWithItsMessageAndLeavesWhatItShould)
{
    const struct Caso {
        const char *nome;
        std::function<void(Invio &)> prepara;
        bool connetti;
        TEsito esito;
        TipoInterazione tipo;      // kind of the message that stops or ends the send
        const char *messaggio;     // its beginning
        // True when every selected document ends marked as sent, false when none does; the check
        // below allows no partial result.
        bool statusScritto;
        // Nessuno means no file exported; Locale means the five files of a set only on disk;
        // SulServer means the same five also on the FTP server.
        Set set;
        // True when exactly one message reaches the test mail server.
        bool mail;
    } casi[] = {
        {"status Etichettato", [](Invio &i) { i.filtro->FiltroStatus = 6; }, true, TEsito::Rifiutata,
         TipoInterazione::Avviso, "Spedizione non consentita con il filtro Status:\n- Tutto\n- Accettato\n- Etichettato",
         false, Set::Nessuno, false},
        {"cartella storico mancante", [](Invio &i) { i.a.parametro(parametri::SPEDIZ_DIR_STO_FILE, {}); }, true,
         TEsito::Rifiutata, TipoInterazione::Avviso, "Configurazione incompleta:\nDirectory storico file su disco mancante",
         false, Set::Nessuno, false},
        {"FTP non collegato", [](Invio &) {}, false, TEsito::Rifiutata, TipoInterazione::Avviso,
         "E' attiva l'opzione di caricamento FTP dei file ma il collegamento FTP non è attivo", false, Set::Nessuno, false},
        {"mail non configurata", [](Invio &i) { i.a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER, {}); }, true,
         TEsito::Rifiutata, TipoInterazione::Avviso, "Configurazione invio mail incompleta:\nUsername account mancante",
         false, Set::Nessuno, false},
        {"server di posta spento", [](Invio &i) { i.smtp.stop(); }, true, TEsito::Rifiutata, TipoInterazione::Avviso,
         "Impossibile stabilire la connessione al server di posta:\n", false, Set::Nessuno, false},
        {"risposta No", [](Invio &i) { i.risposta = false; }, true, TEsito::NonConfermata, TipoInterazione::Conferma,
         "Avviare l'export di ", false, Set::Nessuno, false},
        {"caricamento rifiutato", [](Invio &i) { i.ftp.setRefused({q("STOR")}); }, true, TEsito::Fallita,
         TipoInterazione::Errore, "Caricamento FTP fallito:\n", false, Set::Locale, false},
        // A rename carried out whose reply never comes: the server shows what happened.
        {"risposta al rename del testate persa",
         [](Invio &i) {
             // The server carries out the testate rename but never answers it, and the case
             // expects Spedita with the set on the server, so the send must find its final name
             // there and count the documents as delivered.
             i.ftp.setDropReply({q("RNTO:SPEDIZ_DDT_TEST")});
             i.risposteBrevi();
             // Takes the number of marked documents at the mail step, which is later compared with
             // the full count to show the status is committed before the mail goes.
             i.avanzamento.alPasso = [&i](const QString &passo) {
                 if (passo == q("Invio mail"))
                     i.inviatiPrimaDellaMail = i.inviati();
             };
         },
         true, TEsito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata", true, Set::SulServer, true},
        {"risposta al rename dei clienti persa",
         [](Invio &i) {
             // A lost reply on the clients rename, which comes before the testate one, is expected
             // to end as Fallita, with the files on disk only and nothing on the server.
             i.ftp.setDropReply({q("RNTO:SPEDIZ_DDT_CLIENTI")});
             i.risposteBrevi();
         },
         true, TEsito::Fallita, TipoInterazione::Errore, "Caricamento FTP fallito:\n", false, Set::Locale, false},
        {"rename del testate rifiutato", [](Invio &i) { i.ftp.setRefused({q("RNTO@5")}); }, true, TEsito::Fallita,
         TipoInterazione::Errore, "Caricamento FTP fallito:\nIl server FTP non ha accettato il nome definitivo \"ddt_ordini_spedizione/SPEDIZ_DDT_TEST_",
         false, Set::Locale, false},
        // Known before anything is sent, not after the upload.
        {"oggetto della mail con un a capo",
         [](Invio &i) { i.a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO, q("Nuovo\r\nBcc: altri@example")); },
         true, TEsito::Rifiutata, TipoInterazione::Avviso, "Configurazione invio mail incompleta:\nOggetto non valido",
         false, Set::Nessuno, false},
        {"mail rifiutata", [](Invio &i) { i.a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD, segreti::cifra(q("no"))); },
         true, TEsito::Spedita, TipoInterazione::Avviso, "Invio mail fallito:\n", true, Set::SulServer, false},
        {"senza FTP", [](Invio &i) { i.a.parametro(parametri::SPEDIZ_UTILIZZO_FTP, q("0")); }, true, TEsito::Spedita,
         TipoInterazione::Informazione, "Spedizione effettuata", true, Set::Locale, false},
        {"tutto riuscito",
         [](Invio &i) {
             // The documents are marked, committed, before the mail goes: a send that dies while
             // the mail server stalls does not send them again.
             i.avanzamento.alPasso = [&i](const QString &passo) {
                 if (passo == q("Invio mail"))
                     i.inviatiPrimaDellaMail = i.inviati();
             };
         },
         true, TEsito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata", true, Set::SulServer, true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case gets a fresh Invio, so no case sees the parameters, files or mail of another.
        Invio i;
        c.prepara(i);
        // With connetti false the FTP connection is not made before the send, which is the FTP non
        // collegato case.
        const TEsito esito = i.spedisci(c.connetti);
        const QStringList testi = i.utente.Testi();
        EXPECT_EQ(esito, c.esito) << testi.join(u'|').toStdString();
        // Every case, whatever its outcome, must show at least one message.
        ASSERT_FALSE(testi.isEmpty());
        const QStringList delTipo = i.utente.Testi(c.tipo);
        ASSERT_FALSE(delTipo.isEmpty()) << testi.join(u'|').toStdString();
        // Only the beginning is compared, because messages such as the ones about the mail server
        // or the upload go on with text that comes from the server.
        EXPECT_TRUE(delTipo.last().startsWith(q(c.messaggio))) << delTipo.last().toStdString();
        // No message box may appear while the progress window shows, and the window must be hidden
        // on every outcome, failures included.
        EXPECT_TRUE(i.utente.sottoAvanzamento.isEmpty()) << i.utente.sottoAvanzamento.join(u'|').toStdString();
        EXPECT_FALSE(i.avanzamento.visibile);

        // Documents are marked all together or not at all.
        EXPECT_EQ(i.inviati(), c.statusScritto ? i.documenti.size() : 0);
        EXPECT_EQ(i.dopo, esito == TEsito::Spedita ? 1 : 0);
        // A set is five files, and both Locale and SulServer keep them on disk.
        EXPECT_EQ(i.esportati().size(), c.set == Set::Nessuno ? 0 : 5);
        if (c.set == Set::SulServer) {
            // The server must hold the same five names as the disk, so no temporary name may be
            // left there.
            EXPECT_EQ(i.sulServer(), i.esportati());
        } else {
            // A failed or local-only send leaves nothing on the server, temporary files included.
            EXPECT_TRUE(i.sulServer().isEmpty()) << i.sulServer().join(u' ').toStdString();
        }
        if (c.mail) {
            // waitForMessages(1) gives the test mail server time to receive the one message before
            // the marking at the mail step is checked.
            EXPECT_TRUE(i.smtp.waitForMessages(1));
            EXPECT_EQ(i.inviatiPrimaDellaMail, i.documenti.size());
        }
        // With the mail server stopped, as in server di posta spento, its messages are not read
        // and count as zero.
        EXPECT_EQ(i.smtp.isRunning() ? i.smtp.messages().size() : 0, c.mail ? 1 : 0);
    }
}

// A send whose owner is gone (its lock released as by a kill) after each of its steps, with what
// the server then holds: settling decides from the server alone, and while it cannot, the
// documents stay claimed and a new send of them says why.
TEST(SpedizioneSpeed, ASendLeftInProgressIsSettledFromWhatTheServerShows)
{
    // Consegnato is settled as delivered, Liberato is freed with the send's own files removed,
    // Sospeso stays claimed because the server could not be checked, and InCorso is left alone
    // because its owner still runs.
    enum Esito { Consegnato, Liberato, Sospeso, InCorso };
    const struct Caso {
        const char *nome;
        int passi;  // 0 claimed, 1 names recorded, 2 final names found free, 3 the testate rename under way
        QList<int> finali, temporanei;  // files on the server, by their place in the rename order (4: testate)
        bool collegato;
        bool vivo;  // the owner still runs
        Esito esito;
        QList<int> altrui = {};  // final names that are not the send's: they stay when it is freed
    } casi[] = {
        {"solo prenotato", 0, {}, {}, true, false, Liberato},
        {"temporanei caricati", 1, {}, {0, 1, 2, 3, 4}, true, false, Liberato},
        {"quattro rinominati", 2, {0, 1, 2, 3}, {4}, true, false, Liberato},
        {"testate al suo nome", 3, {0, 1, 2, 3, 4}, {}, true, false, Consegnato},
        {"testate gia' preso dal partner", 3, {}, {}, true, false, Consegnato},
        {"rinomina del testate non arrivata", 3, {0, 1, 2, 3}, {4}, true, false, Liberato},
        {"testate sparito prima della rinomina", 2, {0, 1, 2, 3}, {}, true, false, Liberato},
        // Files under the final names that the send never renamed (another's, or older): no
        // delivery, and they stay.
        {"nomi definitivi altrui", 1, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, true, false, Liberato, {0, 1, 2, 3, 4}},
        {"testate altrui prima della consegna", 2, {0, 1, 2, 3, 4}, {4}, true, false, Liberato, {4}},
        {"senza collegamento", 3, {0, 1, 2, 3, 4}, {}, false, false, Sospeso},
        {"proprietario ancora vivo", 3, {0, 1, 2, 3}, {4}, true, true, InCorso},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Invio i;
        // The query fixes the session timestamp, and the documents of that session are the ones
        // the owner claims.
        i.filtro->Interroga();
        i.documenti = i.a.documenti(i.filtro->TimbroSessione());
        ASSERT_FALSE(i.documenti.isEmpty());
        // The names come from the real upload engine with a fixed timestamp, so the files placed
        // below match the names a send of this set would use.
        TFTPSpeedSpedizDDT caricamento(nullptr, i.connessione, i.a.dataModule.get());
        const QString timbro = q("2026_12_13_10_00_00");
        const QList<inviiincorso::TFileServer> nomi = caricamento.NomiServer(TSetSpediz::DaTimbro({}, timbro));
        auto proprietario = std::make_unique<inviiincorso::TInvioRegistrato>(i.a.database(), ValoriStatusSpeed);
        // The steps add up: a case with passi 3 has also been claimed, has its names recorded and
        // is marked as renaming.
        proprietario->Prenota(*i.filtro, i.filtro->FiltroStatus, i.filtro->NumeroDDT);
        if (c.passi >= 1)
            proprietario->RegistraFile(timbro, nomi);
        if (c.passi >= 2)
            proprietario->InRinomina();
        if (c.passi >= 3)
            proprietario->InConsegna();
        // Destroying the owner without calling Rilascia is what a killed process leaves behind,
        // while a live owner lasts through the settling.
        if (!c.vivo)
            proprietario.reset();
        // Places an empty file at a path relative to the FTP root.
        const auto metti = [&](const QString &percorso) {
            QFile f(i.ftp.root() + u'/' + percorso);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        };
        for (int n : c.finali)
            metti(nomi[n].definitivo);
        for (int n : c.temporanei)
            metti(nomi[n].temporaneo);

        // Without a connection SistemaSospesi gets no client and cannot look at the server, which
        // gives the Sospeso case.
        if (c.collegato) {
            ASSERT_TRUE(collegamentoftp::Attiva(*i.connessione, i.utente, i.avanzamento));
        }
        const inviiincorso::TSistemazione esito =
            inviiincorso::SistemaSospesi(i.a.database(), ValoriStatusSpeed, c.collegato ? &i.connessione->ClientFTP() : nullptr);
        // Only one send was left in progress, so at most one count is 1, and the send of a live
        // owner gets no row at all.
        EXPECT_EQ(esito.consegnati, c.esito == Consegnato ? 1 : 0);
        EXPECT_EQ(esito.liberati, c.esito == Liberato ? 1 : 0);
        EXPECT_EQ(esito.sospesi, c.esito == Sospeso ? 1 : 0);
        EXPECT_EQ(esito.righe.size(), c.esito == InCorso ? 0 : 1) << esito.righe.join(u'|').toStdString();
        // Documents are marked as sent only on delivery; freeing or suspending leaves them
        // unmarked.
        EXPECT_EQ(i.inviati(), c.esito == Consegnato ? i.documenti.size() : 0);

        QStringList attesi;  // on the server afterwards
        // Delivered or suspended sends keep every file, while a freed send loses all of its own
        // files. For example, testate altrui prima della consegna has finali 0 to 4 and temporaneo
        // 4, is freed, and leaves only the final testate name.
        if (c.esito != Liberato) {
            for (int n : c.finali)
                attesi << QFileInfo(nomi[n].definitivo).fileName();
            for (int n : c.temporanei)
                attesi << QFileInfo(nomi[n].temporaneo).fileName();
        }
        for (int n : c.altrui)
            attesi << QFileInfo(nomi[n].definitivo).fileName();
        attesi.sort();
        QStringList sulServer = i.sulServer();
        EXPECT_EQ(sulServer, attesi);

        // A new send of the same documents: free again, or refused with the reason.
        inviiincorso::TInvioRegistrato nuovo(i.a.database(), ValoriStatusSpeed);
        QString rifiuto;
        try {
            // The query runs again as a new send would; delivered documents are no longer
            // selected, so NumeroDDT is 0 and nothing is claimed.
            i.filtro->Interroga();
            if (i.filtro->NumeroDDT > 0)
                nuovo.Prenota(*i.filtro, i.filtro->FiltroStatus, i.filtro->NumeroDDT);
        } catch (const EErrore &e) {
            rifiuto = e.Messaggio();
        }
        switch (c.esito) {
        case Consegnato:
            EXPECT_EQ(i.filtro->NumeroDDT, 0);
            break;
        case Liberato:
            EXPECT_TRUE(rifiuto.isEmpty()) << rifiuto.toStdString();
            // Freed documents can be claimed at once by a new send.
            EXPECT_TRUE(nuovo.Aperto());
            break;
        case Sospeso:
            EXPECT_TRUE(rifiuto.contains(q("rimasto in sospeso e non ancora verificato sul server"))) << rifiuto.toStdString();
            break;
        case InCorso:
            EXPECT_EQ(rifiuto, q("DDT in corso di spedizione da un'altra postazione"));
            break;
        }
        // Releasing the new claim keeps it from outliving the case.
        if (nuovo.Aperto())
            nuovo.Rilascia();
    }
}

// A send left with its files uploaded, on an account that may not delete (pure-ftpd -K): the
// settling cannot free it, and says which files stay with the server's reason.
TEST(SpedizioneSpeed, FilesTheAccountMayNotDeleteAreNamedWithTheServersReason)
{
    // pure-ftpd with deletion forbidden makes the removal of the uploaded file fail, and the
    // checks below expect a 550 reply.
    testsupport::FtpServerOptions opzioni;
    opzioni.server = testsupport::FtpServerKind::PureFtpd;
    opzioni.mayNotDelete = true;
    Invio i(opzioni);
    i.filtro->Interroga();
    TFTPSpeedSpedizDDT caricamento(nullptr, i.connessione, i.a.dataModule.get());
    const QList<inviiincorso::TFileServer> nomi = caricamento.NomiServer(TSetSpediz::DaTimbro({}, q("2026_12_13_10_00_00")));
    {
        inviiincorso::TInvioRegistrato proprietario(i.a.database(), ValoriStatusSpeed);
        proprietario.Prenota(*i.filtro, i.filtro->FiltroStatus, i.filtro->NumeroDDT);
        proprietario.RegistraFile(q("2026_12_13_10_00_00"), nomi);
    }  // the owner is gone
    // Only the first temporary file is on the server; it is the one the settling tries to remove
    // and cannot.
    QFile f(i.ftp.root() + u'/' + nomi[0].temporaneo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(collegamentoftp::Attiva(*i.connessione, i.utente, i.avanzamento));
    const inviiincorso::TSistemazione esito =
        inviiincorso::SistemaSospesi(i.a.database(), ValoriStatusSpeed, &i.connessione->ClientFTP());
    // A file that cannot be removed keeps the send suspended rather than freed.
    EXPECT_EQ(esito.sospesi, 1);
    const QString righe = esito.righe.join(u'\n');
    EXPECT_TRUE(righe.contains(QStringLiteral("Non è stato possibile rimuovere dal server: %1 (550 ")
                                   .arg(QFileInfo(nomi[0].temporaneo).fileName())))
        << righe.toStdString();
    EXPECT_TRUE(righe.contains(q("Operation not permitted"))) << righe.toStdString();
    EXPECT_TRUE(QFile::exists(i.ftp.root() + u'/' + nomi[0].temporaneo));
}

// Two workstations (or a desk and spediz) sending the same period at the same time: the second
// stops before writing anything, and once the first is through, the old query of the second
// cannot send the documents again.
TEST(SpedizioneSpeed, TwoSendsAtOnceNeverSendTheSameDocuments)
{
    // The first send runs without FTP, so the race is only about the claim and the status of the
    // documents.
    Invio primo;
    primo.a.parametro(parametri::SPEDIZ_UTILIZZO_FTP, q("0"));
    // A second desk with its own session, data module and filter over the same company database,
    // queried here, before the first send starts.
    TTabXForm sessione;
    sessione.SetUserPerNum(testsupport::TestInstallation::kUtente);
    TDataModuleSpediz dataModule(nullptr, &sessione);
    ASSERT_TRUE(dataModule.Connesso());
    QObject radice;
    auto *filtro = new TFiltroSpedizDDTSpeed(&radice, &dataModule);
    filtro->FiltroStatus = 1;
    filtro->Interroga();
    AvanzamentoRegistrato avanzamento;
    InterazioneControllata utente{avanzamento};
    // Each call builds a new second send on the same filter without querying it again, clears the
    // messages recorded so far, and answers yes to the confirmation.
    const auto secondaSpedizione = [&] {
        utente.Azzera();
        utente.RispondiConferma(true);
        TSpedizioneSpeed seconda(&radice, &dataModule, utente, avanzamento);
        return seconda.Esegui(*filtro);
    };

    TEsito durante = TEsito::Spedita;
    // The second send runs at the first one's export step, while the first holds its claim, so it
    // must stop with the in-progress warning.
    primo.avanzamento.alPasso = [&](const QString &passo) {
        if (passo == q("Export in corso"))
            durante = secondaSpedizione();
    };
    EXPECT_EQ(primo.spedisci(), TEsito::Spedita) << primo.utente.Testi().join(u'|').toStdString();
    EXPECT_EQ(durante, TEsito::Rifiutata);
    EXPECT_TRUE(utente.Testi(TipoInterazione::Avviso)
                    .value(0)
                    .startsWith(q("DDT in corso di spedizione da un'altra postazione")))
        << utente.Testi().join(u'|').toStdString();

    primo.avanzamento.alPasso = nullptr;
    // Once the first send is through, the second one's query is out of date, and the send must see
    // that the documents changed since then and refuse.
    EXPECT_EQ(secondaSpedizione(), TEsito::Rifiutata);
    EXPECT_TRUE(utente.Testi(TipoInterazione::Avviso)
                    .value(0)
                    .startsWith(q("Alcuni DDT sono stati spediti o modificati dopo l'interrogazione")))
        << utente.Testi().join(u'|').toStdString();

    EXPECT_EQ(primo.esportati().size(), 5);  // one set only
    EXPECT_EQ(primo.inviati(), primo.documenti.size());
    filtro->AzzeraSessione();
}

// A desk stays open for hours: the send and the connection use the parameters as saved since
// by the settings window or another workstation, not as they were when the desk opened.
TEST(SpedizioneSpeed, SendAndConnectionReadTheParametersAsCommittedWhenTheyStart)
{
    Invio i;
    // Reading a parameter makes the desk take its snapshot, so the later direct writes to TABX
    // show whether the engines read past it.
    i.a.sessione->ValoreTabX(parametri::SPEDIZ_UTILIZZO_FTP);  // the desk's snapshot is taken
    const auto altroProgramma = [&](const char *nome, const QString &valore) {
        // Writes TABX directly, as another program would, without going through the desk's
        // session.
        i.a.installazione.execCompany(QStringLiteral("UPDATE TABX SET TESTO='%1' WHERE NOME='%2'").arg(valore, q(nome)));
    };
    altroProgramma(parametri::SPEDIZ_FTP_USER, q("nessuno"));
    // A user changed after the snapshot is already seen by the connection: the wrong user fails
    // and the right one connects.
    EXPECT_FALSE(collegamentoftp::Attiva(*i.connessione, i.utente, i.avanzamento));
    altroProgramma(parametri::SPEDIZ_FTP_USER, i.ftp.user());
    EXPECT_TRUE(collegamentoftp::Attiva(*i.connessione, i.utente, i.avanzamento));

    // FTP is turned off while the connection is open, and the send must read the new value and
    // export to disk only.
    altroProgramma(parametri::SPEDIZ_UTILIZZO_FTP, q("0"));
    EXPECT_EQ(i.spedisci(false), TEsito::Spedita) << i.utente.Testi().join(u'|').toStdString();
    EXPECT_TRUE(i.sulServer().isEmpty());
    EXPECT_EQ(i.esportati().size(), 5);
}

// In each case the connection step either connects or shows one message, and once connected it
// lists the receipts folder, which here holds a single file.
TEST(SpedizioneSpeed, TheConnectionStepWarnsErrsOrConnectsAndListsTheReceipts)
{
    const struct Caso {
        const char *nome;
        std::function<void(Invio &)> prepara;
        bool connesso;
        TipoInterazione tipo;
        const char *messaggio;
    } casi[] = {
        {"senza utente", [](Invio &i) { i.a.parametro(parametri::SPEDIZ_FTP_USER, {}); }, false, TipoInterazione::Avviso,
         "Impossibile stabilire la connessione FTP:\nUsername mancante"},
        {"password sbagliata", [](Invio &i) { i.a.parametro(parametri::SPEDIZ_FTP_PASSWORD, segreti::cifra(q("no"))); },
         false, TipoInterazione::Errore, "Impossibile stabilire la connsessione FTP:\n"},
        {"elenco rifiutato", [](Invio &i) { i.ftp.setRefused({q("NLST")}); }, true, TipoInterazione::Errore,
         "Impossibile caricare i files:\n"},
        {"collegato", [](Invio &) {}, true, TipoInterazione::Avviso, nullptr},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Invio i;
        // Puts one empty receipt file in comunicazioni_carichi_merce, the folder whose listing is
        // expected below.
        QDir().mkpath(i.ftp.root() + q("/comunicazioni_carichi_merce"));
        QFile carico(i.ftp.root() + q("/comunicazioni_carichi_merce/CARICO_001.csv"));
        ASSERT_TRUE(carico.open(QIODevice::WriteOnly));
        carico.close();
        c.prepara(i);
        // The engine is a child of radice and is freed together with the environment.
        auto *ftp = new TFTPSpeed(i.a.radice.get(), i.a.dataModule.get());
        EXPECT_EQ(collegamentoftp::Attiva(*ftp, i.utente, i.avanzamento), c.connesso);
        // Connesso must agree with what Attiva returned.
        EXPECT_EQ(ftp->Connesso(), c.connesso);
        std::optional<QStringList> elenco;
        // Receipts are listed only when connected; with NLST refused, ElencaCarichi returns no
        // list and shows an error.
        if (c.connesso) {
            TFTPSpeedCaricoMerce carichi(i.a.radice.get(), ftp, i.a.dataModule.get());
            elenco = collegamentoftp::ElencaCarichi(carichi, i.utente, i.avanzamento);
        }
        EXPECT_FALSE(i.avanzamento.visibile);
        EXPECT_TRUE(i.utente.sottoAvanzamento.isEmpty());
        // A failing case shows exactly one message, of the expected kind, and yields no list.
        if (c.messaggio) {
            ASSERT_EQ(i.utente.Testi().size(), 1) << i.utente.Testi().join(u'|').toStdString();
            ASSERT_EQ(i.utente.Testi(c.tipo).size(), 1);
            EXPECT_TRUE(i.utente.Testi(c.tipo)[0].startsWith(q(c.messaggio))) << i.utente.Testi(c.tipo)[0].toStdString();
            EXPECT_FALSE(elenco.has_value());
        } else {
            EXPECT_TRUE(i.utente.Testi().isEmpty()) << i.utente.Testi().join(u'|').toStdString();
            EXPECT_EQ(elenco, QStringList{q("CARICO_001.csv")});
        }
    }
}

} // namespace
