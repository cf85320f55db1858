// A surface cut along a curve lying on it: the curve's image in the unit
// parameter square, a loop closed along the square's border on each side of
// it, and each loop built as a piece (a sub-surface for four edges, else a
// trimmed surface) and stored. A closed curve inside the square cuts a hole
// and its inside; an image jumping across the seam gives three pieces.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/surface_writer.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/intersect/cut_common.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002, kCompositeTrimSurface = 1030, kCompositeCurve = 105;
constexpr int32_t kCompany = 52054, kSegWords = 12, kMaxRuns = 200;
constexpr int32_t kAlreadyStored = 1000040, kMayNotOverwrite = 1000064;
// The curve's segments grow from word 0 of the split's work block and the scratch area starts at
// kScratchAt, which leaves 50000 words, or 4166 whole segments, below it.
constexpr int32_t kSplitWords = 100000, kScratchAt = 50000;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The square's border counter-clockwise from (0, 0).
constexpr float kSquareLoop[4][12] = {
    {0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0},
    {1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1},
    {1, 0, -1, -1, 1, 1, 0, 0, 0, 1, 1, 1},
    {0, 0, 0, 0, 1, 0, -1, -1, 0, 0, 0, 1},
};

using trimcut::Dist3;

// The store routines' view of the four store-option words.
struct Options {
  // Null in the entries that only build, so both methods may be called only while writing.
  int32_t* w;
  void Surface(int32_t* blob, float tol, int32_t* id, int32_t* status) const {
    SgmDbWriteSurface(blob, tol, id, &w[0], &w[1], &w[2], &w[3], status);
  }
  void Trimmed(int32_t* blob, float tol, int32_t* id, int32_t* status) const {
    SgmDbWriteTrimmedSurface(blob, tol, id, &w[0], &w[1], &w[2], &w[3], status);
  }
};

// Smallest and largest u and v over the box words of n segments.
void SegmentsBox(const float* segs, int64_t n, float lo, float hi, float* box) {
  // Callers pass a low limit above the square and a high one below it, so the first segment
  // replaces both. With no segments the box stays inverted and its negative width fails the width
  // tests.
  box[0] = lo, box[1] = hi, box[2] = lo, box[3] = hi;
  for (int64_t i = 0; i < n; ++i, segs += kSegWords) {
    box[0] = std::min(box[0], segs[8]);
    box[1] = std::max(box[1], segs[9]);
    box[2] = std::min(box[2], segs[10]);
    box[3] = std::max(box[3], segs[11]);
  }
}

// ---- Hole split ----

