/*
 * Keeps one function slot per session step and runs the slot's function on request, so a module's
 * reset is called without naming the module. A step outside the enum's range is ignored on
 * registration, yields null on lookup and so does nothing when run.
 */
#include "db/util/session_reset.h"

namespace {

struct ResetRegistry {
    DbSessionResetFn steps[static_cast<int32_t>(DbSessionStep::Count)] = {};
};

// Reached from other modules' static initialisers, so built on first use.
ResetRegistry& registry()
{
    static ResetRegistry r;
    return r;
}

bool valid(DbSessionStep step)
{
    // Count is the size of the table and not a step, so it fails this test.
    return static_cast<int32_t>(step) >= 0 && step < DbSessionStep::Count;
}

} // namespace

void DbRegisterSessionReset(DbSessionStep step, DbSessionResetFn fn)
{
    if (valid(step)) {
        registry().steps[static_cast<int32_t>(step)] = fn;
    }
}

DbSessionResetFn DbSessionResetFor(DbSessionStep step)
{
    return valid(step) ? registry().steps[static_cast<int32_t>(step)] : nullptr;
}

void DbRunSessionStep(DbSessionStep step)
{
    if (DbSessionResetFn fn = DbSessionResetFor(step)) {
        fn();
    }
}

void DbRunSessionCacheResets(bool atClose)
{
    DbRunSessionStep(DbSessionStep::GroupInfoReset);
    DbRunSessionStep(DbSessionStep::SelElemTypeReset);
    DbRunSessionStep(DbSessionStep::ElemTopoReset);
    DbRunSessionStep(DbSessionStep::SumResInfoReset);
    DbRunSessionStep(DbSessionStep::PreferenceReset);
    if (atClose) {
        DbRunSessionStep(DbSessionStep::LbcUsageReset);
    }
}
