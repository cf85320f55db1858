// Bar form: the 17 values of every section type against closed-form section
// properties (circle, rectangles by the parallel-axis theorem, thin-walled
// closed sections), its dimension checks and its area floor.
#include "beam_section_calls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace beamtest;

namespace {

constexpr double kPi = 3.141592653589793;

// The allowance is 1e-9 absolute for expected values up to 1 in size and relative above that: an
// expected 40.75 accepts an error of about 4.1e-8. The lower bound of 1 keeps an expected zero,
// such as the I12 of a symmetric section, from demanding an exact match.
void expectClose(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(expected, actual, 1e-9 * std::fmax(1.0, std::fabs(expected))) << what;
}

// A section built of axis-parallel rectangles (y along value 1's axis, z
// along value 2's); a negative sign cuts a rectangle out.
struct Rect
{
    // Keep y0 < y1 and z0 < z1. Swapping one pair turns the area negative, just as a cut-out
    // would.
    double y0, y1, z0, z1;
    double sign = 1.0;
};

struct Oracle
{
    // I1 sums squared distances along y and I2 along z, both about the centroid (yc, zc); I12 is
    // the signed product of the two distances.
    double A = 0, yc = 0, zc = 0, I1 = 0, I2 = 0, I12 = 0;
};

// Rectangles may touch but must not overlap, since shared area would count twice; a cut-out has to
// lie within material already listed. The net area must not be zero because the centroid divides
// by it.
Oracle properties(const std::vector<Rect>& rects)
{
    Oracle o;
    double sy = 0, sz = 0;
    for (const Rect& r : rects) {
        // Signed area: BOX gives 6 * 4 = 24 for the outline and -5 * 3.2 = -16 for the hole, so A
        // = 8.
        const double a = r.sign * (r.y1 - r.y0) * (r.z1 - r.z0);
        o.A += a;
        sy += a * (r.y0 + r.y1) / 2;
        sz += a * (r.z0 + r.z1) / 2;
    }
    o.yc = sy / o.A;
    o.zc = sz / o.A;
    // A second pass is needed because the offsets dy and dz refer to the centroid, which is known
    // only once all areas are summed.
    for (const Rect& r : rects) {
        const double h = r.y1 - r.y0, w = r.z1 - r.z0, a = r.sign * h * w;
        const double dy = (r.y0 + r.y1) / 2 - o.yc, dz = (r.z0 + r.z1) / 2 - o.zc;
        o.I1 += r.sign * w * h * h * h / 12 + a * dy * dy;
        o.I2 += r.sign * h * w * w * w / 12 + a * dz * dz;
        // An axis-parallel rectangle has no product of inertia about its own centre, so only the
        // offset term counts. For L, areas 1.5 and 1.4 centred at (0, 1.3) and (2, 0) give about
        // -1.883.
        o.I12 += a * dy * dz;
    }
    return o;
}

struct RectCase
{
    // Used only to label failures; the routine pointer decides what is called.
    const char* type;
    PlainRoutine routine;
    std::vector<double> dims;
    std::vector<Rect> rects;
    // Stored as y, z pairs measured from the same origin as the rectangles, not from the centroid,
    // so each case can pick a convenient origin.
    std::array<double, 8> points;  // C, D, E, F in the rectangles' frame
};

}  // namespace

