// A trimmed surface cut along a curve into two surfaces: the curve clipped
// to the outer boundary and made into (u, v) runs, each run end tied to the
// nearest boundary point, and each new outer loop closed from the runs and
// the stretches of the old boundary between paired ends, walked one way for
// the first piece and the other way for the second. Old holes go with the
// piece that holds them. A closed curve inside cuts a hole instead.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/surface_writer.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/cut_common.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace {

using trimcut::Real;

constexpr int32_t kTrimmedSurface = 1002, kCompositeCurve = 105, kCompany = 52054, kSegWords = 12;
constexpr int32_t kW1Words = 50000, kSamplesAt = 25000, kMostPoints = 400;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// One run end: its nearest boundary point's parameter, loop and segment,
// and whether it is free (on the boundary, not yet paired).
struct End {
  float t = 0;
  int32_t loop = 0, segment = 0;
  bool used = false;
};

// Loop k of the blob appended to the tables when the start of its first
// segment lies inside their first loop: 0 when appended or outside, 1 when
// the loop could not be located, the inside test could not be made, or the
// starts of its segments lie on both sides of the first loop, so that no
// piece holds it (the tables unchanged).
int32_t AppendInside(const int32_t* blob, const int32_t* k, int32_t* loops, int32_t* segCounts, int32_t* edgeCounts,
                     int32_t* table, int32_t* scratch, float* segs) {
  const int32_t one = 1;
  int32_t count = 0, start = 0, flag = 0;
  TRIM_BLOB_SEGMENT_LOCATE(blob, k, &one, &count, &start, &flag);
  if (flag != 0) return 1;
  const float* first = reinterpret_cast<const float*>(blob + start - 1);
  const int32_t edges = sgmdbqedlp(blob, *k);
  std::vector<int32_t> perEdge(edges);
  int32_t total = 0;
  for (int32_t e = 1; e <= edges; ++e) {
    int32_t a = 0, b = 0;
    SgmBlobEdgeSegmentRange(blob, *k, e, &a, &b);
    perEdge[e - 1] = b - a + 1;
    total += perEdge[e - 1];
  }
  // The start of every segment, the first one's among them.
  std::vector<int32_t> words(std::max(total, 1));
  for (int32_t i = 0; i < static_cast<int32_t>(words.size()); ++i) words[i] = 1 + kSegWords * i;
  std::vector<int32_t> selected(words.size());
  const int32_t m = static_cast<int32_t>(words.size());
  int32_t inside = 0, status = 0;
  TRIM_SELECT_INSIDE(&segCounts[0], segs, &m, words.data(), first, &inside, selected.data(), &status);
  if (status != 0) return 1;
  const bool firstInside = inside > 0 && selected[0] == 1;
  if (inside != (firstInside ? m : 0)) return 1;
  if (!firstInside) return 0;
  const int32_t n = *loops, next = n + 1;
  int32_t columns = edges;
  for (int32_t i = 0; i < n; ++i) columns = std::max(columns, edgeCounts[i]);
  utlcopywords(table, scratch, n * columns);
  utlclearwords(table, next * columns);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t c = 0; c < edgeCounts[i]; ++c) table[c * next + i] = scratch[c * n + i];
  for (int32_t e = 0; e < edges; ++e) table[e * next + n] = perEdge[e];
  int64_t at = 0;
  for (int32_t i = 0; i < n; ++i) at += segCounts[i];
  utlcopywords(first, segs + kSegWords * at, kSegWords * total);
  edgeCounts[n] = edges;
  segCounts[n] = total;
  *loops = next;
  return 0;
}

class Cut {
public:
  Cut(bool writing, int32_t* ids, int32_t* face, int32_t* curve, float tol, int32_t* options, int32_t* stored,
      int32_t* out, int32_t* status)
      : writing_(writing), ids_(ids), face_(face), curve_(curve), tol_(tol), options_(options), stored_(stored),
        out_(out), status_(status) {}

