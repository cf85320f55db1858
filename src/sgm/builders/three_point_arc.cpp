// Arcs through three points, built in the plane of the points on a scaled
// copy of them, and the splitting of trimming segment lists into smooth runs.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "db/geometry/embedded_assoc.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/tangent_turn.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/matrix_math.h"
#include "utilities/util/vector_math.h"

namespace {

// Finds the circle through three points and picks the arc that passes the middle one, and
// separately cuts segment lists where the tangent turns too far. For an arc, the points are
// shifted and scaled, their plane normal gives a rotation that lays them flat, and the circle is
// solved in 2D. Two complementary arcs are then placed back in the original space, and the one
// nearer the middle point is kept. Helpers report failure through status, and the arc builder
// stops at the first one.
constexpr int32_t kHostCompany = 52054;
constexpr float kDegree = 0.017453292f;
// One degree in radians, the unit TangentTurn returns.
constexpr float kSmallTurn = 0.01745329f;

// R(i, j), 1-based, of a column-major 3 x 3 matrix.
float& At(float* m, int i, int j) { return m[(i - 1) + 3 * (j - 1)]; }

// r = p R for the row vector p.
void RowTimes(const float* p, const float* m, float* r) {
  // For a rotation R, p R undoes R p, so the arc builder enters the local frame with RowTimes and
  // leaves it with Times.
  const int32_t one = 1, three = 3;
  MATRIX_PRODUCT_F(p, m, r, &one, &three, &three);
}

// r = R p for the column vector p.
void Times(const float* m, const float* p, float* r) {
  const int32_t one = 1, three = 3;
  MATRIX_PRODUCT_F(m, p, r, &three, &three, &one);
}

float Angle(const float* p, const float* c) {
  float a = std::atan2(p[1] - c[1], p[0] - c[0]) / kDegree;
  // atan2 gives -180 to 180 degrees; a point straight below the centre comes out as -90 and
  // becomes 270.
  if (a < 0) a += 360;
  return a;
}

// One added turn is enough because the inputs are differences of two results of Angle.
float Wrap(float a) { return a < 0 ? a + 360 : a; }

} // namespace

