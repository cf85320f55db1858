// Coordinate frames and nodes of the reader's model: stored values, the
// cylindrical conversion and the creation statuses.
#include "import/fake_import_db.h"
#include "import/fake_reader_model.h"
#include "import/import_test_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Goes through AddFrame with id 7, type 1, an origin and nine matrix entries given as doubles. The
// empty log at the end means that a successful creation writes nothing.
TEST(FrameImportTest, FrameIsStoredWithItsValuesInSinglePrecision)
{
    FakeImportDb db;
    fake::Model model;
    fake::Frame* frame = model.AddFrame(7, 1, {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1.1});
    TestLog out;
    EXPECT_EQ(frame->ExportCoordinateFrames(&model, out.log), 0u);
    ASSERT_EQ(db.frames.size(), 1u);
    EXPECT_EQ(db.frames[0].id, 7);
    EXPECT_EQ(db.frames[0].type, 1);
    EXPECT_EQ(db.frames[0].origin, (std::array<float, 3>{1, 2, 3}));
    // The comparison is exact: the double 1.1 must arrive narrowed to 1.1f, while the other
    // entries are whole numbers that both types hold without loss.
    EXPECT_EQ(db.frames[0].matrix, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1.1f}));
    EXPECT_EQ(out.text(), "");
}

TEST(FrameImportTest, RefusedFrameIsLoggedAndCountsAsExported)
{
    FakeImportDb db;
    // Makes the fake database refuse the frame with this status. The export still returns 0, so
    // the log line is where a caller can see the refusal.
    db.frameStatus = 13000004;
    fake::Model model;
    fake::Frame* frame = model.AddFrame(7, 1);
    TestLog out;
    EXPECT_EQ(frame->ExportCoordinateFrames(&model, out.log), 0u);
    EXPECT_EQ(out.text(), " DbFCreateCoordinateFrame Failed With Status 13000004\n");
}

TEST(FrameImportTest, FrameWithAValueBeyondSinglePrecisionIsNotStored)
{
    FakeImportDb db;
    fake::Model model;
    // The largest float is about 3.4e38, so -1e39 cannot be narrowed. The negative sign shows that
    // the range is checked on both sides, and one bad matrix entry is enough to keep the whole
    // frame out.
    fake::Frame* frame = model.AddFrame(7, 1, {1, 2, 3}, {1, 0, 0, 0, -1e39, 0, 0, 0, 1});
    TestLog out;
    EXPECT_EQ(frame->ExportCoordinateFrames(&model, out.log), 0u);
    EXPECT_TRUE(db.frames.empty());
    EXPECT_EQ(out.text(), "Error in creating coordinate frame 7: the value -1e+39 does not fit single precision\n");
}

