/*
 * Runs the status band. The constructor builds the FTP connection first, then the goods-receipt
 * download that works on it. It then restores the opening option and connects when that option is
 * ticked. AttivaCollegamento connects and, on success, settles the suspended sends; it disconnects
 * when Interrompibile reports false. In every case it then refreshes the state label and the
 * receive list, and the list refreshes counter 2 in turn, so label, list and counter stay in step.
 * SalvaOpzioneApertura rereads the committed parameters before writing and reports a failed write
 * through the interaction interface.
 */
#include "ui/desk/banda.h"
#include "session/parametrimodulo.h"

#include "db/database.h"
#include "ui/desk/spedizddtform.h"
#include "ui/dialogs/infoelaborazioneform.h"
#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/tabxform.h"
#include "speed/collegamentoftpspeed.h"
#include "scambioddt/ftpsetspediz.h"
#include "speed/carico/ftpspeedcaricomerce.h"
#include "speed/invio/corrierespeed.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

namespace {

// The TabX key of the "connect at opening" choice: CaricaOpzioneApertura reads it and
// SalvaOpzioneApertura writes it as "1" or "0".
const QString kOpzioneApertura = parametri::SpedizDDT_FTP_CheckAttivaCollApe;

// Green text when connected, red otherwise. The palette is copied, changed and set back on the
// label.
void coloraStato(QLabel *l, bool connesso)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, connesso ? QColor(0x00, 0x80, 0x00) : QColor(Qt::red));
    l->setPalette(p);
}

} // namespace

TBanda::TBanda(TSpedizDDTForm *desk, TDataModuleSpediz *dataModule)
    : TComponentSpediz(desk, dataModule), m_desk(desk)
{
    setObjectName(QStringLiteral("Banda"));
    // Made before the receipt download, which gets a pointer to it. The members are declared in
    // the same order, so the download is destroyed before the connection.
    m_connessioneFTP = std::make_unique<TFTPSpeed>(this, dataModule);
    m_ftpCarico = std::make_unique<TFTPSpeedCaricoMerce>(this, m_connessioneFTP.get(), dataModule);
    // The check box must hold the stored option before the next line reads it.
    CaricaOpzioneApertura();
    if (m_desk->FTP_CheckAttivaCollApe->isChecked())
        AttivaCollegamento();
    AggiornaContatori();
}

TBanda::~TBanda() = default;

bool TBanda::Connesso() const
{
    return m_connessioneFTP->Connesso();
}

void TBanda::AttivaCollegamento()
{
    // "Annulla" leaves the band as a failed connection does.
    if (!Interrompibile(m_desk, [this] {
            TInfoElaborazioneForm info(m_desk);
            // Suspended sends are settled only after a successful connection, inside the same
            // interruptible block.
            if (collegamentoftp::Attiva(*m_connessioneFTP, InterazioneUtente(), info, m_desk))
                collegamentoftp::SistemaInviiSospesi(*m_connessioneFTP, InterazioneUtente(), m_desk);
        }))
        m_connessioneFTP->Disconnetti();
    AggiornaStatoConnessione();
    AggiornaListaFile();
}

bool TBanda::Riallinea()
{
    // Returns false without connecting when the connection is closed or when its settings still
    // match the committed ones.
    if (!Connesso() || !m_connessioneFTP->ParametriCambiati())
        return false;
    AttivaCollegamento();
    return true;
}

void TBanda::AggiornaStatoConnessione()
{
    const bool connesso = Connesso();
    m_desk->FTP_LabelStatus->setText(connesso ? QStringLiteral("CONNESSO") : QStringLiteral("NON CONNESSO"));
    coloraStato(m_desk->FTP_LabelStatus, connesso);
    // Draws the label at once, not at the next event-loop pass, so the new state shows even while
    // a long step follows.
    m_desk->FTP_LabelStatus->repaint();
}

void TBanda::AggiornaListaFile()
{
    QListWidget *lista = m_desk->CaricoDDT_ListBox;
    // Cleared first, so a failed or interrupted listing leaves an empty list rather than old
    // names.
    lista->clear();
    if (Connesso()) {
        Interrompibile(m_desk, [&] {
            TInfoElaborazioneForm info(m_desk);
            // ElencaCarichi gives no value when the listing fails, and the list then stays empty.
            if (const auto nomi = collegamentoftp::ElencaCarichi(*m_ftpCarico, InterazioneUtente(), info, m_desk)) {
                lista->addItems(*nomi);
                if (lista->count() > 0)
                    lista->setCurrentRow(0);
            }
        });
    }
    // Runs connected or not, so counter 2 always matches the list's new count.
    AggiornaCaricamentiInAttesa();
}

void TBanda::AggiornaContatori()
{
    AggiornaDDTInAttesa();
    AggiornaCaricamentiInAttesa();
    AggiornaListeCodiciInAttesa();
}

void TBanda::AggiornaDDTInAttesa()
{
    TTabXForm *sessione = GetTabXForm();
    // Built once: a later change of the carrier is seen by the next desk.
    if (!m_ddtInAttesa)
        m_ddtInAttesa = std::make_unique<sessioneddt::TDDTInAttesa>(
            sessione->IBDatabase1, sessione->ValoreTabX(QString::fromLatin1(ValoriStatusSpeed.ParametroTrasportatore)));
    // Counter 1 is the count of documents waiting for the carrier read from the session when the
    // count was first built.
    m_desk->Banda_LabelTot1->setText(QString::number(m_ddtInAttesa->Conta()));
}

void TBanda::AggiornaCaricamentiInAttesa()
{
    m_desk->Banda_LabelTot2->setText(QString::number(m_desk->CaricoDDT_ListBox->count()));
    m_desk->Banda_LabelTot2->repaint();
}

void TBanda::AggiornaListeCodiciInAttesa()
{
    // No list of new codes is kept for the logistics company: the counter stays empty.
}

void TBanda::CaricaOpzioneApertura()
{
    // Any stored value other than exactly "1", a missing one included, leaves the box unticked.
    m_desk->FTP_CheckAttivaCollApe->setChecked(GetTabXForm()->ValoreTabX(kOpzioneApertura) == QLatin1String("1"));
}

void TBanda::SalvaOpzioneApertura()
{
    // Written on what is committed now: another desk may have stored it since this one opened,
    // and the old snapshot would meet that row as an update conflict.
    TTabXForm *sessione = GetTabXForm();
    QString motivo;
    try {
        sessione->RileggiParametri();
        // A successful write returns here, with no message.
        if (sessione->SettaValoreTabX(kOpzioneApertura,
                                      m_desk->FTP_CheckAttivaCollApe->isChecked() ? QStringLiteral("1") : QStringLiteral("0")))
            return;
        // A write refused without an exception takes its reason from the session. When that reason
        // is empty, the message below has no second line.
        motivo = sessione->MotivoScritturaFallita();
    } catch (const EErrore &e) {
        motivo = e.Messaggio();
    }
    // Why it failed is the message's last line.
    const QString messaggio = QStringLiteral("Impossibile salvare l'opzione \"Attiva sempre collegamento all'apertura\"");
    InterazioneUtente().Errore(m_desk, motivo.isEmpty() ? messaggio : messaggio + QStringLiteral(":\n") + motivo);
}
