// The outside-evaluated surface, with the empty outside library and with a
// stand-in evaluator that records its calls.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/ugeval/native_surface_fixture.h"

using namespace ugtest;

namespace {

// A version-1 definition with the given translation and row-major matrix.
Words Outside(V3 translation, std::array<double, 9> matrix)
{
    Words w = SurfaceHeader(1, 66);
    Append(w, {0, 0, 0});
    Append(w, translation);
    w.insert(w.end(), matrix.begin(), matrix.end());
    // Three zeros, the translation and the matrix make 15 words; the padding brings the part after
    // the header to 141.
    w.resize(w.size() + 141 - 15, 0.0);
    return Sized(w);
}

// Sends (x, y, z) to (-y, x, z).
constexpr std::array<double, 9> kQuarterTurn = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // about z

struct Call {
    double u, v;
    int32_t level, status;
};
// Global because Recording is a plain function with no state of its own; SetUp empties it before
// each test.
std::vector<Call> calls;

// Local P, Pu, Pv, Puu, Pvv, Puv; the second derivatives change with u and v.
void Recording(const int32_t*, const double* u, const double* v, const int32_t* level, int32_t* status,
               double block[18], double*)
{
    // Stores the status as it stands on entry, which the tests expect to be 1.
    calls.push_back({*u, *v, *level, *status});
    const double local[18] = {1, 2, 3, 1, 0, 0, 0, 1, 0, *u, 1, 0, 0, 0, 2 * *v, 0, 3, *u + *v};
    // Below level 2 only the first nine values, P, Pu and Pv, are written.
    for (int32_t i = 0; i < (*level >= 2 ? 18 : 9); ++i)
        block[i] = local[i];
}

class OutsideSurface : public testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    // The evaluator is a global setting and would otherwise stay in place for later tests.
    void TearDown() override { UgSetOutsideEvaluator(nullptr); }
};

TEST_F(OutsideSurface, EmptyLibraryYieldsTheTranslationAndZeroVectors)
{
    Surface s(Outside({4, 5, 6}, kQuarterTurn));
    const NativeSurfaceResult r = s.Eval(2047, 0.3, 0.4);
    ExpectNear(At(r.p), {4, 5, 6}, 0, "P");
    for (const double* slot : {r.pu, r.pv, r.puu, r.puv, r.pvv, r.puuu, r.puuv, r.puvv, r.pvvv, r.raw})
        ExpectNear(At(slot), {0, 0, 0}, 0, "vector");
    // The zero raw normal has no direction, so the unit normal is left unwritten even though it
    // was requested.
    ExpectNear(At(r.n), {kUntouched, kUntouched, kUntouched}, 0, "unit normal");
}

TEST_F(OutsideSurface, ThirdDerivativesTakeTwoMoreEvaluations)
{
    UgSetOutsideEvaluator(Recording);
    Surface s(Outside({0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
    s.Eval(7, 0.3, 0.4);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].level, 1);
    EXPECT_EQ(calls[0].status, 1);
    calls.clear();
    s.Eval(63 | 1024, 0.3, 0.4);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].level, 2);
    calls.clear();
    // Third derivatives are forward differences of the second ones with a step of 1e-6: Puu is (u,
    // 1, 0), so Puuu is (1, 0, 0), and Pvv is (0, 0, 2v), so Pvvv is (0, 0, 2).
    const NativeSurfaceResult r = s.Eval(64 | 512 | 3, 0.3, 0.4);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].u, 0.3 + 1e-6);
    EXPECT_EQ(calls[1].v, 0.4);
    EXPECT_EQ(calls[2].u, 0.3);
    EXPECT_EQ(calls[2].v, 0.4 + 1e-6);
    for (const Call& c : calls)
        EXPECT_EQ(c.level, 2);
    ExpectNear(At(r.puuu), {1, 0, 0}, 1e-9, "Puuu");
    ExpectNear(At(r.pvvv), {0, 0, 2}, 1e-9, "Pvvv");
}

TEST_F(OutsideSurface, PlacementMapsThePointAndFirstDerivativesOnly)
{
    UgSetOutsideEvaluator(Recording);
    Surface s(Outside({10, 20, 30}, kQuarterTurn));
    const NativeSurfaceResult r = s.Eval(63 | 1024, 0.3, 0.4);
    // The turn takes (1, 2, 3) to (-2, 1, 3) before the translation is added.
    ExpectNear(At(r.p), {10 - 2, 20 + 1, 30 + 3}, 1e-15, "P");
    ExpectNear(At(r.pu), {0, 1, 0}, 0, "Pu");
    ExpectNear(At(r.pv), {-1, 0, 0}, 0, "Pv");
    ExpectNear(At(r.puu), {0.3, 1, 0}, 0, "Puu");
    ExpectNear(At(r.pvv), {0, 0, 0.8}, 0, "Pvv");
    ExpectNear(At(r.puv), {0, 3, 0.7}, 1e-15, "Puv");
    ExpectNear(At(r.raw), {0, 0, 1}, 0, "raw normal");
    ExpectNear(At(r.n), {0, 0, 1}, 0, "unit normal");
}

TEST_F(OutsideSurface, NormalAloneComesFromTheLocalVectors)
{
    UgSetOutsideEvaluator(Recording);
    // Sends (x, y, z) to (x, -z, y), so the local normal (0, 0, 1) becomes (0, -1, 0) once Pu and
    // Pv are requested with it.
    Surface s(Outside({0, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0}));  // a quarter turn about x
    ExpectNear(At(s.Eval(4, 0.3, 0.4).n), {0, 0, 1}, 0, "local");
    ExpectNear(At(s.Eval(7, 0.3, 0.4).n), {0, -1, 0}, 0, "mapped");
}

} // namespace
