/*
 * Keeps a string that holds backquoted text in its unexpanded form until somebody reads it.
 * smunevalassign replaces the holder's data pointer by a block of the old pointer and the text,
 * and marks the type with SmTypeUnevaluated. Reading through smunevalget expands into a temporary
 * record and leaves the form in place, while smunevalexpand swaps the form for its expansion. Both
 * storing paths rely on smunevaldropform, which puts the old pointer back, before an ordinary
 * string is written to the holder.
 */
#include "sm/symfunc/sm_values.h"

#include "sm/execute/sm_temps.h"
#include "sm/execute/sm_valops.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>
#include <string>

// The data word of an unevaluated holder points at {8-byte saved data
// pointer, text}.

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kSavedBytes = 8;

bool unevaluated(const SmValue* value)
{
    return (value->dataType & SmTypeUnevaluated) != 0;
}

const char* textOf(const SmValue* holder)
{
    return static_cast<const char*>(holder->data.pointer) + kSavedBytes;
}

void* savedOf(const SmValue* holder)
{
    void* saved = nullptr;
    std::memcpy(&saved, holder->data.pointer, sizeof saved);
    return saved;
}

// Converts text into the holder, expanding it first; the raw text when the
// expansion fails.
void assignExpanded(SmValue* holder, const char* text)
{
    char* expanded = smexpanddynamic(text);
    smexeassstring(holder, expanded ? expanded : text);
    smdynstrfree(expanded);
}

} // namespace

void smunevaldropform(SmValue* holder)
{
    if (!unevaluated(holder))
        return;
    void* block = holder->data.pointer;
    // The saved pointer lives inside the block, so it must be read before the block is freed.
    holder->data.pointer = block ? savedOf(holder) : nullptr;
    holder->dataType = static_cast<uint8_t>(holder->dataType & SmTypeMask);
    // The block of a temporary is on the list that smunevalassign added it to and is left to that
    // list.
    if (!(holder->flags & SmFlagTempOwned))
        MemFree(kApplication, block, __FILE__, __LINE__);
}

extern "C" {

void smunevalassign(SmValue* target, const char* text)
{
    SmValue* holder = smsymderef(target);
    if (!holder)
        return;
    if (!std::strchr(text, '`')) {
        smunevaldropform(holder);
        smexeassstring(holder, text);
        return;
    }
    // An element's data pointer is a copy that points into the array's storage. A form put there
    // would never reach the array, so the expansion is stored at once.
    if (holder->storageClass == SmClassElement) {
        assignExpanded(holder, text);
        return;
    }
    // The text may be the holder's own: copy it before the old form goes.
    const std::string kept = text;
    smunevaldropform(holder);
    // Eight bytes of pointer plus text and terminator need size + 9. A text of 5 characters uses
    // 14 of the 21 bytes.
    auto* block = static_cast<char*>(MemAlloc(kApplication, kept.size() + 16, __FILE__, __LINE__));
    if (!block) {
        smerrorvoid(103, 7000065);
        return;
    }
    void* saved = holder->data.pointer;
    std::memcpy(block, &saved, sizeof saved);
    std::memcpy(block + kSavedBytes, kept.c_str(), kept.size() + 1);
    holder->data.pointer = block;
    holder->dataType = static_cast<uint8_t>(holder->dataType | SmTypeUnevaluated);
    if (holder->flags & SmFlagTempOwned)
        smexetempadd(-1, SmTempData, block);
}

void smunevalcopy(SmValue* target, SmValue* source)
{
    const SmValue* holder = smsymderef(source);
    if (holder && unevaluated(holder) && holder->data.pointer)
        smunevalassign(target, textOf(holder));
}

// Gives the holder itself for an ordinary value, a temporary record for an unevaluated one, and
// null without a holder or memory. The record is on the temporaries list, so callers don't free
// it.
SmValue* smunevalget(SmValue* value)
{
    SmValue* holder = smsymderef(value);
    if (!holder || !unevaluated(holder))
        return holder;
    auto* record = static_cast<SmValue*>(MemAlloc(kApplication, sizeof(SmValue), __FILE__, __LINE__));
    if (!record) {
        smerrorvoid(103, 7000065);
        return nullptr;
    }
    // A copy of the value the holder had before its text was given.
    SmValue previous = *holder;
    previous.dataType = static_cast<uint8_t>(holder->dataType & SmTypeMask);
    previous.data.pointer = holder->data.pointer ? savedOf(holder) : nullptr;
    // The expansion is assigned into the copy: it keeps the holder's room.
    smsymsetvaluesized(0, &previous, record, true);
    smexetempadd(-1, SmTempValue, record);
    if (holder->data.pointer)
        assignExpanded(record, textOf(holder));
    return record;
}

void smunevalexpand(SmValue* value)
{
    SmValue* holder = smsymderef(value);
    if (!holder || !unevaluated(holder))
        return;
    // The text sits in the block that smunevaldropform gives up, so it is expanded first. When
    // that fails the holder falls back to its saved value, not to the raw text.
    char* expanded = holder->data.pointer ? smexpanddynamic(textOf(holder)) : nullptr;
    smunevaldropform(holder);
    if (expanded)
        smexeassstring(holder, expanded);
    smdynstrfree(expanded);
}

void smunevaldrop(SmValue* value)
{
    if (!unevaluated(value))
        return;
    SmValue* holder = smsymderef(value);
    if (holder)
        smunevaldropform(holder);
}

} // extern "C"
