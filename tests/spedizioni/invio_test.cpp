// What every carrier's send does alike, run against each carrier through a small adapter over
// its own fixture (tests/speed_invio/invio.h, tests/dhl_invio/invio.h): the refusals before
// anything leaves, a lost reply to the delivering rename, a stop during the upload. A carrier
// joins by adding its adapter to the list at the bottom; what is a carrier's own stays in its
// own tests.
#include "../dhl_invio/invio.h"
#include "../speed_invio/invio.h"
#include "base/interruzione.h"
#include "session/inviiincorso.h"
#include "session/sessioneddt.h"

#include <QDirIterator>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

using testsupport::AmbienteSpediz;

QString q(const char *testo)
{
    return QString::fromUtf8(testo);
}

// How a send ended, whichever carrier's outcome named it.
enum class Esito { Spedita, NessunDDT, Rifiutata, NonConfermata, Fallita, Bloccata };

template <class TEsito>
Esito esito(TEsito e)
{
    switch (e) {
    case TEsito::Spedita:
        return Esito::Spedita;
    case TEsito::NessunDDT:
        return Esito::NessunDDT;
    case TEsito::Rifiutata:
        return Esito::Rifiutata;
    case TEsito::NonConfermata:
        return Esito::NonConfermata;
    case TEsito::Fallita:
        return Esito::Fallita;
    default:
        return Esito::Bloccata;
    }
}

// One carrier's send on its own company, servers and folders.
class Corriere {
public:
    virtual ~Corriere() = default;

    // Queries with the filter as it stands and runs the send; `dopoInterrogazione` runs between.
    virtual Esito spedisci() = 0;
    virtual AmbienteSpediz &ambiente() = 0;
    virtual TFiltroSpedizDDT &filtro() = 0;
    virtual testsupport::FtpTestServer &ftp() = 0;
    virtual const TValoriStatus &valori() const = 0;
    virtual int vettore() const = 0;
    virtual TInterazioneScriptata &utente() = 0;
    virtual QStringList sottoAvanzamento() const = 0;
    virtual bool avanzamentoVisibile() const = 0;
    virtual std::function<void()> &alNascondere() = 0;
    // Replies that do not come are given up after two seconds.
    virtual void risposteBrevi() = 0;
    // The command of the rename that hands the send over ("RNTO:<text of its target>").
    virtual QString renameDellaConsegna() const = 0;
    // Every file of the carrier's folders on the server, and the local copy of the send's files
    // (the set written, DHL's file in Esportazione or Inviati).
    virtual QStringList sulServer() const = 0;
    virtual QStringList copiaLocale() const = 0;
    // Runs of DopoSpedizione; the notices the partner receives for a delivery, and those it
    // received (waiting for `attese`).
    virtual int dopo() const = 0;
    virtual int notificheDiUnaConsegna() const = 0;
    virtual int notifiche(int attese) = 0;

    std::function<void(Corriere &)> dopoInterrogazione;
    QList<int> documenti;  // those of the last query

    // Documents of the carrier in the status "sent", in the company.
    int inviati()
    {
        return ambiente()
            .colonna(QStringLiteral("SELECT COUNT(*) FROM DDT WHERE VETTORE=%1 AND STATUS_SPEDIZ='%2'")
                         .arg(vettore())
                         .arg(q(valori().Inviato)))
            .value(0)
            .toInt();
    }

protected:
    void interrogato(const QString &sessione)
    {
        documenti = ambiente().documenti(sessione);
        if (dopoInterrogazione)
            dopoInterrogazione(*this);
    }
};

