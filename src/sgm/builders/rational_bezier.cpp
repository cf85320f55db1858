// RationalBezier (109) curves and RationalBezierNetwork (1007) surfaces:
// Bezier segments or patches of one order that store their binomial
// coefficients beside the control points.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Writes Bezier curves and surfaces of several segments or patches into flat word blobs. Both
// builders check that the point count fits the orders and segment counts before anything is
// written, have a header routine fill the front, and rescale the caller's break arrays in place to
// run from 0 to 1. Counts, breaks, binomials and control points follow one another, and word 1
// receives the total length. The binomials come from one Pascal's triangle routine, reached
// through a helper that gives it scratch room.
constexpr int32_t kRationalBezier = 109, kRationalBezierNetwork = 1007;

// b(i) = (b(i) - b(0)) / (b(s) - b(0)), the span taken once.
void NormaliseBreaks(float* b, int32_t s) {
  // Both values are read before the loop, which overwrites b[0] first and b[s] last. Breaks 2, 3,
  // 6 become 0, 0.25, 1.
  const float first = b[0], span = b[s] - b[0];
  for (int32_t i = 0; i <= s; ++i) b[i] = (b[i] - first) / span;
}

} // namespace

extern "C" void GEO_BINOMIAL_ROW(const int32_t* kp, float* row, float* work);

namespace {

// The k binomials (k - 1 over j) at words; the row always takes two words.
void StoreBinomials(int32_t* words, int32_t k) {
  // At least two entries, because the row routine writes row[1] even for k = 1; only k words are
  // then copied, so the extra one stays out of the blob.
  std::vector<float> row(std::max(k, 2)), work(std::max(k, 2));
  GEO_BINOMIAL_ROW(&k, row.data(), work.data());
  std::memcpy(words, row.data(), sizeof(float) * k);
}

} // namespace

extern "C" {

void GEO_BINOMIAL_ROW(const int32_t* kp, float* row, float* work) {
  const int32_t k = *kp;
  work[0] = 1;
  work[k - 1] = 1;
  row[0] = 1;
  row[1] = 1;
  // For orders 1 and 2 the ones already written are the whole result.
  if (k < 3) return;
  // Each pass grows the row by one entry. For k = 4 it goes 1 1, then 1 2 1, then 1 3 3 1.
  for (int32_t a = 2; a <= k - 1; ++a) {
    row[a] = 1;
    // The sums go to work because row[i - 1] is still needed as the left neighbour of the next
    // sum.
    for (int32_t i = 2; i <= a; ++i) work[i - 1] = row[i - 2] + row[i - 1];
    std::memcpy(row, work, sizeof(float) * a);
  }
}

void GEO_BUILD_RATIONAL_BEZIER(const int32_t* np, const int32_t* kp, const int32_t* dp, const int32_t* sp,
                               float* breaks, const float* points, const int32_t* xform, const float* matrix,
                               const float* start, const float* end, const int32_t* company, int32_t* blob,
                               int32_t* status) {
  const int32_t n = *np, k = *kp, d = *dp, s = *sp;
  // Neighbouring segments share their joining point, so s = 2 segments of order k = 4 need n = 2 *
  // 3 + 1 = 7 points. The product is formed in 64 bits so that it cannot wrap into a match.
  if (s < 1 || k < 1 || d < 2 || d > 4 || int64_t(s) * (k - 1) + 1 != n) {
    *status = 1;
    return;
  }
  const int32_t type = kRationalBezier;
  int32_t dataStart = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &dataStart, blob);
  *status = 0;
  NormaliseBreaks(breaks, s);
  const int32_t r = d >= 4 ? d - 3 : 0;
  blob[21] = k;
  blob[22] = s;
  blob[23] = r;
  std::memcpy(blob + 24, breaks, sizeof(float) * (s + 1));
  StoreBinomials(blob + 25 + s, k);
  // Behind the 24 fixed words lie s + 1 breaks and k binomials: with s = 2 and k = 4 the breaks
  // start at 24, the binomials at 27 and the points at 31.
  const int32_t at = 25 + s + k;
  int32_t words;
  // Plane points are widened to three coordinates with a zero, so they take 3n words and share r =
  // 0 with three-coordinate input.
  if (d == 2) {
    for (int32_t i = 0; i < n; ++i) {
      SetBlobReal(blob, at + 3 * i, points[2 * i]);
      SetBlobReal(blob, at + 3 * i + 1, points[2 * i + 1]);
      SetBlobReal(blob, at + 3 * i + 2, 0.0f);
    }
    words = 3 * n;
  } else {
    std::memcpy(blob + at, points, sizeof(float) * d * n);
    words = d * n;
  }
  blob[1] = at + words;
  SetBlobReal(blob, 18, *start);
  SetBlobReal(blob, 19, *end);
}

void GEO_BUILD_RATIONAL_BEZIER_NET(const int32_t* np, const int32_t* kup, const int32_t* kvp, const int32_t* dp,
                                   const int32_t* sup, const int32_t* svp, float* uBreaks, float* vBreaks,
                                   const float* points, const int32_t* xform, const float* matrix, const void*,
                                   const void*, const void*, const void*, const int32_t* company, int32_t* blob,
                                   int32_t* status) {
  const int32_t n = *np, ku = *kup, kv = *kvp, d = *dp, su = *sup, sv = *svp;
  // The points form a grid: ku = 4, su = 2 gives 7 one way, kv = 3, sv = 1 gives 3 the other, so n
  // must be 21.
  if (su < 1 || sv < 1 || ku < 1 || kv < 1 ||
      (int64_t(ku - 1) * su + 1) * (int64_t(kv - 1) * sv + 1) != n) {
    *status = 1;
    return;
  }
  *status = 0;
  const int32_t type = kRationalBezierNetwork;
  int32_t dataStart = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &dataStart, blob);
  NormaliseBreaks(uBreaks, su);
  NormaliseBreaks(vBreaks, sv);
  blob[27] = ku;
  blob[28] = kv;
  blob[29] = su;
  blob[30] = sv;
  blob[31] = d - 3;
  std::memcpy(blob + 32, uBreaks, sizeof(float) * (su + 1));
  std::memcpy(blob + 33 + su, vBreaks, sizeof(float) * (sv + 1));
  int32_t at = 34 + su + sv;
  // The u row goes first, then the v row, and at ends on the first control point.
  for (int32_t count : {ku, kv}) {
    StoreBinomials(blob + at, count);
    at += count;
  }
  std::memcpy(blob + at, points, sizeof(float) * int64_t(d) * n);
  blob[1] = at + d * n;
  // Comes last because the test is handed the finished blob; its two flags land in words 22 and
  // 23.
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
}

} // extern "C"
