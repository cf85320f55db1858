// A trimmed surface from a parent and the curves that bound it: each curve
// becomes an edge of trimming segments in the parent's unit square, each
// loop is chained and closed, and a lone four-edged loop is first tried as
// a sub-surface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kCompany = 32465, kUvCurve = 2, kMaxPoints = 400;
// The most segments one curve can give: a uv curve one fewer than its
// points, a model-space curve its samples with the points its seam and
// collapsed-edge repairs add.
constexpr int32_t kUvCurveSegments = kMaxPoints - 1, kApproxSegments = 2 * kMaxPoints;
// What the model-space approximation needs of the scratch for its samples,
// tangents, flags and fitting work.
constexpr int64_t kApproxScratch = 16 * (kMaxPoints + 10) + 100;

// The default outer loop: the unit square's border, counterclockwise from
// (0, 0), one straight segment per edge.
constexpr float kUnitSquare[4][12] = {
    {0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0},
    {1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1},
    {1, 0, -1, -1, 1, 1, 0, 0, 0, 1, 1, 1},
    {0, 0, 0, 0, 1, 0, -1, -1, 0, 0, 0, 1},
};

// The segment records of all loops, grown (its records kept) whenever the
// next step could write past its end.
class SegmentArea {
 public:
  ~SegmentArea() { MEM_FREE_WORDS(&index_); }
  // Room for words words, of which the first used are kept.
  bool Reserve(int64_t words, int64_t used) {
    if (words <= words_) return true;
    const int64_t grown = std::max(words, 2 * words_);
    if (grown > INT32_MAX) return false;
    const int32_t n = static_cast<int32_t>(grown), noClear = 0;
    int64_t index = 0;
    if (MEM_ALLOC_WORDS(&n, &noClear, &index) != 0) return false;
    if (index_ != 0) utlcopywords(At(index_), At(index), static_cast<int32_t>(used));
    MEM_FREE_WORDS(&index_);
    index_ = index;
    words_ = grown;
    return true;
  }
  float* Records() const { return At(index_); }

 private:
  static float* At(int64_t index) {
    return reinterpret_cast<float*>(reinterpret_cast<uintptr_t>(mempoolbase()) +
                                    static_cast<uintptr_t>(index - 1) * 4);
  }
  int64_t index_ = 0, words_ = 0;
};

// One curve's segments written at out: their number, 0 when it gives none.
int32_t CurveSegments(int32_t* curve, int32_t kind, int32_t* parent, const int32_t cu, const int32_t cv,
                      const int32_t collapsed, const int32_t* sides, float tol, float* scratch, float* out) {
  int32_t count = 0;
  if (kind == kUvCurve) {
    const float t0 = 0, t1 = 1;
    const int32_t most = kMaxPoints, mode = 0;
    float* points = scratch;
    CRV_TESS_RANGE_2(&t0, &t1, &tol, curve, &most, points, scratch + 3 * kMaxPoints, &count);
    if (count < 2) return 0;
    float* tangents = points + 3 * count;
    utlcopywords(scratch + 3 * kMaxPoints, tangents, 3 * count);
    float box[4];
    UV_BOX_SET_UNIT(nullptr, box);
    UV_PTS_TO_UNIT_BOX(box, &count, points, tangents);
    int32_t made = 0;
    GEO_TANGENTS_NORMALIZE(&count, points, tangents, &tol, &cu, &cv, &mode,
                           reinterpret_cast<int32_t*>(tangents + 3 * count), &made, out);
    return std::max(made, 0);
  }
  CRV_APPROX_SEGMENTS(curve, parent, &cu, &cv, &collapsed, sides, scratch, &count, out);
  return std::max(count, 0);
}

} // namespace

