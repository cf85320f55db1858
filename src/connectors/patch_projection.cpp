// Projection of a point onto a shell patch, along a direction or as the
// nearest point, by Newton steps from a fixed set of starting points, with
// the patch point, its tangents and the node weights there.
#include <cmath>
#include <cstring>

#include "connectors/connector_routines.h"

namespace {

constexpr int32_t kMaxSteps = 20;
constexpr double kConverged = 0.001;
constexpr double kSingular = 1e-15;
constexpr double kEdge = 1.0000001;

// Starting points: the centre, the corners, then the mid-sides.
constexpr double kQuadStarts[9][2] = {{0, 0},  {-1, -1}, {1, -1}, {1, 1}, {-1, 1},
                                      {0, -1}, {1, 0},   {0, 1},  {-1, 0}};
constexpr double kTriaStarts[7][2] = {{0.3333, 0.3333}, {0, 0}, {1, 0}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}};

double distance(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(VEC_DDOT3(d, d));
}

const double* node(const double* nodes, int32_t k) { return nodes + 3 * (k - 1); }

double det3(const double* c1, const double* c2, const double* c3) {
  return c1[0] * (c2[1] * c3[2] - c2[2] * c3[1]) - c2[0] * (c1[1] * c3[2] - c1[2] * c3[1]) +
         c3[0] * (c1[1] * c2[2] - c1[2] * c2[1]);
}

struct Patch {
  bool triangle;
  bool strict;
  double e, d;  // how far below and above the edge a result may lie

  // Whether (xi, eta) counts as on the patch; the clamping serves the test only.
  bool accepts(double xi, double eta) const {
    if (!triangle) {
      auto clamp = [&](double& v) {
        if (!strict && v > 1 && v <= d) v = 1;
        if (!strict && v < -1 && v >= -d) v = -1;
      };
      clamp(xi);
      clamp(eta);
      return std::fabs(xi) <= kEdge && std::fabs(eta) <= kEdge;
    }
    auto inUnit = [](double v) { return v >= 0 && v <= kEdge; };
    if (strict) return inUnit(xi) && inUnit(eta) && inUnit(1 - xi - eta);
    auto clamp = [&](double& v) {
      if (v > 1 && v <= d) v = 1;
      if (v < 0 && v >= -e) v = 0;
    };
    clamp(xi);
    clamp(eta);
    const double third = 1 - xi - eta;
    return inUnit(xi) && inUnit(eta) && third >= -e && third <= d;
  }
};

// What ends the walk from one start: carry on from the next start, or stop
// with a status.
enum class Outcome { NextStart, Stop };

}  // namespace

extern "C" {

double VEC_DDOT3(const double* A, const double* B) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; }

void ZERO_I8(void* A, const int32_t* COUNT) {
  if (*COUNT > 0) std::memset(A, 0, static_cast<size_t>(*COUNT) * 8);
}

