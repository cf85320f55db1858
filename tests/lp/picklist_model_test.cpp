// Pick lists that read the model: highest labels and ids, whole-kind
// enumeration, element-shape filters and connector kinds.
#include "pick_fixture.h"
#include "picklist_text.h"

namespace {

using picktest::items;
using Items = std::vector<std::string>;

// Fixture for picks that read the model: buildModel runs for each test after the base set-up. read
// is for texts that must parse and failure for texts that must not, so a test states which outcome
// it expects by the helper it calls.
class PicklistModel : public PickDbTest {
protected:
    void SetUp() override
    {
        PickDbTest::SetUp();
        buildModel();
    }
    Items read(const char* text)
    {
        // A failed parse also returns an empty Items, but the status check has by then failed the
        // test. A case that expects {} therefore means a parse that succeeded and picked nothing.
        LpNode* list = nullptr;
        const int32_t status = LpParsePicklist(text, &list);
        EXPECT_EQ(status, 0) << text;
        return status == 0 ? items(list) : Items{};
    }
    int32_t failure(const char* text)
    {
        // The pointer starts out non-null on purpose, so the null check proves that the parser
        // itself cleared it. It is not followed here.
        LpNode* list = reinterpret_cast<LpNode*>(&list);
        const int32_t status = LpParsePicklist(text, &list);
        EXPECT_EQ(list, nullptr) << "a failed parse gives no list";
        return status;
    }
};

TEST_F(PicklistModel, HighestAndWholeKinds)
{
    // A range from 1 to # lists what exists: points 3, 5 and 9. From any other start # is only the
    // highest number, so 4:# also gives 6, 7 and 8, which 1:# does not list.
    const struct {
        const char* text;
        Items expected;
    } cases[] = {
        {"Point #", {"(Point (Label 9))"}},
        {"Point 1:#", {"(Point (Label 3))", "(Point (Label 5))", "(Point (Label 9))"}},
        {"Point 4:#", {"(Point (Label 4))", "(Point (Label 5))", "(Point (Label 6))", "(Point (Label 7))",
                       "(Point (Label 8))", "(Point (Label 9))"}},
        {"Curve 1:#.1", {"(Curve (Label 2.1))", "(Curve (Label 4.1))"}},
        {"Solid 1:#", {}},
        {"Node #", {"(Node (Id 12))"}},
        {"Element 1:#", {"(Element (Id 1))", "(Element (Id 2))", "(Element (Id 3))", "(Element (Id 4))"}},
        {"Connector 1:#", {"(CONNECTOR (Id 31))", "(CONNECTOR (Id 32))", "(CONNECTOR (Id 33))"}},
        {"{Point 3 #}", {"(AxisImmediate (Point (Label 3)) (Point (Label 9)))"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST_F(PicklistModel, ElementShapesFilterByTopology)
{
    // A shape that no element has is no error: the parse succeeds with an empty list. Numbers
    // above 4 add nothing under a filter.
    const struct {
        const char* text;
        Items expected;
    } cases[] = {
        {"Hex8 1:20", {"(Element (Id 1))", "(Element (Id 3))"}},
        {"Hex20 1:20", {}},
        {"Quad 1:20", {"(Element (Id 2))", "(Element (Id 4))"}},
        {"GE3DL 1:4", {"(Element (Id 1))", "(Element (Id 3))"}},
        {"GEL 1:4", {"(Element (Id 1))", "(Element (Id 2))", "(Element (Id 3))", "(Element (Id 4))"}},
        {"GEQ 1:4", {}},
        {"Tet 1:20", {}},
        {"GE 1:3", {"(Element (Id 1))", "(Element (Id 2))", "(Element (Id 3))"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST_F(PicklistModel, FilteredRangesPastTheModelEndAtItsHighestElement)
{
    // Cutting a range must keep its step in phase. 2000000001:1:-2 visits odd ids, so it enters
    // the model at 3 and gives 3 and 1; starting at the highest element, 4, would give 4 and 2.
    const struct {
        const char* text;
        Items expected;
    } cases[] = {
        {"Hex8 1:2000000000", {"(Element (Id 1))", "(Element (Id 3))"}},
        {"Quad 2000000000:1", {"(Element (Id 4))", "(Element (Id 2))"}},
        {"Hex8 2000000001:1:-2", {"(Element (Id 3))", "(Element (Id 1))"}},
        {"Quad 2000000001:2000000000:-1", {}},
        {"Tet 1:2000000000", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST_F(PicklistModel, ConnectorKindsFilterConnectors)
{
    EXPECT_EQ(read("Fast 1:#"), Items{"(Connector (Id 31))"});
    EXPECT_EQ(read("Seam 1:#"), Items{"(Connector (Id 32))"});
    EXPECT_EQ(read("Spotweld 31:33"), Items{"(Connector (Id 33))"});
    EXPECT_EQ(read("Fast 31:32 90"), (Items{"(Connector (Id 31))", "(Connector (Id 90))"}))
        << "a connector whose kind cannot be read is kept";
}

// Without a shape filter every element id is an item, and a kind filter
// drops no more ids than the model holds connectors, so a range that cannot
// fit is refused once its first item is made.
TEST_F(PicklistModel, UnfilteredElementAndConnectorRangesThatCannotFitAreRefusedAtOnce)
{
    // One MiB is 1048576 bytes, so even the 100000 items of the shortest range would have to take
    // about 10 bytes each to fit.
    lpstate().heapLimit = uint64_t{1} << 20;
    for (const char* text : {"Element 1:2000000000", "Element 100000:1", "Connector 1:2000000000",
                             "Spotweld 31:2000000000", "Seam 2000000000:1"}) {
        // Read anew for each text, so the difference counts this parse alone.
        const uint64_t before = lpstate().current->heapUsed;
        EXPECT_EQ(failure(text), 14000001) << text;
        EXPECT_LT(lpstate().current->heapUsed - before, 1024u) << text << ": nothing past the first item was made";
    }
    // What fits is expanded whole; the Fast and Spotweld connectors 31 and 33
    // are dropped.
    EXPECT_EQ(read("Element 1:1000").size(), 1000u);
    // Ids 1 to 30 fill indexes 0 to 29. With 31 dropped, 32 lands at index 30, and with 33
    // dropped, 34 lands at 31.
    const Items seams = read("Seam 1:1000");
    ASSERT_EQ(seams.size(), 998u);
    EXPECT_EQ(seams[30], "(Connector (Id 32))");
    EXPECT_EQ(seams[31], "(Connector (Id 34))");
}

} // namespace
