// The surface dispatcher: orientation, clamping, range mapping, tolerance,
// placement, references, statuses and the primitive stub.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "eval_blobs.h"
#include "sgm/db/sgm_store.h"
#include "sgm/eval/geometry_eval.h"

namespace {

// Builds surface blobs word by word, evaluates them through SgmEvalSurfaceD and compares points,
// derivatives, normals and statuses with values worked out by hand. The header words carry the
// orientation (4), the placement (from 6), the u and v ranges (from 18 and 20) and a cached area
// (26), and a test usually varies one of them to see its effect. evalAt returns an Eval prefilled
// with marker numbers, which tells an untouched result from a written one. The SurfaceReference
// tests reach stored blobs by identifier, so the target has to be stored before the reference is
// evaluated.
constexpr double kPi = 3.14159265358979323846;

struct Eval {
    double r[kSurfaceEvalDoubles];
    int32_t status = -7;
    // 99.0 marks each slot as unwritten, and no test expects the status -7, so an early return or
    // a shorter result shows up in the comparison.
    Eval() { std::fill(r, r + kSurfaceEvalDoubles, 99.0); }
};

Eval evalAt(const Words& blob, double u, double v, int32_t request)
{
    Eval e;
    SgmEvalSurfaceD(blob.data(), u, v, request, e.r, &e.status);
    return e;
}

Words plane(int32_t orientation)
{
    Words b = surfaceBlob(1013, {});
    b[4] = orientation;
    return b;
}

struct PlaneCase {
    int32_t orientation;
    V3 p, pu, pv, n;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const PlaneCase& c, std::ostream* os)
{
    *os << "orientation " << c.orientation;
}

class BoundedPlaneOrientation : public testing::TestWithParam<PlaneCase> {};

TEST_P(BoundedPlaneOrientation, PresentsThePlaneInTheCallersParameters)
{
    const PlaneCase& c = GetParam();
    const Eval e = evalAt(plane(c.orientation), 0.25, 0.5, 1);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), c.p, 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPu), c.pu, 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPv), c.pv, 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfN), c.n, 1e-15);
    EXPECT_EQ(e.r[kSrfPuu], 99.0) << "request 1 writes no second derivatives";
}

