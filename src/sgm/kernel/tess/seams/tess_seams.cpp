// Weak stand-ins for services the tessellation kernel calls before their
// owners land.
#include "sgm/kernel/tess/seams/tess_seams.h"

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

// Owner: the point classification kernel. Only a surface that is its own
// base is known; references and the trimmed kinds report a failure.
[[gnu::weak]] int32_t SgmSurfaceParentBlobIndex(const int32_t* blob, int64_t* parent) {
  if (blob == nullptr) return 1;
  switch (blob[0]) {
  case 1002:
  case 1008:
  case 1031:
  case 1037:
    return 1;
  default:
    *parent = MEM_WORD_INDEX(blob);
    return 0;
  }
}

extern "C" {

// Owner: the cubic kernel's nearest samples to a ray. The whole rule, so
// that the ray cast can be relied on before the owner lands.
[[gnu::weak]] void PT_SET_NEAREST(const float* o, const float* d, const int32_t* total, const float* samples,
                                  const float* boxes, const int32_t* k, int32_t* result, const int32_t* boxFlag) {
  const int32_t K = *k;
  if (K < 1) return;
  std::vector<float> keys(size_t(K), 4e11f);
  const int32_t slots = K;
  for (int32_t i = 0; i < K; ++i) result[i] = 0;
  auto insert = [&](float key, int32_t number) {
    if (key > keys[slots - 1]) return;
    int32_t i = slots - 1;
    while (i > 0 && keys[i - 1] >= key) {
      keys[i] = keys[i - 1];
      result[i] = result[i - 1];
      --i;
    }
    keys[i] = key;
    result[i] = number;
  };
  auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  float best = 4e11f;
  int32_t bestNo = 0;
  for (int32_t g = 0; g < *total / 25; ++g) {
    if (*boxFlag != 1) {
      const float* box = boxes + 6 * g;
      bool hit = false;
      for (int a = 0; a < 3 && !hit; ++a) {
        if (!(d[a] > 1e-8f || d[a] < -1e-8f)) continue;
        for (int side = 0; side < 2 && !hit; ++side) {
          const float t = (box[3 * side + a] - o[a]) / d[a];
          bool inside = true;
          for (int b = 0; b < 3; ++b) {
            if (b == a) continue;
            const float x = o[b] + t * d[b];
            inside = inside && x >= box[b] && x <= box[3 + b];
          }
          hit = inside;
        }
      }
      if (!hit) continue;
    }
    for (int32_t j = 25 * g + 1; j <= 25 * g + 25; ++j) {
      const float* p = samples + 7 * (j - 1);
      const float* n = p + 3;
      const float size = p[6];
      const float po[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
      const float den = dot(n, d);
      const float aden = den < 0 ? -den : den;
      if (aden > 1e-20f) {
        const float t = dot(n, po) / den;
        if (t > -0.4f) {
          const float h[3] = {p[0] - (o[0] + t * d[0]), p[1] - (o[1] + t * d[1]), p[2] - (o[2] + t * d[2])};
          const float dist = std::sqrt(dot(h, h));
          if (dist < best) best = dist, bestNo = j;
          if (dist < size) {
            insert(t, j);
            continue;
          }
        }
      }
      if (aden <= 0.1f) {
        const float c = dot(d, po);
        const float h[3] = {o[0] + c * d[0] - p[0], o[1] + c * d[1] - p[1], o[2] + c * d[2] - p[2]};
        if (c > 0 && std::sqrt(dot(h, h)) < 0.1f * size) insert(c, j);
      }
    }
  }
  if (result[0] == 0) result[K - 1] = bestNo;
}

} // extern "C"
