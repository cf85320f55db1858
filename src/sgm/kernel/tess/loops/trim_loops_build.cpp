// The trimming loops of a surface built from its boundary curves: each curve
// approximated in the unit square, its pieces split at seam jumps, chained,
// shifted across seams and closed; holes tested against the outer loop.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sgm/builders/pool_words.h"
#include "sgm/kernel/tess/loops/boundary_loops.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kComposite = 105, kWorkWords = 10000, kRunRoom = 101;
// Records one approximation can give: one per sample point (400) and per
// point a seam or edge split adds (the point area's spare).
constexpr int32_t kApproxRecords = 440;

// The unit square counterclockwise, one record per edge.
constexpr float kSquare[48] = {0, 1, 1,  1,  0, 0, 0,  0,  0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1,
                               1, 0, -1, -1, 1, 1, 0,  0,  0, 1, 1, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 0, 0, 1};

struct Build {
  int32_t* loops;
  int32_t* starts;
  int32_t ccap;
  int32_t* curves;
  int32_t* surface;
  const int32_t* cu;
  const int32_t* cv;
  int32_t* K;
  int32_t* flags;
  bool square;
  int32_t rcap;
  float* R;
  int32_t* total;
  float* box;
  int32_t* pieces;
  int32_t* table;
  int32_t* status;

  float* work = nullptr;  // the approximation's and the region's work
  float* approx = nullptr; // the approximation's records, before the room check
  bool closed = false;
  int64_t F = 1, h = 0;
  std::vector<int32_t> perLoop; // records per loop, from loop 1

  int32_t& Cell(int32_t t, int32_t k) const { return table[(t - 1) + int64_t(k - 1) * *loops]; }
  float* At(int64_t word) const { return R + (word - 1); }
  int32_t* IntAt(int64_t word) const { return reinterpret_cast<int32_t*>(R + (word - 1)); }
  int32_t* Curve(int32_t word) const { return curves + (word - 1); }

  // Status 6 unless words up to `last` lie within the record array.
  bool Room(int64_t last) {
    if (last <= rcap) return true;
    *status = 6;
    return false;
  }
  bool CheckA() { return Room(F + 1000); }
  bool CheckB() { return Room(h + 2000); }

  void Fold(const float* b) const {
    box[0] = std::min(box[0], b[0]);
    box[1] = std::max(box[1], b[1]);
    box[2] = std::min(box[2], b[2]);
    box[3] = std::max(box[3], b[3]);
  }

  // The curve's records placed at word F; their count, or -1 (status 6)
  // when they do not fit.
  int32_t Approx(int32_t* curve) {
    int32_t n = 0;
    CRV_APPROX_SEGMENTS(curve, surface, cu, cv, K, flags, work, &n, approx);
    if (n <= 0) return 0;
    if (n > kApproxRecords || !Room(F - 1 + 12 * int64_t(n))) {
      *status = 6;
      return -1;
    }
    utlcopywords(approx, At(F), 12 * n);
    return n;
  }

  // Tail word i of the CompositeCurve at curve-array word q.
  int32_t Tail(int32_t q, int32_t i) const { return curves[q + Curve(q)[5] - 1 + i - 2]; }
  int32_t Members(int32_t q) const { return Tail(q, 1); }
  // Member j of that composite, the composite's placement put into its own
  // when it has one.
  int32_t* Member(int32_t q, int32_t j) const {
    const int32_t* c = Curve(q);
    int32_t* mb = Curve(q + c[5] - 1 + Tail(q, Members(q) + 2 + j) - 1);
    if (c[3] != 0) {
      MATH_XFORM_COMPOSE(reinterpret_cast<const float*>(c + 6), reinterpret_cast<const float*>(mb + 6),
                         reinterpret_cast<float*>(mb + 6));
      mb[3] = 1;
    }
    return mb;
  }

  // A jump in the run: found with the first run's length.
  bool SeamBreak(int32_t n, float* recs, int32_t& first, int32_t& rest) const {
    int32_t runCount = 0, found = 0;
    int32_t runs[kRunRoom + 1] = {};
    TRIM_LOOP_CONTINUITY(cu, cv, &n, recs, &runCount, runs, &found);
    if (found == 0) return false;
    first = runs[0];
    rest = n - first;
    return true;
  }
  bool Jump(int32_t n, float* recs, int32_t& first, int32_t& rest) const {
    int32_t found = 0;
    TRIM_FIND_JUMP(&n, recs, &first, &rest, &found);
    return found != 0;
  }