// The sample (0.25, 0.5) shows an exchange or a reversed u in the point itself. Since 1 - 0.5 is
// 0.5 again, a reversed v shows only in the sign of the derivatives. Code 3 reads x = v and y = 1
// - u: the point is (0.5, 0.75), Pu = (0, -1, 0), Pv = (1, 0, 0), and their cross product is (0,
// 0, 1).
INSTANTIATE_TEST_SUITE_P(Codes, BoundedPlaneOrientation,
                         testing::Values(PlaneCase{0, {0.25, 0.5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                         PlaneCase{1, {0.5, 0.25, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                         PlaneCase{2, {0.25, 0.5, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                                         PlaneCase{3, {0.5, 0.75, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                         PlaneCase{4, {0.75, 0.5, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                                         PlaneCase{5, {0.5, 0.75, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},
                                         PlaneCase{6, {0.5, 0.25, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
                                         PlaneCase{7, {0.75, 0.5, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));

// An exchange or a single reversal flips Pu x Pv, so the normal has to be turned along with the
// derivatives. The expected normal is formed from the returned Pu and Pv, which makes the check
// independent of the sphere's own formula.
TEST(SurfaceDispatch, NormalIsPuCrossPvInEveryOrientation)
{
    Words s = surfaceBlob(1032, floats({2}));
    setRange(s, 18, 0.1f, 2.0f);
    setRange(s, 20, -1.0f, 1.2f);
    for (int32_t code = 0; code < 8; ++code) {
        s[4] = code;
        const Eval e = evalAt(s, 0.3, 0.6, 1);
        ASSERT_EQ(e.status, 0);
        const double* pu = e.r + kSrfPu;
        const double* pv = e.r + kSrfPv;
        const V3 cross{pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2], pu[0] * pv[1] - pu[1] * pv[0]};
        EXPECT_V3_NEAR(at(e.r, kSrfN), cross, 1e-12) << "orientation " << code;
    }
}

// Code 7 reverses u only, so 0.3 in the mirrored blob is the same place as 0.7 in the plain one.
// By the chain rule each u derivative brings a factor of -1: Pu changes sign, while in Puu the two
// factors cancel.
TEST(SurfaceDispatch, ReversedParameterKeepsTheSignOfPureSecondDerivatives)
{
    Words s = surfaceBlob(1032, floats({2}));
    setRange(s, 18, 0, 3);
    setRange(s, 20, -1, 1);
    const Eval plain = evalAt(s, 0.7, 0.4, 2);
    s[4] = 7;
    const Eval mirrored = evalAt(s, 0.3, 0.4, 2);
    EXPECT_V3_NEAR(at(mirrored.r, kSrfPuu), at(plain.r, kSrfPuu), 1e-12);
    EXPECT_V3_NEAR(at(mirrored.r, kSrfPvv), at(plain.r, kSrfPvv), 1e-12);
    const V3 pu = at(plain.r, kSrfPu);
    EXPECT_V3_NEAR(at(mirrored.r, kSrfPu), (V3{-pu[0], -pu[1], -pu[2]}), 1e-12);
}

TEST(SurfaceDispatch, BadTypeOrOrientationLeavesTheResultUntouched)
{
    // The valid codes are 0 to 7; these two lie just outside either end.
    for (const int32_t code : {8, -1}) {
        const Eval e = evalAt(plane(code), 0.5, 0.5, 3);
        EXPECT_EQ(e.status, 1) << code;
        EXPECT_EQ(e.r[0], 99.0);
    }
    for (const int32_t type : {1000, 1051, 1033}) {
        Words b = surfaceBlob(type, Words(8, 0));
        const Eval e = evalAt(b, 0.5, 0.5, 1);
        EXPECT_EQ(e.status, 1) << type;
        EXPECT_EQ(e.r[0], 99.0) << type;
    }
}

TEST(SurfaceDispatch, ClampsUnlessClosedOrUnclamped)
{
    Words b = plane(0);
    setRange(b, 18, 2, 4);
    EXPECT_DOUBLE_EQ(evalAt(b, -0.5, 0.5, 0).r[0], 2.0);
    b[22] = 1;
    EXPECT_DOUBLE_EQ(evalAt(b, -0.5, 0.5, 0).r[0], 1.0) << "word 18 - 0.5 Lu";
    b[22] = 0;
    b[24] = 1;
    EXPECT_DOUBLE_EQ(evalAt(b, 1.5, 0.5, 0).r[0], 5.0);
    EXPECT_DOUBLE_EQ(evalAt(b, 0.5, -1.0, 0).r[1], -1.0);
}

// The caller's u and v run over 0 to 1, so each derivative picks up the length of its range: Pu is
// 3 long and Pv 0.5, and the normal is their product, 1.5. The point is (1 + 0.5 * 3, 0.5 * 0.5) =
// (2.5, 0.25).
TEST(SurfaceDispatch, RangesScaleTheDerivatives)
{
    Words b = plane(0);
    setRange(b, 18, 1, 4);
    setRange(b, 20, 0, 0.5f);
    const Eval e = evalAt(b, 0.5, 0.5, 3);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{2.5, 0.25, 0}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPu), (V3{3, 0, 0}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPv), (V3{0, 0.5, 0}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{0, 0, 1.5}), 1e-15);
    EXPECT_V3_NEAR(at(e.r, kSrfPuv), (V3{0, 0, 0}), 0);
}

// A cone near its apex: |N|^2 = 2 k^2 v^2 for slope k = 1.
Words coneNearApex(float area)
{
    Words c = surfaceBlob(1015, floats({1}));
    setRange(c, 20, 0, 1e-11f);
    setFloat(c, 26, area);
    return c;
}

// One and the same tiny normal is flagged or not depending on word 26 and the request: an area of
// -1 leaves the tolerance test in force, an area of 0 switches it off, and request 0 has no normal
// to test.
TEST(SurfaceDispatch, NormalBelowTheToleranceIsReportedDegenerate)
{
    const Eval e = evalAt(coneNearApex(-1), 0.2, 1.0, 1);
    EXPECT_EQ(e.status, 2);
    const double n2 = e.r[kSrfN] * e.r[kSrfN] + e.r[kSrfN + 1] * e.r[kSrfN + 1] + e.r[kSrfN + 2] * e.r[kSrfN + 2];
    EXPECT_LT(n2, 1e-20);
    EXPECT_GT(n2, 0.0) << "the computed normal is kept";
    EXPECT_EQ(evalAt(coneNearApex(0), 0.2, 1.0, 1).status, 0) << "a cached area of 0 never flags a normal";
    EXPECT_EQ(evalAt(coneNearApex(-1), 0.2, 1.0, 0).status, 0) << "the point alone is never degenerate";
}

// With 0 as its only data word the cylinder shrinks to its axis. The local point (0, 0, 0.5) is
// placed at (0.5 + 5, 6, 7). The same matrix would turn (0, 0, 0.001) into (0.001, 0, 0), so the
// expected normal shows that the substitute bypasses the placement.
TEST(SurfaceDispatch, PerTypeDegenerateNormalBecomesASmallUpwardNormal)
{
    Words cyl = surfaceBlob(1014, floats({0}));
    setPlacement(cyl, {0, 0, 1, 5, 0, 1, 0, 6, -1, 0, 0, 7});
    const Eval e = evalAt(cyl, 0.5, 0.5, 2);
    EXPECT_EQ(e.status, 2);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{0, 0, 0.001}), 0) << "not placed";
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{5 + 0.5, 6, 7}), 1e-12);
}

TEST(SurfaceDispatch, PlacementMovesThePointAndTurnsTheVectors)
{
    // A rotation of 90 degrees about z, stretched by 2 in z, and a shift.
    Words s = surfaceBlob(1032, floats({1}));
    setRange(s, 18, 0, 6.2831853f);
    setRange(s, 20, -1.5f, 1.5f);
    const Eval local = evalAt(s, 0.3, 0.6, 3);
    // Both signs of the placement flag must give the same result.
    for (const int32_t flag : {1, -1}) {
        Words placed = s;
        // The rows hold three matrix entries and a shift: x' = -y + 1, y' = x + 2, z' = 2z + 3.
        // Vectors take the matrix without the shift, which is what turn does.
        setPlacement(placed, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 2, 3}, flag);
        const Eval e = evalAt(placed, 0.3, 0.6, 3);
        ASSERT_EQ(e.status, 0);
        auto turn = [](V3 v) { return V3{-v[1], v[0], 2 * v[2]}; };
        const V3 p = at(local.r, kSrfP);
        EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{-p[1] + 1, p[0] + 2, 2 * p[2] + 3}), 1e-6);
        for (const int32_t k : {kSrfPu, kSrfPv, kSrfPuu, kSrfPvv, kSrfPuv}) {
            EXPECT_V3_NEAR(at(e.r, k), turn(at(local.r, k)), 1e-6) << "vector at " << k;
        }
        // Because of the stretch in z, turning the local normal like the other vectors would give
        // a wrong direction. It has to equal the cross product of the placed Pu and Pv.
        const double* pu = e.r + kSrfPu;
        const double* pv = e.r + kSrfPv;
        EXPECT_V3_NEAR(at(e.r, kSrfN),
                       (V3{pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2],
                           pu[0] * pv[1] - pu[1] * pv[0]}),
                       1e-6)
            << "flag " << flag;
    }
}

// Status 2 comes with a normal of exactly zero here, unlike the cylinder above, whose degenerate
// normal is replaced by a small upward one.
TEST(SurfaceDispatch, ComputerVisionSurfaceSitsAtThePlacementTranslation)
{
    Words cv = surfaceBlob(1021, {});
    setPlacement(cv, {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6});
    const Eval e = evalAt(cv, 0.5, 0.5, 1);
    EXPECT_EQ(e.status, 2);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{4, 5, 6}), 0);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{0, 0, 0}), 0);
}

