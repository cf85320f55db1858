// One curve, or curves joined end to end, refit as m cubic pieces of equal
// arc length.
#include <algorithm>
#include <cstdint>

#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/fit/curve_refit.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kMaxPoints = 400, kSamples = 12, kHost = 52054;
// Tessellation room (points and tangents), flags and the cubic builder's
// scratch for 400 points, then the largest piece it builds.
constexpr int64_t kFitWords = 2 * 3 * kMaxPoints + kMaxPoints + 6100;
// Sizes the area each piece is built in before it is copied out: 13 * 400 + 10 = 5210 words.
constexpr int64_t kPieceWords = 13 * kMaxPoints + 10;

// Joins the curves if there are several, finds the m + 1 parameters that split the result evenly
// by arc length, then samples, fits and writes one piece at a time. On return index holds the
// pieces' 1-based starts, no longer the input curves', so it needs room for m + 1 entries, and for
// n + 1 when curves are joined. Pieces written before a failure stay in out.
void RefitComposite(int32_t selector, int32_t n, int32_t* curves, int32_t m, int32_t capacity, float tol,
                    int32_t* index, int32_t* out, int32_t* status) {
  if (m < 1) {
    *status = 1;
    return;
  }
  *status = 0;
  if (n < 1) {
    *status = 3;
    return;
  }
  int64_t T = 0;
  if (n == 1) {
    T = curves[1];
  } else {
    int32_t pos = 1;
    for (int32_t j = 1; j <= n; ++j) {
      // Starts are 1-based while curves is 0-based, so curves[pos] is the second word of the curve
      // at pos, its length. Lengths 30 and 40 give starts 1 and 31, the end mark 71 and T = 70.
      index[j - 1] = pos;
      pos += curves[pos];
    }
    index[n] = pos;
    T = pos - 1;
  }
  // Chaining arrays, or the joined curve with everything behind it.
  const int64_t chainWords = 7 * int64_t(n) + std::max<int64_t>(6 * int64_t(n), T) + 1 + n + 1;
  // The joined curve is laid over the chaining arrays, which are finished with by then; the first
  // n + 1 words stay free for the composite builder. Hence the pool is the larger of the two
  // layouts, not their sum.
  const int64_t jStart = n > 1 ? n + 2 : 1;
  const int64_t jWords = n > 1 ? T + 3 * int64_t(n) + 24 : T;
  const int64_t fracStart = jStart + jWords;
  const int64_t fitStart = fracStart + 2 * (int64_t(m) + 1);
  const int64_t pieceStart = fitStart + kFitWords;
  PoolWords pool(std::max(chainWords, pieceStart + kPieceWords - 1));
  if (!pool) {
    *status = 2;
    return;
  }
  float* W = pool.words();
  int32_t* Wi = pool.ints();
  int32_t* J = Wi + (jStart - 1);
  if (n == 1) {
    // A single curve is copied to J as well, so that the steps below read one place in either
    // case.
    utlcopywords(curves, J, int32_t(T));
  } else {
    int32_t closed = 0, st = 0;
    float gap = 0;
    // Chaining reorders and reverses the caller's curves in place and rewrites index to match, so
    // the builder below sees them end to start.
    CRV_CHAIN_CURVES(&n, index, curves, Wi, W + n, W + 4 * int64_t(n), W + 7 * int64_t(n),
                     Wi + 7 * int64_t(n) + std::max<int64_t>(6 * int64_t(n), T) + 1, &closed, &st, &gap);
    if (st != 0) {
      *status = 3;
      return;
    }
    const int32_t none = 0, company = 0;
    float length = -1;
    GEO_BUILD_COMPOSITE_CURVE(&n, index, curves, &none, nullptr, &company, W, &length, J);
  }

  float* f = W + (fracStart - 1);
  float* t = f + (m + 1);
  const float r = 1.0f / float(m);
  // Even fractions of the length, for m = 4 the values 0, 0.25, 0.5, 0.75 and 1, which the next
  // call turns into parameters of J.
  for (int32_t i = 1; i <= m + 1; ++i) f[i - 1] = float(i - 1) * r;
  const int32_t count = m + 1;
  CRV_ARC_PARAMS_A(J, &count, f, t, status);
  if (*status != 0) return;

  float* P = W + (fitStart - 1);
  int32_t* piece = Wi + (pieceStart - 1);
  // Every piece is sampled from the same start, finer than it is fitted.
  const float sampling = selector == 1 ? 0.1f * tol : tol;
  index[0] = 1;
  for (int32_t k = 1; k <= m; ++k) {
    const float t0 = t[k - 1], t1 = t[k];
    float w = sampling;
    int32_t c = 0;
    for (int32_t tries = 1;; ++tries) {
      const int32_t cap = kMaxPoints;
      CRV_TESS_RANGE_2(&t0, &t1, &w, J, &cap, P, P + 3 * kMaxPoints, &c);
      // A count that reaches the capacity is taken as a full buffer, not a finished sampling. The
      // tolerance is loosened tenfold and tried again, at w, 10w and 100w, before status 5.
      if (c < kMaxPoints) break;
      if (tries == 3) {
        *status = 5;
        return;
      }
      w = 10 * w;
    }
    // Too few points for this selector: they are replaced by 12 evenly spaced evaluations, 11
    // steps from t0 to t1, with the tangents stored straight after them.
    if (selector == 2 && c <= 11) {
      c = kSamples;
      const int32_t level = 1;
      for (int32_t i = 0; i < kSamples; ++i) {
        const float s = t0 + float(i) * ((t1 - t0) / 11);
        float e[48];
        int32_t st = 0;
        SgmEvalCurveFloat(J, &s, &level, e, &st);
        if (st == 1) {
          *status = 6;
          return;
        }
        utlcopywords(e, P + 3 * i, 3);
        utlcopywords(e + 3, P + 3 * kSamples + 3 * i, 3);
      }
    } else {
      // The tangents arrive behind room for 400 points and are moved up against the c points in
      // use, where the offsets 3c, 6c and 7c below expect them.
      utlcopywords(P + 3 * kMaxPoints, P + 3 * c, 3 * c);
    }
    float* tangents = P + 3 * c;
    int32_t* flags = reinterpret_cast<int32_t*>(P + 6 * c);
    for (int32_t i = 0; i < c; ++i) flags[i] = 1;
    float* scratch = P + 7 * c;
    const int32_t mode = c >= kSamples ? 3 : 2, company = kHost;
    float fit = tol;
    GEO_BUILD_PW_CUBIC_CURVE(P, &c, &mode, piece, scratch, reinterpret_cast<int32_t*>(scratch), status, &fit, flags,
                             tangents, &company);
    if (*status != 0) return;
    // Built aside: a piece that does not fit is never written.
    const int32_t words = piece[1];
    // The piece's last word must lie within capacity: a start of 31 and 40 words need 70.
    if (int64_t(index[k - 1]) - 1 + words > capacity) {
      *status = 4;
      return;
    }
    utlcopywords(piece, out + index[k - 1] - 1, words);
    index[k] = index[k - 1] + words;
    // No word is left for the next piece, so the run stops before sampling it. The last piece may
    // fill the room exactly.
    if (k < m && index[k] > capacity) {
      *status = 4;
      return;
    }
  }
}

} // namespace

extern "C" {

// Samples at a tenth of the fitting tolerance and accepts however few points that gives.
void CRV_REFIT_COMPOSITE(const int32_t* n, int32_t* curves, const int32_t* m, const int32_t* capacity,
                         const float* tol, int32_t* index, int32_t* out, int32_t* status) {
  RefitComposite(1, *n, curves, *m, *capacity, *tol, index, out, status);
}

// Samples at the fitting tolerance itself but with at least 12 points a piece.
void CRV_REFIT_COMPOSITE_X(const int32_t* n, int32_t* curves, const int32_t* m, const int32_t* capacity,
                           const float* tol, int32_t* index, int32_t* out, int32_t* status) {
  RefitComposite(2, *n, curves, *m, *capacity, *tol, index, out, status);
}

} // extern "C"
