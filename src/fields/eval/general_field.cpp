// General function fields: a main text whose [id_...] references splice in
// numbered term texts, evaluated once per point.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "db/fa/field/field_lookup.h"
#include "fields/eval/field_expr.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kFieldMemory = 29;
// A "%E" value of a single-precision real: sign, digit, point, six digits
// and a two- or three-digit exponent.
constexpr size_t kValueChars = 14;

// The blocks of one evaluation, released whatever path it ends by.
struct Blocks {
    // Null until evaluate takes them, so an early return hands the destructor a mix of blocks and
    // nulls. Pass the struct by reference, as splice does: a copy would free the same pointers a
    // second time.
    int32_t* ids = nullptr;
    int32_t* lengths = nullptr;
    char* mainText = nullptr;
    char* termText = nullptr;
    ~Blocks()
    {
        MemFree(kFieldMemory, ids, __FILE__, __LINE__);
        MemFree(kFieldMemory, lengths, __FILE__, __LINE__);
        MemFree(kFieldMemory, mainText, __FILE__, __LINE__);
        MemFree(kFieldMemory, termText, __FILE__, __LINE__);
    }
};

template <class T>
T* take(size_t count)
{
    return static_cast<T*>(MemAlloc(kFieldMemory, count * sizeof(T), __FILE__, __LINE__));
}

// The buffer must hold length + 1 characters, because the terminator goes at text[length]. After a
// failed read it goes at text[0] instead and leaves an empty string.
int32_t readTerm(int32_t fieldId, int32_t termId, int32_t length, char* text)
{
    int32_t termField = 0, termType = 0;
    const int32_t st = DbGetGenFld(fieldId, termId, length, &termField, &termType, text);
    text[st == 0 ? length : 0] = '\0';
    return st;
}

// The main text with its term references replaced by the terms' texts.
int32_t splice(int32_t fieldId, int32_t count, const Blocks& b, const char* main, std::string& out)
{
    // One pass from left to right. A '[' inside a term's own text is copied as it stands, since p
    // moves on in the main text and out is not scanned again. With term 3 reading "'X", the text
    // "2*[3_A]+1" becomes "2*'X+1"; what stands between the underscore and the ']' is ignored.
    const char* p = main;
    while (const char* open = std::strchr(p, '[')) {
        out.append(p, open);
        const char* underscore = std::strchr(open + 1, '_');
        if (underscore == nullptr || underscore == open + 1)
            return kFldGeneralBadTerm;
        int32_t termId = 0;
        for (const char* d = open + 1; d < underscore; ++d) {
            // The limit is tested before the multiplication, so the largest number reached is
            // 999999999 and int32_t cannot overflow. A ']' ahead of the underscore fails the digit
            // test, which rejects a reference written without one.
            if (!std::isdigit(static_cast<unsigned char>(*d)) || termId > 99999999)
                return kFldGeneralBadTerm;
            termId = termId * 10 + (*d - '0');
        }
        const char* close = std::strchr(underscore, ']');
        if (close == nullptr)
            return kFldGeneralBadTerm;
        int32_t at = -1;
        for (int32_t i = 0; i < count && at < 0; ++i)
            if (b.ids[i] == termId)
                at = i;
        if (at < 0)
            return kFldGeneralBadTerm;
        // All terms share the one termText buffer, so a term must be appended to out before the
        // next is read.
        if (const int32_t st = readTerm(fieldId, termId, b.lengths[at], b.termText); st != 0)
            return st;
        out += b.termText;
        p = close + 1;
    }
    out += p;
    return 0;
}

// The text with every variable reference replaced by the point's value.
void fillPoint(const std::string& text, int32_t nvar, const int32_t* varIds, const char* const* names,
               const float* point, std::string& built)
{
    built.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        // A quote opens a variable reference and is not copied itself. The first slot whose name
        // matches the characters after it wins; with no match those characters are copied as plain
        // text.
        if (text[i] != '\'') {
            built += text[i];
            continue;
        }
        for (int32_t s = 0; s < nvar; ++s) {
            const char* name = names[varIds[s] - 1];
            const size_t len = std::strlen(name);
            if (text.compare(i + 1, len, name) != 0)
                continue;
            const int32_t id = varIds[s];
            // Ids 1 to 6 find their word by id, so id 5 reads word 1 from whichever slot it sits
            // in; a higher id reads the word of its slot. evaluate checks the same formula against
            // the stride, so the two must change together.
            const int32_t word = id <= 6 ? (id - 1) % 3 : s;
            char value[32];
            std::snprintf(value, sizeof value, "%E", static_cast<double>(point[word]));
            built += value;
            i += len;
            break;
        }
    }
}