// Each type is computed twice, by its routine from the dimensions and by properties() from
// hand-placed rectangles, so a new case needs both descriptions to agree.
TEST(BeamBarForm, SectionsOfRectanglesMatchTheParallelAxisTheorem)
{
    // Unequal flanges and walls make mixed-up dimensions visible. In I, the 1.2 flange is 6 wide
    // and the 0.8 flange 4 wide, leaving a web of 10 - 1.2 - 0.8 = 8, from y = 0.6 to 8.6.
    const RectCase cases[] = {
        {"L", BEAMLIB_BAR_L, {3, 4, 0.5, 0.4},
         {{-0.25, 0.25, -0.2, 2.8}, {0.25, 3.75, -0.2, 0.2}},
         {3.75, 0.2, -0.25, 2.8, -0.25, -0.2, 3.75, -0.2}},
        {"I", BEAMLIB_BAR_I, {10, 6, 4, 0.5, 1.2, 0.8},
         {{-0.6, 0.6, -3, 3}, {0.6, 8.6, -0.25, 0.25}, {8.6, 9.4, -2, 2}},
         {9.4, 2, -0.6, 3, -0.6, -3, 9.4, -2}},
        {"CHAN", BEAMLIB_BAR_CHAN, {3, 6, 0.4, 0.5},
         {{-3, 3, -0.2, 0.2}, {2.5, 3, 0.2, 2.8}, {-3, -2.5, 0.2, 2.8}},
         {3, 2.8, -3, 2.8, -3, -0.2, 3, -0.2}},
        {"T", BEAMLIB_BAR_T, {5, 6, 0.8, 0.5},
         {{-0.4, 0.4, -2.5, 2.5}, {-5.6, -0.4, -0.25, 0.25}},
         {0.4, 0, 0.4, 2.5, -5.6, 0, 0.4, -2.5}},
        {"BOX", BEAMLIB_BAR_BOX, {4, 6, 0.5, 0.4},
         {{-3, 3, -2, 2}, {-2.5, 2.5, -1.6, 1.6, -1}},
         {3, 2, -3, 2, -3, -2, 3, -2}},
        {"BAR", BEAMLIB_BAR_BAR, {2, 3}, {{-1.5, 1.5, -1, 1}}, {1.5, 1, -1.5, 1, -1.5, -1, 1.5, -1}},
        {"H", BEAMLIB_BAR_H, {4, 3, 2, 0.5},
         {{-0.25, 0.25, -2, 2}, {-1, 1, 2, 3.5}, {-1, 1, -3.5, -2}},
         {1, 3.5, -1, 3.5, -1, -3.5, 1, -3.5}},
        {"Z", BEAMLIB_BAR_Z, {2, 0.5, 5, 6},
         {{-2.5, 2.5, -0.25, 0.25}, {2.5, 3, -2.25, 0.25}, {-3, -2.5, -0.25, 2.25}},
         {3, 0.25, -3, 2.25, -3, -0.25, 3, -2.25}},
        {"BOX1", BEAMLIB_BAR_BOX1, {5, 7, 0.6, 0.4, 0.3, 0.5},
         {{-0.2, 6.8, -2.5, 2.5}, {0.2, 6.2, -2, 2.2, -1}},
         {6.8, 2.5, -0.2, 2.5, -0.2, -2.5, 6.8, -2.5}},
        {"CROSS", BEAMLIB_BAR_CROSS, {3, 1, 4, 0.6},
         {{-2, 2, -0.5, 0.5}, {-0.3, 0.3, 0.5, 2}, {-0.3, 0.3, -2, -0.5}},
         {2, 0, 0, 2, -2, 0, 0, -2}},
        {"HAT", BEAMLIB_BAR_HAT, {3, 0.3, 4, 1},
         {{-0.15, 0.15, -1.7, 1.7}, {-2.85, 0.15, 1.7, 2}, {-2.85, 0.15, -2, -1.7},
          {-2.85, -2.55, 2, 3}, {-2.85, -2.55, -3, -2}},
         {0.15, 2, -2.85, 3, -2.85, -3, 0.15, -2}},
        {"T1", BEAMLIB_BAR_T1, {4, 5, 0.6, 0.5},
         {{-2, 2, -0.3, 0.3}, {-0.25, 0.25, -5.3, -0.3}},
         {0, 0.3, -2, 0.3, 0, -5.3, 2, 0.3}},
        {"I1", BEAMLIB_BAR_I1, {4.5, 0.5, 8, 10},
         {{-4, 4, -0.25, 0.25}, {4, 5, -2.5, 2.5}, {-5, -4, -2.5, 2.5}},
         {5, 2.5, -5, 2.5, -5, -2.5, 5, -2.5}},
        {"CHAN1", BEAMLIB_BAR_CHAN1, {2.5, 0.4, 5, 6},
         {{-3, 3, -0.2, 0.2}, {2.5, 3, 0.2, 2.7}, {-3, -2.5, 0.2, 2.7}},
         {3, 2.7, -3, 2.7, -3, -0.2, 3, -0.2}},
        {"CHAN2", BEAMLIB_BAR_CHAN2, {0.4, 0.5, 3, 5},
         {{-0.25, 0.25, -2.5, 2.5}, {0.25, 2.75, 2.1, 2.5}, {0.25, 2.75, -2.5, -2.1}},
         {2.75, 2.5, -0.25, 2.5, -0.25, -2.5, 2.75, -2.5}},
        {"T2", BEAMLIB_BAR_T2, {5, 6, 0.8, 0.5},
         {{-0.4, 0.4, -2.5, 2.5}, {0.4, 5.6, -0.25, 0.25}},
         {5.6, 0.25, -0.4, 2.5, -0.4, -2.5, 5.6, -0.25}},
    };
    for (const RectCase& c : cases) {
        const Oracle o = properties(c.rects);
        const BarResult r = callBar(c.routine, c.dims);
        const std::string t = c.type;
        // A fatal assertion leaves the whole test, so one failing type also hides the types after
        // it.
        ASSERT_EQ(r.status, 0) << t;
        expectClose(o.A, r(1), t + " A");
        expectClose(o.I1, r(2), t + " I1");
        expectClose(o.I2, r(3), t + " I2");
        expectClose(o.I12, r(17), t + " I12");
        // Even k is a y coordinate and odd k a z coordinate, landing in values 7 to 14. For L the
        // first is 3.75 - 2.8 / 2.9, about 2.784.
        for (int k = 0; k < 8; ++k)
            expectClose(c.points[k] - (k % 2 == 0 ? o.yc : o.zc), r(7 + k), t + " point " + std::to_string(k + 1));
        EXPECT_EQ(r(6), 0.0) << t;
    }
}

