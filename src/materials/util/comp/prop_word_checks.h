#pragma once
// A material's stored property values (word id, field id, value) turned into
// one checked and completed property record, and a record written back as
// property values. By-reference routines.
#include <cstdint>

inline constexpr int32_t kMsgFieldGivenWords = 28004437;
inline constexpr int32_t kMsgBadDirectionality = 28003083;
inline constexpr int32_t kMsgNoStiffness = 28003081;
inline constexpr int32_t kMsgUnusableStiffness = 28003082;
inline constexpr int32_t kMsgBadAction = 28003087;

extern "C" {

// values: n values in, the checked 120-word record out (undefined words and
// words given only by a field are 0), so it holds at least max(n, 120)
// words. Entries with a word id outside 1 to 120 are skipped. A composite
// (kind 1 to 4) first has its constituent tree walked. Result 1 (values and
// flags untouched) when the walk fails or the directionality is not 1 to 5.
int32_t MAT_CHECK_PROP_WORDS(const char* name, const int32_t* nameLength, const int32_t* directionality,
                             const int32_t* wordIds, const int32_t* fieldIds, const int32_t* n,
                             const int32_t* report, const int32_t* group1, float* values,
                             const int32_t* compositeKind, int32_t* fieldStiffness, int32_t* fieldReference);
// The same without the constituent walk.
int32_t MAT_CHECK_PROP_WORDS_FLAT(const char* name, const int32_t* nameLength, const int32_t* directionality,
                                  const int32_t* wordIds, const int32_t* fieldIds, const int32_t* n,
                                  const int32_t* report, const int32_t* group1, float* values,
                                  int32_t* fieldStiffness, int32_t* fieldReference);

// Flag 1 when any of words 1, 16, 23, 30 of the 120-word array is not unset.
void MAT_ANY_SET(const void* record, int32_t* flag);

// The defined words of the record, in word order, as (word id, 0, value) in
// the three arrays (at most count entries), then created or modified as the
// material's property values ("Create" or "Modify", blank-padded). The work
// array the caller took the three arrays from is released by its number.
int32_t MAT_WRITE_PROP_VALUES(const int32_t* materialId, const float* record, const int32_t* count,
                              int32_t* workNumber, int32_t* wordIds, int32_t* fieldIds, float* values,
                              const char* action, const int32_t* actionLength);

} // extern "C"
