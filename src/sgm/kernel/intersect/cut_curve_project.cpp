// A 3-D cutting curve turned into (u, v) trimming segments of a trimmed
// surface's parent: its ends tied to the outer loop (or extended along the
// tangent to the square's border), the curve sampled, the samples projected,
// split at seams and collapsed edges, clipped to the trimmed region and
// fitted with Hermite segments run by run.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/intersect/cut_common.h"
#include "sgm/kernel/intersect/intersect_kernel.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace {

using trimcut::Dist3;
using trimcut::Put;
using trimcut::Real;

constexpr int32_t kTrimmedSurface = 1002, kCompositeTrimSurface = 1030, kCompositeCurve = 105;
constexpr int32_t kMaxRuns = 100, kMostPoints = 400, kSegWords = 12;
// Points the clip may insert: the room between the point list and the
// tangents of the polyline work array.
constexpr int32_t kInsertRoom = 10;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Cross(const float* a, const float* b, float* c) {
  const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  c[0] = x, c[1] = y, c[2] = z;
}

// The (u, v) direction of the 3-D tangent T' on the surface with
// derivatives Pu, Pv and unit normal n; small components dropped. Its larger
// magnitude m.
float UvDirection(const float* T, const float* Pu, const float* Pv, const float* n, float wTiny, float* au,
                  float* av) {
  // With w = Pu x Pv, a tangent T = au Pu + av Pv gives T x Pv = au w and Pu x T = av w, so a dot
  // product with w yields both factors. For Pu = (2, 0, 0), Pv = (0, 4, 0) and T = (1, 0, 0), w is
  // (0, 0, 8) and au = 32 / 64 = 0.5. Where Pu and Pv are parallel or one vanishes, the normal
  // stands in for w.
  float w[3], a[3], b[3];
  Cross(Pu, Pv, w);
  float ww = Dot(w, w);
  if (ww <= wTiny) {
    std::copy(n, n + 3, w);
    ww = Dot(w, w);
  }
  Cross(Pu, T, a);
  Cross(T, Pv, b);
  *av = Dot(a, w) / ww;
  *au = Dot(b, w) / ww;
  const float m = std::max(std::fabs(*au), std::fabs(*av));
  // A direction that runs along an iso-line up to rounding becomes exactly parallel to it, which
  // lets a caller test a component against 0.
  if (std::fabs(*au) < 1e-4f * m) *au = 0;
  if (std::fabs(*av) < 1e-4f * m) *av = 0;
  return m;
}

// T projected into the plane with normal n (n x (T x n)), normalised when it
// has a length.
void TangentInPlane(const float* T, const float* n, float* out) {
  float a[3];
  Cross(T, n, a);
  Cross(n, a, out);
  const float l = std::sqrt(Dot(out, out));
  // A tangent parallel to the normal leaves a zero vector in out, which the caller has to test
  // for.
  if (l > 0)
    for (int c = 0; c < 3; ++c) out[c] /= l;
}

// Runs of (first, last) point indexes, at most kMaxRuns.
struct Runs {
  // Indexes count from 1 and both ends belong to the run.
  std::vector<int32_t> pairs;
  int32_t Count() const { return static_cast<int32_t>(pairs.size() / 2); }
};

class CurveToUv {
public:
  // The work array is laid out from the point count at entry and stays so when *n later changes.
  // For 100 points the tangents start at word 330, the flags at 660 and the scratch at 770, which
  // leaves room for 10 more points in the first three parts.
  CurveToUv(int32_t* n, float* W, int32_t* surface, int32_t cu, int32_t cv, int32_t K, const int32_t* flags)
      : n_(n), W_(W), N0_(*n), surface_(surface), cu_(cu), cv_(cv), K_(K), flags_(flags) {
    P_ = W;
    T_ = W + 3 * N0_ + 30;
    F_ = reinterpret_cast<int32_t*>(W + 6 * N0_ + 60);
  }