  void Run() {
    *status_ = 0;
    if (writing_) *stored_ = 0;
    if (face_[0] != kTrimmedSurface) {
      *status_ = 1;
      return;
    }
    const float area = SRF_AREA(face_);
    uvtol_ = std::max(1e-6f, 0.1f * tol_ / std::max(1.0f, area));
    // The clip measures in model space (the curve's closure, its meetings
    // with the fences): the parameter tolerance scaled by the face's size, so
    // that it grows with the model as rounding does.
    clipTol_ = uvtol_ * std::max(1.0f, std::sqrt(std::max(area, 0.0f)));
    const int32_t orientation = face_[4];
    face_[4] = 0;
    Body();
    face_[4] = orientation;
  }

private:
  void Body() {
    const int32_t tail = face_[5] - 1;
    for (int32_t i = 0; i < 4; ++i) loopBox_[i] = Real(face_, tail + 2 + i);
    NL_ = face_[tail];
    A_ = TRIM_MAX_LOOP_EDGES(face_) + 1;
    n_ = NL_ * A_;
    PoolWords w1(kW1Words), w2(15 * int64_t(NL_) * A_ + 2000);
    if (!w1 || !w2) {
      *status_ = 1;
      return;
    }
    int32_t K = 1;
    TRIMSRF_BLOB_UNPACK_3(face_, &K);
    parent_ = face_ + K - 1;
    int32_t st = 0;
    SRF_DEGENERATE_EDGES(parent_, &d_, f_, &st);
    cu_ = face_[22];
    cv_ = face_[23];
    int32_t startEdge = 0, endEdge = 0, inner = 0;
    TRIMSRF_CUT_CURVE_CLIP(curve_, face_, &clipTol_, &startEdge, &endEdge, &inner, &st);
    if (st != 0) {
      *status_ = 1;
      return;
    }
    W1_ = w1.words();
    if (inner != 0 && cu_ + cv_ == 0) {
      int64_t i1 = MEM_WORD_INDEX(w1.words()), i2 = MEM_WORD_INDEX(w2.words());
      if (writing_) {
        TRIMSRF_INNER_LOOP_CUT(ids_, face_, curve_, &i1, &i2, options_, stored_, out_, status_);
      } else {
        TRIMSRF_INNER_LOOP_CUT_2(face_, curve_, &i1, &i2, out_, status_);
      }
      return;
    }
    if (inner != 0) {
      SgmCutHoleAndInside(writing_, ids_, options_, stored_, tol_, face_, curve_, &d_, f_, W1_,
                          w2.ints() + 5 * n_, out_, status_);
      return;
    }
    if (!Runs(startEdge, endEdge, w2.ints() + 2 * n_)) return;
    Pieces();
  }

  // The cutting curve as runs of segments at W1 with their counts.
  bool Runs(int32_t startEdge, int32_t endEdge, int32_t* runCounts) {
    runs_.clear();
    total_ = 0;
    if (curve_[0] != kCompositeCurve) {
      int32_t runCount = 0, st = 0;
      const int32_t extend = 1;
      float box[4];
      TRIMSRF_CUT_CURVE_PROJECT_2(curve_, face_, &tol_, &extend, &startEdge, &endEdge, &total_, W1_, &runCount,
                                  runCounts, box, &st);
      if (st > 0) {
        *status_ = st;
        return false;
      }
      runs_.assign(runCounts, runCounts + std::max(runCount, 0));
      return true;
    }
    int32_t* member = reinterpret_cast<int32_t*>(W1_) + kW1Words - curve_[1] - 1;
    float* W = W1_ + kSamplesAt;
    std::vector<int32_t> cos(parent_[1] + 12 * 800 + 64);
    const int32_t st = trimcut::ForEachMember(curve_, member, [&](int32_t) {
      // The segments stay below the samples of W1.
      if (kSegWords * (int64_t(total_) + kMostPoints + 16) > kSamplesAt) return 1;
      const float chord = std::min(tol_, tol_ * CRV_LENGTH_F(member)), t0 = 0, t1 = 1;
      const int32_t most = kMostPoints;
      int32_t n = 0;
      CRV_TESS_RANGE(&t0, &t1, &chord, member, &most, W, &n);
      if (n < 5) {
        for (int32_t j = 0; j < 5; ++j) trimcut::CurvePoint(member, 0.25f * j, W + 3 * j);
        n = 5;
      }
      int32_t runs = 0, N = 0, counts[101];
      float* segs = W1_ + kSegWords * int64_t(total_);
      TRIMSRF_CURVE_TO_UV(&n, W, face_, &cu_, &cv_, &d_, f_, &runs, &N, counts, segs);
      if (N <= 0) return 0;
      const int32_t stride = 3, company = kCompany, noXform = 0;
      if (static_cast<size_t>(parent_[1] + 12 * N + 64) > cos.size()) cos.resize(parent_[1] + 12 * N + 64);
      GEO_BUILD_CURVE_ON_SURFACE(&N, &stride, segs, parent_, &company, &noXform, kIdentity, cos.data());
      if (CRV_LENGTH_F(cos.data()) < tol_) return 0;
      runs_.push_back(N);
      total_ += N;
      return 0;
    });
    if (st > 0 || runs_.empty()) {
      *status_ = 1;
      return false;
    }
    // The image must start and end on the outer loop.
    for (int32_t k = 0; k < 2; ++k) {
      const float* seg = W1_ + kSegWords * (k == 0 ? 0 : total_ - 1);
      End e;
      if (!Nearest(seg[k], seg[4 + k], &e) || e.loop != 1 || e.segment > OuterSegments()) {
        *status_ = 1;
        return false;
      }
    }
    // Each segment's record gets its box; the curve's whole box is not
    // kept, since the face's loop box still maps the run ends.
    float box[4];
    TRIM_LOOP_UV_BOX_2(&total_, W1_, box);
    return true;
  }

