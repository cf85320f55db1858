// Conversion between a curve's normalised parameter and the fraction of its
// length, measured along a fine tessellation: parameters at fractions are
// refined on the true curve, fractions at parameters projected onto the
// tessellation.
#include <algorithm>
#include <cmath>

#include "db/geometry/geometry_queries.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kCapacity = 1000;
constexpr int32_t kCurveKind = 2;

float Dist(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// The chord tolerance of the tessellation that lengths are measured on.
float ChordTolerance(float length, float tol) { return 0.5f * (0.0005f * length + tol); }

// The tessellation of a curve in a work array: points X(i), parameters T(i)
// and cumulative lengths S(i), i from 1.
struct Polyline {
  float* X;
  float* T;
  float* S;
  int32_t m = 0;

  const float* x(int32_t i) const { return X + 3 * (i - 1); }
  float t(int32_t i) const { return T[i - 1]; }
  float s(int32_t i) const { return S[i - 1]; }
  float total() const { return m > 0 ? s(m) : 0; }

  // Lengths from the points; h (when given) receives the chord of each point
  // from its predecessor, 0 for the first.
  void measure(float* h) {
    for (int32_t i = 1; i <= m; ++i) {
      const float chord = i == 1 ? 0 : Dist(x(i - 1), x(i));
      if (h != nullptr) h[i - 1] = chord;
      S[i - 1] = i == 1 ? 0 : S[i - 2] + chord;
    }
  }
};

// Segment i of a polyline (from X(i) to X(i + 1)), held for projections.
struct HeldSegment {
  const float* a = nullptr;
  float e[3] = {0, 0, 0};
  float length = 0, dT = 0;

  void hold(const Polyline& p, int32_t i) {
    a = p.x(i);
    for (int c = 0; c < 3; ++c) e[c] = p.x(i + 1)[c] - a[c];
    length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    dT = p.t(i + 1) - p.t(i);
  }
  // Distance of y along the segment from its start.
  float along(const float* y) const {
    if (!(length > 1e-20f)) return 0;
    return ((y[0] - a[0]) * e[0] + (y[1] - a[1]) * e[1] + (y[2] - a[2]) * e[2]) / length;
  }
};

// The segment holding value in the ascending key list (S or T), searched
// from segment k in the direction of the move.
template <typename Key>
int32_t SegmentOf(const Polyline& p, Key key, int32_t k, float value, bool up) {
  if (up) {
    for (int32_t i = k; i <= p.m - 1; ++i) {
      if (key(i) > value) return std::max(i - 1, 1);
    }
    return p.m - 1;
  }
  for (int32_t i = k; i >= 1; --i) {
    if (key(i) < value) return i;
  }
  return 1;
}

// The cleared work array with status 0, or null with status 1 when the pool
// refused it.
float* ClearedWork(const PoolWords& work, int32_t words, int32_t* status) {
  *status = work ? 0 : 1;
  if (!work) return nullptr;
  utlclearwords(work.words(), words);
  return work.words();
}

void CopyValues(int32_t n, const float* in, float* out) { std::copy(in, in + std::max(n, 0), out); }

// The parameter at which the arc length from the start reaches s, by a
// safeguarded Newton iteration on the held segment. Status 0, the
// evaluation's positive status, or 1 for a vanishing derivative.
int32_t SolveForLength(const int32_t* curve, const Polyline& poly, const HeldSegment& seg, int32_t n, float base,
                       float ds, float s, double eps, float h, float* out) {
  float t = base + (h > 0 ? seg.dT * ds / h : 0);
  float lo = base + 0.00001f, hi = poly.t(n + 1) + 0.00001f;
  const float r0 = s - poly.s(n);
  float best = 1000, tbest = t;
  bool above = false, below = false, lastBest = false;
  const int32_t level = 1;
  for (int32_t it = 0; it < 25; ++it) {
    float y[12];
    int32_t st = 0;
    SgmEvalCurveFloat(curve, &t, &level, y, &st);
    if (st > 0) return st;
    const float r = seg.along(y) - r0;
    (r >= 0 ? hi : lo) = t;
    (r >= 0 ? above : below) = true;
    lastBest = std::fabs(r) < best;
    if (lastBest) best = std::fabs(r), tbest = t;
    if (std::fabs(r) <= eps) break;
    const float v = std::sqrt(y[3] * y[3] + y[4] * y[4] + y[5] * y[5]);
    if (v <= 1e-6f) return 1;
    float step = 0, next = 0;
    if (above && below) {
      step = (hi - lo) / 2;
      next = std::clamp(lo + step, lo, hi);
      if (next == lo) {
        t = next;
        break;
      }
    } else {
      step = r / v;
      next = std::clamp(t - step, lo, hi);
      if (next == t) break;
    }
    t = next;
    if (std::fabs(step) < 0.00001f) break;
  }
  *out = lastBest ? t : tbest;
  return 0;
}

// Runs body(blob, size, length) on a pool copy of the curve of a label, with
// extra words after the blob. Status: the lookup's or the store's, 1 for
// n <= 0, a refused array or a length of at most 1e-6, else body's.
template <typename Body>
int32_t WithStoredCurve(int32_t label, int32_t n, int32_t extra, Body body) {
  if (n <= 0) return 1;
  int32_t id = 0, size = 0, status = mDbGetCurveIdByLabel(label, &id);
  if (status != 0) return status;
  SgmDbGetBlobSize(kCurveKind, id, &size, &status);
  if (status != 0) return status;
  const PoolWords copy(static_cast<int64_t>(size) + extra);
  if (!copy) return 1;
  SgmDbGetCurve(id, size, copy.ints(), &status);
  if (status != 0) return status;
  const float length = CRV_LENGTH_F(copy.ints());
  if (!(length > 1e-6f)) return 1;
  return body(copy.ints(), size, length);
}

} // namespace