extern "C" {

// Any code other than 1 or 2 leaves value as it was, so the caller should set it beforehand.
void GEO_MACHINE_CONSTANT(const int32_t* code, float* value) {
  if (*code == 1) *value = 1.0e-6f;
  if (*code == 2) *value = -1.0e9f;
}

void POINTS_RELATIVE_TO_ORIGIN(float* points, const int32_t* n, const int32_t* d, const float* tol, float* scale,
                               float* origin) {
  const int32_t np = *n, dim = *d;
  for (int32_t j = 0; j < dim; ++j) origin[j] = points[j];
  for (int32_t i = 0; i < np; ++i)
    for (int32_t j = 0; j < dim; ++j) points[i * dim + j] -= origin[j];
  float extent = 0;
  for (int32_t j = 0; j < dim; ++j) {
    float lo = points[j], hi = points[j];
    for (int32_t i = 1; i < np; ++i) {
      lo = std::min(lo, points[i * dim + j]);
      hi = std::max(hi, points[i * dim + j]);
    }
    const float e = hi - lo;
    // Starting from 1 when the first coordinate is flat keeps the division below from being by
    // zero. Spreads of 4, 10 and 2 give an extent of 10 and a scale of 10.
    extent = j == 0 ? (e > *tol ? e : 1.0f) : std::max(extent, e);
  }
  *scale = 100.0f / extent;
  const int32_t all = np * dim;
  MATH_SCALE_ARRAY(scale, &all, points);
}

void GEO_NORMALISE_THREE_POINTS(const float* p1, const float* p2, const float* p3, const float* tol, float* scale,
                                float* origin, float* n1, float* n2, float* n3) {
  float pts[9];
  const float* in[3] = {p1, p2, p3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) pts[3 * i + j] = in[i][j];
  const int32_t three = 3;
  POINTS_RELATIVE_TO_ORIGIN(pts, &three, &three, tol, scale, origin);
  float* out[3] = {n1, n2, n3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = pts[3 * i + j];
}

// n must be a unit vector, or the part taken out has the wrong size. For a = (3, 4, 0) and n = (1,
// 0, 0) the result is (0, 4, 0).
void VEC_REMOVE_COMPONENT(const float* a, const float* n, float* r) {
  const float dot = a[0] * n[0] + a[1] * n[1] + a[2] * n[2];
  for (int j = 0; j < 3; ++j) r[j] = a[j] - dot * n[j];
}

// Status is written only on failure, so the caller must clear it first. Swapping p2 and p3 flips
// the normal.
void GEO_PLANE_NORMAL_THREE_POINTS(const float* p1, const float* p2, const float* p3, const float* tol,
                                   float* normal, int32_t* status) {
  const int32_t three = 3, one = 1;
  float u[3], w[3], wp[3], n[3];
  VEC_SUBTRACT_N(&three, p2, p1, u);
  VEC_SUBTRACT_N(&three, p3, p1, w);
  if (VEC_CLEAN_NORMALIZE(tol, u) != 0 || VEC_CLEAN_NORMALIZE(tol, w) != 0) {
    *status = 1;
    return;
  }
  VEC_REMOVE_COMPONENT(w, u, wp);
  // Both directions are unit length by now, so what is left of w is as long as the sine of the
  // angle at p1; points on one line leave nothing to normalise.
  if (VEC_CLEAN_NORMALIZE(tol, wp) != 0) {
    *status = 1;
    return;
  }
  VEC_CROSS_N(&one, u, wp, n);
  if (VEC_CLEAN_NORMALIZE(tol, n) != 0) {
    *status = 1;
    return;
  }
  for (int j = 0; j < 3; ++j) normal[j] = n[j];
}

void FRAME_DIRECTION_ANGLES(const float* p0, const float* p1, const float* p, float* rotation) {
  const float dx = p1[0] - p0[0], dy = p1[1] - p0[1], dz = p1[2] - p0[2];
  const float h = std::sqrt(dx * dx + dz * dz);
  const float l = std::sqrt(h * h + dy * dy);
  // The fallbacks cover a direction along y, where h is 0, and one of no length, which gives the
  // identity. Otherwise the third column of k is the unit direction from p0 to p1.
  const float ct = h > 1e-6f ? dz / h : 1.0f, st = h > 1e-6f ? dx / h : 0.0f;
  const float cp = l > 1e-6f ? h / l : 1.0f, sp = l > 1e-6f ? dy / l : 0.0f;
  float ry[9] = {}, rx[9] = {};
  At(ry, 1, 1) = At(ry, 3, 3) = ct;
  At(ry, 1, 3) = st;
  At(ry, 3, 1) = -st;
  At(ry, 2, 2) = 1;
  At(rx, 2, 2) = At(rx, 3, 3) = cp;
  At(rx, 2, 3) = sp;
  At(rx, 3, 2) = -sp;
  At(rx, 1, 1) = 1;
  const int32_t three = 3;
  float k[9];
  MATRIX_PRODUCT_F(ry, rx, k, &three, &three, &three);
  std::copy(k, k + 9, rotation);
  if (MATH_VEC_LENGTH3(&p[0], &p[1], &p[2]) <= 1e-6f) return;
  float q[3];
  RowTimes(p, k, q);
  const float m = std::sqrt(q[0] * q[0] + q[1] * q[1]);
  if (m <= 1e-6f) return;
  // Twists about the new z axis so that p's part across it falls on +y: q times rz has x = 0 and y
  // = m.
  float rz[9] = {};
  At(rz, 1, 1) = At(rz, 2, 2) = q[1] / m;
  At(rz, 1, 2) = q[0] / m;
  At(rz, 2, 1) = -q[0] / m;
  At(rz, 3, 3) = 1;
  MATRIX_PRODUCT_F(k, rz, rotation, &three, &three, &three);
}

void GEO_ROTATION_TO_Z(const float* direction, float* rotation) {
  const float zero[3] = {0, 0, 0};
  FRAME_DIRECTION_ANGLES(zero, direction, zero, rotation);
}

void GEO_CIRCLE_THREE_POINTS_2D(const float* p1, const float* p2, const float* p3, const float* tol, float* centre,
                                float* radius, float* start, float* end, int32_t* status) {
  const float* p[3] = {p1, p2, p3};
  float m[9], b[3];
  // Each row states x*D + y*E + F = -(x*x + y*y). Solving for D, E and F gives the centre (-D/2,
  // -E/2) and the squared radius D*D/4 + E*E/4 - F.
  for (int k = 0; k < 3; ++k) {
    m[k] = p[k][0];
    m[3 + k] = p[k][1];
    m[6 + k] = 1;
    b[k] = -(p[k][0] * p[k][0] + p[k][1] * p[k][1]);
  }
  const int32_t three = 3;
  const float pivot = 1e-6f;
  *status = 0;
  MATRIX_INVERT(m, &three, &pivot, status);
  if (*status != 0) return;
  float def[3];
  Times(m, b, def);
  const float c[2] = {-def[0] / 2, -def[1] / 2};
  const float r2 = def[0] * def[0] / 4 + def[1] * def[1] / 4 - def[2];
  // Written as a negated test so that a NaN is rejected too.
  if (!(r2 >= *tol * *tol)) {
    *status = 1;
    return;
  }
  centre[0] = c[0];
  centre[1] = c[1];
  *radius = std::sqrt(r2);
  const float a1 = Angle(p1, c), a3 = Angle(p3, c), a2 = Angle(p2, c);
  // Counterclockwise sweeps from p1 to p2 and to p3. If p3 comes first, p2 lies on the other arc,
  // so the ends are swapped.
  const float beta = Wrap(a2 - a1), gamma = Wrap(a3 - a1);
  float s = a1, e = a3;
  if (gamma < beta) {
    s = a3;
    e = a1;
  }
  // Keeps start below end across the zero angle: 270 to 90 becomes -90 to 90.
  if (e < s) s -= 360;
  *start = s;
  *end = e;
}

int32_t GEO_BUILD_ARC_THREE_POINTS(const float* first, const float* middle, const float* last, const float* tol,
                                   float* centre, int32_t* blob, int32_t* status) {
  *status = 0;
  // The lambda lets each early return still reach the flush below. The function returns the
  // flush's result, so build failures show only in status.
  [&] {
    float eps = 0;
    const int32_t code = 1;
    GEO_MACHINE_CONSTANT(&code, &eps);
    float s = 0, origin[3], n1[3], n2[3], n3[3];
    GEO_NORMALISE_THREE_POINTS(first, middle, last, tol, &s, origin, n1, n2, n3);
    // The scale falls this low only when the points spread over about 1e8 or more.
    if (s <= eps) {
      *status = 1;
      return;
    }
    float normal[3];
    GEO_PLANE_NORMAL_THREE_POINTS(n1, n2, n3, &eps, normal, status);
    if (*status != 0) return;
    if (MATH_DIST3F(n1, n2) <= eps) {
      *status = 1;
      return;
    }
    float r[9], l1[3], l2[3], l3[3];
    GEO_ROTATION_TO_Z(normal, r);
    RowTimes(n1, r, l1);
    RowTimes(n2, r, l2);
    RowTimes(n3, r, l3);
    float c[2], radius, a0, a1;
    // Only the centre and the status are used afterwards; the arcs are defined by their end
    // points.
    GEO_CIRCLE_THREE_POINTS_2D(l1, l2, l3, tol, c, &radius, &a0, &a1, status);
    if (*status != 0) return;
    // Local q goes to R q / s + O: the rows of R / s and the origin.
    float placement[12];
    // The placement is row-major, 3 x 4 with the origin in the last column, while r is
    // column-major.
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) placement[4 * (i - 1) + (j - 1)] = At(r, i, j) / s;
      placement[4 * (i - 1) + 3] = origin[i - 1];
    }
    const float z = l1[2];
    const int32_t placed = 1, company = kHostCompany;
    int32_t arcs[2][27];
    // Both candidates lie on the same circle and between them cover it, one from first to last and
    // one from last to first.
    GEO_BUILD_ARC(&z, c, l1, l3, &placed, placement, &company, arcs[0]);
    GEO_BUILD_ARC(&z, c, l3, l1, &placed, placement, &company, arcs[1]);
    float d[2];
    for (int k = 0; k < 2; ++k) {
      float t = 0, q[3];
      // The arcs carry the placement, so they are compared with the caller's middle point and not
      // with its scaled copy.
      CRV_PROJECT_POINT(middle, arcs[k], &t, q);
      d[k] = MATH_DIST3F(middle, q);
    }
    const int k = d[0] <= d[1] ? 0 : 1;
    // Set only for the candidate that runs from last to first.
    if (k == 1) arcs[1][4] = 1;
    std::copy(arcs[k], arcs[k] + 27, blob);
    const float local[3] = {c[0], c[1], z};
    Times(r, local, centre);
    for (int j = 0; j < 3; ++j) centre[j] = centre[j] / s + origin[j];
  }();
  return DbEmbeddedAssocFlush();
}

