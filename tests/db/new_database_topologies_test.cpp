// A new model database from the template holds every element topology, and
// the session empties the topology cache at close and undo.
#include <set>
#include <string>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "db/util/transaction.h"
#include "model_db_fixture.h"

namespace {

class NewDatabaseTopologies : public SessionDbTest {
 protected:
  // Makes the next engine lookup fail: a call that still answers was served from memory.
  void breakNextLookup() { KdbFaultInjector::failNext(KdbResult::EngineError, "lookup"); }
};

TEST_F(NewDatabaseTopologies, EveryTopologyReadsBackWithEdgesAndFacesOnItsOwnNodes) {
  int32_t count = 0;
  ASSERT_EQ(DbElemTopoCount(&count), 0);
  // Fatal on purpose, since the count sizes the vector that the ids are read into.
  ASSERT_EQ(count, 40);
  std::vector<int32_t> ids(count);
  ASSERT_EQ(DbElemTopoIds(count, ids.data()), 0);
  std::set<std::string> names;
  for (int32_t id : ids) {
    SCOPED_TRACE(id);
    const DbElemTopoRecord* row = DbElemTopoFind(id, nullptr);
    ASSERT_NE(row, nullptr);
    names.insert(row->name);
    // Mid-edge and mid-face nodes are counted per edge and per face. With 8 corners, 12 edges of
    // one mid node and no face or body nodes, the sum is 8 + 1 * 12 = 20.
    EXPECT_EQ(row->nodeCount, row->corners + row->midEdges * row->edgeCount + row->midFaces * row->faceCount +
                                  row->midBodies);
    EXPECT_GE(row->nodeCount, 1);
    // The edges lie flat, edgeOrder node numbers for each, and node numbers start at 1.
    for (int32_t k = 0; k < row->edgeCount * row->edgeOrder; ++k) {
      EXPECT_GE(row->edges[k], 1);
      EXPECT_LE(row->edges[k], row->nodeCount);
    }
    const int32_t per = row->faceEdges + row->faceNodes;
    for (int32_t f = 0; f < row->faceCount; ++f) {
      // The first faceCount entries are not part of the face definitions and are skipped. Each
      // face then has a block of edge numbers followed by node numbers: with 6 faces of 4 edges
      // and 8 nodes, face 2 starts at 6 + 2 * 12 = 30.
      const int32_t* def = row->faces + row->faceCount + f * per;
      for (int32_t k = 0; k < row->faceEdges; ++k) EXPECT_LE(def[k], row->edgeCount);
      for (int32_t k = 0; k < row->faceNodes; ++k) EXPECT_LE(def[row->faceEdges + k], row->nodeCount);
    }
    // An id of 0 means that there is no degenerate form; any other must be a topology in the same
    // database.
    if (row->degenerateId != 0) {
      EXPECT_NE(DbElemTopoFind(row->degenerateId, nullptr), nullptr);
    }
  }
  EXPECT_EQ(names.size(), 40u);
}

TEST_F(NewDatabaseTopologies, EveryRowOfTheShapeTableNamesATopologyOfThatShapeAndSize) {
  const FemShapeTopology* table = femShapeTable();
  for (int32_t r = 0; r < kFemShapeTableRows; ++r) {
    SCOPED_TRACE(table[r].topology);
    int32_t topology = 0;
    // Goes from shape and node count to a topology, then back from that topology to both.
    ASSERT_EQ(FemGetCorvala25Etop(table[r].shape, table[r].nodeCount, &topology), 0);
    int32_t shape = 0, nodes = 0;
    ASSERT_EQ(DbFGetElemShape(topology, &shape), 0);
    ASSERT_EQ(DbElemTopoGetNodeCount(topology, &nodes), 0);
    EXPECT_EQ(shape, table[r].shape);
    EXPECT_EQ(nodes, table[r].nodeCount);
  }
}

TEST_F(NewDatabaseTopologies, CloseAndUndoEmptyTheCache) {
  int32_t n = 0;
  // Fills the cache. Without this read the failing lookup after the undo would prove nothing.
  ASSERT_EQ(DbElemTopoGetNodeCount(20, &n), 0);
  ASSERT_EQ(DbUndoLastOperation(), 0);
  breakNextLookup();
  EXPECT_EQ(DbElemTopoGetNodeCount(20, &n), kDbElemTopoUnknown);
  KdbFaultInjector::reset();
  // Loads the topology again, so that the second half tests the close by itself.
  ASSERT_EQ(DbElemTopoGetNodeCount(20, &n), 0);
  ASSERT_EQ(reopen(), 0);
  breakNextLookup();
  EXPECT_EQ(DbElemTopoGetNodeCount(20, &n), kDbElemTopoUnknown);
}

}  // namespace
