// The surface/surface and surface/plane intersection drivers: one work array
// holds the traced branches, split into points, tangents and tangent flags
// with room behind each for the points that clipping inserts, the curve
// builder's scratch and the blob being built; each piece inside the trimmed
// operands becomes one cubic curve blob in the caller's array.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/curve_tracing.h"
#include "sgm/kernel/intersect/surface_intersect.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/tess/fit/curve_refit.h"
#include "utilities/memory/word_pool.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kHost = 52054;
constexpr int32_t kNoClampWord = 24;
constexpr int32_t kRecordKind = 2, kRecordWidth = 6;
constexpr int32_t kCurveCapacity = 50;
constexpr int32_t kMostPoleCurves = 20;

// The no-clamp word of a blob set to 0 for the call, restored on exit.
class NoClampHold {
public:
  explicit NoClampHold(int32_t* blob) : blob_(blob), saved_(blob ? blob[kNoClampWord] : 0) {
    if (blob_) blob_[kNoClampWord] = 0;
  }
  ~NoClampHold() {
    if (blob_) blob_[kNoClampWord] = saved_;
  }
  NoClampHold(const NoClampHold&) = delete;
  NoClampHold& operator=(const NoClampHold&) = delete;

private:
  int32_t* blob_;
  int32_t saved_;
};

// The parent surface embedded in a TrimmedSurface: tail word 2 says where.
int32_t* TrimmedParent(int32_t* blob) {
  const int32_t t = blob[5];
  return blob + t + blob[t] - 2;
}

// Word offsets (from 0) of the regions of the work array after tracing.
struct Layout {
  int64_t D = 0, E = 0, S = 0, blob = 0, records = 0, size = 0;
  int32_t room = 0; // points the clips may insert
};

// The curve builder's scratch and blob for n points.
int64_t ScratchWords(int64_t n) { return 3 * std::max<int64_t>(3 * n, 1200) + std::max<int64_t>(n, 200) + 5 * n; }
int64_t BlobWords(int64_t n) { return 13 * n + 10; }

// Splits the traced records (6 words each) into points, tangents and the
// flag words, every flag `flag`, in a work array laid out as l says.
void SplitRecords(const float* records, int32_t N, float* W, const Layout& l, int32_t flag) {
  float* P = W;
  float* D = W + l.D;
  int32_t* E = reinterpret_cast<int32_t*>(W + l.E);
  for (int32_t i = 0; i < N; ++i) {
    const float* r = records + 6 * int64_t(i);
    const float rec[6] = {r[0], r[1], r[2], r[3], r[4], r[5]};
    std::copy(rec, rec + 3, P + 3 * int64_t(i));
    std::copy(rec + 3, rec + 6, D + 3 * int64_t(i));
  }
  std::fill(E, E + N + l.room, flag);
}

// The points of one piece built and appended to the caller's array; false
// with the status set when it fails.
struct Output {
  int32_t capacity;
  int32_t* count;
  int32_t* words;
  int32_t* starts;
  int32_t* status;
  int32_t next = 1;

  bool Add(const float* points, const float* tangents, const int32_t* flags, int32_t n, float* W,
           const Layout& l, const float* buildTol) {
    int32_t* blob = reinterpret_cast<int32_t*>(W + l.blob);
    float* scratch = W + l.S;
    std::vector<float> given(tangents, tangents + 3 * int64_t(n));
    std::vector<int32_t> use(flags, flags + n);
    const int32_t mode = 3, company = kHost;
    int32_t st = 0;
    GEO_BUILD_PW_CUBIC_CURVE(points, &n, &mode, blob, scratch, reinterpret_cast<int32_t*>(scratch), &st, buildTol,
                             use.data(), given.data(), &company);
    if (st != 0) {
      *status = 3;
      return false;
    }
    const int32_t length = blob[1];
    if (int64_t(next) + length - 1 > capacity) {
      *status = 6;
      return false;
    }
    std::memcpy(words + next - 1, blob, sizeof(int32_t) * size_t(length));
    starts[(*count)++] = next;
    next += length;
    return true;
  }
};

