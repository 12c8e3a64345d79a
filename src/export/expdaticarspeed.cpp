/*
 * Exports one line per piece, either the serialised lines of one supplier order or the whole
 * serial register, into a ";"-separated file with CRLF line ends. Esegui clears the previous
 * results, rereads the parameters and opens one transaction that carries both steps: controlla
 * checks the choices and counts the expected pieces, and then scrivi streams the query's rows into
 * a QSaveFile. Between the two, Esegui asks about a missing price type and asks for the save path.
 * Each ending after the checks, whether finished, failed or interrupted, is written to the journal
 * by registra. FileScritto, PezziScritti and PezziCorretti then read back m_file, m_pezzi and
 * m_corretti.
 */
#include "export/expdaticarspeed.h"
#include "base/errorefile.h"
#include "base/interruzione.h"

#include "db/database.h"
#include "db/textcodec.h"
#include "db/valuetext.h"
#include "session/avanzamento.h"
#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/tabxform.h"

#include <QDir>
#include <QSaveFile>
#include <cmath>
#include <string>

namespace {

// The export's messages, in the order the checks give them.
const QString MsgNomeFile = QStringLiteral("E' necessario specificare il nome file");
const QString MsgLinea = QStringLiteral("E' necessario specificare la linea documento");
const QString MsgData = QStringLiteral("E' necessario specificare la data documento");
const QString MsgDataValida = QStringLiteral("E' necessario specificare una data documento valida");
const QString MsgNumero = QStringLiteral("E' necessario specificare il numero documento");
const QString MsgNonTrovato = QStringLiteral("Documento non trovato");
const QString MsgNessunArticolo = QStringLiteral("Nessuna riga con articoli rilevata");
const QString MsgNessunSeriale = QStringLiteral("Si prega prima di generare i seriali sull'ordine selezionato");
const QString MsgSerialiMancanti = QStringLiteral("Non tutte le righe con articoli hanno un seriale assegnato");
const QString MsgMagazzinoVuoto = QStringLiteral("Nessun seriale presente trovato");
const QString DomandaSenzaPrezzo =
    QStringLiteral("Non è stato impostato il tipo prezzo per valore dep.: effettuare comunque l'export?");
const QString TitoloSalvataggio = QStringLiteral("Salvataggio file export");
const QString DidascaliaAvanzamento = QStringLiteral("Esportazione in corso");
const QString MsgCompletata = QStringLiteral("Esportazione completata");
const QString ContestoErrore = QStringLiteral("Export file fallito:\n");
// How many corrected pieces the completion message names; the rest are counted.
constexpr int PezziCorrettiNelMessaggio = 20;

// The order's identity and how many of its lines bear an article and a serial. "First row" is
// the oldest order when several share line, date and number.
const QString SqlOrdine = QStringLiteral(
    "SELECT\n"
    "  A.ID,\n"
    "  (\n"
    "    SELECT\n"
    "      COUNT(*)\n"
    "    FROM\n"
    "      RIGHEORDF A1\n"
    "    WHERE\n"
    "      A1.CODICEDOCUMENTO=A.ID\n"
    "      AND\n"
    "      A1.CODICEARTICOLO IS NOT NULL\n"
    "  ) AS TOT_ART,\n"
    "  (\n"
    "    SELECT\n"
    "      COUNT(*)\n"
    "    FROM\n"
    "      RIGHEORDF A2\n"
    "    WHERE\n"
    "      A2.CODICEDOCUMENTO=A.ID\n"
    "      AND\n"
    "      A2.SERIALE IS NOT NULL\n"
    "  ) AS TOT_SER\n"
    "FROM\n"
    "  ORDF A\n"
    "WHERE\n"
    "  A.LINEA=:LINEA\n"
    "  AND\n"
    "  A.DATADOCUMENTO=:DATADOCUMENTO\n"
    "  AND\n"
    "  A.NDOCUMENTO=:NDOCUMENTO\n"
    "ORDER BY\n"
    "  A.ID");

// The register export's expected count is every row of ANASERMAG. It is also the denominator of
// the progress bar, and a zero stops the export as an empty register.
const QString SqlTotaleSeriali = QStringLiteral(
    "SELECT\n"
    "  COUNT(*) AS TOT\n"
    "FROM\n"
    "  ANASERMAG");

} // namespace