void HoleSplit(bool writing, int32_t* ids, const Options& opts, int32_t* curve, int32_t* surface, int32_t cu,
               int32_t cv, const int32_t* kind, const int32_t* flags, float tol, float* work, int32_t* stored,
               int32_t* out, int32_t* status) {
  // The entry that only builds passes a null count, so stored may be touched only while writing.
  if (writing) *stored = 0;
  const float g = GeoToleranceOrDefault(1);
  // The approximation's work area has a block of its own: a finely sampled
  // curve needs more than the 5000 words below the square loop.
  PoolWords approx(trimcut::kApproxWords);
  if (!approx) {
    *status = 1;
    return;
  }
  // The square's four segments and the curve's segments lie one behind the other, because the
  // first build below takes both loops from a single array.
  float* loops = work + 10000;
  utlcopywords(kSquareLoop, loops, 48);
  float* segs = loops + 48;
  std::vector<int32_t> edges;
  int32_t total = 0;
  if (curve[0] == kCompositeCurve) {
    // Each member is unpacked so that it ends just below the square loop; the space used is the
    // length of the whole composite, which bounds that of a member.
    int32_t* member = reinterpret_cast<int32_t*>(work) + 10000 - curve[1];
    const int32_t st = trimcut::ForEachMember(curve, member, [&](int32_t) {
      int32_t n = 0;
      CRV_APPROX_SEGMENTS(member, surface, &cu, &cv, kind, flags, approx.words(), &n, segs + kSegWords * total);
      // A member without segments adds no edge, so E can be smaller than the number of members.
      if (n > 0) {
        edges.push_back(n);
        total += n;
      }
      return 0;
    });
    if (st != 0) {
      *status = st;
      return;
    }
  } else {
    int32_t n = 0;
    CRV_APPROX_SEGMENTS(curve, surface, &cu, &cv, kind, flags, approx.words(), &n, segs);
    total = std::max(n, 0);
    edges.push_back(total);
  }
  const int32_t E = static_cast<int32_t>(edges.size());
  // The square needs four columns even when the curve has fewer edges; the unused places of the
  // curve's row stay 0.
  const int32_t columns = std::max(E, 4);
  // Segments per edge, two entries to a column: the square's edge, then the curve's. Curve edges
  // of 3 and 5 segments give 1, 3, 1, 5, 1, 0, 1, 0.
  std::vector<int32_t> table(2 * size_t(columns), 0);
  for (int32_t j = 0; j < 4; ++j) table[2 * j] = 1;
  for (int32_t j = 0; j < E; ++j) table[2 * j + 1] = edges[j];
  const int32_t two = 2, one = 1, company = kCompany, noXform = 0;
  const int32_t segCounts[2] = {4, total}, edgeCounts[2] = {4, E};
  const float zero = 0, unit = 1;
  int32_t reversed[2] = {0, 0};
  if (GeoBuildTrimmedSurfaceChecked(surface, &two, segCounts, edgeCounts, table.data(), loops, &zero, &unit, &zero,
                                    &unit, &company, &noXform, kIdentity, reversed, out) != 0) {
    *status = 1;
    return;
  }
  // While writing, the first piece is already stored when the second is built, so the same block
  // is used again. Otherwise the second piece goes right behind the first, whose length is its
  // word 1.
  int32_t* inner = out;
  if (writing) {
    opts.Trimmed(out, g, &ids[0], status);
    if (*status != 0) return;
    ++*stored;
  } else {
    inner = out + out[1];
  }
  float box[4];
  SegmentsBox(segs, total, 2.0f, -1.0f, box);
  // An inside this thin in u or v is not built. While writing, the piece with the hole has been
  // stored by then, and stored says so.
  if (box[1] - box[0] <= tol || box[3] - box[2] <= tol) {
    *status = 1;
    return;
  }
  if (E == 4) {
    const int32_t sides = 4;
    SRF_BUILD_SUBSURFACE(&sides, surface, edges.data(), segs, &company, &noXform, kIdentity, inner, status);
    if (writing && *status == 0) {
      opts.Surface(inner, g, &ids[1], status);
      if (*status == 0) ++*stored;
      // These two store results are final and are returned as they stand; after other errors the
      // inside is tried again as a trimmed surface.
      if (*status == 0 || *status == kAlreadyStored || *status == kMayNotOverwrite) return;
    }
  }
  if (GeoBuildTrimmedSurfaceChecked(surface, &one, &total, &E, edges.data(), segs, &box[0], &box[1], &box[2],
                                    &box[3], &company, &noXform, kIdentity, reversed, inner) != 0) {
    *status = 1;
    return;
  }
  if (writing) {
    opts.Trimmed(inner, g, &ids[1], status);
    if (*status == 0) ++*stored;
  } else {
    // The trimmed surface stands in for a sub-surface that could not be built.
    *status = 0;
  }
}

// ---- Seam split ----

struct Point {
  float u, v;
};

// A segment holds u in words 0 to 3 and v in words 4 to 7, each as start value, end value and two
// derivatives.
Point Start(const float* seg) { return {seg[0], seg[4]}; }
Point End(const float* seg) { return {seg[1], seg[5]}; }

// Along side s: the coordinate that varies (0 u, 1 v) and the sign of the
// clockwise walk's direction.
int Axis(int32_t s) { return s == 1 || s == 3 ? 1 : 0; }
// Clockwise, v rises on side 1 and u rises on side 2, while both fall on sides 3 and 4.
float ClockwiseSign(int32_t s) { return s == 1 || s == 2 ? 1.0f : -1.0f; }
float Along(Point p, int32_t s) { return Axis(s) == 0 ? p.u : p.v; }

// The pieces of a seam split: each built in the segment array from the copy
// of the curve's segments and handed to the piece store.
class SeamSplit {
public:
  SeamSplit(int32_t* ids, int32_t* options, int32_t* surface, int32_t a, int32_t b, int32_t nrun, const int32_t* runs,
            int32_t orientation, int32_t cu, int32_t cv, float* segs, float* scratch, int32_t* stored, int32_t* out,
            int32_t write)
      : ids_(ids), options_(options), surface_(surface), a_(a), b_(b), nrun_(nrun), runs_(runs),
        orientation_(orientation), cu_(cu), cv_(cv), segs_(segs), scratch_(scratch), stored_(stored), out_(out),
        write_(write) {}

