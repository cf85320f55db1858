/*
 * Gives a function's variables their memory. Locals share one block per function, made by
 * smfuncdynamic and released by smfuncdynamicfree. STATIC and CLASSWIDE variables get records in
 * lasting blocks, listed by function name and by class name, while GLOBALs are tied to records in
 * the global table; smfuncresolve makes these links once and then sets the resolved flag. Freeing
 * static storage or a global cuts the links and clears that flag, so that the next resolve binds
 * the variables afresh.
 */
#include "sm/execute/sm_exec.h"

#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>
#include <string>
#include <vector>

// The storage of a function's locals, STATIC and CLASSWIDE variables, and
// the binding of its GLOBALs to the global table.

struct SmStaticBlock {
    SmStaticBlock* next;
    // Looked up without regard to case. The block starts zeroed and the last byte is never
    // written, so the name is terminated.
    char name[SmFunctionNameBytes];
    int32_t count;
    // Points just behind this header in the same allocation, so freeing the block frees the
    // records too.
    SmValue* records;
};

// Shared by all functions whose names have the same part before the dot, up to 32 characters.
struct SmClassBlock {
    SmClassBlock* next;
    char name[33];
    int32_t count;
    SmValue* records;
};

namespace {

constexpr int32_t kApplication = 16;

SmState& st()
{
    return smstate();
}

// Virtual strings and arrays can grow, so their data has a block of its own and takes no room in
// the fixed layouts.
bool isVirtual(const SmValue* v)
{
    return (v->flags & SmFlagVirtualString) || (v->bounds && v->bounds[0] >= SmVirtualDims);
}

int32_t boundsBytes(const SmValue* v)
{
    int32_t n = 0;
    smsymboundssize(v, &n);
    return n;
}

// Places data of size bytes at *at (with pickets when asked), moving *at on.
void* placeData(char*& at, int32_t size, bool pickets)
{
    // The rear picket goes after the rounded size, not the exact one; smcheckpicket looks for it
    // at the same place.
    const int32_t rounded = smroundup(size);
    if (pickets) {
        std::memset(at, SmPicketBefore, SmPicketBytes);
        at += SmPicketBytes;
    }
    void* data = at;
    at += rounded;
    if (pickets) {
        std::memset(at, SmPicketAfter, SmPicketBytes);
        at += SmPicketBytes;
    }
    return data;
}

void* zeroed(int64_t bytes)
{
    void* block = MemAlloc(kApplication, static_cast<uint64_t>(bytes), __FILE__, __LINE__);
    if (!block) {
        smerrorvoid(204, 7000065);
        return nullptr;
    }
    // Callers depend on the zeros: they end the block names and leave the next link null for
    // appendBlock.
    std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
}

// A separate growable block for a virtual string or array.
void giveVirtualBlock(SmValue* v)
{
    v->data.pointer = smvaluedataalloc(4, false, 204);
    // The growable block is made without pickets, so a flag left set would make smcheckpicket read
    // outside it.
    v->flags &= ~SmFlagPickets;
}

// Drops what a record's storage holds outside its block.
void releaseRecord(SmValue* v)
{
    if (v->dataType & SmTypeUnevaluated)
        smunevaldropform(v);
    // A virtual string is tested first, so an array of virtual strings is released as strings. The
    // record and any data placed in a block remain for the caller.
    if (v->flags & SmFlagVirtualString)
        smvirtstrfree(v, 1);
    else if (v->bounds && v->bounds[0] >= SmVirtualDims)
        smvirtual(v, 1);
}

std::string upper(const char* name)
{
    return smuppercase(name);
}

// The records and storage of a block for the variables of one class, copied
// from their declarations. Returns the storage used (records, bounds and
// data; names and pickets not counted).
struct Layout {
    int32_t count = 0;
    int64_t used = 0;
    // Kept apart from used, because only used is compared with the size the function declares.
    int64_t names = 0;
    // Counts the data areas that get pickets when those are on.
    int32_t withData = 0;
};

// Has to select and size variables just as fillRecords does, since the block is made from these
// sums; any difference would let fillRecords write past its end.
Layout measure(const SmFunction* f, uint8_t cls, bool withNames)
{
    Layout l;
    for (int32_t k = 0; k < f->varCount; ++k) {
        const SmValue* v = f->variables[k];
        if (!v || v->storageClass != cls)
            continue;
        ++l.count;
        l.used += sizeof(SmValue) + smroundup(boundsBytes(v));
        int32_t allocated = 0;
        const int32_t size = smsymdatasize(v, &allocated);
        // A virtual variable adds its record and bounds here but no data.
        if (allocated && !isVirtual(v)) {
            l.used += smroundup(size);
            ++l.withData;
        }
        if (v->name)
            l.names += smroundup(static_cast<int32_t>(std::strlen(v->name)) + 1);
    }
    if (!withNames)
        l.names = 0;
    return l;
}

// Fills the records of a new block from the function's variables of cls and
// points each variable at its record.
void fillRecords(SmFunction* f, uint8_t cls, uint8_t recordClass, SmValue* records, char* at)
{
    // After the record array, each variable's bounds, data and name follow one another in
    // declaration order, with at moving along.
    const bool pickets = st().options.debugPicketgen;
    int32_t k = 0;
    for (int32_t i = 0; i < f->varCount; ++i) {
        SmValue* v = f->variables[i];
        if (!v || v->storageClass != cls)
            continue;
        SmValue* r = &records[k++];
        int32_t* bounds = nullptr;
        if (v->bounds) {
            bounds = reinterpret_cast<int32_t*>(at);
            at += smroundup(boundsBytes(v));
        }
        int32_t allocated = 0;
        const int32_t size = smsymdatasize(v, &allocated);
        const bool virt = isVirtual(v);
        void* data = allocated && !virt ? placeData(at, size, pickets) : nullptr;
        smsymcopyinto(r, v, bounds, data);
        r->slot = -1;
        r->storageClass = recordClass;
        // The declaration's own picket flag says nothing about the new data, so it is removed and
        // set again only if pickets were placed here.
        r->flags = static_cast<int16_t>(v->flags & ~SmFlagPickets);
        if (data && pickets)
            r->flags |= SmFlagPickets;
        if (virt && allocated)
            giveVirtualBlock(r);
        if (v->name) {
            // The name is copied into the block so that the record does not depend on the
            // declaration's memory.
            const size_t n = std::strlen(v->name) + 1;
            std::memcpy(at, v->name, n);
            r->name = at;
            at += smroundup(static_cast<int32_t>(n));
        }
        // Comes last because it overwrites the declaration's data, which smsymcopyinto and
        // smsymdatasize still had to see.
        v->data.value = r;
    }
}

// Pairs variables and records by position alone, without comparing names or types. The
// declarations of this class must therefore stand in the same order as those the block was made
// from.
void bindExisting(SmFunction* f, uint8_t cls, SmValue* records, int32_t count)
{
    int32_t k = 0;
    for (int32_t i = 0; i < f->varCount && k < count; ++i) {
        SmValue* v = f->variables[i];
        if (v && v->storageClass == cls)
            v->data.value = &records[k++];
    }
}

// Makes a block of head bytes followed by the records and storage of the
// variables of cls; null after a report.
template <typename Block>
Block* makeBlock(SmFunction* f, uint8_t cls, uint8_t recordClass, int32_t declared)
{
    const Layout l = measure(f, cls, true);
    const bool pickets = st().options.debugPicketgen;
    // Never smaller than what the declarations need, whatever the size says.
    const int64_t storage = (l.used > declared ? l.used : declared) + l.names + (pickets ? 32 * l.withData : 0);
    // With used 200, declared 160, names 24 and no pickets, 224 bytes are reserved behind the
    // header.
    auto* block = static_cast<Block*>(zeroed(static_cast<int64_t>(sizeof(Block)) + storage));
    if (!block)
        return nullptr;
    block->count = l.count;
    block->records = reinterpret_cast<SmValue*>(block + 1);
    fillRecords(f, cls, recordClass, block->records,
                reinterpret_cast<char*>(block->records) + sizeof(SmValue) * static_cast<size_t>(l.count));
    // A declared size that is too small is reported but does no harm to the block, which was made
    // with the larger figure and is still returned.
    if (l.used > declared)
        smerrorint2(203, 7000070, static_cast<int32_t>(l.used), declared);
    return block;
}

template <typename Block>
void appendBlock(Block*& head, Block* block)
{
    // Walking the links themselves lets an empty list work without a special case.
    Block** tail = &head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = block;
}

void bindStatic(SmFunction* f)
{
    SmStaticBlock* b = st().storage.statics;
    while (b && stringncmpnocase(b->name, f->name, SmFunctionNameBytes) != 0)
        b = b->next;
    // An existing block is reused, so STATIC variables keep their values when a function is
    // resolved again.
    if (b) {
        bindExisting(f, SmClassStatic, b->records, b->count);
        return;
    }
    b = makeBlock<SmStaticBlock>(f, SmClassStatic, SmClassStaticRecord, f->staticSize);
    if (!b)
        return;
    std::memcpy(b->name, f->name, sizeof b->name - 1);
    appendBlock(st().storage.statics, b);
}

void bindClasswide(SmFunction* f)
{
    // "Acct.Open" and "Acct.Close" both give "Acct" and so share one block; a name without a dot
    // serves as its own class.
    char cls[33] = {};
    for (size_t i = 0; i < 32 && f->name[i] && f->name[i] != '.'; ++i)
        cls[i] = f->name[i];
    SmClassBlock* b = st().storage.classes;
    while (b && stringcmpnocase(b->name, cls) != 0)
        b = b->next;
    if (b) {
        bindExisting(f, SmClassClasswide, b->records, b->count);
        return;
    }
    b = makeBlock<SmClassBlock>(f, SmClassClasswide, SmClassClasswideRecord, f->classwideSize);
    if (!b)
        return;
    std::memcpy(b->name, cls, sizeof cls);
    appendBlock(st().storage.classes, b);
}

// Clears the resolved flag of every table function with a variable of cls
// whose record lies in [from, to), and unbinds those variables.
void unresolveBound(uint8_t cls, const void* from, const void* to)
{
    for (SmFunction& f : st().functions.records) {
        if (!f.code || !f.variables || (f.flags & SmFuncGlobal))
            continue;
        for (int32_t k = 0; k < f.varCount; ++k) {
            SmValue* v = f.variables[k];
            // A link into the range shows that the variable belongs to the storage being dropped;
            // to itself is outside.
            if (v && v->storageClass == cls && v->data.pointer >= from && v->data.pointer < to) {
                // Bound afresh at the next call, from a clean declaration.
                v->data = SmData{};
                f.flags &= ~SmFuncResolved;
            }
        }
    }
}

void freeGlobalRecord(SmValue* g)
{
    // The links go before the record does, so no function keeps a pointer to it. The table's mode
    // is 1 only during the removal and is then put back.
    unresolveBound(SmClassGlobal, g, g + 1);
    SmSymbolState& t = st().symbols;
    const int32_t mode = t.mode;
    t.mode = 1;
    smstabremovesym(g);
    t.mode = mode;
}

bool sameDescriptor(const int32_t* a, const int32_t* b)
{
    // Two missing descriptors match, one missing does not.
    if (!a || !b)
        return a == b;
    const bool va = a[0] >= SmVirtualDims, vb = b[0] >= SmVirtualDims;
    // Virtual arrays match each other whatever their current sizes, as these change while running.
    if (va || vb)
        return va && vb;
    // A descriptor is one count and two integers per dimension: two dimensions take 8 * 2 + 4 = 20
    // bytes.
    return std::memcmp(a, b, static_cast<size_t>(8 * a[0] + 4)) == 0;
}

bool compatible(const SmValue* global, const SmValue* v)
{
    if ((global->dataType & SmTypeMask) != (v->dataType & SmTypeMask))
        return false;
    // Fixed strings must agree in maximum length, so 20 against 30 is incompatible; for a virtual
    // string the length is not compared.
    if ((v->dataType & SmTypeMask) == SmTypeString && !(v->flags & SmFlagVirtualString) &&
        global->stringMax != v->stringMax)
        return false;
    return sameDescriptor(global->bounds, v->bounds);
}

// Whether a resolved function other than f declares a GLOBAL of the name.
bool declaredElsewhere(const SmFunction* f, const char* name)
{
    for (const SmFunction& g : st().functions.records) {
        // An unresolved function is passed over: it does not stand in the way of replacing the
        // global.
        if (&g == f || !g.code || !(g.flags & SmFuncResolved) || (g.flags & SmFuncGlobal) || !g.variables)
            continue;
        for (int32_t k = 0; k < g.varCount; ++k) {
            const SmValue* v = g.variables[k];
            if (v && v->storageClass == SmClassGlobal && v->name && stringcmpnocase(v->name, name) == 0)
                return true;
        }
    }
    return false;
}

// A new global record for the declaration, entered into the table; null after a report.
SmValue* enterGlobal(const SmValue* v)
{
    SmValue* g = nullptr;
    smsymnew(v, &g);
    if (!g)
        return nullptr;
    g->storageClass = SmClassGlobalRecord;
    g->slot = -1;
    // Once entered, the record belongs to the table; if the table refuses it, it is released here.
    if (smstabaddglobal(g) != 0) {
        smvalreset(g);
        MemFree(kApplication, g, __FILE__, __LINE__);
        return nullptr;
    }
    return g;
}

bool bindGlobal(SmFunction* f, SmValue* v)
{
    SmValue* g = smstabfindglobal(v->name);
    // A global of another type or shape is replaced only if no other declaration uses the name.
    // Otherwise the conflict is reported and the binding fails.
    if (g && !compatible(g, v)) {
        const SmValue* compiled = st().symbols.mode == 0 ? smstabfindsym(v->name) : nullptr;
        const bool other = compiled && compiled != v && compiled != g;
        if (other || declaredElsewhere(f, v->name)) {
            smerrorname(104, 7000106, v->name);
            // With no function name, the variable is also marked unbound and the symbol table is
            // told that there are deletions to handle.
            if (f->name[0] == '\0') {
                v->storageClass = SmClassUnbound;
                smstabflagdeletions();
            }
            return false;
        }
        smprintmessage(("Overwriting global variable " + upper(v->name)).c_str());
        freeGlobalRecord(g);
        g = nullptr;
    }
    if (!g)
        g = enterGlobal(v);
    if (!g)
        return false;
    v->data.value = g;
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(g, &allocated);
    // A global may reach this point without data, whether new or found in the table, and gets it
    // here; data already present is kept, and with it the value.
    if (allocated && !g->data.pointer && !isVirtual(g)) {
        g->data.pointer = smvaluedataalloc(size, st().options.debugPicketgen, 204);
        if (g->data.pointer && st().options.debugPicketgen)
            g->flags |= SmFlagPickets;
    }
    return true;
}

void freeStaticBlock(SmStaticBlock* b)
{
    for (int32_t k = 0; k < b->count; ++k)
        releaseRecord(&b->records[k]);
    // Must precede the release of the block, after which the variables would point at freed
    // memory.
    unresolveBound(SmClassStatic, b->records, b->records + b->count);
    MemFree(kApplication, b, __FILE__, __LINE__);
}

} // namespace

