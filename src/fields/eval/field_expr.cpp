/*
 * Evaluates expression texts at points by building, for each component, a plain text with the
 * point's values in place of the quoted variables and handing it to the command language.
 * FLD_EXPR_EVAL_POINTS walks the points and calls FLD_EXPR_EVAL_ONE, which formats the words once
 * and evaluates up to three texts. Parameter names are a separate, earlier step that the caller
 * runs on the text. The build buffer and the evaluation context live in one static state, so
 * evaluations cannot overlap.
 */
#include "fields/eval/field_expr.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "param/eval/current_params.h"
#include "utilities/app/interrupt_poll.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr const char* kVarNameList = "X,Y,Z,R,T,P,C1,C2,C3,T,E,ER,T,F,RAD,U,V,UD,FRI,FMPD,FMPR,B,H";
constexpr const char* kVarIdList = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23";
// The index is the id minus 1, so the order must match the two lists above. T stands for ids 5, 10
// and 13, so the name alone does not identify a variable; the bound slots decide.
constexpr const char* kVarNames[kFldVarCount] = {"X",  "Y", "Z",  "R", "T",  "P",   "C1",   "C2",
                                                 "C3", "T", "E",  "ER", "T", "F",   "RAD",  "U",
                                                 "V",  "UD", "FRI", "FMPD", "FMPR", "B", "H"};
// This must stay equal to kFldNoValueBits, which the point mapping writes.
constexpr uint32_t kNoValuePoint = 0xC640E666u;  // -12345.6f
constexpr int32_t kPollEvery = 20;
constexpr int32_t kValueWidth = 15;

struct ExprState {
    char work[kFldExprBuiltMax + 1] = {};
    FldEvalContext context;
};

ExprState& state()
{
    static ExprState s;
    return s;
}

// Appends count characters to the work buffer; false when the built text
// would pass its limit.
bool append(int32_t& used, const char* text, size_t count)
{
    // The buffer has one byte beyond this limit, so the terminator still fits when the text is
    // exactly 2047 characters long.
    if (used + count > size_t(kFldExprBuiltMax))
        return false;
    std::memcpy(state().work + used, text, count);
    used += int32_t(count);
    state().work[used] = '\0';
    return true;
}

// One component's text at the point into value.
int32_t evalComponent(const int32_t* varIds, const int32_t* coordIdx, const char* text, int32_t length,
                      int32_t words, const char (*formatted)[kValueWidth + 1], float* value)
{
    // With X bound to word 1 and a value of 1.5, the text 2*'X becomes 2*(1.50000E+00    ). The
    // parentheses keep a negative value whole after an operator, as in 3-(-1.00000E+00).
    int32_t used = 0;
    state().work[0] = '\0';
    const char* end = text + length;
    const char* from = text;
    for (const char* q = std::find(text, end, '\''); q != end; q = std::find(q + 1, end, '\'')) {
        int32_t slot = -1;
        // The first slot whose name matches wins. Slots with id 0, or bound to a word the point
        // does not have, are passed over, so a reference to them ends as kFldExprNoVariable.
        for (int32_t s = 0; s < words && slot < 0; ++s) {
            const int32_t id = varIds[s];
            if (id < 1 || id > kFldVarCount || coordIdx[s] < 1 || coordIdx[s] > words)
                continue;
            const char* name = kVarNames[id - 1];
            const size_t len = std::strlen(name);
            if (size_t(end - (q + 1)) >= len && std::strncmp(q + 1, name, len) == 0)
                slot = s;
        }
        if (slot < 0)
            return kFldExprNoVariable;
        const char* value = formatted[coordIdx[slot] - 1];
        // The 2 counts the parentheses. Checking the total here means the four appends below
        // cannot fail, so their results need no test.
        if (used + size_t(q - from) + std::strlen(value) + 2 > size_t(kFldExprBuiltMax))
            return kFldExprFailed;
        append(used, from, size_t(q - from));
        append(used, "(", 1);
        append(used, value, std::strlen(value));
        append(used, ")", 1);
        from = q + 1 + std::strlen(kVarNames[varIds[slot] - 1]);
    }
    if (!append(used, from, size_t(end - from)))
        return kFldExprFailed;
    // Whatever status the command language gives, the caller sees kFldExprFailed.
    return FldExprGetValue(state().work, value) == 0 ? 0 : kFldExprFailed;
}

} // namespace

void FldVarNameTable(char* buffer, const char** names, int32_t* ids)
{
    // The list is 60 characters long, so it fits the 64-byte buffer with its terminator. Commas
    // are overwritten in that buffer and names point into it, so the buffer must outlive them.
    std::strncpy(buffer, kVarNameList, kFldVarNameBuffer - 1);
    buffer[kFldVarNameBuffer - 1] = '\0';
    char* p = buffer;
    const char* id = kVarIdList;
    for (int32_t i = 0; i < kFldVarCount; ++i) {
        names[i] = p;
        char* comma = std::strchr(p, ',');
        if (comma != nullptr) {
            *comma = '\0';
            p = comma + 1;
        }
        ids[i] = std::atoi(id);
        if (const char* c = std::strchr(id, ','); c != nullptr)
            id = c + 1;
    }
}