  // Cuts the runs into part A, up to the first run that ends on the seam, and part B, the rest;
  // then makes the three pieces. Returns 0 on success and 1 otherwise, with the pieces written
  // until then counted in stored.
  int32_t Run(int32_t nseg) {
    *stored_ = 0;
    const int32_t w = cu_ == 1 ? 0 : 4;
    int32_t onSeam = 0, first = 0, end = 0, firstEnd = 0;
    for (int32_t r = 0; r < nrun_; ++r) {
      end += runs_[r];
      const float x = segs_[kSegWords * (end - 1) + w + 1];
      if (x <= 1e-4f || x >= 0.9999f) {
        if (++onSeam == 1) {
          first = r + 1;
          firstEnd = end;
        }
      }
    }
    // There must be one or two run ends on the seam, and the first must not be the last run's, or
    // part B would be empty.
    if (onSeam > 2 || onSeam == 0 || first == nrun_) return 1;
    const float x = segs_[kSegWords * (firstEnd - 1) + w + 1];
    // Part A leaves through side aK_ and part B comes in through the opposite side aJ_. With a
    // surface closed in u and part A ending at u = 1, aK_ is 3 and aJ_ is 1.
    aK_ = cu_ == 1 ? (x <= 1e-4f ? 1 : 3) : (x <= 1e-4f ? 4 : 2);
    aJ_ = aK_ > 2 ? aK_ - 2 : aK_ + 2;
    runsA_ = first;
    segsA_ = firstEnd;
    segsB_ = nseg - firstEnd;
    // Part A runs from S_ to X_ and part B from Y_ to E_.
    S_ = Start(segs_);
    X_ = End(segs_ + kSegWords * (segsA_ - 1));
    Y_ = Start(segs_ + kSegWords * segsA_);
    E_ = End(segs_ + kSegWords * (nseg - 1));
    SegmentsBox(segs_, segsA_, 2.0f, -2.0f, boxA_);
    SegmentsBox(segs_ + kSegWords * segsA_, segsB_, 2.0f, -2.0f, boxB_);
    // The pieces are assembled in segs_ itself, so their curve parts have to come from this copy.
    utlcopywords(segs_, scratch_, kSegWords * nseg);
    // Holds the chaining's end table of 4 * kMaxRuns words and its work area, with room for 40
    // segments more than the curve has. The two walks of a piece add at most eight.
    chain_ = std::make_unique<PoolWords>(int64_t(kSegWords) * (nseg + 40) + 6 * int64_t(kMaxRuns) + 10);
    if (!*chain_) return 1;
    for (int32_t k = 1; k <= 3; ++k)
      if (!Piece(k)) return 1;
    return 0;
  }

private:
  enum Dir { None, Cw, Ccw };
  struct Walk {
    Dir dir = None;
    int32_t from = 0, to = 0;
    Point p{}, q{};
  };

  // The remainder wraps the numbering, so that side 1 follows side 4.
  bool Follows() const { return aK_ == a_ % 4 + 1; }
  bool Precedes() const { return a_ == aK_ % 4 + 1; }
  // Clockwise when aK follows a, counter-clockwise when it precedes; flip
  // swaps the two.
  Dir ByPair(bool flip) const {
    if (Follows()) return flip ? Ccw : Cw;
    if (Precedes()) return flip ? Cw : Ccw;
    // Sides that are equal or opposite give no direction, and AppendWalk then adds nothing.
    return None;
  }
  // p ahead of q along side s in direction dir.
  static float Ahead(Point p, Point q, int32_t s, Dir dir) {
    // Clockwise on side 3, p at v = 0.2 and q at v = 0.7 give -1 * (0.2 - 0.7) = 0.5: p is ahead,
    // because that side is walked downwards.
    const float sign = dir == Cw ? ClockwiseSign(s) : -ClockwiseSign(s);
    return sign * (Along(p, s) - Along(q, s));
  }
  // The walk along side s between p and q, from the one behind to the one
  // ahead; from `level` when they are level.
  static Walk AlongSide(Dir dir, int32_t s, Point p, Point q, bool levelFromP) {
    // The order matters: a walk whose end lies behind its start on the same side would add no
    // segment and leave the loop open.
    const float d = Ahead(p, q, s, dir);
    const bool fromP = std::fabs(d) <= 1e-4f ? levelFromP : d < 0;
    return fromP ? Walk{dir, s, s, p, q} : Walk{dir, s, s, q, p};
  }

  void AppendPart(int32_t firstSeg, int32_t count, int32_t firstRun, int32_t runCount) {
    utlcopywords(scratch_ + kSegWords * firstSeg, segs_ + kSegWords * N_, kSegWords * count);
    N_ += count;
    for (int32_t r = 0; r < runCount; ++r) list_.push_back(runs_[firstRun + r]);
  }
  void AppendWalk(const Walk& w) {
    if (w.dir == None) return;
    int32_t added = 0;
    const auto walk = w.dir == Cw ? TRIM_SQUARE_WALK_CW : TRIM_SQUARE_WALK_CCW;
    // The walk also widens box_, which must therefore hold the piece's starting box before the
    // first call.
    walk(&w.from, &w.p.u, &w.p.v, &w.to, &w.q.u, &w.q.v, box_, &added, segs_ + kSegWords * N_);
    N_ += added;
    // Each border segment is an edge of its own.
    list_.insert(list_.end(), static_cast<size_t>(added), 1);
  }