// The capture has to start before the evaluation and end before the checks. The status 67 is the
// number of characters in the printed line, its newline included. The point is the bare
// translation, since the local point is zero.
TEST(SurfaceDispatch, PrimitiveSurfacePrintsItsStubLineAndPassesItsCountOn)
{
    Words prim = surfaceBlob(1043, Words(4, 0));
    setPlacement(prim, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
    testing::internal::CaptureStdout();
    const Eval e = evalAt(prim, 0.5, 0.5, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "!!!SgmEvalPrimitiveSurface stub:  Stub should never be executed!!!\n");
    EXPECT_EQ(e.status, 67);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{1, 2, 3}), 0);
    EXPECT_EQ(e.r[kSrfN], 99.0) << "N is not written";
    EXPECT_EQ(e.r[kSrfPu], 0.0);
}

// The header takes words 0 to 26, so the type's own data starts at word 27.
TEST(SurfaceDispatch, BlockTypeDataIsTheTail)
{
    const Words s = surfaceBlob(1032, floats({2}));
    EXPECT_EQ(SgmBlockTypeData(s.data()), s.data() + 27);
}

// The first call checks only the return value; the second checks the numbers.
TEST(SurfaceDispatch, AdjustedNormalIsTheCofactorMatrixApplied)
{
    Words b = surfaceBlob(1013, {});
    setPlacement(b, {1, 2, 0, 0, 0, 1, 3, 0, 1, 0, 1, 0});
    double n[3] = {0.2, -0.4, 1.1};
    EXPECT_EQ(SgmEvalSrfAdjustDbl(b.data() + 6, n), 0);
    // (M Pu) x (M Pv) for Pu = (1, 0, 0.5), Pv = (0, 2, 1): Pu x Pv = (-1, -1, 2).
    double pu[3] = {1, 0, 0.5}, pv[3] = {0, 2, 1};
    double m[3][3] = {{1, 2, 0}, {0, 1, 3}, {1, 0, 1}};
    double mu[3], mv[3];
    for (int r = 0; r < 3; ++r) {
        mu[r] = m[r][0] * pu[0] + m[r][1] * pu[1] + m[r][2] * pu[2];
        mv[r] = m[r][0] * pv[0] + m[r][1] * pv[1] + m[r][2] * pv[2];
    }
    double cross[3] = {-1, -1, 2};
    // The vector is overwritten in place. Here mu = (1, 1.5, 1.5) and mv = (4, 5, 1), so the
    // expected result is (-6, 5, -1).
    SgmEvalSrfAdjustDbl(b.data() + 6, cross);
    EXPECT_V3_NEAR((V3{cross[0], cross[1], cross[2]}),
                   (V3{mu[1] * mv[2] - mu[2] * mv[1], mu[2] * mv[0] - mu[0] * mv[2], mu[0] * mv[1] - mu[1] * mv[0]}),
                   1e-12);
}

