// Walking an evaluated list item by item: the kind of the current item as a
// type flag, counting, and any attribute converted to the caller's type,
// with the geometry definition made from the native blob when the item has
// none of its own.
#include "lp/main/lp_state.h"
#include "lp/scratch_block.h"

#include "db/pref/preferences.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kNoFlags = 14000003;
constexpr int32_t kTypeAtEnd = 14000004;
constexpr int32_t kNotAnItem = 14000005;
constexpr int32_t kNoGeometricFlag = 14000006;
constexpr int32_t kNoFiniteElementFlag = 14000007;
constexpr int32_t kNoValueTypeFlag = 14000008;
constexpr int32_t kUnknownKind = 14000009;
constexpr int32_t kNotSelected = 14000010;
constexpr int32_t kAttributeAtEnd = 14000011;
constexpr int32_t kBadAttribute = 14000012;
// Also a signal between functions: when fromNativeForm returns it, LpSublistAttributeGet goes on
// to look for a recorded error.
constexpr int32_t kMissing = 14000013;
constexpr int32_t kAlreadyAtEnd = 14000014;
// Returned by the step that leaves the last item, so it marks a normal end of a walk although it
// is not 0.
constexpr int32_t kReachedEnd = 14000015;
constexpr int32_t kCurveConversion = 14000208;
constexpr int32_t kTooSmall = 14000210;
constexpr int32_t kConversion = 14000211;
constexpr int32_t kNoCubicForm = 14000213;
constexpr int32_t kNoValue = 14000282;
constexpr int32_t kCurveDeviation = 14000295;
constexpr int32_t kDeviation = 14000296;

constexpr int32_t kAttributeColumn = 6;
constexpr int32_t kGeometryDefinition = 3;
constexpr int32_t kTopologicalContext = 25;
constexpr int32_t kNativeFormValue = 27;
constexpr int32_t kTolerancePreference = 303;

// Indexed by keyword value minus 1, so values 3 and 4 both give 0x8. No bit is shared between the
// three flag tables, which lets a caller combine kinds from different columns in one mask.
constexpr int32_t kGeometricFlags[] = {0x4,  0x4,  0x8,  0x8,   0x10,  0x10,    0x20,   0x20,
                                       0x1,  0x1,  0x40, 0x80,  0x100, 0x2,     0x80000, 0x40000};
constexpr int32_t kFiniteElementFlags[] = {0x200, 0x400, 0x800, 0x200000};
constexpr int32_t kValueTypeFlags[] = {0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000};

// Accepts null. Whatever is not a cell counts as the end of a list throughout this file.
bool isCell(const LpNode* node)
{
    return node && node->tag == LP_TAG_CELL;
}

// The item under the cursor; null at the end of the list.
LpNode* currentItem(const LpContext* context)
{
    const LpNode* cell = context->cursor.cell;
    return isCell(cell) ? static_cast<LpNode*>(cell->value) : nullptr;
}

// The flag of a kind found in a column, or that column's code.
int32_t flagOf(int32_t value, const int32_t* flags, int32_t count, int32_t missing, int32_t* flag)
{
    // Keyword values start at 1: value 3 reads flags[2], and value 17 against a table of 16
    // returns the missing code with the flag untouched.
    if (value < 1 || value > count)
        return missing;
    *flag = flags[value - 1];
    return 0;
}

// An item is itself a list whose head is a keyword atom. Columns 3, 4 and 11 are tried in that
// order and the first that knows the word decides, even if its value then has no flag.
int32_t classify(const LpNode* item, int32_t* flag)
{
    if (!isCell(item))
        return kNotAnItem;
    const auto* kind = static_cast<const LpNode*>(item->value);
    if (!kind || kind->tag != LP_TAG_ATOM)
        return kNotAnItem;
    if (kind->type != LP_STRING)
        return kUnknownKind;
    const char* text = static_cast<const char*>(kind->value);
    if (const int32_t value = appkeywordvalue(text, 3))
        return flagOf(value, kGeometricFlags, 16, kNoGeometricFlag, flag);
    if (const int32_t value = appkeywordvalue(text, 4))
        return flagOf(value, kFiniteElementFlags, 4, kNoFiniteElementFlag, flag);
    if (const int32_t value = appkeywordvalue(text, 11))
        return flagOf(value, kValueTypeFlags, 6, kNoValueTypeFlag, flag);
    return kUnknownKind;
}

