/*
 * Keeps one program-wide pointer to the table of MPC database calls, which starts at the defaults
 * below; the setter stores the caller's pointer, not a copy, so a replacement table must outlive
 * its use.
 */
#include "import/mpc_db_calls.h"

#include "db/fem/mpc_create.h"
#include "db/fem/mpc_tables.h"
#include "db/graphics/groups.h"

namespace {

// The library's group entry keeps no flag of its own.
int32_t AddToGroup(int32_t mpcId, int32_t groupId, int32_t)
{
    return DbAddMpcToGroup(mpcId, groupId);
}

const MpcDbCalls kDefaults = {
    DbCreateMpcNodal, DbCreateSubMpc, DbCreateMpcTerm, DbGetCurrentGroupId, AddToGroup, mDbGetMaxMpcId,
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
