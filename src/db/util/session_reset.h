#pragma once
// Steps of other modules that the session runs at commit, undo and close:
// each module registers its function for its step at static-init time, so
// the session depends on none of them. A step with nothing registered does
// nothing.
#include <cstdint>

enum class DbSessionStep : int32_t {
    // Caches built from rows of the open database, reset at undo and close
    // in this order.
    GroupInfoReset,       // DbGetGroupInfo with no record
    SelElemTypeReset,     // DbSelElemTypeCacheReset
    ElemTopoReset,        // DbElemTopoCacheReset
    SumResInfoReset,      // DbSumResInfoCreate (0, 0, 0)
    PreferenceReset,      // DbFGetPreference with id 0
    LbcUsageReset,        // DbLbcUsageCacheReset; at close only
    // Memory of the open database released at commit, undo or close.
    NodeElementLinksFree, // mDbFreeNodeElementLinks
    EmbeddedAssocDrop,    // DbEmbeddedAssocDrop
    ResultsBulkFlush,     // DbResultsBulkFlushAll
    DirectAccessFree,     // DaFreeAllTables
    DirectAccessRegistryClear,
    Count,
};

using DbSessionResetFn = void (*)();

// Registers fn for step, replacing what was registered before (null clears).
void DbRegisterSessionReset(DbSessionStep step, DbSessionResetFn fn);
DbSessionResetFn DbSessionResetFor(DbSessionStep step);
void DbRunSessionStep(DbSessionStep step);
// The cache resets in their order; atClose adds the load-usage reset.
void DbRunSessionCacheResets(bool atClose);
