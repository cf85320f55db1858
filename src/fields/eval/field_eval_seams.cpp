// Stand-in for the command language's real evaluation, owned by the
// interpreter (src/sm): until it is built only a plain number evaluates.
#include "fields/eval/field_expr.h"

#include <cctype>
#include <cstdlib>

namespace {
constexpr int32_t kNotANumber = 7000009;
}

extern "C" [[gnu::weak]] int32_t smsysevalreal(const char* text, float* value)
{
    *value = 0.0f;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text)
        return kNotANumber;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end != '\0')
        return kNotANumber;
    *value = v;
    return 0;
}
