// Where two curves meet: one swept along the normal of its plane into a
// TabulatedCylinder, the other intersected with that surface, the result
// held against the curves' minimum distance; straight segments directly.
// And the line and angle of two planes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/scaled_lu.h"
#include "sgm/kernel/intersect/intersect_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Curve work flows through one entry that picks a curve with a fitted plane, builds a surface from
// it, collects candidate meetings and then reconciles them with the closest pair. Result pairs
// stay in the caller's curve order, whichever curve was swept, and the closest pair is returned
// even when the curves do not touch. The swept curve's blob is altered for a short time during the
// build, so both curve blobs must be writable and not read elsewhere meanwhile. The plane
// functions are separate from this and share one body that either solves for a line or reports
// angle and gap.
constexpr int32_t kTabulatedCylinder = 1006;
constexpr int32_t kCandidates = 10;
constexpr float kSweepReach = 10.0f;
constexpr float kDegree = 0.0174532924f;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const float* a) { return std::sqrt(Dot(a, a)); }
void Cross(const float* a, const float* b, float* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
float Distance(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return Norm(d);
}

void PointAt(const int32_t* curve, float t, float* p) {
  float r[12] = {};
  const int32_t level = 0;
  int32_t status = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &status);
  std::copy(r, r + 3, p);
}

struct Pair {
  float d, t1, t2, p1[3], p2[3];
};

// Slot i takes two parameters, one distance and three coordinates per curve, so a caller with room
// for n results needs 2n, n, 3n and 3n words.
void Put(const Pair& r, int32_t i, float* params, float* dist, float* points1, float* points2) {
  params[2 * i] = r.t1;
  params[2 * i + 1] = r.t2;
  dist[i] = r.d;
  std::copy(r.p1, r.p1 + 3, points1 + 3 * i);
  std::copy(r.p2, r.p2 + 3, points2 + 3 * i);
}

Pair MinimumDistance(const int32_t* c1, const int32_t* c2) {
  Pair m{};
  CRV_CRV_MIN_DISTANCE(c1, c2, &m.d, &m.t1, &m.t2, m.p1, m.p2);
  return m;
}

// The swept curve's transform flag and translation, put back as they were
// (word for word) on every way out of the sweep.
class ShiftedPlacement {
 public:
  ShiftedPlacement(int32_t* curve, const float* shift) : curve_(curve) {
    for (int k = 0; k < 4; ++k) saved_[k] = curve[kWords[k]];
    // The shift is subtracted, so the curve starts on the far side of its plane and the sweep can
    // pass through the plane. The old words were saved first as raw integers, which keeps their
    // bits exact.
    for (int k = 0; k < 3; ++k) SetBlobReal(curve, kWords[k + 1], BlobReal(curve, kWords[k + 1]) - shift[k]);
    curve[3] = 1;
  }
  ~ShiftedPlacement() {
    for (int k = 0; k < 4; ++k) curve_[kWords[k]] = saved_[k];
  }
  ShiftedPlacement(const ShiftedPlacement&) = delete;
  ShiftedPlacement& operator=(const ShiftedPlacement&) = delete;

 private:
  static constexpr int32_t kWords[4] = {3, 9, 13, 17};
  int32_t* curve_;
  int32_t saved_[4];
};

