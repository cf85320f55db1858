#pragma once
// Mesh-based fields: a field over the elements of a group whose node values
// live in a second field, evaluated at points by locating each point in an
// element and weighting the element's node values.
#include <cstdint>

inline constexpr int32_t kFldFemEmptyGroup = 30001435;

extern "C" {

// points(3, n) are read and may be overwritten (a frame coordinate held
// constant); results(ncomp, n), ncomp 1 or 3.
int32_t FIELD_EVAL_FEM_AT_POINTS(const int32_t* groupId, const int32_t* valuesFieldId, const int32_t* n,
                                 const int32_t* ncoord, const int32_t* ncomp, float* points, const int32_t* extrap,
                                 float* results, const int32_t* cid, const int32_t* nvar);

} // extern "C"
