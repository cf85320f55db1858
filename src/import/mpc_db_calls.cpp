#include "import/mpc_db_calls.h"

#include "db/graphics/groups.h"

namespace {

// ---- seam: DbCreateMpcNodal, DbCreateSubMpc and DbCreateMpcTerm (MPC
// creation) have not joined the library yet; until they do, each answers as
// a failure of the engine, so every constraint logs its failed steps. ----
int32_t MissingMpcNodal(int32_t, int32_t, int32_t, double)
{
    return kMpcDbCallMissing;
}

int32_t MissingSubMpcCall(int32_t, int32_t*)
{
    return kMpcDbCallMissing;
}

int32_t MissingMpcTerm(int32_t, int32_t, int32_t, int32_t, int32_t, double, const int32_t*,
                       const int32_t*, int32_t*)
{
    return kMpcDbCallMissing;
}

// The library's group entry keeps no flag of its own.
int32_t AddToGroup(int32_t mpcId, int32_t groupId, int32_t)
{
    return DbAddMpcToGroup(mpcId, groupId);
}

const MpcDbCalls kDefaults = {
    MissingMpcNodal, MissingSubMpcCall, MissingMpcTerm, DbGetCurrentGroupId, AddToGroup,
};

struct MpcCallsState
{
    const MpcDbCalls* current = &kDefaults;
} g_calls;

} // namespace

const MpcDbCalls& MpcDb()
{
    return *g_calls.current;
}

void SetMpcDbCalls(const MpcDbCalls* calls)
{
    g_calls.current = calls ? calls : &kDefaults;
}
