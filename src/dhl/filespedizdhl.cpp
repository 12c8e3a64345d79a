/*
 * Writes the DHL shipping file, one line per parcel of each document, or one line when a document
 * has no parcels. Each line is the record's fields in fixed-capacity slots, each followed by '|',
 * and ends with CRLF. ApriFile reads the sender fields into a template and opens the file.
 * ScriviDocumento restarts the record from that template and fills the document's fields, joining
 * fields 2–26 and 31 to the last into two ready stretches. Then for each parcel it fills fields 1
 * and 27–30, and ScriviRiga appends the line to a block that is written once it reaches
 * DimensioneBlocco. Each missing or cut value adds an error or warning prefixed with the document
 * and parcel.
 */
#include "dhl/filespedizdhl.h"
#include "base/errorefile.h"

#include "db/textcodec.h"
#include "db/valuetext.h"
#include "dhl/documentispedizdhl.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace filedhl {

namespace {

// The value scaled to whole units of its last decimal, a half away from zero. The nudge keeps a
// decimal half that the binary form holds a hair below (12,35 as 12,3499...) a half.
constexpr qint64 kPotenze[] = {1, 10, 100};

// decimali indexes kPotenze, so only 0, 1 or 2 are valid. For example, 2.25 with 1 decimal gives x
// = 22.5, which is nudged to 22.5000001 and rounded to 23.
qint64 scalato(double valore, int decimali)
{
    const double x = valore * double(kPotenze[decimali]);
    return qint64(std::round(x + std::copysign(1e-7, x)));
}

// The value with n decimals, written from the end of `testo`: where its bytes start.
char *decimali(double valore, int n, char separatore, char (&testo)[32])
{
    const qint64 v = scalato(valore, n);
    const qint64 scala = kPotenze[n];
    // The unsigned subtraction gives the magnitude even for the most negative qint64, whose
    // negation as a signed value would overflow.
    const quint64 assoluto = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    // Written from the end: the decimals, the separator, the whole part, the sign.
    char *p = testo + sizeof testo;
    // Trace for 12.35 with n = 2: v is 1235 and scala is 100, so the loop writes '5' then '3'.
    // After the separator, the whole part 12 gives "12,35".
    quint64 resto = assoluto % quint64(scala);
    for (int k = 0; k < n; ++k, resto /= 10)
        *--p = char('0' + resto % 10);
    *--p = separatore;
    quint64 intero = assoluto / quint64(scala);
    // A do-while writes at least one digit, so 0.5 with 1 decimal gives "0.5".
    do {
        *--p = char('0' + intero % 10);
        intero /= 10;
    } while (intero > 0);
    // The sign follows the scaled value, so -0.04 with 1 decimal scales to 0 and prints "0.0" with
    // no minus.
    if (v < 0)
        *--p = '-';
    return p;
}

// A whole number as QString::number writes it, from the end of `testo`: where its bytes start.
char *intero(qint64 v, char (&testo)[32])
{
    quint64 assoluto = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    char *p = testo + sizeof testo;
    do {
        *--p = char('0' + assoluto % 10);
        assoluto /= 10;
    } while (assoluto > 0);
    if (v < 0)
        *--p = '-';
    return p;
}

QString testoDecimali(double valore, int n, char separatore)
{
    char testo[32];
    // The 32 bytes hold the longest result: 19 digits, a sign, the separator and two decimals.
    const char *p = decimali(valore, n, separatore, testo);
    // The bytes are all ASCII, so Latin-1 reads them as they are.
    return QString::fromLatin1(p, testo + sizeof testo - p);
}

} // namespace

QString Peso(double valore)
{
    // One decimal with a point, e.g. 2.25 gives "2.3".
    return testoDecimali(valore, 1, '.');
}

QString Importo(double valore)
{
    // Two decimals with a comma and no thousands separator, e.g. 1234.5 gives "1234,50".
    return testoDecimali(valore, 2, ',');
}