  // A piece of n records at word F closed into row 1: its box folded in.
  bool Piece(int32_t column, int32_t n) {
    Cell(1, column) = n;
    float pbox[4];
    TRIM_LOOP_UV_BOX_2(&n, At(F), pbox);
    Fold(pbox);
    *total += n;
    F += 12 * int64_t(n);
    return CheckA();
  }

  // The outer loop's box reaches past the top of the period of a closed
  // direction.
  bool OuterAcrossSeam() const {
    return (*cu != 0 && box[1] > 1 + 1e-4f) || (*cv != 0 && box[3] > 1 + 1e-4f);
  }

  bool Region();
  bool OuterCurve();
  bool FinishOuter(int32_t& boxOnly);
  bool Inner(int32_t boxOnly);
  bool Chain(int32_t t, int32_t n, int64_t recs, int64_t ends);
  void Run();
};

bool Build::Region() {
  float region[4];
  CRV_UV_REGION(surface, cu, cv, K, flags, Curve(starts[0]), work, region);
  const float du = region[2] - region[0], dv = region[3] - region[1];
  const bool narrowU = du > 0 && du < 0.1f, narrowV = dv > 0 && dv < 0.1f;
  if (!narrowU && !narrowV) return true;
  float* range = reinterpret_cast<float*>(surface + 18);
  float saved[4];
  utlcopywords(range, saved, 4);
  // A direction the region does not span keeps its range: narrowing it
  // would leave the surface no width there.
  for (int32_t d = 0; d < 2; ++d) {
    if (!(d == 0 ? narrowU : narrowV)) continue;
    const float lo = region[d], hi = region[d + 2], w = hi - lo;
    const float r0 = range[2 * d], length = range[2 * d + 1] - r0;
    range[2 * d] = r0 + length * lo * (1 - w);
    const float top = hi * (1 + w);
    if (top < 1) range[2 * d + 1] = r0 + length * top;
  }
  if (*K != 0) {
    int32_t st = 0;
    SRF_DEGENERATE_EDGES(surface, K, flags, &st);
    if (st != 0) utlcopywords(saved, range, 4);
  }
  return true;
}

bool Build::OuterCurve() {
  const int32_t q = starts[0];
  int32_t* c = Curve(q);
  if (c[0] != kComposite) {
    pieces[0] = 1;
    int32_t n = Approx(c);
    if (n < 0) return false;
    if (n == 0) {
      *status = 2;
      return false;
    }
    int32_t first = 0, rest = 0, column = 1;
    bool found = closed && n > 1 && SeamBreak(n, At(F), first, rest);
    if (!found && *K > 0 && n > 1) found = Jump(n, At(F), first, rest);
    if (found) {
      pieces[0] = 2;
      if (!Piece(column++, first)) return false;
      n = rest;
    }
    return Piece(column, n);
  }
  const bool reversed = c[4] != 0;
  const int32_t m = Members(q);
  pieces[0] = m;
  int32_t column = 0;
  for (int32_t j = 1; j <= m; ++j) {
    int32_t* mb = Member(q, j);
    const int64_t before = F;
    int32_t n = Approx(mb);
    if (n < 0) return false;
    if (n == 0) {
      --pieces[0];
      continue;
    }
    // Only a piece with a record before it has something to meet.
    if (closed && *K == 0 && j > 1 && before > 1) TRIM_LOOP_SHIFT(cu, cv, &n, At(F), At(F - 12));
    ++column;
    int32_t first = 0, rest = 0;
    bool found = false;
    if (!closed || n > 1) {
      if (closed) found = SeamBreak(n, At(F), first, rest);
      if (!found && *K > 0 && n > 1) found = Jump(n, At(F), first, rest);
    }
    if (found) {
      ++pieces[0];
      if (!Piece(column++, first)) return false;
      n = rest;
    }
    if (!Piece(column, n)) return false;
  }
  if (reversed) {
    int32_t st = 0;
    TRIM_LOOP_REVERSE(total, R, &st);
    const int32_t p = pieces[0];
    for (int32_t a = 1, b = p; a < b; ++a, --b) std::swap(Cell(1, a), Cell(1, b));
  }
  return true;
}

// TRIM_LOOP_CHAIN on row t (n records at word recs, end rows at word ends,
// work at h) once its work fits.
bool Build::Chain(int32_t t, int32_t n, int64_t recs, int64_t ends) {
  const int32_t p = pieces[t - 1];
  if (!CheckB() || !Room(ends - 1 + 4 * int64_t(p)) || !Room(h - 1 + 12 * int64_t(n) + 2 * int64_t(p)))
    return false;
  int32_t st = 0;
  TRIM_LOOP_CHAIN(loops, &t, &n, &p, table, cu, cv, At(recs), At(ends), At(h), IntAt(h), &st);
  *status = st; // read by the caller, which decides what it means
  return true;
}

