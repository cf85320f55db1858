/*
 * Keeps the compiler's symbols reachable in two ways, by name through a hash table and by number
 * through a slot array, once for the function being compiled and once for globals. All state lies
 * in smstate().symbols, where mode picks the table that adding, finding and removing act on.
 * Adding enters the name, then assigns a slot; removing undoes both, takes the symbol's bytes off
 * the running totals and frees it. The begin calls note marks that the finishing calls later cut
 * the function table back to. smstabcreatehashes has to succeed before a named symbol can be
 * entered.
 */
#include "sm/symfunc/sm_symtab.h"

#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kFunctionGrowth = 1000;
constexpr int32_t kNamedGrowth = 500;
constexpr int32_t kNamelessGrowth = 100;
// Slots are 16-bit numbers.
constexpr int32_t kMaxFunctionSymbols = 32768;
constexpr int32_t kMaxNamed = SmNamelessBase;
// Nameless slots run from 30000 to 32767, which leaves room for 2768 of them.
constexpr int32_t kMaxNameless = 32768 - SmNamelessBase;

SmSymbolState& tables()
{
    return smstate().symbols;
}

// Letters are folded to lower case so that names compareName calls equal also hash alike: "Ab" and
// "AB" both give 97 * 31 + 98 = 3105. The mask keeps the result from being negative, and a null
// name gives 0.
int32_t hashName(const void* record)
{
    const char* name = static_cast<const SmValue*>(record)->name;
    uint32_t h = 0;
    for (; name && *name; ++name)
        h = h * 31 + static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*name)));
    return static_cast<int32_t>(h & 0x7FFFFFFF);
}

int32_t compareName(const void* a, const void* b)
{
    const char* x = static_cast<const SmValue*>(a)->name;
    const char* y = static_cast<const SmValue*>(b)->name;
    return stringcmpnocase(x ? x : "", y ? y : "");
}

HashTable* currentHash()
{
    SmSymbolState& t = tables();
    return t.mode == 1 ? t.globalHash : t.functionHash;
}

bool hasName(const SmValue* v)
{
    return v->name && v->name[0] != '\0';
}

void freeName(SmValue* v)
{
    MemFree(kApplication, v->name, __FILE__, __LINE__);
    v->name = nullptr;
}

int32_t rounded(int32_t n)
{
    return smroundup(n);
}

int32_t boundsSize(const SmValue* v)
{
    int32_t n = 0;
    smsymboundssize(v, &n);
    return n;
}

// The rounded data size when the data lies outside the record, else 0.
int32_t allocatedSize(const SmValue* v)
{
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(v, &allocated);
    // A string with a maximum of 9 needs 10 bytes and counts as 12; a scalar INTEGER kept in the
    // record counts as 0.
    return allocated ? rounded(size) : 0;
}

// Frees the storage a symbol owns and the symbol itself.
void freeSymbol(SmValue* v)
{
    const bool owned = smsymdataoutside(v) && v->data.pointer;
    // Only these three classes own their data block. For any other class the pointer is left
    // alone, since the data is not this record's to free.
    const bool freesData = owned && ((v->storageClass == SmClassConstant) || v->storageClass == SmClassStatic ||
                                     v->storageClass == SmClassGlobalRecord);
    // The flags must still be intact here, as they tell whether the block starts with guard bytes
    // ahead of the pointer.
    if (freesData)
        smvaluedatafree(v->data.pointer, v->flags);
    MemFree(kApplication, v->bounds, __FILE__, __LINE__);
    freeName(v);
    MemFree(kApplication, v, __FILE__, __LINE__);
}

// Takes the symbol out of its slot array and closes the gap.
void unslot(SmValue** array, int32_t& count, int32_t base, SmValue* v)
{
    // The symbol's own slot number is tried first; if the array disagrees, a linear search finds
    // the symbol, and one that is not there changes nothing.
    int32_t index = v->slot - base;
    if (index < 0 || index >= count || array[index] != v) {
        index = -1;
        for (int32_t k = 0; k < count; ++k)
            if (array[k] == v)
                index = k;
        if (index < 0)
            return;
    }
    // Later symbols are renumbered as they move down: taking out slot 2 of five turns slots 3 and
    // 4 into 2 and 3. A slot number remembered elsewhere may then name another symbol.
    for (int32_t k = index; k + 1 < count; ++k) {
        array[k] = array[k + 1];
        array[k]->slot = static_cast<int16_t>(base + k);
    }
    --count;
}

