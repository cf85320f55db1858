// Curves as parametric cubics: one cubic, or n over equal parameter pieces,
// in Bezier or Hermite form. A ParametricCubic converts exactly from its
// ends; any other curve is tessellated and fitted within the tolerance.
#include <algorithm>
#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kParametricCubic = 111;
constexpr int32_t kSampleWords = 3000;
constexpr int32_t kMaxPoints = 401;

struct End {
  float p[3], d[3];
};

// Point and first derivative at t; false on a positive evaluator status.
bool EvalEnd(const int32_t* curve, float t, End* e) {
  float r[12] = {};
  const int32_t level = 1;
  int32_t status = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &status);
  std::copy_n(r, 3, e->p);
  std::copy_n(r + 3, 3, e->d);
  return status <= 0;
}

// Hermite blocks x, y, z from ends and tangents.
void Hermite(const float* p0, const float* p1, const float* t0, const float* t1, float* seg) {
  for (int32_t c = 0; c < 3; ++c) {
    seg[4 * c] = p0[c];
    seg[4 * c + 1] = p1[c];
    seg[4 * c + 2] = t0[c];
    seg[4 * c + 3] = t1[c];
  }
}

// One piece of a curve other than a ParametricCubic; status non-zero ends
// the conversion.
void FitPiece(const int32_t* curve, float t0, float t1, float tol, float* samples, float* seg, float* dev,
              int32_t* status) {
  const int32_t room = kMaxPoints;
  int32_t c = 0;
  CRV_TESS_RANGE(&t0, &t1, &tol, curve, &room, samples, &c);
  End a{}, b{};
  if (!EvalEnd(curve, t0, &a) || !EvalEnd(curve, t1, &b)) {
    *status = 1;
    return;
  }
  if (c > 3) {
    const int32_t one = 1, none = 0;
    CRV_FIT_CUBIC_SEGMENTS(samples, &c, &one, &one, a.d, &one, b.d, &none, &tol, dev, seg, status);
    return;
  }
  const float zero[3] = {};
  if (MATH_DIST3F(a.p, b.p) <= tol) {
    // Closed or degenerate and too few points to fit: a point.
    Hermite(a.p, a.p, zero, zero, seg);
    return;
  }
  if (c == 2) {
    const int32_t three = 3;
    GEO_LINE_HERMITE(samples, samples + 3, seg, &three);
  } else if (c == 3) {
    GEO_HERMITE_FROM_ENDS(samples, a.d, samples + 6, b.d, seg);
  } else {
    *status = 1;
    return;
  }
  *dev = tol;
}

void Convert(int32_t kind, const int32_t* curve, const float* tolerance, int32_t n, float* cubics, float* dev,
             int32_t* status) {
  *status = 0;
  const bool exact = curve[0] == kParametricCubic;
  int64_t at = 0;
  if (!exact) {
    const int32_t words = kSampleWords, clear = 1;
    if (MEM_ALLOC_WORDS(&words, &clear, &at) != 0) {
      *status = 1;
      return;
    }
  }
  float tol = 0;
  if (tolerance) {
    tol = *tolerance;
  } else {
    tol = GeoToleranceOrDefault(1);
  }
  const bool bezier = kind == 1 || kind == 3;
  const float dt = 1.0f / static_cast<float>(n);
  for (int32_t i = 1; i <= n && *status == 0; ++i) {
    const float t0 = static_cast<float>(i - 1) * dt, t1 = static_cast<float>(i) * dt;
    float seg[12] = {};
    if (exact) {
      End a{}, b{};
      if (!EvalEnd(curve, t0, &a) || !EvalEnd(curve, t1, &b)) {
        *status = 1;
        break;
      }
      // Tangents with respect to the piece's own parameter.
      for (int32_t c = 0; c < 3; ++c) {
        a.d[c] *= dt;
        b.d[c] *= dt;
      }
      Hermite(a.p, b.p, a.d, b.d, seg);
      *dev = 0;
    } else {
      FitPiece(curve, t0, t1, tol, PoolFloats(at), seg, dev, status);
      if (*status != 0) break;
    }
    float* out = cubics + 12 * (i - 1);
    if (bezier) {
      const int32_t hermiteToBezier = 11, three = 3;
      GEO_BASIS_CONVERT_CURVE(seg, &hermiteToBezier, &three, out, status);
    } else {
      utlcopywords(seg, out, 12);
    }
  }
  MEM_FREE_WORDS(&at);
}

} // namespace

extern "C" {

void CRV_TO_PARAMETRIC_CUBICS(const int32_t* curve, float* cubics, float* deviation, int32_t* status) {
  Convert(1, curve, nullptr, 1, cubics, deviation, status);
}

void CRV_TO_PARAMETRIC_CUBICS_B(const int32_t* curve, const float* tol, float* cubics, float* deviation,
                                int32_t* status) {
  Convert(2, curve, tol, 1, cubics, deviation, status);
}

void CRV_TO_PARAMETRIC_CUBICS_C(const int32_t* curve, const int32_t* n, float* cubics, float* deviation,
                                int32_t* status) {
  Convert(3, curve, nullptr, *n, cubics, deviation, status);
}

void CRV_TO_PARAMETRIC_CUBICS_D(const int32_t* curve, const float* tol, const int32_t* n, float* cubics,
                                float* deviation, int32_t* status) {
  Convert(4, curve, tol, *n, cubics, deviation, status);
}

} // extern "C"