TEST(BeamBarForm, CircularSectionsMatchTheCircleFormulas)
{
    const BarResult rod = callBar(BEAMLIB_BAR_ROD, {2, 0.25});
    ASSERT_EQ(rod.status, 0);
    // With R = 2, A = pi R^2 and I = pi R^4 / 4 both come to 4 pi, and J is twice I.
    expectClose(4 * kPi, rod(1), "A");
    expectClose(4 * kPi, rod(2), "I1");
    expectClose(4 * kPi, rod(3), "I2");
    expectClose(8 * kPi, rod(4), "J");
    EXPECT_EQ(rod(5), 0.25);
    const double points[8] = {2, 0, 0, 2, -2, 0, 0, -2};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(rod(7 + k), points[k]) << k;
    EXPECT_EQ(rod(15), 0.9);
    EXPECT_EQ(rod(16), 0.9);

    const BarResult tube = callBar(BEAMLIB_BAR_TUBE, {2, 1});
    ASSERT_EQ(tube.status, 0);
    // Radii 2 and 1 give A = pi (4 - 1) and I = pi (16 - 1) / 4; J is again twice I.
    expectClose(3 * kPi, tube(1), "tube A");
    expectClose(15 * kPi / 4, tube(2), "tube I1");
    expectClose(15 * kPi / 2, tube(4), "tube J");
    EXPECT_EQ(tube(15), 0.5);

    // A tube without a bore is the rod but for its shear factors.
    const BarResult solid = callBar(BEAMLIB_BAR_TUBE, {2, 0}), plain = callBar(BEAMLIB_BAR_ROD, {2});
    ASSERT_EQ(solid.status, 0);
    // Exact equality: the bore terms must vanish without leaving rounding differences. The loop
    // stops at 14 because values 15 and 16 are 0.5 for the tube and 0.9 for the rod.
    for (int k = 1; k <= 14; ++k)
        EXPECT_EQ(solid(k), plain(k)) << k;
    EXPECT_EQ(solid(16), 0.5);
}

