// The region of the unit square an outer boundary covers, and a loop's
// pieces reconnected across a seam.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/loops/boundary_loops.h"
#include "sgm/kernel/tess/loops/loop_lists.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// CRV_UV_REGION samples a curve, maps the samples onto the surface and returns a widened parameter
// rectangle, or the whole unit square where the samples jump across the seam of a closed surface.
// Its work array first holds positions and is overwritten point by point with (u, v, 0), so
// entries before the current one are mapped and later ones are still in space.
// TRIM_PIECES_RECONNECT works apart from it: it walks a loop's pieces in order, lets Reconnect
// turn and shift those that miss their predecessor, then rebuilds the loop's box.
constexpr int32_t kMaxPoints = 400, kMinPoints = 21, kNoClamp = 24;

void Project(const float* x, int32_t* surface, float& u, float& v) {
  float foot[3];
  SRF_PROJECT_POINT_R_9(x, surface, &u, &v, foot);
}

// The loop's records as they are and its pieces' end rows.
struct Reconnect {
  tess::TrimLoopView v;
  int32_t p;
  bool down[2] = {false, false};

  // Gap between row k - 1's end and row k's start closed by a period in
  // coordinate w; false when no shift matches or the shifted piece still
  // does not meet.
  bool Attempt(int32_t k, int32_t w) {
    const float* E = v.Row(k - 1);
    float* row = v.Row(k);
    const float e = E[2 + w], s = row[w], z = row[2 + w];
    // This bounds a plain difference in the shift tests but a squared distance in the final one,
    // where it allows a gap of 0.01.
    const float within = 1e-4f;
    float shift = 0;
    bool turned = false;
    // A previous end at 1 and a start at 0 give shift 1; a previous end at 0 and a start at 1 give
    // -1, which puts the piece below 0.
    if (std::fabs(s + 1 - e) <= within) {
      shift = 1;
    } else if (std::fabs(z + 1 - e) <= within) {
      shift = 1;
      turned = true;
    } else if (std::fabs(s - 1 - e) <= within) {
      shift = -1;
    } else if (std::fabs(z - 1 - e) <= within) {
      shift = -1;
      turned = true;
    } else {
      return false;
    }
    if (turned) {
      std::swap(row[0], row[2]);
      std::swap(row[1], row[3]);
    }
    row[w] += shift;
    row[2 + w] += shift;
    const float du = row[0] - E[2], dv = row[1] - E[3];
    if (du * du + dv * dv > within) return false;
    const int32_t first = v.First(k), count = v.Count(k);
    if (turned) {
      // Order and direction both reverse, so place i takes record count - 1 - i; the copy keeps
      // records still to be read from being overwritten.
      std::vector<float> aside(12 * size_t(count));
      utlcopywords(v.Rec(first), aside.data(), 12 * count);
      for (int32_t i = 0; i < count; ++i) TRIM_SEGMENT_REVERSE(aside.data() + 12 * (count - 1 - i), v.Rec(first + i));
    }
    for (int32_t i = 0; i < count; ++i) tess::ShiftRecord(v.Rec(first + i), w, shift);
    // Only noted here: the caller later raises the whole loop by one period, which keeps its
    // pieces joined.
    if (shift < 0) down[w] = true;
    return true;
  }
};

} // namespace

