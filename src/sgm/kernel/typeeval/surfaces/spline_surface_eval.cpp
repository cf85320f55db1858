// NurbSurface (1001), RationalBezierNetwork (1007) and
// PieceWiseRationalPolynomialSurface (1022) evaluation in the stored
// parameters: the NURBS scratch block of the word pool and the two basis
// caches are kept between calls in one module state.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/typeeval/surfaces/normal_blend.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

// A basis table with the key it was computed for. Tables are sized from
// the order, so no order a blob holds overruns them.
struct BasisCache {
  // No valid order is -1, so the first lookup misses whatever the parameter is, and the table gets
  // filled before it is read.
  int32_t order = -1;
  double param = -100;
  std::vector<double> table;
};

struct SplineSurfaceState {
  SurfaceScratch scratch;
  BasisCache bezierU, bezierV;
  BasisCache polyU, polyV;
  // Highest derivative order both polynomial tables were last refreshed for. It belongs to the
  // pair, so a change of order refreshes u and v together.
  int32_t polyRows = -1;
};

// Each evaluator reads and rewrites this one object without a lock, so calls must not overlap.
SplineSurfaceState state;

// Pool indexes count 4-byte words from 1: index 1 is the base itself and index 3 lies 8 bytes in.
// The base is asked for on each call rather than remembered.
double* PoolDoubles(int64_t index) {
  return reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(mempoolbase()) +
                                   static_cast<uintptr_t>(index - 1) * 4);
}

// Takes s.capacity words, so a caller that needs more must raise the capacity first. The
// allocator's count is 32 bits wide, hence the range check. The index as allocated is kept because
// the block is freed by it, while the doubles start at the aligned one.
bool Allocate() {
  SurfaceScratch& s = state.scratch;
  if (s.capacity > INT32_MAX) return false;
  const int32_t words = static_cast<int32_t>(s.capacity), noClear = 0;
  int64_t index = 0;
  if (MEM_ALLOC_WORDS(&words, &noClear, &index) != 0) return false;
  s.index = index;
  s.address = PoolDoubles(index);
  memaligndouble(mempoolbase(), &index);
  s.aligned = index;
  s.allocated = true;
  return true;
}

using typeeval::Cross;
using typeeval::Dot;
// Divides by the present length, so callers first rule out a vanishing vector.
void ScaleTo(double* n, double length) {
  const double f = length / std::sqrt(Dot(n, n));
  for (int c = 0; c < 3; ++c) n[c] *= f;
}

constexpr auto Blended = typeeval::BlendedNormal;

// Result slots of SgmSurfaceEvalResult.
enum Slot { kP = 0, kN = 3, kPu = 6, kPv = 9, kPuu = 12, kPvv = 15, kPuv = 18 };

// The span of the non-decreasing knots (1-based) that holds t: the first
// non-empty i < n with knot(i) <= t < knot(i + 1), 1 below the first knot,
// n at or beyond the end.
int32_t KnotSpan(const float* knots, int32_t n, float t) {
  // upper_bound gives the first knot above t, and its 0-based position equals the 1-based number
  // of the knot before it. With knots 0 0 0 1 2, n = 5 and t = 0 it stops at position 3, so the
  // span is 3 and the empty spans 1 and 2 are passed over.
  if (n <= 1 || knots[0] > t) return 1;
  const float* above = std::upper_bound(knots + 1, knots + n, t);
  return above == knots + n ? n : static_cast<int32_t>(above - knots);
}

// Column l (1..k) of the k x k table holds the order-l basis functions in
// rows k + 1 - l .. k, row r at (r - 1) + k (l - 1).
void BasisTable(const float* knots, int32_t k, int32_t offset, double t, double* B) {
  // Rows outside a column's range, and entries skipped below for a tiny knot gap, are never
  // written, so they rely on this fill.
  std::fill(B, B + k * k, 0.0);
  B[k - 1] = 1;
  // knot(offset + r) at kn[r].
  const float* kn = knots + offset - 1;
  // Each order splits the value of the order below in two: the share a stays in row r and the rest
  // is carried to row r - 1, which is why r runs downwards. With k = 2, local knots 0 0 1 1 and t
  // = 0.25, row 2 gets 0.25 and row 1 the carried 0.75.
  for (int32_t l = 2; l <= k; ++l) {
    double* col = B + k * (l - 1);
    const double* prev = col - k;
    double carry = 0;
    for (int32_t r = k; r > k + 1 - l; --r) {
      const double left = kn[r];
      const double d = double(kn[r + l - 1]) - left;
      if (std::fabs(d) <= 1e-8) continue;
      const double a = (t - left) / d * prev[r - 1];
      const double e = r == k ? a : a + carry;
      carry = prev[r - 1] - a;
      col[r - 1] = std::fabs(e) < 1e-8 ? 0 : e;
    }
    // The top row takes what is carried up.
    col[k - l] = std::fabs(carry) < 1e-8 ? 0 : carry;
  }
}