// Work array with the traced records moved behind the regions of l; a
// larger array when they do not fit the first one.
float* Arrange(PoolWords& first, int32_t firstSize, std::unique_ptr<PoolWords>& larger, Layout& l, int32_t N,
              int32_t flag) {
  float* W = first.words();
  const int64_t scratchEnd = l.S + ScratchWords(N + l.room);
  const int64_t blobEnd = l.blob + BlobWords(N + l.room);
  if (scratchEnd <= l.blob && blobEnd <= firstSize && l.E + N + l.room <= l.records && l.records >= 0) {
    std::memmove(W + l.records, W, sizeof(float) * 6 * size_t(N));
    SplitRecords(W + l.records, N, W, l, flag);
    return W;
  }
  // A trace too large for the fixed layout: the blob area moves past the
  // scratch and the array is sized by need.
  l.blob = std::max(l.blob, scratchEnd);
  l.size = l.blob + BlobWords(N + l.room);
  larger = std::make_unique<PoolWords>(l.size);
  if (!*larger) return nullptr;
  SplitRecords(W, N, larger->words(), l, flag);
  return larger->words();
}

// n point and tangent records (3 words each) reversed in place, the
// tangents negated.
void ReverseRun(float* points, float* tangents, int32_t n) {
  const int32_t width = 3;
  PTS_REVERSE_RECORDS(&n, &width, points);
  PTS_REVERSE_RECORDS(&n, &width, tangents);
  for (int64_t k = 0; k < 3 * int64_t(n); ++k) tangents[k] = -tangents[k];
}

// Each traced curve cut by clip(n, follow, P, D, E, np, pieces, room) and
// its pieces of two points or more built into out; false when a piece
// fails. firstOut gets each curve's first output number.
template <class ClipFn>
bool BuildCurves(int32_t nc, const int32_t* perCurve, int32_t N, float* W, const Layout& l, const float* buildTol,
                 Output& out, std::vector<int32_t>* firstOut, const ClipFn& clip) {
  float* P = W;
  float* D = W + l.D;
  int32_t* E = reinterpret_cast<int32_t*>(W + l.E);
  int32_t records = N; // points in the arrays now, inserted ones included
  int32_t before = 0;  // points of the curves already done
  std::vector<int32_t> pieces;
  for (int32_t c = 0; c < nc; ++c) {
    int32_t n = perCurve[c], np = 0;
    const int32_t room = std::max(l.room - (records - N), 0);
    pieces.assign(2 * (size_t(n) + size_t(room)) + 4, 0);
    // The shift bound: the records after this curve's first, later curves'
    // included.
    clip(&n, records - before - 1, P, D, E, &np, pieces.data(), room);
    records += n - perCurve[c];
    if (firstOut) (*firstOut)[c] = *out.count + 1;
    for (int32_t k = 0; k < np; ++k) {
      const int32_t a = pieces[2 * k], b = pieces[2 * k + 1];
      // One point makes no curve.
      if (b - a + 1 < 2) continue;
      if (!out.Add(P + 3 * int64_t(a - 1), D + 3 * int64_t(a - 1), E + (a - 1), b - a + 1, W, l, buildTol))
        return false;
    }
    P += 3 * int64_t(n);
    D += 3 * int64_t(n);
    E += n;
    before += n;
  }
  return true;
}

