#pragma once
// The database calls of the MPC import, in one table so that tests can put
// a recording database behind them. Each entry has the argument order of
// the call it stands for.

#include <cstdint>

struct MpcDbCalls
{
    int32_t (*createMpcNodal)(int32_t mpcId, int32_t type, int32_t intValue, double realValue);
    int32_t (*createSubMpc)(int32_t mpcId, int32_t* subId);
    int32_t (*createMpcTerm)(int32_t mpcId, int32_t subId, int32_t dependent, int32_t nodeCount,
                             int32_t dofCount, double coefficient, const int32_t* nodeIds,
                             const int32_t* dofs, int32_t* termId);
    int32_t (*getCurrentGroupId)(int32_t* groupId);
    int32_t (*addMpcToGroup)(int32_t mpcId, int32_t groupId, int32_t flag);
    // The largest MPC id the database holds, 0 for none. Null: an MPC whose
    // id the database holds is not made.
    int32_t (*largestMpcId)();
};

// The table in use.
const MpcDbCalls& MpcDb();
// Replaces the table in use (tests); null restores the defaults.
void SetMpcDbCalls(const MpcDbCalls* calls);