  // Points go from 3-D to the unit square in Project, are cut into runs by MakeRuns, and are
  // scaled to the parent's own range and fitted here. The surface is changed on the way and the
  // shared tracing words are overwritten, so neither may be in use elsewhere during the call.
  void Run(int32_t* runCount, int32_t* total, int32_t* runCounts, float* segs) {
    *runCount = 0;
    *total = 0;
    int32_t L = 0;
    SgmBlobGetLoopDataIndex(surface_, &L);
    const float uLo = Real(surface_, L + 1), du = Real(surface_, L + 2) - uLo;
    const float vLo = Real(surface_, L + 3), dv = Real(surface_, L + 4) - vLo;
    // The orientation word is zero for the whole computation and put back at the end; an early
    // return in between would leave the caller's surface altered.
    const int32_t orientation = surface_[4];
    surface_[4] = 0;
    SgmTracingWords& w = SgmTracingWordsGet();
    w.SPI_CLOSED_U = cu_;
    w.SPI_CLOSED_V = cv_;
    w.SPI_NO_CLAMP = surface_[24] == 1 ? 1 : 0;
    w.SPI_COLLAPSED_DIR = K_;
    w.SPI_COLLAPSED_AT0 = flags_[0];
    w.SPI_COLLAPSED_AT1 = flags_[1];
    int64_t grid = 0;
    int32_t gst = 0;
    SRF_PARAM_GRID(surface_, &grid, &gst);
    Runs runs;
    if (*n_ > 0) {
      // A flag of 0 says that the point has no given tangent, so this first call estimates them
      // all from the 3-D points. Project later sets the flag to 1 where it has converted a tangent
      // to (u, v).
      for (int32_t i = 0; i < *n_; ++i) F_[i] = 0;
      CRV_SPLINE_TANGENTS(P_, T_, T_, F_, n_, W_ + 7 * N0_ + 70);
      const float gtol = GeoToleranceOrDefault(1);
      // The tolerance shrinks with the area, and an area below 1 counts as 1: a tolerance of 0.001
      // on an area of 50 gives 0.000002.
      uvtol_ = 0.1f * gtol / std::max(1.0f, SRF_AREA(surface_));
      Project(gst == 0 ? &grid : nullptr);
      PTS_DEDUP(P_, T_, n_);
      runs = MakeRuns();
    }
    // With more runs than the caller's table is meant for, nothing is written and both counts stay
    // 0.
    if (runs.Count() <= kMaxRuns) {
      // The flags have done their work by now, so their words serve as index scratch for the fit.
      int32_t* index = F_;
      for (int32_t r = 0; r < runs.Count(); ++r) {
        const int32_t s = runs.pairs[2 * r], e = runs.pairs[2 * r + 1];
        int32_t m = e - s + 1;
        for (int32_t i = s; i <= e; ++i) {
          float* p = P(i);
          float* t = T(i);
          // Unit-square values become parent values: with u from 2 to 6, 0.25 becomes 3 and a u
          // tangent of 1 becomes 4. This happens in place, so a point shared by two runs would be
          // scaled twice; runs must not overlap.
          p[0] = uLo + p[0] * du;
          p[1] = vLo + p[1] * dv;
          t[0] *= du;
          t[1] *= dv;
        }
        int32_t k = 0;
        GEO_TANGENTS_NORMALIZE(&m, P(s), T(s), &uvtol_, &cu_, &cv_, &w.SPI_NO_CLAMP, index, &k,
                               segs + kSegWords * int64_t(*total));
        runCounts[r] = std::max(k, 0);
        *total += runCounts[r];
      }
      *runCount = runs.Count();
    }
    surface_[4] = orientation;
    MEM_FREE_WORDS(&grid);
  }

private:
  float* P(int32_t i) const { return P_ + 3 * (i - 1); }
  float* T(int32_t i) const { return T_ + 3 * (i - 1); }

  bool NearCollapsed(const float* uv) const {
    if (K_ == 0) return false;
    const float x = uv[K_ == 1 ? 0 : 1];
    return (x <= 0.005f && flags_[0] == 1) || (x >= 0.995f && flags_[1] == 1);
  }

