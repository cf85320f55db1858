// Local systems of connectors: the axes of a connector element, frames and
// corner squares around its attachment points, the local axes of a
// coordinate frame at a point, a general matrix product, and the unpacking
// of small per-node codes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "connectors/connector_routines.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "platform/schema/tables.h"
#include "utilities/util/matrix_math.h"

namespace {

// For unit x and u, the length frameAcross tests is the sine of their angle, so 0.0001 rejects
// directions within about 0.006 degrees of parallel.
constexpr double kDegenerate = 0.0001;
constexpr double kTiny = 1e-12;

double length(const double* v) { return std::sqrt(VEC_DDOT3(v, v)); }

// The product is built in c first, so out may be the same array as a or b.
void cross(const double* a, const double* b, double* out) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::copy_n(c, 3, out);
}

void scale(double* v, double f) {
  for (int32_t k = 0; k < 3; ++k) v[k] *= f;
}

// The mean of the diagonals of a quadrilateral, of the edges otherwise.
double patchSize(int32_t n, const double* nodes) {
  // i and j are node numbers counted from 1: node 2 starts at nodes[3].
  auto gap = [&](int32_t i, int32_t j) {
    const double d[3] = {nodes[3 * (i - 1)] - nodes[3 * (j - 1)], nodes[3 * (i - 1) + 1] - nodes[3 * (j - 1) + 1],
                         nodes[3 * (i - 1) + 2] - nodes[3 * (j - 1) + 2]};
    return length(d);
  };
  // Eight-node patches are measured on their first four nodes; every other count uses the first
  // three.
  if (n == 4 || n == 8) return (gap(1, 3) + gap(2, 4)) / 2;
  return (gap(2, 1) + gap(3, 2) + gap(1, 3)) / 3;
}

// Normalised, components below 1e-12 set to 0.
void unitClean(double* v) {
  scale(v, 1 / length(v));
  for (int32_t k = 0; k < 3; ++k)
    if (std::fabs(v[k]) < kTiny) v[k] = 0;
}

// Crosses edges 1-2 and 1-3. The node order sets the sense, and the length is twice the triangle's
// area, so it still has to be normalised.
void patchNormal(const double* nodes, double* out) {
  const double e1[3] = {nodes[3] - nodes[0], nodes[4] - nodes[1], nodes[5] - nodes[2]};
  const double e2[3] = {nodes[6] - nodes[0], nodes[7] - nodes[1], nodes[8] - nodes[2]};
  cross(e1, e2, out);
}

// out = v / |v|; false, out untouched, when |v| is not above 1e-4.
bool unitOf(const double* v, double* out) {
  const double l = length(v);
  if (l <= kDegenerate) return false;
  std::copy_n(v, 3, out);
  scale(out, 1 / l);
  return true;
}

// y and z from the frame's second axis at the patch's first node.
bool frameAcross(int32_t frame, const double* x, const double* nodes, double* y, double* z) {
  double axes[9];
  FRAME_AXES_AT_POINT(&frame, nodes, axes);
  // The axes are stored as columns, so the second one is at 1, 4 and 7. A frame id of 0 or less
  // gives the unit matrix and u = (0, 1, 0).
  const double u[3] = {axes[1], axes[4], axes[7]};
  double w[3];
  cross(x, u, w);
  if (!unitOf(w, z)) return false;
  cross(z, x, y);
  return true;
}

// y along the coordinate axis least along x, made square to it.
bool coordinateAcross(const double* x, double* y, double* z) {
  int32_t k = 0;
  for (int32_t i = 1; i < 3; ++i)
    if (std::fabs(x[i]) < std::fabs(x[k])) k = i;
  // t is the chosen unit axis minus its part along x. For x = (0.6, 0, 0.8), k is 1, y becomes (0,
  // 1, 0) and z becomes (-0.8, 0, 0.6). With a unit x the smallest component is at most 0.577, so
  // t stays well away from zero length.
  double t[3] = {-x[k] * x[0], -x[k] * x[1], -x[k] * x[2]};
  t[k] += 1;
  if (!unitOf(t, y)) return false;
  double w[3];
  cross(x, y, w);
  return unitOf(w, z);
}

}  // namespace