// Level a of the scaled differences of k values of four doubles, in place
// from level a - 1 (entries a + 1 .. k); gap(r) is the knot span of entry r,
// and one of at most 1e-8 gives 0.
template <typename Gap>
void Difference(double* values, int32_t k, int32_t a, Gap gap) {
  // Runs from the last entry down because entry r needs entry r - 1 still at level a - 1. For k =
  // 4 the first level multiplies by 3 / gap and the second by 2 / gap.
  for (int32_t r = k; r >= a + 1; --r) {
    double* e = values + 4 * (r - 1);
    const double d = gap(r);
    if (std::fabs(d) > 1e-8) {
      const double f = (k - a) / d;
      for (int32_t c = 0; c < 4; ++c) e[c] = (e[c] - e[c - 4]) * f;
    } else {
      for (int32_t c = 0; c < 4; ++c) e[c] = 0;
    }
  }
}

} // namespace

const SurfaceScratch& SplineSurfaceScratchState() { return state.scratch; }

// The block must go back to the pool before the state is overwritten, since the state holds its
// index. The basis caches are emptied too, so the next call of each kind computes its tables
// afresh.
void SplineSurfaceEvalReset() {
  if (state.scratch.allocated) MEM_FREE_WORDS(&state.scratch.index);
  state = SplineSurfaceState{};
}