class CorriereSpeed : public Corriere {
public:
    CorriereSpeed()
    {
        m_invio.dopoInterrogazione = [this](provaspeed::Invio &i) { interrogato(i.filtro->TimbroSessione()); };
    }
    Esito spedisci() override { return esito(m_invio.spedisci()); }
    AmbienteSpediz &ambiente() override { return m_invio.a; }
    TFiltroSpedizDDT &filtro() override { return *m_invio.filtro; }
    testsupport::FtpTestServer &ftp() override { return m_invio.ftp; }
    const TValoriStatus &valori() const override { return ValoriStatusSpeed; }
    int vettore() const override { return 1; }
    TInterazioneScriptata &utente() override { return m_invio.utente; }
    QStringList sottoAvanzamento() const override { return m_invio.utente.sottoAvanzamento; }
    bool avanzamentoVisibile() const override { return m_invio.avanzamento.visibile; }
    std::function<void()> &alNascondere() override { return m_invio.avanzamento.alNascondere; }
    void risposteBrevi() override { m_invio.risposteBrevi(); }
    QString renameDellaConsegna() const override { return q("RNTO:SPEDIZ_DDT_TEST"); }
    QStringList sulServer() const override { return m_invio.sulServer(); }
    QStringList copiaLocale() const override { return m_invio.esportati(); }
    int dopo() const override { return m_invio.dopo; }
    int notificheDiUnaConsegna() const override { return 1; }  // the mail notice
    int notifiche(int attese) override
    {
        if (attese > 0) {
            EXPECT_TRUE(m_invio.smtp.waitForMessages(attese));
        }
        return int(m_invio.smtp.messages().size());
    }

private:
    provaspeed::Invio m_invio;
};

class CorriereDHL : public Corriere {
public:
    CorriereDHL()
    {
        m_invio.dopoInterrogazione = [this](provadhl::Invio &i) { interrogato(i.filtro->TimbroSessione()); };
    }
    Esito spedisci() override { return esito(m_invio.spedisci()); }
    AmbienteSpediz &ambiente() override { return m_invio.a; }
    TFiltroSpedizDDT &filtro() override { return *m_invio.filtro; }
    testsupport::FtpTestServer &ftp() override { return m_invio.ftp; }
    const TValoriStatus &valori() const override { return ValoriStatusDHL; }
    int vettore() const override { return 2; }
    TInterazioneScriptata &utente() override { return m_invio.utente; }
    QStringList sottoAvanzamento() const override { return m_invio.utente.sottoAvanzamento; }
    bool avanzamentoVisibile() const override { return m_invio.avanzamento.visibile; }
    std::function<void()> &alNascondere() override { return m_invio.avanzamento.alNascondere; }
    void risposteBrevi() override { m_invio.risposteBrevi = true; }
    QString renameDellaConsegna() const override { return q("RNTO:wla/work"); }
    QStringList sulServer() const override { return m_invio.build() + m_invio.work(); }
    QStringList copiaLocale() const override { return m_invio.esportazione() + m_invio.inviati(); }
    int dopo() const override { return int(m_invio.spediti.size()); }
    int notificheDiUnaConsegna() const override { return 0; }  // DHL takes the file alone
    int notifiche(int) override { return 0; }

private:
    provadhl::Invio m_invio;
};

struct Adattatore {
    const char *nome;
    std::function<std::unique_ptr<Corriere>()> crea;
};

void PrintTo(const Adattatore &adattatore, std::ostream *os)
{
    *os << adattatore.nome;
}

class SpedizioneCorriere : public ::testing::TestWithParam<Adattatore> {};

