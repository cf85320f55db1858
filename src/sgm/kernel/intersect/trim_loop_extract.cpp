// The stretch of a trimming loop between two cut points, copied edge by
// edge along the loop or against it, for the loops of the pieces of a cut
// trimmed surface.
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

namespace {

constexpr int32_t kSegmentWords = 12;
constexpr float kSnap = 0.001f;

struct Seg {
  float w[kSegmentWords];
};

// One visit of the walk: the edge, whether it holds the start or the end cut
// (or both), and whether a one-segment contribution is tested for collapse.
struct Visit {
  int32_t edge;
  bool start, end, tested;
};

struct Walk {
  const int32_t* blob;
  int32_t loop;
  bool forward;
  int32_t s1, s2;
  float t1, t2;
  float tol;
  int32_t* runCount;
  int32_t* segmentCount;
  int32_t* runCounts;
  float* out;

  void Emit(const float* seg) { std::memcpy(out + kSegmentWords * (*segmentCount)++, seg, sizeof(Seg)); }
  void EmitReversed(const float* seg) { TRIM_SEGMENT_REVERSE(seg, out + kSegmentWords * (*segmentCount)++); }

  // The part [t, 1] or [0, t] of a segment.
  static Seg After(const float* seg, float t) {
    Seg a, b;
    std::memcpy(a.w, seg, sizeof a);
    TRIM_SEGMENT_SPLIT(a.w, &t, b.w);
    return b;
  }
  static Seg Before(const float* seg, float t) {
    Seg a, b;
    std::memcpy(a.w, seg, sizeof a);
    TRIM_SEGMENT_SPLIT(a.w, &t, b.w);
    return a;
  }

  // A one-segment contribution whose ends meet on the surface goes, unless
  // it runs along the seam of a closed surface.
  bool Collapsed(const float* seg) const {
    const int32_t tail = blob[5] - 1;
    const int32_t* parent = blob + tail + blob[tail + 1] - 1;
    float a[3], b[3];
    if (!SgmSurfacePointFloat(parent, seg[0], seg[4], a) || !SgmSurfacePointFloat(parent, seg[1], seg[5], b))
      return false;
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > tol) return false;
    auto onSeam = [](float x) { return x <= kSnap || x >= 1.0f - kSnap; };
    if (blob[22] == 1) return !(onSeam(seg[0]) && onSeam(seg[1]));
    if (blob[23] == 1) return !(onSeam(seg[4]) && onSeam(seg[5]));
    return true;
  }

  // Appends the contribution's run after its collapse test.
  void Close(int32_t begin, bool tested) {
    if (tested && *segmentCount - begin == 1 && Collapsed(out + kSegmentWords * begin)) --*segmentCount;
    if (*segmentCount > begin) runCounts[(*runCount)++] = *segmentCount - begin;
  }

  // 0, or 1 for an edge or cut segment that does not exist.
  int32_t Contribute(const Visit& v) {
    int32_t first = 0, last = 0, count = 0, start = 0, flag = 0;
    if (SgmBlobEdgeSegmentRange(blob, loop, v.edge, &first, &last) != 0) return 1;
    TRIM_BLOB_SEGMENT_LOCATE(blob, &loop, &v.edge, &count, &start, &flag);
    if (flag != 0) return 1;
    auto inEdge = [&](int32_t s) { return s >= first && s <= last; };
    if ((v.start && !inEdge(s1)) || (v.end && !inEdge(s2))) return 1;
    const float* base = reinterpret_cast<const float*>(blob + start - 1);
    auto seg = [&](int32_t s) { return base + kSegmentWords * (s - first); };
    const int32_t begin = *segmentCount;
    if (forward) {
      int32_t from = first, to = last;
      if (v.start) {
        if (t1 != 1.0f) Emit(After(seg(s1), t1).w);
        from = s1 + 1;
      }
      if (v.end) to = s2 - 1;
      for (int32_t s = from; s <= to; ++s) Emit(seg(s));
      if (v.end && t2 != 0.0f) Emit(Before(seg(s2), t2).w);
    } else {
      int32_t from = last, to = first;
      if (v.start) {
        if (t1 != 0.0f) EmitReversed(Before(seg(s1), t1).w);
        from = s1 - 1;
      }
      if (v.end) to = s2 + 1;
      if (from >= to) {
        const int32_t n = from - to + 1;
        TRIM_SEGMENTS_REVERSE_COPY(seg(to), out + kSegmentWords * *segmentCount, &n);
        *segmentCount += n;
      }
      if (v.end && t2 != 1.0f) EmitReversed(After(seg(s2), t2).w);
    }
    Close(begin, v.start || v.end || v.tested);
    return 0;
  }

