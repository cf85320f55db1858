// Curve length and surface area with their caches in the blob header (curve
// word 20, surface word 26): computed on first demand by the kernel's
// quadratures, kept from then on.
#include <cmath>
#include <cstring>
#include <limits>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kLengthWord = 20;
constexpr int32_t kAreaWord = 26;
constexpr int32_t kKernelFace = 1010;
constexpr int32_t kOrder = 9;

// A cache word of 0 or more, or not a number, is the measure.
bool Cached(const int32_t* blob, int32_t word, float* value) {
  *value = BlobReal(blob, word);
  return !(*value < 0);
}

// The curve's length over its current range; -1 when the integration had no
// scratch (it then writes nothing).
float Integrate(const int32_t* curve) {
  float length = std::numeric_limits<float>::quiet_NaN();
  const int32_t order = kOrder, pieces = 1, close = 0, n = 1;
  CRV_INTEGRATE(curve, CB_SEGMENT_LENGTH, &order, &pieces, &close, &n, &length);
  return std::isnan(length) ? -1.0f : length;
}

// The area integral; -1 when the integration reports failure.
float AreaIntegral(const int32_t* surface, int32_t order) {
  float area = 0;
  const int32_t pieces = 1, n = 1;
  int32_t status = 0;
  SRF_INTEGRATE(surface, CB_SRF_AREA_ELEMENT, &order, &pieces, &n, &area, &status);
  return status != 0 ? -1.0f : area;
}

// The kernel face's area through its trimmed-surface copy; -1 on failure.
float KernelFaceByCopy(int32_t* face, int32_t order) {
  const int32_t mode = 0;
  if (SGM_TRIM_BUFFER_FROM_FACE(&mode, face) != 0) return -1;
  const int32_t count = SGM_TRIM_BUFFER_COUNT();
  if (count < 0) return -1;
  int64_t index = 0;
  const int32_t noClear = 0;
  if (MEM_ALLOC_WORDS(&count, &noClear, &index) != 0) return -1;
  int32_t* copy = static_cast<int32_t*>(mempoolbase()) + (index - 1);
  int32_t status = 0;
  SGM_TRIM_BUFFER_COPY(&count, copy, &status);
  float area = BlobReal(face, kAreaWord);
  if (status == 0 && area < 0) area = AreaIntegral(copy, order);
  MEM_FREE_WORDS(&index);
  if (status != 0 || area < 0) return -1;
  SetBlobReal(face, kAreaWord, area);
  return area;
}

float Area(int32_t* surface, int32_t order, bool askKernel) {
  float area = 0;
  if (Cached(surface, kAreaWord, &area)) return area;
  if (surface[0] == kKernelFace) {
    if (askKernel) {
      int32_t status = 1;
      float amount = 0;
      SGM_SOLID_VOLUME_GET(surface, &status, &amount);
      if (status == 0) return amount;
    }
    return KernelFaceByCopy(surface, order);
  }
  area = AreaIntegral(surface, order);
  if (area >= 0) SetBlobReal(surface, kAreaWord, area);
  return area;
}

} // namespace

extern "C" {

float CRV_LENGTH_F(int32_t* curve) {
  float length = 0;
  if (Cached(curve, kLengthWord, &length)) return length;
  length = Integrate(curve);
  if (length >= 0) SetBlobReal(curve, kLengthWord, length);
  return length;
}

void CRV_LENGTH(int32_t* curve, float* length) { *length = CRV_LENGTH_F(curve); }

void CRV_LENGTH_RANGE(int32_t* curve, const float* a, const float* b, float* length) {
  int32_t saved[2];
  std::memcpy(saved, curve + 18, sizeof saved);
  const float lo = BlobReal(curve, 18), span = BlobReal(curve, 19) - lo;
  SetBlobReal(curve, 18, lo + *a * span);
  SetBlobReal(curve, 19, lo + *b * span);
  *length = Integrate(curve);
  std::memcpy(curve + 18, saved, sizeof saved);
}

float SRF_AREA(int32_t* surface) { return Area(surface, kOrder, true); }

void SRF_AREA_GET(int32_t* surface, float* area) { *area = SRF_AREA(surface); }

void SRF_AREA_PARTS(int32_t* surface, const int32_t* order, float* area) { *area = Area(surface, *order, false); }

} // extern "C"