// Candidates of the curve k against the cylinder swept from w, confirmed
// by the distance of the two curve points; appended from *count on.
void SweptCandidates(int32_t* w, const int32_t* k, bool firstIsSwept, const float* normal, float tol, int32_t room,
                     int32_t* count, float* params, float* dist, float* points1, float* points2) {
  // The cylinder goes last in the work block, with length + 100 words left for the 30 + length the
  // builder writes.
  const int32_t length = w[1];
  PoolWords work(int64_t(length) + 4 * int64_t(room) + 100);
  if (!work) return;
  float* tuv = work.words();
  int32_t* flags = work.ints() + 3 * int64_t(room);
  int32_t* cylinder = flags + room;
  int32_t built = 1;
  {
    // With a unit normal the curve drops by 10 and the end point lies 20 above its shifted start,
    // so the surface reaches from -10 to +10 about the curve's plane. Meetings then fall well
    // inside the surface and not on its edge.
    const float shift[3] = {kSweepReach * normal[0], kSweepReach * normal[1], kSweepReach * normal[2]};
    // The inner scope matters: the placement must be back before w is evaluated below, or each pw
    // would be off by the shift. The cylinder is unaffected by the restore, since the builder
    // copies the curve's words into it.
    const ShiftedPlacement shifted(w, shift);
    float end[3];
    PointAt(w, 0.0f, end);
    for (int c = 0; c < 3; ++c) end[c] += 2 * shift[c];
    const int32_t none = 0, company = 0;
    GEO_BUILD_TABULATED_CYLINDER(end, w, &none, nullptr, &company, cylinder, &built);
  }
  if (built != 0) return;
  const int32_t candidates = kCandidates;
  int32_t found = 0;
  CRV_SRF_INTERSECT(k, cylinder, &tol, &candidates, &found, tuv, flags);
  for (int32_t i = 0; i < found && *count < room; ++i) {
    if (flags[i] == 1) continue;
    // The surface's first parameter is the parameter along w. The third value, the position along
    // the sweep, is not needed.
    const float tk = tuv[3 * i], tw = tuv[3 * i + 1];
    float pk[3], pw[3];
    PointAt(k, tk, pk);
    PointAt(w, tw, pw);
    const float d = Distance(pk, pw);
    // A hit on the surface may lie far from w itself. One at height 3 above the plane has a
    // distance of about 3 and is dropped at a tolerance of 0.01.
    if (d > tol) continue;
    Pair r{d, firstIsSwept ? tw : tk, firstIsSwept ? tk : tw, {}, {}};
    std::copy(firstIsSwept ? pw : pk, (firstIsSwept ? pw : pk) + 3, r.p1);
    std::copy(firstIsSwept ? pk : pw, (firstIsSwept ? pk : pw) + 3, r.p2);
    Put(r, (*count)++, params, dist, points1, points2);
  }
}

// Status 0 means the planes cross, 1 that they are parallel within tol, 2 that a normal is too
// short or the system is singular. With line set, angle and gap may be null, and the points are
// written only on status 0. Without it, reverse and the points may be null.
void Planes(const float* pa, const float* na, const float* pb, const float* nb, float tol, bool line,
            const int32_t* reverse, float* point, float* point2, float* angle, float* gap, int32_t* status) {
  if (!line) *angle = *gap = 0;
  const float la = Norm(na), lb = Norm(nb);
  if (la < tol || lb < tol) {
    *status = 2;
    return;
  }
  const float e1[3] = {na[0] / la, na[1] / la, na[2] / la};
  const float e2[3] = {nb[0] / lb, nb[1] / lb, nb[2] / lb};
  float m[3];
  Cross(na, nb, m);
  const float lm = Norm(m);
  // The normals are not scaled here, so the parallel test depends on their lengths as well as on
  // their angle.
  if (lm < tol) {
    if (!line) {
      // The gap is signed: positive when pb lies on the side of plane a that na points to.
      const float ab[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
      *gap = Dot(ab, e1);
    }
    *status = 1;
    return;
  }
  *status = 0;
  // The arcsine gives the angle between the planes in 0 to 90 degrees, so normals 120 degrees
  // apart report 60. The min keeps rounding from pushing the argument above 1.
  if (!line) {
    *angle = std::asin(std::min(lm / (la * lb), 1.0f)) / kDegree;
    return;
  }
  const float e3[3] = {m[0] / lm, m[1] / lm, m[2] / lm};
  // Rows e1, e2, e3, column-major.
  float A[9];
  for (int j = 0; j < 3; ++j) {
    A[3 * j] = e1[j];
    A[3 * j + 1] = e2[j];
    A[3 * j + 2] = e3[j];
  }
  // The third equation holds the solution level with pa along the line, which makes it the point
  // of the line nearest to pa.
  float b[3] = {Dot(pa, e1), Dot(pb, e2), Dot(pa, e3)}, x[3], s[3];
  int32_t idx[3], singular = 1;
  const int32_t three = 3;
  LU_DECOMP_SCALED(A, x, b, &three, &tol, idx, s, &singular);
  if (singular != 0) {
    *status = 2;
    return;
  }
  const float sign = *reverse == 0 ? 1.0f : -1.0f;
  for (int c = 0; c < 3; ++c) {
    point[c] = x[c];
    // The second point lies one unscaled cross product away, so its distance from the first varies
    // with the normals' lengths; reverse flips the direction.
    point2[c] = x[c] + sign * m[c];
  }
}

} // namespace

