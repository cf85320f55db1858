#include <gtest/gtest.h>

#include <cmath>

#include "sgm/db/degenerate_checks.h"
#include "sgm/utilities/blob_words.h"
#include "store_blobs.h"

namespace {

constexpr float kTol = 0.01f;

struct Check {
    int32_t status = -1;
    float measure = -9;
    int32_t degenerate = -1;
};

Check curveCheck(GeometryBlob& b, int32_t mode, const int32_t* ids, const float* ends = nullptr)
{
    Check c;
    c.status = SgmDbCheckDegenerate(2, kTol, b.words.data(), ends, mode, ids, nullptr, &c.measure, &c.degenerate);
    return c;
}

TEST(DegenerateCurve, AShortCurveBetweenTwoVerticesKeepsItsLengthOnlyInMode2)
{
    const int32_t ids[2] = {4, 9};
    GeometryBlob b = lineBlob({0, 0, 0}, {0.6f * kTol, 0, 0});
    const Check kept = curveCheck(b, 2, ids);
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.degenerate, 0);
    EXPECT_NEAR(kept.measure, 0.6f * kTol, 1e-7);
    EXPECT_NEAR(BlobReal(b.data(), 20), 0.6f * kTol, 1e-7);

    GeometryBlob again = lineBlob({0, 0, 0}, {0.6f * kTol, 0, 0});
    const Check dropped = curveCheck(again, 0, ids);
    EXPECT_EQ(dropped.degenerate, 1);
    EXPECT_EQ(dropped.measure, 0);

    const int32_t same[2] = {4, 4};
    GeometryBlob closed = lineBlob({0, 0, 0}, {0.6f * kTol, 0, 0});
    EXPECT_EQ(curveCheck(closed, 2, same).degenerate, 1);
}

// The length the check leaves in word 20 when nothing makes the curve degenerate.
float lengthOf(GeometryBlob b)
{
    const int32_t ids[2] = {1, 2};
    const float farEnds[6] = {0, 0, 0, 100, 0, 0};
    curveCheck(b, 2, ids, farEnds);
    return BlobReal(b.data(), 20);
}

TEST(DegenerateCurve, ACurveBarelyLongerThanItsGapIsDegenerate)
{
    // Length 1.5 t: ends 0.8 t apart are a near-closed sliver, 0.7 t apart not.
    struct Case {
        float gap;
        int32_t degenerate;
    };
    for (const Case c : {Case{0.8f, 1}, Case{0.7f, 0}}) {
        // A cubic bowing off the chord by h has the wanted length.
        const float gap = c.gap * kTol, want = 1.5f * kTol;
        float lo = 0, hi = want;
        for (int it = 0; it < 60; ++it) {
            const float h = (lo + hi) / 2;
            GeometryBlob m = arcBlob({0, 0, 0}, {gap, 0, 0}, h);
            (lengthOf(m) < want ? lo : hi) = h;
        }
        GeometryBlob b = lineBlob({0, 0, 0}, {gap, 0, 0});
        b = arcBlob({0, 0, 0}, {gap, 0, 0}, (lo + hi) / 2);
        const int32_t ids[2] = {3, 5};
        const Check r = curveCheck(b, 2, ids);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.degenerate, c.degenerate) << c.gap;
        EXPECT_EQ(BlobReal(b.data(), 20), r.measure);
        if (c.degenerate == 0) {
            EXPECT_NEAR(r.measure, want, 1e-6);
        }
    }
}

TEST(DegenerateCurve, ChordFromTheGivenEndsBeforeTheTail)
{
    // The tail says open, the given ends say closed.
    GeometryBlob b = lineBlob({0, 0, 0}, {1.5f * kTol, 0, 0});
    const float ends[6] = {0, 0, 0, 0.8f * kTol, 0, 0};
    const int32_t ids[2] = {1, 2};
    EXPECT_EQ(curveCheck(b, 2, ids, ends).degenerate, 1);
    GeometryBlob c = lineBlob({0, 0, 0}, {1.5f * kTol, 0, 0});
    EXPECT_EQ(curveCheck(c, 2, ids).degenerate, 0);
}

TEST(DegenerateSurface, FourEqualEdgesAndATinyAreaAreDegenerate)
{
    GeometryBlob small = planeBlob().Placement({0.05f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 1, 0});
    const int32_t one[4] = {7, 7, 7, 7};
    const float lengths[4] = {1, 1, 1, 1};
    float measure = -9;
    int32_t degenerate = -1;
    EXPECT_EQ(SgmDbCheckDegenerate(3, kTol, small.words.data(), nullptr, 0, one, lengths, &measure, &degenerate), 0);
    EXPECT_EQ(degenerate, 1);
    EXPECT_EQ(measure, 0);
    EXPECT_EQ(BlobReal(small.data(), 26), 0);

    GeometryBlob plain = planeBlob();
    const int32_t four[4] = {1, 2, 3, 4};
    EXPECT_EQ(SgmDbCheckDegenerate(3, kTol, plain.words.data(), nullptr, 0, four, lengths, &measure, &degenerate), 0);
    EXPECT_EQ(degenerate, 0);
    EXPECT_NEAR(measure, 1, 1e-5);
    EXPECT_NEAR(BlobReal(plain.data(), 26), 1, 1e-5);
    EXPECT_EQ(SgmDbCheckDegenerate(5, kTol, plain.words.data(), nullptr, 0, four, lengths, &measure, &degenerate), 0);
}

int32_t planar(const GeometryBlob& b, float tol = kTol)
{
    int32_t flag = -1;
    EXPECT_EQ(SgmCalcSurfacePlanar(b.data(), tol, &flag), 0);
    return flag;
}