  // Samples are handled in order because one result is the start of the next search. A start of
  // (-1, -1) means that none is given.
  void Project(const int64_t* grid) {
    const int32_t N = *n_;
    const int c = K_ == 1 ? 0 : 1, o = 1 - c;
    const bool both = flags_[0] + flags_[1] > 1;
    // With one collapsed side, c0 is the value of coordinate c on that side; with two, both sides
    // are tested separately and c0 is not used.
    const float c0 = K_ == 0 || both ? 0.0f : (flags_[0] == 1 ? 0.0f : 1.0f);
    const bool closed = cu_ + cv_ != 0;
    float start[2] = {-1, -1};
    int32_t pending = 0;
    for (int32_t i = 1; i <= N; ++i) {
      const int32_t noClamp = surface_[24];
      if (K_ != 0) {
        // Word 24 is switched off for a projection that starts near a collapsed side and is
        // restored once the point is stored.
        if (noClamp == 1 && (both ? start[c] < 0.25f || start[c] > 0.75f : std::fabs(start[c] - c0) < 0.25f))
          surface_[24] = 0;
        // On a collapsed side one partial derivative vanishes and a search has no direction to
        // follow there, so the start is pulled away: 0.02 becomes 0.1 and 0.97 becomes 0.9.
        if (flags_[0] == 1) start[c] = std::max(start[c], 0.1f);
        if (flags_[1] == 1) start[c] = std::min(start[c], 0.9f);
      }
      const double p[3] = {P(i)[0], P(i)[1], P(i)[2]};
      double u = start[0], v = start[1], res[12];
      if (grid != nullptr) {
        SRF_PROJECT_POINT_2(p, surface_, grid, &u, &v, res);
      } else {
        SRF_PROJECT_POINT(p, surface_, &u, &v, res);
      }
      float uv[2] = {static_cast<float>(u), static_cast<float>(v)};
      float N3[3], Pu[3], Pv[3];
      for (int k = 0; k < 3; ++k) {
        N3[k] = static_cast<float>(res[3 + k]);
        Pu[k] = static_cast<float>(res[6 + k]);
        Pv[k] = static_cast<float>(res[9 + k]);
      }
      if (K_ != 0) {
        bool snapped = false;
        if (both && (uv[c] < 1e-4f || uv[c] > 0.9999f)) {
          uv[c] = uv[c] < 1e-4f ? 0.0f : 1.0f;
          snapped = true;
        } else if (!both && std::fabs(uv[c] - c0) < 1e-4f) {
          uv[c] = c0;
          snapped = true;
        }
        if (snapped) {
          // A whole side collapses to one point in space, so the projection says nothing about the
          // other coordinate there. It is continued from the two points before; the first two
          // samples lack these and wait until the loop has ended.
          if (i < 3) {
            pending = i;
          } else {
            const float d = P(i - 1)[c] - P(i - 2)[c];
            // With c at 0.8 and 0.9 and the other coordinate at 0.30 and 0.32, a sample snapped to
            // c = 1 gets 0.32 + 0.02 / 0.1 * 0.1 = 0.34. If c did not rise between the two, the
            // previous value is repeated.
            uv[o] = d > 0 ? std::clamp(P(i - 1)[o] + (P(i - 1)[o] - P(i - 2)[o]) / d * std::fabs(uv[c] - P(i - 1)[c]),
                                       0.0f, 1.0f)
                          : P(i - 1)[o];
          }
        }
      }
      // The two ends of the list are put exactly on the seam when they are within 1e-4 of it, so
      // that the comparisons with 0 and 1 that follow hold.
      if (closed && (i == 1 || i == N)) {
        float& x = uv[cu_ != 0 ? 0 : 1];
        if (x < 1e-4f) x = 0;
        if (x > 0.9999f) x = 1;
      }
      const float T3[3] = {T(i)[0], T(i)[1], T(i)[2]};
      // The list is converted in place: points up to i now hold (u, v, 0), those after it are
      // still 3-D. The 3-D tangent was copied first because T(i) may be overwritten below.
      P(i)[0] = uv[0];
      P(i)[1] = uv[1];
      P(i)[2] = 0;
      surface_[24] = noClamp;
      if (closed && i > 1) SeamJump(P(i), P(i - 1));
      F_[i - 1] = 0;
      // On a surface with a collapsed side the tangents are not converted; their flags stay 0 and
      // MakeRuns has them estimated from the (u, v) points.
      if (K_ == 0) {
        const float len = std::sqrt(Dot(N3, N3));
        float n[3] = {0, 0, 0}, Tp[3];
        if (len > 0)
          for (int k = 0; k < 3; ++k) n[k] = N3[k] / len;
        TangentInPlane(T3, n, Tp);
        if (Dot(Tp, Tp) > 0) {
          float au = 0, av = 0;
          if (UvDirection(Tp, Pu, Pv, n, 1e-20f, &au, &av) > 1e-6f) {
            T(i)[0] = au;
            T(i)[1] = av;
            T(i)[2] = 0;
            F_[i - 1] = 1;
          }
        }
      }
      start[0] = uv[0];
      start[1] = uv[1];
      // Within 0.1 of a seam the next sample may lie on the other side, where this result would be
      // a misleading start, so the next search begins without one. Near a collapsed side the start
      // is kept.
      if (closed && !NearCollapsed(uv) &&
          ((cu_ != 0 && (uv[0] < 0.1f || uv[0] > 0.9f)) || (cv_ != 0 && (uv[1] < 0.1f || uv[1] > 0.9f)))) {
        start[0] = -1;
        start[1] = -1;
      }
    }
    // The postponed sample is continued backwards from the two points after it. With c at 0, 0.1
    // and 0.2 and the other coordinate at 0.40 and 0.45 on the later two, it gets 0.40 - 0.1 *
    // 0.05 / 0.1 = 0.35. Where the other coordinate changes faster than c, the neighbour's value
    // is taken instead.
    if (pending > 0 && pending + 2 <= N) {
      const int32_t q = pending;
      const float dO = P(q + 2)[o] - P(q + 1)[o], dC = P(q + 2)[c] - P(q + 1)[c];
      P(q)[o] = std::fabs(dC) < std::fabs(dO) || dC == 0
                    ? P(q + 1)[o]
                    : std::clamp(P(q + 1)[o] - std::fabs(P(q + 1)[c] - P(q)[c]) * dO / dC, 0.0f, 1.0f);
    }
  }

