#pragma once
// Lookups of table fields: a key among ascending values (0-based brackets),
// the step of a dynamic field, a key along a table axis (1-based brackets
// and the natural coordinate), no-data removal and the complex form of a field.
#include <cstdint>

// Lookup cases.
inline constexpr int32_t kFldBelow = 0;
inline constexpr int32_t kFldAbove = 1;
inline constexpr int32_t kFldBetween = 2;
inline constexpr int32_t kFldOnValue = 3;

// Extrapolation options.
inline constexpr int32_t kFldExtrapConstant = 1;
inline constexpr int32_t kFldExtrapLinear = 2;
inline constexpr int32_t kFldExtrapNone = 3;

inline constexpr int32_t kFldEmptyValues = 30001446;
inline constexpr int32_t kFldTooFewToExtrapolate = 30001447;
inline constexpr int32_t kFldZeroEndInterval = 30001448;
inline constexpr int32_t kFldNotDynamic = 30001449;
inline constexpr int32_t kFldNotAscending = 30001450;
inline constexpr int32_t kFldBadDynamicVariable = 30001031;
inline constexpr int32_t kFldNoMemory = 30001401;
inline constexpr int32_t kFldNoAttributes = 30001900;

// Dynamic field steps: a field id and the key to bracket among its steps.
int32_t FldEvalDynGetSteps(int32_t fieldId, float key, int32_t* caseOut, int32_t* lo, int32_t* hi, float* vlo,
                           float* vhi);

extern "C" {

int32_t FLD_TABLE_LOOKUP(const int32_t* n, const float* values, const float* key, const int32_t* option,
                         int32_t* caseOut, int32_t* lo, int32_t* hi, float* vlo, float* vhi);
// axis(1..n) ascending; always 0.
int32_t FLD_AXIS_BRACKET(int32_t* lo, int32_t* hi, float* xi, const float* key, const int32_t* option,
                         const float* axis, const int32_t* n);
void APP_ZERO_NO_DATA(const int32_t* n, float* values);
int32_t FLD_FIELD_COMPLEX_FORM(const int32_t* fieldId, int32_t* flag, int32_t* form, int32_t* variable);

} // extern "C"
