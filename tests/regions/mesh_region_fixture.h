#pragma once
// The region database with the template's element topologies and helpers
// that make nodes, elements and the FEM-region rows of evaluated entities;
// the cached evaluators are reset around each test.
#include <vector>

#include "db/fa/lbc/lbc_fem_writers.h"
#include "db/fem/fem_create.h"
#include "region_fixture.h"
#include "regions/femeval/region_entries.h"

class MeshRegionTest : public RegionDbTest {
 protected:
  static constexpr int32_t kHex20 = 20;
  static constexpr int32_t kQuad4 = 4;

  void SetUp() override {
    RegionDbTest::SetUp();
    addTemplateTopologies();
    LbcRegnResetEvaluators();
  }
  void TearDown() override {
    LbcRegnResetEvaluators();
    RegionDbTest::TearDown();
  }
  static void makeNodes(std::vector<int32_t> ids) {
    std::vector<float> xyz(3 * ids.size(), 0.0f);
    std::vector<int32_t> frames(ids.size(), 0);
    int32_t failing = 0;
    ASSERT_EQ(DbFCreateNodes(int32_t(ids.size()), frames.data(), frames.data(), xyz.data(), 1, ids.data(), &failing),
              0);
  }
  // Element id with its nodes, on geometry (kind, geometryId) unless kind 0.
  static void makeElement(int32_t id, int32_t topology, std::vector<int32_t> nodes, int32_t kind = 0,
                          int32_t geometryId = 0) {
    const int32_t maxNodes = int32_t(nodes.size());
    int32_t failing = 0;
    ASSERT_EQ(DbFCreateElems(1, maxNodes, &topology, &kind, &geometryId, nodes.data(), 1, &id, &failing), 0);
  }
  // FEM-region rows of the Load/BC: one per (type, id, sub id, region).
  struct Row {
    int32_t type, id, subId, region;
  };
  static void evaluated(int32_t lbcId, const std::vector<Row>& rows) {
    std::vector<int32_t> types, ids, subIds, regions, zeros(rows.size(), 0);
    for (const Row& r : rows) {
      types.push_back(r.type);
      ids.push_back(r.id);
      subIds.push_back(r.subId);
      regions.push_back(r.region);
    }
    ASSERT_EQ(DbCreateLbcFemRegionData(lbcId, int32_t(rows.size()), types.data(), ids.data(), subIds.data(),
                                       zeros.data(), regions.data(), zeros.data(), nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
              0);
  }
};
