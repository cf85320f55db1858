#pragma once
// A field evaluated for a list of mesh entities: nodes, elements, or a face,
// edge or node of an element. Discrete fields are resolved from their
// records keyed by entity; every other kind is evaluated at the points.
#include <cstdint>

inline constexpr int32_t kFldOnFemBadTarget = 30001432;
inline constexpr int32_t kFldOnFemBadComponents = 30001413;
inline constexpr int32_t kFldOnFemNoCentre = 30001433;
inline constexpr int32_t kFldOnFemIncomplete = 30001437;
inline constexpr int32_t kFldTargetNodes = 123;
inline constexpr int32_t kFldTargetElements = 124;

extern "C" {

// n entities of targetKind (123 nodes, 124 elements) with their face, edge
// and node numbers within the element (0: not used); points(stride, n) for
// the fields that are not discrete; results(ncomp, n). An entity without a
// value gets the no-data marker in every component. Dynamic fields at 0.0.
int32_t FIELD_EVAL_ON_FEM(const int32_t* fieldId, const int32_t* n, const int32_t* stride, const int32_t* ncomp,
                          const float* points, const int32_t* targetKind, const int32_t* entityIds,
                          const int32_t* faceNos, const int32_t* edgeNos, const int32_t* nodeNos, float* results);
// The same at the dynamic value dynValue.
int32_t FIELD_EVAL_ON_FEM_E2(const int32_t* fieldId, const int32_t* n, const int32_t* stride, const int32_t* ncomp,
                             const float* points, const int32_t* targetKind, const int32_t* entityIds,
                             const int32_t* faceNos, const int32_t* edgeNos, const int32_t* nodeNos,
                             const float* dynValue, float* results);

} // extern "C"
