/*
 * Keeps compiled functions in a fixed table: it allocates and frees their memory, chooses which
 * one gives up its slot, and copies new ones in. smfunccopy ties these together by finding a free
 * slot or asking smfuncmakeroom for one, copying the record, calling smfuncallocate and moving
 * names, bounds, data and code into the new memory. The table, its eviction counter and a version
 * number live in the shared state; the version goes up when code memory is requested or released.
 */
#include "sm/symfunc/sm_functions.h"

#include "sm/execute/sm_exec.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_library.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kApplication = 16;
constexpr char kTempName[] = "*temp*";

bool isTemp(const SmFunction& f)
{
    // The terminator falls within the compared range, so a longer name that merely begins with
    // *temp* does not match.
    return std::strncmp(f.name, kTempName, sizeof f.name) == 0;
}

std::string nameOf(const SmFunction& f)
{
    return std::string(f.name, strnlen(f.name, sizeof f.name));
}

int32_t boundsBytes(const SmValue* v)
{
    int32_t n = 0;
    smsymboundssize(v, &n);
    return n;
}

bool dataTravels(const SmValue& v)
{
    return smlibdatatravels(v, v.bounds != nullptr, v.data.pointer != nullptr);
}

// Bytes the copy of f's variables takes in an extra area.
int32_t extraNeeded(const SmFunction* f)
{
    // This must count exactly the pieces smfunccopy places, with the same rounding, because place
    // does not check for the end of the area.
    int64_t used = 0;
    for (int32_t k = 0; k < f->varCount; ++k) {
        const SmValue* v = f->variables[k];
        if (!v)
            continue;
        if (v->name)
            used += smroundup(static_cast<int32_t>(std::strlen(v->name)) + 1);
        used += smroundup(boundsBytes(v));
        const SmValue c = smlibcompiledform(f, v);
        if (dataTravels(c))
            used += smroundup(smsymdatasize(&c, nullptr));
    }
    return static_cast<int32_t>(used);
}

char* place(char*& area, const void* source, int32_t size)
{
    char* at = area;
    std::memcpy(at, source, static_cast<size_t>(size));
    area += smroundup(size);
    return at;
}

int32_t take(SmFunction& f, int32_t index)
{
    // Clearing the flags makes the slot neither running nor saved; the other fields stay until a
    // new record is copied over them.
    smfuncfree(&f);
    f.flags = 0;
    return index;
}

} // namespace

