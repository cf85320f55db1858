// Atoms turned into the numbers, texts and arrays that callers ask for, and
// the reading of integers, reals and coordinate references from text.
#include "feak7/picklist.h"
#include "lp/main/entity_lookups.h"

#include "db/fem/node_queries.h"
#include "db/util/float_narrowing.h"
#include "db/util/persistent_segment.h"
#include "sgm/db/stored_blobs.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kNotAnAtom = 14000054;
constexpr int32_t kNilAtom = 14000055;
constexpr int32_t kPair = 14000056;
constexpr int32_t kUnknownAtom = 14000057;
constexpr int32_t kUnknownWant = 14000058;
constexpr int32_t kNotAnInteger = 14000059;
constexpr int32_t kNotAReal = 14000060;
constexpr int32_t kNoRoom = 14000061;
constexpr int32_t kArrayNoRoom = 14000062;
constexpr int32_t kArrayUnknownAtom = 14000063;
constexpr int32_t kArrayNil = 14000064;
constexpr int32_t kArrayBlobTooLarge = 14000065;
constexpr int32_t kArrayNotAnAtom = 14000067;
constexpr int32_t kArrayFull = 14000068;
constexpr int32_t kIdOverflow = 14000304;
constexpr int32_t kNoCoordinate = 14000314;

constexpr int32_t kCoordinateColumn = 13;

// The mark reads as 0 when a number is wanted; as text it is copied unchanged.
bool isEmptyMark(const char* text)
{
    return std::strcmp(text, "~") == 0;
}

// Destinations arrive as untyped memory, so values are copied bytewise instead of through a
// pointer that would need alignment.
void put32(void* destination, const void* value)
{
    std::memcpy(destination, value, 4);
}

// Text that is wholly an int32 in base 10.
bool wholeInteger(const char* text, int32_t* value)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject good text.
    errno = 0;
    const long long read = std::strtoll(text, &end, 10);
    // The whole text must be used up: leading blanks pass, since strtoll skips them, but trailing
    // ones fail.
    if (*end != '\0' || errno == ERANGE || read < INT32_MIN || read > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(read);
    return true;
}

// The value is written even when this returns false, so callers use it only after true.
bool wholeReal(const char* text, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return *end == '\0';
}

// Rounded to single precision; past the float range the rounding gives an
// infinity of the value's sign.
float roundToFloat(double value)
{
    // Casting a double beyond the float range is undefined, so the infinity is chosen by hand; NaN
    // goes through the cast.
    if (!dbFitsFloat(value) && !std::isnan(value))
        return value < 0 ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(value);
}

// Tries an integer, then a real cut toward zero, then the empty mark: 12 gives 12, -3.7 gives -3
// and ~ gives 0. On failure neither destination nor length is touched.
int32_t stringToInteger(const char* text, int32_t capacity, void* destination, int32_t* length)
{
    if (capacity < 4)
        return kNoRoom;
    int32_t value = 0;
    double real = 0;
    if (!wholeInteger(text, &value)) {
        if (wholeReal(text, &real)) {
            const double truncated = std::trunc(real);
            // Catches integers too large for wholeInteger, such as 2147483648, which read well as
            // reals. Written negated so that NaN is refused too.
            if (!(truncated >= INT32_MIN && truncated <= INT32_MAX))
                return kNotAnInteger;
            value = static_cast<int32_t>(truncated);
        } else if (isEmptyMark(text)) {
            value = 0;
        } else {
            return kNotAnInteger;
        }
    }
    put32(destination, &value);
    *length = 4;
    return 0;
}

int32_t stringToFloat(const char* text, int32_t capacity, void* destination, int32_t* length)
{
    if (capacity < 4)
        return kNoRoom;
    double real = 0;
    float value = 0;
    if (wholeReal(text, &real))
        value = dbNarrowToFloat(real);
    else if (!isEmptyMark(text))
        return kNotAReal;
    put32(destination, &value);
    *length = 4;
    return 0;
}

int32_t copyText(const char* text, int32_t capacity, void* destination, int32_t* length)
{
    const size_t size = std::strlen(text);
    // The terminator needs room although the length leaves it out: a text of 2 characters takes 3
    // bytes and reports 2. The negative test comes first because the cast would turn such a
    // capacity into a huge one.
    if (capacity < 0 || static_cast<size_t>(capacity) < size + 1)
        return kNoRoom;
    std::memcpy(destination, text, size + 1);
    *length = static_cast<int32_t>(size);
    return 0;
}

// Names of the atom types and wanted types in the unsupported notices.
const char* atomName(int32_t type)
{
    switch (type) {
    case LP_INTEGER:
        return "int";
    case LP_FLOAT:
        return "float";
    case LP_STRING:
        return "string";
    default:
        return "blob";
    }
}

