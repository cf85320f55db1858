/*
 * Keeps one process-wide table of the database's parameters and replaces parameter names in
 * expression texts by values. A load releases the old table, asks for the count, allocates the
 * arrays, then fetches the ids and each parameter in turn; the table is marked valid only after
 * the last row. Arrays handed out by ParamGetCurrent last until the next load or reset, so callers
 * must not keep them longer. ParamSubstitute works only on the arrays it is given and never reads
 * the table itself.
 */
#include "param/eval/current_params.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "db/param/params.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kParamMemory = 17;
constexpr int32_t kLabelBuffer = 40;
constexpr int32_t kLongTextBuffer = 256;

// Parallel arrays: entry i of names, ids and values belongs to the same parameter, for i below
// count.
struct ParamTable {
    int32_t count = 0;
    char** names = nullptr;
    int32_t* ids = nullptr;
    float* values = nullptr;
    bool valid = false;
};

ParamTable& table()
{
    static ParamTable t;
    return t;
}

// The names argument is how many name strings were really allocated, which is less than the
// array's length when a load stops half way.
void release(ParamTable& t, int32_t names)
{
    if (t.names != nullptr)
        for (int32_t i = 0; i < names; ++i)
            MemFree(kParamMemory, t.names[i], __FILE__, __LINE__);
    MemFree(kParamMemory, t.names, __FILE__, __LINE__);
    MemFree(kParamMemory, t.ids, __FILE__, __LINE__);
    MemFree(kParamMemory, t.values, __FILE__, __LINE__);
    t.names = nullptr;
    t.ids = nullptr;
    t.values = nullptr;
    t.count = 0;
    t.valid = false;
}

bool tokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
}

} // namespace

int32_t ParamCurrent()
{
    ParamTable& t = table();
    // Dropped before the database is asked, so a failing query cannot leave old values behind.
    release(t, t.count);
    int32_t n = 0;
    if (const int32_t st = DbGetNumParams(&n); st != 0)
        return st;
    if (n <= 0)
        return 0;
    t.names = static_cast<char**>(MemAlloc(kParamMemory, sizeof(char*) * n, __FILE__, __LINE__));
    t.ids = static_cast<int32_t*>(MemAlloc(kParamMemory, sizeof(int32_t) * n, __FILE__, __LINE__));
    t.values = static_cast<float*>(MemAlloc(kParamMemory, sizeof(float) * n, __FILE__, __LINE__));
    int32_t made = 0;
    bool ok = t.names != nullptr && t.ids != nullptr && t.values != nullptr;
    if (ok)
        for (; made < n; ++made) {
            t.names[made] = static_cast<char*>(MemAlloc(kParamMemory, kParamNameBytes, __FILE__, __LINE__));
            if (t.names[made] == nullptr) {
                ok = false;
                break;
            }
            // Each name is a readable empty string even if a later fetch stops the load.
            t.names[made][0] = '\0';
        }
    if (!ok) {
        // count is still 0 here, so the number of names made so far is passed instead.
        release(t, made);
        return kParamNoMemory;
    }
    // Set before the fetches, so that the next release frees all n names even when one of them
    // fails.
    t.count = n;
    if (const int32_t st = DbGetParamIds(n, t.ids); st != 0)
        return st;
    for (int32_t i = 0; i < n; ++i) {
        char label[kLabelBuffer] = {}, extern_[kLongTextBuffer], description[kLongTextBuffer];
        int32_t category = 0, uses = 0;
        float defaultValue = 0.0f, regen = 0.0f, mod = 0.0f;
        if (const int32_t st = DbGetParam(t.ids[i], label, extern_, description, &category, &defaultValue, &regen,
                                          &mod, &uses);
            st != 0)
            return st;
        // A label of 36 characters keeps its first 32, with the terminator at index 32.
        const size_t kept = std::min(std::strlen(label), size_t(kParamNameBytes - 1));
        std::memcpy(t.names[i], label, kept);
        t.names[i][kept] = '\0';
        t.values[i] = regen;
    }
    t.valid = true;
    return 0;
}

int32_t ParamGetCurrent(int32_t* count, char*** names, float** values)
{
    ParamTable& t = table();
    t.valid = false;
    const int32_t st = ParamCurrent();
    *count = t.count;
    *names = t.names;
    *values = t.values;
    return st;
}

int32_t ParamSubstitute(const char* text, int32_t count, char* const* names, const float* values, std::string& out,
                        int32_t* tokens, int32_t* substituted)
{
    out.clear();
    *tokens = 0;
    *substituted = 0;
    const char* p = text;
    while (*p != '\0') {
        const bool letterOrDigit = std::isalnum(static_cast<unsigned char>(*p));
        // The apostrophe becomes part of the token, so it must be in the name too; a lone
        // apostrophe is copied.
        const bool reference = *p == '\'' && std::isalpha(static_cast<unsigned char>(p[1]));
        if (!letterOrDigit && !reference) {
            out += *p++;
            continue;
        }
        const char* end = p + 1;
        while (tokenChar(*end))
            ++end;
        const std::string token(p, end);
        ++*tokens;
        int32_t match = -1;
        // With duplicate names the first one wins.
        for (int32_t i = 0; i < count && match < 0; ++i)
            if (token == names[i])
                match = i;
        if (match >= 0) {
            char value[32];
            // Six significant digits: 1234567 becomes 1.23457E+06. The inserted text is not
            // searched again, so with len = 3.5 the text "2*len" gives "2*3.5", 2 tokens and 1
            // substitution.
            std::snprintf(value, sizeof value, "%G", static_cast<double>(values[match]));
            out += value;
            ++*substituted;
        } else {
            out += token;
        }
        p = end;
    }
    return 0;
}

void ParamCurrentReset()
{
    ParamTable& t = table();
    release(t, t.count);
}
