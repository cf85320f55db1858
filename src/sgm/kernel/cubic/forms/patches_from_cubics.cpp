// Bicubic Hermite patches built from space cubics: ruled between two, skinned
// through three or four, Coons-type from four boundary cubics; the faces of
// a tricubic hyperpatch; and the closest-point routines that decide how two
// cubics should be paired before skinning.
#include <cmath>
#include <cstring>

#include "feak7/exported_stubs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/array_ops.h"
#include "utilities/util/matrix_math.h"

namespace {

// Turns space cubics into bicubic Hermite patches and cuts face patches out of hyperpatches.
// Coefficients sit in blocks per coordinate, 4 for a cubic, 16 for a patch and 64 for a
// hyperpatch, each direction ordered value at 0, value at 1, tangent at 0, tangent at 1. The ruled
// and skinned builders first pair neighbouring cubics through the segment-distance routines, which
// may reverse a caller's cubic in place. Skinning then passes through point grids, while the
// boundary builder closes and reorients its four edges before filling the patch directly.
constexpr int32_t kThree = 3;
constexpr float kOrientTol = 1e-6f;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Widens before subtracting, so the difference of close points is not rounded back to float.
void Diff(const float* a, const float* b, double* r) {
  for (int k = 0; k < 3; ++k) r[k] = double(a[k]) - double(b[k]);
}

// Start and end points of a space cubic (x, y, z Hermite blocks).
void CubicEnds(const float* c, float* start, float* end) {
  for (int k = 0; k < 3; ++k) {
    start[k] = c[4 * k];
    end[k] = c[4 * k + 1];
  }
}

// The point-intersection service is an exported stub that writes nothing:
// found 0 and error 1 are set first so that an unwritten answer reads as a
// failure.
bool IntersectCubics(const float* /*a*/, const float* /*b*/, const float* /*tol*/, float* /*point*/,
                     float* /*ta*/, float* /*tb*/) {
  int32_t found = 0, error = 1;
  ASM_POINT_INTERSECT();
  return found == 1 && error == 0;
}

} // namespace

