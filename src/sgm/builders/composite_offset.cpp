// CompositeCurve (105) blobs chained from member curves, and OffsetCurve
// (113) blobs over a base curve.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kComposite = 105, kOffset = 113, kCatiaCurve = 114;

float Distance(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The member's point (and first derivative at level 1) at t; failures leave
// whatever the evaluation wrote.
void MemberAt(const int32_t* member, float t, int32_t level, float* out) {
  int32_t status = 0;
  SgmEvalCurveFloat(member, &t, &level, out, &status);
}

// Flips the orientation word between 0 and 1; the builder then takes the point measured at 0 as
// the member's end.
void Toggle(int32_t* member) { member[4] = 1 - member[4]; }

} // namespace

extern "C" {

void GEO_BUILD_COMPOSITE_CURVE(const int32_t* n, const int32_t* starts, int32_t* pool, const int32_t* xform,
                               const float* matrix, const int32_t* company, float* params, float* length,
                               int32_t* blob) {
  const int32_t type = kComposite, count = *n;
  int32_t data = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &data, blob);
  // The entries of starts are 1-based word positions, so starts[0] = 1 is the pool's first word.
  auto member = [&](int32_t i) { return pool + starts[i - 1] - 1; };
  // A length that is not positive asks for the parameters to be computed; otherwise
  // params[0..count] come from the caller.
  const bool computed = !(*length > 0);
  float total = 0;
  if (computed) params[0] = 0;
  else total = params[count];

  const float tol = GeoToleranceOrDefault(0);
  float shortest = 0;
  for (int32_t i = 1; i <= count; ++i) {
    const float l = CRV_LENGTH_F(member(i));
    if (i == 1 || l < shortest) shortest = l;
  }
  // Half the shortest member caps the tolerance, so that a tiny member's two ends are not both
  // taken as touching: with tol 0.005 and a shortest length of 0.004, eps is 0.002.
  float eps = std::min(tol, shortest / 2);
  if (eps < 1e-10f && eps < tol) eps = 1e-10f;

  if (count >= 2) {
    float a0[12], a1[12], b0[12], b1[12];
    MemberAt(member(1), 0, 0, a0);
    MemberAt(member(1), 1, 0, a1);
    MemberAt(member(2), 0, 0, b0);
    MemberAt(member(2), 1, 0, b1);
    const float d1 = Distance(a1, b0), d2 = Distance(a1, b1), near = std::min(d1, d2);
    // The first member has no predecessor, so the second decides: it is flipped only if its end
    // touches neither end of the second and its start lies nearer to one of them. This must come
    // before the main loop, which chains on from its end.
    if (d1 > eps && d2 > eps && (Distance(a0, b0) < near || Distance(a0, b1) < near)) Toggle(member(1));
  }
  float q[3] = {};
  for (int32_t i = 1; i <= count; ++i) {
    float s[12] = {}, e[12] = {};
    MemberAt(member(i), 0, 1, s);
    MemberAt(member(i), 1, 1, e);
    if (computed) {
      // The derivative sizes at both ends stand in for each member's size; no arc length is
      // integrated here.
      total = total + Length(s + 3) + Length(e + 3);
      params[i] = total;
    }
    const float gap = Distance(s, q);
    // q is the end reached so far. Since s and e were read before the flip, the new free end of a
    // flipped member is s.
    if (i >= 2 && gap > eps && Distance(e, q) < gap) {
      Toggle(member(i));
      std::copy(s, s + 3, q);
    } else {
      std::copy(e, e + 3, q);
    }
  }
  // In both cases total equals params[count], so the last parameter becomes 1. The caller's array
  // is changed in place.
  for (int32_t i = 1; i <= count; ++i) params[i] /= total;
  if (computed) *length = total;

  blob[21] = count;
  for (int32_t i = 0; i <= count; ++i) SetBlobReal(blob, 22 + i, params[i]);
  // With two members the parameters take words 22 to 24, the offsets 25 and 26, and the first
  // member starts at 27 or later.
  int32_t next = 23 + 2 * count;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t* m = member(i);
    // A member of type 114 must start on an even word, so the offset is stored only after this
    // step: 27 moves to 28, and the offset from word 20 is 8.
    if (m[0] == kCatiaCurve && next % 2 != 0) ++next;
    blob[22 + count + i] = next - 20;
    std::memcpy(blob + next, m, sizeof(int32_t) * m[1]);
    next += m[1];
  }
  blob[1] = next;
}