extern "C" {

void CRV_ARC_PARAMS_A(int32_t* curve, const int32_t* n, const float* fractions, float* parameters,
                      int32_t* status) {
  const PoolWords work(6000);
  float* w = ClearedWork(work, 6000, status);
  if (w == nullptr) return;
  if (*n <= 0) return;
  const float tol = GeoToleranceOrDefault(1);
  const float chord = ChordTolerance(CRV_LENGTH_F(curve), tol);
  const double eps = static_cast<double>(tol) / *n;
  Polyline poly{w, w + 3000, w + 5000};
  float* H = w + 4000;
  const float t0 = 0, t1 = 1;
  CRV_TESS_RANGE_5(&t0, &t1, &chord, curve, &kCapacity, poly.X, poly.T, &poly.m);
  poly.measure(H);
  const float total = poly.total();
  if (total < tol || poly.m < 2) {
    CopyValues(*n, fractions, parameters);
    return;
  }
  auto length = [&](int32_t i) { return poly.s(i); };
  HeldSegment seg;
  seg.hold(poly, 1);
  int32_t k = 1;
  float M = 0;
  for (int32_t j = 0; j < *n; ++j) {
    const float f = fractions[j];
    if (f == 0 || f == 1) {
      parameters[j] = f;
      k = f == 1 ? poly.m - 1 : 1;
      M = f == 1 ? total : 0;
      seg.hold(poly, k);
      continue;
    }
    const float prev = j == 0 ? 0 : parameters[j - 1];
    const float s = f * total, delta = s - M;
    if (delta == 0) {
      parameters[j] = prev;
      continue;
    }
    const int32_t seg_n = SegmentOf(poly, length, k, s, delta > 0);
    float base = prev, ds = delta;
    // A move back starts from its segment's start, not from a result beyond.
    if (seg_n != k || delta < 0) {
      if (seg_n != k) seg.hold(poly, seg_n);
      base = poly.t(seg_n);
      ds = s - poly.s(seg_n);
    }
    const int32_t st = SolveForLength(curve, poly, seg, seg_n, base, ds, s, eps, H[seg_n], &parameters[j]);
    if (st != 0) {
      *status = st;
      return;
    }
    M = s;
    k = seg_n;
  }
}

void CRV_ARC_PARAMS_B(int32_t* curve, const int32_t* n, const float* parameters, float* fractions,
                      int32_t* status) {
  const PoolWords work(5000);
  float* w = ClearedWork(work, 5000, status);
  if (w == nullptr) return;
  const float tol = GeoToleranceOrDefault(1);
  const float length = CRV_LENGTH_F(curve);
  if (length < tol) {
    CopyValues(*n, parameters, fractions);
    return;
  }
  Polyline poly{w, w + 3000, w + 4000};
  float chord = ChordTolerance(length, tol);
  const float t0 = 0, t1 = 1;
  for (int32_t attempt = 0;; ++attempt, chord *= 10) {
    CRV_TESS_RANGE_5(&t0, &t1, &chord, curve, &kCapacity, poly.X, poly.T, &poly.m);
    if (poly.m == 0 || (poly.m >= kCapacity && attempt == 3)) {
      *status = 1;
      return;
    }
    if (poly.m < kCapacity) break;
  }
  poly.measure(nullptr);
  const float total = poly.total();
  if (std::fabs(total) <= 1e-20f) {
    CopyValues(*n, parameters, fractions);
    return;
  }
  auto param = [&](int32_t i) { return poly.t(i); };
  HeldSegment seg;
  seg.hold(poly, 1);
  int32_t k = 1;
  float prevIn = 0, prevOut = 0;
  const int32_t level = 1;
  for (int32_t j = 0; j < *n; ++j) {
    const float v = parameters[j];
    if (v == 0 || v == 1) {
      fractions[j] = prevIn = prevOut = v;
      k = v == 1 ? poly.m - 1 : 1;
      seg.hold(poly, k);
      continue;
    }
    const float delta = v - prevIn;
    if (delta == 0) {
      fractions[j] = prevOut;
      continue;
    }
    const int32_t seg_n = SegmentOf(poly, param, k, v, delta > 0);
    if (seg_n != k) seg.hold(poly, seg_n);
    float y[12];
    int32_t st = 0;
    SgmEvalCurveFloat(curve, &v, &level, y, &st);
    if (st > 0) {
      *status = st;
      return;
    }
    const float p = std::clamp(seg.along(y), 0.0f, seg.length);
    fractions[j] = prevOut = (poly.s(seg_n) + p) / total;
    prevIn = v;
    k = seg_n;
  }
}

void CRV_ARC_PARAMS_A_BY_ID(const int32_t* label, const int32_t* n, const float* lengths, float* parameters,
                            int32_t* status) {
  *status = WithStoredCurve(*label, *n, *n, [&](int32_t* blob, int32_t size, float length) {
    float* fractions = reinterpret_cast<float*>(blob + size);
    for (int32_t j = 0; j < *n; ++j) fractions[j] = lengths[j] / length;
    int32_t st = 0;
    CRV_ARC_PARAMS_A(blob, n, fractions, parameters, &st);
    return st;
  });
}

void CRV_ARC_PARAMS_BY_ID(const int32_t* label, const int32_t* n, const float* parameters, float* lengths,
                          int32_t* status) {
  *status = WithStoredCurve(*label, *n, 0, [&](int32_t* blob, int32_t, float length) {
    int32_t st = 0;
    CRV_ARC_PARAMS_B(blob, n, parameters, lengths, &st);
    if (st == 0) {
      for (int32_t j = 0; j < *n; ++j) lengths[j] *= length;
    }
    return st;
  });
}

void CRV_CHORD_LENGTH_UNIFORM(const int32_t* curve, const void*, const int32_t* n, const int32_t* k,
                              const float* t0, const float* t1, float* result) {
  utlclearwords(result, *k);
  result[0] = 0;
  if (*n <= 0) return;
  const float dt = (*t1 - *t0) / static_cast<float>(*n);
  const int32_t level = 0;
  float p[12] = {}, q[12] = {};
  int32_t st = 0;
  SgmEvalCurveFloat(curve, t0, &level, p, &st);
  for (int32_t i = 1; i <= *n; ++i) {
    const float t = *t0 + static_cast<float>(i) * dt;
    std::copy(p, p + 3, q);
    SgmEvalCurveFloat(curve, &t, &level, q, &st);
    result[0] += Dist(p, q);
    std::copy(q, q + 3, p);
  }
}

} // extern "C"
