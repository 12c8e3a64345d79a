#include "speed/carico/speedcaricomerce.h"
#include "session/cartelle.h"
#include "base/errorefile.h"

#include "base/citazione.h"
#include "db/database.h"
#include "db/errortext.h"
#include "db/textcodec.h"
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/parametrimodulo.h"
#include "session/tabellemodulo.h"
#include "session/tabxform.h"
#include "speed/carico/ddttestorapido.h"
#include "speed/carico/ftpspeedcaricomerce.h"
#include "speed/carico/servizidocumenti.h"
#include "spedizioni/accountftp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

const QString kACapo = QStringLiteral("\r");
const QString kSulCarico = QStringLiteral("sullo stesso carico merce");

// The field of a receipt line that holds the piece's serial.
constexpr int kCampoSeriale = 15;
// DDTCAR.NDOCUMENTO holds the document number.
constexpr int kLunghezzaNumeroDocumento = 20;
// FORNITO.CODICE: a longer code names no supplier (and the database refuses to compare it).
constexpr int kLunghezzaCodiceFornitore = 20;

QString virgolette(const QString &testo)
{
    return QLatin1Char('"') + testo + QLatin1Char('"');
}

// A value of the file between double quotes, as the messages quote it.
QString citato(const QString &valore)
{
    return virgolette(Citazione(valore));
}

// No serial comes near this: a longer line is refused by the analysis instead of being held in
// memory, written and quoted in the messages.
constexpr qsizetype kLunghezzaMassimaRiga = 64 * 1024;

QString conSeparatore(const QString &cartella)
{
    return cartella.endsWith(u'/') || cartella.endsWith(QDir::separator()) ? cartella : cartella + u'/';
}

// The receipt file line by line, without its line end; one block of the file and one line in
// memory at a time, however many pieces the file carries. A line longer than
// kLunghezzaMassimaRiga stops the reading with a message naming it by its number.
class TLettoreRighe {
public:
    explicit TLettoreRighe(const QString &percorso) : m_file(percorso)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw ESpediz(QStringLiteral("Impossibile aprire il file ") + virgolette(percorso) + QStringLiteral(":")
                          + kACapo + errorefile::Motivo(m_file, false));
    }
    bool Leggi(QByteArray &riga)
    {
        riga.resize(0);  // keeps its room for the next line
        bool letta = false;
        for (;;) {
            const qsizetype fine = m_blocco.indexOf('\n', m_posizione);
            const qsizetype termine = fine < 0 ? m_blocco.size() : fine;
            riga.append(m_blocco.constData() + m_posizione, termine - m_posizione);
            letta = letta || termine > m_posizione;
            // Stopped once past the limit by a block: the CRs before the line feed, which the
            // line then loses, may still come.
            if (riga.size() > kLunghezzaMassimaRiga + kBlocco)
                troppoLunga();
            if (fine >= 0) {
                m_posizione = fine + 1;
                letta = true;
                break;
            }
            m_blocco = m_file.read(kBlocco);
            m_posizione = 0;
            if (m_blocco.isEmpty()) {
                // A read error must not pass for the end of the file: the pieces after it would
                // silently be missing from the document.
                if (m_file.error() != QFileDevice::NoError)
                    throw ESpediz(QStringLiteral("Impossibile leggere il file ") + virgolette(m_file.fileName())
                                  + QStringLiteral(":") + kACapo + errorefile::Motivo(m_file, false));
                break;
            }
        }
        // Every CR before the LF: a file passed through a text-mode transfer ends its lines with
        // CR CR LF, and the CR left over would become part of the last field, the serial.
        while (riga.endsWith('\r'))
            riga.chop(1);
        if (riga.size() > kLunghezzaMassimaRiga)
            troppoLunga();
        if (letta)
            ++m_numero;
        return letta;
    }

    // "La riga N del file "nome"" for a message that refuses line N, by default the one last read
    // (the header is line 1).
    QString Riga(int numero = 0) const
    {
        return QStringLiteral("La riga %1 del file ").arg(numero > 0 ? numero : m_numero)
               + virgolette(QFileInfo(m_file.fileName()).fileName());
    }

