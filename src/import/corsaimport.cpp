/*
 * Holds the tables and helpers that an import run's passes share, and the TCorsa methods that read
 * the run's five files. LeggiIntestazioni must run once the readers are open: it stores the
 * 1-based field positions in campi and the counts of leading columns, which Identifica, Documento
 * and RecordArticolo then use on each reader's current record. Identifica and Documento build the
 * record names that stop messages show; Documento rewinds the testate reader and may query the
 * run's transaction. Classificazione and Taglia answer through the run's TMemoria, so a repeated
 * key reads the database once until the memory is cleared.
 */
#include "import/corsaimport.h"

#include "base/citazione.h"
#include "db/errortext.h"
#include "db/textcodec.h"
#include "scambioddt/campisetspediz.h"
#include "session/avanzamento.h"

#include <QDate>
#include <cmath>

// FileImport picks an entry by the role's numeric value, so each entry must sit at the index of
// its role; only clienti has no check pass (verifica is nullptr).
const TFileImport kFileImport[5] = {
    {TRuoloFileSet::Testate, "testate DDT", "DDT", "Impossibile accedere al file delle testate:",
     "Verifica duplicazioni testate", "Acquisizione testate"},
    {TRuoloFileSet::Righe, "righe DDT", "RIGHEDDT", "Impossibile accedere al file delle righe:",
     "Verifica duplicazioni righe", "Acquisizione righe"},
    {TRuoloFileSet::DatiSpediz, "dati spediz.", "DATI_SPEDIZ", "Impossibile accedere al file dati spediz.:",
     "Verifica duplicazioni dati spediz.", "Acquisizione dati spediz."},
    {TRuoloFileSet::Clienti, "clienti", "CLIENTI", "Impossibile accedere al file clienti:", nullptr,
     "Acquisizione clienti"},
    {TRuoloFileSet::AnaMag, "ana. mag.", "ANAMAG", "Impossibile accedere al file ana. mag.:",
     "Verifica duplicazioni ana. mag.", "Acquisizione ana. mag."},
};

const TFileImport &FileImport(TRuoloFileSet ruolo)
{
    return kFileImport[size_t(ruolo)];
}

// Index k here goes with codici[k] in the run and with CodiciAcquisiti[k] and CodiciAggiornati[k]
// in the summary.
const TTabellaCodici kTabelleCodici[5] = {
    {"PAGAMENT", "pagamento", "pagamenti"},
    {"AGENTI", "agente", "agenti"},
    {"CAUTRAS", "cau. tras.", "causali trasporto"},
    {"ASPETTO", "aspetto beni", "aspetto beni"},
    {"PORTO", "porto", "porto"},
};

QString SqlClassificazione(int livello)
{
    // The level is placed into the table name, e.g. 2 gives "SELECT DESCRIZIONE, DESCRIZIONE1 FROM
    // CLASSIFICAZIONE2 WHERE CODICE=:CODICE"; callers pass 1 to 4.
    return QStringLiteral("SELECT DESCRIZIONE, DESCRIZIONE1 FROM CLASSIFICAZIONE%1 WHERE CODICE=:CODICE").arg(livello);
}

QString Citato(const QByteArray &campo)
{
    // Only the first kLunghezzaCitazione + 1 bytes are decoded, so a long field costs no more than
    // a short one.
    return Citazione(db::decode(campo.left(kLunghezzaCitazione + 1)));
}

QString PrefissoRecord(int numero)
{
    return QStringLiteral("Record %1: ").arg(numero);
}

// Examples: "+123" gives 123, "007" gives 7, "-2147483648" is accepted, while "", "-", "12a" and
// "2147483648" give nullopt; the 10-digit cap keeps toLongLong well inside 64 bits before the
// 32-bit range check.
std::optional<qint64> Intero(const QByteArray &campo)
{
    qsizetype inizio = 0;
    if (inizio < campo.size() && (campo[inizio] == '+' || campo[inizio] == '-'))
        ++inizio;
    if (inizio == campo.size() || campo.size() - inizio > 10)
        return std::nullopt;
    for (qsizetype i = inizio; i < campo.size(); ++i)
        if (campo[i] < '0' || campo[i] > '9')
            return std::nullopt;
    const qint64 valore = campo.toLongLong();
    if (valore < -2147483648LL || valore > 2147483647LL)
        return std::nullopt;
    return valore;
}

