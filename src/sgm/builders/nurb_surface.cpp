// NurbSurface (1001) blobs from a tensor-product B-spline, their conversion
// into one polynomial patch per knot rectangle (1022), and the refit that
// stands in when a requested conversion cannot be made.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/builders/span_poly.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/output/message_display.h"

namespace {

// Builds a surface blob from a B-spline net and its knots. The extern entry points pack their
// pointers into one Args and meet in BuildNurbSurface, which writes a header and the normalised
// knots into the blob, then either converts the surface or copies the net in behind them.
// Conversion reads those knots back, has every knot rectangle turned into coefficients, and only
// then writes the 1022 block over the same blob. If it declines, the knots are still in place, so
// the 1001 form is completed and offered to the refit. Status ends as 0 for built, 1 for too
// little capacity and 2 for unusable counts or domain.
constexpr int32_t kNurbSurface = 1001, kPwRationalSurface = 1022, kLargestConvertedOrder = 10;
constexpr int32_t kMsgRangeClamped = 38000632, kSevWarning = 2, kGeometryBase = 38000000;
constexpr int32_t kKnotsAt = 32;
// Room the refit gets beyond the blob it replaces.
constexpr int64_t kRefitMargin = 200000;

enum class Entry { Plain, Shifted, Double };

// MakeArgs fills this by position, so the two must keep the same order; company and xform share a
// type, and swapping them would still compile. The pointers are borrowed from the caller.
struct Args {
  int32_t nu, nv, ku, kv, r, uCount, vCount, capacity, convert;
  const float *points, *weights, *uKnots, *vKnots;
  const int32_t *company, *xform;
  const float* matrix;
};

int64_t NurbWords(int64_t nu, int64_t nv, int64_t uCount, int64_t vCount, int64_t r) {
  return kKnotsAt + uCount + vCount + (3 + r) * nu * nv;
}

// What the conversion asks of the capacity for mu x mv breakpoints.
int64_t ConversionBound(int64_t ku, int64_t kv, int64_t r, int64_t mu, int64_t mv) {
  // The block written puts its breakpoints at word 32, so the 40 asks for 8 words more than get
  // filled. With ku = kv = 4, r = 0 and 3 x 2 breakpoints this is 5 + 96 + 40 = 141, against 133
  // written.
  return mu + mv + ku * kv * (r + 3) * (mu - 1) * (mv - 1) + 40;
}

// Into [first, last] knot, in the caller's parameter; true when a value moved
// by more than 0.01.
bool ClampRange(float first, float last, float& start, float& end) {
  bool far = false;
  if (first > start) {
    far = far || float(first - start) > 0.01;
    start = first;
  }
  if (last < end) {
    far = far || float(end - last) > 0.01;
    end = last;
  }
  return far;
}

// Knots onto [knot k, knot n + 1] = [0, 1], near repeats made exact.
void StoreNormalisedKnots(int32_t count, const float* knots, float first, float length, int32_t* out) {
  float previous = 0;
  for (int32_t i = 0; i < count; ++i) {
    float x = static_cast<float>((double(knots[i]) - first) / length);
    // Comparing with the stored value keeps the output from decreasing, since a knot that steps
    // back is replaced too. Small steps still add up: 0.5, 0.5000006, 0.5000012 is stored as 0.5,
    // 0.5, 0.5000012, because the third lies more than 1e-6 above the first.
    if (i >= 1 && x - previous <= 1e-6f) x = previous;
    SetBlobReal(out, i, x);
    previous = x;
  }
}

// A range lying before or after the domain is moved round by one period.
void ShiftRange(float first, float last, float length, float& start, float& end) {
  // The tests run in turn. On a domain of 0 to 1 the range -0.5 to -0.2 becomes 0.5 to 0.8, while
  // -0.5 to 0.5 goes to 0.5 to 1.5 and straight back. Both ends move together, so the width is
  // kept.
  if (start < first - 0.001f) {
    start += length;
    end += length;
  }
  if (end > last + 0.001f) {
    start -= length;
    end -= length;
  }
}

struct Direction {
  float length = 0;
  float range[2] = {0, 1};
};

// Steps of one direction once its range is clamped: domain, knots, shift,
// normalised range. False for a domain of no length.
bool Normalise(Entry entry, int32_t n, int32_t k, int32_t count, const float* knots, float start, float end,
               int32_t* out, Direction& d) {
  // The domain starts at the k-th knot and ends at knot n + 1, counted from one, so there must be
  // more than n knots. Knots outside it normalise to values below 0 or above 1.
  const float first = knots[k - 1], last = knots[n];
  d.length = last - first;
  if (!(d.length > 0)) return false;
  StoreNormalisedKnots(count, knots, first, d.length, out);
  if (entry == Entry::Shifted) ShiftRange(first, last, d.length, start, end);
  d.range[0] = static_cast<float>((static_cast<long double>(start) - first) / d.length);
  d.range[1] = static_cast<float>((static_cast<long double>(end) - first) / d.length);
  return true;
}

// Each false return comes before the blob is written, which leaves its header and knots fit for
// the 1001 branch. The knots must already be there in normalised form, as they are read from the
// blob and not from Args.
bool Convert(const Args& a, int32_t* blob) {
  // A word over each count: knots out of order may give one breakpoint more.
  PoolWords breakWords(int64_t(a.uCount) + a.vCount + 2);
  if (!breakWords) return false;
  float* ub = breakWords.words();
  float* vb = ub + a.uCount + 1;
  const float* uk = BlobReals(blob, kKnotsAt);
  const float* vk = BlobReals(blob, kKnotsAt + a.uCount);
  const float lo = 0, hi = 1;
  int32_t mu = 0, mv = 0;
  GEO_PARAMS_IN_RANGE(&a.uCount, uk, &lo, &hi, &mu, ub);
  GEO_PARAMS_IN_RANGE(&a.vCount, vk, &lo, &hi, &mv, vb);
  if (ConversionBound(a.ku, a.kv, a.r, mu, mv) > a.capacity) return false;
  const int64_t ku = a.ku, kv = a.kv, patches = int64_t(mu - 1) * (mv - 1), block = ku * kv;
  // Sizes are in 4-byte words and the arrays hold doubles, hence twice each count. The spare 100
  // words also cover the step doubles() may take to an 8-byte boundary. Two patches of 4 x 4 need
  // 32 + 32 + 1024 + 256 + 100 = 1444 words.
  PoolWords work(2 * ku * ku + 2 * kv * kv + 4 * block * block + 8 * block * patches + 100);
  if (!work) return false;
  double* coefficients = work.doubles();
  double* weightCoefficients = coefficients + 3 * block * patches;
  double* Bu = weightCoefficients + block * patches;
  double* Bv = Bu + ku * ku;
  double* D = Bv + kv * kv;
  double* E = D + block * block;
  const int32_t three = 3;
  for (int32_t q = 0; q < mv - 1; ++q)
    for (int32_t p = 0; p < mu - 1; ++p) {
      const int64_t patch = int64_t(q) * (mu - 1) + p;
      NURB_SRF_SPAN_TO_POLY(&a.nu, &a.nv, &a.ku, &a.kv, uk, vk, &ub[p], &vb[q], Bu, Bv, &three, a.points,
                            a.weights, D, E, &a.r, coefficients + 3 * block * patch,
                            weightCoefficients + block * patch);
    }
  const int32_t pu = mu - 1, pv = mv - 1;
  // Must follow the whole loop, because it overwrites the blob that uk and vk point into; the
  // breakpoints have their own scratch.
  GEO_BUILD_PW_RATIONAL_SURFACE(&a.ku, &a.kv, &pu, &pv, ub, vb, coefficients, &a.r, weightCoefficients, a.company,
                                a.xform, a.matrix, blob);
  return true;
}

// The 1001 blob replaced by the geometry store's refit when that fits; any
// shortage or failure keeps it.
void Refit(int32_t* blob, int32_t capacity) {
  const int64_t room = int64_t(blob[1]) + kRefitMargin;
  PoolWords scratch(room);
  if (!scratch) return;
  const float t = static_cast<float>(0.05 * GeoToleranceOrDefault(1));
  int32_t* out = scratch.ints();
  // The tight tolerance goes first, and the one a hundred times looser is tried only if that fails
  // or its result exceeds the capacity. A geometry tolerance of 0.01 gives 0.0005, then 0.05.
  for (float tolerance : {t, static_cast<float>(100.0 * t)})
    if (SgmSurfaceRefitCopy(blob, 0, 0, tolerance, out, static_cast<int32_t>(room)) == 0 && out[1] > 0 &&
        out[1] <= capacity) {
      std::memcpy(blob, out, sizeof(int32_t) * out[1]);
      return;
    }
}

void BuildNurbSurface(Entry entry, const Args& a, float uStart, float uEnd, float vStart, float vEnd,
                      float area, int32_t* blob, int32_t* status) {
  const int32_t type = kNurbSurface;
  int32_t dataStart = 0;
  SRF_BLOCK_HEADER(&type, a.company, a.xform, a.matrix, &dataStart, blob);
  if (entry == Entry::Double) SetBlobReal(blob, 26, area);
  blob[27] = a.nu;
  blob[28] = a.nv;
  blob[29] = a.ku;
  blob[30] = a.kv;
  blob[31] = a.r;
  *status = 2;
  // No net or no order: no knot to read.
  if (a.nu < 1 || a.nv < 1 || a.ku < 1 || a.kv < 1 || a.uCount < 1 || a.vCount < 1) return;
  // Clamping is to the whole knot vector, which can reach beyond the domain used by Normalise;
  // that is what leaves ShiftRange something to move.
  bool far = ClampRange(a.uKnots[0], a.uKnots[a.uCount - 1], uStart, uEnd);
  Direction u, v;
  if (!Normalise(entry, a.nu, a.ku, a.uCount, a.uKnots, uStart, uEnd, blob + kKnotsAt, u)) return;
  *status = 0;
  // ClampRange stands left of the || so that it runs even if u has already moved far; the other
  // way round, v could go unclamped.
  far = ClampRange(a.vKnots[0], a.vKnots[a.vCount - 1], vStart, vEnd) || far;
  if (far) msgtoformfc(kMsgRangeClamped, kSevWarning, kGeometryBase, nullptr, nullptr, nullptr, 0);
  if (!Normalise(entry, a.nv, a.kv, a.vCount, a.vKnots, vStart, vEnd, blob + kKnotsAt + a.uCount, v)) {
    *status = 2;
    return;
  }
  auto storeRange = [&] {
    SetBlobReal(blob, 18, u.range[0]);
    SetBlobReal(blob, 19, u.range[1]);
    SetBlobReal(blob, 20, v.range[0]);
    SetBlobReal(blob, 21, v.range[1]);
  };
  // Convert lays a new header over the blob, so the ranges, and the area for Entry::Double, are
  // written after it has returned.
  if (a.convert != 0 && a.ku <= kLargestConvertedOrder && a.kv <= kLargestConvertedOrder && Convert(a, blob)) {
    storeRange();
    if (entry == Entry::Double) SetBlobReal(blob, 26, area);
  } else {
    storeRange();
    const int64_t words = NurbWords(a.nu, a.nv, a.uCount, a.vCount, a.r);
    if (a.capacity < words) {
      *status = 1;
      return;
    }
    const int64_t net = int64_t(a.nu) * a.nv;
    int64_t next = kKnotsAt + int64_t(a.uCount) + a.vCount;
    if (a.r == 1) {
      std::memcpy(blob + next, a.weights, sizeof(float) * net);
      next += net;
    }
    std::memcpy(blob + next, a.points, sizeof(float) * 3 * net);
    blob[1] = static_cast<int32_t>(words);
    // Reached with convert set when an order is above 10 or Convert declined. Status stays 0
    // whether or not the refit replaces the blob.
    if (a.convert != 0) Refit(blob, a.capacity);
  }
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
}

// Only the value 1 makes the surface rational; for others r is 0 and the weights are not read.
Args MakeArgs(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv, const float* points,
              const int32_t* rational, const float* weights, const int32_t* uCount, const float* uKnots,
              const int32_t* vCount, const float* vKnots, const int32_t* xform, const float* matrix,
              const int32_t* company, const int32_t* convert, const int32_t* capacity) {
  return {*nu,     *nv,     *ku,    *kv,    *rational == 1 ? 1 : 0, *uCount, *vCount, *capacity, *convert,
          points,  weights, uKnots, vKnots, company,                xform,   matrix};
}

// Gives the binomials of k - 1, each from the one before: for k = 4, 1 * 3 / 1, 3 * 2 / 2 and 3 *
// 1 / 3 yield 1, 3, 3, 1.
std::vector<double> BinomialRow(int32_t k) {
  std::vector<double> row(std::max(k, 1), 1.0);
  for (int32_t a = 1; a < k; ++a) row[a] = row[a - 1] * (k - a) / a;
  return row;
}

} // namespace

