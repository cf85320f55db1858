/*
 * Allocates, resizes and releases the run-time storage of virtual strings and arrays. Each entry
 * point resolves the holder, drops any unevaluated form, works on the raw allocator address, and
 * ends in setData, which installs the new pointer together with its flags and registration. The
 * string maximum or dimension marker is updated afterwards to match the new block. Failures are
 * returned as codes, with 0 for success.
 */
#include "sm/misc/sm_dynstr.h"

#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstdio>
#include <cstring>

// VIRTUAL strings and arrays get their storage at run time. A block owned by
// the temporaries is registered by the address the allocator gave, so every
// replacement moves that registration along.

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kSeverity = 203;
constexpr int32_t kBadLength = 7000126;
constexpr int32_t kNotVirtualString = 7000127;
constexpr int32_t kNotVirtualArray = 7000130;

// A negative number means that the format takes only the address; otherwise the number is printed
// before it.
void trace(const char* format, int64_t a, const void* block)
{
    if (!smstate().options.debugMemory)
        return;
    char text[80];
    const auto address = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block));
    if (a < 0)
        std::snprintf(text, sizeof text, format, address);
    else
        std::snprintf(text, sizeof text, format, static_cast<int>(a), address);
    smtraceoutput(text);
}

// The address the allocator gave for a data pointer.
void* rawBlock(void* data, int16_t flags)
{
    if (!data)
        return nullptr;
    // Undoes the shift made by smvaluedataalloc; the flags must be those of the block in question,
    // so callers read them before setData changes them.
    return (flags & SmFlagPickets) ? static_cast<char*>(data) - SmPicketBytes : data;
}

SmValue* virtualString(SmValue* value)
{
    SmValue* holder = smsymderef(value);
    if (!holder || (holder->dataType & SmTypeMask) != SmTypeString || !(holder->flags & SmFlagVirtualString))
        return nullptr;
    return holder;
}

// Replaces the holder's data, keeping a temporaries registration in step.
void setData(SmValue* holder, void* oldRaw, void* data, bool pickets)
{
    // The callers have already freed the old block or passed it to MemReAlloc, so the registration
    // must move to the new address, or be added if there was no block before.
    if (holder->flags & SmFlagTempOwned) {
        void* raw = rawBlock(data, pickets ? SmFlagPickets : 0);
        if (oldRaw)
            smexetempfix(oldRaw, raw);
        else if (raw)
            smexetempadd(-1, SmTempData, raw);
    }
    holder->data.pointer = data;
    // The bit must match the new block, as the next rawBlock call computes the address to free
    // from it.
    holder->flags = static_cast<int16_t>(pickets ? holder->flags | SmFlagPickets : holder->flags & ~SmFlagPickets);
}

void writePickets(char* data, int32_t size)
{
    std::memset(data - SmPicketBytes, SmPicketBefore, SmPicketBytes);
    std::memset(data + smroundup(size), SmPicketAfter, SmPicketBytes);
}

} // namespace

