// The surface of a kernel face as a blob of its own, and the writers' guard
// that refits blobs holding a kernel parent surface.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "db/pref/preferences.h"
#include "kernel_face_store.h"
#include "pgm/surface_disassembly.h"
#include "sgm/db/iso_stepping.h"
#include "sgm/db/surface_refit.h"
#include "sgm/db/surface_writer.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Stores block and sphere faces as blobs, has them turned into surface blobs of their own, and
// checks the words of the result and the points it evaluates to. Where the refit is of interest,
// its isoParams setting is swapped for a routine that notes the tolerance or one that fails. A
// surface handed back in result_ belongs to the test and is freed by the fixture, which also
// resets the refit state.
constexpr double kPi = 3.141592653589793;

// The tolerance of each recorded call, in order. It is at file scope because the recording
// routine's arguments have no room for a context, and TearDown empties it so that values do not
// reach the next test.
std::vector<double> g_refitTolerances;

// Notes the tolerance, then passes every argument on unchanged to the real routine, so the refit
// still gives a true surface.
int32_t recordingIsoParams(int32_t a, const int32_t* s, int32_t d, double tol, double f, const double* r, int32_t m,
                           double* p, int32_t* n)
{
    g_refitTolerances.push_back(tol);
    return SurfaceRefitIsoParams(a, s, d, tol, f, r, m, p, n);
}

class SurfaceDisassembly : public KernelFaceStore {
protected:
    // Frees whatever result_ holds, which may be null. A test that frees its result earlier must
    // set result_ to null, or the memory would be freed twice here.
    void TearDown() override
    {
        MemFree(15, result_, __FILE__, __LINE__);
        SurfaceRefitStateReset();
        g_refitTolerances.clear();
        KernelFaceStore::TearDown();
    }
    int32_t* result_ = nullptr;
};

TEST_F(SurfaceDisassembly, BlockFaceGivesAParentSurfaceNamingTheFace)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    ASSERT_GT(face, 0);
    std::vector<int32_t> blob = storeFace(face);
    // Set so that the check of word 25 below shows the value carried over from the face's blob.
    blob[25] = 1;
    // Read before the call, because the new surface must get the next tag, largest + 1, in word
    // 28.
    int32_t largest = 0;
    ASSERT_EQ(mDbGetMaxTagId(&largest), 0);
    int32_t st = -1;
    SgmDisassembleParasolidSurf(blob.data(), 0.01f, 0, &result_, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(result_, nullptr);
    EXPECT_EQ(result_[0], 1035);
    EXPECT_EQ(result_[1], 30);
    EXPECT_EQ(result_[2], 52054);
    EXPECT_EQ(result_[5], 28);
    EXPECT_EQ(result_[27], face);
    EXPECT_EQ(result_[28], largest + 1);
    EXPECT_EQ(result_[29], 0);
    EXPECT_EQ(result_[25], 1);
    for (int w = 18; w <= 21; ++w) {
        EXPECT_EQ(result_[w], blob[w]) << w;
    }
    EXPECT_EQ(result_[22], 0);
    EXPECT_EQ(result_[23], 0);
    double area = 0;
    ASSERT_EQ(SgmKernelFaceArea(face, &area), 0);
    // Word 26 holds the area as a float, hence the allowance of a thousandth.
    EXPECT_NEAR(floatAt(result_, 26), area, 1e-3 * area);
    // The blob evaluates through the kernel like the face.
    double a[21] = {}, b[21] = {};
    // Both start at -1, so an evaluator that wrote no status would not pass for a success.
    int32_t sa = -1, sb = -1;
    SgmEvalSurfaceD(result_, 0.3, 0.7, 0, a, &sa);
    SgmEvalSurfaceD(blob.data(), 0.3, 0.7, 0, b, &sb);
    ASSERT_EQ(sa, 0);
    ASSERT_EQ(sb, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a[k], b[k], 1e-6) << k;
    }
}