  // Piece 1 is bounded by both curve parts and two walks, piece 2 by part A and one walk, piece 3
  // by part B and one walk. Pieces 2 and 3 walk the other way round from piece 1, so they take the
  // areas it leaves. They must be made in this order, since the place of one depends on the one
  // before.
  bool Piece(int32_t k) {
    N_ = 0;
    list_.clear();
    std::vector<Walk> walks(2);
    const bool same = a_ == aK_;
    if (k == 1) {
      std::copy(boxA_, boxA_ + 4, box_);
      if (same) {
        if (b_ != aJ_) return false;
        const Dir dir = orientation_ != 0 ? Cw : Ccw;
        // Take S (0, 0.3), X (0, 0.6), Y (1, 0.6), E (1, 0.3), walking clockwise. X is 0.3 ahead
        // of S, so the walks go from X over the top to Y and from E along the bottom to S. With X
        // behind S they join S to E and Y to X instead.
        if (Ahead(X_, S_, a_, dir) >= -1e-4f) {
          walks = {Walk{dir, aK_, aJ_, X_, Y_}, Walk{dir, aJ_, aK_, E_, S_}};
        } else {
          walks = {Walk{dir, a_, b_, S_, E_}, Walk{dir, aJ_, aK_, Y_, X_}};
        }
      } else if (a_ == b_) {
        // Take S (0.7, 0), X (1, 0.5), Y (0, 0.5), E (0.3, 0): a_ is 4 and aK_ is 3, so aK_
        // precedes and the direction is counter-clockwise. The walks run from X over the top to Y
        // and along the bottom from E to S.
        const Dir dir = ByPair(false);
        walks = {Walk{dir, aK_, aJ_, X_, Y_}, Walk{dir, a_, a_, E_, S_}};
      } else {
        const Dir dir = ByPair(false);
        walks = {Walk{dir, aK_, b_, X_, E_}, Walk{dir, aJ_, a_, Y_, S_}};
      }
      AppendPart(0, segsA_, 0, runsA_);
      AppendWalk(walks[0]);
      AppendPart(segsA_, segsB_, runsA_, nrun_ - runsA_);
      AppendWalk(walks[1]);
    } else if (k == 2) {
      std::copy(boxA_, boxA_ + 4, box_);
      // In that same example the direction is flipped to clockwise: from X down the right side and
      // along the bottom to S, cutting off the corner at (1, 0).
      const Walk w = same ? AlongSide(Cw, a_, X_, S_, true) : Walk{ByPair(true), aK_, a_, X_, S_};
      AppendPart(0, segsA_, 0, runsA_);
      AppendWalk(w);
    } else {
      std::copy(boxB_, boxB_ + 4, box_);
      if (same && (b_ < 1 || b_ > 4)) return false;
      // Part B is closed in the same manner. When the curve starts and ends on one side the walk
      // goes from E to Y, otherwise from Y to E, so that it follows the flipped direction.
      const Walk w = same        ? AlongSide(Ccw, b_, E_, Y_, true)
                     : a_ == b_ ? Walk{ByPair(true), a_, aJ_, E_, Y_}
                                : Walk{ByPair(true), aJ_, b_, Y_, E_};
      AppendPart(segsA_, segsB_, runsA_, nrun_ - runsA_);
      AppendWalk(w);
    }
    const int32_t R = static_cast<int32_t>(list_.size());
    // The end table has space for kMaxRuns edges.
    if (R > kMaxRuns) return false;
    float* ends = chain_->words();
    float* work = ends + 4 * kMaxRuns;
    const int32_t one = 1;
    int32_t st = 0;
    // The parts and walks were appended without regard to head and tail, so the loop is chained
    // before it is stored.
    TRIM_LOOP_CHAIN(&one, &one, &N_, &R, list_.data(), &cu_, &cv_, segs_, ends, work,
                    reinterpret_cast<int32_t*>(work), &st);
    if (st != 0) return false;
    // While writing, each piece is stored before the next is built and all use out_. Otherwise
    // each piece follows the one before, whose word 1 gives its length.
    int32_t* place = write_ == 1 || k == 1 ? out_ : last_ + last_[1];
    TRIM_SURFACE_STORE(&ids_[k - 1], &options_[0], &options_[1], &options_[2], &options_[3], &one, &R, &N_,
                       list_.data(), segs_, surface_, box_, &write_, place, &st);
    if (st != 0) return false;
    last_ = place;
    if (write_ == 1) ++*stored_;
    return true;
  }

  int32_t* ids_;
  int32_t* options_;
  int32_t* surface_;
  int32_t a_, b_, nrun_;
  const int32_t* runs_;
  int32_t orientation_, cu_, cv_;
  float* segs_;
  float* scratch_;
  int32_t* stored_;
  int32_t* out_;
  int32_t write_;
  // N_ counts the segments of the piece being assembled, while the other values are set once in
  // Run and hold for all three pieces.
  int32_t aK_ = 0, aJ_ = 0, runsA_ = 0, segsA_ = 0, segsB_ = 0, N_ = 0;
  Point S_{}, X_{}, Y_{}, E_{};
  float boxA_[4] = {}, boxB_[4] = {}, box_[4] = {};
  // Segments per edge of the current piece; the entries add up to N_ when the loop is handed to
  // the chaining.
  std::vector<int32_t> list_;
  std::unique_ptr<PoolWords> chain_;
  // Start of the piece made last, inside the caller's output; null until piece 1 is done.
  int32_t* last_ = nullptr;
};

