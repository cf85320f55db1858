// Services of other kernels that the segment kernel calls, weak until their
// owners land.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/kernel/typeeval/trim/trim_kernel.h"

extern "C" {

// Owner: the trimming-loop kernel (as the one below).
[[gnu::weak]] void TRIM_LOOP_UV_BOX_2(const int32_t* n, float* segs, float* box) {
  box[0] = 1e9f;
  box[1] = -1e9f;
  box[2] = 1e9f;
  box[3] = -1e9f;
  for (int32_t i = 0; i < *n; ++i, segs += 12) {
    for (int32_t c = 0; c < 2; ++c) {
      const float* h = segs + 4 * c;
      const float p[4] = {h[0], h[1], h[0] + h[2] / 3.0f, h[1] - h[3] / 3.0f};
      const float lo = *std::min_element(p, p + 4), hi = *std::max_element(p, p + 4);
      segs[8 + 2 * c] = lo;
      segs[9 + 2 * c] = hi;
      box[2 * c] = std::min(box[2 * c], lo);
      box[2 * c + 1] = std::max(box[2 * c + 1], hi);
    }
  }
}

[[gnu::weak]] void TRIM_LOOP_REVERSE(const int32_t* n, float* segs, int32_t* status) {
  *status = 0;
  if (*n <= 0) return;
  std::vector<float> turned(12 * static_cast<size_t>(*n));
  for (int32_t i = 0; i < *n; ++i) TRIM_SEGMENT_REVERSE(segs + 12 * (*n - 1 - i), turned.data() + 12 * i);
  std::copy(turned.begin(), turned.end(), segs);
}

} // extern "C"
