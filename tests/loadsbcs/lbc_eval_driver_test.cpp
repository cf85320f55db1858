// The Load/BC evaluation driver on small meshes: what is written for a
// Load/BC and when nothing is, a list that goes on or stops, measured
// values, node analysis frames and the two-region restart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fem/node_queries.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "loadsbcs/fem_rows_reader.h"
#include "loadsbcs/main/lbc_eval_driver.h"
#include "regions/mesh_region_fixture.h"
#include "support/output_capture.h"

namespace {

// Each test builds on the same start: quadrilateral 10 on nodes 1 to 4, a coordinate frame and
// default analysis code 2. A test then creates a Load/BC with lbc(), gives it entities with
// fillRegion() and values with data(), runs the driver and compares what readFemRows() and
// evaluatedFlag() return. Region and data must be in place before the run, because a Load/BC
// already flagged as evaluated is passed over.
class LbcEvalDriver : public MeshRegionTest {
protected:
    static constexpr int32_t kEdgeType = 16;  // one region of element edges, category 2

    void SetUp() override
    {
        MeshRegionTest::SetUp();
        // Both categories get both regions, so a category 2 Load/BC of this type can still list
        // nodes in region 1. The analysis frame cases need that to vary the category alone.
        for (int16_t category : {1, 2}) {
            targetTypes(type_, 1, category, 1, "GEO_NODAL", "FEM_NODAL");
            targetTypes(type_, 2, category, 2, "SURFACE_EDGE", "ELEM_EDGE_2D");
        }
        edgeType_ = makeType(kEdgeType, 1);
        targetTypes(edgeType_, 1, 2, 2, "SURFACE_EDGE", "ELEM_EDGE_2D");
        nodes({{1, 0, 0, 0}, {2, 2, 0, 0}, {3, 2, 1, 0}, {4, 0, 1, 0}});
        makeElement(10, kQuad4, {1, 2, 3, 4});
        const float origin[3] = {}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // The frame's axes are the global ones, so tests can recognise it only by its label, not
        // by turned values.
        int32_t label = kFrame, next = 0;
        ASSERT_EQ(DbFCreateCoordinateFrame(&label, 1, origin, axes, &next), 0);
        defaultCode(2);
    }
    static void targetTypes(const KdbRef<LbcType>& type, int32_t regionId, int16_t category, int32_t dim,
                            const char* geo, const char* fem)
    {
        // The lookup must succeed, so makeType() has to have run for the type before this is
        // called.
        KdbRef<ApplicationRegion> region;
        ASSERT_EQ(ApplicationRegion::lookup(region, type, regionId, Db::m_current), KdbResult::Success);
        KdbRef<LbcSelectDatatype> s;
        ASSERT_EQ(LbcSelectDatatype::insert(s, type, category, dim, region, Db::m_current), KdbResult::Success);
        s.set_geoSelectDatatype(geo);
        s.set_femSelectDatatype(fem);
    }
    // Nodes id, x, y, z.
    static void nodes(const std::vector<std::vector<float>>& rows)
    {
        // One array of zeros serves both frame arguments of the node creation. A new node
        // therefore reads back analysis frame 0, which is what the frame cases expect of a node
        // left alone.
        std::vector<int32_t> ids, frames(rows.size(), 0);
        std::vector<float> xyz;
        for (const auto& r : rows) {
            ids.push_back(int32_t(r[0]));
            // Each row needs at least four numbers; a shorter one would be read past its end. The
            // id travels as a float, which is exact for the small ids used here.
            xyz.insert(xyz.end(), r.begin() + 1, r.begin() + 4);
        }
        int32_t failing = 0;
        ASSERT_EQ(DbFCreateNodes(int32_t(ids.size()), frames.data(), frames.data(), xyz.data(), 1, ids.data(),
                                 &failing),
                  0);
    }
    static int32_t lbc(const char* name, int32_t category, int32_t frame = -1, int32_t typeId = kType)
    {
        // The first dimension has to match the one SetUp() registered for region 1: 2 for the edge
        // type in category 2, 1 for the nodal region of the common type. The second entry, 2, fits
        // the common type's edge region.
        const int32_t dims[3] = {category == 2 && typeId == kEdgeType ? 2 : 1, 2, 3};
        int32_t id = 0;
        EXPECT_EQ(DbCreateLbc_New(name, category, typeId, dims, 0, frame, 1.0, nullptr, 1, 1, 0, 0, &id), 0);
        return id;
    }
    static void data(int32_t lbcId, int32_t variable, int32_t sov, int32_t evalFlag, std::vector<float> reals)
    {
        const int32_t none[3] = {}, regions[3] = {1, 0, 0};
        // The call is told there are three reals, so a shorter list is padded with zeros: {4} is
        // passed as 4, 0, 0. The list is taken by value, so the caller's copy keeps its length.
        reals.resize(3, 0.0f);
        ASSERT_EQ(DbCreateLbcInputData(lbcId, variable, 3, sov, 0, evalFlag, 0, " ", reals.data(), none, none,
                                       regions, 0),
                  0);
    }
    static int32_t evaluatedFlag(int32_t lbcId)
    {
        // Starting at -1 keeps a query that stores nothing from passing for either 0 or 1.
        int32_t flag = -1;
        EXPECT_EQ(DbLbcGetEvaluated(lbcId, &flag), 0);
        return flag;
    }
    static int32_t analysisFrame(int32_t node)
    {
        int32_t one = 1, reference = 0, analysis = -9, status = 0;
        float xyz[3];
        DB_GET_NODES(&one, &node, &reference, &analysis, xyz, &status);
        EXPECT_EQ(status, 0);
        return analysis;
    }
    void defaultCode(int32_t id)
    {
        KdbRef<AnalysisCode> code;
        ASSERT_EQ(AnalysisCode::lookup(code, id, Db::m_current), KdbResult::Success);
        control().set_defaultAnalCode(code);
    }

