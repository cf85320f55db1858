#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_calls.h"
#include "sm/execute/sm_frame.h"

#include "sm/execute/sm_idle.h"
#include "sm/execute/sm_listing.h"
#include "sm/execute/sm_opcodes.h"
#include "sm/execute/sm_site.h"
#include "sm/execute/sm_stack.h"
#include "sm/execute/sm_temps.h"
#include "sm/execute/sm_valops.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "sm/misc/sm_valtext.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"
#include "sm/symfunc/sm_walk.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/output_hooks.h"
#include "utilities/time/date_time.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// The run loop. A call from KCL code to a KCL function pushes a frame and
// goes on in the same loop; only a run started from native code nests.

namespace {

constexpr int32_t kApplication = kSmExecMemoryApplication;

SmExecState& ex()
{
    return smstate().exec;
}

// Integer arithmetic wraps in 32 bits.
int32_t wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

const SmValue& kEmptyValue = kSmEmptyValue;

void freeSwitchStrings(SmExecFrame* f)
{
    if (!f->blocksOpened)
        return;
    for (int32_t k = 0; k < f->blockCapacity; ++k) {
        SmControlBlock& b = f->blocks[k];
        if (b.kind == SmBlockSwitch && b.valueType == SmTypeString && b.value.text) {
            MemFree(kApplication, b.value.text, __FILE__, __LINE__);
            b.value.text = nullptr;
        }
    }
}

void releaseFrame(SmExecFrame* f)
{
    freeSwitchStrings(f);
    f->previous = ex().freeFrames;
    ex().freeFrames = f;
}

int32_t offsetOf(const SmExecFrame* f)
{
    return static_cast<int32_t>(f->position - f->start);
}

void jumpTo(SmExecFrame* f, int32_t offset)
{
    // A jump out of the code ends the function rather than reading elsewhere.
    f->position = offset < 0 || f->start + offset > f->end ? f->end : f->start + offset;
}

// False (and the position at the end) when fewer than n operand bytes remain.
bool need(SmExecFrame* f, int32_t n)
{
    if (f->end - f->position >= n)
        return true;
    f->position = f->end;
    return false;
}

int32_t readInt16(SmExecFrame* f)
{
    const int32_t v = smreadint16(f->position);
    f->position += 2;
    return v;
}

int32_t readInt32(SmExecFrame* f)
{
    const int32_t v = smreadint32(f->position);
    f->position += 4;
    return v;
}

// A short (long) string operand in place; false when it runs past the code.
bool readString(SmExecFrame* f, bool isLong, int32_t* length, const char** text)
{
    const int32_t word = isLong ? 4 : 2;
    if (!need(f, word))
        return false;
    const int32_t n = isLong ? readInt32(f) : readInt16(f);
    if (n < 0 || !need(f, n))
        return false;
    *length = n;
    *text = reinterpret_cast<const char*>(f->position);
    f->position += n;
    return true;
}

void setBlockEnd(SmExecFrame* f, SmControlBlock* b, int32_t end)
{
    if (b->end != end) {
        b->end = end;
        smexeblockschanged(f);
    }
}

int32_t findBlockScan(SmExecFrame* f, int32_t kind, int32_t open, SmControlBlock** out);

inline int32_t findBlock(SmExecFrame* f, int32_t kind, int32_t open, SmControlBlock** out)
{
    if (!open) {
        const int32_t at = offsetOf(f);
        for (int32_t k = 0; k < 2; ++k)
            if (f->foundKind[k] == kind && f->foundAt[k] == at) {
                *out = f->found[k];
                return 1;
            }
    }
    return findBlockScan(f, kind, open, out);
}

int32_t findBlockScan(SmExecFrame* f, int32_t kind, int32_t open, SmControlBlock** out)
{
    const int32_t at = offsetOf(f);
    SmControlBlock* best = nullptr;
    if (open) {
        SmControlBlock* freeBlock = nullptr;
        const int32_t count = f->function->controlBlocks > 0 ? f->function->controlBlocks : 0;
        for (int32_t k = 0; k < count && k < f->blockCapacity; ++k) {
            SmControlBlock& b = f->blocks[k];
            if (b.kind == kind && b.start == at) {
                best = &b;
                break;
            }
            if (b.kind == SmBlockFree && !freeBlock)
                freeBlock = &b;
        }
        if (!best && freeBlock) {
            best = freeBlock;
            std::memset(static_cast<void*>(best), 0, sizeof *best);
            best->kind = kind;
            best->start = at;
            best->end = SmBlockEndUnknown;
            f->blocksOpened = 1;
            smexeblockschanged(f);
        }
        if (!best) {
            smerrorvoid(104, 7000025);
            *out = nullptr;
            return 0;
        }
        *out = best;
        return 1;
    }
    for (int32_t k = 0; k < f->blockCapacity; ++k) {
        SmControlBlock& b = f->blocks[k];
        if (b.kind == kind && b.start <= at && b.end >= at && (!best || b.start > best->start))
            best = &b;
    }
    *out = best;
    if (!best)
        return 0;
    const int32_t k = f->foundNext;
    f->foundNext = 1 - k;
    f->foundKind[k] = kind;
    f->foundAt[k] = at;
    f->found[k] = best;
    return 1;
}

// The variable of a slot; null, with nothing reported, when there is none.
inline SmValue* lookupVariable(const SmExecFrame* f, int32_t slot)
{
    const SmFunction* fn = f->function;
    if (!(fn->flags & SmFuncGlobal))
        return fn->variables && slot >= 0 && slot < fn->varCount ? fn->variables[slot] : nullptr;
    return smfuncgetvar(fn, slot);
}

inline SmValue* variable(SmExecFrame* f, int32_t slot, int32_t severity)
{
    SmValue* v = lookupVariable(f, slot);
    if (!v)
        smerrorint(severity, 7000067, slot);
    return v;
}

bool isIntegerVariable(SmValue* v)
{
    const SmValue* h = smsymderef(v);
    return h && (h->dataType & SmTypeMask) == SmTypeInteger;
}

// A reference record to a variable, as an assignment target.
SmValue referenceTo(SmValue* v)
{
    SmValue r = *v;
    r.storageClass = SmClassReference;
    r.data.value = v;
    return r;
}

// A numeric scalar operand read where it lies: an inline INTEGER or REAL, or
// a referenced or copied scalar of those types. False leaves it to the pops,
// which report what is wrong.
struct Number {
    bool integer;
    int32_t i;
    float r;
};

bool peekNumber(SmStackEntry& e, Number* n)
{
    if (e.kind == SmStackInteger || e.kind == SmStackReal) {
        n->integer = e.kind == SmStackInteger;
        n->i = n->integer ? e.value.data.integer : smtruncreal(e.value.data.real);
        n->r = n->integer ? static_cast<float>(e.value.data.integer) : e.value.data.real;
        return true;
    }
    if (e.kind != SmStackReference && e.kind != SmStackCopy)
        return false;
    // The entry's own type decides, as the pops do; an input formal's holder
    // may be of the other number type.
    const uint8_t type = e.value.dataType;
    SmValue* h = smsymderef(&e.value);
    if ((type != SmTypeInteger && type != SmTypeReal) || !h || h->bounds ||
        (h->dataType != SmTypeInteger && h->dataType != SmTypeReal))
        return false;
    const void* data = smsymdataat(h);
    if (!data)
        return false;
    n->integer = type == SmTypeInteger;
    if (h->dataType == SmTypeInteger) {
        n->i = *static_cast<const int32_t*>(data);
        n->r = static_cast<float>(n->i);
    } else {
        n->r = *static_cast<const float*>(data);
        n->i = smtruncreal(n->r);
    }
    return true;
}

// The top two entries as numbers, popped; false leaves the stack alone.
bool popTwoNumbers(Number* left, Number* right)
{
    SmStackState& s = smstate().stack;
    if (smexestackdepth() < 2 || !peekNumber(s.entries[s.depth - 1], right) ||
        !peekNumber(s.entries[s.depth - 2], left))
        return false;
    for (int32_t k = 1; k <= 2; ++k)
        smvalinit(&s.entries[s.depth - k].value);
    s.depth -= 2;
    return true;
}

float asReal(const Number& n)
{
    return n.r;
}

// Fast paths of the common opcodes on INTEGER and REAL scalars. Each works on
// the stack in place and gives false, touching nothing, wherever the generic
// path must run (and report).

int32_t stackBase(const SmExecState& e)
{
    return e.currentLevel < 0 || e.currentLevel > SmMaxCallLevel ? 0 : e.levels[e.currentLevel].stackBase;
}

SmStackEntry* quickPush(SmStackState& st, int32_t kind)
{
    if (st.depth >= SmStackSize)
        return nullptr;
    SmStackEntry& en = st.entries[st.depth++];
    en.kind = kind;
    smexesetempty(en.value);
    return &en;
}

// A local scalar number: its own holder, as the walk would find it.
inline bool plainLocal(const SmValue* v)
{
    return v->storageClass == SmClassLocal && !v->bounds &&
           (v->dataType == SmTypeInteger || v->dataType == SmTypeReal);
}

// The record holding a scalar number, as the generic walk finds it; null for
// anything else (arrays, elements, strings, unbound records).
// steps bounds the links followed, as the generic walk bounds them from the
// stack entry's own record.
SmValue* quickHolder(const SmExecState& e, SmValue* v, bool writable, int32_t steps = 16)
{
    for (int32_t k = 0; v && k < steps; ++k) {
        switch (v->storageClass) {
        case SmClassGlobal:
        case SmClassClasswide:
        case SmClassStatic:
        case SmClassReference: v = v->data.value; continue;
        case SmClassConstant:
        case SmClassLiteral:
            if (writable)
                return nullptr;
            break;
        case SmClassInput:
            if (writable)
                return nullptr;
            [[fallthrough]];
        case SmClassArgument: v = smsymargumentrecord(e, v); continue;
        case SmClassElement:
        case SmClassSection: return nullptr;
        default: break;
        }
        if (v->bounds || (v->dataType != SmTypeInteger && v->dataType != SmTypeReal))
            return nullptr;
        return v;
    }
    return nullptr;
}

struct QuickNumber {
    bool integer;     // as the entry's type says
    bool heldInteger; // as the holder's type says
    int32_t i;
    float r;
};

bool quickRecordNumber(const SmExecState& e, uint8_t type, SmValue* record, int32_t steps, QuickNumber* n);

// The number an entry holds itself: an inline INTEGER or REAL, or a copy of
// a plain scalar (a call's result); false for anything else.
inline bool heldNumber(const SmStackEntry& en, QuickNumber* n)
{
    // A copy of a plain scalar (a call's result) holds its number itself;
    // tested first, as the sum of two results finds them.
    const SmValue& v = en.value;
    if (en.kind == SmStackCopy) {
        if ((v.storageClass != SmClassLiteral && v.storageClass != SmClassLocal) || v.bounds ||
            (v.dataType != SmTypeInteger && v.dataType != SmTypeReal))
            return false;
        n->integer = n->heldInteger = v.dataType == SmTypeInteger;
        n->i = n->integer ? v.data.integer : 0;
        n->r = n->integer ? static_cast<float>(n->i) : v.data.real;
        return true;
    }
    if (en.kind == SmStackInteger) {
        n->integer = n->heldInteger = true;
        n->i = en.value.data.integer;
        n->r = static_cast<float>(n->i);
        return true;
    }
    if (en.kind == SmStackReal) {
        n->integer = n->heldInteger = false;
        n->r = en.value.data.real;
        n->i = 0;
        return true;
    }
    return false;
}

inline bool quickNumber(const SmExecState& e, SmStackEntry& en, QuickNumber* n)
{
    if (heldNumber(en, n))
        return true;
    if (en.kind != SmStackReference && en.kind != SmStackCopy)
        return false;
    return quickRecordNumber(e, en.value.dataType, &en.value, 16, n);
}

// The number read through a reference of the given type to the scalar holder h.
inline void holderNumber(uint8_t type, const SmValue* h, QuickNumber* n)
{
    n->integer = type == SmTypeInteger;
    n->heldInteger = h->dataType == SmTypeInteger;
    if (n->heldInteger) {
        n->i = h->data.integer;
        n->r = static_cast<float>(n->i);
    } else {
        n->r = h->data.real;
        n->i = n->integer ? smtruncreal(n->r) : 0;
    }
}

// The number a record of the given type holds, as quickNumber reads a
// referenced or copied entry.
bool quickRecordNumber(const SmExecState& e, uint8_t type, SmValue* record, int32_t steps, QuickNumber* n)
{
    if (type != SmTypeInteger && type != SmTypeReal)
        return false;
    const SmValue* h = quickHolder(e, record, false, steps);
    if (!h)
        return false;
    holderNumber(type, h, n);
    return true;
}

// The top two entries as numbers, popped to leave the lower one as the
// result's entry; false leaves the stack alone.
SmStackEntry* quickTwo(const SmExecState& e, SmStackState& st, QuickNumber* left, QuickNumber* right)
{
    if (st.depth - stackBase(e) < 2 || !quickNumber(e, st.entries[st.depth - 1], right) ||
        !quickNumber(e, st.entries[st.depth - 2], left))
        return nullptr;
    smexesetempty(st.entries[st.depth - 1].value);
    --st.depth;
    SmStackEntry* out = &st.entries[st.depth - 1];
    smexesetempty(out->value);
    return out;
}

// Plus, minus or times of two numbers, as an entry of the result would read.
[[gnu::always_inline]] inline QuickNumber quickCompute(uint8_t op, const QuickNumber& a, const QuickNumber& b)
{
    QuickNumber r;
    if (a.integer && b.integer) {
        const int64_t x = a.i, y = b.i;
        r.integer = r.heldInteger = true;
        r.i = wrap(op == SmOprPlus ? x + y : (op == SmOprMinus ? x - y : x * y));
        r.r = static_cast<float>(r.i);
    } else {
        r.integer = r.heldInteger = false;
        r.r = op == SmOprPlus ? a.r + b.r : (op == SmOprMinus ? a.r - b.r : a.r * b.r);
        r.i = 0;
    }
    return r;
}

bool quickArithmetic(const SmExecState& e, SmStackState& st, uint8_t op)
{
    QuickNumber a, b;
    SmStackEntry* out = quickTwo(e, st, &a, &b);
    if (!out)
        return false;
    const QuickNumber r = quickCompute(op, a, b);
    out->kind = r.integer ? SmStackInteger : SmStackReal;
    if (r.integer)
        out->value.data.integer = r.i;
    else
        out->value.data.real = r.r;
    return true;
}

// For each opcode, the orders of its operands (bit 0 less, 1 equal, 2
// greater) for which it holds; any other opcode reads as greater or equal.
constexpr std::array<uint8_t, 256> kHoldingOrders = [] {
    std::array<uint8_t, 256> k{};
    k.fill(0b110);
    k[SmOprEquality] = 0b010;
    k[SmOprInequality] = 0b101;
    k[SmOprLessThan] = 0b001;
    k[SmOprLessEqual] = 0b011;
    k[SmOprGreaterThan] = 0b100;
    return k;
}();

// Whether the comparison holds for the order c (-1, 0, 1) of its operands:
// a bit of a table, without a branch for each opcode.
[[gnu::always_inline]] inline bool comparisonHolds(uint8_t op, int32_t c)
{
    return (kHoldingOrders[op] >> (c + 1)) & 1;
}

[[gnu::always_inline]] inline bool quickHolds(uint8_t op, const QuickNumber& a, const QuickNumber& b)
{
    int32_t c;
    if (a.integer && b.integer) {
        c = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    } else {
        const float d = a.r - b.r;
        c = d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
    }
    return comparisonHolds(op, c);
}

bool quickCompare(const SmExecState& e, SmStackState& st, uint8_t op)
{
    QuickNumber a, b;
    SmStackEntry* out = quickTwo(e, st, &a, &b);
    if (!out)
        return false;
    out->kind = SmStackLogical;
    out->value.data.logical = quickHolds(op, a, b) ? 1 : 0;
    return true;
}

// A LOGICAL entry on top, popped; false leaves the stack alone.
bool quickLogical(const SmExecState& e, SmStackState& st, int32_t* value)
{
    if (st.depth <= stackBase(e) || st.entries[st.depth - 1].kind != SmStackLogical)
        return false;
    SmStackEntry& en = st.entries[--st.depth];
    *value = en.value.data.logical != 0;
    smexesetempty(en.value);
    return true;
}

void quickStore(SmValue* to, const QuickNumber& n)
{
    if (to->dataType == SmTypeInteger)
        to->data.integer = n.heldInteger ? n.i : smtruncreal(n.r);
    else
        to->data.real = n.heldInteger ? static_cast<float>(n.i) : n.r;
}

// A number assigned to a referenced INTEGER or REAL scalar variable.
bool quickAssign(const SmExecState& e, SmStackState& st)
{
    QuickNumber n;
    if (st.depth - stackBase(e) < 2 || st.entries[st.depth - 2].kind != SmStackReference ||
        !quickNumber(e, st.entries[st.depth - 1], &n))
        return false;
    SmStackEntry& target = st.entries[st.depth - 2];
    SmValue* to = quickHolder(e, &target.value, true);
    if (!to)
        return false;
    quickStore(to, n);
    smexesetempty(st.entries[st.depth - 1].value);
    smexesetempty(target.value);
    st.depth -= 2;
    return true;
}

// A run of opcodes on INTEGER and REAL scalars (pushes of variables and
// literals, + - *, comparisons, assignments, tests) done on native numbers.
// Each step does what its opcode's quick path does, so the outcome is the
// same. At the first opcode it cannot do the same way (another opcode, a
// value of another kind, a cut-off operand, a full stack) the entries it
// holds are pushed as the opcodes would have pushed them, and the run loop
// goes on from that opcode.
struct FusedEntry {
    SmValue* variable; // a pushed variable, read where it is used; else null
    bool copy;         // the variable as an assignment leaves it: a copy, not a target
    bool logical;
    QuickNumber number;
};
constexpr int32_t kFusedDepth = 16;

// A holder of this class leads on to another record: the whole walk. One
// load of a table by the class, without a range check.
inline constexpr auto kLinksFurther = [] {
    std::array<bool, 256> t{};
    for (const uint8_t c : {SmClassGlobal, SmClassClasswide, SmClassStatic, SmClassReference, SmClassInput,
                            SmClassArgument, SmClassElement, SmClassSection})
        t[c] = true;
    return t;
}();

inline bool linksFurther(uint8_t storageClass)
{
    return kLinksFurther[storageClass];
}

// The scalar number an argument formal reads when its actual is a
// reference to a record that holds it, as quickHolder finds it; else null.
inline const SmValue* argumentHolder(const SmExecState& e, const SmValue* formal)
{
    const SmValue* actual = smsymargumentrecord(e, formal);
    if (!actual || actual->storageClass != SmClassReference)
        return nullptr;
    const SmValue* h = actual->data.value;
    if (!h || h->bounds || (h->dataType != SmTypeInteger && h->dataType != SmTypeReal) ||
        linksFurther(h->storageClass))
        return nullptr;
    return h;
}

// The number an argument formal reads in two links, into n; false for
// anything else.
inline bool argumentNumber(const SmExecState& e, const SmValue* v, QuickNumber* n)
{
    if ((v->storageClass != SmClassArgument && v->storageClass != SmClassInput) ||
        (v->dataType != SmTypeInteger && v->dataType != SmTypeReal))
        return false;
    const SmValue* h = argumentHolder(e, v);
    if (!h)
        return false;
    holderNumber(v->dataType, h, n);
    return true;
}

// The number a pushed variable other than a plain local reads, into n; null
// for anything else.
[[gnu::noinline]] const QuickNumber* recordNumber(const SmExecState& e, SmValue* v, QuickNumber* n)
{
    if (argumentNumber(e, v, n))
        return n;
    // The pushed reference record spends one of the walk's steps.
    return quickRecordNumber(e, v->dataType, v, 15, n) ? n : nullptr;
}

// The entry's number: the one it holds, or one read into n; null for
// anything else. Numbers held are read in place, not copied, since a copy
// of the whole just after its fields were written stalls the loads.
inline const QuickNumber* fusedNumber(const SmExecState& e, const FusedEntry& en, QuickNumber* n)
{
    if (en.logical)
        return nullptr;
    const SmValue* v = en.variable;
    if (!v)
        return &en.number;
    if (plainLocal(v)) {
        n->integer = n->heldInteger = v->dataType == SmTypeInteger;
        n->i = n->integer ? v->data.integer : 0;
        n->r = n->integer ? static_cast<float>(n->i) : v->data.real;
        return n;
    }
    return recordNumber(e, en.variable, n);
}

void fusedSpill(SmStackState& st, const FusedEntry* local, int32_t depth)
{
    for (int32_t k = 0; k < depth; ++k) {
        const FusedEntry& l = local[k];
        SmStackEntry& en = st.entries[st.depth++];
        if (l.variable) {
            en.kind = l.copy ? SmStackCopy : SmStackReference;
            en.value = *l.variable;
            en.value.storageClass = SmClassReference;
            en.value.data.value = l.variable;
            if (l.copy)
                en.value.name = nullptr;
        } else {
            smexesetempty(en.value);
            if (l.logical) {
                en.kind = SmStackLogical;
                en.value.data.logical = l.number.i;
            } else if (l.number.integer) {
                en.kind = SmStackInteger;
                en.value.data.integer = l.number.i;
            } else {
                en.kind = SmStackReal;
                en.value.data.real = l.number.r;
            }
        }
    }
}

inline bool statement(SmExecFrame* f, int32_t word);
void forTest(SmExecFrame* f, int32_t operand);
void forStep(SmExecFrame* f, int32_t operand);
// The points of memory verification (the low bits of the word).
constexpr int32_t kVerifyCall = 1;
constexpr int32_t kVerifyLine = 2;
constexpr int32_t kVerifyOpcode = 3;

// Whether a FOR loop goes on with its variable's holder h (an INTEGER, or
// else a REAL scalar), and the step of that holder.
inline bool forContinuesAs(bool integer, const SmValue* h, const SmControlBlock* b)
{
    if (integer)
        return b->step.integer < 0 ? h->data.integer >= b->limit.integer : h->data.integer <= b->limit.integer;
    const float d = h->data.real - b->limit.real;
    return (b->step.real < 0.0f ? -d : d) <= 0.0f;
}

inline void forAdvanceAs(bool integer, SmValue* h, const SmControlBlock* b)
{
    if (integer)
        h->data.integer = wrap(static_cast<int64_t>(h->data.integer) + b->step.integer);
    else
        h->data.real += b->step.real;
}

inline bool forContinues(const SmValue* h, const SmControlBlock* b)
{
    return forContinuesAs(h->dataType == SmTypeInteger, h, b);
}

inline void forAdvance(SmValue* h, const SmControlBlock* b)
{
    forAdvanceAs(h->dataType == SmTypeInteger, h, b);
}

// A FOR test (or step) of a local INTEGER or REAL loop variable whose block
// the cache holds, done as forTest (forStep) does it; false, touching
// nothing, for anything else. Nothing here can report.
// The FOR block the cache holds for a test or step whose operand ends at at.
[[gnu::always_inline]] inline SmControlBlock* cachedForBlock(const SmExecFrame* f, int32_t at)
{
    for (int32_t k = 0; k < 2; ++k)
        if (f->foundKind[k] == SmBlockFor && f->foundAt[k] == at)
            return f->found[k];
    return nullptr;
}

// The block's loop variable when it is a local INTEGER or REAL scalar; else null.
[[gnu::always_inline]] inline SmValue* plainForVariable(const SmExecFrame* f, const SmControlBlock* b)
{
    SmValue* v = b ? lookupVariable(f, b->slot) : nullptr;
    return v && plainLocal(v) ? v : nullptr;
}

// The FOR block the cache holds for both a step and its test, whose operands
// end at stepAt and testAt, as cachedForBlock finds it for each; else null.
// The two offsets differ, so each has a cache entry of its own.
[[gnu::always_inline]] inline SmControlBlock* cachedForPair(const SmExecFrame* f, int32_t stepAt, int32_t testAt)
{
    const int32_t a0 = f->foundAt[0], a1 = f->foundAt[1];
    if (f->foundKind[0] != SmBlockFor || f->foundKind[1] != SmBlockFor || f->found[0] != f->found[1] ||
        !((a0 == stepAt && a1 == testAt) || (a0 == testAt && a1 == stepAt)))
        return nullptr;
    return f->found[0];
}

[[gnu::always_inline]] inline bool quickFor(SmExecFrame* f, bool test, int32_t operand)
{
    SmControlBlock* b = cachedForBlock(f, offsetOf(f));
    SmValue* v = plainForVariable(f, b);
    if (!v)
        return false;
    if (test) {
        setBlockEnd(f, b, operand + 5);
        if (!forContinues(v, b))
            jumpTo(f, operand + 5);
        return true;
    }
    forAdvance(v, b);
    jumpTo(f, operand);
    return true;
}

// What the decoded run does with each opcode, looked up by a byte so that
// the run switches over a few dense values.
enum DecodedKind : uint8_t {
    kDecOther, // left to the byte-code run
    kDecPushVar,
    kDecPushNumber,
    kDecOperator,
    kDecAssign,
    kDecStatement,
    kDecForTest,
    kDecForStep,
    kDecTest,
    kDecJump,
    kDecNothing,
    kDecCall,
    kDecReturn,
    kDecEnd, // the code's end, where the byte-code run returns
    // Joined with what follows:
    kDecExpression,       // a push that starts an expression
    kDecAssignExpression, // a push of a variable, an expression, and an assignment to the variable
    kDecTypedAssign,      // the same with steps of its own (see markTypedAssignment)
    kDecForLoop,          // a FOR step whose jump reaches its test
    kDecCallOne,          // a push of a variable, an expression, and a call of the variable with it
    kDecReturnVar,        // a push of a variable and a return of its value
    kDecTypedTest,        // a typed expression ending in a comparison, and a test of it
};
constexpr std::array<uint8_t, 256> kDecodedKinds = [] {
    std::array<uint8_t, 256> k{};
    for (uint8_t op : {SmOprPushId, SmOprPushIdByte})
        k[op] = kDecPushVar;
    for (uint8_t op : {SmOprPushInt, SmOprPushIntByte, SmOprPushReal})
        k[op] = kDecPushNumber;
    for (uint8_t op : {SmOprEquality, SmOprInequality, SmOprLessThan, SmOprLessEqual, SmOprGreaterThan,
                       SmOprGreaterEqual, SmOprPlus, SmOprMinus, SmOprTimes})
        k[op] = kDecOperator;
    for (uint8_t op : {SmOprAssign, SmOprEqual})
        k[op] = kDecAssign;
    k[SmOprStmtNumber] = kDecStatement;
    k[SmOprFor] = kDecForTest;
    k[SmOprEndFor] = kDecForStep;
    for (uint8_t op : {SmOprIfThen, SmOprElseIfThen, SmOprUntil})
        k[op] = kDecTest;
    for (uint8_t op : {SmOprContinue, SmOprEndThen, SmOprListNext, SmOprEndWhile})
        k[op] = kDecJump;
    for (uint8_t op : {SmOprElse, SmOprEndIf, SmOprDefault, SmOprRepeat, SmOprEndFunction})
        k[op] = kDecNothing;
    k[SmOprFuncCall] = kDecCall;
    for (uint8_t op : {SmOprReturnExpr, SmOprReturnVoid})
        k[op] = kDecReturn;
    return k;
}();

// The bytes of the instruction at code[at], or 0 when its operand runs past
// the code (the byte-code run then goes to the end).
int32_t instructionBytes(const uint8_t* code, int32_t size, int32_t at)
{
    if (smopcodeoperand(code[at]) == -2)
        return 1; // reported, then passed over
    return sminstructionlength(code, size, at);
}

constexpr int32_t kExpressionOps = 32;

// What an instruction does in a decoded expression.
enum ExpressionNode : uint8_t { kNodeNumber, kNodeVariable, kNodePlus, kNodeMinus, kNodeTimes, kNodeCompare };

uint8_t expressionNode(const SmDecodedOp& o)
{
    if (o.kind == kDecPushNumber)
        return kNodeNumber;
    if (o.kind == kDecPushVar)
        return kNodeVariable;
    switch (o.op) {
    case SmOprPlus: return kNodePlus;
    case SmOprMinus: return kNodeMinus;
    case SmOprTimes: return kNodeTimes;
    default: return kNodeCompare;
    }
}

// An expression's ops as the types of their operands make them: the
// variables are local scalars, so the kind of each value is known. A REAL
// operator comes in three forms: both operands REAL, the left one an
// INTEGER (L), the right one an INTEGER (R).
enum TypedNode : uint8_t {
    kTypedNone,
    kTypedIntVar,
    kTypedRealVar,
    kTypedIntNumber,
    kTypedRealNumber,
    kTypedIntPlus,
    kTypedIntMinus,
    kTypedIntTimes,
    kTypedRealPlus,
    kTypedRealMinus,
    kTypedRealTimes,
    kTypedRealPlusL,
    kTypedRealMinusL,
    kTypedRealTimesL,
    kTypedRealPlusR,
    kTypedRealMinusR,
    kTypedRealTimesR,
    kTypedIntArg, // an argument formal whose actual holds its type
    kTypedRealArg,
    kTypedIntCompare, // a comparison, which ends an expression
    kTypedRealCompare,
    kTypedRealCompareL,
    kTypedRealCompareR,
};

// A record's storage class and type together, read as one.
inline uint16_t classAndType(const SmValue* v)
{
    static_assert(offsetof(SmValue, dataType) == offsetof(SmValue, storageClass) + 1);
    uint16_t k;
    std::memcpy(&k, &v->storageClass, sizeof k);
    return k;
}

// The typedStart of an INTEGER argument formal and an INTEGER number with
// an operator between (n - 1, n < 2), which typedExpression does at once.
constexpr uint8_t kTypedArgAndNumber = 2;

// Gives the ops of the expression starting at ops[i] their typed nodes when
// every operand is a number, a local INTEGER or REAL scalar or an INTEGER
// or REAL argument formal. An op shared with another expression gets the same
// node from each: its operands are the same ops' values.
void markTyped(SmDecodedCode& d, int32_t i)
{
    SmDecodedOp* const ops = d.ops.data() + i;
    const int32_t n = ops->expressionOps;
    bool integer[kFusedDepth];
    uint8_t nodes[kExpressionOps];
    int32_t height = 0;
    for (int32_t k = 0; k < n; ++k) {
        const SmDecodedOp& o = ops[k];
        if (o.kind == kDecPushNumber) {
            integer[height++] = o.op != SmOprPushReal;
            nodes[k] = o.op != SmOprPushReal ? kTypedIntNumber : kTypedRealNumber;
            continue;
        }
        if (o.kind == kDecPushVar) {
            const SmValue* v = o.variable;
            if (!v || (v->dataType != SmTypeInteger && v->dataType != SmTypeReal))
                return;
            const bool local = v->storageClass == SmClassLocal && !v->bounds;
            if (!local && v->storageClass != SmClassArgument && v->storageClass != SmClassInput)
                return;
            integer[height++] = v->dataType == SmTypeInteger;
            nodes[k] = local ? (v->dataType == SmTypeInteger ? kTypedIntVar : kTypedRealVar)
                             : (v->dataType == SmTypeInteger ? kTypedIntArg : kTypedRealArg);
            continue;
        }
        if (height < 2)
            return;
        const bool left = integer[height - 2], right = integer[height - 1];
        --height;
        integer[height - 1] = left && right;
        if (o.op <= SmOprGreaterEqual) {
            nodes[k] = left && right ? kTypedIntCompare
                                     : (left ? kTypedRealCompareL : (right ? kTypedRealCompareR : kTypedRealCompare));
            continue;
        }
        const int32_t step = o.op == SmOprPlus ? 0 : (o.op == SmOprMinus ? 1 : (o.op == SmOprTimes ? 2 : -1));
        if (step < 0)
            return;
        if (left && right)
            nodes[k] = static_cast<uint8_t>(kTypedIntPlus + step);
        else
            nodes[k] = static_cast<uint8_t>((left ? kTypedRealPlusL : (right ? kTypedRealPlusR : kTypedRealPlus)) + step);
    }
    if (height != 1)
        return;
    for (int32_t k = 0; k < n; ++k) {
        ops[k].typed = nodes[k];
        // A formal's class and type as decoded, which its read checks at once.
        if (nodes[k] == kTypedIntArg || nodes[k] == kTypedRealArg)
            ops[k].word = classAndType(ops[k].variable);
    }
    ops->typedStart = n == 3 && nodes[0] == kTypedIntArg && nodes[1] == kTypedIntNumber ? kTypedArgAndNumber : 1;
}

// The steps of a typed assignment besides the operators of TypedNode.
enum TypedStepCode : uint8_t {
    kStepCheck = kTypedRealCompareR + 1, // the local still holds the type
    kStepToReal,       // an INTEGER value stored in a REAL
    kStepToInteger,    // a REAL value stored in an INTEGER
};
// With a step's code: the assignment ends after that step.
constexpr uint8_t kStepLast = 0x40;

// Gives the assignment whose target's push is ops[i] (followed by an
// expression marked by markTyped and the assignment) steps of its own when
// the target is a local INTEGER or REAL scalar and the value a number: each
// local is checked once, and each operator works on the data of its operands
// where they lie. The op's word is the first step and its jump the op after
// the assignment.
void markTypedAssignment(SmDecodedCode& d, int32_t i)
{
    SmDecodedOp& o = d.ops[static_cast<size_t>(i)];
    const SmDecodedOp* const x = &o + 1;
    const int32_t n = x->expressionOps;
    const SmValue* to = o.variable;
    const uint8_t last = x[n - 1].typed;
    if (!x->typedStart || !plainLocal(to) || last >= kTypedIntArg)
        return; // an argument read, or a truth value
    std::vector<SmTypedStep> checks, steps;
    const auto check = [&checks](const SmValue* v) {
        for (const SmTypedStep& c : checks)
            if (c.variable == v)
                return;
        SmTypedStep c{kStepCheck, classAndType(v), {v}, nullptr, nullptr};
        checks.push_back(c);
    };
    check(to);
    const SmData* operands[kFusedDepth];
    int32_t height = 0;
    for (int32_t k = 0; k < n; ++k) {
        const SmDecodedOp& e = x[k];
        switch (e.typed) {
        case kTypedIntVar:
        case kTypedRealVar:
            check(e.variable);
            operands[height++] = &e.variable->data;
            continue;
        case kTypedIntNumber:
        case kTypedRealNumber: {
            SmData& number = d.slots.emplace_back();
            if (e.typed == kTypedIntNumber)
                number.integer = e.integer;
            else
                number.real = e.real;
            operands[height++] = &number;
            continue;
        }
        default: {
            if (e.typed < kTypedIntPlus || e.typed > kTypedRealTimesR || height < 2)
                return;
            SmData& partial = d.slots.emplace_back();
            --height;
            SmTypedStep step{e.typed, 0, {}, operands[height], &partial};
            step.a = operands[height - 1];
            steps.push_back(step);
            operands[height - 1] = &partial;
        }
        }
    }
    if (height != 1 || steps.empty())
        return;
    // The last operator stores straight into the target when the types agree.
    SmData* target = &o.variable->data;
    const bool integer = last <= kTypedIntTimes;
    if (integer == (to->dataType == SmTypeInteger)) {
        steps.back().r = target;
    } else {
        SmTypedStep step{integer ? kStepToReal : kStepToInteger, 0, {}, nullptr, target};
        step.a = operands[0];
        steps.push_back(step);
    }
    // The last step ends the run, without a step of its own to say so.
    steps.back().code |= kStepLast;
    o.kind = kDecTypedAssign;
    o.word = static_cast<int32_t>(d.steps.size());
    o.integer = o.word + static_cast<int32_t>(checks.size());
    o.jump = i + 2 + n;
    d.steps.insert(d.steps.end(), checks.begin(), checks.end());
    d.steps.insert(d.steps.end(), steps.begin(), steps.end());
}

// Marks each push that starts a run of pushes (of variables resolved and of
// numbers) and + - * operators, maybe ended by a comparison, that leaves one
// value: the decoded run evaluates such a run in one step.
void markExpressions(SmDecodedCode& d)
{
    const int32_t n = static_cast<int32_t>(d.ops.size());
    for (int32_t i = 0; i < n; ++i) {
        SmDecodedOp& first = d.ops[static_cast<size_t>(i)];
        int32_t height = 0, most = 0, last = -1;
        for (int32_t j = i; j < n && j - i < kExpressionOps; ++j) {
            const SmDecodedOp& o = d.ops[static_cast<size_t>(j)];
            if ((o.kind == kDecPushVar && o.variable) || o.kind == kDecPushNumber) {
                most = ++height > most ? height : most;
            } else if (o.kind == kDecOperator && height >= 2) {
                --height;
            } else {
                break;
            }
            if (height == 1 && j > i)
                last = j;
            if (o.kind == kDecOperator && o.op <= SmOprGreaterEqual)
                break; // a truth value: nothing more works on it
        }
        first.node = expressionNode(first);
        if ((first.kind == kDecPushVar || first.kind == kDecPushNumber) && last >= i + 2 && most <= kFusedDepth) {
            first.expressionOps = static_cast<uint8_t>(last - i + 1);
            first.expressionHeight = static_cast<uint8_t>(most);
            markTyped(d, i);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        SmDecodedOp& o = d.ops[static_cast<size_t>(i)];
        const SmDecodedOp* next = i + 1 < n ? &d.ops[static_cast<size_t>(i + 1)] : nullptr;
        if (o.kind == kDecPushVar && o.variable && !o.expressionOps && next && next->expressionOps &&
            i + 1 + next->expressionOps < n && d.ops[static_cast<size_t>(i + 1 + next->expressionOps)].kind == kDecAssign) {
            o.kind = kDecAssignExpression;
            markTypedAssignment(d, i);
        } else if (o.expressionOps) {
            const uint8_t last = o.typedStart ? d.ops[static_cast<size_t>(i + o.expressionOps - 1)].typed : 0;
            const bool tested = i + o.expressionOps < n && d.ops[static_cast<size_t>(i + o.expressionOps)].kind == kDecTest;
            o.kind = tested && last >= kTypedIntCompare ? kDecTypedTest : kDecExpression;
        }
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
        SmDecodedOp& o = d.ops[static_cast<size_t>(i)];
        const SmDecodedOp& next = d.ops[static_cast<size_t>(i + 1)];
        if (o.kind == kDecPushVar && o.variable && next.kind == kDecExpression && i + 1 + next.expressionOps < n) {
            const SmDecodedOp& call = d.ops[static_cast<size_t>(i + 1 + next.expressionOps)];
            if (call.kind == kDecCall && call.slot == 1)
                o.kind = kDecCallOne;
        }
        if (o.kind == kDecPushVar && o.variable && next.kind == kDecReturn && next.op == SmOprReturnExpr)
            o.kind = kDecReturnVar;
    }
}

// Marks each FOR step (kDecForLoop) whose body, from its test on, is only
// statements each followed by a typed assignment (slot 1): forBody runs it.
void markForBodies(SmDecodedCode& d)
{
    const int32_t n = static_cast<int32_t>(d.ops.size());
    for (int32_t at = 0; at < n; ++at) {
        SmDecodedOp& p = d.ops[static_cast<size_t>(at)];
        if (p.kind != kDecForLoop)
            continue;
        int32_t i = p.jump + 1;
        bool plain = i < at;
        while (plain && i != at) {
            const SmDecodedOp& a = d.ops[static_cast<size_t>(i + 1)];
            plain = d.ops[static_cast<size_t>(i)].kind == kDecStatement && i + 1 < at && a.kind == kDecTypedAssign &&
                    a.jump > i + 1 && a.jump <= at;
            i = a.jump;
        }
        p.slot = plain ? 1 : 0;
    }
}

[[gnu::noinline]] void decode(const SmFunction* fn, SmDecodedCode& d)
{
    const int32_t size = fn->codeSize > 0 ? fn->codeSize : 0;
    const bool global = fn->flags & SmFuncGlobal;
    const uint8_t* code = fn->code;
    d.version = smstate().functions.version;
    d.code = code;
    d.counts = smexerecordcounts(fn);
    d.variables = fn->variables;
    d.global = global;
    d.locals = false;
    for (int32_t k = 0; fn->variables && !global && k < fn->varCount; ++k)
        if (fn->variables[k] && fn->variables[k]->storageClass == SmClassLocal)
            d.locals = true;
    d.ops.clear();
    d.sites.clear();
    d.steps.clear();
    d.slots.clear();
    d.indexAt.assign(static_cast<size_t>(size) + 1, -1);
    for (int32_t at = 0; at <= size;) {
        SmDecodedOp o{};
        o.at = at;
        o.jump = -1;
        const int32_t bytes = at < size ? instructionBytes(code, size, at) : 0;
        if (at == size) {
            o.kind = kDecEnd;
        } else if (bytes > 0) {
            o.op = code[at];
            o.kind = kDecodedKinds[o.op];
        }
        const uint8_t* operand = code + at + 1;
        switch (o.kind) {
        case kDecPushVar:
            o.slot = static_cast<int16_t>(o.op == SmOprPushId ? smreadint16(operand) : *operand);
            if (!global) {
                o.variable = fn->variables && o.slot >= 0 && o.slot < fn->varCount ? fn->variables[o.slot] : nullptr;
                if (!o.variable)
                    o.kind = kDecOther; // reported there
            }
            break;
        case kDecPushNumber:
            if (o.op == SmOprPushReal)
                o.real = smreadfloat32(operand);
            else
                o.integer = o.op == SmOprPushIntByte ? *operand : smreadint32(operand);
            if (o.op != SmOprPushReal)
                o.real = static_cast<float>(o.integer);
            break;
        case kDecStatement:
        case kDecForTest:
        case kDecForStep:
        case kDecTest:
        case kDecJump: o.word = smreadint32(operand); break;
        case kDecCall:
            o.slot = static_cast<int16_t>(smreadint16(operand));
            o.word = static_cast<int32_t>(d.sites.size());
            d.sites.emplace_back();
            break;
        default: break;
        }
        o.base = o.kind;
        d.indexAt[static_cast<size_t>(at)] = static_cast<int32_t>(d.ops.size());
        d.ops.push_back(o);
        if (at == size)
            break;
        // Past a cut-off operand the byte-code run reads nothing more.
        at = bytes > 0 ? at + bytes : size;
    }
    markExpressions(d);
    // Jumps out of the code end it, as jumpTo makes them.
    for (SmDecodedOp& o : d.ops) {
        if (o.kind != kDecTest && o.kind != kDecJump && o.kind != kDecForTest && o.kind != kDecForStep)
            continue;
        const int32_t target = o.kind == kDecForTest ? o.word + 5 : o.word;
        o.jump = d.indexAt[static_cast<size_t>(target < 0 || target > size ? size : target)];
        // Past the ops that do nothing (an END IF, an ELSE): the end op
        // follows the last of them.
        while (o.jump >= 0 && d.ops[static_cast<size_t>(o.jump)].kind == kDecNothing)
            ++o.jump;
    }
    for (SmDecodedOp& o : d.ops)
        if (o.kind == kDecForStep && o.jump >= 0 && d.ops[static_cast<size_t>(o.jump)].kind == kDecForTest)
            o.kind = kDecForLoop;
    markForBodies(d);
}

// The frame's decoded code, decoded again when its record's code may have
// changed; null for a record outside the function table.
[[gnu::noinline]] SmDecodedCode* decodedForFrame(SmExecFrame* f)
{
    const SmFunction* fn = f->function;
    SmFunctionTable& table = smstate().functions;
    SmDecodedCode* slot = smexedecodedslot(fn);
    if (!slot || !fn->code || f->start != fn->code)
        return nullptr;
    SmDecodedCode& d = *slot;
    if (!smexedecodedcurrent(fn, d))
        decode(fn, d);
    f->decoded = &d;
    f->decodedVersion = table.version;
    f->loopStep = nullptr;
    return &d;
}

inline SmDecodedCode* decodedFor(SmExecFrame* f)
{
    // Code and variables change only with the table's version.
    if (f->decoded && f->decodedVersion == smstate().functions.version)
        return f->decoded;
    return decodedForFrame(f);
}

// Whether the run loop must take the next opcode itself: the run stopped, or
// a trace or a check of each opcode is on.
inline bool byteCodeOnly(const SmState& s)
{
    return s.report.runStop || s.options.opcodeTrace || (s.options.memVerifyWord & 0xF) == kVerifyOpcode;
}

bool doReturn(SmExecFrame* f, bool withValue, SmValue* result);
bool endReturn(SmExecFrame* f, bool plain, SmValue* result);
bool popHeldResult(SmStackState& st, const FusedEntry& held, SmValue* target);
inline SmStackEntry* quickReturnEntry(const SmExecFrame* f);
inline SmStackEntry* quickReturnEntryRunning(const SmExecFrame* f, const SmDecodedCode& running);
inline void quickReturnInto(SmExecFrame* f, SmStackEntry* en);
void call(SmExecFrame* f, bool special);
void callPopped(SmExecFrame* f, bool special, int32_t count, SmCallSite* site = nullptr);
[[gnu::always_inline]] inline void callPoppedAt(SmExecFrame* f, bool special, int32_t count, SmCallSite* site);
void verifyMemory(int32_t point);

// A held entry as the pops of a call take it, once pushed: a variable as its
// reference record, a number or truth value as its literal; false for a copy.
[[gnu::always_inline]] inline bool heldOperand(const FusedEntry& en, SmValue* target)
{
    if (en.variable) {
        if (en.copy)
            return false;
        *target = *en.variable;
        target->storageClass = SmClassReference;
        target->data.value = en.variable;
        return true;
    }
    smexesetempty(*target);
    target->storageClass = SmClassLiteral;
    if (en.logical) {
        target->dataType = SmTypeLogical;
        target->data.logical = en.number.i;
    } else if (en.number.integer) {
        target->dataType = SmTypeInteger;
        target->data.integer = en.number.i;
    } else {
        target->dataType = SmTypeReal;
        target->data.real = en.number.r;
    }
    return true;
}

// The holder an argument formal typed by markTyped reads; null when the
// formal's class or type is no longer what it was decoded with, or its
// actual does not hold the formal's type (type, as its node says it).
[[gnu::always_inline]] inline const SmValue* typedArgumentAt(const SmExecState& e, const SmDecodedOp* o, uint8_t type)
{
    const SmValue* v = o->variable;
    // The class and type it was decoded with: an argument formal's, of type.
    if (classAndType(v) != o->word)
        return nullptr;
    // What argumentHolder checks, its holder's type tested once against the
    // formal's.
    const SmValue* actual = smsymargumentrecord(e, v);
    if (!actual)
        return nullptr;
    const SmValue* h = actual->data.value;
    if (actual->storageClass != SmClassReference || !h || h->dataType != type || h->bounds ||
        linksFurther(h->storageClass))
        return nullptr;
    return h;
}

// typedArgumentAt out of line, for the typed loop.
[[gnu::noinline]] const SmValue* typedArgument(const SmExecState& e, const SmDecodedOp* o)
{
    return typedArgumentAt(e, o, o->typed == kTypedIntArg ? SmTypeInteger : SmTypeReal);
}

// The first of a typed assignment's steps past its checks; null when a
// local no longer holds the type it was decoded with.
[[gnu::always_inline]] inline const SmTypedStep* typedChecks(const SmTypedStep* p)
{
    for (; p->code == kStepCheck; ++p) {
        const SmValue* v = p->variable;
        // Made for a local: the class is still one when it reads the same.
        if (classAndType(v) != p->classAndType || v->bounds)
            return nullptr;
    }
    return p;
}

// Runs the steps of a typed assignment past its checks, as typedExpression
// and quickStore do it.
[[gnu::always_inline]] inline void typedSteps(const SmTypedStep* p)
{
    for (;; ++p) {
        const SmData* a = p->a;
        // Each step twice: as one that goes on, and as the last.
#define F7_TYPED_STEP(code, work)                                                                                     \
    case code: work; continue;                                                                                          \
    case code | kStepLast: work; return;
        switch (p->code) {
            F7_TYPED_STEP(kTypedIntPlus, p->r->integer = wrap(int64_t{a->integer} + p->b->integer))
            F7_TYPED_STEP(kTypedIntMinus, p->r->integer = wrap(int64_t{a->integer} - p->b->integer))
            F7_TYPED_STEP(kTypedIntTimes, p->r->integer = wrap(int64_t{a->integer} * p->b->integer))
            F7_TYPED_STEP(kTypedRealPlus, p->r->real = a->real + p->b->real)
            F7_TYPED_STEP(kTypedRealMinus, p->r->real = a->real - p->b->real)
            F7_TYPED_STEP(kTypedRealTimes, p->r->real = a->real * p->b->real)
            F7_TYPED_STEP(kTypedRealPlusL, p->r->real = static_cast<float>(a->integer) + p->b->real)
            F7_TYPED_STEP(kTypedRealMinusL, p->r->real = static_cast<float>(a->integer) - p->b->real)
            F7_TYPED_STEP(kTypedRealTimesL, p->r->real = static_cast<float>(a->integer) * p->b->real)
            F7_TYPED_STEP(kTypedRealPlusR, p->r->real = a->real + static_cast<float>(p->b->integer))
            F7_TYPED_STEP(kTypedRealMinusR, p->r->real = a->real - static_cast<float>(p->b->integer))
            F7_TYPED_STEP(kTypedRealTimesR, p->r->real = a->real * static_cast<float>(p->b->integer))
            F7_TYPED_STEP(kStepToReal, p->r->real = static_cast<float>(a->integer))
            F7_TYPED_STEP(kStepToInteger, p->r->integer = smtruncreal(a->real))
        // No step has code 0; its case lets the jump table start at 0,
        // without a subtraction each step.
        case 0: return;
        default: __builtin_unreachable(); // markTypedAssignment makes no other
        }
#undef F7_TYPED_STEP
    }
}

// Runs a typed assignment's checks and steps; false, touching nothing, when
// a local no longer holds the type it was decoded with.
[[gnu::always_inline]] inline bool typedAssignment(const SmTypedStep* p)
{
    p = typedChecks(p);
    if (!p)
        return false;
    typedSteps(p);
    return true;
}

// The value of an expression marked by markTyped, as expression() gives it;
// null, touching nothing, when a variable no longer holds the type it was
// decoded with.
[[gnu::always_inline]] inline FusedEntry* typedExpression(const SmExecState& e, const SmDecodedOp* ops,
                                                          FusedEntry* out)
{
    // A comparison's truth, as quickHolds gives it.
    const auto truth = [out](uint8_t op, int32_t c) __attribute__((always_inline)) {
        out->variable = nullptr;
        out->copy = false;
        out->logical = true;
        out->number = QuickNumber{false, false, comparisonHolds(op, c) ? 1 : 0, 0.0f};
        return out;
    };
    const auto sign = [](float d) { return d > 0.0f ? 1 : (d < 0.0f ? -1 : 0); };
    if (ops->typedStart == kTypedArgAndNumber) {
        // As the loop below does its three ops.
        const SmValue* h = typedArgumentAt(e, ops, SmTypeInteger);
        if (!h)
            return nullptr;
        const int32_t a = h->data.integer, b = ops[1].integer;
        const SmDecodedOp& x = ops[2];
        if (x.typed == kTypedIntCompare)
            return truth(x.op, a < b ? -1 : (a > b ? 1 : 0));
        const int32_t r = wrap(x.typed == kTypedIntPlus    ? int64_t{a} + b
                               : x.typed == kTypedIntMinus ? int64_t{a} - b
                                                           : int64_t{a} * b);
        out->variable = nullptr;
        out->copy = false;
        out->logical = false;
        out->number = QuickNumber{true, true, r, static_cast<float>(r)};
        return out;
    }
    union Slot {
        int32_t i;
        float r;
    };
    // values[0] stays below the first entry, so that top always points into the array.
    Slot values[kFusedDepth + 1];
    Slot* top = values;
    const SmDecodedOp* const end = ops + ops->expressionOps;
    for (const SmDecodedOp* o = ops; o < end; ++o) {
        switch (o->typed) {
        case kTypedIntVar: {
            const SmValue* v = o->variable;
            if (v->storageClass != SmClassLocal || v->bounds || v->dataType != SmTypeInteger)
                return nullptr;
            (++top)->i = v->data.integer;
            continue;
        }
        case kTypedRealVar: {
            const SmValue* v = o->variable;
            if (v->storageClass != SmClassLocal || v->bounds || v->dataType != SmTypeReal)
                return nullptr;
            (++top)->r = v->data.real;
            continue;
        }
        case kTypedIntArg:
        case kTypedRealArg: {
            // Out of line: the loop stays small for expressions of locals.
            const SmValue* h = typedArgument(e, o);
            if (!h)
                return nullptr;
            ++top;
            if (o->typed == kTypedIntArg)
                top->i = h->data.integer;
            else
                top->r = h->data.real;
            continue;
        }
        case kTypedIntCompare: {
            const int32_t a = top[-1].i, b = top->i;
            return truth(o->op, a < b ? -1 : (a > b ? 1 : 0));
        }
        case kTypedRealCompare: return truth(o->op, sign(top[-1].r - top->r));
        case kTypedRealCompareL: return truth(o->op, sign(static_cast<float>(top[-1].i) - top->r));
        case kTypedRealCompareR: return truth(o->op, sign(top[-1].r - static_cast<float>(top->i)));
        case kTypedIntNumber: (++top)->i = o->integer; continue;
        case kTypedRealNumber: (++top)->r = o->real; continue;
        // As quickCompute gives them: INTEGERs wrap, a REAL operator reads
        // an INTEGER as a REAL.
        case kTypedIntPlus: --top; top->i = wrap(int64_t{top->i} + top[1].i); continue;
        case kTypedIntMinus: --top; top->i = wrap(int64_t{top->i} - top[1].i); continue;
        case kTypedIntTimes: --top; top->i = wrap(int64_t{top->i} * top[1].i); continue;
        case kTypedRealPlus: --top; top->r = top->r + top[1].r; continue;
        case kTypedRealMinus: --top; top->r = top->r - top[1].r; continue;
        case kTypedRealTimes: --top; top->r = top->r * top[1].r; continue;
        case kTypedRealPlusL: --top; top->r = static_cast<float>(top->i) + top[1].r; continue;
        case kTypedRealMinusL: --top; top->r = static_cast<float>(top->i) - top[1].r; continue;
        case kTypedRealTimesL: --top; top->r = static_cast<float>(top->i) * top[1].r; continue;
        case kTypedRealPlusR: --top; top->r = top->r + static_cast<float>(top[1].i); continue;
        case kTypedRealMinusR: --top; top->r = top->r - static_cast<float>(top[1].i); continue;
        case kTypedRealTimesR: --top; top->r = top->r * static_cast<float>(top[1].i); continue;
        default: return nullptr;
        }
    }
    const uint8_t last = end[-1].typed;
    out->variable = nullptr;
    out->copy = false;
    out->logical = false;
    if (last >= kTypedIntPlus && last <= kTypedIntTimes)
        out->number = QuickNumber{true, true, top->i, static_cast<float>(top->i)};
    else
        out->number = QuickNumber{false, false, 0, top->r};
    return out;
}

// The value of the expression starting at ops, as its pushes and operators
// leave it, into out; null, touching nothing else, when an operand is not a
// number read in place.
FusedEntry* expression(const SmExecState& e, const SmDecodedOp* ops, FusedEntry* out)
{
    struct Operand {
        int32_t i;
        float r;
        bool integer;
    };
    Operand values[kFusedDepth + 1];
    Operand* top = values;
    const SmDecodedOp* const end = ops + ops->expressionOps;
    for (const SmDecodedOp* o = ops; o < end; ++o) {
        switch (o->node) {
        case kNodeNumber:
            ++top;
            top->integer = o->op != SmOprPushReal;
            top->i = o->integer;
            top->r = o->real;
            continue;
        case kNodeVariable: {
            SmValue* v = o->variable;
            ++top;
            if (v->storageClass == SmClassLocal && !v->bounds) {
                if (v->dataType == SmTypeInteger) {
                    top->integer = true;
                    top->i = v->data.integer;
                    top->r = static_cast<float>(top->i);
                    continue;
                }
                if (v->dataType == SmTypeReal) {
                    top->integer = false;
                    top->i = 0;
                    top->r = v->data.real;
                    continue;
                }
            }
            QuickNumber n;
            if (!argumentNumber(e, v, &n) && !recordNumber(e, v, &n))
                return nullptr;
            top->integer = n.integer;
            top->i = n.i;
            top->r = n.r;
            continue;
        }
        case kNodeCompare: {
            const Operand& a = top[-1];
            const Operand& b = top[0];
            out->variable = nullptr;
            out->copy = false;
            out->logical = true;
            out->number.i = quickHolds(o->op, QuickNumber{a.integer, a.integer, a.i, a.r},
                                       QuickNumber{b.integer, b.integer, b.i, b.r})
                                ? 1
                                : 0;
            return out;
        }
        default: {
            // As quickCompute gives it. Fields are read one by one: a copy
            // of the whole right after they were written stalls the loads.
            const Operand& b = *top--;
            Operand& a = *top;
            if (a.integer && b.integer) {
                const int64_t x = a.i, y = b.i;
                a.i = wrap(o->node == kNodePlus ? x + y : (o->node == kNodeMinus ? x - y : x * y));
                a.r = static_cast<float>(a.i);
            } else {
                a.r = o->node == kNodePlus ? a.r + b.r : (o->node == kNodeMinus ? a.r - b.r : a.r * b.r);
                a.i = 0;
                a.integer = false;
            }
        }
        }
    }
    out->variable = nullptr;
    out->copy = false;
    out->logical = false;
    out->number = QuickNumber{top->integer, top->integer, top->i, top->r};
    return out;
}

// The expression's value: on its typed ops while its variables hold the
// types they were decoded with.
[[gnu::always_inline]] inline FusedEntry* anyExpression(const SmExecState& e, const SmDecodedOp* ops, FusedEntry* out)
{
    if (ops->typedStart)
        if (FusedEntry* typed = typedExpression(e, ops, out))
            return typed;
    return expression(e, ops, out);
}

// The truth of a typed expression ending in a comparison, into holds; false,
// touching nothing, where typedExpression gives nothing.
[[gnu::always_inline]] inline bool typedTruth(const SmExecState& e, const SmDecodedOp* ops, int32_t* holds)
{
    FusedEntry truth;
    if (!typedExpression(e, ops, &truth))
        return false;
    *holds = truth.number.i;
    return true;
}

enum class Decoded { NothingDone, WentOn, RunEnded };

// Where a FOR body run by forBody left the decoded run.
struct BodyRun {
    int32_t next;  // the op to go on at; -1 past the code's end, kBodyStopped
    int32_t depth; // the entries held: 1 for the target an Equal assignment left
};
// A statement stopped the decoded run.
constexpr int32_t kBodyStopped = INT32_MIN;

// The passes of a FOR body (see forBody) with nothing to check, and the
// loop's steps, until the loop ends. Out of line, so that its loop keeps
// its values in registers whatever the rest of forBody needs.
template <bool Integer>
[[gnu::noinline]] void quietPasses(const SmDecodedOp* ops, const SmTypedStep* steps, int32_t first, int32_t at,
                                   SmValue* v, const SmControlBlock* b)
{
    do {
        for (int32_t i = first; i != at;) {
            const SmDecodedOp& o = ops[i + 1];
            typedSteps(steps + o.integer);
            i = o.jump;
        }
        forAdvanceAs(Integer, v, b);
    } while (forContinuesAs(Integer, v, b));
}

// The FOR loop of the step at ops[at], marked by markForBodies, from its
// body on, as the decoded run takes its statements, typed assignments and
// step one after another: a statement drops the target an assignment
// holds. Back to the decoded run where one of them cannot go on that way,
// or the loop ends, with the target held in local[0].
[[gnu::noinline]] BodyRun forBody(SmExecFrame* f, const SmDecodedCode& d, int32_t at, FusedEntry* local)
{
    SmState& s = smstate();
    SmStackState& st = s.stack;
    const SmDecodedOp* const ops = d.ops.data();
    const SmTypedStep* const steps = d.steps.data();
    const SmDecodedOp& p = ops[at];
    const SmDecodedOp& t = ops[p.jump];
    const SmDecodedOp* held = nullptr;
    const auto leave = [&held, local](int32_t next) {
        if (!held)
            return BodyRun{next, 0};
        local->variable = held->variable;
        local->copy = true;
        local->logical = false;
        return BodyRun{next, 1};
    };
    int32_t i = p.jump + 1;
    // Passes with every check, until one runs no code outside the run loop.
    for (bool quiet = false; !quiet; i = p.jump + 1) {
        quiet = true;
        do {
            const SmDecodedOp& x = ops[i];
            f->function->codeOffset = x.at;
            f->position = f->start + x.at + 5;
            if (statement(f, x.word)) {
                if (byteCodeOnly(s) || s.functions.version != f->decodedVersion)
                    return {kBodyStopped, 0};
                quiet = false;
            }
            // As kDecTypedAssign, with nothing held after the statement.
            const SmDecodedOp& o = ops[i + 1];
            const int32_t height = 1 + ops[i + 2].expressionHeight;
            const SmTypedStep* const q =
                height > kFusedDepth || st.depth + height > SmStackSize ? nullptr : typedChecks(steps + o.word);
            if (!q)
                return {i + 1, 0};
            typedSteps(q);
            held = ops[o.jump - 1].op == SmOprEqual ? &o : nullptr;
            i = o.jump;
        } while (i != at);
        // As kDecForLoop, on the block and variable the frame keeps.
        SmControlBlock* const b = f->loopBlock;
        SmValue* const v = f->loopVariable;
        if (f->loopStep != &p || !plainLocal(v))
            return leave(at);
        const bool integer = v->dataType == SmTypeInteger;
        forAdvanceAs(integer, v, b);
        setBlockEnd(f, b, t.word + 5);
        if (!forContinuesAs(integer, v, b)) {
            f->function->codeOffset = t.at;
            return leave(t.jump);
        }
    }
    // A whole pass ran no code outside the run loop, and nothing this
    // routine runs changes a record's class, type or bounds, the stack, the
    // frame's FOR block or its end, the options, the run's stop, the function
    // table or the hooks: each later pass finds what that one found, and a
    // notify call would find no hook again. Its statements and assignments
    // store the frame's place and line and the function's offset and line
    // as that pass left them, with nothing to read them between: the
    // assignments' steps and the loop's step are left.
    if (f->loopVariable->dataType == SmTypeInteger)
        quietPasses<true>(ops, steps, p.jump + 1, at, f->loopVariable, f->loopBlock);
    else
        quietPasses<false>(ops, steps, p.jump + 1, at, f->loopVariable, f->loopBlock);
    f->function->codeOffset = t.at;
    return leave(t.jump);
}

// The run of decoded code from the running frame's position: opcodes on
// INTEGER and REAL scalars (pushes of variables and literals, + - *,
// comparisons, assignments, tests) on native numbers, statements, FOR tests
// and steps, jumps, calls and returns. Each step does what its opcode does,
// so the outcome is the same. At the first opcode it cannot do the same way
// (another opcode, a value of another kind, a full stack, a trace turned on)
// the entries it holds are pushed as the opcodes would have pushed them, and
// the run loop goes on from that opcode.
Decoded decodedRun(SmValue* result)
{
    SmState& s = smstate();
    const SmExecState& e = s.exec;
    SmStackState& st = s.stack;
    SmExecFrame* f = e.frame;
    SmDecodedCode* d = decodedFor(f);
    const int32_t first = d ? d->indexAt[static_cast<size_t>(f->position - f->start)] : -1;
    if (first < 0)
        return Decoded::NothingDone;
    const SmDecodedOp* ops = d->ops.data();
    // The op the run is at: stepped on in place, since an index costs a
    // multiplication at every dispatch.
    const SmDecodedOp* op = ops + first;
    const SmDecodedOp* const start = op;
    FusedEntry local[kFusedDepth];
    int32_t depth = 0;
    // A jump or a call was taken. Each op done either steps on or jumps, so
    // an op was done when this holds or the run stepped on from its start.
    bool done = false;
    const auto push = [&]() -> FusedEntry* {
        if (depth >= kFusedDepth || st.depth + depth >= SmStackSize)
            return nullptr;
        FusedEntry* en = &local[depth++];
        en->variable = nullptr;
        en->copy = false;
        en->logical = false;
        return en;
    };
    // Goes on at the position a generic step left, in whichever frame runs
    // now; false when the run loop must take over.
    const auto resume = [&]() {
        done = true;
        f = e.frame;
        if (byteCodeOnly(s) || !f)
            return false;
        d = decodedFor(f);
        const int32_t at = d ? d->indexAt[static_cast<size_t>(f->position - f->start)] : -1;
        if (at < 0)
            return false;
        ops = d->ops.data();
        op = ops + at;
        return true;
    };
    // Goes on after the test t as its truth says; false when its jump
    // leaves the code, where the run loop goes on.
    const auto branch = [&](const SmDecodedOp* t, bool truth) {
        if (truth) {
            op = t + 1;
            return true;
        }
        if (t->jump < 0) {
            jumpTo(f, t->word);
            return false;
        }
        done = true;
        op = ops + t->jump;
        return true;
    };
    for (;;) {
        const SmDecodedOp& o = *op;
        uint8_t kind = o.kind;
    dispatch:
        switch (kind) {
        case kDecExpression: {
            // What the pushes and operators of the expression do, without the
            // entries between; any operand not read that way leaves it to them.
            FusedEntry* en = depth + o.expressionHeight <= kFusedDepth &&
                                     st.depth + depth + o.expressionHeight <= SmStackSize
                                 ? anyExpression(e, op, local + depth)
                                 : nullptr;
            if (!en) {
                kind = o.base;
                goto dispatch;
            }
            const SmDecodedOp* const next = op + o.expressionOps;
            if (!en->logical || next->kind != kDecTest) {
                ++depth;
                op = next;
                continue;
            }
            // A comparison tested at once: the branch without the entry.
            if (!branch(next, en->number.i))
                goto stopped;
            continue;
        }
        case kDecTypedTest: {
            // As kDecExpression does a comparison tested at once, with the
            // truth alone.
            int32_t holds = 0;
            if (depth + o.expressionHeight > kFusedDepth || st.depth + depth + o.expressionHeight > SmStackSize ||
                !typedTruth(e, op, &holds)) {
                kind = kDecExpression;
                goto dispatch;
            }
            if (!branch(op + o.expressionOps, holds))
                goto stopped;
            continue;
        }
        case kDecTypedAssign: {
            // As kDecAssignExpression does it, on the assignment's own steps.
            const int32_t height = depth + 1 + op[1].expressionHeight;
            if (height > kFusedDepth || st.depth + height > SmStackSize ||
                !typedAssignment(d->steps.data() + o.word)) {
                kind = kDecAssignExpression;
                goto dispatch;
            }
            if (ops[o.jump - 1].op == SmOprEqual) {
                FusedEntry& target = local[depth++];
                target.variable = o.variable;
                target.copy = true;
                target.logical = false;
            }
            done = true;
            op = ops + o.jump;
            if (op->kind == kDecForLoop)
                goto forLoopAt;
            continue;
        }
        case kDecAssignExpression: {
            // The variable, the expression's value, and the assignment, as
            // kDecAssign does it; anything else leaves it to the pieces.
            const SmDecodedOp& x = op[1];
            const SmDecodedOp& a = op[1 + x.expressionOps];
            FusedEntry value;
            SmValue* to = o.variable;
            if (depth + 1 + x.expressionHeight > kFusedDepth ||
                st.depth + depth + 1 + x.expressionHeight > SmStackSize || !anyExpression(e, &x, &value) ||
                value.logical || (a.op == SmOprEqual && to->bounds) ||
                (!plainLocal(to) && !(to = quickHolder(e, to, true, 15)))) {
                kind = o.base;
                goto dispatch;
            }
            quickStore(to, value.number);
            if (a.op == SmOprEqual) {
                FusedEntry& target = local[depth++];
                target.variable = o.variable;
                target.copy = true;
                target.logical = false;
            }
            op += 2 + x.expressionOps;
            continue;
        }
        case kDecPushVar: {
            SmValue* v = o.variable ? o.variable : lookupVariable(f, o.slot);
            FusedEntry* en = v ? push() : nullptr;
            if (!en)
                goto stop;
            en->variable = v;
            ++op;
            continue;
        }
        case kDecPushNumber: {
            FusedEntry* en = push();
            if (!en)
                goto stop;
            QuickNumber& n = en->number;
            n.integer = n.heldInteger = o.op != SmOprPushReal;
            n.i = o.integer;
            n.r = n.integer ? static_cast<float>(o.integer) : o.real;
            ++op;
            continue;
        }
        case kDecOperator: {
            QuickNumber sa, sb;
            const QuickNumber* b = depth < 2 ? nullptr : fusedNumber(e, local[depth - 1], &sb);
            const QuickNumber* a = b ? fusedNumber(e, local[depth - 2], &sa) : nullptr;
            const bool logical = o.op <= SmOprGreaterEqual;
            if (!a && depth == 0 && !logical) {
                // Both on the stack (call results): popped, the result held.
                QuickNumber x, y;
                bool both = false;
                if (st.depth - stackBase(e) >= 2 && heldNumber(st.entries[st.depth - 1], &y) &&
                    heldNumber(st.entries[st.depth - 2], &x)) {
                    // As quickTwo pops them, but for the emptying of their
                    // numbers, which lie above the top then: every push
                    // writes its entry whole.
                    st.depth -= 2;
                    both = true;
                } else if (quickTwo(e, st, &x, &y)) {
                    --st.depth;
                    both = true;
                }
                if (both) {
                    FusedEntry& out = local[depth++];
                    out.variable = nullptr;
                    out.copy = false;
                    out.logical = false;
                    out.number = quickCompute(o.op, x, y);
                    ++op;
                    // RETURN f(a) + g(b): straight on to the return.
                    if (op->kind == kDecReturn)
                        goto returnAt;
                    continue;
                }
            }
            if (!a) {
                // An operand on the stack: the stack's quick path, else the generic one.
                fusedSpill(st, local, depth);
                depth = 0;
                if (!(logical ? quickCompare(e, st, o.op) : quickArithmetic(e, st, o.op)))
                    goto stop;
                ++op;
                continue;
            }
            FusedEntry& out = local[--depth - 1];
            const QuickNumber r = logical ? QuickNumber{} : quickCompute(o.op, *a, *b);
            const int32_t holds = logical && quickHolds(o.op, *a, *b) ? 1 : 0;
            out.variable = nullptr;
            out.copy = false;
            out.logical = logical;
            if (logical)
                out.number.i = holds;
            else
                out.number = r;
            ++op;
            continue;
        }
        case kDecAssign: {
            // Equal leaves the target on the stack as a copy of its record.
            QuickNumber sn;
            if (depth < 2)
                goto stop;
            FusedEntry& target = local[depth - 2];
            SmValue* to = target.variable;
            const QuickNumber* n = to && !target.copy ? fusedNumber(e, local[depth - 1], &sn) : nullptr;
            if (!n)
                goto stop;
            if (o.op == SmOprEqual && to->bounds)
                goto stop; // its copy would own bounds of its own
            if (!plainLocal(to) && !(to = quickHolder(e, to, true, 15)))
                goto stop;
            quickStore(to, *n);
            if (o.op == SmOprEqual) {
                target.copy = true;
                --depth;
            } else {
                depth -= 2;
            }
            ++op;
            continue;
        }
        case kDecStatement: {
            // A statement empties the stack down to the level's base, so what
            // is held goes with it. A FOR step goes straight on here, so the
            // op is read at op.
        statementAt:
            const SmDecodedOp& t = *op;
            depth = 0;
            f->function->codeOffset = t.at;
            f->position = f->start + t.at + 5;
            // A report, or the host's hook, may stop the run, turn on a trace
            // or change the function table; nothing else the decoded run does
            // between two statements does that unchecked.
            if (statement(f, t.word) && (byteCodeOnly(s) || s.functions.version != f->decodedVersion)) {
                goto stopped;
            }
            ++op;
            continue;
        }
        case kDecForLoop: {
            // The step and its test, as quickFor does each, when both find
            // the same block and its variable is a local number.
            // What the found blocks gave stands until they change; a
            // variable of the global table is looked up each time. An
            // assignment goes straight on here, so the op is read at op.
        forLoopAt:
            const SmDecodedOp& p = *op;
            const SmDecodedOp& t = ops[p.jump];
            SmControlBlock* b = f->loopBlock;
            SmValue* v = f->loopVariable;
            if (f->loopStep != &p) {
                b = cachedForPair(f, p.at + 5, t.at + 5);
                v = b ? plainForVariable(f, b) : nullptr;
                if (v && !(f->function->flags & SmFuncGlobal)) {
                    f->loopStep = &p;
                    f->loopBlock = b;
                    f->loopVariable = v;
                }
            } else if (!plainLocal(v)) {
                v = nullptr;
            }
            if (!v) {
                // Come from an assignment, the loop takes it again, and
                // finds the same.
                if (&p != &o)
                    continue;
                kind = kDecForStep;
                goto dispatch;
            }
            // The type read once: the stores between may reach any byte.
            const bool integer = v->dataType == SmTypeInteger;
            forAdvanceAs(integer, v, b);
            f->function->codeOffset = t.at;
            setBlockEnd(f, b, t.word + 5);
            if (forContinuesAs(integer, v, b)) {
                done = true;
                op = ops + p.jump + 1;
                if (p.slot) {
                    const BodyRun r = forBody(f, *d, static_cast<int32_t>(&p - ops), local);
                    depth = r.depth;
                    if (r.next == kBodyStopped)
                        goto stopped;
                    if (r.next < 0) {
                        jumpTo(f, t.word + 5);
                        goto stopped;
                    }
                    done = true;
                    op = ops + r.next;
                    continue;
                }
                if (op->kind == kDecStatement)
                    goto statementAt;
                continue;
            }
            if (t.jump < 0) {
                jumpTo(f, t.word + 5);
                goto stopped;
            }
            done = true;
            op = ops + t.jump;
            continue;
        }
        case kDecForTest:
        case kDecForStep:
            // These leave the stack as they find it. A report in a test or step
            // stops the run before anything held is read.
            f->function->codeOffset = o.at;
            f->position = f->start + o.at + 5;
            if (!quickFor(f, o.kind == kDecForTest, o.word)) {
                if (o.kind == kDecForTest)
                    forTest(f, o.word);
                else
                    forStep(f, o.word);
                if (byteCodeOnly(s) || s.functions.version != f->decodedVersion) {
                    goto stopped;
                }
            }
            {
                const int32_t at = d->indexAt[static_cast<size_t>(f->position - f->start)];
                if (at < 0)
                    goto stopped;
                done = true;
                op = ops + at;
            }
            continue;
        case kDecTest: {
            int32_t truth = 0;
            if (depth > 0 && local[depth - 1].logical) {
                truth = local[--depth].number.i;
            } else if (depth > 0 || !quickLogical(e, st, &truth)) {
                goto stop;
            }
            if (!branch(op, truth))
                goto stopped;
            continue;
        }
        case kDecJump:
            if (o.jump < 0) {
                jumpTo(f, o.word);
                goto stopped;
            }
            done = true;
            op = ops + o.jump;
            continue;
        case kDecNothing: ++op; continue;
        case kDecCallOne: {
            // As the push, the expression and the call do them when the
            // expression's value is held and goes straight into the frame's
            // argument record; anything else leaves it to the three.
            const SmDecodedOp& x = op[1];
            const SmDecodedOp& c = op[1 + x.expressionOps];
            FusedEntry argument;
            if (depth + 1 + x.expressionHeight > kFusedDepth ||
                st.depth + depth + 1 + x.expressionHeight > SmStackSize || !anyExpression(e, &x, &argument)) {
                kind = o.base;
                goto dispatch;
            }
            f->function->codeOffset = c.at;
            heldOperand(argument, &f->arguments[0]);
            verifyMemory(kVerifyCall);
            f->position = f->start + c.at + 3;
            heldOperand(FusedEntry{o.variable, false, false, {}}, &f->scratch1);
            if (depth > 0)
                fusedSpill(st, local, depth);
            depth = 0;
            callPoppedAt(f, false, 1, &d->sites[static_cast<size_t>(c.word)]);
            if (!resume())
                return Decoded::WentOn;
            continue;
        }
        case kDecCall: {
            f->function->codeOffset = o.at;
            // The name and the arguments held go straight into the frame's
            // records, as the pops would put them there.
            const int32_t count = o.slot;
            const int32_t below = depth - count - 1;
            // At a held copy the generic call pops them all again.
            bool direct = count >= 0 && count <= SmMaxCallArguments && below >= 0 && local[below].variable &&
                          !local[below].copy;
            for (int32_t k = 0; direct && k < count; ++k)
                direct = heldOperand(local[below + 1 + k], &f->arguments[k]);
            if (!direct) {
                fusedSpill(st, local, depth);
                depth = 0;
                f->position = f->start + o.at + 1;
                call(f, false);
            } else {
                verifyMemory(kVerifyCall);
                f->position = f->start + o.at + 3;
                heldOperand(local[below], &f->scratch1);
                if (below > 0)
                    fusedSpill(st, local, below);
                depth = 0;
                callPopped(f, false, count, &d->sites[static_cast<size_t>(o.word)]);
            }
            if (!resume())
                return Decoded::WentOn;
            continue;
        }
        case kDecReturnVar:
            // The push, as kDecPushVar does it when nothing else is held, and
            // straight on to the return.
            if (depth > 0 || st.depth >= SmStackSize) {
                kind = o.base;
                goto dispatch;
            }
            local[0].variable = o.variable;
            local[0].copy = false;
            local[0].logical = false;
            depth = 1;
            ++op;
            goto returnAt;
        case kDecReturn:
        case kDecEnd:
        returnAt:
            f->function->codeOffset = op->at;
            f->position = f->start + op->at + (op->kind == kDecEnd ? 0 : 1);
            if (SmStackEntry* const to = op->op == SmOprReturnExpr && depth == 1 ? quickReturnEntryRunning(f, *d) : nullptr;
                op->op == SmOprReturnExpr && depth == 1 && popHeldResult(st, local[0], to ? &to->value : &f->scratch2)) {
                // The value held goes straight into the return's record, or
                // for a quick return into the caller's copy: the frame's
                // record of it would go with the frame.
                depth = 0;
                if (to)
                    quickReturnInto(f, to);
                else if (endReturn(f, true, result))
                    return Decoded::RunEnded;
            } else {
                if (depth > 0)
                    fusedSpill(st, local, depth);
                depth = 0;
                if (doReturn(f, op->op == SmOprReturnExpr, result))
                    return Decoded::RunEnded;
            }
            if (!resume())
                return Decoded::WentOn;
            continue;
        case kDecOther: goto stop;
        default: __builtin_unreachable(); // the decoder makes no other
        }
    }
stop:
    f->position = f->start + op->at;
    fusedSpill(st, local, depth);
    return done || op != start ? Decoded::WentOn : Decoded::NothingDone;
stopped:
    // An op was done and left the position where the run goes on.
    fusedSpill(st, local, depth);
    return Decoded::WentOn;
}

void compare(SmExecFrame* f, uint8_t op)
{
    int32_t c;
    Number a, b;
    if (popTwoNumbers(&a, &b)) {
        if (a.integer && b.integer) {
            c = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        } else {
            const float d = asReal(a) - asReal(b);
            c = d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
        }
    } else {
        smexepopany(&f->scratch2);
        smexepopany(&f->scratch1);
        // Any negative or positive order, not only -1 and 1 (string and byte
        // differences, clamped integer differences).
        const int32_t order = smexecmpvalue(&f->scratch1, &f->scratch2);
        c = (order > 0) - (order < 0);
    }
    smexepushlogical(comparisonHolds(op, c) ? 1 : 0);
}

int32_t integerPower(int32_t a, int32_t b)
{
    const double p = std::trunc(std::pow(static_cast<double>(a), static_cast<double>(b)));
    if (std::isnan(p))
        return 0;
    if (p >= 2147483647.0)
        return INT_MAX;
    if (p <= -2147483648.0)
        return INT_MIN;
    return static_cast<int32_t>(p);
}

void arithmetic(uint8_t op)
{
    Number left, right;
    const bool direct = popTwoNumbers(&left, &right);
    const int32_t kind = direct ? (left.integer && right.integer ? 1 : 2) : smexetopkind(2);
    if (kind == 1) {
        const int64_t b = direct ? right.i : smexepopint();
        const int64_t a = direct ? left.i : smexepopint();
        int32_t r = 0;
        switch (op) {
        case SmOprPlus: r = wrap(a + b); break;
        case SmOprMinus: r = wrap(a - b); break;
        case SmOprTimes: r = wrap(a * b); break;
        case SmOprDivide:
            if (b == 0)
                smerrorvoid(103, 7000033);
            else
                r = wrap(a / b); // -2147483648 / -1 wraps to itself
            break;
        default: r = integerPower(static_cast<int32_t>(a), static_cast<int32_t>(b)); break;
        }
        smexepushint(r);
    } else if (kind == 2) {
        const float b = direct ? asReal(right) : smexepopreal();
        const float a = direct ? asReal(left) : smexepopreal();
        float r = 0.0f;
        switch (op) {
        case SmOprPlus: r = a + b; break;
        case SmOprMinus: r = a - b; break;
        case SmOprTimes: r = a * b; break;
        case SmOprDivide:
            if (b == 0.0f)
                smerrorvoid(103, 7000033);
            else
                r = a / b;
            break;
        default:
            if (a < 0.0f && std::trunc(b) != b)
                smerrorvoid(103, 7000071);
            else
                r = static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
            break;
        }
        smexepushreal(r);
    }
}

void sign(bool negate)
{
    const int32_t kind = smexetopkind(1);
    if (kind == 1) {
        const int32_t v = smexepopint();
        smexepushint(negate ? wrap(-static_cast<int64_t>(v)) : v);
    } else if (kind == 2) {
        const float v = smexepopreal();
        smexepushreal(negate ? -v : v);
    }
}

void updateAssign(SmExecFrame* f, bool plus)
{
    if (smexetopkind(2) == 1) {
        const int64_t v = smexepopint();
        smexepopref(&f->scratch1);
        int32_t* target = smsymgetintptr(&f->scratch1);
        *target = wrap(plus ? *target + v : *target - v);
        smexepushint(*target);
        return;
    }
    const float v = smexepopreal();
    smexepopref(&f->scratch1);
    if (isIntegerVariable(&f->scratch1)) {
        int32_t* target = smsymgetintptr(&f->scratch1);
        const float r = plus ? static_cast<float>(*target) + v : static_cast<float>(*target) - v;
        *target = smtruncreal(r);
        smexepushreal(r);
    } else {
        float* target = smsymgetrealptr(&f->scratch1);
        *target = plus ? *target + v : *target - v;
        smexepushreal(*target);
    }
}

void assign(SmExecFrame* f, bool pushTarget)
{
    smexepopany(&f->scratch2);
    smexepopref(&f->scratch1);
    smexeassign(&f->scratch1, &f->scratch2);
    if (pushTarget)
        smexepushcopy(&f->scratch1);
}

void pushString(SmExecFrame* f, bool isLong)
{
    int32_t n = 0;
    const char* text = nullptr;
    if (!readString(f, isLong, &n, &text))
        return;
    SmValue v;
    smvalinit(&v);
    v.storageClass = SmClassLiteral;
    v.dataType = SmTypeString;
    if (n > 0 && text[n - 1] == '\0') {
        // The compiler ends a pushed text with its zero byte: use it in place.
        v.stringMax = n - 1;
        v.data.text = const_cast<char*>(text);
    } else {
        auto* copy = static_cast<char*>(MemAlloc(kApplication, static_cast<uint64_t>(n) + 1, __FILE__, __LINE__));
        if (!copy) {
            smerrorvoid(204, 7000065);
            return;
        }
        std::memcpy(copy, text, static_cast<size_t>(n));
        copy[n] = '\0';
        smexetempadd(0, SmTempData, copy);
        v.stringMax = n;
        v.data.text = copy;
    }
    smexepushcopy(&v);
}

// Trailing blanks off.
size_t trimmedLength(const char* s)
{
    size_t n = s ? std::strlen(s) : 0;
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// Pops a value of the switch's type; strings come back as an owned copy.
bool popSwitchValue(SmExecFrame* f, uint8_t type, SmData* out)
{
    switch (type) {
    case SmTypeInteger: out->integer = smexepopint(); return true;
    case SmTypeReal: out->real = smexepopreal(); return true;
    case SmTypeLogical: out->logical = smexepoplogical(); return true;
    case SmTypeWidget: out->widget = smexepopwidget(); return true;
    case SmTypeString: {
        smexepopvalue(&f->scratch1);
        const char* text = smsymgetstring(&f->scratch1);
        const size_t n = trimmedLength(text);
        auto* copy = static_cast<char*>(MemAlloc(kApplication, n + 1, __FILE__, __LINE__));
        if (!copy) {
            smerrorvoid(204, 7000065);
            return false;
        }
        std::memcpy(copy, text, n);
        copy[n] = '\0';
        out->text = copy;
        return true;
    }
    default:
        smerrorvoid(104, 7000113);
        return false;
    }
}

void doSwitch(SmExecFrame* f)
{
    SmControlBlock* b = nullptr;
    if (!findBlock(f, SmBlockSwitch, 1, &b))
        return;
    if (b->valueType == SmTypeString && b->value.text)
        MemFree(kApplication, b->value.text, __FILE__, __LINE__);
    b->value.text = nullptr;
    b->valueType = static_cast<uint8_t>(smexetoptype());
    b->matched = 0;
    if (!popSwitchValue(f, b->valueType, &b->value))
        b->valueType = 0;
}

void doCaseExpr(SmExecFrame* f)
{
    SmControlBlock* b = nullptr;
    if (!findBlock(f, SmBlockSwitch, 0, &b) || b->valueType == 0)
        return;
    SmData v{};
    if (!popSwitchValue(f, b->valueType, &v))
        return;
    bool equal = false;
    switch (b->valueType) {
    case SmTypeInteger: equal = v.integer == b->value.integer; break;
    case SmTypeReal: equal = v.real == b->value.real; break;
    case SmTypeLogical: equal = (v.logical != 0) == (b->value.logical != 0); break;
    case SmTypeWidget: equal = v.widget == b->value.widget; break;
    default:
        equal = stringcmpnocase(v.text, b->value.text) == 0;
        MemFree(kApplication, v.text, __FILE__, __LINE__);
        break;
    }
    if (equal)
        b->matched = 1;
}

void forPart(SmExecFrame* f, uint8_t op)
{
    SmControlBlock* b = nullptr;
    if (!findBlock(f, SmBlockFor, 0, &b))
        return;
    SmValue* v = variable(f, b->slot, 104);
    if (!v)
        return;
    const bool integer = isIntegerVariable(v);
    switch (op) {
    case SmOprForInit: {
        smexepopany(&f->scratch2);
        SmValue target = referenceTo(v);
        smexeassign(&target, &f->scratch2);
        if (integer)
            b->step.integer = 1;
        else
            b->step.real = 1.0f;
        break;
    }
    case SmOprForTo:
        if (integer)
            b->limit.integer = smexepopint();
        else
            b->limit.real = smexepopreal();
        break;
    case SmOprForBy:
        if (integer)
            b->step.integer = smexepopint();
        else
            b->step.real = smexepopreal();
        break;
    default: break;
    }
}

void forTest(SmExecFrame* f, int32_t operand)
{
    SmControlBlock* b = nullptr;
    if (!findBlock(f, SmBlockFor, 0, &b))
        return;
    setBlockEnd(f, b, operand + 5);
    SmValue* v = variable(f, b->slot, 104);
    if (!v)
        return;
    bool more;
    if (const SmValue* h = plainLocal(v) ? v : quickHolder(ex(), v, true)) {
        more = forContinues(h, b);
    } else if (isIntegerVariable(v)) {
        int64_t d = static_cast<int64_t>(*smsymgetintptr(v)) - b->limit.integer;
        if (b->step.integer < 0)
            d = -d;
        more = d <= 0;
    } else {
        float d = *smsymgetrealptr(v) - b->limit.real;
        if (b->step.real < 0.0f)
            d = -d;
        more = d <= 0.0f;
    }
    if (!more)
        jumpTo(f, operand + 5);
}

void forStep(SmExecFrame* f, int32_t operand)
{
    SmControlBlock* b = nullptr;
    if (findBlock(f, SmBlockFor, 0, &b)) {
        if (SmValue* v = variable(f, b->slot, 104)) {
            if (SmValue* h = plainLocal(v) ? v : quickHolder(ex(), v, true)) {
                forAdvance(h, b);
            } else if (isIntegerVariable(v)) {
                int32_t* p = smsymgetintptr(v);
                *p = wrap(static_cast<int64_t>(*p) + b->step.integer);
            } else {
                *smsymgetrealptr(v) += b->step.real;
            }
        }
    }
    jumpTo(f, operand);
}

void listEqual(SmExecFrame* f)
{
    SmControlBlock* b = nullptr;
    if (!findBlock(f, SmBlockList, 0, &b))
        return;
    const uint8_t* p = f->position;
    for (int32_t i = 0; i <= b->counter; ++i) {
        if (f->end - p < 5) {
            f->position = f->end;
            return;
        }
        const int32_t operand = smreadint32(p + 1);
        if (p[0] == SmOprList) {
            setBlockEnd(f, b, operand + 5);
            jumpTo(f, operand + 5);
            return;
        }
        if (i == b->counter) {
            f->position = p + 5;
            return;
        }
        if (operand < 0 || f->start + operand > f->end) {
            f->position = f->end;
            return;
        }
        p = f->start + operand;
    }
}

void listAssign(SmExecFrame* f)
{
    SmControlBlock* b = nullptr;
    if (!findBlock(f, SmBlockList, 0, &b))
        return;
    smexepopany(&f->scratch2);
    if (SmValue* v = variable(f, b->slot, 104)) {
        SmValue target = referenceTo(v);
        smexeassign(&target, &f->scratch2);
    }
}

void doBreak(SmExecFrame* f, int32_t operand)
{
    jumpTo(f, operand);
    if (f->position >= f->end)
        return;
    const uint8_t op = *f->position;
    if (op == SmOprEndRepeat && f->end - f->position >= 5) {
        jumpTo(f, smreadint32(f->position + 1));
    } else if (op == SmOprEndSwitch) {
        f->position += 1;
    } else {
        f->position = f->end - f->position >= 5 ? f->position + 5 : f->end;
    }
}


[[gnu::noinline]] void verifyMemoryNow()
{
    SmOptions& o = smstate().options;
    // The allocation form alone has only the heap's own check.
    const bool heapOnly = (o.memVerifyWord & 0x20) && !(o.memVerifyWord & 0x40);
    if ((heapOnly ? MemCheckHeap() : MemCheckPickets()) != 0)
        return;
    smerroroutput("Memory verification error detected, clearing memcheck");
    smflushoutput();
    smcalltraceback(0);
    o.memVerifyWord &= ~0xF;
}

inline void verifyMemory(int32_t point)
{
    if ((smstate().options.memVerifyWord & 0xF) == point)
        verifyMemoryNow();
}

// The opcode trace of the instruction about to run.
void traceOpcode(const SmExecFrame* f)
{
    std::string line;
    smlistinstruction(f->start, static_cast<int32_t>(f->end - f->start), offsetOf(f), &line);
    smtraceoutput(line.c_str());
}

// The current level's temporaries freed; most statements have none.
void freeLevelTemps(SmExecState& e)
{
    SmTempNode** temps = e.currentLevel < 0 || e.currentLevel > SmMaxCallLevel ? &e.globalTemps
                                                                                : &e.levels[e.currentLevel].temps;
    if (*temps)
        smexetempfree(temps);
}

// The rest of a statement that writes a trace line or frees temporaries,
// or whose memory was checked: code outside the run loop ran.
[[gnu::noinline]] bool statementOutside(SmExecFrame* f, int32_t word, SmTempNode** temps)
{
    SmExecState& e = smstate().exec;
    if ((smstate().options.traceWord & 0x4) && f->function->name[0] && e.debugLine[0]) {
        char text[240];
        std::snprintf(text, sizeof text, "[%4d:%s]", word >> 8, e.debugLine);
        smtraceoutput(text);
        e.debugLine[0] = '\0';
    }
    if (*temps)
        smexetempfree(temps);
    xfuncnotify(SmNotifyKind, reinterpret_cast<intptr_t>(&e.statementCounters[0]),
                reinterpret_cast<intptr_t>(&e.statementCounters[1]));
    return true;
}

// True when code outside the run loop ran (a memory check, a trace line,
// freed temporaries, the host's hook), which may have stopped the run,
// turned on a trace or changed the function table.
inline bool statement(SmExecFrame* f, int32_t word)
{
    SmState& s = smstate();
    SmExecState& e = s.exec;
    const bool verify = (s.options.memVerifyWord & 0xF) == kVerifyLine;
    if (verify)
        verifyMemoryNow();
    f->lineWord = word;
    f->function->lineWord = word;
    // The level's base and temporaries, found once; most statements have no
    // temporaries.
    SmTempNode** temps = &e.globalTemps;
    int32_t base = 0;
    if (static_cast<uint32_t>(e.currentLevel) <= SmMaxCallLevel) {
        SmCallFrame& level = e.levels[e.currentLevel];
        base = level.stackBase;
        temps = &level.temps;
    }
    s.stack.depth = base;
    if (verify || (s.options.traceWord & 0x4) || *temps)
        return statementOutside(f, word, temps);
    return xfuncnotify(SmNotifyKind, reinterpret_cast<intptr_t>(&e.statementCounters[0]),
                       reinterpret_cast<intptr_t>(&e.statementCounters[1]));
}

void arrayIndex(SmExecFrame* f, int32_t count)
{
    int32_t values = count;
    if (f->rangeCount > 0) {
        values = 0;
        for (int32_t k = 0; k < f->rangeCount; ++k)
            values += ((f->rangeFlags[k] & 1) ? 1 : 0) + ((f->rangeFlags[k] & 2) ? 1 : 0);
    }
    int32_t subscripts[32] = {};
    if (values < 0 || values > 32) {
        smerrorint(103, 7000122, SmOprArray);
        f->rangeCount = 0;
        return;
    }
    for (int32_t k = values - 1; k >= 0; --k)
        subscripts[k] = smexepopint();
    smexepopoperand(&f->scratch1);
    smexearray(&f->scratch1, count, subscripts, f->rangeCount, f->rangeFlags, &f->scratch2);
    f->rangeCount = 0;
    smexepushcopy(&f->scratch2);
}

void arrayOffset(SmExecFrame* f, int32_t offset)
{
    smexepopoperand(&f->scratch1);
    smexearrayoffset(&f->scratch1, offset, &f->scratch2);
    smexepushcopy(&f->scratch2);
}

void dump(SmExecFrame* f)
{
    smexepopoperand(&f->scratch1);
    SmDynString text;
    smdynstrinit(&text);
    smbuilddcl(&f->scratch1, nullptr, &text);
    smdynstrappendcstr(&text, " = ");
    smsymvalueexpand(&f->scratch1, 0, &text);
    smprintmessage(text.buffer ? text.buffer : "");
    smdynstrreset(&text);
}

void uiCommand(SmExecFrame* f, uint8_t op)
{
    SmDynString& ui = ex().uiCommand;
    int32_t n = 0;
    const char* text = nullptr;
    switch (op) {
    case SmOprUiCommand:
    case SmOprUiCmdSs:
    case SmOprUiCmdAs:
        if (!readString(f, false, &n, &text))
            return;
        if (op != SmOprUiCmdAs)
            smdynstrreset(&ui);
        smdynstrappend(&ui, n, text);
        if (op == SmOprUiCommand)
            smuicommandsend(ui.buffer ? ui.buffer : "");
        return;
    case SmOprUiCmdSns: smdynstrreset(&ui); return;
    case SmOprUiCmdExp:
        smexepopany(&f->scratch1);
        smsymvalueexpand(&f->scratch1, 1, &ui);
        return;
    default: smuicommandsend(ui.buffer ? ui.buffer : ""); return;
    }
}

// The class text of SmOprClsFunc waits with the stack depth of its call's
// name, so that calls inside the argument expressions leave it alone.
void keepClass(SmExecFrame* f, int32_t n, const char* text)
{
    if (f->pendingCount >= SmPendingClasses) {
        std::memmove(f->pending, f->pending + 1, sizeof(SmPendingClass) * (SmPendingClasses - 1));
        --f->pendingCount;
    }
    SmPendingClass& p = f->pending[f->pendingCount++];
    p.depth = smstate().stack.depth;
    const int32_t k = n < 31 ? n : 31;
    std::memcpy(p.text, text, static_cast<size_t>(k));
    p.text[k] = '\0';
}

void exitTraceLine(const SmFunction* fn, int32_t word);

void exitTrace(SmFunction* fn)
{
    SmExecState& e = ex();
    if (e.traceIndent > 0)
        --e.traceIndent;
    const int32_t word = smstate().options.traceWord;
    if ((word & 0x8) || (word & 0x40))
        exitTraceLine(fn, word);
}

// The exit trace's line, at the indent after the return's.
[[gnu::noinline]] void exitTraceLine(const SmFunction* fn, int32_t word)
{
    const SmExecState& e = ex();
    const bool named = fn->name[0] != '\0';
    const std::string indent(static_cast<size_t>(e.traceIndent), ' ');
    char text[200];
    if ((word & 0x8) && named && (word & 0x40))
        std::snprintf(text, sizeof text, "%s[Exit from %s]; Timestamp: %ld", indent.c_str(), fn->name,
                      static_cast<long>(utltimeofdayms()));
    else if ((word & 0x8) && named)
        std::snprintf(text, sizeof text, "%s[Exit from %s]", indent.c_str(), fn->name);
    else if (word & 0x40)
        std::snprintf(text, sizeof text, "Exit Timestamp: %ld", static_cast<long>(utltimeofdayms()));
    else
        return;
    smtraceoutput(text);
}

// The record the generic copy makes of the holder h of a scalar other than
// a string, with no storage to own; false for anything else.
inline bool plainRecord(const SmValue* h, SmValue* target)
{
    if (!h || (h->dataType & SmTypeUnevaluated) || smsymdataoutside(h))
        return false;
    // As smvalinit leaves it, with the holder's value.
    target->slot = -1;
    target->storageClass = h->storageClass;
    target->dataType = static_cast<uint8_t>(h->dataType & SmTypeMask);
    target->name = nullptr;
    target->flags = static_cast<int16_t>(h->flags & ~SmFlagPickets);
    target->stringMax = h->stringMax;
    target->bounds = nullptr;
    target->data = h->data;
    return true;
}

// The record plainRecord makes of a literal number, truth value or widget
// (kind as the stack entry has it): smvalinit's, with its class, type and data.
inline void literalRecord(int32_t kind, const SmData& data, SmValue* target)
{
    target->slot = -1;
    target->storageClass = SmClassLiteral;
    target->dataType = static_cast<uint8_t>(kind);
    target->name = nullptr;
    target->flags = 0;
    target->stringMax = 0;
    target->bounds = nullptr;
    target->data = data;
}

// The top entry popped into target when it holds a scalar other than a
// string: the record the generic copy makes of it, with no storage to own.
// False leaves the stack alone.
bool popPlainResult(const SmExecState& e, SmStackState& st, SmValue* target)
{
    if (st.depth <= stackBase(e))
        return false;
    SmStackEntry& en = st.entries[st.depth - 1];
    switch (en.kind) {
    case SmStackInteger:
    case SmStackReal:
    case SmStackLogical:
    case SmStackWidget: literalRecord(en.kind, en.value.data, target); break;
    case SmStackReference:
    case SmStackCopy:
        if (!plainRecord(smsymwalk(&en.value, false), target))
            return false;
        break;
    default: return false;
    }
    --st.depth;
    smexesetempty(en.value);
    return true;
}

// The record holding a held variable's value, as the walk finds it: an
// argument formal's in its two links when its actual refers to a record
// that holds its own value.
inline SmValue* heldHolder(SmValue* v)
{
    if (v->storageClass == SmClassArgument || v->storageClass == SmClassInput) {
        const SmValue* actual = smsymargumentrecord(v);
        if (actual && actual->storageClass == SmClassReference && actual->data.value &&
            !linksFurther(actual->data.value->storageClass))
            return actual->data.value;
    }
    return smsymwalk(v, false);
}

// A held entry as the return's pop takes it once pushed: the record
// popPlainResult makes of it into target. The entry it would have been
// pushed to is not written: it lies above the stack's top, where every push
// writes its entry whole, and the return's own push mostly writes it again.
// False touches nothing.
bool popHeldResult(SmStackState& st, const FusedEntry& held, SmValue* target)
{
    if (st.depth >= SmStackSize)
        return false;
    if (held.variable) {
        if (!plainRecord(heldHolder(held.variable), target))
            return false;
    } else {
        const int32_t kind = held.logical ? SmStackLogical : (held.number.integer ? SmStackInteger : SmStackReal);
        literalRecord(kind, kEmptyValue.data, target);
        if (kind == SmStackReal)
            target->data.real = held.number.r;
        else
            target->data.integer = held.number.i; // a truth value's word too
    }
    return true;
}

// A reference, or (unless onlyReference) an inline scalar as its literal
// record, popped as the generic pops give it; false leaves the stack alone.
bool popPlainOperand(const SmExecState& e, SmStackState& st, SmValue* target, bool onlyReference)
{
    if (st.depth <= stackBase(e))
        return false;
    SmStackEntry& en = st.entries[st.depth - 1];
    if (en.kind == SmStackReference) {
        *target = en.value;
    } else if (!onlyReference && (en.kind == SmStackInteger || en.kind == SmStackReal ||
                                  en.kind == SmStackLogical || en.kind == SmStackWidget)) {
        const SmData data = en.value.data;
        smvalinit(target);
        target->storageClass = SmClassLiteral;
        target->dataType = static_cast<uint8_t>(en.kind);
        target->data = data;
    } else {
        return false;
    }
    --st.depth;
    smexesetempty(en.value);
    return true;
}

// A record copied field by field: a copy of the whole right after its fields
// were written stalls the loads.
inline void copyFields(SmValue* to, const SmValue& from)
{
    to->slot = from.slot;
    to->storageClass = from.storageClass;
    to->dataType = from.dataType;
    to->name = from.name;
    to->flags = from.flags;
    to->stringMax = from.stringMax;
    to->bounds = from.bounds;
    to->data = from.data;
}

// Returns from the running frame; true when the run that owns it has ended.
bool doReturn(SmExecFrame* f, bool withValue, SmValue* result)
{
    const SmExecState& e = ex();
    // A scalar other than a string is copied by value at each step.
    bool plain = false;
    if (withValue || smexestackdepth() > 0) {
        plain = popPlainResult(e, smstate().stack, &f->scratch2);
        if (!plain)
            smexepopassign(e.currentLevel > 0 ? 1 : -1, &f->scratch2);
    } else {
        smvalinit(&f->scratch2);
    }
    return endReturn(f, plain, result);
}

// The plain result as the caller's copy entry on top of the stack.
inline void pushPlainResult(SmStackState& st, const SmExecFrame* f)
{
    SmStackEntry& en = st.entries[st.depth++];
    en.kind = SmStackCopy;
    copyFields(&en.value, f->scratch2);
}

// The level's argument records freed.
inline void leaveLevel(SmCallFrame& level)
{
    level.arguments = nullptr;
    level.argumentCount = 0;
    level.function = nullptr;
}

// The return of a plain result to a caller when none of fullReturn's steps
// runs code outside the run loop: no temporaries on the level, no exit trace
// line or picket check, no storage or SWITCH string to free, room on the
// stack. What they do then, without a call.

// Where the caller's copy of the result goes when quickReturn can run, given
// whether f's decoded form has no locals and is current; null when it cannot.
// Nothing is changed either way.
[[gnu::always_inline]] inline SmStackEntry* quickReturnEntryAs(const SmExecFrame* f, bool currentWithoutLocals)
{
    SmState& s = smstate();
    const SmExecState& e = s.exec;
    const int32_t level = e.currentLevel;
    const SmFunction* fn = f->function;
    if (level < 0 || level > SmMaxCallLevel || f->runOwner || f->blocksOpened || (s.options.traceWord & 0x48) ||
        s.options.picketCheck || fn->dynamicStorage || !currentWithoutLocals)
        return nullptr;
    const SmCallFrame& frame = e.levels[level];
    if (frame.temps || frame.stackBase >= SmStackSize)
        return nullptr;
    return &s.stack.entries[frame.stackBase];
}

inline SmStackEntry* quickReturnEntry(const SmExecFrame* f)
{
    return quickReturnEntryAs(f, f->decoded && f->decodedVersion == smstate().functions.version &&
                                     !f->decoded->locals);
}

// quickReturnEntry in the decoded run, whose running form is f's decoded
// form at the table's version: every step that may change the table either
// stops the run, finds the version unchanged or takes the form again.
inline SmStackEntry* quickReturnEntryRunning(const SmExecFrame* f, const SmDecodedCode& running)
{
    return quickReturnEntryAs(f, !running.locals);
}

// quickReturn's steps once quickReturnEntry gave the entry, whose record
// already holds the result: the entry is pushed as the caller's copy.
inline void quickReturnInto(SmExecFrame* f, SmStackEntry* en)
{
    SmState& s = smstate();
    SmExecState& e = s.exec;
    const int32_t level = e.currentLevel;
    SmFunction* fn = f->function;
    SmCallFrame& frame = e.levels[level];
    fn->flags &= ~SmFuncRunning;
    smexerecordidleat(e, level, fn);
    if (e.journalLevel >= level - 1)
        e.journalLevel = SmNoJournalLevel;
    if (e.traceIndent > 0)
        --e.traceIndent;
    e.frame = f->previous;
    f->previous = e.freeFrames; // as releaseFrame keeps it
    e.freeFrames = f;
    leaveLevel(frame);
    e.currentLevel = level - 1;
    // As smexestackrestore leaves the stack, with the copy pushed.
    en->kind = SmStackCopy;
    s.stack.depth = frame.stackBase + 1;
}

// False touches nothing.
inline bool quickReturn(SmExecFrame* f)
{
    SmStackEntry* en = quickReturnEntry(f);
    if (!en)
        return false;
    copyFields(&en->value, f->scratch2);
    quickReturnInto(f, en);
    return true;
}

// The return once its value is in the frame's scratch2 (plain: a scalar
// record that owns no storage).
[[gnu::noinline]] bool fullReturn(SmExecFrame* f, bool plain, SmValue* result)
{
    SmExecState& e = ex();
    SmFunction* fn = f->function;
    const int32_t level = e.currentLevel;
    fn->flags &= ~SmFuncRunning;
    smexerecordidleat(e, level, fn);
    freeLevelTemps(e);
    if (e.journalLevel >= level - 1)
        e.journalLevel = SmNoJournalLevel;
    exitTrace(fn);
    if (smstate().options.picketCheck && level >= 0 && level <= SmMaxCallLevel)
        for (int32_t k = 0; k < e.levels[level].argumentCount && e.levels[level].arguments; ++k)
            smcheckpicket(&e.levels[level].arguments[k]);
    // A record decoded with no locals has nothing to clear but its storage.
    if (fn->dynamicStorage || !f->decoded || f->decodedVersion != smstate().functions.version ||
        f->decoded->locals)
        smfuncdynamicfree(fn);
    SmExecFrame* caller = f->previous;
    if (f->runOwner) {
        if (plain)
            *result = f->scratch2;
        else
            smsymsetvalue(caller ? 1 : -1, &f->scratch2, result);
        e.frame = caller;
        releaseFrame(f);
        --e.currentLevel;
        return true;
    }
    // A plain result goes from the callee's record straight onto the stack;
    // the caller's record ends empty either way (callPopped emptied it for
    // the call, and the search for the callee left it so).
    if (!plain)
        smsymsetvalue(1, &f->scratch2, &caller->scratch2);
    e.frame = caller;
    releaseFrame(f);
    if (level >= 0 && level <= SmMaxCallLevel)
        leaveLevel(e.levels[level]);
    SmStackState& st = smstate().stack;
    st.depth = stackBase(e); // as smexestackrestore leaves it
    --e.currentLevel;
    if (plain && st.depth < SmStackSize) {
        pushPlainResult(st, f);
        return false;
    }
    if (plain)
        copyFields(&caller->scratch2, f->scratch2);
    smexepushresult(&caller->scratch2);
    smvalinit(&caller->scratch2);
    return false;
}

bool endReturn(SmExecFrame* f, bool plain, SmValue* result)
{
    if (plain && quickReturn(f))
        return false;
    return fullReturn(f, plain, result);
}

void call(SmExecFrame* f, bool special)
{
    verifyMemory(kVerifyCall);
    if (!need(f, 2))
        return;
    const int32_t count = readInt16(f);
    if (count > SmMaxCallArguments || count < 0) {
        smerrorvoid(104, 7000003);
        return;
    }
    SmStackState& st = smstate().stack;
    for (int32_t k = count - 1; k >= 0; --k)
        if (!popPlainOperand(ex(), st, &f->arguments[k], false))
            smexepopoperand(&f->arguments[k]);
    if (!popPlainOperand(ex(), st, &f->scratch1, true))
        smexepopref(&f->scratch1);
    callPopped(f, special, count, nullptr);
}

// The call once its name is in scratch1 and its arguments in the frame's records.
[[gnu::always_inline]] inline void callPoppedAt(SmExecFrame* f, bool special, int32_t count, SmCallSite* site)
{
    const char* name = f->scratch1.name ? f->scratch1.name : "";
    std::string& called = ex().nameBuffer;
    if (f->pendingCount > 0 && f->pending[f->pendingCount - 1].depth - 1 == smstate().stack.depth) {
        called.assign(name);
        called += '.';
        called += f->pending[--f->pendingCount].text;
        name = called.c_str();
        site = nullptr; // a name made for this call only
    }
    SmFunction* callee = nullptr;
    smexesetempty(f->scratch2);
    if (special)
        smexefuncspecial(name, count, f->arguments, &f->scratch2, &callee, ex().journalLevel);
    else if (site && smexesitestands(*site, name)) {
        // What smexefunctionat does then, the callee's frame started with
        // the level; the result is empty already.
        if (smexecallrecordsat(name, count, f->arguments, site->records, true))
            return;
    } else if (site)
        smexefunctionat(site, name, count, f->arguments, &f->scratch2, &callee);
    else
        smexefunction(name, count, f->arguments, &f->scratch2, &callee);
    if (callee) {
        smexestartcallee(callee);
        return;
    }
    smexepushresult(&f->scratch2);
    smvalinit(&f->scratch2);
}

// callPoppedAt out of line, for all but the call of one computed argument.
void callPopped(SmExecFrame* f, bool special, int32_t count, SmCallSite* site)
{
    callPoppedAt(f, special, count, site);
}

void run(SmValue* result)
{
    SmState& s = smstate();
    SmExecState& e = s.exec;
    for (;;) {
        SmExecFrame* f = e.frame;
        SmFunction* fn = f->function;
        fn->codeOffset = offsetOf(f);
        uint8_t op = SmOprReturnVoid;
        bool read = false;
        if (!s.report.runStop && f->position < f->end) {
            if (s.options.opcodeTrace)
                traceOpcode(f);
            verifyMemory(kVerifyOpcode);
            op = *f->position++;
            read = true;
        }
        if (read && kDecodedKinds[op] != kDecOther && !byteCodeOnly(s)) {
            --f->position;
            const Decoded went = decodedRun(result);
            if (went == Decoded::RunEnded)
                return;
            if (went == Decoded::WentOn)
                continue;
            ++f->position;
        }
        switch (op) {
        case SmOprPushId:
        case SmOprPushIdByte: {
            const bool wide = op == SmOprPushId;
            if (!need(f, wide ? 2 : 1))
                break;
            const int32_t slot = wide ? readInt16(f) : *f->position++;
            if (SmValue* v = variable(f, slot, 103)) {
                if (s.stack.depth < SmStackSize) {
                    SmStackEntry& en = s.stack.entries[s.stack.depth++];
                    en.kind = SmStackReference;
                    en.value = *v;
                    en.value.storageClass = SmClassReference;
                    en.value.data.value = v;
                } else {
                    smexepushref(v);
                }
            }
            break;
        }
        case SmOprPushInt:
            if (need(f, 4)) {
                const int32_t v = readInt32(f);
                if (SmStackEntry* en = quickPush(s.stack, SmStackInteger))
                    en->value.data.integer = v;
                else
                    smexepushint(v);
            }
            break;
        case SmOprPushReal:
            if (need(f, 4)) {
                const float v = smreadfloat32(f->position);
                f->position += 4;
                if (SmStackEntry* en = quickPush(s.stack, SmStackReal))
                    en->value.data.real = v;
                else
                    smexepushreal(v);
            }
            break;
        case SmOprPushLog:
            if (need(f, 4))
                smexepushlogical(readInt32(f));
            break;
        case SmOprPushWid:
            if (need(f, 8)) {
                SmWidget w;
                std::memcpy(&w, f->position, sizeof w);
                f->position += 8;
                smexepushwidget(w);
            }
            break;
        case SmOprPushString: pushString(f, false); break;
        case SmOprPushLongString: pushString(f, true); break;
        case SmOprPushIntByte:
            if (need(f, 1)) {
                const int32_t v = *f->position++;
                if (SmStackEntry* en = quickPush(s.stack, SmStackInteger))
                    en->value.data.integer = v;
                else
                    smexepushint(v);
            }
            break;
        case SmOprPushTrue: smexepushlogical(1); break;
        case SmOprPushFalse: smexepushlogical(0); break;
        case SmOprEquality:
        case SmOprInequality:
        case SmOprLessThan:
        case SmOprLessEqual:
        case SmOprGreaterThan:
        case SmOprGreaterEqual:
            if (!quickCompare(e, s.stack, op))
                compare(f, op);
            break;
        case SmOprPlus:
        case SmOprMinus:
        case SmOprTimes:
            if (!quickArithmetic(e, s.stack, op))
                arithmetic(op);
            break;
        case SmOprDivide:
        case SmOprPower: arithmetic(op); break;
        case SmOprConcatonate:
            smexepopvalue(&f->scratch2);
            smexepopvalue(&f->scratch1);
            smexeconcatonate(&f->scratch1, &f->scratch2, &f->scratch3);
            smexepushcopy(&f->scratch3);
            break;
        case SmOprLogicalAnd:
        case SmOprLogicalOr: {
            const int32_t right = smexepoplogical();
            const int32_t left = smexepoplogical();
            smexepushlogical(op == SmOprLogicalAnd ? (left && right) : (left || right));
            break;
        }
        case SmOprUminus: sign(true); break;
        case SmOprUplus: sign(false); break;
        case SmOprNot: smexepushlogical(!smexepoplogical()); break;
        case SmOprEqual: assign(f, true); break;
        case SmOprAssign:
            if (!quickAssign(e, s.stack))
                assign(f, false);
            break;
        case SmOprPlusEqual: updateAssign(f, true); break;
        case SmOprMinusEqual: updateAssign(f, false); break;
        case SmOprBreak:
            if (need(f, 4))
                doBreak(f, readInt32(f));
            break;
        case SmOprContinue:
        case SmOprEndThen:
        case SmOprListNext:
        case SmOprEndWhile:
            if (need(f, 4))
                jumpTo(f, readInt32(f));
            break;
        case SmOprCase:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                if (findBlock(f, SmBlockSwitch, 0, &b) && !b->matched)
                    jumpTo(f, operand);
            }
            break;
        case SmOprCaseExpr: doCaseExpr(f); break;
        case SmOprEndCase:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                if (findBlock(f, SmBlockSwitch, 0, &b))
                    setBlockEnd(f, b, operand + 1);
                jumpTo(f, operand);
            }
            break;
        case SmOprEndSwitch: {
            SmControlBlock* b = nullptr;
            if (findBlock(f, SmBlockSwitch, 0, &b)) {
                setBlockEnd(f, b, offsetOf(f) + 1);
                if (b->valueType == SmTypeString && b->value.text) {
                    MemFree(kApplication, b->value.text, __FILE__, __LINE__);
                    b->value.text = nullptr;
                }
            }
            break;
        }
        case SmOprSwitch: doSwitch(f); break;
        case SmOprIfThen:
        case SmOprElseIfThen:
        case SmOprUntil:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                int32_t truth = 0;
                if (!quickLogical(e, s.stack, &truth))
                    truth = smexepoplogical();
                if (!truth)
                    jumpTo(f, operand);
            }
            break;
        case SmOprWhile:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                if (!smexepoplogical())
                    jumpTo(f, operand + 5);
            }
            break;
        case SmOprEndRepeat:
            if (need(f, 4))
                f->position += 4;
            break;
        case SmOprElse:
        case SmOprEndIf:
        case SmOprDefault:
        case SmOprRepeat:
        case SmOprEndFunction: break;
        case SmOprForEqual:
            if (need(f, 2)) {
                const int32_t slot = readInt16(f);
                SmControlBlock* b = nullptr;
                if (findBlock(f, SmBlockFor, 1, &b))
                    b->slot = static_cast<int16_t>(slot);
            }
            break;
        case SmOprForInit:
        case SmOprForTo:
        case SmOprForBy: forPart(f, op); break;
        case SmOprFor:
            if (need(f, 4))
                forTest(f, readInt32(f));
            break;
        case SmOprEndFor:
            if (need(f, 4))
                forStep(f, readInt32(f));
            break;
        case SmOprListInit:
            if (need(f, 2)) {
                const int32_t slot = readInt16(f);
                SmControlBlock* b = nullptr;
                if (findBlock(f, SmBlockList, 1, &b)) {
                    b->slot = static_cast<int16_t>(slot);
                    b->counter = 0;
                }
            }
            break;
        case SmOprListEqual: listEqual(f); break;
        case SmOprListExpr: listAssign(f); break;
        case SmOprList:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                if (findBlock(f, SmBlockList, 0, &b))
                    setBlockEnd(f, b, operand + 5);
            }
            break;
        case SmOprEndList:
            if (need(f, 4)) {
                const int32_t operand = readInt32(f);
                SmControlBlock* b = nullptr;
                if (findBlock(f, SmBlockList, 0, &b))
                    ++b->counter;
                jumpTo(f, operand);
            }
            break;
        case SmOprStmtNumber:
            if (need(f, 4)) {
                statement(f, readInt32(f));
            }
            break;
        case SmOprFuncCall: call(f, false); break;
        case SmOprFuncSpecial: call(f, true); break;
        case SmOprClsFunc: {
            int32_t n = 0;
            const char* text = nullptr;
            if (readString(f, false, &n, &text))
                keepClass(f, n, text);
            break;
        }
        case SmOprReturnExpr:
        case SmOprReturnVoid:
            if (doReturn(f, op == SmOprReturnExpr, result))
                return;
            break;
        case SmOprOn:
            if (need(f, 2)) {
                const int32_t operand = readInt16(f);
                smexepopvalue(&f->scratch1);
                smexeseton(&f->scratch1, operand);
            }
            break;
        case SmOprFuncSFArg:
            if (need(f, 2))
                smsetsfarg(readInt16(f));
            break;
        case SmOprArray:
            if (need(f, 2))
                arrayIndex(f, readInt16(f));
            break;
        case SmOprArrayRange:
            if (need(f, 2)) {
                const int32_t flags = readInt16(f);
                if (f->rangeCount < 16)
                    f->rangeFlags[f->rangeCount++] = flags;
            }
            break;
        case SmOprAryOff:
            if (need(f, 2))
                arrayOffset(f, readInt16(f));
            break;
        case SmOprAryLongOff:
            if (need(f, 4))
                arrayOffset(f, readInt32(f));
            break;
        case SmOprUiCommand:
        case SmOprUiCmdSs:
        case SmOprUiCmdAs:
        case SmOprUiCmdSns:
        case SmOprUiCmdExp:
        case SmOprUiCmdExe: uiCommand(f, op); break;
        case SmOprDump: dump(f); break;
        case SmOprDebugLine: {
            int32_t n = 0;
            const char* text = nullptr;
            if (readString(f, false, &n, &text)) {
                const int32_t k = n < 199 ? n : 199;
                std::memcpy(e.debugLine, text, static_cast<size_t>(k));
                e.debugLine[k] = '\0';
            }
            break;
        }
        default: smerrorint(103, 7000122, op); break;
        }
    }
}

} // namespace