double Intero(double valore)
{
    // A whole number is its own, without the library's rounding.
    if (std::fabs(valore) < 1e15 && double(qint64(valore)) == valore)
        return valore;
    // Exact halves (within 1e-9) go to the even neighbour. 2.5 gives 2 and 3.5 gives 4. For -2.5,
    // floor is -3 and fmod gives -1, so the result is -2. Any other value goes to std::round.
    const double sotto = std::floor(valore);
    if (std::fabs(valore - sotto - 0.5) < 1e-9)
        return std::fmod(sotto, 2.0) == 0 ? sotto : sotto + 1;
    return std::round(valore);
}

QString Generale(double valore)
{
    return QString::fromLatin1(valuetext::GeneraleDouble(valore));
}

} // namespace filedhl

namespace {

const QChar Q = u'"';

// The fields of the sender: number, parameter, maximum, name in the separator finding.
struct TCampoMittente {
    int n;
    const char *parametro;
    int massimo;
    const char *nome;
};
// n is the field's 1-based number in the record, kept in m_mittente[n - 1]. massimo counts
// characters and is applied before encoding.
const TCampoMittente kMittente[] = {
    {2, parametri::DHL_ACCOUNT_NUMBER, 9, "DHL Account Number"},
    {5, parametri::DHL_NOME_MITTENTE, 30, "Nome mittente"},
    {6, parametri::DHL_CONTATTO_MITTENTE, 30, "Contatto mittente"},
    {7, parametri::DHL_INDIRIZZO1_MITTENTE, 30, "Indirizzo (1) mittente"},
    {8, parametri::DHL_INDIRIZZO2_MITTENTE, 30, "Indirizzo (2) mittente"},
    {9, parametri::DHL_INDIRIZZO3_MITTENTE, 30, "Indirizzo (3) mittente"},
    {10, parametri::DHL_CITTA_MITTENTE, 20, "Città mittente"},
    {11, parametri::DHL_CAP_MITTENTE, 12, "Cap mittente"},
    {12, parametri::DHL_TELEFONO_MITTENTE, 20, "Telefono mittente"},
    {13, parametri::DHL_FAX_MITTENTE, 20, "Fax mittente"},
};

bool separatore(char c)
{
    return c == '|' || c == '\r' || c == '\n';
}

bool haSeparatori(QByteArrayView valore)
{
    // Eight bytes at a time: in x ^ b..b a byte equal to b is zero, and a zero byte borrows into
    // its top bit when 1..1 is taken away.
    constexpr quint64 uni = 0x0101010101010101ULL;
    constexpr quint64 alti = 0x8080808080808080ULL;
    const auto tiene = [](quint64 x, char b) {
        const quint64 y = x ^ (uni * static_cast<unsigned char>(b));
        // This is nonzero exactly when some byte of y is zero. Only whether any bit is set is
        // used, not which one.
        return (y - uni) & ~y & alti;
    };
    const char *p = valore.data();
    const char *const fine = p + valore.size();
    for (; fine - p >= 8; p += 8) {
        quint64 x;
        // memcpy reads eight bytes at any alignment. Byte order does not matter, since only the
        // presence of a separator is tested.
        std::memcpy(&x, p, sizeof x);
        if (tiene(x, '|') | tiene(x, '\r') | tiene(x, '\n'))
            return true;
    }
    // The last 0–7 bytes are tested one at a time, so an empty value gives false.
    for (; p < fine; ++p)
        if (separatore(*p))
            return true;
    return false;
}

// The bytes of a number pattern of filedhl (decimali, intero) written into the end of `testo`.
QByteArrayView vista(const char *inizio, const char (&testo)[32])
{
    return QByteArrayView(inizio, testo + sizeof testo - inizio);
}

QString testoSeparatori(const QString &nomeCampo)
{
    return nomeCampo + QStringLiteral(": carattere \"|\" o a capo non ammesso");
}

QString obbligatorioWpx(const char *cosa)
{
    return QString::fromUtf8(cosa) + QStringLiteral(" in caso di prodotto DHL ") + Q
           + QStringLiteral("EXPRESS WORLDWIDE (non doc)") + Q;
}

} // namespace

TFileSpedizDHL::TFileSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule)
{
}

TFileSpedizDHL::~TFileSpedizDHL()
{
    // Only an open file is flushed, and the destructor never raises.
    if (m_aperto) {
        // A failure here has nobody left to tell.
        scarica();
        m_file.close();
    }
}