  // A point and its predecessor on either side of the seam moved together.
  void SeamJump(float* p, float* q) const {
    const auto gap = [](float a, float b) {
      const float d = std::fabs(a - b);
      return d > 0.5f ? std::fabs(1 - a - b) : d;
    };
    const float du = gap(p[0], q[0]), dv = gap(p[1], q[1]);
    int w = -1;
    bool near = false;
    if (cu_ != 0 && std::fabs(p[0] - q[0]) > 0.5f) {
      w = 0;
      near = du <= dv;
    } else if (cu_ == 0 && cv_ != 0 && std::fabs(p[1] - q[1]) > 0.5f) {
      w = 1;
      near = dv <= du;
    }
    // A step of at most half the range is no seam jump, and both points stay as they are.
    if (w < 0) return;
    float &x = p[w], &y = q[w];
    // A point on the border can be written as 0 or 1, and the choice that agrees with its
    // neighbour avoids a false jump: after 0.97, a 0 becomes 1. If the two sit on opposite
    // borders, near picks the one that moves, the current point when it is set and the predecessor
    // when not. Two points inside the square are left for SeamSplit.
    if (x <= 1e-4f && (near || y != 1)) {
      x = 1;
    } else if (x >= 0.9999f && (near || y != 0)) {
      x = 0;
    } else if (y <= 1e-4f) {
      y = 1;
    } else if (y >= 0.9999f) {
      y = 0;
    }
  }

  // Runs split where the polyline crosses the seam of coordinate w.
  Runs SeamSplit(int w) {
    Runs runs;
    const int32_t N = *n_;
    float Su = 0, St = 0, Sm = 0;
    for (int32_t i = 1; i <= N; ++i) {
      Su += P(i)[w];
      St += T(i)[w];
      Sm += std::min(P(i)[w], 1 - P(i)[w]);
    }
    // A curve that runs along the seam flips between 0 and 1 at random, which must not be read as
    // crossings. The whole list is then put on the side where its mean lies and stays one run.
    if (std::fabs(St) / N <= uvtol_ && Sm / N <= uvtol_) {
      const float side = Su / N > 0.5f ? 1.0f : 0.0f;
      for (int32_t i = 1; i <= N; ++i) {
        P(i)[w] = side;
        T(i)[w] = 0;
      }
      runs.pairs = {1, N};
      return runs;
    }
    const int o = 1 - w;
    int32_t first = 1;
    for (int32_t i = 1; i < *n_; ++i) {
      float *a = P(i), *b = P(i + 1);
      const float jump = std::fabs(a[w] - b[w]);
      if (jump <= 0.5f) continue;
      const bool falling = b[w] <= a[w];
      // The crossing lies between two samples, and both are moved onto it, so no point has to be
      // inserted. From (0.97, 0.40) to (0.02, 0.45), f = 0.03 / 0.05 = 0.6, and they become (1,
      // 0.43) and (0, 0.43).
      if (jump <= 0.99999f) {
        const float num = falling ? 1 - a[w] : a[w];
        const float sum = falling ? std::fabs(1 - a[w]) + std::fabs(b[w]) : std::fabs(1 - b[w]) + std::fabs(a[w]);
        const float f = sum <= 1e-6f ? 0.5f : num / sum;
        a[w] = falling ? 1.0f : 0.0f;
        b[w] = falling ? 0.0f : 1.0f;
        const float m = a[o] + f * (b[o] - a[o]);
        a[o] = b[o] = m;
        // The last point would form a run by itself, so it is dropped and the run before it ends
        // on the seam.
        if (i == *n_ - 1) {
          --*n_;
          break;
        }
      } else if (i == 1) {
        // The first point already lies on the border but on the wrong side; moving it over avoids
        // a run of one point.
        a[w] = 1 - a[w];
        continue;
      } else {
        a[w] = falling ? 1.0f : 0.0f;
        b[w] = falling ? 0.0f : 1.0f;
      }
      runs.pairs.insert(runs.pairs.end(), {first, i});
      first = i + 1;
    }
    runs.pairs.insert(runs.pairs.end(), {first, *n_});
    return runs;
  }

