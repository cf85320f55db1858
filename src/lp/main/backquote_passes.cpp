// Expansion of the backquoted command-language expressions of a pick-list
// text, repeated while an expansion yields backquotes again.
#include "feak7/picklist.h"
#include "sm/misc/sm_dynstr.h"

#include <cstring>

namespace {

constexpr int32_t kExpansionFailed = 14000281;
constexpr int32_t kPasses = 100;

} // namespace

extern "C" int32_t LpExpandBackquotes(const char* text, char** expanded)
{
    char* previous = nullptr;
    const char* input = text;
    for (int32_t pass = 0; pass < kPasses; ++pass) {
        char* result = smexpanddynamic(input);
        if (previous)
            smdynstrfree(previous);
        if (!result) {
            *expanded = const_cast<char*>(text);
            return kExpansionFailed;
        }
        if (!std::strchr(result, '`')) {
            *expanded = result;
            return 0;
        }
        previous = result;
        input = result;
    }
    *expanded = previous;
    return 0;
}
