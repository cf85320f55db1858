// Integration of surface integrands over the normalised parameter square:
// untrimmed surfaces by tensor-product Gauss rules over the cells of their
// subdivision, faces strip by strip in v and line by line in u over the
// intervals that lie inside their trimming loops.
#include <algorithm>
#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/props/field_weight.h"
#include "sgm/kernel/cubic/props/gauss_rule.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

using gauss_rule::kMaxValues;
using gauss_rule::Span;

constexpr int32_t kWorkWords = 12000;
constexpr int32_t kListCapacity = 1000;
constexpr int32_t kStripValues = 5999;
constexpr int32_t kLineCrossings = 500;
constexpr int32_t kLineInterior = 499;
constexpr int32_t kFaceOrder = 9;
constexpr int32_t kSampleFloats = 21;
constexpr int32_t kSegWords = 12;
// The most cells the lists may make; a surface crumpled far below the
// subdivision tolerance would otherwise cost up to 499 x 499 cells.
constexpr int64_t kCellBudget = 4096;

// A face's orientation code as the evaluator applies it: the face's u feeds
// the parent's v when swapped, and the parent's parameters run backwards
// when flipped.
struct Orientation {
  bool swap = false, flipA = false, flipB = false;
  explicit Orientation(int32_t code) {
    constexpr bool kTable[8][3] = {{false, false, false}, {true, false, false}, {false, false, true},
                                   {true, false, true},   {false, true, true},  {true, true, true},
                                   {true, true, false},   {false, true, false}};
    if (code < 0 || code > 7) return;
    swap = kTable[code][0];
    flipA = kTable[code][1];
    flipB = kTable[code][2];
  }
  // The face parameters whose forward map is the loop point (a, b).
  void Back(float a, float b, float* u, float* v) const {
    if (flipA) a = 1 - a;
    if (flipB) b = 1 - b;
    *u = swap ? b : a;
    *v = swap ? a : b;
  }
};

// Every step-th value of the n in list, and the last, moved to out (at or
// before list); the new count.
int32_t KeepEvery(const float* list, int32_t n, int32_t step, float* out) {
  int32_t m = 0;
  for (int32_t i = 0; i < n - 1; i += step) out[m++] = list[i];
  out[m++] = list[n - 1];
  return m;
}

// Lists that make more cells than the budget keep every su-th u value and
// every sv-th v value, the longer list thinned first, so that the cells stay
// the subdivision's own, merged.
void ThinToBudget(float* work, int32_t* nu, int32_t* nv) {
  const int64_t a = *nu - 1, b = *nv - 1;
  auto cells = [](int64_t n, int64_t step) { return (n + step - 1) / step; };
  int32_t su = 1, sv = 1;
  while (cells(a, su) * cells(b, sv) > kCellBudget) {
    if (cells(a, su) >= cells(b, sv))
      ++su;
    else
      ++sv;
  }
  if (su == 1 && sv == 1) return;
  const float* v = work + *nu;
  const int32_t mu = KeepEvery(work, *nu, su, work);
  *nv = KeepEvery(v, *nv, sv, work + mu);
  *nu = mu;
}

// The u list, then the v list, of the subdivision at 100 times the
// tolerance, within the cell budget; a surface that cannot be subdivided is
// one cell.
void Subdivide(const int32_t* surface, float tol, float* work, int32_t* nu, int32_t* nv) {
  const float subTol = 100 * tol;
  const int32_t cap = kListCapacity;
  int32_t st = 0;
  SRF_SUBDIVIDE_UV_X(surface, &subTol, &cap, nu, nv, work, &st);
  if (st != 0) {
    work[0] = work[2] = 0;
    work[1] = work[3] = 1;
    *nu = *nv = 2;
  }
  ThinToBudget(work, nu, nv);
}

// The loop data of a face (from its loop-count word), null when it has none.
const int32_t* LoopData(const int32_t* face) {
  int32_t index = 0;
  if (SgmBlobGetLoopDataIndex(face, &index) != 0 || index < 1) return nullptr;
  return face + index - 1;
}

// The field weighting of the face road; field null on the plain road.
struct Weight {
  const int32_t* field = nullptr;
  const float* transform = nullptr;
};

