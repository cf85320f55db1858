// Bicubic patch networks in grid form to cubic spline surfaces: Hermite
// patches to Bezier blocks of one net, Bezier-type knot runs, and one
// re-spacing of the knots by the surface's own derivative sizes.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/fit/fit_state.h"
#include "sgm/utilities/counted_text.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// The type codes are compared with or written to blob word 0; kGridForm is matched against the
// first tail word.
constexpr int32_t kNurbSurface = 1001;
constexpr int32_t kBiCubicNetwork = 1003;
constexpr int32_t kGridForm = 5;
constexpr int32_t kMaxSpans = 200;
// Run-table capacity per direction, in (first, last) index pairs. It must exceed kMaxSpans,
// because 200 spans need 201 pairs.
constexpr int32_t kTableEntries = 250;
constexpr double kSamePoint = 1e-4;
constexpr double kDistinctGap = 1e-5;
constexpr double kSpanInside = 1e-8;
constexpr int32_t kBadPattern = 5;

// The ends arrive by value, so callers can pass x[0] and x[n - 1] although the loop overwrites
// them.
void Normalise(double* x, int32_t n, double first, double last)
{
  const double range = last - first;
  if (!(range > 0)) return; // a pattern of no extent keeps its values
  for (int32_t i = 0; i < n; ++i)
    x[i] = (x[i] - first) / range;
}

// The stride counts points, not doubles: 1 walks along a u row of the net, nu walks along a v
// column.
double Polyline(const double* pts, int32_t n, int64_t stride)
{
  double s = 0;
  for (int32_t i = 0; i + 1 < n; ++i)
    s += DisPtPt(pts + 3 * i * stride, pts + 3 * (i + 1) * stride);
  return s;
}

// The knot vectors and distinct values of one direction.
struct Direction {
  // n is the point count, k the order, so knots holds n + k values. The three pointers lead into
  // one work area owned by SgmBuildNurbFromBiCubic.
  int32_t n = 0, k = 0, distinct = 0;
  double* knots = nullptr;
  double* values = nullptr;
  double* row = nullptr; // the pattern row of n points
};

// The position counts 32-bit words, so each double moves it by two; it is left just past the data
// for the next call.
void PutDoubles(int32_t* blob, int64_t& word, const double* x, int64_t n)
{
  std::memcpy(blob + word, x, static_cast<size_t>(n) * sizeof(double));
  word += 2 * n;
}

// Writes the counts and arrays behind the header, whose word 5 must already be set. It can run
// again on the same blob to replace the knots.
void WriteTail(int32_t* blob, const Direction& u, const Direction& v, int32_t rational, const double* weights,
               const double* points)
{
  const int32_t t = blob[5] - 1;
  int32_t* tail = blob + t;
  UtilStrCopyPad(reinterpret_cast<char*>(tail), 4, "Dbl ", 4, " ");
  // The pad keeps the doubles at an even word offset in the blob: t = 40 puts them at word 54, t =
  // 41 adds one word and puts them at 56.
  const int32_t pad = t % 2;
  const int32_t words[13] = {u.n, v.n, u.k, v.k, rational, u.distinct, v.distinct, 0, 0, 0, pad, 0, 0};
  std::copy(words, words + 13, tail + 1);
  if (pad) tail[14] = 0;
  int64_t w = t + 14 + pad;
  PutDoubles(blob, w, u.values, u.distinct);
  PutDoubles(blob, w, v.values, v.distinct);
  PutDoubles(blob, w, u.knots, int64_t{u.n} + u.k);
  PutDoubles(blob, w, v.knots, int64_t{v.n} + v.k);
  if (rational) PutDoubles(blob, w, weights, int64_t{u.n} * v.n);
  PutDoubles(blob, w, points, 3 * int64_t{u.n} * v.n);
  // Word 1 receives the blob's total length in words.
  blob[1] = static_cast<int32_t>(w);
}

// New distinct values K from the derivative sizes at both ends of each span,
// sampled along the middle of the other direction.
void DerivativeSizes(const int32_t* blob, const Direction& d, bool alongU, double* K)
{
  double r[21];
  int32_t st = 0;
  K[0] = 0;
  for (int32_t i = 1; i < d.distinct; ++i) {
    double sum = 0;
    // Stepping 1e-8 inward keeps each sample in its own span, so a derivative jump at a knot is
    // read from the correct side.
    for (const double t : {d.values[i - 1] + kSpanInside, d.values[i] - kSpanInside}) {
      NurbSfBldEvl(blob, alongU ? t : 0.5, alongU ? 0.5 : t, 1, r, &st);
      sum += VecMag(r + (alongU ? 6 : 9), 3);
    }
    K[i] = K[i - 1] + sum;
  }
}

