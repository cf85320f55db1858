// The fit conversion of kernel faces: loop curves from edge polylines, the
// placement scale, and the trimmed surface over the face's parent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kernel_face_store.h"
#include "pgm/face_fit_conversion.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/surface_refit.h"
#include "sgm/eval/geometry_eval.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Each placement is three rows of four numbers, and only the first three of a row count towards
// its length, so the 7 in the first case, a shift, changes nothing. The surface case tells a mean
// from other measures: rows of length 1, 2 and 3 give (1 + 2 + 3) / 3 = 2, where the largest would
// give 3. The last two cases carry scales of 2 and 3 that must be ignored, since they are neither
// curves nor surfaces with a scale to report.
TEST(BlobScaleFactor, MeanRowLengthOfCurvesAndSurfacesOnly)
{
    struct Case {
        const char* name;
        f7test::GeometryBlob blob;
        double scale;
    };
    const Case cases[] = {
        {"curve, rows of length 2",
         f7test::GeometryBlob::Curve(101, {}).Placement({2, 0, 0, 7, 0, 0, 2, 0, 0, -2, 0, 0}), 2.0},
        {"surface, rows 1, 2 and 3",
         f7test::GeometryBlob::Surface(1001, {}).Placement({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0}), 2.0},
        {"solid", f7test::GeometryBlob::Solid(2001, {}).Placement({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0}), 1.0},
        {"point-like type 5", f7test::GeometryBlob::Curve(5, {}).Placement({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0}),
         1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(SgmBlobScaleFactor(c.blob.data()), c.scale) << c.name;
    }
}

// Fixture that owns the curves a fit hands back. A test stores a kernel face as a blob, calls
// fitLoops, and then reads curves_ and loops_; both hold the result of the latest call only.
class FaceFit : public KernelFaceStore {
protected:
    void TearDown() override
    {
        // Slots the fit left unused are null and go through MemFree like the others.
        for (int32_t* c : curves_) {
            MemFree(15, c, __FILE__, __LINE__);
        }
        // The environment belongs to the whole process, so a value set by one test would switch on
        // the printed output of the next. Clearing it here also covers tests that stop early at a
        // failed ASSERT.
        unsetenv("PS2TS");
        SurfaceRefitStateReset();
        KernelFaceStore::TearDown();
    }
    // The loop curves of a face blob.
    int32_t fitLoops(const std::vector<int32_t>& blob, int32_t room = 4)
    {
        for (int32_t* c : curves_) {
            MemFree(15, c, __FILE__, __LINE__);
        }
        curves_.assign(static_cast<size_t>(room), nullptr);
        // Starting from -1 shows that the fit itself wrote the count, even when that count is 0.
        loops_ = -1;
        const int32_t st = PSFace2TrimSfFitLoops(blob.data(), &loops_, curves_.data());
        return st;
    }
    // Evaluates position only (derivative order 0) and copies the first three reals. A failed
    // ASSERT returns from this helper alone, leaving p untouched while the calling test runs on.
    static void point(const int32_t* curve, double t, double* p)
    {
        double r[12] = {};
        int32_t st = -1;
        SgmEvalCurveD(curve, t, 0, r, &st);
        ASSERT_EQ(st, 0);
        std::copy(r, r + 3, p);
    }
    // The face of a cylinder bounded by one circle (z = 0 or the height).
    static PK_TAG_t capFace(PK_TAG_t body)
    {
        // The checks here are EXPECT and not ASSERT because ASSERT needs a function that returns
        // void. The result is 0 when no planar face is found, which callers test for.
        int32_t n = 0;
        PK_TAG_t* faces = nullptr;
        EXPECT_EQ(PK_BODY_ask_faces(body, &n, &faces), 0);
        PK_TAG_t cap = 0;
        for (int32_t i = 0; i < n && cap == 0; ++i) {
            PK_TAG_t surf = 0;
            int32_t cls = 0;
            EXPECT_EQ(PK_FACE_ask_surf(faces[i], &surf), 0);
            // The first planar face ends the loop through the cap == 0 condition. Which of the two
            // ends it is does not matter to the caller, as they have the same radius.
            EXPECT_EQ(PK_ENTITY_ask_class(surf, &cls), 0);
            cap = cls == PK_CLASS_plane ? faces[i] : 0;
        }
        PK_MEMORY_free(faces);
        return cap;
    }

    // One slot per possible loop, null where no curve was given. The fixture frees them, in
    // fitLoops and again in TearDown.
    std::vector<int32_t*> curves_;
    int32_t loops_ = 0;
};

// Both shapes of result are covered: a rectangle has four edges and gives type 105, while the end
// of a cylinder has one circular edge and gives type 101 directly.
TEST_F(FaceFit, LoopOfSeveralEdgesIsACompositeAndOfOneEdgeAPiecewiseCubic)
{
    const PK_TAG_t block = firstFace(KsMakeBlock(1, 2, 3));
    ASSERT_EQ(fitLoops(storeFace(block)), 0);
    ASSERT_EQ(loops_, 1);
    EXPECT_EQ(curves_[0][0], 105);
    // Word 21 of the composite follows the number of edges that were kept: 4 here, and 2 in the
    // test below where two edges are left out.
    EXPECT_EQ(curves_[0][21], 4);
    double a[3], b[3];
    // Parameters 0 and 1 are the two ends of the curve, so equal points there mean that the loop
    // closes.
    point(curves_[0], 0, a);
    point(curves_[0], 1, b);
    EXPECT_NEAR(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 0, 1e-4);

    const PK_TAG_t cap = capFace(KsMakeCylinder(1, 2));
    ASSERT_GT(cap, 0);
    ASSERT_EQ(fitLoops(storeFace(cap)), 0);
    ASSERT_EQ(loops_, 1);
    EXPECT_EQ(curves_[0][0], 101);
    for (double t : {0.0, 0.3, 0.7}) {
        double p[3];
        // The distance from the z axis should be the cylinder's radius, 1. Leaving z out of it
        // makes the check hold for either end face.
        point(curves_[0], t, p);
        // Within the geometric tolerance the polyline was made to.
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1, 0.005) << t;
    }
}