extern "C" {

// Finds the knot spans, fills both basis tables, then lets evaluate() sum the active part of the
// net and write the slots the level asks for: 0 the point, 1 adds first derivatives and normal, 2
// adds Puu and Pvv, 3 adds Puv. The normal is the unscaled cross product unless it is too short
// and has to be rebuilt from second derivatives.
void NURB_SRF_KERNEL(const int32_t* nup, const int32_t* nvp, const int32_t* kup, const int32_t* kvp,
                     const float* uknots, const float* vknots, const double* up, const double* vp, double* basisU,
                     double* basisV, const int32_t* ncoord, const float* weights, const float* points, double* dnet,
                     double* wnet, const int32_t* rationalp, const int32_t* nderiv, double* sums, double* wsums,
                     const int32_t* levelp, const float* tolp, double* result) {
  (void)nderiv;
  const int32_t nu = *nup, nv = *nvp, ku = *kup, kv = *kvp, level = *levelp, nc = *ncoord;
  const bool rational = *rationalp == 1;
  const double u = *up, v = *vp;
  const float tol = *tolp;
  // Both tolerances are compared with squared lengths, so the factor 0.01 means one tenth in
  // length.
  const float tol2 = 0.01f * tol;
  // The span is searched in float, the precision of the stored knots, while the basis keeps the
  // double. A parameter a hair below a knot can therefore round onto it and select the next span.
  const int32_t spanU = KnotSpan(uknots, nu, static_cast<float>(u));
  const int32_t spanV = KnotSpan(vknots, nv, static_cast<float>(v));
  // Number of control points before the active ones: span 5 with order 4 gives 1, so points 2 to 5
  // count. The clamp keeps the index from going negative when the span is smaller than the order.
  const int32_t ou = std::max(spanU - ku, 0), ov = std::max(spanV - kv, 0);
  BasisTable(uknots, ku, ou, u, basisU);
  BasisTable(vknots, kv, ov, v, basisV);
  auto uk = [uknots](int32_t i) { return double(uknots[i - 1]); };
  auto vk = [vknots](int32_t i) { return double(vknots[i - 1]); };
  // Derivatives up to the second of every component at once, four doubles
  // per value (x, y, z weighted, then w): each row of the net is differenced
  // and summed along u, then those sums along v. Differences over knot gaps
  // of at most 1e-8 are 0. Small orders use a local table, larger ones dnet,
  // which then holds more than enough.
  constexpr int32_t kLocalOrder = 16;
  // The row takes 4 ku doubles, Q 12 kv and col 4 kv, hence 4 and 16 times the largest local
  // order.
  double local[4 * kLocalOrder + 16 * kLocalOrder];
  double* row = ku <= kLocalOrder && kv <= kLocalOrder ? local : dnet;
  double* Q = row + 4 * int64_t(ku); // Q[a][s][c], a = 0..2
  double* col = Q + 12 * int64_t(kv);
  (void)wnet, (void)sums, (void)wsums;
  auto q = [Q, kv](int32_t a, int32_t s) { return Q + 4 * (int64_t(a) * kv + (s - 1)); };
  // Holds the derivatives whatever the level, so that the normal repair can use orders the caller
  // did not ask for and does not get in the result.
  double keep[5][3] = {}; // Pu, Pv, Puu, Pvv, Puv
  // Derivative orders read: (0, 0); then (1, 0), (0, 1); then (2, 0),
  // (0, 2), (1, 1). deepest is 0, 1 or 2.
  auto evaluate = [&](int32_t deepest) {
    // A spline of order ku has derivatives up to ku - 1 only. With ku = 2 and deepest 2 the loop
    // stops after the first, and the second stays at the zero set below.
    const int32_t na = std::min(ku, deepest + 1);
    for (int32_t s = 1; s <= kv; ++s) {
      // The net is stored with u running fastest. With nu = 6, ou = 1 and ov = 0, row s = 2 starts
      // at point 7, counted from 0.
      const int64_t first = ou + int64_t(nu) * (ov + s - 1);
      const float* xyz = points + 3 * first;
      for (int32_t r = 0; r < ku; ++r, xyz += 3) {
        // Stored points are unweighted and get multiplied here. Without weights their block in the
        // data has no length, so it must not be read; w = 1 lets both cases share the sums.
        const double w = rational ? weights[first + r] : 1.0;
        double* e = row + 4 * r;
        for (int32_t c = 0; c < 3; ++c) e[c] = xyz[c] * w;
        e[3] = w;
      }
      for (int32_t a = 0; a < na; ++a) {
        // The row is differenced in place, each level building on the last, so a must rise by one
        // at a time. With span 5, ou = 1 and a = 1, entry 2 is divided by knot(6) - knot(3).
        if (a >= 1) Difference(row, ku, a, [&](int32_t r) { return uk(spanU + r - a) - uk(ou + r); });
        double sum[4] = {};
        for (int32_t r = a + 1; r <= ku; ++r) {
          // The a-th derivative goes with basis functions of order ku - a, which sit in column ku
          // - a of the table, rows a + 1 to ku. That is why the sum starts at a + 1.
          const double bur = basisU[(r - 1) + ku * (ku - a - 1)];
          for (int32_t c = 0; c < 4; ++c) sum[c] += bur * row[4 * (r - 1) + c];
        }
        std::copy(sum, sum + 4, q(a, s));
      }
    }
    // Only the orders the results read, each zero unless the net has it.
    double sums4[9][4];
    // The slot is a + 3 b, so 0, 1, 2 are the u orders, 3 and 6 the v orders and 4 the mixed one.
    // Slots 5, 7 and 8 stay unset and must not be read.
    for (int32_t i : {0, 1, 2, 3, 4, 6})
      for (int32_t c = 0; c < 4; ++c) sums4[i][c] = 0;
    for (int32_t a = 0; a < na; ++a) {
      // Keeps a + b within deepest: at deepest 2, a = 1 goes only as far as the mixed derivative
      // and a = 2 takes the plain sum alone.
      const int32_t nb = std::min(kv, deepest - a + 1);
      // Differenced in place only when there is more than the sum to take.
      double* values = q(a, 1);
      // copy returns the end of what it wrote, so stepping back by 4 kv makes values point at the
      // start of col.
      if (nb > 1) values = std::copy(values, values + 4 * int64_t(kv), col) - 4 * int64_t(kv);
      for (int32_t b = 0; b < nb; ++b) {
        if (b >= 1) Difference(values, kv, b, [&](int32_t s) { return vk(spanV + s - b) - vk(ov + s); });
        double* S = sums4[a + 3 * b];
        for (int32_t s = b + 1; s <= kv; ++s) {
          const double bvs = basisV[(s - 1) + kv * (kv - b - 1)];
          for (int32_t c = 0; c < 4; ++c) S[c] += bvs * values[4 * (s - 1) + c];
        }
      }
    }
    auto W = [&](int a, int b) { return sums4[a + 3 * b][3]; };
    for (int32_t c = 0; c < std::min(nc, 3); ++c) {
      auto S = [&](int a, int b) { return sums4[a + 3 * b][c]; };
      double P, Pu, Pv, Puu, Pvv, Puv;
      if (!rational) {
        P = S(0, 0), Pu = S(1, 0), Pv = S(0, 1), Puu = S(2, 0), Pvv = S(0, 2), Puv = S(1, 1);
      } else {
        const double w = W(0, 0);
        // A vanishing weight leaves the result slots of this component as the caller had them. The
        // kept derivatives are cleared so that the normal is built from zeros and not from values
        // of an earlier pass.
        if (std::fabs(w) <= 1e-20) {
          for (auto& k : keep) k[c] = 0;
          continue;
        }
        P = S(0, 0) / w;
        // Solves S = W P, differentiated, for the derivative of P, so each line needs the
        // quotients above it. With W = 2, S = 6, Wu = 1 and Su = 10, P is 3 and Pu is (10 - 3) / 2
        // = 3.5.
        Pu = (S(1, 0) - W(1, 0) * P) / w;
        Pv = (S(0, 1) - W(0, 1) * P) / w;
        Puu = (S(2, 0) - 2 * W(1, 0) * Pu - W(2, 0) * P) / w;
        Pvv = (S(0, 2) - 2 * W(0, 1) * Pv - W(0, 2) * P) / w;
        Puv = (S(1, 1) - W(0, 1) * Pu - W(1, 0) * Pv - W(1, 1) * P) / w;
      }
      result[kP + c] = P;
      if (level != 0) result[kPu + c] = Pu, result[kPv + c] = Pv;
      if (level != 0 && level != 1) result[kPuu + c] = Puu, result[kPvv + c] = Pvv;
      if (level != 0 && level != 1 && level != 2) result[kPuv + c] = Puv;
      keep[0][c] = Pu, keep[1][c] = Pv, keep[2][c] = Puu, keep[3][c] = Pvv, keep[4][c] = Puv;
    }
  };
  // Order 2 already includes the mixed derivative, so level 3 needs no deeper pass.
  evaluate(std::min(level, 2));
  if (level == 0) return;
  // A first-derivative evaluation whose normal needs repair reads the second
  // derivatives too.
  if (level == 1) {
    double n[3];
    Cross(keep[0], keep[1], n);
    // The second pass writes the same point and first derivatives again. As level is still 1, the
    // second derivatives go into keep alone.
    if (Dot(n, n) < tol) evaluate(2);
  }
  double* N = result + kN;
  const double *Pu = keep[0], *Pv = keep[1], *Puu = keep[2], *Pvv = keep[3], *Puv = keep[4];
  Cross(Pu, Pv, N);
  if (Dot(N, N) >= tol) return;
  const double lu = Dot(Pu, Pu), lv = Dot(Pv, Pv), luv = Dot(Puv, Puv);
  // Both tangents have length, so they are nearly parallel rather than collapsed. No repair is
  // tried and the short cross product stands.
  if (lu >= tol2 && lv >= tol2) return;
  double f;
  // One tangent has vanished, so the normal is replaced by a derivative of Pu x Pv in which the
  // vanished factor drops out. On a range from 0 to 1 the factor f is 1 at the start and -1 at the
  // end, which turns the derivative towards the middle of the patch.
  if (lu >= tol2) {
    if (luv >= tol2) f = 1 - 2 * u, Cross(Pu, Puv, N);
    else f = 1 - 2 * v, Cross(Pu, Pvv, N);
  } else {
    if (luv >= tol2) f = 1 - 2 * v, Cross(Puv, Pv, N);
    else f = 1 - 2 * u, Cross(Puu, Pv, N);
  }
  for (int c = 0; c < 3; ++c) N[c] *= f;
  if (Dot(N, N) > tol2) ScaleTo(N, 1e-4);
}

void SRF_EVAL_NURB(const int32_t* data, const double* u, const double* v, const int32_t* level, const float* tol,
                   double* result, int32_t* status) {
  *status = 0;
  const int32_t nu = data[0], nv = data[1], ku = data[2], kv = data[3], rf = data[4];
  SurfaceScratch& s = state.scratch;
  // Counted in 4-byte words, two per double. With ku = kv = 4 this is 512, and the total below
  // comes to 613 words without weights and 1125 with them; the last word leaves room for
  // alignment.
  const int64_t net = 2 * int64_t(ku * kv) * (ku * kv);
  const int64_t need = net + rf * net + 18 + 18 + 2 * int64_t(ku) * ku + 2 * int64_t(kv) * kv + 1;
  if (!s.allocated && !Allocate()) {
    *status = 1;
    return;
  }
  // The old contents are not copied because the kernel refills what it reads. If the larger
  // request fails, allocated stays false and the next call tries again with the raised capacity.
  if (need > s.capacity) {
    MEM_FREE_WORDS(&s.index);
    s.allocated = false;
    s.capacity = need + 10;
    if (!Allocate()) {
      *status = 1;
      return;
    }
  }
  double* dnet = PoolDoubles(s.aligned);
  // These offsets must match the terms of need. wnet has no length when there are no weights.
  double* wnet = dnet + net / 2;
  double* sums = wnet + rf * net / 2;
  double* wsums = sums + 9;
  double* basisU = wsums + 9;
  double* basisV = basisU + ku * ku;
  // After five integers the reals follow in a fixed order: nu + ku knots, nv + kv knots, the
  // weights if rf is 1, then three reals per point.
  const float* uknots = BlobReals(data, 5);
  const float* vknots = uknots + nu + ku;
  const float* weights = vknots + nv + kv;
  const float* points = weights + int64_t(rf) * nu * nv;
  const int32_t three = 3;
  NURB_SRF_KERNEL(&nu, &nv, &ku, &kv, uknots, vknots, u, v, basisU, basisV, &three, weights, points, dnet, wnet,
                  &rf, &three, sums, wsums, level, tol, result);
}

void SRF_EVAL_RATIONAL_BEZIER_NET(const int32_t* data, const double* u, const double* v, const int32_t* level,
                                  const float* tolp, double* result, int32_t* status) {
  const int32_t ku = data[0], kv = data[1], su = data[2], sv = data[3], rf = data[4];
  // Order times number of derivative levels may not pass 100, so level 3 admits orders up to 25. A
  // refusal leaves the result untouched.
  const int64_t levels = int64_t(*level) + 1;
  if (ku * levels > 100 || kv * levels > 100) {
    *status = 1;
    return;
  }
  *status = 0;
  const float* ub = BlobReals(data, 5);
  const float* vb = ub + su + 1;
  const float* ubin = vb + sv + 1;
  const float* vbin = ubin + ku;
  const float* netp = vbin + kv;
  auto local = [](const float* breaks, int32_t count, double x, int32_t& patch, double& delta, double& t) {
    const float xf = static_cast<float>(x);
    patch = PARAM_INTERVAL_FIND(&count, breaks, &xf);
    delta = double(breaks[patch]) - breaks[patch - 1];
    // Position within the patch: with breaks 0, 2, 5 and x = 3 in patch 2, delta is 3 and t is
    // 1/3.
    t = std::fabs(delta) >= 1e-20 ? (x - breaks[patch - 1]) / delta : 0;
  };
  int32_t pa, pb;
  double du, dv, s, t;
  local(ub, su + 1, *u, pa, du, s);
  local(vb, sv + 1, *v, pb, dv, t);
  double A[4][4][4]; // component, du, dv
  const int32_t sixtyFour = 64;
  ZERO_DBL_ARRAY(&A[0][0][0], &sixtyFour);
  auto refresh = [](BasisCache& cache, int32_t k, double x, const float* binomials) {
    // The binomials are not part of the key, so reuse relies on data of equal order carrying equal
    // binomials. The level is not needed in it either, as the table holds four rows every time.
    if (k == cache.order && std::fabs(x - cache.param) < 1e-7) return;
    cache.table.assign(size_t(k) * 4, 0.0);
    const int32_t four = 4;
    RATIONAL_BEZIER_KERNEL(&x, &k, &four, binomials, cache.table.data());
    cache.order = k;
    cache.param = x;
  };
  refresh(state.bezierU, ku, s, ubin);
  refresh(state.bezierV, kv, t, vbin);
  const double* Bu = state.bezierU.table.data();
  const double* Bv = state.bezierV.table.data();
  const int32_t stride = 3 + rf;
  // Neighbouring patches share their edge points. Two patches of order 4 make a row of 7 points,
  // and the second patch starts at point 3, counted from 0.
  const int64_t row = int64_t(su) * (ku - 1) + 1;
  const int64_t i0 = int64_t(pa - 1) * (ku - 1), j0 = int64_t(pb - 1) * (kv - 1);
  for (int32_t j = 0; j < kv; ++j)
    for (int32_t i = 0; i < ku; ++i) {
      const float* q = netp + ((j0 + j) * row + i0 + i) * stride;
      const double w = rf == 1 ? q[3] : 1.0;
      for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) {
          const double f = w * Bv[b * kv + j] * Bu[a * ku + i];
          for (int c = 0; c < 3; ++c) A[c][a][b] += q[c] * f;
          if (rf == 1) A[3][a][b] += f;
        }
    }
  if (rf == 1 && std::fabs(A[3][0][0]) <= 1e-20) {
    *status = 1;
    return;
  }
  for (int c = 0; c < 3; ++c) {
    double P = A[c][0][0], Ps = A[c][1][0], Pt = A[c][0][1], Pss = A[c][2][0], Ptt = A[c][0][2], Pst = A[c][1][1];
    if (rf == 1) {
      const double W = A[3][0][0], Ws = A[3][1][0], Wt = A[3][0][1];
      // P is divided first because the derivatives below use the finished quotients, each relying
      // on those before it.
      P /= W;
      Ps = (Ps - Ws * P) / W;
      Pt = (Pt - Wt * P) / W;
      Pss = (Pss - 2 * Ws * Ps - A[3][2][0] * P) / W;
      Ptt = (Ptt - 2 * Wt * Pt - A[3][0][2] * P) / W;
      Pst = (Pst - Wt * Ps - Ws * Pt - A[3][1][1] * P) / W;
    }
    result[kP + c] = P;
    // The sums are derivatives in the patch's own 0 to 1 parameter, so each order divides once by
    // the patch width: with du = 0.5 a first derivative doubles and a second one grows fourfold.
    // These slots are filled at every level, including 0.
    result[kPu + c] = Ps / du;
    result[kPv + c] = Pt / dv;
    result[kPuu + c] = Pss / (du * du);
    result[kPvv + c] = Ptt / (dv * dv);
    result[kPuv + c] = Pst / (du * dv);
  }
  if (*level == 0) return;
  const float tol = *tolp, tol2 = 0.01f * tol;
  const double *Pu = result + kPu, *Pv = result + kPv, *Puu = result + kPuu, *Pvv = result + kPvv;
  const double* Puv = result + kPuv;
  double* N = result + kN;
  Cross(Pu, Pv, N);
  if (Dot(N, N) > tol) return;
  const double lu = Dot(Pu, Pu), lv = Dot(Pv, Pv);
  // The repair depends on the mixed derivative. If that vanishes too, the short normal stays and
  // the status remains 0.
  if (Dot(Puv, Puv) <= tol2) return;
  const double e = 1e-6f;
  bool blended = true;
  // Pv has vanished, so the change of the normal along u is Pu x Puv. At s = 1 the way into the
  // patch is backwards, which the swapped factors express. The next branch does the same along v
  // for a vanished Pu.
  if (lu >= tol2 && lv < tol2) {
    if (s <= e) Cross(Pu, Puv, N), blended = false;
    else if (1 - s <= e) Cross(Puv, Pu, N), blended = false;
  } else if (lu < tol2) {
    if (t <= e) Cross(Puv, Pv, N), blended = false;
    else if (1 - t <= e) Cross(Pv, Puv, N), blended = false;
  }
  if (blended) {
    const double step = 0.01f;
    // The step points to the nearer half's inside: s = 0.2 gives 0.01 and s = 0.8 gives -0.01.
    Blended(s < 0.5 ? step : -step, t < 0.5 ? step : -step, Pu, Pv, Puu, Pvv, Puv, N);
  }
  if (Dot(N, N) > tol) ScaleTo(N, 1e-4f);
  else *status = 2;
}

} // extern "C"

