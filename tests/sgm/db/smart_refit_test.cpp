// The smart refit: curves fitted within the tolerance, the straight-line
// fallback, the retry after a work-area overrun, the return of the source
// when the fit stops improving, whole and member-by-member refits of
// surfaces and solids, and the blobs it does not refit.
#include <gtest/gtest.h>

#include <vector>

#include "../builders/builder_fixtures.h"
#include "refit_blobs.h"
#include "sgm_store.h"
#include "sgm/builders/builders.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/smart_refit.h"
#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "store_blobs.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using Blob = std::vector<int32_t>;

// What the test builders saw: per call, the distance of the first builder
// area from the blob (3 n + 6 n / 4 + 48 words for n = maxPoints).
struct Seen {
    std::vector<int64_t> areaOffsets;
    bool overrunOnce = false;
} g_seen;

void recordCall(const int32_t* blob, const float* a)
{
    // Both pointers lie in one work area, and the difference is in 4-byte words, so it shows the
    // capacity the caller laid out.
    g_seen.areaOffsets.push_back(reinterpret_cast<const int32_t*>(a) - blob);
}

void failingBuilder(const float*, const int32_t*, const int32_t*, int32_t* blob, float* a, int32_t*, int32_t* status,
                    const float*, int32_t*, float*, const int32_t*)
{
    // Only the status is set; the blob is left as it was, so the caller has no curve to use.
    recordCall(blob, a);
    *status = 1;
}

// The first call writes over the guard in front of its first builder area.
void overrunningBuilder(const float* points, const int32_t* n, const int32_t* mode, int32_t* blob, float* a,
                        int32_t* b, int32_t* status, const float* tol, int32_t* flags, float* tangents,
                        const int32_t* company)
{
    recordCall(blob, a);
    if (g_seen.overrunOnce) {
        // Cleared before the damage is done, so that the retry runs without an overrun.
        g_seen.overrunOnce = false;
        // The word just before the area is the guard. The real builder still runs afterwards, so
        // the curve itself is sound and only the guard can reveal the overrun.
        reinterpret_cast<int32_t*>(a)[-1] = 0;
    }
    GEO_BUILD_PW_CUBIC_CURVE(points, n, mode, blob, a, b, status, tol, flags, tangents, company);
}

// Always the chord between the first and the last sample: a fit that never
// gets better.
void chordBuilder(const float* points, const int32_t* n, const int32_t*, int32_t* blob, float* a, int32_t* b,
                  int32_t* status, const float* tol, int32_t* flags, float* tangents, const int32_t* company)
{
    recordCall(blob, a);
    // Samples are packed three floats each, so the last one starts at 3 * (n - 1): with n = 5, at
    // float 12.
    const float ends[6] = {points[0], points[1], points[2],
                           points[3 * (*n - 1)], points[3 * (*n - 1) + 1], points[3 * (*n - 1) + 2]};
    const int32_t two = 2, estimated = 0;
    GEO_BUILD_PW_CUBIC_CURVE(ends, &two, &estimated, blob, a, b, status, tol, flags, tangents, company);
}

// Puts the retained state of both refits back to its start around each test, because they keep it
// between calls.
class SmartRefit : public f7test::ToleranceDbTest {
protected:
    void SetUp() override
    {
        ToleranceDbTest::SetUp();
        SmartRefitStateReset();
        SurfaceRefitStateReset();
        g_seen = Seen{};
    }
    void TearDown() override
    {
        SmartRefitStateReset();
        SurfaceRefitStateReset();
        ToleranceDbTest::TearDown();
    }
    // The refit with the result handed back as a vector and freed.
    int32_t refit(const Blob& source, int32_t whole, double tolerance, Blob* out, bool* isSource)
    {
        const int32_t* result = nullptr;
        const int32_t st = SgmDbSmartRefit(source.data(), whole, tolerance, &result);
        *isSource = result == source.data();
        if (result != nullptr) {
            // Word 1 of the result is its length. The copy has to be made before the result is
            // freed below.
            out->assign(result, result + result[1]);
        }
        // When the refit returns the source, the memory still belongs to the caller's vector and
        // must not be freed. Any other result comes from pool 15 and is released here.
        if (!*isSource) {
            MemFree(15, const_cast<int32_t*>(result), __FILE__, __LINE__);
        }
        return st;
    }
    // The refit is asked for other tolerances than this preference holds. Tests read it afterwards
    // to see that it is 0.005 again, on success as well as on failure.
    static float geoTolerance()
    {
        float t = 0;
        EXPECT_EQ(DbGetRealPreference(303, &t), 0);
        return t;
    }
    // Measures from a to b only, which is why the first test asks for both orders.
    static float deviation(const Blob& a, const Blob& b)
    {
        float d = -1, tol = 1e-4f;
        int32_t reversed = 0;
        CRV_CRV_DEVIATION(a.data(), b.data(), &tol, &d, &reversed);
        return d;
    }
};

