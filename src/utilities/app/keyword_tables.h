#pragma once
#include <cstddef>
#include <cstdint>

// The layout of the keyword columns, for the lookups and their tests.

constexpr int32_t KeywordColumnCount = 14;

struct Synonym {
    const char* text;
    int32_t value;
};

// A dense column has texts (value v at index v - 1); a sparse one has rows
// scanned in order. Synonyms are sorted in keyword order.
struct KeywordColumn {
    const char* const* texts;
    const Synonym* rows;
    int32_t textCount;
    const Synonym* synonyms;
    int32_t synonymCount;
};

// Null for a column outside 1 to 14.
const KeywordColumn* appkeywordcolumn(int32_t column);
// Keyword order: letters a to z folded to capitals, bytes signed, a prefix
// first; <0, 0 or >0.
int32_t appkeywordcompare(const char* a, const char* b);
