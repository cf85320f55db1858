// A surface/surface intersection curve cut to the inside of both trimmed
// operands, and the stretches of a curve that run along a trimming loop.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/face_orientation.h"
#include "sgm/kernel/intersect/surface_intersect.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"

namespace {

constexpr int32_t kOnLoop = -10;
// The list for one curve step is shared by both faces, first face first, so when this cap is
// reached it is the second face's crossings that are dropped.
constexpr int32_t kMostCrossings = 200;
constexpr int32_t kMostLoopEdges = 200;
constexpr int32_t kHost = 52054;

struct UV {
  float u = 0, v = 0;
};

bool InOrOn(const int32_t* face, UV p) {
  int32_t r = 0;
  TRIM_UV_INSIDE(face, &p.u, &p.v, &r);
  return r >= kOnLoop;
}

float Dist3(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One operand of the cut: its face, grid and collapsed-edge record.
struct Operand {
  // Word 1 of the face sizes the edge buffers and word 4 is the orientation handed to
  // FaceToParent.
  const int32_t* face;
  int64_t grid;
  // dir 1 tests u and dir 2 tests v for the collapsed edge; at0 and at1 say whether the 0 end and
  // the 1 end collapse. Other dir values mean no collapsed edge.
  int32_t dir, at0, at1;
  int32_t closedU, closedV;

  // start is the search's first guess. Callers pass the previous point's parameters to stay on the
  // same branch, or -1, -1 when there is no usable neighbour.
  UV Project(const float* xyz, UV start) const {
    float u = start.u, v = start.v, r[12];
    if (grid != 0)
      SRF_PROJECT_POINT_R_2(xyz, face, &grid, &u, &v, r);
    else
      SRF_PROJECT_POINT_R(xyz, face, &u, &v, r);
    return {u, v};
  }
  bool OnCollapsedEdge(UV p) const {
    if (dir != 1 && dir != 2) return false;
    const float w = dir == 1 ? p.u : p.v;
    return (at0 && w == 0.0f) || (at1 && w == 1.0f);
  }
  // The chord's end b moved by a period where the chord crosses the seam
  // of a closed direction, so that the chord runs the short way.
  UV Unwrap(UV a, UV b) const {
    // With a.u = 0.95 and b.u = 0.05 the end becomes 1.05, a chord of 0.1 over the seam instead of
    // 0.9 back across the face. The result may therefore lie outside the unit square.
    if (closedU && b.u - a.u > 0.5f) b.u -= 1.0f;
    if (closedU && a.u - b.u > 0.5f) b.u += 1.0f;
    if (closedV && b.v - a.v > 0.5f) b.v -= 1.0f;
    if (closedV && a.v - b.v > 0.5f) b.v += 1.0f;
    return b;
  }
  // One period is enough because Unwrap moves an end by at most one. Exactly 0 and exactly 1 stay
  // as they are, so both sides of the seam remain distinct.
  static float Wrap(float x) { return x < 0.0f ? x + 1.0f : x > 1.0f ? x - 1.0f : x; }
  // The chord's point at t, back in the unit square.
  UV At(UV a, UV b, float t) const {
    UV x{a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)};
    if (closedU) x.u = Wrap(x.u);
    if (closedV) x.v = Wrap(x.v);
    return x;
  }
  // Chord parameters where a-b (unwrapped) crosses the loops; a chord over
  // a seam is also tried one period over, on the seam's other side.
  void Crossings(UV a, UV b, UV raw, std::vector<float>& out) const {
    Chord(a, b, out);
    // For a.u = 0.95, raw 0.05 and unwrapped 1.05 the shift is -1, and the second chord runs from
    // -0.05 to 0.05. Both chords have the same t scale, so their parameters can share one list.
    const UV shift{raw.u - b.u, raw.v - b.v};
    if (shift.u != 0.0f || shift.v != 0.0f)
      Chord({a.u + shift.u, a.v + shift.v}, {b.u + shift.u, b.v + shift.v}, out);
  }
  // Chord parameters where a-b crosses the loops, the ends taken in the
  // loops' orientation.
  void Chord(UV a, UV b, std::vector<float>& out) const {
    // The parameters found on the mapped chord are later applied to the unmapped one in At, which
    // relies on the mapping keeping proportions along the chord.
    double pa[2], pb[2];
    FaceToParent(face[4], a.u, a.v, &pa[0], &pa[1]);
    FaceToParent(face[4], b.u, b.v, &pb[0], &pb[1]);
    const float fa[2] = {float(pa[0]), float(pa[1])}, fb[2] = {float(pb[0]), float(pb[1])};
    // TRIM_LINE_CROSSINGS writes at most one parameter per segment before it removes duplicates,
    // so the buffer must hold one for each segment.
    std::vector<float> s(SegmentCount() + 1);
    int32_t count = 0;
    TRIM_LINE_CROSSINGS(fa, fb, face, &count, s.data());
    for (int32_t k = 0; k < count && static_cast<int32_t>(out.size()) < kMostCrossings; ++k) out.push_back(s[k]);
  }
  // Walks the same layout as TRIM_LINE_CROSSINGS: word 0 is the number of loops, and from word 6
  // each loop has its segment count followed by 12 words per segment. The two walks must agree or
  // the buffer above is too short.
  size_t SegmentCount() const {
    int32_t index = 0;
    if (SgmBlobGetLoopDataIndex(face, &index) != 0 || index < 1) return 0;
    const int32_t* loops = face + index - 1;
    size_t segments = 0;
    for (int32_t k = 0, w = 6; k < loops[0]; ++k) {
      segments += static_cast<size_t>(loops[w]);
      w += 1 + 12 * loops[w];
    }
    return segments;
  }
};

} // namespace

