// Small geometry routines used across the kernels: placement composition,
// point distances, the surface kinds whose data sit on 8-byte boundaries,
// and forwarders into other subsystems' services.
#include <cmath>
#include <cstdint>

#include "db/geometry/embedded_assoc.h"
#include "feak7/exported_stubs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"

extern "C" {

void MATH_XFORM_COMPOSE(const float* a, const float* b, float* p) {
  float r[12];
  for (int i = 0; i < 3; ++i) {
    float t = a[4 * i] * b[3];
    t = t + a[4 * i + 1] * b[7];
    t = t + a[4 * i + 2] * b[11];
    r[4 * i + 3] = t + a[4 * i + 3];
    for (int j = 0; j < 3; ++j) {
      float s = a[4 * i] * b[j];
      s = s + a[4 * i + 1] * b[4 + j];
      s = s + a[4 * i + 2] * b[8 + j];
      r[4 * i + j] = s;
    }
  }
  for (int k = 0; k < 12; ++k) p[k] = r[k];
}

float MATH_DIST3F(const float* a, const float* b) {
  const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
  return std::sqrt(x * x + y * y + z * z);
}

double MATH_DIST3D(const double* a, const double* b) {
  const double x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
  return std::sqrt(x * x + y * y + z * z);
}

int32_t GEO_KIND_IN_SET(const int32_t* blob) {
  switch (blob[0]) {
  case 1020:
  case 1030:
  case 1036:
  case 1042: return 1;
  case 1003: return blob[blob[5] - 1] == 5 ? 1 : 0; // the grid form
  default: return 0;
  }
}

int32_t MEM_IS_DOUBLE_ALIGNED(const void* word) { return reinterpret_cast<uintptr_t>(word) % 8 == 0 ? 1 : 0; }

int32_t GEO_ASSOC_FLUSH() { return DbEmbeddedAssocFlush(); }

void CRV_PROJECT_POINT_2(const float* point, const int32_t* curve, float* t, float* nearest) {
  CRV_PROJECT_POINT(point, curve, t, nearest);
}

// The stub reads none of its arguments, so none are handed on.
void SRFTES_CALL(void*, void*, void*, void*, void*, void*, void*, void*) { SRFTES2(); }

} // extern "C"