// Cut toward zero, held to the int32 range; NaN gives 0.
int32_t toWhole(float value)
{
    // NaN is the one value unequal to itself; it has to be caught before the cast, which is
    // undefined for it.
    if (!(value == value))
        return 0;
    // Compared as double because float cannot hold INT32_MAX exactly. So -2.7 gives -2 and 3e9
    // gives 2147483647.
    const double cut = std::trunc(static_cast<double>(value));
    return cut <= INT32_MIN ? INT32_MIN : cut >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(cut);
}

// Ids 1 to 9 are column-6 values 1 to 9, 10 to 28 are 11 to 29 and 29 to 44
// are 31 to 46: PickList (10) and Token (30) are operators.
const char* attributeText(int32_t attribute)
{
    const int32_t value = attribute <= 9 ? attribute : attribute <= 28 ? attribute + 1 : attribute + 2;
    return appkeywordtext(value, kAttributeColumn);
}

// A code recorded in the item's first Error sublist for this attribute
// takes the place of the lookup's status.
int32_t recordedError(LpContext* context, LpNode* item, const char* attribute, int32_t status)
{
    LpNode* found = nullptr;
    // Every lookup that fails on the way returns the status passed in, so a missing or unreadable
    // record never hides the first result.
    if (LpaSearchForTagAndAttribute(context, "Error", item, &found) != 0 || !isCell(found))
        return status;
    LpNode* values = nullptr;
    if (LpaSearchForAttribute(context, attribute, static_cast<LpNode*>(found->value), &values) != 0 ||
        !isCell(values))
        return status;
    int32_t code = 0;
    int32_t length = 0;
    if (LpCOERCE(static_cast<const LpNode*>(values->value), LP_WANT_INTEGER, 4, &code, &length) != 0 || length != 4)
        return status;
    return code;
}

enum class Family { Curve, Surface, Solid, Other };

// What differs between curves, surfaces and solids in reading a native blob. Word numbers count
// from 0.
struct FamilyShape {
    // Fewest words a blob must have; it covers lengthWord and the ranges, so isOwnCubicForm can
    // read them without further checks.
    int32_t headerWords;
    int32_t ranges;      // parameter ranges from word 18 on
    int32_t lengthWord;  // the size that scales the tolerance
    // Floats that a conversion delivers. The result array in fromNativeForm holds 192, the largest
    // of these, and must grow with them.
    int32_t resultWords;
    // The blob type that may already be cubic; convert also uses it to pick the routine.
    int32_t cubicType;
    int32_t failed;
    int32_t deviates;
};

constexpr FamilyShape kCurveShape{21, 1, 20, 12, 111, kCurveConversion, kCurveDeviation};
constexpr FamilyShape kSurfaceShape{27, 2, 26, 48, 1009, kConversion, kDeviation};
constexpr FamilyShape kSolidShape{28, 3, 27, 192, 2001, kConversion, kDeviation};

// The ranges have gaps: 1038 to 1041 and 2014 belong to no family, and fromNativeForm refuses them
// with kNoCubicForm.
Family familyOf(int32_t type)
{
    if (type >= 101 && type <= 120)
        return Family::Curve;
    if ((type >= 1001 && type <= 1037) || (type >= 1042 && type <= 1050))
        return Family::Surface;
    if ((type >= 2001 && type <= 2013) || (type >= 2015 && type <= 2020))
        return Family::Solid;
    return Family::Other;
}

// All or nothing. The length is set before the size test, so a caller whose buffer is too small
// learns how many bytes are needed.
int32_t deliver(const void* data, int32_t bytes, int32_t size, void* destination, int32_t* length)
{
    *length = bytes;
    if (size < bytes)
        return kTooSmall;
    std::memcpy(destination, data, static_cast<size_t>(bytes));
    return 0;
}

// A cubic blob that needs no conversion: untransformed, normally oriented,
// over the unit ranges within the tolerance scaled by its size.
bool isOwnCubicForm(const int32_t* words, const FamilyShape& shape, float tolerance)
{
    if (words[3] != 0 || words[4] != 0)
        return false;
    // Turns the tolerance into a parameter distance: 0.005 on a size of 10 allows 0.0005. The
    // floor of 1e-6 keeps a zero size from dividing by zero.
    const float reach = tolerance / std::max(BlobReal(words, shape.lengthWord), 1e-6f);
    for (int32_t k = 0; k < shape.ranges; ++k) {
        // Each range is a pair of words, so a surface reads 18 and 19, then 20 and 21. The negated
        // form makes a NaN bound fail as well.
        if (!(std::fabs(BlobReal(words, 18 + 2 * k)) <= reach && std::fabs(BlobReal(words, 19 + 2 * k) - 1.0f) <= reach))
            return false;
    }
    return true;
}

