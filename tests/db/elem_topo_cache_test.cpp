// The element-topology cache: rows loaded once from the ElementTopology
// table, served from memory, kept sorted, and their accessors.
#include <cstring>
#include <string>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "model_db_fixture.h"

namespace {

constexpr int32_t kHex20 = 20;
constexpr int32_t kQuad8 = 8;
constexpr int32_t kQuad4 = 4;

// Fills the ElementTopology table from the template before each test and adds two tools: a way to
// break the next lookup, which tells memory from table, and a way to write extra rows.
class ElemTopoCacheTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    addTemplateTopologies();
  }
  // Makes the next lookup of the engine fail: a call that still answers
  // was served from memory.
  void breakNextLookup() { KdbFaultInjector::failNext(KdbResult::EngineError, "lookup"); }
  // A row of its own, written with the given arrays.
  void addTopology(int32_t id, const std::string& name, int32_t edgeOrder, int32_t edgeEntries,
                   int32_t corners = 2) {
    KdbRef<ElementTopology> t;
    ASSERT_EQ(ElementTopology::insert(t, id, name.c_str(), Db::m_current), KdbResult::Success);
    t.set_shape(2);
    t.set_corners(corners);
    t.set_dimensionality(1);
    t.set_edgeOrder(edgeOrder);
    KdbVarArray<int32_t> edges = t.edges();
    ASSERT_EQ(edges.setSize(edgeEntries), KdbResult::Success);
    // Fills the edge list with the node numbers 1, 2, 1, 2 and so on, which stay valid for the
    // default of two corners.
    for (int32_t i = 0; i < edgeEntries; ++i) edges.set(i, 1 + i % 2);
    KdbVarArray<float> nodes = t.nodes();
    ASSERT_EQ(nodes.setSize(2 * corners), KdbResult::Success);
  }
};

TEST_F(ElemTopoCacheTest, EveryTemplateTopologyReadsBackWithConsistentEdgesAndFaces) {
  // Checked first because the loop below would pass without testing anything if the template were
  // empty.
  ASSERT_EQ(template_.topologies.size(), 40u);
  for (const TemplateTopology& want : template_.topologies) {
    SCOPED_TRACE(want.name);
    const DbElemTopoRecord* row = DbElemTopoFind(want.id, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, want.name.c_str());
    EXPECT_EQ(row->nodeCount, want.nodeCount);
    EXPECT_EQ(row->shape, want.shape);
    EXPECT_EQ(row->degenerateId, want.degenTopology);
    EXPECT_EQ(row->edgeCount, static_cast<int32_t>(want.edges.size()));
    EXPECT_EQ(row->faceCount, static_cast<int32_t>(want.faces.size()));
    EXPECT_EQ(row->valuesPerNode, TemplateTopology::kValuesPerNode);
    // The edges are one flat list with edgeOrder node numbers for each edge. Node numbers count
    // from 1 within the element, so 0 is not accepted here.
    for (int32_t k = 0; k < row->edgeCount * row->edgeOrder; ++k) {
      EXPECT_GE(row->edges[k], 1);
      EXPECT_LE(row->edges[k], row->nodeCount);
    }
    const int32_t per = row->faceEdges + row->faceNodes;
    for (int32_t f = 0; f < row->faceCount; ++f) {
      // The faces array holds one code for each face first, then one block for each face with its
      // edges followed by its nodes. With 6 faces of 4 edges and 16 nodes, the block of face 1
      // starts at 6 + 20 = 26 and the whole array has 126 entries.
      const int32_t* def = row->faces + row->faceCount + f * per;
      for (int32_t k = 0; k < row->faceEdges; ++k) {
        // Unlike the edge list, a face block may contain 0 in an edge or node slot.
        EXPECT_GE(def[k], 0);
        EXPECT_LE(def[k], row->edgeCount);
      }
      for (int32_t k = 0; k < row->faceNodes; ++k) {
        EXPECT_GE(def[row->faceEdges + k], 0);
        EXPECT_LE(def[row->faceEdges + k], row->nodeCount);
      }
    }
  }
  int32_t count = 0;
  EXPECT_EQ(DbElemTopoCount(&count), 0);
  EXPECT_EQ(count, 40);
}

