/*
 * Checks the search for an already stored curve or surface before a new boundary is added. A curve
 * is looked up by its two vertices, its cached length and its shape, and is stored as a new record
 * if nothing matches. A surface is looked up by its loop of edges and then by its cached midpoint
 * or, when degenerate, by its cached area. The tests store one candidate, offer a similar blob and
 * look at the found flag, the id and the sense.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "sgm/db/boundary_curves.h"
#include "sgm/utilities/blob_words.h"
#include "sgm_store.h"
#include "store_blobs.h"

namespace {

using namespace geomrec;

// Model tolerance handed to each call here; the offsets in the tests, such as 0.001 and 5 * kTol,
// are chosen to fall clearly on one side of it.
constexpr double kTol = 0.01;

// Curve blobs are addressed as kind 2 in setBlob and storedBlob, while label and list use 1 for
// curves and 0 for points.
class BoundaryCurves : public SgmStore {
protected:
    // A stored curve between two points with the blob given.
    int32_t storedCurve(int32_t label, int32_t p, int32_t q, const GeometryBlob& b, float length)
    {
        const int32_t id = curve(label, {p, q});
        GeometryBlob withLength = b;
        withLength.SetFloat(20, length);
        setBlob(2, id, withLength.words);
        return id;
    }
    // The fields start at -1, which makes an output the call never wrote stand out from a real 0.
    struct Made {
        int32_t status = -1, degenerate = -1, id = -1, sense = -1, found = -1;
        float length = -1;
    };
    // The blob is taken by reference because the call writes the computed length into its word 20.
    // The last argument is the number of ends that were already stored; it decides whether a
    // search is made at all.
    Made make(GeometryBlob& b, std::initializer_list<int32_t> ends, int32_t reused)
    {
        Made m;
        const int32_t v[2] = {*ends.begin(), *(ends.begin() + 1)};
        SgmDbCreateBoundaryCurve(b.words.data(), kTol, v, reused, &m.degenerate, &m.id, &m.sense, &m.found,
                                 &m.length, &m.status);
        return m;
    }
};

TEST_F(BoundaryCurves, ANewBoundaryCurveIsStoredUnlabelledBetweenItsVertices)
{
    const int32_t p = point(1, 0, 0, 0), q = point(2, 2, 0, 0);
    GeometryBlob b = lineBlob({0, 0, 0}, {2, 0, 0});
    const Made m = make(b, {p, q}, 0);
    ASSERT_EQ(m.status, 0);
    EXPECT_EQ(m.found, 0);
    EXPECT_EQ(m.sense, 0);
    EXPECT_NEAR(m.length, 2, 1e-5);
    EXPECT_NEAR(BlobReal(b.data(), 20), 2, 1e-5);
    EXPECT_EQ(label(1, m.id), -1);
    EXPECT_EQ(list(1, m.id, kCurvePointCount, kCurvePoints), (std::vector<int32_t>{p, q}));
    // The link has to exist in both directions: the curve lists its points and the point lists its
    // curve.
    EXPECT_EQ(list(0, p, kPointCurveCount, kPointCurves), (std::vector<int32_t>{m.id}));
    EXPECT_NEAR(BlobReal(storedBlob(2, m.id), 20), 2, 1e-5);
    void* a = nullptr;
    ASSERT_EQ(geom::readKeyId(geom::kCurve, m.id, &a), 0);
    float mid[3];
    // The cached midpoint follows the blob words in the record; for a line from x = 0 to x = 2 it
    // lies at x = 1.
    std::memcpy(mid, static_cast<const uint8_t*>(a) + kBlobWords, sizeof mid);
    EXPECT_FLOAT_EQ(mid[0], 1);
}

TEST_F(BoundaryCurves, TheStoredCurveOnBothVerticesIsFoundRunningEitherWay)
{
    const int32_t p = point(1, 0, 0, 0), q = point(2, 2, 0, 0);
    // Stored from x = 2 to x = 0, against the new line from 0 to 2, so the match is reported with
    // sense 1.
    const int32_t stored = storedCurve(5, p, q, lineBlob({2, 0, 0}, {0, 0, 0}), 2);
    const int32_t before = static_cast<int32_t>(geom::tableClass(geom::kCurve).recordCount);
    GeometryBlob b = lineBlob({0, 0, 0}, {2, 0, 0});
    const Made m = make(b, {p, q}, 2);
    ASSERT_EQ(m.status, 0);
    EXPECT_EQ(m.found, 1);
    EXPECT_EQ(m.id, stored);
    EXPECT_EQ(m.sense, 1);
    EXPECT_EQ(static_cast<int32_t>(geom::tableClass(geom::kCurve).recordCount), before);
    // With one stored end and two different vertices nothing is searched.
    GeometryBlob c = lineBlob({0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(make(c, {p, q}, 1).found, 0);
}

TEST_F(BoundaryCurves, LengthsTooFarApartAreNoDuplicates)
{
    // 3 units against 5 between the same vertices: ratio 1.67.
    const int32_t p = point(1, 0, 0, 0), q = point(2, 3, 0, 0);
    storedCurve(5, p, q, arcBlob({0, 0, 0}, {3, 0, 0}, 1.5f), 5);
    GeometryBlob b = lineBlob({0, 0, 0}, {3, 0, 0});
    // The search is called directly here, so the length it compares has to be put into the blob
    // first.
    b.SetFloat(20, 3);
    const int32_t v[2] = {p, q};
    const void* record = nullptr;
    int32_t found = -1, sense = -1;
    EXPECT_EQ(SgmDbFindDuplicateCurve(v, kTol, 0, b.data(), &record, &found, &sense), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(record, nullptr);
}

TEST_F(BoundaryCurves, ADegenerateCurveOnOnePointFindsAStoredOneOfLengthZero)
{
    const int32_t p = point(1, 0, 0, 0);
    const int32_t stored = storedCurve(-1, p, p, lineBlob({0, 0, 0}, {0, 0, 0}), 0);
    // A length of 0.001 is below the tolerance of 0.01, which makes the curve degenerate. With the
    // same vertex at both ends, one stored end is enough for the search to run.
    GeometryBlob b = lineBlob({0, 0, 0}, {0.001f, 0, 0});
    const Made m = make(b, {p, p}, 1);
    ASSERT_EQ(m.status, 0);
    EXPECT_EQ(m.degenerate, 1);
    EXPECT_EQ(m.found, 1);
    EXPECT_EQ(m.id, stored);
    EXPECT_EQ(m.sense, 0);
}

// Holds one stored surface on four edges; each test offers edges and a flat blob and asks whether
// that surface is recognised.
class SurfaceClosing : public BoundaryCurves {
protected:
    void SetUp() override
    {
        BoundaryCurves::SetUp();
        for (int32_t i = 0; i < 4; ++i) {
            edges_[i] = curve(-1, {});
        }
        stored_ = surface(3, {edges_[0], edges_[1], edges_[2], edges_[3]});
        setBlob(3, stored_, planeBlob().words);
    }
    // Overwrites only the cached midpoint, so z sets how far the stored surface seems to bulge
    // from the flat one offered.
    void setMid(float z)
    {
        void* a = nullptr;
        ASSERT_EQ(geom::writeKeyId(geom::kSurface, stored_, &a), 0);
        const float mid[3] = {0.5f, 0.5f, z};
        std::memcpy(static_cast<uint8_t*>(a) + kBlobWords, mid, sizeof mid);
    }
    int32_t close(std::initializer_list<int32_t> order, int32_t degenerate = 0)
    {
        std::vector<int32_t> entries;
        for (const int32_t i : order) {
            // Three words per edge, led by its id.
            entries.insert(entries.end(), {edges_[i], 1, 0});
        }
        const void* record = nullptr;
        int32_t found = -1;
        EXPECT_EQ(DbCloseSurface(static_cast<int32_t>(order.size()), entries.data(), kTol, degenerate,
                                 planeBlob().data(), &record, &found),
                  0);
        if (found == 1) {
            EXPECT_EQ(word(record, kId), stored_);
        }
        return found;
    }
    int32_t edges_[4] = {};
    int32_t stored_ = 0;
};

TEST_F(SurfaceClosing, TheSameEdgesInAnyCyclicOrderEitherWayRound)
{
    setMid(0);
    EXPECT_EQ(close({0, 1, 2, 3}), 1);
    EXPECT_EQ(close({2, 3, 0, 1}), 1);
    EXPECT_EQ(close({3, 2, 1, 0}), 1);
    // The same four edges, but 0 and 2 are not neighbours in the stored loop, so this is another
    // outline.
    EXPECT_EQ(close({0, 2, 1, 3}), 0);
    EXPECT_EQ(close({0, 1, 2}), 0);
}

TEST_F(SurfaceClosing, AStoredSurfaceBulgingAwayIsNoMatch)
{
    setMid(5 * static_cast<float>(kTol));
    EXPECT_EQ(close({0, 1, 2, 3}), 0);
}

TEST_F(SurfaceClosing, DegenerateSurfacesMatchOnATinyCachedArea)
{
    // A midpoint 100 tolerances away would rule out a normal match, so the result below rests on
    // the area in word 26: 1 is refused, 0.001 accepted.
    setMid(1);
    GeometryBlob unit = planeBlob();
    unit.SetFloat(26, 1);
    setBlob(3, stored_, unit.words);
    EXPECT_EQ(close({0, 1, 2, 3}, 1), 0);
    GeometryBlob tiny = planeBlob();
    tiny.SetFloat(26, 0.001f);
    setBlob(3, stored_, tiny.words);
    EXPECT_EQ(close({0, 1, 2, 3}, 1), 1);
}

TEST_F(SurfaceClosing, AFirstEdgeWithoutSurfacesEndsAtOnce)
{
    // A match must contain the first edge, and this one bounds no surface. That edges_[0] does
    // bound one makes no difference, and finding nothing is still status 0.
    const int32_t lone = curve(-1, {});
    const int32_t entries[6] = {lone, 1, 0, edges_[0], 1, 0};
    const void* record = nullptr;
    int32_t found = -1;
    EXPECT_EQ(DbCloseSurface(2, entries, kTol, 0, planeBlob().data(), &record, &found), 0);
    EXPECT_EQ(found, 0);
}

} // namespace