TEST(BeamBarForm, TorsionConstantsMatchTheirClosedForms)
{
    // Thin-walled closed box: 4 Am^2 / (sum of wall lengths over thickness).
    const double am = 3.5 * 5.5, walls = 2 * (3.5 / 0.5 + 5.5 / 0.5);
    // The mid-lines of a 4 by 6 box with 0.5 walls measure 3.5 by 5.5, so am = 19.25, walls = 36
    // and J is about 41.17.
    const BarResult box = callBar(BEAMLIB_BAR_BOX, {4, 6, 0.5, 0.5});
    ASSERT_EQ(box.status, 0);
    EXPECT_EQ(box(1), 9.0);
    // Outline minus hole: (4 * 6^3 - 3 * 5^3) / 12 = 40.75, and with the sides exchanged 20.75.
    expectClose(40.75, box(2), "box I1");
    expectClose(20.75, box(3), "box I2");
    expectClose(4 * am * am / walls, box(4), "box J");
    // The box of two-by-two walls agrees with the box.
    const BarResult box1 = callBar(BEAMLIB_BAR_BOX1, {4, 6, 0.5, 0.5, 0.5, 0.5});
    ASSERT_EQ(box1.status, 0);
    for (int k : {1, 2, 3, 4})
        expectClose(box(k), box1(k), "box1 value " + std::to_string(k));
    // Equal walls make the section symmetric, so the product of inertia cancels.
    expectClose(0.0, box1(17), "box1 I12");

    // Doubly symmetric I: open thin walls, sum of b t^3 / 3 on the mid-lines.
    const BarResult ibeam = callBar(BEAMLIB_BAR_I, {10, 5, 5, 0.5, 1, 1});
    ASSERT_EQ(ibeam.status, 0);
    EXPECT_EQ(ibeam(1), 14.0);
    // The full 5 by 10 block less the two recesses beside the web, together 4.5 wide and 8 high.
    expectClose((5 * 1000.0 - 4.5 * 512.0) / 12, ibeam(2), "I I1");
    expectClose(251.0 / 12, ibeam(3), "I I2");
    // Two flanges of 5 * 1^3 plus a web of 9 * 0.5^3; the web length 9 runs between the flange
    // mid-lines, not the clear 8.
    expectClose((2 * 5 * 1.0 + 9 * 0.125) / 3, ibeam(4), "I J");
    // The I described by its overall height and flange overhang is the same.
    const BarResult i1 = callBar(BEAMLIB_BAR_I1, {4.5, 0.5, 8, 10});
    ASSERT_EQ(i1.status, 0);
    for (int k : {1, 2, 3})
        expectClose(ibeam(k), i1(k), "I1 value " + std::to_string(k));

    // Square bar: J = b^4 (1/3 - 0.21 (1 - 1/12)); the wide bar takes the
    // other branch, which is the tall bar's J.
    const BarResult square = callBar(BEAMLIB_BAR_BAR, {1, 1});
    expectClose(1.0 / 3.0 - 0.21 * 11.0 / 12.0, square(4), "square J");
    EXPECT_NEAR(square(4), 0.140833, 1e-6);
    const BarResult wide = callBar(BEAMLIB_BAR_BAR, {2, 1}), tall = callBar(BEAMLIB_BAR_BAR, {1, 2});
    expectClose(tall(4), wide(4), "wide J");
    // Long side 2 and short side 1 give a ratio of 0.5, whose fourth power is the 0.0625; J is
    // about 0.4578.
    expectClose(1.0 / 3.0 * 2 - 0.21 * 0.5 * (1 - 0.0625 / 12) * 2, wide(4), "wide J value");

    // Hexagon of width 4, height 2, slanted runs 1.
    const BarResult hexa = callBar(BEAMLIB_BAR_HEXA, {1, 4, 2});
    ASSERT_EQ(hexa.status, 0);
    EXPECT_EQ(hexa(1), 6.0);
    expectClose(3.192, hexa(4), "hexa J");
    // The first term is the two pointed ends, each 1 long on a base of 2; the second is the middle
    // rectangle, 4 - 2 * 1 = 2 wide and 2 high.
    expectClose(1 * 8.0 / 24 + 2 * 8.0 / 12, hexa(2), "hexa I1");
    EXPECT_GT(hexa(15), 0.0);
    EXPECT_GT(hexa(16), 0.0);
}

TEST(BeamBarForm, ShearFactorsAreWebAndFlangeAreaShares)
{
    const BarResult ibeam = callBar(BEAMLIB_BAR_I, {10, 5, 5, 0.5, 1, 1});
    // The web share uses the clear height: 8 * 0.5 = 4 out of an area of 14.
    expectClose(4.0 / 14, ibeam(15), "I K1");
    // Both flanges, 5 + 5 = 10 of the 14, scaled by the 5/6 of a solid rectangle.
    expectClose(5.0 / 6.0 * 10 / 14, ibeam(16), "I K2");
    const BarResult box = callBar(BEAMLIB_BAR_BOX, {4, 6, 0.5, 0.5});
    // Box walls count with their clear lengths, 6 - 2 * 0.5 = 5 here and 4 - 2 * 0.5 = 3 for K2,
    // without a 5/6 factor.
    expectClose(2 * 5 * 0.5 / 9, box(15), "BOX K1");
    expectClose(2 * 3 * 0.5 / 9, box(16), "BOX K2");
    const BarResult bar = callBar(BEAMLIB_BAR_BAR, {2, 3});
    EXPECT_EQ(bar(15), 5.0 / 6.0);
    EXPECT_EQ(bar(16), 5.0 / 6.0);
}

