/*
 * Invio's constructor replaces SPEDIZ_CHIAVE with a key file in its own folder, starts the FTP and
 * SMTP test servers, creates the remote and history folders, writes the FTP and mail settings, and
 * builds the FTP connection and the filter; the destructor puts the previous variable back.
 * spedisci queries the filter, keeps the ids of the documents found, and runs a TSpedizioneSpeed
 * wired to the shared connection, progress and interaction. The remaining helpers read what the
 * send left in the folders and the database.
 */
#pragma once
// One SpeedLogistik send with FTP and mail on the demo company, on its own database, folders and
// servers, with a progress and an interaction that record what the send showed: the fixture of
// the send's tests, here and in the table every carrier runs (tests/spedizioni).
#include "../speed/ambiente.h"
#include "db/database.h"
#include "net/ftpclient.h"
#include "session/parametrimodulo.h"
#include "session/segreti.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/collegamentoftpspeed.h"
#include "speed/filtrospedizspeed.h"
#include "speed/spedizionespeed.h"
#include "support/avanzamentoregistrato.h"
#include "support/servers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace provaspeed {

using testsupport::AmbienteSpediz;
using testsupport::AvanzamentoRegistrato;
using testsupport::InterazioneControllata;
using TEsito = TSpedizioneSpeed::TEsito;

inline QString q(const char *testo)
{
    return QString::fromUtf8(testo);
}

// One send with FTP and mail on the demo company, on its own database, folders and servers.
class Invio {
public:
    explicit Invio(const testsupport::FtpServerOptions &opzioniFtp = {})
    {
        // Kept so that the destructor can restore it; otherwise this send's key would stay set for
        // later tests.
        m_chiavePrecedente = qgetenv("SPEDIZ_CHIAVE");
        qputenv("SPEDIZ_CHIAVE", QFile::encodeName(cartelle.file(QStringLiteral("spediz.key"))));
        EXPECT_TRUE(ftp.start(opzioniFtp));
        EXPECT_TRUE(smtp.start());
        QDir().mkpath(remoto());
        QDir().mkpath(remoto() + QStringLiteral("/storico"));
        QDir().mkpath(storico());
        a.parametro(parametri::SPEDIZ_TRASPORTATORE, q("1"));
        a.parametro(parametri::SPEDIZ_DIR_STO_FILE, storico());
        a.parametro(parametri::SPEDIZ_NOME_DEPOSITANTE, q("BELLAVISTA"));
        a.parametro(parametri::SPEDIZ_UTILIZZO_FTP, q("1"));
        // The FTP server setting is a single 'host:port' text.
        a.parametro(parametri::SPEDIZ_FTP_SERVER, QStringLiteral("%1:%2").arg(ftp.host()).arg(ftp.port()));
        a.parametro(parametri::SPEDIZ_FTP_USER, ftp.user());
        a.parametro(parametri::SPEDIZ_FTP_PASSWORD, segreti::cifra(ftp.password()));
        a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER, smtp.user());
        a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD, segreti::cifra(smtp.password()));
        a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP, smtp.host());
        a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PORTA, QString::number(smtp.port()));
        a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE, q("spedizioni@bellavista.example"));
        a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI, q("logistica@speed.example"));
        a.parametro(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO, q("Nuovo set DDT"));
        EXPECT_TRUE(a.sessione->SettaValoreMTabX(parametri::SPEDIZ_MAIL_INVIOSPEDIZ_TESTO, q("Buongiorno,\r\nnuovo set.")));
        // Both get a.radice as first argument. Invio never deletes them.
        connessione = new TFTPSpeed(a.radice.get(), a.dataModule.get());
        filtro = new TFiltroSpedizDDTSpeed(a.radice.get(), a.dataModule.get());
        filtro->FiltroStatus = 1;
    }
    ~Invio() { qputenv("SPEDIZ_CHIAVE", m_chiavePrecedente); }

    // A reply that does not come is given up after two seconds.
    void risposteBrevi()
    {
        net::Timeouts t;
        t.response = std::chrono::seconds(2);
        t.stall = std::chrono::seconds(2);
        t.closing = std::chrono::seconds(1);
        connessione->ClientFTP().setTimeouts(t);
    }

    // Queries with the filter as it stands and runs the send, the band connected when asked.
    TEsito spedisci(bool connetti = true)
    {
        filtro->Interroga();
        documenti = a.documenti(filtro->TimbroSessione());
        if (dopoInterrogazione)
            dopoInterrogazione(*this);
        // The link is activated only when asked and the FTP setting reads '1', so passing false or
        // turning FTP off sends without it.
        if (connetti && a.sessione->ValoreTabX(parametri::SPEDIZ_UTILIZZO_FTP) == q("1"))
            collegamentoftp::Attiva(*connessione, utente, avanzamento);
        // Recorded answers are cleared so that none carry over from an earlier call. The
        // confirmation answer is set after the send is built and just before Esegui.
        utente.Azzera();
        TSpedizioneSpeed spedizione(a.radice.get(), a.dataModule.get(), utente, avanzamento);
        // The send fetches the shared connection through this callback, and each completed send
        // increments dopo.
        spedizione.ConnessioneFTP = [this] { return connessione; };
        spedizione.DopoSpedizione = [this](const TInviaSpedizSpeed &) { ++dopo; };
        utente.RispondiConferma(risposta);
        return spedizione.Esegui(*filtro);
    }

    QString remoto() const { return ftp.root() + q("/ddt_ordini_spedizione"); }
    QString storico() const { return cartelle.file(q("storico")); }
    QStringList esportati() const
    {
        QStringList files;
        for (QDirIterator it(storico(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << QFileInfo(it.next()).fileName();
        files.sort();
        return files;
    }
    QStringList sulServer() const { return QDir(remoto()).entryList(QDir::Files, QDir::Name); }
    // Counts, among the documents of the last query, those whose STATUS_SPEDIZ reads INVIATO. A
    // NULL status reads as '' and counts as not sent.
    int inviati()
    {
        int n = 0;
        for (int id : documenti)
            n += a.colonna(QStringLiteral("SELECT COALESCE(STATUS_SPEDIZ,'') FROM DDT WHERE ID=%1").arg(id)).value(0) == q("INVIATO");
        return n;
    }

    AmbienteSpediz a;
    testsupport::TestFolder cartelle;
    testsupport::FtpTestServer ftp;
    testsupport::SmtpTestServer smtp;
    AvanzamentoRegistrato avanzamento;
    InterazioneControllata utente{avanzamento};
    TFTPSpeed *connessione;
    TFiltroSpedizDDTSpeed *filtro;
    QList<int> documenti;
    // Optional hook, run after documenti is filled and before the FTP link and the send.
    std::function<void(Invio &)> dopoInterrogazione;
    int inviatiPrimaDellaMail = -1;
    // Answer passed to RispondiConferma for the next send; true unless a test changes it.
    bool risposta = true;
    int dopo = 0;

private:
    QByteArray m_chiavePrecedente;
};

} // namespace provaspeed