extern "C" {

void CRV_UV_REGION(int32_t* surface, const int32_t* closedU, const int32_t* closedV, const int32_t* collapsed,
                   const int32_t* flags, const int32_t* curve, float* work, float* region) {
  const float tol = GeoToleranceOrDefault(1);
  const float t0 = 0, t1 = 1, chord = 10 * tol;
  const int32_t cap = kMaxPoints;
  int32_t n = 0;
  CRV_TESS_RANGE(&t0, &t1, &chord, curve, &cap, work, &n);
  // Too few samples are replaced by 21 even ones, at t = 0, 0.05 and so on up to 1.
  if (n < kMinPoints) {
    n = kMinPoints;
    const int32_t level = 0;
    for (int32_t k = 0; k < kMinPoints; ++k) {
      const float t = float(k) * 0.05f;
      float r[48];
      int32_t st = 0;
      SgmEvalCurveFloat(curve, &t, &level, r, &st);
      utlcopywords(r, work + 3 * k, 3);
    }
  }
  // This surface word may be cleared during the projections below; each way out puts the saved
  // value back.
  const int32_t w = surface[kNoClamp] == 1 ? 1 : 0;
  const int32_t K = *collapsed;
  const float g = (K == 0 || flags[0] == 1) ? 0.0f : 1.0f;
  const bool closed = *closedU + *closedV > 0;
  float umin = 1e8f, vmin = 1e8f, umax = -1e8f, vmax = -1e8f;
  auto P = [&](int32_t i) { return work + 3 * (i - 1); };
  auto abandon = [&] {
    surface[kNoClamp] = w;
    region[0] = region[1] = 0;
    region[2] = region[3] = 1;
  };
  for (int32_t i = 1; i <= n; ++i) {
    float u = -1, v = -1;
    if (i > 1 && !closed) {
      u = P(i - 1)[0];
      v = P(i - 1)[1];
    }
    if (i > 1 && w == 1 && (K == 1 || K == 2) && std::fabs((K == 1 ? u : v) - g) < 0.25f) surface[kNoClamp] = 0;
    Project(P(i), surface, u, v);
    const bool edgePoint = i == 1 || i == n || (i == 2 && K == 2);
    if (edgePoint && (K == 1 || K == 2)) {
      // Along a collapsed edge the coordinate d is arbitrary, since its values all give one point;
      // c runs across the edge. With K 1, c is u and d is v.
      float& c = K == 1 ? u : v;
      float& d = K == 1 ? v : u;
      const int32_t dc = K == 1 ? 0 : 1, dd = 1 - dc;
      const bool onEdge = (flags[0] > 0 && c <= 1e-4f) || (flags[1] > 0 && c >= 0.9999f);
      if (onEdge && (i != n || std::fabs(d - P(i - 1)[dd]) > 0.25f)) {
        surface[kNoClamp] = 0;
        if (i < n) {
          float a = -1, b = -1;
          Project(P(i + 1), surface, a, b);
          float cc = dc == 0 ? a : b, dn = dd == 0 ? a : b;
          // When the next point also lies on the edge its d means nothing either, so the one after
          // it is used.
          if (std::fabs(cc - g) <= 0.001f && i + 2 <= n) {
            a = b = -1;
            Project(P(i + 2), surface, a, b);
            dn = dd == 0 ? a : b;
          }
          d = dn;
        } else {
          // The last point has no successor: its predecessors, already
          // mapped, stand in.
          const float* q = P(n - 1);
          d = std::fabs(q[dc] - g) <= 0.001f && n > 2 ? P(n - 2)[dd] : q[dd];
        }
      }
    }
    if (closed && i > 1) {
      const float* q = P(i - 1);
      // A step above 0.75 counts as a seam crossing: u going from 0.98 to 0.03 differs by 0.95.
      const bool jump = *closedU == 1 ? std::fabs(u - q[0]) > 0.75f : std::fabs(v - q[1]) > 0.75f;
      if (jump) {
        abandon();
        return;
      }
    }
    float* x = P(i);
    x[0] = u;
    x[1] = v;
    x[2] = 0;
    umin = std::min(umin, u);
    umax = std::max(umax, u);
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  }
  const float* a = P(1);
  const float* z = P(n);
  if ((*closedU == 1 && std::fabs(a[0] - z[0]) > 0.75f) || (*closedV == 1 && std::fabs(a[1] - z[1]) > 0.75f)) {
    abandon();
    return;
  }
  surface[kNoClamp] = w;
  const float du = umax - umin, dv = vmax - vmin;
  // A quarter of the extent is added on each side: u from 0.4 to 0.8 gives 0.3 to 0.9. The order
  // is umin, vmin, umax, vmax.
  region[0] = std::max(0.0f, umin - du / 4);
  region[1] = std::max(0.0f, vmin - dv / 4);
  region[2] = std::min(1.0f, umax + du / 4);
  region[3] = std::min(1.0f, vmax + dv / 4);
}

void TRIM_PIECES_RECONNECT(const int32_t* rows, const int32_t* L, const int32_t* pieces, const int32_t* table,
                           const int32_t* closedU, const int32_t* closedV, float* segs, float* box) {
  const int32_t p = pieces[*L - 1];
  std::vector<float> ends(4 * size_t(std::max(p, 1)));
  Reconnect r{{*rows, *L, const_cast<int32_t*>(table), segs, ends.data()}, p};
  r.v.FillEnds(p);
  int32_t n = 0;
  for (int32_t k = 1; k <= p; ++k) n += r.v.Count(k);
  for (int32_t k = 2; k <= p; ++k) {
    // Row k - 1 may already be shifted, so a correction carries on to the pieces after it.
    const float* E = r.v.Row(k - 1);
    const float* S = r.v.Row(k);
    const float du = S[0] - E[2], dv = S[1] - E[3];
    if (du * du + dv * dv < 1e-4f) continue;
    if (*closedU == 1) r.Attempt(k, 0);
    if (*closedV == 1 && !r.Attempt(k, 1)) {
      box[0] = 100;
      box[1] = -100;
      box[2] = 100;
      box[3] = -100;
      return;
    }
  }
  float b[4] = {100, -100, 100, -100};
  for (int32_t i = 1; i <= n; ++i) {
    float* rec = r.v.Rec(i);
    if (*closedU == 1 && r.down[0]) tess::ShiftRecord(rec, 0, 1);
    if (*closedV == 1 && r.down[1]) tess::ShiftRecord(rec, 1, 1);
    b[0] = std::min(b[0], rec[8]);
    b[1] = std::max(b[1], rec[9]);
    b[2] = std::min(b[2], rec[10]);
    b[3] = std::max(b[3], rec[11]);
  }
  utlcopywords(b, box, 4);
}

} // extern "C"
