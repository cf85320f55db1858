#pragma once
#include "sm/execute/sm_frame.h"
#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_walk.h"
#include "utilities/memory/tracked_alloc.h"

#include <vector>

// The call of a function-table function once no built-in took the name: the
// record to run, the call trace, the argument checks and the new level;
// inline so that a call instruction whose site stands runs it in place.

// The records of the name (ignoring case), or null (function_calls.cpp).
const std::vector<int32_t>* smexerecordsnamed(const char* name);
// Whether the table has, or can make, a free record for a copy.
bool smexeroomforcopy();
// The call trace's line, at the indent before the call's.
void smexecalltraceline(const char* name, int32_t word);

// The record to run for the name: the first idle one, else a copy of the
// last running one, else one loaded; null after a report. The list and the
// position of a record found in it go to found.
inline SmFunction* smexefindfunction(const char* name, SmExecState::LevelRecord* found,
                                      const std::vector<int32_t>* known)
{
    SmExecState& e = smstate().exec;
    SmFunctionTable& table = smstate().functions;
    found->records = nullptr;
    if (const std::vector<int32_t>* records = known ? known : smexerecordsnamed(name)) {
        const size_t n = records->size();
        size_t k = e.idleRecords == records && e.idleVersion == e.indexVersion && e.idleFrom < n ? e.idleFrom : 0;
        for (; k < n; ++k) {
            SmFunction* f = &table.records[(*records)[k]];
            if (!(f->flags & SmFuncRunning)) {
                e.idleRecords = records;
                e.idleVersion = e.indexVersion;
                e.idleFrom = k;
                *found = {records, e.indexVersion, k, f};
                return f;
            }
        }
        const int32_t running = n ? (*records)[n - 1] : -1;
        SmFunction* copy = nullptr;
        if (smexeroomforcopy())
            copy = smfunccopy(0, &table.records[running]);
        if (!copy)
            smerrorname(103, 7000041, name);
        return copy;
    }
    const int32_t slot = smfuncload(name);
    if (slot < 0 || slot >= SmFunctionTableSize || !table.records[slot].code) {
        smerrorname(103, 7000040, name);
        return nullptr;
    }
    return &table.records[slot];
}

inline void smexecalltrace(const char* name)
{
    SmExecState& e = smstate().exec;
    const int32_t word = smstate().options.traceWord;
    if (word & 0x41)
        smexecalltraceline(name, word);
    const int32_t next = e.traceIndent + 1;
    e.traceIndent = next < 100 ? next : next % 100;
}

// Whether a function's variable is one of its argument formals.
inline bool smexeisformal(const SmValue* v)
{
    return v && (v->storageClass == SmClassArgument || v->storageClass == SmClassInput);
}

// The argument checks of a call. Quiet: the actuals are literal records
// (their own holders, so not walked) and a mismatch gives false without a
// report, leaving it to the reporting form.
template <bool Quiet>
[[gnu::always_inline]] inline bool smexeargumentscheck(const SmFunction* f, int32_t count, SmValue* arguments)
{
    if (!f->variables || (f->flags & SmFuncGlobal))
        return count == 0 || (!Quiet && (smerrorvoid(103, 7000003), false));
    int32_t highest = -1;
    for (int32_t k = 0; k < f->varCount; ++k) {
        const SmValue* formal = f->variables[k];
        if (!smexeisformal(formal))
            continue;
        const int32_t position = formal->data.argumentSlot;
        if (position > highest)
            highest = position;
        if (position < 0 || position >= count)
            continue;
        const SmValue* actual = Quiet ? nullptr : smsymwalk(&arguments[position], false);
        if (!actual)
            actual = &arguments[position];
        const int32_t want = formal->dataType & SmTypeMask;
        const int32_t have = actual->dataType & SmTypeMask;
        bool ok = (formal->bounds != nullptr) == (actual->bounds != nullptr) && want == have;
        if (!ok && formal->storageClass == SmClassInput && (formal->bounds != nullptr) == (actual->bounds != nullptr))
            ok = (want == SmTypeInteger && have == SmTypeReal) || (want == SmTypeReal && have == SmTypeInteger);
        if (!ok) {
            if (!Quiet)
                smerrorname(103, 7000001, formal->name);
            return false;
        }
    }
    if (highest < count - 1) {
        if (!Quiet)
            smerrorvoid(103, 7000003);
        return false;
    }
    if (highest >= count) {
        if (!Quiet)
            smerrorvoid(103, 7000002);
        return false;
    }
    return true;
}