// ---- Square split ----

// Corner at the end of side s walking clockwise (or counter-clockwise), and
// the side after s.
Point EndCorner(int32_t s, bool cw) {
  // Side 1 ends at (0, 1) when walked clockwise and at (0, 0) the other way. Entry 0 is a filler,
  // so s has to be 1 to 4.
  static const Point c[5] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  static const Point cc[5] = {{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
  return cw ? c[s] : cc[s];
}
int32_t NextSide(int32_t s, bool cw) {
  static const int32_t n[5] = {0, 2, 3, 4, 1}, nc[5] = {0, 4, 1, 2, 3};
  return cw ? n[s] : nc[s];
}

// One cut of one surface. Run obtains the work block and the grid, and Split finds the curve's
// image and picks the kind of split. For a plain cut, Close and Build are called once per
// direction and share work_, runs_ and N_: the curve's runs come first and the border's are
// appended behind them.
class SquareSplit {
public:
  SquareSplit(bool writing, int32_t* ids, int32_t* surface, int32_t* curve, float tol, int32_t* options,
              int32_t* stored, int32_t* out, int32_t* status)
      : writing_(writing), ids_(ids), surface_(surface), curve_(curve), tol_(tol), opts_{options}, stored_(stored),
        out_(out), status_(status) {}

  void Run() {
    *status_ = 0;
    if (writing_) *stored_ = 0;
    // The split closes its loops along the border of the full unit square, so surfaces that are
    // already trimmed are refused.
    if (surface_[0] == kCompositeTrimSurface || surface_[0] == kTrimmedSurface) {
      *status_ = 1;
      return;
    }
    // Turns the space tolerance into one for the parameter square. A tolerance of 0.01 and an area
    // of 4 give 0.1 * 0.01 / 4 = 0.00025; areas below 1 count as 1, and the result is never below
    // 1e-6.
    tolS_ = std::max(1e-6f, 0.1f * tol_ / std::max(1.0f, SRF_AREA(surface_)));
    PoolWords work(kSplitWords);
    if (!work) {
      *status_ = 1;
      return;
    }
    work_ = work.words();
    int64_t grid = 0;
    int32_t st = 0;
    SRF_PARAM_GRID(surface_, &grid, &st);
    if (st == 0) Split(grid);
    else *status_ = 1;
    // The grid is released here after success and failure alike, so Split can return at any point.
    MEM_FREE_WORDS(&grid);
  }

private:
  void Split(const int64_t& grid) {
    const int32_t cu = surface_[22], cv = surface_[23];
    const bool closed = cu + cv > 0;
    // The grid handle is a word number in the pool counted from 1.
    const int32_t* g = reinterpret_cast<const int32_t*>(mempoolbase()) + (grid - 1);
    int32_t a = 0, b = 0, c = 0, st = 0;
    TRIMSRF_CURVE_SIDES(curve_, surface_, &tolS_, &a, &b, &c, &st);
    if (st == 1) {
      *status_ = 1;
      return;
    }
    if (c == 1) {
      // A closed curve inside the square may not have an end on the border.
      if (a >= 1 || b >= 1) {
        *status_ = 1;
        return;
      }
      HoleSplit(writing_, ids_, opts_, curve_, surface_, cu, cv, &g[0], &g[1], tolS_, work_, stored_, out_, status_);
      return;
    }
    if (a < 1 && b < 1) {
      *status_ = 1;
      return;
    }
    float p0[3], p1[3];
    const int32_t e0 = trimcut::CurvePoint(curve_, 0, p0), e1 = trimcut::CurvePoint(curve_, 1, p1);
    if (e0 != 0 || e1 != 0) {
      *status_ = 1;
      return;
    }
    // Measured in space: on a closed surface such a curve can still run from one side of the
    // square to the opposite one.
    const bool closedCurve = Dist3(p0, p1) <= tol_;

    bool seamJump = false;
    float* segs = work_;
    if (curve_[0] == kCompositeCurve) {
      // The current member sits at the very end of the block, above the segments and the start of
      // the scratch area.
      int32_t* member = reinterpret_cast<int32_t*>(work_) + kSplitWords - curve_[1];
      const int32_t ms = trimcut::ForEachMember(curve_, member, [&](int32_t k) {
        int32_t n = 0;
        float* run = segs + kSegWords * int64_t(N_);
        FACE_UV_CURVE_PREP(member, surface_, &grid, work_ + kScratchAt, &n, run);
        if (n <= 0) return 0;
        if (closed && k != 1 && !runs_.empty()) {
          const int32_t w = cu != 0 ? 0 : 4;
          // Compares the end of the previous run with the start of this one in the closed
          // direction. An end at u = 1 followed by a start at u = 0 differs by 1, more than 0.5,
          // and so counts as a jump over the seam.
          if (std::fabs(run[-kSegWords + w + 1] - run[w]) > 0.5f) seamJump = true;
        }
        if (static_cast<int32_t>(runs_.size()) >= kMaxRuns) return 1;
        runs_.push_back(n);
        N_ += n;
        return 0;
      });
      if (ms != 0) {
        *status_ = 1;
        return;
      }
    } else {
      int32_t n = 0;
      FACE_UV_CURVE_PREP(curve_, surface_, &grid, work_ + kScratchAt, &n, segs);
      if (n <= 0) {
        *status_ = 1;
        return;
      }
      runs_.push_back(n);
      N_ = n;
    }
    curveBox_[0] = curveBox_[2] = 1e10f;
    curveBox_[1] = curveBox_[3] = -1e10f;
    // The step adds the run's length to the segment offset before it moves on to the next run.
    for (int32_t r0 = 0, at = 0; r0 < static_cast<int32_t>(runs_.size()); at += runs_[r0++]) {
      float box[4];
      TRIM_LOOP_UV_BOX_2(&runs_[r0], segs + kSegWords * int64_t(at), box);
      curveBox_[0] = std::min(curveBox_[0], box[0]);
      curveBox_[1] = std::max(curveBox_[1], box[1]);
      curveBox_[2] = std::min(curveBox_[2], box[2]);
      curveBox_[3] = std::max(curveBox_[3], box[3]);
    }
    const int32_t R = static_cast<int32_t>(runs_.size());
    if (seamJump) {
      if (writing_) ids_[0] = ids_[1] = ids_[2] = 0;
      // The entry that only builds has no ids, options or count, but SeamSplit resets the count
      // and takes addresses in the other arrays, so it gets local ones.
      int32_t none = 0;
      int32_t* stored = writing_ ? stored_ : &none;
      int32_t noIds[3] = {0, 0, 0}, noOptions[4] = {0, 0, 0, 0};
      SeamSplit split(writing_ ? ids_ : noIds, writing_ ? opts_.w : noOptions, surface_, a, b, R, runs_.data(),
                      surface_[4], cu, cv, segs, work_ + kScratchAt, stored, out_, writing_ ? 1 : 0);
      *status_ = split.Run(N_);
      return;
    }
    if (closed && closedCurve) {
      if (R > 1) {
        TRIMSRF_RUNS_CHAIN(&N_, &R, &cu, nullptr, segs, runs_.data(), &st);
        if (st != 0) {
          *status_ = 1;
          return;
        }
        // The chaining starts at the low side of the seam, so the curve now begins there and ends
        // on the opposite side.
        a = cu == 1 ? 1 : 4;
        b = cu == 1 ? 3 : 2;
      } else if (cu == 1) {
        // With a single run the start point alone tells which side of the seam the curve begins
        // on; its end is taken to be on the other.
        const bool low = segs[0] <= 1e-5f;
        a = low ? 1 : 3;
        b = low ? 3 : 1;
      } else {
        const bool low = segs[4] <= 1e-5f;
        a = low ? 4 : 2;
        b = low ? 2 : 4;
      }
    }
    // Close and Build append to the runs. The curve's own segments stay at the front of work_, so
    // resetting both counts removes the first loop's border before the second is closed.
    const std::vector<int32_t> curveRuns = runs_;
    const int32_t curveSegs = N_;
    if (!Close(b, a, true, kMaxRuns) || !Build(1, out_)) return;
    // While writing, the first piece is already stored and its space is used again.
    int32_t* second = writing_ ? out_ : out_ + out_[1];
    runs_ = curveRuns;
    N_ = curveSegs;
    if (!Close(b, a, false, 10)) return;
    Build(2, second);
  }

  void Add(Point p, Point q) {
    TRIM_LINE_SEGMENT(&p.u, &p.v, &q.u, &q.v, box_, work_ + kSegWords * int64_t(N_));
    ++N_;
    runs_.push_back(1);
    ++added_;
  }
  Point Last() const { return End(work_ + kSegWords * int64_t(N_ - 1)); }

  // The loop closed from side s round to side a along the border; false
  // (status 1) when it would need more boundary segments than limit.
  bool Close(int32_t s, int32_t a, bool cw, int32_t limit) {
    // Each loop starts from the curve's box, which Add then widens by the border segments.
    std::copy(curveBox_, curveBox_ + 4, box_);
    added_ = 0;
    const Point S = Start(work_);
    // Take a curve from (0.4, 0) on side 4 to (0.4, 1) on side 2, closed clockwise. It adds (0.4,
    // 1)-(1, 1), then (1, 1)-(1, 0), and on side 4 finally (1, 0)-(0.4, 0). With a curve of one
    // run that makes four runs, so Build can try a sub-surface.
    for (;;) {
      const Point P = Last();
      const Point corner = EndCorner(s, cw);
      const bool atCorner = std::fabs(Along(P, s) - Along(corner, s)) <= 0.001f;
      if (s == a) {
        if (std::hypot(P.u - S.u, P.v - S.v) <= tolS_) return true;
        if (added_ + 1 > limit) return Fail();
        const float sign = cw ? ClockwiseSign(s) : -ClockwiseSign(s);
        // The start lies ahead on this side, so one segment closes the loop. If it lies behind,
        // the walk has to go on round the square until it comes back to this side.
        if (sign * (Along(S, s) - Along(P, s)) > 0) {
          Add(P, S);
          return true;
        }
        const int32_t next = NextSide(s, cw);
        Add(P, atCorner ? EndCorner(next, cw) : corner);
        s = next;
        continue;
      }
      if (added_ + 1 > 10) return Fail();
      if (atCorner) {
        const int32_t next = NextSide(s, cw);
        if (next == a) {
          // A start at the corner itself needs no segment; the next round then tests the loop's
          // gap against tolS_.
          if (std::fabs(Along(S, a) - Along(corner, a)) > 0.001f) Add(corner, S);
          s = a;
        } else {
          Add(corner, EndCorner(next, cw));
          // The whole next side has just been added, so the walk goes on with the side after it.
          s = NextSide(next, cw);
        }
      } else {
        Add(P, corner);
        s = NextSide(s, cw);
      }
    }
  }
  bool Fail() {
    *status_ = 1;
    return false;
  }

  // Piece k of the closed loop built at place (and stored by the writing
  // entry): false when the routine is to end.
  bool Build(int32_t k, int32_t* place) {
    float* segs = work_;
    const int32_t company = kCompany, noXform = 0;
    // A loop of three runs gets a fourth of zero length at its last point, so that it too can be
    // tried as a four-sided sub-surface.
    if (runs_.size() == 3) {
      const Point p = Last();
      const float zero[12] = {p.u, p.u, 0, 0, p.v, p.v, 0, 0, p.u, p.u, p.v, p.v};
      utlcopywords(zero, segs + kSegWords * int64_t(N_), kSegWords);
      ++N_;
      runs_.push_back(1);
    }
    int32_t R = static_cast<int32_t>(runs_.size());
    if (R == 4) {
      int32_t st = 1;
      SRF_BUILD_SUBSURFACE(&R, surface_, runs_.data(), segs, &company, &noXform, kIdentity, place, &st);
      if (st == 0) {
        if (!writing_) return true;
        // The store result is kept apart from status_: a piece refused with one of the two codes
        // below is left uncounted, yet the split goes on without an error.
        int32_t ws = 0;
        opts_.Surface(place, tol_, &ids_[k - 1], &ws);
        if (ws == 0) ++*stored_;
        if (ws == 0 || ws == kAlreadyStored || ws == kMayNotOverwrite) return true;
      }
    }
    float width[4];
    SegmentsBox(segs, N_, 2.0f, -1.0f, width);
    // Tests the width of the segments themselves; a piece this thin in u or v ends the split with
    // status 1.
    if (width[1] - width[0] <= tolS_ || width[3] - width[2] <= tolS_) return Fail();
    const int32_t one = 1;
    int32_t reversed = 0;
    if (GeoBuildTrimmedSurfaceChecked(surface_, &one, &N_, &R, runs_.data(), segs, &box_[0], &box_[1], &box_[2],
                                      &box_[3], &company, &noXform, kIdentity, &reversed, place) != 0)
      return Fail();
    if (!writing_) return true;
    opts_.Trimmed(place, tol_, &ids_[k - 1], status_);
    if (*status_ != 0) return false;
    ++*stored_;
    return true;
  }

  bool writing_;
  int32_t* ids_;
  int32_t* surface_;
  int32_t* curve_;
  float tol_, tolS_ = 0;
  Options opts_;
  int32_t* stored_;
  int32_t* out_;
  int32_t* status_;
  // Points into the block that Run holds, so it is valid only while Run is active.
  float* work_ = nullptr;
  // Segments per run; their sum is N_, and Add and Build keep the two in step.
  std::vector<int32_t> runs_;
  int32_t N_ = 0, added_ = 0;
  float curveBox_[4] = {}, box_[4] = {};
};

// ---- Runs chain ----

int32_t RunsChain(int32_t nseg, int32_t nrun, int32_t cu, float* segs, int32_t* runs) {
  PoolWords work(kSegWords * int64_t(nseg) + 2 * int64_t(nrun) + 1);
  if (!work) return 1;
  float* copy = work.words();
  int32_t* counts = reinterpret_cast<int32_t*>(copy + kSegWords * int64_t(nseg));
  int32_t* used = counts + nrun;
  // The runs are put back into segs and runs in chain order, so their old contents have to be read
  // from copies.
  utlcopywords(segs, copy, kSegWords * nseg);
  utlcopywords(runs, counts, nrun);
  std::vector<int32_t> first(nrun, 0);
  // First segment of each run: counts 2, 3, 1 give 0, 2, 5.
  for (int32_t r = 1; r < nrun; ++r) first[r] = first[r - 1] + counts[r - 1];
  for (int32_t r = 0; r < nrun; ++r) used[r] = 0;
  const auto startOf = [&](int32_t r) { return Start(copy + kSegWords * first[r]); };
  const auto endOf = [&](int32_t r) { return End(copy + kSegWords * (first[r] + counts[r] - 1)); };
  int32_t placed = 0, at = 0;
  Point chainEnd{};
  const auto place = [&](int32_t r, bool turned) {
    float* to = segs + kSegWords * int64_t(at);
    const float* from = copy + kSegWords * first[r];
    if (turned) {
      TRIM_SEGMENTS_REVERSE_COPY(from, to, &counts[r]);
    } else {
      utlcopywords(from, to, kSegWords * counts[r]);
    }
    // A run that was turned round ends the chain at its original start.
    chainEnd = turned ? startOf(r) : endOf(r);
    runs[placed++] = counts[r];
    at += counts[r];
    used[r] = 1;
  };
  const int w = cu == 1 ? 0 : 1;
  const auto side = [&](Point p) { return w == 0 ? p.u : p.v; };
  int32_t chosen = -1;
  bool turned = false;
  // The first run with an end at the low side of the seam begins the chain; if that is its far
  // end, it is turned round.
  for (int32_t r = 0; r < nrun && chosen < 0; ++r) {
    if (side(startOf(r)) <= 1e-6f) {
      chosen = r;
    } else if (side(endOf(r)) <= 1e-6f) {
      chosen = r;
      turned = true;
    }
  }
  if (chosen < 0) return 2;
  place(chosen, turned);
  while (placed < nrun) {
    chosen = -1;
    for (int32_t r = 0; r < nrun && chosen < 0; ++r) {
      if (used[r] != 0) continue;
      const Point s = startOf(r), e = endOf(r);
      // The start is tried before the end, so a run that fits both ways keeps its direction.
      if (std::hypot(s.u - chainEnd.u, s.v - chainEnd.v) <= 1e-5f) {
        chosen = r;
        turned = false;
      } else if (std::hypot(e.u - chainEnd.u, e.v - chainEnd.v) <= 1e-5f) {
        chosen = r;
        turned = true;
      }
    }
    if (chosen < 0) return 3;
    place(chosen, turned);
  }
  return 0;
}

} // namespace

extern "C" {

void TRIMSRF_SQUARE_SPLIT(int32_t* ids, int32_t* surface, int32_t* curve, const float* tol, int32_t* options,
                          int32_t* stored, int32_t* out, int32_t* status) {
  SquareSplit(true, ids, surface, curve, *tol, options, stored, out, status).Run();
}

void TRIMSRF_SQUARE_SPLIT_2(int32_t* surface, int32_t* curve, const float* tol, int32_t* out, int32_t* status) {
  // The null ids, options and count are never used when writing is off. Both pieces go into out
  // one behind the other, so it needs room for both.
  SquareSplit(false, nullptr, surface, curve, *tol, nullptr, nullptr, out, status).Run();
}

void TRIMSRF_RUNS_CHAIN(const int32_t* nseg, const int32_t* nrun, const int32_t* cu, const void*, float* segs,
                        int32_t* runs, int32_t* status) {
  *status = RunsChain(*nseg, *nrun, *cu, segs, runs);
}

void TRIMSRF_SEAM_SPLIT(int32_t* ids, int32_t* options, int32_t* surface, const float*, const int32_t* a,
                        const int32_t* b, const int32_t* nseg, const int32_t* nrun, const int32_t* runs,
                        const int32_t* orientation, const int32_t* cu, const int32_t* cv, float* segs,
                        float* scratch, int32_t* stored, int32_t* out, int32_t* status) {
  // This entry always writes: each piece is stored as soon as it is built, and out holds the last
  // one afterwards.
  SeamSplit split(ids, options, surface, *a, *b, *nrun, runs, *orientation, *cu, *cv, segs, scratch, stored, out, 1);
  *status = split.Run(*nseg);
}

void TRIMSRF_SQUARE_HOLE_SPLIT(int32_t* ids, int32_t* options, int32_t* curve, int32_t* surface, const int32_t* cu,
                               const int32_t* cv, const int32_t* kind, const int32_t* flags, const float* tol,
                               float* work, int32_t* stored, int32_t* out, int32_t* status) {
  HoleSplit(true, ids, Options{options}, curve, surface, *cu, *cv, kind, flags, *tol, work, stored, out, status);
}

void TRIMSRF_SQUARE_HOLE_SPLIT_2(int32_t* curve, int32_t* surface, const int32_t* cu, const int32_t* cv,
                                 const int32_t* kind, const int32_t* flags, const float* tol, float* work,
                                 int32_t* out, int32_t* status) {
  // Nothing is stored here; the two pieces are left one behind the other in out.
  HoleSplit(false, nullptr, Options{nullptr}, curve, surface, *cu, *cv, kind, flags, *tol, work, nullptr, out,
            status);
}

} // extern "C"
