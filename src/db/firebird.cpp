#include "db/firebird.h"
#include "db/clientefirebird.h"
#include "db/textcodec.h"

using namespace Firebird;

namespace db {

IMaster *master()
{
    static IMaster *m = ClienteFirebird().fb_get_master_interface();
    return m;
}

IUtil *util() { return master()->getUtilInterface(); }

IProvider *provider()
{
    static IProvider *p = master()->getDispatcher();
    return p;
}

void giveBack(IAttachment *p) noexcept { p->release(); }
void giveBack(ITransaction *p) noexcept { p->release(); }
void giveBack(IStatement *p) noexcept { p->release(); }
void giveBack(IResultSet *p) noexcept { p->release(); }
void giveBack(IMessageMetadata *p) noexcept { p->release(); }
void giveBack(IMetadataBuilder *p) noexcept { p->release(); }
void giveBack(IBlob *p) noexcept { p->release(); }
void giveBack(IStatus *p) noexcept { p->dispose(); }
void giveBack(IXpbBuilder *p) noexcept { p->dispose(); }

static_assert(codes::UniqueKeyViolation == isc_unique_key_violation);
static_assert(codes::ForeignKey == isc_foreign_key);
static_assert(codes::LockConflict == isc_lock_conflict);
static_assert(codes::UpdateConflict == isc_update_conflict);
static_assert(codes::Deadlock == isc_deadlock);
static_assert(codes::TableUnknown == isc_dsql_relation_err);

namespace {

// The client's two functions of status vectors, called here by their own names, reach the
// client loaded at run time (db/clientefirebird.h).
void fb_sqlstate(char *sqlState, const ISC_STATUS *vector) { ClienteFirebird().fb_sqlstate(sqlState, vector); }
ISC_LONG isc_sqlcode(const ISC_STATUS *vector) { return ClienteFirebird().isc_sqlcode(vector); }

// The ISC codes of a status vector, in order (isc_arg_gds entries; their arguments skipped).
std::vector<qint64> codesOf(const ISC_STATUS *vector)
{
    std::vector<qint64> codes;
    for (const ISC_STATUS *p = vector; p && *p != isc_arg_end;) {
        switch (*p) {
        case isc_arg_gds:
            if (p[1] != 0)
                codes.push_back(qint64(p[1]));
            p += 2;
            break;
        case isc_arg_cstring:  // length, then text
            p += 3;
            break;
        default:  // one argument: a text, a number, a SQLSTATE, a warning code
            p += 2;
            break;
        }
    }
    return codes;
}

} // namespace

Error errorFrom(const FbException &e)
{
    IStatus *status = e.getStatus();
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, status);
    const ISC_STATUS *vector = status->getErrors();
    char sqlState[6] = {};
    fb_sqlstate(sqlState, vector);
    return Error(decode(QByteArray(buffer)).trimmed(), codesOf(vector), int(isc_sqlcode(vector)),
                 QString::fromLatin1(sqlState, qstrnlen(sqlState, 5)));
}

} // namespace db
