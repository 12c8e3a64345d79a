// spediz esporta-articoli: the article data export for SpeedLogistik as "Esporta" runs it in its
// window: the same checks and messages, the question about a missing price type answered by
// --si, FILE in place of the save dialog, progress on a terminal and the same file. Prints the
// file written and the pieces whose separators were replaced.
#include "cli/comandi.h"
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "export/expdaticarspeed.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace cli {

const char *const UsoEsportaArticoli =
    "spediz esporta-articoli (--ordine LINEA GG/MM/AAAA NUMERO | --magazzino) [--tipo-prezzo CODICE]\n"
    "                        [--nome NOME] [--si] FILE\n"
    "  (--ordine si scrive anche --linea LINEA --data GG/MM/AAAA --numero NUMERO)\n"
    "  L'export dei dati articolo per SpeedLogistik come \"Esporta\" della sua finestra: i pezzi\n"
    "  seriali dell'ordine fornitore indicato (linea di tipo ORDF, data, numero) o di tutto il\n"
    "  registro seriali, una riga per pezzo in ordine di seriale, con il valore dichiarato del\n"
    "  tipo prezzo CODICE (TIPIPR). NOME va nella prima colonna (predefinito: data e ora,\n"
    "  aaaa_mm_gg_hh_nn). FILE prende l'estensione .csv; e' sostituito solo a export completo;\n"
    "  una cartella (\"uscite/\") non e' un FILE.\n"
    "  Senza --tipo-prezzo l'export chiede conferma: --si risponde Si. Stampa il file scritto e\n"
    "  i pezzi in cui \";\" o un a capo sono stati scritti come spazio.\n";

namespace {

// FILE takes the place of the save dialog.
class TInterazioneEsporta : public TInterazioneRiga {
public:
    TInterazioneEsporta(bool confermaSi, QString file) : TInterazioneRiga(confermaSi), m_file(std::move(file)) {}
    std::optional<QString> SalvaFile(QWidget *, const QString &, const QString &, const QString &) override { return m_file; }

private:
    QString m_file;
};

// FILE as the export takes it (which then gives it its ".csv"): a name that ends at a folder
// ("uscite/", ".", "..") or leaves nothing before the extension would be written as
// "<cartella>/.csv", and is a wrong command line.
QString fileDaScrivere(const QString &argomento)
{
    const QString nome = argomento.mid(std::max(argomento.lastIndexOf(u'/'), argomento.lastIndexOf(u'\\')) + 1);
    if (nome.isEmpty() || nome == QStringLiteral(".") || nome == QStringLiteral(".."))
        throw TErroreUso{QStringLiteral("FILE \"%1\" indica una cartella: aggiungere il nome del file da scrivere")
                             .arg(argomento)};
    const QString file = QFileInfo(argomento).absoluteFilePath();
    if (QFileInfo(TExpDatiCarSpeed::ConEstensioneCsv(file)).fileName() == QStringLiteral(".csv"))
        throw TErroreUso{QStringLiteral("FILE \"%1\" non ha un nome prima dell'estensione").arg(argomento)};
    return file;
}

} // namespace

int EsportaArticoli(const TArgomenti &letti)
{
    const QString file = fileDaScrivere(letti.Posizionale(0));
    // The order: its line, date and number, all three (or --ordine with the three).
    QStringList ordine;
    for (const char *parte : {"linea", "data", "numero"})
        if (letti.Ha(QLatin1String(parte)))
            ordine << letti.Valore(QLatin1String(parte));
    if (!ordine.isEmpty() && ordine.size() < 3)
        throw TErroreUso{QStringLiteral("l'ordine vuole --linea, --data e --numero (o --ordine LINEA GG/MM/AAAA NUMERO)")};
    const bool magazzino = letti.Ha(QStringLiteral("magazzino"));
    if (magazzino == !ordine.isEmpty())
        throw TErroreUso{QStringLiteral("indicare --ordine LINEA GG/MM/AAAA NUMERO oppure --magazzino")};

    TInterazioneEsporta utente(letti.Ha(QStringLiteral("si")), file);
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;
    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already

    TSceltaExpDatiCar scelta;
    scelta.nomeFile = letti.Ha(QStringLiteral("nome")) ? letti.Valore(QStringLiteral("nome"))
                                                       : TExpDatiCarSpeed::NomePredefinito(QDateTime::currentDateTime());
    scelta.tipo = magazzino ? TSceltaExpDatiCar::Magazzino : TSceltaExpDatiCar::Ordine;
    if (!magazzino) {
        // The window offers only the supplier-order lines.
        if (!TExpDatiCarSpeed::LineeOrdini(sessione.Sessione()).contains(ordine[0])) {
            StampaErrore(QStringLiteral("La linea %1 non è una linea di ordini fornitore").arg(ordine[0]));
            return EsitoErrore;
        }
        scelta.linea = ordine[0];
        scelta.dataDocumento = ordine[1];
        scelta.numeroDocumento = ordine[2];
    }
    if (letti.Ha(QStringLiteral("tipo-prezzo"))) {
        const QString codice = letti.Valore(QStringLiteral("tipo-prezzo"));
        bool trovato = false;
        for (const auto &tipo : TExpDatiCarSpeed::TipiPrezzo(sessione.Sessione()))
            trovato = trovato || tipo.first == codice;
        if (!trovato) {
            StampaErrore(QStringLiteral("Tipo prezzo %1 non codificato").arg(codice));
            return EsitoErrore;
        }
        scelta.tipoPrezzo = codice;
    }

    TExpDatiCarSpeed esportazione(sessione.Proprietario(), sessione.DataModule(), utente, avanzamento);
    switch (esportazione.Esegui(scelta)) {
    case TExpDatiCarSpeed::TEsito::Esportata:
        StampaRiga(esportazione.FileScritto());
        for (const TPezzoCorretto &pezzo : esportazione.PezziCorretti())
            StampaRiga(QStringLiteral("spazio al posto di \";\" o a capo: %1 (%2)")
                           .arg(pezzo.seriale, pezzo.colonne.join(QStringLiteral(", "))));
        return EsitoOk;
    case TExpDatiCarSpeed::TEsito::NonConfermata:
        StampaErrore(QStringLiteral("spediz esporta-articoli: export non confermato (--si per confermare)"));
        return EsitoNonConfermato;
    case TExpDatiCarSpeed::TEsito::Rifiutata:
    case TExpDatiCarSpeed::TEsito::Annullata:
    case TExpDatiCarSpeed::TEsito::Fallita:
        break;
    }
    return EsitoErrore;
}

} // namespace cli
