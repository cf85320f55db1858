// Where a cutting curve enters and leaves a trimmed surface: a fence stands
// on each edge of the outer loop, the curve is intersected with the fences
// and its range cut to the stretch between the first and last crossing. A
// closed curve is told apart as a hole to cut or a loop round a closed
// surface.
#include <algorithm>
#include <bit>
#include <cmath>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/cut_common.h"
#include "sgm/kernel/intersect/intersect_kernel.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kTrimmedSurface = 1002, kCompositeTrimSurface = 1030, kFence = 1023;
constexpr int32_t kFenceOverSegments = 5, kSegWords = 12, kCompany = 52054;
constexpr int32_t kRoom = 11;
// The first limit is compared with curve parameters between 0 and 1, the second with a surface's u
// or v.
constexpr float kSameCrossing = 1e-4f, kOnSeam = 0.001f;

using trimcut::CurvePoint;
using trimcut::Dist3;
using trimcut::Put;
using trimcut::Real;
using trimcut::SurfacePoint;

// Distance from p to its projection on the surface, found without a start.
float ProjectionGap(const int32_t* surface, const float* p, float* u, float* v) {
  float res[12];
  *u = -1;
  *v = -1;
  SRF_PROJECT_POINT_R(p, surface, u, v, res);
  return Dist3(p, res);
}

// The blob is filled front to back: header, the two heights, the segment count G, G + 1 running
// shares from 0 to 1, the G segments, then a copy of the parent surface. For G = 2 the shares sit
// in words 32 to 34, the segments in 35 to 58, and the parent starts at 59, or at 60 when it needs
// alignment. After a non-zero answer the blob may be half written and must not be used.
int32_t Fence(const int32_t* face, int32_t loop, int32_t edge, float h0, float h1, int32_t company, int32_t* fence) {
  if (face[0] != kTrimmedSurface && face[0] != kCompositeTrimSurface) return 1;
  const int32_t type = kFence, noXform = 0;
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  int32_t D = 0;
  SRF_BLOCK_HEADER(&type, &company, &noXform, identity, &D, fence);
  fence[27] = kFenceOverSegments;
  Put(fence, 28, h0);
  Put(fence, 29, h1);

  int32_t L = 0, first = 0, last = 0;
  if (SgmBlobGetLoopDataIndex(face, &L) != 0 || loop < 1 || loop > face[L - 1] ||
      SgmBlobEdgeSegmentRange(face, loop, edge, &first, &last) != 0)
    return 1;
  int32_t w = L + 5; // 0-based word of loop 1's segment count
  // Loops lie one after another, a count word followed by 12 words per segment, so a loop is
  // reached by stepping over those before it. With 4 segments in loop 1, the count of loop 2 is 49
  // words further on.
  for (int32_t i = 1; i < loop; ++i) w += 1 + kSegWords * face[w];
  const float* segs = reinterpret_cast<const float*>(face + w + 1) + kSegWords * (first - 1);
  const int32_t G = last - first + 1;
  fence[31] = G;
  Put(fence, 32, 0.0f);
  float total = 0;
  for (int32_t k = 0; k < G; ++k) {
    const float* s = segs + kSegWords * k;
    total += std::hypot(s[2], s[6]) + std::hypot(s[3], s[7]);
    Put(fence, 33 + k, total);
  }
  // An edge without measurable extent is refused here because the shares are divided by the total
  // next.
  if (total < 1e-6f) return 1;
  for (int32_t k = 0; k < G; ++k) Put(fence, 33 + k, Real(fence, 33 + k) / total);
  utlcopywords(segs, fence + 33 + G, kSegWords * G);

  int32_t K = 1;
  TRIMSRF_BLOB_UNPACK_3(face, &K);
  const int32_t* parent = face + K - 1;
  int32_t at = 33 + 13 * G;
  // Whether a word is skipped depends on the address of this buffer, so a reader has to find the
  // parent through word 30 and not through 33 + 13 G.
  if (GEO_KIND_IN_SET(parent) && !MEM_IS_DOUBLE_ALIGNED(fence + at)) ++at;
  fence[30] = at - 26;
  int32_t* copy = fence + at;
  utlcopywords(parent, copy, parent[1]);
  if (face[0] == kTrimmedSurface) trimcut::PlaceLikeFace(face, copy);
  fence[1] = at + parent[1];

  float r[21];
  const float half = 0.5f;
  const int32_t level = 1;
  int32_t st = 0;
  // One trial evaluation in the middle refuses a fence that cannot be evaluated before its closed
  // flags are derived.
  SgmEvalSurfaceFloat(fence, &half, &half, &level, r, &st);
  if (st != 0) return st;
  int32_t cu = 0, cv = 0;
  SRF_CHECK_CLOSED(fence, &cu, &cv);
  fence[22] = cu;
  fence[23] = cv;
  return 0;
}