// Hermite coefficients of one patch (48 values) into its 4 x 4 Bezier block.
void PatchToBezier(const double* co, int32_t pu, int32_t pv, int32_t nu, double* net)
{
  static constexpr double kSign[4] = {0, 1, -1, 0};
  for (int32_t c = 0; c < 3; ++c) {
    const double* m = co + 16 * c;
    for (int32_t b = 0; b < 4; ++b) {
      const int32_t cv = b < 2 ? 0 : 1;
      for (int32_t a = 0; a < 4; ++a) {
        const int32_t cu = a < 2 ? 0 : 1;
        const int32_t at = 4 * cv + cu;
        const double su = kSign[a] / 3, sv = kSign[b] / 3;
        const double x = m[at] + su * m[at + 2] + sv * m[8 + at] + su * sv * m[8 + at + 2];
        // Blocks start every three points, so neighbours share a border: patch 1 writes column 3
        // again, which patch 0 wrote as its a = 3.
        net[3 * ((int64_t{3} * pv + b) * nu + 3 * pu + a) + c] = x;
      }
    }
  }
}

} // namespace

// Kind 1 derives knots from the point row and records each run of equal knots in the fit state;
// kind 2 spreads new distinct values over those recorded runs, so it must follow kind 1 for the
// same direction and row. Direction 3 frees the tables. Returns 0, 1 for bad arguments, 4 when
// kind 2 finds no matching runs, 5 for a row that fits no pattern or a failed allocation.
extern "C" int32_t SgmSolveKnotPattern(int32_t direction, int32_t kind, const double* points, int32_t n, int32_t k,
                                       double* knots, int32_t given, double* distinct, int32_t* ndistinct)
{
  SgmFitState& S = SgmFitStateGet();
  if (direction == 3) {
    for (int32_t d = 0; d < 2; ++d) {
      void* p = S.runs[d];
      MemGet(2, 0, &p);
      S.runs[d] = nullptr;
      S.spans[d] = 0;
    }
    return 0;
  }
  if ((direction != 1 && direction != 2) || (kind != 1 && kind != 2)) return 1;
  const int32_t d = direction - 1;
  const int32_t total = n + k;
  // A full set of supplied knots wins over either kind: it is scaled to 0..1, its distinct values
  // are collected, and the run tables stay untouched.
  if (given == total && total > 0) {
    Normalise(knots, total, knots[0], knots[total - 1]);
    int32_t count = 0;
    double last = knots[0];
    distinct[count++] = last;
    for (int32_t i = 1; i < total; ++i)
      if (knots[i] - last > kDistinctGap) distinct[count++] = last = knots[i];
    // A final knot within 1e-5 of the last collected value was skipped by the loop; adding it
    // makes the list end exactly on the last knot.
    if (knots[total - 1] != last) distinct[count++] = knots[total - 1];
    *ndistinct = count;
    return 0;
  }
  if (kind == 2) {
    if (!S.runs[d] || *ndistinct != S.spans[d] + 1) return 4;
    Normalise(distinct, *ndistinct, distinct[0], distinct[*ndistinct - 1]);
    Normalise(knots, total, knots[0], knots[total - 1]);
    // Both run indices are inclusive, and together the runs cover every knot of the recorded
    // pattern.
    for (int32_t i = 0; i <= S.spans[d]; ++i)
      for (int32_t p = S.runs[d][2 * i]; p <= S.runs[d][2 * i + 1]; ++p)
        knots[p] = distinct[i];
    return 0;
  }
  const int32_t deg = k - 1;
  if (deg < 1 || n < 2) return kBadPattern;
  // The walk goes from span joint to span joint, deg points apart. With n = 7 and k = 4 the joints
  // are points 0, 3 and 6, the runs 4, 3, 4, and the knots 0 four times, 0.5 three times, 1 four
  // times.
  std::vector<int32_t> runs{deg + 1};
  int32_t idx = 0, spans = 0;
  while (idx < n - 1 && spans < kMaxSpans) {
    idx += deg;
    ++spans;
    // Leaving here at the row's end also keeps the read of point idx + 1 below within bounds.
    if (idx >= n - 1) break;
    // Two coincident points at a joint mean the spans do not share a control point, so the knot
    // gets full multiplicity and the second point is stepped over.
    if (DisPtPt(points + 3 * (idx + 1), points + 3 * idx) < kSamePoint) {
      runs.push_back(deg + 1);
      ++idx;
    } else {
      runs.push_back(deg);
    }
  }
  // Past 200 spans, or runs that overshoot the row, cannot make n + k knots.
  if (idx < n - 1) return kBadPattern;
  runs.push_back(deg + 1);
  int32_t sum = 0;
  for (const int32_t r : runs)
    sum += r;
  // A row of 6 points at order 4 overshoots: its runs add up to 11, not 10. The test precedes all
  // writes, so a rejected row leaves knots, distinct values and run table unchanged.
  if (sum != total) return kBadPattern;
  // The table is allocated on first use and kept in the fit state for kind 2, until a direction 3
  // call frees it.
  if (!S.runs[d]) {
    void* p = nullptr;
    if (MemGet(1, 2 * kTableEntries * 4, &p) != 0) return kBadPattern;
    S.runs[d] = static_cast<int32_t*>(p);
  }
  int32_t pos = 0;
  for (int32_t i = 0; i <= spans; ++i) {
    S.runs[d][2 * i] = pos;
    for (int32_t j = 0; j < runs[i]; ++j)
      knots[pos++] = static_cast<double>(i) / spans;
    S.runs[d][2 * i + 1] = pos - 1;
    distinct[i] = static_cast<double>(i) / spans;
  }
  S.spans[d] = spans;
  *ndistinct = spans + 1;
  return 0;
}

