// One iso-parameter line of a trimmed surface cut by its trimming loops: the
// crossings of the line with every segment, paired into the pieces inside
// the loops, each piece stepped on the surface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kSegWords = 12;
constexpr size_t kLoopValues = 100, kAllValues = 1000;
constexpr float kVertex = 1e-4f, kTiny = 1e-6f;
constexpr int32_t kTries = 5;

// Which parameters the orientation code runs backwards (the one fed by the
// caller's u, the one fed by v) and whether it swaps them.
struct Flips {
  bool swap, a, b;
};
constexpr Flips kFlips[8] = {{false, false, false}, {true, false, false}, {false, false, true},
                             {true, false, true},   {false, true, true},  {true, true, true},
                             {true, true, false},   {false, true, false}};

// Tangent words (start, end) of coordinate d (1 u, 2 v) of a segment.
float StartTangent(const float* seg, int32_t d) { return seg[4 * (d - 1) + 2]; }
float EndTangent(const float* seg, int32_t d) { return seg[4 * (d - 1) + 3]; }

// The derivative in coordinate d at parameter s.
float DerivativeAt(const float* seg, int32_t d, float s) {
  float r[12];
  const int32_t order = 1;
  HERMITE_CRV_EVAL(seg, &s, &order, r);
  return r[3 + d - 1];
}

// Whether the loop goes on across the line at the vertex between segments A
// and B; self is the one whose root found the vertex.
bool CrossesAtVertex(const float* A, const float* B, bool selfIsA, int32_t d) {
  float ta = EndTangent(A, d), tb = StartTangent(B, d);
  const float p = ta * tb;
  if (p <= -kTiny) return false;
  if (p > kTiny) return true;
  // A vanishing tangent is taken a little way from the vertex instead.
  const float self = selfIsA ? ta : tb, other = selfIsA ? tb : ta;
  bool redoA = false, redoB = false;
  if (std::fabs(self) > kTiny) {
    (selfIsA ? redoB : redoA) = true;
  } else {
    (selfIsA ? redoA : redoB) = true;
    if (std::fabs(other) <= kTiny) redoA = redoB = true;
  }
  if (redoA) ta = DerivativeAt(A, d, 0.9f);
  if (redoB) tb = DerivativeAt(B, d, 0.1f);
  return ta * tb > -kTiny;
}

// The crossings of the line coordinate d = fL with the loops, in loop-data
// units; a loop that would pass either list's size ends the search.
std::vector<float> Crossings(const int32_t* ld, int32_t d, float fL, float eps) {
  std::vector<float> all;
  const int32_t loops = ld[0];
  int64_t at = 6;
  for (int32_t l = 0; l < loops; ++l) {
    const int32_t n = ld[at];
    const float* segs = BlobReals(ld, at + 1);
    at += 1 + int64_t{kSegWords} * std::max(n, 0);
    std::vector<float> list;
    for (int32_t i = 0; i < n; ++i) {
      const float* seg = segs + kSegWords * i;
      const float lo = seg[8 + 2 * (d - 1)], hi = seg[9 + 2 * (d - 1)];
      if (lo - eps > fL || hi + eps < fL) continue;
      if ((fL < lo && StartTangent(seg, d) > 0) || (fL > hi && EndTangent(seg, d) > 0)) continue;
      int32_t roots = 0;
      float other[3], r[3];
      HERMITE_CRV_SOLVE(seg, &d, &fL, &roots, other, r);
      if (list.size() + roots > kLoopValues || all.size() + list.size() + roots > kAllValues) return all;
      const float* prev = segs + kSegWords * (i == 0 ? n - 1 : i - 1);
      const float* next = segs + kSegWords * (i == n - 1 ? 0 : i + 1);
      for (int32_t k = 0; k < roots; ++k) {
        if (r[k] <= kVertex) {
          if (CrossesAtVertex(prev, seg, false, d)) list.push_back(other[k]);
        } else if (std::fabs(1 - r[k]) <= kVertex) {
          if (CrossesAtVertex(seg, next, true, d)) list.push_back(other[k]);
        } else {
          list.push_back(other[k]);
        }
      }
    }
    all.insert(all.end(), list.begin(), list.end());
  }
  return all;
}

