// The pieces the trimmed-surface driver builds its regions from: the fence
// surface over a parameter-space curve, a curve of arc-like cubics through
// sampled points, walks along the sides of the unit square that close a
// region's loop, and the store of one region as a surface entity.
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/surface_writer.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kCompany = 52054;
// A stretch of border no longer than this adds no segment, so a walk that starts or ends at a
// corner leaves no sliver there.
constexpr float kCornerGap = 1e-4f;

void PutFloat(int32_t* blob, int32_t word, float f) { blob[word] = std::bit_cast<int32_t>(f); }

// One side of the square as a walk runs along it: the parameter that moves
// (0 u, 1 v) and the corner value it runs to.
struct Leg {
  int axis;
  float target;
};

// Walks from (u, v) on side s to (ue, ve) on side e, writing one segment per stretch; entry 0 of
// both tables is unused. Clockwise from (0, 0.3) on side 1 to (0.6, 1) on side 2 gives (0,
// 0.3)-(0, 1) and (0, 1)-(0.6, 1), so count is 2. At most four segments are written.
void Walk(const Leg legs[5], const int32_t* order, int32_t s, float u, float v, int32_t e, float ue, float ve,
          float* box, int32_t* count, float* segments) {
  *count = 0;
  if (s < 1 || s > 4) return;
  float cur[2] = {u, v};
  const float end[2] = {ue, ve};
  auto segment = [&](const float* to) {
    TRIM_LINE_SEGMENT(&cur[0], &cur[1], &to[0], &to[1], box, segments + 12 * (*count));
    ++*count;
  };
  // With an end side outside 1..4 the walk stops after one round.
  for (int visited = 0; visited < 4; ++visited) {
    const Leg leg = legs[s];
    const float ahead = leg.target == 1.0f ? 1.0f : -1.0f;
    // The end side is tested before any corner is taken. If start and end share a side and the end
    // lies behind the start, the walk adds nothing; it does not go round the square.
    if (s == e) {
      if (ahead * (end[leg.axis] - cur[leg.axis]) > kCornerGap) segment(end);
      return;
    }
    float corner[2] = {cur[0], cur[1]};
    corner[leg.axis] = leg.target;
    if (ahead * (leg.target - cur[leg.axis]) > kCornerGap) segment(corner);
    // The position moves to the corner even when the stretch was too short to write, so the next
    // segment starts exactly there.
    cur[leg.axis] = leg.target;
    s = order[s];
  }
}

} // namespace

