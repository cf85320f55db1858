// Unit tangents for an ordered point list, settled by sweeps, and the
// parameter-space fit that keeps only the points a tolerance needs and
// writes one trimming segment per piece between two kept points.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float* a) { return std::sqrt(Dot(a, a)); }

void Cross(const float* a, const float* b, float* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// v / |v| into out, a length below 1e-6 counting as 1; sign applied.
void Unit(const float* v, float* out, float sign = 1.0f) {
  float l = Length(v);
  if (l < 1e-6f) l = 1;
  for (int c = 0; c < 3; ++c) out[c] = sign * v[c] / l;
}

// v off the plane normal g; N2 instead when it is well defined (|N2|^2 >=
// 0.01), turned to the side of the projection.
void InPlane(float* v, const float* n2, const float* g) {
  const float d = Dot(v, g);
  float p[3];
  for (int c = 0; c < 3; ++c) p[c] = v[c] - d * g[c];
  if (Dot(n2, n2) >= 0.01f) {
    const float s = Dot(p, n2) < 0 ? -1.0f : 1.0f;
    for (int c = 0; c < 3; ++c) v[c] = s * n2[c];
  } else {
    std::copy(p, p + 3, v);
  }
}

// The tangent lists of one call; points from 1.
struct Spline {
  const float* P;
  float* G;
  float* T;
  const int32_t* F;
  int32_t n;
  float* work;
  const float* p(int32_t i) const { return P + 3 * (i - 1); }
  float* g(int32_t i) const { return G + 3 * (i - 1); }
  float* t(int32_t i) const { return T + 3 * (i - 1); }
  int32_t f(int32_t i) const { return F[i - 1]; }
  float& L(int32_t k) const { return work[k - 1]; }
  float* E(int32_t k) const { return work + n + 3 * k - 3; }
  float& Cos(int32_t i) const { return work[4 * n + i - 1]; }

  // The end a, from its neighbour b over chord j; e -1 at the first end.
  void End(int32_t a, int32_t b, int32_t j, float e) const {
    const float* tb = t(b);
    float c = Dot(E(j), tb);
    if (std::fabs(c) < 1e-6f) c = 1;
    const float k = e * (L(j) / 2) / c;
    float v[3];
    for (int x = 0; x < 3; ++x) v[x] = e * (p(a)[x] - (p(b)[x] + k * tb[x]));
    if (f(a) == 2) {
      float n1[3], n2[3];
      Cross(tb, v, n1);
      Cross(n1, g(a), n2);
      InPlane(v, n2, g(a));
    }
    Unit(v, t(a), c < 0 ? -1.0f : 1.0f);
  }

  // Interior point i; true when its tangent changed.
  bool Interior(int32_t i, int32_t pass) const {
    float contrib[2][3];
    for (int side = 0; side < 2; ++side) {
      const int32_t h = side == 0 ? i - 1 : i + 1, j = side == 0 ? i - 1 : i;
      const float m = side == 0 ? 1.0f : -1.0f;
      const float opposite = side == 0 ? L(i) : L(i - 1);
      float d = Dot(t(h), E(j));
      if (std::fabs(d) > 1) d = d / std::fabs(d);
      float q = std::fabs(2 * d + 1);
      if (q < 1e-6f) q = 1;
      float w = m * L(j) / q;
      if (pass == 1 && f(h) != 1) w = 0;
      float r[3];
      for (int c = 0; c < 3; ++c) r[c] = p(h)[c] + w * t(h)[c] - p(i)[c];
      Unit(r, contrib[side]);
      for (int c = 0; c < 3; ++c) contrib[side][c] *= opposite;
    }
    float D[3];
    for (int c = 0; c < 3; ++c) D[c] = contrib[1][c] - contrib[0][c];
    if (f(i) == 2) {
      float n1[3], n2[3];
      Cross(E(i), E(i - 1), n1);
      Cross(n1, g(i), n2);
      InPlane(D, n2, g(i));
    }
    float nt[3];
    Unit(D, nt);
    const float cosine = Dot(t(i), nt);
    std::copy(nt, nt + 3, t(i));
    Cos(i) = cosine;
    return cosine < 1;
  }

  void TwoPoints() const {
    if (f(1) == 1 && f(2) == 1) return;
    if (f(1) == 1 || f(2) == 1) {
      // The free end's tangent on the circular arc that leaves the fixed one.
      const int32_t a = f(1) == 1 ? 1 : 2, b = 3 - a;
      const float s = a == 1 ? 1.0f : -1.0f;
      float c = Dot(E(1), t(a));
      if (std::fabs(c) < 1e-6f) c = 1;
      const float k = s * (L(1) / 2) / c;
      float v[3];
      for (int x = 0; x < 3; ++x) v[x] = s * (p(b)[x] - (p(a)[x] + k * t(a)[x]));
      Unit(v, t(b), c < 0 ? -1.0f : 1.0f);
    } else {
      std::copy(E(1), E(1) + 3, t(1));
      std::copy(E(1), E(1) + 3, t(2));
    }
    for (int32_t i = 1; i <= 2; ++i) {
      if (f(i) != 2) continue;
      const float d = Dot(t(i), g(i));
      float v[3];
      for (int x = 0; x < 3; ++x) v[x] = t(i)[x] - d * g(i)[x];
      Unit(v, t(i));
    }
  }

  void Sweeps() const {
    for (int32_t pass = 1; pass <= 30; ++pass) {
      bool changed = false;
      for (int32_t first : {2, 3})
        for (int32_t i = first; i <= n - 1; i += 2)
          if (f(i) != 1 && Interior(i, pass)) changed = true;
      if (f(1) != 1) End(1, 2, 1, -1.0f);
      if (f(n) != 1) End(n, n - 1, n - 1, 1.0f);
      if (n == 3 && f(1) == 0 && f(3) == 0) return;
      if (!changed) return;
    }
  }
};

// The box words of one record as the fit writes them; `pull` applies the
// overshoot correction to a start or end control value above 1.
void FitBox(float* r, int32_t closedU, int32_t closedV, bool pull) {
  float a = std::max(0.0f, std::min(r[0], r[1])), b = std::min(1.0f, std::max(r[0], r[1]));
  float c = std::max(0.0f, std::min(r[4], r[5])), d = std::min(1.0f, std::max(r[4], r[5]));
  // Control value of coordinate k (0 u, 1 v) at the start or the end.
  auto control = [&](int32_t k, bool start) {
    float* h = r + 4 * k;
    float q = start ? h[0] + h[2] / 3 : h[1] - h[3] / 3;
    if (q > 1 && (k == 0 ? closedU : closedV) == 0 && pull) {
      HERMITE_SEG_EXTREMA(h);
      q = 1;
    }
    return q;
  };
  const float cus = control(0, true), cvs = control(1, true);
  a = std::max(0.0f, std::min(cus, a));
  b = std::min(1.0f, std::max(cus, b));
  c = std::max(0.0f, std::min(cvs, c));
  d = std::min(1.0f, std::max(cvs, d));
  const float cue = control(0, false), cve = control(1, false);
  r[8] = std::min(cue, a);
  r[9] = std::max(cue, b);
  r[10] = std::min(cve, c);
  r[11] = std::max(cve, d);
}

// One body of both fit entries; limit 0 for the first.
void TangentsNormalize(const int32_t* np, const float* points, float* tangents, float* tol, const int32_t* closedU,
                       const int32_t* closedV, const int32_t* noClamp, int32_t* index, const int32_t* limit,
                       int32_t* count, float* segs) {
  const int32_t n = *np;
  *count = 0;
  if (n < 2) return;
  if (n == 2 && std::hypot(points[3] - points[0], points[4] - points[1]) < 1e-8f) return;
  for (int32_t i = 0; i < n; ++i) {
    float* t = tangents + 3 * i;
    const float l = std::sqrt(t[0] * t[0] + t[1] * t[1]);
    if (l == 0) continue;
    t[0] /= l;
    t[1] /= l;
  }
  int32_t m = 0;
  if (limit == nullptr) {
    GEO_SPLINE_INDEX_LIST(points, tangents, np, tol, index, &m);
  } else {
    int32_t tries = 0;
    for (;;) {
      GEO_SPLINE_INDEX_LIST(points, tangents, np, tol, index, &m);
      if (m - 1 < *limit) break;
      *tol *= 5;
      if (++tries == 5) return;
    }
  }
  for (int32_t s = 1; s < m; ++s) {
    const int32_t a = index[s - 1], b = index[s];
    float* r = segs + 12 * (s - 1);
    GEO_ARC_HERMITE(points + 3 * (a - 1), tangents + 3 * (a - 1), points + 3 * (b - 1), tangents + 3 * (b - 1), r);
    // A piece running along u = 1 (or v = 1) loses a tiny sideways start
    // or end tangent where it does move along the edge.
    if (r[0] >= 0.9999f && r[1] >= 0.9999f) {
      if (r[6] != 0 && std::fabs(r[2]) <= 0.01f) r[2] = 0;
      if (r[7] != 0 && std::fabs(r[3]) <= 0.01f) r[3] = 0;
    }
    if (r[4] >= 0.9999f && r[5] >= 0.9999f) {
      if (r[2] != 0 && std::fabs(r[6]) <= 0.01f) r[6] = 0;
      if (r[3] != 0 && std::fabs(r[7]) <= 0.01f) r[7] = 0;
    }
    if (*noClamp != 0) {
      r[8] = std::min(r[0], r[1]);
      r[9] = std::max(r[0], r[1]);
      r[10] = std::min(r[4], r[5]);
      r[11] = std::max(r[4], r[5]);
    } else {
      FitBox(r, *closedU, *closedV, limit == nullptr);
    }
  }
  *count = m - 1;
}

} // namespace

