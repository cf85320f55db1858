// The seam and period steps of the face trimming-loop builder: the parameter
// box of an edge curve on its surface, whole-period moves of the outer loop's
// pieces on surfaces closed in one or both directions, the period alignment
// of an inner loop and the flip of a seam piece to the other side.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

// Records are 12 reals: u0 u1 du0 du1 v0 v1 dv0 dv1 umin umax vmin vmax.
float* Rec(float* segs, int64_t i) { return segs + 12 * (i - 1); }

// A grid handle is a 1-based word index into the memory pool, hence the minus one. With a null or
// zero handle the three words read as 0, which the range code below takes as a surface without
// collapsed edges.
const int32_t* GridWords(const int64_t* grid) {
  static const int32_t kNone[3] = {0, 0, 0};
  if (grid == nullptr || *grid == 0) return kNone;
  return static_cast<const int32_t*>(mempoolbase()) + (*grid - 1);
}

// Moves a record by s in u (w 0) or v (w 1): both ends and both box words.
void Move(float* r, int32_t w, float s) {
  r[4 * w] += s;
  r[4 * w + 1] += s;
  r[8 + 2 * w] += s;
  r[9 + 2 * w] += s;
}

// The result is squared, so the thresholds it is compared with are squared too: 1e-4 stands for a
// gap of 0.01.
float Dist2(float u0, float v0, float u1, float v1) {
  const float du = u1 - u0, dv = v1 - v0;
  return du * du + dv * dv;
}

// The pieces of one loop as the period steps see them: first record,
// record count, start and end point, mark and shifts.
struct PieceEnds {
  // first is a 1-based record number. mark is -1 for an empty piece and 0 for an untouched one;
  // the one-direction step sets 1 for a move in u and 2 for a move in v, while the two-direction
  // step sets 1 and keeps the amounts in shift.
  int32_t first = 1, count = 0, mark = 0;
  float su = 0, sv = 0, eu = 0, ev = 0;
  float shift[2] = {0, 0};
};

// Slot 0 of the result stays unused so that pieces count from 1. The table holds one row per loop,
// stored piece by piece, and records are counted from the start of segs, so segs must begin with
// this loop's first record.
std::vector<PieceEnds> CollectPieces(const int32_t* loops, const int32_t* loop, const int32_t* pieces,
                                     const int32_t* table, float* segs, int32_t* total) {
  const int32_t np = std::max(pieces[*loop - 1], 0);
  std::vector<PieceEnds> p(size_t(np) + 1);
  int32_t first = 1;
  for (int32_t k = 1; k <= np; ++k) {
    PieceEnds& e = p[size_t(k)];
    e.first = first;
    e.count = table[(*loop - 1) + int64_t(k - 1) * *loops];
    if (e.count > 0) {
      const float* a = Rec(segs, first);
      const float* z = Rec(segs, first + e.count - 1);
      e.su = a[0];
      e.sv = a[4];
      e.eu = z[1];
      e.ev = z[5];
    } else {
      // A piece without records neither moves nor is moved.
      e.mark = -1;
    }
    // A negative count advances by nothing, so the pieces after it still find their own records.
    first += std::max(e.count, 0);
  }
  *total = first - 1;
  return p;
}

// Changes only the cached end points. The period steps settle all their moves on these copies and
// touch the records afterwards through MoveRecords.
void MovePiece(PieceEnds& e, int32_t w, float s) {
  (w == 0 ? e.su : e.sv) += s;
  (w == 0 ? e.eu : e.ev) += s;
}

void MoveRecords(float* segs, const PieceEnds& e, int32_t w, float s) {
  for (int32_t i = e.first; i < e.first + e.count; ++i) Move(Rec(segs, i), w, s);
}

// With no records the box stays inverted, low 100 and high -100.
void LoopBox(int32_t n, const float* segs, float* box) {
  box[0] = 100;
  box[1] = -100;
  box[2] = 100;
  box[3] = -100;
  for (int32_t i = 0; i < n; ++i) {
    const float* r = segs + 12 * i;
    box[0] = std::min(box[0], r[8]);
    box[1] = std::max(box[1], r[9]);
    box[2] = std::min(box[2], r[10]);
    box[3] = std::max(box[3], r[11]);
  }
}

