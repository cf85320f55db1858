// Kernel-backed curves evaluated through the kernel: exact bounds where the
// stored range repeats them, clamping, the kernel's retries, and the cached
// interval.
#include "pgm/kernel_curve_eval.h"
#include "pgm/kernel_session.h"
#include "pgm/pgm_fixture.h"
#include "sgm/eval/geometry_eval.h"
#include "support/geometry_blobs.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

using f7test::GeometryBlob;
using Point = std::array<double, 3>;

// Evaluates curve blobs that name a kernel edge or curve and compares the points with those the
// kernel gives directly at the expected parameter. A parameter t from 0 to 1 is mapped through the
// blob's stored float range, clamped to the curve's own interval, and passed to ENPOPC, with
// retries for some kernel codes. Since both sides come from the same kernel call, points are
// compared exactly, which makes even a float-rounded bound visible. Injected codes and call counts
// show which path was taken; the interval cache is shared between evaluations and has to be reset
// whenever the kernel restarts.
constexpr double kTwoPi = 2 * std::numbers::pi;

class KernelCurve : public InKernelSession {
protected:
    void SetUp() override
    {
        InKernelSession::SetUp();
        // A restarted kernel can hand out the same tags for other entities, so intervals kept
        // under old tags must be dropped here and again before the kernel stops.
        EdsPsCurveCacheReset();
    }
    void TearDown() override
    {
        EdsPsCurveCacheReset();
        InKernelSession::TearDown();
    }
    // The first edge of the body whose curve has the class, and that curve.
    static PK_TAG_t edgeOf(PK_TAG_t body, int32_t cls, PK_TAG_t* curve)
    {
        int32_t n = 0;
        PK_TAG_t* edges = nullptr;
        EXPECT_EQ(PK_BODY_ask_edges(body, &n, &edges), 0);
        PK_TAG_t found = 0;
        // The search ends at the first match, before the next pass could overwrite *curve, so the
        // returned edge and curve belong together.
        for (int32_t i = 0; i < n && found == 0; ++i) {
            int32_t c = 0;
            if (SgmPsEdgeCurve(edges[i], curve) == 0 && PK_ENTITY_ask_class(*curve, &c) == 0 && c == cls) {
                found = edges[i];
            }
        }
        PK_MEMORY_free(edges);
        EXPECT_NE(found, 0);
        return found;
    }
    static PK_TAG_t circleEdge(PK_TAG_t* curve) { return edgeOf(KsMakeCylinder(2, 3), PK_CLASS_circle, curve); }
    // A type-112 blob naming the kernel entity over the stored range.
    static GeometryBlob mdcCurve(PK_TAG_t entity, float s0, float s1)
    {
        GeometryBlob b = GeometryBlob::Curve(112, {0.0f});
        // Word 5 is a position counted from 1, hence the minus one to reach the word that holds
        // the tag.
        b.words[b.words[5] - 1] = entity;
        b.Range(0, s0, s1);
        return b;
    }
    // Asks the kernel for the position only (n = 0). It adds to the ENPOPC count, so tests read
    // that count before calling it.
    static Point at(PK_TAG_t curve, double p)
    {
        double r[12] = {};
        int n = 0, ifail = -1;
        ENPOPC(&curve, &p, &n, r, &ifail);
        EXPECT_EQ(ifail, 0);
        return {r[0], r[1], r[2]};
    }
    static Point eval(const GeometryBlob& b, double t, int32_t* status, double tMapped = 0.0)
    {
        double r[12] = {};
        *status = EdsPsEvalCurveEntry(b.data(), t, b.data(), 0, tMapped, r);
        return {r[0], r[1], r[2]};
    }
};