int32_t FldExprGetValue(const char* text, float* value)
{
    return smsysevalreal(text, value);
}

int32_t FldExprSubstituteParamsText(const char* text, std::string& out)
{
    int32_t count = 0;
    char** names = nullptr;
    float* values = nullptr;
    if (const int32_t st = ParamGetCurrent(&count, &names, &values); st != 0)
        return st;
    // With no current parameters the text passes through unchanged.
    if (count > 0) {
        int32_t tokens = 0, substituted = 0;
        ParamSubstitute(text, count, names, values, out, &tokens, &substituted);
    } else {
        out = text;
    }
    return 0;
}

int32_t FldExprSubstituteParams(const char* text, char* out)
{
    std::string whole;
    const int32_t st = FldExprSubstituteParamsText(text, whole);
    if (st != 0)
        return st;
    // A replaced value can make the text longer than the original; what passes 256 characters is
    // dropped and the status is still 0.
    const size_t kept = std::min(whole.size(), size_t(kFldExprTextBytes - 1));
    std::memcpy(out, whole.data(), kept);
    out[kept] = '\0';
    return 0;
}

// The arrays are kept by pointer, not copied, so they must stay valid while the context is in use.
// The point index is left alone here; the point loop sets it.
void FldEvalSetContext(int32_t fieldId, int32_t entityCount, int32_t targetKind, const int32_t* entityIds,
                       const int32_t* faces, const int32_t* edges, const int32_t* nodes)
{
    FldEvalContext& c = state().context;
    c.fieldId = fieldId;
    c.entityCount = entityCount;
    c.targetKind = targetKind;
    c.entityIds = entityIds;
    c.faces = faces;
    c.edges = edges;
    c.nodes = nodes;
}

void FldEvalClearContext()
{
    // Only the field id is reset. The old pointers remain, so a reader must check for a non-zero
    // id before following them.
    state().context.fieldId = 0;
}

void FldEvalSetPointIndex(int32_t index)
{
    state().context.pointIndex = index;
}

const FldEvalContext& FldEvalGetContext()
{
    return state().context;
}

extern "C" {

int32_t FLD_EXPR_EVAL_ONE(const int32_t* varIds, const int32_t* coordIdx, const int32_t* len1, const char* text1,
                          const int32_t* len2, const char* text2, const int32_t* len3, const char* text3,
                          const float* point, const int32_t* ncomp, const int32_t* stride, const float* noData,
                          float* results)
{
    // Only the first three words of a point can be referenced. A stride of 2 also limits the
    // search to the first two slots.
    const int32_t words = std::clamp(*stride, 0, 3);
    char formatted[3][kValueWidth + 1] = {};
    // Values reach the expression with six significant digits, left-justified and padded with
    // blanks to 15 characters.
    for (int32_t w = 0; w < words; ++w)
        std::snprintf(formatted[w], sizeof formatted[w], "%-15.5E", static_cast<double>(point[w]));
    const int32_t lengths[3] = {*len1, *len2, *len3};
    const char* texts[3] = {text1, text2, text3};
    for (int32_t i = 0; i < std::min(*ncomp, 3); ++i) {
        if (lengths[i] <= 0) {
            results[i] = *noData;
            continue;
        }
        if (const int32_t st = evalComponent(varIds, coordIdx, texts[i], lengths[i], words, formatted, &results[i]);
            st != 0)
            return st;
    }
    return 0;
}

int32_t FLD_EXPR_EVAL_POINTS(const int32_t* varIds, const int32_t* coordIdx, const int32_t* len1, const char* text1,
                             const int32_t* len2, const char* text2, const int32_t* len3, const char* text3,
                             const float* points, const int32_t* n, const int32_t* ncomp, const int32_t* stride,
                             float* results)
{
    float noData;
    MathGetNoDataNull(&noData);
    for (int32_t j = 1; j <= *n; ++j) {
        if (j % kPollEvery == 0 && APP_CHECK_CONTINUE() == 0)
            return kFldStopped;
        const float* point = points + int64_t(j - 1) * *stride;
        float* out = results + int64_t(j - 1) * *ncomp;
        // A point without a value gets zeros, unlike a component without text, which gets the
        // no-data value.
        if (std::bit_cast<uint32_t>(point[0]) == kNoValuePoint) {
            std::fill(out, out + std::max(*ncomp, 0), 0.0f);
            continue;
        }
        // The index is set before the evaluation, because functions called by the expression may
        // read it from the context. It counts from 0, while j counts from 1 for the poll.
        FldEvalSetPointIndex(j - 1);
        if (const int32_t st =
                FLD_EXPR_EVAL_ONE(varIds, coordIdx, len1, text1, len2, text2, len3, text3, point, ncomp, stride,
                                  &noData, out);
            st != 0)
            return st;
    }
    return 0;
}

} // extern "C"