int32_t evaluate(int32_t fieldId, int32_t nvar, const int32_t* varIds, int32_t n, int32_t stride,
                 const float* points, float* results)
{
    int32_t count = 0;
    if (const int32_t st = DbCountGenFld(fieldId, &count); st != 0)
        return st;
    if (count <= 0)
        return kFldExprFailed;
    Blocks b;
    b.ids = take<int32_t>(count);
    b.lengths = take<int32_t>(count);
    if (b.ids == nullptr || b.lengths == nullptr)
        return kFldGeneralNoMemory;
    if (const int32_t st = DbGetGenFldLen(fieldId, &count, b.ids, b.lengths); st != 0)
        return st;
    int32_t longest = 0, mainAt = -1;
    for (int32_t i = 0; i < count; ++i) {
        longest = std::max(longest, b.lengths[i]);
        if (b.ids[i] == 0 && mainAt < 0)
            mainAt = i;
    }
    // Sized by the longest text of the field, so both buffers fit the main text or a term with its
    // terminator.
    b.mainText = take<char>(size_t(longest) + 1);
    b.termText = take<char>(size_t(longest) + 1);
    if (b.mainText == nullptr || b.termText == nullptr)
        return kFldGeneralNoMemory;
    if (mainAt < 0)
        return kFldGeneralBadTerm;
    if (const int32_t st = readTerm(fieldId, 0, b.lengths[mainAt], b.mainText); st != 0)
        return st;

    std::string spliced;
    if (const int32_t st = splice(fieldId, count, b, b.mainText, spliced); st != 0)
        return st;
    // Done after splicing so that bars from the terms are replaced along with those of the main
    // text.
    for (char& c : spliced)
        if (c == '|')
            c = ',';
    std::string text;
    if (const int32_t st = FldExprSubstituteParamsText(spliced.c_str(), text); st != 0)
        return st;
    // fillPoint compares names with exact case, so this has to follow the last text insertion and
    // precede the first point.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    char nameBuffer[kFldVarNameBuffer];
    const char* names[kFldVarCount];
    int32_t ids[kFldVarCount];
    FldVarNameTable(nameBuffer, names, ids);
    for (int32_t s = 0; s < nvar; ++s) {
        const bool known = std::find(ids, ids + kFldVarCount, varIds[s]) != ids + kFldVarCount;
        // A slot must also name a word of the point.
        const int32_t word = varIds[s] <= 6 ? (varIds[s] - 1) % 3 : s;
        if (!known || word >= stride)
            return kFldGeneralBadTerm;
    }

    // A quote turns into at most one value, so this bound lets built be refilled for each point
    // without growing.
    const size_t references = size_t(std::count(text.begin(), text.end(), '\''));
    std::string built;
    built.reserve(text.size() + references * kValueChars + 1);
    for (int32_t j = 0; j < n; ++j) {
        fillPoint(text, nvar, varIds, names, points + int64_t(j) * stride, built);
        FldEvalSetPointIndex(j);
        // A failure at point j leaves results 0 to j - 1 filled and the rest unwritten.
        if (FldExprGetValue(built.c_str(), &results[j]) != 0)
            return kFldExprFailed;
    }
    return 0;
}

} // namespace

int32_t GenFldEval(int32_t fieldId, int32_t nvar, const int32_t* varIds, int32_t n, int32_t stride,
                   const float* points, float* results)
{
    // The strings can throw; unwinding runs the destructor of Blocks before the error code is
    // returned.
    try {
        return evaluate(fieldId, nvar, varIds, n, stride, points, results);
    } catch (const std::bad_alloc&) {
        return kFldGeneralNoMemory;
    }
}
