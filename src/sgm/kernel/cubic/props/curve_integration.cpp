// The Gauss-Legendre rules of the kernel's quadratures and the integration
// of curve integrands over a curve cut at its breakpoints.
#include <algorithm>
#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/props/field_weight.h"
#include "sgm/kernel/cubic/props/gauss_rule.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Row order - 2 holds the non-negative half of the symmetric nodes on [-1, 1], then the matching
// weights; trailing zeros are padding. In odd orders the first node is the centre and counts once,
// the others twice. The weights of a rule add up to 2, as in order 3: 0.8889 + 2 * 0.5556.
constexpr GaussLegendreTable kGauss = {
    {
        0.5773502692f, 0, 0, 0, 0,                                                  // 2
        0, 0.7745966692f, 0, 0, 0,                                                  // 3
        0.3399810436f, 0.8611363116f, 0, 0, 0,                                      // 4
        0, 0.5384693101f, 0.9061798459f, 0, 0,                                      // 5
        0.2386191861f, 0.6612093865f, 0.9324695142f, 0, 0,                          // 6
        0, 0.4058451514f, 0.7415311856f, 0.9491079123f, 0,                          // 7
        0.1834346425f, 0.5255324099f, 0.7966664774f, 0.9602898565f, 0,              // 8
        0, 0.3242534234f, 0.6133714327f, 0.8360311073f, 0.9681602395f,              // 9
        0.1488743390f, 0.4333953941f, 0.6794095683f, 0.8650633667f, 0.9739065285f, // 10
    },
    {
        1, 0, 0, 0, 0,                                                              // 2
        0.8888888889f, 0.5555555556f, 0, 0, 0,                                      // 3
        0.6521451549f, 0.3478548451f, 0, 0, 0,                                      // 4
        0.5688888889f, 0.4786286705f, 0.2369268851f, 0, 0,                          // 5
        0.4679139346f, 0.3607615730f, 0.1713244924f, 0, 0,                          // 6
        0.4179591837f, 0.3818300505f, 0.2797053915f, 0.1294849662f, 0,              // 7
        0.3626837834f, 0.3137066459f, 0.2223810345f, 0.1012285363f, 0,              // 8
        0.3302393550f, 0.3123470770f, 0.2606106964f, 0.1806481607f, 0.0812743884f, // 9
        0.2955242247f, 0.2692667193f, 0.2190863625f, 0.1494513492f, 0.0666713443f, // 10
    }};

constexpr int32_t kMaxValues = gauss_rule::kMaxValues;
using gauss_rule::Span;

// Steps 3 to 5 of the integration over a ready breakpoint list; piece(a, b,
// values) integrates one piece.
template <class Piece>
void IntegrateSpans(const int32_t* curve, CurveIntegrand f, int32_t m, int32_t close, int32_t n,
                    const float* breaks, int32_t count, float* result, Piece piece) {
  // Caps n at the size of the local buffer; a negative n gives zero values.
  const int32_t values = std::clamp(n, 0, kMaxValues);
  std::fill(result, result + values, 0.0f);
  float span[kMaxValues];
  // Fewer than two breakpoints or an m below 1 leaves the sums at zero. The test on m also keeps
  // the division below from running with zero.
  for (int32_t i = 0; i + 1 < count && m > 0; ++i) {
    const float t0 = breaks[i], t1 = breaks[i + 1];
    const float h = (t1 - t0) / static_cast<float>(m);
    for (int32_t j = 0; j < m; ++j) {
      // Each start is computed from t0 instead of by repeated addition, so rounding does not build
      // up along the span. With t0 = 0.2, t1 = 0.8 and m = 3 the pieces start at 0.2, 0.4 and 0.6.
      const float a = t0 + static_cast<float>(j) * h, b = a + h;
      // span is not cleared between pieces, so piece has to set the values and not add to them.
      piece(a, b, span);
      for (int32_t k = 0; k < values; ++k) result[k] += span[k];
    }
  }
  if (close == 0) return;
  float p0[12] = {}, p1[12] = {};
  const float zero = 0, one = 1;
  const int32_t level = 1;
  int32_t status = 0;
  SgmEvalCurveFloat(curve, &zero, &level, p0, &status);
  SgmEvalCurveFloat(curve, &one, &level, p1, &status);
  const float gap = std::fabs(p0[0] - p1[0]) + std::fabs(p0[1] - p1[1]) + std::fabs(p0[2] - p1[2]);
  // An open curve is closed by the straight segment between its ends, added through the
  // integrand's segment mode. Ends that agree within 1e-5, summed over the coordinates, count as
  // closed already.
  if (gap > 1e-5f) INTEGRAND_ACCUMULATE(p0, p1, f, &n, result);
}

