// The solid dispatcher: statuses, the primitive stub, and the scaling and
// exchange of the working result by orientation.
#include <gtest/gtest.h>

#include <string>

#include "eval_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/solid_dispatch.h"

namespace {

// The fills of 99.0 and -7 are values the tests do not expect from an evaluation, so an untouched
// result or status stands out.
struct Eval {
    double r[kSolidEvalDoubles];
    int32_t status = -7;
    Eval() { std::fill(r, r + kSolidEvalDoubles, 99.0); }
};

Eval evalAt(const Words& blob, double u, double v, double w, int32_t request)
{
    Eval e;
    SgmEvalSolidD(blob.data(), u, v, w, request, e.r, &e.status);
    return e;
}

TEST(SolidDispatch, SixSidedBoxPrintsTheStubAndLeavesTheResult)
{
    // Capture must begin before the evaluation, because the stub's message goes to standard output
    // during the call.
    testing::internal::CaptureStdout();
    const Eval e = evalAt(solidBlob(2018, Words(4, 0)), 0.5, 0.5, 0.5, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!!!SgmEvalPrimitiveSolid stub:  Stub should never be executed!!!\n");
    EXPECT_EQ(e.status, 65);
    EXPECT_EQ(e.r[0], 99.0);
}

TEST(SolidDispatch, BodiesVolumesAndBadCodesFail)
{
    // These types fail with status 1, unlike the primitive above with its 65, and also leave the
    // result unwritten.
    for (const int32_t type : {2002, 2010, 2011, 2015, 2016, 2017, 2019, 2020, 2000, 2021}) {
        const Eval e = evalAt(solidBlob(type, Words(4, 0)), 0.5, 0.5, 0.5, 4);
        EXPECT_EQ(e.status, 1) << type;
        EXPECT_EQ(e.r[0], 99.0) << type;
    }
    Words bad = solidBlob(2003, Words(4, 0));
    // Word 4 holds the orientation code, and 2 is expected to be refused.
    bad[4] = 2;
    EXPECT_EQ(evalAt(bad, 0.5, 0.5, 0.5, 1).status, 1);
}

// A working result whose vector i holds (i, 10 i, 100 i).
struct Work {
    double w[kSolidEvalDoubles];
    Work()
    {
        // Vectors and components get different values, so a result taken from the wrong slot or
        // scaled by the wrong length shows up.
        for (int i = 0; i < 11; ++i) {
            w[3 * i] = i;
            w[3 * i + 1] = 10 * i;
            w[3 * i + 2] = 100 * i;
        }
    }
};

V3 vecTimes(int32_t i, double f)
{
    return {f * i, f * 10 * i, f * 100 * i};
}

// The order is the layout of a result: vector i starts at double 3 * i.
enum Vec { P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw };

TEST(SolidScaling, ReversedWScalesByNegativeLengths)
{
    const Work work;
    double r[kSolidEvalDoubles] = {};
    const double Lu = 2, Lv = 3, Lw = 5;
    // Each derivative is multiplied by one length for each parameter in it, sign included. Pw
    // becomes 3 * -5, or (-15, -150, -1500), and Puvw takes the factor -30. Pww has the sign twice
    // and so stays positive. Small integers are exact in double, which allows a tolerance of 0.
    sgmSolidScaleResult(work.w, Lu, Lv, -Lw, false, 4, r);
    EXPECT_V3_NEAR(at(r, 3 * P), vecTimes(P, 1), 0);
    EXPECT_V3_NEAR(at(r, 3 * Pw), vecTimes(Pw, -Lw), 0);
    EXPECT_V3_NEAR(at(r, 3 * Puw), vecTimes(Puw, -Lu * Lw), 0);
    EXPECT_V3_NEAR(at(r, 3 * Pvw), vecTimes(Pvw, -Lv * Lw), 0);
    EXPECT_V3_NEAR(at(r, 3 * Pww), vecTimes(Pww, Lw * Lw), 0);
    EXPECT_V3_NEAR(at(r, 3 * Puvw), vecTimes(Puvw, -Lu * Lv * Lw), 0);
}

TEST(SolidScaling, ExchangeTakesTheSolidsVDerivativeForU)
{
    const Work work;
    double r[kSolidEvalDoubles] = {};
    const double Lu = 2, Lv = 3, Lw = 5;
    // Orientation 1: (L1, L2, L3) = (Lv, Lu, Lw).
    sgmSolidScaleResult(work.w, Lv, Lu, Lw, true, 3, r);
    // The result's Pu is working vector 2 times 3, or (6, 60, 600). Puw and Pvw trade places
    // likewise, while Puv only takes both lengths, since exchanging u and v leaves it the same
    // vector.
    EXPECT_V3_NEAR(at(r, 3 * Pu), vecTimes(Pv, Lv), 0);
    EXPECT_V3_NEAR(at(r, 3 * Pv), vecTimes(Pu, Lu), 0);
    EXPECT_V3_NEAR(at(r, 3 * Puw), vecTimes(Pvw, Lv * Lw), 0);
    EXPECT_V3_NEAR(at(r, 3 * Pvw), vecTimes(Puw, Lu * Lw), 0);
    EXPECT_V3_NEAR(at(r, 3 * Puu), vecTimes(Pvv, Lv * Lv), 0);
    EXPECT_V3_NEAR(at(r, 3 * Puv), vecTimes(Puv, Lu * Lv), 0);
    // r started at zero, and ten vectors end at double 29, so Puvw at double 30 must still be
    // zero.
    EXPECT_EQ(r[3 * Puvw], 0.0) << "request 3 writes ten vectors";
}

TEST(SolidScaling, RequestSaysHowManyVectors)
{
    // Requests 0 to 4 give the counts up to all eleven vectors; 5 gives no more than 4 does.
    const int32_t expected[] = {1, 4, 7, 10, 11, 11};
    for (int32_t d = 0; d < 6; ++d) {
        EXPECT_EQ(sgmSolidVectorsAt(d), expected[d]) << d;
    }
}

} // namespace