// The box moves along with the records, so a test that follows can read it without a new scan.
void MoveLoop(int32_t n, float* segs, float* box, int32_t w, float s) {
  for (int32_t i = 1; i <= n; ++i) Move(Rec(segs, i), w, s);
  box[2 * w] += s;
  box[2 * w + 1] += s;
}

// The window is on the squared distance: 0.999 to 1.001 means a gap of about 0.9995 to 1.0005.
bool NearPeriod(float d2) { return d2 >= 0.999f && d2 <= 1.001f; }

// The shift across one period that a jump between two pieces asks for: 0
// for none, +1 or -1 for a whole period (or more), 2 for a jump that is no
// period at all.
int32_t PeriodShift(float d) {
  // d is the next piece's start minus this piece's end. A jump of -1 gives +1, a jump of 1.2 gives
  // -1, and a jump of 0.4 gives 2.
  if (std::fabs(d) <= 1e-4f) return 0;
  if (d < 0) return d + 1 <= 1e-4f ? 1 : 2;
  return d - 1 >= -1e-4f ? -1 : 2;
}

} // namespace

extern "C" {

// Samples the edge, projects each sample onto the surface and boxes the parameters found. The
// result is ordered umin, vmin, umax, vmax, unlike the loop boxes in this file, which pair low and
// high. w holds three reals per sample and ends up with u, v and 0 in place of the points.
void FACE_CURVE_UV_RANGE(int32_t* srf, const int64_t* grid, int32_t* crv, float* w, float* box) {
  float tol = 0;
  const int32_t report = 1;
  if (APP_DB_GET_GEO_TOL(&report, &tol) != 0) tol = kDefaultGeoTolerance;
  float chord = 10 * tol;
  const int32_t cu = srf[22], cv = srf[23];
  const bool closed = cu != 0 || cv != 0;
  const int32_t* g = GridWords(grid);
  const int32_t g1 = g[0], g2 = g[1], g3 = g[2];
  // The pole's parameter when one collapsed edge is a pole; both ends when
  // both edges collapse.
  bool both = false;
  float pole = 0;
  if (g1 != 0) {
    if (g2 + g3 < 2) {
      pole = g2 == 1 ? 0.0f : 1.0f;
    } else {
      both = true;
    }
  }

  const float t0 = 0, t1 = 1;
  const int32_t most = 400;
  int32_t n = 0;
  CRV_TESS_RANGE(&t0, &t1, &chord, crv, &most, w, &n);
  // A curve that yields fewer than 21 points is sampled again with a chord ten times finer, at
  // most three times: from 10 tol down to 0.01 tol.
  for (int32_t again = 0; again < 3 && n < 21; ++again) {
    chord *= 0.1f;
    CRV_TESS_RANGE(&t0, &t1, &chord, crv, &most, w, &n);
  }

  // The word is kept here because the loop may clear it for a single projection and must put it
  // back before the next point.
  const int32_t clampWord = srf[24];
  const bool noClamp = clampWord == 1;
  float ulo = 1e8f, vlo = 1e8f, uhi = -1e8f, vhi = -1e8f;
  // Both values carry over from one point to the next, so each projection is handed the foot of
  // the point before.
  float u = -1, v = -1;
  auto U = [&](int32_t i) -> float& { return w[3 * (i - 1)]; };
  auto V = [&](int32_t i) -> float& { return w[3 * (i - 1) + 1]; };
  // The low and high collapsed edge in the collapsing parameter c.
  auto nearCollapsed = [&](float c) { return (g2 != 0 && c <= 0.005f) || (g3 != 0 && c >= 0.995f); };
  for (int32_t i = 1; i <= n; ++i) {
    if (i >= 2 && closed) {
      const bool atPole = (g1 == 1 && nearCollapsed(u)) || (g1 == 2 && nearCollapsed(v));
      const bool nearSeam = (cu == 1 && (u < 0.1f || u > 0.9f)) || (cv == 1 && (v < 0.1f || v > 0.9f));
      // Close to the seam the last foot may lie on the other side, so the carried values go back
      // to their initial -1. Near a collapsed edge they are kept.
      if (!atPole && nearSeam) u = v = -1;
    }
    if (noClamp && g1 != 0) {
      const float c = g1 == 1 ? u : v;
      // Within a quarter of a pole the word is cleared for this projection. While c is still -1,
      // at the first point, the test holds with two poles but not with one.
      const bool guard = both ? (c < 0.25f || c > 0.75f) : std::fabs(c - pole) <= 0.25f;
      if (guard) srf[24] = 0;
    }
    const float point[3] = {U(i), V(i), w[3 * (i - 1) + 2]};
    float foot[3];
    SRF_PROJECT_POINT_R_10(point, srf, grid, &u, &v, foot);
    if (g1 == 1 || g1 == 2) {
      // At a pole the free parameter is undefined: it follows the last two
      // points.
      float& c = g1 == 1 ? u : v;
      float& f = g1 == 1 ? v : u;
      bool snapped = false;
      if (both) {
        if (c < 1e-4f) {
          c = 0;
          snapped = true;
        } else if (c > 0.9999f) {
          c = 1;
          snapped = true;
        }
      } else if (std::fabs(c - pole) < 1e-4f) {
        c = pole;
        snapped = true;
      }
      // The continuation needs two earlier points, so a pole met at the first or second sample
      // keeps the projected free parameter.
      if (snapped && i >= 3) {
        const float c1 = g1 == 1 ? U(i - 1) : V(i - 1), c2 = g1 == 1 ? U(i - 2) : V(i - 2);
        const float f1 = g1 == 1 ? V(i - 1) : U(i - 1), f2 = g1 == 1 ? V(i - 2) : U(i - 2);
        // Extends the last step in proportion to c. With c2 = 0.8, c1 = 0.9, c = 1, f2 = 0.3 and
        // f1 = 0.4, f becomes 0.5. If c did not rise between the last two points, f repeats f1,
        // which also rules out a division by zero.
        f = c1 - c2 > 0 ? f1 + (f1 - f2) * std::fabs(c - c1) / (c1 - c2) : f1;
      }
    }
    // The curve's two ends are put exactly on the seam when within 1e-4 of it, so that later tests
    // see a clean 0 or 1. If both directions are closed, only u is treated.
    if (closed && (i == 1 || i == n)) {
      float& s = cu == 1 ? u : v;
      if (s < 1e-4f) {
        s = 0;
      } else if (s > 0.9999f) {
        s = 1;
      }
    }
    // The range takes the values as projected and snapped. The seam step below rewrites only the
    // stored U and V, which the pole continuation and the closing test read.
    ulo = std::min(ulo, u);
    uhi = std::max(uhi, u);
    vlo = std::min(vlo, v);
    vhi = std::max(vhi, v);
    U(i) = u;
    V(i) = v;
    w[3 * (i - 1) + 2] = 0;
    srf[24] = clampWord;
    if (i >= 2 && closed) {
      float a = std::fabs(U(i) - U(i - 1));
      if (a > 0.5f) a = std::fabs(1 - U(i) - U(i - 1));
      float b = std::fabs(V(i) - V(i - 1));
      if (b > 0.5f) b = std::fabs(1 - V(i) - V(i - 1));
      // The jump across the seam in the closed parameter x; y the other.
      auto across = [&](auto X, bool firstRule) {
        float& x = X(i);
        float& xp = X(i - 1);
        if (std::fabs(x - xp) <= 0.5f) return;
        // The seam is both 0 and 1, so the point lying on it takes the value on its neighbour's
        // side: after xp = 0.97, x = 0 becomes 1. If neither point is on the seam, both stay as
        // they are.
        if (firstRule) {
          if (x <= 1e-4f) {
            x = 1;
          } else if (x >= 0.9999f) {
            x = 0;
          } else if (xp <= 1e-4f) {
            xp = 1;
          } else if (xp >= 0.9999f) {
            xp = 0;
          }
        } else if (x <= 1e-4f && xp != 1) {
          x = 1;
        } else if (x >= 0.9999f && xp != 0) {
          x = 0;
        } else if (xp <= 1e-4f) {
          xp = 1;
        } else if (xp >= 0.9999f) {
          xp = 0;
        }
      };
      if (cu == 1) {
        across(U, a <= b);
      } else {
        across(V, b <= a);
      }
    }
  }
  if (closed && n >= 1) {
    const float d = cu == 1 ? U(1) - U(n) : V(1) - V(n);
    // Ends still more than 0.75 apart after the seam step mean that the curve runs round the
    // closed direction, so the whole unit square is returned.
    if (std::fabs(d) > 0.75f) {
      box[0] = 0;
      box[1] = 0;
      box[2] = 1;
      box[3] = 1;
      return;
    }
  }
  srf[24] = clampWord == 1 ? 1 : 0;
  const float du = uhi - ulo, dv = vhi - vlo;
  // Each side is widened by a quarter of the extent and cut to the unit square: u from 0.4 to 0.6
  // gives 0.35 to 0.65.
  box[0] = std::max(0.0f, ulo - 0.25f * du);
  box[1] = std::max(0.0f, vlo - 0.25f * dv);
  box[2] = std::min(1.0f, uhi + 0.25f * du);
  box[3] = std::min(1.0f, vhi + 0.25f * dv);
}

// Compares each piece with its neighbours around the loop, the last joining the first, and raises
// the lower side of a join that is a period apart. Passes repeat because one move can open the
// next join; they end when nothing moves or after as many passes as there are pieces.
void FACE_LOOP_SEGMENTS_A(const int32_t* loops, const int32_t* loop, const int32_t* pieces, const int32_t* table,
                          const int32_t* cu, const int32_t* cv, const int32_t* /*g1*/, const int32_t* /*g2*/,
                          float* segs, float* box) {
  int32_t total = 0;
  std::vector<PieceEnds> p = CollectPieces(loops, loop, pieces, table, segs, &total);
  const int32_t np = int32_t(p.size()) - 1;
  for (int32_t pass = 1; pass <= np; ++pass) {
    int32_t moves = 0;
    for (int32_t k = 1; k <= np; ++k) {
      if (p[size_t(k)].mark == 1 || p[size_t(k)].mark < 0) continue;
      const int32_t prev = k == 1 ? np : k - 1, next = k == np ? 1 : k + 1;
      PieceEnds &K = p[size_t(k)], &P = p[size_t(prev)], &N = p[size_t(next)];
      if (P.mark < 0 || N.mark < 0) continue;
      float d1 = Dist2(P.eu, P.ev, K.su, K.sv), d2 = Dist2(K.eu, K.ev, N.su, N.sv);
      // Both joins already meet within 0.01, so the piece stays.
      if (d1 <= 1e-4f && d2 <= 1e-4f) continue;
      auto moveUp = [&](PieceEnds& e, int32_t wdir) {
        MovePiece(e, wdir, 1.0f);
        e.mark = wdir + 1;
        ++moves;
      };
      if (*cu == 1) {
        // The squared distance alone could come from a jump in v, so the gap in u is tested as
        // well. If P ends at u = 1 and K starts at u = 0, K is raised to start at 1.
        if (NearPeriod(d1) && std::fabs(P.eu - K.su) > 0.999f) {
          moveUp(K.su <= P.eu ? K : P, 0);
          // K's end may just have moved, and the v test below reads d2.
          d2 = Dist2(K.eu, K.ev, N.su, N.sv);
        } else if (NearPeriod(d2) && std::fabs(N.su - K.eu) > 0.999f) {
          moveUp(K.eu <= N.su ? K : N, 0);
        }
      }
      if (*cv == 1) {
        if (!NearPeriod(d1) && NearPeriod(d2)) {
          moveUp(K.ev <= N.sv ? K : N, 1);
        } else if (NearPeriod(d1)) {
          moveUp(P.ev < K.sv ? P : K, 1);
        }
      }
    }
    if (moves == 0) break;
  }
  for (int32_t k = 1; k <= np; ++k) {
    const PieceEnds& e = p[size_t(k)];
    if (e.mark == 1 || e.mark == 2) MoveRecords(segs, e, e.mark - 1, 1.0f);
  }
  LoopBox(total, segs, box);
  // Since pieces are only raised above, the whole loop may end up one period too high; it then
  // comes back by 1.
  if (*cu == 1 && box[0] >= 0.9999f) MoveLoop(total, segs, box, 0, -1.0f);
  if (*cv == 1 && box[2] >= 0.9999f) MoveLoop(total, segs, box, 1, -1.0f);
}

// Walks the pieces in order and brings each one to the end of the piece before it, in u and v
// together. Piece 1 is the fixed anchor and is never moved by this chaining, and the join from the
// last piece back to the first is not tested.
void FACE_LOOP_SEGMENTS_B(const int32_t* loops, const int32_t* loop, const int32_t* pieces, const int32_t* table,
                          float* segs, float* box) {
  int32_t total = 0;
  std::vector<PieceEnds> p = CollectPieces(loops, loop, pieces, table, segs, &total);
  const int32_t np = int32_t(p.size()) - 1;
  bool abandoned = false;
  for (int32_t pass = 1; pass <= np && !abandoned; ++pass) {
    int32_t marks = 0;
    for (int32_t k = 1; k < np && !abandoned; ++k) {
      const PieceEnds& K = p[size_t(k)];
      PieceEnds& N = p[size_t(k + 1)];
      if (K.mark < 0 || N.mark < 0) continue;
      if (Dist2(K.eu, K.ev, N.su, N.sv) <= 1e-4f) continue;
      N.mark = 1;
      ++marks;
      const int32_t su = PeriodShift(N.su - K.eu), sv = PeriodShift(N.sv - K.ev);
      if (su == 2 || sv == 2) {
        // A jump that is no whole period cannot be mended by shifting, so none of the piece moves
        // reach the records. The box and the whole-loop moves below still follow.
        abandoned = true;
        break;
      }
      N.shift[0] = float(su);
      N.shift[1] = float(sv);
      MovePiece(N, 0, N.shift[0]);
      MovePiece(N, 1, N.shift[1]);
    }
    if (marks == 0) break;
  }
  if (!abandoned) {
    for (int32_t k = 1; k <= np; ++k) {
      const PieceEnds& e = p[size_t(k)];
      if (e.mark != 1) continue;
      for (int32_t wdir = 0; wdir < 2; ++wdir)
        if (e.shift[wdir] != 0) MoveRecords(segs, e, wdir, e.shift[wdir]);
    }
  }
  LoopBox(total, segs, box);
  // MoveLoop updates the box, so these tests act in sequence: a loop lying flat on u = 1 goes to 0
  // and then returns to 1.
  if (box[0] >= 0.9999f) MoveLoop(total, segs, box, 0, -1.0f);
  if (box[1] <= 1e-4f) MoveLoop(total, segs, box, 0, 1.0f);
  if (box[2] >= 0.9999f) MoveLoop(total, segs, box, 1, -1.0f);
  if (box[3] <= 1e-4f) MoveLoop(total, segs, box, 1, 1.0f);
}

void FACE_LOOP_PERIOD_ALIGN(const float* loopBox, const float* outerBox, const int32_t* n, float* segs,
                            const int32_t* cu, const int32_t* cv) {
  for (int32_t wdir = 0; wdir < 2; ++wdir) {
    if ((wdir == 0 ? *cu : *cv) != 1) continue;
    const float lo = loopBox[2 * wdir];
    // Only the low side of the loop's box decides. Against an outer range of 0 to 0.9, a low of
    // -0.2 moves the loop up by 1 and a low of 1.1 moves it down by 1.
    const float s = lo < outerBox[2 * wdir] ? 1.0f : lo > outerBox[2 * wdir + 1] ? -1.0f : 0.0f;
    if (s == 0) continue;
    for (int32_t i = 1; i <= *n; ++i) {
      float* r = Rec(segs, i);
      float &a = r[4 * wdir], &b = r[4 * wdir + 1];
      a += s;
      b += s;
      r[8 + 2 * wdir] = std::min({r[8 + 2 * wdir], a, b});
      r[9 + 2 * wdir] = std::max({r[9 + 2 * wdir], a, b});
    }
  }
}

// Uses p2, which the builder takes from the middle of the second loop's curve, to tell on which
// side the outer loop should lie. If its foot falls outside the outer box in a closed direction,
// the seam piece m is tried on the other side. The table is read in row 1, so this serves the
// outer loop only.
void FACE_LOOP_SEAM_FLIP(const int32_t* loops, int32_t* srf, const float* p2, const int64_t* grid, const int32_t* cu,
                         const int32_t* cv, float* box, const int32_t* nc, const int32_t* m, const int32_t* total,
                         const int32_t* table, float* segs) {
  float u = -1, v = -1, foot[3];
  SRF_PROJECT_POINT_R_10(p2, srf, grid, &u, &v, foot);
  const bool outsideU = *cu == 1 && (u < box[0] || u > box[1]);
  const bool outsideV = *cv == 1 && (v < box[2] || v > box[3]);
  if (!outsideU && !outsideV) return;
  const int32_t before = *m == 1 ? *nc : *m - 1;
  // A loop of one piece has no other piece to compare with.
  if (before < 1 || before == *m) return;
  auto count = [&](int32_t k) { return table[int64_t(k - 1) * *loops]; };
  auto first = [&](int32_t k) {
    int32_t f = 1;
    for (int32_t j = 1; j < k; ++j) f += count(j);
    return f;
  };
  if (count(*m) < 1 || count(before) < 1) return;
  // Start and end points of the seam piece and of the piece before it.
  const float* ma = Rec(segs, first(*m));
  const float* mz = Rec(segs, first(*m) + count(*m) - 1);
  const float* pa = Rec(segs, first(before));
  const float* pz = Rec(segs, first(before) + count(before) - 1);
  float ms[2] = {ma[0], ma[4]}, me[2] = {mz[1], mz[5]};
  const float ps[2] = {pa[0], pa[4]}, pe[2] = {pz[1], pz[5]};
  struct Pair {
    const float* p;
    float* q;
  };
  // All four pairings of ends are tried, as either piece may run either way. On a tie the first
  // one listed wins, because the test below is strict.
  const Pair pairs[4] = {{pe, ms}, {pe, me}, {ps, ms}, {ps, me}};
  float best = 100000.0f;
  int32_t pick = 0;
  for (int32_t j = 0; j < 4; ++j) {
    const float d = Dist2(pairs[j].p[0], pairs[j].p[1], pairs[j].q[0], pairs[j].q[1]);
    if (d < best) {
      best = d;
      pick = j;
    }
  }
  float* q = pairs[pick].q;
  const int32_t c = *cu == 1 ? 0 : 1;
  // The trial changes only the local copy of the end point; the records are still untouched.
  q[c] = 1 - q[c];
  // The flip must not widen the gap. From (1, 0.5) to (0, 0.5) the squared distance is 1; mirrored
  // it is 0, so the piece is flipped.
  if (Dist2(pairs[pick].p[0], pairs[pick].p[1], q[0], q[1]) > best) return;
  const int32_t one = 1;
  FACE_LOOP_PIECE_MIRROR(loops, &one, m, table, cu, cv, segs);
  FACE_LOOP_SEGMENTS_BOX(total, segs, box);
}

void FACE_LOOP_PIECE_MIRROR(const int32_t* loops, const int32_t* loop, const int32_t* piece, const int32_t* table,
                            const int32_t* cu, const int32_t* /*cv*/, float* segs) {
  auto count = [&](int32_t k) { return table[(*loop - 1) + int64_t(k - 1) * *loops]; };
  int32_t first = 1;
  for (int32_t j = 1; j < *piece; ++j) first += count(j);
  // With both directions closed, the mirror acts on u.
  const int32_t c = *cu == 1 ? 0 : 1;
  for (int32_t i = first; i < first + count(*piece); ++i) {
    float* r = Rec(segs, i);
    // x -> 1 - x: the ends mirror, the tangents turn and the box keeps its
    // low word below its high one.
    r[4 * c] = 1 - r[4 * c];
    r[4 * c + 1] = 1 - r[4 * c + 1];
    r[4 * c + 2] = -r[4 * c + 2];
    r[4 * c + 3] = -r[4 * c + 3];
    // Both values are computed before either is stored, since each depends on the word the other
    // replaces: 0 to 0.2 becomes 0.8 to 1.
    const float lo = 1 - r[9 + 2 * c], hi = 1 - r[8 + 2 * c];
    r[8 + 2 * c] = lo;
    r[9 + 2 * c] = hi;
  }
}

// Joins the boxes stored in the records, without looking at the curves, so those must be current.
// With no records the result stays inverted at 1e10 and -1e10.
void FACE_LOOP_SEGMENTS_BOX(const int32_t* n, const float* segs, float* box) {
  box[0] = 1e10f;
  box[1] = -1e10f;
  box[2] = 1e10f;
  box[3] = -1e10f;
  for (int32_t i = 0; i < *n; ++i) {
    const float* r = segs + 12 * i;
    box[0] = std::min(box[0], r[8]);
    box[1] = std::max(box[1], r[9]);
    box[2] = std::min(box[2], r[10]);
    box[3] = std::max(box[3], r[11]);
  }
}

} // extern "C"