// A coordinate beyond single precision, given or reached by the
// cylindrical conversion, leaves its node out; the other nodes are made.
TEST(NodeImportTest, NodesWithACoordinateBeyondSinglePrecisionAreLeftOut)
{
    FakeImportDb db;
    fake::Model model;
    model.option = 2;
    // The origin 3e38 still fits a float by itself. It takes the conversion of node 3 to pass the
    // limit.
    fake::Frame* far = model.AddFrame(4, 2, {3e38, 0, 0});
    model.AddNode(1, {1, 2, 3});
    // 1.7e308 is finite as a double but far too large for a float, so this node fails on its value
    // as given.
    model.AddNode(2, {0, 1.7e308, 0});
    // Radius 3e38 at angle 0 lies 3e38 along x from an origin at 3e38, which makes 6e38. The range
    // check therefore has to look at the converted coordinates; a check of the input alone would
    // let this node through.
    model.AddNode(3, {3e38, 0, 0}, far);
    model.AddNode(4, {4, 5, 6});
    TestLog out;
    CFMNode node;
    EXPECT_EQ(node.ExportNodes(&model, out.log), 0u);
    EXPECT_EQ(db.nodeBatches, 1);
    ASSERT_EQ(db.nodes.size(), 2u);
    EXPECT_EQ(db.nodes[1].xyz, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(db.nodes[4].xyz, (std::array<float, 3>{4, 5, 6}));
    EXPECT_TRUE(out.has("Error in creating node 2: the value 1.7e+308 does not fit single precision"))
        << out.text();
    EXPECT_TRUE(out.has("Error in creating node 3: the value 6e+38 does not fit single precision"))
        << out.text();
}

// One row of the conversion table: the frame type and option go in, the expected coordinates and
// log lines come out. In the rows below, type 1 is rectangular, 2 cylindrical and 3 spherical.
struct ConversionCase
{
    const char* name;
    unsigned frameType;
    int option;
    // False stands for a model that does not write the option. The point must then stay as given
    // even though the option field holds 2.
    bool optionWritten;
    std::array<float, 3> stored;
    bool sphericalLines;
};

// The point (10, 90, 5) is radius, angle in degrees and height, so a conversion gives x near 0, y
// = 10 and z = 5. The expected x of -0.0000367 is what 3.1416 as pi yields: 90 degrees become
// 1.5708, and 10 * cos(1.5708) is about -0.0000367. The tolerance of 1e-6 is fine enough to tell
// this from 0, so a more exact pi in the importer would fail the first row.
TEST(NodeImportTest, CylindricalPointsAreConvertedOnlyWithOptionTwo)
{
    const std::array<float, 3> asGiven = {10, 90, 5};
    for (ConversionCase c : {
             ConversionCase{"cylindrical, option 2", 2, 2, true, {-0.0000367f, 10, 5}, false},
             ConversionCase{"cylindrical, option 1", 2, 1, true, asGiven, false},
             ConversionCase{"cylindrical, option unwritten", 2, 2, false, asGiven, false},
             ConversionCase{"rectangular, option 2", 1, 2, true, asGiven, false},
             ConversionCase{"spherical, option 2", 3, 2, true, asGiven, true},
         })
    {
        SCOPED_TRACE(c.name);
        FakeImportDb db;
        fake::Model model;
        model.option = c.option;
        model.optionWritten = c.optionWritten;
        fake::Frame* frame = model.AddFrame(4, c.frameType);
        model.AddNode(1, {10, 90, 5}, frame);
        TestLog out;
        CFMNode node;
        EXPECT_EQ(node.ExportNodes(&model, out.log), 0u);
        ASSERT_EQ(db.nodes.count(1), 1u);
        const FakeNode& stored = db.nodes[1];
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(stored.xyz[j], c.stored[j], 1e-6) << j;
        // The node keeps frame 4 as both reference and analysis frame in every row, whether or not
        // its coordinates were converted.
        EXPECT_EQ(stored.referenceFrame, 4);
        EXPECT_EQ(stored.analysisFrame, 4);
        EXPECT_EQ(out.has("Spherical Coordinate System is Not Supported") &&
                      out.has("Transformation will not be carried out."),
                  c.sphericalLines);
    }
}

// Radius 2, angle 0, height 4 is (2, 0, 4) along the frame's axes. Each matrix row is one axis, so
// the result is (1, 2, 3) + 2 * (0, 1, 0) + 4 * (0, 0, 1) = (1, 4, 7). Reading the matrix by
// columns would give y = 0 instead.
TEST(NodeImportTest, ConversionUsesTheFramesAxesAndOrigin)
{
    FakeImportDb db;
    fake::Model model;
    model.option = 2;
    // Axes: x' = global y, y' = -global x, z' = global z; origin (1, 2, 3).
    fake::Frame* frame = model.AddFrame(5, 2, {1, 2, 3}, {0, 1, 0, -1, 0, 0, 0, 0, 1});
    model.AddNode(1, {2, 0, 4}, frame);
    TestLog out;
    CFMNode node;
    node.ExportNodes(&model, out.log);
    EXPECT_NEAR(db.nodes[1].xyz[0], 1.0f, 1e-6);
    EXPECT_NEAR(db.nodes[1].xyz[1], 4.0f, 1e-6);
    EXPECT_NEAR(db.nodes[1].xyz[2], 7.0f, 1e-6);
}

// Nodes find their frame among the model's frames by id; of two frames with
// one id the first counts, whichever frame item the node carries.
TEST(NodeImportTest, NodesFindTheFirstFrameOfTheirFramesId)
{
    FakeImportDb db;
    fake::Model model;
    model.option = 2;
    // A decoy with another id: taking the model's first frame regardless of id would place the
    // nodes at (3, 2, 7).
    model.AddFrame(3, 2, {1, 2, 3});
    fake::Frame* cylindrical = model.AddFrame(5, 2, {10, 0, 0});
    fake::Frame* rectangular = model.AddFrame(5, 1);
    // Node 1 carries the rectangular frame but is still converted, because the lookup by id 5
    // reaches the cylindrical one first: 10 + 2 = 12 on x, with z staying 4.
    model.AddNode(1, {2, 0, 4}, rectangular);
    model.AddNode(2, {2, 0, 4}, cylindrical);
    TestLog out;
    CFMNode node;
    node.ExportNodes(&model, out.log);
    for (int id : {1, 2})
    {
        EXPECT_NEAR(db.nodes[id].xyz[0], 12.0f, 1e-6) << id;
        EXPECT_NEAR(db.nodes[id].xyz[1], 0.0f, 1e-6) << id;
        EXPECT_NEAR(db.nodes[id].xyz[2], 4.0f, 1e-6) << id;
    }
}

TEST(NodeImportTest, NodeWithoutFrameOrWithFrameZeroIsNeverConverted)
{
    FakeImportDb db;
    fake::Model model;
    model.option = 2;
    // Cylindrical and with option 2 set, so its id 0 is what keeps node 2 from being converted. Id
    // 0 is treated like having no frame.
    fake::Frame* frameZero = model.AddFrame(0, 2);
    model.AddNode(1, {10, 90, 5});
    model.AddNode(2, {10, 90, 5}, frameZero);
    TestLog out;
    CFMNode node;
    node.ExportNodes(&model, out.log);
    for (int id : {1, 2})
    {
        EXPECT_EQ(db.nodes[id].xyz, (std::array<float, 3>{10, 90, 5})) << id;
        EXPECT_EQ(db.nodes[id].referenceFrame, 0) << id;
        EXPECT_EQ(db.nodes[id].analysisFrame, 0) << id;
    }
}

TEST(NodeImportTest, AllNodesGoInOneBatchAndTheTotalLineComesFirst)
{
    FakeImportDb db;
    fake::Model model;
    model.AddNode(3, {1, 2, 3});
    model.AddNode(9, {4, 5, 6});
    TestLog out;
    CFMNode node;
    EXPECT_EQ(node.ExportNodes(&model, out.log), 0u);
    // Compares the whole log, so the total has to be its sole line, including the space before the
    // line break.
    EXPECT_EQ(out.text(), "Total 2 Node(s) To Be Exported. \n");
    EXPECT_EQ(db.nodeBatches, 1);
    EXPECT_EQ(db.nodes[3].xyz, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(db.nodes[9].xyz, (std::array<float, 3>{4, 5, 6}));
}

// The batch call is made even with nothing to create. A shortcut for an empty model would leave
// nodeBatches at 0 and fail here.
TEST(NodeImportTest, NoNodesMakeOneEmptyBatch)
{
    FakeImportDb db;
    fake::Model model;
    TestLog out;
    CFMNode node;
    EXPECT_EQ(node.ExportNodes(&model, out.log), 0u);
    EXPECT_EQ(out.text(), "Total 0 Node(s) To Be Exported. \n");
    EXPECT_EQ(db.nodeBatches, 1);
    EXPECT_EQ(db.lastBatchCount, 0);
}

// The duplicate is reported in the log while the return value stays 0, unlike other creation
// failures, whose status is handed back to the caller.
TEST(NodeImportTest, DuplicateIdIsLoggedAndCountsAsSuccess)
{
    FakeImportDb db;
    fake::Model model;
    model.AddNode(1, {0, 0, 0});
    model.AddNode(1, {1, 0, 0});
    TestLog out;
    CFMNode node;
    EXPECT_EQ(node.ExportNodes(&model, out.log), 0u);
    EXPECT_TRUE(out.has(" Duplicate Node Id exists. "));
}

TEST(NodeImportTest, OtherCreationFailureIsLoggedAndReturned)
{
    FakeImportDb db;
    // A status other than the duplicate one: it has to show up both in the log and as the return
    // value.
    db.nodeStatus = 13000008;
    fake::Model model;
    model.AddNode(1, {0, 0, 0});
    TestLog out;
    CFMNode node;
    EXPECT_EQ(node.ExportNodes(&model, out.log), 13000008u);
    EXPECT_TRUE(out.has(" DbFCreateNodes Failed with Code \t13000008"));
}

TEST(NodeImportTest, ExtraPointOfANodeIsLoggedAndCannotShiftTheOtherNodes)
{
    FakeImportDb db;
    fake::Model model;
    // Built directly, since the points have to differ in number from one per node. If the points
    // of all nodes were read as one running list, node 2 would receive (7, 7, 7) from here.
    model.nodes.push_back(std::make_unique<fake::Node>(
        1, std::vector<std::array<double, 3>>{{1, 1, 1}, {7, 7, 7}, {8, 8, 8}}));
    model.AddNode(2, {2, 2, 2});
    model.nodes.push_back(
        std::make_unique<fake::Node>(3, std::vector<std::array<double, 3>>{}));
    model.AddNode(4, {4, 4, 4});
    TestLog out;
    CFMNode node;
    EXPECT_EQ(node.ExportNodes(&model, out.log), 0u);
    EXPECT_TRUE(out.has("Node 1 has 3 points; the first is taken."));
    EXPECT_TRUE(out.has("Node 3 has no point; it is placed at the origin."));
    EXPECT_EQ(db.nodes[1].xyz, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(db.nodes[2].xyz, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(db.nodes[3].xyz, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(db.nodes[4].xyz, (std::array<float, 3>{4, 4, 4}));
}

// An item whose class name is given as the bytes it writes into the
// importer's room: they may run on past a terminator, stop short of one or
// fill the whole room.
template <class Base>
class Named : public Base
{
public:
    // Takes the name bytes first and forwards the rest to the base constructor, so the same
    // wrapper serves points and frames.
    template <class... Args>
    explicit Named(std::string bytes, Args&&... args) : Base(std::forward<Args>(args)...), bytes_(std::move(bytes))
    {
    }
    unsigned int GetTheClassName(char* name) override
    {
        // Copies exactly the given bytes and adds no terminator; an empty string leaves the room
        // untouched. The longest names used below are 256 bytes, and a longer one would write past
        // the room they are meant to fill.
        std::memcpy(name, bytes_.data(), bytes_.size());
        return 0;
    }

private:
    std::string bytes_;
};

// A node whose items the test gives.
class ItemsNode : public fake::Node
{
public:
    // The base gets no points of its own, since both item methods are overridden. The items are
    // borrowed pointers that must stay alive during the export; the node does not delete them.
    ItemsNode(int id, std::vector<IFMItem*> items) : fake::Node(id, {}), items_(std::move(items)) {}
    unsigned int GetNumItems(int* count) override
    {
        *count = static_cast<int>(items_.size());
        return 0;
    }
    // Writes one pointer per item, so the caller's array needs the room reported by GetNumItems.
    unsigned int EnumItems(IFMItem** items) override
    {
        for (size_t k = 0; k < items_.size(); ++k)
            items[k] = items_[k];
        return 0;
    }

private:
    std::vector<IFMItem*> items_;
};

TEST(NodeImportTest, ItemsCountAsPointsOrFramesOnlyByTheirWholeClassName)
{
    using namespace std::string_literals;
    // The names are std::string literals with the s suffix because a plain char pointer would end
    // at the first embedded zero and lose the bytes after it. The two flags tell whether the point
    // and the frame must be recognised.
    struct Case
    {
        const char* label;
        std::string pointName, frameName;
        bool point, frame;
    };
    // Filler for the last row: 8 letters of IFMPoint plus 248, and 18 of IFMCoordinateFrame plus
    // 238, both make 256 bytes with no zero among them.
    const std::string room(255, 'x');
    const Case cases[] = {
        {"exact", "IFMPoint\0"s, "IFMCoordinateFrame\0"s, true, true},
        {"bytes after the terminator", "IFMPoint\0junk"s, "IFMCoordinateFrame\0IFMPoint\0"s, true, true},
        {"no terminator written", "IFMPoint"s, "IFMCoordinateFrame"s, true, true},
        {"one letter short", "IFMPoin\0"s, "IFMCoordinateFram\0"s, false, false},
        {"one letter more", "IFMPointX\0"s, "IFMCoordinateFrames\0"s, false, false},
        {"other case", "ifmpoint\0"s, "IFMCOORDINATEFRAME\0"s, false, false},
        {"nothing written", ""s, ""s, false, false},
        {"whole room, no terminator", "IFMPoint" + room.substr(0, 248), "IFMCoordinateFrame" + room.substr(0, 238),
         false, false},
    };
    int id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ++id;
        FakeImportDb db;
        fake::Model model;
        Named<fake::Point> point(c.pointName, std::array<double, 3>{1, 2, 3});
        Named<fake::Frame> frame(c.frameName, 6, 1u, std::array<double, 3>{0, 0, 0}, fake::kIdentity);
        // The frame comes before the point on purpose to be useful with unterminated names: if its
        // bytes were left in a shared room, IFMPoint written over them would read as
        // IFMPointinateFrame and be missed.
        model.nodes.push_back(std::make_unique<ItemsNode>(id, std::vector<IFMItem*>{&frame, &point}));
        TestLog out;
        CFMNode node;
        EXPECT_EQ(node.ExportNodes(&model, out.log), 0u);
        ASSERT_EQ(db.nodes.size(), 1u);
        const FakeNode& made = db.nodes.begin()->second;
        EXPECT_EQ(made.xyz, c.point ? (std::array<float, 3>{1, 2, 3}) : (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(out.has("Node " + std::to_string(id) + " has no point; it is placed at the origin."), !c.point);
        // Frame 6 hangs on the node alone and is not among the model's frames, yet its id must be
        // recorded once its class name is recognised.
        EXPECT_EQ(made.referenceFrame, c.frame ? 6 : 0);
        EXPECT_EQ(made.analysisFrame, c.frame ? 6 : 0);
    }
}

} // namespace