TPasso::TPasso(TAvanzamento &avanzamento, const char *nome, int totale)
    : m_avanzamento(avanzamento), m_totale(totale)
{
    m_avanzamento.SetMessaggio(DaUtf8(nome));
    m_avanzamento.MostraAvanzamento(true);
}

void TPasso::Avanza()
{
    ++m_fatti;
    // With a total of 3 the bar goes to 33, 67, then 100; a total of 0 shows 100 at once. Since
    // the value only rises while m_fatti stays within m_totale, the bar is moved at most 100 times
    // however big the file is.
    const int percento = m_totale > 0 ? int(std::lround(100.0 * m_fatti / m_totale)) : 100;
    if (percento != m_ultimo) {
        m_ultimo = percento;
        m_avanzamento.SetAvanzamento(percento);
    }
}

// ---- The run -------------------------------------------------------------------------------

void TImportazioneDDT::TCorsa::LeggiIntestazioni()
{
    colonneDdt = (*this)[TRuoloFileSet::Testate].ColonnePrima(kPrimaColonnaCodici);
    colonneAnaMag = (*this)[TRuoloFileSet::AnaMag].ColonnePrima(kPrimaColonnaClassi);

    // indexOf gives -1 for a missing header name, so the +1 yields 0, the "no such column" value,
    // and a name in the first column yields field 1.
    auto campo = [this](TRuoloFileSet ruolo, const char *nome) {
        return int((*this)[ruolo].NomiColonne().indexOf(QByteArray(nome))) + 1;
    };
    campi.idDocumento = campo(TRuoloFileSet::Testate, "ID");
    campi.linea = campo(TRuoloFileSet::Testate, "LINEA");
    campi.dataDocumento = campo(TRuoloFileSet::Testate, "DATADOCUMENTO");
    campi.numeroDocumento = campo(TRuoloFileSet::Testate, "NDOCUMENTO");
    campi.codiceCliente = campo(TRuoloFileSet::Testate, "CODICECLIENTE");
    campi.codiceFornitore = campo(TRuoloFileSet::Testate, "CODICEFORNITORE");
    campi.documentoRiga = campo(TRuoloFileSet::Righe, "CODICEDOCUMENTO");
    campi.numeroRiga = campo(TRuoloFileSet::Righe, "NRIGA");
    campi.articoloRiga = campo(TRuoloFileSet::Righe, "CODICEARTICOLO");
    campi.estensioneRiga = campo(TRuoloFileSet::Righe, "ESTENSIONECODICE");
    campi.idDatiSpediz = campo(TRuoloFileSet::DatiSpediz, "ID");
    campi.lineaDatiSpediz = campo(TRuoloFileSet::DatiSpediz, "LINEA");
    campi.documentoDatiSpediz = campo(TRuoloFileSet::DatiSpediz, "ID_DOC");
    campi.codiceClienti = campo(TRuoloFileSet::Clienti, "CODICE");
    campi.idArticolo = campo(TRuoloFileSet::AnaMag, "ID");
    campi.codiceArticolo = campo(TRuoloFileSet::AnaMag, "CODICE");
    campi.estensioneArticolo = campo(TRuoloFileSet::AnaMag, "ESTENSIONE");
    // Builds the names CLASSIFICAZIONE1 to CLASSIFICAZIONE4 and stores their positions at indexes
    // 0 to 3.
    for (int livello = 1; livello <= 4; ++livello)
        campi.classificazioneArticolo[size_t(livello - 1)] =
            campo(TRuoloFileSet::AnaMag, QStringLiteral("CLASSIFICAZIONE%1").arg(livello).toLatin1().constData());
}

