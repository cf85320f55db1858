// The composite trimmed surface: members met along the projection direction,
// the member cache, gaps, missing members, the vertical warning and the
// marker legend; the line-plane meeting and the point distance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eval_blobs.h"
#include "sgm/db/sgm_store.h"
#include "sgm/eval/composite_trim_surface.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "support/output_capture.h"

namespace {

// The design gap written into each composite; the holes below are three and four times this wide.
constexpr float kGap = 1e-3f;

// A BoundedPlane member over v in [v0, v1] of the composite at height z;
// its own parameters span the same square.
Words member(float v0, float v1, float z)
{
    Words b = surfaceBlob(1013, {});
    setRange(b, 20, v0, v1);
    // Three rows of four: the axes stay as they are and only the height z is added, so a member's
    // point at its own (u, v) is (u, v, z).
    setPlacement(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, z});
    return b;
}

struct Entry {
    Words blob;   // embedded when not empty
    int32_t id;   // else the stored surface's id
    float v0, v1; // the member's box in v (u spans [0, 1])
};

// Type data: projection record at 8, history at 20, member block at 36, the
// table at 48, then the reference plane z = 0 and the embedded members.
Words composite(const std::vector<Entry>& members, int32_t type = 1034)
{
    // The reference plane takes table row 0, so members are numbered from 1 and M is one more than
    // their count.
    const int32_t M = static_cast<int32_t>(members.size()) + 1;
    Words td(static_cast<size_t>(48 + 10 * M), 0);
    td[2] = 8;
    td[3] = 20;
    td[4] = M;
    td[5] = 36;
    SetBlobReal(td.data(), 7, kGap);
    // Only the z component is written; x and y keep the zeros the vector was filled with.
    SetBlobDouble(td.data(), 8 + 10, 1); // direction (0, 0, 1)
    auto place = [&](int32_t i, const Words& blob) {
        // The offset has to be taken before the insert, while the size still marks where the blob
        // will begin.
        td[static_cast<size_t>(48 + 10 * i + 3)] = static_cast<int32_t>(td.size());
        td.insert(td.end(), blob.begin(), blob.end());
    };
    td[48] = 1;
    place(0, surfaceBlob(1013, {}));
    for (int32_t i = 1; i < M; ++i) {
        const Entry& e = members[static_cast<size_t>(i - 1)];
        // Points into td, so it is good only until place() grows the vector. All words of the row
        // are written first and the blob is appended last; the pointer is taken anew for each row.
        int32_t* w = td.data() + 48 + 10 * i;
        w[0] = e.blob.empty() ? 0 : 1;
        w[2] = e.id;
        // The box goes in as u from 0 to 1, then v from v0 to v1.
        SetBlobReal(w, 6, 0);
        SetBlobReal(w, 7, 1);
        SetBlobReal(w, 8, e.v0);
        SetBlobReal(w, 9, e.v1);
        if (!e.blob.empty()) {
            place(i, e.blob);
        }
    }
    return surfaceBlob(type, td);
}

struct Eval {
    double r[kSurfaceEvalDoubles] = {};
    int32_t status = -7;
};

// The blob is not const because an evaluation writes the cached member and the parameter history
// back into it. Two calls on the same blob are therefore not independent.
Eval evalComposite(Words& blob, double u, double v, int32_t request)
{
    Eval e;
    SgmEvalCompositeTrimDbl(blob.data(), u, v, request, e.r, &e.status);
    return e;
}

const int32_t* typeData(const Words& blob)
{
    return SgmBlockTypeData(blob.data());
}

// The history is a row of doubles, two words each, starting at word 20. In the pairs read below, k
// = 2 and 3 are the newest u and v, and 4 and 5 the ones before.
double historyAt(const Words& blob, int32_t k)
{
    return BlobDouble(typeData(blob), 20 + 2 * k);
}

class CompositeTrim : public testing::Test {
protected:
    // The mark count is held outside the blob, so each test begins with a reset instead of relying
    // on what ran before.
    void SetUp() override { sgmCompositeTrimReset(); }
};