TEST(BeamBarForm, NonStructuralMassFollowsTheLastDimension)
{
    EXPECT_EQ(callBar(BEAMLIB_BAR_I, {10, 5, 5, 0.5, 1, 1, 3.5})(5), 3.5);
    EXPECT_EQ(callBar(BEAMLIB_BAR_HEXA, {1, 4, 2, 1.5})(5), 1.5);
    EXPECT_EQ(callBar(BEAMLIB_BAR_BOX1, {4, 6, 0.5, 0.5, 0.5, 0.5, 2.5})(5), 2.5);
    EXPECT_EQ(callBar(BEAMLIB_BAR_BAR, {1, 1, 0.75})(5), 0.75);
}

// These checks need their own tight tolerances: the 1e-9 of expectClose is larger than the areas
// themselves and would accept a floored and an unfloored area alike.
TEST(BeamBarForm, TinySectionsUseTheFlooredAreaForCentroidAndShearFactors)
{
    const BarResult t = callBar(BEAMLIB_BAR_T, {2e-7, 2e-7, 1e-7, 1e-7});
    ASSERT_EQ(t.status, 0);
    // The true area is 2e-14 + 1e-14 = 3e-14, which is raised to 1e-12.
    EXPECT_EQ(t(1), 1e-12);
    // y0 = -(hw + DIM3) DIM4 hw / (2 A) with A at its floor.
    const double y0 = -(2e-7 * 1e-7 * 1e-7) / 2e-12;
    // The floored area gives y0 = -1e-9 and a point at 5.1e-8; the true area would put it near
    // 8.3e-8.
    EXPECT_NEAR(t(7), 5e-8 - y0, 1e-20);
    // Web area over floored area is 0.01, where the true area would give a third.
    EXPECT_NEAR(t(15), 1e-14 / 1e-12, 1e-12);
    EXPECT_NEAR(t(16), 2e-14 / 1e-12, 1e-12);
    // The box floors its area only after the points.
    const BarResult box = callBar(BEAMLIB_BAR_BOX, {2e-7, 2e-7, 4e-8, 4e-8});
    EXPECT_EQ(box(1), 1e-12);
    // The rod is never floored.
    EXPECT_NEAR(callBar(BEAMLIB_BAR_ROD, {1e-7})(1), kPi * 1e-14, 1e-28);
}