namespace {

// Sums of one patch against u and v rows: S[c][0..5] = S, Su, Sv, Suu, Svv,
// Suv for every component, the rows up to ND (0 to 2) alone; NU and NV, when
// given, fix the coefficient counts so that the loops unroll (the bicubic
// patch is the common one).
template <int ND, int32_t NU = 0, int32_t NV = 0>
void PolySumsOf(const float* k, int32_t nu, int32_t nv, int32_t comps, const double* Bu, const double* Bv,
                double S[4][6]) {
  if constexpr (NU > 0) nu = NU;
  if constexpr (NV > 0) nv = NV;
  for (int32_t c = 0; c < comps; ++c) {
    // Coefficients come one component after another, u fastest within each. In a 4 x 4 patch the y
    // coefficient for i = 1, j = 2 is at 16 + 8 + 1 = 25.
    const float* kc = k + int64_t(c) * nu * nv;
    double out[6] = {};
#pragma GCC unroll 4
    for (int32_t j = 0; j < nv; ++j) {
      double r0 = 0, r1 = 0, r2 = 0;
#pragma GCC unroll 4
      for (int32_t i = 0; i < nu; ++i) {
        const double x = kc[j * nu + i];
        r0 += Bu[i] * x;
        if constexpr (ND >= 1) r1 += Bu[nu + i] * x;
        if constexpr (ND >= 2) r2 += Bu[2 * nu + i] * x;
      }
      out[0] += Bv[j] * r0;
      if constexpr (ND >= 1) out[1] += Bv[j] * r1, out[2] += Bv[nv + j] * r0;
      if constexpr (ND >= 2) out[3] += Bv[j] * r2, out[4] += Bv[2 * nv + j] * r0, out[5] += Bv[nv + j] * r1;
    }
    // All six are copied, so the orders above ND arrive as zeros rather than old values.
    std::copy(out, out + 6, S[c]);
  }
}

template <int ND>
void PolySumsRows(const float* k, int32_t nu, int32_t nv, int32_t comps, const double* Bu, const double* Bv,
                  double S[4][6]) {
  if (nu == 4 && nv == 4)
    PolySumsOf<ND, 4, 4>(k, nu, nv, comps, Bu, Bv, S);
  else
    PolySumsOf<ND>(k, nu, nv, comps, Bu, Bv, S);
}

void PolySums(const float* k, int32_t nu, int32_t nv, int32_t comps, const double* Bu, const double* Bv, int nd,
              double S[4][6]) {
  // Turns the order known at run time into a template argument, so the inner loops carry no test
  // for it.
  if (nd <= 0)
    PolySumsRows<0>(k, nu, nv, comps, Bu, Bv, S);
  else if (nd == 1)
    PolySumsRows<1>(k, nu, nv, comps, Bu, Bv, S);
  else
    PolySumsRows<2>(k, nu, nv, comps, Bu, Bv, S);
}

// Point and derivatives (P, Pu, Pv, Puu, Pvv, Puv) from the sums, by the
// quotient rule when a weight sum is there and not vanishing; the first
// `count` of them (1, 3 or 6).
void PolyDerivs(const double S[4][6], bool rational, int count, double D[6][3]) {
  const double* W = S[3];
  const bool divide = rational && std::fabs(W[0]) > 1e-20;
  for (int c = 0; c < 3; ++c) {
    const double* s = S[c];
    if (!divide) {
      for (int q = 0; q < count; ++q) D[q][c] = s[q];
      continue;
    }
    const double P = s[0] / W[0];
    D[0][c] = P;
    if (count < 3) continue;
    const double Pu = (s[1] - W[1] * P) / W[0], Pv = (s[2] - W[2] * P) / W[0];
    D[1][c] = Pu, D[2][c] = Pv;
    if (count < 6) continue;
    D[3][c] = (s[3] - 2 * W[1] * Pu - W[3] * P) / W[0];
    D[4][c] = (s[4] - 2 * W[2] * Pv - W[4] * P) / W[0];
    D[5][c] = (s[5] - W[2] * Pu - W[1] * Pv - W[5] * P) / W[0];
  }
}

// Rows above those asked keep what they held: only the asked ones are read.
void PowerRows(int32_t n, double x, int32_t rows, std::vector<double>& table) {
  // Room for three rows whatever is asked, so row a starts at n a and the pointers taken from the
  // table fit every order.
  table.resize(size_t(n) * 3);
  POWER_BASIS_N_DBL(&n, &x, &rows, table.data());
}

} // namespace

