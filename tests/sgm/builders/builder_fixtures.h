#pragma once
// Blobs for the builder tests: a ParametricBiCubic (1009) surface that the
// evaluation front end serves.
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace f7test {

// The flat patch x = width u, y = v, z = 0 as 48 Bezier values (u fastest),
// so its u = 0 and u = 1 edges lie width apart; area word 26 as given.
inline std::vector<int32_t> FlatBiCubic(float width, float area) {
  std::vector<int32_t> blob(27 + 48, 0);
  const int32_t type = 1009, company = 52054, none = 0;
  int32_t start = 0;
  SRF_BLOCK_HEADER(&type, &company, &none, nullptr, &start, blob.data());
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      SetBlobReal(blob.data(), start - 1 + 4 * j + i, width * i / 3.0f);
      SetBlobReal(blob.data(), start - 1 + 16 + 4 * j + i, j / 3.0f);
    }
  blob[1] = static_cast<int32_t>(blob.size());
  SetBlobReal(blob.data(), 26, area);
  return blob;
}

} // namespace f7test