void TFileSpedizDHL::ApriFile(const QString &percorso)
{
    // Any previous file is flushed and closed first, and that can raise before the new file is
    // touched. The sender parameters are read again at each open.
    ChiudiFile();
    leggiMittente();
    m_percorso = percorso;
    m_file.setFileName(percorso);
    // Lines are gathered in blocks of our own: one write call per block.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw ESpediz(QStringLiteral("Impossibile creare il file \"%1\": %2").arg(percorso, errorefile::Motivo(m_file, true)));
    m_aperto = true;
    // The RigaMassima bytes beyond DimensioneBlocco are room for one more line appended while
    // m_pieno is still below DimensioneBlocco.
    m_blocco.resize(DimensioneBlocco + RigaMassima);
    m_pieno = 0;
    // The record starts as a copy of the sender template.
    AzzeraRecord();
}

void TFileSpedizDHL::ChiudiFile()
{
    if (!m_aperto)
        return;
    // m_aperto is cleared before the flush, so a raise here does not make the destructor write
    // again.
    m_aperto = false;
    const bool scritto = scarica();
    m_file.close();
    // A short final write and any error left on the device both raise.
    if (!scritto || m_file.error() != QFileDevice::NoError)
        throw ESpediz(QStringLiteral("Errore durante la scrittura del file \"%1\": %2")
                          .arg(m_percorso, errorefile::Motivo(m_file, true)));
}

bool TFileSpedizDHL::scarica()
{
    // An empty block counts as written. m_pieno returns to 0 even when the write fails, so those
    // bytes are dropped.
    const bool scritto = m_pieno == 0 || m_file.write(m_blocco.constData(), m_pieno) == m_pieno;
    m_pieno = 0;
    return scritto;
}

void TFileSpedizDHL::TCampo::Imposta(QByteArrayView valore)
{
    // A value is cut to Capienza without notice. The copy is skipped for an empty value.
    lunghezza = int(std::min<qsizetype>(valore.size(), Capienza));
    if (lunghezza > 0)
        std::memcpy(byte, valore.data(), size_t(lunghezza));
}

QByteArrayView TFileSpedizDHL::testoCodice(std::array<QByteArray, 256> &testi, quint8 codice, QString (*testo)(int))
{
    QByteArray &b = testi[codice];
    // A null entry means the code's text has not been encoded yet. A quint8 code always falls
    // within the 256 entries.
    if (b.isNull())
        b = db::encode(testo(codice));
    return b;
}

void TFileSpedizDHL::leggiMittente()
{
    for (TCampo &c : m_mittente)
        c.Svuota();
    m_mittenteConSeparatori.clear();
    for (const TCampoMittente &m : kMittente) {
        // Cut as characters, then written in the file's code page.
        const QString valore = Parametri ? Parametri->Valore(QLatin1String(m.parametro)).left(m.massimo) : QString();
        m_mittente[m.n - 1].Imposta(db::encode(valore));
        // Only the names are kept here, so ScriviDocumento repeats these errors for each document,
        // under its prefix.
        if (haSeparatori(m_mittente[m.n - 1].Vista()))
            m_mittenteConSeparatori << QString::fromUtf8(m.nome);
    }
    // The kind of country code is always the ISO two-letter one.
    m_mittente[22].Imposta(db::encode(TestoFormatoNazione(1)));
    // Fields 38–41 start fixed. CompilaDocumento later sets field 39 to "Y" or "N" by cash on
    // delivery.
    m_mittente[37].Imposta(db::encode(TestoIndiceZeroTre(0)));
    m_mittente[38].Imposta("N");
    m_mittente[39].Imposta("N");
    m_mittente[40].Imposta("N");
    m_mittenteLetto = true;
}

void TFileSpedizDHL::AzzeraRecord()
{
    // When AzzeraRecord runs before ApriFile, the sender is read here.
    if (!m_mittenteLetto)
        leggiMittente();
    m_campi = m_mittente;
}

QString TFileSpedizDHL::prefisso() const
{
    QString p;
    // Outside a document the prefix is empty, so a message starts with " - ".
    if (m_documento)
        p = QStringLiteral("Doc. ") + db::decode(m_documento->Linea) + QStringLiteral(" n° ")
            + db::decode(m_documento->NDocumento) + QStringLiteral(" del ")
            + valuetext::FormattaData(m_documento->DataDocumento);
    if (m_collo)
        p += QStringLiteral(", collo ") + db::decode(m_collo->Codice);
    return p;
}

