/*
 * Keeps the operand stack that expression evaluation pushes to and pops from, shared by every call
 * level. Each level sees only the entries above its own base, which smexestacksave sets to the
 * current depth and smexestackrestore returns to. An entry is either a bare scalar, whose kind
 * doubles as its type, or a whole value record held as a reference or a copy. Pops convert between
 * types where allowed and report a wrong type or an underflow, leaving zero or an untouched
 * target.
 */
#include "sm/execute/sm_stack.h"

#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_values.h"

namespace {

constexpr int32_t kSeverity = 104;
constexpr int32_t kWrongType = 7000113;
constexpr int32_t kOverflow = 7000114;
constexpr int32_t kUnderflow = 7000115;

SmStackState& stack()
{
    return smstate().stack;
}

// The current level's base; nothing running pops down to 0.
int32_t* baseSlot()
{
    SmExecState& exec = smstate().exec;
    // A level outside the table has no slot: base() then reads 0 and smexestacksave does nothing.
    if (exec.currentLevel < 0 || exec.currentLevel > SmMaxCallLevel)
        return nullptr;
    return &exec.levels[exec.currentLevel].stackBase;
}

int32_t base()
{
    const int32_t* slot = baseSlot();
    return slot ? *slot : 0;
}

bool holdsRecord(const SmStackEntry& e)
{
    return e.kind == SmStackReference || e.kind == SmStackCopy;
}

// Works only because the scalar kinds share their numbers with the data types; literalOf relies on
// the same match.
int32_t typeOf(const SmStackEntry& e)
{
    return holdsRecord(e) ? (e.value.dataType & SmTypeMask) : e.kind;
}

void wrongType(const SmStackEntry& e)
{
    smerrorname(kSeverity, kWrongType, e.value.name);
}

// A new top entry of the kind, its value empty; null after the report.
SmStackEntry* push(int32_t kind)
{
    SmStackState& s = stack();
    if (s.depth >= SmStackSize) {
        smerrorvoid(kSeverity, kOverflow);
        return nullptr;
    }
    SmStackEntry& e = s.entries[s.depth++];
    e.kind = kind;
    // The slot may still hold an old value, since smexestackrestore lowers the depth without
    // clearing anything.
    smvalinit(&e.value);
    return &e;
}

// The popped entry; its value is emptied by the Popped guard once read.
SmStackEntry* pop()
{
    SmStackState& s = stack();
    // Tested against the level's base, not 0: with base 5 and depth 5 this is an underflow,
    // although five entries of the callers lie below.
    if (s.depth <= base()) {
        smerrorvoid(kSeverity, kUnderflow);
        return nullptr;
    }
    // The slot now lies above the depth, so the pointer is good only until the next push reuses
    // it.
    SmStackEntry& e = s.entries[--s.depth];
    return &e;
}

// Pops on construction. The destructor runs after a return expression has been evaluated, so a pop
// method can return straight from the entry.
struct Popped {
    SmStackEntry* entry = pop();
    ~Popped()
    {
        if (entry)
            smvalinit(&entry->value);
    }
};

// A scalar entry as a nameless literal record of its type.
SmValue literalOf(const SmStackEntry& e)
{
    SmValue v;
    smvalinit(&v);
    v.storageClass = SmClassLiteral;
    v.dataType = static_cast<uint8_t>(e.kind);
    v.data = e.value.data;
    return v;
}

// The level is handed on to smsymsetvalue. A scalar first becomes a temporary literal, because
// that call takes a record.
void popInto(int32_t level, SmValue* target)
{
    Popped p;
    if (!p.entry)
        return;
    if (holdsRecord(*p.entry)) {
        smsymsetvalue(level, &p.entry->value, target);
        return;
    }
    SmValue literal = literalOf(*p.entry);
    smsymsetvalue(level, &literal, target);
}

// Kind 101 as it stands, kind 102 by a copy; false for any other kind.
bool popReference(SmStackEntry& e, SmValue* target)
{
    // The copied reference still points at the variable, so the target leads to the variable
    // itself and not to a snapshot.
    if (e.kind == SmStackReference) {
        *target = e.value;
        return true;
    }
    if (e.kind == SmStackCopy) {
        smsymcopyvalue(&e.value, target);
        return true;
    }
    return false;
}

} // namespace