// Walks the curve point by point, intersects each step's chord with the loops of both faces,
// inserts the crossings as new points and opens or ends a piece there. pieces receives pairs of
// 1-based first and last points, and n grows with the insertions. N is the point count the arrays
// are laid out for; they need space beyond it for inserted points. A negative room sets no limit.
void SgmCurveClipBothInRoom(const int32_t* face1, const int32_t* face2, int32_t* n, int32_t N, float* points,
                            int32_t* flags, float* tangents, int32_t* np, int32_t* pieces, int32_t room) {
  *np = 0;
  if (*n < 1) return;
  // Grids, collapsed edges and closed directions come from this shared state, which must already
  // describe face1 and face2 in this order.
  const SgmTracingWords& w = SgmTracingWordsGet();
  const Operand s1{face1, w.SSI_GRID_1, w.SSI_COLLAPSED_DIR_1, w.SSI_COLLAPSED_AT0_1, w.SSI_COLLAPSED_AT1_1,
                   w.SSI_CLOSED_U1, w.SSI_CLOSED_V1};
  const Operand s2{face2, w.SSI_GRID_2, w.SSI_COLLAPSED_DIR_2, w.SSI_COLLAPSED_AT0_2, w.SSI_COLLAPSED_AT1_2,
                   w.SSI_CLOSED_U2, w.SSI_CLOSED_V2};
  const bool noDir1 = s1.dir != 1 && s1.dir != 2;
  auto rec = [&](int32_t i) { return points + 3 * int64_t(i - 1); };

  // expected is set once a step with crossings ends on the other side from the current state. It
  // then stays set for the rest of the call and lets crossings at a chord's start through.
  bool inside = false, expected = false;
  int32_t inserted = 0;
  // A new piece starts and ends at i until end() overwrites its last point, so a piece of one
  // point is already valid.
  auto open = [&](int32_t i) {
    pieces[2 * *np] = i;
    pieces[2 * *np + 1] = i;
    ++*np;
    inside = true;
  };
  auto end = [&](int32_t i) {
    pieces[2 * *np - 1] = i;
    inside = false;
  };

  UV a1 = s1.Project(rec(1), {-1, -1}), a2 = s2.Project(rec(1), {-1, -1});
  {
    float bu = 0, bv = 0, t = 0;
    int32_t loop = 0, segment = 0;
    SRF_NEAREST_BOUNDARY_R(face1, &a1.u, &a1.v, &bu, &bv, &t, &loop, &segment);
    if (loop >= 1 && std::hypot(bu - a1.u, bv - a1.v) <= 0.003f) {
      // The curve may run along the loop: then it is that stretch.
      const int32_t mode = 1, state = 0;
      // With 50 points, count must reach 48 for the whole curve to be taken as one piece. Below
      // that the table is dropped and the normal cut goes on, with the points as the call left
      // them.
      int32_t count = 1, m = 0;
      std::vector<int32_t> table(2 * static_cast<size_t>(*n) + 2, 0);
      FACE_LOOP_COINCIDENT_PIECES(face1, &mode, n, points, &loop, &state, &count, &m, table.data());
      if (count > 0.95f * static_cast<float>(*n)) {
        *np = 1;
        pieces[0] = 1;
        pieces[1] = count;
        return;
      }
    }
  }
  if (InOrOn(face1, a1) && InOrOn(face2, a2)) open(1);

  int32_t passEnd = 0; // the old point of the last pass with insertions
  std::vector<float> s;
  for (int32_t i = 2; i <= *n;) {
    // On a collapsed edge one parameter is arbitrary, so the previous point's values would be a
    // misleading guess and the projection starts afresh.
    const UV b1 = s1.Project(rec(i), s1.OnCollapsedEdge(a1) ? UV{-1, -1} : a1);
    const UV start2 = s2.OnCollapsedEdge(a2) && noDir1 ? UV{-1, -1} : a2;
    const UV b2 = s2.Project(rec(i), start2);
    const UV c1 = s1.Unwrap(a1, b1), c2 = s2.Unwrap(a2, b2);
    s.clear();
    s1.Crossings(a1, c1, b1, s);
    s2.Crossings(a2, c2, b2, s);
    // Both faces' parameters refer to the same curve step, so merging them puts the crossings in
    // curve order and inserts a shared one once.
    int32_t count = static_cast<int32_t>(s.size());
    if (count > 1) PARAMS_SORT_UNIQUE(s.data(), &count);
    if (count > 0) {
      const bool both = InOrOn(face1, b1) && InOrOn(face2, b2);
      if (inside != both) expected = true;
    }
    int32_t k = 0;
    for (int32_t j = 0; j < count; ++j) {
      const float t = s[j];
      const UV x1 = s1.At(a1, c1, t), x2 = s2.At(a2, c2, t);
      const bool atStart = std::fabs(x1.u - a1.u) <= 1e-6f && std::fabs(x1.v - a1.v) <= 1e-6f &&
                           std::fabs(x2.u - a2.u) <= 1e-6f && std::fabs(x2.v - a2.v) <= 1e-6f;
      // A crossing at the start usually repeats the point already handled by the previous step,
      // and taking it again would toggle the state twice.
      if (!expected && ((t <= 1e-6f && passEnd == i - 1) || atStart)) continue;
      if (atStart && inside && pieces[2 * *np - 2] == i - 1 + k) {
        // Leaving where the piece began: it has no length.
        --*np;
        inside = false;
        continue;
      }
      // Since inserted never decreases, no further piece can open after this; the remaining steps
      // pass without insertions.
      if (room >= 0 && inserted >= room) {
        // No room for another point: the piece ends before the crossing.
        if (inside) end(i - 1 + k);
        break;
      }
      float p1[3] = {}, p2[3] = {};
      SgmSurfacePointFloat(face1, x1.u, x1.v, p1);
      SgmSurfacePointFloat(face2, x2.u, x2.v, p2);
      // The new point goes in front of the old point i.
      const int32_t at = i + k;
      // The end of the shifted range grows with each insertion, so all three arrays move their
      // tails in step and keep one numbering.
      const int32_t last = 3 * (1 + N + inserted) - 1;
      SgmBlobInsertWords(reinterpret_cast<int32_t*>(points), last, 3 * (at - 1), 3);
      SgmBlobInsertWords(reinterpret_cast<int32_t*>(tangents), last, 3 * (at - 1), 3);
      SgmBlobInsertWords(flags, N + inserted, at - 1, 1);
      // The two surfaces give slightly different points for the same t; their midpoint splits the
      // gap evenly.
      for (int c = 0; c < 3; ++c) rec(at)[c] = 0.5f * (p1[c] + p2[c]);
      ++*n, ++k, ++inserted;
      if (inside)
        end(at);
      else if (InOrOn(face1, x1) && InOrOn(face2, x2))
        open(at);
    }
    // The raw parameters are carried on, not the unwrapped ones, so the next chord starts inside
    // the unit square again.
    a1 = b1, a2 = b2;
    // If two points go in front of point 5, they become 5 and 6 and the old point becomes 7.
    // passEnd is then 7 and the next step starts at 8.
    if (k > 0) passEnd = i + k;
    i += k + 1;
  }
  if (inside) end(*n);
}

