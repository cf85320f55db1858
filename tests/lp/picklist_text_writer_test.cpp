/*
 * Checks the text written for an array of pick records, and the step that turns geometry known
 * only by its id into a reference the text can name. The first fixture needs nothing but the
 * records. The second builds points, curves, surfaces and solids in a store and picks them by
 * negated geometry id. Both send their records through written(), which returns a failing status
 * as text, so one comparison covers results and failures alike. Each fixture also checks at
 * teardown that the calls left nothing behind: no current context in one, no memory held in the
 * other.
 */
#include "db/geometry_fixture.h"
#include "db/util/btree_index.h"
#include "db/util/table_class.h"
#include "feak7/picklist.h"
#include "lp_fixture.h"
#include "utilities/memory/tracked_alloc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Geometry stored with this label has no number of its own to write, so it must be named through a
// parent or be refused.
constexpr int32_t kNoLabel = -1;

// The text of the records, or "<status>".
std::string written(std::vector<LpPickEntity> entities, int32_t sortFlag, int32_t size = 256)
{
    std::string text(static_cast<size_t>(size), '\0');
    // The length starts at -1, so a writer that succeeds without setting it fails the comparison
    // below: cast to size_t, -1 is larger than any text.
    int32_t length = -1;
    const int32_t status = LpPicklistStringCreator(entities.data(), static_cast<int32_t>(entities.size()), sortFlag,
                                                   size, text.data(), &length);
    if (status != 0)
        return "<" + std::to_string(status) + ">";
    // The length counts the characters before the closing zero, not the size of the buffer.
    EXPECT_EQ(static_cast<size_t>(length), std::string(text.c_str()).size());
    return text.c_str();
}

// The first number chooses the family and the second the kind within it. In these tests 3 with 1,
// 3, 5 or 7 is written as Point, Curve, Surface or Solid, and 4 with 1 or 2 as Node or Element.
// The last three numbers follow the id after dots, and zeros are left out.
LpPickEntity pickPoint(int32_t id)
{
    return {3, 1, id, 0, 0, 0};
}

LpPickEntity pickCurve(int32_t id, int32_t sub1 = 0)
{
    return {3, 3, id, sub1, 0, 0};
}

class PicklistTextWriter : public LpCountedTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(LpCurrentContext(), nullptr) << "the private context never became current";
        LpCountedTest::TearDown();
    }
};

