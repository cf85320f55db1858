// Curves given in any order and direction put into one chain, end to start.
#include <cmath>
#include <cstdint>

#include "sgm/builders/coincident_ends.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/fit/curve_refit.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

float Dist(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Word 4 is the orientation flag, 0 or 1. Toggling it reverses the curve without touching its
// geometry.
void Toggle(int32_t* curve) { curve[4] = 1 - curve[4]; }

// Point (and first derivative at level 1) at t; the evaluator's status.
int32_t At(const int32_t* curve, float t, int32_t level, float* out) {
  float r[48];
  int32_t st = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &st);
  utlcopywords(r, out, level == 0 ? 3 : 6);
  return st;
}

// Grows a chain from one starting curve by looking for a curve with an end at B, the chain's free
// end. The input is copied to W first, because the placed curves are written over it in curves.
// Selector 1 only joins ends that meet, 2 also reports distances on failure, and 3 trims curves to
// meet when none do.
struct Chain {
  int32_t selector, n;
  int32_t* index;
  int32_t* curves;
  int32_t* used;
  float* S;
  float* E;
  float* report;
  int32_t* W; // the work array as words: the curves' copies after set-up
  float* dw;  // the same array as reals: the end derivatives before set-up
  int32_t* saved;
  int32_t* closed;
  int32_t* status;
  float* gap;
  float* pair;

  // tol decides duplicates, closure and the fallback join; tol2, never larger, decides the direct
  // joins in Pass.
  float tol = 0, tol2 = 0;
  int32_t k = 0, nearest = 0;
  float A[3] = {}, B[3] = {};
  // The one pair of coinciding curves that is tracked. pending is set while the last curve put on
  // by a tracked step belongs to that pair.
  int32_t dupI = 0, dupJ = 0;
  bool dup = false, pending = false;

  float* Sp(int32_t j) const { return S + 3 * (j - 1); }
  float* Ep(int32_t j) const { return E + 3 * (j - 1); }
  // Copy goes by the curve's input number through saved, Placed by chain position through index.
  // The two agree only while the order is unchanged.
  int32_t* Copy(int32_t j) const { return W + saved[j - 1] - 1; }
  int32_t* Placed(int32_t pos) const { return curves + index[pos - 1] - 1; }
  bool Member(int32_t j) const { return j == dupI || j == dupJ; }
  // Keeps the twin from following directly, which would run the chain straight back along the same
  // path. With curves 2 and 5 as the pair, placing 2 bars 5 until another curve has been added.
  bool Blocked(int32_t j) const { return dup && pending && Member(j); }

  void SetEnds(const float* a, const float* b) {
    utlcopywords(a, A, 3);
    utlcopywords(b, B, 3);
  }

  // The copy of curve j appended at chain position k + 1.
  void Append(int32_t j, bool bookkeeping) {
    // Placed(k) needs index[k - 1], so positions must be filled in order. With index[1] = 31, a
    // 40-word curve goes to word 31 and index[2] becomes 71. A reversal has to be made on the copy
    // beforehand, as its words are taken as they stand.
    used[j - 1] = 1;
    ++k;
    const int32_t L = saved[j] - saved[j - 1];
    utlcopywords(Copy(j), Placed(k), L);
    index[k] = index[k - 1] + L;
    if (bookkeeping && dup) pending = Member(j);
  }

  // One pass over the unused curves in input order; the best candidate.
  void Pass(float& best, int32_t& bestCurve, bool& bestReversed) {
    // best starts afresh in each pass, while gap and nearest carry over from pass to pass until a
    // trim resets them.
    best = 1e36f;
    bestCurve = 0;
    bestReversed = false;
    for (int32_t j = 1; j <= n; ++j) {
      if (used[j - 1] != 0 || Blocked(j)) continue;
      const float dS = Dist(B, Sp(j));
      if (dS <= tol2) {
        Append(j, true);
        // B moves at once, so later curves in this same pass are measured from the new end.
        // Earlier ones that now fit wait for the next pass.
        SetEnds(Sp(j), Ep(j));
        continue;
      }
      if (dS < *gap) {
        *gap = dS;
        nearest = j;
      }
      if (dS < best) {
        best = dS;
        bestCurve = j;
        bestReversed = false;
      }
      const float dE = Dist(B, Ep(j));
      if (dE <= tol2) {
        Toggle(Copy(j));
        Append(j, true);
        // The curve is traversed backwards, so its stored end meets the chain and its stored start
        // becomes the new free end.
        SetEnds(Ep(j), Sp(j));
      }
      if (dE < *gap) {
        *gap = dE;
        nearest = j;
      }
      if (dE < best) {
        best = dE;
        bestCurve = j;
        bestReversed = true;
      }
    }
  }

