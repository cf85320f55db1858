/*
 * Checks TrmSfuvioo, which places a parameter point against the loops of a trimmed face. In mode 2
 * it answers 0 for inside or on a boundary, 1 for outside the outer loop and -1 for in a hole,
 * with the nearest boundary point in the last two cases. The tests reach it through ask(), which
 * also collects the crossing values that modes above 10 return.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/db/trim_inside_test.h"
#include "sgm/support/trimmed_faces.h"
#include "sgm/support/trim_loops.h"

namespace {

using namespace f7test;

constexpr double kTol = 1e-4;

struct Answer {
    int32_t result;
    double u, v;
    int32_t nu, nv;
    std::vector<double> values;
};

// The buffer holds 64 values, filled with -1. It is cut to the nu + nv values reported for modes
// above 10 and emptied for the other modes.
Answer ask(const GeometryBlob& face, double u, double v, int32_t mode = 2)
{
    Answer a{};
    a.values.assign(64, -1);
    a.result = TrmSfuvioo(mode, face.data(), u, v, kTol, &a.nu, &a.nv, a.values.data(), &a.u, &a.v);
    a.values.resize(static_cast<size_t>(mode > 10 ? a.nu + a.nv : 0));
    return a;
}

// The stretched patch's face: the unit square with the hole [0.1, 0.4] x [0.5, 0.9].
TEST(TrimInOut, PointsOnTheOuterOrHoleBoundaryAreInside)
{
    const GeometryBlob face = HoledFace(0);
    struct Case {
        double u, v;
    };
    // 0.10005 and 0.09995 lie 0.00005 to either side of the hole's edge at 0.1, within kTol, so
    // both count as on it. The point comes back exactly as given, not moved to the edge.
    for (const Case c : {Case{1.0, 0.3}, Case{0.5, 0.0}, Case{0.10005, 0.7}, Case{0.09995, 0.7},
                         Case{0.25, 0.90005}, Case{0.4, 0.5}}) {
        const Answer a = ask(face, c.u, c.v);
        EXPECT_EQ(a.result, 0) << c.u << ", " << c.v;
        EXPECT_EQ(a.u, c.u);
        EXPECT_EQ(a.v, c.v);
    }
}

TEST(TrimInOut, ANegativeParameterCountsAsZero)
{
    const Answer a = ask(HoledFace(0), -0.5, 0.3);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.u, 0);
    EXPECT_EQ(a.v, 0.3);
}

TEST(TrimInOut, APointInTheHoleGetsTheHolesNearestPoint)
{
    // The hole's side at u = 0.4 is 0.08 away, while the other sides are 0.2 or more away, so the
    // answer is (0.4, 0.7).
    const Answer a = ask(HoledFace(0), 0.32, 0.7);
    EXPECT_EQ(a.result, -1);
    EXPECT_NEAR(a.u, 0.4, 1e-6);
    EXPECT_NEAR(a.v, 0.7, 1e-6);
    // Mode 1 looks at the outer loop only.
    EXPECT_EQ(ask(HoledFace(0), 0.32, 0.7, 1).result, 0);
}

TEST(TrimInOut, OutsideTheOuterLoopAndInTheCallersOrientation)
{
    const GeometryBlob inner = TrimmedFace(StretchedPatch(), {PolygonLoop({0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0.2f, 0.8f})}, 0);
    const Answer out = ask(inner, 0.9, 0.5);
    EXPECT_EQ(out.result, 1);
    EXPECT_NEAR(out.u, 0.8, 1e-6);
    EXPECT_NEAR(out.v, 0.5, 1e-6);

    // Code 3 maps (u, v) to (v, 1 - u): (0.5, 0.9) lies at (0.9, 0.5), outside,
    // nearest (0.8, 0.5), which is (0.5, 0.8) in the caller's terms.
    const GeometryBlob turned = TrimmedFace(StretchedPatch(), {PolygonLoop({0.2f, 0.2f, 0.8f, 0.2f, 0.8f, 0.8f, 0.2f, 0.8f})}, 3);
    const Answer t = ask(turned, 0.5, 0.9);
    EXPECT_EQ(t.result, 1);
    EXPECT_NEAR(t.u, 0.5, 1e-6);
    EXPECT_NEAR(t.v, 0.8, 1e-6);
    // (0.3, 0.6) maps to (0.6, 0.7), inside the square, and comes back in the caller's terms.
    const Answer in = ask(turned, 0.3, 0.6);
    EXPECT_EQ(in.result, 0);
    EXPECT_EQ(in.u, 0.3);
    EXPECT_EQ(in.v, 0.6);
}

TEST(TrimInOut, CrossingValuesOfEveryLoop)
{
    // The line v = 0.7 crosses the loops at u = 0, 0.1, 0.4 and 1, and the line u = 0.25 crosses
    // them at v = 0, 0.5, 0.9 and 1. The u values come first, each group ascending.
    const Answer a = ask(HoledFace(0), 0.25, 0.7, 12);
    EXPECT_EQ(a.result, -1);
    ASSERT_EQ(a.nu, 4);
    ASSERT_EQ(a.nv, 4);
    const std::vector<double> want = {0, 0.1, 0.4, 1, 0, 0.5, 0.9, 1};
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(a.values[k], want[k], 1e-6) << k;
    }
}

TEST(TrimInOut, WithoutLoopsOrForAnotherTypeEveryPointIsInside)
{
    const GeometryBlob bare = TrimmedOver(StretchedPatch(), 0, 1, 0, 1);
    EXPECT_EQ(ask(bare, 0.7, 0.2).result, 0);
    // An untrimmed patch has no outside: u = 1.5 is pulled back to the patch's limit of 1.
    const Answer plain = ask(StretchedPatch(), 1.5, 0.2);
    EXPECT_EQ(plain.result, 0);
    EXPECT_EQ(plain.u, 1);
    EXPECT_EQ(ask(HoledFace(0), 0.5, 0.5, 3).result, 1);
}

} // namespace
