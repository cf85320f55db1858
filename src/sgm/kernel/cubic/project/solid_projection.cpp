// Parameters (u, v, w) of a tri-parametric solid at a model-space point:
// Newton steps with the inverse Jacobian, and where the Jacobian is
// singular a projection onto the solid's iso surface through the current
// value of the collapsing parameter.
#include <algorithm>
#include <cmath>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

constexpr int32_t kSurfaceOnSolid = 1024;
constexpr int32_t kMaxEvaluations = 25;
// From this iteration on a singular Jacobian maps all three parameters.
constexpr int32_t kLateIteration = 22;

double Norm(const float* a) {
  return std::sqrt(double{a[0]} * a[0] + double{a[1]} * a[1] + double{a[2]} * a[2]);
}

// |cos| of two derivatives is within 1e-4 of 1; short ones count as cos 0.
bool Parallel(const float* a, double la, const float* b, double lb, double tol) {
  if (la < tol || lb < tol) return false;
  const double c = (double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2]) / (la * lb);
  return std::fabs(std::fabs(c) - 1) <= 1e-4;
}

void FaceMap(const int32_t* solid, int32_t k, float value, const float* point, const float* in, float* result,
             float* out);

// mapFaces false: a singular Jacobian ends the attempt instead of mapping,
// so that the fallback of the face mapping cannot recurse.
void Project(const float* point, const int32_t* solid, float* uvw, float* result, bool adaptTolerance,
             bool mapFaces) {
  float tol = 1e-6f;
  float best = 10000, bestUvw[3] = {0, 0, 0}, bestP[3] = {0, 0, 0};
  bool evaluated = false, restarted = false;
  auto centre = [&] { uvw[0] = uvw[1] = uvw[2] = 0.5f; };
  if (std::any_of(uvw, uvw + 3, [](float x) { return !(x >= 0 && x <= 1); })) {
    centre();
    restarted = true;
  }
  const int32_t level = 1, order = 3;
  for (;;) {
    bool singular = false;
    for (int32_t i = 1; i <= kMaxEvaluations; ++i) {
      float r[33];
      int32_t st = 0;
      SgmEvalSolidFloat(solid, &uvw[0], &uvw[1], &uvw[2], &level, r, &st);
      if (st > 0) break;
      const float* P = r;
      const float* d1[3] = {r + 3, r + 6, r + 9};
      const float D[3] = {P[0] - point[0], P[1] - point[1], P[2] - point[2]};
      const double d = Norm(D);
      if (d <= tol) {
        std::copy(P, P + 3, result);
        return;
      }
      const double lens[3] = {Norm(d1[0]), Norm(d1[1]), Norm(d1[2])};
      if (adaptTolerance && i == 1) {
        const double sum = lens[0] + lens[1] + lens[2];
        const double s = 0.01 * GeoToleranceOrDefault(1) + 1e-5 * Norm(point) + 1e-6 * sum;
        tol = static_cast<float>(std::max(std::min(s, 0.1 * sum), 1e-6));
      }
      if (d < best) {
        best = static_cast<float>(d);
        std::copy(uvw, uvw + 3, bestUvw);
        std::copy(P, P + 3, bestP);
        evaluated = true;
      }
      // The update of the last evaluation would not be used.
      if (i == kMaxEvaluations) break;
      float J[9];
      for (int c = 0; c < 3; ++c) std::copy(d1[c], d1[c] + 3, J + 3 * c);
      int32_t inv = 0;
      const float pivot = 1e-6f;
      MATRIX_INVERT(J, &order, &pivot, &inv);
      if (inv == 0) {
        for (int a = 0; a < 3; ++a) {
          const double step = double{J[a]} * D[0] + double{J[a + 3]} * D[1] + double{J[a + 6]} * D[2];
          uvw[a] = std::clamp(static_cast<float>(uvw[a] - step), 0.0f, 1.0f);
        }
        continue;
      }
      singular = true;
      if (!mapFaces) break;
      int32_t code = 0;
      for (int a = 0; a < 3; ++a) code += lens[a] < tol ? 1 << a : 0;
      code += Parallel(d1[0], lens[0], d1[1], lens[1], tol) ? 8 : 0;
      code += Parallel(d1[1], lens[1], d1[2], lens[2], tol) ? 16 : 0;
      code += Parallel(d1[0], lens[0], d1[2], lens[2], tol) ? 32 : 0;
      float mapped[3], foot[3];
      if ((code == 1 || code == 2 || code == 4) && i < kLateIteration) {
        const int32_t k = code == 4 ? 3 : code;
        FaceMap(solid, k, uvw[k - 1], point, uvw, foot, mapped);
        std::copy(mapped, mapped + 3, uvw);
      } else {
        for (int32_t k = 1; k <= 3; ++k) {
          FaceMap(solid, k, uvw[k - 1], point, uvw, foot, mapped);
          std::copy(mapped, mapped + 3, uvw);
        }
      }
    }
    if (singular && !restarted) {
      centre();
      restarted = true;
      continue;
    }
    std::copy(bestUvw, bestUvw + 3, uvw);
    if (evaluated) std::copy(bestP, bestP + 3, result);
    return;
  }
}

void FaceMap(const int32_t* solid, int32_t k, float value, const float* point, const float* in, float* result,
             float* out) {
  if (k != 1 && k != 2) k = 3;
  std::copy(in, in + 3, out);
  out[k - 1] = value;
  const PoolWords surface(static_cast<int64_t>(solid[1]) + 50);
  if (surface) {
    int32_t* blob = surface.ints();
    blob[0] = 0;
    int32_t st = 0;
    GEO_BUILD_SURFACE_ON_SOLID_X(solid, &k, &value, blob, &st);
    // A surface that was not built cannot be projected onto.
    if (blob[0] == kSurfaceOnSolid) {
      float* s = k == 1 ? &out[1] : &out[0];
      float* t = k == 3 ? &out[1] : &out[2];
      SRF_PROJECT_POINT_R_11(point, blob, s, t, result);
      return;
    }
  }
  Project(point, solid, out, result, true, false);
}

} // namespace

extern "C" {

void SOL_PROJECT_POINT(const float* point, const int32_t* solid, float* u, float* v, float* w, float* result) {
  float uvw[3] = {*u, *v, *w};
  Project(point, solid, uvw, result, false, true);
  *u = uvw[0], *v = uvw[1], *w = uvw[2];
}

void SOL_PROJECT_POINT_X(const float* point, const int32_t* solid, float* u, float* v, float* w, float* result) {
  float uvw[3] = {*u, *v, *w};
  Project(point, solid, uvw, result, true, true);
  *u = uvw[0], *v = uvw[1], *w = uvw[2];
}

void SOL_FACE_PARAM_MAP(const int32_t* solid, const int32_t* k, const float* value, const float* point,
                        const float* uvwIn, float* result, float* uvwOut) {
  FaceMap(solid, *k, *value, point, uvwIn, result, uvwOut);
}

} // extern "C"