extern "C" {

void GEO_BUILD_TABULATED_CYLINDER(const float* end, const int32_t* curve, const int32_t* xform, const float* matrix,
                                  const int32_t* company, int32_t* blob, int32_t* status) {
  *status = 0;
  const int32_t type = kTabulatedCylinder;
  int32_t dataStart = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &dataStart, blob);
  blob[5] = 28;
  float r[12] = {};
  float t = 0;
  const int32_t level = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, status);
  // The three words before the curve copy hold the sweep vector, from the curve's point at
  // parameter 0 to end.
  for (int c = 0; c < 3; ++c) SetBlobReal(blob, 27 + c, end[c] - r[c]);
  const int32_t length = curve[1];
  std::memcpy(blob + 30, curve, sizeof(int32_t) * length);
  blob[1] = 30 + length;
  // The closure check reads the blob, so it comes after the vector, the curve copy and the total
  // length are in place.
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
}

// Each curve is replaced by the chord between its points at 0 and 1. On status 1 no other output
// is written, and the caller must find the distance another way.
void CRV_CRV_LINES_CLOSEST(const int32_t* curve1, const int32_t* curve2, const float* parallelTol, float* dist,
                           float* t1, float* t2, float* point1, float* point2, int32_t* status) {
  float A1[3], B1[3], A2[3], B2[3];
  PointAt(curve1, 0, A1);
  PointAt(curve1, 1, B1);
  PointAt(curve2, 0, A2);
  PointAt(curve2, 1, B2);
  const float d1[3] = {B1[0] - A1[0], B1[1] - A1[1], B1[2] - A1[2]};
  const float d2[3] = {B2[0] - A2[0], B2[1] - A2[1], B2[2] - A2[2]};
  float c[3];
  Cross(d1, d2, c);
  const float cc = Dot(c, c);
  // cc is the squared length of the cross product. For unit segments a tolerance of 1e-6 therefore
  // means a sine below 0.001.
  if (*parallelTol > cc) {
    *status = 1;
    return;
  }
  *status = 0;
  const float w[3] = {A2[0] - A1[0], A2[1] - A1[1], A2[2] - A1[2]};
  float wd2[3], wd1[3];
  Cross(w, d2, wd2);
  Cross(w, d1, wd1);
  // These are the feet of the common perpendicular. With A1 = (0,0,0), d1 = (2,0,0), A2 =
  // (1,-1,1), d2 = (0,2,0), cc is 16 and both come to 8 / 16 = 0.5, giving (1,0,0) and (1,0,1) at
  // distance 1.
  const float s1 = Dot(wd2, c) / cc, s2 = Dot(wd1, c) / cc;
  // If either foot is off its segment, the closest pair includes an end point of one of them, so
  // the four ends are tried below.
  if (s1 >= 0 && s1 <= 1 && s2 >= 0 && s2 <= 1) {
    *t1 = s1;
    *t2 = s2;
    for (int k = 0; k < 3; ++k) {
      point1[k] = A1[k] + s1 * d1[k];
      point2[k] = A2[k] + s2 * d2[k];
    }
    *dist = Distance(point1, point2);
    return;
  }
  // The best end point against the other segment; a later one only when
  // strictly closer.
  struct End {
    const float* p;
    const int32_t* onto;
    bool ownIsFirst;
    float own;
  };
  const End ends[4] = {{A2, curve1, false, 0}, {B2, curve1, false, 1}, {A1, curve2, true, 0}, {B1, curve2, true, 1}};
  float best = -1;
  for (const End& e : ends) {
    float t = 0, q[3];
    CRV_PROJECT_POINT(e.p, e.onto, &t, q);
    const float d = Distance(e.p, q);
    if (best >= 0 && d >= best) continue;
    best = d;
    *dist = d;
    *t1 = e.ownIsFirst ? e.own : t;
    *t2 = e.ownIsFirst ? t : e.own;
    std::copy(e.ownIsFirst ? e.p : q, (e.ownIsFirst ? e.p : q) + 3, point1);
    std::copy(e.ownIsFirst ? q : e.p, (e.ownIsFirst ? q : e.p) + 3, point2);
  }
}