TEST_F(FaceFit, EdgeShorterThanTheToleranceIsLeftOut)
{
    // A face of the block with edges of 1 and 3; the short ones go.
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    int32_t n = 0;
    PK_TAG_t* faces = nullptr;
    ASSERT_EQ(PK_BODY_ask_faces(block, &n, &faces), 0);
    PK_TAG_t face = 0;
    for (int32_t i = 0; i < n && face == 0; ++i) {
        double u[2], v[2];
        ASSERT_EQ(SgmPkFaceUvBox(0, faces[i], u, v), 0);
        const double du = u[1] - u[0], dv = v[1] - v[0];
        // The block's faces have areas 2, 3 and 6, so an area of 3 picks out a 1 by 3 face
        // whatever order the kernel lists them in.
        face = std::fabs(du * dv - 3) < 1e-9 ? faces[i] : 0;
    }
    PK_MEMORY_free(faces);
    ASSERT_GT(face, 0);
    const std::vector<int32_t> blob = storeFace(face);
    // With 1.5 as the tolerance, the two edges of length 1 fall below it and the two of length 3
    // stay, which gives the count of 2 checked below. The face is stored before the preference
    // changes, so only the fit sees the new value.
    ASSERT_EQ(DbSetRealPreference(303, 1.5f), 0);
    ASSERT_EQ(fitLoops(blob), 0);
    ASSERT_EQ(loops_, 1);
    EXPECT_EQ(curves_[0][0], 105);
    EXPECT_EQ(curves_[0][21], 2);
    // With every edge too short the loop has no curve at all.
    ASSERT_EQ(DbSetRealPreference(303, 10.0f), 0);
    // At 10 even the edges of length 3 are too short. The fit must then report the count as 0 and
    // leave the slot null, so that there is nothing for a caller to use or free.
    EXPECT_EQ(fitLoops(blob), kFitNoLoops);
    EXPECT_EQ(loops_, 0);
    EXPECT_EQ(curves_[0], nullptr);
}

