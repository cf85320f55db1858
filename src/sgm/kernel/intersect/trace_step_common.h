#pragma once
// What the surface/surface and surface/plane stepping routines share: small
// vector helpers and the start-point searches, written once over the number
// of parameter planes (2 for two surfaces, 1 for a surface and a plane).
// Parameter i (0 u1, 1 v1, 2 u2, 3 v2) of a trace point lies at word
// (i / 2) * 4 + i % 2, its rate two words on; a start record holds the
// parameters alone.
#include <cmath>
#include <cstdint>

namespace sgm_trace {

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 Load(const float* p) { return {p[0], p[1], p[2]}; }
inline V3 Load(const double* p) { return {p[0], p[1], p[2]}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Len(V3 a) { return std::sqrt(Dot(a, a)); }

// Record offsets of an evaluation at level 3.
enum : int { kP = 0, kN = 3, kPu = 6, kPv = 9, kPuu = 12, kPvv = 15, kPuv = 18 };

// N = Pu x Pv of a record and its derivatives along u and v.
struct NormalRates {
  V3 N, Nu, Nv;
};
template <class R> NormalRates NormalOf(const R* e) {
  const V3 pu = Load(e + kPu), pv = Load(e + kPv), puu = Load(e + kPuu), pvv = Load(e + kPvv),
           puv = Load(e + kPuv);
  return {Cross(pu, pv), Cross(puu, pv) + Cross(pu, puv), Cross(puv, pv) + Cross(pu, pvv)};
}

inline float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

inline int ParWord(int i) { return (i / 2) * 4 + i % 2; }
inline int RateWord(int i) { return ParWord(i) + 2; }

// One driver's view of the start points: planes 1 or 2.
struct Starts {
  int planes;
  int32_t n;
  const float* s;
  int32_t* used;

  int width() const { return 2 * planes; }
  float at(int32_t j, int i) const { return s[(j - 1) * width() + i]; }
  // Sum of squared parameter differences between a trace point and record j.
  float sumSq(const float* pt, int32_t j) const {
    float sum = 0.0f;
    for (int i = 0; i < width(); ++i) {
      const float d = pt[ParWord(i)] - at(j, i);
      sum += d * d;
    }
    return sum;
  }
  // The record nearest a trace point (ties to the later one); dist gets the
  // distance, or the sum of squares when squared is set.
  int32_t nearest(const float* pt, float from, bool squared, float* dist) const {
    int32_t best = 0;
    float bd = from;
    for (int32_t j = 1; j <= n; ++j) {
      const float d = squared ? sumSq(pt, j) : std::sqrt(sumSq(pt, j));
      if (d <= bd) bd = d, best = j;
    }
    *dist = bd;
    return best;
  }
  void take(float* pt, int32_t j) const {
    for (int i = 0; i < width(); ++i) pt[ParWord(i)] = at(j, i);
  }
  // The nearest record by the sum of squares; the branch closes when it is
  // its own used start point k, and the point snaps to it (rates kept) when
  // the sum is at most limit. True when it snapped.
  bool snap(float* pt, int32_t k, float limit, int32_t* nearestOut, int32_t* closed) const {
    if (n < 1) return false;
    float sum = 0.0f;
    const int32_t j = nearest(pt, 10000.0f, true, &sum);
    if (j < 1) return false;
    *nearestOut = j;
    if (j == k && used[k - 1]) *closed = 1;
    if (sum > limit) return false;
    used[j - 1] = 1;
    take(pt, j);
    return true;
  }
};

// The first parameter within 1e-4 of an edge whose rate leads out of the
// square is put exactly on the edge. True when the branch ends there; with
// alongGoesOn not when that rate is below 5 % of the other rate of its
// square (the branch runs along the edge).
inline bool PutOnEdge(int planes, float* pt, bool alongGoesOn) {
  for (int i = 0; i < 2 * planes; ++i) {
    float& x = pt[ParWord(i)];
    const float dx = pt[RateWord(i)];
    if (std::fabs(x) <= 1e-4f && dx < -1e-4f)
      x = 0.0f;
    else if (std::fabs(x - 1.0f) <= 1e-4f && dx > 1e-4f)
      x = 1.0f;
    else
      continue;
    return !(alongGoesOn && std::fabs(dx) < 0.05f * std::fabs(pt[RateWord(i ^ 1)]));
  }
  return false;
}

// Free start records that lie within 1e-3 of the chord P-Q in every plane.
inline void MarkOnSegment(const Starts& st, const float* P, const float* Q) {
  double e[2][2], L[2];
  for (int p = 0; p < st.planes; ++p) {
    const float du = Q[ParWord(2 * p)] - P[ParWord(2 * p)], dv = Q[ParWord(2 * p + 1)] - P[ParWord(2 * p + 1)];
    L[p] = std::sqrt(du * du + dv * dv);
    if (L[p] == 0.0) return;
    e[p][0] = du / L[p], e[p][1] = dv / L[p];
  }
  for (int32_t j = 1; j <= st.n; ++j) {
    if (st.used[j - 1]) continue;
    bool pass = true;
    for (int p = 0; p < st.planes && pass; ++p) {
      const double wu = P[ParWord(2 * p)] - st.at(j, 2 * p), wv = P[ParWord(2 * p + 1)] - st.at(j, 2 * p + 1);
      const double ew = e[p][0] * wu + e[p][1] * wv;
      const double t = -ew / L[p];
      pass = t >= 0.0 && t <= 1.0 && wu * wu + wv * wv - ew * ew <= 1e-6;
    }
    if (pass) st.used[j - 1] = 1;
  }
}

// A branch that leaves the square at its start point k on a seam goes on
// from the twin start point across the seam. closed[i] tells whether
// parameter i closes.
inline void SeamStartSwap(const Starts& st, const int32_t* closed, float tol, float* pt, int32_t* k,
                          int32_t* edge) {
  for (int i = 0; i < st.width(); ++i) {
    if (!closed[i]) continue;
    const int y = i ^ 1;
    const float xk = st.at(*k, i), yk = st.at(*k, y), dx = pt[RateWord(i)];
    bool atZero;
    if (xk <= tol && dx < 0.0f)
      atZero = true;
    else if (std::fabs(1.0f - xk) <= tol && dx > 0.0f)
      atZero = false;
    else
      continue;
    int32_t partner = 0;
    for (int32_t j = 1; j <= st.n && !partner; ++j) {
      if (j == *k) continue;
      const float xj = st.at(j, i);
      const bool across = atZero ? std::fabs(1.0f - xj) <= tol : xj <= tol;
      if (across && std::fabs(yk - st.at(j, y)) <= tol) partner = j;
    }
    if (!partner) {
      *edge = 1;
      return;
    }
    if (st.used[partner - 1]) return;
    st.take(pt, partner);
    st.used[*k - 1] = 0;
    st.used[partner - 1] = 1;
    *k = partner;
    return;
  }
}

} // namespace sgm_trace
