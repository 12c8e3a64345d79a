/*
 * Builds and sends the SMTP notice of a DDT set. The constructor reads the mail parameters into
 * Parametri once and copies them into the server and message objects. VerificaConfigurazione
 * checks them before any connection, and Connetti, the Allega methods and Invia then work on that
 * same message, turning each net::Error into ESpediz. AvvisiConsegneSistemate reuses the class for
 * sets that settled sends delivered without a notice, building one fresh object per set.
 */
#include "speed/invio/mailspeed.h"
#include "base/memoria.h"
#include "session/parametrimodulo.h"

#include "net/smtpclient.h"
#include "session/errore.h"
#include "spedizioni/inviiincorso.h"
#include "session/registro.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "speed/invio/inviaspedizspeed.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>

namespace {

const QString kUser = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_USER;
const QString kPassword = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PASSWORD;
const QString kSmtp = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_SMTP;
const QString kPorta = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_PORTA;
const QString kTesto = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_TESTO;
const QString kMittente = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE;
const QString kDestinatari = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI;
const QString kOggetto = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_OGGETTO;
const QString kCertificati = parametri::SPEDIZ_MAIL_INVIOSPEDIZ_CA;

// The memo's lines; a last line break ends the last line rather than opening an empty one.
QStringList righe(QString testo)
{
    // CRLF is folded first so that it does not count as two breaks, and a lone CR then counts as a
    // break too: "a\r\nb\r" becomes "a\nb\n", chopped to "a\nb", which gives two lines.
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    testo.replace(u'\r', u'\n');
    // An empty memo gives no lines at all, rather than the single empty line split would return.
    if (testo.isEmpty())
        return {};
    if (testo.endsWith(u'\n'))
        testo.chop(1);
    return testo.split(u'\n');
}

} // namespace

TSpeedMailSpedizDDT::TSpeedMailSpedizDDT(QObject *owner, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule),
      Parametri(new TParametriSpediz(this, dataModule)),
      m_server(std::make_unique<net::MailServer>()),
      m_messaggio(std::make_unique<net::MailMessage>())
{
    TTabXForm *sessione = GetTabXForm();
    // These reads are outside any try, so a failure in any of them leaves the constructor; only
    // the password's failure is held back below.
    for (const QString &nome : {kUser, kSmtp, kPorta, kMittente, kDestinatari, kOggetto, kCertificati})
        Parametri->SettaValore(nome, ValoreParametroChiaro(*sessione, nome));
    Parametri->SettaValore(kTesto, sessione->ValoreMTabX(kTesto));
    // A password that cannot be opened is told by VerificaConfigurazione.
    try {
        Parametri->SettaValore(kPassword, ValoreParametroChiaro(*sessione, kPassword));
    } catch (const ESpediz &e) {
        // Construction goes on without the password, and this message waits for
        // VerificaConfigurazione.
        m_erroreParametri = e.Messaggio();
    }

    // Server and message are filled once here, so a later change to Parametri does not reach them.
    m_server->setAddress(Parametri->Valore(kSmtp), Parametri->Valore(kPorta));
    m_server->user = Parametri->Valore(kUser);
    m_server->password = Parametri->Valore(kPassword);
    m_server->caFile = Parametri->Valore(kCertificati);

    m_messaggio->from = Parametri->Valore(kMittente);
    m_messaggio->to = Destinatari(Parametri->Valore(kDestinatari));
    m_messaggio->subject = Parametri->Valore(kOggetto);
    m_messaggio->bodyLines = righe(Parametri->Valore(kTesto));

    m_client = std::make_unique<net::SmtpClient>(*m_server);
}

TSpeedMailSpedizDDT::~TSpeedMailSpedizDDT()
{
    // Only the password copy held by the server object is wiped here; the value in Parametri is
    // not touched.
    memoria::Cancella(m_server->password);
}

QStringList TSpeedMailSpedizDDT::Destinatari(const QString &testo)
{
    return net::splitAddressList(testo);
}

