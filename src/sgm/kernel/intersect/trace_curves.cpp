// Whole intersection traces: seeds on a coarse set of iso-lines (more lines
// only while every seed is a tangential contact), seam copies, the step
// length from the seeds' spread, then branch after branch until no seed is
// left, restarting with a longer step when a branch does not fit its room.
// One body serves the surface/surface and the surface/plane trace.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/curve_tracing.h"
#include "sgm/kernel/intersect/tracing_words.h"

namespace {

// The duplicate removal keeps at most this many seeds; the search stops
// beyond kMostFound.
constexpr int32_t kSeedTable = 50;
// FindSeeds checks this after each line, so a line may begin with 48 seeds and add 10 more; the
// arrays in Trace are sized 50 + 10 for that overhang.
constexpr int32_t kMostFound = 48;
// One iso-line gives at most this many seeds.
constexpr int32_t kPerLine = 10;
constexpr int kFirstLines = 3, kMostLines = 9;

// What tells the two traces apart.
struct Family {
  int width = 4; // words per seed
  int surfaces = 2; // surfaces that carry iso-lines
  // Seeds of iso-line (surface p, direction d, value t) appended at seeds.
  std::function<void(int p, int32_t d, float t, int32_t* count, float* seeds, int32_t* tangency)> crossings;
  // Whether iso-line (p, d, t) is a collapsed edge.
  std::function<bool(int p, int32_t d, float t)> collapsedLine;
  std::vector<int32_t> closed; // per seed slot
  std::function<void(int32_t* n, float* seeds, int32_t* tangency)> dedup, dropCollapsed;
  std::function<float(int32_t n, const float* seeds, float* work)> step;
  std::function<void(int32_t n, float* seeds, int32_t* used, int32_t* tangency, int32_t capacity, float* out,
                     int32_t* count)>
      fromSeed;
  // Counts seeds from 1; 0 says that no free seed is left.
  std::function<int32_t(int32_t n, const float* seeds, const int32_t* used, const int32_t* tangency)> next;
  std::function<void(int32_t n, const float* seeds, int32_t* used, int32_t capacity, float* out, int32_t* count)>
      tangentCurve;
  // The 3-D point of an output record.
  std::function<void(const float* record, float* xyz)> point;
  bool plane = false;
};

// Where the results go and how much fits. capacity counts records and curveCapacity counts
// branches; width is the words per output record, not the words per seed of Family.
struct Request {
  int32_t capacity, curveCapacity, width;
  int32_t* curves;
  int32_t* perCurve;
  int32_t* total;
  float* records;
  int32_t* tangency;
  int32_t* status;
};

float Dist(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The seeds of m iso-lines per direction and surface; false when more than
// the table holds.
bool FindSeeds(const Family& f, int m, int32_t* n, float* seeds, int32_t* tangency) {
  *n = 0;
  for (int k = 1; k <= m; ++k) {
    // Evenly spaced with both borders included: m = 3 gives 0, 0.5 and 1. m must be at least 2, or
    // the division is by zero.
    const float t = static_cast<float>(k - 1) / static_cast<float>(m - 1);
    for (int p = 1; p <= f.surfaces; ++p)
      for (int32_t d = 1; d <= 2; ++d) {
        if (f.collapsedLine(p, d, t)) continue;
        int32_t count = 0;
        f.crossings(p, d, t, &count, seeds + f.width * *n, tangency + *n);
        *n += std::clamp(count, 0, kPerLine);
        if (*n > kMostFound) return false;
      }
  }
  return true;
}

// Seeds on the seam of a closed direction get a twin on the other side;
// false when the twins would overflow the table.
bool SeamCopies(const Family& f, int32_t* n, float* seeds, int32_t* tangency) {
  for (int slot = 0; slot < f.width; ++slot) {
    if (!f.closed[slot]) continue;
    // Fixed before the loop so that new twins are not copied again in this slot, while the next
    // closed slot does see them. A seed at (0, 0) on a surface closed both ways becomes four: (0,
    // 0), (1, 0), (0, 1) and (1, 1).
    const int32_t before = *n;
    for (int32_t j = 0; j < before; ++j) {
      float& x = seeds[f.width * j + slot];
      float twin = -1.0f;
      if (x <= 0.001f) {
        // The seed itself is put exactly on the seam, so the two copies differ by a full 1 in this
        // slot and Dedup takes them for a seam crossing, not for duplicates.
        x = 0.0f, twin = 1.0f;
      } else if (x >= 0.999f) {
        x = 1.0f, twin = 0.0f;
      }
      if (twin < 0.0f) continue;
      if (*n >= kSeedTable) return false;
      std::copy(seeds + f.width * j, seeds + f.width * (j + 1), seeds + f.width * *n);
      seeds[f.width * *n + slot] = twin;
      tangency[*n] = tangency[j];
      ++*n;
    }
  }
  return true;
}

float PolylineLength(const Family& f, const float* records, int32_t width, int32_t count) {
  float length = 0.0f, a[3] = {}, b[3] = {};
  for (int32_t i = 0; i < count; ++i) {
    f.point(records + static_cast<int64_t>(width) * i, b);
    if (i > 0) length += Dist(a, b);
    std::copy(b, b + 3, a);
  }
  return length;
}

void Trace(const Family& f, const Request& r) {
  SgmTracingWords& w = SgmTracingWordsGet();
  const float gtol = GeoToleranceOrDefault(0);
  std::vector<float> seeds(f.width * (kSeedTable + kPerLine), 0.0f);
  std::vector<int32_t> tangency(kSeedTable + kPerLine, 0), used(kSeedTable + kPerLine, 0);
  int32_t n = 0;
  for (int m = kFirstLines;; ++m) {
    if (!FindSeeds(f, m, &n, seeds.data(), tangency.data())) {
      *r.status = 2;
      return;
    }
    // No crossing at all is an ordinary empty result with status 0; more lines are tried only when
    // every seed found is tangential.
    if (n == 0) return;
    const bool allTangent = std::all_of(tangency.begin(), tangency.begin() + n, [](int32_t t) { return t != 0; });
    if (!allTangent || m == kMostLines) break;
  }
  if (std::any_of(f.closed.begin(), f.closed.end(), [](int32_t c) { return c != 0; })) {
    // Duplicates go first, so that repeats are not copied as well and do not fill the table of 50.
    f.dedup(&n, seeds.data(), tangency.data());
    if (!SeamCopies(f, &n, seeds.data(), tangency.data())) {
      *r.status = 2;
      return;
    }
  }
  if (n == 0) return;
  f.dropCollapsed(&n, seeds.data(), tangency.data());
  // Once more, because a seam copy may coincide with a seed already found on the other side.
  f.dedup(&n, seeds.data(), tangency.data());
  *r.tangency = std::any_of(tangency.begin(), tangency.begin() + n, [](int32_t t) { return t != 0; }) ? 1 : 0;
  std::vector<float> work(3 * static_cast<size_t>(std::max(n, 1)));
  // Until here TRACE_SEED_DIST was the distance at which seeds merge, and the dedup calls read it;
  // from here on it is the step length. The step must therefore be set after the last dedup.
  w.TRACE_SEED_DIST = f.step(n, seeds.data(), work.data());

  int32_t restarts = 0;
  // Frees every seed and drops every stored branch, so that the whole trace is redone with the new
  // step length; old records are overwritten in place.
  auto restart = [&] {
    std::fill(used.begin(), used.end(), 0);
    *r.curves = 0, *r.total = 0;
  };
  // A branch of count points stored at the end of the run: false when the
  // curve table is full.
  auto keep = [&](int32_t count) {
    if (count < 1) return true;
    if (*r.curves >= r.curveCapacity) {
      *r.status = 3;
      return false;
    }
    // The points already stand at the end of the run; raising total makes them part of it.
    r.perCurve[(*r.curves)++] = count;
    *r.total += count;
    return true;
  };
  restart();
  for (;;) {
    if (r.capacity - *r.total <= 0) return;
    // Only asks whether a seed is left. fromSeed picks the seed again for itself and marks it
    // used, so each pass consumes one and the loop comes to an end.
    if (f.next(n, seeds.data(), used.data(), tangency.data()) == 0) break;
    const int32_t room = r.capacity - *r.total;
    float* out = r.records + static_cast<int64_t>(r.width) * *r.total;
    const bool first = *r.curves == 0 && *r.total == 0;
    int32_t count = 0;
    f.fromSeed(n, seeds.data(), used.data(), tangency.data(), room, out, &count);
    // A branch that fills the room exactly also counts as cut off, since a full buffer cannot be
    // told from an overflow.
    if (count >= room) {
      // The branch did not fit: all again with a longer step.
      if (f.plane) {
        if (restarts == 4) continue; // the fifth time the branch is dropped
        // The factors are 3, 2.5, 2 and 1.5 for the four restarts, 22.5 times the first step in
        // all.
        w.TRACE_SEED_DIST *= 3.0f - 0.5f * static_cast<float>(restarts);
      } else {
        if (restarts == 10) {
          // A branch that never fits is a failed trace.
          restart();
          *r.status = 2;
          return;
        }
        w.TRACE_SEED_DIST *= 3.0f;
      }
      ++restarts;
      restart();
      continue;
    }
    if (first && count > 0 && count < 10 && PolylineLength(f, out, r.width, count) <= 10.0f * gtol) {
      // A short first branch: the step was too long for it.
      const float scale = f.plane ? 3.0f - 0.5f * static_cast<float>(std::min(restarts, 4)) : 3.0f;
      w.TRACE_SEED_DIST /= scale;
      const bool again = f.plane ? restarts < 4 : restarts < 10;
      // Both kinds of restart share one counter, so lengthening and shortening the step cannot
      // alternate for ever.
      if (w.TRACE_SEED_DIST >= 0.1f * gtol && again) {
        ++restarts;
        restart();
        continue;
      }
      // No further shortening: the short branch is kept and the following ones run with the
      // geometric tolerance as step.
      w.TRACE_SEED_DIST = gtol;
    }
    if (!keep(count)) return;
  }
  // next passes over tangential seeds, so those still unused are gathered here and joined into one
  // contact curve behind the traced branches.
  if (!*r.tangency) return;
  std::vector<float> contact;
  for (int32_t j = 0; j < n; ++j)
    if (tangency[j] && !used[j]) contact.insert(contact.end(), seeds.begin() + f.width * j, seeds.begin() + f.width * (j + 1));
  const int32_t m = static_cast<int32_t>(contact.size()) / f.width;
  const int32_t room = r.capacity - *r.total;
  if (m == 0 || room <= 0) return;
  std::vector<int32_t> contactUsed(m, 0);
  int32_t count = 0;
  f.tangentCurve(m, contact.data(), contactUsed.data(), room, r.records + static_cast<int64_t>(r.width) * *r.total,
                 &count);
  // The result can be ignored because nothing follows; a full curve table has already set status
  // 3.
  keep(count);
}

// Kind and width agree: surface/surface 1-4, 2-6, 3-12; surface/plane 1-2,
// 2-6, 3-9, 4-6.
bool KindFits(bool plane, int32_t kind, int32_t width) {
  static constexpr int32_t kSsi[] = {4, 6, 12}, kSpi[] = {2, 6, 9, 6};
  if (plane) return kind >= 1 && kind <= 4 && kSpi[kind - 1] == width;
  return kind >= 1 && kind <= 3 && kSsi[kind - 1] == width;
}

void PointOn(const int32_t* surface, float u, float v, float* xyz) {
  xyz[0] = xyz[1] = xyz[2] = 0.0f;
  SgmSurfacePointFloat(surface, u, v, xyz);
}

} // namespace

extern "C" {

// Traces surface against surface. status is 1 for a kind that does not match width, 2 for too many
// seeds or a branch that never fits, 3 for a full curve table. When the set-up reports that the
// boxes are apart, status stays 0 and there are no curves.
void SSI_TRACE_CURVES(const int32_t* surface1, const int32_t* surface2, const float* tol, const int32_t* capacity,
                      const int32_t* curveCapacity, const int32_t* kind, const int32_t* width, int32_t* curves,
                      int32_t* pointsPerCurve, int32_t* total, float* records, int32_t* tangency,
                      int32_t* status) {
  SgmTracingWords& w = SgmTracingWordsGet();
  *status = 0, *curves = 0, *total = 0, *tangency = 0;
  // The corrector works to a hundredth of the caller's tolerance, the plane trace below to a
  // tenth: for tol = 0.01 that is 0.0001 against 0.001.
  w.TRACE_STEP_TOL = 0.01f * *tol;
  w.TRACE_SEED_DIST = 0.5f;
  if (!KindFits(false, *kind, *width)) {
    *status = 1;
    return;
  }
  int32_t setup = 0;
  SSI_TRACE_SETUP(surface1, surface2, &setup);
  if (setup != 0) return;

  const int32_t* surfaces[2] = {surface1, surface2};
  // The functions below hold references to this call's arguments, so f must not outlive the call.
  Family f;
  f.width = 4, f.surfaces = 2;
  f.crossings = [&](int p, int32_t d, float t, int32_t* count, float* seeds, int32_t* flags) {
    SSI_ISO_LINE_CROSSINGS(surface1, surface2, &p, &d, &t, count, seeds, flags);
  };
  f.collapsedLine = [&](int p, int32_t d, float t) {
    const int32_t dir = p == 1 ? w.SSI_COLLAPSED_DIR_1 : w.SSI_COLLAPSED_DIR_2;
    const int32_t at0 = p == 1 ? w.SSI_COLLAPSED_AT0_1 : w.SSI_COLLAPSED_AT0_2;
    const int32_t at1 = p == 1 ? w.SSI_COLLAPSED_AT1_1 : w.SSI_COLLAPSED_AT1_2;
    // Exact comparison works because FindSeeds forms the outer values as 0 / (m - 1) and (m - 1) /
    // (m - 1), which are exactly 0 and 1.
    return d == dir && ((t == 0.0f && at0) || (t == 1.0f && at1));
  };
  // Copied from the words that SSI_TRACE_SETUP has just filled, so the set-up has to come first.
  f.closed = {w.SSI_CLOSED_U1, w.SSI_CLOSED_V1, w.SSI_CLOSED_U2, w.SSI_CLOSED_V2};
  f.dedup = [&](int32_t* n, float* seeds, int32_t* flags) { SSI_SEEDS_DEDUP(n, seeds, surface1, surface2, flags); };
  f.dropCollapsed = [&](int32_t* n, float* seeds, int32_t* flags) {
    if (w.SSI_COLLAPSED_DIR_1 == 0 && w.SSI_COLLAPSED_DIR_2 == 0) return;
    const int32_t e1[2] = {w.SSI_COLLAPSED_AT0_1, w.SSI_COLLAPSED_AT1_1};
    const int32_t e2[2] = {w.SSI_COLLAPSED_AT0_2, w.SSI_COLLAPSED_AT1_2};
    SSI_SEEDS_DROP_COLLAPSED(n, seeds, flags, &w.SSI_COLLAPSED_DIR_1, e1, &w.SSI_COLLAPSED_DIR_2, e2);
  };
  f.step = [&](int32_t n, const float* seeds, float* work) {
    float a = 0.0f, b = 0.0f;
    const int32_t one = 1, two = 2;
    SSI_SEED_SPREAD_STEP(&one, surface1, &n, seeds, work, &a);
    SSI_SEED_SPREAD_STEP(&two, surface2, &n, seeds, work, &b);
    // Both measurements use the same work array one after the other, and the shorter step wins.
    return std::min(a, b);
  };
  f.fromSeed = [&](int32_t n, float* seeds, int32_t* used, int32_t* flags, int32_t room, float* out,
                   int32_t* count) {
    SSI_TRACE_FROM_SEED(surface1, surface2, &n, seeds, used, flags, &room, kind, width, out, count);
  };
  f.next = [](int32_t n, const float* seeds, const int32_t* used, const int32_t* flags) {
    int32_t k = 0;
    SSI_NEXT_SEED(&n, seeds, used, flags, &k);
    return k;
  };
  f.tangentCurve = [&](int32_t n, const float* seeds, int32_t* used, int32_t room, float* out, int32_t* count) {
    SSI_TANGENT_CURVE_FROM_SEEDS(surface1, surface2, &n, seeds, used, &room, kind, width, out, count);
  };
  // Kind 1 records begin with u and v on surface 1, so the space point is evaluated; the other
  // kinds begin with x, y and z.
  f.point = [&](const float* rec, float* xyz) {
    if (*kind == 1)
      PointOn(surfaces[0], rec[0], rec[1], xyz);
    else
      std::copy(rec, rec + 3, xyz);
  };
  // The values must follow the field order of Request; several neighbours have the same type, so
  // the compiler would not notice a swap.
  Trace(f, {*capacity, *curveCapacity, *width, curves, pointsPerCurve, total, records, tangency, status});
}

void SPI_TRACE_CURVES(const float* plane, const int32_t* surface, const float* tol, const int32_t* capacity,
                      const int32_t* curveCapacity, const int32_t* kind, const int32_t* width, int32_t* curves,
                      int32_t* pointsPerCurve, int32_t* total, float* records, int32_t* tangency,
                      int32_t* status) {
  SgmTracingWords& w = SgmTracingWordsGet();
  *status = 0, *curves = 0, *total = 0, *tangency = 0;
  w.TRACE_STEP_TOL = 0.1f * *tol;
  w.TRACE_SEED_DIST = 0.5f;
  w.SPI_MACHINE_EPS = REAL_MACHINE_EPSILON();
  if (!KindFits(true, *kind, *width)) {
    *status = 1;
    return;
  }
  // The set-up also finds the collapsed edges (of a face's parent where
  // the face reaches them).
  int32_t setup = 0;
  SPI_TRACE_SETUP(plane, surface, &setup);
  if (setup != 0) return;

  Family f;
  f.width = 2, f.surfaces = 1, f.plane = true;
  f.crossings = [&](int, int32_t d, float t, int32_t* count, float* seeds, int32_t* flags) {
    SPI_ISO_LINE_CROSSINGS(plane, &d, &t, surface, count, seeds, flags);
  };
  f.collapsedLine = [&](int, int32_t d, float t) {
    return d == w.SPI_COLLAPSED_DIR && ((t == 0.0f && w.SPI_COLLAPSED_AT0) || (t == 1.0f && w.SPI_COLLAPSED_AT1));
  };
  f.closed = {w.SPI_CLOSED_U, w.SPI_CLOSED_V};
  f.dedup = [&](int32_t* n, float* seeds, int32_t* flags) { SPI_SEEDS_DEDUP(n, seeds, surface, flags); };
  f.dropCollapsed = [&](int32_t* n, float* seeds, int32_t* flags) {
    const int32_t edges[2] = {w.SPI_COLLAPSED_AT0, w.SPI_COLLAPSED_AT1};
    SPI_SEEDS_DROP_COLLAPSED(n, seeds, flags, &w.SPI_COLLAPSED_DIR, edges);
  };
  f.step = [&](int32_t n, const float* seeds, float* work) {
    float a = 0.0f;
    SSI_SEED_SPREAD_STEP_2(surface, &n, seeds, work, &a);
    return a;
  };
  f.fromSeed = [&](int32_t n, float* seeds, int32_t* used, int32_t* flags, int32_t room, float* out,
                   int32_t* count) {
    SPI_TRACE_FROM_SEED(plane, surface, &n, seeds, used, flags, &room, kind, width, out, count);
  };
  f.next = [](int32_t n, const float* seeds, const int32_t* used, const int32_t* flags) {
    int32_t k = 0;
    SPI_NEXT_SEED(&n, seeds, used, flags, &k);
    return k;
  };
  f.tangentCurve = [&](int32_t n, const float* seeds, int32_t* used, int32_t room, float* out, int32_t* count) {
    SPI_TANGENT_CURVE_FROM_SEEDS(plane, surface, &n, seeds, used, &room, kind, width, out, count);
  };
  // Kinds 1 and 4 begin with u and v, kinds 2 and 3 with the space point.
  f.point = [&](const float* rec, float* xyz) {
    if (*kind == 1 || *kind == 4)
      PointOn(surface, rec[0], rec[1], xyz);
    else
      std::copy(rec, rec + 3, xyz);
  };
  Trace(f, {*capacity, *curveCapacity, *width, curves, pointsPerCurve, total, records, tangency, status});
}

} // extern "C"