void GEO_BUILD_OFFSET_CURVE(const int32_t* company, const int32_t* base, const int32_t* kind,
                            const int32_t* mapFlag, const float* law1, const float* law2, const float* law3,
                            const float* law4, const float* direction, const int32_t* lawCurve,
                            const int32_t* selector, const float* start, const float* end, const int32_t* xform,
                            const float* matrix, int32_t* blob, int32_t* status) {
  *status = 0;
  const int32_t type = kOffset;
  int32_t data = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &data, blob);
  blob[22] = *kind;
  blob[23] = *mapFlag;
  for (int32_t c = 0; c < 3; ++c) SetBlobReal(blob, 24 + c, direction[c]);
  const bool mapped = *kind != 1 && *mapFlag == 1;
  int32_t position = 0;
  if (*kind == 1) {
    SetBlobReal(blob, 27, *law1);
    position = 8;
  } else if (*kind == 2) {
    const float law[4] = {*law1, *law2, *law3, *law4};
    for (int32_t k = 0; k < 4; ++k) SetBlobReal(blob, 27 + k, law[k]);
    // Offsets count from word 20. The four law values fill words 27 to 30, so the base goes to 31,
    // or to 35 when the map's four coefficients take 31 to 34.
    position = mapped ? 15 : 11;
  } else {
    blob[27] = *selector;
    position = mapped ? 13 : 9;
    // The law curve follows the base directly, so its offset is the base's offset plus the base's
    // length in words.
    blob[28] = position + base[1];
  }
  // The base curve goes in first so that its length is measured, and
  // cached, on the copy.
  int32_t* copy = blob + 20 + position;
  std::memcpy(copy, base, sizeof(int32_t) * base[1]);
  if (mapped) {
    const float L = CRV_LENGTH_F(copy);
    float e0[12] = {}, e1[12] = {};
    MemberAt(copy, 0, 1, e0);
    MemberAt(copy, 1, 1, e1);
    // A cubic from 0 to 1 whose end slopes are speed over length; a base run at constant speed
    // gives slopes of 1.
    const float hermite[4] = {0, 1, Length(e0 + 3) / L, Length(e1 + 3) / L};
    const int32_t conversion = 1, segments = 1;
    int32_t st = 0;
    float power[4];
    GEO_BASIS_CONVERT_CURVE(hermite, &conversion, &segments, power, &st);
    const int32_t at = *kind == 2 ? 31 : 29;
    for (int32_t k = 0; k < 4; ++k) SetBlobReal(blob, at + k, power[k]);
  }
  blob[21] = position;
  int32_t next = 20 + position + base[1];
  if (*kind == 3) {
    std::memcpy(blob + next, lawCurve, sizeof(int32_t) * lawCurve[1]);
    next += lawCurve[1];
  }
  blob[1] = next;
  SetBlobReal(blob, 18, std::clamp(*start, 0.0f, 1.0f));
  SetBlobReal(blob, 19, std::clamp(*end, 0.0f, 1.0f));
  // Trial evaluations at 0, 0.25, 0.5, 0.75 and 1 need the finished blob, so they come last. The
  // first failing status is returned with the blob left as written.
  for (int32_t i = 0; i <= 4; ++i) {
    const float t = 0.25f * static_cast<float>(i);
    const int32_t level = 0;
    float point[12];
    SgmEvalCurveFloat(blob, &t, &level, point, status);
    if (*status != 0) return;
  }
}

} // extern "C"
