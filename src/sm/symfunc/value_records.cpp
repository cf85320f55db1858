/*
 * Measures, copies and releases value records, whose bounds and larger data live in separate
 * blocks. Sizes flow from the bounds through smsymarrayelems and smsymtypesize into smsymdatasize,
 * which the copying routines use to size their blocks. Two kinds of copy exist: smsymdup makes
 * blocks that belong to the target, while smsymcopyvalue and smsymsetvaluesized register what they
 * allocate with the temporaries. Flags must stay in step with the blocks, since SmFlagPickets
 * decides which address is freed and SmFlagTempOwned tells who owns the data.
 */
#include "sm/symfunc/sm_values.h"

#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_walk.h"
#include "utilities/memory/tracked_alloc.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kApplication = 16;

// Returns null on failure without a report, so callers report it themselves. The size must not be
// negative, as the cast would turn it into a huge request.
void* allocate(int32_t size)
{
    return MemAlloc(kApplication, static_cast<uint64_t>(size), __FILE__, __LINE__);
}

// An ordinary block is one dimension count followed by a lower and upper bound for each dimension,
// so 2 dimensions take 20 bytes. A virtual array has a block of fixed size whatever its current
// shape.
int32_t boundsBytes(const int32_t* bounds)
{
    if (!bounds)
        return 0;
    if (bounds[0] >= SmVirtualDims)
        return SmVirtualBoundsBytes;
    return 8 * bounds[0] + 4;
}

bool isVirtualArray(const SmValue* value)
{
    return value->bounds && value->bounds[0] >= SmVirtualDims;
}

} // namespace