extern "C" {

// Projects x on the infinite line through a and b; t is not clamped. With a = (0,0,0), b =
// (2,0,0), x = (3,4,0), h = 4 and s = 6 / 4 = 1.5, and the distance is 4. The tolerance is
// compared with the squared length, and a degenerate line leaves t unwritten.
void PT_LINE_PROJECT(const float* a, const float* b, const float* x, const float* tol, float* t, float* dist,
                     int32_t* degenerate) {
  double ab[3], ax[3];
  Diff(b, a, ab);
  Diff(x, a, ax);
  const double h = Dot(ab, ab);
  if (h <= *tol) {
    *degenerate = 1;
    *dist = 0;
    return;
  }
  *degenerate = 0;
  const double s = Dot(ax, ab) / h;
  *t = static_cast<float>(s);
  double d2 = 0;
  for (int k = 0; k < 3; ++k) {
    const double r = s * ab[k] - ax[k];
    d2 += r * r;
  }
  *dist = static_cast<float>(std::sqrt(d2));
}

void LINE_LINE_CLOSEST(const float* p, const float* q, const float* r, const float* s, const float* tol,
                       int32_t* parallel, float* sp, float* tp, float* dist) {
  double d1[3], d2[3], w[3];
  Diff(q, p, d1);
  // Taken backwards, from s to r, so the gap between the two points is w + sv d1 + tv d2 with plus
  // signs throughout; the solution and the distance below both rely on this.
  Diff(r, s, d2);
  Diff(p, r, w);
  const double a = Dot(d1, d1), c = Dot(d2, d2), b = Dot(d1, d2), e = Dot(w, d1), f = Dot(w, d2);
  const double D = a * c - b * b;
  // D is also zero when either segment has no length. On this exit sp, tp and dist stay as the
  // caller set them.
  if (std::fabs(D) < *tol) {
    *parallel = 1;
    return;
  }
  *parallel = 0;
  const double sv = (b * f - c * e) / D, tv = (b * e - a * f) / D;
  *sp = static_cast<float>(sv);
  *tp = static_cast<float>(tv);
  double d = 0;
  for (int k = 0; k < 3; ++k) {
    const double g = w[k] + sv * d1[k] + tv * d2[k];
    d += g * g;
  }
  *dist = static_cast<float>(std::sqrt(d));
}

// Takes the nearest of the four end pairs, then lets an end projected onto the other segment
// replace it only if strictly nearer, so ties keep the end pair. Accepted parameters may lie up to
// tol outside [0, 1]; SEG_SEG_CLOSEST clamps them afterwards.
void SEG_SEG_CLOSEST_ENDS(const float* p, const float* q, const float* r, const float* s, const float* tol,
                          float* sp, float* tp, float* dist) {
  const float* ends[4][2] = {{p, r}, {p, s}, {q, r}, {q, s}};
  const float st[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  double best = 0;
  for (int k = 0; k < 4; ++k) {
    double d[3];
    Diff(ends[k][0], ends[k][1], d);
    const double d2 = Dot(d, d);
    if (k == 0 || d2 < best) {
      best = d2;
      *sp = st[k][0];
      *tp = st[k][1];
    }
  }
  float bestDist = static_cast<float>(std::sqrt(best));
  const float hi = 1.0f + *tol;
  // Each end projected onto the other segment's line.
  struct Probe {
    const float *a, *b, *x;
    bool onSecond;
    float fixed;
  };
  const Probe probes[4] = {{r, s, p, true, 0}, {r, s, q, true, 1}, {p, q, r, false, 0}, {p, q, s, false, 1}};
  for (const Probe& pr : probes) {
    float t = 0, d = 0;
    int32_t degenerate = 0;
    PT_LINE_PROJECT(pr.a, pr.b, pr.x, tol, &t, &d, &degenerate);
    if (degenerate != 0 || t < -*tol || t > hi || !(d < bestDist)) continue;
    bestDist = d;
    if (pr.onSecond) {
      *sp = pr.fixed;
      *tp = t;
    } else {
      *sp = t;
      *tp = pr.fixed;
    }
  }
  *dist = bestDist;
}

void SEG_SEG_CLOSEST(const float* p, const float* q, const float* r, const float* s, const float* tol,
                     int32_t* parallel, float* sp, float* tp, float* dist) {
  *sp = 0;
  *tp = 0;
  LINE_LINE_CLOSEST(p, q, r, s, tol, parallel, sp, tp, dist);
  const float lo = -*tol, hi = 1.0f + *tol;
  const bool inside = *sp > lo && *sp < hi && *tp > lo && *tp < hi;
  // The parallel test is needed besides the range test: sp and tp are then still the zeros set
  // above, which would pass as inside for a positive tol.
  if (*parallel != 0 || !inside) SEG_SEG_CLOSEST_ENDS(p, q, r, s, tol, sp, tp, dist);
  *sp = std::fmin(1.0f, std::fmax(0.0f, *sp));
  *tp = std::fmin(1.0f, std::fmax(0.0f, *tp));
}

// Compares the two ways of joining the ends: if the straight joins as given come closer to each
// other than the swapped ones, b runs backwards. For a from (0,0) to (1,0) and b from (1,1) to
// (0,1), the given joins cross, d1 = 0, while the swapped ones stay 1 apart, so b is reversed. A
// tie leaves b alone.
void CRV_ORIENT_MATCH(const float* a, float* b, const float* tol, int32_t* reversed) {
  float a0[3], a1[3], b0[3], b1[3];
  CubicEnds(a, a0, a1);
  CubicEnds(b, b0, b1);
  int32_t parallel = 0;
  float s = 0, t = 0, d1 = 0, d2 = 0;
  SEG_SEG_CLOSEST(a0, b0, a1, b1, tol, &parallel, &s, &t, &d1);
  SEG_SEG_CLOSEST(a0, b1, a1, b0, tol, &parallel, &s, &t, &d2);
  *reversed = 0;
  if (d2 > d1) {
    GEO_HERMITE_REVERSE(b, &kThree);
    *reversed = 1;
  }
}

void PATCH_FROM_TWO_CUBICS(const float* a, float* b, const int32_t* orient, float* patch) {
  if (*orient != 0) {
    int32_t reversed = 0;
    CRV_ORIENT_MATCH(a, b, &kOrientTol, &reversed);
  }
  for (int c = 0; c < 3; ++c) {
    float* g = patch + 16 * c;
    const float* ca = a + 4 * c;
    const float* cb = b + 4 * c;
    for (int i = 0; i < 4; ++i) {
      g[i] = ca[i];
      g[i + 4] = cb[i];
      // Equal end tangents of cb - ca cancel the cubic and square terms, which makes the patch
      // straight in the second direction.
      g[i + 8] = g[i + 12] = cb[i] - ca[i];
    }
  }
}

void PATCH_FROM_4_POINTS(const float* corners, float* patch) {
  float first[12], second[12];
  // Corners are expected in order round the loop: joining 1 to 4 and 2 to 3 makes both lines run
  // the same way.
  GEO_LINE_HERMITE(corners, corners + 9, first, &kThree);
  GEO_LINE_HERMITE(corners + 3, corners + 6, second, &kThree);
  const int32_t orient = 1;
  PATCH_FROM_TWO_CUBICS(first, second, &orient, patch);
}

void CUBIC_THROUGH_3_PARAMS(const float* values, const float* t, float* coefs, int32_t* status) {
  const float tv = *t;
  if (tv < 0 || tv > 1) {
    *status = 1;
    return;
  }
  // Rows (0,0,0,1), (t^3,t^2,t,1), (1,1,1,1), (1,0,0,0), stored by columns;
  // the last row with right side 0 makes the cubic term vanish.
  float m[16] = {0, tv * tv * tv, 1, 1, 0, tv * tv, 1, 0, 0, tv, 1, 0, 1, 1, 1, 0};
  const int32_t four = 4;
  const float tol = 1e-6f;
  // A t of exactly 0 or 1 passes the range test but makes two rows equal, so no inverse exists.
  // For t = 0.5 and values 0, 1, 0 the solution is (0, -4, 4, 0), that is -4t^2 + 4t.
  MATRIX_INVERT(m, &four, &tol, status);
  if (*status != 0) return;
  float rhs[12];
  for (int c = 0; c < 3; ++c) {
    rhs[4 * c] = values[3 * c];
    rhs[4 * c + 1] = values[3 * c + 1];
    rhs[4 * c + 2] = values[3 * c + 2];
    rhs[4 * c + 3] = 0;
  }
  MathMatMultiply(m, rhs, coefs, 4, 4, 3);
}

void POWER_TO_4POINTS(const float* coefs, float* values, const int32_t* n) {
  const int32_t count = *n;
  if (count <= 0) return;
  float hermite[4 * 64];
  // The local buffer holds 64 blocks, so larger counts go in batches: 130 blocks run as 64, 64 and
  // 2.
  for (int32_t b = 0; b < count; b += 64) {
    const int32_t blocks = count - b < 64 ? count - b : 64;
    POWER_TO_HERMITE(coefs + 4 * b, hermite, &blocks);
    HERMITE_TO_4POINTS(hermite, values + 4 * b, &blocks);
  }
}

void PATCH_SKIN_3_CUBICS(const float* k1, float* k2, float* k3, const int32_t* orient, const float* t,
                         float* patch, int32_t* status) {
  *status = 0;
  if (*orient != 0) {
    int32_t reversed = 0;
    CRV_ORIENT_MATCH(k1, k2, &kOrientTol, &reversed);
    // Must follow the first match, since k2 may just have been reversed and k3 has to agree with
    // its final direction.
    CRV_ORIENT_MATCH(k2, k3, &kOrientTol, &reversed);
  }
  float thirds[3][12];
  HERMITE_TO_4POINTS(k1, thirds[0], &kThree);
  HERMITE_TO_4POINTS(k2, thirds[1], &kThree);
  HERMITE_TO_4POINTS(k3, thirds[2], &kThree);
  float grid[48];
  for (int j = 0; j < 4; ++j) {
    // Three points (one per cubic) of x, y, z, turned into three values per
    // coordinate.
    float values[9];
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c) values[3 * i + c] = thirds[i][4 * c + j];
    // The fit wants the three values of one coordinate side by side, whereas the loop above stored
    // whole points.
    MathMatTransposeSquare(values, 3);
    float coefs[12], pts[12];
    CUBIC_THROUGH_3_PARAMS(values, t, coefs, status);
    // Leaves patch unwritten, though k2 and k3 may already be reversed.
    if (*status != 0) return;
    POWER_TO_4POINTS(coefs, pts, &kThree);
    // The first grid index runs across the cubics and the second along them.
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 4; ++i) grid[16 * c + i + 4 * j] = pts[4 * c + i];
  }
  PATCH_PTS16_TO_HERMITE(grid, patch, &kThree);
}