extern "C" {

// Returns 0 on success, a code for a bad length or a wrong kind of value, INT32_MAX when the size
// cannot be represented, and otherwise the byte size that could not be allocated.
int32_t smvirtstr(SmValue* value, int32_t length, int32_t keep)
{
    if (length < 1 || length > SmVirtualLengthMax)
        return kBadLength;
    SmValue* holder = virtualString(value);
    if (!holder)
        return kNotVirtualString;
    // Must run before the data pointer is read, since an unevaluated holder points at its text
    // block instead of the string.
    smunevaldropform(holder);
    const int32_t elements = smsymarrayelems(holder);
    // A scalar reports -1 elements and an empty array 0; both get room for one string.
    const int64_t count = elements < 1 ? 1 : elements;
    const int64_t bytes = count * (static_cast<int64_t>(length) + 1);
    const bool pickets = smstate().options.debugPicketgen;
    // The margin covers rounding and both pickets, so the narrowing below cannot overflow. Three
    // strings of length 10 need 33 bytes, rounded to 36.
    if (bytes > INT32_MAX - 3 - 2 * SmPicketBytes)
        return INT32_MAX; // more than a block can hold
    const int32_t size = smroundup(static_cast<int32_t>(bytes)) + (pickets ? 2 * SmPicketBytes : 0);

    char* old = holder->data.text;
    void* oldRaw = rawBlock(old, holder->flags);
    const int32_t oldMax = holder->stringMax;
    // Freed before the new block is requested, so the two need not fit in memory together.
    if (!keep && old) {
        trace("VStrFreeX 0x%lx", -1, oldRaw);
        MemFree(kApplication, oldRaw, __FILE__, __LINE__);
        old = nullptr;
    }

    char* data = nullptr;
    bool withPickets = pickets;
    if (keep && old && !holder->bounds) {
        // A single string keeps its text in its own, grown block.
        withPickets = (holder->flags & SmFlagPickets) != 0;
        // The picket layout of the existing block is kept, whatever the option says now, because
        // the text would otherwise start at a different offset.
        const int64_t grown = smroundup(length + 1) + (withPickets ? 2 * SmPicketBytes : 0);
        auto* block = static_cast<char*>(MemReAlloc(kApplication, oldRaw, static_cast<uint64_t>(grown), __FILE__, __LINE__));
        if (block) {
            data = withPickets ? block + SmPicketBytes : block;
            // Cuts a text that is longer than the new length; a shorter one ends at its own
            // terminator.
            data[length] = '\0';
            if (withPickets)
                writePickets(data, length + 1);
        }
    } else {
        data = static_cast<char*>(smvaluedataalloc(static_cast<int32_t>(bytes), pickets, kSeverity));
        if (data && keep && old) {
            const int32_t kept = oldMax < length ? oldMax : length;
            // Elements lie maximum + 1 bytes apart, so a new length moves them: from maximum 4 to
            // length 10, element 2 goes from offset 10 to 22. The zeroed block supplies the
            // terminators.
            for (int64_t i = 0; i < count; ++i) {
                const char* from = old + i * (static_cast<int64_t>(oldMax) + 1);
                std::memcpy(data + i * (static_cast<int64_t>(length) + 1), from,
                            strnlen(from, static_cast<size_t>(kept > 0 ? kept : 0)));
            }
            trace("VStrFreeX 0x%lx", -1, oldRaw);
            MemFree(kApplication, oldRaw, __FILE__, __LINE__);
        }
    }
    // When the old text was to be kept, the holder has not been changed and still owns it.
    if (!data) {
        if (keep && old)
            return size;
        // The old storage is gone: leave an empty string.
        data = static_cast<char*>(smvaluedataalloc(2, false, kSeverity));
        setData(holder, oldRaw, data, false);
        holder->stringMax = 1;
        return size;
    }
    trace("VStrAlloc %d 0x%lx", size, rawBlock(data, withPickets ? SmFlagPickets : 0));
    setData(holder, oldRaw, data, withPickets);
    holder->stringMax = length;
    return 0;
}

int32_t smvirtstralloc(SmValue* value, int32_t length)
{
    return smvirtstr(value, length, 0);
}

int32_t smvirtstrfree(SmValue* value, int32_t release)
{
    SmValue* holder = virtualString(value);
    if (!holder)
        return kNotVirtualString;
    smunevaldropform(holder);
    void* oldRaw = rawBlock(holder->data.pointer, holder->flags);
    MemFree(kApplication, oldRaw, __FILE__, __LINE__);
    trace("VStrFree 0x%lx", -1, oldRaw);
    // Without release, the string keeps a small zeroed block and reads as empty; with it, the data
    // pointer is null.
    void* data = release ? nullptr : smvaluedataalloc(1, false, kSeverity);
    setData(holder, oldRaw, data, false);
    holder->stringMax = 1;
    return 0;
}

int32_t smvirtual(SmValue* value, int32_t release)
{
    SmValue* holder = smsymderef(value);
    if (!holder || !holder->bounds || holder->bounds[0] < SmVirtualDims)
        return kNotVirtualArray;
    smunevaldropform(holder);
    void* oldRaw = rawBlock(holder->data.pointer, holder->flags);
    MemFree(kApplication, oldRaw, __FILE__, __LINE__);
    void* data = release ? nullptr : smvaluedataalloc(4, false, kSeverity);
    setData(holder, oldRaw, data, false);
    // Puts back the bare marker, so the array loses its shape but still passes the virtual test
    // and can be dimensioned again.
    holder->bounds[0] = SmVirtualDims;
    return 0;
}

} // extern "C"
