/*
 * Exercises the single-precision evaluators, the placing and unplacing of points, and the scale
 * and area measures of geometry blobs. The evaluators get buffers filled with a sentinel, so a
 * test sees both the values and where writing stopped. Placement tests send points through a
 * matrix, passed directly or carried by a blob, and back again. The StoredMeasures tests first put
 * a blob into the store, because measures asked for by id, or through a blob that names another
 * surface, depend on what is stored there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/db/blob_measures.h"
#include "sgm/db/float_eval.h"
#include "sgm/utilities/blob_words.h"
#include "sgm_store.h"
#include "store_blobs.h"

namespace {

// A whole number that float holds exactly, so comparing with == is reliable. A test has to choose
// geometry whose results are not -7, or a written word would pass for an untouched one.
constexpr float kUntouched = -7;

// How many leading floats an evaluation wrote, from a buffer of sentinels.
int32_t written(const std::vector<float>& r)
{
    int32_t n = 0;
    // The scan runs to the end instead of stopping at the first sentinel, so a stray write after a
    // gap still counts: if r[5] alone was written, the result is 6. An untouched buffer gives 0.
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i] != kUntouched) {
            n = static_cast<int32_t>(i) + 1;
        }
    }
    return n;
}

TEST(FloatFrontEnds, CopyExactlyTheVectorsOfTheirLevel)
{
    // The plane lies off z = 0 so that every written vector has a non-sentinel word.
    GeometryBlob plane = planeBlob().Placement({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
    struct Case {
        int32_t level, floats;
    };
    // The counts are whole vectors of three floats: 1, 4, 6 and 7 vectors for levels 0, 1, 2 and
    // 5. The buffer of 30 leaves room beyond the largest count, so r[21] can still be checked.
    for (const Case c : {Case{0, 3}, Case{1, 12}, Case{2, 18}, Case{5, 21}}) {
        std::vector<float> r(30, kUntouched);
        const float u = 0.25f, v = 0.5f;
        int32_t status = -1;
        SgmEvalSurfaceFloat(plane.data(), &u, &v, &c.level, r.data(), &status);
        EXPECT_EQ(status, 0);
        EXPECT_LE(written(r), c.floats) << c.level;
        EXPECT_EQ(r[static_cast<size_t>(c.floats)], kUntouched) << c.level;
        EXPECT_NE(r[static_cast<size_t>(c.floats) - 1], kUntouched) << c.level;
    }
    std::vector<float> r(12, kUntouched);
    const float t = 0.5f;
    const int32_t level = 0;
    int32_t status = -1;
    // A curve evaluator handed surface blobs reports 1. Both calls share r, so the single check
    // after them shows that neither wrote to it.
    SgmEvalCurveFloat(planeBlob().data(), &t, &level, r.data(), &status);
    EXPECT_EQ(status, 1);
    GeometryBlob nurb = GeometryBlob::Surface(1001, {});
    SgmEvalCurveFloat(nurb.data(), &t, &level, r.data(), &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(written(r), 0);
}

TEST(FloatFrontEnds, CurvePointAndDerivativesUpToTheOrder)
{
    GeometryBlob line = lineBlob({0, 0, 0}, {3, 4, 0});
    std::vector<float> r(12, kUntouched);
    const float t = 0.5f;
    const int32_t level = 1;
    int32_t status = -1;
    SgmEvalCurveFloat(line.data(), &t, &level, r.data(), &status);
    EXPECT_EQ(status, 0);
    // Halfway from (0, 0, 0) to (3, 4, 0) is (1.5, 2, 0), and the derivative over the unit
    // parameter range is (3, 4, 0). Level 1 therefore fills six floats, and r[6] must keep its
    // sentinel.
    EXPECT_FLOAT_EQ(r[0], 1.5f);
    EXPECT_FLOAT_EQ(r[1], 2);
    EXPECT_FLOAT_EQ(r[3], 3);
    EXPECT_FLOAT_EQ(r[4], 4);
    EXPECT_EQ(r[6], kUntouched);
}

TEST(Placement, UnplacingPlacedPointsGivesThemBack)
{
    // Three rows of four, translation last: x' = -2y + 5, y' = 2x - 1, z' = 3z + 0.5. The point
    // (1, 2, 3) goes to (1, 1, 9.5). The scales 2, 2 and 3 mean that a transpose would not undo
    // it; a true inverse is needed.
    const float m[12] = {0, -2, 0, 5, 2, 0, 0, -1, 0, 0, 3, 0.5f};
    const double start[6] = {1, 2, 3, -0.25, 7, 0};
    double p[6];
    std::copy(start, start + 6, p);
    ASSERT_EQ(SgmBlobPlacePoints(nullptr, 1, 2, p, m, 1), 0);
    EXPECT_DOUBLE_EQ(p[0], -4 + 5.0);
    EXPECT_DOUBLE_EQ(p[1], 2 - 1.0);
    EXPECT_DOUBLE_EQ(p[2], 9.5);
    ASSERT_EQ(SgmBlobUnplacePoints(nullptr, 1, 2, p, m, 1e-6, 1), 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(p[k], start[k], 1e-6) << k;
    }
    // The same through a blob's own placement.
    GeometryBlob placed = planeBlob().Placement({0, -2, 0, 5, 2, 0, 0, -1, 0, 0, 3, 0.5f});
    // With a null matrix the placement is taken from the blob. The points already hold the start
    // values again, within 1e-6, so the same expectations serve for the second round trip.
    ASSERT_EQ(SgmBlobPlacePoints(placed.data(), 3, 2, p, nullptr, 1), 0);
    ASSERT_EQ(SgmBlobUnplacePoints(placed.data(), 3, 2, p, nullptr, 1e-6, 1), 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(p[k], start[k], 1e-6) << k;
    }
}

TEST(Placement, UnplacedBlobsOtherKindsAndSingularMatrices)
{
    double p[3] = {1, 2, 3};
    GeometryBlob line = lineBlob({0, 0, 0}, {1, 0, 0});
    line.SetFloat(6, 2);  // a matrix that word 3 says does not apply
    EXPECT_EQ(SgmBlobPlacePoints(line.data(), 2, 1, p, nullptr, 1), 0);
    EXPECT_EQ(p[0], 1);
    // Kinds 5 and 0 are refused with 1, even though the blob itself is the one accepted as kind 2
    // above.
    EXPECT_EQ(SgmBlobPlacePoints(line.data(), 5, 1, p, nullptr, 1), 1);
    EXPECT_EQ(SgmBlobUnplacePoints(line.data(), 0, 1, p, nullptr, 1e-6, 1), 1);
    // The zero third row flattens z, so no inverse exists. The call must fail and leave the point
    // as it was, which p[2] shows.
    const float flat[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(SgmBlobUnplacePoints(nullptr, 1, 1, p, flat, 1e-6, 1), 0);
    EXPECT_EQ(p[2], 3);
}

TEST(Placement, EightSignificantDigits)
{
    // 0.1f widened to double is about 0.100000001490116. Rounding to eight significant digits
    // gives the double nearest to 0.1, hence the exact comparison.
    EXPECT_EQ(SgmRound8g(0.1f), 0.1);
    EXPECT_EQ(SgmRound8g(2.0f), 2.0);
    EXPECT_EQ(SgmRound8g(1.0f / 3), 0.33333334);
}

class StoredMeasures : public SgmStore {
};

TEST_F(StoredMeasures, ScalesOfAPlacementOfTwiceTheIdentity)
{
    const int32_t s = surface(1, {});
    // The translation of 1 along x must not influence either scale.
    GeometryBlob b = planeBlob().Placement({2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0});
    setBlob(3, s, b.words);
    double scale = 0;
    EXPECT_EQ(SgmSurfaceScaleById(s, &scale), 0);
    EXPECT_NEAR(scale, 2, 1e-12);
    EXPECT_EQ(SgmSurfaceRowScaleById(s, &scale), 0);
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(SgmSurfaceScaleById(s + 9, &scale), 13000122);
    // The variable held 2 from the call before, so the 1 was written by the failing lookup. The
    // row-scale variant reports a missing surface with a different code, 7.
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(SgmSurfaceRowScaleById(s + 9, &scale), 7);
}

TEST_F(StoredMeasures, AnAreaIsTakenThroughAnIdOnlyWhereTheBlobNamesASurface)
{
    // Surface 1 caches 40; the one of 5 rows below would otherwise answer it.
    const int32_t s1 = surface(1, {});
    GeometryBlob cached = planeBlob();
    cached.SetFloat(26, 40);
    setBlob(3, s1, cached.words);

    // A surface reference (1031) to surface 1.
    GeometryBlob reference = GeometryBlob::Surface(1031, {0, 0, 0, 0});
    // Word 5 holds the 1-based start of the type data, so using it unchanged as a 0-based index
    // lands on the second type-data word, where the reference keeps its surface id.
    reference.words[reference.words[5]] = s1;
    float area = 0;
    EXPECT_EQ(SgmBlobGetSurfaceArea(reference.data(), &area), 0);
    EXPECT_EQ(area, 40);

    // A bicubic patch whose tail word 2 happens to hold 1: its own area (9).
    GeometryBlob patch = patchBlob(0);
    patch.SetFloat(patch.words[5], 0);
    patch.words[patch.words[5]] = s1;
    EXPECT_EQ(SgmBlobGetSurfaceArea(patch.data(), &area), 0);
    EXPECT_NEAR(area, 9, 1e-3);
    // The computed area is also written into word 26 of the caller's blob, so the call modifies
    // its input.
    EXPECT_NEAR(BlobReal(patch.data(), 26), 9, 1e-3);

    // A reference to a surface that does not exist: the blob's own area.
    reference.words[reference.words[5]] = s1 + 9;
    reference.SetFloat(26, 3);
    EXPECT_EQ(SgmBlobGetSurfaceArea(reference.data(), &area), 0);
    EXPECT_EQ(area, 3);
}

TEST_F(StoredMeasures, AStoredSurfacesAreaIsComputedOnceAndCached)
{
    const int32_t s = surface(1, {});
    GeometryBlob b = planeBlob().Placement({3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0});
    setBlob(3, s, b.words);
    float area = 0;
    EXPECT_EQ(SgmGetSurfaceArea(s, &area), 0);
    // The placement stretches the plane by 3 and 2, giving 6. The next check reads the stored blob
    // back to show that the result was saved in its word 26.
    EXPECT_NEAR(area, 6, 1e-4);
    EXPECT_NEAR(BlobReal(storedBlob(3, s), 26), 6, 1e-4);
    EXPECT_EQ(SgmGetSurfaceArea(s + 1, &area), 13000122);
    // A missing surface sets the area to -1, replacing the 6 left by the successful call.
    EXPECT_EQ(area, -1);
}

} // namespace