// Cases that stop or end a send the same way for every carrier: what the run returns and says,
// and what it leaves (documents marked, files on the server and on disk, notices).
TEST_P(SpedizioneCorriere, EachCarrierStopsOrDeliversTheSameWay)
{
    // Another workstation's transaction, open while the send runs.
    std::unique_ptr<db::Transaction> altraPostazione;
    int segnatiDalTest = 0;
    const struct Caso {
        const char *nome;
        std::function<void(Corriere &)> prepara;
        Esito esito;
        TipoInterazione tipo;   // kind of the message that stops or ends the send
        const char *messaggio;  // its beginning
        bool consegnato;        // the send's files delivered and its documents marked
    } casi[] = {
        {"nessun DDT", [](Corriere &c) { c.filtro().Linea = q("NESSUNA"); }, Esito::NessunDDT, TipoInterazione::Avviso,
         "Nessun DDT individuato dall'interrogazione", false},
        // A document the carrier accepted, shown by the status choice "Accettato".
        {"status Accettato",
         [](Corriere &c) {
             c.ambiente().esegui(QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ='%1' WHERE ID=(SELECT MIN(ID) FROM DDT "
                                                "WHERE VETTORE=%2 AND COALESCE(STATUS_SPEDIZ,'')='')")
                                     .arg(q(c.valori().Accettato))
                                     .arg(c.vettore()));
             c.filtro().FiltroStatus = 5;
         },
         Esito::Rifiutata, TipoInterazione::Avviso,
         "Spedizione non consentita con il filtro Status:\n- Tutto\n- Accettato\n- Etichettato", false},
        {"DDT bloccato da un'altra postazione",
         [&](Corriere &c) {
             c.dopoInterrogazione = [&](Corriere &d) {
                 altraPostazione = std::make_unique<db::Transaction>(d.ambiente().database());
                 db::Statement(*altraPostazione, QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ=STATUS_SPEDIZ WHERE ID=%1")
                                                     .arg(d.documenti.value(0)))
                     .execute();
             };
         },
         Esito::Rifiutata, TipoInterazione::Avviso,
         "DDT in corso di spedizione da un'altra postazione:\rUn'altra postazione sta lavorando sugli stessi DDT: "
         "attendere che abbia finito e riprovare",
         false},
        {"DDT spedito dopo l'interrogazione",
         [&](Corriere &c) {
             c.dopoInterrogazione = [&](Corriere &d) {
                 d.ambiente().esegui(QStringLiteral("UPDATE DDT SET STATUS_SPEDIZ='%1' WHERE ID=%2")
                                         .arg(q(d.valori().Inviato))
                                         .arg(d.documenti.value(0)));
                 segnatiDalTest = 1;
             };
         },
         Esito::Rifiutata, TipoInterazione::Avviso, "Alcuni DDT sono stati spediti o modificati dopo l'interrogazione",
         false},
        // The delivering rename carried out, its reply lost: the server shows that the carrier
        // has the files.
        {"risposta alla rinomina di consegna persa",
         [](Corriere &c) {
             c.ftp().setDropReply({c.renameDellaConsegna()});
             c.risposteBrevi();
         },
         Esito::Spedita, TipoInterazione::Informazione, "Spedizione effettuata", true},
    };
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        const std::unique_ptr<Corriere> c = GetParam().crea();
        altraPostazione.reset();
        segnatiDalTest = 0;
        const int giaInviati = c->inviati();
        caso.prepara(*c);
        const Esito e = c->spedisci();
        if (altraPostazione)
            altraPostazione->rollback();

        const QStringList testi = c->utente().Testi();
        EXPECT_EQ(e, caso.esito) << testi.join(u'|').toStdString();
        const QStringList delTipo = c->utente().Testi(caso.tipo);
        ASSERT_FALSE(delTipo.isEmpty()) << testi.join(u'|').toStdString();
        EXPECT_TRUE(delTipo.last().startsWith(q(caso.messaggio))) << delTipo.last().toStdString();
        EXPECT_TRUE(c->sottoAvanzamento().isEmpty()) << c->sottoAvanzamento().join(u'|').toStdString();
        EXPECT_FALSE(c->avanzamentoVisibile());
        EXPECT_EQ(c->utente().DomandeInattese(), 0);

        EXPECT_EQ(c->inviati() - giaInviati, segnatiDalTest + (caso.consegnato ? int(c->documenti.size()) : 0));
        EXPECT_EQ(c->dopo(), e == Esito::Spedita ? 1 : 0);
        // Delivered: every file under its final name, as the local copy names it, and nothing else.
        if (caso.consegnato) {
            EXPECT_FALSE(c->sulServer().isEmpty());
            EXPECT_EQ(c->sulServer(), c->copiaLocale());
        } else {
            EXPECT_TRUE(c->sulServer().isEmpty()) << c->sulServer().join(u' ').toStdString();
            EXPECT_TRUE(c->copiaLocale().isEmpty()) << c->copiaLocale().join(u' ').toStdString();
        }
        const int attese = caso.consegnato ? c->notificheDiUnaConsegna() : 0;
        EXPECT_EQ(c->notifiche(attese), attese);
    }
}

