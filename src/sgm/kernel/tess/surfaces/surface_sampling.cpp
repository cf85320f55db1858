// Surfaces sampled in single precision: the deviation of one surface from
// another over their common unit square, points and normals on a grid or at
// parameter pairs, and the start points of a face's trimming edges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

// Evaluates surfaces at many parameters and either compares the results or hands them out as
// records. The deviation entries share one routine that samples one surface, projects each sample
// on the other and keeps the largest distance along the normal there; they differ in the choice of
// the sampled surface and in stopping early. The grid entries share a walk that fills in missing
// normals from neighbouring samples, while the entry for parameter pairs stops at the first
// failure. The edge routine reads a face's loop data and evaluates the base surface where each
// edge starts.
constexpr int32_t kScratchWords = 5000, kListCapacity = 1000;
// Two special results: -1 when nothing was measured, such as when the scratch memory could not be
// had, and 1e10 when a later step failed, so that a failure exceeds ordinary limits.
constexpr float kUnmeasured = -1.0f, kUnevaluable = 1e10f;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Pool indices count 4-byte words from 1, so index 1 is the base itself.
float* PoolWords(int64_t index) { return reinterpret_cast<float*>(static_cast<char*>(mempoolbase()) + (index - 1) * 4); }

// Deviation: selector 1 every sample, 2 and 3 up to the first past limit.
void Deviation(int32_t selector, const int32_t* first, const int32_t* second, const float* tol, float limit,
               float* result) {
  *result = kUnmeasured;
  int64_t scratch = 0, grid = 0;
  const int32_t zero = 0;
  if (MEM_ALLOC_WORDS(&kScratchWords, &zero, &scratch) != 0) return;
  float* lists = PoolWords(scratch);
  int32_t nu = 0, nv = 0, st = 0;
  const int32_t* sampled = first;
  const int32_t* target = second;
  // From here on failures only set this flag, so that control still reaches the two frees at the
  // end.
  bool failed = false;
  SRF_SUBDIVIDE_UV(first, tol, &kListCapacity, &nu, &nv, lists, &st);
  failed = st != 0;
  if (!failed && selector != 3) {
    int32_t mu = 0, mv = 0;
    // The second surface's lists go straight behind the first's in the same scratch block.
    float* other = lists + nu + nv;
    SRF_SUBDIVIDE_UV(second, tol, &kListCapacity, &mu, &mv, other, &st);
    failed = st != 0;
    if (!failed) {
      // The longer lists win, and the surface they belong to becomes the target. With 12 + 9
      // values against 6 + 8, the second surface is sampled at the first's 21 values and projected
      // on the first; on a tie the first is sampled. Selector 3 skips this and samples the first
      // at its own values.
      if (nu + nv > mu + mv) {
        sampled = second;
        target = first;
      } else {
        lists = other;
        nu = mu;
        nv = mv;
      }
    }
  }
  if (!failed) {
    SRF_PARAM_GRID(target, &grid, &st);
    failed = st != 0;
  }
  float best = kUnmeasured;
  const int32_t level = 0;
  float rowU = -1, rowV = -1;
  for (int32_t j = 0; !failed && j < nv; ++j) {
    // su and sv go into the projection as its starting guess and come back as its result, so each
    // sample starts from a neighbour: the one before it, or the first of the row above.
    float su = rowU, sv = rowV; // the first sample of the previous row's result
    bool past = false;
    for (int32_t i = 0; i < nu; ++i) {
      float P[3];
      SgmEvalSurfaceFloat(sampled, &lists[i], &lists[nu + j], &level, P, &st);
      if (st != 0) {
        failed = true;
        break;
      }
      float res[12];
      SRF_PROJECT_POINT_R_2(P, target, &grid, &su, &sv, res);
      if (i == 0) {
        rowU = su;
        rowV = sv;
      }
      const float* N = res + 3;
      const float d[3] = {P[0] - res[0], P[1] - res[1], P[2] - res[2]};
      const float nn = Dot(N, N);
      // Only the part along the target's normal counts, so an offset within the tangent plane adds
      // nothing.
      float dev = std::fabs(Dot(d, N));
      if (nn > 1e-20f) dev /= std::sqrt(nn);
      best = std::max(best, dev);
      // The result is then the first value past the limit, not the largest over the whole surface.
      if (selector != 1 && best > limit) {
        past = true;
        break;
      }
    }
    if (past) break;
  }
  MEM_FREE_WORDS(&scratch);
  MEM_FREE_WORDS(&grid);
  *result = failed ? kUnevaluable : best;
}