void SurfaceSurface(int32_t* s1, int32_t* s2, bool entry1, const float* tol, const float* buildTol,
                    const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts, int32_t* status) {
  SgmTracingWords& w = SgmTracingWordsGet();
  w.SSI_GRID_1 = w.SSI_GRID_2 = 0;
  *status = 0, *count = 0;
  NoClampHold hold1(s1), hold2(s2);
  struct GridRelease {
    ~GridRelease() {
      MEM_FREE_WORDS(&SgmTracingWordsGet().SSI_GRID_1);
      MEM_FREE_WORDS(&SgmTracingWordsGet().SSI_GRID_2);
    }
  } release;
  const bool t1 = entry1 && s1[0] == kTrimmedSurface, t2 = entry1 && s2[0] == kTrimmedSurface;
  constexpr int32_t kSize = 30000;
  PoolWords work(kSize);
  if (!work) {
    *status = 1;
    return;
  }
  // A single trimmed operand is always the trace's second surface.
  int32_t* first = t1 && !t2 ? s2 : s1;
  int32_t* second = t1 && !t2 ? s1 : s2;
  float* W = work.words();
  const int32_t capacityPoints = 400, curveCapacity = kCurveCapacity, kind = kRecordKind, width = kRecordWidth;
  int32_t nc = 0, N = 0, tangency = 0, st = 0;
  int32_t perCurve[kCurveCapacity] = {};
  SSI_TRACE_CURVES(first, second, tol, &capacityPoints, &curveCapacity, &kind, &width, &nc, perCurve, &N, W,
                   &tangency, &st);
  if (st != 0) {
    *status = 2;
    return;
  }
  if (nc == 0 || N == 0) return;
  const bool trimmed = t1 || t2;
  Layout l;
  const int64_t gap = trimmed ? 300 : 0;
  l.room = trimmed ? 100 : 0;
  l.D = 3 * int64_t(N) + gap;
  l.E = l.D + 3 * int64_t(N) + gap;
  l.S = l.E + N + (trimmed ? 100 : 0);
  l.blob = 15000;
  l.records = kSize - 1000 - 7 * int64_t(N);
  l.size = kSize;
  std::unique_ptr<PoolWords> larger;
  W = Arrange(work, kSize, larger, l, N, tangency ? 0 : 1);
  if (!W) {
    *status = 1;
    return;
  }
  Output out{*capacity, count, words, starts, status};
  BuildCurves(nc, perCurve, N, W, l, buildTol, out, nullptr,
              [&](int32_t* n, int32_t follow, float* P, float* D, int32_t* E, int32_t* np, int32_t* pieces,
                  int32_t room) {
                if (t1 && t2)
                  SgmCurveClipBothInRoom(first, second, n, follow, P, E, D, np, pieces, room);
                else if (trimmed)
                  SgmCurveClipInRoom(first, nullptr, second, n, follow, P, D, 1, np, pieces, 2, room);
                else
                  *np = 1, pieces[0] = 1, pieces[1] = *n;
              });
}