TEST(Planarity, TheNetAgainstTheCornerPlane)
{
    EXPECT_EQ(planar(patchBlob(0.5f * kTol)), 1);
    EXPECT_EQ(planar(patchBlob(1.5f * kTol)), 0);
}

TEST(Planarity, TheCornerPlaneMeasuresTrueDistancesAtAnyAngle)
{
    // Corners 30 degrees apart: a normal of the unit vectors' cross product
    // alone has length 0.5 and halves every distance.
    GeometryBlob b = patchBlob(0);
    const int32_t tail = b.words[5] - 1;
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            b.SetFloat(tail + i + 4 * j, i + j * c);
            b.SetFloat(tail + 16 + i + 4 * j, j * s);
        }
    }
    b.SetFloat(tail + 32 + 5, 1.5f * kTol);
    EXPECT_EQ(planar(b), 0);
    b.SetFloat(tail + 32 + 5, 0.5f * kTol);
    EXPECT_EQ(planar(b), 1);
}

TEST(Planarity, CollapsedOrAntiParallelCornersAreSampled)
{
    // P0, Pa and Pb one point: the corner plane is skipped, the surface sampled.
    GeometryBlob b = patchBlob(0);
    const int32_t tail = b.words[5] - 1;
    for (const int p : {3, 12}) {
        b.SetFloat(tail + p, 0);
        b.SetFloat(tail + 16 + p, 0);
    }
    int32_t flag = -1;
    EXPECT_EQ(SgmCalcSurfacePlanar(b.data(), kTol, &flag), 0);
    EXPECT_EQ(flag, 1);

    // Pa and Pb on opposite sides of P0 along one line, the net bulging by
    // far more than the tolerance: the corners span no plane.
    GeometryBlob bent = patchBlob(0);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const int at = tail + i + 4 * j;
            bent.SetFloat(at, static_cast<float>(i - j));
            bent.SetFloat(at + 16, 0);
            bent.SetFloat(at + 32, (i == 1 || i == 2) && (j == 1 || j == 2) ? 1.0f : 0.0f);
        }
    }
    bent.SetFloat(tail + 16 + 15, 1);  // Pc off the line, so only the cross product vanishes
    EXPECT_EQ(planar(bent), 0);
}

TEST(Planarity, SampledSurfacesAgainstTheTangentPlaneAtTheCentre)
{
    EXPECT_EQ(planar(planeBlob().Placement({1, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 2})), 1);
    // A cylinder of radius 1 over a quarter turn: far off its centre's tangent plane.
    GeometryBlob cylinder = GeometryBlob::Surface(1014, {1});
    cylinder.Range(0, 0, 1.5707964f);
    EXPECT_EQ(planar(cylinder), 0);
    // Over a sliver its points stay between a tenth of the tolerance and the
    // tolerance off that plane: still not planar.
    cylinder.Range(0, 0, 0.25f);
    EXPECT_EQ(planar(cylinder, 0.01f), 0);
    EXPECT_EQ(planar(cylinder, 0.1f), 1);
}

} // namespace

namespace {

struct FaceMeasure {
    int32_t status = -1;
    float area = -9, parent = -9;
    int32_t planar = -1;
};

FaceMeasure measureFace(GeometryBlob& face, int32_t degenerate = 0)
{
    FaceMeasure m;
    m.status = SgmDbTSAreaAndPlanarity(face.words.data(), kTol, degenerate, &m.area, &m.parent, &m.planar);
    return m;
}

TEST(FaceArea, AFaceLargerThanItsParentTakesTheParentsArea)
{
    GeometryBlob face = f7test::TrimmedOver(planeBlob(), 0, 1, 0, 1);
    const int32_t parent = face.words[5] - 1 + 8;
    face.SetFloat(26, 5);
    face.SetFloat(parent + 26, 7);  // a stale parent area is measured afresh
    const FaceMeasure m = measureFace(face);
    EXPECT_EQ(m.status, 0);
    EXPECT_NEAR(m.parent, 1, 1e-5);
    EXPECT_NEAR(m.area, 1, 1e-5);
    EXPECT_NEAR(BlobReal(face.data(), parent + 26), 1, 1e-5);
    EXPECT_EQ(m.planar, 1);

    // An unclamped parent, or a placement that scales, keeps the face's own area.
    GeometryBlob unclamped = f7test::TrimmedOver(planeBlob(), 0, 1, 0, 1);
    unclamped.SetFloat(26, 5);
    unclamped.words[parent + 24] = 1;
    EXPECT_EQ(measureFace(unclamped).area, 5);
    GeometryBlob scaled = f7test::TrimmedOver(planeBlob(), 0, 1, 0, 1).Placement({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    scaled.SetFloat(26, 5);
    EXPECT_EQ(measureFace(scaled).area, 5);

    GeometryBlob degenerate = f7test::TrimmedOver(planeBlob(), 0, 1, 0, 1);
    const FaceMeasure d = measureFace(degenerate, 1);
    EXPECT_EQ(d.area, 0);
    EXPECT_EQ(d.parent, 0);
}

TEST(FaceArea, TheSurfaceCheckOfAFaceTakesItsMeasureFromTheFaceArea)
{
    GeometryBlob face = f7test::TrimmedOver(planeBlob(), 0, 1, 0, 1);
    face.SetFloat(26, 5);
    float measure = -9;
    int32_t degenerate = -1;
    const int32_t ids[4] = {1, 1, 1, 1};
    const float lengths[4] = {};
    EXPECT_EQ(SgmDbCheckDegenerate(3, kTol, face.words.data(), nullptr, 0, ids, lengths, &measure, &degenerate), 0);
    EXPECT_EQ(degenerate, 0);
    EXPECT_NEAR(measure, 1, 1e-5);
    EXPECT_NEAR(BlobReal(face.data(), 26), 1, 1e-5);
}

} // namespace