TEST_F(SmartRefit, ACurveIsFittedWithinTheToleranceAndTheArenaIsReleased)
{
    memdebugsettings().statistics = true;
    // The baseline is taken before the refit. The helper frees the result itself, so any bytes
    // still held afterwards would be work memory that the refit kept.
    const double heldBefore = memstatistics(15).bytesHeld;
    const Blob arc = arcBlob({0, 0, 0}, {10, 0, 0}, 2).words;
    Blob out;
    bool isSource = true;
    ASSERT_EQ(refit(arc, 1, 0.001, &out, &isSource), 0);
    EXPECT_EQ(memstatistics(15).bytesHeld, heldBefore);
    memdebugsettings().statistics = false;
    ASSERT_FALSE(isSource);
    EXPECT_EQ(out[0], 101);
    EXPECT_EQ(out[2], 52054);
    EXPECT_LT(deviation(arc, out), 0.005f);
    // The second direction matters: a curve covering only part of the arc would lie close to it,
    // but not the other way round.
    EXPECT_LT(deviation(out, arc), 0.005f);
    EXPECT_FLOAT_EQ(geoTolerance(), 0.005f);
}

TEST_F(SmartRefit, AShortCurveTheFitCannotApproximateBecomesAStraightLine)
{
    SmartRefitSettingsRef().fitBuilder = failingBuilder;
    // The ends are 0.0004 and 0.0003 apart in x and y, a length of 0.0005, which is below the
    // tolerance of 0.001.
    const Blob shortLine = lineBlob({1, 2, 3}, {1.0004f, 2.0003f, 3}).words;
    Blob out;
    bool isSource = true;
    ASSERT_EQ(refit(shortLine, 1, 0.001, &out, &isSource), 0);
    ASSERT_FALSE(isSource);
    EXPECT_EQ(out[0], 106);
    EXPECT_EQ(out[2], 52054);
    // The two end points start at word 21 as six floats, the first point at 0 to 2 and the second
    // at 3 to 5.
    const float* ends = reinterpret_cast<const float*>(out.data() + 21);
    EXPECT_FLOAT_EQ(ends[0], 1);
    EXPECT_FLOAT_EQ(ends[1], 2);
    EXPECT_FLOAT_EQ(ends[3], 1.0004f);
    EXPECT_FLOAT_EQ(ends[4], 2.0003f);
    EXPECT_FLOAT_EQ(geoTolerance(), 0.005f);

    // A longer one has no fallback: the failure when asked whole, else the
    // source with 0.
    const Blob longLine = lineBlob({0, 0, 0}, {1, 0, 0}).words;
    // This line is 1 long, far above the tolerance, so a straight line may not stand in for the
    // failed fit.
    EXPECT_EQ(refit(longLine, 1, 0.001, &out, &isSource), 38000450);
    EXPECT_TRUE(isSource);
    EXPECT_EQ(refit(longLine, 0, 0.001, &out, &isSource), 0);
    EXPECT_TRUE(isSource);
    EXPECT_FLOAT_EQ(geoTolerance(), 0.005f);
}

TEST_F(SmartRefit, AFitThatWritesPastItsAreaIsRetriedWithTwiceTheCapacity)
{
    SmartRefitSettingsRef().fitBuilder = overrunningBuilder;
    g_seen.overrunOnce = true;
    const Blob arc = arcBlob({0, 0, 0}, {10, 0, 0}, 2).words;
    Blob out;
    bool isSource = true;
    ASSERT_EQ(refit(arc, 1, 0.001, &out, &isSource), 0);
    // The first call is the one that overruns and the second is the retry; further passes may
    // follow to improve the fit.
    ASSERT_GE(g_seen.areaOffsets.size(), 2u);
    // Without the fixed 48 words the offset is 3n + 6n/4, which grows in step with n. For n = 100
    // it is 450 and for n = 200 it is 900, so twice the offset means twice the capacity.
    EXPECT_EQ(g_seen.areaOffsets[1] - 48, 2 * (g_seen.areaOffsets[0] - 48));
    ASSERT_FALSE(isSource);
    EXPECT_EQ(out[0], 101);
    EXPECT_LT(deviation(arc, out), 0.005f);
}

TEST_F(SmartRefit, AFitThatStopsImprovingUnderUniformSamplingGivesTheSource)
{
    SmartRefitSettingsRef().fitBuilder = chordBuilder;
    const Blob arc = arcBlob({0, 0, 0}, {10, 0, 0}, 0.5f).words;
    for (const int32_t whole : {1, 0}) {
        // The record of calls is cleared for each round, or the second would count the first one's
        // calls too.
        g_seen = Seen{};
        Blob out;
        bool isSource = false;
        // Giving up because the fit no longer improves is not an error, even when asked whole. A
        // builder that fails, by contrast, gives 38000450 in that case.
        EXPECT_EQ(refit(arc, whole, 0.001, &out, &isSource), 0);
        EXPECT_TRUE(isSource);
        // Adaptive, then uniform, then uniform with no new points: stopped.
        EXPECT_EQ(g_seen.areaOffsets.size(), 3u);
        EXPECT_FLOAT_EQ(geoTolerance(), 0.005f);
    }
}

