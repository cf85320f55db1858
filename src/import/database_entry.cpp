/*
 * Gives C callers entry points for creating a database, reading its counts, looking up a job and
 * asking how an import went. The creation calls check the path where they take one and pass
 * straight on to the template functions. The two reading calls run their work through guarded,
 * which turns exceptions into status codes and closes a database left open, and they clear their
 * output whenever the status is not 0. Both open the database themselves and silence messages
 * while they work.
 */
#include "feak7/database_entry.h"

#include "db/fa/lc/jobs_steps.h"
#include "db/fem/element_table.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_table.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "db/util/table_class.h"
#include "import/export_log.h"
#include "platform/schema/tables.h"
#include "utilities/output/output_hooks.h"
#include "utilities/product/product_identity.h"
#include "utilities/sys/terminate.h"

#include <new>

namespace {

// A read that failed for anything but memory and a status of its own.
constexpr int kReadFault = -1;

// An entry's body with nothing thrown past the entry: memory that runs out
// is K7OutOfMemory, anything else the entry's failure. A database the body
// left open is closed.
template <typename Body>
int guarded(int failure, Body body) noexcept
{
    // Preset to the caller's failure code, so the catch-all below needs no body of its own; only
    // running out of memory changes it.
    int status = failure;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        status = K7OutOfMemory;
    } catch (...) {
    }
    // Reached only after an exception, since a normal return leaves from the first try. Closing
    // may throw as well, and nothing may escape a noexcept function, so that is swallowed.
    try {
        if (DbIsOpen())
            DbCloseDatabase();
    } catch (...) {
    }
    return status;
}

void quiet(const char*) {}

// Opening and closing say so as messages; a count is not worth a line.
class QuietMessages {
public:
    QuietMessages() : saved_(xfuncgethooks())
    {
        // Starts from the saved hooks, so only the message hook changes. The destructor puts the
        // saved set back on every way out, exceptions included.
        OutputHooks hooks = saved_;
        hooks.message = quiet;
        xfuncsethooks(hooks);
    }
    ~QuietMessages() { xfuncsethooks(saved_); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

private:
    OutputHooks saved_;
};

// A null entity, a failed count and a KdbException all give 0, so one uncountable table does not
// fail the whole reading. Other exceptions travel on to guarded.
int rowCount(const KdbEntity* entity)
{
    int32_t count = 0;
    try {
        if (entity == nullptr || Db::m_current->getCount(*entity, &count) != KdbResult::Success)
            return 0;
    } catch (const KdbException&) {
        return 0;
    }
    return count;
}

int readCounts(const char* path, K7DatabaseCounts* counts)
{
    QuietMessages quietly;
    DbInitProductIdentity();
    if (const int32_t status = DbOpenDatabaseToRead(path ? path : ""); status != 0)
        return status;
    const DbTableClass* classes = dbTableClasses();
    counts->nodes = classes[kDbNodeClass].recordCount;
    counts->elements = classes[kDbElementClass].recordCount;
    counts->mpcs = classes[kDbMpcClass].recordCount;
    counts->groups = rowCount(Group::entity);
    counts->materials = rowCount(Material::entity);
    counts->properties = rowCount(PhysPropRegion::entity);
    counts->loadsAndBcs = rowCount(Lbc::entity);
    counts->steps = rowCount(AnalysisStep::entity);
    // Must follow the row counts, which query the database that is currently open.
    DbCloseDatabase();
    return 0;
}

int findJob(const char* path, int analysisCode, const char* name, int* found)
{
    QuietMessages quietly;
    DbInitProductIdentity();
    if (const int32_t status = DbOpenDatabaseToRead(path ? path : ""); status != 0)
        return status;
    int32_t jobId = 0;
    const int32_t status = DbGetIdGivenJobNameCode(analysisCode, name ? name : "", &jobId);
    // Closed before the lookup status is examined, so each outcome below leaves no database open.
    DbCloseDatabase();
    // Only a lookup that ran and found none says there is no such job.
    if (status != 0 && status != kDbNoSuchJob)
        return status;
    *found = status == 0 ? 1 : 0;
    return 0;
}

} // namespace

// The creations catch what runs out themselves, so that they leave no file.
extern "C" int K7CreateDatabase(const char* path)
{
    // A null or empty path is refused here with the same status as a template that could not be
    // written.
    if (!path || !*path)
        return kTemplateNotWritten;
    return DbCreateFromTemplate(path);
}

extern "C" int K7PrepareDatabase(const char* path, K7PreparedDatabase** prepared)
{
    *prepared = nullptr;
    if (!path || !*path)
        return kTemplateNotWritten;
    return DbPrepareFromTemplate(path, prepared);
}

extern "C" int K7PutDatabaseInPlace(K7PreparedDatabase* prepared)
{
    return DbPutCreationInPlace(prepared);
}

extern "C" void K7GiveUpDatabase(K7PreparedDatabase* prepared)
{
    DbGiveUpCreation(prepared);
}

extern "C" int K7ReadDatabaseCounts(const char* path, K7DatabaseCounts* counts)
{
    *counts = K7DatabaseCounts{};
    const int status = guarded(kReadFault, [&] { return readCounts(path, counts); });
    // Reading can stop after some counts are filled in; clearing them means a caller never sees a
    // partial set.
    if (status != 0)
        *counts = K7DatabaseCounts{};
    return status;
}

extern "C" int K7FindJob(const char* path, int analysisCode, const char* name, int* found)
{
    *found = 0;
    // The caller must test the status first: 0 in found means no such job only when the return
    // value is 0 too.
    const int status = guarded(kReadFault, [&] { return findJob(path, analysisCode, name, found); });
    if (status != 0)
        *found = 0;
    return status;
}

extern "C" int K7ImportRanOutOfMemory(void)
{
    return ImportEndedForMemory() ? 1 : 0;
}


extern "C" int K7ImportFailureCount(void)
{
    return ImportFailureCount();
}

extern "C" const char* K7ImportFirstFailure(void)
{
    return ImportFirstFailure();
}

extern "C" int K7ImportLogWritten(void)
{
    return ImportLogWasWhole() ? 1 : 0;
}

extern "C" void K7SetTerminationHook(K7TerminationHook hook, void* data)
{
    // The hook and its data pointer are handed on together and not kept here.
    utlsetterminatehook(hook, data);
}