void PATCH_SKIN_4_CUBICS(float* cubics, const int32_t* orient, float* patch) {
  if (*orient != 0) {
    int32_t reversed = 0;
    for (int k = 0; k < 3; ++k) CRV_ORIENT_MATCH(cubics + 12 * k, cubics + 12 * (k + 1), &kOrientTol, &reversed);
  }
  float grid[48];
  for (int k = 0; k < 4; ++k) {
    float pts[12];
    HERMITE_TO_4POINTS(cubics + 12 * k, pts, &kThree);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 4; ++i) grid[16 * c + i + 4 * k] = pts[4 * c + i];
  }
  PATCH_PTS16_TO_HERMITE(grid, patch, &kThree);
  // Here the grid was filled with the first index along the cubics; transposing gives the same
  // layout as the three-cubic skin.
  PATCH_TRANSPOSE(patch, &kThree);
}

void PATCH_FILL_FROM_EDGES(const float* edges, float* patch) {
  std::memset(patch, 0, 48 * sizeof(float));
  for (int c = 0; c < 3; ++c) {
    float* g = patch + 16 * c;
    auto G = [g](int i, int j) -> float& { return g[(i - 1) + 4 * (j - 1)]; };
    const float* e1 = edges + 4 * c;
    const float* e2 = edges + 12 + 4 * c;
    const float* e3 = edges + 24 + 4 * c;
    const float* e4 = edges + 36 + 4 * c;
    for (int j = 1; j <= 4; ++j) {
      G(1, j) = e1[j - 1];
      G(j, 2) = e2[j - 1];
      G(2, j) = e3[j - 1];
      G(j, 1) = e4[j - 1];
    }
    // The loop writes each corner from two edges that may differ within tolerance. These lines
    // settle which edge wins, whatever the write order above.
    G(1, 1) = e4[0];
    G(2, 1) = e4[1];
    G(1, 2) = e1[1];
    G(2, 2) = e3[1];
    // Each twist is the mean of two estimates: the change of the u tangent across v and of the v
    // tangent across u. With du0 = 2 and dv0 = 4, G(3, 3) = 3.
    const float du0 = G(3, 2) - G(3, 1), du1 = G(4, 2) - G(4, 1);
    const float dv0 = G(2, 3) - G(1, 3), dv1 = G(2, 4) - G(1, 4);
    G(3, 3) = (du0 + dv0) / 2;
    G(4, 3) = (du1 + dv0) / 2;
    G(3, 4) = (du0 + dv1) / 2;
    G(4, 4) = (du1 + dv1) / 2;
  }
}