TEST_F(ElemTopoCacheTest, AFortyFirstTopologyIsCachedBesideTheOthers) {
  // Two rows are added to the forty of the template. The template rows are loaded first, so 61
  // becomes the forty-first row in memory and 60, found by its name, the forty-second.
  addTopology(60, "BAR2X", 2, 2);
  addTopology(61, "BAR2Y", 2, 2);
  for (const TemplateTopology& t : template_.topologies) ASSERT_NE(DbElemTopoFind(t.id, nullptr), nullptr);
  const DbElemTopoRecord* extra = DbElemTopoFind(61, nullptr);
  ASSERT_NE(extra, nullptr);
  EXPECT_STREQ(extra->name, "BAR2Y");
  // Id 0 asks for a search by name, and the row found supplies the id.
  const DbElemTopoRecord* other = DbElemTopoFind(0, "BAR2X");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->id, 60);
  // Every row is still there and answers from memory.
  breakNextLookup();
  for (const TemplateTopology& t : template_.topologies) {
    int32_t n = 0;
    ASSERT_EQ(DbElemTopoGetNodeCount(t.id, &n), 0);
    EXPECT_EQ(n, t.nodeCount);
  }
}

TEST_F(ElemTopoCacheTest, AccessorsAnswerFromTheRememberedRowOrTheSortedRows) {
  int32_t n = 0;
  ASSERT_EQ(DbElemTopoGetNodeCount(kHex20, &n), 0);
  EXPECT_EQ(n, 20);
  // The first call has loaded topology 20, so with the next lookup broken these two calls succeed
  // only if they are served from memory.
  breakNextLookup();
  ASSERT_EQ(DbElemTopoGetNodeCount(kHex20, &n), 0);
  int32_t corners = 0;
  ASSERT_EQ(DbFGetElemTopNCorner(kHex20, &corners), 0);
  EXPECT_EQ(corners, 8);
  // The failure has not been used up, since no lookup took place. Without this reset it would hit
  // the load of topology 8 below.
  KdbFaultInjector::reset();

  // Loading 8 moves 20 to the second row; the accessors notice.
  ASSERT_EQ(DbFGetElemTopNCorner(kQuad8, &corners), 0);
  EXPECT_EQ(corners, 4);
  ASSERT_EQ(DbFGetElemTopNCorner(kHex20, &corners), 0);
  EXPECT_EQ(corners, 8);
  ASSERT_EQ(DbElemTopoGetNodeCount(kQuad8, &n), 0);
  EXPECT_EQ(n, 8);
  const DbElemTopoRecord* first = DbElemTopoFind(kQuad8, nullptr);
  const DbElemTopoRecord* second = DbElemTopoFind(kHex20, nullptr);
  // The rows lie next to each other in order of id, so 8 stands directly before 20. Both pointers
  // are taken after both loads, because adding a row can move the others.
  EXPECT_EQ(second - first, 1);
}

TEST_F(ElemTopoCacheTest, EdgeDefinitionsArePaddedToFourAndWrittenBack) {
  // With id 0 the name selects the topology, and the id is written back through the same argument.
  int32_t id = 0;
  char name[32] = "QUAD4";
  int32_t order = -1, edges = -1;
  int32_t nodes[16];
  // Fills the buffer with a pattern that is not 0, so the padding zeros checked below must have
  // been written by the call.
  std::memset(nodes, 0x55, sizeof nodes);
  ASSERT_EQ(DbFGetElemEdgeDef(&id, name, &order, &edges, nodes), 0);
  EXPECT_EQ(id, kQuad4);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(edges, 4);
  // Edge k starts at slot 4 * k whatever its number of nodes. A QUAD4 edge has two, so two zeros
  // follow each pair, and the last edge is given as 1, 4.
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 16),
            (std::vector<int32_t>{1, 2, 0, 0, 2, 3, 0, 0, 3, 4, 0, 0, 1, 4, 0, 0}));
}