  // End distances of the placed curves to curve k + 1 and the closest pair.
  void Report() {
    const int32_t c = k + 1;
    if (c > n) return; // no curve left to measure against
    *gap = 1e10f;
    for (int32_t i = 1; i <= k; ++i) {
      const float* ends[4][2] = {{Ep(i), Sp(c)}, {Ep(i), Ep(c)}, {Sp(i), Sp(c)}, {Sp(i), Ep(c)}};
      for (int32_t q = 0; q < 4; ++q) {
        const float v = Dist(ends[q][0], ends[q][1]);
        report[4 * (i - 1) + q] = v;
        if (v < *gap) *gap = v;
        // Tested after the update, so both a new minimum and a tie copy their points; among equal
        // distances the last pair stands.
        if (v == *gap) {
          utlcopywords(ends[q][0], pair, 3);
          utlcopywords(ends[q][1], pair + 3, 3);
        }
      }
    }
  }

  // The chain's last curve and the nearest candidate trimmed to meet, the
  // candidate appended; false when there is none or the trim fails.
  bool TrimAppend(bool distanceVariant) {
    const int32_t c = nearest;
    // nearest can name a curve that has been placed since it was noted, and such a curve must not
    // be added twice.
    if (c == 0 || used[c - 1] != 0) return false;
    const float limit = 0.1f * tol;
    int32_t st = 0;
    // The trim acts on the placed curve and on the work copy, so Append afterwards carries the
    // trimmed words into the chain.
    CRV_PAIR_TRIM_TO_MEET(Placed(k), Copy(c), &limit, &st);
    if (st != 0) return false;
    At(Copy(c), 0, 0, Sp(c));
    At(Copy(c), 1, 0, Ep(c));
    At(Placed(k), 0, 0, Sp(k));
    At(Placed(k), 1, 0, Ep(k));
    const bool stored = Copy(c)[4] == 0;
    Append(c, false);
    if (distanceVariant) {
      // The end nearer to the old free end is taken as the joint. If that is the curve's end, the
      // curve, now at position k, is reversed where it lies.
      if (Dist(B, Sp(c)) < Dist(B, Ep(c))) {
        SetEnds(Sp(c), Ep(c));
      } else {
        Toggle(Placed(k));
        SetEnds(Ep(c), Sp(c));
      }
    } else if (stored) {
      SetEnds(Sp(c), Ep(c));
    } else {
      SetEnds(Ep(c), Sp(c));
    }
    *gap = 1e10f;
    nearest = 0;
    return true;
  }

  void Closure() {
    *closed = 0;
    // The first six reals of S are reused for the chain's two outer points, which is possible
    // because the search has finished with the curves' ends.
    int32_t st = At(Placed(1), 0, 0, S);
    const int32_t st2 = At(Placed(n), 1, 0, S + 3);
    if (st == 0) st = st2;
    float d = Dist(S + 3, S);
    if (selector == 3 && d > tol) {
      const float limit = 0.1f * tol;
      int32_t trim = 0;
      CRV_PAIR_TRIM_TO_MEET(Placed(1), Placed(n), &limit, &trim);
      // A successful trim counts as closed: d becomes tol, which passes the test below and is also
      // the gap reported.
      if (trim == 0) d = tol;
      if (st == 0) st = trim;
    }
    *closed = d <= tol ? 1 : 0;
    *gap = d;
    *status = st;
  }

  void Run();
};

