#pragma once
// Curve blobs for the evaluator tests, built by the builders.
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"

namespace f7test {

struct NurbData {
  int32_t n, k;
  std::vector<float> knots, points, weights; // weights empty: not rational
};

// The 102 blob, or the 116 blob when convert is set.
inline std::vector<int32_t> NurbBlob(NurbData c, int32_t convert = 0) {
  const int32_t rational = c.weights.empty() ? 0 : 1, mode = 1, count = c.n + c.k, d = 3, none = 0, company = 0;
  const float start = 0, end = 1;
  std::vector<int32_t> blob(GeoNurbCurveWords(c.n, c.k, d, rational, convert));
  int32_t status = 9;
  GEO_BUILD_NURB_CURVE(&c.n, &c.k, &rational, &mode, &count, &d, c.points.data(), c.weights.data(), c.knots.data(),
                       &none, nullptr, &start, &end, &company, &convert, blob.data(), &status);
  blob.resize(status == 0 ? blob[1] : 0);
  return blob;
}

// A clamped cubic of n points on a wavy space polygon, uniform interior knots.
inline NurbData WavyCubic(int32_t n, bool rational) {
  NurbData c{n, 4, {}, {}, {}};
  for (int32_t i = 0; i < n + 4; ++i) c.knots.push_back(float(i < 4 ? 0 : i >= n ? n - 3 : i - 3));
  for (int32_t i = 0; i < n; ++i) {
    c.points.insert(c.points.end(), {float(i), float((i * 7) % 5) - 2.0f, float((i * 3) % 4) * 0.5f});
    if (rational) c.weights.push_back(0.5f + float((i * 5) % 3) * 0.75f);
  }
  return c;
}

} // namespace f7test