// Prints the notice and returns 0, leaving the caller's destination and length as they were.
int32_t unsupported(int32_t atomType, int32_t wantType)
{
    // Indexed by wantType directly, so coerceAtom must have checked its range before.
    static const char* const wanted[] = {"", "int", "float", "string", "int_array", "float_array"};
    // The text notices run "string" into "conversion" as they always have.
    const char* gap = wantType == LP_WANT_TEXT ? "" : " ";
    std::printf("LpCOERCE does not support %s/%s%sconversion yet!\n", atomName(atomType), wanted[wantType], gap);
    return 0;
}

int32_t coerceAtom(const LpNode* atom, int32_t wantType, int32_t capacity, void* destination, int32_t* length);

// Capacity and count are in 4-byte values, not bytes. The single-value cases write without a test
// of their own and rely on LpCOERCE_TO_ARRAY passing a capacity of at least 1.
int32_t arrayOfAtom(const LpNode* atom, int32_t capacity, void* destination, int32_t* count)
{
    switch (atom->type) {
    case LP_NIL:
        return kArrayNil;
    case LP_STRING: {
        float value = 0;
        int32_t kind = 0;
        // Goes through the reference reader, so a list may name coordinates as well as plain
        // numbers.
        const int32_t status = LpStringToFloat(static_cast<const char*>(atom->value), &value, &kind);
        if (status != 0)
            return status;
        put32(destination, &value);
        *count = 1;
        return 0;
    }
    case LP_BLOB: {
        int32_t bytes = 0;
        std::memcpy(&bytes, atom->value, 4);
        // Only whole words are copied, as raw bits: 14 bytes give 3 words.
        const int32_t words = bytes / 4;
        if (words > capacity)
            return kArrayBlobTooLarge;
        std::memcpy(destination, static_cast<const char*>(atom->value) + 4, static_cast<size_t>(words) * 4);
        *count = words;
        return 0;
    }
    // Integers are stored as floats too, so an array built from number atoms has one element type;
    // a caller wanting whole numbers converts afterwards.
    case LP_INTEGER:
    case LP_FLOAT: {
        float value = 0;
        if (atom->type == LP_INTEGER) {
            int32_t integer = 0;
            std::memcpy(&integer, atom->value, 4);
            value = static_cast<float>(integer);
        } else {
            std::memcpy(&value, atom->value, 4);
        }
        put32(destination, &value);
        *count = 1;
        return 0;
    }
    default:
        return kArrayUnknownAtom;
    }
}

// Chooses by atom type first and by wanted type second. Pairs without a conversion go to
// unsupported, while nil, pair and unknown atoms have codes of their own.
int32_t coerceAtom(const LpNode* atom, int32_t wantType, int32_t capacity, void* destination, int32_t* length)
{
    if (wantType < LP_WANT_INTEGER || wantType > LP_WANT_FLOAT_ARRAY)
        return kUnknownWant;
    const bool array = wantType == LP_WANT_INTEGER_ARRAY || wantType == LP_WANT_FLOAT_ARRAY;
    switch (atom->type) {
    case LP_NIL:
        return kNilAtom;
    case LP_PAIR:
        return kPair;
    case LP_INTEGER: {
        int32_t value = 0;
        std::memcpy(&value, atom->value, 4);
        if (wantType == LP_WANT_INTEGER) {
            if (capacity < 4)
                return kNoRoom;
            put32(destination, &value);
            *length = 4;
            return 0;
        }
        if (wantType == LP_WANT_TEXT) {
            // Exactly enough for -2147483648, which is 11 characters and the terminator.
            char text[12];
            LpIntToText(value, text);
            return copyText(text, capacity, destination, length);
        }
        return unsupported(atom->type, wantType);
    }
    case LP_FLOAT:
        return unsupported(atom->type, wantType);
    case LP_STRING: {
        const char* text = static_cast<const char*>(atom->value);
        switch (wantType) {
        case LP_WANT_INTEGER:
            return stringToInteger(text, capacity, destination, length);
        case LP_WANT_FLOAT:
            return stringToFloat(text, capacity, destination, length);
        case LP_WANT_TEXT:
            return copyText(text, capacity, destination, length);
        // A string counts as an array of no values, and the destination is not written.
        case LP_WANT_INTEGER_ARRAY:
            *length = 0;
            return 0;
        default:
            return unsupported(atom->type, wantType);
        }
    }
    case LP_BLOB: {
        if (!array)
            return unsupported(atom->type, wantType);
        int32_t count = 0;
        // Bytes become 4-byte values and back: a capacity of 40 allows 10 values, and 3 stored
        // values report a length of 12.
        const int32_t status = LpCOERCE_TO_ARRAY(atom, capacity / 4, destination, &count);
        if (status == 0)
            *length = 4 * count;
        return status;
    }
    default:
        return kUnknownAtom;
    }
}

} // namespace