  Runs MakeRuns() {
    Runs runs;
    runs.pairs = {1, *n_};
    if (K_ != 0 && *n_ > 2) {
      int32_t count = 0;
      std::vector<int32_t> list(2 * size_t(*n_) + 2, 0);
      const float limit = 0.001f;
      UV_BOUNDARY_ADJUST(n_, &K_, flags_, &cu_, &cv_, P_, &limit, &count, list.data());
      // Two or more runs from the boundary adjustment are final: they skip the seam splits and the
      // clip below.
      if (count > 1) {
        runs.pairs.assign(list.begin(), list.begin() + 2 * count);
        return runs;
      }
    }
    CRV_SPLINE_TANGENTS(P_, T_, T_, F_, n_, W_ + *n_ + 6 * N0_ + 60);
    if (cu_ != 0 || cv_ != 0) {
      Runs a = cu_ != 0 ? SeamSplit(0) : Runs{};
      Runs b = cv_ != 0 ? SeamSplit(1) : Runs{};
      // The v split works on points that the u split may have moved. The two lists are then merged
      // in place, so the first needs room for the runs of both.
      if (cu_ != 0 && cv_ != 0) {
        int32_t ma = a.Count();
        const int32_t mb = b.Count();
        a.pairs.resize(2 * size_t(std::max(ma + mb, 21)) + 2, 0);
        INDEX_RANGES_SPLIT(&ma, a.pairs.data(), &mb, b.pairs.data());
        a.pairs.resize(2 * size_t(ma));
        runs = a;
      } else {
        runs = cu_ != 0 ? a : b;
      }
    }
    if (K_ != 0 && runs.Count() == 1 && *n_ > 2) {
      int32_t count = 0;
      std::vector<int32_t> list(4, 0);
      UV_SEAM_SPLIT(&K_, flags_, n_, P_, T_, &count, list.data());
      // At most two runs fit the list, and an empty answer falls back to the whole list as one
      // run.
      runs.pairs.assign(list.begin(), list.begin() + 2 * std::clamp(count, 0, 2));
      if (runs.Count() == 0) runs.pairs = {1, *n_};
    }
    const float near = 1e-5f;
    const int32_t before = *n_;
    PTS_DEDUP_C(P_, T_, n_, &near);
    // When points have been removed, a single run must end at the new last point, or its index
    // would lie behind the list.
    if (*n_ != before && runs.Count() == 1) runs.pairs = {1, *n_};
    return Clip(runs);
  }

  // The runs cut to the trimmed region: the pieces inside, in order.
  Runs Clip(const Runs& runs) {
    Runs out;
    int32_t shift = 0;
    // Points dropped so far make room for new ones: with 101 points at entry and 99 now, the clip
    // may insert 12 in all, shared by the runs through used.
    const int32_t room = kInsertRoom + (N0_ - *n_);
    int32_t used = 0;
    for (int32_t r = 0; r < runs.Count(); ++r) {
      // Inserting points into one run moves the later ones back, so their indexes are corrected by
      // the growth so far.
      const int32_t s = runs.pairs[2 * r] + shift;
      int32_t m = runs.pairs[2 * r + 1] + shift - s + 1;
      if (m < 1) continue;
      const int32_t before = m, after = *n_ - (s + m - 1);
      int32_t np = 0;
      std::vector<int32_t> pieces(2 * size_t(kMaxRuns + 2), 0);
      SgmCurveClipInRoom(nullptr, nullptr, surface_, &m, after + m - 1, P(s), T(s), 0, &np, pieces.data(), 0,
                         room - used);
      used += m - before;
      shift += m - before;
      *n_ += m - before;
      // Piece indexes count from the start of the run: with s = 41, piece (1, 5) becomes (41, 45).
      // One piece more than kMaxRuns is let through, so that Run sees the excess and writes
      // nothing.
      for (int32_t k = 0; k < std::min(np, kMaxRuns + 1); ++k)
        out.pairs.insert(out.pairs.end(), {pieces[2 * k] + s - 1, pieces[2 * k + 1] + s - 1});
    }
    return out;
  }

  int32_t* n_;
  float* W_;
  int32_t N0_;
  int32_t* surface_;
  int32_t cu_, cv_, K_;
  const int32_t* flags_;
  float* P_ = nullptr;
  float* T_ = nullptr;
  int32_t* F_ = nullptr;
  float uvtol_ = 0;
};

// ---- The cutting-curve projection ----

struct EndInfo {
  // Set when the end projects to more than 0.001 in (u, v) from the boundary; point is filled in
  // that case alone.
  bool interior = false;
  float point[3] = {};
};

class CutProject {
public:
  CutProject(int32_t selector, int32_t* curve, int32_t* surface, float tol, int32_t extend, int32_t* startEdge,
             int32_t* endEdge, int32_t* total, float* segs, int32_t* runCount, int32_t* runCounts, float* box,
             int32_t* status)
      : selector_(selector), curve_(curve), surface_(surface), tol_(tol), extend_(extend), start_(startEdge),
        end_(endEdge), total_(total), segs_(segs), runCount_(runCount), runCounts_(runCounts), box_(box),
        status_(status) {}

