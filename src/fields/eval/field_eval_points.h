#pragma once
// One stored field evaluated at n points: the definition read by id, the
// points copied and bound to the field's variables, and the evaluator of the
// definition kind (expressions, table, mesh-based, general function) run.
// Points are stride words each, results ncomp words each.
#include <cstdint>

inline constexpr uint32_t kFldNoValueBits = 0xC640E666u;  // -12345.6f: the point has no value
inline constexpr int32_t kFldBadDefinition = 30001402;
inline constexpr int32_t kFldBadBinding = 30001438;

extern "C" {

// A negative fieldId: the points of a parametric field are parameters
// already. Dynamic tables at 0.0.
int32_t FIELD_EVAL_AT_POINTS(const int32_t* fieldId, const int32_t* n, const int32_t* stride, const int32_t* ncomp,
                             const float* points, float* results);
int32_t FIELD_EVAL_AT_POINTS_E2(const int32_t* fieldId, const int32_t* n, const int32_t* stride,
                                const int32_t* ncomp, const float* points, const float* dynValue, float* results);
// The points as given: no frame, no mapping, no checks of the variables, no
// interrupt poll, no no-value test.
int32_t FIELD_EVAL_AT_POINTS_DIRECT(const int32_t* fieldId, const int32_t* n, const int32_t* stride,
                                    const int32_t* ncomp, const float* points, float* results);
int32_t FIELD_EVAL_AT_POINTS_DIRECT_E2(const int32_t* fieldId, const int32_t* n, const int32_t* stride,
                                       const int32_t* ncomp, const float* points, const float* dynValue,
                                       float* results);

// n packed points (3 words each) replaced by their parameters on the entity
// (2 curve, 3 surface, 4 solid).
int32_t FIELD_POINTS_TO_ENTITY_PARAMS(const int32_t* entityId, const int32_t* entityType,
                                      const int32_t* extrapolationOption, const int32_t* n, float* points);

// 1 when every one of the three components differs by at most tol.
int32_t VEC3_WITHIN_TOL(const float* a, const float* b, const float* tol);

} // extern "C"
