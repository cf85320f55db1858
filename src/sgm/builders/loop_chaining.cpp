// One trimming loop's boundary curves put into a chain (ordered, oriented,
// gaps closed at the crossing of the end tangents), and the pieces along a
// collapsed side of the surface that close a loop meeting that side twice.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/coincident_ends.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/loop_chaining.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Puts the curves of a trimming loop head to tail and closes loops along collapsed sides.
// CRV_ENDS_MATCH measures the curve ends, copies the curves out, and then repeatedly takes the
// unused curve with an end nearest the chain's current end. A near curve is only turned round
// where needed, while a distant one goes through CRV_PAIR_END_MATCH. The two collapsed-edge
// routines do the same job on different data: one inserts a line blob into a pool of curves, the
// other a cubic segment into a fitted loop. Both shift what is stored behind the insertion and
// update the counts and positions.
constexpr float kNearSide = 0.01f;     // curve ends on a side, in patch units
constexpr float kNearUnitSide = 0.001f; // segment ends on a side of the unit square

float Dist3(const float* a, const float* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Point and first derivative at t; the evaluator's status.
int32_t PointAndTangent(const int32_t* curve, float t, float* p, float* d) {
  float r[12];
  const int32_t level = 1;
  int32_t st = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &st);
  // On failure p and d keep their old contents.
  if (st != 0) return st;
  std::copy(r, r + 3, p);
  if (d) std::copy(r + 3, r + 6, d);
  return 0;
}

} // namespace

