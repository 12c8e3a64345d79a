#include "import/segnalazioni.h"
#include "session/cartelle.h"

#include "session/avanzamento.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"
#include "scambioddt/ftpsetspediz.h"

#include <QDir>
#include <algorithm>

namespace {

const char *const kDomandaConnessione = "Connessione FTP non attiva: provare ad attivarla ora?";

} // namespace

TSegnalazioni::TSegnalazioni(QObject *owner, TDataModuleSpediz *dataModule, TInterazioneUtente &utente,
                             TAvanzamento &avanzamento, QWidget *finestra)
    : TComponentSpediz(owner, dataModule),
      FTP(new TFTPSpeed(this, dataModule)),
      FTPSpedizDDT(new TFTPSpeedSpedizDDT(this, FTP, dataModule)),
      Parametri(new TParametriSpediz(this, dataModule)),
      m_utente(utente),
      m_avanzamento(avanzamento),
      m_finestra(finestra)
{
    leggiParametri();
}

TSegnalazioni::~TSegnalazioni()
{
    delete FTPSpedizDDT;
    delete FTP;  // disconnects
}

void TSegnalazioni::leggiParametri()
{
    Parametri->SettaValore(QLatin1String(parametri::SPEDIZ_DIR_STO_FILE),
                           GetTabXForm()->ValoreTabX(QLatin1String(parametri::SPEDIZ_DIR_STO_FILE)));
}

QString TSegnalazioni::DirectoryStorico() const
{
    return Parametri->Valore(QLatin1String(parametri::SPEDIZ_DIR_STO_FILE));
}

bool TSegnalazioni::Connesso() const
{
    return FTP->Connesso();
}

void TSegnalazioni::Connetti()
{
    if (FTP->Connesso())
        FTP->Disconnetti();
    PrimoSet.clear();
    NumeroSet = 0;
    // A window stays open for hours: the settings as committed now.
    GetTabXForm()->RileggiParametri();
    FTP->LeggiParametri();
    leggiParametri();
    QString errore;
    try {
        FTP->VerificaConfigurazione();
        m_avanzamento.SetMessaggio(QStringLiteral("Connessione FTP"));
        m_avanzamento.Mostra();
        FTP->Connetti();
    } catch (const EErrore &e) {
        errore = e.Messaggio();
    }
    m_avanzamento.Nascondi();
    // Without a connection the search only shows 0.
    CercaSet();
    if (!errore.isNull())
        throw ESpediz(errore);
}

void TSegnalazioni::CercaSet()
{
    PrimoSet.clear();
    NumeroSet = 0;
    Timbri.clear();
    // However the search ends, the count shown is the one found (0 after a failure).
    struct TFine {
        TSegnalazioni &s;
        ~TFine()
        {
            s.m_avanzamento.Nascondi();
            if (s.AggiornaPresenti)
                s.AggiornaPresenti(s.NumeroSet);
        }
    } fine{*this};
    if (!FTP->Connesso())
        return;
    m_avanzamento.SetMessaggio(QStringLiteral("Ricerca files"));
    m_avanzamento.Mostra();
    QStringList timbri;
    FTPSpedizDDT->ElencoSet(timbri);
    // Stamps "yyyy_mm_dd_hh_nn_ss" sort by time: the first is the oldest set. A stamp listed
    // twice counts once.
    std::sort(timbri.begin(), timbri.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    timbri.erase(std::unique(timbri.begin(), timbri.end(),
                             [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                 timbri.end());
    NumeroSet = int(timbri.size());
    if (NumeroSet > 0)
        PrimoSet = timbri.first();
    Timbri = timbri;
}

void TSegnalazioni::VerificaDirectoryStorico()
{
    VerificaDirectoryStoricoSuDisco(DirectoryStorico());
}

TSetSpediz TSegnalazioni::ProponiSet()
{
    const QDate oggi = Oggi ? Oggi() : QDate::currentDate();
    const QString cartella = QDir(DirectoryStorico()).filePath(oggi.toString(QStringLiteral("yyyy/MM"))) + u'/';
    CreaCartella(cartella);
    TSetSpediz set;
    FTPSpedizDDT->ScaricaSet(PrimoSet, cartella, set);
    // Once in the history the set no longer waits, whether it is then imported or not. A file
    // the history already held under its name stays: the set's file takes another name, said.
    const QStringList avvisi = FTPSpedizDDT->StoricizzaSet(set);
    if (!avvisi.isEmpty())
        m_utente.Avviso(m_finestra, avvisi.join(u'\n'));
    return set;
}

bool TSegnalazioni::ConnettiAllApertura()
{
    try {
        Connetti();
        return true;
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, QStringLiteral("E' abilitato l'utilizzo FTP ma è impossibile stabilire la connessione:\n")
                                        + e.Messaggio());
        return false;
    }
}

bool TSegnalazioni::connettiSeChiuso()
{
    if (Connesso())
        return true;
    if (!m_utente.Conferma(m_finestra, QString::fromUtf8(kDomandaConnessione), TIconaDomanda::Avviso))
        return false;
    return ConnettiOSegnala();
}

bool TSegnalazioni::ConnettiOSegnala()
{
    try {
        Connetti();
    } catch (const EErrore &e) {
        // Logged in: what failed is the search of the sets, said as the search says it.
        if (Connesso()) {
            m_utente.Errore(m_finestra, QStringLiteral("Impossibile caricare i files:\n") + e.Messaggio());
            return false;
        }
        m_utente.Errore(m_finestra, QStringLiteral("Errore durante la connessione:\n") + e.Messaggio());
        return false;
    }
    return true;
}

void TSegnalazioni::cercaOSegnala()
{
    try {
        CercaSet();
    } catch (const EErrore &e) {
        m_utente.Errore(m_finestra, QStringLiteral("Impossibile caricare i files:\n") + e.Messaggio());
    }
}

void TSegnalazioni::VerificaPresenza()
{
    if (!Connesso()) {
        // Connetti searches as well.
        connettiSeChiuso();
        return;
    }
    cercaOSegnala();
}

std::optional<TSetSpediz> TSegnalazioni::Proponi()
{
    if (!connettiSeChiuso())
        return std::nullopt;
    try {
        GetTabXForm()->RileggiParametri();
        leggiParametri();
        VerificaDirectoryStorico();
    } catch (const EErrore &e) {
        m_utente.Avviso(m_finestra, QStringLiteral("Configurazione incompleta:\n") + e.Messaggio());
        return std::nullopt;
    }
    // The count of the last search: a connected window does not search again first.
    if (NumeroSet == 0) {
        m_utente.Avviso(m_finestra, QStringLiteral("Nessun gruppo di files da acquisire"));
        return std::nullopt;
    }
    m_avanzamento.SetMessaggio(QStringLiteral("Download files"));
    m_avanzamento.Mostra();
    TSetSpediz set;
    try {
        set = ProponiSet();
    } catch (const EErrore &e) {
        m_avanzamento.Nascondi();
        m_utente.Avviso(m_finestra, QStringLiteral("Fallita proposta acquisizione:\n") + e.Messaggio());
        return std::nullopt;
    }
    m_avanzamento.Nascondi();
    cercaOSegnala();
    return set;
}
