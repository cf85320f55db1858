// Stand-ins for services whose owners have not landed; each fails plainly.
#include <cmath>

#include "sgm/kernel/fit/fit_kernel.h"

// Owner: the geometry store's grid-form network access.
extern "C" [[gnu::weak]] int32_t SgmBicubicGridPatchCoef(int32_t, const int32_t*, int32_t, double*) { return 1; }

// Owner: the geometry store's edge extraction.
extern "C" [[gnu::weak]] int32_t sgmdbextedgts(const int32_t*, int32_t, int32_t, int32_t* curve)
{
  curve[0] = 0;
  return 1;
}

// Owner: the blob builders' composite curve; type word 0 marks no curve.
extern "C" [[gnu::weak]] void GEO_BUILD_COMPOSITE_CURVE(const int32_t*, const int32_t*, int32_t*, const int32_t*,
                                                        const float*, const int32_t*, float*, float*, int32_t* blob)
{
  blob[0] = 0;
}

// Owner: the evaluators' vector library.
extern "C" [[gnu::weak]] double DisPtPt(const double* a, const double* b)
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
