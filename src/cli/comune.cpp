#include "cli/comune.h"
#include "base/interruzione.h"
#include "base/memoria.h"
#include "base/piattaforma.h"
#include "session/componentspediz.h"
#include "session/errore.h"
#include "session/inviiincorso.h"
#include "db/valuetext.h"

#include "db/database.h"
#include "db/vigilanza.h"
#include "session/datamodulespediz.h"
#include "session/sessioneddt.h"
#include "session/aperturadatabase.h"
#include "session/tabxform.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <string>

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

TAvanzamentoConsole::TAvanzamentoConsole()
    : m_attivo(piattaforma::Terminale(piattaforma::TFlusso::Errore))
{
}

TAvanzamentoConsole::~TAvanzamentoConsole()
{
    Nascondi();
}

void TAvanzamentoConsole::mostra(const QString &riga)
{
    if (!m_attivo)
        return;
    // Blanks over what is left of a longer earlier line.
    const QString testo = riga.leftJustified(m_lunghezza);
    std::fprintf(stderr, "\r%s", testo.toLocal8Bit().constData());
    std::fflush(stderr);
    m_lunghezza = riga.size();
}

void TAvanzamentoConsole::SetMessaggio(const QString &testo)
{
    interruzione::Verifica();
    m_messaggio = testo;
    mostra(testo);
}

void TAvanzamentoConsole::MostraAvanzamento(bool visibile)
{
    if (visibile)
        SetAvanzamento(0);
}

void TAvanzamentoConsole::SetAvanzamento(int percento)
{
    interruzione::Verifica();
    mostra(QStringLiteral("%1 %2%").arg(m_messaggio).arg(percento));
}

void TAvanzamentoConsole::Mostra()
{
    if (m_lunghezza == 0 && !m_messaggio.isEmpty())
        mostra(m_messaggio);
}

void TAvanzamentoConsole::Nascondi()
{
    if (m_attivo && m_lunghezza > 0) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
    m_lunghezza = 0;
}

QString TestoTerminale(const QString &testo)
{
    QString righe = testo;
    righe.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    righe.replace(u'\r', u'\n');
    for (QChar &c : righe) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7f && u <= 0x9f))
            c = u'?';
    }
    return righe;
}

void StampaErrore(const QString &messaggio)
{
    std::fprintf(stderr, "%s\n", TestoTerminale(messaggio).toLocal8Bit().constData());
    std::fflush(stderr);
}

void StampaRiga(const QString &riga)
{
    std::fprintf(stdout, "%s\n", TestoTerminale(riga).toLocal8Bit().constData());
    std::fflush(stdout);
}

namespace {

// Turns the terminal's echo off for its lifetime.
class TSenzaEco {
public:
    TSenzaEco() = default;
    TSenzaEco(const TSenzaEco &) = delete;
    TSenzaEco &operator=(const TSenzaEco &) = delete;

private:
    piattaforma::TEcoSpento m_eco;
};

} // namespace

bool IngressoDaTerminale()
{
    return piattaforma::Terminale(piattaforma::TFlusso::Ingresso);
}

namespace {

// One line of standard input, without its line break; false at the end of the input with nothing
// read; EInterruzione when a stop is asked while it waits (Ctrl+C at a prompt). Read a byte at a time straight from the descriptor, so that no stream keeps a copy in its
// buffer; a line longer than the buffer moves to a larger one and the old one is wiped.
bool leggiRiga(std::string &riga)
{
    riga.reserve(256);
    bool qualcosa = false;
    for (;;) {
        char c;
        const int n = piattaforma::LeggiByte(c, [] () noexcept { return interruzione::DaOnorare(); });
        if (n == piattaforma::LeggiByteFermato) {
            std::fputs("\n", stderr);  // the message of the stop goes below the prompt
            interruzione::Verifica();
        }
        if (n <= 0)
            return qualcosa;
        qualcosa = true;
        if (c == '\n')
            return true;
        if (riga.size() == riga.capacity()) {
            std::string piuGrande;
            piuGrande.reserve(2 * riga.capacity());
            piuGrande.append(riga);
            memoria::Cancella(riga);
            riga.swap(piuGrande);
        }
        riga.push_back(c);
    }
}

} // namespace

