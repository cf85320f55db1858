// Outline-based values of TUBE and CROSS: what the general section solver
// receives, how its results come back, and the single-precision clamp.
#include "beam_section_calls.h"

#include "elementprops/beams/outline_solver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

using namespace beamtest;

namespace {

// Checks the exchange between the TUBE and CROSS routines and the replaceable outline solver they
// call. The fixture installs a solver that copies its arguments into the global g_recorder and
// writes back the results a test has put there. A test therefore sets results and answer first,
// calls a routine, and then reads the recorded calls next to the returned record. The state is
// global because the solver's signature carries no context pointer. The last test runs without the
// fixture, on the solver that is installed by default.
struct Call
{
    int32_t kind = 0, pointCount = 0, loopCount = 0;
    std::vector<float> points;
    std::vector<int32_t> loopPoints;
    std::vector<int32_t> zeros;
};

struct Recorder
{
    std::vector<Call> calls;
    // Returned by the solver as its status; 0 lets the tube helpers widen the results.
    int32_t answer = 0;
    std::vector<float> results;  // written into the buffer when not empty
} g_recorder;

// Copies everything the pointers refer to, so the recorded call stays readable after the routine
// has returned and its buffers are gone.
int32_t recordingSolver(const int32_t* kind, const int32_t* pointCount, const int32_t* loopCount, const float* points,
                        const int32_t* loopPoints, const int32_t* zero1, const int32_t* zero2, const int32_t* zero3,
                        const int32_t* zero4, float* results, const int32_t* zero5, const int32_t* zero6)
{
    Call c;
    c.kind = *kind;
    c.pointCount = *pointCount;
    c.loopCount = *loopCount;
    // Points are x, y pairs, so 600 points take 1200 floats.
    c.points.assign(points, points + 2 * *pointCount);
    c.loopPoints.assign(loopPoints, loopPoints + *loopCount);
    c.zeros = {*zero1, *zero2, *zero3, *zero4, *zero5, *zero6};
    g_recorder.calls.push_back(c);
    // With no results set, the buffer stays as the caller prepared it, which lets a test see the
    // caller's own clearing.
    for (size_t k = 0; k < g_recorder.results.size(); ++k)
        results[k] = g_recorder.results[k];
    return g_recorder.answer;
}

class OutlineSolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops the calls, answer and results of the preceding test, since g_recorder outlives the
        // fixture.
        g_recorder = Recorder{};
        // The setter returns the solver it replaces; TearDown puts that one back so tests outside
        // the fixture do not record.
        previous_ = beams::setOutlineSolver(recordingSolver);
    }
    void TearDown() override { beams::setOutlineSolver(previous_); }

    static std::vector<float> thirtyResults()
    {
        std::vector<float> r(30);
        for (int k = 0; k < 30; ++k)
            r[k] = 0.5f + k;  // value k + 1 is k + 0.5
        return r;
    }

private:
    beams::OutlineSolver previous_ = nullptr;
};

// All six zero arguments are compared at once; loops holds the point count of each loop, so its
// size is also the expected loop count.
void expectSolverCall(const Call& c, int32_t points, const std::vector<int32_t>& loops)
{
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.pointCount, points);
    EXPECT_EQ(c.loopCount, static_cast<int32_t>(loops.size()));
    EXPECT_EQ(c.loopPoints, loops);
    EXPECT_EQ(c.zeros, (std::vector<int32_t>(6, 0)));
}

// Returns value 15 of the tapered form, which is K1. The buffer starts at -1, so a returned 0
// shows that the entry wrote it.
float entryK1(const char* type, const std::vector<float>& dims, int32_t option)
{
    const int32_t form = 2, length = static_cast<int32_t>(std::strlen(type)), n = static_cast<int32_t>(dims.size());
    std::vector<float> values(30, -1.0f);
    int32_t count = 0;
    BEAMLIB_SECTION_PROPS_OPT(&form, type, &length, dims.data(), &n, &option, values.data(), &count);
    return values[14];
}

}  // namespace

