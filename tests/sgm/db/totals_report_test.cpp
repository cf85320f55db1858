/*
 * Checks the prompts that SgmUTotalReport posts for two groups of IDs, and what it posts when both
 * groups are empty. The fixture captures the prompts, and codes() and texts() read the same
 * captured calls in order, one by message code and the other by text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/output_capture.h"
#include "sgm/db/totals_report.h"

namespace {

class TotalsReport : public testing::Test {
protected:
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};

    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> out;
        for (const f7test::HookCall& c : capture_.callsOf(f7test::Hook::Prompt)) {
            out.push_back(c.kind);
        }
        return out;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const f7test::HookCall& c : capture_.callsOf(f7test::Hook::Prompt)) {
            out.push_back(c.text);
        }
        return out;
    }
};

TEST_F(TotalsReport, EachGroupPostsItsWordAndItsPickListText)
{
    const int32_t first[] = {7};
    const int32_t second[] = {8, 9, 10};
    int32_t status = -1;
    // The groups are worded separately: one ID gives the singular, three give the plural, and the
    // run 8, 9, 10 shrinks to 8:10.
    SgmUTotalReport(3, 1, first, 3, second, 1, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(codes(), (std::vector<int32_t>{38000110, 38000110}));
    const std::vector<std::string> t = texts();
    ASSERT_EQ(t.size(), 2u);
    // The display trims the word's trailing blank.
    EXPECT_EQ(t[0], "PatchPatch 7");
    EXPECT_EQ(t[1], "SurfacesSurfaces 8:10");
}

TEST_F(TotalsReport, PluralsFollowEachGroupsCount)
{
    const int32_t first[] = {1, 2};
    const int32_t second[] = {3};
    int32_t status = -1;
    SgmUTotalReport(174, 2, first, 1, second, 1, 0, &status);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> t = texts();
    ASSERT_EQ(t.size(), 2u);
    // Two neighbouring IDs stay a comma list, unlike the run of three in the test above.
    EXPECT_EQ(t[0], "PlanesPlanes 1,2");
    EXPECT_EQ(t[1], "PlanePlane 3");
}

TEST_F(TotalsReport, NothingMadeByReportKindAndEntityKind)
{
    struct Case {
        const char* name;
        int32_t kind, reportKind, noNothing;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"kind outside the table, report 1", 9, 1, 0, {38000111}},
        {"report 7 names none", 2, 7, 0, {}},
        {"no-nothing flag", 2, 1, 1, {}},
        {"report 4, a curve", 2, 4, 0, {38000205}},
        {"report 4, a plane", 174, 4, 0, {}},
        {"report 6, a vector", 175, 6, 0, {38001314}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture serves the whole loop, so without this the codes of earlier cases would add
        // to those of the current one.
        capture_.clear();
        int32_t status = -1;
        SgmUTotalReport(c.kind, 0, nullptr, 0, nullptr, c.reportKind, c.noNothing, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(codes(), c.codes);
    }
}

TEST_F(TotalsReport, AKindOutsideTheTableWithIdsFails)
{
    const int32_t ids[] = {1};
    int32_t status = 0;
    // The same kind 9 succeeds with empty groups in the table above; a single ID is enough to make
    // it fail, and then no prompt is posted.
    SgmUTotalReport(9, 1, ids, 0, nullptr, 1, 0, &status);
    EXPECT_EQ(status, 1000054);
    EXPECT_TRUE(codes().empty());
}

} // namespace
