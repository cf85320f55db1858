// Bicubic Hermite patches and tricubic hyperpatches: evaluation in single
// precision, iso-curves, edges, faces, transposition and degeneracy tests.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// Evaluates, cuts and converts blocks of 16 patch or 64 hyperpatch coefficients, one block per
// coordinate with the first index fastest. Along each index the order is value at 0, value at 1,
// derivative at 0, derivative at 1. Edges can therefore be copied straight out of a block, while
// curves and faces at a free parameter are evaluated at thirds and turned back into Hermite form.
// The straightness and degeneracy tests build on these evaluators and edge copies.
constexpr float kThirds[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};

// The single-precision Hermite basis (P0, P1, T0, T1 weights).
void HermiteBasisF(float s, float h[4]) {
  const float s2 = s * s;
  const float s3 = s * s2;
  h[0] = 2 * s3 - 3 * s2 + 1;
  // h[2] comes before h[3], which reuses it. At s = 0.5 the weights are 0.5, 0.5, 0.125 and
  // -0.125.
  h[2] = s + (s3 - 2 * s2);
  h[1] = 1 - h[0];
  h[3] = s2 + h[2] - s;
}

float PatchValue(const float* g, float u, float v) {
  float hu[4], hv[4];
  HermiteBasisF(u, hu);
  HermiteBasisF(v, hv);
  double out = 0;
  for (int i = 0; i < 4; ++i) {
    double inner = 0;
    for (int j = 0; j < 4; ++j) inner += double(hv[j]) * g[i + 4 * j];
    // Each inner sum is rounded to float before it is weighted; dropping the cast would change the
    // last digits of results.
    out += double(hu[i]) * static_cast<float>(inner);
  }
  return static_cast<float>(out);
}

float HyperpatchValue(const float* g, float u, float v, float w) {
  float hu[4], hv[4], hw[4];
  HermiteBasisF(u, hu);
  HermiteBasisF(v, hv);
  HermiteBasisF(w, hw);
  double out = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) out += double(hu[i]) * hv[j] * hw[k] * g[i + 4 * j + 16 * k];
  return static_cast<float>(out);
}

// Hyperpatch face: the 16-value grid at thirds, fast index first, as a patch.
enum class FixedAxis { U, V, W };
// Holds one parameter at q, which may lie inside the body, and evaluates the other two at 16
// points. Such a section is itself bicubic, so those points determine it fully, up to rounding.
// Input advances by 64 values per block, output by 16.
void FaceToPatch(FixedAxis axis, const float* h, float q, float* out, int32_t n) {
  const int32_t one = 1;
  for (int32_t b = 0; b < n; ++b) {
    float grid[16];
    for (int p = 0; p < 16; ++p) {
      const float s = kThirds[p % 4], t = kThirds[p / 4];
      const float* g = h + 64 * b;
      grid[p] = axis == FixedAxis::U ? HyperpatchValue(g, q, s, t)
                : axis == FixedAxis::V ? HyperpatchValue(g, s, q, t)
                                       : HyperpatchValue(g, s, t, q);
    }
    PATCH_PTS16_TO_HERMITE(grid, out + 16 * b, &one);
  }
}

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Out = M G M^T of each 16-value block with M a basis matrix in doubles.
void ConvertBlocks(int32_t kind, const float* in, float* out, int32_t n) {
  int32_t status = 0;
  for (int32_t b = 0; b < n; ++b) {
    float local[16];
    // The copy lets in and out be the same array.
    std::memcpy(local, in + 16 * b, sizeof local);
    const int32_t one = 1;
    GEO_BASIS_CONVERT_PATCH(local, &kind, &one, out + 16 * b, &status);
  }
}

} // namespace