// Takes a single atom; null and list cells are refused here, so coerceAtom can read the type at
// once.
extern "C" int32_t LpCOERCE(const LpNode* atom, int32_t wantType, int32_t capacity, void* destination,
                            int32_t* length)
{
    if (!atom || atom->tag != LP_TAG_ATOM)
        return kNotAnAtom;
    return coerceAtom(atom, wantType, capacity, destination, length);
}

// Takes one atom or a list of atoms. The node must not be null, as its tag is read directly.
extern "C" int32_t LpCOERCE_TO_ARRAY(const LpNode* node, int32_t capacity, void* destination, int32_t* count)
{
    *count = 0;
    if (capacity < 1)
        return kArrayNoRoom;
    if (node->tag == LP_TAG_ATOM)
        return arrayOfAtom(node, capacity, destination, count);
    auto* out = static_cast<char*>(destination);
    // Anything other than a cell ends the list quietly.
    for (const LpNode* cell = node; cell && cell->tag == LP_TAG_CELL; cell = cell->next) {
        // Tested before each element, which leaves arrayOfAtom at least one free slot. After an
        // error, count still tells how many values were stored, and LpSublistAttributeGet uses
        // that.
        if (*count >= capacity)
            return kArrayFull;
        const auto* element = static_cast<const LpNode*>(cell->value);
        if (!element || element->tag != LP_TAG_ATOM)
            return kArrayNotAnAtom;
        int32_t added = 0;
        // With 2 values stored and a capacity of 10, the element gets room for 8, starting at byte
        // 8.
        const int32_t status = arrayOfAtom(element, capacity - *count, out + 4 * *count, &added);
        if (status != 0)
            return status;
        *count += added;
    }
    return 0;
}

// Reads leading digits and ignores what follows them, so 12abc gives 12. Blanks may come first
// only when a sign follows; other text leaves the value 0 with status 0.
extern "C" int32_t LpAtoi(const char* text, int32_t* value)
{
    *value = 0;
    const char* p = text;
    bool negative = false;
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        while (*p == ' ' || *p == '\t' || *p == '\n')
            ++p;
        if (*p != '+' && *p != '-')
            return 0;
        negative = *p == '-';
        ++p;
    }
    int32_t result = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        const int32_t digit = *p - '0';
        // Tested before multiplying, since int32 overflow is undefined: 3000000000 is refused when
        // the result is 300000000 and one digit remains.
        if (result > 214748364 || (result == 214748364 && digit >= 7))
            return kIdOverflow;
        result = result * 10 + digit;
    }
    *value = negative ? -result : result;
    return 0;
}

// Reads a plain number, with kind 0, or a reference made of a coordinate keyword and an id, with
// the keyword's value as kind. The value is meaningful only when 0 is returned, because the first
// attempt already stores whatever strtod made of the text.
extern "C" int32_t LpStringToFloat(const char* text, float* value, int32_t* kind)
{
    *kind = 0;
    char* end = nullptr;
    *value = roundToFloat(std::strtod(text, &end));
    if (*end == '\0')
        return 0;
    char letters[64];
    size_t count = 0;
    const char* p = text;
    while (count < sizeof letters - 1 && std::isalpha(static_cast<unsigned char>(*p)))
        letters[count++] = *p++;
    letters[count] = '\0';
    const int32_t reference = appkeywordvalue(letters, kCoordinateColumn);
    if (reference == 0)
        return kNoCoordinate;
    *kind = reference;
    int32_t number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // The limit is 214748363, and 214748363 * 10 + 9 = 2147483639 still fits, so no digit can
        // overflow.
        if (number > (INT32_MAX - 9) / 10)
            return kNoCoordinate;
        number = number * 10 + (*p - '0');
    }
    if (*p != '\0')
        return kNoCoordinate;
    float xyz[3] = {};
    // Keyword values 1 to 3 find a stored point by its label, higher ones a node by its id. A
    // failed lookup gives kNoCoordinate, but an error while reading the stored point is passed on.
    if (reference <= 3) {
        int32_t record[10] = {};
        // The label goes in at word 1; the same record is then handed to sgmReadStoredPoint.
        record[1] = number;
        if (LpGetLabelRecord(record) != 0)
            return kNoCoordinate;
        if (const int32_t status = sgmReadStoredPoint(record, xyz); status != 0)
            return status;
    } else {
        DbNodeXyzItem node{number, 0, 0, 0};
        if (DbGetNodeXyz(&node) != 0)
            return kNoCoordinate;
        xyz[0] = node.x;
        xyz[1] = node.y;
        xyz[2] = node.z;
    }
    *value = xyz[(reference - 1) % 3];
    return 0;
}