// One line of loop coordinate dir = value; 0, or the field's failure.
int32_t Line(const int32_t* face, int32_t dir, float value, int32_t count, const float* list, SurfaceIntegrand f,
             int32_t n, const Weight& weight, float* values) {
  const int32_t nv = std::clamp(n, 0, kMaxValues);
  std::fill(values, values + nv, 0.0f);
  const int32_t* loops = LoopData(face);
  if (loops == nullptr) return 0;
  const float box[4] = {BlobReal(loops, 2), BlobReal(loops, 3), BlobReal(loops, 4), BlobReal(loops, 5)};
  const int32_t c = 3 - dir;
  const float lo = box[2 * c - 2], wc = box[2 * c - 1] - lo;
  const float flo = box[2 * dir - 2], fw = box[2 * dir - 1] - flo;
  const float fixed = fw == 0 ? 0.0f : (value - flo) / fw;
  float crossings[kLineCrossings];
  int32_t found = 0, st = 0;
  const float tol = 0.005f;
  const int32_t capacity = kLineCrossings;
  TRIM_ISO_LINE_CROSSINGS_R(loops, &dir, &value, &tol, &capacity, &found, crossings, &st);
  if (st != 0) {
    // Without crossings the whole line counts as inside.
    crossings[0] = lo;
    crossings[1] = lo + wc;
    found = 2;
  }
  const Orientation orient(face[4]);
  int32_t fieldStatus = 0;
  auto sample = [&](float x, float* out) {
    if (fieldStatus != 0) return false;
    const float free = wc == 0 ? 0.0f : (x - lo) / wc;
    const float a = dir == 2 ? free : fixed, b = dir == 2 ? fixed : free;
    float u = 0, v = 0;
    orient.Back(a, b, &u, &v);
    float s[kSampleFloats];
    const int32_t level = 1;
    int32_t es = 0;
    SgmEvalSurfaceFloat(face, &u, &v, &level, s, &es);
    if (es == 1) return false;
    f(s, out);
    if (weight.field == nullptr) return true;
    float fv = 0;
    fieldStatus = FieldWeightAt(s, weight.field, weight.transform, &fv);
    if (fieldStatus != 0) return false;
    for (int32_t j = 0; j < nv; ++j) out[j] *= fv;
    return true;
  };
  float breaks[kLineInterior + 2], piece[kMaxValues];
  for (int32_t k = 0; k + 1 < found; k += 2) {
    const float a = crossings[k], b = crossings[k + 1];
    int32_t nb = 0;
    breaks[nb++] = a;
    for (int32_t r = 0; r < count && nb <= kLineInterior; ++r) {
      const float x = lo + wc * list[r];
      if (x < a) continue;
      if (x >= b) break;
      breaks[nb++] = x;
    }
    breaks[nb++] = b;
    for (int32_t q = 0; q + 1 < nb; ++q) {
      if (0.5f * (breaks[q + 1] - breaks[q]) < 1e-6f) continue;
      Span(kFaceOrder, n, breaks[q], breaks[q + 1], piece, sample);
      if (fieldStatus != 0) return fieldStatus;
      for (int32_t j = 0; j < nv; ++j) values[j] += piece[j];
    }
  }
  if (wc != 0)
    for (int32_t j = 0; j < nv; ++j) values[j] /= wc;
  return 0;
}

// The strips of the face between consecutive strip bounds; 0, or the field's
// failure with the sums so far.
int32_t Strips(const int32_t* face, const float* work, int32_t nu1, int32_t nv1, SurfaceIntegrand f, int32_t n,
               const Weight& weight, float* result) {
  const int32_t nv = std::clamp(n, 0, kMaxValues);
  std::fill(result, result + nv, 0.0f);
  const int32_t* loops = LoopData(face);
  if (loops == nullptr || nv1 <= 0) return 0;
  const float vmin = BlobReal(loops, 4), w = BlobReal(loops, 5) - vmin;
  if (std::fabs(w) <= 1e-20f) return 0;
  const float* list1 = work;
  const float* list2 = work + nu1 + 1;
  const int32_t dir = 2;
  float acc[kMaxValues];
  for (int32_t j = 0; j < nv1; ++j) {
    const float va = vmin + w * list2[j], vb = vmin + w * list2[j + 1];
    int32_t st = 0;
    Span(kFaceOrder, n, va, vb, acc, [&](float V, float* line) {
      if (st != 0) return false;
      st = Line(face, dir, V, nu1 + 1, list1, f, n, weight, line);
      return st == 0;
    });
    if (st != 0) return st;
    for (int32_t k = 0; k < nv; ++k) result[k] += acc[k];
  }
  for (int32_t k = 0; k < nv; ++k) result[k] /= w;
  return 0;
}