bool Build::FinishOuter(int32_t& boxOnly) {
  h = 4 * int64_t(pieces[0]) + F + 5;
  int32_t moved = 0;
  const int32_t one = 1;
  if (closed) {
    const int32_t p = pieces[0];
    if (!Room(h - 1 + 4 * int64_t(p))) return false;
    int32_t st = 0;
    TRIM_SEGMENT_ENDS(loops, &one, total, &p, table, R, At(F), IntAt(h), cu, cv, &st);
    if (st == 0) {
      TRIM_LOOP_PERIOD_SHIFT(total, R, box, cu);
    } else if (st == 1) {
      TRIM_PIECES_RECONNECT(loops, &one, pieces, table, cu, cv, R, box);
      if (*K != 0) {
        TRIM_PIECES_ACROSS_SEAM(loops, &p, table, cu, cv, R, At(h), &moved);
        boxOnly = moved;
        if (moved == 1) {
          TRIM_SEGMENT_ENDS(loops, &one, total, &p, table, R, At(F), IntAt(h), cu, cv, &st);
          if (st != 0) moved = 0;
        }
      }
    }
  }
  if (!square && *K != 0 && moved == 0) {
    if (!Room(TrimLoopCloseWords(cu, cv, total, R))) return false;
    const int32_t before = *total;
    TRIM_LOOP_CLOSE(loops, &one, &pieces[0], table, K, flags, cu, cv, total, R, box);
    const int32_t d = *total - before;
    if (d != 0) {
      F += 12 * int64_t(d);
      h = 4 * int64_t(pieces[0]) + F + 5;
      if (!CheckB()) return false;
    }
  }
  if (!Chain(1, *total, 1, F)) return false;
  if (*status != 0) {
    *status = 2;
    return false;
  }
  if (*At(h) < 0) {
    box[0] = 1e8f;
    box[1] = -1e8f;
    box[2] = 1e8f;
    box[3] = -1e8f;
    TRIM_LOOP_UV_BOX_2(total, R, box);
  }
  return true;
}