  // Hits comes first because it may shorten the curve and move both end points, which End then
  // ties to the boundary. The work buffer holds the fences during Hits and the point list during
  // Sample, so the two steps must not be interleaved.
  void Run() {
    if (surface_[0] != kTrimmedSurface && surface_[0] != kCompositeTrimSurface) {
      *status_ = 1;
      return;
    }
    int32_t L = 0;
    SgmBlobGetLoopDataIndex(surface_, &L);
    E_ = sgmdbqedlp(surface_, 1);
    PoolWords work(int64_t(surface_[1]) + 20003 + 4 * int64_t(std::max(E_, 0)));
    if (!work) {
      *status_ = 1;
      return;
    }
    work_ = work.words();
    *status_ = 0;
    cu_ = surface_[22];
    cv_ = surface_[23];
    SRF_DEGENERATE_EDGES(surface_, &K_, flags_, status_);
    float ps[3], pe[3];
    trimcut::CurvePoint(curve_, 0, ps);
    trimcut::CurvePoint(curve_, 1, pe);
    size_ = std::min(std::sqrt(std::max(SRF_AREA(surface_), 0.0f)), CRV_LENGTH_F(curve_));
    Hits(ps, pe);
    float ts = 0, te = 1;
    EndInfo s, e;
    if (!End(ps, true, &ts, start_, &s) || !End(pe, false, &te, end_, &e)) return;
    Sample(ts, te, s, e);
    // No segment at all is a failure, also when the curve gave more runs than allowed.
    if (*total_ == 0) {
      *status_ = 1;
      return;
    }
    TRIM_LOOP_UV_BOX_2(total_, segs_, box_);
  }

private:
  void Hits(float* ps, float* pe) {
    flag_.assign(std::max(E_, 0) + 1, 0);
    t_.assign(std::max(E_, 0) + 1, 0.0f);
    // The caller has named the edges already, so no fence is built and the range of the curve
    // stays as it is.
    if (selector_ == 2) {
      for (int32_t k : {*start_, *end_})
        if (k >= 1 && k <= E_) flag_[k] = 1;
      if (*start_ >= 1 && *start_ <= E_) t_[*start_] = 0;
      if (*end_ >= 1 && *end_ <= E_) t_[*end_] = 1;
      hits_ = 2;
      return;
    }
    int32_t* fence = reinterpret_cast<int32_t*>(work_);
    for (int32_t k = 1; k <= E_; ++k) {
      const int32_t loop = 1, company = 0;
      const float h0 = -2 * size_, h1 = 2 * size_;
      int32_t st = 0;
      TRIMSRF_EDGE_FENCE(surface_, &loop, &k, &h0, &h1, &company, fence, &st);
      if (st != 0) continue;
      // With room for one meeting, an edge adds at most one entry to the table.
      const int32_t room = 1;
      int32_t count = 0, tangent = 0;
      float tuv[3];
      CRV_SRF_INTERSECT(curve_, fence, &tol_, &room, &count, tuv, &tangent);
      if (count < 1) continue;
      t_[k] = tuv[0];
      bool again = false;
      for (int32_t j = 1; j <= E_ && hits_ > 0; ++j)
        again = again || (j != k && flag_[j] == 1 && std::fabs(t_[j] - t_[k]) <= 1e-5f);
      // A crossing within 1e-5 of one already flagged is the same corner seen from the
      // neighbouring edge, and counting it would fake a second hit.
      if (again) continue;
      flag_[k] = 1;
      ++hits_;
    }
    if (hits_ < 2) return;
    float lo = 100, hi = -100;
    for (int32_t k = 1; k <= E_; ++k)
      if (flag_[k] == 1) lo = std::min(lo, t_[k]), hi = std::max(hi, t_[k]);
    const float a = Real(curve_, 18), b = Real(curve_, 19);
    // With fewer than two crossings the range is left alone. Otherwise [0, 10] with crossings at
    // 0.1 and 0.6 becomes [1, 6], and the end points are evaluated again to match.
    Put(curve_, 18, a + lo * (b - a));
    Put(curve_, 19, a + hi * (b - a));
    trimcut::CurvePoint(curve_, 0, ps);
    trimcut::CurvePoint(curve_, 1, pe);
  }

  // One end of the curve: its parameter, its edge of loop 1 and its
  // extension point; false when the routine is to end.
  bool End(const float* p, bool atStart, float* t, int32_t* edge, EndInfo* info) {
    float uF = -1, vF = -1, res[12];
    SRF_PROJECT_POINT_R(p, surface_, &uF, &vF, res);
    const float d = Dist3(p, res);
    float c = 1;
    if (d > tol_) {
      const float off[3] = {p[0] - res[0], p[1] - res[1], p[2] - res[2]};
      const float nl = std::sqrt(Dot(res + 3, res + 3));
      c = std::fabs(std::clamp(Dot(off, res + 3) / (d * nl), -1.0f, 1.0f));
    }
    // An end that is off the surface but within about one degree of the normal merely floats above
    // it and is handled like a point on it. At a larger angle it lies sideways beyond the
    // boundary, so the outermost fence crossing is used: for hits at 0.2 on edge 3 and 0.8 on edge
    // 1, the start takes edge 3. The clamp keeps rounding from pushing the cosine out of the
    // domain of acos.
    if (d > tol_ && std::acos(c) > 0.01745f) {
      if (hits_ == 0) return Fail(1);
      int32_t best = 0;
      float bt = atStart ? 10.0f : -10.0f;
      for (int32_t k = 1; k <= E_; ++k)
        if (flag_[k] == 1 && (atStart ? t_[k] < bt : t_[k] > bt)) bt = t_[k], best = k;
      if (best == 0) return Fail(1);
      *t = bt;
      *edge = best;
      return true;
    }
    float ub = 0, vb = 0, st = 0;
    int32_t loop = 0, segment = 0;
    SRF_NEAREST_BOUNDARY_R(surface_, &uF, &vF, &ub, &vb, &st, &loop, &segment);
    if (std::hypot(uF - ub, vF - vb) > 0.001f) {
      info->interior = true;
      Extension(*t, atStart, uF, vF, ub, vb, res, info->point);
    }
    *edge = 0;
    for (int32_t k = 1; k <= E_; ++k) {
      int32_t first = 0, last = 0;
      const int32_t range = SgmBlobEdgeSegmentRange(surface_, 1, k, &first, &last);
      if (range != 0) return Fail(range);
      if (segment >= first && segment <= last) {
        *edge = k;
        break;
      }
    }
    return true;
  }