// Reads the reader's current record. For righe and dati spediz. it calls Documento, which rewinds
// and scans the testate reader, so that reader's position is not kept.
QString TImportazioneDDT::TCorsa::Identifica(TRuoloFileSet ruolo)
{
    const TLettoreFileSpediz &f = (*this)[ruolo];
    QString chi;
    switch (ruolo) {
    case TRuoloFileSet::Testate:
        chi = QStringLiteral("documento linea \"%1\" n° \"%2\" del %3")
                  .arg(Citato(f.Campo(campi.linea)), Citato(f.Campo(campi.numeroDocumento)),
                       Citato(f.Campo(campi.dataDocumento)));
        break;
    case TRuoloFileSet::Righe: {
        const QByteArray documento = f.Campo(campi.documentoRiga);
        const QByteArray articolo = f.Campo(campi.articoloRiga);
        const QByteArray estensione = f.Campo(campi.estensioneRiga);
        chi = QStringLiteral("documento ID %1").arg(Citato(documento)) + Documento(documento)
              + QStringLiteral(", riga %1").arg(Citato(f.Campo(campi.numeroRiga)));
        // The article part is added only when the line names an article.
        if (!articolo.isEmpty())
            chi += QStringLiteral(", articolo \"%1\" estensione \"%2\"").arg(Citato(articolo), Citato(estensione));
        break;
    }
    case TRuoloFileSet::DatiSpediz: {
        const QByteArray documento = f.Campo(campi.documentoDatiSpediz);
        chi = QStringLiteral("documento ID %1").arg(Citato(documento)) + Documento(documento)
              + QStringLiteral(", dati spediz. ID %1").arg(Citato(f.Campo(campi.idDatiSpediz)));
        break;
    }
    case TRuoloFileSet::Clienti:
        chi = QStringLiteral("cliente \"%1\"").arg(Citato(f.Campo(campi.codiceClienti)));
        break;
    case TRuoloFileSet::AnaMag:
        chi = QStringLiteral("articolo \"%1\" estensione \"%2\" (ID %3)")
                  .arg(Citato(f.Campo(campi.codiceArticolo)), Citato(f.Campo(campi.estensioneArticolo)),
                       Citato(f.Campo(campi.idArticolo)));
        break;
    }
    return QStringLiteral("File %1, record %2: %3").arg(DaUtf8(FileImport(ruolo).etichetta)).arg(f.NumeroRecord()).arg(chi);
}

// Moves the reader to record numero, so the caller's position in that file changes.
QString TImportazioneDDT::TCorsa::Identifica(TRuoloFileSet ruolo, int numero)
{
    (*this)[ruolo].VaiARecord(numero);
    return Identifica(ruolo);
}

QString TImportazioneDDT::TCorsa::Documento(const QByteArray &id)
{
    // IDs are compared as integers, so "007" in a line matches "7" in the testate file; an ID that
    // is not an Intero gets no description.
    const auto valore = Intero(id);
    if (!valore)
        return QString();
    auto descrizione = [](const QByteArray &linea, const QByteArray &numero, const QByteArray &data) {
        return QStringLiteral(" (linea \"%1\" n° \"%2\" del %3)").arg(Citato(linea), Citato(numero), Citato(data));
    };
    TLettoreFileSpediz &testate = (*this)[TRuoloFileSet::Testate];
    // A full scan of the testate file for each call, which is why the header keeps this to stops.
    testate.Riavvolgi();
    while (testate.ProssimoRecord())
        if (Intero(testate.Campo(campi.idDocumento)) == valore)
            return descrizione(testate.Campo(campi.linea), testate.Campo(campi.numeroDocumento),
                               testate.Campo(campi.dataDocumento));
    // The company's DDT table is asked only while the run's transaction is still active; otherwise
    // the name stays without a description.
    if (!transazione.isActive())
        return QString();
    try {
        db::Statement cerca(transazione, QStringLiteral("SELECT LINEA, NDOCUMENTO, DATADOCUMENTO FROM DDT WHERE ID=:ID"));
        cerca.bind(QStringLiteral("ID"), db::Value(std::int64_t(*valore)));
        cerca.open();
        if (cerca.next()) {
            const db::Value data = cerca.value(QStringLiteral("DATADOCUMENTO"));
            // The date is written as dd/MM/yyyy only when the column holds a QDate; any other
            // value leaves it empty.
            const QDate *giorno = std::get_if<QDate>(&data);
            return descrizione(db::textOrEmpty(cerca, QStringLiteral("LINEA")),
                               db::textOrEmpty(cerca, QStringLiteral("NDOCUMENTO")),
                               giorno ? giorno->toString(QStringLiteral("dd/MM/yyyy")).toLatin1() : QByteArray());
        }
    } catch (const EErrore &) {
        // Only a name for a message: the stop says the rest.
    }
    return QString();
}