// Grows a slot array by step entries, up to limit; false when it cannot.
bool grow(SmValue**& array, int32_t& capacity, int32_t step, int32_t limit)
{
    if (capacity >= limit)
        return false;
    // The last step is cut to the limit: a function table of 32000 entries grows to 32768, not
    // 33000. On failure the array and capacity stay as they were.
    const int32_t wanted = capacity + step < limit ? capacity + step : limit;
    auto* bigger = static_cast<SmValue**>(MemReAlloc(kApplication, array,
                                                     static_cast<uint64_t>(wanted) * sizeof(SmValue*), __FILE__,
                                                     __LINE__));
    if (!bigger)
        return false;
    array = bigger;
    capacity = wanted;
    return true;
}

// The total spans two separate slot ranges, so it is a count and not a bound for global slot
// numbers.
void countGlobals()
{
    SmSymbolState& t = tables();
    t.globalRecord.varCount = t.namedCount + t.namelessCount;
}

// Slot 30002 is nameless[2], provided at least three nameless symbols exist; a number in the gap
// above the last named slot gives null.
SmValue* globalSlot(int32_t slot)
{
    SmSymbolState& t = tables();
    if (slot >= SmNamelessBase)
        return slot - SmNamelessBase < t.namelessCount ? t.nameless[slot - SmNamelessBase] : nullptr;
    return slot >= 0 && slot < t.namedCount ? t.named[slot] : nullptr;
}

// Enters a named symbol into a hash table: 0, or the reported code.
int32_t enterName(HashTable* table, SmValue* v)
{
    // A missing table is handled like result 2. Result 1 has its own code, and every other failure
    // is reported as 7000043.
    const int32_t rc = table ? hashinsert(table, v) : 2;
    if (rc == 0)
        return 0;
    if (rc == 1) {
        smerrorname(5, 7000035, v->name);
        return 7000035;
    }
    smerrorname(6, 7000043, v->name);
    return 7000043;
}

// Removes the function table's symbols from the highest slot down to mark.
void finish(int32_t mark, int32_t quiet, int32_t unusedCode, const char* label)
{
    // Mode 0 is forced because smstabremovesym works on the current table; it stays in force after
    // the return.
    SmSymbolState& t = tables();
    t.mode = 0;
    SmFunction& record = t.compileRecord;
    // Taking the last symbol each time means nothing has to be renumbered. With a mark of 3 and
    // six symbols, slots 5, 4 and 3 go. The loop ends because each removal lowers varCount.
    while (record.varCount > mark && record.varCount > 0) {
        SmValue* v = record.variables[record.varCount - 1];
        // The report has to come before the removal, which frees the name. Arguments are exempt
        // from it.
        if (!quiet && v->storageClass != SmClassArgument && !(v->flags & SmFlagReferenced))
            smerrorname(201, unusedCode, v->name);
        smstabremovesym(v);
    }
    // Removal subtracts the storage of locals and statics, so a total that is still not zero is
    // printed with the caller's label.
    if (record.staticSize != 0 || record.dynamicSize != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "%s static=%d dynamic=%d", label, record.staticSize, record.dynamicSize);
        smerroroutput(text);
        smflushoutput();
    }
}

} // namespace

bool smstabcreatehashes()
{
    SmSymbolState& t = tables();
    if (!t.functionHash)
        t.functionHash = hashcreate(hashName, compareName, 211, 0, "sm_function_symbols");
    if (!t.globalHash)
        t.globalHash = hashcreate(hashName, compareName, 997, 0, "sm_global_symbols");
    // smfuncgetvar relies on this flag to read the global record through the two slot ranges
    // instead of its variables array.
    t.globalRecord.flags |= SmFuncGlobal;
    return t.functionHash && t.globalHash;
}