// Whether the mode (0 points, 1 with normals, 2 with parameters too) fits
// the record width.
bool ModeFits(int32_t mode, int32_t width) {
  // 3 words for the point, 3 more for the normal, 2 more for u and v.
  return (mode == 0 && width == 3) || (mode == 1 && width == 6) || (mode == 2 && width == 8);
}

// One grid sample into its record; N the normal carried to the next sample.
void GridSample(const int32_t* surface, float u, float v, int32_t mode, const float* substitute, float* record,
                float* N) {
  float r[12];
  int32_t st = 0;
  const int32_t level = mode == 0 ? 0 : 1;
  SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &st);
  if (mode == 0) {
    if (st != 1) std::copy(r, r + 3, record);
    return;
  }
  const float len = st == 1 ? 0 : std::sqrt(Dot(r + 3, r + 3));
  // Where the normal is missing or has no length, the neighbour's is used and is passed on in
  // turn.
  if (st > 0 || len == 0) {
    std::copy(substitute, substitute + 3, N);
  } else {
    for (int c = 0; c < 3; ++c) N[c] = r[3 + c] / len;
  }
  if (st == 1) return; // no point to write: the record stays as it was
  std::copy(r, r + 3, record);
  std::copy(N, N + 3, record + 3);
  if (mode == 2) {
    record[6] = u;
    record[7] = v;
  }
}

void GridPoints(const int32_t* surface, int32_t nu, int32_t nv, const float* us, const float* vs, int32_t width,
                int32_t mode, float* records) {
  const float start[3] = {1, 0, 0};
  float rowStart[3] = {1, 0, 0}, prev[3] = {1, 0, 0};
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < nu; ++i) {
      // The substitute comes from the previous sample in the row, then from the start of the row
      // before, and for the very first sample it is the x axis.
      const float* substitute = i > 0 ? prev : j > 0 ? rowStart : start;
      float N[3];
      // u runs fastest: with 4 values of u and width 8, sample i = 1, j = 2 is record 9, at word
      // 72.
      GridSample(surface, us[i], vs[j], mode, substitute, records + static_cast<int64_t>(width) * (j * nu + i), N);
      std::copy(N, N + 3, prev);
      if (i == 0) std::copy(N, N + 3, rowStart);
    }
}

} // namespace

