/*
 * Builds a DHL send scenario for tests. It uses its own company, settings, key file, test FTP
 * server, two carrier-2 DDTs and a filter, then runs the send against them. The constructor sets
 * everything up: it points SPEDIZ_CHIAVE at a key in the test folder, starts the server, creates
 * wla/build, wla/work and the storage folder, writes the settings and inserts the data. Tests
 * change the public fields or settings before calling `spedisci`. `spedisci` runs the query, then
 * the optional `dopoInterrogazione` hook, then queues `risposte` on the interaction and runs
 * TSpedizioneDHL with a fixed clock. The destructor restores the key variable.
 */
#pragma once
// Two clean DHL documents on a company of their own, the DHL settings and the FTP server with
// DHL's folders, with a progress and an interaction that record what the send showed: the
// fixture of the send's tests, here and in the table every carrier runs (tests/spedizioni).
#include "../speed/ambiente.h"
#include "dhl/filtrospedizdhl.h"
#include "dhl/ftpdhl.h"
#include "dhl/inviaspedizdhl.h"
#include "dhl/spedizionedhl.h"
#include "net/ftpclient.h"
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "support/avanzamentoregistrato.h"
#include "support/servers.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace provadhl {

using testsupport::AmbienteSpediz;
using testsupport::AvanzamentoRegistrato;
using testsupport::InterazioneControllata;
using testsupport::Schema;
using TEsito = TSpedizioneDHL::TEsito;

inline QString q(const char *testo)
{
    return QString::fromUtf8(testo);
}

