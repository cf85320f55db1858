// The loop table of a TrimmedSurface (1002) blob and the members of a
// CompositeCurve (105): edge counts, the edge of a segment, where an edge's
// segments lie, and a member copied with its range cut to the active range.
#include <algorithm>
#include <bit>
#include <cstring>

#include "sgm/db/blob_queries.h"
#include "sgm/kernel/intersect/trim_clip.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kSegmentWords = 12;

float Real(const int32_t* blob, int32_t word) { return std::bit_cast<float>(blob[word]); }

// 0-based words of a 1002 blob: the loop count, the first loop and the loop
// table (per loop its edge count, then one segment count per edge).
struct TrimmedLayout {
  int32_t loops = 0, firstLoop = 0, table = 0;
};
bool Layout(const int32_t* blob, TrimmedLayout* out) {
  if (blob[0] != kTrimmedSurface) return false;
  const int32_t tail = blob[5] - 1;
  const int32_t parent = tail + blob[tail + 1] - 1;
  out->loops = blob[tail];
  out->firstLoop = tail + 6;
  out->table = parent + blob[parent + 1];
  return true;
}

} // namespace

extern "C" {

int32_t TRIM_MAX_LOOP_EDGES(const int32_t* blob) {
  TrimmedLayout l;
  if (!Layout(blob, &l)) return 0;
  int32_t most = 0;
  for (int32_t k = 0, w = l.table; k < l.loops; ++k, w += 1 + blob[w]) most = std::max(most, blob[w]);
  return most;
}

void TRIM_SEGMENT_EDGE(const int32_t* blob, const int32_t* loop, const int32_t* segment, int32_t* edge,
                       int32_t* status) {
  const int32_t edges = sgmdbqedlp(blob, *loop);
  for (int32_t k = 1; k <= edges; ++k) {
    *edge = k;
    int32_t first = 0, last = 0;
    const int32_t range = SgmBlobEdgeSegmentRange(blob, *loop, k, &first, &last);
    if (range == 0 && last >= *segment) {
      *status = range;
      return;
    }
  }
  *status = 1;
}

void TRIM_BLOB_SEGMENT_LOCATE(const int32_t* blob, const int32_t* loop, const int32_t* edge, int32_t* count,
                              int32_t* start, int32_t* flag) {
  TrimmedLayout l;
  if (!Layout(blob, &l) || *loop < 1 || *loop > l.loops) {
    *flag = 1;
    return;
  }
  *flag = 0;
  if (*edge < 1 || *edge > sgmdbqedlp(blob, *loop)) {
    *flag = 1;
    return;
  }
  int32_t w = l.firstLoop + 1; // 1-based word of the first loop's segment count
  for (int32_t k = 1, t = l.table; k <= *loop; ++k) {
    ++w;
    const int32_t edges = blob[t];
    for (int32_t e = 1; e <= edges; ++e) {
      const int32_t c = blob[t + e];
      if (k == *loop && e == *edge) {
        *start = w;
        *count = c;
        return;
      }
      w += kSegmentWords * c;
    }
    t += 1 + edges;
  }
}

int32_t CRV_COMPOSITE_COUNT(const int32_t* blob) { return blob[blob[5] - 1]; }

void CRV_COMPOSITE_MEMBER(const int32_t* blob, const int32_t* k, int32_t* member, int32_t* status) {
  const int32_t t = blob[5] - 1, m = blob[t];
  if (*k < 1 || *k > m) {
    *status = 1;
    return;
  }
  const float ck = Real(blob, t + *k), ck1 = Real(blob, t + *k + 1);
  const float a = Real(blob, 18), b = Real(blob, 19);
  if (ck1 <= a || ck >= b) {
    *status = -1;
    return;
  }
  const int32_t* source = blob + t + blob[t + m + 1 + *k] - 1;
  std::memcpy(member, source, sizeof(int32_t) * static_cast<size_t>(source[1]));
  const float s = a > ck ? (a - ck) / (ck1 - ck) : 0.0f;
  const float e = ck1 > b ? (b - ck) / (ck1 - ck) : 1.0f;
  const float r0 = Real(member, 18), r1 = Real(member, 19);
  member[18] = std::bit_cast<int32_t>(r0 + s * (r1 - r0));
  member[19] = std::bit_cast<int32_t>(r0 + e * (r1 - r0));
  *status = 0;
}

} // extern "C"