TEST_F(SurfaceDisassembly, SphereFaceGivesAPlacedSphere)
{
    const PK_TAG_t face = firstFace(KsMakeSphere(2));
    ASSERT_GT(face, 0);
    std::vector<int32_t> blob = storeFace(face);
    // Three rows of four, each a row of the rotation and then a shift: no turn here, and a move to
    // (5, -1, 2), the centre that the loop below subtracts.
    place(blob, {1, 0, 0, 5, 0, 1, 0, -1, 0, 0, 1, 2});
    int32_t st = -1;
    SgmDisassembleParasolidSurf(blob.data(), 0.01f, 0, &result_, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(result_, nullptr);
    EXPECT_EQ(result_[0], 1032);
    EXPECT_EQ(result_[2], 52054);
    // Words 18 to 21 are the two parameter ranges: a full turn, and half a turn from pole to pole.
    // Word 27 is the radius.
    EXPECT_FLOAT_EQ(floatAt(result_, 18), 0);
    EXPECT_FLOAT_EQ(floatAt(result_, 19), static_cast<float>(2 * kPi));
    EXPECT_FLOAT_EQ(floatAt(result_, 20), static_cast<float>(-kPi / 2));
    EXPECT_FLOAT_EQ(floatAt(result_, 21), static_cast<float>(kPi / 2));
    EXPECT_FLOAT_EQ(floatAt(result_, 27), 2.0f);
    EXPECT_EQ(result_[22], 1);
    // Every point lies on the radius-2 sphere about the placed centre.
    for (double u : {0.1, 0.45, 0.8}) {
        for (double v : {0.2, 0.5, 0.9}) {
            double r[21] = {};
            int32_t es = -1;
            SgmEvalSurfaceD(result_, u, v, 0, r, &es);
            ASSERT_EQ(es, 0);
            EXPECT_NEAR(std::hypot(r[0] - 5, r[1] + 1, r[2] - 2), 2, 1e-5);
        }
    }
    // The area of a whole sphere is 4 * pi * r * r, so radius 2 gives 16 * pi, about 50.27; two
    // percent either way is allowed.
    EXPECT_NEAR(floatAt(result_, 26), 16 * kPi, 0.02 * 16 * kPi);
}

TEST_F(SurfaceDisassembly, RefitRunsAtAFifthOfTheToleranceOrOfThePreference)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    const std::vector<int32_t> blob = storeFace(face);
    SurfaceRefitSettingsRef().isoParams = recordingIsoParams;
    // The preference takes the place of a tolerance that is zero or negative.
    ASSERT_EQ(DbSetRealPreference(303, 0.02f), 0);
    for (float tolerance : {0.0f, -1.0f, 0.05f}) {
        SCOPED_TRACE(tolerance);
        g_refitTolerances.clear();
        int32_t st = -1;
        SgmDisassembleParasolidSurf(blob.data(), tolerance, 1, &result_, &st);
        ASSERT_EQ(st, 0);
        ASSERT_NE(result_, nullptr);
        EXPECT_EQ(result_[0], 1003);
        ASSERT_FALSE(g_refitTolerances.empty());
        // A tolerance of 0.05 gives 0.01; for 0 and -1 the preference of 0.02 gives 0.004.
        const double expected = 0.2 * (tolerance > 0 ? tolerance : 0.02f);
        for (double t : g_refitTolerances) {
            EXPECT_NEAR(t, expected, 1e-9);
        }
        MemFree(15, result_, __FILE__, __LINE__);
        // The next round writes a new result, and after the last one TearDown must not find the
        // freed pointer.
        result_ = nullptr;
    }
    EXPECT_EQ(SurfaceRefitHolding(), 0);
}

TEST_F(SurfaceDisassembly, FailuresOfTheLookupsAndTheRefit)
{
    int32_t st = -1;
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 1, 1));
    std::vector<int32_t> blob = storeFace(face);
    SgmDisassembleParasolidSurf(blob.data(), 0.01f, 0, nullptr, &st);
    EXPECT_EQ(st, kSgmDisassembleNoMemory);
    // A face whose model-tag record is not there.
    std::vector<int32_t> stray = blob;
    stray[28] = 999;
    SgmDisassembleParasolidSurf(stray.data(), 0.01f, 0, &result_, &st);
    EXPECT_NE(st, 0);
    EXPECT_EQ(result_, nullptr);
    // A refit that fails leaves nothing held.
    SurfaceRefitSettingsRef().isoParams = [](int32_t, const int32_t*, int32_t, double, double, const double*,
                                             int32_t, double*, int32_t*) { return 7; };
    testing::internal::CaptureStdout();
    SgmDisassembleParasolidSurf(blob.data(), 0.01f, 1, &result_, &st);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, kSgmDisassembleRefitFailed);
    EXPECT_EQ(result_, nullptr);
    EXPECT_EQ(SurfaceRefitHolding(), 0);
}

TEST_F(SurfaceDisassembly, WritersGuardRefitsOnlyBlobsWithAParentSurface)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 2, 3));
    std::vector<int32_t> blob = storeFace(face);
    // Neither null nor a blob, and never followed: the check below shows that the guard wrote its
    // answer here.
    int32_t* out = reinterpret_cast<int32_t*>(1);
    EXPECT_EQ(SgmDisassembleParasolidBlob(blob.data(), 0.01f, nullptr), kSgmDisassembleNoPlace);
    // A kernel face alone is handed back as it is.
    ASSERT_EQ(SgmDisassembleParasolidBlob(blob.data(), 0.01f, &out), 0);
    EXPECT_EQ(out, blob.data());
    int32_t st = -1;
    SgmDisassembleParasolidSurf(blob.data(), 0.01f, 0, &result_, &st);
    ASSERT_EQ(st, 0);
    SurfaceRefitSettingsRef().isoParams = recordingIsoParams;
    // This blob does hold a parent surface, so the guard makes a new one. The input stays with
    // result_ for TearDown, and the test frees `out` itself.
    ASSERT_EQ(SgmDisassembleParasolidBlob(result_, 0.01f, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, result_);
    EXPECT_EQ(out[0], 1003);
    ASSERT_FALSE(g_refitTolerances.empty());
    // The guard refits at half the tolerance it is given, 0.01 to 0.005, not at the fifth used by
    // a direct call of SgmDisassembleParasolidSurf.
    EXPECT_NEAR(g_refitTolerances.front(), 0.005, 1e-9);
    MemFree(15, out, __FILE__, __LINE__);
    EXPECT_EQ(SurfaceRefitHolding(), 0);
}

} // namespace