// Returns the routine's failure value, 0 for success; the deviation comes back separately and is
// judged by the caller.
int32_t convert(const int32_t* words, const FamilyShape& shape, float* result, float* deviation)
{
    int32_t failed = 0;
    if (shape.cubicType == 111)
        CRV_TO_PARAMETRIC_CUBICS(words, result, deviation, &failed);
    else if (shape.cubicType == 1009)
        SRF_TO_PARAMETRIC_BICUBIC(words, result, deviation, &failed);
    else
        SOL_TO_PARAMETRIC_TRICUBIC(words, result, deviation, &failed);
    return failed;
}

// The geometry definition from the native blob: points, planes and vectors
// as stored, cubic forms as they are when they need no conversion, anything
// else converted to one cubic curve, patch or hyperpatch.
int32_t fromNativeForm(LpContext* context, LpNode* item, int32_t wantType, int32_t size, void* destination,
                       int32_t* length)
{
    LpNode* values = nullptr;
    if (LpaSearchForAttribute(context, appkeywordtext(kNativeFormValue, kAttributeColumn), item, &values) != 0)
        return kMissing;
    if (!isCell(values))
        return kNoValue;
    const auto* blob = static_cast<const LpNode*>(values->value);
    if (!blob || blob->tag != LP_TAG_ATOM || blob->type != LP_BLOB)
        return kNoCubicForm;
    // A blob starts with an int32 holding the byte count of the data behind it. memcpy reads it
    // without relying on alignment.
    int32_t bytes = 0;
    std::memcpy(&bytes, blob->value, 4);
    if (bytes < 4)
        return kNoCubicForm;
    const LpScratchBlock copy(LpApplication, static_cast<uint64_t>(bytes));
    if (!copy.words())
        return LpNoRoom;
    int32_t copied = 0;
    // For an array type the words are copied bit for bit, so the same copy can be read as integers
    // and, through BlobReal, as reals.
    if (const int32_t status = LpCOERCE(blob, wantType, bytes, copy.words(), &copied); status != 0)
        return status;
    const int32_t* words = copy.words();
    const int32_t count = bytes / 4;
    const int32_t type = words[0];
    // These types carry three leading words and then their data: a blob of 24 bytes delivers the
    // last 12.
    if (type == 10 || type == 20 || type == 30) {
        if (bytes < 12)
            return kNoCubicForm;
        return deliver(words + 3, bytes - 12, size, destination, length);
    }
    const Family family = familyOf(type);
    if (family == Family::Other)
        return kNoCubicForm;
    const FamilyShape& shape =
        family == Family::Curve ? kCurveShape : family == Family::Surface ? kSurfaceShape : kSolidShape;
    // Must come before isOwnCubicForm, which reads up to the last header word.
    if (count < shape.headerWords)
        return kNoCubicForm;
    float tolerance = 0;
    if (const int32_t status = DbFGetPreference(kTolerancePreference, nullptr, nullptr, &tolerance, nullptr);
        status != 0)
        return status;
    if (type == shape.cubicType && isOwnCubicForm(words, shape, tolerance)) {
        // The 1-based word where the data begins. With 132 bytes and a tail of 22, delivery starts
        // at words[21] and takes 132 - 88 + 4 = 48 bytes. A tail of count + 1 is still valid and
        // delivers nothing.
        const int32_t tail = words[5];
        if (tail < 1 || tail > count + 1)
            return kNoCubicForm;
        return deliver(words + tail - 1, bytes - 4 * tail + 4, size, destination, length);
    }
    float result[192] = {};
    float deviation = 0;
    if (convert(words, shape, result, &deviation) != 0)
        return shape.failed;
    // Delivered before the deviation is judged, so a deviation code comes with the data and length
    // already filled in.
    if (const int32_t status = deliver(result, 4 * shape.resultWords, size, destination, length); status != 0)
        return status;
    // With a tolerance of 0.005, a deviation above 0.05 is reported.
    return deviation > 10 * tolerance ? shape.deviates : 0;
}

} // namespace