void SurfacePlane(const float* planeIn, int32_t* surface, bool entry1, const float* tol, const float* buildTol,
                  const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts, int32_t* status) {
  *status = 0, *count = 0;
  const float len = std::sqrt(planeIn[0] * planeIn[0] + planeIn[1] * planeIn[1] + planeIn[2] * planeIn[2]);
  if (!(len > 1e-20f)) return;
  // The tracing steps take a plane of unit normal.
  const float plane[4] = {planeIn[0] / len, planeIn[1] / len, planeIn[2] / len, planeIn[3] / len};
  const bool trimmed = surface[0] == kTrimmedSurface;
  NoClampHold hold(entry1 ? (trimmed ? TrimmedParent(surface) : surface) : nullptr);
  constexpr int32_t kSize = 40000;
  PoolWords work(kSize);
  if (!work) {
    *status = 1;
    return;
  }
  float* W = work.words();
  const int32_t capacityPoints = 1000, curveCapacity = kCurveCapacity, kind = kRecordKind, width = kRecordWidth;
  int32_t nc = 0, N = 0, tangency = 0, st = 0;
  // Room for the curves that pole splits add.
  int32_t perCurve[2 * kCurveCapacity] = {};
  SPI_TRACE_CURVES(plane, surface, tol, &capacityPoints, &curveCapacity, &kind, &width, &nc, perCurve, &N, W,
                   &tangency, &st);
  if (st != 0) {
    *status = 2;
    return;
  }
  if (nc == 0 || N == 0) return;
  const SgmTracingWords& w = SgmTracingWordsGet();
  const bool poles = trimmed && w.SPI_COLLAPSED_AT0 && w.SPI_COLLAPSED_AT1;
  Layout l;
  if (trimmed) {
    const int64_t between = 3 * int64_t(N) * nc + 500;
    l.room = static_cast<int32_t>((between - 3 * int64_t(N)) / 3);
    l.D = between;
    l.E = l.D + between;
    l.S = l.E + N + l.room;
  } else {
    l.D = 3 * int64_t(N);
    l.E = 6 * int64_t(N);
    l.S = 7 * int64_t(N);
  }
  l.blob = 30000;
  l.records = kSize - 1000 - 6 * int64_t(N);
  l.size = kSize;
  std::unique_ptr<PoolWords> larger;
  W = Arrange(work, kSize, larger, l, N, tangency ? 0 : 1);
  if (!W) {
    *status = 1;
    return;
  }
  int32_t splitCount = 0;
  std::vector<int32_t> splits(kMostPoleCurves + 1, 0);
  if (poles) {
    SPI_POLE_CURVES_SPLIT(surface, &N, W, W + l.D, &nc, perCurve, &splitCount, splits.data());
    l.room -= splitCount;
  }

  Output out{*capacity, count, words, starts, status};
  // The output curves of each traced curve: the first's number and how many.
  std::vector<int32_t> firstOut(nc, 0), madeOut(nc, 0);
  const bool failed = !BuildCurves(
      nc, perCurve, N, W, l, buildTol, out, &firstOut,
      [&](int32_t* n, int32_t follow, float* P, float* D, int32_t*, int32_t* np, int32_t* pieces, int32_t room) {
        if (trimmed)
          SgmCurveClipInRoom(nullptr, plane, surface, n, follow, P, D, 1, np, pieces, 0, room);
        else
          *np = 1, pieces[0] = 1, pieces[1] = *n;
      });
  for (int32_t c = 0; c + 1 < nc; ++c) madeOut[c] = firstOut[c + 1] - firstOut[c];
  if (nc > 0) madeOut[nc - 1] = *count + 1 - firstOut[nc - 1];
  if (failed || splitCount == 0) return;
  // The split halves were traced curves; join them as output curves when
  // each gave one blob.
  std::vector<int32_t> joins;
  for (int32_t k = 0; k < splitCount; ++k) {
    const int32_t c = splits[k] - 1;
    if (c + 1 < nc && madeOut[c] == 1 && madeOut[c + 1] == 1) joins.push_back(firstOut[c]);
  }
  if (!joins.empty())
    SgmJoinSplitCurves(count, starts, words, *capacity, static_cast<int32_t>(joins.size()), joins.data());
}

} // namespace

void SgmJoinSplitCurves(int32_t* count, int32_t* starts, int32_t* words, int32_t capacity, int32_t splitCount,
                        const int32_t* splits) {
  if (*count < 1 || splitCount < 1) return;
  const int32_t last = starts[*count - 1];
  const int64_t used = int64_t(last) - 1 + words[last];
  const int64_t size = used + 1000 * int64_t(splitCount);
  PoolWords work(size);
  if (!work) return;
  int32_t* rebuilt = work.ints();
  std::vector<int32_t> newStarts;
  std::vector<int32_t> pair;
  const float gtol = GeoToleranceOrDefault(0);
  int64_t next = 1;
  int32_t s = 0;
  auto copy = [&](int32_t k) {
    const int32_t* b = words + starts[k - 1] - 1;
    if (next - 1 + b[1] > size) return false;
    std::memcpy(rebuilt + next - 1, b, sizeof(int32_t) * size_t(b[1]));
    newStarts.push_back(static_cast<int32_t>(next));
    next += b[1];
    return true;
  };
  for (int32_t k = 1; k <= *count; ++k) {
    if (s < splitCount && splits[s] == k) {
      ++s;
      if (k == *count) return; // a split naming the last curve: nothing changes
      const int32_t* a = words + starts[k - 1] - 1;
      const int32_t* b = words + starts[k] - 1;
      pair.assign(a, a + a[1]);
      pair.insert(pair.end(), b, b + b[1]);
      const int32_t two = 2, one = 1;
      const int32_t room = static_cast<int32_t>(size - (next - 1));
      int32_t index[3] = {1, 0, 0}, st = 0;
      CRV_REFIT_COMPOSITE(&two, pair.data(), &one, &room, &gtol, index, rebuilt + next - 1, &st);
      if (st == 0) {
        int32_t* joined = rebuilt + next - 1;
        joined[2] = kHost;
        newStarts.push_back(static_cast<int32_t>(next));
        next += joined[1];
      } else if (!copy(k) || !copy(k + 1)) {
        return;
      }
      ++k;
      continue;
    }
    if (!copy(k)) return;
  }
  if (next - 1 > capacity) return;
  std::memcpy(words, rebuilt, sizeof(int32_t) * size_t(next - 1));
  *count = static_cast<int32_t>(newStarts.size());
  std::copy(newStarts.begin(), newStarts.end(), starts);
}