// References resolve to stored blobs; the reference's own header applies.
class SurfaceReference : public SgmStore {};

TEST_F(SurfaceReference, TrimmedTargetEvaluatesItsParentWithTheReferencesHeader)
{
    // A trimmed surface without loops whose tail word 2 gives the parent's
    // position, after the loop box.
    Words parent = surfaceBlob(1032, floats({3}));
    setRange(parent, 18, 9, 9.5f); // ignored: the reference's ranges apply
    // The six words put the parent at the seventh word of the tail, counted from one, hence the 7.
    Words trimmed = surfaceBlob(1002, {0, 7, 0, 0, 0, 0});
    trimmed.insert(trimmed.end(), parent.begin(), parent.end());
    // Word 1 holds the blob's total length, so it is set again after the parent has been appended.
    trimmed[1] = static_cast<int32_t>(trimmed.size());
    const int32_t id = surface(7, {});
    ASSERT_NE(id, 0);
    setBlob(3, id, trimmed);

    Words ref = surfaceBlob(1031, {0, id});
    setRange(ref, 18, 0, static_cast<float>(kPi));
    setRange(ref, 20, 0, static_cast<float>(kPi / 2));
    // Code 4 reverses both parameters, so (1, 1) is evaluated at the start of both ranges, (0, 0).
    // The sphere of radius 3 gives (3, 0, 0) there, and the placement moves it to (13, 0, 0).
    ref[4] = 4;
    setPlacement(ref, {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0});
    const Eval e = evalAt(ref, 1.0, 1.0, 1);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{13, 0, 0}), 1e-6);
    EXPECT_EQ(SgmEvalInStoredBlob(), 0) << "the mark ends with the evaluation";

    // No blob is stored under this identifier, so the reference cannot be resolved.
    Words dangling = surfaceBlob(1031, {0, id + 50});
    EXPECT_EQ(evalAt(dangling, 0.5, 0.5, 0).status, 1);
}

// Placed spheres and tori are evaluated in place when the blob is their own,
// and through the per-type call when a reference leads to them: both ways
// give the same bits, in every orientation and at every request.
TEST_F(SurfaceReference, PlacedBodiesGiveTheSameBitsThroughAReference)
{
    const Words frame = floats({1, -2, 0.5, 0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1});
    for (const int32_t type : {1040, 1041}) {
        Words tail = type == 1040 ? floats({2}) : floats({3, 1});
        tail.insert(tail.end(), frame.begin(), frame.end());
        const int32_t id = surface(8 + type, {});
        ASSERT_NE(id, 0);
        setBlob(3, id, surfaceBlob(type, tail));
        for (const int32_t code : {0, 3, 6}) {
            Words ref = surfaceBlob(1031, {0, id}), own = surfaceBlob(type, tail);
            // Both blobs get the same header, so the path taken is the only difference between
            // them.
            for (Words* b : {&ref, &own}) {
                setRange(*b, 18, 0.5f, 5);
                setRange(*b, 20, -1, 1.2f);
                (*b)[4] = code;
                setPlacement(*b, {0, 1, 0, 2, -1, 0, 0, 0, 0, 0, 1, 3});
            }
            for (int32_t request = 0; request <= 3; ++request) {
                for (const double u : {0.0, 0.3, 0.9}) {
                    const Eval a = evalAt(own, u, 0.6, request), b = evalAt(ref, u, 0.6, request);
                    ASSERT_EQ(a.status, 0);
                    ASSERT_EQ(b.status, 0);
                    // Only the vectors that the request writes are compared. Comparing bit
                    // patterns also tells 0.0 from -0.0, which a comparison of doubles would not.
                    for (int32_t k = 0; k < 3 * sgmSurfaceVectorsAt(request); ++k) {
                        EXPECT_EQ(std::bit_cast<uint64_t>(a.r[k]), std::bit_cast<uint64_t>(b.r[k]))
                            << type << " code " << code << " request " << request << " word " << k;
                    }
                }
            }
        }
    }
}

} // namespace
