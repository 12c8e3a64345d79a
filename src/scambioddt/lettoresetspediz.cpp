/*
 * Reads the semicolon-separated files of a DDT set record by record, without loading a whole file:
 * TLettoreFileSpediz opens one file, keeps its first line as the header and then serves the
 * non-empty lines after it as numbered records, from which fields are cut and decoded. Lines come
 * from a 64 KB block buffer whose file offset is tracked, so that Riavvolgi can seek straight back
 * to the first record instead of reading the header again. Apri must come before the other calls,
 * and ProssimoRecord before Campo or Valore; TLettoreSetSpediz opens one reader for each role of a
 * set.
 */
#include "scambioddt/lettoresetspediz.h"
#include "base/errorefile.h"

#include "scambioddt/campisetspediz.h"
#include "session/errore.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kBlocco = 64 * 1024;

} // namespace

TLettoreFileSpediz::TLettoreFileSpediz() = default;
TLettoreFileSpediz::~TLettoreFileSpediz() = default;

void TLettoreFileSpediz::Apri(const QString &percorso)
{
    Chiudi();
    auto file = std::make_unique<QFile>(percorso);
    // Unbuffered because leggiRiga does its own block reads; a file that won't open raises ESpediz
    // and leaves the reader closed.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ESpediz(errorefile::Descrivi(*file, false));
    m_file = std::move(file);
    dallaPosizione(0);
    leggiRiga(m_intestazione);
    // The file offset just past the header's line feed: block start plus position in block, e.g. a
    // 20-byte header with CR LF gives 22.
    m_inizioRecord = m_inizioBlocco + m_inBlocco;
    m_ordinale = 0;
}

void TLettoreFileSpediz::dallaPosizione(qint64 posizione)
{
    // m_inizioBlocco takes the same offset, so block positions keep mapping to file offsets after
    // a seek.
    m_file->seek(posizione);
    m_blocco.clear();
    m_inBlocco = 0;
    m_inizioBlocco = posizione;
    m_fineFile = false;
}

// The next line up to its line feed, without the line feed and a carriage return before it, as
// QIODevice::readLine cuts it; false at the end of the file. The line is gathered straight into
// `riga` block by block, so a line of any length is held once, next to one block of the file.
bool TLettoreFileSpediz::leggiRiga(QByteArray &riga)
{
    riga.resize(0);  // keeps its room for the next line
    bool letta = false;
    for (;;) {
        const char *inizio = m_blocco.constData() + m_inBlocco;
        const qsizetype resto = m_blocco.size() - m_inBlocco;
        const char *lf = resto > 0 ? static_cast<const char *>(std::memchr(inizio, '\n', size_t(resto))) : nullptr;
        const qsizetype lunghezza = lf ? lf - inizio : resto;
        riga.append(inizio, lunghezza);
        m_inBlocco += lf ? lunghezza + 1 : lunghezza;
        // A bare line feed counts as a line read (an empty line), which is not the same as the end
        // of the file.
        letta = letta || lunghezza > 0 || lf != nullptr;
        if (!lf && !m_fineFile) {
            // The block is used up: the next one follows it in the file.
            m_inizioBlocco += m_blocco.size();
            m_inBlocco = 0;
            m_blocco.resize(kBlocco);
            const qint64 letti = m_file->read(m_blocco.data(), kBlocco);
            // A read error (-1) is treated like the end of the file: an empty block.
            m_blocco.resize(std::max<qint64>(letti, 0));
            if (letti <= 0)
                m_fineFile = true;
            continue;
        }
        // At the end of the file a last line without a line feed is still returned. For "abc", the
        // first pass takes "abc" and the next read finds nothing. Only a pass that saw no byte at
        // all returns false.
        if (!letta) {
            riga.clear();
            return false;
        }
        if (riga.endsWith('\r'))
            riga.chop(1);
        return true;
    }
}

void TLettoreFileSpediz::Chiudi()
{
    m_file.reset();
    m_blocco.clear();
    m_intestazione.clear();
    m_riga.clear();
    m_inizi.clear();
    m_ordinale = 0;
}