  int32_t OuterSegments() const { return face_[face_[5] - 1 + 6]; }

  // The nearest boundary point of the parent point (u, v); true when it
  // lies within 0.001 in the face's own square.
  bool Nearest(float u, float v, End* e) const {
    const float fu = (u - loopBox_[0]) / (loopBox_[1] - loopBox_[0]);
    const float fv = (v - loopBox_[2]) / (loopBox_[3] - loopBox_[2]);
    float bu = 0, bv = 0;
    SRF_NEAREST_BOUNDARY_R(face_, &fu, &fv, &bu, &bv, &e->t, &e->loop, &e->segment);
    return std::hypot(fu - bu, fv - bv) <= 0.001f;
  }

  void Pieces() {
    const int32_t R0 = static_cast<int32_t>(runs_.size()), N0 = total_;
    // The ends of the runs.
    std::vector<End> ends(2 * size_t(R0));
    int32_t interior = 0;
    for (int32_t r = 0, at = 0; r < R0; at += runs_[r++]) {
      const float* first = W1_ + kSegWords * at;
      const float* last = W1_ + kSegWords * (at + runs_[r] - 1);
      if (!Nearest(first[0], first[4], &ends[2 * r])) ends[2 * r].used = true, ++interior;
      if (!Nearest(last[1], last[5], &ends[2 * r + 1])) ends[2 * r + 1].used = true, ++interior;
    }
    // The loops that boundary ends reach: their stretches go into the new
    // outer loops. An interior end's nearest loop is only the closest one;
    // a hole there is placed like any other.
    std::vector<bool> nearLoops(NL_ + 1, false);
    for (const End& e : ends)
      if (!e.used && e.loop >= 1 && e.loop <= NL_) nearLoops[e.loop] = true;
    int32_t* place = out_;
    for (int32_t h = 1; h <= 2; ++h) {
      std::vector<End> work = ends;
      std::vector<int32_t> runs = runs_;
      std::vector<float> segs(W1_, W1_ + kSegWords * int64_t(N0));
      int32_t used = interior, direction = h == 1 ? 1 : 0;
      const int32_t total = static_cast<int32_t>(work.size());
      while (used < total) {
        const auto free = [&](int32_t loop) {
          for (int32_t k = 0; k < total; ++k)
            if (!work[k].used && (loop == 0 || work[k].loop == loop)) return k;
          return -1;
        };
        const int32_t y = free(0);
        if (y < 0) break;
        work[y].used = true;
        const int32_t i = free(work[y].loop);
        if (i < 0) {
          Fail();
          return;
        }
        work[i].used = true;
        if (!Stretch(work[i], work[y], direction, &segs, &runs)) {
          Fail();
          return;
        }
        used += 2;
        direction = h == 1 ? 0 : 1;
      }
      int32_t* built = nullptr;
      if (!Piece(h, segs, runs, nearLoops, place, &built)) return;
      if (!writing_) place += place[1];
    }
  }