void TFileSpedizDHL::AggiungiErrore(const QString &testo)
{
    // Without an Errori list the message is dropped; Avvisi works the same way.
    if (Errori)
        Errori->append(prefisso() + QStringLiteral(" - ") + testo);
}

void TFileSpedizDHL::AggiungiAvviso(const QString &testo)
{
    if (Avvisi)
        Avvisi->append(prefisso() + QStringLiteral(" - ") + testo);
}

void TFileSpedizDHL::controllaSeparatori(QByteArrayView valore, const char *nomeCampo)
{
    if (haSeparatori(valore))
        AggiungiErrore(testoSeparatori(QString::fromUtf8(nomeCampo)));
}

void TFileSpedizDHL::campo(int n, QByteArrayView valore, int massimo, const char *nome, TTaglio taglio)
{
    // Only the kept bytes are checked for separators, so a separator past the cut is not reported.
    const QByteArrayView tenuto = valore.first(std::min<qsizetype>(valore.size(), massimo));
    m_campi[n - 1].Imposta(tenuto);
    if (valore.size() > massimo && taglio != TTaglio::Silenzioso)
        AggiungiAvviso(QString::fromUtf8(nome) + u' ' + Q + db::decode(valore) + Q
                       + (taglio == TTaglio::Troncata ? QStringLiteral(" troncata a ") : QStringLiteral(" troncato a "))
                       + Q + db::decode(tenuto) + Q);
    controllaSeparatori(tenuto, nome);
}

void TFileSpedizDHL::ScriviDocumento(const TDocumentoSpedizDHL &d)
{
    // The record is restarted first, then m_documento is set so that every message of this
    // document carries its prefix. m_collo is cleared so that document messages name no parcel.
    AzzeraRecord();
    m_documento = &d;
    m_collo = nullptr;
    for (const QString &nome : std::as_const(m_mittenteConSeparatori))
        AggiungiErrore(testoSeparatori(nome));
    if (d.Colli.Count() == 0)
        AggiungiAvviso(QStringLiteral("Nessun collo collegato"));
    CompilaDocumento(d);
    UnisciDocumento();
    // With no parcels, one line is written, with fields 1 and 27–30 left empty as the template has
    // them.
    if (d.Colli.Count() == 0) {
        ScriviRiga();
        m_documento = nullptr;
        return;
    }
    for (int i = 0; i < d.Colli.Count(); ++i) {
        // Parcel fields are cleared because CompilaCollo writes weight and sizes only when they
        // are nonzero. Without this, a parcel missing one would repeat the previous parcel's
        // value.
        for (int n : {1, 27, 28, 29, 30})
            m_campi[n - 1].Svuota();
        CompilaCollo(d.Colli.Collo(i));
        ScriviRiga();
    }
    // d is only borrowed, and later messages get no prefix.
    m_collo = nullptr;
    m_documento = nullptr;
}