    static constexpr int32_t kFrame = 5;
    KdbRef<LbcType> edgeType_;
};

TEST_F(LbcEvalDriver, ANodalLoadGetsOneRowPerNodeHoldingItsValue)
{
    const int32_t id = lbc("force", 1);
    fillRegion(id, 1, {123, 123, 123}, {1, 2, 3});
    // Passing 1 as the third argument makes this a vector, so the three reals come back together
    // as one value of each row. The scalar tests pass 0 there and check the first component.
    data(id, 1, 1, 1, {1, 2, 3});
    ASSERT_EQ(LBC_EVAL_FEM_LBC(&id), 0);
    const std::vector<FemRowRead> rows = readFemRows(id);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].type, 123);
        EXPECT_EQ(rows[i].id, int32_t(i) + 1);
        ASSERT_EQ(rows[i].values.size(), 1u);
        EXPECT_EQ(rows[i].values[0], (std::vector<float>{1, 2, 3}));
    }
    EXPECT_EQ(evaluatedFlag(id), 1);
}

TEST_F(LbcEvalDriver, NothingIsWrittenForAnEvaluatedOrAnEmptyLoadBc)
{
    const int32_t done = lbc("done", 1);
    fillRegion(done, 1, {123}, {1});
    data(done, 1, 0, 1, {4});
    // The flag is set by hand without any rows being written, so an empty result shows that the
    // driver trusted the flag and did no work.
    ASSERT_EQ(DbLbcSetEvaluated(done, 1), 0);
    EXPECT_EQ(LBC_EVAL_FEM_LBC(&done), 0);
    EXPECT_TRUE(readFemRows(done).empty());

    // This one has data but no region. The run succeeds, yet the flag stays 0, so success alone
    // doesn't mean that values exist.
    const int32_t empty = lbc("empty", 1);
    data(empty, 1, 0, 1, {4});
    EXPECT_EQ(LBC_EVAL_FEM_LBC(&empty), 0);
    EXPECT_EQ(evaluatedFlag(empty), 0);

    // Without data rows only the type's unnamed variable makes it evaluate,
    // to region rows without data rows.
    const int32_t bare = lbc("bare", 1);
    fillRegion(bare, 1, {123, 123}, {1, 2});
    EXPECT_EQ(LBC_EVAL_FEM_LBC(&bare), 0);
    EXPECT_TRUE(readFemRows(bare).empty());
    EXPECT_EQ(evaluatedFlag(bare), 0);
    KdbRef<LbcVariable> v;
    ASSERT_EQ(LbcVariable::insert(v, type_, 1, 1, 9, Db::m_current), KdbResult::Success);
    v.set_databoxLabel("");
    // The same Load/BC can be run again because the run before left its flag at 0; had it been
    // set, this call would return early and write no rows.
    EXPECT_EQ(LBC_EVAL_FEM_LBC(&bare), 0);
    const std::vector<FemRowRead> rows = readFemRows(bare);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].values.empty());
    EXPECT_EQ(evaluatedFlag(bare), 1);
}

