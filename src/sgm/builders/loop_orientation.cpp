// Orientation of a face's trimming loops: outer loop counterclockwise, holes
// clockwise, decided by a Simpson sum of u v' - v u' over each loop.
#include <algorithm>
#include <cstdint>

#include "sgm/builders/builders.h"
#include "sgm/db/blob_queries.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

extern "C" {

float TRIM_LOOP_SIGNED_SUM(int32_t n, const float* segs) {
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i, segs += 12) {
    const float u0 = segs[0], u1 = segs[1], du0 = segs[2], du1 = segs[3];
    const float v0 = segs[4], v1 = segs[5], dv0 = segs[6], dv1 = segs[7];
    const float mu = (3.0f * u0 + u1 + (du0 + du1) / 2.0f) / 4.0f;
    const float mv = (3.0f * v0 + v1 + (dv0 + dv1) / 2.0f) / 4.0f;
    const float gu = (6.0f * (u1 - u0) - du0 - du1) / 4.0f;
    const float gv = (6.0f * (v1 - v0) - dv0 - dv1) / 4.0f;
    const float cross = mu * gv - mv * gu;
    const float start = u0 * dv0 - v0 * du0;
    const float end = u1 * dv1 - v1 * du1;
    sum = sum + (start + 4.0f * cross + end) / 6.0f;
  }
  return sum;
}

int32_t TRIM_LOOP_IS_CLOCKWISE(const int32_t* n, const float* segs) {
  return TRIM_LOOP_SIGNED_SUM(*n, segs) > 0.0f ? 0 : 1;
}

void TRIM_LOOP_REVERSE_FACE(int32_t* blob, int32_t* flags, int32_t* status) {
  if (SgmBlobIsFace(blob) == 0) {
    *status = 1;
    return;
  }
  const int32_t t = blob[5];
  const int32_t loops = blob[t - 1];
  const int32_t parent = t - 2 + blob[t];
  int32_t seg = t + 5;
  int32_t edges = parent + blob[parent + 1];
  for (int32_t i = 0; i < loops; ++i) {
    flags[i] = 0;
    const int32_t count = blob[seg];
    float* segs = reinterpret_cast<float*>(blob + seg + 1);
    const int32_t clockwise = TRIM_LOOP_IS_CLOCKWISE(&count, segs);
    if ((i == 0) == (clockwise == 1)) {
      int32_t turned = 0;
      TRIM_LOOP_REVERSE(&count, segs, &turned);
      // A loop whose segments stay as they were keeps its edge order too,
      // and the blob is reported as not oriented.
      if (turned == 0) {
        flags[i] = 1;
        std::reverse(blob + edges + 1, blob + edges + 1 + blob[edges]);
      } else {
        *status = 1;
      }
    }
    seg += 1 + 12 * count;
    edges += 1 + blob[edges];
  }
}

} // extern "C"
