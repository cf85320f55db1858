#pragma once
// Region blocks of simply trimmed surfaces for the map and builder tests:
// four boundary curves of straight one-segment sides between corners.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace f7test {

// The 8 words of a straight Hermite segment from a to b (u, v pairs).
inline std::vector<float> StraightRecord(const float a[2], const float b[2]) {
  const float du = b[0] - a[0], dv = b[1] - a[1];
  return {a[0], b[0], du, du, a[1], b[1], dv, dv};
}

// Appends one boundary curve of given records and break parameters.
inline void AppendCurve(std::vector<int32_t>& block, const std::vector<std::vector<float>>& records,
                        const std::vector<float>& breaks) {
  block.push_back(static_cast<int32_t>(records.size()));
  auto put = [&](float x) {
    int32_t w;
    std::memcpy(&w, &x, sizeof w);
    block.push_back(w);
  };
  for (float b : breaks) put(b);
  for (const auto& r : records)
    for (float x : r) put(x);
}

inline void AppendCorners(std::vector<int32_t>& block, const float k[4][2]) {
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 2; ++c) {
      int32_t w;
      std::memcpy(&w, &k[i][c], sizeof w);
      block.push_back(w);
    }
  block[0] = static_cast<int32_t>(block.size());
}

// The block of the quadrilateral K1..K4: C1 from K1 to K2, C2 from K2 to
// K3, C3 from K4 to K3, C4 from K1 to K4, one straight segment each.
inline std::vector<int32_t> QuadBlock(const float k[4][2]) {
  std::vector<int32_t> block = {0};
  const int from[4] = {0, 1, 3, 0}, to[4] = {1, 2, 2, 3};
  for (int c = 0; c < 4; ++c) AppendCurve(block, {StraightRecord(k[from[c]], k[to[c]])}, {0, 1});
  AppendCorners(block, k);
  return block;
}

// Corners whose map is the identity, and the same square with u and v
// exchanged.
inline constexpr float kIdentityCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
inline constexpr float kSwappedCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace f7test
