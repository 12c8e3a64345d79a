// spediz registro: the journal of the exchanges of the company, oldest first, one block per
// record, chosen by period, document and kind.
#include "cli/comandi.h"
#include "cli/comune.h"
#include "db/database.h"
#include "db/valuetext.h"
#include "session/registro.h"
#include "session/tabxform.h"

namespace cli {

const char *const UsoRegistro =
    "spediz registro [--dal gg/mm/aaaa] [--al gg/mm/aaaa] [--ddt ID] [--tipo TIPO]\n"
    "  Stampa il registro degli scambi della ditta, dal piu' vecchio: ogni invio a\n"
    "  SpeedLogistik e a DHL, carico merce, importazione di set di DDT ed esportazione dati\n"
    "  articoli, dalle finestre o da spediz, con data e ora, utente, postazione, esito, timbro\n"
    "  o file, documenti e messaggio.\n"
    "  --dal, --al   solo gli scambi di quei giorni (compresi)\n"
    "  --ddt ID      solo gli scambi che comprendono il DDT con quell'ID\n"
    "  --tipo TIPO   invio-speed, invio-dhl, carico-merce, importa o esporta-articoli\n"
    "  Esito 3 quando nessuno scambio corrisponde.\n";

namespace {

constexpr int kDDTElencati = 20;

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
    for (const QString &f : r.file.split(u'\n', Qt::SkipEmptyParts))
        StampaRiga(QStringLiteral("  File: ") + f);
    if (!r.riferimento.isEmpty())
        StampaRiga(QStringLiteral("  Documento: ") + r.riferimento);
    if (!r.invio.isEmpty())
        StampaRiga(QStringLiteral("  Invio: ") + r.invio);
    if (r.documenti > 0) {
        QStringList id;
        for (int i = 0; i < r.ddt.size() && i < kDDTElencati; ++i)
            id << QString::number(r.ddt[i]);
        QString riga = QStringLiteral("  DDT (%1): %2").arg(valuetext::FormattaConteggio(r.documenti), id.join(QStringLiteral(", ")));
        if (r.ddt.size() > kDDTElencati)
            riga += QStringLiteral(" e altri %1").arg(valuetext::FormattaConteggio(int(r.ddt.size()) - kDDTElencati));
        StampaRiga(riga);
    }
    for (const QString &m : QString(r.messaggio).replace(u'\r', u'\n').split(u'\n'))
        StampaRiga(QStringLiteral("  | ") + m);
}

} // namespace

int Registro(const TArgomenti &letti)
{
    registro::TFiltro filtro;
    LeggiPeriodo(letti, filtro.dal, filtro.al);
    if (letti.Ha(QStringLiteral("ddt"))) {
        bool ok = false;
        const qint64 id = letti.Valore(QStringLiteral("ddt")).trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            throw TErroreUso{QStringLiteral("ID del DDT non valido: %1").arg(letti.Valore(QStringLiteral("ddt")))};
        filtro.ddt = id;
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
        records = registro::Leggi(sessione.Sessione().IBDatabase1, filtro);
    } catch (const db::Error &e) {
        StampaErrore(QStringLiteral("Lettura del registro degli scambi fallita:\n") + e.Messaggio());
        return EsitoErrore;
    }
    if (records.isEmpty()) {
        StampaErrore(QStringLiteral("Nessuno scambio nel registro per la scelta fatta"));
        return EsitoNienteDaFare;
    }
    for (int i = 0; i < records.size(); ++i) {
        if (i > 0)
            StampaRiga(QString());
        stampa(records[i]);
    }
    return EsitoOk;
}

} // namespace cli
