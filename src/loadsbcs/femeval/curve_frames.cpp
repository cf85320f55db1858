// Frames along geometric curves from the orientation of their property
// region.
// A field-given orientation is evaluated by the field evaluation, which calls nothing here.
#include <cstring>
#include <vector>

#include "db/fa/ep/elem_props.h"
#include "db/fem/node_queries.h"
#include "femeval/geometry_blob.h"
#include "fields/eval/field_eval_points.h"
#include "fields/eval/table_lookup.h"
#include "loadsbcs/femeval/elem_orientation.h"
#include "loadsbcs/femeval/geometry_frames.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

constexpr int32_t kCurveWords[] = {6, 4101};
constexpr int32_t kDefaultCode = 20;
constexpr int32_t kDefaultDofSet = 17;
constexpr float kTol = 1e-6f;

void cross(const float* a, const float* b, float* w) {
  const int32_t one = 1;
  VEC_CROSS_N(&one, a, b, w);
}

// The element query a curve's default orientation waits for; its body is
// empty in this library, so it never agrees.
int32_t curveElementQuery() { return 0; }

}  // namespace

// Completes frames whose first row already holds the curve's tangent at each point: a direction is
// found for the region, then crossed with the tangent to give the third and second rows.
// kLbcNoOrientation leaves count as it was.
int32_t LbcCurveOrientRows(int32_t curveId, int32_t n, const float* points, float* frames, int32_t* count,
                           bool defaultRows) {
  int32_t region = 0;
  if (DbGetPhysPropRegionOfEntity(2, curveId, &region) != 0) return kLbcNoOrientation;
  LbcOrientWord w;
  std::vector<float> vectors(3 * size_t(n > 0 ? n : 1), 0.0f);
  float v[3] = {w.reals[0], w.reals[1], w.reals[2]};
  bool perPoint = false;
  if (LbcFirstOrientWord(region, kCurveWords, 2, &w) == 0) {
    int32_t code = 0, dofSet = 0;
    const bool defaults = LbcRegionDefaults(region, &code, &dofSet) == 0 && code == kDefaultCode &&
                          dofSet == kDefaultDofSet;
    if (defaults && defaultRows) {
      for (int32_t i = 0; i < n; ++i) {
        float* f = frames + 9 * i;
        f[6] = 0.0f;
        f[7] = 0.0f;
        f[8] = -1.0f;
        cross(f, f + 6, f + 3);
      }
      return 0;
    }
    if (!defaults || curveElementQuery() != 1) return kLbcNoOrientation;
    v[0] = 0.0f;
    v[1] = 0.0f;
    v[2] = -1.0f;
  } else {
    std::memcpy(v, w.reals, sizeof v);
    switch (w.valueType) {
      case 2:
      case 9: {
        // Both start at 0 because LBC_SET_VECTOR_DIR writes them only to set them to 1. For type 2
        // without a frame it normalises v itself and one direction serves all points; otherwise
        // each point gets its own in vectors.
        int32_t set = 0, each = 0;
        if (LBC_SET_VECTOR_DIR(&n, &w.valueType, &w.frameId, points, &kTol, v, vectors.data(), &set, &each) != 0)
          return kLbcCurveFramesFailed;
        perPoint = each != 0;
        break;
      }
      case 8: {
        float at[3];
        if (DbFGetNode(w.nodeId, at) != 0) return kLbcNoOrientation;
        // The direction runs from the point to the node, so it changes along the curve: a node at
        // (0, 5, 0) seen from (2, 5, 0) gives (-2, 0, 0).
        for (int32_t i = 0; i < n; ++i)
          for (int32_t k = 0; k < 3; ++k) vectors[3 * size_t(i) + k] = at[k] - points[3 * i + k];
        perPoint = true;
        break;
      }
      case -2: {
        const int32_t stride = 3, ncomp = 3, all = 3 * n;
        if (FIELD_EVAL_AT_POINTS(&w.fieldId, &n, &stride, &ncomp, points, vectors.data()) != 0) {
          *count = 0;
          return kLbcCurveFramesFailed;
        }
        APP_ZERO_NO_DATA(&all, vectors.data());
        perPoint = true;
        break;
      }
      default:
        *count = 0;
        // An unhandled value type is no error; the count of 0 tells the caller that there are no
        // frames.
        return 0;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    float* f = frames + 9 * i;
    float* vi = perPoint ? &vectors[3 * size_t(i)] : v;
    if (perPoint && VEC_CLEAN_NORMALIZE(&kTol, vi) != 0) return kLbcCurveFramesFailed;
    // The second row is rebuilt from the third, so the direction need not be at right angles to
    // the tangent: tangent (1, 0, 0) with direction (1, 1, 0) gives (0, 0, 1) and then (0, 1, 0).
    // A direction along the tangent leaves a zero vector here, which has no direction to
    // normalise.
    cross(f, vi, f + 6);
    if (VEC_CLEAN_NORMALIZE(&kTol, f + 6) != 0) return kLbcCurveFramesFailed;
    cross(f + 6, f, f + 3);
    if (VEC_CLEAN_NORMALIZE(&kTol, f + 3) != 0) return kLbcCurveFramesFailed;
  }
  return 0;
}

extern "C" {

int32_t CURVE_SAMPLE_TANGENTS(const int32_t* curveId, const int32_t* nSegments, int32_t* nPointsOut,
                              float* paramsOut, float* pointsOut, float* tangentsOut) {
  *nPointsOut = 0;
  const int32_t kind = 2;
  int64_t blob = 0, grid = 0;
  if (LBC_GET_GEOM_BLOB(&kind, curveId, &blob, &grid) != 0) return kLbcCurveFramesFailed;
  // The handle counts 4-byte words from 1, hence the step back by one before scaling to bytes.
  const auto* curve = reinterpret_cast<const int32_t*>(static_cast<char*>(mempoolbase()) + (blob - 1) * 4);
  // Both ends are included: 3 segments give 5 points at 0, 0.25, 0.5, 0.75 and 1, and the output
  // arrays need room for that many.
  const int32_t points = *nSegments + 2, level = 1;
  for (int32_t j = 0; j < points; ++j) {
    const float u = float(j) / float(*nSegments + 1);
    float r[12];
    int32_t status = 0;
    SgmEvalCurveFloat(curve, &u, &level, r, &status);
    // A failed evaluation ends the sampling but not the call: the points before it stay counted
    // and 0 is returned.
    if (status != 0) break;
    paramsOut[j] = u;
    std::memcpy(pointsOut + 3 * j, r, 3 * sizeof(float));
    std::memcpy(tangentsOut + 3 * j, r + 3, 3 * sizeof(float));
    VEC_CLEAN_NORMALIZE(&kTol, tangentsOut + 3 * j);
    *nPointsOut = j + 1;
  }
  MEM_FREE_WORDS(&blob);
  MEM_FREE_WORDS(&grid);
  return 0;
}

int32_t CURVE_ORIENT_FRAMES(const int32_t* curveId, const int32_t* nSegments, int32_t* nPointsOut, float* paramsOut,
                            float* pointsOut, float* framesOut) {
  *nPointsOut = 0;
  const int32_t words = 3 * *nSegments + 6, noClear = 0;
  int64_t tangents = 0;
  if (words <= 0 || MEM_ALLOC_WORDS(&words, &noClear, &tangents) != 0) return kLbcCurveFramesFailed;
  auto* t = reinterpret_cast<float*>(static_cast<char*>(mempoolbase()) + (tangents - 1) * 4);
  int32_t n = 0;
  int32_t st = CURVE_SAMPLE_TANGENTS(curveId, nSegments, &n, paramsOut, pointsOut, t);
  if (st == 0) {
    // Tangents are packed 3 reals apart and frames 9, so each goes to the first row of its frame,
    // where LbcCurveOrientRows reads it.
    for (int32_t i = 0; i < n; ++i) std::memcpy(framesOut + 9 * i, t + 3 * i, 3 * sizeof(float));
    *nPointsOut = n;
    st = LbcCurveOrientRows(*curveId, n, pointsOut, framesOut, nPointsOut, false);
    // A missing orientation keeps its own status, since the points, parameters and tangents are
    // already delivered by then.
    if (st != 0 && st != kLbcNoOrientation) st = kLbcCurveFramesFailed;
  }
  MEM_FREE_WORDS(&tangents);
  return st;
}

}  // extern "C"