extern "C" {

void SRF_SRF_INTERSECT(int32_t* surface1, int32_t* surface2, const float* tol, const float* buildTol,
                       const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts, int32_t* status) {
  SurfaceSurface(surface1, surface2, true, tol, buildTol, capacity, count, words, starts, status);
}

void SRF_SRF_INTERSECT_2(int32_t* surface1, int32_t* surface2, const float* tol, const float* buildTol,
                         const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts,
                         int32_t* status) {
  SurfaceSurface(surface1, surface2, false, tol, buildTol, capacity, count, words, starts, status);
}

void SRF_PLANE_INTERSECT(const float* plane, int32_t* surface, const float* tol, const float* buildTol,
                         const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts,
                         int32_t* status) {
  SurfacePlane(plane, surface, true, tol, buildTol, capacity, count, words, starts, status);
}

void SRF_PLANE_INTERSECT_2(const float* plane, int32_t* surface, const float* tol, const float* buildTol,
                           const int32_t* capacity, int32_t* count, int32_t* words, int32_t* starts,
                           int32_t* status) {
  SurfacePlane(plane, surface, false, tol, buildTol, capacity, count, words, starts, status);
}

void SPI_POLE_CURVES_SPLIT(const int32_t* surface, int32_t* total, float* points, float* tangents, int32_t* curves,
                           int32_t* perCurve, int32_t* splitCount, int32_t* splits) {
  *splitCount = 0;
  if (*curves > kMostPoleCurves) return;
  const SgmTracingWords& w = SgmTracingWordsGet();
  auto onPole = [&](const float* xyz) {
    float u = -1, v = -1, r[12];
    SRF_PROJECT_POINT_R(xyz, surface, &u, &v, r);
    const float c = w.SPI_COLLAPSED_DIR == 1 ? u : v;
    return c <= 0.001f || std::fabs(1.0f - c) <= 0.001f;
  };
  int64_t offset = 0;
  for (int32_t c = 0; c < *curves; ++c) {
    const int32_t n = perCurve[c];
    float* P = points + 3 * offset;
    float* T = tangents + 3 * offset;
    if (n < 1 || !onPole(P)) {
      offset += n;
      continue;
    }
    if (n < 2 || !onPole(P + 3 * int64_t(n - 1))) {
      ReverseRun(P, T, n);
      offset += n;
      continue;
    }
    // Pole to pole: two curves from the middle, each ending on a pole.
    const int32_t h = n / 2;
    const int32_t last = 3 * *total - 1;
    const int32_t at = static_cast<int32_t>(3 * (offset + h));
    SgmBlobInsertWords(reinterpret_cast<int32_t*>(points), last, at, 3);
    SgmBlobInsertWords(reinterpret_cast<int32_t*>(tangents), last, at, 3);
    std::copy(P + 3 * (h - 1), P + 3 * h, P + 3 * h);
    std::copy(T + 3 * (h - 1), T + 3 * h, T + 3 * h);
    ReverseRun(P, T, h);
    for (int32_t k = *curves; k > c + 1; --k) perCurve[k] = perCurve[k - 1];
    perCurve[c] = h;
    perCurve[c + 1] = n - h + 1;
    ++*curves;
    ++*total;
    splits[(*splitCount)++] = c + 1;
    offset += n + 1;
    ++c;
  }
}

void SPI_JOIN_SPLIT_CURVES(int32_t* count, int32_t* starts, int32_t* words, const int32_t* splitCount,
                           const int32_t* splits) {
  SgmJoinSplitCurves(count, starts, words, INT32_MAX, *splitCount, splits);
}

} // extern "C"