// Many rows sit exactly on the limit, so equality must be rejected too: TUBE with R2 = R1, or HEXA
// with 2 * 2 = 4. Rows where both checks fail pin their order, the 52xx code winning over the 51xx
// one.
TEST(BeamBarForm, FailingChecksReportTheirCodeAndWriteNothing)
{
    const struct {
        const char* what;
        PlainRoutine routine;
        std::vector<double> dims;
        int32_t status;
    } cases[] = {
        {"ROD R = 0", BEAMLIB_BAR_ROD, {0}, 5101},
        {"ROD R < 0", BEAMLIB_BAR_ROD, {-1}, 5101},
        {"TUBE R2 = R1", BEAMLIB_BAR_TUBE, {1, 1}, 5102},
        {"BAR h = 0", BEAMLIB_BAR_BAR, {1, 0}, 5103},
        {"BOX side walls", BEAMLIB_BAR_BOX, {4, 6, 0.5, 2}, 5104},
        {"BOX top walls", BEAMLIB_BAR_BOX, {4, 6, 3, 0.5}, 5104},
        {"I flanges fill the depth, web too thick as well", BEAMLIB_BAR_I, {10, 0.4, 5, 0.5, 5, 5}, 5205},
        {"I web wider than a flange", BEAMLIB_BAR_I, {10, 5, 0.5, 0.5, 1, 1}, 5105},
        {"T flange fills the height", BEAMLIB_BAR_T, {5, 1, 1, 0.5}, 5206},
        {"T web as wide as the flange", BEAMLIB_BAR_T, {0.5, 6, 0.8, 0.5}, 5106},
        {"L both checks fail", BEAMLIB_BAR_L, {0.4, 0.5, 0.5, 0.4}, 5207},
        {"L leg as wide as the width", BEAMLIB_BAR_L, {0.4, 4, 0.5, 0.4}, 5107},
        {"CHAN flanges fill the depth", BEAMLIB_BAR_CHAN, {3, 1, 0.4, 0.5}, 5208},
        {"CHAN web as wide as the width", BEAMLIB_BAR_CHAN, {0.4, 6, 0.4, 0.5}, 5108},
        {"CROSS arms as high as the web", BEAMLIB_BAR_CROSS, {3, 1, 4, 4}, 5109},
        {"H web as thick as the flanges", BEAMLIB_BAR_H, {4, 3, 2, 2}, 5110},
        {"T1 web as thick as the flange", BEAMLIB_BAR_T1, {0, 5, 0.6, 0.5}, 5111},
        {"I1 web height reaches the depth", BEAMLIB_BAR_I1, {4.5, 0.5, 10, 10}, 5112},
        {"CHAN1 web height reaches the depth", BEAMLIB_BAR_CHAN1, {2.5, 0.4, 6, 6}, 5113},
        {"Z web height reaches the depth", BEAMLIB_BAR_Z, {2, 0.5, 6, 6}, 5114},
        {"CHAN2 legs fill the width", BEAMLIB_BAR_CHAN2, {2.5, 0.5, 3, 5}, 5215},
        {"CHAN2 base reaches the height", BEAMLIB_BAR_CHAN2, {0.4, 3, 3, 5}, 5115},
        {"T2 both checks fail", BEAMLIB_BAR_T2, {0.5, 0.8, 0.8, 0.5}, 5216},
        {"T2 flange reaches the height", BEAMLIB_BAR_T2, {5, 0.8, 0.8, 0.5}, 5116},
        {"BOX1 both checks fail", BEAMLIB_BAR_BOX1, {1, 1, 0.5, 0.5, 0.5, 0.5}, 5217},
        {"BOX1 side walls fill the width", BEAMLIB_BAR_BOX1, {1, 7, 0.6, 0.4, 0.5, 0.5}, 5117},
        {"HEXA runs meet", BEAMLIB_BAR_HEXA, {2, 4, 2}, 5118},
        {"HAT walls fill the top", BEAMLIB_BAR_HAT, {3, 2, 4, 1}, 5219},
        {"HAT height within two walls", BEAMLIB_BAR_HAT, {0.6, 0.3, 4, 1}, 5119},
    };
    for (const auto& c : cases) {
        // Prefilling the results lets the loop below detect any value written before a check
        // failed. The fill is compared with ==, so it must be a number and not NaN.
        const BarResult r = callBar(c.routine, c.dims, kUntouched);
        EXPECT_EQ(r.status, c.status) << c.what;
        for (int k = 1; k <= 17; ++k)
            EXPECT_EQ(r(k), kUntouched) << c.what << " value " << k;
    }
}

// Comparisons with NaN are false, so a check that rejects R <= 0 lets it through and it spreads
// into the area. Rewriting such a check as "not R > 0" would change the status expected here.
TEST(BeamBarForm, ANaNDimensionPassesTheChecks)
{
    const BarResult r = callBar(BEAMLIB_BAR_ROD, {std::nan("")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::isnan(r(1)));
}

// Callers must preset the entries a type leaves alone, or they read back whatever was there
// before.
TEST(BeamBarForm, ValuesATypeDoesNotListKeepTheCallersContent)
{
    // Value 6 always; I12 except for L, Z and BOX1.
    const BarResult rod = callBar(BEAMLIB_BAR_ROD, {1}, kUntouched);
    EXPECT_EQ(rod(6), kUntouched);
    EXPECT_EQ(rod(17), kUntouched);
    const BarResult z = callBar(BEAMLIB_BAR_Z, {2, 0.5, 5, 6}, kUntouched);
    EXPECT_EQ(z(6), kUntouched);
    // The flanges sit at (2.75, -1) and (-2.75, 1) with area 1.25 each, so I12 = -2 * 1.25 * 2.75
    // = -6.875.
    EXPECT_LT(z(17), 0.0);
}

// Calls the routine directly instead of through callBar, so that the test owns both header arrays;
// lengths and counts are passed by address.
TEST(BeamBarForm, TheInputHeaderIsHandedOn)
{
    const double dims[2] = {1, 0};
    const int32_t head[3] = {4, 5, 6}, length = 3, nd = 2, nv = 17;
    int32_t out[3] = {};
    double values[17] = {};
    // Starts at a value other than success, so the final 0 must have been written by the routine.
    int32_t status = -1;
    BEAMLIB_BAR_ROD(head, &length, out, &length, dims, &nd, values, &nv, &status);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 6);
    EXPECT_EQ(status, 0);
}