extern "C" {

void GEO_BUILD_TRIMMED_FROM_LOOPS(int32_t* parent, const int32_t* inner, int32_t* c, const int32_t* refs,
                                  int32_t* curves, int32_t* kind, int32_t* capacity, int32_t* output,
                                  int32_t* status) {
  *status = 1;
  if (*inner < 0) return;
  const int32_t L = *inner + 1;
  int64_t cmax = 0, csum = 0;
  for (int32_t i = 0; i < L; ++i) {
    if (c[i] < 0) return;
    const int32_t ci = i == 0 && c[0] == 0 ? 4 : c[i];
    cmax = std::max<int64_t>(cmax, ci);
    csum += ci;
  }
  // Loop lists first, then the scratch; the segment area, half of what
  // the rest would be, is an array of its own so that it can grow.
  const int64_t lists = L * (cmax + 2), rest = 240 * csum + parent[1] + 10000;
  const int64_t scratchWords = std::max(rest / 2, kApproxScratch);
  PoolWords work(lists + scratchWords);
  SegmentArea area;
  if (!work || !area.Reserve(rest - rest / 2, 0)) return;
  int32_t* counts = work.ints();
  int32_t* flags = counts + L;
  int32_t* perEdge = flags + L;
  float* scratch = work.words() + lists;
  *status = 0;

  float unit[4];
  UV_BOX_SET_UNIT(nullptr, unit);
  const float tol =
      0.0005f * static_cast<float>(std::sqrt(double(unit[1] - unit[0]) * (unit[1] - unit[0]) +
                                             double(unit[3] - unit[2]) * (unit[3] - unit[2])));
  float box[4] = {10000, -10000, 10000, -10000};
  const int32_t cu = parent[22], cv = parent[23];
  int32_t collapsed = 0, sides[2] = {0, 0}, st = 0;
  SRF_DEGENERATE_EDGES(parent, &collapsed, sides, &st);
  if (st != 0) {
    *status = 1;
    return;
  }

  int64_t total = 0; // segments of the loops so far
  const int32_t* ref = refs;
  for (int32_t i = 1; i <= L; ++i) {
    const int64_t first = total;
    int32_t edges = 0;
    auto edgeCount = [&](int32_t e) -> int32_t& { return perEdge[(i - 1) + int64_t(e - 1) * L]; };
    if (i == 1 && c[0] == 0) {
      if (!area.Reserve(12 * (total + 4), 12 * total)) {
        *status = 1;
        return;
      }
      std::memcpy(area.Records(), kUnitSquare, sizeof kUnitSquare);
      for (edges = 1; edges <= 4; ++edges) edgeCount(edges) = 1;
      edges = 4;
      c[0] = 4;
      total = 4;
      box[0] = box[2] = 0;
      box[1] = box[3] = 1;
    } else {
      for (int32_t j = 0; j < c[i - 1]; ++j, ref += 2) {
        const int32_t k = ref[1];
        const int64_t bound = k == kUvCurve ? kUvCurveSegments : kApproxSegments;
        if (!area.Reserve(12 * (total + bound), 12 * total)) {
          *status = 1;
          return;
        }
        float* out = area.Records() + 12 * total;
        const int32_t made = CurveSegments(curves + ref[0] - 1, k, parent, cu, cv, collapsed, sides, tol, scratch, out);
        if (made == 0) continue;
        edgeCount(++edges) = made;
        total += made;
        if (i == 1) {
          float b[4];
          TRIM_LOOP_UV_BOX_2(&made, out, b);
          box[0] = std::min(box[0], b[0]);
          box[1] = std::max(box[1], b[1]);
          box[2] = std::min(box[2], b[2]);
          box[3] = std::max(box[3], b[3]);
        }
      }
      c[i - 1] = edges;
    }
    const int32_t n = static_cast<int32_t>(total - first);
    counts[i - 1] = n;
    // The chaining works in the words just after the loop's records: the
    // edges' end points, then a copy of the records and its lists.
    if (!area.Reserve(12 * total + 4 * int64_t(edges) + 12 * int64_t(n) + 2 * int64_t(edges) + 1, 12 * total)) {
      *status = 1;
      return;
    }
    float* loop = area.Records() + 12 * first;
    float* ends = loop + 12 * int64_t(n);
    float* chainWork = ends + 4 * int64_t(edges);
    TRIM_LOOP_CHAIN(&L, &i, &n, &edges, perEdge, &cu, &cv, loop, ends, chainWork,
                    reinterpret_cast<int32_t*>(chainWork), &st);
    if (st != 0) {
      *status = 1;
      return;
    }
  }

  *kind = 0;
  int32_t size = 0;
  GEO_BUILD_TRIMMED_SURFACE_A(parent, &L, counts, c, perEdge, &size);
  if (size > *capacity) {
    *capacity = size;
    *status = 1;
    return;
  }
  const int32_t company = kCompany, noXform = 0;
  const float none[12] = {};
  if (L == 1 && c[0] == 4) {
    *kind = 1;
    SRF_BUILD_SUBSURFACE(&c[0], parent, perEdge, area.Records(), &company, &noXform, none, output, &st);
    if (st == 0) return;
    *kind = 0;
  }
  GEO_BUILD_TRIMMED_SURFACE(parent, &L, counts, c, perEdge, area.Records(), &box[0], &box[1], &box[2], &box[3],
                            &company, &noXform, none, flags, output);
}

} // extern "C"