TEST_F(SmartRefit, BlobsThatAreNotRefitted)
{
    struct Case {
        int32_t type;
        int32_t whole;
        int32_t status;
    };
    // Type 2030 is refused with an error in either mode. The other types report 0 when asked for
    // members. In all five cases the source itself comes back.
    for (const Case c : {Case{2030, 1, 13000022}, Case{2030, 0, 13000022}, Case{2013, 0, 0}, Case{2001, 0, 0},
                         Case{2010, 0, 0}}) {
        const Blob solid = GeometryBlob::Solid(c.type, {0, 0, 0, 0}).words;
        Blob out;
        bool isSource = false;
        EXPECT_EQ(refit(solid, c.whole, -1.0, &out, &isSource), c.status) << c.type;
        EXPECT_TRUE(isSource) << c.type;
    }
}

TEST_F(SmartRefit, ASurfaceAskedWholeBecomesAFreeStandingNetwork)
{
    const Blob cylinder = refit_test::Cylinder(2, 1.5f);
    Blob out;
    bool isSource = true;
    ASSERT_EQ(refit(cylinder, 1, -1.0, &out, &isSource), 0);
    ASSERT_FALSE(isSource);
    EXPECT_EQ(out[0], 1003);
    // The surface refit keeps its result until it is taken over, so nothing may be left there once
    // the caller has its own copy.
    EXPECT_EQ(SurfaceRefitHolding(), 0);
}

// An ExtrudedSurface (1026): 8 type-data words, then its curve.
Blob extruded(const Blob& curve)
{
    Blob s = GeometryBlob::Surface(1026, {0, 0, 1, 0, 0, 0, 0, 1}).words;
    // The curve becomes the last member, starting right after the type data, and append corrects
    // the length word.
    append(s, curve);
    return s;
}

TEST_F(SmartRefit, SweptSurfacesKeepTheirTypeWithRefittedMembers)
{
    const Blob arc = arcBlob({0, 0, 0}, {10, 0, 0}, 2).words;
    const Blob sweep = extruded(arc);
    Blob out;
    bool isSource = true;
    ASSERT_EQ(refit(sweep, 0, 0.001, &out, &isSource), 0);
    ASSERT_FALSE(isSource);
    // A surface header takes 27 words and the type data 8, so the curve starts at word 35.
    const int32_t at = 27 + 8;
    // The header and type data must survive word for word. The comparison starts at word 2 because
    // the length in word 1 changes with the refitted curve.
    EXPECT_TRUE(std::equal(sweep.begin() + 2, sweep.begin() + at, out.begin() + 2));
    EXPECT_EQ(out[0], 1026);
    EXPECT_EQ(out[at], 101);
    // The curve is the last member, so the total is 35 words plus the curve's own length.
    EXPECT_EQ(out[1], at + out[at + 1]);
    EXPECT_LT(deviation(Blob(out.begin() + at, out.end()), arc), 0.005f);

    // A RuledSurface between two curves: both refitted, in order.
    const Blob other = arcBlob({0, 0, 1}, {10, 0, 1}, -2).words;
    Blob ruled = GeometryBlob::Surface(1005, {}).words;
    // This adds the type-data word at 27 without touching the length in word 1; the append calls
    // that follow set it right.
    ruled.push_back(1);
    append(ruled, arc);
    append(ruled, other);
    ASSERT_EQ(refit(ruled, 0, 0.001, &out, &isSource), 0);
    ASSERT_FALSE(isSource);
    EXPECT_EQ(out[0], 1005);
    EXPECT_EQ(out[27], 1);
    // The first curve starts at word 28, so its length is in word 29, and the second starts where
    // the first ends.
    const Blob first(out.begin() + 28, out.begin() + 28 + out[29]);
    const Blob second(out.begin() + 28 + out[29], out.end());
    // The second curve takes all remaining words, so its own length must match them exactly; a gap
    // or leftover words would show here.
    ASSERT_EQ(second.size(), static_cast<size_t>(second[1]));
    EXPECT_EQ(first[0], 101);
    EXPECT_EQ(second[0], 101);
    EXPECT_LT(deviation(first, arc), 0.005f);
    EXPECT_LT(deviation(second, other), 0.005f);
}

TEST_F(SmartRefit, ASweptSolidGetsItsSurfaceMemberRefittedWhole)
{
    const Blob cylinder = refit_test::Cylinder(2, 1.5f);
    Blob solid = GeometryBlob::Solid(2007, {0, 0, 1, 0, 0, 0, 0, 1}).words;
    append(solid, cylinder);
    Blob out;
    bool isSource = true;
    // The solid is asked for its members only, yet the surface inside it is refitted as a whole
    // and comes back as a 1003 network, not as a cylinder.
    ASSERT_EQ(refit(solid, 0, -1.0, &out, &isSource), 0);
    ASSERT_FALSE(isSource);
    EXPECT_EQ(out[0], 2007);
    // A solid header takes 28 words, one more than a surface's. With 8 words of type data the
    // member starts at word 36 and has its length in word 37.
    EXPECT_EQ(out[28 + 8], 1003);
    EXPECT_EQ(out[1], 36 + out[37]);
    EXPECT_EQ(SurfaceRefitHolding(), 0);
}

} // namespace
