// The trimming loops of a trimmed surface as (u, v) pairs or model points:
// segments along iso-parameter lines are stepped on the surface itself, cut
// at the seam of a closed surface; every other segment is tessellated as a
// curve on the surface.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Words per segment record. Words 0 to 3 describe u and 4 to 7 v, each as start value, end value,
// start slope, end slope.
constexpr int32_t kSegWords = 12;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr float kIsoSpread = 0.001f, kIsoRatio = 1000.0f, kSamePair = 1e-5f;

// Closure and extension flags of the surface the loops lie on.
struct Flags {
  int32_t closed[2];
  int32_t extend;
};

// A parameter brought back into [0, 1] across a seam, or clamped.
float Wrap(float x, int32_t closed, int32_t extend) {
  // At most one period is added or taken away, so x must lie within one period of [0, 1]: closed,
  // -0.25 becomes 0.75. Exact 0 and 1 stay as they are, which keeps the two sides of a seam
  // distinct.
  if (x < 0) return closed ? x + 1 : extend ? x : 0;
  if (x > 1) return closed ? x - 1 : extend ? x : 1;
  return x;
}

// Direction of an iso-parameter segment (1 u held, 2 v held), 0 otherwise.
int32_t IsoDirection(const float* s) {
  const bool uSteady = std::fabs(s[0] - s[1]) <= kIsoSpread;
  const bool vSteady = std::fabs(s[4] - s[5]) <= kIsoSpread;
  // Both end slopes must pass, as equal end values alone would also fit a segment that bulges out
  // and returns. The strict comparison rejects a running slope of zero.
  if (uSteady && std::fabs(s[6]) > kIsoRatio * std::fabs(s[2]) && std::fabs(s[7]) > kIsoRatio * std::fabs(s[3]))
    return 1;
  if (!uSteady && vSteady && std::fabs(s[2]) > kIsoRatio * std::fabs(s[6]) &&
      std::fabs(s[3]) > kIsoRatio * std::fabs(s[7]))
    return 2;
  return 0;
}

// The running range [a, b] as one or two pieces within the unit interval.
int32_t RunPieces(float a, float b, int32_t closed, int32_t extend, float (&pieces)[4]) {
  // Expects a <= b and returns the number of pieces written, each as a (from, to) pair in running
  // order.
  auto one = [&](float x, float y) {
    pieces[0] = x;
    pieces[1] = y;
    return 1;
  };
  auto two = [&](float x, float y, float z, float w) {
    pieces[2] = z;
    pieces[3] = w;
    one(x, y);
    return 2;
  };
  if (closed) {
    // Closed, -0.2 to 0.3 becomes 0.8 to 1 and 0 to 0.3; a run ending exactly at 0 stays one piece
    // ending at 1.
    if (a < 0) return b <= 0 ? one(a + 1, b + 1) : two(a + 1, 1, 0, b);
    if (a > 1) return one(a - 1, b - 1);
    if (a < 1 && b > 1) return two(a, 1, 0, b - 1);
    // A run starting on the seam moves to the low side, 1 to 1.2 becoming 0 to 0.2, while a
    // zero-length run at 1 stays there.
    if (a == 1 && b > 1) return one(a - 1, b - 1);
    return one(a, b);
  }
  if (!extend) return one(std::clamp(a, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f));
  return one(a, b);
}

// State of one call. Run reads the loop data and hands each loop to Loop, which has Tessellate
// fill work segment by segment and then appends the results to out. count runs on across segments
// and loops, so it is both the write position and the measure of remaining room.
struct TrimTess {
  bool pairs;
  int32_t* surface;
  const float* tol;
  int32_t normalise;
  int32_t capacity;
  float* work;
  float* out;
  int32_t* count;

  const int32_t* stepped = nullptr; // the surface stepped and evaluated
  Flags flags{};
  bool swap = false;
  float ulo = 0, du = 1, vlo = 0, dv = 1;

