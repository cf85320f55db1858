/*
 * Builds a laminate material from the plies a caller lists and a stacking code that tells how to
 * mirror them. MAT_LAM_DEFINE runs the other routines in a fixed order: it counts and checks the
 * plies, collects the distinct names, expands the arrays in place, totals the thickness, reads the
 * offset, then fetches the ply records, computes and stores. The working arrays live in a shared
 * pool that is released before and after this sequence, so a failing step only has to leave it.
 * MAT_LAM_CREATE takes the same path with automatic layer ids.
 */
#include "materials/lam/laminate_definition.h"

#include "db/fa/mp/material.h"
#include "feak7/picklist.h"
#include "lp/evaluated_list.h"
#include "materials/lam/classical_lamination.h"
#include "materials/lam/laminate_store.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/ply_props.h"
#include "materials/util/comp/pool_arrays.h"
#include "materials/util/material_matrix.h"
#include "utilities/output/message_display.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int32_t kSevError = 4;
constexpr int32_t kSevNote = 7;
constexpr int32_t kName = kMatNameLength;
// Radians per degree, doubled. The sine of twice the angle vanishes at multiples of 90 degrees, so
// one test accepts both 0 and 90: 90 degrees gives nearly 0, while 45 degrees gives 1 and draws
// the note.
constexpr float kTwiceDegree = 0.034906585f;
constexpr int32_t kTokenEvaluation = 3;
constexpr int32_t kNumberTypes = LP_TYPE_INTEGER | LP_TYPE_FLOAT;
constexpr int32_t kValueAttribute = 29;
constexpr int32_t kEndOfList = 14000015;

// A message with one blank string field and the given numbers.
void showWithNumbers(int32_t code, int32_t severity, const int32_t* ints, const float* reals)
{
    // The message call takes a text even when there is nothing to name. Callers pass null for the
    // kind of number they do not supply.
    char blank[kName];
    std::memset(blank, ' ', sizeof blank);
    msgtoformfc(code, severity, kMatMessageBase, ints, reals, blank, kName);
}

// Copies entry from into entry to of a ply array of elements of width size.
template <typename T>
void copyEntry(T* a, int32_t to, int32_t from, int32_t width)
{
    // Positions count from 1 and width counts elements, not bytes: a name moves as kName
    // characters, a thickness or angle as one value.
    std::memmove(a + static_cast<int64_t>(to - 1) * width, a + static_cast<int64_t>(from - 1) * width,
                 sizeof(T) * static_cast<size_t>(width));
}

// The mirror of the given plies 1..n into positions n+1..P; codes 3 and 5
// leave ply n unrepeated. negate is called on each mirrored entry of codes
// 4 and 5.
template <typename T, typename Negate>
int32_t expand(T* a, int32_t n, int32_t code, int32_t width, Negate negate)
{
    if (code < 1 || code > 5)
        return 1;
    if (code == 1)
        return 0;
    const bool repeatMiddle = code == 2 || code == 4;
    const bool negated = code == 4 || code == 5;
    // With n = 3, codes 2 and 4 copy plies 1, 2, 3 to positions 6, 5, 4. Codes 3 and 5 copy plies
    // 1, 2 to positions 5, 4 and leave ply 3 as the single middle ply. Targets lie above n, so no
    // source is overwritten, and n = 1 under codes 3 and 5 copies nothing.
    const int32_t last = repeatMiddle ? n : n - 1;
    for (int32_t i = 1; i <= last; ++i) {
        const int32_t to = repeatMiddle ? 2 * n + 1 - i : 2 * n - i;
        copyEntry(a, to, i, width);
        if (negated)
            negate(a + static_cast<int64_t>(to - 1) * width);
    }
    return 0;
}

std::string_view trimmed(const char* text, int32_t length)
{
    // A negative length counts as an empty text, and a text of blanks alone also comes back empty.
    std::string_view s(text, static_cast<size_t>(std::max(length, 0)));
    const size_t end = s.find_last_not_of(' ');
    return s.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

} // namespace