void TFileSpedizDHL::CompilaDocumento(const TDocumentoSpedizDHL &d)
{
    using T = TTaglio;
    char numero[32];
    campo(3, d.ShipmentReference, 12, "Shipment reference", T::Troncata);
    campo(14, d.IdentificativoConsegna, 40, "Identificativo della consegna", T::Troncato);

    if (d.ProdottoDHL == 0)
        AggiungiErrore(QStringLiteral("Prodotto DHL mancante"));
    // A missing product (0) still writes the text of code 0.
    m_campi[25].Imposta(testoCodice(m_prodotti, d.ProdottoDHL, TestoProdottoDHL));

    if (d.Descrizione.isEmpty())
        AggiungiErrore(QStringLiteral("Descrizione mancante"));
    campo(34, d.Descrizione, 30, "Descrizione", T::Troncata);

    // Product code 3 is the one the messages below name as EXPRESS WORLDWIDE (non doc).
    const bool wpx = d.ProdottoDHL == 3;
    if (wpx && d.ValorePerDogana == 0)
        AggiungiErrore(obbligatorioWpx("Il valore per dogana è obbligatorio"));
    // A zero value leaves field 31 empty. For example, 1500.5 is written "1500,50".
    if (d.ValorePerDogana != 0)
        m_campi[30].Imposta(vista(filedhl::decimali(d.ValorePerDogana, 2, ',', numero), numero));
    if (wpx && d.ValutaPerDogana.isEmpty())
        AggiungiErrore(obbligatorioWpx("La valuta per dogana è obbligatoria"));
    campo(32, d.ValutaPerDogana, 10, "Valuta per dogana", T::Troncata);
    if (wpx && d.MotivoEsportazione == 0)
        AggiungiErrore(obbligatorioWpx("Il motivo esportazione è obbligatorio"));
    m_campi[34].Imposta(testoCodice(m_motivi, d.MotivoEsportazione, TestoMotivoEsportazione));
    if (wpx && d.IvaMittente.isEmpty())
        AggiungiErrore(obbligatorioWpx("Iva del mittente è obbligatoria"));
    campo(36, d.IvaMittente, 30, "Iva del mittente", T::Troncata);

    if (d.Contrassegno && d.ValoreContrassegno == 0)
        AggiungiErrore(QStringLiteral("Valore contrassegno è obbligatorio in caso di spedizione in contrassegno"));
    if (d.ValoreContrassegno != 0)
        m_campi[32].Imposta(vista(filedhl::decimali(d.ValoreContrassegno, 2, ',', numero), numero));
    if (d.Contrassegno && d.ValutaContrassegno.isEmpty())
        AggiungiErrore(QStringLiteral("Valuta contrassegno è obbligatoria in caso di spedizione in contrassegno"));
    campo(42, d.ValutaContrassegno, 3, "Valuta contrassegno", T::Troncata);
    if (d.Contrassegno && d.ModoIncassoContrassegno.isEmpty())
        AggiungiErrore(
            QStringLiteral("Modalità incasso contrassegno è obbligatorio in caso di spedizione in contrassegno"));
    campo(43, d.ModoIncassoContrassegno, 1, "Modalità incasso contrassegno", T::Troncato);
    // This replaces the template's "N" in field 39.
    m_campi[38].Imposta(d.Contrassegno ? "Y" : "N");

    if (d.DestNome.isEmpty())
        AggiungiErrore(QStringLiteral("Nome destinatario mancante"));
    campo(15, d.DestNome, 30, "Nome destinatario", T::Troncato);
    campo(16, d.DestContatto, 30, "Contatto destinatario", T::Troncato);

    if (d.DestIndirizzo.isEmpty())
        AggiungiErrore(QStringLiteral("Indirizzo destinatario mancante"));
    // Three lines of 30 characters, without a warning; what follows the 90th is dropped.
    const QByteArrayView indirizzo = QByteArrayView(d.DestIndirizzo).first(std::min<qsizetype>(d.DestIndirizzo.size(), 90));
    for (int riga = 0; riga < 3; ++riga) {
        const qsizetype inizio = std::min<qsizetype>(riga * 30, indirizzo.size());
        m_campi[16 + riga].Imposta(indirizzo.sliced(inizio, std::min<qsizetype>(30, indirizzo.size() - inizio)));
    }
    controllaSeparatori(indirizzo, "Indirizzo destinatario");

    if (d.DestCitta.isEmpty())
        AggiungiErrore(QStringLiteral("Città destinatario mancante"));
    campo(20, d.DestCitta, 20, "Città destinatario", T::Troncata);
    if (d.DestCap.isEmpty())
        AggiungiErrore(QStringLiteral("Cap destinatario mancante"));
    campo(21, d.DestCap, 12, "Cap destinatario", T::Troncato);
    if (d.DestNazione.isEmpty())
        AggiungiErrore(QStringLiteral("Nazione destinatario mancante"));
    else if (d.DestNazione.size() != 2)
        AggiungiErrore(QStringLiteral("Nazione destinatario ") + Q + db::decode(d.DestNazione) + Q
                       + QStringLiteral(" non riconosciuta (codifica ISO ") + Q
                       + QStringLiteral("character country code") + Q + QStringLiteral(" a 2 caratteri)"));
    // This is cut to 3 bytes without a warning, since a code whose length is not 2 has already
    // raised an error.
    campo(22, d.DestNazione, 3, "Nazione destinatario", T::Silenzioso);
    campo(24, d.DestTelefono, 20, "Telefono destinatario", T::Troncato);
    campo(25, d.DestFax, 20, "Fax destinatario", T::Troncato);
}