void PATCH_EDGES_CLOSE_LOOP(float* edges, const float* tol, int32_t* notClosed) {
  float companions[4] = {1, 2, 3, 4};
  float s1[3], e1[3], s4[3], e4[3];
  CubicEnds(edges, s1, e1);
  CubicEnds(edges + 36, s4, e4);
  if (MATH_ARRAYS_EQUAL_TOL(s1, s4, &kThree, tol) == 0 && MATH_ARRAYS_EQUAL_TOL(s1, e4, &kThree, tol) == 0)
    GEO_HERMITE_REVERSE(edges, &kThree);
  const int32_t four = 4;
  int32_t failed = 0, closed = 0;
  PATCH_EDGE_CUBICS(edges, &four, companions, tol, &failed, &closed);
  *notClosed = (failed != 0 || closed == 0) ? 1 : 0;
}

void PATCH_EDGES_TRIM_TO_CORNERS(float* edges, const int32_t* n, const float* tol, int32_t* status) {
  *status = 0;
  const int32_t count = *n;
  if (count < 1) {
    *status = 1;
    return;
  }
  float x0[3], t0First = 0, t0Last = 0;
  if (!IntersectCubics(edges + 12 * (count - 1), edges, tol, x0, &t0Last, &t0First)) {
    *status = 1;
    return;
  }
  float start[3] = {x0[0], x0[1], x0[2]};
  float a = t0First;
  for (int32_t i = 1; i <= count; ++i) {
    float* edge = edges + 12 * (i - 1);
    float end[3], b = 0, nextStart = 0;
    if (i < count) {
      if (!IntersectCubics(edge, edge + 12, tol, end, &b, &nextStart)) {
        *status = 1;
        return;
      }
    } else {
      std::memcpy(end, x0, sizeof end);
      b = t0Last;
    }
    const float step = (b - a) / 3;
    float p1[3], p2[3];
    const float t1 = a + step, t2 = a + 2 * step;
    GEO_HERMITE_EVAL(edge, &t1, &kThree, p1);
    GEO_HERMITE_EVAL(edge, &t2, &kThree, p2);
    float pts[12];
    for (int c = 0; c < 3; ++c) {
      pts[4 * c] = start[c];
      pts[4 * c + 1] = p1[c];
      pts[4 * c + 2] = p2[c];
      pts[4 * c + 3] = end[c];
    }
    CRV_PTS4_TO_HERMITE(pts, edge, &kThree);
    std::memcpy(start, end, sizeof start);
    a = nextStart;
  }
}

