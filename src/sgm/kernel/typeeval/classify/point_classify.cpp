// Classification of points against faces and surfaces, the line hit on a
// surface and the accessors of a surface's base blob.
#include <cmath>
#include <cstring>

#include "db/geometry/geometry_queries.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

// Decides on which side of a set of surfaces or faces a point lies. The point is projected onto
// each one, the nearest foot wins, and the offset's sign against the normal there gives -1 on the
// normal's side, 1 on the other and 0 within tolerance. For faces, a trimmed-away foot is first
// moved to the boundary, and a flag can reverse the sign. Line hits rewrite the surface's
// placement in place while they search, so no other thread may use that blob during the call.
// Indices into blobs and the pool count words from 1.
constexpr int32_t kRaySamples = 25;
constexpr int32_t kRayRecord = 7;

// The one-entry grid cache: nothing fills it, so every lookup misses.
struct GridCache {
  const int32_t* key = nullptr;
  const int32_t* grid = nullptr;
} gridCache;

void TrimClassifySgl(const int32_t* face, float u, float v, const int64_t* bounds, int32_t* result) {
  int32_t index = 0;
  // A failed lookup or an index below 1 means there are no loops to test against, so the answer is
  // 1 for any (u, v).
  if (SgmBlobGetLoopDataIndex(face, &index) != 0 || index < 1) {
    *result = 1;
    return;
  }
  const double ud = u, vd = v;
  if (bounds == nullptr)
    TRIM_UV_CLASSIFY(face + index - 1, &ud, &vd, result);
  else
    TRIM_UV_CLASSIFY_X(face + index - 1, &ud, &vd, bounds, result);
}

