// CATIA faces as trimmed surfaces: each loop of boundary curves drawn in the
// surface's parameter plane is chained, sampled between tangent breaks,
// fitted with trimming segments in the unit square and closed; a plane gets
// a bounded plane around its outer loop first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sgm/db/surface_refit.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/loop_chaining.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/builders/tangent_turn.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Radians between the tangents on either side of a joint, about 8.6 degrees; joints that turn less
// stay inside one span and are sampled straight through.
constexpr double kBreakTurn = 0.15; // radians
constexpr int32_t kCatiaCurve = 114, kCatiaSurface = 1020, kCatiaCompany = 40686;
// kMaxSamples sizes the point, tangent and break arrays; kFlagWords sizes the sample flags and
// also rowCounts, so it limits the edges of a loop that needs a collapsed side added.
constexpr int32_t kMaxSamples = 1000, kFlagWords = 4000;
// Keeps samples off an inner break, so the derivative there comes from the span's own side: breaks
// 0, 0.5, 1 give spans 0 to 0.49999 and 0.50001 to 1.
constexpr float kSpanInset = 1e-5f;

// Segment k's (1-based) first derivative at local parameter w.
void SegmentTangent(const int32_t* data, int32_t k, double w, double* tangent) {
  // data starts at the segment count, so pair k sits at words 2k and 2k + 1. Slots are 1-based
  // 8-byte units from data: with 3 segments the first slot is 5, which is word 8, just past the
  // three pairs.
  const int32_t slot = data[2 * k], f = data[2 * k + 1];
  double coefficients[300];
  // The local buffer holds 100 coefficient triples; a longer segment is read only that far, and
  // used is capped to match.
  const int32_t count = std::min(3 * f, 300);
  for (int32_t i = 0; i < count; ++i) coefficients[i] = BlobDouble(data, 2 * (slot - 1) + 2 * i);
  const int32_t order = 1, used = std::min(f, 100);
  double r[6];
  POLY_CRV_EVAL_DBL(&used, coefficients, &w, &order, r);
  std::copy(r + 3, r + 6, tangent);
}

// An exactly zero tangent has no direction, so no turn can be measured from it.
bool Zero(const double* v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

} // namespace