private:
    [[noreturn]] void troppoLunga() const
    {
        throw ESpediz(Riga(m_numero + 1) + QStringLiteral(" supera i %1 caratteri").arg(kLunghezzaMassimaRiga));
    }

    static constexpr qint64 kBlocco = 64 * 1024;
    QFile m_file;
    QByteArray m_blocco;
    qsizetype m_posizione = 0;
    int m_numero = 0;  // lines read, the header included
};

QString campo(const QByteArray &riga, int n)
{
    return db::decode(valuetext::VistaCampo(riga, n));
}

// One row per receipt being loaded, only while its load runs: the lock that makes the check for
// a document already loaded and the writing of the document one step against other
// workstations. Older company databases lack it; the first load creates it.
const QString kTabellaBlocco = QStringLiteral("SPEDIZDDTCAR_BLOCCO");
const QString kCreaTabellaBlocco = QStringLiteral(
    "CREATE TABLE SPEDIZDDTCAR_BLOCCO (\n"
    "  LINEA           VARCHAR(10) NOT NULL,\n"
    "  CODICEFORNITORE VARCHAR(20) NOT NULL,\n"
    "  NDOCUMENTO      VARCHAR(20) NOT NULL,\n"
    "  DATADOCUMENTO   DATE NOT NULL,\n"
    "  CONSTRAINT PK_SPEDIZDDTCAR_BLOCCO PRIMARY KEY (LINEA, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO)\n"
    ")");

void creaTabellaBlocco(db::Database &database)
{
    try {
        tabellemodulo::CreaSeManca(database, kTabellaBlocco, kCreaTabellaBlocco);
    } catch (const db::Error &e) {
        throw ESpediz(QStringLiteral("Fallita creazione della tabella ") + kTabellaBlocco + QStringLiteral(":")
                      + kACapo + e.Messaggio());
    }
}

db::Transaction &transazione(TTabXForm &sessione)
{
    if (!sessione.IBTransaction1.isActive())
        sessione.IBTransaction1.start(sessione.IBDatabase1);
    return sessione.IBTransaction1;
}

} // namespace

