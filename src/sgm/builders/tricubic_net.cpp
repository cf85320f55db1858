// TricubicNet (2013): a solid approximated cell by cell over three break
// lists, each cell the Hermite hyperpatch of the solid's corner values and
// cross derivatives, stored in Bezier form.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kTricubicNet = 2013;

// Corner number (0..7, the evaluation order) of the cell end in u, v, w.
int CornerOf(int u, int v, int w) {
  static constexpr int kCorner[2][2][2] = {{{0, 3}, {2, 6}}, {{1, 4}, {5, 7}}};
  return kCorner[u][v][w];
}
// Result vector of the derivative taken in u, v, w: P, Pu, Pv, Pw, Puv,
// Puw, Pvw, Puvw.
int VectorOf(int u, int v, int w) {
  static constexpr int kVector[2][2][2] = {{{0, 3}, {2, 6}}, {{1, 5}, {4, 10}}};
  return kVector[u][v][w];
}

} // namespace

extern "C" void GEO_BUILD_TRICUBIC_NET(const int32_t* nu, const int32_t* nv, const int32_t* nw,
                                       const float* ubreaks, const float* vbreaks, const float* wbreaks,
                                       const int32_t* solid, int32_t* blob, int32_t* status) {
  *status = 0;
  const int32_t type = kTricubicNet, none = 0;
  int32_t start = 0;
  SOL_BLOCK_HEADER(&type, &solid[2], &none, nullptr, &start, blob);
  blob[28] = *nu;
  blob[29] = *nv;
  blob[30] = *nw;
  int64_t at = 31;
  for (const auto& [n, breaks] : {std::pair{*nu, ubreaks}, std::pair{*nv, vbreaks}, std::pair{*nw, wbreaks}})
    for (int32_t i = 0; i < n; ++i) SetBlobReal(blob, at++, breaks[i]);
  for (int32_t c = 0; c + 1 < *nw; ++c)
    for (int32_t b = 0; b + 1 < *nv; ++b)
      for (int32_t a = 0; a + 1 < *nu; ++a, at += 192) {
        const double u[2] = {ubreaks[a], ubreaks[a + 1]};
        const double v[2] = {vbreaks[b], vbreaks[b + 1]};
        const double w[2] = {wbreaks[c], wbreaks[c + 1]};
        const double du = u[1] - u[0], dv = v[1] - v[0], dw = w[1] - w[0];
        if (du == 0 || dv == 0 || dw == 0) {
          *status = 1;
          return;
        }
        double corner[8][kSolidEvalDoubles] = {};
        for (int k = 0; k < 8; ++k) {
          static constexpr int kEnds[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                              {1, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
          SgmEvalSolidD(solid, u[kEnds[k][0]], v[kEnds[k][1]], w[kEnds[k][2]], 4, corner[k], status);
        }
        if (*status != 0) return;
        // Hermite index 0 start value, 1 end value, 2 start derivative, 3
        // end derivative in each direction.
        float hermite[192];
        for (int k = 0; k < 4; ++k)
          for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
              const int ei = i & 1, ej = j & 1, ek = k & 1;
              const int di = i >> 1, dj = j >> 1, dk = k >> 1;
              const double scale = (di ? du : 1) * (dj ? dv : 1) * (dk ? dw : 1);
              const double* vec = corner[CornerOf(ei, ej, ek)] + 3 * VectorOf(di, dj, dk);
              for (int x = 0; x < 3; ++x)
                hermite[64 * x + i + 4 * j + 16 * k] = static_cast<float>(scale * vec[x]);
            }
        const int32_t kind = 11, blocks = 3;
        float bezier[192];
        GEO_BASIS_CONVERT_HYPERPATCH(hermite, &kind, &blocks, bezier, status);
        if (*status != 0) return;
        std::memcpy(blob + at, bezier, sizeof bezier);
      }
  blob[1] = static_cast<int32_t>(at);
}