extern "C" {

float VEC_PAIR_NORMALIZE(float* a, float* b, const float* tol) {
  const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // The 0 returned here passes a test for nearly parallel vectors, and a and b keep their lengths.
  if (la <= *tol || lb <= *tol) return 0;
  for (int i = 0; i < 3; ++i) {
    a[i] /= la;
    b[i] /= lb;
  }
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void CRV_PAIR_END_MATCH(const int32_t* sense, int32_t* A, int32_t* B, const float* tol, int32_t* status) {
  const int32_t keepA19 = A[19], keepB18 = B[18], keepB19 = B[19];
  *status = 0;
  // Word 4 holds the direction as 0 or 1. The flip happens before any evaluation and stays in
  // place on every return, the failing ones included.
  if (*sense < 0) B[4] = 1 - B[4];
  float tA = 1, tB = 0;
  const float LA = CRV_LENGTH_F(A), LB = CRV_LENGTH_F(B);
  const float unitTol = 1e-6f;
  bool met = false;
  for (int it = 0; it < 25 && !met; ++it) {
    float pa[3], da[3], pb[3], db[3];
    if (int32_t st = PointAndTangent(A, tA, pa, da); st != 0) {
      *status = st;
      return;
    }
    if (int32_t st = PointAndTangent(B, tB, pb, db); st != 0) {
      *status = st;
      return;
    }
    // Besides testing the angle, the call normalises da and db in place, and the lines below use
    // them in that form. A cosine of 0.95 is an angle of about 18 degrees. The test comes before
    // the distance test, so nearly parallel ends give status 2 even where they already touch.
    if (std::fabs(VEC_PAIR_NORMALIZE(da, db, &unitTol)) > 0.95f) {
      *status = 2;
      return;
    }
    const float dx = pa[0] - pb[0], dy = pa[1] - pb[1];
    if (std::sqrt(dx * dx + dy * dy) <= *tol) {
      met = true;
      break;
    }
    const float w = db[1] * da[0] - da[1] * db[0];
    if (std::fabs(w) <= 1e-6f) return;
    // The two steps solve pa + s da = pb + u db in x and y. With pa = (0, 0), da = (1, 0), pb =
    // (0.1, 0.1), db = (0, 1), w is 1, s is 0.1 and u is -0.1; both tangents then reach (0.1, 0).
    tA += (dy * db[0] - dx * db[1]) / w;
    tB += (dy * da[0] - dx * da[1]) / w;
    if (tA < 0.7f || tA > 1.3f || tB < -0.3f || tB > 0.3f) {
      *status = 1;
      return;
    }
  }
  if (!met) *status = 1;
  const float a18 = BlobReal(A, 18), a19 = BlobReal(A, 19), b18 = BlobReal(B, 18), b19 = BlobReal(B, 19);
  SetBlobReal(A, 19, a18 + tA * (a19 - a18));
  // With sense < 0, tB counts back from word 19: a range of 0 to 10 and tB = 0.1 give a new word
  // 19 of 9. Otherwise word 18 moves, and becomes 1.
  if (*sense < 0) SetBlobReal(B, 19, b18 + (1 - tB) * (b19 - b18));
  else SetBlobReal(B, 18, b18 + tB * (b19 - b18));
  // Word 20 goes back to -1 whenever the range words change, before the lengths are taken again
  // and once more after a restore.
  SetBlobReal(A, 20, -1);
  SetBlobReal(B, 20, -1);
  if (CRV_LENGTH_F(A) > 2 * LA || CRV_LENGTH_F(B) > 2 * LB) {
    *status = 2;
    A[19] = keepA19;
    B[18] = keepB18;
    B[19] = keepB19;
    SetBlobReal(A, 20, -1);
    SetBlobReal(B, 20, -1);
  }
}

void CRV_ENDS_MATCH(const int32_t* np, int32_t* p, int32_t* pool, int32_t* used, float* S, float* E, float* work,
                    int32_t* pcopy) {
  const int32_t n = *np;
  if (n < 1) return;
  auto curve = [&](int32_t i) { return pool + (p[i] - 1); }; // 0-based i
  float* T = work;
  float shortest = 0;
  for (int32_t i = 0; i < n; ++i) {
    // A failed evaluation leaves before p or the pool has been written, so the loop stays as it
    // was.
    if (PointAndTangent(curve(i), 0, S + 3 * i, T + 6 * i) != 0) return;
    if (PointAndTangent(curve(i), 1, E + 3 * i, T + 6 * i + 3) != 0) return;
    const float L = CRV_LENGTH_F(curve(i));
    shortest = i == 0 ? L : std::min(shortest, L);
  }
  // Half the shortest length caps the tolerance, so that the two ends of a short curve are not
  // taken for one point. With a shortest curve of 0.004 the tolerance is at most 0.002.
  const float tol = std::min(0.5f * shortest, GeoToleranceOrDefault(0));
  int32_t k = 1;
  PTS_FIND_COINCIDENT(&n, &tol, S, E, T, &k);
  const int32_t first = k - 1;

  // Every curve is copied out first, so the chain can be written back over
  // the loop's words in any order.
  int32_t* copies = reinterpret_cast<int32_t*>(work + 6 * static_cast<int64_t>(n));
  std::vector<int64_t> at(n);
  int64_t off = 0;
  for (int32_t i = 0; i < n; ++i) {
    at[i] = off;
    const int32_t len = curve(i)[1];
    std::memcpy(copies + off, curve(i), 4 * static_cast<size_t>(len));
    off += len;
    pcopy[i] = p[i];
  }
  std::fill(used, used + n, 0);
  used[first] = 1;
  // The curves are written back to back from the lowest position, so they must fill one unbroken
  // run of the pool; a gap or a foreign curve between them would be overwritten.
  const int32_t base = *std::min_element(pcopy, pcopy + n);
  int32_t next = base;
  // Appends a copied curve at next and returns its 1-based position. Word 1 of a curve is its
  // length in words.
  auto place = [&](int32_t i) {
    int32_t* c = copies + at[i];
    std::memcpy(pool + (next - 1), c, 4 * static_cast<size_t>(c[1]));
    const int32_t here = next;
    next += c[1];
    return here;
  };
  p[0] = place(first);
  float Q[3];
  std::copy(E + 3 * first, E + 3 * first + 3, Q);
  for (int32_t placed = 1; placed < n; ++placed) {
    int32_t best = -1;
    bool atEnd = false;
    float bestD = 0;
    for (int32_t v = 0; v < n; ++v) {
      // Candidates are visited from both ends of the list inwards: for n = 5 the order is 0, 4, 1,
      // 3, 2. The comparisons are strict, so on equal distance the one visited earlier wins, and a
      // curve's start wins over its end.
      const int32_t i = v % 2 == 0 ? v / 2 : n - 1 - v / 2;
      if (used[i]) continue;
      const float ds = Dist3(S + 3 * i, Q), de = Dist3(E + 3 * i, Q);
      if (best < 0 || ds < bestD) best = i, bestD = ds, atEnd = false;
      if (de < bestD) best = i, bestD = de, atEnd = true;
    }
    int32_t* c = copies + at[best];
    if (bestD <= tol) {
      if (atEnd) c[4] = 1 - c[4];
    } else {
      const int32_t sense = atEnd ? -1 : 1;
      int32_t st = 0;
      // The previous curve is already in the pool and is changed there, while the next one is
      // changed in its copy and placed afterwards. Both keep their word count, so next stays
      // valid.
      CRV_PAIR_END_MATCH(&sense, pool + (p[placed - 1] - 1), c, &tol, &st);
    }
    used[best] = 1;
    // The chain goes on from the far end of the chosen curve, as measured before any matching.
    const float* q = atEnd ? S + 3 * best : E + 3 * best;
    std::copy(q, q + 3, Q);
    p[placed] = place(best);
  }
  p[n] = next;
}

void LOOP_ADD_COLLAPSED_EDGE_LINES(const float* box, const int32_t* direction, const int32_t* sides,
                                   const int32_t* loops, int32_t* perLoop, int32_t* positions, int32_t* pool,
                                   int32_t* pcopy, float* SE) {
  if (*loops < 1 || perLoop[0] < 1) return;
  const int axis = *direction == 2 ? 1 : 0, other = 1 - axis;
  const float lo = box[2 * axis], hi = box[2 * axis + 1];
  const int32_t n = perLoop[0];
  float minV = 1e30f, maxV = -1e30f;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* c = pool + (positions[i] - 1);
    if (PointAndTangent(c, 0, SE + 6 * i, nullptr) != 0 || PointAndTangent(c, 1, SE + 6 * i + 3, nullptr) != 0)
      return;
    minV = std::min({minV, SE[6 * i + axis], SE[6 * i + 3 + axis]});
    maxV = std::max({maxV, SE[6 * i + axis], SE[6 * i + 3 + axis]});
  }
  auto nearSide = [&](float x, bool low) { return low ? x <= lo + kNearSide : x >= hi - kNearSide; };
  // A curve with both ends on a flagged side counts as already running along it, and then neither
  // side gets a line.
  for (int32_t i = 0; i < n; ++i)
    for (const bool low : {true, false})
      if (sides[low ? 0 : 1] && nearSide(SE[6 * i + axis], low) && nearSide(SE[6 * i + 3 + axis], low)) return;

  int32_t total = 0;
  for (int32_t L = 0; L < *loops; ++L) total += perLoop[L];
  for (const bool low : {true, false}) {
    if (!sides[low ? 0 : 1] || !(low ? minV <= lo + kNearSide : maxV >= hi - kNearSide)) continue;
    float hits[2];
    int found = 0;
    // Each curve gives at most one hit, its start being tested first. n and SE still describe the
    // original curves on the second pass, so a line added for the low side is not examined for the
    // high one.
    for (int32_t i = 0; i < n && found < 2; ++i) {
      if (nearSide(SE[6 * i + axis], low)) hits[found++] = SE[6 * i + other];
      else if (nearSide(SE[6 * i + 3 + axis], low)) hits[found++] = SE[6 * i + 3 + other];
    }
    // Hits this close together leave no gap worth a line. On a low u side at 0, hits at v = 0.2
    // and 0.8 give a line from (0, 0.2) to (0, 0.8).
    if (found < 2 || std::fabs(hits[0] - hits[1]) <= kNearSide) continue;
    const float side = low ? lo : hi;
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    a[axis] = b[axis] = side;
    a[other] = hits[0];
    b[other] = hits[1];
    int32_t line[64] = {};
    const int32_t none = 0, company = 0;
    GEO_BUILD_STRAIGHT_LINE(a, b, &none, nullptr, &company, line);
    // Rounded up to an even count, so the shifted curves keep the parity of their positions: a
    // line of 25 words moves them by 26.
    const int32_t shift = line[1] + (line[1] % 2);
    int32_t end = 0; // words of the pool in use
    for (int32_t i = 0; i < total; ++i) end = std::max(end, positions[i] - 1 + pool[positions[i] - 1 + 1]);
    // Copied from the top down because source and target overlap; going upwards would overwrite
    // words not yet moved.
    for (int32_t w = end - 1; w >= 0; --w) pool[w + shift] = pool[w];
    std::fill(pool, pool + shift, 0);
    std::memcpy(pool, line, 4 * static_cast<size_t>(line[1]));
    std::copy(positions, positions + total, pcopy);
    positions[0] = 1;
    for (int32_t i = 0; i < total; ++i) positions[i + 1] = pcopy[i] + shift;
    ++total;
    ++perLoop[0];
  }
}

void TRIM_LOOP_ADD_COLLAPSED_EDGE_SEG(int32_t* e, int32_t* counts, const int32_t* direction, const int32_t* sides,
                                      int32_t* s, float* segs, const float* box) {
  // u cubic in words 0..3, v cubic in 4..7; box words 8..11.
  const int axis = *direction == 2 ? 1 : 0, other = 1 - axis;
  for (const bool low : {true, false}) {
    if (!sides[low ? 0 : 1]) continue;
    const float reach = box[2 * axis + (low ? 0 : 1)];
    // The loop's box does not reach this side: a low bound of 0.05 exceeds 0.001, so the low side
    // is skipped.
    if (low ? reach > kNearUnitSide : reach < 1 - kNearUnitSide) continue;
    auto onSide = [&](float x) { return low ? x <= kNearUnitSide : x >= 1 - kNearUnitSide; };
    struct Hit {
      float at;
      int32_t edge;
      bool start;
    } hits[2];
    int found = 0;
    int32_t firstSeg = 0;
    // firstSeg advances in the loop header, so it stays right when an empty edge is skipped.
    for (int32_t j = 0; j < *e && found < 2; firstSeg += counts[j], ++j) {
      if (counts[j] < 1) continue;
      const float* f = segs + 12 * static_cast<int64_t>(firstSeg);
      const float* l = segs + 12 * static_cast<int64_t>(firstSeg + counts[j] - 1);
      if (onSide(f[4 * axis])) hits[found++] = {f[4 * other], j, true};
      else if (onSide(l[4 * axis + 1])) hits[found++] = {l[4 * other + 1], j, false};
    }
    if (found < 2 || std::fabs(hits[0].at - hits[1].at) <= kNearUnitSide) continue;
    // The new edge runs from where the loop arrives at the side to where it
    // leaves it, so it joins both neighbours head to tail.
    int32_t place;
    float from, to;
    if (!hits[0].start) {
      place = hits[0].edge + 1;
      from = hits[0].at;
      to = hits[1].at;
    } else {
      // The side is left at the start of this edge, so the new one goes in front of it. In front
      // of edge 0 means the end of the list, since the loop is cyclic: with 4 edges, place is 4.
      place = hits[0].edge == 0 ? *e : hits[0].edge;
      from = hits[1].at;
      to = hits[0].at;
    }
    float seg[12];
    const float side = low ? 0.0f : 1.0f;
    seg[4 * axis] = seg[4 * axis + 1] = side;
    seg[4 * axis + 2] = seg[4 * axis + 3] = 0;
    seg[4 * other] = from;
    seg[4 * other + 1] = to;
    // Equal end derivatives of to - from make the cubic a straight line at constant speed. From
    // 0.2 to 0.8 the words are 0.2, 0.8, 0.6, 0.6.
    seg[4 * other + 2] = seg[4 * other + 3] = to - from;
    seg[8 + 2 * axis] = seg[9 + 2 * axis] = side;
    seg[8 + 2 * other] = std::min(from, to);
    seg[9 + 2 * other] = std::max(from, to);
    int32_t before = 0;
    // Must be summed before the new count is inserted, as it gives the segment index where the new
    // edge's words go.
    for (int32_t j = 0; j < place; ++j) before += counts[j];
    SgmBlobInsertWords(counts, *e - 1, place, 1);
    counts[place] = 1;
    int32_t* words = reinterpret_cast<int32_t*>(segs);
    SgmBlobInsertWords(words, 12 * *s - 1, 12 * before, 12);
    std::memcpy(segs + 12 * static_cast<int64_t>(before), seg, sizeof seg);
    // Both totals grow at once, because the pass for the high side scans the enlarged arrays.
    ++*e;
    ++*s;
  }
}

} // extern "C"