// Compares the points the fit prints with text built here from the kernel's own polylines. Those
// run in curve direction, so a fin whose sense is 0 has to appear in the output from its last
// point to its first.
TEST_F(FaceFit, ReversedFinGivesItsPointsFromEndToStart)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    const std::vector<int32_t> blob = storeFace(face);
    // This value makes the fit print its points. It has to be set before the call, and the capture
    // is closed right after it so that no later output gets into the comparison.
    setenv("PS2TS", "NumPoints", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(fitLoops(blob), 0);
    const std::string out = testing::internal::GetCapturedStdout();

    // The kernel's own polylines of the fins' curves, in curve direction.
    int32_t nl = 0;
    int32_t* loops = nullptr;
    ASSERT_EQ(SgmPkFaceLoopsOuterFirst(0, face, &nl, &loops), 0);
    int32_t nf = 0;
    PK_TAG_t* fins = nullptr;
    ASSERT_EQ(PK_LOOP_ask_fins(loops[0], &nf, &fins), 0);
    std::ostringstream expected;
    int reversed = 0;
    for (int32_t j = 0; j < nf; ++j) {
        int entity = fins[j], enquiry = 0, curve = 0, sense = 0, ifail = 0, list = 0, count = 0;
        double bounds[2];
        OUGEEF(&entity, &enquiry, &curve, &sense, bounds, &ifail);
        ASSERT_EQ(ifail, 0);
        // The tolerance decides how many points a polyline has, so it must agree with the one the
        // fit uses or the npts values would differ.
        double tol = 0.005;
        OUCOCU(&curve, bounds, &tol, &list, &count, &ifail);
        ASSERT_EQ(ifail, 0);
        std::vector<double> xyz(3 * count);
        // Positions in the kernel's list count from 1, and each point takes three reals.
        int first = 1, reals = 3 * count;
        GTRLLI(&list, &first, &reals, xyz.data(), &ifail);
        DELIST(&list, &ifail);
        reversed += sense == 0 ? 1 : 0;
        char line[128];
        std::snprintf(line, sizeof line, "Loop=%-3d  edge=%-3d   npts=%d\n", 1, j + 1, count);
        expected << line;
        for (int i = 0; i < count; ++i) {
            // With count 5 and sense 0, i = 0 reads point 4, which starts at xyz[12], and i = 4
            // reads point 0.
            const double* p = &xyz[3 * (sense == 0 ? count - 1 - i : i)];
            std::snprintf(line, sizeof line, "%10.4f %10.4f %10.4f\n", p[0], p[1], p[2]);
            expected << line;
        }
    }
    PK_MEMORY_free(fins);
    PK_MEMORY_free(loops);
    // The loop has to hold fins of both senses. If all ran one way, a fit that reversed every fin
    // or none could still pass.
    EXPECT_GT(reversed, 0);
    EXPECT_LT(reversed, nf);
    EXPECT_EQ(out, expected.str());
}

TEST_F(FaceFit, PlacedFaceGivesPlacedLoopCurves)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    std::vector<int32_t> blob = storeFace(face);
    ASSERT_EQ(fitLoops(blob), 0);
    // The points are copied because the next fitLoops frees the curve they come from.
    std::vector<double> plain(9);
    for (int k = 0; k < 3; ++k) {
        point(curves_[0], 0.3 * k, &plain[3 * k]);
    }
    // A quarter turn about z, then a shift.
    place(blob, {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30});
    ASSERT_EQ(fitLoops(blob), 0);
    for (int k = 0; k < 3; ++k) {
        double p[3];
        point(curves_[0], 0.3 * k, p);
        EXPECT_NEAR(p[0], 10 - plain[3 * k + 1], 1e-4) << k;
        EXPECT_NEAR(p[1], 20 + plain[3 * k], 1e-4) << k;
        EXPECT_NEAR(p[2], 30 + plain[3 * k + 2], 1e-4) << k;
    }
}