extern "C" {

// The cursor moves even when this returns kReachedEnd; it then stands past the last item, and a
// further call returns kAlreadyAtEnd.
int32_t LpaSublistNext(LpContext* context)
{
    LpNode* cell = context->cursor.cell;
    if (!isCell(cell))
        return kAlreadyAtEnd;
    context->cursor.cell = cell->next;
    return isCell(cell->next) ? 0 : kReachedEnd;
}

// Does not move the cursor. The flag is filled in for an item outside the mask too, so
// kNotSelected still tells the caller the kind. An empty mask is refused, since nothing could
// match it.
int32_t LpaSublistType(LpContext* context, int32_t flags, int32_t* typeFlag)
{
    *typeFlag = 0;
    if (flags == 0)
        return kNoFlags;
    if (!isCell(context->cursor.cell))
        return kTypeAtEnd;
    int32_t flag = 0;
    if (const int32_t status = classify(currentItem(context), &flag); status != 0)
        return status;
    *typeFlag = flag;
    return (flag & flags) != 0 ? 0 : kNotSelected;
}

// Counts from the root whatever the cursor's position, and puts the cursor back on every way out.
// An empty list ends with kTypeAtEnd and a count of 0; an item that cannot be classified stops the
// walk with its code and the count so far.
int32_t LpaSublistCount(LpContext* context, int32_t flags, int32_t* count)
{
    *count = 0;
    LpNode* saved = context->cursor.cell;
    context->cursor.cell = context->root;
    int32_t status = 0;
    for (;;) {
        int32_t flag = 0;
        status = LpaSublistType(context, flags, &flag);
        if (status == 0)
            ++*count;
        else if (status != kNotSelected)
            break;
        status = LpaSublistNext(context);
        // The last item has already been counted here, so the end of the list becomes success.
        if (status == kReachedEnd) {
            status = 0;
            break;
        }
        if (status != 0)
            break;
    }
    context->cursor.cell = saved;
    return status;
}

// Looks for the attribute in the item first, then for a geometry definition in the native blob,
// and last for a code in the item's Error sublist. The cursor stays where it is.
int32_t LpSublistAttributeGet(LpContext* context, int32_t attribute, int32_t wantType, int32_t size,
                              void* destination, int32_t* length)
{
    *length = 0;
    if (!isCell(context->cursor.cell))
        return kAttributeAtEnd;
    // The range that attributeText can map to a keyword.
    if (attribute < 1 || attribute > 44)
        return kBadAttribute;
    LpNode* item = currentItem(context);
    if (!isCell(item))
        return kMissing;
    const char* text = attributeText(attribute);
    LpNode* values = nullptr;
    if (LpaSearchForAttribute(context, text, item, &values) == 0) {
        if (!isCell(values))
            return kNoValue;
        // Other attributes deliver just their first value; the topological context takes the whole
        // list and ignores wantType.
        if (attribute != kTopologicalContext)
            return LpCOERCE(static_cast<const LpNode*>(values->value), wantType, size, destination, length);
        int32_t count = 0;
        const int32_t status = LpCOERCE_TO_ARRAY(values, size / 4, destination, &count);
        auto* numbers = static_cast<char*>(destination);
        // LpCOERCE_TO_ARRAY stores atoms as floats, so each is rewritten in place as an int32 of
        // the same 4 bytes. If it stopped early, the values before the stop are still converted
        // and counted in the length, next to the error status.
        for (int32_t i = 0; i < count; ++i) {
            float value = 0;
            std::memcpy(&value, numbers + 4 * i, 4);
            const int32_t whole = toWhole(value);
            std::memcpy(numbers + 4 * i, &whole, 4);
        }
        *length = 4 * count;
        return status;
    }
    int32_t status = kMissing;
    if (attribute == kGeometryDefinition) {
        status = fromNativeForm(context, item, wantType, size, destination, length);
        // A blob that is present but unusable keeps its own code; only an absent one leads on to
        // the recorded error.
        if (status != kMissing)
            return status;
    }
    return recordedError(context, item, text, status);
}

int32_t LpaSublistAttributeGetFloat(LpContext* context, int32_t attribute, float* value)
{
    int32_t length = 0;
    return LpSublistAttributeGet(context, attribute, LP_WANT_FLOAT, 4, value, &length);
}

// For text the reported length leaves out the terminator, while size must have room for it.
int32_t LpaSublistAttributeGetString(LpContext* context, int32_t attribute, int32_t size, char* text,
                                     int32_t* length)
{
    return LpSublistAttributeGet(context, attribute, LP_WANT_TEXT, size, text, length);
}

} // extern "C"