extern "C" {

void SRF_SRF_DEVIATION(const int32_t* first, const int32_t* second, const float* tol, float* result) {
  Deviation(1, first, second, tol, 0, result);
}

void SRF_SRF_DEVIATION_B(const int32_t* first, const int32_t* second, const float* tol, const float* limit,
                         float* result) {
  Deviation(2, first, second, tol, *limit, result);
}

void SRF_SRF_DEVIATION_C(const int32_t* first, const int32_t* second, const float* tol, const float* limit,
                         float* result) {
  Deviation(3, first, second, tol, *limit, result);
}

// The parameters hold the u values followed by the v values. Status 1 reports only a mode that
// does not fit the width; samples that fail do not show in it.
void SRF_GRID_POINTS(const int32_t* surface, const int32_t* nu, const int32_t* nv, const float* params,
                     const int32_t* width, const int32_t* mode, float* records, int32_t* status) {
  *status = 1;
  if (!ModeFits(*mode, *width)) return;
  *status = 0;
  GridPoints(surface, *nu, *nv, params, params + std::max(*nu, 0), *width, *mode, records);
}

void SRF_GRID_POINTS_X(const int32_t* surface, const int32_t* nu, const int32_t* nv, const int32_t* width,
                       const int32_t* mode, float* records, int32_t* status) {
  *status = 1;
  // At least two values each way, since the spacing divides by the count less one.
  if (!ModeFits(*mode, *width) || *nu < 2 || *nv < 2) return;
  *status = 0;
  std::vector<float> us(static_cast<size_t>(*nu)), vs(static_cast<size_t>(*nv));
  // The grid covers 0 to 1 with both ends: 5 values lie 0.25 apart.
  const float su = 1 / static_cast<float>(*nu - 1), sv = 1 / static_cast<float>(*nv - 1);
  for (int32_t i = 0; i < *nu; ++i) us[static_cast<size_t>(i)] = static_cast<float>(i) * su;
  for (int32_t j = 0; j < *nv; ++j) vs[static_cast<size_t>(j)] = static_cast<float>(j) * sv;
  GridPoints(surface, *nu, *nv, us.data(), vs.data(), *width, *mode, records);
}

void SRF_POINT_NORMAL(const int32_t* surface, const int32_t* n, const float* pairs, const int32_t* width,
                      const int32_t* mode, float* records, int32_t* status) {
  *status = 1;
  if (!ModeFits(*mode, *width)) return;
  *status = 0;
  const int32_t level = *mode == 0 ? 0 : 1;
  const float cleanTol = 1e-6f;
  for (int32_t k = 0; k < *n; ++k) {
    float u = pairs[2 * k], v = pairs[2 * k + 1];
    float r[12];
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &st);
    if (st == 1) {
      *status = 1;
      // Records before this pair stay filled, and the rest are not touched.
      return;
    }
    float* record = records + static_cast<int64_t>(*width) * k;
    std::copy(r, r + (*mode == 0 ? 3 : 6), record);
    if (*mode == 0) continue;
    // A point without a usable normal gets the z axis, which the normalization below then accepts
    // like any other.
    if (st >= 2) {
      record[3] = 0;
      record[4] = 0;
      record[5] = 1;
    }
    if (VEC_CLEAN_NORMALIZE(&cleanTol, record + 3) != 0) {
      *status = 1;
      return;
    }
    if (*mode == 2) {
      record[6] = u;
      record[7] = v;
    }
  }
}

// The caller must provide room for one entry per edge, as no capacity is passed: four words in the
// points and two in the loop segments.
void FACE_EDGE_POINTS(const int32_t* face, float* points, int32_t* loopSegs, int32_t* count) {
  *count = 0;
  int32_t L = 0;
  if (SgmBlobGetLoopDataIndex(face, &L) != 0 || L < 1) return;
  const int32_t* ld = face + (L - 1);
  // The base surface is found through a word offset, counted from 1, relative to the loop data.
  const int32_t* base = ld + (ld[1] - 1);
  const int32_t loops = ld[0];
  const int32_t level = 0;
  int64_t at = 6;
  for (int32_t s = 1; s <= loops; ++s) {
    const int32_t segs = std::max(ld[at], 0);
    const int32_t edges = sgmdbqedlp(face, s);
    // Loops with fewer than two edges give no points.
    for (int32_t e = 1; edges >= 2 && e <= edges; ++e) {
      int32_t firstSeg = 0, lastSeg = 0;
      if (SgmBlobEdgeSegmentRange(face, s, e, &firstSeg, &lastSeg) != 0 || firstSeg < 1 || firstSeg > segs)
        continue;
      // A loop is its segment count followed by 12 words per segment: for the loop at word 6,
      // segment 3 begins at 7 + 24 = 31.
      const float* seg = BlobReals(ld, at + 1 + int64_t{12} * (firstSeg - 1));
      // A start that runs past 1 is brought back by one period, so 1.2 is evaluated at 0.2.
      float u = seg[0] > 1 ? seg[0] - 1 : seg[0];
      float v = seg[4] > 1 ? seg[4] - 1 : seg[4];
      float* record = points + 4 * static_cast<int64_t>(*count);
      int32_t st = 0;
      SgmEvalSurfaceFloat(base, &u, &v, &level, record, &st);
      record[3] = 0;
      loopSegs[2 * *count] = s;
      loopSegs[2 * *count + 1] = firstSeg;
      ++*count;
    }
    // Must run for skipped loops too, as the next loop is found only by stepping over this one.
    at += 1 + int64_t{12} * segs;
  }
}

} // extern "C"