TEST_F(ElemTopoCacheTest, TopologyInfoPadsNaturalCoordinatesWithMinusOne) {
  int32_t dim = 0, order = 0, n = 0;
  // Three coordinates for each node. QUAD4 has two dimensions, so the third is filled with -1.
  float parametric[3 * 4];
  ASSERT_EQ(DbFGetElemTopoInfo(kQuad4, &dim, &order, &n, parametric), 0);
  EXPECT_EQ(dim, 2);
  EXPECT_EQ(order, 1);
  ASSERT_EQ(n, 4);
  const TemplateTopology* want = template_.topology(kQuad4);
  for (int32_t node = 0; node < 4; ++node) {
    EXPECT_FLOAT_EQ(parametric[3 * node], static_cast<float>(want->coordinates[node][0]));
    EXPECT_FLOAT_EQ(parametric[3 * node + 1], static_cast<float>(want->coordinates[node][1]));
    EXPECT_EQ(parametric[3 * node + 2], -1.0f);
  }
}

TEST_F(ElemTopoCacheTest, FaceDefinitionsAndTheWholeRecordAgreeWithTheTemplate) {
  const TemplateTopology* want = template_.topology(kHex20);
  int32_t id = kHex20;
  int32_t faces = 0, faceEdges = 0, faceNodes = 0;
  int32_t codes[6], edgeList[6 * 4], nodeList[6 * 16];
  // The name may be null when the id is given. Edges are returned with four slots to a face and
  // nodes with sixteen, whatever the topology uses.
  ASSERT_EQ(DbFGetElemFaceDef(&id, nullptr, &faces, &faceEdges, &faceNodes, codes, edgeList, nodeList), 0);
  ASSERT_EQ(faces, 6);
  EXPECT_EQ(faceEdges, 4);
  for (int32_t f = 0; f < faces; ++f) {
    EXPECT_EQ(codes[f], want->faces[f].code);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(edgeList[4 * f + k], want->faces[f].edges[k]);
    // For HEX20 the node slots stay 0, and the faces are described by their edges alone.
    for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(nodeList[16 * f + k], 0);
  }

  int32_t v[17] = {};
  int32_t allEdges[48], faceCodes[6], faceDefs[126];
  float leading[448], parametric[448];
  char name[32] = {};
  // The id is both input and output, so it is set again before the second call.
  id = kHex20;
  ASSERT_EQ(DbElemTopoGetAll(&id, name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                             &v[10], &v[11], &v[12], &v[13], &v[14], allEdges, faceCodes, faceDefs, leading,
                             parametric),
            0);
  EXPECT_STREQ(name, "HEX20");
  EXPECT_EQ(v[2], 20);                      // node count
  EXPECT_EQ(v[7], 12);                      // edges
  EXPECT_EQ(v[13], 8);                      // shape
  EXPECT_EQ(v[14], want->degenTopology);
  // Here the edges are packed by their real size: 12 edges of 3 nodes fill 36 entries, without the
  // padding to four that the edge accessor adds.
  EXPECT_EQ(std::vector<int32_t>(allEdges, allEdges + 36), want->edgeArray());
  const std::vector<float> nodeArray = want->nodeArray();
  // The template's node array holds 20 * 4 = 80 leading values and then 20 * 3 = 60 parametric
  // ones. The record returns the two parts in separate buffers, so the comparison starts at 80.
  EXPECT_EQ(std::vector<float>(parametric, parametric + 60), std::vector<float>(nodeArray.begin() + 80, nodeArray.end()));
}

