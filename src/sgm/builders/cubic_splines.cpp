// PieceWiseCubicPolynomialCurve (101) blobs through points, CubicSpline (103)
// blobs from power coefficients and N_DimensionalCubicSpline (117) blobs
// through several point lists on one parameterisation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/db/surface_refit.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kPwCubic = 101, kCubicSpline = 103, kNdCubic = 117, kHostCompany = 52054;

// |start tangent| + |end tangent| of a 12-word Hermite record, in single
// precision.
float TangentLengths(const float* seg) {
  // Coordinates lie in blocks of four (start, end, start tangent, end tangent), so at = 2 picks
  // words 2, 6 and 10.
  auto length = [seg](int at) {
    return std::sqrt(seg[at] * seg[at] + seg[4 + at] * seg[4 + at] + seg[8 + at] * seg[8 + at]);
  };
  return length(2) + length(3);
}

// Breakpoints words[1..m] from the running sums already stored there, made
// uniform when the total is no length; words[0] = 0 and words[m] = 1.
void NormaliseBreaks(float* words, int32_t m) {
  words[0] = 0;
  // The total is read before anything is overwritten, and the loop stops short of it. Sums 2, 6, 8
  // become 0.25, 0.75, 1; a vanishing total with four segments gives 0.25, 0.5, 0.75, 1.
  const float total = words[m];
  for (int32_t i = 1; i < m; ++i)
    words[i] = total <= 1e-6f ? static_cast<float>(i) / static_cast<float>(m) : words[i] / total;
  words[m] = 1.0f;
}

float* Reals(int32_t* blob, int32_t word) { return reinterpret_cast<float*>(blob + word); }

} // namespace

extern "C" {

void GEO_BUILD_PW_CUBIC_CURVE(const float* points, const int32_t* np, const int32_t* mode, int32_t* blob,
                              float* A, int32_t* B, int32_t* status, const float* tol, int32_t* flags,
                              float* tangents, const int32_t* company) {
  *status = 1;
  const int32_t type = kPwCubic, none = 0;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, company, &none, nullptr, &start, blob);
  const int32_t n = *np;
  // Status is still 1 here, though the header has already been written.
  if (n < 2) return;

  // The work areas have minimum sizes: for 100 points M is 1200 and K is 200, so the tangents of
  // the default mode start at A + 2600 and the work area at A + 3800. A caller must size A and B
  // for these, not just for n.
  const int32_t M = std::max(3 * n, 1200), K = std::max(n, 200);
  float* given = A;
  float* selected = A + M;      // tangents of modes 1 and 3
  float* all = A + 2 * M + K;   // tangents of mode 2 and the default mode
  float* work = A + 3 * M + K;
  int32_t* list = B + 2 * M;    // the estimating modes' flags, then the kept points
  const int32_t m0 = *mode;
  const bool select = m0 == 1 || m0 == 3;
  float* unit = select ? selected : all;
  if (m0 == 2) {
    // Other flag values are reset to 0 in the caller's own array.
    for (int32_t i = 0; i < n; ++i)
      if (flags[i] != 0 && flags[i] != 1) flags[i] = 0;
    CRV_SPLINE_TANGENTS(points, tangents, unit, flags, np, work);
  } else if (m0 == 3) {
    // This mode passes on a copy of the caller's tangents, where mode 2 passes the array itself.
    std::memcpy(given, tangents, sizeof(float) * 3 * n);
    CRV_SPLINE_TANGENTS(points, given, unit, flags, np, work);
  } else {
    std::fill(list, list + n, 0);
    CRV_SPLINE_TANGENTS(points, given, unit, list, np, work);
  }

  int32_t kept = n;
  if (select) {
    GEO_SPLINE_INDEX_LIST(points, unit, np, tol, list, &kept);
  } else {
    // Without a selection every point is listed, so one segment loop serves all modes.
    for (int32_t i = 0; i < n; ++i) list[i] = i + 1;
  }
  const int32_t m = kept - 1;
  float* breaks = Reals(blob, 22);
  float sum = 0;
  for (int32_t i = 1; i <= m; ++i) {
    // The list holds 1-based point numbers: kept points 1, 4 and 7 make two segments, 1 to 4 and 4
    // to 7.
    const int32_t a = list[i - 1] - 1, b = list[i] - 1;
    // The records follow the m + 1 breaks. For m = 2 the breaks are words 22 to 24, the records
    // start at 25 and 37, and the blob is 49 words long.
    float* seg = Reals(blob, 23 + m + 12 * (i - 1));
    GEO_ARC_HERMITE(points + 3 * a, unit + 3 * a, points + 3 * b, unit + 3 * b, seg);
    sum = sum + TangentLengths(seg);
    breaks[i] = sum;
  }
  NormaliseBreaks(breaks, m);
  blob[21] = m;
  blob[1] = 23 + 13 * m;
  *status = 0;
}

