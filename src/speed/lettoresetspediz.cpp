#include "speed/lettoresetspediz.h"

#include "db/valuetext.h"
#include "session/errore.h"

#include <QFile>

namespace {

void togliFineRiga(QByteArray &riga)
{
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
    Chiudi();
    auto file = std::make_unique<QFile>(percorso);
    if (!file->open(QIODevice::ReadOnly))
        throw ESpediz(file->errorString());
    m_intestazione = file->readLine();
    togliFineRiga(m_intestazione);
    m_inizioRecord = file->pos();
    m_file = std::move(file);
    m_ordinale = 0;
}

void TLettoreFileSpediz::Chiudi()
{
    m_file.reset();
    m_intestazione.clear();
    m_riga.clear();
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
    while (!m_file->atEnd()) {
        m_riga = m_file->readLine();
        togliFineRiga(m_riga);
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
    return valuetext::EstraiCampo(m_riga, n);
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
    m_ordinale = 0;
}

int TLettoreFileSpediz::ContaRecord()
{
    Riavvolgi();
    int n = 0;
    while (ProssimoRecord())
        ++n;
    Riavvolgi();
    return n;
}

TLettoreSetSpediz::TLettoreSetSpediz(const TSpeedSetSpedizFile &set)
{
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        auto lettore = std::make_unique<TLettoreFileSpediz>();
        lettore->Apri(set.File(ruolo));
        m_file[size_t(ruolo)] = std::move(lettore);
    }
}