void CONN_PATCH_PROJECT(int32_t* STATUS, const int32_t* TOLGIVEN, const int32_t* MODE, const int32_t* N,
                        const float* EXTEND, const double* NODES, const double* P, double* X, double* D, double* XXI,
                        double* XETA, double* W, double* TOL) {
  *STATUS = 0;
  const int32_t n = *N;
  Patch patch{};
  patch.triangle = n == 3 || n == 6;
  const int32_t corners = patch.triangle ? 3 : 4;
  const int32_t lastStart = patch.triangle ? 6 : 8;
  const double(*starts)[2] = patch.triangle ? kTriaStarts : kQuadStarts;
  patch.strict = *EXTEND < 1e-10f;
  patch.e = patch.strict ? 0 : *EXTEND;
  patch.d = patch.strict ? 0 : 1 + static_cast<double>(*EXTEND);

  if (*TOLGIVEN < 1) {
    const double size = n == 4 || n == 8 ? (distance(node(NODES, 1), node(NODES, 3)) +
                                            distance(node(NODES, 2), node(NODES, 4))) / 2
                                         : (distance(node(NODES, 1), node(NODES, 2)) +
                                            distance(node(NODES, 2), node(NODES, 3)) +
                                            distance(node(NODES, 3), node(NODES, 1))) / 3;
    *TOL = 0.01 * size;
  }
  // A point at a corner starts there; the starts before it are never tried.
  int32_t first = 0;
  for (int32_t k = 1; k <= corners && first == 0; ++k)
    if (distance(P, node(NODES, k)) < *TOL) first = k;

  const bool nearest = *MODE == -1;
  if (*MODE == 0) {
    D[0] = 0;
    D[1] = 0;
    D[2] = 1;
  } else if (*MODE > 0) {
    int32_t type = 0;
    double origin[3], matrix[9];
    FRAME_TABLE_LOOKUP(STATUS, MODE, &type, origin, matrix);
    if (*STATUS != 0) return;
    D[0] = matrix[2];
    D[1] = matrix[5];
    D[2] = matrix[8];
  }

  const int32_t eight = 8;
  ZERO_I8(W, &eight);
  const int32_t firstOnly = nearest ? 0 : 1;
  double dx[6] = {}, ddx[9] = {}, dn[16] = {};
  auto evaluate = [&](double xi, double eta) { PATCH_SHAPE_EVAL(&firstOnly, N, &xi, &eta, NODES, X, dx, ddx, W, dn); };
  // A converged point ends the routine when accepted; otherwise the next start
  // is tried, and after the last one the status is 2.
  auto converged = [&](double xi, double eta, int32_t start) {
    if (patch.accepts(xi, eta)) return Outcome::Stop;
    if (start == lastStart) *STATUS = 2;
    return start == lastStart ? Outcome::Stop : Outcome::NextStart;
  };
  auto stalled = [&](int32_t start) {
    if (start == lastStart) *STATUS = 1;
    return start == lastStart ? Outcome::Stop : Outcome::NextStart;
  };

  // Along D: X (xi, eta) = P + t D.
  auto alongDirection = [&](int32_t start) {
    double xi = starts[start][0], eta = starts[start][1], t = 1;
    double dXi = 1, dEta = 1, dT = 1;
    for (int32_t steps = 0;; ++steps) {
      evaluate(xi, eta);
      const double r[3] = {X[0] - P[0] - t * D[0], X[1] - P[1] - t * D[1], X[2] - P[2] - t * D[2]};
      if (std::fabs(dXi) + std::fabs(dEta) + std::fabs(dT) < kConverged &&
          std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]) < kConverged)
        return converged(xi, eta, start);
      if (steps == kMaxSteps) return stalled(start);
      const double minusD[3] = {-D[0], -D[1], -D[2]}, minusR[3] = {-r[0], -r[1], -r[2]};
      const double det = det3(dx, dx + 3, minusD);
      if (std::fabs(det) < kSingular) {
        *STATUS = 3;
        return Outcome::Stop;
      }
      dXi = det3(minusR, dx + 3, minusD) / det;
      dEta = det3(dx, minusR, minusD) / det;
      dT = det3(dx, dx + 3, minusR) / det;
      xi += dXi;
      eta += dEta;
      t += dT;
    }
  };

  // Nearest point: (P - X) . X_xi = 0 and (P - X) . X_eta = 0.
  auto nearestPoint = [&](int32_t start) {
    double xi = starts[start][0], eta = starts[start][1];
    for (int32_t steps = 0;; ++steps) {
      evaluate(xi, eta);
      const double v[3] = {P[0] - X[0], P[1] - X[1], P[2] - X[2]};
      const double a = VEC_DDOT3(v, dx), b = VEC_DDOT3(v, dx + 3);
      const double a11 = VEC_DDOT3(v, ddx) - VEC_DDOT3(dx, dx);
      const double a12 = VEC_DDOT3(v, ddx + 6) - VEC_DDOT3(dx, dx + 3);
      const double a22 = VEC_DDOT3(v, ddx + 3) - VEC_DDOT3(dx + 3, dx + 3);
      const double det = a11 * a22 - a12 * a12;
      if (std::fabs(det) < kSingular) {
        *STATUS = 3;
        return Outcome::Stop;
      }
      const double dXi = -(a22 * a - a12 * b) / det, dEta = -(a11 * b - a12 * a) / det;
      if (std::fabs(dXi) + std::fabs(dEta) < kConverged && std::fabs(a) + std::fabs(b) < kConverged)
        return converged(xi, eta, start);
      if (steps == kMaxSteps) return stalled(start);
      xi += dXi;
      eta += dEta;
    }
  };

  for (int32_t start = first; start <= lastStart; ++start)
    if ((nearest ? nearestPoint(start) : alongDirection(start)) == Outcome::Stop) break;
  std::memcpy(XXI, dx, 3 * sizeof(double));
  std::memcpy(XETA, dx + 3, 3 * sizeof(double));
}

}  // extern "C"