TEST_F(CompositeTrim, TheMemberThatMeetsTheLineTakesThePointAndTheNextComesFromTheCache)
{
    // The upper member comes first in the table, so a search tries it first.
    Words blob = composite({{member(0.5f, 1, 2), 0, 0.5f, 1}, {member(0, 0.5f, 1), 0, 0, 0.5f}});
    // v = 0.49 lies in the lower member's box, so the height must be 1 and not the upper member's
    // 2.
    const Eval e = evalComposite(blob, 0.3, 0.49, 3);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0.3, 0.49, 1}), 1e-9);
    EXPECT_V3_NEAR(at(e.r, kSrfPu), (V3{1, 0, 0}), 1e-9);
    EXPECT_V3_NEAR(at(e.r, kSrfPv), (V3{0, 1, 0}), 1e-9);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{0, 0, 1}), 1e-9);
    EXPECT_EQ(typeData(blob)[36 + 4], 2) << "the member cached";
    EXPECT_EQ(historyAt(blob, 2), historyAt(blob, 4)) << "a search sets every history pair";

    // 0.495 is still inside the lower member, so the cached one answers without a search.
    const Eval next = evalComposite(blob, 0.3, 0.495, 1);
    ASSERT_EQ(next.status, 0);
    EXPECT_V3_NEAR(at(next.r, kSrfP), (V3{0.3, 0.495, 1}), 1e-9);
    EXPECT_NE(historyAt(blob, 3), historyAt(blob, 5)) << "the cached member shifts the history";
    // The history holds the member's own parameters as fractions of its range: 0.495 / 0.5 = 0.99.
    EXPECT_NEAR(historyAt(blob, 3), 0.99, 1e-9);
}

TEST_F(CompositeTrim, ParametersOutsideTheSquareAreClamped)
{
    Words blob = composite({{member(0, 1, 1), 0, 0, 1}});
    const Eval e = evalComposite(blob, 1.2, -0.3, 0);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{1, 0, 1}), 1e-9);
}

TEST_F(CompositeTrim, AGapOfThreeDesignGapsTakesTheNearestMembersExtendedPoint)
{
    Words blob = composite({{member(0, 0.5f, 1), 0, 0, 0.5f}, {member(0.503f, 1, 1), 0, 0.503f, 1}});
    // The point is 0.0015 from either edge, more than one design gap. Both members lie at height
    // 1, so extending either one gives the same point and the test does not depend on which is
    // chosen.
    const Eval e = evalComposite(blob, 0.25, 0.5015, 1);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0.25, 0.5015, 1}), 1e-6);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{0, 0, 1}), 1e-9);
}

TEST_F(CompositeTrim, TheGapQueryOverAHoleAnswersTheSmallestGapAndItsMember)
{
    Words blob = composite({{member(0, 0.5f, 1), 0, 0, 0.5f}, {member(0.504f, 1, 1), 0, 0.504f, 1}});
    // Request 11 asks for the gap. The hole is 0.004 wide, and the point is 0.0025 from the first
    // member and 0.504 - 0.5025 = 0.0015 from the second. The normal's slots then hold the gap and
    // the member, here 10000 + 2 for table row 2.
    const Eval e = evalComposite(blob, 0.25, 0.5025, 11);
    EXPECT_EQ(e.status, 3);
    EXPECT_NEAR(e.r[kSrfN], 0.0015, 1e-6) << "the nearer member's gap";
    EXPECT_EQ(e.r[kSrfN + 1], 10002) << "an embedded member by its index";
    EXPECT_NEAR(e.r[kSrfP + 1], 0.5025, 1e-6);

    // A fresh blob, since the query above may have left its history or cache in the first one.
    Words dispatched = composite({{member(0, 0.5f, 1), 0, 0, 0.5f}, {member(0.504f, 1, 1), 0, 0.504f, 1}});
    Eval d;
    SgmEvalSurfaceD(dispatched.data(), 0.25, 0.5025, 11, d.r, &d.status);
    EXPECT_EQ(d.status, 1) << "the dispatcher reports the hole as a failure";
}

TEST_F(CompositeTrim, OtherTypesAreRefused)
{
    Words plane = surfaceBlob(1013, {});
    EXPECT_EQ(evalComposite(plane, 0.5, 0.5, 0).status, 1);
}

// The clock is handed over as a plain function, so its reading is kept where the test can move it.
double g_clock = 0;
double fakeClock()
{
    return g_clock;
}