void LineHit(const float* p, const float* d, int32_t* surface, float* u, float* v, float* hit, int32_t* status,
             bool classify) {
  const float zero = 0;
  const int32_t level = 0;
  float s0[3] = {};
  // The corner (0, 0) must be evaluated before the placement is touched, since s0 is both
  // subtracted here and added back to the hit. A failure returns with the surface still
  // unmodified.
  SgmEvalSurfaceFloat(surface, &zero, &zero, &level, s0, status);
  if (*status == 1) return;
  // Move the placement so that the corner is the origin: the samples and
  // the search then work near zero.
  int32_t kept[13];
  std::memcpy(kept, surface + 3, sizeof kept);
  // Flag 0 means no placement is stored, so an identity of three rows of four is written to give
  // the shift below somewhere to go.
  if (surface[3] == 0) {
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::memcpy(surface + 6, identity, sizeof identity);
    surface[3] = 1;
  }
  // The last entry of each row is its translation: words 9, 13 and 17. The blob is an int32 array,
  // so the floats go through memcpy.
  for (int c = 0; c < 3; ++c) {
    float t = 0;
    std::memcpy(&t, surface + 9 + 4 * c, sizeof t);
    t -= s0[c];
    std::memcpy(surface + 9 + 4 * c, &t, sizeof t);
  }
  float start[3], dir[3] = {d[0], d[1], d[2]};
  // The ray starts ten lengths of d behind p, in the shifted frame, so a crossing a little behind
  // the point is met as well.
  for (int c = 0; c < 3; ++c) start[c] = p[c] - s0[c] - 10 * d[c];
  const int32_t one = 1, two = 2, offset = 1;
  float samples[kRaySamples * kRayRecord], box[6];
  SRF_RAY_SAMPLES(&one, surface, nullptr, samples, box);
  int32_t count = 0;
  float points[6] = {};
  SRF_RAY_HIT(&one, surface, &offset, start, dir, &two, samples, box, &count, points, u, v);
  // Only a count of exactly 2 is a hit, and its position is the second triple of points, moved
  // back by s0.
  if (count == 2) {
    *status = 0;
    for (int c = 0; c < 3; ++c) hit[c] = points[3 + c] + s0[c];
  } else {
    *status = 1;
  }
  std::memcpy(surface + 3, kept, sizeof kept);
  if (classify && *status == 0 && SgmBlobIsFace(surface) == 1) {
    int32_t where = 0;
    PtClassify(surface, *u, *v, &where);
    // Status 2 tells a hit outside the face's trimmed region from no hit at all (1); u, v and hit
    // stay filled.
    if (where < 0) *status = 2;
  }
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

int32_t SgmSurfaceParentBlob(const int32_t* blob, const int32_t** parent) {
  if (blob == nullptr || parent == nullptr) return 1;
  const int32_t* resolved = nullptr;
  if (const int32_t st = mDbResolveSurfaceRef(blob, &resolved); st != 0) return st;
  if (resolved == nullptr) return 1;
  // t is the 1-based start of the type data; the offsets below count words
  // from 0.
  const int32_t t = resolved[5];
  // The stored offsets have different bases. With t = 25, type 1002 reads word 25 and counts from
  // word 23, so 11 leads to word 34; types 1008 and 1037 read word 24 and count from there, so 10
  // leads to word 34. Other types are their own base.
  switch (resolved[0]) {
  case 1002:
    *parent = resolved + (t - 2) + resolved[t];
    break;
  case 1008:
  case 1037:
    *parent = resolved + (t - 1) + resolved[t - 1];
    break;
  default:
    *parent = resolved;
    break;
  }
  return 0;
}

int32_t SgmSurfaceParentBlobIndex(const int32_t* blob, int64_t* parent) {
  const int32_t* base = nullptr;
  if (const int32_t st = SgmSurfaceParentBlob(blob, &base); st != 0) return st;
  *parent = MEM_WORD_INDEX(base);
  return 0;
}

const int32_t* SgmGetCachedSampleGrid(const int32_t* blob) {
  return blob != nullptr && blob == gridCache.key ? gridCache.grid : nullptr;
}

extern "C" {

void TRIM_UV_CLASSIFY_SGL(const int32_t* face, const float* u, const float* v, int32_t* result) {
  TrimClassifySgl(face, *u, *v, nullptr, result);
}

void TRIM_UV_CLASSIFY_X_SGL(const int32_t* face, const float* u, const float* v, const int64_t* bounds,
                            int32_t* result) {
  TrimClassifySgl(face, *u, *v, bounds, result);
}

void SRF_LINE_HIT(const float* p, const float* d, int32_t* surface, float* u, float* v, float* hit, int32_t* status) {
  LineHit(p, d, surface, u, v, hit, status, false);
}

void SRF_LINE_HIT_X(const float* p, const float* d, int32_t* surface, float* u, float* v, float* hit,
                    int32_t* status) {
  LineHit(p, d, surface, u, v, hit, status, true);
}

void PT_CLASSIFY_BY_SURFACES(const float* point, const int32_t* n, const int32_t* base, const int32_t* index,
                             const float* tol, int32_t* result) {
  // Surfaces 10000 or farther away are never taken. If none is nearer, normal and delta stay zero
  // and the result is 1, unless the tolerance reaches 10000.
  float best = 10000;
  float delta[3] = {}, normal[3] = {};
  for (int32_t i = 0; i < *n; ++i) {
    float u = -1, v = -1, r[12] = {};
    SRF_PROJECT_POINT_R(point, base + index[i] - 1, &u, &v, r);
    const float D[3] = {point[0] - r[0], point[1] - r[1], point[2] - r[2]};
    const float d = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    if (d < best) {
      best = d;
      std::memcpy(delta, D, sizeof delta);
      std::memcpy(normal, r + 3, sizeof normal);
    }
  }
  if (best <= *tol)
    *result = 0;
  else
    *result = normal[0] * delta[0] + normal[1] * delta[1] + normal[2] * delta[2] > 0 ? -1 : 1;
}

void PT_CLASSIFY_BY_FACES(const double* point, const int32_t* n, int32_t* base, const int32_t* index,
                          const int32_t* flags, const int64_t* grids, const double* tol, int32_t* result) {
  const double T = *tol;
  double best = 1e21, bestN[3] = {}, bestD[3] = {}, bestJ = 0;
  int32_t bestFace = 0;
  bool bestBoundary = false;
  for (int32_t i = 0; i < *n; ++i) {
    const int32_t* face = base + index[i] - 1;
    double u = -1, v = -1, r[21] = {};
    if (grids != nullptr && grids[i] != 0)
      SRF_PROJECT_POINT_8(point, face, &grids[i], &u, &v, r);
    else
      SRF_PROJECT_POINT(point, face, &u, &v, r);
    double N[3] = {r[3], r[4], r[5]};
    double D[3] = {point[0] - r[0], point[1] - r[1], point[2] - r[2]};
    double G = Dot(D, D), J = Dot(D, N);
    // A foot exactly on the unit square's edge may only be the clamped end of the surface, so it
    // has to pass further tests.
    const bool interior = u != 0 && u != 1 && v != 0 && v != 1;
    bool candidate = false, boundary = false;
    if (interior) {
      candidate = G < best;
    } else if (G <= T || std::fabs(J) >= 0.01 * T) {
      boundary = true;
      // Faces that share an edge give nearly the same foot there. Within T * T of the best squared
      // distance, the face whose normal gives the larger |J| wins, because its sign is the more
      // reliable.
      candidate = G < best || (bestBoundary && std::fabs(G - best) < T * T && std::fabs(J) > std::fabs(bestJ));
    }
    if (!candidate) continue;
    if (face[0] == 1002 || face[0] == 1010 || face[0] == 1030 || face[24] == 1) {
      int32_t where = 0;
      PtClassifyX(face, u, v, nullptr, &where);
      // The foot lies in a trimmed-away part, so the nearest boundary point replaces it. Distance
      // and normal are taken anew there, and the face must beat the best again, now without the
      // tie rule.
      if (where == -1) {
        double bu = 0, bv = 0, t = 0;
        int32_t loop = 0, seg = 0;
        SRF_NEAREST_BOUNDARY_D(face, &u, &v, &bu, &bv, &t, &loop, &seg);
        double e[21] = {};
        int32_t st = 0;
        SgmEvalSurfaceD(face, bu, bv, 1, e, &st);
        if (st == 1) continue;
        for (int c = 0; c < 3; ++c) N[c] = e[3 + c], D[c] = point[c] - e[c];
        G = Dot(D, D), J = Dot(D, N);
        if (G >= best || (G > T && std::fabs(J) < 0.01 * T)) continue;
        boundary = true;
      }
    }
    best = G;
    std::memcpy(bestN, N, sizeof bestN);
    std::memcpy(bestD, D, sizeof bestD);
    bestJ = J;
    bestFace = i;
    bestBoundary = boundary;
  }
  if (std::sqrt(best) > T) {
    // The flag reverses the side: a point on the normal's side gives -1 unflagged and 1 flagged.
    // With *n equal to 0, flags is not read and the result is 1.
    const bool outward = Dot(bestN, bestD) > 0, flipped = *n > 0 && flags[bestFace] != 0;
    *result = outward != flipped ? -1 : 1;
  } else {
    *result = 0;
  }
}

void POOL_WORD_TRIPLE(const int64_t* index, int32_t* first, int32_t* next) {
  // The index is 1-based: index 1 reads words 0, 1 and 2 of the pool.
  const int32_t* w = static_cast<const int32_t*>(mempoolbase()) + (*index - 1);
  *first = w[0];
  next[0] = w[1];
  next[1] = w[2];
}

} // extern "C"