extern "C" {

void ZERO_I4(void* A, const int32_t* COUNT) {
  if (*COUNT > 0) std::memset(A, 0, static_cast<size_t>(*COUNT) * 4);
}

// Matrices are stored by rows, and the sizes passed are those before transposing. MODE 0 stores
// A*B, -2 adds it and -4 subtracts it; 1, -1 and -3 do the same with A transposed. AB must not
// overlap A or B, because entries are written while both are still being read.
void MATRIX_PRODUCT(const double* A, const int32_t* MA, const int32_t* NA, const int32_t* MODE, const double* B,
                    const int32_t* MB, const int32_t* NB, const int32_t* TRANSB, double* AB) {
  const int32_t mode = *MODE;
  const bool transA = !(mode == 0 || mode == -2 || mode == -4);
  const bool transB = *TRANSB != 0;
  const int32_t rows = transA ? *NA : *MA, inner = transA ? *MA : *NA;
  const int32_t innerB = transB ? *NB : *MB, columns = transB ? *MB : *NB;
  // Sizes that do not match leave AB untouched, with no error reported.
  if (inner != innerB) return;
  auto a = [&](int32_t i, int32_t l) { return transA ? A[*NA * l + i] : A[*NA * i + l]; };
  auto b = [&](int32_t l, int32_t j) { return transB ? B[*NB * j + l] : B[*NB * l + j]; };
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < columns; ++j) {
      double sum = 0;
      for (int32_t l = 0; l < inner; ++l) sum += a(i, l) * b(l, j);
      double& out = AB[columns * i + j];
      out = mode >= 0 ? sum : mode >= -2 ? out + sum : out - sum;
    }
  }
}