// The face road on a work array of 12000 floats.
void Face(const int32_t* face, SurfaceIntegrand f, int32_t n, float* work, float tol, const Weight& weight,
          float* result, int32_t* status) {
  *status = 0;
  int32_t nu = 0, nv = 0;
  Subdivide(face, tol, work, &nu, &nv);
  // The face's lists carried into loop coordinates by the forward map.
  const Orientation orient(face[4]);
  int32_t n1 = nu, n2 = nv;
  if (orient.swap) {
    float* scratch = work + nu + nv;
    std::copy(work, work + nu + nv, scratch);
    std::copy(scratch + nu, scratch + nu + nv, work);
    std::copy(scratch, scratch + nu, work + nv);
    n1 = nv;
    n2 = nu;
  }
  const int32_t one = 1;
  const float unit = 1;
  if (orient.flipA) PARAMS_REVERSE(&one, &n1, work, &unit);
  if (orient.flipB) PARAMS_REVERSE(&one, &n2, work + n1, &unit);
  const int32_t* loops = LoopData(face);
  if (loops == nullptr) {
    *status = 1;
    return;
  }
  const float vmin = BlobReal(loops, 4), w = BlobReal(loops, 5) - vmin;
  if (std::fabs(w) <= 1e-20f) {
    *status = 1;
    return;
  }
  // Strip bounds at every segment end, so that no vertex lies inside a strip.
  float* extra = work + n1 + n2;
  int32_t added = 0, taken = 0;
  const int32_t* at = loops + 6;
  for (int32_t l = 0; l < loops[0]; ++l) {
    const int32_t S = std::max(at[0], 0);
    taken += S + 1;
    if (taken > kStripValues) break;
    const float* segs = reinterpret_cast<const float*>(at + 1);
    if (S > 0) extra[added++] = (segs[4] - vmin) / w;
    for (int32_t k = 0; k < S; ++k) extra[added++] = (segs[kSegWords * k + 5] - vmin) / w;
    at += 1 + kSegWords * S;
  }
  n2 += added;
  if (n2 > 1) PARAMS_SORT_UNIQUE(work + n1, &n2);
  *status = Strips(face, work, n1 - 1, n2 - 1, f, n, weight, result);
}

} // namespace