extern "C" {

void PW_RATIONAL_SRF_KERNEL(const int32_t* nup, const int32_t* nvp, const int32_t* rationalp,
                            const float* coefficients, double* sp, double* tp, const int32_t* levelp,
                            const float* tolp, double* result, int32_t* status) {
  const int32_t nu = *nup, nv = *nvp, level = *levelp;
  const bool rational = *rationalp == 1;
  const int32_t comps = rational ? 4 : 3;
  const double s = *sp, t = *tp;
  const int32_t nd = std::min(level, 2);
  BasisCache &cu = state.polyU, &cv = state.polyV;
  if (nu != cu.order || nd != state.polyRows || std::fabs(s - cu.param) > 1e-7) {
    PowerRows(nu, s, nd, cu.table);
    cu.order = nu, cu.param = s;
  }
  if (nv != cv.order || nd != state.polyRows || std::fabs(t - cv.param) > 1e-7) {
    PowerRows(nv, t, nd, cv.table);
    cv.order = nv, cv.param = t;
  }
  // Must come after both tests. Set between them, it would let the v table pass as current while
  // it lacks the rows now asked for.
  state.polyRows = nd;
  *status = 0;
  double S[4][6] = {};
  PolySums(coefficients, nu, nv, comps, cu.table.data(), cv.table.data(), nd, S);
  double D[6][3];
  PolyDerivs(S, rational, nd == 0 ? 1 : nd == 1 ? 3 : 6, D);
  for (int c = 0; c < 3; ++c) result[kP + c] = D[0][c];
  if (level == 0) return;
  for (int c = 0; c < 3; ++c) result[kPu + c] = D[1][c], result[kPv + c] = D[2][c];
  if (nd == 2) {
    for (int c = 0; c < 3; ++c) result[kPuu + c] = D[3][c], result[kPvv + c] = D[4][c];
    if (level >= 3)
      for (int c = 0; c < 3; ++c) result[kPuv + c] = D[5][c];
  }
  double* N = result + kN;
  const float tol = *tolp;
  Cross(D[1], D[2], N);
  if (Dot(N, N) > tol) return;
  // Second derivatives for the repair.
  if (level == 1) {
    // The cached tables gain their second-derivative rows here while polyRows stays 1. That does
    // no harm to a later level 1 call, which reads only the first two rows.
    PowerRows(nu, s, 2, cu.table);
    PowerRows(nv, t, 2, cv.table);
    PolySums(coefficients, nu, nv, comps, cu.table.data(), cv.table.data(), 2, S);
    PolyDerivs(S, rational, 6, D);
  }
  const double *Pu = D[1], *Pv = D[2], *Puu = D[3], *Pvv = D[4], *Puv = D[5];
  const double X[3] = {S[0][5], S[1][5], S[2][5]};
  const float tol2 = 0.01f * tol;
  const double lu = Dot(Pu, Pu), lv = Dot(Pv, Pv), luv = Dot(Puv, Puv);
  // kFinal means N is already set by a one-sided product at an edge, kBlended steps a little in
  // both directions, and kOpposite crosses the remaining tangent with the one on the opposite edge
  // of the patch.
  enum { kBlended, kOpposite, kFinal } form;
  if (luv > tol2) {
    if (lu >= tol2 && lv <= tol2) {
      form = kBlended;
      if (s <= 1e-6) Cross(Pu, Puv, N), form = kFinal;
      else if (1 - s <= 1e-6) Cross(Puv, Pu, N), form = kFinal;
    } else if (lu >= tol2) {
      form = kBlended;
    } else {
      form = t > 1e-6 && t < 1 - 1e-6 ? kBlended : kOpposite;
    }
  } else {
    form = kOpposite;
  }
  if (form == kBlended) {
    // The step turns back only from 0.99 on, which is enough to stay within the patch: 0.98 goes
    // to 0.99, and 0.995 to 0.985.
    Blended(s < 0.99 ? 0.01 : -0.01, t < 0.99 ? 0.01 : -0.01, Pu, Pv, Puu, Pvv, X, N);
  } else if (form == kOpposite) {
    if (lu > tol2 && lv > tol2) {
      N[0] = N[1] = N[2] = 0;
      *status = 2;
      return;
    }
    double E[3], T[3];
    const bool alongU = lu > tol2;
    const double* e = alongU ? Pu : Pv;
    // Picks the edge farther away. The sign keeps the lower parameter first in the product: at s =
    // 0.2 it is the tangent here times the one at 1, at s = 0.8 the one at 0 times the tangent
    // here.
    const double other = alongU ? (t <= 0.5 ? 1.0 : 0.0) : (s <= 0.5 ? 1.0 : 0.0);
    const double sign = other == 1.0 ? 1.0 : -1.0;
    // T starts as the tangent itself. If the weight on the far edge vanishes it stays so, the
    // product with E is zero, and the status below becomes 2.
    for (int c = 0; c < 3; ++c) E[c] = sign * e[c], T[c] = alongU ? Pu[c] : Pv[c];
    // A table of its own, because the cached ones are keyed to s and t and must not take the
    // edge's values.
    std::vector<double> fresh;
    PowerRows(alongU ? nv : nu, other, 2, fresh);
    double S2[4][6] = {};
    if (alongU) PolySums(coefficients, nu, nv, comps, cu.table.data(), fresh.data(), 1, S2);
    else PolySums(coefficients, nu, nv, comps, fresh.data(), cv.table.data(), 1, S2);
    const int q = alongU ? 1 : 2;
    if (!rational) {
      for (int c = 0; c < 3; ++c) T[c] = S2[c][q];
    } else if (std::fabs(S2[3][0]) >= 1e-20) {
      for (int c = 0; c < 3; ++c) {
        const double P = S2[c][0] / S2[3][0];
        T[c] = (S2[c][q] - S2[3][q] * P) / S2[3][0];
      }
    }
    Cross(E, T, N);
  }
  if (std::sqrt(Dot(N, N)) < 1e-20) {
    N[0] = N[1] = N[2] = 0;
    *status = 2;
  } else {
    ScaleTo(N, 1e-4f);
  }
}

void SRF_EVAL_PW_RATIONAL(const int32_t* data, const double* u, const double* v, const int32_t* level,
                          const float* tol, double* result, int32_t* status) {
  const int32_t nu = data[0], nv = data[1], hu = data[2], hv = data[3], rf = data[4];
  const float* ub = BlobReals(data, 5);
  const float* vb = ub + hu;
  auto locate = [](const float* b, int32_t h, double x, int32_t& i, double& delta) {
    // hu and hv count breaks, one more than patches. Starting from the last patch covers x at or
    // beyond the final break, and x below the first falls into patch 1. With breaks 0, 2, 5, both
    // 3 and 5 give patch 2.
    i = h - 1;
    for (int32_t k = 1; k <= h - 1; ++k)
      if (x < b[k]) {
        i = k;
        break;
      }
    delta = double(b[i]) - b[i - 1];
    return std::fabs(delta) > 1e-20;
  };
  int32_t i, j;
  double du, dv;
  if (!locate(ub, hu, *u, i, du) || !locate(vb, hv, *v, j, dv)) {
    *status = 1;
    return;
  }
  double s = (*u - ub[i - 1]) / du, t = (*v - vb[j - 1]) / dv;
  *status = 0;
  const int64_t patch = int64_t(3 + rf) * nu * nv;
  // Patches follow each other with u fastest. With four u breaks, patch i = 2, j = 3 comes after 2
  // * 3 + 1 = 7 others.
  const float* k = vb + hv + patch * ((j - 1) * int64_t(hu - 1) + (i - 1));
  PW_RATIONAL_SRF_KERNEL(&nu, &nv, &rf, k, &s, &t, level, tol, result, status);
  const int32_t L = *level;
  // Turns derivatives in the patch's 0 to 1 parameters into surface ones. The normal is a product
  // of one u and one v derivative, hence du * dv; a repaired one is divided as well, so its length
  // is no longer 1e-4 in general. The level tests match those in the kernel, so slots it did not
  // write are not scaled.
  if (L >= 1) {
    for (int c = 0; c < 3; ++c) result[kN + c] /= du * dv, result[kPu + c] /= du, result[kPv + c] /= dv;
  }
  if (L >= 2)
    for (int c = 0; c < 3; ++c) result[kPuu + c] /= du * du, result[kPvv + c] /= dv * dv;
  if (L >= 3)
    for (int c = 0; c < 3; ++c) result[kPuv + c] /= du * dv;
}

} // extern "C"