  // The segment's results in work (parameters or points) and their number;
  // held and iso describe an iso-parameter segment.
  int32_t Tessellate(const float* seg, int32_t iso, float& held, bool& reversed) {
    const int32_t room = capacity - *count;
    int32_t n = 0;
    if (room < 1) return 0;
    if (iso != 0) {
      // With iso 1, h is 0 and r is 1: u is held at the mean of words 0 and 1, and v runs between
      // words 4 and 5.
      const int32_t h = iso - 1, r = 2 - iso; // 0 u, 1 v
      held = Wrap((seg[4 * h] + seg[4 * h + 1]) / 2, flags.closed[h], flags.extend);
      const float s0 = seg[4 * r], s1 = seg[4 * r + 1];
      // The stepper yields nothing for a descending range, so the run is passed in ascending order
      // and Loop reads the results backwards.
      reversed = s1 < s0;
      float pieces[4];
      const int32_t k = RunPieces(std::min(s0, s1), std::max(s0, s1), flags.closed[r], flags.extend, pieces);
      for (int32_t p = 0; p < k; ++p) {
        int32_t c = 0;
        if (pairs) {
          // Each piece may fill the whole room, and a run cut at the seam has two, hence a work
          // array of twice the capacity.
          SRF_TESS_ISO_3(&iso, &held, &pieces[2 * p], &pieces[2 * p + 1], tol, stepped, &room, work + n, &c);
        } else {
          SRF_TESS_ISO(&iso, &held, &pieces[2 * p], &pieces[2 * p + 1], tol, stepped, &room, work + 3 * n, &c);
        }
        n += c;
      }
    } else {
      const float t0 = 0, t1 = 1;
      if (pairs) {
        // These results are parameters along the segment from 0 to 1, which AppendPair still has
        // to turn into (u, v).
        CRV_TESS_RANGE_7(&t0, &t1, tol, seg, stepped, &flags.closed[0], &flags.closed[1], &flags.extend, &room,
                         work, &n);
      } else {
        CRV_TESS_RANGE_8(&t0, &t1, tol, seg, stepped, &flags.closed[0], &flags.closed[1], &flags.extend, &room,
                         work, &n);
        if (n > 2) PTS_DROP_CLOSE(&n, work, work + 3 * n, tol);
      }
    }
    // Two pieces together can exceed the room; this limit keeps Loop from writing past capacity.
    return std::min(n, room);
  }

  void AppendPair(const float* seg, int32_t iso, float held, float result) {
    float u = 0, v = 0;
    if (iso == 1) {
      u = held;
      v = result;
    } else if (iso == 2) {
      u = result;
      v = held;
    } else {
      const double t = result;
      const int32_t rows = 1;
      double H[4];
      HERMITE_BASIS_DBL(&t, &rows, H);
      u = static_cast<float>(H[0] * seg[0] + H[1] * seg[1] + H[2] * seg[2] + H[3] * seg[3]);
      v = static_cast<float>(H[0] * seg[4] + H[1] * seg[5] + H[2] * seg[6] + H[3] * seg[7]);
    }
    u = Wrap(u, flags.closed[0], flags.extend);
    v = Wrap(v, flags.closed[1], flags.extend);
    if (normalise == 1) {
      // A loop range may reach past 1. With ulo 0.75 and du 0.5, u = 0.1 is lifted to 1.1 and
      // gives 0.7. du and dv must not be zero.
      if (u < ulo) u += 1;
      if (v < vlo) v += 1;
      u = (u - ulo) / du;
      v = (v - vlo) / dv;
    }
    // Swapped only after rescaling, because ulo, du, vlo and dv refer to the unswapped parameters.
    if (swap) std::swap(u, v);
    if (*count >= 1) {
      const float* last = out + 2 * (*count - 1);
      // Compared in output coordinates, after rescaling and swapping. Without rescaling, the 1 and
      // 0 on either side of a seam are a full unit apart and both stay.
      if (std::hypot(u - last[0], v - last[1]) <= kSamePair) return;
    }
    out[2 * *count] = u;
    out[2 * *count + 1] = v;
    ++*count;
  }

