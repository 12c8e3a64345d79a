/*
 * Reads the semicolon-separated exchange files line by line. Apri takes the first line as the
 * header and remembers where the records begin. ProssimoRecord moves to the next non-empty line,
 * and Campo and Valore cut fields out of that current line using offsets computed once per record.
 * TLettoreSetSpediz opens one reader for each file role of a set.
 */
#include "speed/lettoresetspediz.h"

#include "db/valuetext.h"
#include "session/errore.h"

#include <QFile>

namespace {

void togliFineRiga(QByteArray &riga)
{
    // LF is removed before CR, so both LF and CRLF endings go, and so does a lone final CR.
    if (riga.endsWith('\n'))
        riga.chop(1);
    if (riga.endsWith('\r'))
        riga.chop(1);
}

} // namespace

TLettoreFileSpediz::TLettoreFileSpediz() = default;
TLettoreFileSpediz::~TLettoreFileSpediz() = default;

void TLettoreFileSpediz::Apri(const QString &percorso)
{
    // The previous file is closed first, so when the open fails the reader is left closed.
    Chiudi();
    auto file = std::make_unique<QFile>(percorso);
    if (!file->open(QIODevice::ReadOnly))
        throw ESpediz(file->errorString());
    m_intestazione = file->readLine();
    togliFineRiga(m_intestazione);
    // Riavvolgi comes back to this position, just after the header.
    m_inizioRecord = file->pos();
    m_file = std::move(file);
    m_ordinale = 0;
}

void TLettoreFileSpediz::Chiudi()
{
    m_file.reset();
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
    // When the name is missing, the count of separators is returned, which is also the last
    // column's index: for the header "A;B;C", "B" gives 1, "C" gives 2 and "X" gives 2 as well.
    int prima = 0;
    qsizetype inizio = 0;
    for (;;) {
        const qsizetype separatore = m_intestazione.indexOf(';', inizio);
        if (separatore < 0)
            return prima;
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
    while (!m_file->atEnd()) {
        m_riga = m_file->readLine();
        togliFineRiga(m_riga);
        // Empty lines are skipped and not numbered, so m_ordinale counts only the records
        // returned.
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
    // Offsets are built on the first Campo of a record and kept until ProssimoRecord or Riavvolgi
    // clears them.
    if (m_inizi.empty()) {
        m_inizi.push_back(0);
        for (qsizetype i = m_riga.indexOf(';'); i >= 0; i = m_riga.indexOf(';', i + 1))
            m_inizi.push_back(i + 1);
    }
    if (size_t(n) > m_inizi.size())
        return QByteArray();
    const qsizetype inizio = m_inizi[size_t(n) - 1];
    // For the line "a;;c" the starts are 0, 2 and 3: field 2 runs from 2 to 2 and is empty, field
    // 3 is "c", and field 4 is beyond the list and empty.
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
        m_file->seek(m_inizioRecord);
    m_riga.clear();
    m_inizi.clear();
    m_ordinale = 0;
}

int TLettoreFileSpediz::ContaRecord()
{
    // Counting starts from the first record and rewinds again at the end, so the record that was
    // current before the call is lost.
    Riavvolgi();
    int n = 0;
    while (ProssimoRecord())
        ++n;
    Riavvolgi();
    return n;
}

TLettoreSetSpediz::TLettoreSetSpediz(const TSpeedSetSpedizFile &set)
{
    // A file that fails to open throws out of the constructor, and the readers already opened go
    // with the half-built object.
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        auto lettore = std::make_unique<TLettoreFileSpediz>();
        lettore->Apri(set.File(ruolo));
        m_file[size_t(ruolo)] = std::move(lettore);
    }
}
