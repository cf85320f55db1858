#pragma once
// A laminate composite from its definition: the given plies expanded by the
// stacking code, checked, their materials fetched, the laminate's record
// computed by classical lamination and stored as a composite material.
// By-reference routines: texts blank-padded with their lengths, reals single
// precision, arrays from 1. Ply material names are texts of 32 characters.
#include <cstdint>

inline constexpr int32_t kMsgMiddlePlyAngle = 28003019;
inline constexpr int32_t kMsgOffsetNotOneNumber = 28003021;
inline constexpr int32_t kMsgPlyThickness = 28003022;
inline constexpr int32_t kMsgPlyMaterialUnreadable = 28003025;
inline constexpr int32_t kMsgLaminateNotFinite = 28003120;

extern "C" {

// The entry of the model import: MAT_LAM_DEFINE with automatic layer ids.
int32_t MAT_LAM_CREATE(const char* name, const int32_t* nameLength, const char* description,
                       const int32_t* descriptionLength, const int32_t* code, const int32_t* plyMaterialIds,
                       const float* thicknesses, const float* angles, const int32_t* n, const char* offset,
                       const int32_t* offsetLength, const char* action, const int32_t* actionLength);
// 0 when the laminate was stored, 1 otherwise (a laminate whose properties
// come out inf or NaN is named in 28003120 and not stored). layerIds: P distinct ids of 1
// or more, or a first entry below 1 for the ids -1, -2, ..., -P. A blank
// offset puts the reference surface on the mid-plane (-h/2).
int32_t MAT_LAM_DEFINE(const char* name, const int32_t* nameLength, const char* description,
                       const int32_t* descriptionLength, const int32_t* code, const int32_t* plyMaterialIds,
                       const float* thicknesses, const float* angles, const int32_t* layerIds, const int32_t* n,
                       const char* offset, const int32_t* offsetLength, const char* action,
                       const int32_t* actionLength);

// The full ply count of n given plies under stacking code 1 to 5; status 1
// and p untouched for another code.
int32_t MAT_LAM_PLY_COUNT(const int32_t* n, const int32_t* code, int32_t* p);
// names(k) := the name of material ids(k), blank-padded to nameLength;
// status 1 with 28003025 at the first id that cannot be read.
int32_t MAT_LAM_CHECK_PLY_MATERIALS(const int32_t* ids, const int32_t* n, char* names, const int32_t* nameLength);
// The distinct names in first-seen order (trailing blanks ignored); status
// 1 when n <= 0.
int32_t MAT_UNIQUE_NAMES(const char* names, const int32_t* n, char* unique, int32_t* m);
// The given plies 1..n expanded in place to the full stack (the arrays hold
// room for it); status 1 for a code outside 1 to 5. Codes 4 and 5 negate
// the mirrored angles.
int32_t MAT_LAM_EXPAND_NAMES(char* names, const int32_t* n, const int32_t* code);
int32_t MAT_LAM_EXPAND_THICKNESSES(float* thicknesses, const int32_t* n, const int32_t* code);
int32_t MAT_LAM_EXPAND_ANGLES(float* angles, const int32_t* n, const int32_t* code);
// Status 1 with 28003022 at the first of the n given thicknesses that is not
// greater than 0; else the sum of all p.
int32_t MAT_LAM_TOTAL_THICKNESS(const float* thicknesses, const int32_t* p, const int32_t* n, float* total);
// One real number from a text; a blank text gives 0 with blankFlag 1. A text
// that is not exactly one number gives 28003021 and status 1.
int32_t MAT_GET_REAL(const char* text, const int32_t* length, float* value, int32_t* blankFlag);

} // extern "C"
