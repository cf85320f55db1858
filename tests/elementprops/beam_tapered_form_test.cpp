// Tapered-beam form: the station layout and scan, the slots and end values,
// the reference points and the per-type differences from the bar form.
#include "beam_section_calls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace beamtest;

namespace {

// Runs the tapered-beam routines and checks their 193-value record: eleven slots of 16 values from
// W(2) to W(177), then the shear factors and end values. The table kTypes pairs each type's bar
// routine with its beam routine, so that one loop can compare the two forms. Later tests lay out
// stations by hand to follow the scan, the move of the last station into slot 10, failing checks
// and rules of single types. The stride follows from nd: 44 values give 4 per station, while fewer
// than 11 give 0, so every station reads the same values.
constexpr double kPi = 3.141592653589793;

// Exactly one of beam and optionBeam is set; TUBE and CROSS use the second.
struct TypeCase
{
    const char* type;
    PlainRoutine bar;
    PlainRoutine beam;  // null: the type takes the OPTION
    OptionRoutine optionBeam;
    std::vector<double> dims;
};

// Valid dimensions of every type; the sections are deliberately lopsided.
const TypeCase kTypes[] = {
    {"ROD", BEAMLIB_BAR_ROD, BEAMLIB_BEAM_ROD, nullptr, {2}},
    {"TUBE", BEAMLIB_BAR_TUBE, nullptr, BEAMLIB_BEAM_TUBE, {2, 1}},
    {"L", BEAMLIB_BAR_L, BEAMLIB_BEAM_L, nullptr, {3, 4, 0.5, 0.4}},
    {"I", BEAMLIB_BAR_I, BEAMLIB_BEAM_I, nullptr, {10, 6, 4, 0.5, 1.2, 0.8}},
    {"CHAN", BEAMLIB_BAR_CHAN, BEAMLIB_BEAM_CHAN, nullptr, {3, 6, 0.4, 0.5}},
    {"T", BEAMLIB_BAR_T, BEAMLIB_BEAM_T, nullptr, {5, 6, 0.8, 0.5}},
    {"BOX", BEAMLIB_BAR_BOX, BEAMLIB_BEAM_BOX, nullptr, {4, 6, 0.5, 0.4}},
    {"BAR", BEAMLIB_BAR_BAR, BEAMLIB_BEAM_BAR, nullptr, {2, 3}},
    {"H", BEAMLIB_BAR_H, BEAMLIB_BEAM_H, nullptr, {4, 3, 2, 0.5}},
    {"Z", BEAMLIB_BAR_Z, BEAMLIB_BEAM_Z, nullptr, {2, 0.5, 5, 6}},
    {"BOX1", BEAMLIB_BAR_BOX1, BEAMLIB_BEAM_BOX1, nullptr, {5, 7, 0.6, 0.4, 0.3, 0.5}},
    {"CROSS", BEAMLIB_BAR_CROSS, nullptr, BEAMLIB_BEAM_CROSS, {3, 1, 4, 0.6}},
    {"HEXA", BEAMLIB_BAR_HEXA, BEAMLIB_BEAM_HEXA, nullptr, {1, 4, 2}},
    {"HAT", BEAMLIB_BAR_HAT, BEAMLIB_BEAM_HAT, nullptr, {3, 0.3, 4, 1}},
    {"T1", BEAMLIB_BAR_T1, BEAMLIB_BEAM_T1, nullptr, {4, 5, 0.6, 0.5}},
    {"I1", BEAMLIB_BAR_I1, BEAMLIB_BEAM_I1, nullptr, {4.5, 0.5, 8, 10}},
    {"CHAN1", BEAMLIB_BAR_CHAN1, BEAMLIB_BEAM_CHAN1, nullptr, {2.5, 0.4, 5, 6}},
    {"CHAN2", BEAMLIB_BAR_CHAN2, BEAMLIB_BEAM_CHAN2, nullptr, {0.4, 0.5, 3, 5}},
    {"T2", BEAMLIB_BAR_T2, BEAMLIB_BEAM_T2, nullptr, {5, 6, 0.8, 0.5}},
};

// ROD gives nd = 2 + 1 + 1 = 4 and the six-dimension types give 9, all below 11. The mass itself
// is read from the zeros that callBeam appends. The option is ignored for types with a plain
// routine.
BeamResult prismaticBeam(const TypeCase& c, int32_t option = 0)
{
    const std::vector<double> station = prismatic(c.dims);
    const int32_t nd = static_cast<int32_t>(station.size()) + 1;  // and the NSM: stride 0
    return c.beam ? callBeam(c.beam, station, nd) : callBeam(c.optionBeam, station, nd, option);
}

// The tolerance is relative above 1 and absolute below it: 1e-7 for an expected 100, but 1e-9 for
// an expected 0.01.
void expectClose(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(expected, actual, 1e-9 * std::fmax(1.0, std::fabs(expected))) << what;
}

// ROD stations of stride 4: SO, XXB, R, NSM.
std::vector<double> rodStations(const std::vector<double>& radii)
{
    std::vector<double> dims;
    for (size_t s = 0; s < radii.size(); ++s) {
        // SO and XXB differ from station to station, so a value landing in the wrong slot is
        // noticed. Eleven radii give the 44 values that make the stride 4.
        const double station[4] = {0.1 * s, static_cast<double>(s), radii[s], 0.5};
        dims.insert(dims.end(), station, station + 4);
    }
    return dims;
}

}  // namespace

