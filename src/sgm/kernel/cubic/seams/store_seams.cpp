// Weak stand-ins for the geometry store's services that the cubic kernel
// calls before their owners land.
#include "sgm/kernel/cubic/seams/store_seams.h"

#include <cstring>

// Owner: the geometry store's grid-form network access. Reads the counts and
// values where the grid form keeps them.
[[gnu::weak]] void SgmGridGetData(const int32_t* blob, int32_t capacity, int32_t* nu, int32_t* nv, float* values) {
  const int32_t* tail = blob + blob[5] - 1;
  const int32_t a = tail[1], b = tail[2];
  if (a < 0 || b < 0 || a + b > capacity) {
    const float unit[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(values, unit, sizeof unit);
    *nu = *nv = 2;
    return;
  }
  std::memcpy(values, tail + 3, sizeof(float) * static_cast<size_t>(a + b));
  *nu = a;
  *nv = b;
}
