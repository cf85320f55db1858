/*
 * Carries out assignment, concatenation, comparison and subscripting on values reached through
 * references. Assignment, concatenation and comparison swap an unevaluated operand for its
 * expansion through smunevalget, except that a STRING scalar takes the unexpanded text over.
 * Scalars, recognised by their null bounds, are converted or compared by type, while arrays and
 * sections are handled as blocks of bytes. Subscripting copies no elements: its result points into
 * the array's storage. New text blocks and bounds go on the temporaries list, and on an error the
 * result argument is left untouched.
 */
#include "sm/execute/sm_valops.h"

#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kSeverity = 103;
constexpr int32_t kCannotAssign = 7000006;
constexpr int32_t kOutOfRange = 7000004;
constexpr int32_t kCannotCompare = 7000032;
constexpr int32_t kNotWritable = 7000047;
constexpr int32_t kNotArray = 7000075;
constexpr int32_t kSubscriptCount = 7000105;
constexpr uint32_t kNoData = 0x7FFFFFFF;

int32_t typeOf(const SmValue* v)
{
    return v->dataType & SmTypeMask;
}

bool isNumber(int32_t type)
{
    return type == SmTypeInteger || type == SmTypeReal || type == SmTypeLogical;
}

bool scalarString(const SmValue* v)
{
    return typeOf(v) == SmTypeString && !v->bounds;
}

// The characters of a STRING, never beyond its maximum.
size_t textLength(const SmValue* v)
{
    if (!v->data.text || v->stringMax <= 0)
        return 0;
    // The limit lets a text fill its whole maximum without a terminator.
    return strnlen(v->data.text, static_cast<size_t>(v->stringMax));
}

void refuse(const SmValue* target)
{
    smerrorname(kSeverity, kCannotAssign, target->name);
}

// Scalar number assignment with the language's conversions.
bool assignNumber(int32_t targetType, void* to, int32_t sourceType, const void* from)
{
    int32_t integer = 0;
    float real = 0.0f;
    std::memcpy(&integer, from, 4);
    std::memcpy(&real, from, 4);
    if (targetType == sourceType) {
        // Equal types copy the bits as they are, so an INTEGER 5 stays 5 and a REAL holding
        // kNoData keeps it.
        std::memcpy(to, from, 4);
        return true;
    }
    if (targetType == SmTypeInteger && sourceType == SmTypeReal) {
        const int32_t truncated = smtruncreal(real);
        std::memcpy(to, &truncated, 4);
        return true;
    }
    if (sourceType != SmTypeReal && targetType != SmTypeReal) { // INTEGER and LOGICAL
        // Whatever the direction, the result is 0 or 1: INTEGER 5 becomes LOGICAL 1.
        const int32_t truth = integer != 0;
        std::memcpy(to, &truth, 4);
        return true;
    }
    if (targetType == SmTypeReal && sourceType == SmTypeInteger) {
        const float converted = static_cast<float>(integer);
        std::memcpy(to, &converted, 4);
        return true;
    }
    return false;
}

// The caller must have checked that the value has data; INTEGER is converted, REAL is read as it
// is.
float realOf(const SmValue* v)
{
    const void* data = smsymdataat(const_cast<SmValue*>(v));
    int32_t integer = 0;
    std::memcpy(&integer, data, 4);
    if (typeOf(v) != SmTypeReal)
        return static_cast<float>(integer);
    // The test is on the raw bits because this pattern is a NaN as a float, and a NaN compares
    // unequal even to itself.
    if (static_cast<uint32_t>(integer) == kNoData)
        return 0.0f;
    float real = 0.0f;
    std::memcpy(&real, data, 4);
    return real;
}

// Ignores case and trailing blanks, so "ABC  " equals "abc". When one text begins the other the
// shorter is less: "ab" against "abc" gives -1. Just the sign of the result carries meaning.
int32_t compareTexts(const SmValue* left, const SmValue* right)
{
    const char* a = left->data.text ? left->data.text : "";
    const char* b = right->data.text ? right->data.text : "";
    size_t n1 = textLength(left);
    size_t n2 = textLength(right);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const size_t n = n1 < n2 ? n1 : n2;
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values, which a plain char above 127 can be.
        const int d = std::tolower(static_cast<unsigned char>(a[i])) - std::tolower(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    return static_cast<int32_t>(static_cast<int64_t>(n1) - static_cast<int64_t>(n2));
}

// The element at a flat offset of the array's holder.
void element(const SmValue* holder, int64_t offset, SmValue* result)
{
    SmValue e;
    smvalinit(&e);
    e.storageClass = SmClassElement;
    e.dataType = static_cast<uint8_t>(typeOf(holder));
    e.stringMax = holder->stringMax;
    if (holder->data.pointer)
        e.data.text = holder->data.text + offset * smsymtypesize(holder);
    *result = e;
}

} // namespace