TEST_F(LbcEvalDriver, AListGoesOnPastAFailureAndGivesMinusOne)
{
    const int32_t first = lbc("first", 1), last = lbc("last", 1);
    for (int32_t id : {first, last}) {
        fillRegion(id, 1, {123}, {1});
        data(id, 1, 0, 1, {4});
    }
    // No Load/BC 999 is created. It stands between two good ones so that the flag of the last
    // proves the loop went on after the failure.
    const int32_t ids[3] = {first, 999, last}, three = 3, none = 0;
    // A count of zero is no failure, even with ids in the array.
    EXPECT_EQ(LBC_EVAL_FEM_LBCS(&none, ids), 0);
    EXPECT_EQ(LBC_EVAL_FEM_LBCS(&three, ids), -1);
    EXPECT_EQ(evaluatedFlag(first), 1);
    EXPECT_EQ(evaluatedFlag(last), 1);
}

TEST_F(LbcEvalDriver, AFailingLoadBcIsNamedWithItsEntityAndTheOthersAreEvaluated)
{
    // The quadrilateral has edges 1 to 4: edge 7 is none of its.
    const int32_t first = lbc("first", 1), bad = lbc("bad edge", 2, -1, kEdgeType), last = lbc("last", 1);
    for (int32_t id : {first, last}) {
        fillRegion(id, 1, {123}, {1});
        data(id, 1, 0, 1, {4});
    }
    fillRegion(bad, 1, {154}, {10}, {7});
    data(bad, 1, 0, 1, {2});
    // Capturing starts after the Load/BCs are built, so the text searched below comes from the
    // evaluation alone.
    f7test::OutputCapture capture;
    const int32_t ids[3] = {first, bad, last}, three = 3;
    EXPECT_EQ(LBC_EVAL_FEM_LBCS(&three, ids), -1);
    std::string shown;
    for (const f7test::HookCall& c : capture.calls())
        shown += c.text + "\n";
    EXPECT_NE(shown.find("The edge 7 of element 10 is not in the mesh"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Load/BC bad edge was not evaluated; the other Load/BCs are"), std::string::npos) << shown;
    EXPECT_EQ(evaluatedFlag(first), 1);
    // The failing Load/BC must not be flagged, or a later run would pass it over as done.
    EXPECT_EQ(evaluatedFlag(bad), 0);
    EXPECT_EQ(evaluatedFlag(last), 1);
}

TEST_F(LbcEvalDriver, AMeasuredValueStaysUndividedWithoutAMeasureService)
{
    const int32_t id = lbc("per length", 2, -1, kEdgeType);
    fillRegion(id, 1, {154, 154}, {10, 10}, {1, 2});
    // Evaluation flag 3 asks for a value divided by the region's measure, where the other tests
    // use 1. The element's sides are 2 and 1 long, so dividing 8 by a summed length of 3 would
    // give about 2.67; without a measure service both rows keep 8.
    data(id, 1, 0, 3, {8});
    // Old FEM data of a measured value is replaced whole.
    evaluated(id, {{154, 10, 1, 1}});
    ASSERT_EQ(LBC_EVAL_FEM_LBC(&id), 0);
    const std::vector<FemRowRead> rows = readFemRows(id);
    // Two rows, not three: the old row for edge 1 is gone rather than kept beside the new ones.
    ASSERT_EQ(rows.size(), 2u);
    for (const FemRowRead& r : rows) {
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0][0], 8.0f);
    }
    float measure = -1;
    const int32_t types[1] = {154}, elems[1] = {10}, edges[1] = {1};
    EXPECT_EQ(LbcRegionMeasure(1, types, elems, edges, &measure), -3);
    const int32_t mixed[2] = {154, 124}, twice[2] = {10, 10}, subs[2] = {1, 0};
    EXPECT_EQ(LbcRegionMeasure(2, mixed, twice, subs, &measure), -3);  // the service answers before the mix shows
    const int32_t node[1] = {123};
    // A node has no measure, and its type is refused before the service is asked for; otherwise
    // this would give -3 like the calls above.
    EXPECT_EQ(LbcRegionMeasure(1, node, elems, edges, &measure), -5);
}