extern "C" {

void GEO_BUILD_FENCE_SURFACE(const int32_t* curve, const int32_t* side, const float* lower, const float* upper,
                             const int32_t* company, int32_t* blob, int32_t* status) {
  const int32_t type = 1023, xform = 0;
  const float matrix[12] = {};
  int32_t D = 0;
  SRF_BLOCK_HEADER(&type, company, &xform, matrix, &D, blob);
  // For the curve kinds in this set the embedded curve has to start on a double boundary. Moving
  // the data by one word achieves that, and word 5 must follow because it records where the data
  // begins.
  if (GEO_KIND_IN_SET(curve) && !MEM_IS_DOUBLE_ALIGNED(blob + D + 2)) {
    ++D;
    blob[5] = D;
  }
  blob[D - 1] = *side;
  PutFloat(blob, D, *lower);
  PutFloat(blob, D + 1, *upper);
  utlcopywords(curve, blob + D + 2, curve[1]);
  // D counts words from 1: side, lower and upper take words D to D + 2, and the curve follows with
  // its own length from its word 1.
  blob[1] = D + 2 + curve[1];

  float scratch[21];
  const float half = 0.5f;
  const int32_t level = 1;
  // Evaluating the middle of the new surface tests the block; if that fails, its status is
  // returned and the closure flags are not set.
  SgmEvalSurfaceFloat(blob, &half, &half, &level, scratch, status);
  if (*status != 0) return;
  int32_t closedU = 0, closedV = 0;
  SRF_CHECK_CLOSED(blob, &closedU, &closedV);
  blob[22] = closedU;
  blob[23] = closedV;
}

// Fills the block with the segment count m, m + 1 breakpoints and m segments of 12 words. The
// caller's tangents are normalised in place, except those of length 1e-9 or less, which stay as
// they are.
void GEO_BUILD_PW_CUBIC_ARCS(const int32_t* n, const float* points, float* tangents, const float* tolerance,
                             int32_t* index, int32_t* blob) {
  const int32_t type = 101, company = kCompany, xform = 0;
  const float matrix[12] = {};
  int32_t D = 0;
  CRV_BLOCK_HEADER(&type, &company, &xform, matrix, &D, blob);
  for (int32_t i = 0; i < *n; ++i) {
    float* t = tangents + 3 * i;
    const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    if (len > 1e-9f)
      for (int c = 0; c < 3; ++c) t[c] /= len;
  }
  int32_t c = 0;
  // The list holds 1-based numbers of the points to use. With fewer than two points it stays
  // empty, m becomes 0 and the block holds the single breakpoint 0.
  if (*n >= 2) GEO_SPLINE_INDEX_LIST(points, tangents, n, tolerance, index, &c);
  const int32_t m = std::max(c - 1, 0);
  float* segs = reinterpret_cast<float*>(blob + D + m + 1);
  std::vector<double> lengths(m + 1, 0.0);
  for (int32_t k = 1; k <= m; ++k) {
    const int32_t a = index[k - 1] - 1, b = index[k] - 1;
    float* seg = segs + 12 * (k - 1);
    GEO_ARC_HERMITE(points + 3 * a, tangents + 3 * a, points + 3 * b, tangents + 3 * b, seg);
    // The breakpoints are spaced by the summed lengths of each segment's start and end
    // derivatives. Sums of 2 and 6 give running lengths 2 and 8, hence breakpoints 0, 0.25 and 1.
    lengths[k] = lengths[k - 1] + std::hypot(seg[2], seg[6], seg[10]) + std::hypot(seg[3], seg[7], seg[11]);
  }
  PutFloat(blob, D, 0.0f);
  for (int32_t k = 1; k <= m; ++k) {
    // Even breakpoints when the tangents give no length at all.
    const double t = lengths[m] > 0.0 ? lengths[k] / lengths[m] : double(k) / m;
    // The last breakpoint is set to exactly 1, free of rounding.
    PutFloat(blob, D + k, k == m ? 1.0f : static_cast<float>(t));
  }
  blob[D - 1] = m;
  blob[1] = D + 13 * m + 1;
}

// Writes a straight line as a cubic: start, end and the two equal end derivatives for u, the same
// for v, then its box. The caller's box is only widened, so it must hold valid limits beforehand.
void TRIM_LINE_SEGMENT(const float* u0, const float* v0, const float* u1, const float* v1, float* box,
                       float* segment) {
  const float s[12] = {*u0,
                       *u1,
                       *u1 - *u0,
                       *u1 - *u0,
                       *v0,
                       *v1,
                       *v1 - *v0,
                       *v1 - *v0,
                       std::min(*u0, *u1),
                       std::max(*u0, *u1),
                       std::min(*v0, *v1),
                       std::max(*v0, *v1)};
  std::copy(s, s + 12, segment);
  box[0] = std::min(box[0], s[8]);
  box[1] = std::max(box[1], s[9]);
  box[2] = std::min(box[2], s[10]);
  box[3] = std::max(box[3], s[11]);
}

void TRIM_SQUARE_WALK_CW(const int32_t* startSide, const float* u, const float* v, const int32_t* endSide,
                         const float* ue, const float* ve, float* box, int32_t* count, float* segments) {
  // Up the left side, along the top, down the right, back along the bottom.
  static const Leg legs[5] = {{0, 0}, {1, 1.0f}, {0, 1.0f}, {1, 0.0f}, {0, 0.0f}};
  static const int32_t next[5] = {0, 2, 3, 4, 1};
  Walk(legs, next, *startSide, *u, *v, *endSide, *ue, *ve, box, count, segments);
}

void TRIM_SQUARE_WALK_CCW(const int32_t* startSide, const float* u, const float* v, const int32_t* endSide,
                          const float* ue, const float* ve, float* box, int32_t* count, float* segments) {
  // Down the left side, along the bottom to u = 1, up the right and back along the top. The sides
  // are numbered as in the clockwise walk: 1 is u = 0, 2 is v = 1, 3 is u = 1 and 4 is v = 0.
  static const Leg legs[5] = {{0, 0}, {1, 0.0f}, {0, 0.0f}, {1, 1.0f}, {0, 1.0f}};
  static const int32_t next[5] = {0, 4, 1, 2, 3};
  Walk(legs, next, *startSide, *u, *v, *endSide, *ue, *ve, box, count, segments);
}

void TRIM_SURFACE_STORE(int32_t* id, int32_t* existsCreateAll, int32_t* existsRefuseAll, int32_t* dupCreateAll,
                        int32_t* dupSkipAll, const int32_t* loops, const int32_t* edges,
                        const int32_t* loopSegments, const int32_t* edgeSegments, float* segments,
                        const int32_t* parent, const float* box, const int32_t* write, int32_t* blob,
                        int32_t* status) {
  *status = 0;
  const int32_t company = kCompany, xform = 0;
  const float matrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const float tolerance = GeoToleranceOrDefault(0);
  // One loop of four edges is tried as a sub-surface first. If that cannot be built or stored, the
  // trimmed surface below is built into the same block.
  if (*loops == 1 && *edges == 4) {
    const int32_t sides = 4;
    // Starting at 1 makes a builder that leaves the status alone count as failed.
    int32_t st = 1;
    SRF_BUILD_SUBSURFACE(&sides, parent, edgeSegments, segments, &company, &xform, matrix, blob, &st);
    if (st == 0 && *write == 1) {
      SgmDbWriteSurface(blob, tolerance, id, existsCreateAll, existsRefuseAll, dupCreateAll, dupSkipAll, status);
      if (*status == 0) return;
    }
  }
  // At least one entry keeps the pointer usable when there are no loops.
  std::vector<int32_t> reversed(std::max(*loops, 1), 0);
  if (GeoBuildTrimmedSurfaceChecked(parent, loops, loopSegments, edges, edgeSegments, segments, &box[0], &box[1],
                                    &box[2], &box[3], &company, &xform, matrix, reversed.data(), blob) != 0) {
    *status = 1;
    return;
  }
  if (*write == 1)
    SgmDbWriteTrimmedSurface(blob, tolerance, id, existsCreateAll, existsRefuseAll, dupCreateAll, dupSkipAll,
                             status);
}

} // extern "C"