// Saturates instead of casting directly, since converting an out-of-range or NaN double to int32_t
// is undefined. NaN gives 0 and -3.9 gives -3.
int32_t smtruncreal(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Returns a zeroed block of at least 4 bytes. With pickets, the returned address lies
// SmPicketBytes past the allocated one, so the owner must record SmFlagPickets for smvaluedatafree
// to find the real start.
void* smvaluedataalloc(int32_t size, bool pickets, int32_t severity)
{
    int32_t rounded = smroundup(size);
    if (rounded < 4)
        rounded = 4;
    const int32_t total = rounded + (pickets ? 2 * SmPicketBytes : 0);
    auto* block = static_cast<unsigned char*>(allocate(total));
    if (!block) {
        smerrorvoid(severity, 7000065);
        return nullptr;
    }
    std::memset(block, 0, static_cast<size_t>(total));
    if (!pickets)
        return block;
    std::memset(block, SmPicketBefore, SmPicketBytes);
    // The rear picket follows the rounded size: data of 5 bytes is padded to 8 and guarded from
    // offset 8 on.
    std::memset(block + SmPicketBytes + rounded, SmPicketAfter, SmPicketBytes);
    return block + SmPicketBytes;
}

void smvaluedatafree(void* data, int16_t flags)
{
    if (!data)
        return;
    auto* block = static_cast<unsigned char*>(data);
    // The flags must describe this very block; a wrong picket bit would pass MemFree an address
    // the allocator never gave.
    if (flags & SmFlagPickets)
        block -= SmPicketBytes;
    MemFree(kApplication, block, __FILE__, __LINE__);
}

extern "C" {

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The argument must not exceed INT32_MAX
// - 3, or the addition overflows.
int32_t smroundup(int32_t n)
{
    return (n + 3) & ~3;
}

int32_t smsymtypesize(const SmValue* value)
{
    switch (value->dataType & SmTypeMask) {
    case SmTypeInteger:
    case SmTypeReal:
    case SmTypeLogical: return 4;
    case SmTypeString:
        // The extra byte is the terminator; the largest maximum is returned unchanged because
        // adding 1 would overflow.
        return value->stringMax < std::numeric_limits<int32_t>::max() ? value->stringMax + 1
                                                                       : std::numeric_limits<int32_t>::max();
    case SmTypeWidget: return 8;
    default: return 0;
    }
}

// Returns -1 for a scalar and 0 for an array without elements, so callers must tell the two apart.
// Bounds {2, 1, 3, 0, 4} give 3 * 5 = 15.
int32_t smsymarrayelems(const SmValue* value)
{
    if (!value->bounds)
        return -1;
    const int32_t dims = smsymdims(value->bounds);
    if (dims <= 0)
        return 0;
    int64_t count = 1;
    for (int32_t d = 0; d < dims; ++d) {
        const int64_t extent = static_cast<int64_t>(value->bounds[2 + 2 * d]) - value->bounds[1 + 2 * d] + 1;
        if (extent <= 0)
            return 0;
        count *= extent;
        // Stopping here keeps the running count below 2^31, so the next product with a 32-bit
        // extent still fits 64 bits.
        if (count > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(count);
}

int32_t smsymdatasize(const SmValue* value, int32_t* allocated)
{
    if (allocated)
        *allocated = smsymdataoutside(value) ? 1 : 0;
    const int32_t elements = smsymarrayelems(value);
    const int64_t size = static_cast<int64_t>(smsymtypesize(value)) * (elements < 0 ? 1 : elements);
    // The cap leaves room for smroundup, which adds 3 before masking.
    return size > std::numeric_limits<int32_t>::max() - 3 ? std::numeric_limits<int32_t>::max() - 3
                                                           : static_cast<int32_t>(size);
}

void smSymValueSizeOf(SmValue* value, int32_t* allocated, int32_t* size)
{
    const SmValue* holder = smsymderef(value);
    if (!holder) {
        *allocated = 0;
        *size = 0;
        return;
    }
    *size = smsymdatasize(holder, allocated);
}

void smsymboundssize(const SmValue* value, int32_t* size)
{
    *size = boundsBytes(value->bounds);
}

void smsymboundssizeref(SmValue* value, int32_t* size)
{
    const SmValue* holder = smsymderef(value);
    *size = holder ? boundsBytes(holder->bounds) : 0;
}

// Overwrites the record without freeing anything it pointed to. The slot becomes -1 because 0
// would be left by the clearing alone.
void smvalinit(SmValue* value)
{
    std::memset(value, 0, sizeof *value);
    value->slot = -1;
}

void smvalreset(SmValue* value)
{
    const int16_t slot = value->slot;
    smvalinit(value);
    value->slot = slot;
}

// The buffers must hold boundsBytes and smsymdatasize bytes of the source. Without a data buffer,
// or when the data is not stored outside the record, the target keeps the data field copied from
// the source.
void smsymcopyinto(SmValue* target, const SmValue* source, int32_t* boundsBuffer, void* dataBuffer)
{
    *target = *source;
    if (source->bounds) {
        std::memcpy(boundsBuffer, source->bounds, static_cast<size_t>(boundsBytes(source->bounds)));
        target->bounds = boundsBuffer;
    }
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(source, &allocated);
    if (!dataBuffer || !allocated)
        return;
    // A source without storage still gives the target a buffer: a virtual string becomes empty,
    // ordinary data becomes zeros, and a virtual array's buffer is left as the caller supplied it.
    if (source->data.pointer) {
        std::memcpy(dataBuffer, source->data.pointer, static_cast<size_t>(size));
    } else if (source->flags & SmFlagVirtualString) {
        static_cast<char*>(dataBuffer)[0] = '\0';
    } else if (!isVirtualArray(source)) {
        std::memset(dataBuffer, 0, static_cast<size_t>(size));
    }
    target->data.pointer = dataBuffer;
}

// All blocks are obtained before the target is touched, so a failure frees the earlier ones and
// leaves the target as it was. Previous contents of the target are overwritten, not freed.
void smsymdup(const SmValue* source, SmValue* target)
{
    char* name = nullptr;
    if (source->name) {
        const size_t n = std::strlen(source->name) + 1;
        name = static_cast<char*>(allocate(static_cast<int32_t>(n)));
        if (!name) {
            smerrorvoid(203, 7000065);
            return;
        }
        std::memcpy(name, source->name, n);
    }
    int32_t* bounds = nullptr;
    if (source->bounds) {
        bounds = static_cast<int32_t*>(allocate(boundsBytes(source->bounds)));
        if (!bounds) {
            MemFree(kApplication, name, __FILE__, __LINE__);
            smerrorvoid(203, 7000065);
            return;
        }
    }
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(source, &allocated);
    const bool pickets = smstate().options.debugPicketgen;
    void* data = nullptr;
    if (allocated) {
        data = smvaluedataalloc(size, pickets, 203);
        if (!data) {
            MemFree(kApplication, name, __FILE__, __LINE__);
            MemFree(kApplication, bounds, __FILE__, __LINE__);
            return;
        }
    }
    smsymcopyinto(target, source, bounds, data);
    target->name = name;
    // The source's picket bit describes the source's block; the new block follows the current
    // option instead.
    target->flags = static_cast<int16_t>(source->flags & ~SmFlagPickets);
    if (data && pickets)
        target->flags |= SmFlagPickets;
}

// The old blocks are not freed here. If the copy fails, the target stays reset and does not point
// at them.
void smsymreplace(const SmValue* source, SmValue* target)
{
    smvalreset(target);
    smsymdup(source, target);
}

// The output is null only when the record itself cannot be allocated; if smsymdup fails, the
// caller gets an initialised, empty record.
void smsymnew(const SmValue* source, SmValue** out)
{
    auto* record = static_cast<SmValue*>(allocate(sizeof(SmValue)));
    *out = record;
    if (!record) {
        smerrorvoid(203, 7000065);
        return;
    }
    smvalinit(record);
    smsymdup(source, record);
}

// The data stays shared with the source, so the copy must not outlive it. Only the bounds are
// duplicated, and the temporaries take charge of them.
void smsymcopyvalue(const SmValue* source, SmValue* target)
{
    *target = *source;
    target->name = nullptr;
    if (!source->bounds)
        return;
    const int32_t n = boundsBytes(source->bounds);
    auto* bounds = static_cast<int32_t*>(allocate(n));
    if (!bounds) {
        // Cleared so that the target does not go on sharing the source's bounds.
        target->bounds = nullptr;
        smerrorvoid(203, 7000065);
        return;
    }
    std::memcpy(bounds, source->bounds, static_cast<size_t>(n));
    target->bounds = bounds;
    smexetempadd(0, SmTempBounds, bounds);
}

void smsymsetvalue(int32_t level, SmValue* source, SmValue* target)
{
    smsymsetvaluesized(level, source, target, false);
}

} // extern "C"

void smsymsetvaluesized(int32_t level, SmValue* source, SmValue* target, bool keepMaximum)
{
    // Done before the source is resolved, so an unresolvable source leaves an empty record.
    smvalinit(target);
    SmValue* holder = smsymderef(source);
    if (!holder)
        return;
    const bool unevaluated = (holder->dataType & SmTypeUnevaluated) != 0;
    target->storageClass = holder->storageClass;
    target->dataType = static_cast<uint8_t>(holder->dataType & SmTypeMask);
    target->stringMax = holder->stringMax;
    // The data block made below comes from plain allocate and has no pickets, so the bit must not
    // carry over.
    target->flags = static_cast<int16_t>(holder->flags & ~SmFlagPickets);
    if (holder->bounds) {
        // A virtual array becomes an ordinary array of its current shape.
        const int32_t dims = smsymdims(holder->bounds);
        const int32_t n = 8 * dims + 4;
        auto* bounds = static_cast<int32_t*>(allocate(n));
        if (!bounds) {
            smerrorvoid(203, 7000065);
            return;
        }
        std::memcpy(bounds, holder->bounds, static_cast<size_t>(n));
        // The copied count may still carry the virtual marker; storing the plain number makes
        // boundsBytes and the size routines treat the array as ordinary.
        bounds[0] = dims;
        target->bounds = bounds;
        smexetempadd(level, SmTempBounds, bounds);
    }
    // The value an unevaluated holder had before its text was given.
    const void* data = holder->data.pointer;
    const char* text = nullptr;
    if (unevaluated && data) {
        // An unevaluated block starts with the saved data pointer in its first 8 bytes, and the
        // text follows. The pointer may be null, which leaves the new block zeroed.
        std::memcpy(&data, holder->data.pointer, sizeof data);
        text = static_cast<const char*>(holder->data.pointer) + 8;
    }
    // A string's storage follows what it holds, not what it was declared to
    // hold (a string of two billion characters holding one is copied in
    // four bytes); the declared maximum still limits a variable's text.
    const bool byText = !keepMaximum && !unevaluated && !holder->bounds && target->dataType == SmTypeString;
    size_t textBytes = 0;
    if (byText) {
        textBytes = data && holder->stringMax > 0
                        ? strnlen(static_cast<const char*>(data), static_cast<size_t>(holder->stringMax))
                        : 0;
        // Must precede smsymdatasize, which reads the maximum from the target. A string declared
        // for 100 characters and holding abc gets maximum 3 and a block of 4 bytes.
        target->stringMax = static_cast<int32_t>(textBytes);
    }
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(target, &allocated);
    if (allocated) {
        // An empty string array or one without elements still gets a block, so its data pointer is
        // not null.
        const int32_t bytes = size < 1 ? 1 : size;
        auto* block = static_cast<char*>(allocate(smroundup(bytes)));
        if (!block) {
            smerrorvoid(203, 7000065);
            return;
        }
        std::memset(block, 0, static_cast<size_t>(smroundup(bytes)));
        // By text, only the characters are copied; the terminator comes from the cleared block.
        if (data)
            std::memcpy(block, data, byText ? textBytes : static_cast<size_t>(size));
        target->data.pointer = block;
        target->flags |= SmFlagTempOwned;
        smexetempadd(level, SmTempData, block);
    } else {
        target->data = holder->data;
    }
    // Comes last because smunevalassign saves the target's current data pointer at the head of the
    // text block.
    if (text)
        smunevalassign(target, text);
}

extern "C" {

SmValue* smsymderef(SmValue* value)
{
    return smsymwalk(value, false);
}

SmValue* smsymderefwritable(SmValue* value)
{
    return smsymwalk(value, true);
}

// Hands out the holder's own bounds, not a copy. Null means either a scalar or a value that cannot
// be resolved.
int32_t* smsymgetbounds(SmValue* value)
{
    const SmValue* holder = smsymderef(value);
    return holder ? holder->bounds : nullptr;
}

int32_t smsymgetstrmax(SmValue* value)
{
    const SmValue* holder = smsymderef(value);
    return holder ? holder->stringMax : 0;
}

} // extern "C"

// Unlike smsymdatasize, which caps its result, this lets a caller recognise an array that is too
// big: anything over the limit comes back as SmMostDataBytes + 1. A dimension without elements
// gives 0 and ends the loop.
int64_t smsymdatabytes(const SmValue* value)
{
    // A string's element is counted wide: its maximum + 1 need not fit 32 bits.
    int64_t size = (value->dataType & SmTypeMask) == SmTypeString ? int64_t{value->stringMax} + 1
                                                                   : smsymtypesize(value);
    const int32_t dims = value->bounds ? smsymdims(value->bounds) : 0;
    for (int32_t d = 0; d < dims && size > 0; ++d) {
        const int64_t extent = static_cast<int64_t>(value->bounds[2 + 2 * d]) - value->bounds[1 + 2 * d] + 1;
        size = extent <= 0 ? 0 : size * extent;
        if (size > SmMostDataBytes)
            return SmMostDataBytes + 1;
    }
    return size;
}
