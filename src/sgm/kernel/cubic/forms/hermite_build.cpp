// Hermite segments from simple data: straight segments, reversal, segments
// between points with end directions (circular-arc tangent lengths), and the
// break indices along a point list that keep one segment per span within a
// tolerance.
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// The tangent length at one end from the cosine at the other end: a circular
// arc's when the directions lean towards each other.
template <class T>
T ArcTangentLength(T twoL, T cosOther) {
  return cosOther > 0 ? twoL / (1 + cosOther) : twoL * (1 - cosOther);
}

void WriteEnds(const float* p0, const float* p1, float* seg) {
  for (int i = 0; i < 3; ++i) {
    seg[4 * i] = p0[i];
    seg[4 * i + 1] = p1[i];
  }
}

// Tangents from the chord of length l along unit chord u; T is the working
// precision of every intermediate.
template <class T>
void WriteArcTangents(const float* d0, const float* d1, T l, const T* u, float* seg) {
  const T cos0 = T(d0[0]) * u[0] + T(d0[1]) * u[1] + T(d0[2]) * u[2];
  const T cos1 = T(d1[0]) * u[0] + T(d1[1]) * u[1] + T(d1[2]) * u[2];
  const T twoL = 2 * l;
  const T len0 = ArcTangentLength(twoL, cos1), len1 = ArcTangentLength(twoL, cos0);
  for (int i = 0; i < 3; ++i) {
    seg[4 * i + 2] = static_cast<float>(len0 * d0[i]);
    seg[4 * i + 3] = static_cast<float>(len1 * d1[i]);
  }
}

void NormalizeIfLong(float* d) {
  const double len = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
  if (len > 1e-6)
    for (int i = 0; i < 3; ++i) d[i] = static_cast<float>(d[i] / len);
}

double Distance(const float* a, const float* b) {
  double s = 0;
  for (int i = 0; i < 3; ++i) s += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return std::sqrt(s);
}

// Squared distance from q to the Hermite segment's point at s.
double SquaredGap(const float* q, const float* seg, double s) {
  const double s2 = s * s, s3 = s2 * s;
  const double a = 2 * s3 - 3 * s2 + 1, b = 1 - a, c = s3 - 2 * s2 + s, d = s3 - s2;
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double x = a * seg[4 * k] + b * seg[4 * k + 1] + c * seg[4 * k + 2] + d * seg[4 * k + 3];
    sum += (x - q[k]) * (x - q[k]);
  }
  return sum;
}

} // namespace

extern "C" {

void GEO_LINE_HERMITE(const float* a, const float* b, float* seg, const int32_t* n) {
  for (int32_t i = 0; i < *n; ++i, seg += 4) {
    seg[0] = a[i];
    seg[1] = b[i];
    seg[2] = seg[3] = b[i] - a[i];
  }
}

void GEO_HERMITE_REVERSE(float* seg, const int32_t* n) {
  for (int32_t i = 0; i < *n; ++i, seg += 4) {
    const float p0 = seg[0], t0 = seg[2];
    seg[0] = seg[1];
    seg[1] = p0;
    seg[2] = -seg[3];
    seg[3] = -t0;
  }
}

void GEO_HERMITE_FROM_ENDS(const float* p0, float* d0, const float* p1, float* d1, float* seg) {
  WriteEnds(p0, p1, seg);
  NormalizeIfLong(d0);
  NormalizeIfLong(d1);
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = double(p1[i]) - p0[i];
  const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (l < 1e-6) {
    for (int i = 0; i < 3; ++i) seg[4 * i + 2] = seg[4 * i + 3] = 0;
    return;
  }
  const double u[3] = {c[0] / l, c[1] / l, c[2] / l};
  WriteArcTangents(d0, d1, l, u, seg);
}

void GEO_ARC_HERMITE(const float* p0, const float* d0, const float* p1, const float* d1, float* seg) {
  WriteEnds(p0, p1, seg);
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = p1[i] - p0[i];
  float l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (l < 1e-20f) l = 1e-20f;
  const float u[3] = {c[0] / l, c[1] / l, c[2] / l};
  WriteArcTangents(d0, d1, l, u, seg);
}

void GEO_SPLINE_INDEX_LIST(const float* points, float* tangents, const int32_t* np, const float* tol, int32_t* idx,
                           int32_t* nidx) {
  const int32_t n = *np;
  const float e = std::fabs(*tol) < 1e-6f ? 1e-6f : std::fabs(*tol);
  idx[0] = 1;
  *nidx = n >= 1 ? 1 : 0;
  if (n < 2) return;
  if (n == 2) {
    idx[1] = 2;
    *nidx = 2;
    return;
  }
  auto pt = [points](int32_t k) { return points + 3 * (k - 1); };
  auto tg = [tangents](int32_t k) { return tangents + 3 * (k - 1); };
  // Chord lengths along the points: a point's share of a span's length
  // guesses its parameter on the span's segment.
  std::vector<double> along(static_cast<size_t>(n) + 1, 0.0);
  for (int32_t k = 2; k <= n; ++k) along[k] = along[k - 1] + Distance(pt(k - 1), pt(k));
  int32_t h = 1, i = 3;
  for (;;) {
    float seg[12];
    GEO_HERMITE_FROM_ENDS(pt(h), tg(h), pt(i), tg(i), seg);
    int32_t brk = 0;
    const double span = along[i] - along[h];
    for (int32_t f = h + 1; f < i && brk == 0; ++f) {
      // A segment point well within tol of the point settles it without
      // the nearest-point search.
      if (span > 0 && SquaredGap(pt(f), seg, (along[f] - along[h]) / span) <= 0.98 * double(e) * e) continue;
      float dist, nearest[3], tangent[3], t;
      HERMITE_SEG_NEAREST_POINT(pt(f), seg, &dist, nearest, tangent, &t);
      if (!(dist > e)) continue;
      if (i - 1 != h + 1) {
        brk = i - 1;
      } else {
        // A lone point near the span start is kept off only when it is
        // far enough from the start, absolutely and against the span.
        const double d1 = Distance(pt(h), pt(h + 1)), d2 = Distance(pt(h), pt(i));
        if (d1 > 20.0 * e && 20 * d1 > d2) brk = h + 1;
      }
    }
    if (brk == 0) {
      if (++i <= n) continue;
      brk = n;
    }
    idx[(*nidx)++] = brk;
    if (brk == n) return;
    if (brk == n - 1) {
      idx[(*nidx)++] = n;
      return;
    }
    h = brk;
    i = brk + 2;
  }
}

} // extern "C"