extern "C" {

void CRV_SPLINE_TANGENTS(const float* points, float* given, float* tangents, const int32_t* flags, const int32_t* np,
                         float* work) {
  const Spline s{points, given, tangents, flags, *np, work};
  const int32_t n = s.n;
  if (n < 2) return;
  for (int32_t i = 1; i <= n; ++i) {
    s.Cos(i) = 1;
    if (s.f(i) != 0) {
      float* g = s.g(i);
      const float l = Length(g);
      if (l > 1e-6f)
        for (int c = 0; c < 3; ++c) g[c] /= l;
      utlcopywords(g, s.t(i), 3);
    } else {
      utlclearwords(s.t(i), 3);
    }
  }
  for (int32_t k = 1; k < n; ++k) {
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = s.p(k + 1)[c] - s.p(k)[c];
    float l = Length(d);
    if (l < 1e-6f) l = 1;
    s.L(k) = l;
    for (int c = 0; c < 3; ++c) s.E(k)[c] = d[c] / l;
  }
  if (n == 2) {
    s.TwoPoints();
    return;
  }
  s.Sweeps();
}

void GEO_TANGENTS_NORMALIZE(const int32_t* n, const float* points, float* tangents, const float* tol,
                            const int32_t* closedU, const int32_t* closedV, const int32_t* noClamp, int32_t* index,
                            int32_t* count, float* segs) {
  float t = *tol;
  TangentsNormalize(n, points, tangents, &t, closedU, closedV, noClamp, index, nullptr, count, segs);
}

void GEO_TANGENTS_NORMALIZE_X(const int32_t* n, const float* points, float* tangents, float* tol,
                              const int32_t* closedU, const int32_t* closedV, const int32_t* noClamp, int32_t* index,
                              const int32_t* limit, int32_t* count, float* segs) {
  TangentsNormalize(n, points, tangents, tol, closedU, closedV, noClamp, index, limit, count, segs);
}

} // extern "C"
