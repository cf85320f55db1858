// Kernel-backed surfaces: evaluation through the kernel, its clamp and
// fallbacks, the point evaluator's differences and the face queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pgm/kernel_surface_eval.h"
#include "pgm/pgm_fixture.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/kernel_fd_context.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"

namespace {

constexpr double kPi = 3.141592653589793;

void expectVec(const double* got, double x, double y, double z, double tol)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

class KernelSurfaces : public InKernelSession {
protected:
    static PK_TAG_t firstFace(PK_TAG_t body)
    {
        int32_t n = 0;
        PK_TAG_t* faces = nullptr;
        EXPECT_EQ(PK_BODY_ask_faces(body, &n, &faces), 0);
        const PK_TAG_t f = n > 0 ? faces[0] : 0;
        PK_MEMORY_free(faces);
        return f;
    }
    // The side face of a cylinder of radius 1 and height 2.
    static PK_TAG_t cylinderFace()
    {
        KsSurface_t cyl{};
        cyl.kind = KS_SURF_cylinder;
        cyl.radius = 1;
        const double box[] = {0, 2 * kPi, 0, 2};
        return firstFace(KsMakeSheet(&cyl, box, KS_BOUNDARY_natural));
    }
    // z = u v over the unit square, a bounded surface.
    static PK_TAG_t saddleFace()
    {
        static const double vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
        static const double knots[] = {0, 1};
        static const int32_t mults[] = {2, 2};
        KsSurface_t s{};
        s.kind = KS_SURF_bsurf;
        s.u_degree = s.v_degree = 1;
        s.n_u_vertices = s.n_v_vertices = 2;
        s.vertices = vertices;
        s.n_u_knots = s.n_v_knots = 2;
        s.u_knots = s.v_knots = knots;
        s.u_mults = s.v_mults = mults;
        const double box[] = {0, 1, 0, 1};
        return firstFace(KsMakeSheet(&s, box, KS_BOUNDARY_natural));
    }
    // A 1010 blob naming the face, its ranges the face's box.
    static f7test::GeometryBlob faceBlob(PK_TAG_t face)
    {
        auto blob = f7test::GeometryBlob::Surface(1010, {0, 0, 0, 0});
        blob.words[blob.words[5] - 1] = face;
        double u[2], v[2];
        EXPECT_EQ(SgmPkFaceUvBox(0, face, u, v), 0);
        blob.Range(0, static_cast<float>(u[0]), static_cast<float>(u[1]));
        blob.Range(1, static_cast<float>(v[0]), static_cast<float>(v[1]));
        return blob;
    }
};

TEST_F(KernelSurfaces, CylinderSideThroughTheDispatcher)
{
    const PK_TAG_t face = cylinderFace();
    ASSERT_GT(face, 0);
    const auto blob = faceBlob(face);
    double r[21] = {};
    int32_t st = -1;
    SgmEvalSurfaceD(blob.data(), 0.25, 0.5, 1, r, &st);
    ASSERT_EQ(st, 0);
    expectVec(r + kSrfP, 0, 1, 1, 1e-6);
    expectVec(r + kSrfPu, -2 * kPi, 0, 0, 1e-5);
    expectVec(r + kSrfPv, 0, 0, 2, 1e-6);
    expectVec(r + kSrfN, 0, 4 * kPi, 0, 1e-5);

    double p[21] = {};
    SgmEvalSurfaceD(blob.data(), 0.25, 0.5, 0, p, &st);
    ASSERT_EQ(st, 0);
    expectVec(p + kSrfP, 0, 1, 1, 1e-6);
    expectVec(p + kSrfN, 0, 0, 0, 0);

    int32_t up = -1, vp = -1;
    EXPECT_EQ(SgmPsSurfAskParams(blob.data(), &up, &vp), 0);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(vp, 0);
}

// A whole sphere's face box ends at pi/2, which its float range word
// rounds past: at its v end and just past the pole every request gives the
// one normal, Pu x Pv made unit.
TEST_F(KernelSurfaces, SphereFaceGivesOneNormalAtItsPoleAtEveryRequest)
{
    KsSurface_t sphere{};
    sphere.kind = KS_SURF_sphere;
    sphere.radius = 1.37;
    const double box[] = {0, 2 * kPi, -kPi / 2, kPi / 2};
    const auto blob = faceBlob(firstFace(KsMakeSheet(&sphere, box, KS_BOUNDARY_natural)));
    ASSERT_GT(static_cast<double>(BlobReal(blob.data(), 21)), kPi / 2);
    const double lo = BlobReal(blob.data(), 20), hi = BlobReal(blob.data(), 21);
    // The pole, and v ends that land just past it, within the kernel's slack.
    for (const double v : {0.0, 1.0, (kPi / 2 + 5e-10 - lo) / (hi - lo), (kPi / 2 + 1e-15 - lo) / (hi - lo)}) {
        for (const double u : {0.0, 0.3, 0.75}) {
            double r1[21] = {}, r2[21] = {};
            int32_t st = -1;
            SgmEvalSurfaceD(blob.data(), u, v, 1, r1, &st);
            ASSERT_EQ(st, 0);
            SgmEvalSurfaceD(blob.data(), u, v, 2, r2, &st);
            ASSERT_EQ(st, 0);
            const double* a = r1 + kSrfPu;
            const double* b = r1 + kSrfPv;
            double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            ASSERT_GT(len, 0);
            const double n1 = std::sqrt(r1[kSrfN] * r1[kSrfN] + r1[kSrfN + 1] * r1[kSrfN + 1] + r1[kSrfN + 2] * r1[kSrfN + 2]);
            const double n2 = std::sqrt(r2[kSrfN] * r2[kSrfN] + r2[kSrfN + 1] * r2[kSrfN + 1] + r2[kSrfN + 2] * r2[kSrfN + 2]);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(r1[kSrfN + k] / n1, c[k] / len, 1e-6) << "v " << v << " u " << u;
                EXPECT_NEAR(r2[kSrfN + k] / n2, r1[kSrfN + k] / n1, 1e-9) << "v " << v << " u " << u;
            }
        }
    }
}

