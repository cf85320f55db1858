// SurfaceOfRevolution (1004), RuledSurface (1005) and OffsetSurface (1012)
// blobs: the defining curves or surface copied whole into the tail.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Lays out each surface blob as a header, parameters from word 27 on, and the defining geometry
// behind them. Each builder calls Header, writes its own words, appends its geometry and ends with
// Finish, which needs the end offset that Append returns. A ruled surface may also carry one
// arc-length map per curve ahead of the curves, sampled in a work array the caller supplies. The
// room in the output blob is not checked here, so the caller must provide enough.
constexpr int32_t kRevolution = 1004, kRuled = 1005, kOffsetSurface = 1012;
// 606 floats hold two arrays of 101 triples, points and then tangents; the caller's work array
// must be that long.
constexpr int32_t kSamples = 101, kWorkWords = 606;

void Header(int32_t type, const int32_t* company, const int32_t* xform, const float* matrix, int32_t* blob) {
  int32_t data = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &data, blob);
}

// Word 1 of an item is its own length in words, so a 40-word curve appended at 35 returns 75.
int32_t Append(int32_t* blob, int32_t next, const int32_t* item) {
  std::memcpy(blob + next, item, sizeof(int32_t) * item[1]);
  return next + item[1];
}

void Finish(int32_t* blob, int32_t next) {
  blob[1] = next;
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
}

// The curve's map from normalised chord length to its own parameter, from
// blob word `at` on: k, the breakpoints' sigma, then k - 1 Hermite segments
// of t. Returns the word after it, or 0 when no map can be formed.
int32_t ArcLengthMap(const int32_t* curve, float* work, int32_t* blob, int32_t at) {
  std::fill(work, work + kWorkWords, 0.0f);
  float* points = work;
  float* tangents = work + 3 * kSamples;
  float previous[3] = {};
  float s = 0;
  for (int32_t i = 0; i < kSamples; ++i) {
    const float t = i == 0 ? 0.0f : static_cast<float>(i) * 0.01f;
    const int32_t level = 1;
    float r[12] = {};
    int32_t st = 0;
    SgmEvalCurveFloat(curve, &t, &level, r, &st);
    if (i > 0) {
      const float d[3] = {r[0] - previous[0], r[1] - previous[1], r[2] - previous[2]};
      s = s + std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    std::copy(r, r + 3, previous);
    const float speed = std::sqrt(r[3] * r[3] + r[4] * r[4] + r[5] * r[5]);
    points[3 * i] = t;
    points[3 * i + 1] = s;
    tangents[3 * i] = speed;
    tangents[3 * i + 1] = 1;
  }
  const float L = s;
  if (!(L > 0)) return 0; // no chord length to normalise by
  for (int32_t i = 0; i < kSamples; ++i) {
    points[3 * i + 1] /= L;
    // Speed is ds/dt, so with sigma = s / L the slope dt/dsigma is L / speed: length 10 at speed 5
    // gives 2.
    tangents[3 * i] = L / tangents[3 * i];
  }
  int32_t idx[kSamples], k = 0;
  const int32_t n = kSamples;
  const float tol = 0.001f;
  GEO_SPLINE_INDEX_LIST(points, tangents, &n, &tol, idx, &k);
  if (k < 2) return 0;
  blob[at] = k;
  // The index list counts from 1, hence the - 1 here and in the segment loop.
  for (int32_t j = 0; j < k; ++j) SetBlobReal(blob, at + 1 + j, j == 0 ? 0.0f : points[3 * (idx[j] - 1) + 1]);
  int32_t next = at + 1 + k;
  for (int32_t j = 0; j + 1 < k; ++j) {
    const int32_t a = idx[j] - 1, b = idx[j + 1] - 1;
    float seg[12];
    GEO_HERMITE_FROM_ENDS(points + 3 * a, tangents + 3 * a, points + 3 * b, tangents + 3 * b, seg);
    // Only the t part of the segment is kept. A map therefore takes 1 + k + 4(k - 1) words: with k
    // = 3 from word 28 it ends at 40.
    std::memcpy(blob + next, seg, 4 * sizeof(float));
    next += 4;
  }
  return next;
}

} // namespace

extern "C" {

void GEO_BUILD_SURF_OF_REVOLUTION(const float* startAngle, const float* endAngle, const int32_t* curve,
                                  const float* axisPoint, const float* axis, const int32_t* xform,
                                  const float* matrix, const int32_t* company, int32_t* blob, int32_t* status) {
  *status = 0;
  Header(kRevolution, company, xform, matrix, blob);
  for (int32_t c = 0; c < 3; ++c) {
    SetBlobReal(blob, 27 + c, axisPoint[c]);
    SetBlobReal(blob, 30 + c, axis[c]);
  }
  SetBlobReal(blob, 33, *startAngle);
  SetBlobReal(blob, 34, *endAngle);
  Finish(blob, Append(blob, 35, curve));
}

void GEO_BUILD_RULED_SURFACE(const int32_t* mapFlag, const int32_t* first, const int32_t* second, float* work,
                             const int32_t* xform, const float* matrix, const int32_t* company, int32_t* blob,
                             int32_t* status) {
  *status = 0;
  Header(kRuled, company, xform, matrix, blob);
  blob[27] = *mapFlag;
  int32_t next = 28;
  // The maps vary in length, so the curves have no fixed start word when the flag is 0; otherwise
  // the first curve starts at 28 and work is not touched. Both curves can share work because the
  // first map is already in the blob when the second is sampled.
  if (*mapFlag == 0) {
    for (const int32_t* curve : {first, second}) {
      next = ArcLengthMap(curve, work, blob, next);
      if (next == 0) {
        *status = 1;
        // The blob is left part-written here, without the length and closure words that Finish
        // sets.
        return;
      }
    }
  }
  next = Append(blob, next, first);
  Finish(blob, Append(blob, next, second));
}

void GEO_BUILD_OFFSET_SURFACE(const int32_t* company, const int32_t* base, const float* distance,
                              const int32_t* xform, const float* matrix, int32_t* blob, int32_t* status) {
  if (SgmBlobIsFace(base) != 0) {
    *status = 1;
    return;
  }
  *status = 0;
  Header(kOffsetSurface, company, xform, matrix, blob);
  blob[27] = 1;
  // The base's place counted from 1 at word 27, which makes word 30 the fourth.
  blob[28] = 4;
  SetBlobReal(blob, 29, *distance);
  Finish(blob, Append(blob, 30, base));
}

} // extern "C"