TEST(BeamTaperedForm, PrismaticStationsHoldTheBarValuesAboutTheReferencePoint)
{
    // Every slot holds the bar form's section; the recovery points move from
    // the centroid to the reference point by the end offsets (N1, N2).
    for (const TypeCase& c : kTypes) {
        const std::string t = c.type;
        const BarResult bar = callBar(c.bar, c.dims);
        const BeamResult beam = prismaticBeam(c);
        ASSERT_EQ(bar.status, 0) << t;
        ASSERT_EQ(beam.status, 0) << t;
        // One less than the 10 reported for eleven stations with differing XXB, because here all
        // stations share the same one.
        EXPECT_EQ(beam.header[2], 9) << t;
        EXPECT_EQ(beam.header[3], 0) << t;
        const double n1 = beam.W(190), n2 = beam.W(191);
        for (int slot = 0; slot <= 10; ++slot) {
            const std::string s = t + " slot " + std::to_string(slot);
            expectClose(bar(1), beam.slot(slot, 3), s + " A");
            expectClose(bar(2), beam.slot(slot, 4), s + " I1");
            expectClose(bar(3), beam.slot(slot, 5), s + " I2");
            expectClose(bar(17), beam.slot(slot, 6), s + " I12");
            // The J of CROSS comes from the outline solver, which option 0 leaves out.
            if (t != "CROSS")
                expectClose(bar(4), beam.slot(slot, 7), s + " J");
            // Points alternate between the two axes, so even k is shifted by N1 and odd k by N2.
            // They start at value 7 of the bar record but at value 9 of a slot.
            for (int k = 0; k < 8; ++k)
                expectClose(bar(7 + k) + (k % 2 == 0 ? n1 : n2), beam.slot(slot, 9 + k),
                            s + " point " + std::to_string(k + 1));
        }
        // End B repeats end A.
        EXPECT_EQ(beam.W(184), beam.W(185)) << t;
        EXPECT_EQ(beam.W(190), beam.W(192)) << t;
        EXPECT_EQ(beam.W(191), beam.W(193)) << t;
        // The shear factors of these two types come from the solver as well.
        if (t != "TUBE" && t != "CROSS") {
            expectClose(bar(15), beam.W(178), t + " K1");
            expectClose(bar(16), beam.W(179), t + " K2");
        }
        for (int k : {1, 180, 181, 182, 183, 186, 187, 188, 189})
            EXPECT_EQ(beam.W(k), 0.0) << t << " W(" << k << ")";
    }
}