// A stop (the window's "Annulla", a signal to spediz) while the server holds the first file's
// upload: the send settles itself before the stop ends it. Nothing of it stays on the server,
// its documents are free for the next send, and the journal records it as stopped.
TEST_P(SpedizioneCorriere, AStopDuringTheUploadLeavesNothingAndFreesTheDocuments)
{
    const std::unique_ptr<Corriere> c = GetParam().crea();
    const int giaInviati = c->inviati();
    c->ftp().setHeld({q("STOR")});
    // Asked from another thread, as a signal handler asks it, once the upload waits on the server.
    std::atomic<bool> fine{false};
    std::thread chiede([&] {
        for (int n = 0; n < 6000 && !fine; ++n) {
            if (c->ftp().log().contains(q("(held)"))) {
                interruzione::Richiedi();
                return;
            }
            QThread::msleep(10);
        }
    });
    // The server answers again once the send, stopped, hides its progress to settle.
    c->alNascondere() = [&] {
        if (interruzione::Richiesta())
            c->ftp().setHeld({});
    };
    bool fermato = false;
    try {
        c->spedisci();
    } catch (const EInterruzione &) {
        fermato = true;
    }
    fine = true;
    chiede.join();
    interruzione::Azzera();
    c->ftp().setHeld({});
    c->alNascondere() = nullptr;

    EXPECT_TRUE(fermato) << c->utente().Testi().join(u'|').toStdString();
    EXPECT_TRUE(c->ftp().log().contains(q("(held)")));
    EXPECT_TRUE(c->sulServer().isEmpty()) << c->sulServer().join(u' ').toStdString();
    EXPECT_EQ(c->inviati(), giaInviati);
    EXPECT_EQ(c->dopo(), 0);
    EXPECT_EQ(c->notifiche(0), 0);
    EXPECT_TRUE(c->sottoAvanzamento().isEmpty()) << c->sottoAvanzamento().join(u'|').toStdString();
    EXPECT_FALSE(c->avanzamentoVisibile());
    EXPECT_EQ(c->ambiente().colonna(q("SELECT ESITO FROM SPEDIZ_REGISTRO")), QStringList{q("interrotto")});
    // Free: claimed again at once by a send of the same query.
    inviiincorso::TInvioRegistrato nuovo(c->ambiente().database(), c->valori());
    c->filtro().Interroga();
    ASSERT_GT(c->filtro().NumeroDDT, 0);
    EXPECT_NO_THROW(nuovo.Prenota(c->filtro(), c->filtro().FiltroStatus, c->filtro().NumeroDDT));
    EXPECT_TRUE(nuovo.Aperto());
    if (nuovo.Aperto())
        nuovo.Rilascia();
}

INSTANTIATE_TEST_SUITE_P(Corrieri, SpedizioneCorriere,
                         ::testing::Values(Adattatore{"SpeedLogistik", [] { return std::unique_ptr<Corriere>(new CorriereSpeed); }},
                                           Adattatore{"DHL", [] { return std::unique_ptr<Corriere>(new CorriereDHL); }}),
                         [](const ::testing::TestParamInfo<Adattatore> &info) { return std::string(info.param.nome); });

} // namespace
