// Patch evaluation: the shape functions of every patch kind interpolate
// their nodes, and the tangents and second derivatives match differences of
// the evaluation itself.
#include <cmath>
#include <vector>

#include "connectors/connector_routines.h"
#include "routine_checks.h"

namespace {

// Node positions in parameters of the 3-, 4-, 6- and 8-node patches.
const double kTriaNodes[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}};
const double kQuadNodes[8][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// The tables list corner nodes first, so the 3-node patch uses the first three rows of the 6-node
// table and the 4-node patch the first four of the 8-node one.
const double (*parameters(int32_t n))[2] { return n == 3 || n == 6 ? kTriaNodes : kQuadNodes; }

// A warped patch: every node moved off its flat place differently.
std::vector<double> warpedNodes(int32_t n) {
  std::vector<double> nodes;
  for (int32_t j = 0; j < n; ++j) {
    const double u = parameters(n)[j][0], v = parameters(n)[j][1];
    // The shifts grow differently in each coordinate, so two swapped nodes give a wrong position.
    // Node index 2 of the 8-node patch, at (1, 1), moves to (2.2, 0.8, 0.3 sin 3).
    nodes.insert(nodes.end(), {2 * u + 0.1 * j, v - 0.05 * j * j, 0.3 * std::sin(1.0 + j)});
  }
  return nodes;
}

struct Eval {
  // dx holds X_xi and then X_eta, three values each; ddx holds X_xixi, X_etaeta and X_xieta. In dn
  // the xi derivatives start at 0 and the eta derivatives at 8, whatever the node count.
  double x[3], dx[6], ddx[9], nf[8], dn[16];
};

Eval evaluate(int32_t n, double xi, double eta, const std::vector<double>& nodes) {
  Eval e{};
  const int32_t firstOnly = 0;
  PATCH_SHAPE_EVAL(&firstOnly, &n, &xi, &eta, nodes.data(), e.x, e.dx, e.ddx, e.nf, e.dn);
  return e;
}

TEST(PatchShapes, EachNodesFunctionIsOneThereAndZeroAtTheOthers) {
  for (int32_t n : {3, 4, 6, 8}) {
    const std::vector<double> nodes = warpedNodes(n);
    for (int32_t j = 0; j < n; ++j) {
      const Eval e = evaluate(n, parameters(n)[j][0], parameters(n)[j][1], nodes);
      for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(e.nf[i], i == j ? 1 : 0, 1e-14) << n << " nodes, " << i << " at " << j;
      conntest::expectNear(e.x, {nodes[3 * j], nodes[3 * j + 1], nodes[3 * j + 2]}, 1e-14, "node");
    }
    // The point lies inside both the triangle (0.21 + 0.37 < 1) and the square, and on no node, so
    // all the functions take part in the sums.
    const Eval e = evaluate(n, 0.21, 0.37, nodes);
    double sum = 0, sumXi = 0, sumEta = 0;
    for (int32_t i = 0; i < n; ++i) {
      sum += e.nf[i];
      sumXi += e.dn[i];
      sumEta += e.dn[8 + i];
    }
    EXPECT_NEAR(sum, 1, 1e-14) << n;
    // The functions add up to 1 everywhere, so the sums of their derivatives must vanish.
    EXPECT_NEAR(sumXi, 0, 1e-14) << n;
    EXPECT_NEAR(sumEta, 0, 1e-14) << n;
  }
}

TEST(PatchShapes, DerivativesMatchCentralDifferences) {
  // With this step the rounding error of a difference is about 1e-16 / 1e-5 = 1e-11, well below
  // the tolerance of 1e-8.
  const double h = 1e-5;
  for (int32_t n : {3, 4, 6, 8}) {
    const std::vector<double> nodes = warpedNodes(n);
    const double xi = 0.23, eta = 0.31;
    const Eval e = evaluate(n, xi, eta, nodes), xp = evaluate(n, xi + h, eta, nodes),
               xm = evaluate(n, xi - h, eta, nodes), ep = evaluate(n, xi, eta + h, nodes),
               em = evaluate(n, xi, eta - h, nodes);
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(e.dx[k], (xp.x[k] - xm.x[k]) / (2 * h), 1e-8) << n << " X_xi " << k;
      EXPECT_NEAR(e.dx[3 + k], (ep.x[k] - em.x[k]) / (2 * h), 1e-8) << n << " X_eta " << k;
      // Second derivatives are compared with differences of the tangents. Differencing positions
      // twice would divide rounding errors by h squared, 1e-10, and miss the tolerance.
      EXPECT_NEAR(e.ddx[k], (xp.dx[k] - xm.dx[k]) / (2 * h), 1e-8) << n << " X_xixi " << k;
      EXPECT_NEAR(e.ddx[3 + k], (ep.dx[3 + k] - em.dx[3 + k]) / (2 * h), 1e-8) << n << " X_etaeta " << k;
      EXPECT_NEAR(e.ddx[6 + k], (ep.dx[k] - em.dx[k]) / (2 * h), 1e-8) << n << " X_xieta " << k;
    }
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(e.dn[i], (xp.nf[i] - xm.nf[i]) / (2 * h), 1e-8) << n << " dN/dxi " << i;
      EXPECT_NEAR(e.dn[8 + i], (ep.nf[i] - em.nf[i]) / (2 * h), 1e-8) << n << " dN/deta " << i;
    }
  }
}

TEST(PatchShapes, FirstDerivativesOnlyAndAnUnknownCountAsEightNodes) {
  // Eight nodes are supplied because the last call, with a count of five, is evaluated as an
  // eight-node patch; the six-node call uses the same array.
  const std::vector<double> nodes = warpedNodes(8);
  double x[3], dx[6], ddx[9], nf[8], dn[16];
  // The value -7 marks entries that the routine must leave alone.
  std::fill_n(ddx, 9, -7.0);
  std::fill_n(dn, 16, -7.0);
  const int32_t firstOnly = 1, six = 6;
  const double xi = 0.2, eta = 0.3;
  PATCH_SHAPE_EVAL(&firstOnly, &six, &xi, &eta, nodes.data(), x, dx, ddx, nf, dn);
  for (double v : ddx) EXPECT_EQ(v, -7.0) << "no second derivatives asked for";
  for (int32_t i : {6, 7, 14, 15}) EXPECT_EQ(dn[i], -7.0) << "no node " << i % 8 + 1 << " in a triangle";
  // The third triangle coordinate is 0.5 here, so nf[3] is 4 * 0.2 * 0.5 = 0.4 and dn[13] is 2 -
  // 1.2 = 0.8.
  const double l = 1 - xi - eta;
  EXPECT_NEAR(nf[3], 4 * xi * l, 1e-15);
  EXPECT_NEAR(dn[8 + 5], 4 * l - 4 * eta, 1e-15) << "d/deta of node 6 in element 14";

  const int32_t five = 5;
  const Eval eight = evaluate(8, xi, eta, nodes);
  PATCH_SHAPE_EVAL(&firstOnly, &five, &xi, &eta, nodes.data(), x, dx, ddx, nf, dn);
  conntest::expectNear(x, {eight.x[0], eight.x[1], eight.x[2]}, 1e-15, "five nodes as eight");
}

}  // namespace
