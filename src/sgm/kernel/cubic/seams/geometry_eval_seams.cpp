// Weak stand-ins for blob evaluation (owners: the geometry store's
// single-precision front ends and the geometry evaluators' dispatchers).
// They serve the parametric cubic types through this kernel's own
// evaluators, with the header's orientation, clamping, ranges and placement
// applied as the dispatchers do; every other type fails with status 1.
#include "sgm/kernel/cubic/seams/geometry_eval_seams.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

constexpr int32_t kParametricCubic = 111, kTrimmedSurface = 1002, kParametricBiCubic = 1009,
                  kParametricTriCubic = 2001;

float Word(const int32_t* b, int w) { return std::bit_cast<float>(b[w]); }

// The first n floats of the blob's tail, copied out of the word array.
template <int N>
void ReadTail(const int32_t* b, float (&out)[N]) {
  std::memcpy(out, b + b[5] - 1, sizeof out);
}

// The placement of words 6 to 17: R v, plus T for a point.
void Place(const int32_t* b, double* v, bool point) {
  double out[3];
  for (int i = 0; i < 3; ++i) {
    out[i] = point ? Word(b, 9 + 4 * i) : 0.0;
    for (int j = 0; j < 3; ++j) out[i] += Word(b, 6 + 4 * i + j) * v[j];
  }
  std::copy(out, out + 3, v);
}

void Cross(const double* a, const double* b, double* w) {
  w[0] = a[1] * b[2] - a[2] * b[1];
  w[1] = a[2] * b[0] - a[0] * b[2];
  w[2] = a[0] * b[1] - a[1] * b[0];
}

// The normal of a placed surface, (R Pu) x (R Pv): the cofactor matrix of R
// applied to N.
void PlaceNormal(const int32_t* b, double* n) {
  double r[3][3], c[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = Word(b, 6 + 4 * i + j);
  Cross(r[1], r[2], c[0]);
  Cross(r[2], r[0], c[1]);
  Cross(r[0], r[1], c[2]);
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = c[i][0] * n[0] + c[i][1] * n[1] + c[i][2] * n[2];
  std::copy(out, out + 3, n);
}

// The curve dispatcher for a ParametricCubic: 12 doubles P, P', P'', P'''.
int32_t EvalCurve(const int32_t* b, double t, int32_t request, double* out) {
  if (b[0] != kParametricCubic) return 1;
  const float s0 = Word(b, 18), s1 = Word(b, 19);
  const double c = b[4] == 0 ? static_cast<float>(s1 - s0) : static_cast<float>(s0 - s1);
  const double tp = (b[4] == 0 ? s0 : s1) + c * t;
  const int32_t d = std::clamp(request % 10, 0, 3);
  float seg[12];
  ReadTail(b, seg);
  HERMITE_EVAL_2(seg, &tp, &d, out);
  double scale = 1;
  for (int r = 1; r <= d; ++r) {
    scale *= c;
    for (int i = 0; i < 3; ++i) out[3 * r + i] *= scale;
  }
  if (b[3] != 0)
    for (int r = 0; r <= d; ++r) Place(b, out + 3 * r, r == 0);
  return 0;
}

// The Puvw of a Bezier hyperpatch, which its evaluator does not give.
void HyperpatchTwist(const float* h, double a, double b, double c, double* out) {
  const int32_t rows = 2;
  double ba[20], bb[20], bc[20];
  BERNSTEIN_BASIS_DBL(&a, &rows, ba);
  BERNSTEIN_BASIS_DBL(&b, &rows, bb);
  BERNSTEIN_BASIS_DBL(&c, &rows, bc);
  for (int x = 0; x < 3; ++x) {
    double s = 0;
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) s += ba[4 + i] * bb[4 + j] * bc[4 + k] * h[64 * x + i + 4 * j + 16 * k];
    out[x] = s;
  }
}