inline bool smexeargumentsmatch(const SmFunction* f, int32_t count, SmValue* arguments)
{
    return smexeargumentscheck<false>(f, count, arguments);
}

// Step 7: the new level with class-18 records of the actual arguments' holders.
inline bool smexeenterlevel(SmFunction* f, int32_t count, SmValue* arguments, bool literals = false)
{
    SmExecState& e = smstate().exec;
    const int32_t level = e.currentLevel + 1;
    if (count > e.argumentCapacity[level]) {
        const int32_t capacity = count < 8 ? 8 : count;
        auto* store = static_cast<SmValue*>(
            MemAlloc(kSmExecMemoryApplication, sizeof(SmValue) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        if (!store) {
            smerrorvoid(204, 7000065);
            return false;
        }
        MemFree(kSmExecMemoryApplication, e.argumentStore[level], __FILE__, __LINE__);
        e.argumentStore[level] = store;
        e.argumentCapacity[level] = capacity;
    }
    SmValue* store = e.argumentStore[level];
    for (int32_t k = 0; k < count; ++k) {
        // A literal record holds its own value.
        SmValue* holder = literals ? &arguments[k] : smsymwalk(&arguments[k], false);
        if (!holder)
            holder = &arguments[k];
        smsymargumentreference(holder, &store[k]);
    }
    e.currentLevel = level;
    SmCallFrame& frame = e.levels[level];
    frame.argumentCount = count;
    frame.arguments = store;
    frame.function = f;
    if (frame.temps)
        smexetempfree(&frame.temps);
    frame.stackBase = smstate().stack.depth; // as smexestacksave keeps it
    return true;
}

[[gnu::always_inline]] inline void smexestartcalleeat(SmFunction* callee, SmDecodedCode* slot)
{
    if (!smexestartframe(callee, slot)) {
        --smstate().exec.currentLevel;
        smstate().report.runStop = true;
    }
}

// The record entered at the new level, or null after a report; with start,
// its frame is started too.
[[gnu::always_inline]] inline SmFunction* smexecallrecordsat(const char* name, int32_t count, SmValue* arguments,
                                                            const std::vector<int32_t>* known, bool start)
{
    SmExecState& e = smstate().exec;
    if (e.currentLevel >= SmMaxCallLevel) {
        smerrorvoid(103, 7000026);
        return nullptr;
    }
    SmExecState::LevelRecord found;
    SmFunction* f = smexefindfunction(name, &found, known);
    if (!f)
        return nullptr;
    // Its decoded form: a record found by name sits at that table slot (read
    // before any output hook can run and change the lists).
    SmDecodedCode* slot = nullptr;
    if (start)
        slot = found.records ? &e.decoded[(*found.records)[found.position]] : smexedecodedslot(f);
    smexecalltrace(name);
    // A call in place passes a held number as a literal record.
    const bool literal = start && count == 1 && arguments[0].storageClass == SmClassLiteral;
    const bool matches =
        (literal && smexeargumentscheck<true>(f, 1, arguments)) || smexeargumentsmatch(f, count, arguments);
    if (!matches || !smexeenterlevel(f, count, arguments, literal))
        return nullptr;
    e.levelRecords[e.currentLevel] = found;
    if (start)
        smexestartcalleeat(f, slot);
    return f;
}