extern "C" {

void SSI_CURVE_CLIP_BOTH(const int32_t* face1, const int32_t* face2, int32_t* n, const int32_t* N, float* points,
                         int32_t* flags, float* tangents, int32_t* np, int32_t* pieces) {
  SgmCurveClipBothInRoom(face1, face2, n, *N, points, flags, tangents, np, pieces, -1);
}

// Marks the runs of points lying within tolerance of one loop. In mode 1 points holds xyz,
// otherwise u, v in the first two of three words. The ends of runs may be moved in place onto edge
// samples. A state of 0 takes point 1 as already on the loop. An early return leaves count at 1.
void FACE_LOOP_COINCIDENT_PIECES(const int32_t* face, const int32_t* mode, const int32_t* n, float* points,
                                 const int32_t* loop, const int32_t* state, int32_t* count, int32_t* np,
                                 int32_t* pieces) {
  const float gtol = GeoToleranceOrDefault(0);
  const int32_t edges = sgmdbqedlp(face, *loop);
  *count = 1;
  bool open = *state == 0;
  if (open) {
    pieces[0] = pieces[1] = 1;
    *np = 1;
  } else {
    *np = 0;
  }
  if (edges < 1 || edges > kMostLoopEdges || *n < 2) return;
  // The first half is for the separate edges and the rest for the joined curve, which is why the
  // loop below checks against room / 2.
  const int64_t room = 2 * int64_t(edges) * face[1] + 2000;
  PoolWords curves(room);
  PoolWords saved(3 * int64_t(*n));
  if (!curves || !saved) return;
  int32_t* words = curves.ints();
  // snap overwrites points, so the originals are kept for the case where too few lie on the loop.
  std::memcpy(saved.words(), points, sizeof(float) * 3 * size_t(*n));

  // The loop as one curve: its edges, joined when there are several.
  std::vector<int32_t> starts;
  int64_t used = 0;
  for (int32_t e = 1; e <= edges; ++e) {
    if (used + face[1] + 100 > room / 2) return;
    int32_t* curve = words + used;
    if (SGM_DB_EXT_EDG_TS(face, loop, &e, curve) != 0 || curve[1] < 1) return;
    // Edge starts are 1-based word positions within the buffer.
    starts.push_back(static_cast<int32_t>(used + 1));
    used += curve[1];
  }
  if (used > room / 2) return;
  const int32_t* loopCurve = words;
  if (edges > 1) {
    int32_t* joined = words + used;
    std::vector<float> params(static_cast<size_t>(edges) + 1);
    const int32_t none = 0, company = kHost;
    float length = -1;
    GEO_BUILD_COMPOSITE_CURVE(&edges, starts.data(), words, &none, nullptr, &company, params.data(), &length, joined);
    loopCurve = joined;
  }

  auto rec = [&](int32_t i) { return points + 3 * int64_t(i - 1); };
  auto xyzOf = [&](int32_t i, float* xyz) {
    if (*mode == 1) {
      std::copy(rec(i), rec(i) + 3, xyz);
    } else {
      xyz[0] = xyz[1] = xyz[2] = 0;
      SgmSurfacePointFloat(face, rec(i)[0], rec(i)[1], xyz);
    }
  };
  // The edge sample nearest to point i replaces it when it lies no farther
  // than the chord to point `from`.
  auto snap = [&](int32_t i, int32_t from) {
    float p[3], q[3];
    xyzOf(i, p);
    xyzOf(from, q);
    const float chord = Dist3(p, q);
    float u = 0, v = 0, dist = 0;
    int32_t st = 2;
    FACE_NEAREST_EDGE_SAMPLE(face, p, &chord, &u, &v, &dist, &st);
    if (st != 0) return;
    if (*mode == 1) {
      SgmSurfacePointFloat(face, u, v, rec(i));
    } else {
      rec(i)[0] = u, rec(i)[1] = v, rec(i)[2] = 0;
    }
  };
  for (int32_t i = 2; i <= *n; ++i) {
    float p[3], q[3], t = 0;
    xyzOf(i, p);
    CRV_PROJECT_POINT(p, loopCurve, &t, q);
    // Entering a run snaps its first point using the chord from the point before; leaving it snaps
    // the last near point using the chord to the point after.
    if (Dist3(p, q) <= 25.0f * gtol) {
      if (!open) {
        snap(i, i - 1);
        pieces[2 * *np] = pieces[2 * *np + 1] = i;
        ++*np;
        open = true;
      }
      ++*count;
    } else if (open) {
      snap(i - 1, i);
      pieces[2 * *np - 1] = i - 1;
      open = false;
    }
  }
  // The division is whole: with 43 points the limit is 10, so a count of 9 is rejected as a chance
  // touch and the moved points are restored.
  if (*count < *n / 4) {
    *count = 1;
    std::memcpy(points, saved.words(), sizeof(float) * 3 * size_t(*n));
  } else if (open && *count > 1) {
    pieces[2 * *np - 1] = *n;
  }
}

} // extern "C"
