// Orientation of evaluated values: scalars flipped where the element
// direction opposes the geometry's, vectors turned between the frames, and
// the variables that own value slices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loadsbcs/femeval/value_orientation.h"
#include "utilities/util/vector_math.h"

namespace {

float noData() {
  float f = 0;
  const int32_t bits = NoDataMarker;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool isNoData(float f) {
  int32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits == NoDataMarker;
}

TEST(FlipByReference, OnlyTheFirstComponentFlipsWhereTheDirectionsOppose) {
  // Locations: opposed, perpendicular (d = 0), aligned, opposed without data.
  const std::vector<float> elem = {1, 0, 0, 0, 1, 0, 1, 0, 0, -1, 0, 0};
  const std::vector<float> geo = {-1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0};
  std::vector<float> values = {2, 3, 4, 5, 6, 7, 8, 9, 10, noData(), 1, 1};
  const int32_t sets = 1, L = 4;
  LBC_FLIP_BY_REFERENCE(&sets, &L, elem.data(), geo.data(), values.data());
  EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 9), (std::vector<float>{-2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(isNoData(values[9]));
  EXPECT_EQ(values[10], 1);
}

TEST(TransformVectors, NoDataBecomesZeroAndVectorsTurnFromTheGeometryFrameIntoTheElementFrame) {
  // Geometry frame: identity; element frame: a quarter turn about z.
  const std::vector<float> geo = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::vector<float> elem = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::vector<float> values = {1, 0, noData()};
  const int32_t sets = 1, L = 1;
  LBC_TRANSFORM_VECTORS(&sets, &L, elem.data(), geo.data(), values.data());
  EXPECT_FLOAT_EQ(values[0], 0);
  EXPECT_FLOAT_EQ(values[1], 1);
  EXPECT_FLOAT_EQ(values[2], 0);
}

TEST(OrientVectors, OnlyEvalFlagTwoVariablesChangeAndFlagZeroOwnsNoSlice) {
  // Variables: flag 0 (no slice), flag 1 scalar, flag 2 scalar; one location, opposed.
  const std::vector<float> elem = {1, 0, 0}, geo = {-1, 0, 0}, frame = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int32_t nVars = 3, sv[3] = {0, 0, 0}, flags[3] = {0, 1, 2}, L = 1;
  struct Case {
    int32_t dim, femType;
    float second;
  } cases[] = {{2, 153, -5}, {3, 153, 5}, {2, 154, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dim << "/" << c.femType);
    std::vector<float> values = {4, 0, 0, 5, 0, 0};
    LBC_ORIENT_VECTORS(&nVars, sv, flags, &L, &c.dim, &c.femType, elem.data(), frame.data(), geo.data(),
                       frame.data(), values.data());
    EXPECT_EQ(values[0], 4);
    EXPECT_EQ(values[3], c.second);
  }
}

TEST(GeoElemTransOffSet, TheRegionsSliceOfEachBlockIsOrientedInPlace) {
  // Two evaluated variables, blocks of F = 3 locations; the region is the
  // middle location.
  const int32_t nVars = 2, sv[2] = {0, 1}, flags[2] = {2, 2}, L = 1, F = 3, dim = 2, fem = 124;
  const std::vector<float> elemDir = {0, 0, 1}, geoDir = {0, 0, -1};
  const std::vector<float> geo = {1, 0, 0, 0, 1, 0, 0, 0, 1}, elem = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::vector<float> values = {9, 9, 9, 3, 0, 0, 9, 9, 9, 9, 9, 9, 1, 0, 0, 9, 9, 9};
  EXPECT_EQ(LbcGeoElemTransOffSet(&nVars, sv, flags, &L, &dim, &fem, elemDir.data(), elem.data(), geoDir.data(),
                                  geo.data(), values.data() + 3, &F),
            0);
  EXPECT_EQ(values[3], -3);
  EXPECT_FLOAT_EQ(values[12], 0);
  EXPECT_FLOAT_EQ(values[13], 1);
  EXPECT_EQ(values[0], 9);
  EXPECT_EQ(values[15], 9);
}

}  // namespace