extern "C" {

void SRF_GAUSS_CELL(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const float* ua,
                    const float* ub, const float* va, const float* vb, const int32_t* n, float* result) {
  const int32_t N = *order, count = *n;
  Span(N, count, *va, *vb, result, [&](float v, float* values) {
    Span(N, count, *ua, *ub, values, [&](float u, float* out) {
      float s[kSampleFloats];
      const int32_t level = 1;
      int32_t st = 0;
      SgmEvalSurfaceFloat(surface, &u, &v, &level, s, &st);
      if (st == 1) return false;
      f(s, out);
      return true;
    });
    return true;
  });
}

void SRF_INTEGRATE(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const int32_t* m,
                   const int32_t* n, float* result, int32_t* status) {
  const float tol = GeoToleranceOrDefault(1);
  int64_t index = 0;
  const int32_t words = kWorkWords, zero = 1;
  if (MEM_ALLOC_WORDS(&words, &zero, &index) != 0) {
    *status = 1;
    return;
  }
  float* work = PoolFloats(index);
  *status = 0;
  if (SgmBlobIsFace(surface) != 0) {
    Face(surface, f, *n, work, tol, Weight{}, result, status);
    MEM_FREE_WORDS(&index);
    return;
  }
  int32_t nu = 0, nv = 0;
  Subdivide(surface, tol, work, &nu, &nv);
  const int32_t values = std::clamp(*n, 0, kMaxValues);
  std::fill(result, result + values, 0.0f);
  const float* u = work;
  const float* v = work + nu;
  const int32_t pieces = *m;
  float cell[kMaxValues];
  for (int32_t j = 0; j + 1 < nv; ++j)
    for (int32_t i = 0; i + 1 < nu; ++i)
      for (int32_t q = 0; q < pieces; ++q)
        for (int32_t p = 0; p < pieces; ++p) {
          const float du = (u[i + 1] - u[i]) / static_cast<float>(pieces);
          const float dv = (v[j + 1] - v[j]) / static_cast<float>(pieces);
          const float ua = u[i] + static_cast<float>(p) * du, ub = ua + du;
          const float va = v[j] + static_cast<float>(q) * dv, vb = va + dv;
          SRF_GAUSS_CELL(surface, f, order, &ua, &ub, &va, &vb, n, cell);
          for (int32_t k = 0; k < values; ++k) result[k] += cell[k];
        }
  MEM_FREE_WORDS(&index);
}

int32_t SRF_GAUSS_CELL_FIELD(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const float* ua,
                             const float* ub, const float* va, const float* vb, const int32_t* n,
                             const int32_t* field, const float* transform, float* result) {
  const int32_t count = std::clamp(*n, 0, kMaxValues);
  std::fill(result, result + count, 0.0f);
  int32_t fieldStatus = 0;
  float uhalf = 0;
  const float vhalf = gauss_rule::Nodes(*order, *va, *vb, [&](float v, float wv) {
    uhalf = gauss_rule::Nodes(*order, *ua, *ub, [&](float u, float wu) {
      float s[kSampleFloats], values[kMaxValues];
      const int32_t level = 3;
      int32_t st = 0;
      SgmEvalSurfaceFloat(surface, &u, &v, &level, s, &st);
      if (st == 1) return true;
      f(s, values);
      float fv = 0;
      fieldStatus = FieldWeightAt(s, field, transform, &fv);
      if (fieldStatus != 0) return false;
      for (int32_t j = 0; j < count; ++j) result[j] += wv * wu * values[j] * fv;
      return true;
    });
    return fieldStatus == 0;
  });
  // On a field failure result keeps the unscaled sums so far.
  if (fieldStatus != 0) return fieldStatus;
  for (int32_t j = 0; j < count; ++j) result[j] *= uhalf * vhalf;
  return 0;
}

// The work array takes the 12000 words of the plain integration: the face
// road appends up to 5999 strip values after its subdivision lists.
void INTEGRAL_SURFACE_DRIVER(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const int32_t* m,
                             const int32_t* n, const int32_t* field, const float* transform, const float* tol,
                             float* result, int32_t* status) {
  int64_t index = 0;
  const int32_t words = kWorkWords, zero = 1;
  if (MEM_ALLOC_WORDS(&words, &zero, &index) != 0) {
    *status = 38000462;
    return;
  }
  *status = 0;
  if (SgmBlobIsFace(surface) != 0) {
    FACE_INTEGRATE_FIELD(surface, f, n, PoolFloats(index), field, transform, tol, result, status);
    MEM_FREE_WORDS(&index);
    return;
  }
  const int32_t values = std::clamp(*n, 0, kMaxValues);
  std::fill(result, result + values, 0.0f);
  const int32_t pieces = *m;
  const float d = pieces > 0 ? 1.0f / static_cast<float>(pieces) : 0.0f;
  float cell[kMaxValues];
  for (int32_t q = 0; q < pieces && *status == 0; ++q)
    for (int32_t p = 0; p < pieces; ++p) {
      const float ua = static_cast<float>(p) * d, ub = ua + d;
      const float va = static_cast<float>(q) * d, vb = va + d;
      *status = SRF_GAUSS_CELL_FIELD(surface, f, order, &ua, &ub, &va, &vb, n, field, transform, cell);
      if (*status != 0) break;
      for (int32_t k = 0; k < values; ++k) result[k] += cell[k];
    }
  MEM_FREE_WORDS(&index);
}

void FACE_INTEGRATE(const int32_t* face, SurfaceIntegrand f, const int32_t* n, float* work, float* result,
                    int32_t* status) {
  Face(face, f, *n, work, GeoToleranceOrDefault(1), Weight{}, result, status);
}

void FACE_INTEGRATE_FIELD(const int32_t* face, SurfaceIntegrand f, const int32_t* n, float* work,
                          const int32_t* field, const float* transform, const float* tol, float* result,
                          int32_t* status) {
  Face(face, f, *n, work, *tol > 0 ? *tol : 0.005f, Weight{field, transform}, result, status);
}

void FACE_STRIPS_INTEGRATE(const int32_t* face, const float* work, const int32_t* nu1, const int32_t* nv1,
                           SurfaceIntegrand f, const int32_t* n, float* result) {
  Strips(face, work, *nu1, *nv1, f, *n, Weight{}, result);
}

void FACE_STRIPS_INTEGRATE_FIELD(const int32_t* face, const float* work, const int32_t* nu1, const int32_t* nv1,
                                 SurfaceIntegrand f, const int32_t* n, const int32_t* field, const float* transform,
                                 float* result, int32_t* status) {
  *status = Strips(face, work, *nu1, *nv1, f, *n, Weight{field, transform}, result);
}

void FACE_LINE_INTEGRATE(const int32_t* face, const int32_t* dir, const float* value, const int32_t* count,
                         const float* list, SurfaceIntegrand f, const int32_t* n, float* values) {
  Line(face, *dir, *value, *count, list, f, *n, Weight{}, values);
}

int32_t FACE_LINE_INTEGRATE_FIELD(const int32_t* face, const int32_t* dir, const float* value, const int32_t* count,
                                  const float* list, SurfaceIntegrand f, const int32_t* n, const int32_t* field,
                                  const float* transform, float* values) {
  return Line(face, *dir, *value, *count, list, f, *n, Weight{field, transform}, values);
}

} // extern "C"