  // The boundary stretch from end `from` to end `to` appended.
  bool Stretch(const End& from, const End& to, int32_t direction, std::vector<float>* segs,
               std::vector<int32_t>* runs) {
    int32_t fromEdge = 0, toEdge = 0, st = 0;
    TRIM_SEGMENT_EDGE(face_, &from.loop, &from.segment, &fromEdge, &st);
    if (st != 0) return false;
    TRIM_SEGMENT_EDGE(face_, &to.loop, &to.segment, &toEdge, &st);
    if (st != 0) return false;
    int32_t L = 0;
    SgmBlobGetLoopDataIndex(face_, &L);
    int32_t loopSegs = 0;
    for (int32_t k = 1, w = L + 5; k <= from.loop; ++k, w += 1 + kSegWords * face_[w]) loopSegs = face_[w];
    const int32_t edges = sgmdbqedlp(face_, from.loop);
    std::vector<float> out(kSegWords * size_t(loopSegs + 2));
    std::vector<int32_t> counts(edges + 2);
    float startT = from.t, endT = to.t;
    int32_t runCount = 0, segCount = 0;
    TRIM_LOOP_EXTRACT(face_, &from.loop, &toEdge, &to.segment, &endT, &fromEdge, &from.segment, &startT, &direction,
                      &runCount, &segCount, counts.data(), out.data(), &st);
    if (st != 0) return false;
    segs->insert(segs->end(), out.begin(), out.begin() + kSegWords * segCount);
    runs->insert(runs->end(), counts.begin(), counts.begin() + runCount);
    return true;
  }

  bool Fail() {
    *status_ = 1;
    return false;
  }

  // Piece h from its closed loop: holes added, built and stored.
  bool Piece(int32_t h, std::vector<float>& segs, std::vector<int32_t>& runs, const std::vector<bool>& nearLoops,
             int32_t* place, int32_t** built) {
    int32_t N = static_cast<int32_t>(segs.size() / kSegWords), R = static_cast<int32_t>(runs.size()), st = 0;
    const int32_t one = 1, zero = 0;
    // Room for the closing and the holes' records.
    const int32_t room = std::max(TrimLoopCloseWords(&cu_, &cv_, &N, segs.data()), kSegWords * N) + 12 * 64 +
                         kSegWords * int32_t(face_[1] / kSegWords + 1);
    segs.resize(static_cast<size_t>(room), 0.0f);
    runs.resize(static_cast<size_t>(R + 8 + 4 * A_ * (NL_ + 1)), 0);
    std::vector<float> scratch(kSegWords * size_t(N + 8) + 4 * size_t(R + 8) + 2 * size_t(R + 8) + 16);
    bool order = true;
    if (d_ != 0) {
      std::vector<int32_t> endOrder(R + 8);
      std::vector<float> endPoints(4 * size_t(R + 8));
      int32_t seam = cu_ != 0 ? 1 : 0, flag = 0;
      TRIM_SEGMENT_ENDS(&one, &one, &zero, &R, runs.data(), segs.data(), endPoints.data(), endOrder.data(), &seam,
                        &zero, &flag);
      if (flag != 0) {
        float box[4] = {0, 1, 0, 1};
        TRIM_LOOP_CLOSE(&one, &one, &R, runs.data(), &d_, f_, &cu_, &cv_, &N, segs.data(), box);
      }
      order = flag != 0;
    }
    if (order) {
      float* ends = scratch.data();
      float* work = ends + 4 * (R + 8);
      TRIM_LOOP_CHAIN(&one, &one, &N, &R, runs.data(), &zero, &zero, segs.data(), ends, work,
                      reinterpret_cast<int32_t*>(work), &st);
      if (st != 0) return Fail();
    }
    float box[4] = {2, -1, 2, -1};
    for (int32_t i = 0; i < N; ++i) {
      const float* r = segs.data() + kSegWords * i;
      box[0] = std::min(box[0], r[8]);
      box[1] = std::max(box[1], r[9]);
      box[2] = std::min(box[2], r[10]);
      box[3] = std::max(box[3], r[11]);
    }
    if (box[1] - box[0] <= uvtol_ || box[3] - box[2] <= uvtol_) return Fail();

    // The piece's tables: its loop, then the holes that lie inside it.
    const int32_t columns = std::max(R + 1, A_);
    int32_t loops = 1;
    std::vector<int32_t> segCounts(NL_ + 2, 0), edgeCounts(NL_ + 2, 0);
    std::vector<int32_t> table(size_t(NL_ + 2) * columns, 0), tableScratch(table.size(), 0);
    segCounts[0] = N;
    edgeCounts[0] = R;
    std::copy(runs.begin(), runs.begin() + R, table.begin());
    // A hole whose place cannot be decided would be lost: the cut fails.
    for (int32_t k = 1; k <= NL_; ++k) {
      if (nearLoops[k]) continue;
      if (AppendInside(face_, &k, &loops, segCounts.data(), edgeCounts.data(), table.data(), tableScratch.data(),
                       segs.data()) != 0)
        return Fail();
    }
    const int32_t company = kCompany, noXform = 0;
    bool padded = false;
    if (loops == 1 && R == 3) {
      const float* last = segs.data() + kSegWords * (N - 1);
      const float p[12] = {last[1], last[1], 0, 0, last[5], last[5], 0, 0, last[1], last[1], last[5], last[5]};
      std::copy(p, p + 12, segs.data() + kSegWords * N);
      table[3] = 1;
      padded = true;
    }
    const auto trimmed = [&]() {
      if (padded) table[3] = 0;
      segCounts[0] = N;
      edgeCounts[0] = R;
      std::vector<int32_t> reversed(loops, 0);
      if (GeoBuildTrimmedSurfaceChecked(parent_, &loops, segCounts.data(), edgeCounts.data(), table.data(),
                                        segs.data(), &box[0], &box[1], &box[2], &box[3], &company, &noXform,
                                        kIdentity, reversed.data(), place) != 0)
        return Fail();
      Place(place);
      if (!writing_) return true;
      int32_t ws = 0;
      SgmDbWriteTrimmedSurface(place, tol_, &ids_[h - 1], &options_[0], &options_[1], &options_[2], &options_[3], &ws);
      if (ws != 0) return Fail();
      ++*stored_;
      return true;
    };
    *built = place;
    if (loops == 1 && (R == 4 || padded)) {
      const int32_t sides = 4;
      SRF_BUILD_SUBSURFACE(&sides, parent_, table.data(), segs.data(), &company, &noXform, kIdentity, place, &st);
      if (st == 0) {
        Place(place);
        if (!writing_) return true;
        int32_t ws = 0;
        SgmDbWriteSurface(place, tol_, &ids_[h - 1], &options_[0], &options_[1], &options_[2], &options_[3], &ws);
        if (ws == 0) {
          ++*stored_;
          return true;
        }
      }
    }
    return trimmed();
  }