extern "C" {

void PATCH_EVAL(const float* g, const float* u, const float* v, const int32_t* count, float* out) {
  for (int32_t c = 0; c < *count; ++c) out[c] = PatchValue(g + 16 * c, *u, *v);
}

void HYPERPATCH_EVAL(const float* g, const float* u, const float* v, const float* w, const int32_t* count,
                     float* out) {
  for (int32_t c = 0; c < *count; ++c) out[c] = HyperpatchValue(g + 64 * c, *u, *v, *w);
}

// With u fixed, the section is a cubic in v, so its values at four thirds determine it. Each
// 16-value block yields one 4-value curve.
void PATCH_ISO_U_HERMITE(const float* g, const float* u, float* out, const int32_t* n) {
  const int32_t one = 1;
  for (int32_t b = 0; b < *n; ++b) {
    float pts[4];
    for (int k = 0; k < 4; ++k) PATCH_EVAL(g + 16 * b, u, &kThirds[k], &one, &pts[k]);
    CRV_PTS4_TO_HERMITE(pts, out + 4 * b, &one);
  }
}

void PATCH_ISO_V_HERMITE(const float* g, const float* v, float* out, const int32_t* n) {
  const int32_t one = 1;
  for (int32_t b = 0; b < *n; ++b) {
    float pts[4];
    for (int k = 0; k < 4; ++k) PATCH_EVAL(g + 16 * b, &kThirds[k], v, &one, &pts[k]);
    CRV_PTS4_TO_HERMITE(pts, out + 4 * b, &one);
  }
}

// Edge 1 is u = 0, 2 is v = 1, 3 is u = 1 and 4 is v = 0. All run towards the rising parameter, so
// they do not form a head-to-tail loop. Another number leaves out untouched.
void PATCH_EDGE_CURVE(const float* g, const int32_t* e, const int32_t* n, float* out) {
  if (*e < 1 || *e > 4) return;
  for (int32_t b = 0; b < *n; ++b) {
    const float* blk = g + 16 * b;
    for (int k = 0; k < 4; ++k) {
      int i, j; // 0-based G(i, j)
      switch (*e) {
      case 1: i = 0, j = k; break;
      case 2: i = k, j = 1; break;
      case 3: i = 1, j = k; break;
      default: i = k, j = 0; break;
      }
      out[4 * b + k] = blk[i + 4 * j];
    }
  }
}

void HPATCH_EDGE_CURVE(const float* g, const int32_t* e, const int32_t* n, float* out) {
  // Running axis (0 u, 1 v, 2 w) and the 0-based fixed indices of the others.
  static const int kEdges[12][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 1}, {0, 1, 1},
                                    {1, 1, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}, {2, 1, 1}, {2, 1, 0}};
  if (*e < 1 || *e > 12) return;
  const int* d = kEdges[*e - 1];
  for (int32_t b = 0; b < *n; ++b)
    for (int k = 0; k < 4; ++k) {
      int idx[3];
      int f = 1;
      // f steps through the two fixed indices in axis order. Edge 10 is {2, 0, 1}: u index 0, v
      // index 1 and w running, which reads g[4 + 16 * k] in the first block.
      for (int a = 0; a < 3; ++a) idx[a] = a == d[0] ? k : d[f++];
      out[4 * b + k] = g[64 * b + idx[0] + 4 * idx[1] + 16 * idx[2]];
    }
}

void HPATCH_FACE_TO_PATCH(const float* h, const float* q, float* out, const int32_t* n) {
  FaceToPatch(FixedAxis::U, h, *q, out, *n);
}
void HPATCH_FACE_TO_PATCH_2(const float* h, const float* q, float* out, const int32_t* n) {
  FaceToPatch(FixedAxis::V, h, *q, out, *n);
}
void HPATCH_FACE_TO_PATCH_3(const float* h, const float* q, float* out, const int32_t* n) {
  FaceToPatch(FixedAxis::W, h, *q, out, *n);
}

void PATCH_HERMITE_TO_POWER(const float* in, float* out, const int32_t* n) { ConvertBlocks(1, in, out, *n); }
void PATCH_BEZIER_TO_HERMITE(const float* in, float* out, const int32_t* n) { ConvertBlocks(12, in, out, *n); }

// in and out must be separate arrays, since the block is still being read while results are
// written.
void PATCH_HERMITE_TO_BEZIER(const float* in, float* out, const int32_t* n) {
  // Hermite to Bezier per axis: B0 = P0, B1 = P0 + T0/3, B2 = P1 - T1/3, B3 = P1.
  const float third = 0.3333333f, ninth = 0.1111111f;
  const float m[4][4] = {{1, 0, 0, 0}, {1, 0, third, 0}, {0, 1, 0, -third}, {0, 1, 0, 0}};
  for (int32_t b = 0; b < *n; ++b) {
    const float* g = in + 16 * b;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int a = 0; a < 4; ++a)
          for (int c = 0; c < 4; ++c) {
            const float w = m[i][a] * m[j][c];
            if (w == 0) continue;
            // Where both factors are a third, the product is replaced by the ninth constant with
            // its sign kept. Bezier value (1, 1) becomes g[0] + g[2]/3 + g[8]/3 + g[10]/9.
            const bool both = (a >= 2) && (c >= 2);
            s += (both ? (w > 0 ? ninth : -ninth) : w) * g[a + 4 * c];
          }
        out[16 * b + i + 4 * j] = s;
      }
  }
}