// The query is built from fragments. DEPOSITANTE is the first two characters of the article code
// and STAGIONE the next two, so a code "AB12XYZ" gives "AB" and "12". The order variant takes
// SERIALE as the barcode, and the register variant takes CODICEBARCODE.
QString TExpDatiCarSpeed::SqlDati(TSceltaExpDatiCar::TTipo tipo, bool conPrezzo)
{
    const bool ordine = tipo == TSceltaExpDatiCar::Ordine;
    QString sql = QStringLiteral(
        "SELECT\n"
        "  SUBSTRING(A.CODICEARTICOLO FROM 1 FOR 2) AS DEPOSITANTE,\n"
        "  SUBSTRING(A.CODICEARTICOLO FROM 3 FOR 2) AS STAGIONE,\n"
        "  A.CODICEARTICOLO AS PRODUCT_CODE,\n"
        "  A.ESTENSIONECODICE AS TAGLIA,\n");
    sql += ordine ? QStringLiteral("  A.SERIALE AS CODICE_BARRE,\n") : QStringLiteral("  A.CODICEBARCODE AS CODICE_BARRE,\n");
    // Without a price type, VALORE_DEP is still selected, as NULL, so that scrivi finds every
    // alias of ColonneDati in both variants.
    sql += conPrezzo ? QStringLiteral("  B.PREZZOSCONTATO AS VALORE_DEP,\n") : QStringLiteral("  NULL AS VALORE_DEP,\n");
    sql += QStringLiteral(
        "  C.DESCRIZIONE1 AS DESCRIZIONE,\n"
        "  C.CODICE2 AS CODICE_EAN,\n"
        "  D.DESCRIZIONE3 AS TIPO_MERCE\n"
        "FROM\n");
    sql += ordine ? QStringLiteral("  RIGHEORDF A\n") : QStringLiteral("  ANASERMAG A\n");
    // The price function is evaluated for each row with that row's article, with the extension or
    // '0' when it has none, a quantity of 1 and today's date. The LEFT JOIN keeps pieces that have
    // no price row, and their VALORE_DEP is then null.
    if (conPrezzo)
        sql += QStringLiteral(
            "  LEFT JOIN TROVAPREZZICONSCONTI(\n"
            "    :TIPOPREZZO,\n"
            "    A.CODICEARTICOLO,\n"
            "    COALESCE(A.ESTENSIONECODICE,'0'),\n"
            "    1,\n"
            "    CURRENT_DATE\n"
            "  ) B ON\n"
            "  1=1\n");
    // IS NOT DISTINCT FROM lets an article with no extension match an ANAMAG row with no
    // extension, which "=" would not.
    sql += QStringLiteral(
        "  LEFT JOIN ANAMAG C ON\n"
        "  A.CODICEARTICOLO=C.CODICE\n"
        "  AND\n"
        "  A.ESTENSIONECODICE IS NOT DISTINCT FROM C.ESTENSIONE\n"
        "  LEFT JOIN CLASSIFICAZIONE1 D ON\n"
        "  C.CLASSIFICAZIONE1=D.DESCRIZIONE\n");
    // Only the order variant filters. It keeps the order's lines that carry a serial, which are
    // the same lines controlla counted in TOT_SER.
    if (ordine)
        sql += QStringLiteral(
            "WHERE\n"
            "  A.CODICEDOCUMENTO=:ORDINE\n"
            "  AND\n"
            "  A.SERIALE IS NOT NULL\n"
            "ORDER BY\n"
            "  A.SERIALE");
    else
        sql += QStringLiteral(
            "ORDER BY\n"
            "  A.CODICEBARCODE");
    return sql;
}