// The same miss has different statuses. The shape accessor gives a general one, while the edge and
// face definitions tell whether the id or the name was not found, and the search for an id by name
// has its own.
TEST_F(ElemTopoCacheTest, UnknownTopologiesGiveEachAccessorsStatus) {
  int32_t out = 0, order = 0, count = 0;
  EXPECT_EQ(DbFGetElemShape(999, &out), kDbElemTopoUnknown);
  int32_t id = 999;
  EXPECT_EQ(DbFGetElemEdgeDef(&id, nullptr, &order, &count, nullptr), kDbElemTopoUnknownId);
  id = 0;
  char name[32] = "NOPE";
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(DbFGetElemFaceDef(&id, name, &a, &b, &c, nullptr, nullptr, nullptr), kDbElemTopoUnknownName);
  EXPECT_EQ(DbElemTopoIdByName("NOPE", &out), kDbElemTopoNameUnknown);
  EXPECT_EQ(DbElemTopoIdByName("Bar2", &out), kDbElemTopoNameUnknown);  // names match case for case
  EXPECT_EQ(DbElemTopoIdByName("BAR2", &out), 0);
  EXPECT_EQ(out, 2);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ElemTopoCacheTest, AnEngineErrorDuringTheLoadIsSilentAndGives13000002) {
  breakNextLookup();
  int32_t id = kHex20, order = 0, count = 0;
  // The edge accessor tells a failed load from a missing topology. The shape accessor further down
  // does not and gives kDbElemTopoUnknown for the same engine error.
  EXPECT_EQ(DbFGetElemEdgeDef(&id, nullptr, &order, &count, nullptr), kDbElemTopoLoadFailed);
  EXPECT_LT(DbLastSqlCode, 0);
  breakNextLookup();
  int32_t shape = 0;
  EXPECT_EQ(DbFGetElemShape(kHex20, &shape), kDbElemTopoUnknown);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
  // Nothing half-loaded stays: the next call loads the row.
  ASSERT_EQ(DbFGetElemShape(kHex20, &shape), 0);
  EXPECT_EQ(shape, 8);
}

TEST_F(ElemTopoCacheTest, AnExceptionDuringTheLoadLeavesNoRow) {
  // The exception strikes while the values of a row that was found are being read. The half-filled
  // row must be dropped, or the next call would serve it from memory.
  KdbFaultInjector::throwNext(KdbResult::EngineError, "getValue");
  EXPECT_EQ(DbElemTopoFind(kHex20, nullptr), nullptr);
  // An exception leaves the SQL code at 0, whereas the engine error in the previous test makes it
  // negative.
  EXPECT_EQ(DbLastSqlCode, 0);
  const DbElemTopoRecord* row = DbElemTopoFind(kHex20, nullptr);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->nodeCount, 20);
}

TEST_F(ElemTopoCacheTest, AfterTheResetEveryAccessorLoadsAgain) {
  int32_t n = 0;
  ASSERT_EQ(DbElemTopoGetNodeCount(kHex20, &n), 0);
  DbElemTopoCacheReset();
  breakNextLookup();
  // With the next lookup broken, the failure proves that the row is no longer in memory. The
  // injected error is used up here, so the following call loads the row normally.
  EXPECT_EQ(DbElemTopoGetNodeCount(kHex20, &n), kDbElemTopoUnknown);
  ASSERT_EQ(DbElemTopoGetNodeCount(kHex20, &n), 0);
  // id 0 and no name empties the cache as well.
  EXPECT_EQ(DbElemTopoFind(0, nullptr), nullptr);
  breakNextLookup();
  EXPECT_EQ(DbElemTopoGetNodeCount(kHex20, &n), kDbElemTopoUnknown);
}

