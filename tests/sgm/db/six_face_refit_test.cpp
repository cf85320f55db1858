// The six-face refit: its size rules, the kept result and its copy, the
// iteration that tightens the working tolerance, and the smart refit of
// solids through it. The net and face builders and the face measure are
// test stand-ins, so that the break lists and the attempts show.
#include <gtest/gtest.h>

#include <vector>

#include "../builders/builder_fixtures.h"
#include "refit_blobs.h"
#include "sgm/db/six_face_refit.h"
#include "sgm/db/smart_refit.h"
#include "sgm_store.h"
#include "store_blobs.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using Blob = std::vector<int32_t>;

struct Probe {
    std::vector<std::array<int32_t, 3>> counts;  // (nu, nv, nw) per build
    int32_t compares = 0;
    int32_t failingAttempts = 0;  // the first face of each of these fails
    float deviation = 0;
    bool curvedFirstDirection = false;
    bool faceFails = false;
} g_probe;

// A TricubicNet of the size the lists give, cells left zero.
void fakeNet(const int32_t* nu, const int32_t* nv, const int32_t* nw, const float*, const float*, const float*,
             const int32_t*, int32_t* blob, int32_t* status)
{
    g_probe.counts.push_back({*nu, *nv, *nw});
    const int32_t length = 31 + *nu + *nv + *nw + 192 * (*nu - 1) * (*nv - 1) * (*nw - 1);
    blob[0] = 2013;
    blob[1] = length;
    blob[5] = 29;
    *status = 0;
}

// Planes, or for direction 1 a cylinder patch, whose u list grows as the
// tolerance shrinks.
void fakeFace(const int32_t*, const int32_t* direction, const float*, int32_t* blob, int32_t* status)
{
    if (g_probe.faceFails) {
        *status = 1;
        return;
    }
    const Words face = g_probe.curvedFirstDirection && *direction == 1 ? refit_test::Cylinder(2, 3.0f)
                                                                      : refit_test::Plane();
    std::copy(face.begin(), face.end(), blob);
    *status = 0;
}

void fakeDeviation(const int32_t*, const int32_t*, const float*, const float*, float* result)
{
    const int32_t attempt = static_cast<int32_t>(g_probe.counts.size());
    ++g_probe.compares;
    *result = attempt <= g_probe.failingAttempts ? 1.0f : g_probe.deviation;
}

// A Solid6face over six stored faces.
Blob solid6face(const Words& face)
{
    Blob s = GeometryBlob::Solid(2006, {}).words;
    for (int i = 0; i < 6; ++i) {
        append(s, face);
    }
    return s;
}

class SixFace : public f7test::ToleranceDbTest {
protected:
    void SetUp() override
    {
        ToleranceDbTest::SetUp();
        SixFaceRefitStateReset();
        SixFaceRefitSettingsRef() = {fakeNet, fakeFace, fakeDeviation};
        g_probe = Probe{};
    }
    void TearDown() override
    {
        SixFaceRefitStateReset();
        ToleranceDbTest::TearDown();
    }
};

TEST_F(SixFace, ASixFaceSolidWhoseRefitWouldBeMoreThanTenTimesItsLengthFailsWithoutIteration)
{
    // Cylinder faces at a working tolerance of 0.1: six break values each
    // way, 192 x 125 words of cells against 196 words of solid.
    const Blob curved = solid6face(refit_test::Cylinder(2, 3.0f));
    float deviation = -1;
    EXPECT_EQ(SixFaceRefit(curved.data(), 0.01f, &deviation, 0, 0), 1);
    EXPECT_TRUE(g_probe.counts.empty());
    EXPECT_EQ(SixFaceRefitSize(), 0);

    // Iterating, only a given bound limits the size.
    EXPECT_EQ(SixFaceRefit(curved.data(), 0.01f, &deviation, 20000, 1), 1);
    EXPECT_TRUE(g_probe.counts.empty());
    ASSERT_EQ(SixFaceRefit(curved.data(), 0.01f, &deviation, 0, 1), 0);
    ASSERT_EQ(g_probe.counts.size(), 1u);
    EXPECT_EQ(g_probe.counts[0], (std::array<int32_t, 3>{6, 6, 6}));
    EXPECT_EQ(SixFaceRefitSize(), 31 + 18 + 192 * 125);

    // Flat faces make one cell, well within ten times the solid.
    const Blob flat = solid6face(refit_test::Plane());
    EXPECT_EQ(SixFaceRefitEntry(flat.data(), 0.01f, &deviation, 0), 0);
    EXPECT_EQ(SixFaceRefitSize(), 31 + 6 + 192);
}

