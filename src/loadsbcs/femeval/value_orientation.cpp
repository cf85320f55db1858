/*
 * Turns evaluated values from the geometry's orientation to that of the elements. Vectors are
 * re-expressed from the geometry frame in the element frame, and scalars change sign where the two
 * directions oppose. LBC_ORIENT_VECTORS and LBC_ORIENT_VECTORS_2 differ only in the rule that
 * permits the sign change; both go through orient, which picks the treatment for each variable.
 * LbcGeoElemTransOffSet serves values stored with spare room, packing them, orienting the packed
 * copy and writing it back.
 */
#include "loadsbcs/femeval/value_orientation.h"

#include <cstddef>
#include <cstring>

#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/message_display.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr int32_t kNoMemoryCode = 26006004;
constexpr int32_t kLbcBase = 26000000;
constexpr int32_t kWorkApplication = 2;

// Compares bits because the marker is an integer; comparing it with the float directly would
// convert it to a number first.
bool isNoData(const float& value) {
  int32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits == NoDataMarker;
}

// Walks the variables with evalFlag not 0, each owning the next 3L floats;
// fn(variable, its values).
template <class Fn>
void eachEvaluated(int32_t nVars, const int32_t* evalFlag, int32_t L, float* values, Fn fn) {
  // A skipped variable owns no floats, so the pointer moves only for evaluated ones: with evalFlag
  // {1, 0, 2} and L 4, variable 0 is at float 0 and variable 2 at float 12.
  float* at = values;
  for (int32_t v = 0; v < nVars; ++v) {
    if (evalFlag[v] == 0) continue;
    fn(v, at);
    at += 3 * static_cast<ptrdiff_t>(L);
  }
}

void orient(int32_t nVars, const int32_t* scalarOrVector, const int32_t* evalFlag, int32_t L, bool flipScalars,
            const float* elemDirs, const float* elemFrames, const float* geoDirs, const float* geoFrames,
            float* values) {
  const int32_t one = 1;
  eachEvaluated(nVars, evalFlag, L, values, [&](int32_t v, float* own) {
    // Only flag 2 asks for orientation; other nonzero flags still own a block, which is passed
    // over unchanged.
    if (evalFlag[v] != 2) return;
    if (scalarOrVector[v] != 0)
      LBC_TRANSFORM_VECTORS(&one, &L, elemFrames, geoFrames, own);
    else if (flipScalars)
      LBC_FLIP_BY_REFERENCE(&one, &L, elemDirs, geoDirs, own);
  });
}

}  // namespace