  // The piece of one segment between both cuts.
  int32_t Single(int32_t edge) {
    int32_t first = 0, last = 0, count = 0, start = 0, flag = 0;
    if (SgmBlobEdgeSegmentRange(blob, loop, edge, &first, &last) != 0) return 1;
    TRIM_BLOB_SEGMENT_LOCATE(blob, &loop, &edge, &count, &start, &flag);
    if (flag != 0) return 1;
    if (s1 < first || s1 > last) return 1;
    const float* seg = reinterpret_cast<const float*>(blob + start - 1) + kSegmentWords * (s1 - first);
    Seg piece;
    if (forward) {
      piece = t1 != 0.0f ? After(seg, t1) : *reinterpret_cast<const Seg*>(seg);
      if (t2 != 1.0f) piece = Before(piece.w, (t2 - t1) / (1.0f - t1));
      Emit(piece.w);
    } else {
      piece = t1 != 1.0f ? Before(seg, t1) : *reinterpret_cast<const Seg*>(seg);
      piece = After(piece.w, t2 / t1);
      EmitReversed(piece.w);
    }
    Close(0, true);
    return 0;
  }
};

float Snap(float t) { return t < kSnap ? 0.0f : t > 1.0f - kSnap ? 1.0f : t; }

} // namespace

extern "C" {

void TRIM_LOOP_EXTRACT(const int32_t* blob, const int32_t* loop, const int32_t* endEdge, const int32_t* endSegment,
                       float* endParam, const int32_t* startEdge, const int32_t* startSegment, float* startParam,
                       const int32_t* direction, int32_t* runCount, int32_t* segmentCount, int32_t* runCounts,
                       float* segments, int32_t* status) {
  const float tol = GeoToleranceOrDefault(1);
  *endParam = Snap(*endParam);
  *startParam = Snap(*startParam);
  *runCount = 0;
  *segmentCount = 0;
  *status = 0;
  const int32_t ne = sgmdbqedlp(blob, *loop);
  Walk w{blob, *loop, *direction != 0, *startSegment, *endSegment, *startParam, *endParam, tol,
         runCount, segmentCount, runCounts, segments};
  const int32_t e1 = *startEdge, e2 = *endEdge, s1 = w.s1, s2 = w.s2;
  const float t1 = w.t1, t2 = w.t2;
  if (e1 < 1 || e1 > ne || e2 < 1 || e2 > ne) {
    *status = 1;
    return;
  }

  if (e1 == e2 && s1 == s2) {
    if (t1 == t2) return;
    if (w.forward ? t1 < t2 : t2 < t1) {
      *status = w.Single(e1);
      return;
    }
  }
  // The edges visited: the start edge, the middle edges (wrapping round the
  // loop), the end edge; a start and end on one edge in walking order make
  // one visit.
  std::vector<Visit> visits;
  const int32_t step = w.forward ? 1 : -1;
  const bool sameRun = e1 == e2 && (w.forward ? s2 > s1 : s1 > s2);
  if (sameRun) {
    visits.push_back({e1, true, true, true});
  } else {
    const bool wholeLoop = e1 == e2 && s1 == s2;
    const bool wraps = w.forward ? e1 >= e2 : e1 <= e2;
    visits.push_back({e1, true, false, true});
    int32_t e = e1 + step;
    bool secondPart = false;
    for (;;) {
      if (wraps && !secondPart && (e > ne || e < 1)) {
        e = w.forward ? 1 : ne;
        secondPart = true;
      }
      if (e == e2 && (!wraps || secondPart)) break;
      // A middle edge after the wrap is tested, except on a walk round the
      // whole loop or one from a later to an earlier segment of one edge
      // against the loop.
      const bool tested = secondPart && !wholeLoop && !(e1 == e2 && !w.forward);
      visits.push_back({e, false, false, tested});
      e += step;
    }
    visits.push_back({e2, false, true, true});
  }
  for (const Visit& v : visits)
    if ((*status = w.Contribute(v)) != 0) return;
}

} // extern "C"