TEST_F(SixFace, ACopyIntoASmallBufferKeepsTheResultForASecondTry)
{
    const Blob flat = solid6face(refit_test::Plane());
    float deviation = -1;
    g_probe.deviation = 0.002f;
    ASSERT_EQ(SixFaceRefitEntry(flat.data(), 0.01f, &deviation, 0), 0);
    EXPECT_FLOAT_EQ(deviation, 0.002f);
    EXPECT_EQ(g_probe.compares, 6);
    const int32_t n = SixFaceRefitSize();
    Blob buffer(static_cast<size_t>(n), 0);
    EXPECT_EQ(SixFaceRefitCopy(n - 1, buffer.data()), 38000001);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(SixFaceRefitSize(), n);
    EXPECT_EQ(SixFaceRefitCopy(n, buffer.data()), 0);
    EXPECT_EQ(buffer[0], 2013);
    EXPECT_EQ(buffer[1], n);
    EXPECT_EQ(SixFaceRefitSize(), 0);
}

TEST_F(SixFace, AFailedCheckTightensTheWorkingToleranceTenfold)
{
    // Faces made from a solid of another type: direction 1 curved.
    const Blob solid = GeometryBlob::Solid(2001, {0, 0, 0}).words;
    g_probe.curvedFirstDirection = true;
    g_probe.failingAttempts = 2;
    float deviation = -1;
    ASSERT_EQ(SixFaceRefit(solid.data(), 0.01f, &deviation, 0, 1), 0);
    ASSERT_EQ(g_probe.counts.size(), 3u);
    // The u list of direction 1 becomes the net's v list: working
    // tolerances 0.1, 0.01 and 0.001.
    EXPECT_EQ(g_probe.counts[0], (std::array<int32_t, 3>{2, 6, 2}));
    EXPECT_EQ(g_probe.counts[1], (std::array<int32_t, 3>{2, 16, 2}));
    EXPECT_EQ(g_probe.counts[2], (std::array<int32_t, 3>{2, 49, 2}));

    // A check that never passes: 14 attempts, or one without iteration.
    g_probe = Probe{};
    g_probe.failingAttempts = 100;
    EXPECT_EQ(SixFaceRefit(solid.data(), 0.01f, &deviation, 0, 1), 1);
    EXPECT_EQ(g_probe.counts.size(), 14u);
    EXPECT_FLOAT_EQ(deviation, 1.0f);
    g_probe = Probe{};
    g_probe.failingAttempts = 100;
    EXPECT_EQ(SixFaceRefit(solid.data(), 0.01f, &deviation, 0, 0), 1);
    EXPECT_EQ(g_probe.counts.size(), 1u);

    g_probe = Probe{};
    g_probe.faceFails = true;
    EXPECT_EQ(SixFaceRefit(solid.data(), 0.01f, &deviation, 0, 1), 38000003);
}

TEST_F(SixFace, TheSmartRefitTakesANetWithinTheToleranceAndNothingElse)
{
    const Blob flat = solid6face(refit_test::Plane());
    const int32_t* result = nullptr;
    ASSERT_EQ(SgmDbSmartRefit(flat.data(), 1, 0.01, &result), 0);
    ASSERT_NE(result, flat.data());
    EXPECT_EQ(result[0], 2013);
    EXPECT_EQ(result[1], 31 + 6 + 192);
    EXPECT_EQ(SixFaceRefitSize(), 0);
    MemFree(15, const_cast<int32_t*>(result), __FILE__, __LINE__);

    // Members refit the same way when the type has no members of its own.
    ASSERT_EQ(SgmDbSmartRefit(flat.data(), 0, 0.01, &result), 0);
    EXPECT_EQ(result[0], 2013);
    MemFree(15, const_cast<int32_t*>(result), __FILE__, __LINE__);

    g_probe.failingAttempts = 100;
    EXPECT_EQ(SgmDbSmartRefit(flat.data(), 1, 0.01, &result), 38002000);
    EXPECT_EQ(result, flat.data());
    EXPECT_EQ(SixFaceRefitSize(), 0);
    EXPECT_EQ(SgmDbSmartRefit(flat.data(), 0, 0.01, &result), 0);
    EXPECT_EQ(result, flat.data());
}

} // namespace