extern "C" {

// Blocks lie 3F floats apart in values but orient expects them 3L apart, hence the packed copy. L
// must not exceed F, or the blocks would overlap.
int32_t LbcGeoElemTransOffSet(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* evalFlag,
                              const int32_t* L, const int32_t* targetElemDim, const int32_t* femType,
                              const float* elemDirs, const float* elemFrames, const float* geoDirs,
                              const float* geoFrames, float* values, const int32_t* F) {
  int32_t e = 0;
  for (int32_t v = 0; v < *nVars; ++v)
    if (evalFlag[v] != 0) ++e;
  if (e == 0 || *L <= 0) return 0;
  const size_t slice = 3 * static_cast<size_t>(*L);
  auto* work = static_cast<float*>(MemAlloc(kWorkApplication, sizeof(float) * slice * e, __FILE__, __LINE__));
  // Values have not been touched yet, so they stay unoriented when this status is returned.
  if (!work) {
    msgtoformfc(kNoMemoryCode, 4, kLbcBase, nullptr, nullptr, nullptr, 0);
    return kNoMemoryCode;
  }
  const size_t stride = 3 * static_cast<size_t>(*F);
  // With L 2 and F 5, block 1 moves from float 15 of values to float 6 of work.
  for (int32_t k = 0; k < e; ++k) std::memcpy(work + k * slice, values + k * stride, sizeof(float) * slice);
  LBC_ORIENT_VECTORS(nVars, scalarOrVector, evalFlag, L, targetElemDim, femType, elemDirs, elemFrames, geoDirs,
                     geoFrames, work);
  // Writes back the first 3L floats of each block; the spare room behind them keeps its contents.
  for (int32_t k = 0; k < e; ++k) std::memcpy(values + k * stride, work + k * slice, sizeof(float) * slice);
  MemFree(kWorkApplication, work, __FILE__, __LINE__);
  return 0;
}

// Scalars may flip unless the target dimension is 3 or the FEM type is 154; vectors are
// transformed in either case.
void LBC_ORIENT_VECTORS(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* evalFlag,
                        const int32_t* L, const int32_t* targetElemDim, const int32_t* femType,
                        const float* elemDirs, const float* elemFrames, const float* geoDirs, const float* geoFrames,
                        float* values) {
  orient(*nVars, scalarOrVector, evalFlag, *L, *targetElemDim != 3 && *femType != 154, elemDirs, elemFrames,
         geoDirs, geoFrames, values);
}

// Here the category decides instead: scalars keep their sign for category 3.
void LBC_ORIENT_VECTORS_2(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* evalFlag,
                          const int32_t* L, const int32_t* category, const float* elemDirs, const float* elemFrames,
                          const float* geoDirs, const float* geoFrames, float* values) {
  orient(*nVars, scalarOrVector, evalFlag, *L, *category != 3, elemDirs, elemFrames, geoDirs, geoFrames, values);
}

void LBC_FLIP_BY_REFERENCE(const int32_t* nSets, const int32_t* L, const float* elemDirs, const float* geoDirs,
                           float* values) {
  const size_t setStride = 3 * static_cast<size_t>(*L);
  for (int32_t i = 0; i < *L; ++i) {
    // Only the sign counts, so the directions need not have unit length. Perpendicular directions
    // give 0 and leave the value alone, as does a NaN.
    const float d = MathVecDot(geoDirs + 3 * i, elemDirs + 3 * i);
    if (!(d < 0)) continue;
    for (int32_t s = 0; s < *nSets; ++s) {
      // A scalar sits in the first of its location's three reals, so {5, 0, 0} becomes {-5, 0, 0}.
      // A no-data marker is kept, since negating it would change its bits.
      float& first = values[s * setStride + 3 * static_cast<size_t>(i)];
      if (!isNoData(first)) first = -first;
    }
  }
}

void LBC_TRANSFORM_VECTORS(const int32_t* nSets, const int32_t* L, const float* elemFrames, const float* geoFrames,
                           float* values) {
  const size_t setStride = 3 * static_cast<size_t>(*L);
  const size_t n = setStride * static_cast<size_t>(*nSets);
  // Must come before the rotation, which mixes all three components and would spread a marker into
  // the others. Unlike the flip, this leaves zeros in place of markers.
  for (size_t k = 0; k < n; ++k)
    if (isNoData(values[k])) values[k] = 0.0f;
  for (int32_t i = 0; i < *L; ++i) {
    const float* g = geoFrames + 9 * i;
    const float* m = elemFrames + 9 * i;
    for (int32_t s = 0; s < *nSets; ++s) {
      float* v = values + s * setStride + 3 * static_cast<size_t>(i);
      float t[3], r[3];
      // t = transpose(G) v, r = E t; frames row-major as stored.
      for (int32_t a = 0; a < 3; ++a) t[a] = g[0 * 3 + a] * v[0] + g[1 * 3 + a] * v[1] + g[2 * 3 + a] * v[2];
      // With G the identity, E rows (0,1,0), (-1,0,0), (0,0,1) and v (1,0,0), t is (1,0,0) and r
      // is (0,-1,0). Equal orthonormal frames give v back, apart from rounding.
      for (int32_t a = 0; a < 3; ++a) r[a] = m[a * 3 + 0] * t[0] + m[a * 3 + 1] * t[1] + m[a * 3 + 2] * t[2];
      // Stored only now because each component of t needs all of the old v.
      std::memcpy(v, r, sizeof r);
    }
  }
}

}  // extern "C"