extern "C" {

void smfuncexecute(SmFunction* fn, int32_t count, SmValue* arguments, SmValue* result)
{
    SmExecState& e = ex();
    ++e.runNesting;
    smdynstrreset(&e.uiCommand);
    if (e.currentLevel < 0)
        e.currentLevel = 0;
    if (e.currentLevel == 0) {
        smabortend();
        e.levels[0].argumentCount = 0;
        e.levels[0].arguments = nullptr;
        smexetempfree(&e.levels[0].temps);
    }
    SmCallFrame& level = e.levels[e.currentLevel];
    level.argumentCount = count;
    level.arguments = arguments;
    level.function = fn;
    smexetempfree(&level.temps);
    smvalinit(result);
    // A stopped run leaves its entries behind; the caller's level must not
    // start above them.
    SmStackState& st = smstate().stack;
    const int32_t depth = st.depth;
    SmExecFrame* f = smexestartframe(fn, smexedecodedslot(fn));
    if (f) {
        f->runOwner = 1;
        run(result);
    } else {
        e.currentLevel = -1;
    }
    if (st.depth > depth)
        st.depth = depth;
    if (--e.runNesting == 0) {
        // The outermost result lives on until the next outermost run ends.
        smexetempfree(&e.resultTemps);
        e.resultTemps = e.globalTemps;
        e.globalTemps = nullptr;
    }
}

int32_t smexefindforblock(SmExecFrame* frame, int32_t open, SmControlBlock** block)
{
    const int32_t found = findBlock(frame, SmBlockFor, open, block);
    smexeblockschanged(frame); // the caller may move what it was given
    return found;
}

int32_t smexefindlistblock(SmExecFrame* frame, int32_t open, SmControlBlock** block)
{
    const int32_t found = findBlock(frame, SmBlockList, open, block);
    smexeblockschanged(frame); // the caller may move what it was given
    return found;
}

int32_t smexefindswitchblock(SmExecFrame* frame, int32_t open, SmControlBlock** block)
{
    const int32_t found = findBlock(frame, SmBlockSwitch, open, block);
    smexeblockschanged(frame); // the caller may move what it was given
    return found;
}

} // extern "C"

void smexedropdecoded(const SmFunction* function)
{
    if (SmDecodedCode* d = smexedecodedslot(function))
        *d = SmDecodedCode{};
}

void smexecfreeall()
{
    SmExecState& e = ex();
    while (SmExecFrame* f = e.frame) {
        e.frame = f->previous;
        freeSwitchStrings(f);
        MemFree(kApplication, f, __FILE__, __LINE__);
    }
    while (SmExecFrame* f = e.freeFrames) {
        e.freeFrames = f->previous;
        MemFree(kApplication, f, __FILE__, __LINE__);
    }
    for (int32_t k = 0; k <= SmMaxCallLevel; ++k) {
        MemFree(kApplication, e.argumentStore[k], __FILE__, __LINE__);
        e.argumentStore[k] = nullptr;
        e.argumentCapacity[k] = 0;
    }
    smexetempfree(&e.resultTemps);
    smdynstrreset(&e.uiCommand);
}