void TFileSpedizDHL::dimensione(int n, double valore, const char *nome)
{
    // Zero means missing; negative sizes pass on.
    if (valore == 0) {
        AggiungiErrore(QString::fromUtf8(nome) + QStringLiteral(" mancante"));
        return;
    }
    const double intero = filedhl::Intero(valore);
    // For example, 30.5 becomes 30 with a warning, while 31 passes unchanged.
    if (intero != valore)
        AggiungiAvviso(QString::fromUtf8(nome) + u' ' + filedhl::Generale(valore) + QStringLiteral(" arrotondata a ")
                       + filedhl::Generale(intero));
    char numero[32];
    m_campi[n - 1].Imposta(vista(filedhl::intero(qint64(intero), numero), numero));
}

void TFileSpedizDHL::CompilaCollo(const TColloSpediz &collo)
{
    m_collo = &collo;
    if (collo.Codice.isEmpty())
        AggiungiErrore(QStringLiteral("Codice mancante"));
    // The code is cut silently to 30 bytes, the same as LunghezzaCodiceCollo.
    campo(1, collo.Codice, 30, "Codice collo", TTaglio::Silenzioso);
    if (collo.Peso == 0) {
        AggiungiErrore(QStringLiteral("Peso mancante"));
    } else {
        char numero[32];
        // This is field 27, with one decimal and a point.
        m_campi[26].Imposta(vista(filedhl::decimali(collo.Peso, 1, '.', numero), numero));
    }
    dimensione(28, collo.Lunghezza, "Lunghezza");
    dimensione(29, collo.Altezza, "Altezza");
    dimensione(30, collo.Profondita, "Profondità");
}

char *TFileSpedizDHL::copiaCampo(char *p, const TCampo &c)
{
    // The whole slot is copied, not only lunghezza bytes, so Capienza bytes of room are needed
    // past p. The next field or the '|' overwrites the surplus.
    std::memcpy(p, c.byte, TCampo::Capienza);
    p += c.lunghezza;
    *p++ = '|';
    return p;
}

void TFileSpedizDHL::UnisciDocumento()
{
    // The document's fields are joined once here, so each parcel line only copies these two
    // stretches. A line is field 1, fields 2–26, fields 27–30, then field 31 to the last and CRLF.
    char *p = m_documentoPrima.data();
    for (int n = 2; n <= 26; ++n)
        p = copiaCampo(p, m_campi[n - 1]);
    m_lunghezzaPrima = int(p - m_documentoPrima.data());
    p = m_documentoDopo.data();
    for (int n = 31; n <= NumeroCampi; ++n)
        p = copiaCampo(p, m_campi[n - 1]);
    *p++ = '\r';
    *p++ = '\n';
    m_lunghezzaDopo = int(p - m_documentoDopo.data());
}

void TFileSpedizDHL::ScriviRiga()
{
    if (!m_aperto)
        throw ESpediz(QStringLiteral("File DHL non aperto"));
    // The line is appended after the bytes already waiting in the block.
    char *const inizio = m_blocco.data() + m_pieno;
    char *p = copiaCampo(inizio, m_campi[0]);
    std::memcpy(p, m_documentoPrima.data(), size_t(m_lunghezzaPrima));
    p += m_lunghezzaPrima;
    for (int n = 27; n <= 30; ++n)
        p = copiaCampo(p, m_campi[n - 1]);
    std::memcpy(p, m_documentoDopo.data(), size_t(m_lunghezzaDopo));
    p += m_lunghezzaDopo;
    m_pieno += p - inizio;
    // The block is written once it reaches DimensioneBlocco. When that write fails, its bytes are
    // already dropped as the error is raised.
    if (m_pieno >= DimensioneBlocco && !scarica())
        throw ESpediz(QStringLiteral("Errore durante la scrittura del file \"%1\": %2")
                          .arg(m_percorso, errorefile::Motivo(m_file, true)));
}