TEST_F(LbcEvalDriver, NodeAnalysisFramesTakeTheFrameOfANodalLoadBcOnlyWhenAsked)
{
    // The first case meets every condition and is the only one to set the frame. Each other case
    // changes one field of it: the mode, the category, the frame or the analysis code. A wrong
    // result thus points at a single condition.
    struct Case {
        int32_t mode, category, frame, code;
        bool set;
    } cases[] = {
        {0, 1, kFrame, 2, true}, {3, 1, kFrame, 2, false}, {0, 2, kFrame, 2, false},
        {0, 1, -1, 2, false},    {0, 1, kFrame, 1, false},
    };
    int32_t node = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " category " << c.category << " frame " << c.frame
                                        << " code " << c.code);
        defaultCode(c.code);
        // Every case gets its own node, 101 to 105, so the frame set by the first case can't show
        // up in a later one.
        ++node;
        nodes({{float(node), 1, 1, 1}});
        const int32_t id = lbc(("frames" + std::to_string(node)).c_str(), c.category, c.frame);
        fillRegion(id, 1, {123}, {node});
        data(id, 1, 1, 1, {1, 0, 0});
        // Messages of earlier cases are dropped, since the count below must be exactly one or none
        // for this case.
        capture_.clear();
        const float zero = 0;
        // The mode is an argument of this call, unlike LBC_EVAL_FEM_LBC, which takes only the id.
        ASSERT_EQ(LbcEvalFemLbc(id, c.mode, 0, &zero), 0);
        EXPECT_EQ(analysisFrame(node), c.set ? kFrame : 0);
        size_t posted = 0;
        for (const std::string& m : messages())
            posted += m.find("Analysis frame") != std::string::npos;
        EXPECT_EQ(posted, c.set ? 1u : 0u);
    }
}

TEST_F(LbcEvalDriver, TwoRegionsAreWrittenAfreshWithTheirSetOrdersFromOne)
{
    const int32_t id = newLbc("pair");
    fillRegion(id, 1, {123, 123}, {1, 2});
    fillRegion(id, 2, {154}, {10}, {3});
    data(id, 1, 0, 1, {6});
    evaluated(id, {{123, 1, 0, 1}});  // a fetch still finds node 2: all is rewritten
    ASSERT_EQ(LBC_EVAL_FEM_LBC(&id), 0);
    const std::vector<FemRowRead> rows = readFemRows(id);
    ASSERT_EQ(rows.size(), 4u);  // two nodes, and the edge at each of its nodes
    EXPECT_EQ(rows[0].type, 123);
    EXPECT_EQ(rows[0].setOrder, 1);
    EXPECT_EQ(rows[1].setOrder, 2);
    EXPECT_EQ(rows[2].type, 154);
    // The edge's two rows may come in either order, so their set orders are sorted before
    // comparing. They must be 1 and 2, not 3 and 4: numbering starts again with the second region.
    std::vector<int32_t> orders = {rows[2].setOrder, rows[3].setOrder};
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(orders, (std::vector<int32_t>{1, 2}));
    // The single data row supplies the edge rows as well as the node rows.
    for (const FemRowRead& r : rows) {
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0][0], 6.0f);
    }
}

// The geometry frames start as the element frames only where a list of the
// region names FEM entities: a region of geometry alone gets every frame
// from its geometry, and an entity without one keeps none.
TEST(LbcSeedGeometryFrames, ElementFramesAreCopiedForFemListsOnly)
{
    // Two entities, nine floats of frame and three of direction each. The second frame is turned
    // 90 degrees about z, and its direction (0, 0, -1) is opposite to its third axis, so a
    // direction derived from the frame instead of copied would fail.
    const std::vector<float> frames = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 1},
                             dirs = {0, 0, 1, 0, 0, -1};
    for (const int32_t geometryOnly : {0, 1}) {
        SCOPED_TRACE(geometryOnly);
        std::vector<float> geoFrames(18, 0.0f), geoDirs(6, 0.0f);
        LbcSeedGeometryFrames(geometryOnly, 2, frames.data(), dirs.data(), geoFrames.data(), geoDirs.data());
        if (geometryOnly == 0) {
            EXPECT_EQ(geoFrames, frames);
            EXPECT_EQ(geoDirs, dirs);
        } else {
            // The zeros are the caller's own fill, left untouched, so an entity whose geometry
            // gives no frame can be told by them.
            EXPECT_EQ(geoFrames, std::vector<float>(18, 0.0f));
            EXPECT_EQ(geoDirs, std::vector<float>(6, 0.0f));
        }
    }
}

} // namespace
