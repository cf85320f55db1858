#pragma once
#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_stack.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstddef>
#include <cstring>

// The memory application of the executor's blocks (frames, argument stores,
// strings): one number wherever they are taken and given back.
inline constexpr int32_t kSmExecMemoryApplication = 16;

// Starting a function's frame: inline for the call of a known site, which
// enters the new level and starts the callee's frame in one step.

// A constant, so that its copies store immediates; its padding is zero, as
// smvalinit leaves it.
inline constexpr SmValue kSmEmptyValue = {-1, 0, 0, nullptr, 0, 0, nullptr, {.pointer = nullptr}};

// v as smvalinit leaves it, every byte copied (records go to files whole).
inline void smexesetempty(SmValue& v)
{
    std::memcpy(static_cast<void*>(&v), &kSmEmptyValue, sizeof v);
}

inline void smexeblockschanged(SmExecFrame* f)
{
    f->foundKind[0] = f->foundKind[1] = SmBlockFree;
    f->loopStep = nullptr;
}

// A kept frame with room for the blocks, else a new one; null when out of memory.
inline SmExecFrame* smexetakeframe(int32_t blocks)
{
    for (SmExecFrame** link = &smstate().exec.freeFrames; *link; link = &(*link)->previous) {
        SmExecFrame* f = *link;
        if (f->blockCapacity >= blocks) {
            *link = f->previous;
            return f;
        }
    }
    const int32_t capacity = blocks < 4 ? 4 : blocks;
    const size_t bytes = sizeof(SmExecFrame) + sizeof(SmControlBlock) * static_cast<size_t>(capacity);
    auto* f = static_cast<SmExecFrame*>(MemAlloc(kSmExecMemoryApplication, bytes, __FILE__, __LINE__));
    if (!f)
        return nullptr;
    std::memset(static_cast<void*>(f), 0, bytes);
    f->blockCapacity = capacity;
    f->blocks = reinterpret_cast<SmControlBlock*>(f + 1);
    return f;
}

// The decoded form kept for a function-table record; null for any other record.
inline SmDecodedCode* smexedecodedslot(const SmFunction* fn)
{
    const auto at = reinterpret_cast<uintptr_t>(fn);
    const auto first = reinterpret_cast<uintptr_t>(smstate().functions.records);
    if (at < first || at >= first + sizeof smstate().functions.records)
        return nullptr;
    return &smstate().exec.decoded[(at - first) / sizeof(SmFunction)];
}

// A record's variable count and code size, read as one word.
inline uint64_t smexerecordcounts(const SmFunction* fn)
{
    static_assert(offsetof(SmFunction, codeSize) == offsetof(SmFunction, varCount) + sizeof(int32_t));
    uint64_t counts;
    std::memcpy(&counts, &fn->varCount, sizeof counts);
    return counts;
}

// Whether d was decoded from the record's code as it stands.
inline bool smexedecodedcurrent(const SmFunction* fn, const SmDecodedCode& d)
{
    return d.version == smstate().functions.version && d.code == fn->code && d.counts == smexerecordcounts(fn) &&
           d.variables == fn->variables && d.global == ((fn->flags & SmFuncGlobal) != 0);
}

// The record's decoded code (slot is its decoded form, smexedecodedslot's)
// when it is current, for a frame starting on it; else null, which leaves it
// to the run to decode it.
inline SmDecodedCode* smexecurrentdecoded(const SmFunction* fn, SmDecodedCode* slot)
{
    return slot && fn->code && smexedecodedcurrent(fn, *slot) ? slot : nullptr;
}

// Step 4 of starting a run: the frame of a function entering the current
// level; slot is the record's decoded form, smexedecodedslot's.
[[gnu::always_inline]] inline SmExecFrame* smexestartframe(SmFunction* fn, SmDecodedCode* slot)
{
    SmExecState& e = smstate().exec;
    SmExecFrame* f = smexetakeframe(fn->controlBlocks);
    if (!f) {
        smerrorvoid(204, 7000065);
        return nullptr;
    }
    f->previous = e.frame;
    f->function = fn;
    f->runOwner = 0;
    f->pendingCount = 0;
    f->rangeCount = 0;
    f->lineWord = 0;
    f->decoded = smexecurrentdecoded(fn, slot);
    f->decodedVersion = smstate().functions.version;
    fn->flags |= SmFuncRunning;
    // Most records have no dynamic storage and are bound already.
    if (fn->dynamicSize > 0)
        smfuncdynamic(fn);
    if (!(fn->flags & SmFuncResolved))
        smfuncresolve(fn);
    if (f->blocksOpened) {
        for (int32_t k = 0; k < f->blockCapacity; ++k)
            f->blocks[k].kind = SmBlockFree;
        f->blocksOpened = 0;
    }
    smexeblockschanged(f);
    smexesetempty(f->scratch1);
    smexesetempty(f->scratch2);
    smexesetempty(f->scratch3);
    if (smstate().stack.needsReset)
        smexestackreset();
    f->start = fn->code;
    f->position = fn->code;
    f->end = fn->code + (fn->codeSize > 0 ? fn->codeSize : 0);
    e.frame = f;
    return f;
}

// The frame of a callee whose level a call has entered; without one the
// level is left again and the run stops.
void smexestartcallee(SmFunction* callee);