  void Loop(const float* segs, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      const float* seg = segs + kSegWords * i;
      const int32_t iso = IsoDirection(seg);
      float held = 0;
      bool reversed = false;
      const int32_t m = Tessellate(seg, iso, held, reversed);
      // Later segments skip their first item, which repeats the end of the segment before: three
      // segments of 5 points give 5 + 4 + 4 = 13.
      for (int32_t k = i == 0 ? 0 : 1; k < m; ++k) {
        const int32_t j = reversed ? m - 1 - k : k;
        if (pairs) {
          AppendPair(seg, iso, held, work[j]);
        } else {
          std::copy(work + 3 * j, work + 3 * j + 3, out + 3 * *count);
          ++*count;
        }
      }
    }
  }

  // All loops (only = 0) or loop only; loops and starts for all of them.
  void Run(int32_t only, int32_t* loops, int32_t* starts) {
    *count = 0;
    if (loops != nullptr) *loops = 0;
    int32_t saved[2] = {surface[3], surface[4]};
    const bool composite = surface[0] == kCompositeTrimSurface;
    // The blob is modified until the end of Run, so nothing else may read it meanwhile. Clearing
    // comes before swap is set, so a composite's pairs are never swapped.
    if (composite) surface[3] = surface[4] = 0;
    swap = surface[4] == 1;
    int32_t L = 0;
    if (SgmBlobGetLoopDataIndex(surface, &L) == 0 && L >= 1) {
      const int32_t* ld = surface + (L - 1);
      // Offsets in the blob count words from 1, hence the - 1 here and for L.
      const int32_t* embedded = ld + (ld[1] - 1);
      flags = {{embedded[22] == 1, embedded[23] == 1}, embedded[24] == 1};
      // A composite is evaluated as a whole, though its closure flags still come from the embedded
      // surface.
      stepped = composite ? surface : embedded;
      ulo = BlobReal(ld, 2);
      du = BlobReal(ld, 3) - ulo;
      vlo = BlobReal(ld, 4);
      dv = BlobReal(ld, 5) - vlo;
      const int32_t nl = ld[0];
      if (loops != nullptr) *loops = nl;
      // Word index of the current loop's segment count, its records following directly. A first
      // loop of 4 segments has its records at 7 and the next count at 7 + 48 = 55.
      int64_t at = 6;
      for (int32_t l = 1; l <= nl; ++l) {
        const int32_t n = std::max(ld[at], 0);
        if (only == 0 || only == l) {
          // Starts count from 1 and need room for every loop; a loop that adds nothing shares its
          // start with the next.
          if (starts != nullptr) starts[l - 1] = *count + 1;
          Loop(BlobReals(ld, at + 1), n);
          if (only == l) break;
        }
        at += 1 + int64_t{kSegWords} * n;
      }
    }
    // Reached with or without loop data; an early return added above would leave the header words
    // cleared.
    if (composite) {
      surface[3] = saved[0];
      surface[4] = saved[1];
    }
  }
};

} // namespace

extern "C" {

void SRF_TRIM_TESS(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* capacity,
                   float* work, float* pairs, int32_t* count, int32_t* loops, int32_t* starts) {
  TrimTess{true, surface, tol, *normalise, *capacity, work, pairs, count}.Run(0, loops, starts);
}

// normalise has no effect on points, since only AppendPair reads it.
void SRF_TRIM_TESS_B(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* capacity,
                     float* work, float* points, int32_t* count, int32_t* loops, int32_t* starts) {
  TrimTess{false, surface, tol, *normalise, *capacity, work, points, count}.Run(0, loops, starts);
}

void SRF_TRIM_TESS_C(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* loop,
                     const int32_t* capacity, float* work, float* pairs, int32_t* count) {
  *count = 0;
  // Zero would make Run select all loops. A number above the loop count matches none and leaves
  // count at 0.
  if (*loop < 1) return;
  TrimTess{true, surface, tol, *normalise, *capacity, work, pairs, count}.Run(*loop, nullptr, nullptr);
}

void SRF_TRIM_TESS_D(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* loop,
                     const int32_t* capacity, float* work, float* points, int32_t* count) {
  *count = 0;
  if (*loop < 1) return;
  TrimTess{false, surface, tol, *normalise, *capacity, work, points, count}.Run(*loop, nullptr, nullptr);
}

} // extern "C"
