// spediz registro: the journal of the exchanges of the company, oldest first, one block per
// record, chosen by period, document and kind.
#include "cli/comandi.h"
#include "cli/comune.h"
#include "db/database.h"
#include "db/valuetext.h"
#include "session/registro.h"
#include "session/tabxform.h"

namespace cli {

// The filters are read and checked before the company session is opened, so a wrong filter never
// connects.
const char *const UsoRegistro =
    "spediz registro [--dal gg/mm/aaaa] [--al gg/mm/aaaa] [--ddt DDT] [--tipo TIPO] [--esito ESITO]\n"
    "  Stampa il registro degli scambi della ditta, dal piu' vecchio: ogni invio a\n"
    "  SpeedLogistik e a DHL, carico merce, importazione di set di DDT ed esportazione dati\n"
    "  articoli, dalle finestre o da spediz, con data e ora, utente, postazione, esito, timbro\n"
    "  o file, documenti e messaggio.\n"
    "  --dal, --al   solo gli scambi di quei giorni (compresi)\n"
    "  --ddt DDT     solo gli scambi che comprendono quel DDT: LINEA/NUMERO/ANNO come lo\n"
    "                conosce l'ufficio (DDT/1379/2026; senza /ANNO ogni anno), o il suo ID\n"
    "  --tipo TIPO   invio-speed, invio-dhl, carico-merce, importa o esporta-articoli\n"
    "  --esito ESITO riuscito, fallito o interrotto\n"
    "  Ogni DDT e' stampato come linea/numero del data, cliente, [ID].\n"
    "  Esito 3 quando nessuno scambio corrisponde: \"spediz registro --esito fallito --dal\n"
    "  gg/mm/aaaa\" esce con 0 quando qualcosa e' fallito da quel giorno.\n";

namespace {

// At most this many IDs and documents are printed per record; the rest are counted as "e altri N".
constexpr int kDDTElencati = 20;

// "DDT/1379 del 14/12/2026, cliente C001 [ID 1042]", as the office knows the document.
QString documento(const registro::TDocumentoRegistro &d)
{
    // A record whose DDT no longer has a line and a number is shown by its ID alone.
    if (d.linea.isEmpty() && d.numero.isEmpty())
        return QStringLiteral("[ID %1] (non piu' presente)").arg(d.id);
    QString testo = d.linea + u'/' + d.numero;
    if (d.data.isValid())
        testo += QStringLiteral(" del ") + valuetext::FormattaData(d.data);
    if (!d.cliente.isEmpty())
        testo += QStringLiteral(", cliente ") + d.cliente;
    return testo + QStringLiteral(" [ID %1]").arg(d.id);
}

// --ddt: an ID, or LINEA/NUMERO[/ANNO] looked up in the company database.
std::optional<qint64> leggiDdt(const QString &testo)
{
    // Only a whole number is taken as an ID: "1042" gives 1042, while "0" or "-5" is a usage
    // error. Text such as "DDT/1379" gives nullopt, and Registro then reads it with
    // leggiNumeroDdt.
    bool ok = false;
    const qint64 id = testo.toLongLong(&ok);
    if (ok) {
        if (id <= 0)
            throw TErroreUso{QStringLiteral("DDT non valido: %1").arg(testo)};
        return id;
    }
    return std::nullopt;
}

// anno 0 means every year.
struct TNumeroDdt {
    QString linea;
    QString numero;
    int anno = 0;
};

// "DDT/1379/2026" gives linea DDT, numero 1379, anno 2026. "DDT/1379" keeps anno 0. "DDT/1379/x",
// "DDT", "/1379" or four parts is a usage error.
TNumeroDdt leggiNumeroDdt(const QString &testo)
{
    QStringList parti = testo.split(u'/');
    TNumeroDdt n;
    bool ok = true;
    if (parti.size() == 3) {
        n.anno = parti[2].trimmed().toInt(&ok);
        parti.removeLast();
    }
    if (parti.size() != 2 || !ok || n.anno < 0 || parti[0].trimmed().isEmpty() || parti[1].trimmed().isEmpty())
        throw TErroreUso{QStringLiteral("DDT non valido: %1 (LINEA/NUMERO/ANNO, come DDT/1379/2026, o l'ID)").arg(testo)};
    n.linea = parti[0].trimmed();
    n.numero = parti[1].trimmed();
    return n;
}

// The header line looks like "14/12/2026 10:05:00  TIPO  ESITO  utente U (Nome), postazione P",
// with "?" for a missing workstation. Every other line of the record is indented.
void stampa(const registro::TRecord &r)
{
    StampaRiga(QStringLiteral("%1 %2  %3  %4  utente %5%6, postazione %7")
                   .arg(valuetext::FormattaData(r.quando.date()), r.quando.time().toString(QStringLiteral("hh:mm:ss")),
                        r.tipo, r.esito)
                   .arg(r.chi.utente)
                   .arg(r.chi.nomeUtente.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(r.chi.nomeUtente),
                        r.chi.postazione.isEmpty() ? QStringLiteral("?") : r.chi.postazione));
    if (!r.timbro.isEmpty())
        StampaRiga(QStringLiteral("  Timbro: ") + r.timbro);
    // Several files are stored one per line, and empty lines are skipped.
    for (const QString &f : r.file.split(u'\n', Qt::SkipEmptyParts))
        StampaRiga(QStringLiteral("  File: ") + f);
    if (!r.riferimento.isEmpty())
        StampaRiga(QStringLiteral("  Documento: ") + r.riferimento);
    if (!r.invio.isEmpty())
        StampaRiga(QStringLiteral("  Invio: ") + r.invio);
    // With 25 IDs stored, 20 are printed on the DDT line, which ends " e altri 5". The same count
    // is repeated after the 20 document lines.
    if (r.documenti > 0) {
        // The IDs on one line, then each document as the office knows it.
        QStringList id;
        for (int i = 0; i < r.ddt.size() && i < kDDTElencati; ++i)
            id << QString::number(r.ddt[i]);
        QString riga = QStringLiteral("  DDT (%1): %2").arg(valuetext::FormattaConteggio(r.documenti), id.join(QStringLiteral(", ")));
        const QString altri = r.ddt.size() > kDDTElencati
            ? QStringLiteral(" e altri %1").arg(valuetext::FormattaConteggio(int(r.ddt.size()) - kDDTElencati))
            : QString();
        StampaRiga(riga + altri);
        for (int i = 0; i < r.documentiDdt.size() && i < kDDTElencati; ++i)
            StampaRiga(QStringLiteral("    ") + documento(r.documentiDdt[i]));
        if (!altri.isEmpty())
            StampaRiga(QStringLiteral("   ") + altri);
    }
    // Each \r counts as a line break, so \r\n leaves an empty "  | " line between the two parts.
    // An empty message still prints one "  | " line.
    for (const QString &m : QString(r.messaggio).replace(u'\r', u'\n').split(u'\n'))
        StampaRiga(QStringLiteral("  | ") + m);
}

} // namespace

int Registro(const TArgomenti &letti)
{
    registro::TFiltro filtro;
    LeggiPeriodo(letti, filtro.dal, filtro.al);
    std::optional<TNumeroDdt> numero;
    // The value is read first as an ID; if it is not one, it is read as LINEA/NUMERO[/ANNO], which
    // needs the database to become an ID.
    if (letti.Ha(QStringLiteral("ddt"))) {
        const QString ddt = letti.Valore(QStringLiteral("ddt")).trimmed();
        filtro.ddt = leggiDdt(ddt);
        if (!filtro.ddt)
            numero = leggiNumeroDdt(ddt);
    }
    if (letti.Ha(QStringLiteral("esito"))) {
        // Text that EsitoDaTesto does not recognise is a usage error that lists the valid results;
        // the same holds for --tipo below.
        filtro.esito = registro::EsitoDaTesto(letti.Valore(QStringLiteral("esito")).trimmed());
        if (!filtro.esito)
            throw TErroreUso{QStringLiteral("esito non valido: %1 (%2)")
                                 .arg(letti.Valore(QStringLiteral("esito")), registro::Esiti().join(QStringLiteral(", ")))};
    }
    if (letti.Ha(QStringLiteral("tipo"))) {
        filtro.tipo = registro::TipoDaTesto(letti.Valore(QStringLiteral("tipo")).trimmed());
        if (!filtro.tipo)
            throw TErroreUso{QStringLiteral("tipo non valido: %1 (%2)")
                                 .arg(letti.Valore(QStringLiteral("tipo")), registro::Tipi().join(QStringLiteral(", ")))};
    }

    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;
    QList<registro::TRecord> records;
    try {
        // The number must name exactly one DDT of the company. With none, or with several, the
        // command stops with the error status, and the several IDs are listed so the user can give
        // the year or the ID.
        if (numero) {
            const QList<qint64> id = registro::CercaDdt(sessione.Sessione().IBDatabase1, numero->linea, numero->numero, numero->anno);
            const QString nome = letti.Valore(QStringLiteral("ddt")).trimmed();
            if (id.isEmpty()) {
                StampaErrore(QStringLiteral("Nessun DDT %1 nella ditta").arg(nome));
                return EsitoErrore;
            }
            if (id.size() > 1) {
                QStringList elenco;
                for (qint64 i : id)
                    elenco << QString::number(i);
                StampaErrore(QStringLiteral("Piu' DDT %1 (ID %2): indicare l'anno (LINEA/NUMERO/ANNO) o l'ID")
                                 .arg(nome, elenco.join(QStringLiteral(", "))));
                return EsitoErrore;
            }
            filtro.ddt = id.first();
        }
        records = registro::Leggi(sessione.Sessione().IBDatabase1, filtro);
    } catch (const db::Error &e) {
        StampaErrore(QStringLiteral("Lettura del registro degli scambi fallita:\n") + e.Messaggio());
        return EsitoErrore;
    }
    // An empty result gives exit status 3, which lets a script tell "no failures since that day"
    // (3) from "something failed" (0).
    if (records.isEmpty()) {
        StampaErrore(QStringLiteral("Nessuno scambio nel registro per la scelta fatta"));
        return EsitoNienteDaFare;
    }
    // A blank line separates records, with none before the first.
    for (int i = 0; i < records.size(); ++i) {
        if (i > 0)
            StampaRiga(QString());
        stampa(records[i]);
    }
    return EsitoOk;
}

} // namespace cli