TEST(BeamTaperedForm, ReferencePointsAndEndValuesOfOpenSections)
{
    // Doubly symmetric I: the shear centre is the centroid; CW = tf b^3 d^2 / 24.
    const BeamResult ibeam = callBeam(BEAMLIB_BEAM_I, prismatic({10, 5, 5, 0.5, 1, 1}), 9);
    const BarResult ibar = callBar(BEAMLIB_BAR_I, {10, 5, 5, 0.5, 1, 1});
    ASSERT_EQ(ibeam.status, 0);
    EXPECT_NEAR(ibeam.W(190), 0.0, 1e-12);
    for (int k = 0; k < 8; ++k)
        expectClose(ibar(7 + k), ibeam.slot(0, 9 + k), "I point " + std::to_string(k + 1));
    expectClose(1.0 * 125 * 81 / 24, ibeam.W(184), "I CW");

    // Angle: points about the legs' mid-line intersection, N = centroid.
    const BeamResult angle = callBeam(BEAMLIB_BEAM_L, prismatic({3, 4, 0.5, 0.4}), 7);
    // The origin lies half a thickness inside each leg: 4 - 0.5 / 2 = 3.75 and 3 - 0.4 / 2 = 2.8
    // reach the tips, while -0.25 and -0.2 are the outer faces.
    const double points[8] = {3.75, 0.2, -0.25, 2.8, -0.25, -0.2, 3.75, -0.2};
    for (int k = 0; k < 8; ++k)
        expectClose(points[k], angle.slot(0, 9 + k), "L point " + std::to_string(k + 1));
    // The legs 3 * 0.5 and 3.5 * 0.4 add up to 2.9. The upright leg runs from 0.25 to 3.75, so its
    // centre is at 2.0; the other runs from -0.2 to 2.8, with its centre at 1.3. Each leg has no
    // arm about its own axis, so only one term stays in each sum.
    const double a = 3 * 0.5 + 3.5 * 0.4;
    expectClose(3.5 * 0.4 * 2.0 / a, angle.W(190), "L N1");
    expectClose(3 * 0.5 * 1.3 / a, angle.W(191), "L N2");
    expectClose((std::pow(0.5 * 2.8, 3) + std::pow(0.4 * 3.75, 3)) / 36, angle.W(184), "L CW");

    // Channel: the shear centre lies beyond the web, away from the flanges.
    const BeamResult chan = callBeam(BEAMLIB_BEAM_CHAN, prismatic({3, 6, 0.4, 0.5}), 7);
    // b1 is the flange measured from the web's mid-line, 3 - 0.4 / 2 = 2.8, and 5.5 is the
    // distance between the flange mid-lines. This gives es = 3.92 / 3.533, about 1.109, so C2 is
    // about 3.909 and E2 about 0.909.
    const double b1 = 2.8, es = b1 * b1 * 0.5 / (0.4 * 5.5 / 3 + 2 * b1 * 0.5);
    expectClose(es + b1, chan.slot(0, 10), "CHAN C2");
    expectClose(es - 0.2, chan.slot(0, 14), "CHAN E2");
    EXPECT_GT(chan.W(191), 0.0);
}

TEST(BeamTaperedForm, StationsAlongTheBeamFillTheirOwnSlots)
{
    std::vector<double> radii;
    for (int s = 0; s < 11; ++s)
        radii.push_back(1 + 0.1 * s);
    // Every radius is nonzero, so the scan finds no undefined station and runs to the last one.
    const BeamResult r = callBeam(BEAMLIB_BEAM_ROD, rodStations(radii), 44);
    ASSERT_EQ(r.status, 0);
    for (int t = 0; t <= 10; ++t) {
        EXPECT_EQ(r.slot(t, 1), 0.1 * t) << t;
        EXPECT_EQ(r.slot(t, 2), t) << t;
        expectClose(kPi * radii[t] * radii[t], r.slot(t, 3), "A of slot " + std::to_string(t));
        EXPECT_EQ(r.slot(t, 8), 0.5) << t;
        EXPECT_EQ(r.slot(t, 9), radii[t]) << t;
    }
    // The last two stations' XXB differ: all eleven count.
    EXPECT_EQ(r.header[2], 10);
    EXPECT_EQ(r.header[3], 0);
    EXPECT_EQ(r.W(178), 0.9);
}

// Radius 0 at station 5 ends the scan. Station 4 then goes to slot 10 instead of slot 4, and the
// nonzero radii after the gap are ignored.
TEST(BeamTaperedForm, AnUndefinedStationMakesTheOneBeforeItEndB)
{
    std::vector<double> radii{1, 1.1, 1.2, 1.3, 1.4, 0, 1.6, 1.7, 1.8, 1.9, 2.0};
    const BeamResult r = callBeam(BEAMLIB_BEAM_ROD, rodStations(radii), 44);
    ASSERT_EQ(r.status, 0);
    for (int t = 0; t < 4; ++t)
        expectClose(kPi * radii[t] * radii[t], r.slot(t, 3), "slot " + std::to_string(t));
    for (int t = 4; t < 10; ++t)
        for (int j = 1; j <= 16; ++j)
            EXPECT_EQ(r.slot(t, j), 0.0) << t << " " << j;
    expectClose(kPi * 1.4 * 1.4, r.slot(10, 3), "end B");
    // XXB travels with the station: 4 is station 4's own value, not the slot's number.
    EXPECT_EQ(r.slot(10, 2), 4.0);
    // 5 - 2 = 3, from the station where the scan stopped.
    EXPECT_EQ(r.header[2], 3);
    EXPECT_EQ(r.header[3], 0);
}