namespace {

// The columns of a line after the name, by their alias, in the file's order.
const char *const ColonneDati[] = {"DEPOSITANTE", "STAGIONE", "PRODUCT_CODE", "TAGLIA", "DESCRIZIONE",
                                   "CODICE_BARRE", "CODICE_EAN", "VALORE_DEP", "TIPO_MERCE"};
// This index into ColonneDati picks the value that names a piece in the corrected list. It must
// follow any reordering of ColonneDati.
constexpr int ColonnaSeriale = 5;  // CODICE_BARRE among ColonneDati

// The warehouse's reader splits lines at CR and LF and fields at ";", with no quoting: each
// of them becomes a blank. True when something was replaced.
bool sostituisciSeparatori(char *testo, qsizetype lunghezza)
{
    bool cambiato = false;
    // Each separator is replaced in place one for one, so the length never changes. For example,
    // "A;B\r\n" becomes "A B  ".
    for (char *c = testo; c != testo + lunghezza; ++c)
        if (*c == ';' || *c == '\r' || *c == '\n') {
            *c = ' ';
            cambiato = true;
        }
    return cambiato;
}

// Only the tail from inizio is scanned, so the ";" already placed between earlier fields is left
// alone.
bool sostituisciSeparatori(std::string &riga, size_t inizio)
{
    return sostituisciSeparatori(riga.data() + inizio, qsizetype(riga.size() - inizio));
}

bool sostituisciSeparatori(QByteArray &valore)
{
    return sostituisciSeparatori(valore.data(), valore.size());
}

} // namespace

// There are ten fields, each followed by ";". Splitting on ";" therefore gives NomeFile at index
// 0, then ColonneDati[c] at index c+1, and an empty last entry.
const char *const TExpDatiCarSpeed::Intestazione =
    "NomeFile;Depositante;Stagione;Product code;Taglia;Descrizione;Barcode Speed;Codice EAN;Valore dep.;Tipo merce;";

TExpDatiCarSpeed::TExpDatiCarSpeed(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                                   TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule), m_utente(utente), m_avanzamento(avanzamento), m_finestra(finestra)
{
}

// Gives year, month, day, hour and minute, zero-padded and joined by underscores.
QString TExpDatiCarSpeed::NomePredefinito(const QDateTime &adesso)
{
    return adesso.toString(QStringLiteral("yyyy_MM_dd_HH_mm"));
}

// A dot counts only when it comes after the last "/" or "\". So "dir.v2\export" becomes
// "dir.v2\export.csv", while "export.txt" becomes "export.csv".
QString TExpDatiCarSpeed::ConEstensioneCsv(const QString &nome)
{
    const qsizetype separatore = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
    const qsizetype punto = nome.lastIndexOf(u'.');
    const QString base = punto > separatore ? nome.left(punto) : nome;
    return base + QStringLiteral(".csv");
}

// The session's default transaction is started only when it is not already active, and it is left
// open.
QStringList TExpDatiCarSpeed::LineeOrdini(TTabXForm &sessione)
{
    if (!sessione.IBTransaction1.isActive())
        sessione.IBTransaction1.start(sessione.IBDatabase1);
    db::Statement s(sessione.IBTransaction1, QStringLiteral("SELECT\n  NOME\nFROM\n  LINEE\nWHERE\n  TIPO='ORDF'\n"
                                                            "ORDER BY\n  NOME"));
    QStringList linee;
    while (s.next())
        linee << s.text(0);
    return linee;
}

QList<QPair<QString, QString>> TExpDatiCarSpeed::TipiPrezzo(TTabXForm &sessione)
{
    if (!sessione.IBTransaction1.isActive())
        sessione.IBTransaction1.start(sessione.IBDatabase1);
    db::Statement s(sessione.IBTransaction1, QStringLiteral("SELECT\n  CODICE,\n  DESCRIZIONE\nFROM\n  TIPIPR\n"
                                                            "ORDER BY\n  DESCRIZIONE"));
    QList<QPair<QString, QString>> tipi;
    while (s.next())
        tipi.append({s.text(0), s.text(1)});
    return tipi;
}

