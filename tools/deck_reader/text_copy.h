#pragma once
// Texts handed to the import go into buffers of fixed sizes that the import
// allocates; these are the sizes it provides.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace deck {

constexpr size_t kDatabaseNameBuffer = 256;
constexpr size_t kAnalysisTypeBuffer = 80;
constexpr size_t kNameBuffer = 128;        // groups, materials, words, LBCs, fields
constexpr size_t kLoadCaseNameBuffer = 32;
constexpr size_t kLongNameBuffer = 1024;   // jobs and load steps

// Copies at most capacity - 1 bytes of text and a terminator; a null
// buffer is left alone.
inline void CopyText(char* out, std::string_view text, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    if (n > 0)
        std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace deck