std::optional<QString> TImportazioneDDT::TCorsa::CampoNonAccettato(TRuoloFileSet ruolo)
{
    // Only the first mappate columns take a field, and the loop is also capped by the table's
    // size; field i + 1 because fields are 1-based. The first rejection found is returned.
    const std::vector<db::Column> &tabella = colonne[size_t(ruolo)];
    const int n = mappate[size_t(ruolo)];
    for (int i = 0; i < n && i < int(tabella.size()); ++i)
        if (auto perche = db::rejectedValue(valuetext::DecodificaValore((*this)[ruolo].Campo(i + 1)), tabella[size_t(i)]))
            return perche;
    return std::nullopt;
}

TRecordArticolo TImportazioneDDT::TCorsa::RecordArticolo()
{
    // The appended columns follow the ANAMAG ones: CLASSL_CODICE and CLASSL_DESC1 for the four
    // levels, then TAGLIA_OP_CODICE, _NRIGA, _DESC1 and _DESC2.
    const TLettoreFileSpediz &f = (*this)[TRuoloFileSet::AnaMag];
    // Appended field positions: level L has its code at dopo + 2L - 1 and its DESC1 at dopo + 2L,
    // so level 1 uses dopo + 1 and dopo + 2 and level 4 uses dopo + 7 and dopo + 8; the size
    // fields follow at dopo + 9 to dopo + 12.
    const int dopo = colonneAnaMag;
    TRecordArticolo articolo;
    for (int livello = 1; livello <= 4; ++livello)
        articolo.livelli[size_t(livello - 1)] = {
            f.Campo(dopo + 2 * livello - 1), valuetext::DecodificaValore(f.Campo(dopo + 2 * livello)),
            valuetext::DecodificaValore(f.Campo(campi.classificazioneArticolo[size_t(livello - 1)]))};
    articolo.codiceTaglia = valuetext::DecodificaValore(f.Campo(dopo + 9));
    articolo.nrigaTaglia = f.Campo(dopo + 10);
    articolo.desc1Taglia = valuetext::DecodificaValore(f.Campo(dopo + 11));
    articolo.desc2Taglia = valuetext::DecodificaValore(f.Campo(dopo + 12));
    return articolo;
}

const std::optional<std::pair<QByteArray, QByteArray>> &
TImportazioneDDT::TCorsa::Classificazione(int livello, qint64 codice, db::Statement &cerca)
{
    // A code with no row is stored too, as nullopt, so a missing classification is not asked again
    // while the memory holds it.
    return classi[size_t(livello - 1)].Cerca(codice, [&] {
        cerca.bind(QStringLiteral("CODICE"), db::Value(std::int64_t(codice)));
        return db::firstRow(cerca, [](db::Statement &riga) {
            return std::make_pair(db::textOrEmpty(riga, QStringLiteral("DESCRIZIONE")),
                                  db::textOrEmpty(riga, QStringLiteral("DESCRIZIONE1")));
        });
    });
}

const std::optional<std::pair<QByteArray, QByteArray>> &
TImportazioneDDT::TCorsa::Taglia(const QByteArray &codice, const QByteArray &desc2, db::Statement &cerca)
{
    // The memory key is db::comparisonKey of each text, while the query binds the texts as given;
    // a null NRIGA becomes an empty text.
    return taglie.Cerca(std::make_pair(db::comparisonKey(codice), db::comparisonKey(desc2)), [&] {
        cerca.bind(QStringLiteral("CODICE"), db::Value(codice));
        cerca.bind(QStringLiteral("DESCRIZIONE2"), db::Value(desc2));
        return db::firstRow(cerca, [](db::Statement &riga) {
            const auto numero = riga.integer(QStringLiteral("NRIGA"));
            return std::make_pair(numero ? QByteArray::number(*numero) : QByteArray(),
                                  db::textOrEmpty(riga, QStringLiteral("DESCRIZIONE1")));
        });
    });
}
