// Break parameters of composite curves and surfaces.
#include <gtest/gtest.h>

#include <vector>

#include "../tess/tess_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

using f7test::Composite;
using f7test::GeometryBlob;
using f7test::Segment;

std::vector<float> Split(const GeometryBlob& c) {
  const int32_t* tail = c.words.data() + c.words[5] - 1;
  std::vector<float> list(64, -1.0f);
  int32_t n = -1;
  PTS_PARAM_SPLIT(tail, &n, list.data());
  list.resize(size_t(std::max(n, 0)));
  return list;
}

TEST(CompositeBreaks, MembersMeetAtTheirJoints) {
  const GeometryBlob c = Composite({Segment({0, 0, 0}, {4, 0, 0}), Segment({4, 0, 0}, {10, 0, 0})}, {0, 0.4f, 1});
  EXPECT_EQ(Split(c), (std::vector<float>{0, 0.4f, 1}));
}

TEST(CompositeBreaks, ANestedCompositeEndsTheList) {
  const GeometryBlob inner = Composite({Segment({4, 0, 0}, {6, 0, 0})}, {0, 1});
  const GeometryBlob c =
      Composite({Segment({0, 0, 0}, {4, 0, 0}), inner, Segment({6, 0, 0}, {10, 0, 0})}, {0, 0.25f, 0.5f, 1});
  EXPECT_EQ(Split(c), (std::vector<float>{0, 0.25f}));
}

TEST(SurfaceBreaks, ATypeOutsideTheSurfacesGivesTheUnitLists) {
  for (int32_t type : {105, 1000, 1051}) {
    std::vector<int32_t> blob(30, 0);
    blob[0] = type;
    blob[1] = 30;
    blob[5] = 30;
    std::vector<float> list(8, -1.0f);
    int32_t nu = 0, nv = 0, cap = 8;
    int64_t aux = -1;
    SRF_SPLIT_PARAMS(blob.data(), &cap, list.data(), &nu, &nv, &aux);
    EXPECT_EQ(nu, 2);
    EXPECT_EQ(nv, 2);
    EXPECT_EQ(aux, 0);
    EXPECT_EQ(std::vector<float>(list.begin(), list.begin() + 4), (std::vector<float>{0, 1, 0, 1}));
  }
}

TEST(SurfaceBreaks, AnExtrudedCompositeGivesItsJointsInU) {
  const GeometryBlob c = Composite({Segment({0, 0, 0}, {4, 0, 0}), Segment({4, 0, 0}, {10, 0, 0})}, {0, 0.4f, 1});
  GeometryBlob s = GeometryBlob::Surface(1026, std::vector<float>(8, 0.0f));
  s.words.insert(s.words.end(), c.words.begin(), c.words.end());
  s.words[1] = int32_t(s.words.size());
  std::vector<float> list(64, -1.0f);
  int32_t nu = 0, nv = 0, cap = 64;
  int64_t aux = -1;
  SRF_SPLIT_PARAMS(s.words.data(), &cap, list.data(), &nu, &nv, &aux);
  ASSERT_EQ(nu, 3);
  ASSERT_EQ(nv, 2);
  EXPECT_EQ(std::vector<float>(list.begin(), list.begin() + 5), (std::vector<float>{0, 0.4f, 1, 0, 1}));
}

} // namespace
