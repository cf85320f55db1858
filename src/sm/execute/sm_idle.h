#pragma once
#include "sm/sm_state.h"

// The idle-record search keeps its start in step when the record a level was
// entered with stops running; inline for the return.
inline void smexerecordidleat(SmExecState& e, int32_t level, const SmFunction* function)
{
    if (!e.idleRecords)
        return;
    const SmExecState::LevelRecord* r = level >= 0 && level <= SmMaxCallLevel ? &e.levelRecords[level] : nullptr;
    if (r && r->function == function && r->records) {
        // From another list, or past the known running ones: nothing to undo.
        if (r->records != e.idleRecords || r->version != e.idleVersion || r->position >= e.idleFrom)
            return;
        e.idleFrom = r->position;
        return;
    }
    // Where it sits is not known: search from the start again.
    e.idleFrom = 0;
}