TEST_F(KernelSurfaces, NormalIsUnitHoweverLongTheDerivatives)
{
    const auto blob = faceBlob(cylinderFace());
    double r[21] = {};
    ASSERT_EQ(SgmEvalKernelSurfaceDbl(blob.data(), 2, 1.0, 0.5, r), 0);
    EXPECT_NEAR(std::sqrt(r[kSrfN] * r[kSrfN] + r[kSrfN + 1] * r[kSrfN + 1] + r[kSrfN + 2] * r[kSrfN + 2]), 1, 1e-12);
    expectVec(r + kSrfPuu, -std::cos(1.0), -std::sin(1.0), 0, 1e-9);
    expectVec(r + kSrfPvv, 0, 0, 0, 1e-9);
}

// The normal is its vector over its length to rounding whatever that
// length: nearly unit (as the kernel gives it, and at the edges of the
// shortcut's band), long, short, and at most 1e-30 (divided by 1).
TEST(KernelUnitNormal, IsTheVectorOverItsLengthToRounding)
{
    const double dir[3] = {0.36, -0.48, 0.8}; // unit
    const double lengths[] = {1, 1 + 0x1p-52, 1 - 0x1p-53, 1 + 0x1p-32, 1 - 0x1p-32, 1 + 0x1p-30, 1 + 0x1p-29, 1 - 0x1p-20, 1 + 0x1p-14,
                              1.37, 0.71, 2.9e7, 3.3e-12};
    for (const double len : lengths) {
        const double n[3] = {dir[0] * len, dir[1] * len, dir[2] * len};
        double out[3];
        sgmKernelUnitNormal(n, out);
        const long double norm =
            std::sqrt(static_cast<long double>(n[0]) * n[0] + static_cast<long double>(n[1]) * n[1] +
                      static_cast<long double>(n[2]) * n[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], static_cast<double>(n[k] / norm), 2 * std::ldexp(1.0, -53)) << len << " " << k;
    }
    const double tiny[3] = {3e-31, 0, -4e-31};
    double out[3];
    sgmKernelUnitNormal(tiny, out);
    EXPECT_EQ(out[0], 3e-31);
    EXPECT_EQ(out[2], -4e-31);
}