extern "C" {

void smexestackreset(void)
{
    SmStackState& s = stack();
    if (!s.needsReset)
        return;
    // Goes over all slots, not just those below the depth, because restored levels leave old
    // values above it.
    for (SmStackEntry& e : s.entries)
        smvalinit(&e.value);
    s.depth = 0;
    smstate().exec.levels[0].stackBase = 0;
    s.needsReset = false;
}

int32_t smexestackdepth(void)
{
    // Counts the current level's entries only: depth 8 over base 5 gives 3.
    return stack().depth - base();
}

void smexestacksave(void)
{
    if (int32_t* slot = baseSlot())
        *slot = stack().depth;
}

void smexestackrestore(void)
{
    // Drops everything pushed since smexestacksave on this level; the values stay in their slots
    // until overwritten or reset.
    stack().depth = base();
}

void smexepushint(int32_t value)
{
    // Only the data is filled in; the type of a scalar lives in the entry's kind, not in
    // value.dataType.
    if (SmStackEntry* e = push(SmStackInteger))
        e->value.data.integer = value;
}

void smexepushlogical(int32_t value)
{
    if (SmStackEntry* e = push(SmStackLogical))
        e->value.data.logical = value;
}

void smexepushreal(float value)
{
    if (SmStackEntry* e = push(SmStackReal))
        e->value.data.real = value;
}

void smexepushwidget(SmWidget value)
{
    if (SmStackEntry* e = push(SmStackWidget))
        e->value.data.widget = value;
}

void smexepushvalue(SmValue* value)
{
    if (SmStackEntry* e = push(SmStackCopy))
        smsymsetvalue(0, value, &e->value);
}

void smexepushresult(SmValue* value)
{
    smexepushvalue(value);
}

void smexepushcopy(SmValue* value)
{
    if (SmStackEntry* e = push(SmStackCopy))
        smsymcopyvalue(value, &e->value);
}

void smexepushref(SmValue* variable)
{
    SmStackEntry* e = push(SmStackReference);
    if (!e)
        return;
    // The whole record is copied first, so that type, bounds and name are at hand; the two lines
    // after it must follow, or the copy would undo them. The variable has to outlive the entry.
    e->value = *variable;
    e->value.storageClass = SmClassReference;
    e->value.data.value = variable;
}

int32_t smexetopkind(int32_t n)
{
    SmStackState& s = stack();
    if (n < 0 || s.depth - base() < n) {
        smerrorvoid(kSeverity, kUnderflow);
        return 0;
    }
    // Starts as integer and turns to 2 at the first real, never back: integer, real, integer gives
    // 2. With n of 0 the answer is 1, and 0 means an error was reported. Nothing is popped.
    int32_t kind = 1;
    for (int32_t i = s.depth - n; i < s.depth; ++i) {
        const SmStackEntry& e = s.entries[i];
        const int32_t type = typeOf(e);
        if (type == SmTypeReal) {
            kind = 2;
        } else if (type != SmTypeInteger) {
            wrongType(e);
            return 0;
        }
    }
    return kind;
}

int32_t smexetoptype(void)
{
    const SmStackState& s = stack();
    if (s.depth <= base()) {
        smerrorvoid(kSeverity, kUnderflow);
        return 0;
    }
    return typeOf(s.entries[s.depth - 1]);
}

int32_t smexepopint(void)
{
    Popped p;
    if (!p.entry)
        return 0;
    SmStackEntry& e = *p.entry;
    switch (e.kind) {
    case SmStackInteger: return e.value.data.integer;
    case SmStackReal: return smtruncreal(e.value.data.real);
    default: break;
    }
    const int32_t type = typeOf(e);
    // A widget is accepted as an integer only from a record entry, not from a bare widget entry.
    if (holdsRecord(e) && (type == SmTypeInteger || type == SmTypeReal || type == SmTypeWidget))
        return smsymgetint(&e.value);
    wrongType(e);
    return 0;
}

float smexepopreal(void)
{
    Popped p;
    if (!p.entry)
        return 0.0f;
    SmStackEntry& e = *p.entry;
    switch (e.kind) {
    case SmStackInteger: return static_cast<float>(e.value.data.integer);
    case SmStackReal: return e.value.data.real;
    default: break;
    }
    const int32_t type = typeOf(e);
    if (holdsRecord(e) && (type == SmTypeInteger || type == SmTypeReal))
        return smsymgetreal(&e.value);
    wrongType(e);
    return 0.0f;
}

int32_t smexepoplogical(void)
{
    Popped p;
    if (!p.entry)
        return 0;
    SmStackEntry& e = *p.entry;
    const int32_t type = typeOf(e);
    if (e.kind == SmStackLogical)
        return e.value.data.logical != 0;
    // Integers pass as logicals, bare or in a record, but with a report; 5 gives 1.
    if (type == SmTypeInteger) {
        smerrorname(101, 7000131, e.value.name);
        return (holdsRecord(e) ? smsymgetint(&e.value) : e.value.data.integer) != 0;
    }
    if (holdsRecord(e) && type == SmTypeLogical)
        return smsymgetint(&e.value) != 0;
    wrongType(e);
    return 0;
}

SmWidget smexepopwidget(void)
{
    Popped p;
    if (!p.entry)
        return 0;
    SmStackEntry& e = *p.entry;
    if (e.kind == SmStackWidget)
        return e.value.data.widget;
    if (holdsRecord(e) && typeOf(e) == SmTypeWidget)
        return smsymgetwidget(&e.value);
    wrongType(e);
    return 0;
}

void smexepopvalue(SmValue* target)
{
    Popped p;
    if (!p.entry)
        return;
    // Takes string records only; any other entry is popped and reported, and the target keeps its
    // value.
    if (holdsRecord(*p.entry) && typeOf(*p.entry) == SmTypeString)
        smsymsetvalue(0, &p.entry->value, target);
    else
        wrongType(*p.entry);
}

void smexepopany(SmValue* target)
{
    popInto(0, target);
}

void smexepopassign(int32_t level, SmValue* target)
{
    popInto(level, target);
}

void smexepopref(SmValue* target)
{
    Popped p;
    if (p.entry && !popReference(*p.entry, target))
        wrongType(*p.entry);
}

void smexepopoperand(SmValue* target)
{
    SmStackState& s = stack();
    // Looks at the top before popping, because popInto pops for itself and a second guard would
    // take two entries. An empty stack also falls through to popInto, which reports the underflow.
    if (s.depth > base() && holdsRecord(s.entries[s.depth - 1])) {
        Popped p;
        popReference(*p.entry, target);
        return;
    }
    popInto(0, target);
}

} // extern "C"