extern "C" {

int32_t smfuncallocate(SmFunction* f)
{
    // The old pointers are dropped without being freed, because smfunccopy passes a record whose
    // pointers still belong to its source. A caller that owns memory through f must free it first.
    f->variables = nullptr;
    f->extraArea = nullptr;
    f->reserved = nullptr;
    f->reserved2 = nullptr;
    f->code = nullptr;
    f->dynamicStorage = nullptr;
    // A function compiled against the global table gets no variable table of its own, so variables
    // and extraArea stay null.
    if (!(f->flags & SmFuncGlobal)) {
        const int32_t n = f->varCount > 0 ? f->varCount : 0;
        const int64_t pointers = smroundup(n * static_cast<int32_t>(sizeof(SmValue*)));
        const int64_t records = smroundup(n * static_cast<int32_t>(sizeof(SmValue)));
        const int64_t extra = smroundup(f->extraSize > 0 ? f->extraSize : 0);
        // One block holds the pointer array, the records and the extra area, in that order. Three
        // variables and 20 extra bytes take 24 + 120 + 20 = 164 before rounding, and the request
        // is never zero.
        const int64_t total = pointers + records + extra > 4 ? pointers + records + extra : 4;
        auto* block = static_cast<char*>(MemAlloc(kApplication, static_cast<uint64_t>(total), __FILE__, __LINE__));
        if (!block) {
            smerrorvoid(204, 7000065);
            return -1;
        }
        // Zeroing gives each record null pointers and class SmClassNone until it is filled.
        std::memset(block, 0, static_cast<size_t>(total));
        f->variables = reinterpret_cast<SmValue**>(block);
        auto* values = reinterpret_cast<SmValue*>(block + pointers);
        for (int32_t k = 0; k < n; ++k)
            f->variables[k] = &values[k];
        f->extraArea = block + pointers + records;
    }
    const int32_t codeBytes = smroundup(f->codeSize) > 4 ? smroundup(f->codeSize) : 4;
    f->code = static_cast<uint8_t*>(MemAlloc(kApplication, static_cast<uint64_t>(codeBytes), __FILE__, __LINE__));
    ++smstate().functions.version;
    // The variable block stays allocated on this failure; the caller releases it with smfuncfree,
    // as smfunccopy does.
    if (!f->code) {
        smerrorvoid(204, 7000065);
        return -1;
    }
    return 0;
}

void smfuncfree(SmFunction* f)
{
    if (smstate().options.debugFtable && f->name[0] != '\0' && f->name[0] != '*')
        smprintmessage(("Freeing function: " + nameOf(*f)).c_str());
    MemFree(kApplication, f->dynamicStorage, __FILE__, __LINE__);
    MemFree(kApplication, f->code, __FILE__, __LINE__);
    // This releases the records and the extra area too, as they share the block; extraArea is
    // therefore only cleared below.
    MemFree(kApplication, f->variables, __FILE__, __LINE__);
    f->dynamicStorage = nullptr;
    if (f->code) {
        ++smstate().functions.version;
        smexedropdecoded(f);
    }
    f->code = nullptr;
    f->variables = nullptr;
    f->extraArea = nullptr;
}

int32_t smfuncholdsdata(const SmFunction* f)
{
    if (f->flags & SmFuncRunning)
        return 1;
    if ((f->flags & SmFuncGlobal) || !f->variables)
        return 0;
    // A STATIC string or array may hold values set by earlier calls, which eviction would lose.
    for (int32_t k = 0; k < f->varCount; ++k) {
        const SmValue* v = f->variables[k];
        if (v && v->storageClass == SmClassStatic && v->data.pointer &&
            (v->bounds || (v->dataType & SmTypeMask) == SmTypeString))
            return 1;
    }
    return 0;
}

int32_t smfuncmakeroom(void)
{
    SmFunctionTable& table = smstate().functions;
    // Immediate code that is not running goes first, as it need not be kept.
    for (int32_t i = 0; i < SmFunctionTableSize; ++i) {
        SmFunction& f = table.records[i];
        if (!(f.flags & SmFuncRunning) && isTemp(f))
            return take(f, i);
    }
    // Makes at most one turn of the table, so it ends even when every function holds data. A
    // failed save also ends the search, with that function left in its slot.
    for (int32_t tries = 0; tries < SmFunctionTableSize; ++tries) {
        const int32_t i = table.evictCounter;
        // The counter moves on before the slot is judged and is kept between calls, so the next
        // search starts beyond the slot taken now.
        table.evictCounter = (table.evictCounter + 1) % SmFunctionTableSize;
        SmFunction& f = table.records[i];
        if (!f.code)
            return take(f, i);
        if (smfuncholdsdata(&f))
            continue;
        // A function with no copy in a file lives on in the temporary library.
        if (!isTemp(f) && !(f.flags & SmFuncSaved) && smlibsavetemporary(&f) != 0)
            return -1;
        return take(f, i);
    }
    return -1;
}

SmFunction* smfunccopy(int32_t replace, const SmFunction* function)
{
    SmFunctionTable& table = smstate().functions;
    int32_t target = -1;
    // The loop does not stop at the first free slot, because with replace set it must meet every
    // function of that name. The source must not be one of those, since they are freed before it
    // is copied.
    for (int32_t i = 0; i < SmFunctionTableSize; ++i) {
        SmFunction& f = table.records[i];
        if (!f.code) {
            target = i;
        } else if (replace && stringncmpnocase(f.name, function->name, SmFunctionNameBytes) == 0) {
            smprintmessage(("Replacing function " + nameOf(f)).c_str());
            smfuncfree(&f);
            target = i;
        }
    }
    if (target < 0)
        target = smfuncmakeroom();
    if (target < 0) {
        smerrorname(204, 7000039, nameOf(*function).c_str());
        return nullptr;
    }

    SmFunction& copy = table.records[target];
    // This also copies the source's pointers, which are not the copy's to free until
    // smfuncallocate has replaced them.
    copy = *function;
    const bool ownTable = !(function->flags & SmFuncGlobal) && function->variables;
    // The area is never smaller than what the variables need, whatever the
    // record says.
    const int32_t needed = ownTable ? extraNeeded(function) : 0;
    if (needed > copy.extraSize)
        copy.extraSize = needed;
    if (smfuncallocate(&copy) != 0) {
        smfuncfree(&copy);
        return nullptr;
    }
    if (ownTable) {
        char* area = copy.extraArea;
        for (int32_t k = 0; k < function->varCount; ++k) {
            const SmValue* v = function->variables[k];
            SmValue* t = copy.variables[k];
            if (!v)
                continue;
            *t = smlibcompiledform(function, v);
            t->name = v->name ? place(area, v->name, static_cast<int32_t>(std::strlen(v->name)) + 1) : nullptr;
            if (v->bounds) {
                t->bounds = reinterpret_cast<int32_t*>(place(area, v->bounds, boundsBytes(v)));
                // The current dimension count is dropped, so 100002 becomes 100000 and the copy
                // starts undimensioned.
                if (t->bounds[0] >= SmVirtualDims)
                    t->bounds[0] = SmVirtualDims;
            }
            // Bounds come before data because smsymdatasize measures with them; until this line
            // the data pointer is still the source's.
            if (dataTravels(*t))
                t->data.pointer = place(area, t->data.pointer, smsymdatasize(t, nullptr));
        }
        // A function that has run holds the data of its STATIC strings and
        // arrays whether or not they had initial values (a recursive call
        // copies it so), so its area may rightly outgrow the size compiled.
        const int32_t used = static_cast<int32_t>(area - copy.extraArea);
        const bool ran = (function->flags & SmFuncResolved) != 0;
        // With 64 stated, a function that has run may use 80 unreported but not 48; one that has
        // not run must use exactly 64.
        if (ran ? used < function->extraSize : used != function->extraSize)
            smlibreportextra(function, copy.extraArea, used, function->extraSize);
    }
    if (function->code && function->codeSize > 0)
        std::memcpy(copy.code, function->code, static_cast<size_t>(function->codeSize));
    // The copy holds the compiled form, so it must be resolved again. SmFuncSaved is kept if the
    // source had it.
    copy.flags &= ~(SmFuncResolved | SmFuncRunning);
    return &copy;
}

} // extern "C"
