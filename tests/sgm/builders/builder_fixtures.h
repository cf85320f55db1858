#pragma once
// Blobs and databases for the builder tests: a ParametricBiCubic (1009)
// surface that the evaluation front end serves, and databases with and
// without the geometric tolerance.
#include <cstdint>
#include <vector>

#include "db/model_db_fixture.h"
#include "db/pref/preferences.h"
#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace f7test {

// A session database whose geometric tolerance is 0.005; the open's own
// lines are not kept.
class ToleranceDbTest : public SessionDbTest {
 protected:
  void SetUp() override {
    SessionDbTest::SetUp();
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(DbSetRealPreference(303, 0.005f), 0);
    capture_.clear();
  }
  void TearDown() override {
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
    SessionDbTest::TearDown();
  }
};

// A database without the tolerance row: every read of it is reported.
class NoToleranceDbTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
    ModelDbTest::TearDown();
  }
};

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

// One Hermite segment: end points and end tangents.
struct Hermite {
  float p0[3], p1[3], t0[3], t1[3];
};

// A PieceWiseCubicPolynomialCurve (101) blob of the segments over the
// breakpoints.
inline std::vector<int32_t> PwCubic(const std::vector<float>& breaks, const std::vector<Hermite>& segs) {
  const int32_t n = static_cast<int32_t>(segs.size());
  std::vector<int32_t> blob(23 + n + 12 * n, 0);
  const int32_t type = 101, company = 52054, none = 0;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, &company, &none, nullptr, &start, blob.data());
  blob[21] = n;
  for (int32_t i = 0; i <= n; ++i) SetBlobReal(blob.data(), 22 + i, breaks[i]);
  for (int32_t j = 0; j < n; ++j)
    for (int c = 0; c < 3; ++c) {
      const float q[4] = {segs[j].p0[c], segs[j].p1[c], segs[j].t0[c], segs[j].t1[c]};
      for (int k = 0; k < 4; ++k) SetBlobReal(blob.data(), 23 + n + 12 * j + 4 * c + k, q[k]);
    }
  blob[1] = static_cast<int32_t>(blob.size());
  return blob;
}

// A StraightLine (company 0, no placement) from (x0, y0, 0) to (x1, y1, 0).
inline std::vector<int32_t> FlatLine(float x0, float y0, float x1, float y1) {
  std::vector<int32_t> blob(64, 0);
  const float p[3] = {x0, y0, 0}, q[3] = {x1, y1, 0};
  const int32_t none = 0, company = 0;
  GEO_BUILD_STRAIGHT_LINE(p, q, &none, nullptr, &company, blob.data());
  blob.resize(blob[1]);
  return blob;
}

} // namespace f7test
