// The unique curve ids of a pick list, walked over the stored geometry.
#include "geometry_eval_fixture.h"

#include "feak7/elements.h"
#include "support/output_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// Walks pick list text over stored geometry and checks which curve ids come back. Each test goes
// through walk, which hands the text and a capacity to the extraction call and returns just the
// ids that call counted. The geometry is built anew in SetUp, after the base fixture's own set up,
// and the expected ids come from it or from an earlier walk in the same test.
class CurveIdWalk : public GeometryEvalTest {
protected:
    void SetUp() override
    {
        GeometryEvalTest::SetUp();
        buildGeometry();
    }
    static std::vector<int32_t> walk(const char* text, int32_t count, int32_t* status)
    {
        // Holds at least one slot, so a count of 0 still passes a real buffer. The -7 fill makes a
        // slot that was counted but never written stand out from a real id.
        std::vector<int32_t> ids(std::max(count, 1), -7);
        *status = fem_u_extract_unique_curve_ids(text, &count, ids.data(), static_cast<int32_t>(strlen(text)));
        // The call has replaced count, the room on entry, with the number of ids found. The lower
        // bound keeps a negative count from turning into a huge size.
        ids.resize(std::max(count, 0));
        return ids;
    }
};

TEST_F(CurveIdWalk, CurvesComeInListOrderOnceEachPastOtherItems)
{
    int32_t status = -1;
    const std::vector<int32_t> three = walk("Curve 5 Point 7 Curve 6 Surface 8 Curve 9", 3, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], c5);
    EXPECT_EQ(std::set<int32_t>(three.begin(), three.end()).size(), 3u);
    for (int32_t id : three) EXPECT_GT(id, 0);

    // The word Curve carries on to the labels after it, so 6 and the second 5 are curves too. The
    // repeat is dropped, leaving two ids although there was room for three.
    const std::vector<int32_t> repeated = walk("Curve 5 6 5", 3, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(repeated.size(), 2u);
    EXPECT_EQ(repeated[0], c5);
    EXPECT_EQ(repeated[1], three[1]);
}

TEST_F(CurveIdWalk, TheWalkEndsWithTheListAndCountsOnlyCurvesFound)
{
    int32_t status = -1;
    const std::vector<int32_t> ids = walk("Curve 5 6", 5, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], c5);
    EXPECT_NE(ids[1], 0);
}

TEST_F(CurveIdWalk, ACountOfZeroDeliversNothing)
{
    int32_t status = -1;
    EXPECT_TRUE(walk("Curve 5", 0, &status).empty());
    EXPECT_EQ(status, 0);
}

} // namespace

namespace {

TEST_F(CurveIdWalk, AMissingCurveIsAskedAbout)
{
    struct Case {
        int32_t answer, status;
        size_t ids;
    };
    // The buttons Yes, No, Yes to All: the third skips every further
    // missing curve unasked; No stops the walk.
    for (const Case c : {Case{2, 0, 2}, Case{1, 1, 1}}) {
        // Answers are numbered from 0, so 2 is Yes to All and 1 is No. With 2 the walk passes 77
        // and 78 and still reaches curve 6, giving two ids; with 1 it ends at 77 with curve 5
        // alone and status 1.
        f7test::OutputCapture capture(f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt);
        capture.answerPrompts({c.answer}, 1);
        int32_t status = -1;
        const std::vector<int32_t> ids = walk("Curve 5 77 78 6", 4, &status);
        EXPECT_EQ(status, c.status) << c.answer;
        ASSERT_EQ(ids.size(), c.ids) << c.answer;
        EXPECT_EQ(ids[0], c5);
        // Two curves are missing but one prompt is allowed: 78 is either skipped unasked or never
        // reached.
        EXPECT_EQ(capture.callsOf(f7test::Hook::Prompt).size(), 1u) << c.answer;
    }
}

} // namespace