// Each circle takes 299 steps of 2 pi / 299, about 0.021014, and a closing point. The outer circle
// fills points 0 to 299 and the inner one points 300 to 599.
TEST_F(OutlineSolverTest, TubeHandsTwoCirclesOfThreeHundredPoints)
{
    const BeamResult r = callBeam(BEAMLIB_BEAM_TUBE, prismatic({2, 1}), 5, 1);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(g_recorder.calls.size(), 1u);
    const Call& c = g_recorder.calls[0];
    expectSolverCall(c, 600, {300, 300});
    EXPECT_EQ(c.points[0], 2.0f);
    EXPECT_EQ(c.points[1], 0.0f);
    // Exact equality: the closing point must repeat the first, with none of the rounding left by a
    // sine taken at the full angle.
    EXPECT_EQ(c.points[2 * 299], c.points[0]);
    EXPECT_EQ(c.points[2 * 299 + 1], c.points[1]);
    EXPECT_EQ(c.points[2 * 300], 1.0f);
    EXPECT_EQ(c.points[2 * 300 + 1], 0.0f);
    EXPECT_EQ(c.points[2 * 599], 1.0f);
    // Every point lies on its circle, stepping by the single-precision angle.
    const float step = 0.021013997f;
    for (int i = 0; i < 299; ++i) {
        EXPECT_NEAR(std::hypot(c.points[2 * i], c.points[2 * i + 1]), 2.0, 1e-5) << i;
        // The inner radius is 1, so x is the bare cosine and can be compared exactly, in single
        // precision.
        EXPECT_EQ(c.points[2 * (300 + i)], std::cos(static_cast<float>(i) * step)) << i;
    }
    // The no-op solver's cleared buffer gives K1 = K2 = 0.
    EXPECT_EQ(r.W(178), 0.0);
    EXPECT_EQ(r.W(179), 0.0);
}

TEST_F(OutlineSolverTest, OptionZeroCallsNoSolver)
{
    EXPECT_EQ(entryK1("TUBE", {2, 1}, 0), 0.0f);
    EXPECT_EQ(entryK1("CROSS", {3, 1, 4, 0.6f}, 2), 0.0f);  // only bit 0 counts
    EXPECT_TRUE(g_recorder.calls.empty());
    // The plain entry passes option 1.
    const int32_t form = 2, length = 4, n = 2;
    const float dims[2] = {2, 1};
    float values[30];
    int32_t count = 0;
    BEAMLIB_SECTION_PROPS(&form, "TUBE", &length, dims, &n, values, &count);
    EXPECT_EQ(g_recorder.calls.size(), 1u);
}

