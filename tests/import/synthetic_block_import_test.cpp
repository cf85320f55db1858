// The import benchmark's synthetic block, imported whole into a new
// database: the counts of every family it holds reach the log, and its
// nodes and bricks are stored where the grid puts them.
#include "../../bench/support/synthetic_model.h"
#include "import/import_test_log.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/ep/phys_prop_region.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "support/output_capture.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Supplies the directory, log and product identity for whole imports. Each test creates a database
// file from the template, imports into it by path, and only then opens it to look at what was
// stored.
class SyntheticBlockImportTest : public testing::Test
{
protected:
    void SetUp() override { DbInitProductIdentity(); }
    void TearDown() override
    {
        // A fatal assertion can end a test before the database is opened, so closing depends on
        // whether one is open.
        if (DbIsOpen())
            DbCloseDatabase();
    }

    // TearDown runs before these members are destroyed, so the database is closed before the
    // directory object goes away.
    f7test::OutputCapture capture_;
    TempDir dir_;
    TestLog out_;
};

TEST_F(SyntheticBlockImportTest, BlockOfTwoImportsItsCounts)
{
    const std::string path = dir_.file("block.db");
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    synth::BrickBlockModel model(2, path);
    const synth::BlockCounts counts = synth::CountsOf(2);
    // The literal numbers in the log lines below rest on these counts: a block of 2 has 3 x 3 x 3
    // = 27 nodes and 2 x 2 x 2 = 8 bricks, and its group has 9 nodes.
    ASSERT_EQ(counts.nodes, 27);
    ASSERT_EQ(counts.elements, 8);
    ASSERT_EQ(counts.groupNodes, 9);

    CFMFeaModel target;
    target.ReadFromFeaModel(&model, out_.log);
    for (const char* line :
         {"Total 27 Node(s) To Be Exported. ", "Total 8 Element(s) To Be Exported. ",
          "Total 1 Group(s) To Be Exported.", "Total 1 Material(s) To Be Exported.",
          "Total 1 LBC(s) To Be Exported. ", "Total 1 Loadcase(s) To Be Exported. ",
          "Export of Elements Complete.", "Translation Is Completed Successfully."})
        EXPECT_TRUE(out_.has(line)) << line << "\n" << out_.text();
    EXPECT_EQ(out_.text().find("ERROR"), std::string::npos) << out_.text();

    ASSERT_EQ(DbOpenDatabase(path.c_str()), 0);
    // The nodes are counted by walking the table until the iterator gives null, independently of
    // the totals in the log.
    DbNodeIterator nodes;
    ASSERT_EQ(mDbInitNodes(&nodes), 0);
    int stored = 0;
    while (mDbNextNode(&nodes) != nullptr)
        ++stored;
    EXPECT_EQ(stored, 27);
    int32_t elements = 0;
    ASSERT_EQ(mDbGetElementCount(&elements), 0);
    EXPECT_EQ(elements, 8);

    // Node 17 is grid point (1, 2, 1); brick 8 is the one at (1, 1, 1).
    DbNodeRecord* node = nullptr;
    // Ids start at 1 and run fastest along x, with 3 nodes to a row and 9 to a layer: 1 + 1 + 2 *
    // 3 + 1 * 9 = 17.
    ASSERT_EQ(mDbGetNode(17, &node), 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->x, 1.0);
    EXPECT_EQ(node->y, 2.0);
    EXPECT_EQ(node->z, 1.0);
    // The brick's lowest corner is node 1 + 1 + 3 + 9 = 14. The four nodes of the lower face go
    // round its edge, 14, 15, 18, 17, and the upper face repeats them with 9 added.
    std::vector<int32_t> brick(8, 0);
    ASSERT_EQ(mDbGetElementNodeIds(8, 8, brick.data()), 0);
    EXPECT_EQ(brick, (std::vector<int32_t>{14, 15, 18, 17, 23, 24, 27, 26}));
}

// The one property's region takes the bricks through the bulk path: each
// once, in the order the model lists them, each answering to the region.
TEST_F(SyntheticBlockImportTest, PropertyRegionHoldsEveryElementOnceInOrder)
{
    const std::string path = dir_.file("block.db");
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    synth::BrickBlockModel model(3, path);
    const int32_t elements = static_cast<int32_t>(synth::CountsOf(3).elements);
    ASSERT_EQ(elements, 27);

    CFMFeaModel target;
    target.ReadFromFeaModel(&model, out_.log);
    ASSERT_TRUE(out_.has("Translation Is Completed Successfully.")) << out_.text();
    EXPECT_EQ(out_.text().find("DbFAssociateElementToRegion failed"), std::string::npos)
        << out_.text();

    ASSERT_EQ(DbOpenDatabase(path.c_str()), 0);
    int32_t regions = 0;
    ASSERT_EQ(fcntrgid(&regions), 0);
    // The id query below has room for a single id, so there must be exactly one region before it
    // is made.
    ASSERT_EQ(regions, 1);
    int32_t regionId = 0;
    ASSERT_EQ(DbGetPhysPropRegionIds(1, &regionId), 0);
    KdbRef<PhysPropRegion> region;
    ASSERT_EQ(DbLookupPhysPropRegion(regionId, &region, Db::m_current), 0);

    // Room for more than the bricks: a doubled member would show.
    int32_t capacity = 2 * elements;
    std::vector<int32_t> kinds(static_cast<size_t>(capacity), 0);
    std::vector<int32_t> ids(static_cast<size_t>(capacity), 0);
    // The capacity goes in as the room in both arrays, 54 for 27 bricks, and comes back as the
    // number of entries written.
    ASSERT_EQ(DbAppRegionBundleEntities(region.appRegionBundle(), kDbRegionSelectAll, &capacity,
                                        kinds.data(), ids.data(), nullptr),
              0);
    ASSERT_EQ(capacity, elements);
    // Entry i has to be element i + 1, which checks order and uniqueness together. The lookup from
    // element to region then checks the link in the other direction.
    for (int32_t i = 0; i < elements; ++i)
    {
        EXPECT_EQ(kinds[static_cast<size_t>(i)], 124) << i;
        EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1) << i;
        int32_t of = 0;
        EXPECT_EQ(DbGetPhysPropRegionOfElem(i + 1, &of), 0) << i;
        EXPECT_EQ(of, regionId) << i;
    }
}

} // namespace
