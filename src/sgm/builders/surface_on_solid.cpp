// SurfaceOnSolid (1024): an iso-parameter surface of a solid, stored with a
// copy of the whole solid; the evaluator maps the surface's (s, t) onto the
// solid's parameters with the fixed one put in.
#include <cmath>
#include <cstdint>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kSurfaceOnSolid = 1024;

void Build(const int32_t* solid, int32_t direction, float value, bool area, int32_t* blob, int32_t* status) {
  if (direction < 1 || direction > 3) {
    *status = 1;
    return;
  }
  *status = 0;
  const int32_t type = kSurfaceOnSolid, none = 0;
  int32_t start = 0;
  SRF_BLOCK_HEADER(&type, &solid[2], &none, nullptr, &start, blob);
  blob[27] = direction;
  SetBlobReal(blob, 28, value);
  blob[29] = 4; // the solid's place in the type data, counted from 1
  utlcopywords(solid, blob + 30, solid[1]);
  blob[1] = 30 + solid[1];
  if (area) {
    double r[kSurfaceEvalDoubles] = {};
    SgmEvalSurfaceD(blob, 0.5, 0.5, 1, r, status);
    float a = 0;
    if (*status == 0) {
      const double* pu = r + 6;
      const double* pv = r + 9;
      const double n[3] = {pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2],
                           pu[0] * pv[1] - pu[1] * pv[0]};
      a = static_cast<float>(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
    }
    SetBlobReal(blob, 26, a);
  }
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
}

} // namespace

extern "C" {

void GEO_BUILD_SURFACE_ON_SOLID(const int32_t* solid, const int32_t* direction, const float* value, int32_t* blob,
                                int32_t* status) {
  Build(solid, *direction, *value, false, blob, status);
}

void GEO_BUILD_SURFACE_ON_SOLID_X(const int32_t* solid, const int32_t* direction, const float* value,
                                  int32_t* blob, int32_t* status) {
  Build(solid, *direction, *value, true, blob, status);
}

void GEO_BUILD_SURFACE_ON_SOLID_2(const int32_t* solid, const int32_t* face, int32_t* blob, int32_t* status) {
  if (*face < 1 || *face > 6) {
    *status = 1;
    return;
  }
  const int32_t direction = (*face + 1) / 2;
  const float value = static_cast<float>((*face - 1) % 2);
  GEO_BUILD_SURFACE_ON_SOLID(solid, &direction, &value, blob, status);
}

} // extern "C"
