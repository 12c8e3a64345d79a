#include "cli/comune.h"
#include "base/interruzione.h"
#include "base/piattaforma.h"
#include "session/componentspediz.h"
#include "session/errore.h"
#include "spedizioni/inviiincorso.h"
#include "db/valuetext.h"

#include "db/database.h"
#include "db/vigilanza.h"
#include "session/datamodulespediz.h"
#include "spedizioni/sessioneddt.h"
#include "session/aperturadatabase.h"
#include "session/tabxform.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstdio>

namespace cli {

namespace {

// A call into the database that the engine keeps beyond the bound, or past a stop: the command
// cannot unwind from inside it, and ends here as a command killed there would (db/vigilanza.h).
void abbandona(const QString &messaggio, bool interrotto)
{
    StampaErrore(messaggio);
    std::fflush(stdout);
    std::_Exit(interrotto ? EsitoInterrotto : EsitoErrore);
}

} // namespace

void IntercettaInterruzioni()
{
    db::InstallaAbbandono(abbandona);
    // Here, before the Firebird client starts its threads: on POSIX the two signals stay blocked
    // in every thread, which inherit the mask, so none of them is cut short in the middle of a
    // call into the database engine, and the engine's own handlers never see them.
    piattaforma::IntercettaInterruzioni(interruzione::Richiedi, interruzione::Richiesta, EsitoInterrotto);
}

TSessioneCli::TSessioneCli(const TArgomenti &argomenti)
{
    if (!argomenti.Ha(QStringLiteral("utente")))
        throw TErroreUso{QStringLiteral("manca --utente N")};
    bool ok = false;
    const qint64 utente = argomenti.Valore(QStringLiteral("utente")).toLongLong(&ok);
    if (!ok)
        throw TErroreUso{QStringLiteral("numero utente non valido: %1").arg(argomenti.Valore(QStringLiteral("utente")))};

    // As a window of the module does: the user database under the host's folder, the user,
    // then the data module, which finds and opens the user's company database.
    const bool archivioIndicato = argomenti.Ha(QStringLiteral("archivio"));
    VerificaDatabaseUtenti();
    // The user database is the host's: spediz opens it and never makes one (a wrong folder in
    // a scheduled unit would otherwise get an empty one).
    m_sessione = std::make_unique<TTabXForm>(nullptr, TTabXForm::TDatabaseUtenti::SoloEsistente);
    if (!m_sessione->DatabaseUtentiAperto())
        return;  // the reason is on stderr; Connessa() is false
    try {
        m_sessione->SetUserPerNum(utente);
    } catch (const db::Error &) {
        // With the company database named here the user's records are not needed: a host
        // folder whose user database has no users yet still serves.
        if (!archivioIndicato)
            throw;
    }
    if (archivioIndicato) {
        // The company database named here takes the place of the one of the user's settings.
        const QString archivio = QFileInfo(argomenti.Valore(QStringLiteral("archivio"))).absoluteFilePath();
        auto voce = [&](const QString &nome, const QString &valore) {
            m_sessione->Inserisci(QStringLiteral("SFT"), nome, QString::number(utente), QString(), QString(),
                                  QString(), QString(), valore, QString());
        };
        voce(QStringLiteral("Archivio"), archivio);
        // The other session values come from the user's settings when there are any.
        for (const auto &[nome, parametro] : VociSessioneUtente) {
            QString valore;
            try {
                valore = m_sessione->CaricaParametro(QString::fromLatin1(parametro));
            } catch (const db::Error &) {
            }
            voce(QString::fromLatin1(nome), valore);
        }
    }
    m_dataModule = std::make_unique<TDataModuleSpediz>(nullptr, m_sessione.get());
    m_engine = std::make_unique<QObject>();

}

void VerificaDatabaseUtenti()
{
    const QString cartellaUtenti = TTabXForm::CartellaHost() + QStringLiteral("user/");
    const QString file = cartellaUtenti + QStringLiteral("user.fdb");
    if (QFileInfo::exists(file))
        return;
    // A user database on a server is named by the folder's dati.ini: the server says whether it is there.
    const TDatiIni ini = LeggiDatiIni(cartellaUtenti + QStringLiteral("dati.ini"));
    if ((!ini.NomeServer.isEmpty() && !ini.Alias.isEmpty()) || !ini.PercorsoDatabase.isEmpty())
        return;
    const QString cartella = QDir::toNativeSeparators(TTabXForm::CartellaHost());
    const QString origine = qEnvironmentVariableIsEmpty("SPEDIZ_CARTELLA_HOST")
        ? QStringLiteral("la cartella di spediz, perché SPEDIZ_CARTELLA_HOST non è impostata")
        : QStringLiteral("da SPEDIZ_CARTELLA_HOST");
    throw TErroreUso{QStringLiteral("database utenti non trovato: %1 non esiste (cartella del programma principale "
                                    "%2, %3). Indicare in SPEDIZ_CARTELLA_HOST la cartella del programma principale, "
                                    "quella che contiene user%4user.fdb")
                         .arg(QDir::toNativeSeparators(file), cartella, origine, QDir::separator())};
}

TSessioneCli::~TSessioneCli()
{
    m_engine.reset();
    m_dataModule.reset();
    m_sessione.reset();
}

bool TSessioneCli::Connessa() const
{
    return m_dataModule && m_dataModule->Connesso();
}

QString UsoOpzioniComuni()
{
    return QStringLiteral(
        "  --utente N          numero dell'utente (obbligatorio)\n"
        "  --archivio PATH     database della ditta da usare al posto di quello dell'utente;\n"
        "                      senza, la cartella del programma (o SPEDIZ_CARTELLA_HOST)\n"
        "                      tiene user/user.fdb, che indica l'archivio dell'utente\n"
        "  --traccia           scrive sullo standard error il dialogo con i server FTP e di\n"
        "                      posta e i passi sul database (password e AUTH oscurate); per le\n"
        "                      finestre: QT_LOGGING_RULES=\"spediz.*.debug=true\"\n"
        "  --                  ogni parola che segue e' un argomento, anche se comincia con --\n"
        "Le opzioni vanno in qualsiasi ordine, anche dopo gli argomenti, come --nome valore o\n"
        "--nome=valore. Da terminale, senza --si, le domande si rispondono con s, si, sì, y o\n"
        "yes per Si, n o no per No (predefinito No); senza terminale la risposta e' No. Ctrl+C\n"
        "a una domanda o alla richiesta di una password ferma il comando (esito 130).\n");
}

int StampaElenco(TFiltroSpediz &filtro, const TValoriStatus &valori, const TFiltroRiga &scelta,
                 TInterazioneUtente &utente, const std::function<QStringList(qint64)> &bloccanti)
{
    if (!sessioneddt::StatusSpedibile(scelta.status, utente))
        return EsitoErrore;
    filtro.RichiediTrasportatore();
    filtro.DataInizio = scelta.dal;
    filtro.DataFine = scelta.al;
    filtro.Linea = scelta.linea;
    const QList<sessioneddt::TDocumentoElencato> documenti = sessioneddt::Elenca(filtro, valori, scelta.status);
    if (documenti.isEmpty()) {
        StampaErrore(sessioneddt::MsgNessunDDT);
        return EsitoNienteDaFare;
    }
    // A document that a send not closed yet holds is listed all the same, since that send may
    // turn out not delivered; its column INVIO says so.
    const QHash<qint64, QDateTime> trattenuti = inviiincorso::Trattenuti(filtro.GetTabXForm()->IBDatabase1, valori);
    int nTrattenuti = 0;
    StampaRiga(QStringLiteral("ID\tLINEA\tNUMERO\tDATA\tCLIENTE\tINVIO") + (bloccanti ? QStringLiteral("\tVERIFICA") : QString()));
    for (const sessioneddt::TDocumentoElencato &d : documenti) {
        QString invio;
        if (const auto t = trattenuti.constFind(d.id); t != trattenuti.constEnd()) {
            ++nTrattenuti;
            invio = t->isValid() ? QStringLiteral("trattenuto dall'invio del %1, non concluso")
                                       .arg(valuetext::FormattaData(t->date()) + u' ' + valuetext::FormattaOra(t->time()))
                                 : QStringLiteral("trattenuto da un invio non concluso");
        }
        QString riga = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                           .arg(d.id)
                           .arg(d.linea, d.numero, valuetext::FormattaData(d.data), d.cliente, invio);
        if (bloccanti) {
            QStringList motivi;
            for (const QString &m : bloccanti(d.id)) {
                // "Doc. DDT n° 2 del 02/12/2026 - Prodotto DHL mancante": the line names the document already.
                const qsizetype trattino = m.indexOf(QStringLiteral(" - "));
                motivi << (m.startsWith(QStringLiteral("Doc. ")) && trattino > 0 ? m.mid(trattino + 3) : m);
            }
            riga += u'\t' + (motivi.isEmpty() ? QString() : QStringLiteral("BLOCCATO: ") + motivi.join(QStringLiteral("; ")));
        }
        StampaRiga(riga);
    }
    if (nTrattenuti > 0)
        StampaErrore(QStringLiteral("%1 DDT trattenuti da un invio non concluso (in corso su un'altra postazione, o "
                                    "interrotto e da verificare sul server): la spedizione verifica prima quell'invio "
                                    "e li segna inviati se risulta consegnato")
                         .arg(valuetext::FormattaConteggio(nTrattenuti)));
    return EsitoOk;
}

TChiusuraSessione::~TChiusuraSessione()
{
    try {
        m_filtro.AzzeraSessione();
    } catch (const std::exception &) {
    }
}

} // namespace cli