// The search is limited to ORDF rows whose LINEA equals the given line. The search fields, and the
// initial focus on ID, are those of this request.
ricerca::TRichiesta TExpDatiCarSpeed::RichiestaOrdine(const TDataModuleSpediz &dataModule, const QString &linea)
{
    ricerca::TRichiesta r;
    r.tabella = QStringLiteral("ORDF");
    r.titolo = QStringLiteral("Ricerca ordini fornitore");
    r.codiceProgetto = dataModule.CodiceProgetto;
    r.situazioneForm = dataModule.Codice(TDataModuleSpediz::RicercaOrdineFornitore);
    r.situazioneGriglia = dataModule.Codice(TDataModuleSpediz::GrigliaRicercaOrdineFornitore);
    r.campiRicerca = {{QStringLiteral("ID"), QStringLiteral("ID")},
                      {QStringLiteral("DATADOCUMENTO"), QStringLiteral("Data")},
                      {QStringLiteral("NDOCUMENTO"), QStringLiteral("Numero")},
                      {QStringLiteral("CODICEFORNITORE"), QStringLiteral("Fornitore")}};
    r.focusIniziale = QStringLiteral("ID");
    r.campiRitorno = {QStringLiteral("DATADOCUMENTO"), QStringLiteral("NDOCUMENTO")};
    r.filtroCampo = QStringLiteral("LINEA");
    r.filtroValore = linea;
    return r;
}

// Returns the expected piece count, or nothing once a warning has been shown. The checks run in
// message order, and the first failure stops. For an order, ID is written to *ordine only when
// every check passes.
std::optional<qint64> TExpDatiCarSpeed::controlla(const TSceltaExpDatiCar &scelta, db::Transaction &t,
                                                  qint64 *ordine)
{
    auto stop = [&](const QString &testo) {
        m_utente.Avviso(m_finestra, testo);
        return std::nullopt;
    };
    if (scelta.nomeFile.isEmpty())
        return stop(MsgNomeFile);
    if (scelta.tipo == TSceltaExpDatiCar::Ordine) {
        if (scelta.linea.isEmpty())
            return stop(MsgLinea);
        if (scelta.dataDocumento.trimmed().isEmpty())
            return stop(MsgData);
        const auto data = valuetext::LeggiDataCampo(scelta.dataDocumento);
        if (!data)
            return stop(MsgDataValida);
        if (scelta.numeroDocumento.isEmpty())
            return stop(MsgNumero);
        db::Statement s(t, SqlOrdine);
        s.bind("LINEA", scelta.linea).bind("DATADOCUMENTO", db::Value(*data)).bind("NDOCUMENTO", scelta.numeroDocumento);
        if (!s.next())
            return stop(MsgNonTrovato);
        // Null counts read as zero. An order with 5 article lines and 3 serial lines stops at
        // MsgSerialiMancanti, while 4 and 4 passes.
        const qint64 articoli = s.integer("TOT_ART").value_or(0);
        const qint64 seriali = s.integer("TOT_SER").value_or(0);
        if (articoli == 0)
            return stop(MsgNessunArticolo);
        if (seriali == 0)
            return stop(MsgNessunSeriale);
        if (articoli != seriali)
            return stop(MsgSerialiMancanti);
        *ordine = s.integer("ID").value_or(0);
        return seriali;
    }
    db::Statement s(t, SqlTotaleSeriali);
    // A statement that returns no row counts as zero, and so stops as an empty register.
    const qint64 totale = s.next() ? s.integer("TOT").value_or(0) : 0;
    if (totale == 0)
        return stop(MsgMagazzinoVuoto);
    return totale;
}