// The solid dispatcher for a ParametricTriCubic: 11 double vectors in the
// order P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw, the first
// min(3 d + 1, 11) of them written.
int32_t EvalSolid(const int32_t* b, double u, double v, double w, int32_t d, double* out) {
  u = std::clamp(u, 0.0, 1.0), v = std::clamp(v, 0.0, 1.0), w = std::clamp(w, 0.0, 1.0);
  if (b[0] < 2001 || b[0] > 2020) return 1;
  const double lu = static_cast<float>(Word(b, 19) - Word(b, 18)), lv = static_cast<float>(Word(b, 21) - Word(b, 20)),
               lw = static_cast<float>(Word(b, 23) - Word(b, 22));
  const int32_t code = b[4];
  if (code != 0 && code != 1 && code != 24 && code != 25) return 1;
  const bool swap = code == 1 || code == 24, flip = code == 24 || code == 25;
  const double a = swap ? v : u, bb = swap ? u : v, c = flip ? 1 - w : w;
  const double l[3] = {swap ? lv : lu, swap ? lu : lv, flip ? -lw : lw};
  if (b[0] != kParametricTriCubic) return 1;
  const double qa = Word(b, 18) + a * lu, qb = Word(b, 20) + bb * lv, qc = Word(b, 22) + c * lw;
  float h[192];
  ReadTail(b, h);
  const int32_t level = std::clamp(d, 0, 3);
  const float fa = static_cast<float>(qa), fb = static_cast<float>(qb), fc = static_cast<float>(qc);
  float work[30];
  int32_t status = 0;
  HYPERPATCH_EVAL_BEZIER(h, &fa, &fb, &fc, &level, work, &status);
  double vecs[11][3];
  for (int q = 0; q < 10; ++q)
    for (int x = 0; x < 3; ++x) vecs[q][x] = work[3 * q + x];
  const int count = std::min(3 * std::max(d, 0) + 1, 11);
  if (count == 11) HyperpatchTwist(h, fa, fb, fc, vecs[10]);
  // Source vector of each result vector, and its scale from l: the solid's
  // own u and v change places when swapped.
  const int su = swap ? 2 : 1, sv = swap ? 1 : 2;
  const int src[11] = {0, su, sv, 3, 4, swap ? 6 : 5, swap ? 5 : 6, swap ? 8 : 7, swap ? 7 : 8, 9, 10};
  const double scale[11] = {1,           l[0],        l[1],        l[2],        l[0] * l[1], l[0] * l[2],
                            l[1] * l[2], l[0] * l[0], l[1] * l[1], l[2] * l[2], l[0] * l[1] * l[2]};
  for (int q = 0; q < count; ++q) {
    for (int x = 0; x < 3; ++x) out[3 * q + x] = scale[q] * vecs[src[q]][x];
    if (b[3] != 0) Place(b, out + 3 * q, q == 0);
  }
  return 0;
}

// Orientation codes: the blob's own (a, b) from the caller's (u, v), whether
// u runs along b, and the signs of da/du (or db/du) and of the other.
struct Orientation {
  bool swap;
  bool reverseA, reverseB;
  double su, sv;
};
constexpr Orientation kOrientations[8] = {
    {false, false, false, 1, 1},  {true, false, false, 1, 1}, {false, false, true, 1, -1},
    {true, false, true, -1, 1},   {false, true, true, -1, -1}, {true, true, true, -1, -1},
    {true, true, false, 1, -1},   {false, true, false, -1, 1}};

enum { P = 0, N = 3, PU = 6, PV = 9, PUU = 12, PVV = 15, PUV = 18 };

// A TrimmedSurface in its own parameters: its parent over the tail's ranges.
int32_t EvalTrimmed(const int32_t* b, double u, double v, int32_t r, double* work) {
  const int32_t* tail = b + b[5] - 1;
  const int32_t* parent = tail + tail[1] - 1;
  const float us = std::bit_cast<float>(tail[2]), ue = std::bit_cast<float>(tail[3]);
  const float vs = std::bit_cast<float>(tail[4]), ve = std::bit_cast<float>(tail[5]);
  const double du = double(ue) - us, dv = double(ve) - vs;
  double pu = us + du * u, pv = vs + dv * v;
  if (parent[22] == 1) pu += pu > 1 ? -1 : pu < 0 ? 1 : 0;
  if (parent[23] == 1) pv += pv > 1 ? -1 : pv < 0 ? 1 : 0;
  double res[21] = {};
  int32_t status = 0;
  SgmEvalSurfaceD(parent, &pu, &pv, &r, res, &status);
  if (status == 1) return 1;
  const double scale[7] = {1, du * dv, du, dv, du * du, dv * dv, du * dv};
  for (int q = 0; q < 7; ++q)
    for (int x = 0; x < 3; ++x) work[3 * q + x] = scale[q] * res[3 * q + x];
  return status;
}

} // namespace