// What a tag names is asked of the kernel again once it may have changed:
// in a new session the tag of the cylinder's side names a plane's face.
TEST_F(KernelSurfaces, ATagIsAskedAgainInANewSession)
{
    const PK_TAG_t face = cylinderFace();
    double r[21] = {};
    int32_t st = -1;
    SgmEvalSurfaceD(faceBlob(face).data(), 0.25, 0.5, 1, r, &st);
    ASSERT_EQ(st, 0);
    expectVec(r + kSrfP, 0, 1, 1, 1e-6);

    stopTestKernel();
    startTestKernel();
    KsSurface_t plane{};
    plane.kind = KS_SURF_plane;
    const double box[] = {0, 1, 0, 1};
    const PK_TAG_t again = firstFace(KsMakeSheet(&plane, box, KS_BOUNDARY_natural));
    ASSERT_EQ(again, face);
    SgmEvalSurfaceD(faceBlob(again).data(), 0.25, 0.5, 1, r, &st);
    ASSERT_EQ(st, 0);
    expectVec(r + kSrfP, 0.25, 0.5, 0, 1e-12);
    expectVec(r + kSrfN, 0, 0, 1, 1e-12);
}

TEST_F(KernelSurfaces, RefusedParameterIsClampedIntoTheFaceBoxAndTheRangeLearnsIt)
{
    const PK_TAG_t face = saddleFace();
    ASSERT_GT(face, 0);
    auto blob = faceBlob(face);
    blob.Range(1, 0, 1.001f);
    double r[21] = {};
    KsCallCount("PK_SURF_eval_with_normal");
    ASSERT_EQ(SgmEvalKernelSurfaceDbl(blob.data(), 1, 0.5, 1.001, r), 0);
    expectVec(r + kSrfP, 0.5, 1, 0.5, 1e-12);
    EXPECT_EQ(BlobReal(blob.data(), 21), 1.0f);
    EXPECT_EQ(BlobReal(blob.data(), 20), 0.0f);
    // Three refusals in a row fail.
    KsInject("PK_SURF_eval_with_normal", PK_ERROR_bad_parameter, 3);
    EXPECT_EQ(SgmEvalKernelSurfaceDbl(blob.data(), 1, 0.5, 0.5, r), 1);
}

// The dispatcher hands the evaluator its working result uncleared: every
// double must be written on success, zero beyond what the request asks.
TEST_F(KernelSurfaces, EveryResultDoubleIsWrittenOnSuccess)
{
    const auto cylinder = faceBlob(cylinderFace());
    auto saddle = faceBlob(saddleFace());
    saddle.Range(1, 0, 1.001f);
    struct Case {
        const char* path;
        const f7test::GeometryBlob* blob;
        double u, v;
        bool fallback;
    };
    const Case cases[] = {
        {"first call", &cylinder, 1.0, 0.7, false},
        {"clamped after a refusal", &saddle, 0.5, 1.001, false},
        {"point differences", &cylinder, 1.0, 0.7, true},
    };
    for (const Case& c : cases) {
        for (int32_t request = 0; request <= 3; ++request) {
            auto blob = *c.blob;
            if (c.fallback) {
                KsInject(request >= 1 ? "PK_SURF_eval_with_normal" : "PK_SURF_eval", PK_ERROR_cant_get_derivs, 1);
            }
            double r[21];
            std::fill(r, r + 21, std::nan(""));
            ASSERT_EQ(SgmEvalKernelSurfaceDbl(blob.data(), request, c.u, c.v, r), 0) << c.path << " " << request;
            for (int k = 0; k < 21; ++k) {
                EXPECT_TRUE(std::isfinite(r[k])) << c.path << " request " << request << " double " << k;
                if (!c.fallback && k >= 3 * sgmSurfaceVectorsAt(request)) {
                    EXPECT_EQ(r[k], 0) << c.path << " request " << request << " double " << k;
                }
            }
        }
    }
}

