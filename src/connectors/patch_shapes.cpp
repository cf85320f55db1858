// Shell patches at parametric coordinates: the shape functions of the 3-,
// 4-, 6- and 8-node faces with their first and second derivatives, and the
// patch point and tangents they give.
#include <cstring>

#include "connectors/connector_routines.h"

namespace {

// Corner and mid-side positions of the 8-node quadrilateral.
constexpr double kQuadXi[8] = {-1, 1, 1, -1, 0, 1, 0, -1};
// Nodes 0 to 3 are the corners in counterclockwise order from (-1, -1), and nodes 4 to 7 lie on
// the sides 0-1, 1-2, 2-3 and 3-0. A zero coordinate marks a mid-side node and tells which way its
// side runs, which picks the branch in SHAPE_QUAD8_DERIVS.
constexpr double kQuadEta[8] = {-1, -1, 1, 1, -1, 0, 1, 0};

}  // namespace

extern "C" {

// DN holds 16 values: the eight xi derivatives first, then the eight eta derivatives from index 8.
void SHAPE_QUAD8_DERIVS(const double* XI, const double* ETA, double* NF, double* DN) {
  const double x = *XI, e = *ETA;
  for (int32_t i = 0; i < 8; ++i) {
    const double xi = kQuadXi[i], ei = kQuadEta[i];
    if (i < 4) {
      // At its own corner this gives 1: node 0 at (-1, -1) yields 2 * 2 * (1 + 1 - 1) / 4. The
      // last factor makes it vanish at the neighbouring mid-side nodes.
      NF[i] = (1 + xi * x) * (1 + ei * e) * (xi * x + ei * e - 1) / 4;
      DN[i] = xi * (1 + ei * e) * (2 * xi * x + ei * e) / 4;
      DN[8 + i] = ei * (1 + xi * x) * (xi * x + 2 * ei * e) / 4;
    } else if (xi == 0) {
      NF[i] = (1 - x * x) * (1 + ei * e) / 2;
      DN[i] = -x * (1 + ei * e);
      DN[8 + i] = ei * (1 - x * x) / 2;
    } else {
      NF[i] = (1 + xi * x) * (1 - e * e) / 2;
      DN[i] = xi * (1 - e * e) / 2;
      DN[8 + i] = -e * (1 + xi * x);
    }
  }
}

// DN is packed with a stride of 6 here, so the eta derivatives start at index 6, not at 8 as in
// PATCH_SHAPE_EVAL.
void SHAPE_TRIA6_DERIVS(const double* XI, const double* ETA, double* NF, double* DN) {
  const double x = *XI, e = *ETA, l = 1 - x - e;
  const double nf[6] = {l * (2 * l - 1), x * (2 * x - 1), e * (2 * e - 1), 4 * x * l, 4 * x * e, 4 * e * l};
  const double dXi[6] = {1 - 4 * l, 4 * x - 1, 0, 4 * l - 4 * x, 4 * e, -4 * e};
  const double dEta[6] = {1 - 4 * l, 0, 4 * e - 1, -4 * x, 4 * x, 4 * l - 4 * e};
  for (int32_t i = 0; i < 6; ++i) {
    NF[i] = nf[i];
    DN[i] = dXi[i];
    DN[6 + i] = dEta[i];
  }
}

void PATCH_SHAPE_EVAL(const int32_t* FIRSTONLY, const int32_t* N, const double* XI, const double* ETA,
                      const double* NODES, double* X, double* DX, double* DDX, double* NF, double* DN) {
  const bool second = *FIRSTONLY == 0;
  const double x = *XI, e = *ETA;
  // Second derivatives of the shape functions: d2/dxi2, d2/deta2, d2/dxideta.
  double sXX[8] = {}, sEE[8] = {}, sXE[8] = {};
  // DDX is touched only when FIRSTONLY is zero; otherwise it keeps whatever the caller had in it.
  if (second) std::memset(DDX, 0, 9 * sizeof(double));
  int32_t n = *N;
  switch (n) {
    case 3: {
      const double nf[3] = {1 - x - e, x, e}, dXi[3] = {-1, 1, 0}, dEta[3] = {-1, 0, 1};
      for (int32_t i = 0; i < 3; ++i) {
        NF[i] = nf[i];
        DN[i] = dXi[i];
        DN[8 + i] = dEta[i];
      }
      break;
    }
    // The bilinear face has no pure second derivatives, so sXX and sEE stay zero and only the
    // constant mixed term is filled in.
    case 4: {
      const double x0 = (1 - x) / 2, x1 = (1 + x) / 2, e0 = (1 - e) / 2, e1 = (1 + e) / 2;
      const double nf[4] = {x0 * e0, x1 * e0, x1 * e1, x0 * e1};
      const double dXi[4] = {-(1 - e) / 4, (1 - e) / 4, (1 + e) / 4, -(1 + e) / 4};
      const double dEta[4] = {-(1 - x) / 4, -(1 + x) / 4, (1 + x) / 4, (1 - x) / 4};
      const double xe[4] = {0.25, -0.25, 0.25, -0.25};
      for (int32_t i = 0; i < 4; ++i) {
        NF[i] = nf[i];
        DN[i] = dXi[i];
        DN[8 + i] = dEta[i];
        sXE[i] = xe[i];
      }
      break;
    }
    case 6: {
      // The 6-node routine packs its derivatives with a stride of 6, so they go through a local
      // array and are spread to the stride of 8 that the sums below read.
      double dn[12];
      SHAPE_TRIA6_DERIVS(XI, ETA, NF, dn);
      const double xx[6] = {4, 4, 0, -8, 0, 0}, ee[6] = {4, 0, 4, 0, 0, -8}, xe[6] = {4, 0, 0, -4, 4, -4};
      for (int32_t i = 0; i < 6; ++i) {
        DN[i] = dn[i];
        DN[8 + i] = dn[6 + i];
        sXX[i] = xx[i];
        sEE[i] = ee[i];
        sXE[i] = xe[i];
      }
      break;
    }
    // Any count other than 3, 4 or 6 is evaluated as 8 nodes, so NODES must then hold 24
    // coordinates and NF 8 values.
    default: {
      n = 8;
      SHAPE_QUAD8_DERIVS(XI, ETA, NF, DN);
      const double xx[8] = {(1 - e) / 2, (1 - e) / 2, (1 + e) / 2, (1 + e) / 2, e - 1, 0, -1 - e, 0};
      const double ee[8] = {(1 - x) / 2, (1 + x) / 2, (1 + x) / 2, (1 - x) / 2, 0, -1 - x, 0, x - 1};
      const double xe[8] = {(0.5 - x - e) / 2, -(0.5 + x - e) / 2, (0.5 + x + e) / 2, -(0.5 - x + e) / 2, x, -e, -x, e};
      for (int32_t i = 0; i < 8; ++i) {
        sXX[i] = xx[i];
        sEE[i] = ee[i];
        sXE[i] = xe[i];
      }
      break;
    }
  }
  std::memset(X, 0, 3 * sizeof(double));
  std::memset(DX, 0, 6 * sizeof(double));
  for (int32_t k = 0; k < 3; ++k) {
    // NODES runs x, y, z per node. DX receives the xi tangent in 0 to 2 and the eta tangent in 3
    // to 5; DDX holds the xi-xi, eta-eta and xi-eta vectors in that order.
    for (int32_t j = 0; j < n; ++j) {
      const double c = NODES[3 * j + k];
      X[k] += NF[j] * c;
      DX[k] += DN[j] * c;
      DX[3 + k] += DN[8 + j] * c;
      if (second) {
        DDX[k] += sXX[j] * c;
        DDX[3 + k] += sEE[j] * c;
        DDX[6 + k] += sXE[j] * c;
      }
    }
  }
}

}  // extern "C"
