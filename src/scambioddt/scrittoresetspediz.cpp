#include "scambioddt/scrittoresetspediz.h"
#include "base/errorefile.h"

#include "base/piattaforma.h"
#include "db/database.h"
#include "db/valuetext.h"
#include "scambioddt/campisetspediz.h"
#include "session/errore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

size_t indice(TRuoloFileSet ruolo)
{
    return size_t(ruolo);
}

// How many later seconds a set may move to before the folder is judged unusable.
constexpr int kSecondiMassimi = 24 * 3600;

// A temporary file is made readable by its owner only: before it takes its name in the shared
// storage folder it gets the mode of any file the process makes.
void modoDiUnNuovoFile(const QString &percorso)
{
    if (!piattaforma::ModoDiNuovoFile(QFileInfo(percorso).filesystemFilePath()))
        throw ESpediz(QStringLiteral("Impossibile impostare i permessi del file \"%1\"")
                          .arg(QDir::toNativeSeparators(percorso)));
}

} // namespace

QByteArray IntestazioneCSV(const std::vector<db::Column> &colonne)
{
    QByteArray riga;
    for (size_t i = 0; i < colonne.size(); ++i) {
        if (i > 0)
            riga.append(';');
        riga.append(colonne[i].alias.isEmpty() ? colonne[i].name : colonne[i].alias);
    }
    return riga;
}

TScrittoreSetSpediz::TScrittoreSetSpediz(const QString &cartella)
    : m_cartella(cartella)
{
    // Hidden names that no reader of sets looks at: they end neither in ".csv" nor with a prefix.
    const QString modello = QDir(cartella).filePath(QStringLiteral(".spediz_set_XXXXXX.tmp"));
    for (TRuoloFileSet ruolo : RuoliFileSet) {
        auto f = std::make_unique<QTemporaryFile>(modello);
        f->setAutoRemove(true);
        if (!f->open())
            throw ESpediz(errorefile::Descrivi(*f, true));
        m_file[indice(ruolo)] = std::move(f);
    }
}

TScrittoreSetSpediz::~TScrittoreSetSpediz() = default;

QTemporaryFile &TScrittoreSetSpediz::file(TRuoloFileSet ruolo)
{
    QTemporaryFile *f = m_file[indice(ruolo)].get();
    if (!f || !f->isOpen())
        throw ESpediz(QStringLiteral("File del set già chiuso"));
    return *f;
}

void TScrittoreSetSpediz::scrivi(TRuoloFileSet ruolo, QByteArray &riga)
{
    QTemporaryFile &f = file(ruolo);
    riga.append("\r\n");
    if (f.write(riga) != riga.size())
        throw ESpediz(errorefile::Descrivi(f, true));
}

void TScrittoreSetSpediz::ScriviIntestazione(TRuoloFileSet ruolo, const std::vector<db::Column> &colonne)
{
    QByteArray riga = IntestazioneCSV(colonne);
    scrivi(ruolo, riga);
}

void TScrittoreSetSpediz::ScriviRiga(TRuoloFileSet ruolo, const db::Statement &riga)
{
    componi(riga);
    scrivi(ruolo, m_riga);
}

QByteArray TScrittoreSetSpediz::Componi(const db::Statement &riga)
{
    componi(riga);
    return m_riga;
}

void TScrittoreSetSpediz::ScriviComposta(TRuoloFileSet ruolo, const QByteArray &riga)
{
    m_riga = riga;
    scrivi(ruolo, m_riga);
}

void TScrittoreSetSpediz::componi(const db::Statement &riga)
{
    // Texts go from the row's buffer into the line; other values through one reused buffer.
    const std::vector<db::Column> &colonne = riga.columns();
    m_riga.resize(0);
    for (size_t i = 0; i < colonne.size(); ++i) {
        if (i > 0)
            m_riga.append(';');
        if (const auto testo = riga.textBytes(int(i))) {
            valuetext::AggiungiCodificaValoreCSV(m_riga, *testo);
            continue;
        }
        const db::Value valore = riga.value(int(i));
        if (db::isNull(valore))
            continue;
        m_valore.resize(0);
        valuetext::AggiungiTestoValore(m_valore, valore, colonne[i]);
        valuetext::AggiungiCodificaValoreCSV(m_riga, m_valore);
    }
}

void TScrittoreSetSpediz::ScriviValori(TRuoloFileSet ruolo, const std::vector<QByteArray> &testi)
{
    m_riga.resize(0);
    for (size_t i = 0; i < testi.size(); ++i) {
        if (i > 0)
            m_riga.append(';');
        m_riga.append(valuetext::CodificaValoreCSV(testi[i]));
    }
    scrivi(ruolo, m_riga);
}

TSetSpediz TScrittoreSetSpediz::Consolida(const QDateTime &timbro, const std::function<bool(const QString &)> &riserva)
{
    for (auto &f : m_file) {
        if (!f->flush())
            throw ESpediz(errorefile::Descrivi(*f, true));
        f->close();
        if (f->error() != QFileDevice::NoError)
            throw ESpediz(errorefile::Descrivi(*f, true));
        modoDiUnNuovoFile(f->fileName());
    }

    // The testate file comes last: a reader that finds it finds the whole set.
    const std::array<TRuoloFileSet, 5> ordine{TRuoloFileSet::Righe, TRuoloFileSet::DatiSpediz,
                                              TRuoloFileSet::Clienti, TRuoloFileSet::AnaMag,
                                              TRuoloFileSet::Testate};
    QDateTime istante = timbro;
    for (int tentativo = 0; tentativo < kSecondiMassimi; ++tentativo, istante = istante.addSecs(1)) {
        const TSetSpediz set = TSetSpediz::DaTimbro(m_cartella, valuetext::TimbroSet(istante));
        bool occupato = false;
        for (TRuoloFileSet ruolo : RuoliFileSet)
            occupato = occupato || QFileInfo::exists(set.File(ruolo));
        if (occupato || (riserva && !riserva(valuetext::TimbroSet(istante))))
            continue;

        // A rename never replaces an existing file, so two writers racing for one stamp cannot
        // both get it: the one that loses a name gives back the names it took and moves on.
        std::vector<TRuoloFileSet> spostati;
        bool preso = true;
        for (TRuoloFileSet ruolo : ordine) {
            QTemporaryFile &f = *m_file[indice(ruolo)];
            if (QFile::rename(f.fileName(), set.File(ruolo))) {
                spostati.push_back(ruolo);
                continue;
            }
            const bool esiste = QFileInfo::exists(set.File(ruolo));
            for (TRuoloFileSet indietro : spostati)
                QFile::rename(set.File(indietro), m_file[indice(indietro)]->fileName());
            if (!esiste)
                throw ESpediz(QStringLiteral("Impossibile rinominare il file \"%1\" in \"%2\"")
                                  .arg(QDir::toNativeSeparators(f.fileName()),
                                       QDir::toNativeSeparators(set.File(ruolo))));
            preso = false;
            break;
        }
        if (!preso)
            continue;
        for (auto &f : m_file)
            f->setAutoRemove(false);
        return set;
    }
    throw ESpediz(QStringLiteral("Nessun nome libero per il set di file in \"%1\"")
                      .arg(QDir::toNativeSeparators(m_cartella)));
}