TEST_F(PicklistTextWriter, RunsFoldIntoRangesAndKindsAreNamedOnce)
{
    struct Case {
        std::vector<LpPickEntity> entities;
        int32_t sortFlag;
        const char* text;
    };
    // Plain ids fold into a range from three in a row: 5, 6 stays as it is and 5, 6, 7 becomes
    // 5:7. With a number after the dot two are enough, as in 1:2.2. A step other than 1 is written
    // out, as in 9:13:2. Repeated records are kept, hence the lone 5 after 9:5:-2. The differences
    // between the last ids, -4294967294 and 2147483648, do not fit 32 bits, and no range may come
    // of them.
    const Case cases[] = {
        {{pickPoint(5), pickPoint(6)}, 0, "Point 5 6"},
        {{pickPoint(5), pickPoint(6), pickPoint(7)}, 0, "Point 5:7"},
        {{{3, 5, 1, 2, 0, 0}, {3, 5, 2, 2, 0, 0}}, 0, "Surface 1:2.2"},
        {{pickCurve(3), pickPoint(1), pickCurve(4), pickCurve(5)}, 1, "Point 1 Curve 3:5"},
        {{pickCurve(3), pickPoint(1), pickCurve(4), pickCurve(5)}, 0, "Curve 3 Point 1 Curve 4 5"},
        {{pickPoint(5), pickPoint(6), pickPoint(7), pickCurve(9), pickCurve(11), pickCurve(13), pickCurve(2, 1)}, 0,
         "Point 5:7 Curve 9:13:2 2.1"},
        {{pickCurve(9), pickCurve(7), pickCurve(5), pickCurve(5)}, 0, "Curve 9:5:-2 5"},
        {{{4, 1, 1, 0, 0, 0}, {4, 1, 2, 0, 0, 0}, {4, 1, 3, 0, 0, 0}, {4, 2, 8, 0, 0, 0}}, 0, "Node 1:3 Element 8"},
        {{{3, 7, 4, 3, 2, 1}}, 0, "Solid 4.3.2.1"},
        {{{4, 1, 2147483647, 0, 0, 0}, {4, 1, -2147483647, 0, 0, 0}, {4, 1, 1, 0, 0, 0}}, 0,
         "Node 2147483647 -2147483647 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(written(c.entities, c.sortFlag), c.text);
    }
}

TEST_F(PicklistTextWriter, LongTextsGrowTheirBufferAndShortOnesFail)
{
    std::vector<LpPickEntity> nodes;
    std::string expected = "Node";
    // The gaps between squares are 3, 5, 7 and so on, never twice the same, so no range forms and
    // all 300 numbers are written. That makes 1662 characters.
    for (int32_t i = 1; i <= 300; ++i) {
        nodes.push_back({4, 1, i * i, 0, 0, 0});
        expected += " " + std::to_string(i * i);
    }
    EXPECT_EQ(written(nodes, 0, 4096), expected);
    // "Point 5:7" has 9 characters, so a size of 9 leaves no room for the closing zero.
    EXPECT_EQ(written({pickPoint(5), pickPoint(6), pickPoint(7)}, 0, 9), "<14000146>");
    EXPECT_EQ(written({pickPoint(5), pickPoint(6), pickPoint(7)}, 0, 12), "Point 5:7");
    EXPECT_EQ(written({{3, 99, 1, 0, 0, 0}}, 0), "<14000200>") << "a kind without keyword text";
}

TEST_F(PicklistTextWriter, SortingKeepsEqualRecordsInArrayOrder)
{
    LpContext* context = LpEvalContextNew();
    ASSERT_NE(context, nullptr);
    const LpPickEntity entities[] = {pickCurve(4), pickPoint(9), pickCurve(4), pickCurve(2, 1), pickCurve(3)};
    int32_t* order = nullptr;
    ASSERT_EQ(LpPicklistSortEntities(context, entities, 5, &order), 0);
    // The result holds indexes into the array, closed by -1, so five records need six entries. The
    // point comes first, then the plain curves 3, 4, 4, and last 2.1, although its id is the
    // smallest. The two equal curves keep their order, 0 before 2.
    EXPECT_EQ(std::vector<int32_t>(order, order + 6), (std::vector<int32_t>{1, 4, 0, 2, 3, -1}));
    LpEvalCleanup(context);
}

// Bare geometry named by geometry id: a point that is vertex 2 of curve c,
// c edge 2 of surface s (and an edge of a surface in no solid), s face 3 of
// the solid labelled 4.
class TopologyConverter : public GeometryStore {
protected:
    void SetUp() override
    {
        GeometryStore::SetUp();
        // The statistics must be on during the test, because TearDown judges the parent lists by
        // the bytes still held.
        memdebugsettings().statistics = true;
        lpstatereset();
        start = point(kNoLabel);
        end = point(kNoLabel);
        c = curve(kNoLabel, {start, end});
        // The curve c gets two parents. This one belongs to no solid, so the search must not give
        // up here but go on to s.
        loose = surface(kNoLabel, {c});
        const int32_t other = curve(kNoLabel, {});
        // The curve placed before c makes c the second edge, just as the two empty surfaces in the
        // solid below make s the third face.
        s = surface(kNoLabel, {other, c});
        solid(4, {surface(kNoLabel, {}), surface(kNoLabel, {}), s});
        labelled = curve(8, {});
        bare = curve(kNoLabel, {});
        unlabelledSolid = solid(kNoLabel, {});
    }
    void TearDown() override
    {
        // The bytes are read before the state is reset, so the reset cannot hide a list that was
        // not released.
        EXPECT_EQ(memstatistics(LpApplication).bytesHeld, 0) << "every parent list released";
        lpstatereset();
        GeometryStore::TearDown();
    }

    int32_t start = 0, end = 0, c = 0, loose = 0, s = 0, labelled = 0, bare = 0, unlabelledSolid = 0;
};

TEST_F(TopologyConverter, BareGeometryBecomesAReferenceUnderLabelledParents)
{
    // The id is negative because it is a geometry id and not a label. The reference is built from
    // the outside in: solid 4, its face 3, that face's edge 2.
    EXPECT_EQ(written({pickCurve(-c)}, 0), "Solid 4.3.2");
    EXPECT_EQ(written({pickPoint(-end), pickPoint(-start)}, 0), "Solid 4.3.2.2 4.3.2.1");
    // The label 8 replaces the geometry id before the records are sorted and folded. Otherwise 8,
    // 9, 10 could not form one range.
    EXPECT_EQ(written({pickCurve(10), pickCurve(-labelled), pickCurve(9)}, 1), "Curve 8:10");

    LpPickEntity record = pickCurve(-bare);
    // The status tells which kind could not be named: the curve, the solid and the surface each
    // have their own.
    EXPECT_EQ(LpGeometricTopologyConverter(&record), 14000286);
    EXPECT_EQ(record.id, -bare) << "nothing changed on failure";
    record = {3, 7, -unlabelledSolid, 0, 0, 0};
    EXPECT_EQ(LpGeometricTopologyConverter(&record), 14000292);
    record = {3, 5, -loose, 0, 0, 0};
    EXPECT_EQ(LpGeometricTopologyConverter(&record), 14000289);
    record = {3, 9, -5, 0, 0, 0};
    EXPECT_EQ(LpGeometricTopologyConverter(&record), 0);
    EXPECT_EQ(record.id, -5) << "kinds past the solids stay as they are";
    EXPECT_EQ(written({pickPoint(-end)}, 0, 8), "<14000146>");
}

} // namespace