TEST_F(CompositeTrim, AMemberSeenNearlyEdgeOnWarnsOnceAMinuteOfRunTime)
{
    // A plane tilted so that the direction meets its normal at cos 0.001.
    const double c = 0.001, s = std::sqrt(1 - c * c);
    Words steep = surfaceBlob(1013, {});
    // The plane's y axis is (0, c, s), so v up to 1000 moves the point only 1000 * 0.001 = 1 in y.
    // This lets the steep plane cover the whole composite.
    setRange(steep, 20, 0, 1000);
    setPlacement(steep, {1, 0, 0, 0, 0, float(c), float(-s), 0, 0, float(s), float(c), 0});
    Words blob = composite({{steep, 0, 0, 1}});
    g_clock = 100;
    sgmCompositeTrimSetClock(fakeClock);
    f7test::OutputCapture capture;
    auto warnings = [&] {
        int32_t n = 0;
        // Counts over everything captured so far, so the expected totals are running ones. The
        // angle in the text is acos(0.001), about 89.9427 degrees.
        for (const f7test::HookCall& call : capture.calls()) {
            if (call.text.find("approaching vertical") != std::string::npos) {
                EXPECT_NE(call.text.find("Angle=89.94270"), std::string::npos) << call.text;
                ++n;
            }
        }
        return n;
    };
    EXPECT_EQ(evalComposite(blob, 0.5, 0.5, 1).status, 0);
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(sgmCompositeTrimMarks(), 1);
    g_clock = 150;
    evalComposite(blob, 0.5, 0.6, 1);
    EXPECT_EQ(warnings(), 1) << "within a minute";
    // The minute runs from the last warning given, at 100: 150 is 50 seconds on and stays silent,
    // 161 is 61 seconds on and warns. The silent call at 150 does not restart the wait.
    g_clock = 161;
    evalComposite(blob, 0.5, 0.7, 1);
    EXPECT_EQ(warnings(), 2);
    sgmCompositeTrimSetClock(nullptr);
    EXPECT_EQ(sgmCompositeTrimLegend(),
              "The MAGENTA CIRCLE(S) show where a surface is vertical and the BLUE FILLED CIRCLE(S) show where the "
              "gap tolerance has been exceeded and/or there is a missing surface.");
}

class StoredCompositeMember : public SgmStore {
protected:
    void SetUp() override
    {
        SgmStore::SetUp();
        sgmCompositeTrimReset();
    }
};

TEST_F(StoredCompositeMember, AMemberByIdAnswersTheGapQueryWithItsId)
{
    const int32_t id = surface(7, {});
    ASSERT_NE(id, 0);
    // The surface is stored first to obtain an id, and its blob is then replaced by the member's,
    // which the composite finds through that id.
    setBlob(3, id, member(0, 0.5f, 1));
    Words blob = composite({{{}, id, 0, 0.5f}, {member(0.504f, 1, 1), 0, 0.504f, 1}});
    const Eval taken = evalComposite(blob, 0.25, 0.25, 1);
    ASSERT_EQ(taken.status, 0);
    EXPECT_V3_NEAR(at(taken.r, kSrfP), (V3{0.25, 0.25, 1}), 1e-9);
    // The point is 0.0015 past the stored member and 0.0025 short of the embedded one, so the
    // stored one is nearer. It is named by its id and not as 10000 plus its row.
    const Eval e = evalComposite(blob, 0.25, 0.5015, 11);
    EXPECT_EQ(e.status, 3);
    EXPECT_EQ(e.r[kSrfN + 1], id);
}

TEST_F(StoredCompositeMember, AMissingMemberSurfaceIsReportedWithItsLabel)
{
    // Nothing is stored under 4711, and with no other member the line meets nothing, so the status
    // is 3 as over a hole.
    Words blob = composite({{{}, 4711, 0, 1}});
    f7test::OutputCapture capture;
    const Eval e = evalComposite(blob, 0.25, 0.25, 1);
    EXPECT_EQ(e.status, 3);
    bool reported = false;
    for (const f7test::HookCall& call : capture.calls()) {
        reported = reported || call.text.find("Surface 4711 not found") != std::string::npos;
    }
    EXPECT_TRUE(reported);
}

// A line is a point and a direction, a plane a point and a normal; neither vector needs unit
// length.
struct LineCase {
    const char* name;
    double line[6];
    double plane[6];
    int32_t expected;
    double point[3];
    double parameter;
};

TEST(LinePlaneMeeting, MeetsOrReportsAParallelLine)
{
    const LineCase cases[] = {
        {"down onto z = 2", {1, 2, 5, 0, 0, -2}, {0, 0, 2, 0, 0, 3}, 0, {1, 2, 2}, 1.5},
        {"slanted", {0, 0, 0, 1, 1, 0}, {3, 0, 0, 1, 0, 0}, 0, {3, 3, 0}, 3},
        {"parallel", {0, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 5}, 1, {0, 0, 0}, 1},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        double plane[6];
        // The call normalises the plane's normal in place, as checked below, so it works on a copy
        // and the table stays const.
        std::copy(c.plane, c.plane + 6, plane);
        double X[3] = {}, lambda = 0;
        EXPECT_EQ(IntersLinPlaDbl(c.line, plane, X, &lambda), c.expected);
        EXPECT_NEAR(lambda, c.parameter, 1e-12);
        EXPECT_NEAR(std::sqrt(plane[3] * plane[3] + plane[4] * plane[4] + plane[5] * plane[5]), 1, 1e-12);
        // For a parallel line the parameter must be 1, but the point is not compared because there
        // is no meeting.
        if (c.expected == 0) {
            EXPECT_V3_NEAR((V3{X[0], X[1], X[2]}), (V3{c.point[0], c.point[1], c.point[2]}), 1e-12);
        }
    }
    const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    EXPECT_DOUBLE_EQ(DisPtPt(a, b), 5);
}

} // namespace
