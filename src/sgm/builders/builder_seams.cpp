// Weak stand-ins for services the builders call before their owners land.
#include "sgm/builders/builder_seams.h"

#include <algorithm>
#include <cmath>

#include "sgm/utilities/blob_words.h"


// Owner: the geometry store's surface refit. Nothing is refitted yet.
[[gnu::weak]] int32_t SgmSurfaceRefitCopy(const int32_t*, int32_t, int32_t, float, int32_t*, int32_t) { return 1; }

namespace {

float SeamLength(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// v made a unit vector; false (v unchanged) when it has no length.
bool SeamUnit(float* v) {
  const float l = SeamLength(v);
  if (l < 1e-6f) return false;
  for (int c = 0; c < 3; ++c) v[c] /= l;
  return true;
}

// The unit chord from point a to point b of the list; false when they meet.
bool SeamChord(const float* points, int32_t a, int32_t b, float* e) {
  for (int c = 0; c < 3; ++c) e[c] = points[3 * b + c] - points[3 * a + c];
  return SeamUnit(e);
}

// Free (0) and constrained (2) tangents of a list of three or more points;
// fixed ones (1) are already in place.
void SplineTangentsEstimate(const float* points, const float* given, float* tangents, const int32_t* flags,
                            int32_t n) {
  for (int32_t i = 1; i + 1 < n; ++i) {
    if (flags[i] == 1) continue;
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, t[3];
    const bool hasA = SeamChord(points, i - 1, i, a), hasB = SeamChord(points, i, i + 1, b);
    for (int c = 0; c < 3; ++c) t[c] = a[c] + b[c];
    if (!SeamUnit(t) && hasB) std::copy(b, b + 3, t);
    else if (!hasA && !hasB) t[0] = t[1] = t[2] = 0;
    std::copy(t, t + 3, tangents + 3 * i);
  }
  const int32_t ends[2][2] = {{0, 1}, {n - 1, n - 2}};
  for (const auto& end : ends) {
    const int32_t i = end[0], j = end[1];
    if (flags[i] == 1) continue;
    float e[3];
    float* t = tangents + 3 * i;
    const float* tj = tangents + 3 * j;
    if (!SeamChord(points, std::min(i, j), std::max(i, j), e)) {
      std::copy(tj, tj + 3, t);
      continue;
    }
    const float d = e[0] * tj[0] + e[1] * tj[1] + e[2] * tj[2];
    for (int c = 0; c < 3; ++c) t[c] = 2 * d * e[c] - tj[c];
    if (!SeamUnit(t)) std::copy(e, e + 3, t);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (flags[i] != 2) continue;
    float* t = tangents + 3 * i;
    const float* g = given + 3 * i;
    const float d = t[0] * g[0] + t[1] * g[1] + t[2] * g[2];
    for (int c = 0; c < 3; ++c) t[c] -= d * g[c];
    SeamUnit(t);
  }
}

} // namespace

// Owner: the tessellation kernel's spline tangents. Fixed tangents and the
// two-point list are exact; the free tangents of longer lists, which the
// owner settles by repeated sweeps, are estimated once here: the mean chord
// direction inside, the neighbour's tangent reflected in the end chord at a
// free end, either projected off a constraining vector.
[[gnu::weak]] void CRV_SPLINE_TANGENTS(const float* points, float* given, float* tangents, const int32_t* flags,
                                       const int32_t* np, float* /*work*/) {
  const int32_t n = *np;
  if (n < 2) return;
  for (int32_t i = 0; i < n; ++i) {
    float* g = given + 3 * i;
    float* t = tangents + 3 * i;
    if (flags[i] != 0) {
      const float l = SeamLength(g);
      if (l > 1e-6f)
        for (int c = 0; c < 3; ++c) g[c] /= l;
      for (int c = 0; c < 3; ++c) t[c] = g[c];
    } else {
      t[0] = t[1] = t[2] = 0;
    }
  }
  if (n > 2) {
    SplineTangentsEstimate(points, given, tangents, flags, n);
    return;
  }
  if (flags[0] == 1 && flags[1] == 1) return;
  float e[3];
  for (int c = 0; c < 3; ++c) e[c] = points[3 + c] - points[c];
  float chord = SeamLength(e);
  if (chord < 1e-6f) chord = 1;
  for (float& x : e) x /= chord;
  auto unit = [](float* v, float sign) {
    float l = SeamLength(v);
    if (l < 1e-6f) l = 1;
    for (int c = 0; c < 3; ++c) v[c] = sign * v[c] / l;
  };
  if (flags[0] == 1 || flags[1] == 1) {
    // The tangent at the free end of the circular arc that leaves the fixed one.
    const int32_t a = flags[0] == 1 ? 0 : 1, b = 1 - a;
    const float s = a == 0 ? 1.0f : -1.0f;
    const float* ta = tangents + 3 * a;
    float c = e[0] * ta[0] + e[1] * ta[1] + e[2] * ta[2];
    if (std::fabs(c) < 1e-6f) c = 1;
    const float k = s * (chord / 2) / c;
    float* tb = tangents + 3 * b;
    for (int x = 0; x < 3; ++x) tb[x] = s * (points[3 * b + x] - (points[3 * a + x] + k * ta[x]));
    unit(tb, c < 0 ? -1.0f : 1.0f);
  } else {
    for (int x = 0; x < 3; ++x) tangents[x] = tangents[3 + x] = e[x];
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (flags[i] != 2) continue;
    float* t = tangents + 3 * i;
    const float* g = given + 3 * i;
    const float d = t[0] * g[0] + t[1] * g[1] + t[2] * g[2];
    for (int x = 0; x < 3; ++x) t[x] -= d * g[x];
    unit(t, 1.0f);
  }
}