bool Build::Inner(int32_t boxOnly) {
  const int32_t entryLoops = square ? *loops - 1 : *loops;
  int32_t s = 1;
  for (int32_t i = 1; i <= entryLoops; ++i) {
    if (i == 1 && !square) continue;
    const int64_t Kw = F;
    int32_t* c = Curve(starts[i - 1]);
    int32_t N = 0;
    if (c[0] != kComposite) {
      pieces[s] = 1;
      const int32_t n = Approx(c);
      if (n < 0) return false;
      if (n == 0) {
        *status = 2;
        return false;
      }
      float pbox[4];
      TRIM_LOOP_UV_BOX_2(&n, At(F), pbox);
      Cell(s + 1, 1) = n;
      F += 12 * int64_t(n);
      if (!CheckA()) return false;
      N = n;
    } else {
      const bool reversed = c[4] != 0;
      const int32_t m = Members(starts[i - 1]);
      pieces[s] = m;
      int32_t column = 0;
      for (int32_t j = 1; j <= m; ++j) {
        int32_t* mb = Member(starts[i - 1], j);
        if (reversed) mb[4] = 1 - mb[4];
        int32_t n = Approx(mb);
        if (n < 0) return false;
        if (n == 0) {
          --pieces[s];
          continue;
        }
        // The record before must be this loop's own.
        if (closed && j > 1 && F > Kw) TRIM_LOOP_SHIFT(cu, cv, &n, At(F), At(F - 12));
        float pbox[4];
        TRIM_LOOP_UV_BOX_2(&n, At(F), pbox);
        Cell(s + 1, ++column) = n;
        N += n;
        F += 12 * int64_t(n);
        if (!CheckA()) return false;
      }
    }
    if (closed) {
      perLoop[s] = N;
      const int32_t L0 = *loops, T1 = perLoop[0] + N;
      const int64_t G = F + 100;
      const int32_t x = s + 1;
      // The seam split adds a record per crossing (two per record at most,
      // 200 pieces in all); the rebuild appends loop 1's pieces, each cut
      // into at most two more, and opens as much room again ahead of them.
      const int64_t split = std::min<int64_t>(2 * int64_t(N), 200);
      const int64_t grown = N + split + perLoop[0] + 2 * int64_t(pieces[0]);
      if (!Room(Kw - 1 + 12 * 2 * grown + 12)) return false;
      // An outer loop that lies across the seam in one run (moved up a
      // period rather than split there) is no band round the surface: a
      // hole that meets the seam is put together in the outer loop's
      // period, never merged into it.
      const int32_t holeBoxOnly = boxOnly != 0 || OuterAcrossSeam() ? 1 : 0;
      int32_t st = 0;
      TRIM_LOOP_PROCESS(loops, &x, pieces, table, perLoop.data(), cu, cv, box, K, flags, R, &holeBoxOnly, &st);
      if (st != 0) {
        *status = 4;
        return false;
      }
      const int32_t Nx = perLoop[x - 1];
      s = x - 1;
      *total = 0;
      for (int32_t t = 1; t <= s; ++t) *total += perLoop[t - 1];
      if (*loops != L0) {
        F += 12 * int64_t(perLoop[0] - T1);
        h = 4 * int64_t(pieces[0]) + G + 5;
        if (!Chain(1, perLoop[0], 1, G)) return false;
        *status = 0; // not examined after a rebuild
        continue;
      }
      if (Nx != N) {
        F += 12 * int64_t(Nx - N);
        if (!CheckA()) return false;
      }
      // An outer loop shifted up a period across the seam leaves a hole
      // beside the seam a period below it: the hole follows it up.
      if (holeBoxOnly == 0) {
        float holeBox[4];
        TRIM_LOOPS_UV_BOX(loops, &x, pieces, table, perLoop.data(), cu, cv, box, R, holeBox);
      }
      h = G + 4 * int64_t(pieces[x - 1]) + 5;
      if (!Chain(x, Nx, Kw, G)) return false;
      *status = 0;
      *total += Nx;
      s = x;
    } else {
      h = 4 * int64_t(pieces[s]) + F + 5;
      if (!Chain(s + 1, N, Kw, F)) return false;
      ++s;
      if (*status != 0) {
        *status = 3;
        return false;
      }
      perLoop[s - 1] = N;
      *total += N;
    }
    const int32_t one = 1, word = 1;
    int32_t count = 0, selected = 0, st = 0;
    TRIM_SELECT_INSIDE(&perLoop[0], R, &one, &word, At(Kw), &count, &selected, &st);
    if (count == 0 || st != 0) {
      *status = 5;
      return false;
    }
  }
  return true;
}

void Build::Run() {
  closed = *cu != 0 || *cv != 0;
  int32_t boxOnly = 0;
  perLoop.assign(size_t(std::max(*loops, 0)) + 2, 0);
  if (square) {
    if (!Room(48)) return;
    utlcopywords(kSquare, R, 48);
    *total = 4;
    box[0] = 0;
    box[1] = 1;
    box[2] = 0;
    box[3] = 1;
    *loops += 1;
    pieces[0] = 4;
    for (int32_t k = 1; k <= 4; ++k) Cell(1, k) = 1;
    F = 49;
  } else {
    if (!Region() || !OuterCurve()) return;
  }
  if (!FinishOuter(boxOnly)) return;
  perLoop[0] = *total;
  if (*loops == 1) return;
  Inner(boxOnly);
}

} // namespace

extern "C" {

void SRF_MAKE_TRIM_LOOPS(int32_t* loops, int32_t* starts, const int32_t* ccap, int32_t* curves, int32_t* surface,
                         const int32_t* closedU, const int32_t* closedV, int32_t* collapsed, int32_t* flags,
                         const int32_t* square, const int32_t* rcap, float* segs, int32_t* total, float* box,
                         int32_t* pieces, int32_t* table, int32_t* status) {
  box[0] = 10000;
  box[1] = -10000;
  box[2] = 10000;
  box[3] = -10000;
  *status = 0;
  *total = 0;
  // The work block, then room for one approximation's records.
  PoolWords pool(kWorkWords + 12 * int64_t(kApproxRecords));
  if (!pool) {
    *status = 1;
    return;
  }
  Build b{loops, starts, *ccap, curves, surface, closedU, closedV, collapsed, flags, *square != 0, *rcap,
          segs,  total,  box,   pieces, table, status, pool.words(), pool.words() + kWorkWords,
          false, 1,      0,     {}};
  b.Run();
  if (*status != 0) return;
  for (int32_t t = 1; t <= *loops; ++t) starts[t - 1] = b.perLoop[t - 1];
  if (12 * int64_t(*total) <= *ccap) utlcopywords(segs, curves, 12 * *total);
  else *status = 7;
}

} // extern "C"