TSpeedCaricoMerce::TSpeedCaricoMerce(QObject *owner, TFTPSpeedCaricoMerce *ftpCarico, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      FTPCarico(ftpCarico),
      Parametri(new TParametriSpediz(this, dataModule)),
      Utente(&InterazioneUtente()),
      Oggi([] { return QDate::currentDate(); })
{
    for (const char *nome : {parametri::SPEDIZ_DDTCAR_DIR_STO, parametri::SPEDIZ_DDTCAR_LINEA,
                             parametri::SPEDIZ_DDTCAR_TIPODOC})
        Parametri->SettaValore(QLatin1String(nome), GetTabXForm()->ValoreTabX(QLatin1String(nome)));
}

QString TSpeedCaricoMerce::DirectoryStorico() const
{
    return Parametri->Valore(QLatin1String(parametri::SPEDIZ_DDTCAR_DIR_STO));
}

QString TSpeedCaricoMerce::DirectoryTemporanea() const
{
    return conSeparatore(DirectoryStorico()) + QStringLiteral("tmp");
}

QString TSpeedCaricoMerce::LineaDDTCarico() const
{
    return Parametri->Valore(QLatin1String(parametri::SPEDIZ_DDTCAR_LINEA));
}

QString TSpeedCaricoMerce::TipoDocDDTCarico() const
{
    return Parametri->Valore(QLatin1String(parametri::SPEDIZ_DDTCAR_TIPODOC));
}

void TSpeedCaricoMerce::VerificaConfigurazione()
{
    VerificaDirectoryStoricoSuDisco(DirectoryStorico());
    const QString temporanea = DirectoryTemporanea();
    if (!QFileInfo(temporanea).isDir()) {
        std::error_code errore;
        std::filesystem::create_directory(QFile::encodeName(temporanea).toStdString(), errore);
        if (errore)
            throw ESpediz(QStringLiteral("Fallita creazione automatica della directory") + kACapo
                          + virgolette(temporanea) + kACapo + QString::fromLocal8Bit(errore.message().c_str()));
    }
    if (LineaDDTCarico().isEmpty())
        throw ESpediz(QStringLiteral("Parametro linea DDT carico mancante"));
    const QString tipo = TipoDocDDTCarico();
    if (tipo.isEmpty())
        throw ESpediz(QStringLiteral("Parametro tipo documento DDT carico mancante"));

    db::Statement s(transazione(*GetTabXForm()),
                    QStringLiteral("SELECT\n  COLLEGATOACLIOFOR\nFROM\n  TIPIDOC\nWHERE\n  TIPODOCUMENTO=:TIPO"));
    s.bind("TIPO", tipo);
    if (!s.next())
        throw ESpediz(QStringLiteral("Tipo documento ") + virgolette(tipo) + QStringLiteral(" non codificato"));
    if (s.text(0) != QLatin1String("F"))
        throw ESpediz(QStringLiteral("Tipo documento ") + virgolette(tipo) + QStringLiteral(" non intestato a fornitori"));
}

void TSpeedCaricoMerce::AnalizzaFile(const QString &nomeFile)
{
    DataDocumento = QDate();
    NumeroDocumento.clear();
    FornitoreLogistica.clear();
    TotaleRighe = 0;

    FileLocale = FTPCarico->ScaricaFile(nomeFile, DirectoryTemporanea());
    TLettoreRighe file(FileLocale);
    QByteArray riga;
    file.Leggi(riga);  // the header
    bool conSeriale = false;
    while (file.Leggi(riga)) {
        if (TotaleRighe == 0) {
            const QString data = campo(riga, 2);
            if (data.isEmpty())
                throw ESpediz(QStringLiteral("Data documento mancante"));
            const auto letta = valuetext::LeggiDataOra(valuetext::EstraiCampo(riga, 2));
            if (!letta || !letta->data.isValid() || letta->ora.isValid())
                throw ESpediz(QStringLiteral("Data documento ") + citato(data) + QStringLiteral(" non riconosciuta"));
            DataDocumento = letta->data;
            NumeroDocumento = campo(riga, 3);
            if (NumeroDocumento.isEmpty())
                throw ESpediz(QStringLiteral("Numero documento mancante"));
            // Said now, before the user picks a supplier, rather than by the header insert.
            if (NumeroDocumento.size() > kLunghezzaNumeroDocumento)
                throw ESpediz(QStringLiteral("Numero documento ") + citato(NumeroDocumento)
                              + QStringLiteral(" troppo lungo (massimo %1 caratteri)").arg(kLunghezzaNumeroDocumento));
            FornitoreLogistica = campo(riga, 5);
        }
        ++TotaleRighe;
        const QByteArrayView seriale = valuetext::VistaCampo(riga, kCampoSeriale);
        // The database would keep the serial up to the NUL only: another piece, or none.
        if (seriale.contains('\0'))
            throw ESpediz(file.Riga() + QStringLiteral(" ha un carattere nullo (codice 0) nel seriale"));
        conSeriale = conSeriale || !seriale.isEmpty();
    }
    // A header alone would make a document with no date, number or line; lines without any
    // serial an empty document, loaded and moved into the history as if goods had come in.
    if (!conSeriale)
        throw ESpediz(QStringLiteral("Il file ") + virgolette(nomeFile)
                      + QStringLiteral(" non contiene righe da caricare"));
}

QString TSpeedCaricoMerce::DescrizioneDocumento() const
{
    return QStringLiteral("Il documento n. %1 del %2 del fornitore \"%3\"")
        .arg(NumeroDocumento, valuetext::FormattaData(DataDocumento), CodiceFornitore);
}

QString TSpeedCaricoMerce::RigaDocumentoCaricato(const QString &serdoc)
{
    return QStringLiteral("Documento caricato: ") + serdoc;
}

QString TSpeedCaricoMerce::Completato(const QString &serdoc)
{
    return QStringLiteral("Caricamento completato\n") + RigaDocumentoCaricato(serdoc);
}

registro::TVoce TSpeedCaricoMerce::Voce() const
{
    registro::TVoce voce;
    voce.tipo = registro::TTipo::CaricoMerce;
    if (!FileLocale.isEmpty())
        voce.file << QFileInfo(FileLocale).fileName();
    if (DataDocumento.isValid())
        voce.riferimento = QStringLiteral("n. %1 del %2, fornitore %3")
                               .arg(NumeroDocumento, valuetext::FormattaData(DataDocumento),
                                    CodiceFornitore.isEmpty() ? FornitoreLogistica : CodiceFornitore);
    return voce;
}

void TSpeedCaricoMerce::legaDocumento(db::Statement &s) const
{
    s.bind("LINEA", LineaDDTCarico());
    s.bind("FORNITORE", CodiceFornitore);
    s.bind("NUMERO", NumeroDocumento);
    s.bind("DATA", db::Value(DataDocumento));
}

void TSpeedCaricoMerce::BloccaDocumento()
{
    SbloccaDocumento();
    db::Database &database = GetTabXForm()->IBDatabase1;
    creaTabellaBlocco(database);
    // No wait: a load of the same document on another workstation holds the row until it has
    // committed, and this one stops at once instead of hanging on it.
    m_blocco.start(database, db::TransactionKind::ReadCommitted);
    try {
        db::Statement s(m_blocco, QStringLiteral("INSERT INTO SPEDIZDDTCAR_BLOCCO(\n  LINEA,\n  CODICEFORNITORE,\n"
                                                 "  NDOCUMENTO,\n  DATADOCUMENTO\n)\nVALUES(\n  :LINEA,\n"
                                                 "  :FORNITORE,\n  :NUMERO,\n  :DATA\n)"));
        legaDocumento(s);
        s.execute();
    } catch (const db::Error &e) {
        SbloccaDocumento();
        for (const qint64 codice : {db::codes::UniqueKeyViolation, db::codes::LockConflict, db::codes::Deadlock,
                                    db::codes::UpdateConflict})
            if (e.hasCode(codice))
                throw ESpediz(DescrizioneDocumento() + QStringLiteral(" è in caricamento su un'altra postazione: ")
                              + db::whatToDoWhenHeld());
        throw ESpediz(QStringLiteral("Errore durante il blocco del documento:") + kACapo + e.Messaggio());
    }
}

void TSpeedCaricoMerce::SbloccaDocumento()
{
    if (!m_blocco.isActive())
        return;
    try {
        m_blocco.rollback();
    } catch (const db::Error &) {
        // A broken connection has given the lock back already.
        m_blocco = db::Transaction();
    }
}

std::optional<QString> TSpeedCaricoMerce::DocumentoGiaCaricato()
{
    db::Transaction propria;
    if (!m_blocco.isActive())
        propria.start(GetTabXForm()->IBDatabase1, db::TransactionKind::ReadCommittedReadOnly);
    db::Statement s(m_blocco.isActive() ? m_blocco : propria,
                    QStringLiteral("SELECT FIRST 1\n  SERDOC\nFROM\n  DDTCAR\nWHERE\n  LINEA=:LINEA\n  AND\n"
                                   "  CODICEFORNITORE=:FORNITORE\n  AND\n  NDOCUMENTO=:NUMERO\n  AND\n"
                                   "  DATADOCUMENTO=:DATA\nORDER BY\n  ID"));
    legaDocumento(s);
    if (!s.next())
        return std::nullopt;
    return s.text(0);
}

void TSpeedCaricoMerce::AcquisisciFile(TAvanzamento &barra)
{
    TTabXForm &sessione = *GetTabXForm();
    db::Transaction &t = transazione(sessione);
    IdDocumento = 0;
    SerDoc.clear();
    try {
        const qint64 id = sessione.ValoreGeneratore(QStringLiteral("IDDDTCARCOUNTER")).toLongLong();
        const QString serdoc = LineaDDTCarico() + QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
        try {
            db::Statement testata(
                t, QStringLiteral("INSERT INTO DDTCAR(\nID,\nLINEA,\nDATADOCUMENTO,\nNDOCUMENTO,\nCODICEFORNITORE,\n"
                                  "FATTURATO,\nSTAMPATO,\nSCARICATO,\nTIPODOCUMENTO,\nGENERARENOTEESENZIONE,\n"
                                  "OPERATORE,\nSERDOC,\nDATAARRIVOMERCE\n)\nVALUES(\n:ID,\n:LINEA,\n:DATA,\n:NUMERO,\n"
                                  ":FORNITORE,\n0,\n0,\n0,\n:TIPO,\n0,\n:OPERATORE,\n:SERDOC,\n:DATA\n)"));
            testata.bind("ID", db::Value(std::int64_t(id)));
            testata.bind("LINEA", LineaDDTCarico());
            testata.bind("DATA", db::Value(DataDocumento));
            testata.bind("NUMERO", NumeroDocumento);
            testata.bind("FORNITORE", CodiceFornitore);
            testata.bind("TIPO", TipoDocDDTCarico());
            testata.bind("OPERATORE", db::Value(std::int64_t(sessione.GetNumUser())));
            testata.bind("SERDOC", serdoc);
            testata.execute();
        } catch (const db::Error &e) {
            throw ESpediz(db::failureText(QStringLiteral("Errore durante l'inserimento della testata documento:"), e, {kSulCarico}, kACapo));
        }

        // The builders live for this load only; the services go last.
        auto servizi = std::make_unique<TDataModuleDocF>(nullptr, &sessione, *Utente);
        auto *riconosci = new TDDT_RiconosciBarcode(servizi.get(), servizi.get());
        auto *aggancia = new TDDT_AgganciaArticolo(servizi.get(), servizi.get());
        auto *righe = new TDDT_InserisciRighe(servizi.get(), true, id, servizi.get());

        TLettoreRighe file(FileLocale);
        QByteArray riga;
        file.Leggi(riga);  // the header
        int i = 0;
        int percento = -1;
        while (file.Leggi(riga)) {
            ++i;
            const int adesso = TotaleRighe > 0 ? int(std::lround(double(i) * 100 / TotaleRighe)) : 100;
            if (adesso != percento)
                barra.SetAvanzamento(percento = adesso);
            const QString barcode = campo(riga, kCampoSeriale);
            if (barcode.isEmpty())
                continue;
            try {
                riconosci->Riconosci(barcode);
            } catch (const EErrore &e) {
                throw ESpediz(QStringLiteral("Errore nell'import barcode ") + citato(barcode) + QStringLiteral(":")
                              + kACapo + e.Messaggio());
            }
            if (!aggancia->Aggancia(riconosci->CodiceArticolo, riconosci->Estensione))
                throw ESpediz(QStringLiteral("Barcode ") + citato(barcode) + QStringLiteral(" (art. ")
                              + citato(riconosci->CodiceArticolo) + QStringLiteral(", est. ")
                              + citato(riconosci->Estensione) + QStringLiteral(") non riconosciuto"));
            TDDT_RigaRecord r;
            r.CodiceArticolo = riconosci->CodiceArticolo.left(TDDT_RigaRecord::LunghezzaCodice);
            r.EstensioneCodice = riconosci->Estensione.left(TDDT_RigaRecord::LunghezzaEstensione);
            r.Descrizione = aggancia->Articolo.Descrizione1.left(TDDT_RigaRecord::LunghezzaDescrizione);
            r.Udm = aggancia->Articolo.Udm.left(TDDT_RigaRecord::LunghezzaUdm);
            r.PrezzoUnitario = aggancia->Articolo.PrezzoAcquistoNetto;
            r.CodIva = aggancia->Articolo.CodIva;
            r.Quantita = 1;
            r.Seriale = barcode.left(TDDT_RigaRecord::LunghezzaSeriale);
            try {
                righe->InserisciRiga(r);
            } catch (const EErrore &e) {
                throw ESpediz(QStringLiteral("Errore interno durante l'import:") + kACapo + e.Messaggio());
            }
        }

        try {
            // The sum of the amounts the inserter wrote, when it can tell it as the database
            // would; the database sums the lines otherwise.
            const std::optional<db::Value> importi = righe->TotaleImporti();
            db::Statement totale(
                t, importi ? QStringLiteral("UPDATE DDTCAR SET\n  TOTALEIMPONIBILE=:TOTALE\nWHERE\n  ID=:ID")
                           : QStringLiteral("UPDATE DDTCAR A SET\n  A.TOTALEIMPONIBILE=(\n    SELECT\n"
                                            "      SUM(B.IMPORTO)\n    FROM\n      RIGHEDDTCAR B\n    WHERE\n"
                                            "      B.CODICEDOCUMENTO=A.ID\n  )\nWHERE\n  A.ID=:ID"));
            if (importi)
                totale.bind("TOTALE", *importi);
            totale.bind("ID", db::Value(std::int64_t(id)));
            totale.execute();
        } catch (const db::Error &e) {
            throw ESpediz(db::failureText(QStringLiteral("Errore interno durante l'aggiornamento del totale documento:"), e, {kSulCarico}, kACapo));
        }
        // The journal's record goes with the document: both are there, or neither.
        registro::TVoce voce = Voce();
        voce.riferimento += QStringLiteral(" -> ") + serdoc;
        voce.messaggio = Completato(serdoc);
        registro::ScriviNelLavoro(t, registro::Chi(sessione), voce);
        t.commitRetaining();
        IdDocumento = id;
        SerDoc = serdoc;
    } catch (...) {
        // Nothing of the document, its lines or its new articles is left behind.
        if (t.isActive()) {
            try {
                t.rollbackRetaining();
            } catch (const db::Error &) {
            }
        }
        throw;
    }
}

void TSpeedCaricoMerce::StoricizzaFile()
{
    AvvisiStorico.clear();
    const QString nome = QFileInfo(FileLocale).fileName();
    try {
        const accountftp::TStoricizzato spostato = FTPCarico->SpostaInStorico(nome);
        if (spostato.rinominato)
            AvvisiStorico << spostato.Avviso(nome);
    } catch (const EErrore &e) {
        throw ESpediz(QStringLiteral("Errore durante lo spostamento del file ") + virgolette(nome)
                      + QStringLiteral(" nello storico FTP:") + kACapo + e.Messaggio());
    }

    const QDate oggi = Oggi();
    const QString cartella = QDir::toNativeSeparators(conSeparatore(DirectoryStorico()) + oggi.toString(QStringLiteral("yyyy"))
                                                      + u'/' + oggi.toString(QStringLiteral("MM")) + u'/');
    CreaCartella(cartella);

    // Copied under a temporary name first, so that a failed copy leaves nothing half written in
    // the history; the rename never replaces a file (a name taken meanwhile means another free
    // name), and the temporary copy goes only once the history holds the file.
    const QDateTime adesso = FTPCarico->Orologio();
    const QString parziale = cartella + nome + QStringLiteral(".parziale");
    QFile::remove(parziale);
    bool copiato = QFile::copy(FileLocale, parziale);
    QString destinazione;
    for (int tentativo = 0; copiato && tentativo < 10; ++tentativo) {
        const QString libero = accountftp::NomeLibero(nome, adesso, [&](const QString &n) { return QFileInfo::exists(cartella + n); });
        destinazione = cartella + libero;
        if (QFile::rename(parziale, destinazione)) {
            if (libero != nome)
                AvvisiStorico << accountftp::TStoricizzato{QDir::toNativeSeparators(cartella), libero, true}.Avviso(nome);
            break;
        }
        destinazione.clear();
    }
    if (destinazione.isEmpty()) {
        QFile::remove(parziale);
        throw ESpediz(QStringLiteral("Copia del file ") + virgolette(FileLocale) + QStringLiteral(" nello storico ")
                      + virgolette(cartella) + QStringLiteral(" fallita: il file resta in ") + virgolette(FileLocale)
                      + kACapo + QStringLiteral("Il documento risulta comunque caricato e il file è già nello storico FTP"));
    }
    QFile::remove(FileLocale);
    FileLocale = destinazione;
}

QString TSpeedCaricoMerce::ControllaFornitore(TTabXForm &sessione, const QString &codice)
{
    if (codice.isEmpty())
        return QStringLiteral("Selezionare un fornitore");
    const QString nonCodificato = QStringLiteral("Fornitore ") + virgolette(codice) + QStringLiteral(" non codificato");
    if (codice.size() > kLunghezzaCodiceFornitore)
        return nonCodificato;
    db::Statement s(transazione(sessione),
                    QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  FORNITO\nWHERE\n  CODICE=:CODICE"));
    s.bind("CODICE", codice);
    if (s.next() && s.integer(0).value_or(0) != 0)
        return {};
    return nonCodificato;
}

std::optional<QString> TSpeedCaricoMerce::RagioneSocialeFornitore(TTabXForm &sessione, const QString &codice)
{
    if (codice.size() > kLunghezzaCodiceFornitore)
        return std::nullopt;
    db::Statement s(transazione(sessione), QStringLiteral("SELECT\n  RAGSOC\nFROM\n  FORNITO\nWHERE\n  CODICE=:CODICE"));
    s.bind("CODICE", codice);
    if (!s.next())
        return std::nullopt;
    return s.text(0);
}