// One call of the clip: the curve, the face and what the steps share.
class CutClip {
public:
  CutClip(int32_t selector, int32_t* curve, int32_t* face, float tol, int32_t* startEdge, int32_t* endEdge,
          int32_t* inner, int32_t* status)
      : selector_(selector), curve_(curve), face_(face), tol_(tol), start_(startEdge), end_(endEdge), inner_(inner),
        status_(status) {}

  // A closed curve on a closed surface goes to the seam test with its range untouched. A closed
  // curve on an open surface is an inner cut when it meets no fence of any loop. An open curve is
  // left to Search. The range words of the curve are edited in place, and edgeCurve_ and fence_
  // point into a pool buffer that lives only as long as this call.
  void Run() {
    g_ = GeoToleranceOrDefault(1);
    *start_ = 0;
    *end_ = 0;
    if (face_[0] != kTrimmedSurface) {
      if (selector_ == 1) Widen();
      *status_ = 1;
      return;
    }
    const int32_t cu = face_[22], cv = face_[23];
    *status_ = 0;
    closedSurface_ = cu + cv > 0;
    float size = 0;
    if (closedSurface_) {
      float p1[3], p2[3];
      SurfacePoint(face_, cu != 0 ? 0.0f : 0.5f, cu != 0 ? 0.5f : 0.0f, p1);
      SurfacePoint(face_, 0.5f, 0.5f, p2);
      // On a closed surface the fences must stay clear of the opposite side. For a full cylinder
      // of radius 1 the two points are 2 apart, so size is 0.4 and reach_ 0.8, short of the axis.
      size = 0.2f * Dist3(p1, p2);
    } else {
      float a[3], b[3], u = 0, v = 0;
      CurvePoint(curve_, 0, a);
      CurvePoint(curve_, 1, b);
      const float area = SRF_AREA(face_);
      // The gaps of the two ends make the fences high enough for a curve that floats off the
      // surface. With area 4, curve length 10 and gaps of 0.1 and 3, size is max(min(2, 10), 0.1,
      // 3) = 3 and reach_ is 6.
      size = std::max({std::min(std::sqrt(std::max(area, 0.0f)), CRV_LENGTH_F(curve_)), ProjectionGap(face_, a, &u, &v),
                       ProjectionGap(face_, b, &u, &v)});
    }
    reach_ = 2 * size;
    *inner_ = 0;

    // The edge curve, then its fence; or the seam line and the meetings.
    const int64_t words = 2 * int64_t(face_[1]) + 20000;
    PoolWords work(words);
    if (!work) {
      *status_ = 1;
      return;
    }
    edgeCurve_ = work.ints();
    // Both halves of the buffer have face_[1] + 10000 words, since the fence carries a copy of the
    // parent and so grows with the face.
    fence_ = edgeCurve_ + face_[1] + 10000;

    float a[3], b[3];
    CurvePoint(curve_, 0, a);
    CurvePoint(curve_, 1, b);
    closedCurve_ = Dist3(a, b) <= tol_;

    if (closedSurface_ && closedCurve_) {
      SeamTest(cu);
      return;
    }
    if (closedCurve_) {
      const int32_t loops = face_[face_[5] - 1];
      for (int32_t loop = 1; loop <= loops; ++loop) {
        const int32_t edges = sgmdbqedlp(face_, loop);
        for (int32_t e = 1; e <= edges; ++e) {
          int32_t count = 0;
          if (!Crossings(loop, e, &count)) return;
          // A single crossing rules out an inner cut, whichever loop it is on, but the search that
          // follows looks at the outer loop alone.
          if (count > 0) {
            WidenAndSearch();
            return;
          }
        }
      }
      *inner_ = 1;
      return;
    }
    if (!Search()) WidenAndSearch();
  }

private:
  void Widen() {
    // A tenth of the range is added at both ends, so [2, 4] becomes [1.8, 4.2] and a curve that
    // stops just short of the boundary can reach it. The signed difference makes a descending
    // range grow too.
    const float a = Real(curve_, 18), b = Real(curve_, 19), d = 0.1f * (b - a);
    Put(curve_, 18, a - d);
    Put(curve_, 19, b + d);
  }