extern "C" {

void smfuncdynamic(SmFunction* f)
{
    // Storage already present is left alone, so a second call without smfuncdynamicfree in between
    // changes nothing.
    if (f->dynamicSize <= 0 || f->dynamicStorage || !f->variables || (f->flags & SmFuncGlobal))
        return;
    const bool pickets = st().options.debugPicketgen;
    int64_t need = 0;
    // The first pass adds up the room and the second hands it out; both must pick the same
    // variables and count pickets alike.
    for (int32_t k = 0; k < f->varCount; ++k) {
        const SmValue* v = f->variables[k];
        int32_t allocated = 0;
        if (!v || v->storageClass != SmClassLocal)
            continue;
        const int32_t size = smsymdatasize(v, &allocated);
        if (allocated && !isVirtual(v))
            need += smroundup(size) + (pickets ? 2 * SmPicketBytes : 0);
    }
    const int64_t declared = smroundup(f->dynamicSize);
    // Takes the larger figure: a need of 96 against 64 declared gives 96.
    auto* block = static_cast<char*>(zeroed(need > declared ? need : declared));
    if (!block)
        return;
    f->dynamicStorage = block;
    char* at = block;
    for (int32_t k = 0; k < f->varCount; ++k) {
        SmValue* v = f->variables[k];
        int32_t allocated = 0;
        if (!v || v->storageClass != SmClassLocal)
            continue;
        const int32_t size = smsymdatasize(v, &allocated);
        if (!allocated)
            continue;
        if (isVirtual(v)) {
            giveVirtualBlock(v);
            continue;
        }
        // Unlike a STATIC, a local has no separate record: its declaration points straight at the
        // data.
        v->data.pointer = placeData(at, size, pickets);
        if (pickets)
            v->flags |= SmFlagPickets;
        else
            v->flags &= ~SmFlagPickets;
    }
}

void smfuncdynamicfree(SmFunction* f)
{
    if (f->variables && !(f->flags & SmFuncGlobal)) {
        for (int32_t k = 0; k < f->varCount; ++k) {
            SmValue* v = f->variables[k];
            if (!v || v->storageClass != SmClassLocal)
                continue;
            releaseRecord(v);
            // Every local lets go of its data before the block is freed. Data held outside the
            // record loses just its pointer, while data held within it is cleared whole.
            if (smsymdataoutside(v))
                v->data.pointer = nullptr;
            else
                v->data = SmData{};
        }
    }
    MemFree(kApplication, f->dynamicStorage, __FILE__, __LINE__);
    // Lets smfuncdynamic make a new block at its next call.
    f->dynamicStorage = nullptr;
}

void smfuncresolve(SmFunction* f)
{
    if ((f->flags & SmFuncResolved) || !f->variables || (f->flags & SmFuncGlobal))
        return;
    if (f->staticSize != 0)
        bindStatic(f);
    if (f->classwideSize != 0)
        bindClasswide(f);
    bool ok = true;
    for (int32_t k = 0; k < f->varCount; ++k) {
        SmValue* v = f->variables[k];
        // A failed global does not end the loop, so all conflicts are reported in one go. The
        // function then stays unresolved and is tried again next time.
        if (v && v->storageClass == SmClassGlobal && !bindGlobal(f, v))
            ok = false;
    }
    if (ok)
        f->flags |= SmFuncResolved;
}

void smcheckpicket(SmValue* value)
{
    if (!st().options.debugPicketgen || !value)
        return;
    SmValue* h = smsymderef(value);
    if (!h)
        return;
    const uint8_t c = h->storageClass;
    // Only these four classes have storage that may carry pickets.
    if (c != SmClassLocal && c != SmClassStaticRecord && c != SmClassClasswideRecord && c != SmClassGlobalRecord)
        return;
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(h, &allocated);
    // The flag is tested besides the option, because data placed while the option was off has no
    // pickets around it.
    if (!allocated || !(h->flags & SmFlagPickets) || !h->data.pointer)
        return;
    if (h->bounds && h->bounds[0] == SmVirtualDims)
        return; // an empty virtual array
    const auto* data = static_cast<const unsigned char*>(h->data.pointer);
    bool intact = true;
    // Reads backwards from the data through the front picket.
    for (int32_t i = 1; i <= SmPicketBytes; ++i)
        intact = intact && data[-i] == SmPicketBefore;
    const int32_t rounded = smroundup(size);
    for (int32_t i = 0; i < SmPicketBytes; ++i)
        intact = intact && data[rounded + i] == SmPicketAfter;
    if (!intact)
        smerrorname(103, 7000011, h->name);
}

void smfreeglobal(const char* name, int32_t quiet)
{
    if (name) {
        SmValue* g = smstabfindglobal(name);
        if (!g) {
            if (!quiet)
                smprintmessage(("Did not find global " + std::string(name)).c_str());
            return;
        }
        freeGlobalRecord(g);
        if (!quiet)
            smprintmessage(("Cleared global " + std::string(name)).c_str());
        return;
    }
    HashCursor cursor{};
    std::vector<SmValue*> all;
    // The globals are gathered before any is freed, so the cursor never walks a table that is
    // losing entries.
    while (SmValue* g = smstabnextglobal(&cursor))
        all.push_back(g);
    for (SmValue* g : all) {
        if (g->storageClass != SmClassGlobalRecord)
            continue;
        if (!quiet)
            smprintmessage(("Freeing global variable " + std::string(g->name ? g->name : "")).c_str());
        freeGlobalRecord(g);
    }
}

void smfreestatic(const char* name, int32_t quiet)
{
    SmStaticBlock** link = &st().storage.statics;
    while (*link) {
        SmStaticBlock* b = *link;
        // A null name matches every block.
        if (name && stringncmpnocase(b->name, name, SmFunctionNameBytes) != 0) {
            // The link moves on only when a block is kept; after a removal it already leads to the
            // following one.
            link = &b->next;
            continue;
        }
        *link = b->next;
        // Printed before the block is freed, since the name lies inside it.
        if (!quiet)
            smprintmessage(("Freeing static storage for " + std::string(b->name)).c_str());
        freeStaticBlock(b);
    }
}

} // extern "C"

void smstoragefreeall()
{
    smfreestatic(nullptr, 1);
    SmClassBlock* c = st().storage.classes;
    while (c) {
        // Read before the block that holds it is freed.
        SmClassBlock* next = c->next;
        for (int32_t k = 0; k < c->count; ++k)
            releaseRecord(&c->records[k]);
        MemFree(kApplication, c, __FILE__, __LINE__);
        c = next;
    }
    st().storage.classes = nullptr;
}