extern "C" {

void smexeassign(SmValue* target, SmValue* source)
{
    SmValue* to = smsymderefwritable(target);
    if (!to) {
        smerrorname(kSeverity, kNotWritable, target->name);
        return;
    }
    SmValue* from = smsymderef(source);
    if (!from) {
        refuse(target);
        return;
    }
    // This must come before the form is dropped, or assigning a value to itself would lose its
    // unevaluated text.
    if (from == to)
        return;
    smunevaldropform(to);
    // Only a STRING scalar can keep a text unevaluated; anything else takes
    // the text's value.
    if (from->dataType & SmTypeUnevaluated) {
        if (scalarString(to)) {
            smunevalcopy(to, from);
            return;
        }
        from = smunevalget(from);
        if (!from) {
            refuse(target);
            return;
        }
    }
    const int32_t toType = typeOf(to);
    const int32_t fromType = typeOf(from);

    if (scalarString(to) && scalarString(from)) {
        if (!smstorestring(to, from->data.text ? from->data.text : "", textLength(from)))
            refuse(target);
        return;
    }

    void* toData = smsymdataat(to);
    const void* fromData = smsymdataat(from);
    // Number scalars are the one case in which the two types may differ; what comes after this
    // branch needs equal types.
    if (!to->bounds && !from->bounds && isNumber(toType) && isNumber(fromType)) {
        if (!toData || !fromData || !assignNumber(toType, toData, fromType, fromData))
            refuse(target);
        return;
    }
    const int32_t size = smsymdatasize(to, nullptr);
    // Type and total size must agree, but the bounds are not compared: a 2 by 3 array can take a
    // vector of 6 elements.
    if (size != smsymdatasize(from, nullptr) || toType != fromType || (size > 0 && (!toData || !fromData))) {
        refuse(target);
        return;
    }
    // Source and target may be overlapping sections of one array, which memcpy doesn't allow.
    if (size > 0)
        std::memmove(toData, fromData, static_cast<size_t>(size));
}

void smexeconcatonate(SmValue* left, SmValue* right, SmValue* result)
{
    const SmValue* l = smunevalget(left);
    // The right side is not expanded once the left has failed.
    const SmValue* r = l ? smunevalget(right) : nullptr;
    if (!l || !r || !scalarString(l) || !scalarString(r)) {
        smerrorvoid(kSeverity, kCannotAssign);
        return;
    }
    const size_t n1 = textLength(l);
    const size_t n2 = textLength(r);
    // Trailing blanks count: "AB " and "CD" make a text of 5 characters in a block of 6 bytes, and
    // stringMax becomes 5.
    auto* block = static_cast<char*>(MemAlloc(kApplication, n1 + n2 + 1, __FILE__, __LINE__));
    if (!block) {
        smerrorvoid(204, 7000065);
        return;
    }
    if (n1)
        std::memcpy(block, l->data.text, n1);
    if (n2)
        std::memcpy(block + n1, r->data.text, n2);
    block[n1 + n2] = '\0';
    SmValue v;
    smvalinit(&v);
    v.storageClass = SmClassLiteral;
    v.dataType = SmTypeString;
    v.stringMax = static_cast<int32_t>(n1 + n2);
    // Tells smunevaldropform, among others, that the block belongs to the temporaries list.
    v.flags = SmFlagTempOwned;
    v.data.text = block;
    *result = v;
    smexetempadd(0, SmTempData, block);
}

// Negative, zero or positive for less, equal or greater. Zero also comes back after a reported
// error, so it doesn't prove equality by itself.
int32_t smexecmpvalue(SmValue* left, SmValue* right)
{
    const SmValue* l = smunevalget(left);
    const SmValue* r = l ? smunevalget(right) : nullptr;
    if (!l || !r) {
        smerrorvoid(kSeverity, kCannotCompare);
        return 0;
    }
    const int32_t lt = typeOf(l);
    const int32_t rt = typeOf(r);
    if (scalarString(l) && scalarString(r))
        return compareTexts(l, r);
    const int32_t lsize = smsymdatasize(l, nullptr);
    const int32_t rsize = smsymdatasize(r, nullptr);
    const void* ld = smsymdataat(const_cast<SmValue*>(l));
    const void* rd = smsymdataat(const_cast<SmValue*>(r));
    // Larger values and STRING arrays must match in type and size and are compared byte by byte.
    // An INTEGER array of one element has 4 bytes and goes on to the numeric comparison below.
    if (lt == SmTypeString || rt == SmTypeString || lsize > 4 || rsize > 4) {
        if (lsize == rsize && lt == rt && (lsize == 0 || (ld && rd)))
            return lsize == 0 ? 0 : std::memcmp(ld, rd, static_cast<size_t>(lsize));
        smerrorvoid(kSeverity, kCannotCompare);
        return 0;
    }
    if (!ld || !rd) {
        smerrorvoid(kSeverity, kCannotCompare);
        return 0;
    }
    if (lt == rt && (lt == SmTypeInteger || lt == SmTypeLogical)) {
        int32_t a = 0, b = 0;
        std::memcpy(&a, ld, 4);
        std::memcpy(&b, rd, 4);
        // The difference, held to the int32 range so that its sign is right.
        const int64_t d = static_cast<int64_t>(a) - b;
        // 2147483647 against -1 differs by 2147483648, which would turn negative if it were simply
        // narrowed.
        if (d > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        if (d < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(d);
    }
    // LOGICAL compares just with LOGICAL, which was handled above; mixed with a number it is an
    // error.
    const bool realPair = (lt == SmTypeReal && (rt == SmTypeReal || rt == SmTypeInteger)) ||
                          (lt == SmTypeInteger && rt == SmTypeReal);
    if (!realPair) {
        smerrorvoid(kSeverity, kCannotCompare);
        return 0;
    }
    const float d = realOf(l) - realOf(r);
    // Returning the difference itself as an integer would make 1.5 and 1.0 equal.
    return d > 0.0f ? 1 : d < 0.0f ? -1 : 0;
}

void smexearray(SmValue* array, int32_t count, const int32_t* subscripts, int32_t rangeCount,
                const int32_t* rangeFlags, SmValue* result)
{
    // Without ranges, subscripts holds one entry per dimension. With ranges it holds just the
    // limits that were given, and rangeFlags says for each dimension which ones to take from it.
    const SmValue* holder = smsymderef(array);
    if (!holder || !holder->bounds) {
        smerrorname(kSeverity, kNotArray, array->name);
        return;
    }
    const int32_t* b = holder->bounds;
    const int32_t dims = smsymdims(b);
    if (count != dims || (rangeCount != 0 && rangeCount != count)) {
        smerrorname(kSeverity, kSubscriptCount, array->name);
        return;
    }
    if (smsymarrayelems(holder) <= 0) {
        smerrorname(kSeverity, kOutOfRange, array->name);
        return;
    }
    int64_t offset = 0;
    std::vector<int32_t> extents;
    bool rangeSeen = false;
    const int32_t* next = subscripts;
    for (int32_t d = 0; d < dims; ++d) {
        // The bounds are the number of dimensions followed by a low and high pair for each.
        const int32_t low = b[1 + 2 * d];
        const int32_t high = b[2 + 2 * d];
        int32_t start = 0, end = 0;
        bool range = false;
        if (rangeCount == 0) {
            start = end = subscripts[d];
        } else {
            const int32_t flags = rangeFlags[d];
            // Bit 1 means a start was given and bit 2 an end. Bit 4 opens a missing end up to the
            // high bound; without it a missing end equals the start.
            start = (flags & 1) ? *next++ : low;
            end = (flags & 2) ? *next++ : (flags & 4) ? high : start;
            // With bit 4 a range from 3 to 3 still counts, and keeps a dimension of extent 1 in
            // the result.
            range = start < end || (start == end && (flags & 4));
        }
        const bool inside = low <= start && start <= end && end <= high;
        // After a range every dimension must be whole, so that the section
        // is one run of elements.
        if (!inside || (rangeSeen && (start != low || end != high))) {
            smerrorname(kSeverity, kOutOfRange, array->name);
            return;
        }
        if (range) {
            rangeSeen = true;
            extents.push_back(end - start + 1);
        }
        // The last dimension varies fastest. In an array of 1..3 by 1..4, subscripts 2 and 3 give
        // 1 after the first round and 1 * 4 + 2 = 6 after the second.
        offset = offset * (static_cast<int64_t>(high) - low + 1) + (start - low);
    }
    if (extents.empty()) {
        element(holder, offset, result);
        return;
    }
    const int32_t n = static_cast<int32_t>(extents.size());
    // One count and two limits per range, 4 bytes each: two ranges take 20 bytes.
    auto* bounds = static_cast<int32_t*>(MemAlloc(kApplication, 8 * static_cast<uint64_t>(n) + 4, __FILE__, __LINE__));
    if (!bounds) {
        smerrorvoid(kSeverity, 7000065);
        return;
    }
    bounds[0] = n;
    for (int32_t i = 0; i < n; ++i) {
        // A section is numbered from 1 whatever the array's bounds were, so 3..5 becomes 1..3.
        // Dimensions with a single subscript disappear.
        bounds[1 + 2 * i] = 1;
        bounds[2 + 2 * i] = extents[static_cast<size_t>(i)];
    }
    element(holder, offset, result);
    // Set after element, which overwrites the whole result.
    result->storageClass = SmClassSection;
    result->bounds = bounds;
    smexetempadd(0, SmTempBounds, bounds);
}

void smexearrayoffset(SmValue* array, int32_t offset, SmValue* result)
{
    const SmValue* holder = smsymderef(array);
    if (!holder || !holder->bounds) {
        smerrorname(kSeverity, kNotArray, array->name);
        return;
    }
    // The offset is flat and starts at zero regardless of the bounds: an array of 12 elements
    // takes 0 to 11.
    if (offset < 0 || offset >= smsymarrayelems(holder)) {
        smerrorname(kSeverity, kOutOfRange, array->name);
        return;
    }
    element(holder, offset, result);
}

} // extern "C"
