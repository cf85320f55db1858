// The fetch of a Load/BC region's unevaluated entities through the family
// its kind needs, their counts, and the size estimate of its FEM data.
#include <gtest/gtest.h>

#include <vector>

#include "loadsbcs/femeval/region_fetch.h"
#include "regions/mesh_region_fixture.h"

namespace {

// Fetches the entities of a region that have no evaluated row yet, counts them and estimates the
// size of their FEM data. Each test fills regions and, where needed, marks entities as evaluated,
// then compares what comes back. The fetch helper owns the output buffers and hands back the ids
// and sub ids cut to the returned count.
class RegionFetch : public MeshRegionTest {
 protected:
  struct Fetched {
    int32_t status, count;
    std::vector<int32_t> ids, subIds;
  };
  static Fetched fetch(int32_t lbcId, int32_t regionId, const int32_t flags[3], int32_t femType) {
    // The count goes in as 8, the room in the buffers, and comes back as the number of entities
    // found.
    Fetched f{0, 8, std::vector<int32_t>(8), std::vector<int32_t>(8)};
    std::vector<int32_t> t(8), assoc(8), nodes(64), positions(64), g1(8), g2(8);
    const int32_t dynamic = 0;
    f.status = LBC_DB_GET_UNEVAL(&lbcId, &regionId, &dynamic, flags, &femType, &f.count, t.data(), f.ids.data(),
                                 f.subIds.data(), assoc.data(), nodes.data(), positions.data(), g1.data(), g2.data());
    f.ids.resize(size_t(f.count));
    f.subIds.resize(size_t(f.count));
    return f;
  }
};

TEST_F(RegionFetch, AFemNamedRegionComesThroughTheFemFamilyWithoutItsEvaluatedEntities) {
  makeNodes({1, 2, 3, 4, 5, 6});
  makeElement(10, kQuad4, {1, 2, 5, 4});
  makeElement(12, kQuad4, {2, 3, 6, 5});
  const int32_t id = newLbc();
  fillRegion(id, 1, {123}, {3});
  fillRegion(id, 2, {154, 154}, {12, 10}, {3, 1});
  // Of the pairs 12/3 and 10/1 in region 2, this marks 10/1 as done, so the fetch should return
  // 12/3 alone.
  evaluated(id, {{154, 10, 1, 2}});
  const int32_t flags[3] = {0, 1, 0};
  const Fetched f = fetch(id, 2, flags, 123);  // the flag wins over the type
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.ids, (std::vector<int32_t>{12}));
  EXPECT_EQ(f.subIds, (std::vector<int32_t>{3}));
  const int32_t nodal[3] = {0, 0, 0};
  // With the flags at 0 the type 123 decides, and node 3 has no evaluated row, so it is returned.
  const Fetched n = fetch(id, 1, nodal, 123);
  EXPECT_EQ(n.ids, (std::vector<int32_t>{3}));
}

TEST_F(RegionFetch, ARegionThatIsNeitherOfTheTwoGivesMinusOne) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123}, {3});
  const int32_t flags[3] = {};
  // Only regions 1 and 2 are accepted; 3 is refused through the status.
  EXPECT_EQ(fetch(id, 3, flags, 123).status, -1);
}

TEST_F(RegionFetch, CountsFollowTheFemTypeAndSizesTheCategory) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123, 123}, {3, 4, 5});
  int32_t count = -1;
  const int32_t region = 1, nodes = 123, other = 125, option = 0;
  EXPECT_EQ(LBC_DB_COUNT_UNEVAL(&id, &region, &nodes, &option, &count), 0);
  EXPECT_EQ(count, 3);
  // The region holds nodes, so asking for type 125 succeeds with a count of 0.
  EXPECT_EQ(LBC_DB_COUNT_UNEVAL(&id, &region, &other, &option, &count), 0);
  EXPECT_EQ(count, 0);
  struct Case {
    // The region holds three entities, so the sizes are 3 times a factor: 1 for category 1 or
    // dimension 0, and for category 3 otherwise 4, 16 or 64 by dimension and type (3 * 64 = 192).
    // Index 3 gives 0.
    int32_t category, dim, femType, index, size;
  } cases[] = {{1, 2, 124, 1, 3}, {3, 1, 124, 1, 12}, {3, 2, 154, 1, 12}, {3, 2, 153, 1, 48},
               {3, 3, 153, 1, 48}, {3, 3, 124, 1, 192}, {3, 0, 124, 1, 3}, {3, 3, 124, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.category << "/" << c.dim << "/" << c.femType << "/" << c.index);
    int32_t size = -1;
    EXPECT_EQ(LBC_SIZE_FEM_BY_AR(&id, &c.category, &c.dim, &c.femType, &c.index, &size), 0);
    EXPECT_EQ(size, c.size);
  }
}

}  // namespace