TExpDatiCarSpeed::TEsito TExpDatiCarSpeed::Esegui(const TSceltaExpDatiCar &scelta)
{
    // Results are cleared first, so after any ending other than Esportata the getters report no
    // file and no pieces.
    m_file.clear();
    m_pezzi = 0;
    m_corretti.clear();
    // The export reads the data as committed when it starts.
    GetTabXForm()->RileggiParametri();
    db::Transaction transazione;
    qint64 ordine = 0;
    std::optional<qint64> attesi;
    try {
        // The start of the transaction and every query of the checks can throw. The error is shown
        // with the journal's note appended, and it is journalled with no file, because none was
        // chosen yet.
        transazione.start(GetTabXForm()->IBDatabase1, db::TransactionKind::Concurrency);
        attesi = controlla(scelta, transazione, &ordine);
    } catch (const EErrore &e) {
        m_utente.Errore(m_finestra, ContestoErrore + e.Messaggio() + registra(registro::TEsito::Fallito, ContestoErrore + e.Messaggio(), {}));
        return TEsito::Fallita;
    }
    // A check that stops has already shown its warning, and nothing is journalled for it.
    if (!attesi)
        return TEsito::Rifiutata;
    // This question is asked only when no price type was chosen. Answering No ends the export
    // before the save dialog opens.
    if (!scelta.tipoPrezzo && !m_utente.Conferma(m_finestra, DomandaSenzaPrezzo, TIconaDomanda::AvvisoNo))
        return TEsito::NonConfermata;
    const auto scelto = m_utente.SalvaFile(m_finestra, TitoloSalvataggio, ConEstensioneCsv(scelta.nomeFile),
                                           FiltroFileCsv());
    // A cancelled dialog and an empty name both end the export as Annullata.
    if (!scelto || scelto->isEmpty())
        return TEsito::Annullata;
    // The chosen name is forced to ".csv" again, so a typed "x.txt" writes "x.csv".
    const QString percorso = ConEstensioneCsv(*scelto);

    // From here on, the progress bar is hidden on every way out: on success, on failure and on
    // interruption.
    m_avanzamento.SetMessaggio(DidascaliaAvanzamento);
    m_avanzamento.MostraAvanzamento(true);
    m_avanzamento.Mostra();
    try {
        scrivi(scelta, ordine, *attesi, transazione, percorso);
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_corretti.clear();
        m_pezzi = 0;
        m_utente.Errore(m_finestra,
                        ContestoErrore + e.Messaggio() + registra(registro::TEsito::Fallito, ContestoErrore + e.Messaggio(), percorso));
        return TEsito::Fallita;
    } catch (const EInterruzione &) {
        m_avanzamento.Nascondi();
        const QString nota = registra(registro::TEsito::Interrotto, EInterruzione::Messaggio(), percorso);
        if (!nota.isEmpty())
            m_utente.Avviso(m_finestra, nota.trimmed());
        throw;
    }
    m_avanzamento.Nascondi();
    // m_file is set only after commit() has put the whole file in place.
    m_file = percorso;

    // Where the file went, so that it can be found and sent on.
    QString messaggio = MsgCompletata + QStringLiteral("\n") + QDir::toNativeSeparators(percorso);
    // At most PezziCorrettiNelMessaggio pieces are named. With 23 corrected pieces, 20 are listed
    // and then "... e altri 3".
    if (!m_corretti.isEmpty()) {
        messaggio += QStringLiteral("\n\nCaratteri \";\" o a capo sostituiti con uno spazio in %1 pezzi:")
                         .arg(valuetext::FormattaConteggio(m_corretti.size()));
        for (int i = 0; i < m_corretti.size() && i < PezziCorrettiNelMessaggio; ++i)
            messaggio += QStringLiteral("\n") + m_corretti[i].seriale + QStringLiteral(" (")
                         + m_corretti[i].colonne.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (m_corretti.size() > PezziCorrettiNelMessaggio)
            messaggio += QStringLiteral("\n... e altri %1")
                             .arg(valuetext::FormattaConteggio(m_corretti.size() - PezziCorrettiNelMessaggio));
    }
    // The file is the work: its record follows it.
    const QString nota = registra(registro::TEsito::Riuscito, messaggio, percorso);
    m_utente.Informazione(m_finestra, messaggio + nota);
    return TEsito::Esportata;
}

// The path is journalled with native separators, and an empty path adds no file entry.
QString TExpDatiCarSpeed::registra(registro::TEsito esito, const QString &messaggio, const QString &percorso)
{
    registro::TVoce voce;
    voce.tipo = registro::TTipo::EsportazioneArticoli;
    voce.esito = esito;
    voce.messaggio = messaggio;
    if (!percorso.isEmpty())
        voce.file << QDir::toNativeSeparators(percorso);
    return registro::ScriviDopo(*GetTabXForm(), voce);
}