// A segment takes 12 floats, and only its x and y tangents are looked at. Lengths are stored by
// run and then by list: run k of list i is at i + lists * k. Five segments with one sharp turn
// after the second give 2 runs, of lengths 2 and 3.
void GEO_ANGLE_BETWEEN_SEGMENTS_X(const int32_t* n, const int32_t* counts, const float* segments,
                                  const float* limit, int32_t* runs, int32_t* lengths) {
  const int32_t lists = *n;
  const float* list = segments;
  for (int32_t i = 0; i < lists; ++i) {
    const int32_t c = counts[i];
    int32_t k = 0, begin = 0;
    for (int32_t j = 0; j + 1 < c; ++j) {
      const float* a = list + 12 * j;
      const float* b = a + 12;
      const double t1[3] = {a[3], a[7], 0}, t2[3] = {b[2], b[6], 0};
      // A vanishing tangent has no direction to measure, so the two segments stay in one run.
      if (std::hypot(t1[0], t1[1]) < 1e-6 || std::hypot(t2[0], t2[1]) < 1e-6) continue;
      // The full turn, so that a sharp bend or a reversal ends the run.
      if (TangentTurn(t1, t2) > *limit) {
        lengths[i + lists * k] = j + 1 - begin;
        ++k;
        begin = j + 1;
      }
    }
    // The last run has no turn to close it, so it is closed here; an empty list reports one run of
    // length 0.
    runs[i] = k + 1;
    lengths[i + lists * k] = c - begin;
    list += 12 * std::max<int32_t>(c, 0);
  }
}

void GEO_ANGLE_BETWEEN_SEGMENTS(const int32_t* n, const int32_t* counts, const float* segments, int32_t* runs,
                                int32_t* lengths) {
  GEO_ANGLE_BETWEEN_SEGMENTS_X(n, counts, segments, &kSmallTurn, runs, lengths);
}

} // extern "C"