extern "C" {

int32_t MAT_LAM_PLY_COUNT(const int32_t* n, const int32_t* code, int32_t* p)
{
    switch (*code) {
    case 1: *p = *n; return 0;
    case 2:
    case 4: *p = 2 * *n; return 0;
    case 3:
    case 5: *p = 2 * *n - 1; return 0;
    default: return 1;
    }
}

int32_t MAT_LAM_CHECK_PLY_MATERIALS(const int32_t* ids, const int32_t* n, char* names, const int32_t* nameLength)
{
    for (int32_t k = 0; k < *n; ++k) {
        char name[kMaterialNameBuffer] = {};
        if (DbGetMaterialNameById(ids[k], name) != 0) {
            showWithNumbers(kMsgPlyMaterialUnreadable, kSevError, &ids[k], nullptr);
            return 1;
        }
        char* entry = names + static_cast<int64_t>(k) * *nameLength;
        // The entry is filled with blanks first and gets no terminating null. A name longer than
        // nameLength is cut.
        std::memset(entry, ' ', static_cast<size_t>(*nameLength));
        std::memcpy(entry, name, std::min<size_t>(std::strlen(name), static_cast<size_t>(*nameLength)));
    }
    return 0;
}

int32_t MAT_UNIQUE_NAMES(const char* names, const int32_t* n, char* unique, int32_t* m)
{
    if (*n <= 0)
        return 1;
    *m = 0;
    // Each name is compared with those already kept, which preserves first-seen order. All names
    // may differ, so unique needs room for n entries.
    for (int32_t k = 0; k < *n; ++k) {
        const std::string_view name = trimmed(names + static_cast<int64_t>(k) * kName, kName);
        bool seen = false;
        for (int32_t j = 0; j < *m && !seen; ++j)
            seen = trimmed(unique + static_cast<int64_t>(j) * kName, kName) == name;
        if (!seen)
            std::memmove(unique + static_cast<int64_t>((*m)++) * kName, names + static_cast<int64_t>(k) * kName,
                         kName);
    }
    return 0;
}

int32_t MAT_LAM_EXPAND_NAMES(char* names, const int32_t* n, const int32_t* code)
{
    // A name has no sign, so codes 4 and 5 leave the mirrored names as plain copies.
    return expand(names, *n, *code, kName, [](char*) {});
}

int32_t MAT_LAM_EXPAND_THICKNESSES(float* thicknesses, const int32_t* n, const int32_t* code)
{
    return expand(thicknesses, *n, *code, 1, [](float*) {});
}

int32_t MAT_LAM_EXPAND_ANGLES(float* angles, const int32_t* n, const int32_t* code)
{
    const int32_t st = expand(angles, *n, *code, 1, [](float* a) { *a = -*a; });
    // A middle ply that is not repeated must be at 0 or 90 degrees to keep
    // the stack balanced.
    if (st == 0 && *code == 5 && *n >= 1 && std::fabs(std::sin(angles[*n - 1] * kTwiceDegree)) >= 1e-6f)
        showWithNumbers(kMsgMiddlePlyAngle, kSevNote, nullptr, &angles[*n - 1]);
    return st;
}

int32_t MAT_LAM_TOTAL_THICKNESS(const float* thicknesses, const int32_t* p, const int32_t* n, float* total)
{
    // Testing the n given plies is enough, because the mirrored ones are copies of them. Writing
    // the test as a negated comparison makes it reject NaN as well.
    for (int32_t k = 0; k < *n; ++k)
        if (!(thicknesses[k] > 0.0f)) {
            showWithNumbers(kMsgPlyThickness, kSevError, nullptr, &thicknesses[k]);
            return 1;
        }
    float sum = 0.0f;
    // The sum runs over the full stack, so the thicknesses must already be expanded.
    for (int32_t k = 0; k < *p; ++k)
        sum += thicknesses[k];
    *total = sum;
    return 0;
}

int32_t MAT_GET_REAL(const char* text, const int32_t* length, float* value, int32_t* blankFlag)
{
    const std::string_view given = trimmed(text, *length);
    if (given.find_first_not_of(' ') == std::string_view::npos) {
        *value = 0.0f;
        *blankFlag = 1;
        return 0;
    }
    *blankFlag = 0;
    // The offset comes from callers and decks: read as tokens, never run.
    const std::string offset(given);
    LpEvaluatedList list(offset, kTokenEvaluation);
    // callee is set before each call so that the report at the end names the one that failed.
    const char* callee = "LP_EVAL";
    int32_t status = list.status();
    if (status == 0) {
        int32_t type = 0;
        float read = 0.0f;
        callee = "LP_SUBLIST_TYPE";
        status = LpBltSublistType(list.handle(), kNumberTypes, &type);
        if (status == 0) {
            callee = "LP_SUBLIST_ATTRIBUTE_GET_FLOAT";
            status = LpBltSublistAttributeGetFloat(list.handle(), kValueAttribute, &read);
        }
        if (status == 0) {
            callee = "LP_SUBLIST_NEXT";
            status = LpBltSublistNext(list.handle());
            // Here the end-of-list status is the success case, as it proves that nothing follows
            // the number. For a text such as "1 2" the first number is read, but the step to the
            // next item returns 0 and the text is refused. value is written only after this check,
            // so a refused text leaves it unchanged.
            if (status == kEndOfList) {
                *value = read;
                return 0;
            }
            if (status == 0) {
                matShowNamed(kMsgOffsetNotOneNumber, kSevError, text, *length);
                return 1;
            }
        }
    }
    static const char kOwn[] = "MAT_GET_REAL";
    const int32_t report = 1;
    LP_REPORT_CALL_FAILURE(&report, offset.c_str(), callee, kOwn, &status, static_cast<int32_t>(offset.size()),
                           static_cast<int32_t>(std::strlen(callee)), sizeof kOwn - 1);
    return 1;
}

int32_t MAT_LAM_DEFINE(const char* name, const int32_t* nameLength, const char* description,
                       const int32_t* descriptionLength, const int32_t* code, const int32_t* plyMaterialIds,
                       const float* thicknesses, const float* angles, const int32_t* layerIds, const int32_t* n,
                       const char* offset, const int32_t* offsetLength, const char* action,
                       const int32_t* actionLength)
{
    // Drops whatever the pool still holds, so no caller may keep pool data across this call.
    matpool::releaseAll();
    int32_t p = 0;
    // Nothing is pushed for a stack that cannot be expanded.
    if (*n < 1 || MAT_LAM_PLY_COUNT(n, code, &p) != 0)
        return 1;

    // Stays 1 until the store step sets it, so every break below reports failure and still reaches
    // the release after the loop.
    int32_t status = 1;
    int32_t number = 0;
    int64_t namesIndex = 0, plyWordsIndex = 0, recordsIndex = 0;
    int32_t m = 0;
    float h = 0.0f, off = 0.0f;
    int32_t blank = 0;
    int32_t all3D = 1, anyGroup1 = 0, modelsOK = 1, anyFieldStiffness = 0;
    do {
        // One block holds the p names of the full stack, followed by the distinct names, of which
        // there are at most n.
        if (!matpool::pushChars(p + *n + 1, kName, &number, &namesIndex))
            break;
        char* names = matpool::chars(namesIndex, kName);
        const int32_t width = kName;
        if (MAT_LAM_CHECK_PLY_MATERIALS(plyMaterialIds, n, names, &width) != 0)
            break;
        if (!matpool::pushWords(2 * p + 1, &number, &plyWordsIndex))
            break;
        float* thickness = matpool::reals(plyWordsIndex);
        float* angle = thickness + p;
        // Only the first n entries of each half are filled here; the expansion below writes the
        // rest up to p.
        std::memcpy(thickness, thicknesses, sizeof(float) * static_cast<size_t>(*n));
        std::memcpy(angle, angles, sizeof(float) * static_cast<size_t>(*n));
        char* distinct = names + static_cast<int64_t>(p) * kName;
        // Runs before the expansion, since mirrored plies bring no new names and n comparisons are
        // enough.
        if (MAT_UNIQUE_NAMES(names, n, distinct, &m) != 0)
            break;
        if (MAT_LAM_EXPAND_NAMES(names, n, code) != 0 || MAT_LAM_EXPAND_THICKNESSES(thickness, n, code) != 0 ||
            MAT_LAM_EXPAND_ANGLES(angle, n, code) != 0)
            break;
        if (MAT_LAM_TOTAL_THICKNESS(thickness, &p, n, &h) != 0)
            break;
        if (MAT_GET_REAL(offset, offsetLength, &off, &blank) != 0)
            break;
        // The default needs the total thickness, so the offset is settled only after it is known.
        // The blank flag is passed on to the store step as well.
        if (blank != 0)
            off = -(h * 0.5f);
        // One block holds m ply records, then the laminate record, then one integer per ply. With
        // records of 120 words, m = 2 and p = 4, the laminate starts 240 words in, the integers
        // start 360 words in, and the block takes 365 words.
        if (!matpool::pushWords(kMatRecordWords * (m + 1) + p + 1, &number, &recordsIndex))
            break;
        float* records = matpool::reals(recordsIndex);
        float* laminate = records + static_cast<int64_t>(kMatRecordWords) * m;
        int32_t* index = matpool::ints(recordsIndex) + static_cast<int64_t>(kMatRecordWords) * (m + 1);
        // Records are fetched per distinct name, and index ties each ply to its record.
        // MAT_LAM_COMPUTE subtracts 1 from these entries, so they have to count from 1.
        if (MAT_LAM_GET_PLY_PROPS(distinct, &m, names, &p, records, index, &all3D, &anyGroup1, &modelsOK,
                                  &anyFieldStiffness) != 0)
            break;
        if (MAT_LAM_COMPUTE(index, thickness, angle, &p, &h, &off, records, &all3D, &anyGroup1, &modelsOK,
                            &anyFieldStiffness, laminate) != 0) {
            // Leaving here keeps a record with inf or NaN from reaching the store step.
            matShowNamed(kMsgLaminateNotFinite, kSevError, name, *nameLength);
            break;
        }
        status = MAT_LAM_STORE(name, nameLength, description, descriptionLength, laminate, &p, names, thickness,
                               angle, code, &all3D, &modelsOK, &off, &blank, action, actionLength, layerIds);
    } while (false);
    matpool::releaseAll();
    return status;
}

int32_t MAT_LAM_CREATE(const char* name, const int32_t* nameLength, const char* description,
                       const int32_t* descriptionLength, const int32_t* code, const int32_t* plyMaterialIds,
                       const float* thicknesses, const float* angles, const int32_t* n, const char* offset,
                       const int32_t* offsetLength, const char* action, const int32_t* actionLength)
{
    // One entry is enough, because a first value below 1 stands for the whole list of ids.
    const int32_t automatic[1] = {0};
    return MAT_LAM_DEFINE(name, nameLength, description, descriptionLength, code, plyMaterialIds, thicknesses,
                          angles, automatic, n, offset, offsetLength, action, actionLength);
}

} // extern "C"