void TExpDatiCarSpeed::scrivi(const TSceltaExpDatiCar &scelta, qint64 ordine, qint64 attesi, db::Transaction &t,
                              const QString &percorso)
{
    // The header is split once for all calls, to give the names of the changed columns.
    static const QStringList intestazioni = QString::fromLatin1(Intestazione).split(u';');
    // TIPOPREZZO is bound only with a price type, because SqlDati adds that parameter only then.
    db::Statement s(t, SqlDati(scelta.tipo, scelta.tipoPrezzo.has_value()));
    if (scelta.tipoPrezzo)
        s.bind("TIPOPREZZO", *scelta.tipoPrezzo);
    if (scelta.tipo == TSceltaExpDatiCar::Ordine)
        s.bind("ORDINE", db::Value(std::int64_t(ordine)));
    s.open();
    // Column indexes are looked up once by alias, so the file's order follows ColonneDati and not
    // the order of the SELECT.
    int indici[std::size(ColonneDati)];
    for (size_t c = 0; c < std::size(ColonneDati); ++c)
        indici[c] = s.columnIndex(QLatin1String(ColonneDati[c]));
    const std::vector<db::Column> &colonne = s.columns();

    // Written beside the chosen name and moved onto it by commit() only when whole.
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        throw EErrore(QStringLiteral("Impossibile creare il file %1: %2").arg(percorso, errorefile::Motivo(file, true)));
    // The name is encoded and cleaned once. If it held a separator, every piece lists "NomeFile"
    // among its changed columns.
    QByteArray nome = db::encode(scelta.nomeFile);
    const bool nomeCorretto = sostituisciSeparatori(nome);
    constexpr size_t Blocco = 64 * 1024;  // written to the file in pieces of about this size
    const auto scriviBlocco = [&](const std::string &blocco) {
        if (file.write(blocco.data(), qint64(blocco.size())) != qint64(blocco.size()))
            throw EErrore(QStringLiteral("Errore di scrittura del file %1: %2").arg(percorso, errorefile::Motivo(file, true)));
    };
    // The lines are made in a plain buffer: a row is a score of short appends.
    std::string riga;
    riga.reserve(2 * Blocco);
    riga += Intestazione;
    riga += "\r\n";
    // The starting value of -1 makes the first row always set the bar.
    int percento = -1;
    qint64 i = 0;
    while (s.next()) {
        ++i;
        // With 200 expected pieces, row 3 gives round(1.5) = 2. The value is capped at 100 if more
        // rows come than were counted. The divisor is never zero, because controlla stops on a
        // zero count.
        const int ora = int(std::min<qint64>(100, std::llround(double(i) * 100.0 / double(attesi))));
        if (ora != percento)
            m_avanzamento.SetAvanzamento(percento = ora);
        riga.append(nome.constData(), size_t(nome.size()));
        riga += ';';
        QStringList cambiate;
        if (nomeCorretto)
            cambiate << intestazioni[0];
        size_t inizioSeriale = 0, fineSeriale = 0;
        for (size_t c = 0; c < std::size(ColonneDati); ++c) {
            // The value goes straight into the line, where its separators are replaced.
            const size_t inizio = riga.size();
            // Text columns are copied as raw bytes. Other non-null values are formatted for their
            // column, and a null leaves the field empty.
            if (const auto testo = s.textBytes(indici[c])) {
                riga.append(testo->data(), size_t(testo->size()));
            } else if (!s.isNull(indici[c])) {
                const QByteArray testo = valuetext::TestoValore(s.value(indici[c]), colonne[size_t(indici[c])]);
                riga.append(testo.constData(), size_t(testo.size()));
            }
            if (sostituisciSeparatori(riga, inizio))
                cambiate << intestazioni[int(c) + 1];
            // The serial's span is recorded after its separators were replaced, so the listed
            // serial matches the file.
            if (int(c) == ColonnaSeriale) {
                inizioSeriale = inizio;
                fineSeriale = riga.size();
            }
            riga += ';';
        }
        if (!cambiate.isEmpty())
            m_corretti.append({db::decode(QByteArray(riga.data() + inizioSeriale, qsizetype(fineSeriale - inizioSeriale))),
                               cambiate});
        riga += "\r\n";
        // The buffer is flushed each time it reaches Blocco. Its reserve of twice Blocco lets it
        // hold a full block plus the row that crosses the limit.
        if (riga.size() >= Blocco) {
            scriviBlocco(riga);
            riga.clear();
        }
    }
    // This writes the remainder, which is only the header when there were no rows. commit() then
    // moves the file onto the chosen name.
    scriviBlocco(riga);
    if (!file.commit())
        throw EErrore(QStringLiteral("Errore di scrittura del file %1: %2").arg(percorso, errorefile::Motivo(file, true)));
    // Records the rows actually written, which can differ from the expected count.
    m_pezzi = i;
}