TEST_F(KernelCurve, AStoredRangeRepeatingTheIntervalGivesTheExactBounds)
{
    PK_TAG_t curve = 0;
    const PK_TAG_t edge = circleEdge(&curve);
    // As a float 2 pi is about 6.28318548, a little above the double 6.28318531. Because the
    // stored range equals the interval rounded to float, t = 1 must land on the double bound, and
    // the last check shows that the two points really differ.
    const GeometryBlob b = mdcCurve(edge, 0.0f, static_cast<float>(kTwoPi));
    int32_t st = -1;
    EXPECT_EQ(eval(b, 0.0, &st), at(curve, 0.0));
    EXPECT_EQ(st, 0);
    const Point end = eval(b, 1.0, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(end, at(curve, kTwoPi));
    EXPECT_NE(end, at(curve, static_cast<float>(kTwoPi)));
}

TEST_F(KernelCurve, TheDispatcherEvaluatesKernelCurvesThroughTheKernel)
{
    PK_TAG_t curve = 0;
    const GeometryBlob b = mdcCurve(circleEdge(&curve), 0.0f, static_cast<float>(kTwoPi));
    double r[12] = {};
    int32_t st = -1;
    SgmEvalCurveD(b.data(), 1.0, 0, r, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ((Point{r[0], r[1], r[2]}), at(curve, kTwoPi));
}

TEST_F(KernelCurve, AWiderStoredRangeClampsToTheInterval)
{
    PK_TAG_t curve = 0;
    // The stored range maps t = 0 to -1 and t = 1 to 7; the circle's interval 0 to 2 pi pulls them
    // to 0 and 2 pi.
    const GeometryBlob b = mdcCurve(circleEdge(&curve), -1.0f, 7.0f);
    int32_t st = -1;
    EXPECT_EQ(eval(b, 0.0, &st), at(curve, 0.0));
    EXPECT_EQ(st, 0);
    EXPECT_EQ(eval(b, 1.0, &st), at(curve, kTwoPi));
}

TEST_F(KernelCurve, AParameterOutsideAtTheClampedStartMovesInward)
{
    PK_TAG_t curve = 0;
    const GeometryBlob b = mdcCurve(circleEdge(&curve), -1.0f, 7.0f);
    // The first call is refused with 120. The retry steps inward from the clamped start by 1e-7 of
    // the stored width: 1e-7 * 8 = 8e-7.
    KsInject("ENPOPC", 120, 1);
    int32_t st = -1;
    const Point p = eval(b, 0.0, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(KsCallCount("ENPOPC"), 2);
    EXPECT_EQ(p, at(curve, 0.0 + 1e-7 * (7.0 - -1.0)));
}

TEST_F(KernelCurve, KernelAnswersThatEndOrRetryTheEvaluation)
{
    struct Case {
        const char* name;
        int32_t code, count, status, calls;
        double p;
    };
    // Code 900 moves the parameter on, from 1.0 to 1.001, and asks again; 999 ends at once and is
    // passed back. When 900 keeps coming the evaluator gives up after 15 calls, although 20
    // refusals were set up.
    const Case cases[] = {
        {"step on", 900, 1, 0, 2, 1.0 + 0.001},
        {"fatal", 999, 1, 999, 1, 0},
        {"always stepping", 900, 20, 900, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its call count from zero and no refusals left over from the case
        // before, hence a new kernel. The interval cache goes with the old one.
        stopTestKernel();
        startTestKernel();
        EdsPsCurveCacheReset();
        PK_TAG_t curve = 0;
        const GeometryBlob fresh = mdcCurve(circleEdge(&curve), 1.0f, 2.0f);
        KsInject("ENPOPC", c.code, c.count);
        int32_t st = -1;
        const Point p = eval(fresh, 0.0, &st);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(KsCallCount("ENPOPC"), c.calls);
        if (c.status == 0) {
            EXPECT_EQ(p, at(curve, c.p));
        }
    }
}

TEST_F(KernelCurve, AReversedBlobStartsAtItsEnd)
{
    PK_TAG_t curve = 0;
    GeometryBlob b = mdcCurve(circleEdge(&curve), 1.0f, 2.0f);
    // With the orientation set, t runs from the range's end to its start: 0 gives 2.0 and 1 gives
    // 1.0.
    b.Orientation(1);
    int32_t st = -1;
    EXPECT_EQ(eval(b, 0.0, &st), at(curve, 2.0));
    EXPECT_EQ(eval(b, 1.0, &st), at(curve, 1.0));
}

TEST_F(KernelCurve, AnUnboundedLineTakesItsIntervalFromTheCurveEnquiry)
{
    PK_TAG_t line = 0;
    const PK_TAG_t edge = edgeOf(KsMakeBlock(1, 2, 3), PK_CLASS_line, &line);
    double range[2] = {};
    EXPECT_EQ(EdsPsCurveInterval(line, range), 0);
    EXPECT_EQ(range[0], -1e5);
    EXPECT_EQ(range[1], 1e5);
    EXPECT_EQ(KsCallCount("PK_CURVE_ask_interval"), 1);

    // Through a blob: the interval is asked once, then kept.
    const GeometryBlob b = mdcCurve(edge, -3e5f, 0.0f);
    int32_t st = -1;
    EXPECT_EQ(eval(b, 0.0, &st), at(line, -1e5));
    EXPECT_EQ(eval(b, 0.5, &st), at(line, -1e5));
    EXPECT_EQ(eval(b, 1.0, &st), at(line, 0.0));
    EXPECT_EQ(KsCallCount("PK_CURVE_ask_interval"), 2);
}

TEST_F(KernelCurve, WithoutAnIntervalTheMappedParameterIsUsed)
{
    PK_TAG_t curve = 0;
    circleEdge(&curve);
    const GeometryBlob b = mdcCurve(curve, -1.0f, 7.0f);
    // The interval enquiry fails once, so there is nothing to clamp to. The evaluator takes the
    // caller's mapped parameter 1.25 in place of the stored range's -1, and still reports success.
    KsInject("OUGEEF", 1104, 1);
    int32_t st = -1;
    EXPECT_EQ(eval(b, 0.0, &st, 1.25), at(curve, 1.25));
    EXPECT_EQ(st, 0);
}

TEST_F(KernelCurve, AnEntityThatIsNoCurveOrEdgeFails)
{
    // The first tag exists but is a body; the second names no entity. Both end in status 1.
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    int32_t st = -1;
    eval(mdcCurve(body, 0.0f, 1.0f), 0.0, &st);
    EXPECT_EQ(st, 1);
    eval(mdcCurve(9999, 0.0f, 1.0f), 0.0, &st);
    EXPECT_EQ(st, 1);
}

TEST_F(KernelCurve, ClampingIntoTheInterval)
{
    PK_TAG_t curve = 0;
    circleEdge(&curve);
    struct Case {
        double in, out;
        int32_t clamped;
    };
    // The flag tells which end was hit: 1 for the lower, -1 for the upper. For a parameter already
    // inside it is not written, so the initial 5 remains, as it does when the tag is unknown.
    const Case cases[] = {{-1.0, 0.0, 1}, {7.0, kTwoPi, -1}, {3.0, 3.0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        double p = c.in;
        int32_t clamped = 5;
        EXPECT_EQ(EdsPsCurveClampParam(curve, &p, &clamped), 0);
        EXPECT_EQ(p, c.out);
        EXPECT_EQ(clamped, c.clamped);
    }
    double p = 0;
    int32_t clamped = 5;
    EXPECT_NE(EdsPsCurveClampParam(9999, &p, &clamped), 0);
    EXPECT_EQ(clamped, 5);
}

TEST_F(KernelCurve, TheCurveOfAnEdge)
{
    PK_TAG_t curve = 0;
    const PK_TAG_t edge = circleEdge(&curve);
    PK_TAG_t got = -1;
    EXPECT_EQ(SgmPsEdgeCurve(edge, &got), 0);
    EXPECT_EQ(got, curve);
    // A curve's tag is not an edge. The call fails and also clears the output, which still held
    // the curve from the call before.
    EXPECT_NE(SgmPsEdgeCurve(curve, &got), 0);
    EXPECT_EQ(got, 0);
}

} // namespace