// Solves evenly spaced knots first, writes a usable surface, measures it, then solves again with
// the measured spacing and rewrites the tail. The net is stored with u running fastest. The caller
// supplies a blob large enough for header, knots, weights and points.
extern "C" int32_t SgmBuildNurbFromBiCubic(int32_t company, int32_t nu, int32_t nv, int32_t ku, int32_t kv,
                                           int32_t rational, const double* weights, const double* points,
                                           int32_t nuk, const double* uknots, int32_t nvk, const double* vknots,
                                           int32_t* blob)
{
  if (nu < 2 || nv < 2 || ku < 1 || kv < 1) return 1;
  rational = rational == 1 ? 1 : 0;
  // Two points can only carry a straight line, so the requested order gives way to 2 in that
  // direction.
  Direction U{nu, nu == 2 ? 2 : ku}, V{nv, nv == 2 ? 2 : kv};
  const int32_t type = kNurbSurface, xform = 0;
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  int32_t start = 0;
  SRF_BLOCK_HEADER(&type, &company, &xform, identity, &start, blob);
  // Knots and distinct values per direction, the two pattern rows, and room
  // for the re-spaced distinct values.
  const int64_t su = 3 * int64_t{U.k} + 3 * int64_t{nu} + 3, sv = 3 * int64_t{V.k} + 3 * int64_t{nv} + 3;
  // One allocation serves everything: three blocks of su and three of sv doubles (distinct values,
  // knots, measured values), then the two point rows.
  const int64_t reals = 3 * su + 3 * sv + 3 * int64_t{nu} + 3 * int64_t{nv};
  void* area = nullptr;
  if (reals * 8 > std::numeric_limits<int32_t>::max() || MemGet(1, static_cast<int32_t>(reals * 8), &area) != 0)
    return 1;
  double* w = static_cast<double*>(area);
  std::fill(w, w + reals, 0.0);
  U.values = w;
  U.knots = U.values + su;
  double* Ku = U.knots + su;
  V.values = Ku + su;
  V.knots = V.values + sv;
  double* Kv = V.knots + sv;
  U.row = Kv + sv;
  V.row = U.row + 3 * int64_t{nu};

  auto P = [&](int32_t i, int32_t j) { return points + 3 * (int64_t{j} * nu + i); };
  // The longest row and column serve as patterns. A row collapsed to a point would make every
  // joint look doubled and give the wrong knot runs.
  int32_t bestRow = 0, bestCol = 0;
  double longest = -1;
  for (int32_t j = 0; j < nv; ++j)
    if (const double s = Polyline(P(0, j), nu, 1); s > longest) longest = s, bestRow = j;
  longest = -1;
  for (int32_t i = 0; i < nu; ++i)
    if (const double s = Polyline(P(i, 0), nv, nu); s > longest) longest = s, bestCol = i;
  for (int32_t i = 0; i < nu; ++i)
    std::copy(P(i, bestRow), P(i, bestRow) + 3, U.row + 3 * i);
  for (int32_t j = 0; j < nv; ++j)
    std::copy(P(bestCol, j), P(bestCol, j) + 3, V.row + 3 * j);

  auto preload = [](Direction& d, int32_t given, const double* caller) {
    if (caller && given >= d.n + d.k) std::copy(caller, caller + d.n + d.k, d.knots);
  };
  auto solve = [&](int32_t dir, int32_t kind, Direction& d, int32_t given, const double* caller) -> int32_t {
    // Two points need no solving and leave no run table, so this direction must not be re-spaced;
    // its two distinct values keep moveU or moveV false.
    if (d.n < 3) {
      const double two[4] = {0, 0, 1, 1};
      std::copy(two, two + 4, d.knots);
      d.values[0] = 0;
      d.values[1] = 1;
      d.distinct = 2;
      return 0;
    }
    preload(d, given, caller);
    return SgmSolveKnotPattern(dir, kind, d.row, d.n, d.k, d.knots, caller ? given : 0, d.values, &d.distinct);
  };
  int32_t st = solve(1, 1, U, nuk, uknots);
  if (st == 0) st = solve(2, 1, V, nvk, vknots);
  if (st == 0) {
    // The evaluator reads the blob, so the evenly spaced version has to be written before
    // derivatives can be measured.
    WriteTail(blob, U, V, rational, weights, points);
    const bool moveU = U.distinct > 2, moveV = V.distinct > 2;
    // Both directions are measured before either is re-spaced, because respace overwrites the
    // distinct values that give the sample positions.
    if (moveU) DerivativeSizes(blob, U, true, Ku);
    if (moveV) DerivativeSizes(blob, V, false, Kv);
    auto respace = [&](int32_t dir, Direction& d, double* K, int32_t given, const double* caller) -> int32_t {
      std::copy(K, K + d.distinct, d.values);
      // Complete caller knots are copied in afresh, and the solver then takes its distinct values
      // from them, discarding the measured spacing.
      preload(d, given, caller);
      return SgmSolveKnotPattern(dir, 2, d.row, d.n, d.k, d.knots, caller ? given : 0, d.values, &d.distinct);
    };
    if (moveU) st = respace(1, U, Ku, nuk, uknots);
    if (st == 0 && moveV) st = respace(2, V, Kv, nvk, vknots);
    if (st == 0 && (moveU || moveV)) WriteTail(blob, U, V, rational, weights, points);
  }
  MemGet(2, 0, &area);
  // The run tables live in the shared fit state, so they are released after a failed solve as
  // well.
  SgmSolveKnotPattern(3, 0, nullptr, 0, 0, nullptr, 0, nullptr, nullptr);
  return st;
}