TEST_F(KernelSurfaces, FailureThroughTheDispatcherLeavesTheResultAlone)
{
    auto blob = faceBlob(cylinderFace());
    blob.words[blob.words[5] - 1] = 0; // names no kernel entity
    for (int32_t request = 0; request <= 3; ++request) {
        double r[21];
        std::fill(r, r + 21, 7.5);
        int32_t st = -1;
        SgmEvalSurfaceD(blob.data(), 0.25, 0.5, request, r, &st);
        EXPECT_EQ(st, 1);
        for (int k = 0; k < 21; ++k) {
            EXPECT_EQ(r[k], 7.5) << "request " << request << " double " << k;
        }
    }
}

TEST_F(KernelSurfaces, KernelWithoutDerivativesFallsBackToPointDifferences)
{
    const auto blob = faceBlob(cylinderFace());
    double kernel[21] = {}, fd[21] = {};
    ASSERT_EQ(SgmEvalKernelSurfaceDbl(blob.data(), 3, 1.0, 0.7, kernel), 0);
    KsInject("PK_SURF_eval_with_normal", PK_ERROR_cant_get_derivs, 1);
    ASSERT_EQ(SgmEvalKernelSurfaceDbl(blob.data(), 3, 1.0, 0.7, fd), 0);
    for (int k = 0; k < 21; ++k) {
        EXPECT_NEAR(fd[k], kernel[k], 1e-4) << k;
    }
    // Other kernel codes fail at once.
    KsInject("PK_SURF_eval_with_normal", F7K_ERR_GEOMETRY, 1);
    EXPECT_EQ(SgmEvalKernelSurfaceDbl(blob.data(), 1, 1.0, 0.7, fd), 1);
}

