#pragma once
// A store with helpers that make nodes and elements the way the element
// creation does, and a few element topologies in the topology cache.
#include <cstdint>
#include <vector>

#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "store_fixture.h"

namespace meshtest {

// Topology ids of the rows put into the cache.
constexpr int32_t kQuad4 = 3;
constexpr int32_t kQuad8 = 4;
constexpr int32_t kHex8 = 9;

void addTopologies();

DbPersistentPtr makeNode(int32_t id, double x = 0, double y = 0, double z = 0, bool visible = true);
// Node ids 0 are empty slots; every distinct node gets the element once.
DbPersistentPtr makeElement(int32_t id, int32_t topology, const std::vector<int32_t>& nodes, bool visible = true);
int32_t elementCountOf(int32_t nodeId);

} // namespace meshtest

class MeshTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