// Symbols are freed directly rather than through smstabremovesym, as the totals and slot numbers
// are thrown away anyway. The final assignment drops the stale pointers, after which
// smstabcreatehashes can build the tables again.
void smstabfreeall()
{
    SmSymbolState& t = tables();
    for (int32_t k = 0; k < t.compileRecord.varCount; ++k)
        freeSymbol(t.compileRecord.variables[k]);
    for (int32_t k = 0; k < t.namedCount; ++k)
        freeSymbol(t.named[k]);
    for (int32_t k = 0; k < t.namelessCount; ++k)
        freeSymbol(t.nameless[k]);
    MemFree(kApplication, t.compileRecord.variables, __FILE__, __LINE__);
    MemFree(kApplication, t.named, __FILE__, __LINE__);
    MemFree(kApplication, t.nameless, __FILE__, __LINE__);
    if (t.functionHash)
        hashdestroy(t.functionHash);
    if (t.globalHash)
        hashdestroy(t.globalHash);
    t = SmSymbolState{};
}

extern "C" {

SmFunction* smstabcurrent(void)
{
    SmSymbolState& t = tables();
    return t.mode == 1 ? &t.globalRecord : &t.compileRecord;
}

// No symbol is removed here. The mark makes STabFinitClass spare whatever the function table
// already holds.
void smstabreset(void)
{
    SmSymbolState& t = tables();
    t.classwideSize = 0;
    t.mode = 0;
    t.compileRecord.flags = 0;
    t.classMark = t.compileRecord.varCount;
}

// If the class has left four symbols in slots 0 to 3, the mark is 4, and STabFinitFunc removes
// slot 4 and up while those four survive.
void smstabbeginfunc(void)
{
    SmSymbolState& t = tables();
    t.mode = 0;
    t.functionMark = t.compileRecord.varCount;
    t.classwideMark = t.classwideSize;
}

void smstabbeginglobal(void)
{
    SmSymbolState& t = tables();
    t.mode = 1;
    t.globalMark = t.globalRecord.varCount;
}

void smstabsetscope(int32_t slot)
{
    tables().currentSlot = slot;
    // Without this, smstablastsym would go on returning the remembered symbol instead of the one
    // at the new slot.
    tables().lastSymbol = nullptr;
}

int32_t smstabgetscope(void)
{
    return tables().currentSlot;
}

void smsetstateword(int32_t storageClass)
{
    tables().declarationClass = storageClass;
}

int32_t smgetstateword(void)
{
    return tables().declarationClass;
}

void smstabflagdeletions(void)
{
    tables().deletionsPending = true;
}

// Each failure undoes the steps before it, so a null result leaves no half-entered symbol behind.
// On success the new symbol becomes both the last symbol and the current slot.
SmValue* smstabaddfunc(const char* name, int32_t dataType, int32_t storageClass)
{
    SmSymbolState& t = tables();
    SmFunction& record = t.compileRecord;
    // Room in the function table is secured before anything is allocated; for the global table
    // smstabaddsym does this later.
    if (t.mode == 0 && record.varCount >= t.functionCapacity &&
        !grow(record.variables, t.functionCapacity, kFunctionGrowth, kMaxFunctionSymbols)) {
        smerrorname(6, 7000117, name);
        return nullptr;
    }
    auto* v = static_cast<SmValue*>(MemAlloc(kApplication, sizeof(SmValue), __FILE__, __LINE__));
    if (!v) {
        smerrorvoid(6, 7000065);
        return nullptr;
    }
    smvalinit(v);
    v->dataType = static_cast<uint8_t>(dataType);
    v->storageClass = static_cast<uint8_t>(storageClass);
    int32_t nameExtra = 0;
    if (name) {
        const size_t n = std::strlen(name) + 1;
        v->name = static_cast<char*>(MemAlloc(kApplication, n, __FILE__, __LINE__));
        if (!v->name) {
            MemFree(kApplication, v, __FILE__, __LINE__);
            smerrorvoid(6, 7000065);
            return nullptr;
        }
        std::memcpy(v->name, name, n);
        // The function record's extra size includes its names, rounded up to 4: "Count" takes 6
        // bytes with its NUL and adds 8. The global table keeps no such total.
        if (t.mode == 0)
            nameExtra = rounded(static_cast<int32_t>(n));
    }
    if (hasName(v) && enterName(currentHash(), v) != 0) {
        freeSymbol(v);
        return nullptr;
    }
    if (t.mode == 1) {
        if (smstabaddsym(v) != 0) {
            // The name must leave the hash table before the record is freed, or a later lookup
            // would reach freed memory.
            if (hasName(v))
                hashdelete(t.globalHash, v);
            freeSymbol(v);
            return nullptr;
        }
    } else {
        v->slot = static_cast<int16_t>(record.varCount);
        record.variables[record.varCount++] = v;
        record.extraSize += nameExtra;
    }
    t.lastSymbol = v;
    t.currentSlot = v->slot;
    return v;
}

// Only a slot is assigned here; the hash table is the caller's business, and on failure the caller
// still owns the symbol. Function names share the nameless range although they have a name.
int32_t smstabaddsym(SmValue* v)
{
    SmSymbolState& t = tables();
    if (hasName(v) && v->storageClass != SmClassFunctionName) {
        if (t.namedCount >= t.namedCapacity && !grow(t.named, t.namedCapacity, kNamedGrowth, kMaxNamed)) {
            smerrorname(104, 7000117, v->name);
            return 7000117;
        }
        v->slot = static_cast<int16_t>(t.namedCount);
        t.named[t.namedCount++] = v;
    } else {
        if (t.namelessCount >= t.namelessCapacity &&
            !grow(t.nameless, t.namelessCapacity, kNamelessGrowth, kMaxNameless)) {
            smerrorname(104, 7000117, v->name);
            return 7000117;
        }
        v->slot = static_cast<int16_t>(SmNamelessBase + t.namelessCount);
        t.nameless[t.namelessCount++] = v;
    }
    countGlobals();
    return 0;
}

// The global table is used whatever the mode. A failure takes the name out again but does not free
// the record, and neither the last symbol nor the current slot changes.
int32_t smstabaddglobal(SmValue* v)
{
    SmSymbolState& t = tables();
    if (hasName(v)) {
        const int32_t rc = enterName(t.globalHash, v);
        if (rc != 0)
            return rc;
    }
    const int32_t rc = smstabaddsym(v);
    if (rc != 0 && hasName(v))
        hashdelete(t.globalHash, v);
    return rc;
}

SmValue* smstabfindsym(const char* name)
{
    if (!name || !*name || !currentHash())
        return nullptr;
    // A key with nothing but a name is enough, because hashing and comparing read no other field.
    SmValue key{};
    key.name = const_cast<char*>(name);
    return static_cast<SmValue*>(hashfind(currentHash(), &key));
}

int32_t smprsfindsym(const char* name)
{
    const SmValue* v = smstabfindsym(name);
    return v ? v->slot : -1;
}

SmValue* smstabfindglobal(const char* name)
{
    HashTable* table = tables().globalHash;
    if (!name || !*name || !table)
        return nullptr;
    SmValue key{};
    key.name = const_cast<char*>(name);
    return static_cast<SmValue*>(hashfind(table, &key));
}

// Walks the hash table, so symbols without a name are not visited; those can be reached by slot.
SmValue* smstabnextglobal(HashCursor* cursor)
{
    HashTable* table = tables().globalHash;
    return table ? static_cast<SmValue*>(hashiterate(table, cursor)) : nullptr;
}

// Forgetting the last symbol makes the next smstablastsym look up the current slot, which this
// call does not change.
SmValue* smstabgetentry(int32_t slot)
{
    tables().lastSymbol = nullptr;
    return smfuncgetvar(smstabcurrent(), slot);
}

SmValue* smstablastsym(void)
{
    SmSymbolState& t = tables();
    return t.lastSymbol ? t.lastSymbol : smstabgetentry(t.currentSlot);
}

SmValue* smfuncgetvar(const SmFunction* f, int32_t slot)
{
    if (f->flags & SmFuncGlobal)
        return globalSlot(slot);
    return f->variables && slot >= 0 && slot < f->varCount ? f->variables[slot] : nullptr;
}

// The symbol must belong to the current table, since mode decides which hash table and slot array
// it is taken from. Its name is needed for the hash lookup and the size sums, so the record is
// freed last.
void smstabremovesym(SmValue* v)
{
    SmSymbolState& t = tables();
    t.lastSymbol = nullptr;
    if (hasName(v) && currentHash())
        hashdelete(currentHash(), v);
    // Dropping the unevaluated form first lets the sizes below be measured on the data that
    // remains.
    smunevaldrop(v);

    if (t.mode == 0) {
        SmFunction& record = t.compileRecord;
        const int32_t data = allocatedSize(v);
        const int32_t bounds = rounded(boundsSize(v));
        record.extraSize -= bounds;
        if (v->name)
            record.extraSize -= rounded(static_cast<int32_t>(std::strlen(v->name)) + 1);
        switch (v->storageClass) {
        case SmClassConstant: record.extraSize -= data; break;
        case SmClassLocal: record.dynamicSize -= data; break;
        case SmClassStatic:
            // A static's space in the static block is a whole value record plus its bounds and
            // data. A string of maximum 9 without bounds therefore gives back 12 bytes plus
            // sizeof(SmValue).
            record.staticSize -= data + bounds + static_cast<int32_t>(sizeof(SmValue));
            // The extra area held the data only if the static was given some; its bounds were
            // already subtracted above.
            if (smsymdataoutside(v) && v->data.pointer)
                record.extraSize -= data;
            break;
        // Classwide storage is totalled in the table state, not in the function's record.
        case SmClassClasswide: t.classwideSize -= data + bounds + static_cast<int32_t>(sizeof(SmValue)); break;
        default: break;
        }
    }

    if (t.mode == 0) {
        unslot(t.compileRecord.variables, t.compileRecord.varCount, 0, v);
    } else {
        if (v->slot >= SmNamelessBase)
            unslot(t.nameless, t.namelessCount, SmNamelessBase, v);
        else
            unslot(t.named, t.namedCount, 0, v);
        countGlobals();
    }
    freeSymbol(v);
}

void smstabremovename(const char* name)
{
    tables().lastSymbol = nullptr;
    if (SmValue* v = smstabfindsym(name))
        smstabremovesym(v);
}

void smstabremoveindex(int32_t slot)
{
    if (SmValue* v = smstabgetentry(slot))
        smstabremovesym(v);
}

void smstabremoveglobal(const char* name)
{
    SmSymbolState& t = tables();
    const int32_t mode = t.mode;
    // Lookup and removal both follow the mode, so it is switched for the call and then put back.
    t.mode = 1;
    smstabremovename(name);
    t.mode = mode;
}

// Nameless symbols and function names go on every call, named ones only after smstabflagdeletions.
// The global table is left current.
void smstabdelete(void)
{
    SmSymbolState& t = tables();
    smstabbeginglobal();
    while (t.namelessCount > 0)
        smstabremovesym(t.nameless[t.namelessCount - 1]);
    if (!t.deletionsPending)
        return;
    t.deletionsPending = false;
    // Going downward keeps k valid, because a removal shifts only symbols already looked at.
    for (int32_t k = t.namedCount - 1; k >= 0; --k) {
        SmValue* v = t.named[k];
        if (v->storageClass != SmClassUnbound)
            continue;
        // The message needs the name, which the removal frees.
        if (hasName(v))
            smprintmessage(("Deleting definition " + smuppercase(v->name)).c_str());
        smstabremovesym(v);
    }
}

void STabFinitFunc(int32_t quiet)
{
    finish(tables().functionMark, quiet, 7000139, "STabFinitFunc");
}

void STabFinitClass(int32_t quiet)
{
    finish(tables().classMark, quiet, 7000140, "STabFinitClass");
    // The class is finished, so its classwide total starts again from zero whatever the removals
    // left.
    tables().classwideSize = 0;
}

} // extern "C"