TEST(BeamTaperedForm, AStationZeroWithoutSuccessorLeavesEndAEmpty)
{
    // ND = 22: a stride of 2, so station 1's radius is position 5.
    std::vector<double> dims(22, 0.0);
    // Position 3, the radius of station 0. Position 5 stays 0, so station 1 is undefined and
    // station 0 is the last station, which belongs in slot 10 only.
    dims[2] = 1.0;
    const BeamResult r = callBeam(BEAMLIB_BEAM_ROD, dims, 22);
    ASSERT_EQ(r.status, 0);
    for (int j = 1; j <= 16; ++j)
        EXPECT_EQ(r.slot(0, j), 0.0) << j;
    expectClose(kPi, r.slot(10, 3), "end B");
    // The scan stopped at station 1, and 1 - 2 = -1.
    EXPECT_EQ(r.header[2], -1);
    EXPECT_EQ(r.header[3], 0);
    EXPECT_EQ(r.W(178), 0.9);
}

// The first count is s - 2 and the second is 0, except at s = 2 and s = 3, where the pairs are 1,
// 1 and 1, 2.
TEST(BeamTaperedForm, StationCountsOfTheScan)
{
    const struct {
        int32_t s, first, second;
    } cases[] = {{0, -2, 0}, {1, -1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 2, 0}, {10, 8, 0}};
    for (const auto& c : cases) {
        // Values that no case expects, so an output that was not written fails the check.
        int32_t first = -99, second = -99;
        BEAMLIB_STATION_COUNTS(&first, &second, &c.s);
        EXPECT_EQ(first, c.first) << c.s;
        EXPECT_EQ(second, c.second) << c.s;
    }
}

// A radius of -1 is nonzero and therefore counts as defined, but it fails the section check at
// station 2. Slots 0 and 1 stay written, and neither the later slots nor the shear factors are
// filled in.
TEST(BeamTaperedForm, AFailingStationStopsWithEarlierSlotsWritten)
{
    std::vector<double> radii{1, 1.1, -1, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0};
    const BeamResult r = callBeam(BEAMLIB_BEAM_ROD, rodStations(radii), 44);
    EXPECT_EQ(r.status, 5101);
    expectClose(kPi, r.slot(0, 3), "slot 0");
    expectClose(kPi * 1.21, r.slot(1, 3), "slot 1");
    EXPECT_EQ(r.slot(2, 3), 0.0);
    EXPECT_EQ(r.slot(10, 3), 0.0);
    EXPECT_EQ(r.W(178), 0.0);

    // A rod of radius 0: station 0 lands in slot 10 and fails there.
    const BeamResult zero = callBeam(BEAMLIB_BEAM_ROD, prismatic({0}), 4);
    // At station 0 a zero radius is an error, while at station 5 in the earlier test it only ended
    // the scan.
    EXPECT_EQ(zero.status, 5101);
    for (int k = 1; k <= 193; ++k)
        EXPECT_EQ(zero.W(k), 0.0) << k;
}

TEST(BeamTaperedForm, DefiningDimensionsOfT1AndT2)
{
    // T1 looks at DIM2: DIM1 = 0 is defined and fails the web check.
    EXPECT_EQ(callBeam(BEAMLIB_BEAM_T1, prismatic({0, 5, 0.6, 0.5}), 7).status, 5111);
    // T2 looks at DIM4: with DIM4 = 0 station 0 is the last one.
    const BeamResult t2 = callBeam(BEAMLIB_BEAM_T2, prismatic({5, 6, 0.8, 0}), 7);
    // Status 0, because the zero DIM4 that ends the scan is no failed check for T2. Only the
    // flange, 5 * 0.8 = 4, is left as the area in slot 10.
    EXPECT_EQ(t2.status, 0);
    EXPECT_EQ(t2.slot(0, 3), 0.0);
    EXPECT_EQ(t2.slot(10, 3), 5 * 0.8);
    // The scan stopped at station 0, and 0 - 2 = -2.
    EXPECT_EQ(t2.header[2], -2);
}

