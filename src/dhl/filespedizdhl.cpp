#include "dhl/filespedizdhl.h"
#include "base/errorefile.h"

#include "db/textcodec.h"
#include "db/valuetext.h"
#include "dhl/documentispedizdhl.h"
#include "session/errore.h"
#include "session/parametrimodulo.h"

#include <cmath>
#include <cstring>

namespace filedhl {

namespace {

// The value scaled to whole units of its last decimal, a half away from zero. The nudge keeps a
// decimal half that the binary form holds a hair below (12,35 as 12,3499...) a half.
constexpr qint64 kPotenze[] = {1, 10, 100};

qint64 scalato(double valore, int decimali)
{
    const double x = valore * double(kPotenze[decimali]);
    return qint64(std::round(x + std::copysign(1e-7, x)));
}

QString decimali(double valore, int n, char separatore)
{
    const qint64 v = scalato(valore, n);
    const qint64 scala = kPotenze[n];
    const quint64 assoluto = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    // Written from the end: the decimals, the separator, the whole part, the sign.
    char testo[32];
    char *p = testo + sizeof testo;
    quint64 resto = assoluto % quint64(scala);
    for (int k = 0; k < n; ++k, resto /= 10)
        *--p = char('0' + resto % 10);
    *--p = separatore;
    quint64 intero = assoluto / quint64(scala);
    do {
        *--p = char('0' + intero % 10);
        intero /= 10;
    } while (intero > 0);
    if (v < 0)
        *--p = '-';
    return QString::fromLatin1(p, testo + sizeof testo - p);
}

} // namespace

QString Peso(double valore)
{
    return decimali(valore, 1, '.');
}

QString Importo(double valore)
{
    return decimali(valore, 2, ',');
}

double Intero(double valore)
{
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

// The same characters because the same string: one's data is the other's, of the same length.
bool stessoTesto(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// A field's bytes in the file's code page, one byte per character, into the room of `byte`.
void byteCampo(QByteArray &byte, const QString &c)
{
    byte.resize(c.size());
    char *p = byte.data();
    // Most values are plain ASCII: their bytes are their characters.
    const QChar *ch = c.constData();
    qsizetype k = 0;
    for (; k < c.size() && ch[k].unicode() < 0x80; ++k)
        p[k] = char(ch[k].unicode());
    if (k < c.size()) {
        // A character outside the Basic Multilingual Plane is two UTF-16 units but one "?" byte.
        const QByteArray resto = db::encode(c.mid(k));
        byte.resize(k + resto.size());
        std::memcpy(byte.data() + k, resto.constData(), size_t(resto.size()));
    }
}

bool haSeparatori(const QString &valore)
{
    for (const QChar c : valore)
        if (c == u'|' || c == u'\r' || c == u'\n')
            return true;
    return false;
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
    if (m_aperto) {
        // A failure here has nobody left to tell.
        scarica();
        m_file.close();
    }
}

void TFileSpedizDHL::ApriFile(const QString &percorso)
{
    ChiudiFile();
    leggiMittente();
    m_percorso = percorso;
    m_file.setFileName(percorso);
    // Lines are gathered in blocks of our own: one write call per block.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw ESpediz(QStringLiteral("Impossibile creare il file \"%1\": %2").arg(percorso, errorefile::Motivo(m_file, true)));
    m_aperto = true;
    AzzeraRecord();
}

void TFileSpedizDHL::ChiudiFile()
{
    if (!m_aperto)
        return;
    m_aperto = false;
    const bool scritto = scarica();
    m_file.close();
    if (!scritto || m_file.error() != QFileDevice::NoError)
        throw ESpediz(QStringLiteral("Errore durante la scrittura del file \"%1\": %2")
                          .arg(m_percorso, errorefile::Motivo(m_file, true)));
}

bool TFileSpedizDHL::scarica()
{
    const bool scritto = m_blocco.isEmpty() || m_file.write(m_blocco) == m_blocco.size();
    m_blocco.resize(0);  // keeps its room for the next block
    return scritto;
}

void TFileSpedizDHL::leggiMittente()
{
    m_mittente = {};
    m_mittenteConSeparatori.clear();
    for (const TCampoMittente &m : kMittente) {
        const QString valore = Parametri ? Parametri->Valore(QLatin1String(m.parametro)).left(m.massimo) : QString();
        m_mittente[m.n - 1] = valore;
        if (haSeparatori(valore))
            m_mittenteConSeparatori << QString::fromUtf8(m.nome);
    }
    // The kind of country code is always the ISO two-letter one.
    m_mittente[22] = TestoFormatoNazione(1);
    m_mittente[37] = TestoIndiceZeroTre(0);
    m_mittente[38] = QStringLiteral("N");
    m_mittente[39] = QStringLiteral("N");
    m_mittente[40] = QStringLiteral("N");
    m_mittenteLetto = true;
}

void TFileSpedizDHL::AzzeraRecord()
{
    if (!m_mittenteLetto)
        leggiMittente();
    for (size_t i = 0; i < m_campi.size(); ++i)
        if (!stessoTesto(m_campi[i], m_mittente[i]))
            m_campi[i] = m_mittente[i];
}

QString TFileSpedizDHL::prefisso() const
{
    QString p;
    if (m_documento)
        p = QStringLiteral("Doc. ") + m_documento->Linea + QStringLiteral(" n° ") + m_documento->NDocumento
            + QStringLiteral(" del ") + valuetext::FormattaData(m_documento->DataDocumento);
    if (m_collo)
        p += QStringLiteral(", collo ") + m_collo->Codice;
    return p;
}

void TFileSpedizDHL::AggiungiErrore(const QString &testo)
{
    if (Errori)
        Errori->append(prefisso() + QStringLiteral(" - ") + testo);
}

void TFileSpedizDHL::AggiungiAvviso(const QString &testo)
{
    if (Avvisi)
        Avvisi->append(prefisso() + QStringLiteral(" - ") + testo);
}

void TFileSpedizDHL::controllaSeparatori(const QString &valore, const QString &nomeCampo)
{
    if (haSeparatori(valore))
        AggiungiErrore(testoSeparatori(nomeCampo));
}

void TFileSpedizDHL::campo(int n, const QString &valore, int massimo, const QString &nome, TTaglio taglio)
{
    QString &c = m_campi[n - 1];
    c = valore.left(massimo);
    if (valore.size() > massimo && taglio != TTaglio::Silenzioso)
        AggiungiAvviso(nome + u' ' + Q + valore + Q
                       + (taglio == TTaglio::Troncata ? QStringLiteral(" troncata a ") : QStringLiteral(" troncato a "))
                       + Q + c + Q);
    controllaSeparatori(c, nome);
}

void TFileSpedizDHL::ScriviDocumento(const TDocumentoSpedizDHL &d)
{
    AzzeraRecord();
    m_documento = &d;
    m_collo = nullptr;
    for (const QString &nome : std::as_const(m_mittenteConSeparatori))
        AggiungiErrore(testoSeparatori(nome));
    if (d.Colli.Count() == 0)
        AggiungiAvviso(QStringLiteral("Nessun collo collegato"));
    CompilaDocumento(d);
    if (d.Colli.Count() == 0) {
        ScriviRiga();
        m_documento = nullptr;
        return;
    }
    for (int i = 0; i < d.Colli.Count(); ++i) {
        for (int n : {1, 27, 28, 29, 30})
            m_campi[n - 1].clear();
        CompilaCollo(d.Colli.Collo(i));
        ScriviRiga();
    }
    m_collo = nullptr;
    m_documento = nullptr;
}

void TFileSpedizDHL::CompilaDocumento(const TDocumentoSpedizDHL &d)
{
    using T = TTaglio;
    campo(3, d.ShipmentReference, 12, QStringLiteral("Shipment reference"), T::Troncata);
    campo(14, d.IdentificativoConsegna, 40, QStringLiteral("Identificativo della consegna"), T::Troncato);

    if (d.ProdottoDHL == 0)
        AggiungiErrore(QStringLiteral("Prodotto DHL mancante"));
    m_campi[25] = TestoProdottoDHL(d.ProdottoDHL);

    if (d.Descrizione.isEmpty())
        AggiungiErrore(QStringLiteral("Descrizione mancante"));
    campo(34, d.Descrizione, 30, QStringLiteral("Descrizione"), T::Troncata);

    const bool wpx = d.ProdottoDHL == 3;
    if (wpx && d.ValorePerDogana == 0)
        AggiungiErrore(obbligatorioWpx("Il valore per dogana è obbligatorio"));
    m_campi[30] = d.ValorePerDogana == 0 ? QString() : filedhl::Importo(d.ValorePerDogana);
    if (wpx && d.ValutaPerDogana.isEmpty())
        AggiungiErrore(obbligatorioWpx("La valuta per dogana è obbligatoria"));
    campo(32, d.ValutaPerDogana, 10, QStringLiteral("Valuta per dogana"), T::Troncata);
    if (wpx && d.MotivoEsportazione == 0)
        AggiungiErrore(obbligatorioWpx("Il motivo esportazione è obbligatorio"));
    m_campi[34] = TestoMotivoEsportazione(d.MotivoEsportazione);
    if (wpx && d.IvaMittente.isEmpty())
        AggiungiErrore(obbligatorioWpx("Iva del mittente è obbligatoria"));
    campo(36, d.IvaMittente, 30, QStringLiteral("Iva del mittente"), T::Troncata);

    if (d.Contrassegno && d.ValoreContrassegno == 0)
        AggiungiErrore(QStringLiteral("Valore contrassegno è obbligatorio in caso di spedizione in contrassegno"));
    m_campi[32] = d.ValoreContrassegno == 0 ? QString() : filedhl::Importo(d.ValoreContrassegno);
    if (d.Contrassegno && d.ValutaContrassegno.isEmpty())
        AggiungiErrore(QStringLiteral("Valuta contrassegno è obbligatoria in caso di spedizione in contrassegno"));
    campo(42, d.ValutaContrassegno, 3, QStringLiteral("Valuta contrassegno"), T::Troncata);
    if (d.Contrassegno && d.ModoIncassoContrassegno.isEmpty())
        AggiungiErrore(
            QStringLiteral("Modalità incasso contrassegno è obbligatorio in caso di spedizione in contrassegno"));
    campo(43, d.ModoIncassoContrassegno, 1, QStringLiteral("Modalità incasso contrassegno"), T::Troncato);
    m_campi[38] = d.Contrassegno ? QStringLiteral("Y") : QStringLiteral("N");

    if (d.DestNome.isEmpty())
        AggiungiErrore(QStringLiteral("Nome destinatario mancante"));
    campo(15, d.DestNome, 30, QStringLiteral("Nome destinatario"), T::Troncato);
    campo(16, d.DestContatto, 30, QStringLiteral("Contatto destinatario"), T::Troncato);

    if (d.DestIndirizzo.isEmpty())
        AggiungiErrore(QStringLiteral("Indirizzo destinatario mancante"));
    // Three lines of 30 characters, without a warning; what follows the 90th is dropped.
    const QString indirizzo = d.DestIndirizzo.left(90);
    for (int riga = 0; riga < 3; ++riga)
        m_campi[16 + riga] = indirizzo.mid(riga * 30, 30);
    controllaSeparatori(indirizzo, QStringLiteral("Indirizzo destinatario"));

    if (d.DestCitta.isEmpty())
        AggiungiErrore(QStringLiteral("Città destinatario mancante"));
    campo(20, d.DestCitta, 20, QStringLiteral("Città destinatario"), T::Troncata);
    if (d.DestCap.isEmpty())
        AggiungiErrore(QStringLiteral("Cap destinatario mancante"));
    campo(21, d.DestCap, 12, QStringLiteral("Cap destinatario"), T::Troncato);
    if (d.DestNazione.isEmpty())
        AggiungiErrore(QStringLiteral("Nazione destinatario mancante"));
    else if (d.DestNazione.size() != 2)
        AggiungiErrore(QStringLiteral("Nazione destinatario ") + Q + d.DestNazione + Q
                       + QStringLiteral(" non riconosciuta (codifica ISO ") + Q
                       + QStringLiteral("character country code") + Q + QStringLiteral(" a 2 caratteri)"));
    campo(22, d.DestNazione, 3, QStringLiteral("Nazione destinatario"), T::Silenzioso);
    campo(24, d.DestTelefono, 20, QStringLiteral("Telefono destinatario"), T::Troncato);
    campo(25, d.DestFax, 20, QStringLiteral("Fax destinatario"), T::Troncato);
}

void TFileSpedizDHL::dimensione(int n, double valore, const QString &testo)
{
    if (valore == 0) {
        AggiungiErrore(testo + QStringLiteral(" mancante"));
        return;
    }
    const double intero = filedhl::Intero(valore);
    if (intero != valore)
        AggiungiAvviso(testo + u' ' + filedhl::Generale(valore) + QStringLiteral(" arrotondata a ")
                       + filedhl::Generale(intero));
    m_campi[n - 1] = QString::number(qint64(intero));
}

void TFileSpedizDHL::CompilaCollo(const TColloSpediz &collo)
{
    m_collo = &collo;
    if (collo.Codice.isEmpty())
        AggiungiErrore(QStringLiteral("Codice mancante"));
    campo(1, collo.Codice, 30, QStringLiteral("Codice collo"), TTaglio::Silenzioso);
    if (collo.Peso == 0)
        AggiungiErrore(QStringLiteral("Peso mancante"));
    else
        m_campi[26] = filedhl::Peso(collo.Peso);
    dimensione(28, collo.Lunghezza, QStringLiteral("Lunghezza"));
    dimensione(29, collo.Altezza, QStringLiteral("Altezza"));
    dimensione(30, collo.Profondita, QStringLiteral("Profondità"));
}

void TFileSpedizDHL::ScriviRiga()
{
    if (!m_aperto)
        throw ESpediz(QStringLiteral("File DHL non aperto"));
    qsizetype lunghezza = 2;
    for (size_t i = 0; i < m_campi.size(); ++i) {
        if (!stessoTesto(m_campi[i], m_scritti[i])) {
            m_scritti[i] = m_campi[i];
            byteCampo(m_byte[i], m_campi[i]);
        }
        lunghezza += m_byte[i].size() + 1;
    }
    const qsizetype inizio = m_blocco.size();
    m_blocco.resize(inizio + lunghezza);
    char *p = m_blocco.data() + inizio;
    for (const QByteArray &b : m_byte) {
        std::memcpy(p, b.constData(), size_t(b.size()));
        p += b.size();
        *p++ = '|';
    }
    *p++ = '\r';
    *p++ = '\n';
    if (m_blocco.size() >= DimensioneBlocco && !scarica())
        throw ESpediz(QStringLiteral("Errore durante la scrittura del file \"%1\": %2")
                          .arg(m_percorso, errorefile::Motivo(m_file, true)));
}