  // The face's placement put into a piece built over its bare parent.
  void Place(int32_t* piece) const { trimcut::PlaceLikeFace(face_, piece); }

  bool writing_;
  int32_t* ids_;
  int32_t* face_;
  int32_t* curve_;
  float tol_;
  int32_t* options_;
  int32_t* stored_;
  int32_t* out_;
  int32_t* status_;
  float uvtol_ = 0, clipTol_ = 0, loopBox_[4] = {};
  int32_t NL_ = 0, A_ = 1, n_ = 1, d_ = 0, f_[2] = {0, 0}, cu_ = 0, cv_ = 0, total_ = 0;
  int32_t* parent_ = nullptr;
  float* W1_ = nullptr;
  std::vector<int32_t> runs_;
};

} // namespace

extern "C" {

void TRIMSRF_CUT(int32_t* ids, int32_t* face, int32_t* curve, const float* tol, int32_t* options, int32_t* stored,
                 int32_t* out, int32_t* status) {
  Cut(true, ids, face, curve, *tol, options, stored, out, status).Run();
}

void TRIMSRF_CUT_2(int32_t* face, int32_t* curve, const float* tol, int32_t* out, int32_t* status) {
  Cut(false, nullptr, face, curve, *tol, nullptr, nullptr, out, status).Run();
}

void TRIMSRF_LOOP_APPEND_INSIDE(const int32_t* blob, const int32_t* k, int32_t* loops, int32_t* segCounts,
                                int32_t* edgeCounts, int32_t* table, int32_t* scratch, float* segs) {
  AppendInside(blob, k, loops, segCounts, edgeCounts, table, scratch, segs);
}

} // extern "C"
