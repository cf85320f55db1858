// Stand-ins for the unevaluated-string routines, owned by the expression
// stack and strings module. Without backquote expansion a text cannot be
// evaluated: reading an unevaluated value finds no value, and evaluating one
// in place fails as an expansion does, leaving the previous value.
#include "sm/symfunc/sm_values.h"

#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_report.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>

namespace {

constexpr int32_t kApplication = 16;

bool unevaluated(const SmValue* value)
{
    return (value->dataType & SmTypeUnevaluated) != 0;
}

// Back to the data the holder had before its text was given.
void dropForm(SmValue* holder)
{
    void* block = holder->data.pointer;
    void* saved = nullptr;
    if (block)
        std::memcpy(&saved, block, sizeof saved);
    holder->data.pointer = saved;
    holder->dataType = static_cast<uint8_t>(holder->dataType & SmTypeMask);
    if (!(holder->flags & SmFlagTempOwned))
        MemFree(kApplication, block, __FILE__, __LINE__);
}

} // namespace

extern "C" {

// Owned by the expression stack and strings module.
[[gnu::weak]] SmValue* smunevalget(SmValue* value)
{
    SmValue* holder = smsymderef(value);
    return holder && !unevaluated(holder) ? holder : nullptr;
}

// Owned by the expression stack and strings module.
[[gnu::weak]] void smunevalexpand(SmValue* value)
{
    SmValue* holder = smsymderef(value);
    if (holder && unevaluated(holder))
        dropForm(holder);
}

// Owned by the expression stack and strings module: only the keeping of a
// backquoted text; plain text needs assignment.
[[gnu::weak]] void smunevalassign(SmValue* target, const char* text)
{
    SmValue* holder = smsymderef(target);
    if (!holder)
        return;
    if (!std::strchr(text, '`') || holder->storageClass == SmClassElement) {
        smerrorname(103, 7000006, target->name);
        return;
    }
    if (unevaluated(holder))
        dropForm(holder);
    const size_t n = std::strlen(text);
    auto* block = static_cast<char*>(MemAlloc(kApplication, n + 16, __FILE__, __LINE__));
    if (!block) {
        smerrorvoid(103, 7000065);
        return;
    }
    void* saved = holder->data.pointer;
    std::memcpy(block, &saved, sizeof saved);
    std::memcpy(block + 8, text, n + 1);
    holder->data.pointer = block;
    holder->dataType = static_cast<uint8_t>(holder->dataType | SmTypeUnevaluated);
    if (holder->flags & SmFlagTempOwned)
        smexetempadd(-1, SmTempData, block);
}

// Owned by the expression stack and strings module.
[[gnu::weak]] void smunevaldrop(SmValue* value)
{
    if (!unevaluated(value))
        return;
    SmValue* holder = smsymderef(value);
    if (holder && unevaluated(holder))
        dropForm(holder);
}

} // extern "C"
