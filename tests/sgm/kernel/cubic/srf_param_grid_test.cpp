// The layout of the surface sample-grid record.
#include <gtest/gtest.h>

#include "sgm/kernel/cubic/params/srf_param_grid.h"

namespace {

using namespace srf_param_grid;

TEST(SrfParamGrid, SizesByKind) {
  EXPECT_EQ(SizeWords(2, 2, 0, false, 0), 46); // 6 + 2 + 2 + 36
  EXPECT_EQ(SizeWords(2, 2, 3, false, 0), 46 + 12);
  EXPECT_EQ(SizeWords(2, 2, 0, true, 0), 46);
  EXPECT_EQ(SizeWords(2, 2, 0, true, 4), 46 + 1 + 40);
}

TEST(SrfParamGrid, SamplesRunWithUFastest) {
  const int32_t nu = 3, nv = 2;
  EXPECT_EQ(SampleOffset(nu, nv, 1, 1), kValues + nu + nv);
  EXPECT_EQ(SampleOffset(nu, nv, 2, 1), kValues + nu + nv + kSampleFloats);
  EXPECT_EQ(SampleOffset(nu, nv, 1, 2), kValues + nu + nv + nu * kSampleFloats);
  EXPECT_EQ(LoopBoxesOffset(nu, nv), SampleOffset(nu, nv, nu, nv) + kSampleFloats);
}

} // namespace
