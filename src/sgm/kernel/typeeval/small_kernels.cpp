// Small kernels: the ruled-surface parameter map and its single-precision
// twin, a piecewise knot vector, the area element and the cosine of two
// vectors, and the nearest point of a curve-on-surface's (u, v) chain.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/face_orientation.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// One map of m breaks and m - 1 Hermite segments from data word `at`: the
// first order + 1 of t and its derivatives at u, in the working precision R.
template <typename R>
void RuledMap(const int32_t* data, int32_t at, R u, int32_t order, R* out) {
  // A map takes 5 * m - 3 words: the count, m breaks, then four Hermite reals for each segment.
  const int32_t m = data[at];
  auto sigma = [&](int32_t i) { return static_cast<R>(BlobReal(data, at + i)); };
  // A u on an inner break stays in the earlier segment, and a u outside the breaks extrapolates
  // the first or last one.
  int32_t a = m - 1;
  for (int32_t i = 1; i <= m - 1; ++i) {
    if (sigma(i + 1) >= u) {
      a = i;
      break;
    }
  }
  const R h = sigma(a + 1) - sigma(a);
  // Rounded to R before the double basis is built, so the float twin works from a single-precision
  // parameter.
  const double w = static_cast<R>((u - sigma(a)) / h);
  const int32_t rows = order + 1;
  // Room for five rows of four, so order must not exceed 4.
  double basis[20];
  HERMITE_BASIS_DBL(&w, &rows, basis);
  const int32_t seg = at + m + 1 + 4 * (a - 1);
  for (int32_t r = 0; r <= order; ++r) {
    R sum = 0;
    for (int32_t j = 0; j < 4; ++j) sum += static_cast<R>(basis[4 * r + j]) * static_cast<R>(BlobReal(data, seg + j));
    out[r] = r == 0 ? sum : sum / static_cast<R>(std::pow(h, static_cast<R>(r)));
  }
}

template <typename R>
void RuledParamMap(const int32_t* data, R u, int32_t order, R* map1, R* map2, int32_t* position1,
                   int32_t* position2) {
  // A nonzero first word means both maps are the identity. Four entries are written whatever the
  // order, so both outputs need that room.
  if (data[0] != 0) {
    for (R* m : {map1, map2}) {
      m[0] = u;
      m[1] = 1;
      m[2] = m[3] = 0;
    }
    *position1 = 2;
    *position2 = 2 + data[2];
    return;
  }
  // The first map starts at word 1 and takes 5 * m1 - 3 words, which puts the second at 5 * m1 -
  // 2. With m1 = m2 = 2 the maps fill words 1..7 and 8..14, and position1 becomes 16.
  const int32_t m1 = data[1], second = 5 * m1 - 2;
  RuledMap<R>(data, 1, u, order, map1);
  RuledMap<R>(data, second, u, order, map2);
  const int32_t m2 = data[second];
  *position1 = 5 * m1 + 5 * m2 - 4;
  *position2 = *position1 + data[*position1];
}

// A candidate on one segment: the local parameter in 0..1 and a curve position in the same units
// as the target, so that candidates of different segments can be compared by distance.
struct ChainPoint {
  double t = 0, u = 0, v = 0;
};

// Newton on segment seg (8 Hermite reals) from t towards (U, V).
ChainPoint SegmentNewton(const float* seg, double t, double U, double V) {
  ChainPoint p;
  t = std::clamp(t, 0.0, 1.0);
  for (int32_t step = 0; step < 15; ++step) {
    const int32_t rows = 3;
    double basis[20];
    HERMITE_BASIS_DBL(&t, &rows, basis);
    double x[2][3] = {};
    for (int32_t c = 0; c < 2; ++c)
      for (int32_t r = 0; r < 3; ++r)
        for (int32_t j = 0; j < 4; ++j) x[c][r] += basis[4 * r + j] * seg[4 * c + j];
    p.u = x[0][0];
    p.v = x[1][0];
    p.t = t;
    const double du = x[0][0] - U, dv = x[1][0] - V;
    // S is half the derivative of the squared distance and P below is the derivative of S, so the
    // step is t - S / P. S vanishes where the offset to the target is perpendicular to the curve.
    const double S = x[0][1] * du + x[1][1] * dv;
    if (std::fabs(S) <= 1e-8) break;
    const double P = x[0][1] * x[0][1] + x[1][1] * x[1][1] + x[0][2] * du + x[1][2] * dv;
    // A nearly zero P would throw the step far off, so the current point is kept.
    if (std::fabs(P) <= 1e-10) break;
    // The clamp yields exactly 0 or 1 at the ends, which COS_UV_NEAREST_POINT relies on when it
    // tests for a neighbour.
    t = std::clamp(t - S / P, 0.0, 1.0);
    p.t = t;
  }
  return p;
}

double Distance(const ChainPoint& p, double U, double V) { return std::hypot(p.u - U, p.v - V); }

} // namespace