// Two clean DHL documents (3 parcels and 1) on a company of their own, the DHL settings, the
// FTP server with DHL's folders.
class Invio {
public:
    Invio()
    {
        // The environment is process-wide, so the previous value is saved here and put back by the
        // destructor.
        m_chiavePrecedente = qgetenv("SPEDIZ_CHIAVE");
        qputenv("SPEDIZ_CHIAVE", QFile::encodeName(cartelle.file(q("spediz.key"))));
        EXPECT_TRUE(ftp.start());
        QDir().mkpath(ftp.root() + q("/wla/build"));
        QDir().mkpath(ftp.root() + q("/wla/work"));
        QDir().mkpath(storico());
        const struct {
            const char *nome;
            QString valore;
        } impostazioni[] = {
            {parametri::DHL_TRASPORTATORE, q("2")},
            {parametri::DHL_ACCOUNT_NUMBER, q("960123456")},
            {parametri::DHL_NOME_MITTENTE, q("Confezioni Bellavista")},
            {parametri::DHL_INDIRIZZO1_MITTENTE, q("Via Emilia 1")},
            {parametri::DHL_CITTA_MITTENTE, q("Carpi")},
            {parametri::DHL_CAP_MITTENTE, q("41012")},
            {parametri::DHL_DIR_STO_FILE, storico()},
            {parametri::DHL_FTP_SERVER, QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port())},
            {parametri::DHL_FTP_USER, ftp.user()},
            {parametri::DHL_FTP_PASSWORD, segreti::cifra(ftp.password())},
            {parametri::DHL_FTP_DISABILITAINVIO, q("0")},
        };
        for (const auto &i : impostazioni)
            a.parametro(QLatin1String(i.nome), i.valore);
        // One customer and one carton type are shared by all documents. The carton type is S40, at
        // 4.5 weight and 40×20×30.
        a.esegui(q("INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CITTA, CAP, CODICEPAESE) "
                   "VALUES ('C1', 'Rossi Moda', 'Via Roma 12', 'Torino', '10100', 'IT')"));
        a.esegui(q("INSERT INTO TIPICARTONI (CODICE, PESO, LUNGHEZZA, ALTEZZA, PROFONDITA) VALUES ('S40', 4.5, 40, 20, 30)"));
        documento(1, "ECX", 3);
        documento(2, "DOX", 1);
        filtro = new TFiltroSpedizDDTDHL(a.radice.get(), a.dataModule.get());
        // Both documents are inserted without STATUS_SPEDIZ.
        filtro->FiltroStatus = 1;
    }
    ~Invio() { qputenv("SPEDIZ_CHIAVE", m_chiavePrecedente); }

    // A DDT of the DHL carrier with its shipping data and `colli` parcels.
    void documento(int id, const char *prodotto, int colli)
    {
        // The id fills ID, NDOCUMENTO and the day of the date: id 3 gives '2026-12-03'. Only
        // single-digit ids produce a valid date.
        a.esegui(QStringLiteral("INSERT INTO DDT (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, VETTORE) "
                                "VALUES (%1, 'DDT', '2026-12-0%1', '%1', 'C1', 2)")
                     .arg(id));
        a.esegui(QStringLiteral("INSERT INTO DATI_SPEDIZ (ID, LINEA, ID_DOC, CODICEPRODOTTODHL, DESCRIZIONE) "
                                "VALUES (%1, 'DDT', %1, '%2', 'Abiti')")
                     .arg(id)
                     .arg(q(prodotto)));
        // Parcel IDs are `id*10+c`, so document 1 gets 11, 12 and 13, and document 2 gets 21. They
        // stay unique only while `colli` is below 10.
        for (int c = 1; c <= colli; ++c)
            a.esegui(QStringLiteral("INSERT INTO PKLISTCOLLI (ID, CODICE, TIPOCARTONE, LINEADOC, IDDOC) "
                                    "VALUES (%1, 'P%1', 'S40', 'DDT', %2)")
                         .arg(id * 10 + c)
                         .arg(id));
    }

    TEsito spedisci()
    {
        filtro->Interroga();
        // The hook runs after the query, so it can change data or files the selection has already
        // seen.
        if (dopoInterrogazione)
            dopoInterrogazione(*this);
        utente.Azzera();
        // The answers are queued in order, one for each confirmation the send asks for.
        for (bool r : risposte)
            utente.RispondiConferma(r);
        TSpedizioneDHL spedizione(a.radice.get(), a.dataModule.get(), utente, avanzamento);
        spedizione.PreparaInvio = [this](TInviaSpedizDHL &invio) {
            // A fixed clock keeps the name of the produced file the same on every run.
            invio.Orologio = [] { return QDateTime(QDate(2027, 1, 5), QTime(10, 0)); };
        };
        spedizione.PreparaFTP = [this](TFTPDHL &ftp) {
            // The shorter timeouts apply only when `risposteBrevi` is set. The response timeout is
            // 2 seconds and the closing timeout 1 second.
            if (risposteBrevi) {
                net::Timeouts t;
                t.response = std::chrono::seconds(2);
                t.closing = std::chrono::seconds(1);
                ftp.ClientFTP().setTimeouts(t);
            }
        };
        spedizione.DopoSpedizione = [this](const TInviaSpedizDHL &invio) { spediti << invio.FileSpedizione; };
        return spedizione.Esegui(*filtro);
    }

    QString storico() const { return cartelle.file(q("dhl")); }
    QStringList files(const QString &cartella) const { return QDir(cartella).entryList(QDir::Files, QDir::Name); }
    QStringList esportazione() const { return files(storico() + q("/Spedizioni/Esportazione")); }
    QStringList inviati() const { return files(storico() + q("/Spedizioni/Inviati")); }
    QStringList work() const { return files(ftp.root() + q("/wla/work")); }
    QStringList build() const { return files(ftp.root() + q("/wla/build")); }
    QStringList status()
    {
        return a.colonna(q("SELECT COALESCE(STATUS_SPEDIZ,'') FROM DDT ORDER BY ID"));
    }

    AmbienteSpediz a{Schema::Company};
    testsupport::TestFolder cartelle;
    testsupport::FtpTestServer ftp;
    AvanzamentoRegistrato avanzamento;
    InterazioneControllata utente{avanzamento};
    TFiltroSpedizDDTDHL *filtro;
    // Two yes answers, one for each of the two confirmations.
    QList<bool> risposte{true, true};
    std::function<void(Invio &)> dopoInterrogazione;
    QStringList spediti;  // FileSpedizione of each completed send
    bool risposteBrevi = false;  // a reply that does not come is given up after two seconds

private:
    QByteArray m_chiavePrecedente;
};

} // namespace provadhl