// The breakpoint capacity a member or curve of the given type adds, from its
// tail; wide is the size of the types without a bounded list.
int32_t TypeWorkSize(int32_t type, const int32_t* tail, int32_t wide) {
  // Must come before the switch: the default branch would otherwise size these types from their
  // first tail word.
  if (type > 117) return wide;
  switch (type) {
  case 102:
    return tail[0] + tail[1];
  case 104:
  case 107:
  case 110:
  case 112:
  case 113:
  case 115:
    return wide;
  case 106:
  case 111:
    return 2;
  case 108:
  case 116:
    return tail[1];
  case 109:
    return tail[1] + 1;
  default: // below 101, 101, 103, 114, 117 (and a nested composite)
    return tail[0] + 1;
  }
}

// The plain piece rule of the given order.
auto PlainPiece(const int32_t* curve, CurveIntegrand f, int32_t order, int32_t n) {
  // Captures by value because the lambda outlives this call's parameters; the addresses passed on
  // are those of its own copies of order and n. The curve itself is still the caller's and must
  // stay alive.
  return [=](float a, float b, float* span) { CRV_GAUSS_SPAN(curve, f, &order, &n, &a, &b, span); };
}

// The breakpoints at tol into a pool array of the curve's work size; false
// when the pool refuses it. A curve whose breakpoints cannot be had is one
// span, as any parameter list falls back to (0, 1).
struct Breakpoints {
  int64_t index = 0;
  bool taken = false;
  int32_t count = 0;
  const float* list = nullptr;
  // list can point at this member, so the object has to stay where it was built while the list is
  // in use. A copy would also free the pool array twice.
  float whole[2] = {0, 1};
  bool Take(const int32_t* curve, float tol) {
    int32_t size = 0;
    CRV_WORK_SIZE(curve, &size);
    const int32_t zero = 1;
    // On refusal taken stays false, so the destructor frees nothing and the caller returns without
    // integrating.
    if (MEM_ALLOC_WORDS(&size, &zero, &index) != 0) return false;
    taken = true;
    CRV_BREAKPOINTS(curve, &tol, &count, PoolFloats(index));
    // A usable list needs two entries, a start and an end. With fewer, the whole curve from 0 to 1
    // becomes the single span.
    list = count < 2 ? whole : PoolFloats(index);
    if (count < 2) count = 2;
    return true;
  }
  ~Breakpoints() {
    if (taken) MEM_FREE_WORDS(&index);
  }
};

} // namespace

const GaussLegendreTable& GaussLegendre() { return kGauss; }

