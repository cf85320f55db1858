// Single-precision front ends of the surface point projection: the point and
// start widened, the double-precision projection run, a result on a trimmed
// surface moved back inside its loops where asked, the result narrowed. And
// the selection of planar points that lie on a stored surface.
#include <cmath>

#include "db/geometry/geometry_queries.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// The leading word of a blob that marks a trimmed surface; Run and FaceLoops both branch on it.
constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kSurfaceKind = 3;
// Classes strictly below this count as outside, so a class of exactly -10 is still kept by both
// tests below.
constexpr int32_t kOutsideBelow = -10;

// The choices that tell the sixteen entries apart. The first two pick the double-precision
// projection, values is how many of its twelve results are handed back (12 for S, N, Pu, Pv, 3 for
// the point alone), and recheck asks for the move back inside the loops.
struct FrontEnd {
  bool grid;
  bool scaled;
  int32_t values;
  bool recheck;
};

// On entry u and v hold the start, on return the foot. The grid is read only when f.grid is set,
// so the other entries may pass null.
void Run(const FrontEnd& f, const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
         float* res) {
  const double pd[3] = {p[0], p[1], p[2]};
  double ud = *u, vd = *v, r[12];
  if (f.grid)
    (f.scaled ? SRF_PROJECT_POINT_8 : SRF_PROJECT_POINT_2)(pd, blob, grid, &ud, &vd, r);
  else
    (f.scaled ? SRF_PROJECT_POINT_7 : SRF_PROJECT_POINT)(pd, blob, &ud, &vd, r);
  if (f.recheck && blob[0] == kTrimmedSurface) {
    // The inside test takes single precision, so it sees the rounded parameters while the boundary
    // search below still starts from the unrounded ones.
    const float fu = static_cast<float>(ud), fv = static_cast<float>(vd);
    int32_t inside = 0;
    TRIM_UV_INSIDE(blob, &fu, &fv, &inside);
    if (inside < kOutsideBelow) {
      double bu = ud, bv = vd, t = 0;
      int32_t loop = 0, segment = 0;
      SRF_NEAREST_BOUNDARY_D(blob, &ud, &vd, &bu, &bv, &t, &loop, &segment);
      int32_t status = 0;
      // The point has moved to the boundary, so S, N, Pu and Pv are evaluated again there; without
      // this they would still describe the foot outside the loops.
      SgmEvalSurfaceD(blob, bu, bv, 1, r, &status);
      ud = bu;
      vd = bv;
    }
  }
  // Exactly f.values floats are written, so a caller of a three-value entry needs room for no more
  // than three.
  for (int32_t i = 0; i < f.values; ++i) res[i] = static_cast<float>(r[i]);
  *u = static_cast<float>(ud);
  *v = static_cast<float>(vd);
}

// The entry number less one reads as bits: 1 for grid, 2 for scaled, 4 for recheck, 8 for three
// values. Entry 14 gives 13 = 8 + 4 + 1, hence grid, not scaled, three values, recheck.
constexpr FrontEnd kR{false, false, 12, false}, kR2{true, false, 12, false}, kR3{false, true, 12, false},
    kR4{true, true, 12, false}, kR5{false, false, 12, true}, kR6{true, false, 12, true}, kR7{false, true, 12, true},
    kR8{true, true, 12, true}, kR9{false, false, 3, false}, kR10{true, false, 3, false}, kR11{false, true, 3, false},
    kR12{true, true, 3, false}, kR13{false, false, 3, true}, kR14{true, false, 3, true}, kR15{false, true, 3, true},
    kR16{true, true, 3, true};

// The loop data of a face, or null when it has none that can be read here.
const int32_t* FaceLoops(const int32_t* blob) {
  // Word 5 holds a one-based word index, hence the step back by one; the index from the query
  // below is treated alike.
  if (blob[0] == kTrimmedSurface) return blob + blob[5] - 1;
  int32_t index = 0;
  if (SgmBlobGetLoopDataIndex(blob, &index) != 0 || index < 1) return nullptr;
  return blob + index - 1;
}

} // namespace

extern "C" {

void SRF_PROJECT_POINT_R(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_2(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR2, p, b, g, u, v, r);
}
void SRF_PROJECT_POINT_R_3(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR3, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_4(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR4, p, b, g, u, v, r);
}
void SRF_PROJECT_POINT_R_5(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR5, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_6(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR6, p, b, g, u, v, r);
}
void SRF_PROJECT_POINT_R_7(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR7, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_8(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR8, p, b, g, u, v, r);
}
void SRF_PROJECT_POINT_R_9(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR9, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_10(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR10, p, b, g, u, v, r);
}
void SRF_PROJECT_POINT_R_11(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR11, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_12(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR12, p, b, g, u, v, r);
}
void SRF_PROJECT_POINT_R_13(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR13, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_14(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR14, p, b, g, u, v, r);
}
void SRF_PROJECT_POINT_R_15(const float* p, const int32_t* b, float* u, float* v, float* r) {
  Run(kR15, p, b, nullptr, u, v, r);
}
void SRF_PROJECT_POINT_R_16(const float* p, const int32_t* b, const int64_t* g, float* u, float* v, float* r) {
  Run(kR16, p, b, g, u, v, r);
}

// Projects the points (x, y, 0) one by one and lists the one-based numbers of those accepted, in
// ascending order. The caller's idx must have room for all n. When the surface cannot be found or
// loaded, status is nonzero and m and idx are left untouched.
void SRF_POINTS_ON_SURFACE(const int32_t* n, const int32_t* label, const float* x, const float* y, int32_t* m,
                           int32_t* idx, int32_t* status) {
  int32_t id = 0;
  if ((*status = mDbGetSurfaceIdByLabel(*label, &id)) != 0) return;
  // The size has to be known first, because the surface is loaded into a pool copy of that many
  // words.
  int32_t size = 0;
  SgmDbGetBlobSize(kSurfaceKind, id, &size, status);
  if (*status != 0) return;
  const PoolWords copy(size);
  if (!copy) {
    *status = 1;
    return;
  }
  int32_t* blob = copy.ints();
  SgmDbGetSurface(id, size, blob, status);
  if (*status != 0) return;
  *m = 0;
  const float g = GeoToleranceOrDefault(1);
  // With null loops the distance alone decides; this covers plain surfaces and also faces whose
  // loop data cannot be located.
  const int32_t* loops = SgmBlobIsFace(blob) == 1 ? FaceLoops(blob) : nullptr;
  for (int32_t i = 1; i <= *n; ++i) {
    const float p[3] = {x[i - 1], y[i - 1], 0};
    // Every point starts from the same parameters, so the result for one does not steer the next.
    // Three floats are enough for q because entry 9 returns the point alone.
    float u = -1, v = -1, q[3];
    SRF_PROJECT_POINT_R_9(p, blob, &u, &v, q);
    const float dx = x[i - 1] - q[0], dy = y[i - 1] - q[1];
    // A distance equal to the tolerance is still accepted.
    if (std::sqrt(dx * dx + dy * dy) > g) continue;
    if (loops != nullptr) {
      const double ud = u, vd = v;
      int32_t cls = 0;
      TRIM_UV_CLASSIFY(loops, &ud, &vd, &cls);
      if (cls < kOutsideBelow) continue;
    }
    idx[(*m)++] = i;
  }
  *status = 0;
}

} // extern "C"