extern "C" {

// Owner: the geometry store's single-precision front ends.
[[gnu::weak]] void SgmEvalCurveFloat(const int32_t* blob, const float* t, const int32_t* level, float* result,
                                     int32_t* status) {
  if (blob[0] < 101 || blob[0] > 121) {
    *status = 1;
    return;
  }
  double out[12];
  *status = EvalCurve(blob, *t, *level, out);
  if (*status == 1) return;
  const int d = std::clamp(*level % 10, 0, 3);
  for (int i = 0; i < 3 * (d + 1); ++i) result[i] = static_cast<float>(out[i]);
}

// Owner: the geometry store's single-precision front ends.
[[gnu::weak]] void SgmEvalSurfaceFloat(const int32_t* blob, const float* u, const float* v, const int32_t* level,
                                       float* result, int32_t* status) {
  const double du = *u, dv = *v;
  const int32_t r = std::clamp(*level, 0, 3);
  double out[21];
  SgmEvalSurfaceD(blob, &du, &dv, &r, out, status);
  if (*status == 1) return;
  static const int kVectors[4] = {1, 4, 6, 7};
  for (int i = 0; i < 3 * kVectors[r]; ++i) result[i] = static_cast<float>(out[i]);
}

// Owner: the geometry store's single-precision front ends.
[[gnu::weak]] void SgmEvalSolidFloat(const int32_t* blob, const float* u, const float* v, const float* w,
                                     const int32_t* level, float* result, int32_t* status) {
  double out[33];
  *status = EvalSolid(blob, *u, *v, *w, *level, out);
  if (*status > 0) return;
  const int count = std::min(3 * *level + 1, 11);
  for (int i = 0; i < 3 * count; ++i) result[i] = static_cast<float>(out[i]);
}

// Owner: the geometry evaluators' surface dispatcher.
[[gnu::weak]] void SgmEvalSurfaceD(const int32_t* blob, const double* u, const double* v, const int32_t* level,
                                   double* result, int32_t* status) {
  const int32_t type = blob[0], code = blob[4];
  if (type < 1001 || type > 1050 || code < 0 || code > 7) {
    *status = 1;
    return;
  }
  const Orientation& o = kOrientations[code];
  double a = o.swap ? *v : *u, b = o.swap ? *u : *v;
  if (o.reverseA) a = 1 - a;
  if (o.reverseB) b = 1 - b;
  if (blob[24] == 0) {
    if (blob[22] == 0) a = std::clamp(a, 0.0, 1.0);
    if (blob[23] == 0) b = std::clamp(b, 0.0, 1.0);
  }
  const double lu = static_cast<float>(Word(blob, 19) - Word(blob, 18));
  const double lv = static_cast<float>(Word(blob, 21) - Word(blob, 20));
  const double U = Word(blob, 18) + lu * a, V = Word(blob, 20) + lv * b;
  const float area = Word(blob, 26);
  const float tol = area < 0 ? 1e-10f : static_cast<float>(area * 1e-10);
  const int32_t r = std::clamp(*level, 0, 3);
  double work[21] = {};
  int32_t st = 1;
  if (type == kParametricBiCubic) {
    float patch[48];
    ReadTail(blob, patch);
    PATCH_EVAL_BEZIER(patch, &U, &V, &r, &tol, work, &st);
  } else if (type == kTrimmedSurface) {
    st = EvalTrimmed(blob, U, V, r, work);
  }
  *status = st;
  if (st == 1) return;
  // Into the caller's orientation.
  for (int x = 0; x < 3; ++x) result[P + x] = work[P + x];
  if (r >= 1) {
    const double n = lu * lv * o.su * o.sv * (o.swap ? -1 : 1);
    for (int x = 0; x < 3; ++x) {
      if (st == 0) result[N + x] = n * work[N + x];
      result[PU + x] = o.swap ? lv * o.su * work[PV + x] : lu * o.su * work[PU + x];
      result[PV + x] = o.swap ? lu * o.sv * work[PU + x] : lv * o.sv * work[PV + x];
    }
  }
  if (r >= 2)
    for (int x = 0; x < 3; ++x) {
      result[PUU + x] = o.swap ? lv * lv * work[PVV + x] : lu * lu * work[PUU + x];
      result[PVV + x] = o.swap ? lu * lu * work[PUU + x] : lv * lv * work[PVV + x];
    }
  if (r >= 3)
    for (int x = 0; x < 3; ++x) result[PUV + x] = lu * lv * o.su * o.sv * work[PUV + x];
  if (r >= 1 && st == 2) result[N] = 0, result[N + 1] = 0, result[N + 2] = 0.001;
  if (blob[3] != 0) {
    static const int kVectors[4] = {1, 4, 6, 7};
    for (int q = 0; q < kVectors[r]; ++q) {
      if (q == 1) {
        if (st == 0) PlaceNormal(blob, result + N);
        continue;
      }
      Place(blob, result + 3 * q, q == 0);
    }
  }
  if (r >= 1 && st == 0) {
    const double nn = result[N] * result[N] + result[N + 1] * result[N + 1] + result[N + 2] * result[N + 2];
    if (tol * tol > nn) *status = 2;
  }
}

} // extern "C"