extern "C" {

// Integrates one piece with one Gauss rule. The integrand runs in mode 0, where sample holds the
// point in its first three floats and the derivative in the next three, and other is only a zeroed
// placeholder.
void CRV_GAUSS_SPAN(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* n, const float* a,
                    const float* b, float* result) {
  Span(*order, *n, *a, *b, result, [&](float t, float* values) {
    float sample[12] = {}, other[3] = {};
    const int32_t level = 1, mode = 0;
    int32_t status = 0;
    SgmEvalCurveFloat(curve, &t, &level, sample, &status);
    f(sample, other, &mode, values);
    return true;
  });
}

// The variant for a single Hermite segment with two components: eval carries the point and then
// its derivative, and user is handed through to the integrand unread.
void CRV_GAUSS_SPAN_X(const float* segment, SegmentIntegrand f, const int32_t* order, const int32_t* n,
                      const float* a, const float* b, const void* user, float* result) {
  Span(*order, *n, *a, *b, result, [&](float t, float* values) {
    float eval[4];
    const int32_t two = 2, level = 1;
    HERMITE_CRV_EVAL_1(&two, segment, &t, &level, eval);
    f(eval, user, values);
    return true;
  });
}

// Runs the integrand in mode 1, in which it returns the value for the whole straight segment from
// p0 to p1, and adds that to result. The integrand may write at most kMaxValues floats, whatever n
// is.
void INTEGRAND_ACCUMULATE(const float* p0, const float* p1, CurveIntegrand f, const int32_t* n, float* result) {
  float values[kMaxValues];
  const int32_t mode = 1;
  f(p0, p1, &mode, values);
  for (int32_t j = 0; j < std::clamp(*n, 0, kMaxValues); ++j) result[j] += values[j];
}

void CRV_INTEGRATE(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* m,
                   const int32_t* close, const int32_t* n, float* result) {
  Breakpoints breaks;
  // When the pool refuses the array, result is left untouched, so a caller that must notice this
  // has to initialise it first. GEO_FIT_PLANE does so with a zeroed record.
  if (!breaks.Take(curve, 2 * GeoToleranceOrDefault(1))) return;
  IntegrateSpans(curve, f, *m, *close, *n, breaks.list, breaks.count, result, PlainPiece(curve, f, *order, *n));
}

// The breakpoint array takes the curve's work size, as the plain integration
// does: the sampled types write up to 20000 breakpoints.
void INTEGRAL_CURVE_DRIVER(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* m,
                           const int32_t* close, const int32_t* n, const int32_t* field, const float* transform,
                           float* result) {
  Breakpoints breaks;
  if (!breaks.Take(curve, 0.01f)) return;
  const int32_t N = *order, count = *n;
  IntegrateSpans(curve, f, *m, *close, *n, breaks.list, breaks.count, result, [&](float a, float b, float* span) {
    CRV_GAUSS_SPAN_FIELD(curve, f, &N, &count, &a, &b, field, transform, span);
  });
}

// Works like CRV_GAUSS_SPAN, but asks for one more derivative level and multiplies the integrand's
// values at a node by the field's value at that point.
void CRV_GAUSS_SPAN_FIELD(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* n,
                          const float* a, const float* b, const int32_t* field, const float* transform,
                          float* result) {
  const int32_t count = std::clamp(*n, 0, kMaxValues);
  Span(*order, *n, *a, *b, result, [&](float t, float* values) {
    float sample[12] = {}, other[3] = {};
    const int32_t level = 2, mode = 0;
    int32_t status = 0;
    SgmEvalCurveFloat(curve, &t, &level, sample, &status);
    f(sample, other, &mode, values);
    // A sample whose field cannot be evaluated weighs nothing.
    float fv = 0;
    FieldWeightAt(sample, field, transform, &fv);
    for (int32_t j = 0; j < count; ++j) values[j] *= fv;
    return true;
  });
}

void CRV_INTEGRATE_X(const int32_t* curve, CurveIntegrand f, const float* a, const float* b, const int32_t* order,
                     const int32_t* m, const int32_t* close, const int32_t* n, const int32_t* count, float* breaks,
                     float* result) {
  const int32_t given = std::max(*count, 0);
  // The clipped list is built behind the caller's breakpoints, so the array needs room for 2 *
  // count + 2 floats: 3 given breakpoints take 8.
  float* list = breaks + given;
  int32_t q = 0;
  // The interval ends are added here and the test below is strict, so a breakpoint equal to an end
  // makes no empty span. For 0.2 to 0.8, the breakpoints 0, 0.2, 0.5 and 1 give 0.2, 0.5 and 0.8.
  // The given values must be ascending.
  list[q++] = *a;
  for (int32_t i = 0; i < given; ++i)
    if (*a < breaks[i] && breaks[i] < *b) list[q++] = breaks[i];
  list[q++] = *b;
  IntegrateSpans(curve, f, *m, *close, *n, list, q, result, PlainPiece(curve, f, *order, *n));
}

void CRV_WORK_SIZE(const int32_t* curve, int32_t* size) {
  // Word 5 is an offset counted from 1, hence the -1; the member offsets of a composite are read
  // the same way.
  const int32_t* tail = curve + curve[5] - 1;
  if (curve[0] == 105)
    CRV_COMPOSITE_WORK_SIZE(tail, size);
  else
    *size = TypeWorkSize(curve[0], tail, 20000);
}

void CRV_COMPOSITE_WORK_SIZE(const int32_t* tail, int32_t* size) {
  const int32_t members = tail[0];
  *size = 0;
  for (int32_t k = 0; k < members; ++k) {
    // The member offsets follow the count and one more group of members + 1 words, and are
    // relative to the tail. With 3 members they are at tail[5] to tail[7].
    const int32_t* member = tail + tail[members + 2 + k] - 1;
    *size += TypeWorkSize(member[0], member + member[5] - 1, 10000);
  }
}

// Arc length as a curve integrand: mode 0 returns the speed at a sample, so a derivative of (3, 4,
// 0) gives 5, and other modes return the distance between the two points.
void CB_SEGMENT_LENGTH(const float* sample, const float* other, const int32_t* mode, float* value) {
  if (*mode == 0) {
    *value = std::sqrt(sample[3] * sample[3] + sample[4] * sample[4] + sample[5] * sample[5]);
    return;
  }
  const float d[3] = {other[0] - sample[0], other[1] - sample[1], other[2] - sample[2]};
  *value = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // extern "C"