// An odd list loses one value: the first close pair, else the closest (the
// later on a tie), becomes its mean.
void MergeOnePair(std::vector<float>& v, float eps) {
  size_t pick = v.size();
  for (size_t k = 0; k + 1 < v.size(); ++k)
    if (std::fabs(v[k + 1] - v[k]) <= 10 * eps) {
      pick = k;
      break;
    }
  if (pick == v.size()) {
    float smallest = INFINITY;
    for (size_t k = 0; k + 1 < v.size(); ++k) {
      const float gap = std::fabs(v[k + 1] - v[k]);
      if (gap <= smallest) {
        smallest = gap;
        pick = k;
      }
    }
  }
  v[pick] = (v[pick] + v[pick + 1]) / 2;
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(pick) + 1);
}

void ClipIsoLine(int32_t selector, const int32_t* surface, const int32_t* direction, const float* fixed,
                 const float* tolerance, const int32_t* capacity, float* points, float* tangents, int32_t* total,
                 int32_t* pieces, int32_t* index) {
  *pieces = 0;
  *total = 0;
  const int32_t code = surface[4];
  if ((*direction != 1 && *direction != 2) || code < 0 || code > 7) return;
  const Flips& o = kFlips[code];
  const int32_t d = o.swap ? 3 - *direction : *direction;
  const bool flipHeld = d == 1 ? o.a : o.b, flipRun = d == 1 ? o.b : o.a;
  const float f = flipHeld ? 1 - *fixed : *fixed;

  int32_t L = 0;
  if (SgmBlobGetLoopDataIndex(surface, &L) != 0 || L < 1) return;
  const int32_t* ld = surface + (L - 1);
  const float ulo = BlobReal(ld, 2), vlo = BlobReal(ld, 4);
  const float du = BlobReal(ld, 3) - ulo, dv = BlobReal(ld, 5) - vlo;
  if (du <= 1e-20f || dv <= 1e-20f) return;
  const float fL = d == 1 ? f * du + ulo : f * dv + vlo;
  const float eps = 1e-4f * std::min(du, dv);

  std::vector<float> values = Crossings(ld, d, fL, eps);
  if (values.empty()) return;
  int32_t n = static_cast<int32_t>(values.size());
  PARAMS_SORT_UNIQUE(values.data(), &n);
  values.resize(static_cast<size_t>(n));
  if (n < 2) return;
  if (n % 2 == 1) MergeOnePair(values, eps);

  // The pieces in the caller's parameters, in the order of the caller's line.
  const float heldLo = d == 1 ? ulo : vlo, heldW = d == 1 ? du : dv;
  const float runLo = d == 1 ? vlo : ulo, runW = d == 1 ? dv : du;
  float held = (fL - heldLo) / heldW;
  if (flipHeld) held = 1 - held;
  const int32_t count = static_cast<int32_t>(values.size()) / 2;
  std::vector<float> ends;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = flipRun ? count - 1 - k : k;
    float t0 = (values[2 * j] - runLo) / runW, t1 = (values[2 * j + 1] - runLo) / runW;
    if (flipRun) {
      const float a = 1 - t1;
      t1 = 1 - t0;
      t0 = a;
    }
    ends.insert(ends.end(), {t0, t1});
  }

  float tol = *tolerance;
  index[0] = 1;
  for (int32_t k = 0; k < count; ++k) {
    int32_t room = *capacity - *total;
    if (room < 2) break; // nothing more can be stepped
    int32_t c = 0;
    for (int32_t tries = 1;; ++tries) {
      float* p = points + 3 * static_cast<int64_t>(*total);
      if (selector == 1) {
        SRF_TESS_ISO(direction, &held, &ends[2 * k], &ends[2 * k + 1], &tol, surface, &room, p, &c);
      } else {
        SRF_TESS_ISO_2(direction, &held, &ends[2 * k], &ends[2 * k + 1], &tol, surface, &room, p,
                       tangents + 3 * static_cast<int64_t>(*total), &c);
      }
      if (c != room || tries == kTries) break;
      tol *= 5;
    }
    *total += c;
    index[k + 1] = index[k] + c;
    *pieces = k + 1;
  }
}

} // namespace

extern "C" {

void SRF_ISO_LINE_CLIP(const int32_t* surface, const int32_t* direction, const float* fixed, const float* tolerance,
                       const int32_t* capacity, float* points, int32_t* total, int32_t* pieces, int32_t* index) {
  ClipIsoLine(1, surface, direction, fixed, tolerance, capacity, points, nullptr, total, pieces, index);
}

void SRF_ISO_LINE_CLIP_X(const int32_t* surface, const int32_t* direction, const float* fixed,
                         const float* tolerance, const int32_t* capacity, float* points, float* tangents,
                         int32_t* total, int32_t* pieces, int32_t* index) {
  ClipIsoLine(2, surface, direction, fixed, tolerance, capacity, points, tangents, total, pieces, index);
}

} // extern "C"