  bool Fail(int32_t status) {
    *status_ = status;
    return false;
  }

  void Extension(float t, bool atStart, float uF, float vF, float ub, float vb, const float* res, float* out) {
    float r[48];
    const int32_t level = 1;
    int32_t st = 0;
    SgmEvalCurveFloat(curve_, &t, &level, r, &st);
    const float* Pc = r;
    const float* N = res + 3;
    float T[3] = {r[3], r[4], r[5]}, Tp[3], a[3];
    const int32_t one = 1;
    VEC_CROSS_N(&one, T, N, a);
    VEC_CROSS_N(&one, N, a, Tp);
    const float l = std::sqrt(Dot(Tp, Tp));
    if (l > 0)
      for (float& x : Tp) x /= l;
    // The curve's tangent points into the curve at its start, so it is turned round to lead
    // outwards.
    if (atStart)
      for (float& x : Tp) x = -x;
    float au = 0, av = 0;
    UvDirection(Tp, res + 6, res + 9, N, 0.0f, &au, &av);
    // Squared distances inside the unit square are at most 2, so 100 marks a border that is not
    // reached; if neither is, the nearest boundary point serves as target.
    float du = 100, dv = 100, uAt = ub, vAt = vb, uU = 0, vU = 0, uV = 0, vV = 0;
    if (au != 0) {
      // From (0.8, 0.5) in direction (1, 0.5) the border u = 1 is met at v = 0.6 with squared
      // distance 0.05, while v = 1 would need u = 1.8 and is discarded.
      const float edge = au > 0 ? 1.0f : 0.0f, s = (edge - uF) / au, v = vF + s * av;
      if (v >= 0 && v <= 1) du = (edge - uF) * (edge - uF) + (v - vF) * (v - vF), uU = edge, vU = v;
    }
    if (av != 0) {
      const float edge = av > 0 ? 1.0f : 0.0f, s = (edge - vF) / av, u = uF + s * au;
      if (u >= 0 && u <= 1) dv = (u - uF) * (u - uF) + (edge - vF) * (edge - vF), uV = u, vV = edge;
    }
    if (du != 100 || dv != 100) {
      if (du < dv) {
        uAt = uU, vAt = vU;
      } else {
        uAt = uV, vAt = vV;
      }
    }
    float Q[3];
    trimcut::SurfacePoint(surface_, uAt, vAt, Q);
    const float d[3] = {Q[0] - Pc[0], Q[1] - Pc[1], Q[2] - Pc[2]};
    // The border point gives the length alone: it is dropped onto the tangent line through the
    // curve's end, so the extension is straight. This needs Tp at unit length.
    const float k = Dot(d, Tp);
    for (int c = 0; c < 3; ++c) out[c] = Pc[c] + k * Tp[c];
  }