// The columns of R are the frame's axes. Type 1 returns them unchanged; type 2 turns them to the
// radial, tangential and axial directions at POINT; other types give the radial, polar and azimuth
// directions of a sphere.
void FRAME_LOCAL_AXES(const int32_t* TYPE, const double* ORIGIN, const double* R, const double* POINT, double* OUT) {
  const int32_t type = *TYPE;
  auto copyR = [&] { std::copy_n(R, 9, OUT); };
  if (type == 1) return copyR();
  const double d[3] = {POINT[0] - ORIGIN[0], POINT[1] - ORIGIN[1], POINT[2] - ORIGIN[2]};
  double q[3];
  // Projects the offset on each column of R, which gives the point's coordinates within the frame.
  for (int32_t k = 0; k < 3; ++k) q[k] = R[k] * d[0] + R[3 + k] * d[1] + R[6 + k] * d[2];
  const double rho = std::sqrt(q[0] * q[0] + q[1] * q[1]);
  const double r = type == 2 ? rho : length(q);
  // There is no radial direction at the origin, or on the axis for type 2, and the divisions below
  // would fail, so the frame's own axes are used.
  if (r == 0) return copyR();
  double m[9];
  if (type == 2) {
    // For q = (3, 4, 7), rho is 5 and the first column of m becomes (0.6, 0.8, 0).
    const double c = q[0] / rho, s = q[1] / rho;
    const double rows[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    std::copy_n(rows, 9, m);
  } else if (rho > 0) {
    const double rows[9] = {q[0] / r, q[0] * q[2] / (r * rho), -q[1] / rho, q[1] / r, q[1] * q[2] / (r * rho),
                            q[0] / rho, q[2] / r, -rho / r, 0};
    std::copy_n(rows, 9, m);
  } else {
    // On the polar axis the azimuth is undefined. This takes it as 0, which keeps the three
    // columns square and right-handed.
    const double rows[9] = {q[0] / r, q[2] / r, 0, q[1] / r, 0, 1, q[2] / r, 0, 0};
    std::copy_n(rows, 9, m);
  }
  const int32_t three = 3, plain = 0;
  MATRIX_PRODUCT(R, &three, &three, &plain, m, &three, &three, &plain, OUT);
}

void FRAME_AXES_AT_POINT(const int32_t* FRAME, const double* POINT, double* AXES) {
  // The unit matrix is set first, so every early return below leaves usable axes.
  std::fill_n(AXES, 9, 0.0);
  AXES[0] = AXES[4] = AXES[8] = 1;
  if (*FRAME <= 0 || Db::m_current == nullptr) return;
  int32_t id = 0, type = 0;
  double origin[3], rows[9];
  try {
    if (DbGetCoordFrameAxesDouble(*FRAME, &id, &type, origin, rows) != 0) return;
  } catch (const KdbException&) {
    return;
  }
  // FRAME_LOCAL_AXES expects the axes as columns, so the fetched matrix is transposed before the
  // call.
  MathMatTransposeSquareDbl(rows, 3);
  FRAME_LOCAL_AXES(&type, origin, rows, POINT, AXES);
}

// x comes from the positions of GS and the two points in GAB, y and z from OPTION. TOL is an
// output when TOLGIVEN is below 1 and an input otherwise. AXES receives x, y and z one after
// another, and is written only with STATUS 0.
void CONN_ELEMENT_AXES(int32_t* STATUS, const int32_t* TOLGIVEN, const int32_t* N, const double* GS, const double* GAB,
                       const double* NODES, double* AXES, double* TOL, const int32_t* OPTION, const int32_t* FRAME,
                       const char*, const int32_t*) {
  // A square patch of side 10 has diagonals of 14.142, giving a tolerance of about 0.0014.
  if (*TOLGIVEN < 1) *TOL = 0.0001 * patchSize(*N, NODES);
  const double* ga = GAB;
  const double* gb = GAB + 3;
  double a[3], b[3], g[3];
  for (int32_t k = 0; k < 3; ++k) {
    a[k] = GS[k] - ga[k];
    b[k] = GS[k] - gb[k];
    g[k] = gb[k] - ga[k];
  }
  const double la = length(a), lb = length(b), tol = *TOL;
  auto towardsGb = [&](double* v) {
    if (VEC_DDOT3(v, g) < 0) scale(v, -1);
  };
  double x[3];
  if (la > tol && lb > tol) {
    scale(a, 1 / la);
    scale(b, 1 / lb);
    // A cosine of 0.1 is about 84 degrees. Below that angle GS lies off to one side of both points
    // and the mean direction is taken; otherwise GS lies roughly between them and the line from ga
    // to gb serves.
    if (VEC_DDOT3(a, b) >= 0.1) {
      for (int32_t k = 0; k < 3; ++k) x[k] = a[k] + b[k];
      towardsGb(x);
    } else {
      std::copy_n(g, 3, x);
    }
    if (length(x) <= tol) patchNormal(NODES, x);
    unitClean(x);
  } else if (la > tol) {
    std::copy_n(a, 3, x);
    scale(x, 1 / la);
    towardsGb(x);
  } else if (lb > tol) {
    std::copy_n(b, 3, x);
    scale(x, 1 / lb);
    towardsGb(x);
  } else {
    // GS coincides with both points, so no line is left to follow and the patch normal stands in.
    patchNormal(NODES, x);
    unitClean(x);
  }

  double y[3], z[3];
  const int32_t option = *OPTION;
  bool ok = true;
  if (option == 0) {
    ok = frameAcross(*FRAME, x, NODES, y, z);
  } else {
    // Option 1 keeps this result; from 2 upwards the frame replaces it.
    ok = coordinateAcross(x, y, z);
    if (ok && option >= 2) ok = frameAcross(*FRAME, x, NODES, y, z);
  }
  if (!ok) {
    *STATUS = 1;
    return;
  }
  std::copy_n(x, 3, AXES);
  std::copy_n(y, 3, AXES + 3);
  std::copy_n(z, 3, AXES + 6);
  *STATUS = 0;
}

void CONN_PATCH_SQUARES(const double* REF, const double* HALF, const double* CA, const double* CB, const double* NA,
                        const double* NB, double* CORNERS_A, double* CORNERS_B, double* FRAME_A, double* FRAME_B) {
  const double h = *HALF;
  const double square[4][3] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
  auto side = [&](const double* c, const double* normal, double* corners, double* frame) {
    const double along = VEC_DDOT3(normal, REF);
    double* e1 = frame;
    // Removes the part of REF along the normal. The normal must have unit length and REF must not
    // be parallel to it, or no length remains to divide by.
    for (int32_t k = 0; k < 3; ++k) e1[k] = REF[k] - along * normal[k];
    scale(e1, 1 / length(e1));
    cross(normal, e1, frame + 3);
    std::copy_n(normal, 3, frame + 6);
    const int32_t three = 3, one = 1, transposed = 1, plain = 0;
    for (int32_t k = 0; k < 4; ++k) {
      double offset[3];
      // The frame holds its axes as rows, so its transpose takes local offsets to global ones.
      // With h = 2, e1 = (1, 0, 0) and normal (0, 0, 1), the first corner is c + (-2, -2, 0).
      MATRIX_PRODUCT(frame, &three, &three, &transposed, square[k], &three, &one, &plain, offset);
      for (int32_t i = 0; i < 3; ++i) corners[3 * k + i] = c[i] + offset[i];
    }
  };
  side(CA, NA, CORNERS_A, FRAME_A);
  side(CB, NB, CORNERS_B, FRAME_B);
}

void CONN_UNPACK_CODES(const int32_t* N, const int32_t* WORDS, int32_t* CODES) {
  const int32_t eight = 8;
  ZERO_I4(CODES, &eight);
  const int32_t n = std::min(*N, 8);  // CODES holds eight
  auto code = [&](int32_t word, int32_t step) {
    // Fields are six bits apart and the low five bits are kept: the word 12417 (1 + 2*64 + 3*4096)
    // gives 1, 2, 3, 0.
    return static_cast<int32_t>((static_cast<uint32_t>(WORDS[word]) >> (6 * step)) & 31u);
  };
  const int32_t fromFirst = n == 3 ? 3 : 4;
  for (int32_t i = 0; i < fromFirst; ++i) CODES[i] = code(0, i);
  // The second word is read only when n exceeds 4.
  for (int32_t i = 4; i < n; ++i) CODES[i] = code(1, i - 4);
}

}  // extern "C"