// The fit state owns the returned blob: it stays valid until the next call, which frees it even if
// that call then fails. A non-zero release only frees. Returns 1 for an unsuitable source, 2 when
// patch coefficients fail, 3 for size, memory or build failures.
extern "C" int32_t SgmBiCubicToNurbSurface(int32_t release, int32_t company, const int32_t* source,
                                           int32_t** result)
{
  SgmFitState& S = SgmFitStateGet();
  if (S.holding) {
    MemGet(2, 0, &S.result);
    S.holding = false;
  }
  if (release) return 0;
  if (!source || source[0] != kBiCubicNetwork) return 1;
  const int32_t* tail = source + source[5] - 1;
  if (tail[0] != kGridForm || tail[1] < 2 || tail[2] < 2) return 1;
  const int32_t nb = tail[1], mb = tail[2];
  // Grid lines bound one patch fewer than their count, and each patch adds three points: 3 lines
  // give 2 patches and 7 points.
  const int64_t nu = 3 * int64_t{nb} - 2, nv = 3 * int64_t{mb} - 2;
  const int64_t bytes = nu * nv * 24;
  // Each point takes 24 bytes; the extra 20000 leave room for header, counts, knots and distinct
  // values. The sum must fit the allocator's 32-bit size.
  if (bytes + 20000 > std::numeric_limits<int32_t>::max()) return 3;
  void* net = nullptr;
  void* coef = nullptr;
  auto drop = [&] {
    MemGet(2, 0, &net);
    MemGet(2, 0, &coef);
  };
  if (MemGet(1, static_cast<int32_t>(bytes), &net) != 0 || MemGet(1, 48 * 8, &coef) != 0) {
    drop();
    return 3;
  }
  if (MemGet(1, static_cast<int32_t>(bytes + 20000), &S.result) != 0) {
    drop();
    return 3;
  }
  // Marked as held at once, so a buffer left by a later failure is freed on the next call.
  S.holding = true;
  double* c = static_cast<double*>(coef);
  // Patches are numbered from 1 with u running fastest, matching the loop order.
  int32_t n = 1;
  for (int32_t pv = 0; pv < mb - 1; ++pv)
    for (int32_t pu = 0; pu < nb - 1; ++pu, ++n) {
      if (S.services.patchCoef(0, source, n, c) != 0) {
        drop();
        return 2;
      }
      PatchToBezier(c, pu, pv, static_cast<int32_t>(nu), static_cast<double*>(net));
    }
  int32_t* blob = static_cast<int32_t*>(S.result);
  const int32_t st = SgmBuildNurbFromBiCubic(company, static_cast<int32_t>(nu), static_cast<int32_t>(nv), 4, 4, 0,
                                             nullptr, static_cast<double*>(net), 0, nullptr, 0, nullptr, blob);
  // The net may go only now, since the builder reads its points up to its last tail write.
  drop();
  if (st != 0) return 3;
  *result = blob;
  return 0;
}
