#include "db/vigilanza.h"

#include "base/interruzione.h"
#include "base/piattaforma.h"
#include "db/database.h"
#include "db/firebird.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

namespace {

// How often the watcher looks, and how much processor time between two looks counts as work.
constexpr auto kPasso = std::chrono::milliseconds(100);
constexpr double kLavoro = 0.005;
// After a stop, how long a call may go on before it is cancelled; after a cancel, how long the
// engine has to let go of it before it is given up.
constexpr double kDopoInterruzione = 0.5;
constexpr double kDopoAnnullamento = 1.0;

std::atomic<TAbbandono> g_abbandono{nullptr};

double adesso()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The table a statement works on, for the message: "" when its text names none plainly.
QString tabellaDi(const QString &sql)
{
    static const QRegularExpression tabella(QStringLiteral("\\b(?:FROM|INTO|UPDATE|TABLE)\\s+([A-Z_$][A-Z0-9_$]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = tabella.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// A database reached through a server: its locks on pages are the server's, and a statement
// may rightly keep the server busy for long while this process waits on the network.
bool suServer(const QString &database)
{
    if (database.startsWith(QStringLiteral("inet"), Qt::CaseInsensitive) || database.startsWith(QStringLiteral("\\\\")))
        return true;
    const qsizetype duepunti = database.indexOf(u':');
    return duepunti > 1 && !database.left(duepunti).contains(u'/') && !database.left(duepunti).contains(u'\\');
}

} // namespace

int AttesaMassima() noexcept
{
    static const int secondi = [] {
        const char *valore = std::getenv("SPEDIZ_ATTESA_DB");
        const int n = valore ? std::atoi(valore) : 0;
        return n >= 1 && n <= 3600 ? n : 15;
    }();
    return secondi;
}

QString MsgOccupato(const QString &cosa)
{
    return QStringLiteral("il database è occupato da un'altra operazione: ") + cosa;
}

void InstallaAbbandono(TAbbandono abbandono) noexcept
{
    g_abbandono.store(abbandono);
}

// The calls running now and the thread that watches them, made with the first call.
class TVigile {
public:
    static TVigile &Istanza()
    {
        static TVigile *vigile = new TVigile;  // never destroyed: its thread outlives main()
        return *vigile;
    }

    void Aggiungi(TChiamata *c)
    {
        std::lock_guard blocco(m_mutex);
        // The processor time is read by the watcher's first look (a system call, too dear for
        // every row read): until then the call counts as working.
        c->m_processore = -1;
        c->m_fermoDa = adesso();
        m_chiamate.push_back(c);
    }
    void Togli(TChiamata *c)
    {
        std::lock_guard blocco(m_mutex);
        m_chiamate.erase(std::remove(m_chiamate.begin(), m_chiamate.end(), c), m_chiamate.end());
    }
    static QString Descrizione(const TChiamata &c)
    {
        QString cosa = QString::fromUtf8(c.m_cosa);
        if (c.m_sql) {
            const QString tabella = tabellaDi(*c.m_sql);
            if (!tabella.isEmpty())
                cosa += QStringLiteral(" (tabella %1)").arg(tabella);
        }
        return MsgOccupato(QStringLiteral("\"%1\" non ha risposto per %2 secondi durante %3. Un altro programma "
                                          "che lo usa (forse sospeso o fermo in un debugger) ne tiene bloccata una "
                                          "parte: riprovare quando avrà finito")
                               .arg(c.m_database)
                               .arg(AttesaMassima())
                               .arg(cosa));
    }

private:
    TVigile()
    {
        std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(kPasso);
                Guarda();
            }
        }).detach();
    }

    void Guarda()
    {
        std::lock_guard blocco(m_mutex);
        if (m_chiamate.empty())
            return;
        const double ora = adesso();
        const double processore = piattaforma::TempoProcessore();
        const bool stop = interruzione::DaOnorare();
        for (TChiamata *c : m_chiamate) {
            if (processore - c->m_processore > kLavoro)
                c->m_fermoDa = ora;  // the process works: this call is not stuck on a lock
            c->m_processore = processore;
            if (c->m_annullataIl > 0) {
                if (ora - c->m_annullataIl >= kDopoAnnullamento)
                    Abbandona(*c);
                continue;
            }
            const bool oltre = !suServer(c->m_database) && ora - c->m_fermoDa >= AttesaMassima();
            const bool interrotta = stop && ora - c->m_fermoDa >= kDopoInterruzione;
            if (!oltre && !interrotta)
                continue;
            c->m_perInterruzione = interrotta;
            c->m_annullataIl = ora;
            if (c->m_attachment) {
                // Returns at once: the engine marks the call, which raises at its next check.
                try {
                    Status status;
                    c->m_attachment->cancelOperation(status.get(), fb_cancel_raise);
                } catch (const Firebird::FbException &) {
                    // Nothing running on the connection any more: the call is ending.
                }
            }
        }
    }

    // The engine keeps the call: the front end ends the program with the message.
    static void Abbandona(const TChiamata &c)
    {
        const TAbbandono abbandono = g_abbandono.load();
        if (!abbandono)
            return;
        abbandono(c.m_perInterruzione ? EInterruzione::Messaggio() : Descrizione(c), c.m_perInterruzione);
    }

    std::mutex m_mutex;
    std::vector<TChiamata *> m_chiamate;
};

TChiamata::TChiamata(const QString &database, Firebird::IAttachment *attachment, const char *cosa, const QString *sql,
                     bool pulizia)
    : m_database(database), m_attachment(attachment), m_cosa(cosa), m_sql(sql), m_pulizia(pulizia), m_fermoDa(0),
      m_processore(0)
{
    TVigile::Istanza().Aggiungi(this);
}

TChiamata::~TChiamata()
{
    TVigile::Istanza().Togli(this);
    if (m_annullataIl > 0 && m_attachment && std::uncaught_exceptions() == 0) {
        // The call ended well just as it was cancelled: the cancel, still pending, must not
        // strike the connection's next call.
        try {
            Status status;
            m_attachment->cancelOperation(status.get(), fb_cancel_disable);
            m_attachment->cancelOperation(status.get(), fb_cancel_enable);
        } catch (const Firebird::FbException &) {
        }
    }
}

void TChiamata::Rilancia(const Error &errore)
{
    TVigile::Istanza().Togli(this);
    if (m_annullataIl > 0) {
        if (m_perInterruzione && !m_pulizia && std::uncaught_exceptions() == 0)
            throw EInterruzione();
        throw Error(TVigile::Descrizione(*this), errore.codes(), errore.sqlCode(), errore.sqlState());
    }
    throw errore;
}

} // namespace db