TEST(BeamTaperedForm, BoxStationsKeepTheBareAreaAndTheLastSlotIsFloored)
{
    // The outer side is 2e-7 and the inner side 2e-7 - 2 * 4e-8 = 1.2e-7, so the area is 2.56e-14,
    // well under the floor of 1e-12.
    const double bare = 4e-14 - 1.2e-7 * 1.2e-7;
    const BeamResult r = callBeam(BEAMLIB_BEAM_BOX, prismatic({2e-7, 2e-7, 4e-8, 4e-8}), 7);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.slot(0, 3), bare, 1e-27);
    EXPECT_NEAR(r.slot(9, 3), bare, 1e-27);
    EXPECT_EQ(r.slot(10, 3), 1e-12);
    // K1 divides by the floored area: 9.6e-15 / 1e-12 = 0.0096. The bare area would give 0.375.
    EXPECT_NEAR(r.W(178), 2 * 1.2e-7 * 4e-8 / 1e-12, 1e-12);
    // Walls of thickness 0 leave the torsion denominator at its floor.
    const BeamResult thin = callBeam(BEAMLIB_BEAM_BOX, prismatic({4, 6, 0, 0}), 7);
    EXPECT_EQ(thin.slot(0, 7), 0.0);
    // The bar form has no such floor, and the same section gives NaN, which has to be tested with
    // isnan because it compares unequal even to itself.
    EXPECT_TRUE(std::isnan(callBar(BEAMLIB_BAR_BOX, {4, 6, 0, 0})(4)));
    const BeamResult thin1 = callBeam(BEAMLIB_BEAM_BOX1, prismatic({4, 6, 0, 0, 0, 0}), 9);
    EXPECT_EQ(thin1.status, 0);
    EXPECT_EQ(thin1.slot(0, 7), 0.0);
    EXPECT_TRUE(std::isnan(callBar(BEAMLIB_BAR_BOX1, {4, 6, 0, 0, 0, 0})(4)));
}

TEST(BeamTaperedForm, HexagonMakesOnlyItsRunCheck)
{
    EXPECT_EQ(callBeam(BEAMLIB_BEAM_HEXA, prismatic({2, 4, 2}), 6).status, 5118);
    const BeamResult r = callBeam(BEAMLIB_BEAM_HEXA, prismatic({1, 4, 2}), 6);
    ASSERT_EQ(r.status, 0);
    // (4 - 1) * 2 = 6.
    EXPECT_EQ(r.slot(0, 3), 6.0);
    const BarResult bar = callBar(BEAMLIB_BAR_HEXA, {1, 4, 2});
    EXPECT_EQ(r.W(178), bar(15));
    EXPECT_EQ(r.W(179), bar(16));
}

// Both options give 0 here because the default solver writes nothing into the cleared results. The
// area and CW do not come from the solver and are right either way: 3 pi for the tube, and (64 +
// 13.824) / 144, about 0.540, for the cross.
TEST(BeamTaperedForm, OutlineTypesTakeTheirSolverValuesOrZero)
{
    for (int32_t option : {0, 1}) {
        const BeamResult tube = callBeam(BEAMLIB_BEAM_TUBE, prismatic({2, 1}), 5, option);
        ASSERT_EQ(tube.status, 0);
        EXPECT_EQ(tube.W(178), 0.0);
        EXPECT_EQ(tube.W(179), 0.0);
        expectClose(3 * kPi, tube.slot(0, 3), "tube A");
        const BeamResult cross = callBeam(BEAMLIB_BEAM_CROSS, prismatic({3, 1, 4, 0.6}), 7, option);
        ASSERT_EQ(cross.status, 0);
        for (int t = 0; t <= 10; ++t)
            EXPECT_EQ(cross.slot(t, 7), 0.0) << t;
        EXPECT_EQ(cross.W(178), 0.0);
        expectClose((std::pow(4.0, 3) + std::pow(0.6 * 4, 3)) / 144, cross.W(184), "cross CW");
    }
    // Equal radii leave no wall, and the check fails even with the solver switched on.
    EXPECT_EQ(callBeam(BEAMLIB_BEAM_TUBE, prismatic({1, 1}), 5, 1).status, 5102);
    // DIM4 = DIM3 = 4 fails the check of CROSS in the same way.
    EXPECT_EQ(callBeam(BEAMLIB_BEAM_CROSS, prismatic({3, 1, 4, 4}), 7, 1).status, 5109);
}