void GEO_BUILD_CUBIC_SPLINE(const int32_t* n, const float* breaks, const float* coefficients, const int32_t* xform,
                            const float* matrix, const int32_t* company, int32_t* blob) {
  const int32_t type = kCubicSpline;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &start, blob);
  blob[21] = *n;
  // These breaks are copied as given, without scaling to end at 1.
  std::memcpy(blob + 22, breaks, sizeof(float) * (*n + 1));
  std::memcpy(blob + 23 + *n, coefficients, sizeof(float) * 12 * *n);
  blob[1] = 23 + 13 * *n;
}

void GEO_BUILD_PW_CUBIC_POOL(const int32_t* n, const float* points, const int32_t* capacity, int32_t* blob,
                             int32_t* status) {
  // This is 23 + 13 (n - 1), the exact length when every point is kept, as mode 0 does. It is
  // worked out in 64 bits so that a large n cannot overflow.
  if (13 * int64_t(*n) + 10 > *capacity) {
    *status = 1;
    return;
  }
  PoolWords scratch(20 * int64_t(*n) + 6000);
  if (!scratch) {
    *status = 2;
    return;
  }
  float* words = scratch.words();
  int32_t* flags = reinterpret_cast<int32_t*>(words);
  float* tangents = words + *n;
  float* area = words + 4 * *n;
  // Mode 0 takes the estimating branch, which reads neither the flags nor the tangents passed
  // below, so both may stay unfilled.
  const int32_t mode = 0, company = 0;
  const float tol = 0;
  // One area serves as both A and B. The list at B + 2M takes n words, which fit in the K words
  // left free between the selected tangents and those of the default mode. Changing those offsets
  // in the builder can make the two overlap.
  GEO_BUILD_PW_CUBIC_CURVE(points, n, &mode, blob, area, reinterpret_cast<int32_t*>(area), status, &tol, flags,
                           tangents, &company);
}

void GEO_BUILD_ND_CUBIC_SPLINE(const int32_t* np, const int32_t* L, const float* points, int32_t* blob,
                               int32_t* status) {
  const int32_t n = *np, lists = *L;
  // Fewer than two points make no segment.
  if (lists <= 0 || n < 2) {
    *status = 1;
    return;
  }
  *status = 0;
  // One word per point for flags and three per list for tangents come first; the work area starts
  // at n (3 lists + 10) and so has 6n words.
  PoolWords scratch(int64_t(n) * (3 * int64_t(lists) + 16));
  if (!scratch) {
    *status = 1;
    return;
  }
  float* words = scratch.words();
  int32_t* flags = reinterpret_cast<int32_t*>(words);
  std::fill(flags, flags + n, 0);
  float* tangents = words + n;
  float* work = words + int64_t(n) * (3 * int64_t(lists) + 10);
  for (int32_t k = 0; k < lists; ++k) {
    float* t = tangents + 3 * int64_t(n) * k;
    CRV_SPLINE_TANGENTS(points + 3 * int64_t(n) * k, t, t, flags, np, work);
  }

  const int32_t type = kNdCubic, company = kHostCompany, none = 0;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, &company, &none, nullptr, &start, blob);
  const int32_t m = n - 1;
  blob[21] = m;
  blob[22] = lists;
  float* breaks = Reals(blob, 23);
  float sum = 0;
  for (int32_t i = 1; i <= m; ++i)
    for (int32_t k = 0; k < lists; ++k) {
      const float* p = points + 3 * int64_t(n) * k;
      const float* t = tangents + 3 * int64_t(n) * k;
      // The records of one segment lie together, list after list. With three segments and two
      // lists, the second list's record of segment 2 starts at word 27 + 24 + 12 = 63.
      float* seg = Reals(blob, 24 + m + 12 * lists * (i - 1) + 12 * k);
      GEO_ARC_HERMITE(p + 3 * (i - 1), t + 3 * (i - 1), p + 3 * i, t + 3 * i, seg);
      // The first list alone sets the breakpoints, which all the lists then share.
      if (k == 0) {
        sum = sum + TangentLengths(seg);
        breaks[i] = sum;
      }
    }
  NormaliseBreaks(breaks, m);
  blob[1] = 24 + m + 12 * lists * m;
}

} // extern "C"