// Takes the larger of the two forms, since a declined conversion falls back to the 1001 layout.
// For 6 x 4 points of order 4 both ways, not rational, that layout needs 122 words and the
// conversion 4 + 2 + 144 + 40 = 190, so 190 is returned.
int64_t GeoNurbSurfaceWords(int32_t nu, int32_t nv, int32_t ku, int32_t kv, int32_t rational, int32_t convert) {
  const int64_t r = rational == 1 ? 1 : 0, n = std::max(nu, 0), m = std::max(nv, 0), k = std::max(ku, 0),
                l = std::max(kv, 0);
  const int64_t nurb = NurbWords(n, m, n + k, m + l, r);
  if (convert == 0 || ku < 1 || kv < 1 || ku > kLargestConvertedOrder || kv > kLargestConvertedOrder) return nurb;
  // At most one breakpoint per span, and the first.
  const int64_t mu = std::max<int64_t>(n - k + 2, 2), mv = std::max<int64_t>(m - l + 2, 2);
  return std::max(nurb, ConversionBound(k, l, r, mu, mv));
}

extern "C" {

void GEO_BUILD_NURB_SURFACE(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                            const float* points, const int32_t* rational, const float* weights,
                            const int32_t* uCount, const float* uKnots, const int32_t* vCount, const float* vKnots,
                            const float* uStart, const float* uEnd, const float* vStart, const float* vEnd,
                            const int32_t* xform, const float* matrix, const int32_t* company,
                            const int32_t* convert, const int32_t* capacity, int32_t* blob, int32_t* status) {
  BuildNurbSurface(Entry::Plain,
                   MakeArgs(nu, nv, ku, kv, points, rational, weights, uCount, uKnots, vCount, vKnots, xform, matrix,
                            company, convert, capacity),
                   *uStart, *uEnd, *vStart, *vEnd, 0, blob, status);
}

void GEO_BUILD_NURB_SURFACE_A(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                              const float* points, const int32_t* rational, const float* weights,
                              const int32_t* uCount, const float* uKnots, const int32_t* vCount, const float* vKnots,
                              const float* uStart, const float* uEnd, const float* vStart, const float* vEnd,
                              const int32_t* xform, const float* matrix, const int32_t* company,
                              const int32_t* convert, const int32_t* capacity, int32_t* blob, int32_t* status) {
  BuildNurbSurface(Entry::Shifted,
                   MakeArgs(nu, nv, ku, kv, points, rational, weights, uCount, uKnots, vCount, vKnots, xform, matrix,
                            company, convert, capacity),
                   *uStart, *uEnd, *vStart, *vEnd, 0, blob, status);
}

// The range is narrowed to float before it is clamped, so the 0.01 test sees rounded values. This
// entry stores the area and does no shift.
void GEO_BUILD_NURB_SURFACE_B(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                              const float* points, const int32_t* rational, const float* weights,
                              const int32_t* uCount, const float* uKnots, const int32_t* vCount, const float* vKnots,
                              const double* uStart, const double* uEnd, const double* vStart, const double* vEnd,
                              const int32_t* xform, const float* matrix, const int32_t* company,
                              const int32_t* convert, const int32_t* capacity, const double* area, int32_t* blob,
                              int32_t* status) {
  BuildNurbSurface(Entry::Double,
                   MakeArgs(nu, nv, ku, kv, points, rational, weights, uCount, uKnots, vCount, vKnots, xform, matrix,
                            company, convert, capacity),
                   static_cast<float>(*uStart), static_cast<float>(*uEnd), static_cast<float>(*vStart),
                   static_cast<float>(*vEnd), static_cast<float>(*area), blob, status);
}

void NURB_SRF_SPAN_TO_POLY(const int32_t* nup, const int32_t* nvp, const int32_t* kup, const int32_t* kvp,
                           const float* uKnots, const float* vKnots, const float* uc, const float* vc, double* Bu,
                           double* Bv, const int32_t* dp, const float* points, const float* weights, double* D,
                           double* E, const int32_t* rationalp, double* coefficients, double* weightCoefficients) {
  const int32_t nu = *nup, nv = *nvp, ku = *kup, kv = *kvp, d = *dp;
  const bool rational = *rationalp == 1;
  const KnotSpan su = SpanBasis(nu, ku, uKnots, *uc, Bu), sv = SpanBasis(nv, kv, vKnots, *vc, Bv);
  const int64_t block = int64_t(ku) * kv;
  // The patch's ku x kv values into out, then rows along u and columns along
  // v turned into scaled derivatives in place.
  auto patch = [&](double* out, auto value) {
    for (int32_t b = 0; b < kv; ++b)
      for (int32_t a = 0; a < ku; ++a) {
        // The span's first index counts from one, and points run fastest along u. With nu = 6,
        // su.first = 2, sv.first = 1, a = 1 and b = 2 this picks point 2 * 6 + 2 = 14.
        const int64_t point = int64_t(sv.first - 1 + b) * nu + (su.first - 1 + a);
        out[int64_t(b) * ku + a] = value(point);
      }
    for (int32_t b = 0; b < kv; ++b) SpanTaylor(ku, uKnots, su, Bu, out + int64_t(b) * ku, 1, D, out + int64_t(b) * ku, 1);
    for (int32_t a = 0; a < ku; ++a) SpanTaylor(kv, vKnots, sv, Bv, out + a, ku, E, out + a, ku);
  };
  for (int32_t c = 0; c < d; ++c)
    patch(coefficients + c * block, [&](int64_t p) {
      // Rational points are multiplied by their weight, so that numerator and denominator become
      // separate polynomials and the division is left to evaluation.
      return points[p * d + c] * (rational ? double(weights[p]) : 1.0);
    });
  if (rational) patch(weightCoefficients, [&](int64_t p) { return double(weights[p]); });
}

void GEO_BUILD_PW_RATIONAL_SURFACE(const int32_t* kup, const int32_t* kvp, const int32_t* pup, const int32_t* pvp,
                                   const float* uBreaks, const float* vBreaks, double* coefficients,
                                   const int32_t* rationalp, double* weightCoefficients, const int32_t* company,
                                   const int32_t* xform, const float* matrix, int32_t* blob) {
  const int32_t ku = *kup, kv = *kvp, pu = *pup, pv = *pvp, r = *rationalp != 0 ? 1 : 0;
  const int64_t block = int64_t(ku) * kv;
  const std::vector<double> bu = BinomialRow(ku), bv = BinomialRow(kv);
  for (int32_t q = 0; q < pv; ++q)
    for (int32_t p = 0; p < pu; ++p) {
      const int64_t patch = int64_t(q) * pu + p;
      const double du = double(uBreaks[p + 1]) - uBreaks[p], dv = double(vBreaks[q + 1]) - vBreaks[q];
      double dvb = 1;
      for (int32_t b = 0; b < kv; ++b, dvb *= dv) {
        double dua = 1;
        for (int32_t a = 0; a < ku; ++a, dua *= du) {
          // The powers of du and dv rescale each term to a parameter running from 0 to 1 across
          // the patch. In a 4 x 4 patch with du = 0.5 and dv = 1, entry a = 1, b = 2 is multiplied
          // by 0.5 * 1 * 3 * 3 = 4.5. The arrays change in place, so a second call would scale
          // them again.
          const double f = dua * dvb * bu[a] * bv[b];
          const int64_t at = int64_t(b) * ku + a;
          for (int32_t c = 0; c < 3; ++c) coefficients[3 * block * patch + c * block + at] *= f;
          if (r != 0) weightCoefficients[block * patch + at] *= f;
        }
      }
    }
  const int32_t type = kPwRationalSurface;
  int32_t dataStart = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &dataStart, blob);
  blob[27] = ku;
  blob[28] = kv;
  blob[29] = pu + 1;
  blob[30] = pv + 1;
  blob[31] = r;
  std::memcpy(blob + kKnotsAt, uBreaks, sizeof(float) * (pu + 1));
  std::memcpy(blob + kKnotsAt + pu + 1, vBreaks, sizeof(float) * (pv + 1));
  int64_t next = kKnotsAt + pu + pv + 2;
  // Each patch is stored whole, its x, y and z values followed by its own weights, unlike the 1001
  // block, where all weights precede the points.
  for (int64_t patch = 0; patch < int64_t(pu) * pv; ++patch) {
    for (int64_t i = 0; i < 3 * block; ++i)
      SetBlobReal(blob, next++, static_cast<float>(coefficients[3 * block * patch + i]));
    if (r != 0)
      for (int64_t i = 0; i < block; ++i) SetBlobReal(blob, next++, static_cast<float>(weightCoefficients[block * patch + i]));
  }
  blob[1] = static_cast<int32_t>(next);
}

} // extern "C"
