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

} // namespace f7test