TEST_F(ElemTopoCacheTest, RowsBeyondTheRecordOrWithoutEdgeOrderDoNotBreakTheCache) {
  addTopology(70, "LONG", 2, 50);  // 50 edge entries: more than a record holds
  EXPECT_EQ(DbElemTopoFind(70, nullptr), nullptr);
  addTopology(71, "NOEDGEORDER", 0, 4, 0);  // nothing to divide by
  EXPECT_EQ(DbElemTopoFind(71, nullptr), nullptr);
  // Adds a row to the cache directly, without the table. An edge order of 5 is refused and 2 is
  // accepted.
  DbElemTopoRecord row{};
  row.id = 72;
  row.edgeOrder = 5;
  EXPECT_EQ(DbElemTopoCacheAdd(row), kDbElemTopoLoadFailed);
  row.edgeOrder = 2;
  EXPECT_EQ(DbElemTopoCacheAdd(row), 0);
  // This test writes no table row for 72, so finding it shows that it comes from memory, and both
  // calls must give the same address.
  EXPECT_EQ(DbElemTopoFind(72, nullptr), DbElemTopoFind(72, nullptr));
  EXPECT_NE(DbElemTopoFind(72, nullptr), nullptr);
}

TEST_F(ElemTopoCacheTest, ShapesCountsAndIdsOfManyTopologies) {
  const int32_t ids[] = {kHex20, 999, 1};
  int32_t shapes[3], counts[3];
  // An unknown id among the others does not fail the call: 999 gets shape 0 and count 0, and its
  // neighbours are still filled.
  ASSERT_EQ(DbElemTopoShapesAndCounts(3, ids, shapes, counts), 0);
  EXPECT_EQ(std::vector<int32_t>(shapes, shapes + 3), (std::vector<int32_t>{8, 0, 1}));
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{20, 0, 1}));
  std::vector<int32_t> all(45, -1);
  ASSERT_EQ(DbElemTopoIds(45, all.data()), 0);
  EXPECT_EQ(DbLastSqlCode, 0);
  // Forty ids fill slots 0 to 39 and the rest keep their -1, so the caller must know the count to
  // find the end.
  EXPECT_EQ(all[39] != -1 && all[40] == -1, true);
  int32_t firstTwo[2];
  // A short buffer receives as many ids as fit, in the same order as the full list, and the call
  // still succeeds.
  ASSERT_EQ(DbElemTopoIds(2, firstTwo), 0);
  EXPECT_EQ(firstTwo[0], all[0]);
}

}  // namespace

namespace {

// These forms hand back the status through their last pointer, and a name is followed by its
// length at the end of the argument list.
TEST_F(ElemTopoCacheTest, ByReferenceFormsPassEveryArgumentByAddress) {
  int32_t id = kHex20, n = 0, status = -1;
  DB_GET_ELEM_TOP_NNODES(&id, &n, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(n, 20);
  DB_GET_ELEM_TOP_NMIDBODY(&id, &n, &status);
  EXPECT_EQ(n, 0);
  id = 27;
  DB_GET_ELEM_TOP_NMIDFACE(&id, &n, &status);
  EXPECT_EQ(n, 1);
  DB_GET_ELEM_DIMENS(&id, &n, &status);
  EXPECT_EQ(n, 3);
  id = 999;
  DB_GET_ELEM_TOP_NCORNER(&id, &n, &status);
  EXPECT_EQ(status, kDbElemTopoUnknown);

  // The whole record by a blank-padded name, the name written back padded.
  char name[12];
  // Twelve bytes padded with blanks and without a terminator. The padding must be ignored in the
  // search and put back when the name is returned.
  std::memcpy(name, "QUAD4       ", 12);
  id = 0;
  int32_t v[17] = {};
  int32_t edges[48], codes[6], defs[126];
  float leading[448], parametric[448];
  DB_GET_ELEM_TOP_DEF(&id, name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                      &v[11], &v[12], &v[13], &v[14], edges, codes, defs, leading, parametric, &status, 12);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(id, kQuad4);
  EXPECT_EQ(v[2], 4);
  EXPECT_EQ(std::string(name, 12), "QUAD4       ");
}

}  // namespace