std::optional<QString> LeggiPassword(const QString &richiesta)
{
    std::string riga;
    const memoria::TCancellaAllaFine cancellaRiga(riga);
    bool letta;
    if (IngressoDaTerminale()) {
        {
            // The echo goes off before the prompt: what is typed once it shows is never echoed
            // nor flushed away by the switch.
            TSenzaEco senzaEco;
            std::cerr << richiesta.toLocal8Bit().constData() << std::flush;
            letta = leggiRiga(riga);
        }
        std::cerr << std::endl;
    } else {
        letta = leggiRiga(riga);
    }
    if (!letta)
        return std::nullopt;
    if (!riga.empty() && riga.back() == '\r')
        riga.pop_back();
    return QString::fromStdString(riga);
}

std::optional<QString> LeggiRisposta(const QString &domanda)
{
    std::cerr << domanda.toLocal8Bit().constData() << std::flush;
    std::string riga;
    if (!leggiRiga(riga))
        return std::nullopt;
    if (!riga.empty() && riga.back() == '\r')
        riga.pop_back();
    return QString::fromLocal8Bit(riga.data(), qsizetype(riga.size()));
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

QList<TOpzione> OpzioniFiltro()
{
    return {{"dal"}, {"al"}, {"linea"}, {"status"}};
}

QString UsoEsiti()
{
    return QStringLiteral(
        "Esito (uguale per ogni comando):\n"
        "  0    fatto\n"
        "  1    non riuscito o rifiutato (il messaggio e' sullo standard error)\n"
        "  2    riga di comando errata (opzione, valore, data)\n"
        "  3    niente da fare (nessun DDT, nessun set in attesa, nessun documento nel file)\n"
        "  4    non confermato (una domanda ha avuto risposta No: senza --si, o dall'utente)\n"
        "  130  interrotto con SIGINT (Ctrl+C) o SIGTERM\n");
}

QDate LeggiData(const QString &testo, const QString &messaggio)
{
    QString completo = testo.trimmed();
    const QStringList parti = completo.split(u'/');
    if (parti.size() == 3 && parti[2].size() == 2 && parti[2].at(0).isDigit() && parti[2].at(1).isDigit()) {
        const int anno = parti[2].toInt();
        completo = parti[0] + u'/' + parti[1] + u'/' + QString::number(anno >= 50 ? 1900 + anno : 2000 + anno);
    }
    const auto letta = valuetext::LeggiDataOra(completo.toLatin1());
    if (!letta || !letta->data.isValid() || letta->ora.isValid())
        throw TErroreUso{QStringLiteral("%1: %2").arg(messaggio, testo)};
    return letta->data;
}

void LeggiPeriodo(const TArgomenti &argomenti, QDate &dal, QDate &al)
{
    if (argomenti.Ha(QStringLiteral("dal")))
        dal = LeggiData(argomenti.Valore(QStringLiteral("dal")), QStringLiteral("Data inizio non valida"));
    if (argomenti.Ha(QStringLiteral("al")))
        al = LeggiData(argomenti.Valore(QStringLiteral("al")), QStringLiteral("Data fine non valida"));
    if (dal.isValid() && al.isValid() && al < dal)
        throw TErroreUso{QStringLiteral("Periodo non valido")};
}

TFiltroRiga LeggiFiltroRiga(const TArgomenti &argomenti)
{
    TFiltroRiga filtro;
    if (argomenti.Ha(QStringLiteral("status"))) {
        bool ok = false;
        filtro.status = argomenti.Valore(QStringLiteral("status")).toInt(&ok);
        if (!ok || filtro.status < 0 || filtro.status > 6)
            throw TErroreUso{QStringLiteral("status non valido: %1 (da 0 a 6)").arg(argomenti.Valore(QStringLiteral("status")))};
    }
    LeggiPeriodo(argomenti, filtro.dal, filtro.al);
    filtro.linea = argomenti.Valore(QStringLiteral("linea"));
    return filtro;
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
