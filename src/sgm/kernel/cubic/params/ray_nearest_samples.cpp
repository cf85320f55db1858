// The surface samples whose small discs a ray meets, nearest along the ray
// first; groups of 25 samples whose box the line misses are skipped whole.
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kGroup = 25, kRecord = 7;
constexpr float kNoKey = 4e11f;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The line o + t d meets the box (xmin, ymin, zmin, xmax, ymax, zmax) on one
// of its faces, bounds included.
bool LineMeetsBox(const float* o, const float* d, const float* box) {
  for (int a = 0; a < 3; ++a) {
    if (!(std::fabs(d[a]) > 1e-8f)) continue;
    for (int side = 0; side < 2; ++side) {
      const float t = (box[3 * side + a] - o[a]) / d[a];
      bool inside = true;
      for (int b = 0; b < 3; ++b) {
        if (b == a) continue;
        const float x = o[b] + t * d[b];
        inside = inside && x >= box[b] && x <= box[3 + b];
      }
      if (inside) return true;
    }
  }
  return false;
}

// k sample numbers sorted by key; among equal keys the later insertion
// first, the last entry falling out.
struct NearestSlots {
  int32_t k;
  int32_t* numbers;
  std::vector<float> keys;

  NearestSlots(int32_t k, int32_t* numbers) : k(k), numbers(numbers), keys(static_cast<size_t>(k), kNoKey) {
    for (int32_t i = 0; i < k; ++i) numbers[i] = 0;
  }
  void insert(float key, int32_t number) {
    if (key > keys[k - 1]) return;
    int32_t i = k - 1;
    for (; i > 0 && keys[i - 1] >= key; --i) {
      keys[i] = keys[i - 1];
      numbers[i] = numbers[i - 1];
    }
    keys[i] = key;
    numbers[i] = number;
  }
};

} // namespace

extern "C" {

void PT_SET_NEAREST(const float* o, const float* d, const int32_t* total, const float* samples, const float* boxes,
                    const int32_t* k, int32_t* result, const int32_t* boxFlag) {
  if (*k < 1) return;
  NearestSlots slots(*k, result);
  float best = kNoKey;
  int32_t bestNo = 0;
  for (int32_t g = 0; g < *total / kGroup; ++g) {
    if (*boxFlag != 1 && !LineMeetsBox(o, d, boxes + 6 * g)) continue;
    for (int32_t j = kGroup * g + 1; j <= kGroup * (g + 1); ++j) {
      const float* p = samples + kRecord * (j - 1);
      const float* normal = p + 3;
      const float size = p[6];
      const float po[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
      const float den = Dot(normal, d);
      if (std::fabs(den) > 1e-20f) {
        const float t = Dot(normal, po) / den;
        if (t > -0.4f) {
          const float off[3] = {p[0] - (o[0] + t * d[0]), p[1] - (o[1] + t * d[1]), p[2] - (o[2] + t * d[2])};
          const float dist = std::sqrt(Dot(off, off));
          if (dist < best) best = dist, bestNo = j;
          if (dist < size) {
            slots.insert(t, j);
            continue;
          }
        }
      }
      // A ray nearly within the sample's plane: its closest approach.
      if (std::fabs(den) <= 0.1f) {
        const float c = Dot(d, po);
        const float off[3] = {o[0] + c * d[0] - p[0], o[1] + c * d[1] - p[1], o[2] + c * d[2] - p[2]};
        if (c > 0 && std::sqrt(Dot(off, off)) < 0.1f * size) slots.insert(c, j);
      }
    }
  }
  if (result[0] == 0) result[*k - 1] = bestNo;
}

} // extern "C"
