// The grid-form BiCubicPatchNetwork blob from the module grid state: header
// and grid, line derivatives, cross-derivative ratios, twists, parameters.
#include <algorithm>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/builders/builders.h"

namespace {

// Fills the blob in stages that read back what earlier ones wrote: header and points, line
// derivatives, twists, and last the parameters, measured from the finished derivatives. The steps
// share the blob, its word areas, the per-point records and the scratch block through the module
// state. Cross derivatives are evened out before twists are estimated from them, so the stage
// order must hold.
constexpr int32_t kBicubicNetwork = 1003, kGridForm = 5;

// The scratch of one build, taken before the blob is written.
struct BuildScratch {
  double* tangents = nullptr;
  double* ratios = nullptr;
  double* steps = nullptr;
  bool acquire(BiCubicGridState& g, int32_t most) {
    const int64_t stepDoubles = kGridStepScratchPerPoint * most;
    if (g.memGet(1, 8 * 3 * most, reinterpret_cast<void**>(&tangents)) != 0 ||
        g.memGet(1, 8 * 2 * most, reinterpret_cast<void**>(&ratios)) != 0 ||
        g.memGet(1, static_cast<int32_t>(8 * stepDoubles), reinterpret_cast<void**>(&steps)) != 0)
      return false;
    g.scratch = steps;
    g.scratchSize = stepDoubles;
    g.scratchUsed = 0;
    return true;
  }
  // Also runs after a failed acquire, where pointers not yet taken are null and skipped. Clearing
  // the state keeps a later frame from handing out freed memory.
  ~BuildScratch() {
    BiCubicGridState& g = BiCubicGridStateRef();
    for (double** p : {&tangents, &ratios, &steps})
      if (*p) g.memGet(2, 0, reinterpret_cast<void**>(p));
    g.scratch = nullptr;
    g.scratchSize = g.scratchUsed = 0;
  }
};

// D counts doubles, the other areas count words. For a 3 by 3 grid D = 137 / 2 = 68, so the points
// start at word 136 = 130 + w + h; an odd w + h rounds up by one word. Then A1 = 190, A2 = 202, A3
// = 214, and S = 40 is the stride from one component to the next.
void SetWordAreas(BiCubicGridState& g) {
  g.D = (g.w + g.h + 131) / 2;
  g.wm1 = g.w - 1;
  g.hm1 = g.h - 1;
  g.count = g.w * g.h;
  g.patches = g.wm1 * g.hm1;
  g.A1 = 2 * g.D + 6 * g.count;
  g.A2 = g.A1 + 2 * g.h * g.wm1;
  g.A3 = g.A2 + 2 * g.w * g.hm1;
  g.S = 2 * g.h * g.wm1 + 2 * g.w * g.hm1 + 4 * g.patches;
}

// Start and end derivative words of every segment of one line, from the
// line's unit tangents and its points' factors.
void WriteLineDerivatives(const BiCubicGridState& g, int32_t direction, int32_t line, const double* T) {
  const int32_t n = direction == 1 ? g.w : g.h;
  for (int32_t i = 1; i < n; ++i) {
    int32_t r0, c0, r1, c1;
    GridLinePoint(direction, line, i, r0, c0);
    GridLinePoint(direction, line, i + 1, r1, c1);
    // An interior point's tangent serves two segments, with endFactor where it arrives and
    // startFactor where it leaves, so both derivatives share a direction but may differ in size.
    const double start = g.records[GridIndex(g, r0, c0, direction)].startFactor;
    const double end = g.records[GridIndex(g, r1, c1, direction)].endFactor;
    const int32_t pair = GridSegmentPair(g, direction, line, i);
    for (int k = 0; k < 3; ++k) {
      SetBlobReal(g.blob, pair + k * g.S, static_cast<float>(start * T[3 * (i - 1) + k]));
      SetBlobReal(g.blob, pair + 1 + k * g.S, static_cast<float>(end * T[3 * i + k]));
    }
  }
}

} // namespace

extern "C" int32_t BiCubicSfMn() {
  BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t most = std::max(g.w, g.h);
  BuildScratch scratch;
  if (!scratch.acquire(g, most)) return 1;

  const int32_t type = kBicubicNetwork, xform = 0;
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  int32_t dataStart = 0;
  SRF_BLOCK_HEADER(&type, &g.company, &xform, identity, &dataStart, g.blob);
  int32_t* blob = g.blob;
  blob[27] = kGridForm;
  blob[28] = g.w;
  blob[29] = g.h;
  // The grid evaluator's patch number, three spare words and its 96-word
  // coefficient cache.
  std::fill(blob + 30 + g.w + g.h, blob + 130 + g.w + g.h, 0);

  SetWordAreas(g);
  for (int64_t i = 0; i < 3 * static_cast<int64_t>(g.count); ++i) SetBlobDouble(blob, 2 * (g.D + i), g.points[i]);

  // Must precede BiCubicSfTwt, which overwrites the direction 1 vectors that BiCubicSfSpl reads as
  // given directions.
  for (int32_t direction = 1; direction <= 2; ++direction)
    for (int32_t line = 1; line <= (direction == 1 ? g.h : g.w); ++line) {
      BiCubicSfSpl(direction, line, scratch.tangents);
      WriteLineDerivatives(g, direction, line, scratch.tangents);
    }
  for (int k = 0; k < 3; ++k) std::fill(blob + g.A3 + k * g.S, blob + g.A3 + k * g.S + 4 * g.patches, 0);

  // Interior rows, then interior columns, in one ratio list.
  int32_t kept = 0;
  for (int32_t direction = 1; direction <= 2; ++direction)
    for (int32_t line = 2; line < (direction == 1 ? g.h : g.w); ++line) {
      int32_t mode = 1;
      double ratio = 0;
      BiCubicSfAtw(direction, line, &mode);
      // Mode 0 means the cross derivatives are already parallel; the ratio then stays 0 and the
      // later copying pass skips the line.
      if (mode != 0) BiCubicSfRtn(direction, line, &ratio);
      scratch.ratios[kept++] = ratio;
    }
  BiCubicSfTwt();
  if (g.w == 2 || g.h == 2) BiCubicSfRlc();
  kept = 0;
  for (int32_t direction = 1; direction <= 2; ++direction)
    for (int32_t line = 2; line < (direction == 1 ? g.h : g.w); ++line) {
      const double ratio = scratch.ratios[kept++];
      if (ratio > 1e-6) BiCubicSfRtw(direction, line, ratio);
    }
  // Runs over border lines too, and last, so on parallel lines its projected twists replace the
  // copied ones.
  for (int32_t direction = 1; direction <= 2; ++direction)
    for (int32_t line = 1; line <= (direction == 1 ? g.h : g.w); ++line) {
      int32_t mode = 2;
      BiCubicSfAtw(direction, line, &mode);
    }

  // Both buffers are free again by now: the tangents are in the blob and the ratios are used up.
  double* uParams = scratch.tangents;
  double* vParams = scratch.ratios + most;
  BiCubicSfRho(1, uParams);
  BiCubicSfRho(2, vParams);
  for (int32_t c = 0; c < g.w; ++c) SetBlobReal(blob, 30 + c, static_cast<float>(uParams[c]));
  for (int32_t r = 0; r < g.h; ++r) SetBlobReal(blob, 30 + g.w + r, static_cast<float>(vParams[r]));
  // First word past the z component: 190 + 3 * 40 = 310 for a 3 by 3 grid.
  blob[1] = g.A1 + 3 * g.S;
  return 0;
}