bool TLettoreFileSpediz::Aperto() const
{
    return m_file != nullptr;
}

QString TLettoreFileSpediz::Percorso() const
{
    return m_file ? m_file->fileName() : QString();
}

QList<QByteArray> TLettoreFileSpediz::NomiColonne() const
{
    return m_intestazione.split(';');
}

int TLettoreFileSpediz::ColonnePrima(const QByteArray &nome) const
{
    int prima = 0;
    qsizetype inizio = 0;
    for (;;) {
        const qsizetype separatore = m_intestazione.indexOf(';', inizio);
        if (separatore < 0)
            return prima;
        // The last column has no ";" after it, so it is never compared: reaching it returns its
        // index, the count of separators.
        if (QByteArrayView(m_intestazione).sliced(inizio, separatore - inizio) == nome)
            return prima;
        ++prima;
        inizio = separatore + 1;
    }
}

bool TLettoreFileSpediz::ProssimoRecord()
{
    if (!m_file)
        return false;
    m_inizi.clear();
    // Empty lines are skipped and get no record number.
    while (leggiRiga(m_riga)) {
        if (!m_riga.isEmpty()) {
            ++m_ordinale;
            return true;
        }
    }
    m_riga.clear();
    return false;
}

QByteArray TLettoreFileSpediz::Campo(int n) const
{
    // The same field as valuetext::EstraiCampo gives.
    if (n < 1 || n > 255)
        return QByteArray();
    // Field starts are found once per record and then reused. For "a;bc;" they are {0,2,5}: field
    // 2 is "bc" (2..4), field 3 is "", field 4 is empty.
    if (m_inizi.empty()) {
        m_inizi.push_back(0);
        for (qsizetype i = m_riga.indexOf(';'); i >= 0; i = m_riga.indexOf(';', i + 1))
            m_inizi.push_back(i + 1);
    }
    if (size_t(n) > m_inizi.size())
        return QByteArray();
    const qsizetype inizio = m_inizi[size_t(n) - 1];
    const qsizetype fine = size_t(n) < m_inizi.size() ? m_inizi[size_t(n)] - 1 : m_riga.size();
    return m_riga.mid(inizio, fine - inizio);
}

QByteArray TLettoreFileSpediz::Valore(int n) const
{
    return valuetext::DecodificaValore(Campo(n));
}

void TLettoreFileSpediz::Riavvolgi()
{
    if (m_file)
        dallaPosizione(m_inizioRecord);
    m_riga.clear();
    m_inizi.clear();
    m_ordinale = 0;
}

namespace {

int campiDi(const QByteArray &riga)
{
    // Capped so that the count of separators plus one still fits in an int.
    return int(std::min<qsizetype>(riga.count(';'), 1 << 30)) + 1;
}

} // namespace

int TLettoreFileSpediz::CampiIntestazione() const
{
    return campiDi(m_intestazione);
}

int TLettoreFileSpediz::ContaRecord()
{
    Riavvolgi();
    m_difforme = {};
    const int attesi = CampiIntestazione();
    int n = 0;
    while (ProssimoRecord()) {
        ++n;
        // Only the first record whose field count differs from the header's is kept.
        if (m_difforme.record == 0) {
            const int campi = campiDi(m_riga);
            if (campi != attesi)
                m_difforme = {NumeroRecord(), campi};
        }
    }
    Riavvolgi();
    return n;
}

bool TLettoreFileSpediz::VaiARecord(int n)
{
    // Going back, or having no current record, restarts from the first record, because lines can
    // only be read forwards.
    if (n < NumeroRecord() || m_riga.isEmpty())
        Riavvolgi();
    while (NumeroRecord() < n || m_riga.isEmpty()) {
        if (!ProssimoRecord())
            return false;
    }
    return NumeroRecord() == n;
}

TLettoreSetSpediz::TLettoreSetSpediz(const TSetSpediz &set)
{
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        auto lettore = std::make_unique<TLettoreFileSpediz>();
        lettore->Apri(set.File(ruolo));
        m_file[size_t(ruolo)] = std::move(lettore);
    }
}
