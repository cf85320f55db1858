#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_table.h"
#include "sgm/db/geometry_store.h"
#include "sgm/db/model_tags.h"
#include "sgm_store.h"

namespace {

std::vector<std::pair<int32_t, int32_t>> g_seen;  // (depth, type) per visit

int32_t record(int32_t* blob)
{
    g_seen.emplace_back(SgmDbWalkDepth(), blob[0]);
    return 0;
}

// A composite curve (105) of three members of the given length; the second
// is a kernel curve (112) whose type-data words hold kernel tag and
// model-tag reference. Members of 8 words are shorter than any stored curve;
// members of 27 words make a blob the store's check finds sound.
std::vector<int32_t> composite(int32_t secondType, int32_t reference, int32_t memberWords = 8)
{
    const int32_t tail = memberWords == 8 ? 7 : 22;
    std::vector<int32_t> c = blobOf(105, 29, 22);
    c[21] = 3;  // type-data word 0: member count
    for (int32_t k = 0; k < 3; ++k) {
        c[21 + 5 + k] = 9 + memberWords * k;  // 1-based start of member k in the type data
    }
    append(c, blobOf(106, memberWords, tail));
    std::vector<int32_t> kernel = blobOf(secondType, memberWords, tail);
    kernel[tail - 1] = 4711;  // type-data word 0: the kernel tag
    kernel[tail] = reference;
    append(c, kernel);
    append(c, blobOf(106, memberWords, tail));
    return c;
}

class GeometryWalk : public SgmStore {
protected:
    void SetUp() override
    {
        SgmStore::SetUp();
        g_seen.clear();
    }
};

TEST_F(GeometryWalk, ACompositeCurveIsVisitedWithItsMembersDepthFirst)
{
    std::vector<int32_t> c = composite(112, 1);
    SgmDbWalkDepth() = 0;
    EXPECT_EQ(SgmDbWalkGeometry(c.data(), record), 0);
    const std::vector<std::pair<int32_t, int32_t>> want = {{1, 105}, {2, 106}, {2, 112}, {2, 106}};
    EXPECT_EQ(g_seen, want);
    EXPECT_EQ(SgmDbWalkDepth(), 0);
}

TEST_F(GeometryWalk, AnUnknownMemberTypeIsReportedAndTheWalkGoesOn)
{
    std::vector<int32_t> c = composite(77, 0);
    SgmDbWalkDepth() = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SgmDbWalkGeometry(c.data(), record), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " SgmDbWalkGeometry - Unknown Geometry Type 77\n");
    const std::vector<std::pair<int32_t, int32_t>> want = {{1, 105}, {2, 106}, {2, 77}, {2, 106}};
    EXPECT_EQ(g_seen, want);
}

TEST_F(GeometryWalk, AMemberReachingPastTheBlobIsNotVisited)
{
    std::vector<int32_t> c = composite(112, 0);
    c[21 + 8 + 16 + 1] = 9;      // the last member claims one word more than is left
    c[21 + 5 + 1] = 1000;        // the second member's start lies far outside
    SgmDbWalkDepth() = 0;
    EXPECT_EQ(SgmDbWalkGeometry(c.data(), record), 0);
    const std::vector<std::pair<int32_t, int32_t>> want = {{1, 105}, {2, 106}};
    EXPECT_EQ(g_seen, want);
}

TEST_F(GeometryWalk, TheFirstNonZeroVisitEndsTheWalk)
{
    std::vector<int32_t> c = composite(112, 0);
    auto stopAtKernel = [](int32_t* blob) -> int32_t {
        g_seen.emplace_back(SgmDbWalkDepth(), blob[0]);
        return blob[0] == 112 ? 9 : 0;
    };
    SgmDbWalkDepth() = 0;
    EXPECT_EQ(SgmDbWalkGeometry(c.data(), stopAtKernel), 9);
    EXPECT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(SgmDbWalkDepth(), 0);
}

