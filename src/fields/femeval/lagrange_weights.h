#pragma once
// Interpolation weights of an element's nodes at a natural point, from the
// full tensor-product Lagrange element of its lattice with the weights of
// lattice points it lacks folded onto the points it has.
#include <cstdint>

inline constexpr int32_t kFldSinglePoint = 2;
inline constexpr int32_t kFldTypeNameFailed = 29005001;
inline constexpr int32_t kFldShapeFuncsMissing = 29005002;
inline constexpr int32_t kFldIntFieldWidth = 12;

extern "C" {

// weightsOut(1..nodeCount) in element node order. 0; the status of the
// topology lookup (1) or of its grid (-999); 2 for one point per direction;
// 29005001 when the full element's name cannot be written; 29005002 when
// its shape functions are not found.
int32_t FLD_LAGRANGE_WEIGHTS(const int32_t* nodeCount, const int32_t* shape, const int32_t* nodeIds,
                             const float* natural, float* weightsOut);

// value in decimal, left-justified over length (12) characters; failOut 1
// and all blanks when it does not fit.
void FldFormatIntField(char* textOut, const int32_t* length, const int32_t* value, int32_t* failOut);

} // extern "C"