TEST_F(OutlineSolverTest, CrossHandsOneLoopOfThirteenPointsPerStation)
{
    const BeamResult r = callBeam(BEAMLIB_BEAM_CROSS, prismatic({3, 1, 4, 0.6}), 7, 1);
    ASSERT_EQ(r.status, 0);
    // Every station but the last one, whose slot is end B.
    ASSERT_EQ(g_recorder.calls.size(), 10u);
    const Call& c = g_recorder.calls[0];
    expectSolverCall(c, 13, {13});
    // From DIM = 3, 1, 4, 0.6: each arm is 3 / 2 = 1.5 long, and its edges lie at (4 + 0.6) / 2 =
    // 2.3 and (4 - 0.6) / 2 = 1.7. The thirteenth point closes the loop.
    const float a = 1.5f, up = 2.3f, down = 1.7f;
    const std::vector<float> expected{-a, up, 0, up, 0, 4, 1, 4, 1, up, 1 + a, up, 1 + a, down,
                                      1, down, 1, 0, 0, 0, 0, down, -a, down, -a, up};
    ASSERT_EQ(c.points.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_FLOAT_EQ(c.points[k], expected[k]) << k;
}

TEST_F(OutlineSolverTest, SolverResultsBecomeTorsionAndShearFactors)
{
    // Must be set before the calls: value 5 is then 4.5, value 15 is 14.5 and value 16 is 15.5.
    g_recorder.results = thirtyResults();
    const BeamResult cross = callBeam(BEAMLIB_BEAM_CROSS_ALT, prismatic({3, 1, 4, 0.6}), 7);
    ASSERT_EQ(cross.status, 0);
    for (int t = 0; t < 10; ++t)
        EXPECT_EQ(cross.slot(t, 7), 4.5) << t;  // value 5
    EXPECT_EQ(cross.slot(10, 7), 0.0);
    EXPECT_EQ(cross.W(178), 14.5);
    EXPECT_EQ(cross.W(179), 15.5);

    const BeamResult tube = callBeam(BEAMLIB_BEAM_TUBE_ALT, prismatic({2, 1}), 5);
    ASSERT_EQ(tube.status, 0);
    EXPECT_EQ(tube.W(178), 14.5);
    EXPECT_EQ(tube.W(179), 15.5);
    // pi / 2 * (2^4 - 1^4) = 7.5 pi, not the solver's 4.5.
    EXPECT_NEAR(tube.slot(0, 7), 7.5 * 3.141592653589793, 1e-12);  // J stays the tube's own
}

TEST_F(OutlineSolverTest, HelpersWidenTheResultsUnlessTheTubeSolverFails)
{
    g_recorder.results = thirtyResults();
    double record[30] = {};
    const double r1 = 2, r2 = 1;
    EXPECT_EQ(BEAMLIB_TUBE_HELPER(&r1, &r2, record), 0);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(record[k], 0.5 + k) << k;

    // From here on the solver reports failure but still fills its results, so the two helpers'
    // different handling shows.
    g_recorder.answer = 7;
    for (double& v : record)
        v = -1;
    EXPECT_EQ(BEAMLIB_TUBE_SP(2, 1, record), 7);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(record[k], 0.0) << k;  // cleared, not widened

    const double dims[4] = {3, 1, 4, 0.6};
    EXPECT_EQ(BEAMLIB_CROSS_HELPER(dims, record), 7);
    EXPECT_EQ(record[4], 4.5);  // widened all the same

    EXPECT_EQ(BEAMLIB_TUBE_SP(2, 1, nullptr), 1);
    EXPECT_EQ(BEAMLIB_TUBE_SP_OUTLINE(2, 1, nullptr), 1);
    EXPECT_EQ(BEAMLIB_CROSS_SP(dims, nullptr), 1);
    const float single[4] = {3, 1, 4, 0.6f};
    EXPECT_EQ(BEAMLIB_CROSS_SP_OUTLINE(single, nullptr), 1);
    // The four calls with a null record returned 1 before reaching the solver; only the three
    // calls with a record count.
    EXPECT_EQ(g_recorder.calls.size(), 3u);
}

// Beyond the float range the value becomes the nearest limit, magnitudes too small for a normal
// float become 0, and NaN becomes FLT_MAX. Index 600 is the x of the inner circle's first point.
TEST_F(OutlineSolverTest, RadiiAreClampedToSinglePrecision)
{
    double record[30];
    const struct {
        double radius;
        float first;
    } cases[] = {{1e300, FLT_MAX}, {-1e300, -FLT_MAX}, {1e-40, 0.0f}, {-1e-40, 0.0f},
                 {std::nan(""), FLT_MAX}, {0.75, 0.75f}};
    for (const auto& c : cases) {
        g_recorder.calls.clear();
        BEAMLIB_TUBE_SP(c.radius, c.radius, record);
        ASSERT_EQ(g_recorder.calls.size(), 1u);
        EXPECT_EQ(g_recorder.calls[0].points[0], c.first) << c.radius;
        EXPECT_EQ(g_recorder.calls[0].points[600], c.first) << c.radius;
    }
    g_recorder.calls.clear();
    const double dims[4] = {1e300, 1e-40, 4, 0.6};
    BEAMLIB_CROSS_SP(dims, record);
    ASSERT_EQ(g_recorder.calls.size(), 1u);
    // The clamp comes before the halving; clamping -5e299 afterwards would give -FLT_MAX instead.
    EXPECT_EQ(g_recorder.calls[0].points[0], -FLT_MAX / 2);  // -DIM1 / 2
    EXPECT_EQ(g_recorder.calls[0].points[6], 0.0f);          // DIM2
}

// The record starts at -1 and the solver writes nothing, so the zeros come from the cleared buffer
// that the helpers widen.
TEST(OutlineNoOpSolver, AnswersZeroAndWritesNothing)
{
    double record[30];
    for (double& v : record)
        v = -1;
    EXPECT_EQ(BEAMLIB_TUBE_SP(2, 1, record), 0);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(record[k], 0.0) << k;
    const double dims[4] = {3, 1, 4, 0.6};
    for (double& v : record)
        v = -1;
    EXPECT_EQ(BEAMLIB_CROSS_SP(dims, record), 0);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(record[k], 0.0) << k;
}