void TSpeedMailSpedizDDT::VerificaConfigurazione() const
{
    if (Parametri->Valore(kUser).isEmpty())
        throw ESpediz(QStringLiteral("Username account mancante"));
    // The opening error is checked after the user but before the password's emptiness, so an
    // unreadable password reports its real cause and not "Password account mancante".
    if (!m_erroreParametri.isEmpty())
        throw ESpediz(m_erroreParametri);
    if (Parametri->Valore(kPassword).isEmpty())
        throw ESpediz(QStringLiteral("Password account mancante"));
    if (Parametri->Valore(kSmtp).isEmpty())
        throw ESpediz(QStringLiteral("Indirizzo server SMTP mancante"));
    // The body counts as missing when its lines, joined with no separator, are only blanks: lines
    // " " and "" join to " ", which trims to empty.
    if (m_messaggio->bodyLines.join(QString()).trimmed().isEmpty())
        throw ESpediz(QStringLiteral("Testo mail mancante"));
    const QString mittente = Parametri->Valore(kMittente);
    if (mittente.isEmpty())
        throw ESpediz(QStringLiteral("Mittente mail mancante"));
    // Only the presence of an '@' is checked here; finer rules are left to checkBeforeSending
    // below.
    if (!mittente.contains(u'@'))
        throw ESpediz(QStringLiteral("Mittente mail non valido: deve essere un indirizzo e-mail"));
    if (m_messaggio->to.isEmpty())
        throw ESpediz(QStringLiteral("Destinatario/i mail mancante"));
    if (Parametri->Valore(kOggetto).isEmpty())
        throw ESpediz(QStringLiteral("Oggetto mail mancante"));
    // What the mail would refuse after the upload (a line break in a login, an address, the
    // subject) is refused here, before anything is sent.
    try {
        net::SmtpClient::checkBeforeSending(*m_server, *m_messaggio);
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
}

void TSpeedMailSpedizDDT::Connetti()
{
    try {
        m_client->connect();
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
}

void TSpeedMailSpedizDDT::Disconnetti()
{
    m_client->disconnect();
}

bool TSpeedMailSpedizDDT::Connesso() const
{
    return m_client->connected();
}

void TSpeedMailSpedizDDT::AllegaFileSpedizione(const TInviaSpedizSpeed &invio)
{
    AllegaSet(invio.SetFile());
}

void TSpeedMailSpedizDDT::AllegaSet(const TSetSpediz &set)
{
    for (const QString &percorso : set.Files())
        AllegaFile(percorso);
}

void TSpeedMailSpedizDDT::AllegaFile(const QString &percorso)
{
    // Attachments only accumulate, so one object sends every file attached to it so far.
    m_messaggio->attachments << percorso;
}

void TSpeedMailSpedizDDT::Invia()
{
    try {
        m_client->send(*m_messaggio);
    } catch (const net::Error &e) {
        throw ESpediz(e.Messaggio());
    }
}

QStringList AvvisiConsegneSistemate(TComponentSpediz &owner, const inviiincorso::TSistemazione &sistemazione)
{
    QStringList detto;
    TTabXForm &sessione = *owner.GetTabXForm();
    // The storage folder is read from the session's current value at the time of the call.
    const QDir storico(sessione.ValoreTabX(QString::fromLatin1(parametri::SPEDIZ_DIR_STO_FILE)));
    for (qsizetype i = 0; i < sistemazione.timbriConsegnati.size(); ++i) {
        const QString &timbro = sistemazione.timbriConsegnati[i];
        QString motivo;
        // The set is written in the folder of the month its export began: that of its stamp, or
        // the one before when the stamp, taken free, passed the end of a month.
        const QDateTime istante = QDateTime::fromString(timbro, QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
        std::optional<TSetSpediz> set;
        for (const QDate &mese : {istante.date(), istante.date().addMonths(-1)}) {
            if (!mese.isValid())
                continue;
            const TSetSpediz candidato =
                TSetSpediz::DaTimbro(storico.filePath(mese.toString(QStringLiteral("yyyy/MM"))), timbro);
            const auto files = candidato.Files();
            // A month is taken only when every file of the set exists there; a partial set in the
            // stamp's month still lets the month before be tried.
            if (std::all_of(files.begin(), files.end(), [](const QString &f) { return QFile::exists(f); })) {
                set = candidato;
                break;
            }
        }
        if (!set) {
            motivo = QStringLiteral("i file del set non sono più nella cartella di storico \"%1\"")
                         .arg(QDir::toNativeSeparators(storico.path()));
        } else {
            try {
                // A fresh mail object per set, so the attachments of one set never go with the
                // next, and the configuration is checked again for each set.
                TSpeedMailSpedizDDT mail(&owner, owner.DataModule());
                mail.VerificaConfigurazione();
                mail.AllegaSet(*set);
                mail.Invia();
            } catch (const EErrore &e) {
                motivo = e.Messaggio();
            }
        }
        if (motivo.isEmpty())
            continue;
        const QString messaggio = QStringLiteral("Invio mail fallito per il set %1, consegnato da un invio rimasto in sospeso:\n")
                                      .arg(timbro)
                                      + motivo;
        // The i-th stamp is paired with the i-th send by index; value(i) gives an empty ID when
        // inviiConsegnati is shorter than the list of stamps.
        detto << messaggio + registro::AggiungiNota(sessione, sistemazione.inviiConsegnati.value(i), messaggio);
    }
    return detto;
}