  // The point list (extension points around the samples) and its runs.
  void Sample(float ts, float te, const EndInfo& s, const EndInfo& e) {
    *runCount_ = 0;
    *total_ = 0;
    // On pieces smaller than 1 the chord tolerance tightens with the size: 0.01 with size 0.5
    // gives 0.005, with size 20 it stays 0.01.
    float chord = std::min(size_ * tol_, tol_);
    float* W = work_;
    const bool addStart = s.interior && extend_ != 0, addEnd = e.interior && extend_ != 0;
    if (curve_[0] != kCompositeCurve) {
      int32_t n = 0;
      float* pts = W + (addStart ? 3 : 0);
      const int32_t most = kMostPoints;
      CRV_TESS_RANGE(&ts, &te, &chord, curve_, &most, pts, &n);
      // A full table means that the curve may have been cut off, so the tolerance is loosened
      // tenfold, up to five times.
      for (int retry = 0; n >= kMostPoints && retry < 5; ++retry) {
        chord *= 10;
        CRV_TESS_RANGE(&ts, &te, &chord, curve_, &most, pts, &n);
      }
      if (n < 101) {
        const float step = 0.01f * (te - ts);
        for (int32_t j = 0; j <= 100; ++j) trimcut::CurvePoint(curve_, ts + static_cast<float>(j) * step, pts + 3 * j);
        n = 101;
      }
      Convert(W, n, addStart ? &s : nullptr, addEnd ? &e : nullptr);
      return;
    }
    std::vector<int32_t> member(curve_[1] + 1);
    const int32_t count = CRV_COMPOSITE_COUNT(curve_);
    int32_t last = 0;
    for (int32_t k = 1; k <= count; ++k) {
      int32_t st = 0;
      CRV_COMPOSITE_MEMBER(curve_, &k, member.data(), &st);
      // The members are counted through once beforehand because the end extension belongs to the
      // last active one, which is not known during the walk.
      if (st == 0) last = k;
    }
    bool first = true;
    // Members are converted one at a time in the same work array, so a corner between two members
    // is not smoothed over by a common fit.
    trimcut::ForEachMember(curve_, member.data(), [&](int32_t k) {
      const bool withStart = first && addStart, withEnd = k == last && addEnd;
      first = false;
      float* pts = W + (withStart ? 3 : 0);
      int32_t n = 0;
      const float t0 = 0, t1 = 1;
      const int32_t most = kMostPoints;
      CRV_TESS_RANGE(&t0, &t1, &chord, member.data(), &most, pts, &n);
      if (n <= 11) {
        for (int32_t j = 0; j <= 10; ++j) trimcut::CurvePoint(member.data(), 0.1f * j, pts + 3 * j);
        n = 11;
      }
      Convert(W, n, withStart ? &s : nullptr, withEnd ? &e : nullptr);
      return 0;
    });
  }

  // n samples (after the start point, when given) and the end point made
  // into runs appended to the outputs.
  void Convert(float* W, int32_t n, const EndInfo* s, const EndInfo* e) {
    if (s != nullptr) std::copy(s->point, s->point + 3, W);
    int32_t N = n + (s != nullptr ? 1 : 0);
    if (e != nullptr) std::copy(e->point, e->point + 3, W + 3 * N++);
    int32_t runs = 0, total = 0;
    // Runs and segments are appended behind those of earlier members, which is why the totals are
    // raised after the call and not before. The call turns the samples in W into (u, v) and may
    // change N.
    TRIMSRF_CURVE_TO_UV(&N, W, surface_, &cu_, &cv_, &K_, flags_, &runs, &total, runCounts_ + *runCount_,
                        segs_ + kSegWords * int64_t(*total_));
    *runCount_ += runs;
    *total_ += total;
  }

  int32_t selector_;
  int32_t* curve_;
  int32_t* surface_;
  float tol_;
  int32_t extend_;
  int32_t *start_, *end_, *total_;
  float* segs_;
  int32_t *runCount_, *runCounts_;
  float* box_;
  int32_t* status_;
  float* work_ = nullptr;
  int32_t E_ = 0, cu_ = 0, cv_ = 0, K_ = 0, flags_[2] = {0, 0}, hits_ = 0;
  float size_ = 0;
  std::vector<int32_t> flag_;
  std::vector<float> t_;
};

} // namespace

extern "C" {

// W must hold the points at its front and have room for the tangents, flags and scratch behind
// them; its contents and *n are changed.
void TRIMSRF_CURVE_TO_UV(int32_t* n, float* W, int32_t* surface, const int32_t* cu, const int32_t* cv,
                         const int32_t* collapsed, const int32_t* flags, int32_t* runCount, int32_t* total,
                         int32_t* runCounts, float* segs) {
  CurveToUv(n, W, surface, *cu, *cv, *collapsed, flags).Run(runCount, total, runCounts, segs);
}

void TRIMSRF_CUT_CURVE_PROJECT(int32_t* curve, int32_t* surface, const float* tol, const int32_t* extend,
                               int32_t* startEdge, int32_t* endEdge, int32_t* total, float* segs, int32_t* runCount,
                               int32_t* runCounts, float* box, int32_t* status) {
  CutProject(1, curve, surface, *tol, *extend, startEdge, endEdge, total, segs, runCount, runCounts, box, status)
      .Run();
}

// The two edge numbers are read as well as written here: on entry they name the edges where the
// curve starts and ends.
void TRIMSRF_CUT_CURVE_PROJECT_2(int32_t* curve, int32_t* surface, const float* tol, const int32_t* extend,
                                 int32_t* startEdge, int32_t* endEdge, int32_t* total, float* segs,
                                 int32_t* runCount, int32_t* runCounts, float* box, int32_t* status) {
  CutProject(2, curve, surface, *tol, *extend, startEdge, endEdge, total, segs, runCount, runCounts, box, status)
      .Run();
}

} // extern "C"