// Member positions of a few layouts: the type data and where its members start.
struct LayoutCase {
    const char* name;
    int32_t type;
    std::vector<int32_t> typeData;  // words before the members
    int32_t members;
};

TEST_F(GeometryWalk, MembersAreFoundWhereEachLayoutPutsThem)
{
    const LayoutCase cases[] = {
        {"curve on surface", 110, {0, 3}, 1},
        {"trimmed surface", 1002, {0, 3}, 1},
        {"offset curve with a second member", 113, {9, 3, 0, 0, 0, 0, 0, 17}, 2},
        {"three consecutive surfaces", 1017, {}, 3},
        {"solid of n members", 2004, {2, 0, 0}, 2},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Type-data word 0 is blob word 6; members follow the type data.
        std::vector<int32_t> blob = blobOf(c.type, 6, 7);
        append(blob, c.typeData);
        for (int32_t k = 0; k < c.members; ++k) {
            append(blob, blobOf(1013, 8, 7));
        }
        g_seen.clear();
        SgmDbWalkDepth() = 0;
        EXPECT_EQ(SgmDbWalkGeometry(blob.data(), record), 0);
        EXPECT_EQ(static_cast<int32_t>(g_seen.size()), 1 + c.members);
    }
}

TEST_F(GeometryWalk, AKernelMemberNamingAnExistingTagGetsOneAssociationAndNoRecord)
{
    const int32_t model = cadModel(101867);
    const int32_t other = curve(0, {});
    const int32_t zero = 0;
    char name[] = "edge handle";
    char* names[1] = {name};
    const int32_t kernelTag = 4711;
    const int32_t link = 3;
    ASSERT_EQ(SgmDbCCadModelTagEntry(model, 2, 1, 1, &zero, names, &kernelTag, &link, &other, nullptr, nullptr), 0);
    int32_t tag = 0;
    ASSERT_EQ(mDbGetMaxTagId(&tag), 0);

    const int32_t c = curve(0, {});
    setBlob(2, c, composite(112, tag, 27));
    EXPECT_EQ(EdsPsCreateTagForBlob(model, 2, c), 0);
    int32_t maxTag = 0;
    ASSERT_EQ(mDbGetMaxTagId(&maxTag), 0);
    EXPECT_EQ(maxTag, tag);
    int32_t found = 0;
    ASSERT_EQ(mDbFindEntityModelTag(2, c, &found), 0);
    EXPECT_EQ(found, tag);
    EXPECT_NE(mDbNextEntityModelTag(&found), 0);
    std::vector<std::pair<int32_t, int32_t>> entities;
    int32_t kind = 0;
    int32_t id = 0;
    for (int32_t st = mDbFindModelTagEntity(tag, &kind, &id); st == 0; st = mDbNextModelTagEntity(&kind, &id)) {
        entities.emplace_back(kind, id);
    }
    EXPECT_EQ(entities.size(), 2u);

    // Again: the association exists; replace mode accepts it, while create
    // mode, whose association fails, makes a record of its own.
    EXPECT_EQ(EdsPsReplaceTagForBlob(model, 2, c), 0);
    ASSERT_EQ(mDbGetMaxTagId(&maxTag), 0);
    EXPECT_EQ(maxTag, tag);
    EXPECT_EQ(EdsPsCreateTagForBlob(model, 2, c), 0);
    ASSERT_EQ(mDbGetMaxTagId(&maxTag), 0);
    EXPECT_EQ(maxTag, tag + 1);
}

TEST_F(GeometryWalk, TagsForAnAbsentEntityOrAnotherKind)
{
    EXPECT_EQ(EdsPsCreateTagForBlob(0, 2, 99), 13000097);
    EXPECT_EQ(EdsPsCreateTagForBlob(0, 3, 99), 13000122);
    EXPECT_EQ(EdsPsCreateTagForBlob(0, 4, 99), 13000098);
    EXPECT_EQ(EdsPsCreateTagForBlob(0, 1, 99), 0);
}

} // namespace
