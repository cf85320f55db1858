#pragma once
#include "lp/main/lp_evaluators.h"

#include <cstdint>

// Process-wide state of the pick-list processor, in one object so that
// tests can put it back to its load state.

constexpr int32_t LpApplication = 11;
// The heap cannot grow: memory is exhausted or the context's limit reached.
constexpr int32_t LpNoRoom = 14000001;
constexpr int32_t LpEvaluateEntries = 6;
constexpr int32_t LpConstructEntries = 20;
// One context's heap may hold this much by default: large enough for any
// sensible pick list, small enough that a runaway expansion ends cleanly.
constexpr uint64_t LpDefaultHeapLimit = uint64_t{4} << 30;

struct LpState {
    LpContext* current = nullptr;
    // The records that LpPicklistCompareEntities orders, during a sort only.
    const LpPickEntity* sortEntities = nullptr;
    uint64_t heapLimit = LpDefaultHeapLimit;
    // The Evaluate entries in the order Id, Label, GeometryDefinition,
    // PickList, Location, Token; the Construct entries by method 1 to 20.
    LpEvaluator evaluate[LpEvaluateEntries];
    LpEvaluator construct[LpConstructEntries];
    LpState();
};

LpState& lpstate();
// A context with one chunk of chunkSize bytes; the current context stays as
// it was. Null when memory runs out.
LpContext* lpnewcontext(int32_t chunkSize);
void lpstatereset();

// The dispatch slot of a column-6 attribute or a column-2 method; null when
// the value has no entry. Tests may put a probe in a slot.
LpEvaluator* lpevaluateentry(int32_t attribute);
LpEvaluator* lpconstructentry(int32_t method);