void PATCH_FROM_BOUNDARY(float* edges, const float* tol, float* patch, int32_t* status) {
  *status = 0;
  int32_t notClosed = 0;
  PATCH_EDGES_CLOSE_LOOP(edges, tol, &notClosed);
  if (notClosed != 0) {
    const int32_t four = 4;
    int32_t st = 0;
    PATCH_EDGES_TRIM_TO_CORNERS(edges, &four, tol, &st);
    if (st != 0) {
      *status = 1;
      return;
    }
  }
  // The loop runs edges 3 and 4 against increasing parameter, but the fill reads opposite edges in
  // the same direction. Reversing them earlier would break the head-to-tail order that the closing
  // step works on.
  GEO_HERMITE_REVERSE(edges + 24, &kThree);
  GEO_HERMITE_REVERSE(edges + 36, &kThree);
  PATCH_FILL_FROM_EDGES(edges, patch);
}

// Cyclically shifts the directions so that input direction p becomes output direction dim. For dim
// = 3, p = 1 the index is 7 and the map 1, so out(i, j, k) = in(k, i, j) and u becomes slowest.
void HPATCH_PERMUTE(const float* h, const int32_t* dim, const int32_t* p, const int32_t* n, float* out) {
  const int32_t blocks = *n;
  if (blocks <= 0) return;
  // 0 identity, 1 the u-slowest order, 2 the v-slowest order.
  static const int kMaps[9] = {0, 1, 2, 2, 0, 1, 1, 2, 0};
  int map = 0;
  const int32_t index = 3 * *dim + *p - 3;
  if (*dim > 0 && *p > 0 && index >= 1 && index <= 9) map = kMaps[index - 1];
  for (int32_t b = 0; b < blocks; ++b) {
    const float* in = h + 64 * b;
    float* o = out + 64 * b;
    if (map == 0) {
      std::memmove(o, in, 64 * sizeof(float));
      continue;
    }
    // Gathering the whole block before writing lets out be the same array as h.
    float tmp[64];
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const int src = map == 1 ? k + 4 * i + 16 * j : j + 4 * k + 16 * i;
          tmp[i + 4 * j + 16 * k] = in[src];
        }
    std::memcpy(o, tmp, sizeof tmp);
  }
}

// Makes the face's fixed direction the slowest, so that the face is 16 consecutive floats. Face 4
// gives p = 2 and slice = 1, the v = 1 side, copied from permuted[16] on. A face number outside 1
// to 6 leaves out untouched.
void HPATCH_FACE_PATCH(const float* h, const int32_t* face, const int32_t* n, float* out) {
  const int32_t f = *face;
  if (f < 1 || f > 6) return;
  const int32_t dim = 3, p = (f - 1) / 2 + 1, slice = (f - 1) % 2, one = 1;
  for (int32_t b = 0; b < *n; ++b) {
    float permuted[64];
    HPATCH_PERMUTE(h + 64 * b, &dim, &p, &one, permuted);
    std::memcpy(out + 16 * b, permuted + 16 * slice, 16 * sizeof(float));
  }
}

} // extern "C"