extern "C" {

// Compares the end tangent of each segment with the start tangent of the next, over the joints
// between the segments holding the two range ends. Breaks come back as fractions of the range,
// with 0 and 1 added. At most m + 1 values are written, for m of at least 1, so breaks must have
// that much room.
void CATIA_CRV_BREAK_PARAMS(const int32_t* data, const float* range, int32_t* count, float* breaks,
                            int32_t* segmentsPlusOne) {
  const int32_t m = data[0];
  const float t0 = range[0], t1 = range[1];
  // Maps a parameter in 0..1 to a 1-based segment. With m = 4, 0.5 gives segment 3, and 1.0 would
  // give 5 but is clamped to 4.
  auto segmentOf = [m](float t) {
    return std::clamp(static_cast<int32_t>(std::floor(static_cast<double>(m) * t)) + 1, 1, std::max(m, 1));
  };
  const int32_t c = segmentOf(t0), d = segmentOf(t1);
  int32_t n = 0;
  breaks[n++] = 0;
  *segmentsPlusOne = m + 1;
  if (m > 1 && c != d && t1 != t0) {
    // Joint i lies at i / m on the whole curve and is rescaled to the range: with m = 4 and range
    // 0.25 to 0.75, joint 2 at 0.5 becomes break 0.5.
    for (int32_t i = c; i < d; ++i) {
      double a[3], b[3];
      SegmentTangent(data, i, 1.0, a);
      SegmentTangent(data, i + 1, 0.0, b);
      if (Zero(a) || Zero(b)) continue;
      if (TangentTurn(a, b) >= kBreakTurn)
        breaks[n++] = static_cast<float>((static_cast<double>(i) / m - t0) / (t1 - t0));
    }
  }
  breaks[n++] = 1;
  if (n > 2) PARAMS_SORT_UNIQUE(breaks, &n);
  *count = n;
}

// Works in place: surface (for a plane), positions and perLoop are rewritten as it goes, even when
// it later fails, so a repeat call needs the original inputs again. Status 1 is a failed
// allocation, 7 a full segment array, 8 an outer loop without extent, and 99 an output too small,
// with the needed size put in capacity.
void GEO_CONVERT_CATIA_SURFACE(const float* tol, int32_t* surface, int32_t* pool, int32_t* positions,
                               const int32_t* loops, int32_t* perLoop, const double* area, int32_t* capacity,
                               int32_t* output, int32_t* subFlag, int32_t* status) {
  const int32_t n = *loops;
  *subFlag = 0;
  const bool catia = surface[0] == kCatiaSurface;
  float P[3] = {}, X[3] = {}, Y[3] = {}, Z[3] = {};
  // Without the surface type in word 0, the input is nine floats: origin, X and Y. They are copied
  // out because the bounded plane is later built over the same words; Z is X cross Y.
  if (!catia) {
    const float* def = reinterpret_cast<const float*>(surface);
    std::copy(def, def + 3, P);
    std::copy(def + 3, def + 6, X);
    std::copy(def + 6, def + 9, Y);
    Z[0] = X[1] * Y[2] - X[2] * Y[1];
    Z[1] = X[2] * Y[0] - X[0] * Y[2];
    Z[2] = X[0] * Y[1] - X[1] * Y[0];
  }
  int32_t firstSpan = catia ? 0 : 1;

  // N is an upper bound on spans, since a curve of m segments breaks at most at its m - 1 inner
  // joints; any other curve is one span.
  int64_t curves = 0, N = 0, curveWords = 0;
  for (int32_t L = 0; L < n; ++L) curves += perLoop[L];
  for (int64_t i = 0; i < curves; ++i) {
    const int32_t* c = pool + positions[i] - 1;
    N += c[0] == kCatiaCurve ? c[22] : 1;
    curveWords += c[1];
  }
  // Room for the collapsed-side lines and segments as well.
  const int64_t columns = N + 3;
  // Holds the table of segment counts, one row per loop and one column per edge, stored by column
  // as table[L + n * edge], followed by one segment total per loop.
  PoolWords A1(n * columns + n + 10020);
  PoolWords A2(curveWords + 25000 + (catia ? surface[1] : 9));
  PoolWords A3(25000);
  if (!A1 || !A2 || !A3) {
    *status = 1;
    return;
  }
  // Must stay equal to the size given to A2, because the room and overflow tests below depend on
  // it; a trimming segment takes 12 words.
  const int64_t segWords = curveWords + 25000 + (catia ? surface[1] : 9);
  int32_t* table = A1.ints();
  int32_t* loopSegs = table + n * columns;
  std::fill(table, table + n * columns + n, 0);
  float* segs = A2.words();
  // A3 is cut into points (3000 words), tangents (3000), flags (4000) and spline work (5000),
  // which leaves 10000 of its 25000 words for keep.
  float* pts = A3.words();
  float* tans = pts + 3 * kMaxSamples;
  int32_t* flags = reinterpret_cast<int32_t*>(tans + 3 * kMaxSamples);
  float* splineWork = reinterpret_cast<float*>(flags + kFlagWords);
  int32_t* keep = reinterpret_cast<int32_t*>(splineWork + 5 * kMaxSamples);

  // The parameter box and the fit's tolerance in the unit square.
  float box[4];
  float M = 0, S = 0;
  if (catia) {
    const int32_t a = surface[28], b = surface[29];
    box[0] = 0, box[1] = static_cast<float>(a), box[2] = 0, box[3] = static_cast<float>(b);
    const float K = SRF_AREA(surface);
    // Turns a model-space tolerance into patch units through the mean scale. For 4 by 1 patches of
    // area 400 the factor is sqrt(4 / 400) = 0.1, so 0.01 becomes 0.001. Without a positive area
    // the tolerance is used as it is.
    const float scaled = K > 0 ? *tol * std::sqrt(static_cast<float>(a) * b / K) : *tol;
    M = std::max(1e-5f, std::min(*tol, scaled));
    S = K;
  } else {
    // Starts inverted so that the first curve sets the limits. Only the outer loop counts, and
    // only x and y are used, as the curves are drawn in the plane's parameters.
    float cb[6] = {1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f};
    for (int32_t i = 0; i < perLoop[0]; ++i) CRV_BOUNDING_BOX(pool + positions[i] - 1, cb);
    S = std::max(cb[3] - cb[0], cb[4] - cb[1]);
    M = std::max(1e-5f, *tol);
    box[0] = cb[0], box[1] = cb[3], box[2] = cb[1], box[3] = cb[4];
  }
  // For a plane with tolerance 0.1 and extent 200 this gives 0.0005; extents below 100 count as
  // 100, and the result never drops below 5e-5.
  const float eps = std::max(5e-5f, M / std::max(S, 100.0f));

  int32_t closedU = 0, closedV = 0, collapsed = 0, sides[2] = {0, 0};
  if (catia) {
    SRF_CHECK_CLOSED(surface, &closedU, &closedV);
    int32_t st = 0;
    SRF_DEGENERATE_EDGES(surface, &collapsed, sides, &st);
    if (st != 0) {
      *status = 2;
      return;
    }
    if (sides[0] == 0 && sides[1] == 0) collapsed = 0;
    if (collapsed != 0) {
      PoolWords pcopy(curves + 4), se(6 * (perLoop[0] + 2));
      if (!pcopy || !se) {
        *status = 1;
        return;
      }
      // Has to run before the loops are walked, because they read perLoop, positions and pool
      // afresh.
      LOOP_ADD_COLLAPSED_EDGE_LINES(box, &collapsed, sides, loops, perLoop, positions, pool, pcopy.ints(),
                                    se.words());
    }
  }
  std::fill(flags, flags + kFlagWords, 0);

  // An inverted box, so the first span of the outer loop replaces all four limits.
  float outer[4] = {10000, -10000, 10000, -10000};
  int64_t total = 0, firstCurve = 0;
  for (int32_t L = 0; L < n; ++L) {
    const int32_t c = perLoop[L];
    int32_t* p = positions + firstCurve;
    firstCurve += c;
    // Segments of all loops lie end to end in segs; this index marks where the current loop
    // begins.
    const int64_t loopStart = total;
    int32_t count = 0, edges = c;
    int64_t words = 0;
    for (int32_t i = 0; i < c; ++i) words += pool[p[i] - 1 + 1];
    PoolWords chain(20 * int64_t(c) + 2 * words + 2);
    if (!chain) {
      *status = 1;
      return;
    }
    {
      int32_t* w = chain.ints();
      int32_t* pos = w;                   // c + 1
      int32_t* used = pos + c + 1;        // c
      int32_t* pcopy = used + c;          // c + 1
      float* Sx = reinterpret_cast<float*>(pcopy + c + 1); // 3 c
      float* Ex = Sx + 3 * c;             // 3 c
      float* work = Ex + 3 * c;           // 6 c + words
      // The chaining gets its own copy with c + 1 words, since the word after this loop's
      // positions belongs to the next loop. The resulting order is copied back, so the spans below
      // follow the chain.
      std::copy(p, p + c, pos);
      CRV_ENDS_MATCH(&c, pos, pool, used, Sx, Ex, work, pcopy);
      std::copy(pos, pos + c, p);
    }

    float start[3] = {}, last[3] = {};
    int32_t edge = 0;
    bool any = false;
    for (int32_t i = 0; i < c; ++i) {
      int32_t* curve = pool + p[i] - 1;
      float breaks[kMaxSamples + 2];
      int32_t nb = 2, V = 20;
      breaks[0] = 0, breaks[1] = 1;
      if (curve[0] == kCatiaCurve) {
        const int32_t m = curve[22];
        // A curve with too many segments for the break array stays a single span from 0 to 1.
        if (m + 1 <= kMaxSamples) {
          int32_t mp1 = 0;
          CATIA_CRV_BREAK_PARAMS(curve + (curve[5] - 1), reinterpret_cast<const float*>(curve + 18), &nb, breaks,
                                 &mp1);
          // A reversed curve is evaluated from its other end, so breaks are mirrored and kept
          // ascending: 0, 0.25, 1 becomes 0, 0.75, 1.
          if (curve[4] == 1) {
            std::reverse(breaks, breaks + nb);
            for (int32_t k = 0; k < nb; ++k) breaks[k] = 1 - breaks[k];
          }
        }
        V = std::min(10 * (m + 1), kMaxSamples);
      }
      // edges began as one per curve; each inner break adds one more.
      edges += nb - 2;
      bool skip = false;
      for (int32_t l = 0; l + 1 < nb; ++l, ++edge) {
        // Once a span yields no segments the rest of its curve is passed over, but edge still
        // advances, so the table columns stay in step and those entries remain zero.
        if (skip) continue;
        const float x0 = breaks[l] + (l == 0 ? 0 : kSpanInset);
        const float x1 = breaks[l + 1] - (l + 2 == nb ? 0 : kSpanInset);
        for (int32_t k = 0; k < V; ++k) {
          const float t = x0 + static_cast<float>(k) * (x1 - x0) / static_cast<float>(V - 1);
          float r[12];
          const int32_t level = 1;
          int32_t st = 0;
          SgmEvalCurveFloat(curve, &t, &level, r, &st);
          std::copy(r, r + 3, pts + 3 * k);
          std::copy(r + 3, r + 6, tans + 3 * k);
          flags[k] = k == 0 || k == V - 1 ? 0 : 1;
        }
        // Every span starts where the one before it ended; the loop's last
        // span ends at the loop's start.
        if (!any) std::copy(pts, pts + 3, start);
        else std::copy(last, last + 3, pts);
        if (i == c - 1 && l + 2 == nb) std::copy(start, start + 3, pts + 3 * (V - 1));
        // Saved before the points are scaled to the unit box, so the joint handed to the next span
        // is still in surface parameters.
        std::copy(pts + 3 * (V - 1), pts + 3 * V, last);
        any = true;
        CRV_SPLINE_TANGENTS(pts, tans, tans, flags, &V, splineWork);
        // The outer loop of a plane stays unscaled here because its box is known only after the
        // whole loop is fitted; its segments are scaled once the bounded plane exists.
        if (catia || L > 0) UV_PTS_TO_UNIT_BOX(box, &V, pts, tans);
        float e = eps;
        const int32_t room = static_cast<int32_t>((segWords - 12 * total) / 12);
        int32_t made = 0;
        float* out = segs + 12 * total;
        GEO_TANGENTS_NORMALIZE_X(&V, pts, tans, &e, &closedU, &closedV, &firstSpan, keep, &room, &made, out);
        if (made == 0) {
          skip = true;
          continue;
        }
        firstSpan = 0;
        table[L + n * static_cast<int64_t>(edge)] = made;
        count += made;
        total += made;
        if (L == 0) {
          float b[4];
          TRIM_LOOP_UV_BOX_2(&made, out, b);
          outer[0] = std::min(outer[0], b[0]);
          outer[1] = std::max(outer[1], b[1]);
          outer[2] = std::min(outer[2], b[2]);
          outer[3] = std::max(outer[3], b[3]);
        }
        if (12 * total >= segWords - 1) {
          *status = 7;
          return;
        }
      }
    }
    perLoop[L] = edges;
    loopSegs[L] = count;

    if (!catia && L == 0) {
      // A margin of 5 percent on each side: u from 0 to 10 becomes -0.5 to 10.5. The negated tests
      // also catch a loop that made no segments, whose box is still inverted.
      const float du = 0.05f * (outer[1] - outer[0]), dv = 0.05f * (outer[3] - outer[2]);
      if (!(du > 0) || !(dv > 0)) {
        *status = 8;
        return;
      }
      const float lo[2] = {outer[0] - du, outer[2] - dv}, hi[2] = {outer[1] + du, outer[3] + dv};
      const int32_t form = 1, none = 0, noClamp = firstSpan;
      int32_t st = 0;
      GEO_BUILD_BOUNDED_PLANE(lo, hi, &form, X, Y, Z, P, &none, nullptr, &noClamp, surface, &st);
      if (st != 0) {
        *status = 3;
        return;
      }
      // Later loops are scaled to this box, so it must replace the provisional one before they are
      // sampled.
      box[0] = lo[0], box[1] = hi[0], box[2] = lo[1], box[3] = hi[1];
      SetBlobReal(surface, 26, std::fabs((box[1] - box[0]) * (box[3] - box[2])));
      TRIM_SEGS_TO_UNIT_BOX(&count, segs, box);
      TRIM_LOOP_UV_BOX_2(&count, segs, outer);
    }

    // Order and close the loop; a loop that meets a collapsed side twice
    // gets the piece along the side.
    for (int pass = 0;; ++pass) {
      const int32_t s = count, e = edges, row = L + 1;
      PoolWords chainWork(4 * int64_t(e) + 12 * int64_t(s) + 2 * int64_t(e) + 16);
      if (!chainWork) {
        *status = 1;
        return;
      }
      float* ends = chainWork.words();
      float* work = ends + 4 * int64_t(e);
      int32_t st = 0;
      TRIM_LOOP_CHAIN(loops, &row, &s, &e, table, &closedU, &closedV, segs + 12 * loopStart, ends, work,
                      reinterpret_cast<int32_t*>(work), &st);
      if (st == 0) break;
      // Only a collapsed side gives a reason to repair and retry; without one the loop goes on
      // whatever st says.
      if (collapsed == 0) break;
      if (pass == 1) {
        *status = 4;
        return;
      }
      int32_t rowCounts[kFlagWords];
      if (e + 2 > kFlagWords) {
        *status = 5;
        return;
      }
      // The row is strided by n in the table, so it is gathered into adjacent words for the repair
      // and scattered back afterwards.
      for (int32_t j = 0; j < e; ++j) rowCounts[j] = table[L + n * int64_t(j)];
      float loopBox[4];
      TRIM_LOOP_UV_BOX_2(&count, segs + 12 * loopStart, loopBox);
      int32_t e2 = e, s2 = s;
      TRIM_LOOP_ADD_COLLAPSED_EDGE_SEG(&e2, rowCounts, &collapsed, sides, &s2, segs + 12 * loopStart, loopBox);
      if (s2 == s) {
        *status = 5;
        return;
      }
      for (int32_t j = 0; j < e2; ++j) table[L + n * int64_t(j)] = rowCounts[j];
      // total must grow with the added segments, or the next loop would overwrite them.
      total += s2 - s;
      count = s2;
      edges = e2;
      perLoop[L] = edges;
      loopSegs[L] = count;
    }
  }

  // An open direction cannot reach outside the unit square; a closed one keeps its limits, which
  // may run across the seam.
  if (!closedU) outer[0] = std::max(outer[0], 0.0f), outer[1] = std::min(outer[1], 1.0f);
  if (!closedV) outer[2] = std::max(outer[2], 0.0f), outer[3] = std::min(outer[3], 1.0f);

  int32_t size = 0;
  GEO_BUILD_TRIMMED_SURFACE_A(surface, loops, loopSegs, perLoop, table, &size);
  if (size > *capacity) {
    *capacity = size;
    *status = 99;
    return;
  }
  const int32_t company = kCatiaCompany, none = 0;
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // A single loop of four edges is first tried as a subsurface; if that fails, subFlag returns to
  // 0 and the general trimmed surface is built into the same output.
  if (n == 1 && perLoop[0] == 4) {
    *subFlag = 1;
    const float a = static_cast<float>(*area);
    int32_t st = 0;
    SRF_BUILD_SUBSURFACE_X(&perLoop[0], surface, table, segs, &company, &none, identity, &a, output, &st);
    if (st != 0) *subFlag = 0;
  }
  if (*subFlag == 0) {
    const double b[4] = {outer[0], outer[1], outer[2], outer[3]};
    PoolWords orient(n + 2);
    if (!orient) {
      *status = 1;
      return;
    }
    GEO_BUILD_TRIMMED_SURFACE_B(surface, loops, loopSegs, perLoop, table, segs, &b[0], &b[1], &b[2], &b[3],
                                &company, &none, identity, area, orient.ints(), output);
  }
  *status = 0;
}

} // extern "C"