extern "C" {

void RULED_PARAM_MAP_SGL(const int32_t* data, const float* u, const int32_t* order, float* map1, float* map2,
                         int32_t* position1, int32_t* position2) {
  RuledParamMap<float>(data, *u, *order, map1, map2, position1, position2);
}

void SRF_RULED_PARAM_MAP(const int32_t* data, const double* u, const int32_t* order, double* map1, double* map2,
                         int32_t* position1, int32_t* position2) {
  RuledParamMap<double>(data, *u, *order, map1, map2, position1, position2);
}

void KNOT_VECTOR_PIECEWISE(const int32_t* m, const int32_t* k, float* knots, int32_t* status) {
  const int32_t M = *m, K = *k;
  // K < 2 is tested first because it guards the division by K - 1. At least one inner knot value
  // is required, so M = K is refused.
  if (K < 2 || M < K || (M - K) / (K - 1) <= 0) {
    *status = 1;
    return;
  }
  *status = 0;
  // There are n inner values, each repeated K - 1 times; they reach knots[M - 1] exactly when M -
  // K is a multiple of K - 1. M = 7, K = 4 gives four zeros, three times 0.5 and four ones.
  const int32_t n = (M - K) / (K - 1);
  for (int32_t i = 0; i < K; ++i) {
    knots[i] = 0;
    knots[M + i] = 1;
  }
  const float x = 1.0f / static_cast<float>(n + 1);
  int32_t at = K;
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t r = 0; r < K - 1; ++r) knots[at++] = x * static_cast<float>(j);
  // The outermost knots move out by one spacing, which must follow the fill above; in that example
  // they become -0.5 and 1.5.
  knots[0] = -x;
  knots[M + K - 1] = 1 + x;
}

void VEC_AREA_ELEMENT(const float* record, float* result) {
  const float* pu = record + 6;
  const float* pv = record + 9;
  // The length of this cross product is the area spanned by the two vectors: (2, 0, 0) and (0, 3,
  // 0) give 6, parallel ones 0.
  const float n[3] = {pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2], pu[0] * pv[1] - pu[1] * pv[0]};
  *result = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

void CB_SRF_AREA_ELEMENT(const float* sample, float* values) { VEC_AREA_ELEMENT(sample, values); }

double VEC_COS_ANGLE_DBL(double* a, double* b, const double* limit) {
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // A vector too short to normalise returns 0, the same as a right angle, and leaves both inputs
  // unchanged. Otherwise both are overwritten with unit vectors.
  if (la <= *limit || lb <= *limit) return 0;
  for (int32_t c = 0; c < 3; ++c) {
    a[c] /= la;
    b[c] /= lb;
  }
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void COS_UV_NEAREST_POINT(const int32_t* blob, const int32_t* orientation, const float* box, const double* u,
                          const double* v, double* uOut, double* vOut, double* t, int32_t* segment,
                          int32_t* status) {
  // The outputs are written only when the status ends as 0.
  if (blob[0] != 110 || blob[21] != 2) {
    *status = 1;
    return;
  }
  const int32_t n = blob[23];
  double a = 0, b = 0;
  FaceToParent(*orientation, *u, *v, &a, &b);
  const double ulo = box[0], uhi = box[1], vlo = box[2], vhi = box[3];
  // The parent parameters are fractions of the box: 0.5 in a range 2..6 becomes 4.
  const double U = ulo + a * (uhi - ulo), V = vlo + b * (vhi - vlo);
  auto seg = [&](int32_t i) { return BlobReals(blob, 25 + n + 8 * (i - 1)); };

  // Screening by chords and midpoints.
  double best = 10, start = 0;
  int32_t found = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const float* s = seg(i);
    const double cu = double(s[1]) - s[0], cv = double(s[5]) - s[4], len2 = cu * cu + cv * cv;
    double dist, param = 0;
    // A chord no longer than 0.001 gives no usable direction, so such a segment is judged by its
    // start point alone.
    if (len2 > 1e-6) {
      param = std::clamp(((U - s[0]) * cu + (V - s[4]) * cv) / len2, 0.0, 1.0);
      dist = std::hypot(s[0] + param * cu - U, s[4] + param * cv - V);
      // The Hermite curve at 0.5 is the mean of the end values plus an eighth of the difference of
      // the end slopes. It catches segments that bulge away from their chord: end values 0 with
      // slopes 4 and -4 reach 1.
      const double mu = (double(s[0]) + s[1]) / 2 + (double(s[2]) - s[3]) / 8;
      const double mv = (double(s[4]) + s[5]) / 2 + (double(s[6]) - s[7]) / 8;
      const double md = std::hypot(mu - U, mv - V);
      if (md < dist) {
        dist = md;
        param = 0.5;
      }
    } else {
      dist = std::hypot(s[0] - U, s[4] - V);
    }
    if (dist < best) {
      best = dist;
      start = param;
      found = i;
    }
  }
  if (found == 0) {
    *status = 2;
    return;
  }
  ChainPoint p = SegmentNewton(seg(found), start, U, V);
  int32_t at = found;
  // A result held at a segment end may have a nearer point beyond it, so the adjoining segment is
  // tried too. The chain does not wrap from its last segment to its first.
  const int32_t hop = p.t == 0 && found > 1 ? found - 1 : p.t == 1 && found < n ? found + 1 : 0;
  if (hop != 0) {
    const ChainPoint q = SegmentNewton(seg(hop), start, U, V);
    // On a tie the neighbour wins, and the segment number must change together with the point.
    if (Distance(q, U, V) <= Distance(p, U, V)) {
      p = q;
      at = hop;
    }
  }
  const double su = uhi - ulo, sv = vhi - vlo;
  // If either side of the box has almost no extent, both coordinates stay plain offsets, which
  // avoids dividing by nearly zero.
  const bool scaled = std::fabs(su) >= 1e-20 && std::fabs(sv) >= 1e-20;
  const double ap = scaled ? (p.u - ulo) / su : p.u - ulo, bp = scaled ? (p.v - vlo) / sv : p.v - vlo;
  ParentToFace(*orientation, ap, bp, uOut, vOut);
  *t = p.t;
  *segment = at;
  *status = 0;
}

} // extern "C"