void Chain::Run() {
  *status = 0;
  float minLen = 1e10f;
  for (int32_t j = 1; j <= n; ++j) {
    int32_t* c = curves + index[j - 1] - 1;
    float s[6], e[6];
    int32_t st = At(c, 0, 1, s);
    if (st == 0) st = At(c, 1, 1, e);
    // Leaves before any curve has been moved, so the caller's curves are unchanged.
    if (st != 0) {
      *status = st;
      return;
    }
    utlcopywords(s, Sp(j), 3);
    utlcopywords(s + 3, dw + 6 * (j - 1), 3);
    utlcopywords(e, Ep(j), 3);
    utlcopywords(e + 3, dw + 6 * (j - 1) + 3, 3);
    minLen = std::fmin(minLen, CRV_LENGTH_F(c));
  }
  tol = GeoToleranceOrDefault(1);

  // Only the first coinciding pair is recorded. The cheap test of the ends, in either direction,
  // spares most pairs the full deviation measurement.
  for (int32_t i = 1; i < n && !dup; ++i)
    for (int32_t j = i + 1; j <= n; ++j) {
      const bool starts = Dist(Sp(i), Sp(j)) <= tol || Dist(Sp(i), Ep(j)) <= tol;
      const bool ends = Dist(Ep(i), Ep(j)) <= tol || Dist(Ep(i), Sp(j)) <= tol;
      if (!starts || !ends) continue;
      float deviation = 0;
      int32_t flag = 0;
      CRV_CRV_DEVIATION(curves + index[i - 1] - 1, curves + index[j - 1] - 1, &tol, &deviation, &flag);
      if (deviation <= tol) {
        dup = true;
        dupI = i;
        dupJ = j;
        break;
      }
    }
  // Joins are held to half the shortest curve's length: with tol = 0.001 and a shortest curve of
  // 0.0012, tol2 is 0.0006.
  tol2 = 0.5f * minLen <= tol ? 0.5f * minLen : tol;

  int32_t s = 1;
  // Supplies the curve to start from, and must run before the copies below overwrite the end
  // derivatives in the same work array. That array therefore has to hold the larger of 6n reals
  // and all the curves' words.
  PTS_FIND_COINCIDENT(&n, &tol2, S, E, dw, &s);

  utlclearwords(used, n);
  used[s - 1] = 1;
  utlcopywords(curves, W, index[n] - 1);
  utlcopywords(index, saved, n + 1);
  if (s != 1) {
    const int32_t L = saved[s] - saved[s - 1];
    // The starting curve goes to the front of curves. Its overwritten neighbours survive in W,
    // from which later ones are appended.
    utlcopywords(Copy(s), Placed(1), L);
    index[1] = index[0] + L;
  }
  k = 1;
  SetEnds(Sp(s), Ep(s));
  *gap = 1e10f;
  nearest = 0;
  pending = dup && Member(s);
  bool startReversed = false;

  for (;;) {
    const int32_t k0 = k;
    float best;
    int32_t bestCurve;
    bool bestReversed;
    Pass(best, bestCurve, bestReversed);
    // A fallback for when the pass joined nothing: the closest end is accepted between tol2 and
    // tol. Where the two are equal it can find nothing the pass did not.
    if (k == k0 && best < tol && bestCurve != 0 && !Blocked(bestCurve)) {
      if (bestReversed) Toggle(Copy(bestCurve));
      Append(bestCurve, true);
      if (bestReversed) SetEnds(Ep(bestCurve), Sp(bestCurve));
      else SetEnds(Sp(bestCurve), Ep(bestCurve));
    }
    if (k == 1) {
      // Nothing meets the starting curve's end, so it is reversed once and the chain is grown from
      // its other end. Selector 3 keeps the direction and tries a trim instead.
      if (!startReversed && selector != 3) {
        startReversed = true;
        Toggle(Placed(1));
        SetEnds(Ep(s), Sp(s));
        continue;
      }
      if (selector == 2) Report();
      if (selector == 3 && TrimAppend(true)) continue;
      *status = 1;
      return;
    }
    if (k == n) {
      Closure();
      return;
    }
    // A round that adds nothing must trim a curve on or give up, so the loop cannot repeat without
    // progress.
    if (k == k0) {
      if (selector == 2) Report();
      if (selector == 3 && TrimAppend(false)) continue;
      *status = 1;
      return;
    }
  }
}

void ChainCurves(int32_t selector, const int32_t* n, int32_t* index, int32_t* curves, int32_t* used, float* S,
                 float* E, float* report, float* work, int32_t* saved, int32_t* closed, int32_t* status, float* gap,
                 float* pair) {
  // A count below 1 names no curve: refused before any array is touched.
  if (*n < 1) {
    *status = 1;
    return;
  }
  Chain c{selector, *n, index, curves, used, S, E, report, reinterpret_cast<int32_t*>(work), work, saved,
          closed, status, gap, pair};
  c.Run();
}

} // namespace

extern "C" {

// Fails with status 1 when the curves do not meet; gap then holds the smallest distance noted from
// the free end.
void CRV_CHAIN_CURVES(const int32_t* n, int32_t* index, int32_t* curves, int32_t* used, float* S, float* E,
                      float* work, int32_t* saved, int32_t* closed, int32_t* status, float* gap) {
  ChainCurves(1, n, index, curves, used, S, E, nullptr, work, saved, closed, status, gap, nullptr);
}

// Chains as the plain variant does, but on failure fills report with four end distances per placed
// curve, and pair with the closest two points.
void CRV_CHAIN_CURVES_B(const int32_t* n, int32_t* index, int32_t* curves, int32_t* used, float* S, float* E,
                        float* report, float* work, int32_t* saved, int32_t* closed, int32_t* status, float* gap,
                        float* pair) {
  ChainCurves(2, n, index, curves, used, S, E, report, work, saved, closed, status, gap, pair);
}

// May alter the geometry: curves that do not meet are trimmed or closed up where the trim
// succeeds.
void CRV_CHAIN_CURVES_C(const int32_t* n, int32_t* index, int32_t* curves, int32_t* used, float* S, float* E,
                        float* work, int32_t* saved, int32_t* closed, int32_t* status, float* gap) {
  ChainCurves(3, n, index, curves, used, S, E, nullptr, work, saved, closed, status, gap, nullptr);
}

} // extern "C"