// Count is at least 1 on return, so room must be at least 1 and a caller must read dist to learn
// whether the curves really meet.
void CRV_CRV_INTERSECT(int32_t* curve1, int32_t* curve2, const float* tolp, const int32_t* roomp, int32_t* count,
                       float* params, float* dist, float* points1, float* points2) {
  const float tol = *tolp;
  const int32_t room = *roomp;
  *count = 0;
  const float geoTol = GeoToleranceOrDefault(0);
  const int32_t asCurve = 1;
  float plane[6] = {};
  int32_t fit = 0;
  GEO_FIT_PLANE(curve1, &asCurve, plane, &fit);
  bool firstIsSwept = fit == 0;
  // The second fit overwrites plane, so the normal passed on belongs to the curve that is swept.
  if (!firstIsSwept) GEO_FIT_PLANE(curve2, &asCurve, plane, &fit);
  if (fit != 0) {
    // Both straight or degenerate: the segments between their ends.
    const float parallel = 1e-6f;
    int32_t status = 0;
    CRV_CRV_LINES_CLOSEST(curve1, curve2, &parallel, dist, params, params + 1, points1, points2, &status);
    if (status == 1) Put(MinimumDistance(curve1, curve2), 0, params, dist, points1, points2);
    *count = 1;
    return;
  }
  SweptCandidates(firstIsSwept ? curve1 : curve2, firstIsSwept ? curve2 : curve1, firstIsSwept, plane + 3, tol, room,
                  count, params, dist, points1, points2);
  const Pair m = MinimumDistance(curve1, curve2);
  for (int32_t i = 0; i < *count; ++i) {
    // A candidate at least as close as the minimum confirms the list, which stays as it is.
    // Otherwise a candidate at the same place as the minimum is replaced by that more exact pair.
    // If neither happens for any candidate, the list gives way to the minimum alone.
    if (dist[i] <= m.d) return;
    if (Distance(m.p1, points1 + 3 * i) <= geoTol && Distance(m.p2, points2 + 3 * i) <= geoTol) {
      Put(m, i, params, dist, points1, points2);
      return;
    }
  }
  *count = 1;
  Put(m, 0, params, dist, points1, points2);
}

void PLANE_INTERSECT(const float* pa, const float* na, const float* pb, const float* nb, const float* tol,
                     const int32_t* reverse, float* point, float* point2, int32_t* status) {
  Planes(pa, na, pb, nb, *tol, true, reverse, point, point2, nullptr, nullptr, status);
}

void PLANE_INTERSECT_2(const float* pa, const float* na, const float* pb, const float* nb, const float* tol,
                       float* angle, float* gap, int32_t* status) {
  Planes(pa, na, pb, nb, *tol, false, nullptr, nullptr, nullptr, angle, gap, status);
}

} // extern "C"