TEST_F(KernelSurfaces, PointEvaluatorStepsInwardAndCentrally)
{
    const PK_TAG_t face = saddleFace();
    ASSERT_GT(face, 0);
    SgmPkFdContext c;
    struct Case {
        const char* name;
        double u, v;
        int32_t samples; // the point, then u and v differences of order 2
    };
    const Case cases[] = {
        {"middle: central both ways", 0.5, 0.5, 1 + 3 + 3},
        {"near the lower u edge: one-sided up", 2e-4, 0.5, 1 + 4 + 3},
        {"near the upper v edge: one-sided down", 0.5, 1 - 2e-4, 1 + 3 + 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SgmPkFdContextInit(&c);
        double r[21] = {};
        const int32_t before = KsCallCount("PK_SURF_eval");
        ASSERT_EQ(SgmPkSurfEvalFd(&c, face, k.u, k.v, 2, r), 0);
        EXPECT_EQ(KsCallCount("PK_SURF_eval") - before, k.samples);
        expectVec(r + kSrfP, k.u, k.v, k.u * k.v, 1e-12);
        expectVec(r + kSrfPu, 1, 0, k.v, 1e-8);
        expectVec(r + kSrfPv, 0, 1, k.u, 1e-8);
        expectVec(r + kSrfN, -k.v, -k.u, 1, 1e-8);
    }
}

TEST_F(KernelSurfaces, PointEvaluatorMixedStepAndClamp)
{
    const PK_TAG_t face = saddleFace();
    SgmPkFdContext c;
    SgmPkFdContextInit(&c);
    double r[21] = {};
    // Above the u middle the mixed step goes down: up it would leave the
    // bounded surface.
    ASSERT_EQ(SgmPkSurfEvalFd(&c, face, 1 - 5e-6, 0.5, 3, r), 0);
    expectVec(r + kSrfPuv, 0, 0, 1, 1e-6);
    // A pair outside the box is clamped into it first.
    SgmPkFdContextInit(&c);
    ASSERT_EQ(SgmPkSurfEvalFd(&c, face, 1.5, -0.5, 1, r), 0);
    expectVec(r + kSrfP, 1, 0, 0, 1e-12);
    // A tag the kernel does not know passes its code on.
    SgmPkFdContextInit(&c);
    EXPECT_NE(SgmPkSurfEvalFd(&c, 99999, 0.5, 0.5, 1, r), 0);
}

TEST_F(KernelSurfaces, FacePointClassifyUsesTheKernelBoxAtCorners)
{
    const PK_TAG_t face = firstFace(KsMakeBlock(1, 1, 1));
    ASSERT_GT(face, 0);
    double ub[2], vb[2];
    ASSERT_EQ(SgmPkFaceUvBox(0, face, ub, vb), 0);
    auto blob = faceBlob(face);
    // Ranges a quarter wider at the low ends: only a corner taken from the
    // kernel box lies on the boundary.
    const double du = ub[1] - ub[0], dv = vb[1] - vb[0];
    blob.Range(0, static_cast<float>(ub[0] - du / 4), static_cast<float>(ub[1]));
    blob.Range(1, static_cast<float>(vb[0] - dv / 4), static_cast<float>(vb[1]));
    struct Case {
        double u, v;
        int32_t code;
    };
    for (const Case& k : {Case{0.6, 0.6, 0}, Case{0.1, 0.6, -20}, Case{1.5, 0.6, -20}, Case{-0.5, 0.6, -20}, Case{0, 0, -10},
                          Case{1, 1, -10}}) {
        int32_t code = 7;
        EXPECT_EQ(EdsPsFacePointClassify(blob.data(), &k.u, &k.v, &code), 0);
        EXPECT_EQ(code, k.code) << k.u << ", " << k.v;
    }
    // With word 4 set the pair is taken as (v, u).
    auto swapped = faceBlob(face);
    swapped.Range(1, static_cast<float>(vb[0]), static_cast<float>(vb[0] + 2 * dv));
    const double u = 0.75, v = 0.25;
    int32_t code = 7;
    EXPECT_EQ(EdsPsFacePointClassify(swapped.data(), &u, &v, &code), 0);
    EXPECT_EQ(code, 0);
    swapped.Orientation(4);
    EXPECT_EQ(EdsPsFacePointClassify(swapped.data(), &u, &v, &code), 0);
    EXPECT_EQ(code, -20);
    // A kernel failure is returned, the code stays 1.
    KsInject("ENPIFA", F7K_ERR_GEOMETRY, 1);
    EXPECT_EQ(EdsPsFacePointClassify(swapped.data(), &u, &v, &code), F7K_ERR_GEOMETRY);
    EXPECT_EQ(code, 1);
}

TEST_F(KernelSurfaces, FaceVerticesOfNoBlobOrNoCountWriteNothing)
{
    const auto blob = faceBlob(firstFace(KsMakeBlock(1, 1, 1)));
    std::vector<double> records(10, -7.0);
    ExtSgmPsSrfVtx(nullptr, 2, records.data());
    ExtSgmPsSrfVtx(blob.data(), 0, records.data());
    EXPECT_EQ(records, std::vector<double>(10, -7.0));
}

} // namespace

namespace {

TEST_F(KernelSurfaces, EdgeProjectionOfAFaceWithNoStoredEntityFails)
{
    // The face blob names a kernel face but no stored surface: the edge
    // entry cannot be read.
    const auto blob = faceBlob(cylinderFace());
    const double point[3] = {1, 0, 1};
    double u = -7, v = -7, r[21] = {};
    int32_t status = 0;
    SgmPsMdpted(blob.data(), point, 1, 0.5, 1, &u, &v, r, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(u, -7);

    double bu = 0, bv = 0, t = 0;
    int32_t edge = 9, position = 9;
    SgmPsClpttb(blob.data(), 0.3, 0.4, &bu, &bv, &t, &edge, &position);
    EXPECT_EQ(bu, 0.3);
    EXPECT_EQ(bv, 0.4);
    EXPECT_EQ(t, -1);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(position, 0);
}

} // namespace