// Applies the matrix along the first index into tmp, then along the second. Since out is written
// after the block is fully read, it may be the same array as in.
void PATCH_PTS16_TO_HERMITE(const float* in, float* out, const int32_t* n) {
  const double* m = CubicBasisMatrix(7);
  float mf[16];
  for (int k = 0; k < 16; ++k) mf[k] = static_cast<float>(m[k]);
  for (int32_t b = 0; b < *n; ++b) {
    const float* g = in + 16 * b;
    float tmp[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int a = 0; a < 4; ++a) s += mf[i + 4 * a] * g[a + 4 * j];
        tmp[i + 4 * j] = s;
      }
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int c = 0; c < 4; ++c) s += mf[j + 4 * c] * tmp[i + 4 * c];
        out[16 * b + i + 4 * j] = s;
      }
  }
}

void PATCH_TRANSPOSE(float* g, const int32_t* n) {
  for (int32_t b = 0; b < *n; ++b)
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) std::swap(g[16 * b + i + 4 * j], g[16 * b + j + 4 * i]);
}

// w = 0 changes nothing and w = 1 collapses the segment to its midpoint. For ends 0 and 10 with
// tangents 10, w = 0.1 gives ends 0.5 and 9.5 and tangents 9. The midpoint must be read before the
// scaling starts.
void HERMITE_SEG3_SCALE_ABOUT_MID(float* seg, const float* w) {
  const float half = 0.5f;
  const int32_t three = 3;
  float m[3];
  GEO_HERMITE_EVAL(seg, &half, &three, m);
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 4; ++k) seg[4 * c + k] *= 1 - *w;
    seg[4 * c] += *w * m[c];
    seg[4 * c + 1] += *w * m[c];
  }
}

void PATCH_SCALE_ABOUT_CENTRE(float* patch, const float* w) {
  const float half = 0.5f;
  const int32_t three = 3;
  float c[3];
  PATCH_EVAL(patch, &half, &half, &three, c);
  for (int k = 0; k < 3; ++k) {
    float* g = patch + 16 * k;
    for (int i = 0; i < 16; ++i) g[i] *= 1 - *w;
    // These four entries are the corner positions; the others are derivatives, which a shift does
    // not affect.
    for (int corner : {0, 1, 4, 5}) g[corner] += *w * c[k];
  }
}

// The difference is measured relative to a, or absolutely when either value is zero. With k = 4, 1
// and 1.00005 are equal, 1 and 1.0002 are not.
int32_t REAL_EQUAL_DIGITS(const float* a, const float* b, const int32_t* k) {
  if (*a == *b) return 1;
  const float scale = std::pow(10.0f, static_cast<float>(*k));
  if (*a == 0) return std::fabs(*b * scale) <= 1 ? 1 : 0;
  if (*b == 0) return std::fabs(*a * scale) <= 1 ? 1 : 0;
  return std::fabs((1 - *b / *a) * scale) <= 1 ? 1 : 0;
}

// Compares the chord with the path through the points at thirds, to a relative 1e-4. With chord 3
// and both inner points 0.01 to one side, the path is about 3.0001 and passes; at 0.1 it is about
// 3.01 and fails.
int32_t PATCH_ISO_IS_STRAIGHT(const float* patch, const int32_t* dir, const float* t) {
  static const float kSteps[4] = {0.0f, 0.3333333f, 0.6666666f, 1.0f};
  const int32_t three = 3;
  float q[4][3];
  for (int k = 0; k < 4; ++k) {
    if (*dir == 1)
      PATCH_EVAL(patch, t, &kSteps[k], &three, q[k]);
    else
      PATCH_EVAL(patch, &kSteps[k], t, &three, q[k]);
  }
  auto dist = [&](int a, int b) { return Length3(q[a][0] - q[b][0], q[a][1] - q[b][1], q[a][2] - q[b][2]); };
  const float chord = dist(0, 3);
  const float length = dist(0, 1) + dist(1, 2) + dist(2, 3);
  const int32_t digits = 4;
  return REAL_EQUAL_DIGITS(&chord, &length, &digits);
}

// The tangents are tested as well because a closed loop also has coinciding ends.
int32_t HERMITE_SEG3_IS_POINT(const float* seg, const float* tol) {
  if (Length3(seg[2], seg[6], seg[10]) > *tol) return 0;
  if (Length3(seg[3], seg[7], seg[11]) > *tol) return 0;
  return Length3(seg[0] - seg[1], seg[4] - seg[5], seg[8] - seg[9]) <= *tol ? 1 : 0;
}

// edges needs room for four numbers; just the first count entries are written, in rising order.
void PATCH_DEGENERATE_EDGES(const float* patch, const float* tol, int32_t* count, int32_t* edges) {
  *count = 0;
  const int32_t three = 3;
  for (int32_t e = 1; e <= 4; ++e) {
    float seg[12];
    PATCH_EDGE_CURVE(patch, &e, &three, seg);
    if (HERMITE_SEG3_IS_POINT(seg, tol)) edges[(*count)++] = e;
  }
}

} // extern "C"
