#include "cli/comune.h"
#include "base/interruzione.h"
#include "base/memoria.h"
#include "base/piattaforma.h"
#include "session/componentspediz.h"
#include "session/errore.h"
#include "db/valuetext.h"

#include "db/database.h"
#include "db/vigilanza.h"
#include "session/datamodulespediz.h"
#include "session/sessioneddt.h"
#include "session/tabxform.h"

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
    m_sessione = std::make_unique<TTabXForm>();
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
// read. Read a byte at a time straight from the descriptor, so that no stream keeps a copy in its
// buffer; a line longer than the buffer moves to a larger one and the old one is wiped.
bool leggiRiga(std::string &riga)
{
    riga.reserve(256);
    bool qualcosa = false;
    for (;;) {
        char c;
        const int n = piattaforma::LeggiByte(c);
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
        "--nome=valore. Da terminale, senza --si, le domande si rispondono con Si o No\n"
        "(predefinito No); senza terminale la risposta e' No.\n");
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
                 TInterazioneUtente &utente)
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
    StampaRiga(QStringLiteral("ID\tLINEA\tNUMERO\tDATA\tCLIENTE"));
    for (const sessioneddt::TDocumentoElencato &d : documenti)
        StampaRiga(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                       .arg(d.id)
                       .arg(d.linea, d.numero, valuetext::FormattaData(d.data), d.cliente));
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