  void WidenAndSearch() {
    // Widening happens at most once and for selector 1 alone; otherwise a failed search ends here
    // with status 1.
    if (widened_ || selector_ != 1) {
      *status_ = 1;
      return;
    }
    widened_ = true;
    Widen();
    if (!Search() && *status_ == 0) *status_ = 1;
  }

  // A closed curve on a closed surface: a hole unless it goes once round,
  // meeting the seam line once or not at two distinct places.
  void SeamTest(int32_t cu) {
    const int32_t kind = cu != 0 ? 1 : 2, company = kCompany, noXform = 0;
    const float zero = 0;
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    GEO_BUILD_CURVE_ON_SURFACE_X(&kind, &zero, face_, &company, &noXform, identity, edgeCurve_);
    const int32_t room = kRoom;
    int32_t count = 0;
    float params[2 * kRoom], dist[kRoom], p1[3 * kRoom], p2[3 * kRoom];
    CRV_CRV_INTERSECT(curve_, edgeCurve_, &g_, &room, &count, params, dist, p1, p2);
    int32_t met = 0;
    const float* points[2] = {nullptr, nullptr};
    for (int32_t i = 0; i < std::min(count, kRoom); ++i) {
      // Meetings further apart than g_ do not count. A loop that starts on the seam can meet it at
      // both of its ends, which gives two meetings at one place; the distance test below then
      // treats it as going round. Three or more meetings also leave inner_ at 0.
      if (dist[i] > g_) continue;
      if (met < 2) points[met] = p1 + 3 * i;
      ++met;
    }
    *inner_ = met == 0 || (met == 2 && Dist3(points[0], points[1]) > tol_) ? 1 : 0;
  }

  // Meetings of the curve with the fence over one edge into tuv_: false
  // (status 1) when the curve runs along the edge. A failed extraction or
  // fence gives no meeting.
  bool Crossings(int32_t loop, int32_t edge, int32_t* count) {
    *count = 0;
    if (SGM_DB_EXT_EDG_TS(face_, &loop, &edge, edgeCurve_) != 0) return true;
    const float threshold = 2 * g_;
    float deviation = 0;
    int32_t flag = 0;
    CRV_CRV_DEVIATION_B(curve_, edgeCurve_, &g_, &threshold, &deviation, &flag);
    // This test has to come before the fence: a curve lying along the edge would lie in the fence
    // as well and have no separate crossing points.
    if (deviation <= threshold) {
      *status_ = 1;
      return false;
    }
    const float h0 = -reach_;
    if (Fence(face_, loop, edge, h0, reach_, 0, fence_) != 0) return true;
    const int32_t room = kRoom;
    // A meeting takes three values in tuv_, the curve parameter first. The next edge overwrites
    // them, so Search reads them before it calls again.
    CRV_SRF_INTERSECT(curve_, fence_, &tol_, &room, count, tuv_, tangent_);
    *count = std::clamp(*count, 0, kRoom);
    return true;
  }