TEST_F(FaceFit, LoopCurveFailures)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    const std::vector<int32_t> blob = storeFace(face);
    // Only the type word differs from a good blob, so the refusal must come from the type check.
    std::vector<int32_t> nurb = blob;
    nurb[0] = 1001;
    EXPECT_EQ(fitLoops(nurb), kFitNotKernelFace);
    // The loops of the kernel cannot be had; PS2TS reports the code.
    setenv("PS2TS", "yes", 1);
    // The injected error is used up by the next call of this kernel function; the later fits in
    // this test meet a working kernel again.
    KsInject("PK_FACE_ask_loops", F7K_ERR_GEOMETRY, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(fitLoops(blob), kFitKernelLoopsFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PSFace2TrimSfFitLoops Error=21011005\n");
    unsetenv("PS2TS");
    // A face the kernel gives no loops although it is stored with one.
    KsSurface_t plane{};
    plane.kind = KS_SURF_plane;
    const double box[] = {0, 1, 0, 1};
    const PK_TAG_t bare = firstFace(KsMakeSheet(&plane, box, KS_BOUNDARY_none));
    const std::vector<int32_t> bareBlob = storeFace(bare, {1});
    // PS2TS is unset by now, so this message is printed without it, unlike the error code above.
    testing::internal::CaptureStdout();
    EXPECT_EQ(fitLoops(bareBlob), kFitNoLoops);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error -- Face has no loop(s). Under development.\n");
    // A face stored with fewer loops than the kernel gives.
    KsSurface_t cyl{};
    cyl.kind = KS_SURF_cylinder;
    cyl.radius = 1;
    // A full turn in u leaves two separate boundary circles, at v = 0 and v = 2, hence the two
    // loops asserted below.
    const double band[] = {0, 6.283185307179586, 0, 2};
    const PK_TAG_t ring = firstFace(KsMakeSheet(&cyl, band, KS_BOUNDARY_two_loops));
    int32_t nl = 0;
    int32_t* loops = nullptr;
    ASSERT_EQ(SgmPkFaceLoopsOuterFirst(0, ring, &nl, &loops), 0);
    PK_MEMORY_free(loops);
    ASSERT_EQ(nl, 2);
    // There is one slot for a face with two loops. The mismatch must be found before a second
    // curve is written, which would land past the end of the array.
    EXPECT_EQ(fitLoops(storeFace(ring, {1}), 1), kSgmLoopMismatch);
    EXPECT_EQ(loops_, 0);
    EXPECT_EQ(curves_[0], nullptr);
}

TEST_F(FaceFit, FittedFaceIsATrimmedSurfaceOverItsParent)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    const std::vector<int32_t> blob = storeFace(face);
    // A non-null start value shows that the call sets the pointer itself.
    int32_t* result = reinterpret_cast<int32_t*>(1);
    ASSERT_EQ(PSFace2TrimSfFit1(0, blob.data(), &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result[0], 1002);
    EXPECT_EQ(result[2], 52054);
    EXPECT_EQ(SgmBlobGetNumLoops(result), 1);
    // Its points lie on the face's plane.
    double r[21] = {}, f[21] = {};
    int32_t st = -1, fs = -1;
    SgmEvalSurfaceD(result, 0.5, 0.5, 1, r, &st);
    ASSERT_EQ(st, 0);
    SgmEvalSurfaceD(blob.data(), 0.5, 0.5, 1, f, &fs);
    ASSERT_EQ(fs, 0);
    // The first three reals are the position, and the three after it serve as the plane's normal.
    // Both surfaces are evaluated at (0.5, 0.5), but their parameters need not agree, so the test
    // compares the distance to the plane and not the points themselves.
    const double* n = f + 3;
    const double nl = std::hypot(n[0], n[1], n[2]);
    EXPECT_NEAR(((r[0] - f[0]) * n[0] + (r[1] - f[1]) * n[1] + (r[2] - f[2]) * n[2]) / nl, 0, 1e-4);
    void* block = result;
    EXPECT_EQ(MemGet(2, 0, &block), 0);

    std::vector<int32_t> stray = blob;
    // Word 27 holds the kernel's tag of the face. The return codes separate the stages that can
    // fail: 1 for no tag, 2 for a tag without a stored entity, 3 when the loops cannot be fitted.
    stray[27] = 0;
    EXPECT_EQ(PSFace2TrimSfFit1(0, stray.data(), &result), 1);
    EXPECT_EQ(result, nullptr);
    stray = blob;
    stray[27] = firstFace(KsMakeBlock(2, 2, 2)); // no stored entity
    EXPECT_EQ(PSFace2TrimSfFit1(0, stray.data(), &result), 2);
    KsInject("PK_FACE_ask_loops", F7K_ERR_GEOMETRY, 1);
    EXPECT_EQ(PSFace2TrimSfFit1(0, blob.data(), &result), 3);
    EXPECT_EQ(result, nullptr);
}

} // namespace