  // The crossings of the outer loop; true when the curve was cut and its ends
  // placed on the outer loop's edges (or the call ended with a status).
  bool Search() {
    // Both start outside the parameter range, so the first crossing sets the two of them.
    float tmin = 100, tmax = -100;
    int32_t counted = 0;
    const int32_t edges = sgmdbqedlp(face_, 1);
    for (int32_t e = 1; e <= edges; ++e) {
      int32_t count = 0;
      if (!Crossings(1, e, &count)) return true;
      for (int32_t i = 0; i < count; ++i) {
        const float t = tuv_[3 * i];
        // A corner is seen by the fences of both edges that share it: 0.30000 on one and 0.30005
        // on the next are one crossing. It also means that two counted crossings leave tmin and
        // tmax more than 1e-4 apart, so the cut range cannot be empty.
        if (std::fabs(t - tmin) <= kSameCrossing || std::fabs(t - tmax) <= kSameCrossing) continue;
        ++counted;
        if (t < tmin) {
          tmin = t;
          *start_ = e;
        }
        if (t > tmax) {
          tmax = t;
          *end_ = e;
        }
      }
    }
    if (counted < 2 || tmin < 0 || tmax > 1) return false;
    if (!closedCurve_) {
      const float a = Real(curve_, 18), b = Real(curve_, 19);
      // Crossing parameters are fractions of the current range: with [2, 6] and crossings at 0.25
      // and 0.75 the range becomes [3, 5]. From here on, 0 and 1 on the curve are the crossings
      // themselves.
      Put(curve_, 18, a + tmin * (b - a));
      Put(curve_, 19, a + tmax * (b - a));
    }
    const int32_t cu = face_[22], cv = face_[23];
    bool onSeam[2] = {false, false};
    int32_t* edgeOut[2] = {start_, end_};
    for (int32_t k = 0; k < 2; ++k) {
      float p[3], u = 0, v = 0, bu = 0, bv = 0, t = 0;
      int32_t loop = 0, segment = 0;
      CurvePoint(curve_, static_cast<float>(k), p);
      ProjectionGap(face_, p, &u, &v);
      SRF_NEAREST_BOUNDARY_R(face_, &u, &v, &bu, &bv, &t, &loop, &segment);
      if (loop != 1) return false;
      int32_t st = 0;
      // The edge noted from the fence is replaced by the one that owns the boundary segment
      // nearest to the cut end.
      TRIM_SEGMENT_EDGE(face_, &loop, &segment, edgeOut[k], &st);
      if (st != 0) {
        *status_ = st;
        return true;
      }
      const auto seam = [](float x) { return x <= kOnSeam || x >= 1 - kOnSeam; };
      onSeam[k] = (cu != 0 && seam(bu)) || (cv != 0 && seam(bv));
    }
    if (closedCurve_ && !onSeam[0] && !onSeam[1]) *inner_ = 1;
    return true;
  }

  int32_t selector_;
  int32_t* curve_;
  int32_t* face_;
  float tol_;
  int32_t *start_, *end_, *inner_, *status_;
  float g_ = 0, reach_ = 0;
  bool closedSurface_ = false, closedCurve_ = false, widened_ = false;
  int32_t* edgeCurve_ = nullptr;
  int32_t* fence_ = nullptr;
  float tuv_[3 * kRoom] = {};
  int32_t tangent_[kRoom] = {};
};

} // namespace

extern "C" {

void TRIMSRF_EDGE_FENCE(const int32_t* face, const int32_t* loop, const int32_t* edge, const float* h0,
                        const float* h1, const int32_t* company, int32_t* fence, int32_t* status) {
  *status = Fence(face, *loop, *edge, *h0, *h1, *company, fence);
}

void TRIMSRF_CUT_CURVE_CLIP(int32_t* curve, int32_t* face, const float* tol, int32_t* startEdge, int32_t* endEdge,
                            int32_t* inner, int32_t* status) {
  CutClip(1, curve, face, *tol, startEdge, endEdge, inner, status).Run();
}

// Here the range can be shortened but is never widened, so a curve that does not reach the
// boundary gives status 1.
void TRIMSRF_CUT_CURVE_CLIP_2(int32_t* curve, int32_t* face, const float* tol, int32_t* startEdge,
                              int32_t* endEdge, int32_t* inner, int32_t* status) {
  CutClip(2, curve, face, *tol, startEdge, endEdge, inner, status).Run();
}

} // extern "C"
