// Surfaces defined through another surface or a solid: offset, trimmed,
// simply trimmed, on a solid and native, and the finite-difference context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "eval_blobs.h"
#include "sgm/db/sgm_store.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/kernel_fd_context.h"
#include "sgm/eval/type_evaluators.h"

namespace {

// Evaluates surfaces that are defined through an embedded or stored parent, and checks how each
// kind maps parameters, scales derivatives and reports failure. The helpers nest blobs: a parent
// is built first, then joined behind the type data that states its position. Simple parents, such
// as the plane (u, v, 0), let the expected values be worked out by hand. Some tests call a type's
// evaluator directly on the type data to avoid the dispatcher's handling of the header.
struct Eval {
    double r[kSurfaceEvalDoubles];
    int32_t status = -7;
    Eval() { std::fill(r, r + kSurfaceEvalDoubles, 0.0); }
};

Eval evalAt(const Words& blob, double u, double v, int32_t request)
{
    Eval e;
    SgmEvalSurfaceD(blob.data(), u, v, request, e.r, &e.status);
    return e;
}

Words join(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The plane P = (u, v, 0) over the blob's ranges.
Words plane()
{
    return surfaceBlob(1013, {});
}

Words translated(Words b, float x, float y, float z)
{
    // Three rows of four with the translation in the last column and no rotation.
    setPlacement(b, {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z});
    return b;
}

// An offset surface: kind, the base's tail position 4, d, the base.
Words offsetOf(const Words& base, float d, int32_t kind = 1)
{
    // The kind, position and distance take three words, so the base starts at word 4 counted from
    // 1.
    return surfaceBlob(1012, join(join({kind, 4}, floats({d})), base));
}

TEST(OffsetSurface, MovesAPlaneAlongItsNormalAndKeepsItsTangents)
{
    const Eval e = evalAt(offsetOf(plane(), 2), 0.3, 0.6, 3);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{0.3, 0.6, 2}), 1e-12);
    EXPECT_V3_NEAR(at(e.r, kSrfPu), (V3{1, 0, 0}), 1e-12);
    EXPECT_V3_NEAR(at(e.r, kSrfPv), (V3{0, 1, 0}), 1e-12);
    EXPECT_V3_NEAR(at(e.r, kSrfN), (V3{0, 0, 1}), 1e-12);
}

TEST(OffsetSurface, ScalesASphereAndItsTangentsByTheNewRadius)
{
    // Sphere of radius 3 moved out by 2: every point and tangent grows by 5/3.
    const Words sphere = surfaceBlob(1032, floats({3}));
    const Eval s = evalAt(sphere, 0.4, 0.3, 2);
    const Eval e = evalAt(offsetOf(sphere, 2), 0.4, 0.3, 2);
    ASSERT_EQ(s.status, 0);
    ASSERT_EQ(e.status, 0);
    // The sphere's unit normal is P / 3, so P + 2N = (1 + 2 / 3) P, and the first derivatives grow
    // by the same factor.
    const double k = 5.0 / 3.0;
    for (const int32_t slot : {kSrfP, kSrfPu, kSrfPv}) {
        const V3 b = at(s.r, slot);
        EXPECT_V3_NEAR(at(e.r, slot), (V3{k * b[0], k * b[1], k * b[2]}), 1e-9) << slot;
    }
    // Second derivatives are passed on from the base without the factor 5/3, so callers must not
    // take them for those of the offset surface.
    EXPECT_V3_NEAR(at(e.r, kSrfPuu), at(s.r, kSrfPuu), 1e-12) << "the base's second derivatives";
}

TEST(OffsetSurface, ClampsItsParametersAndRefusesOtherKinds)
{
    const Words blob = offsetOf(plane(), 2);
    Eval e;
    // Called without the dispatcher, so the clamping seen here is the offset evaluator's own:
    // (1.5, -0.5) becomes (1, 0).
    SgmEvalOffsetSurfaceDbl(SgmBlockTypeData(blob.data()), 1.5, -0.5, 0, 1e-10f, e.r, &e.status);
    ASSERT_EQ(e.status, 0);
    EXPECT_V3_NEAR(at(e.r, kSrfP), (V3{1, 0, 2}), 1e-12);

    const Words other = offsetOf(plane(), 2, 2);
    SgmEvalOffsetSurfaceDbl(SgmBlockTypeData(other.data()), 0.5, 0.5, 1, 1e-10f, e.r, &e.status);
    EXPECT_EQ(e.status, 1);
}

// A trimmed surface over [us, ue] x [vs, ve] of the parent (at tail word 7).
Words trimmedOf(const Words& parent, float us, float ue, float vs, float ve)
{
    // Two integers and four floats come first, so the parent starts at word 7 counted from 1.
    return surfaceBlob(1002, join(join({0, 7}, floats({us, ue, vs, ve})), parent));
}

TEST(TrimmedSurface, MapsIntoTheParentsRangeAndWrapsAClosedParent)
{
    Words parent = plane();
    setRange(parent, 18, 0, 4);
    // Word 22 marks the parent as closed in u. That is what lets a mapped parameter outside 0..1
    // wrap round.
    parent[22] = 1;
    struct Case {
        float us, ue;
        double u, x;
    } const cases[] = {
        {0.25f, 0.75f, 1.0, 3.0}, // u' = 0.75
        {0.7f, 1.2f, 1.0, 0.8},   // u' = 1.2 comes back as 0.2
        {-0.3f, 0.2f, 0.0, 2.8},  // u' = -0.3 comes back as 0.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        // The parameter maps as u' = us + u (ue - us), and x is 4 u' after wrapping. For 0.7..1.2
        // and u = 1, u' = 1.2 wraps to 0.2 and x = 0.8.
        const Eval e = evalAt(trimmedOf(parent, c.us, c.ue, 0, 0.5f), c.u, 0.5, 2);
        ASSERT_EQ(e.status, 0);
        EXPECT_NEAR(e.r[kSrfP], c.x, 1e-6);
        EXPECT_NEAR(e.r[kSrfP + 1], 0.25, 1e-12);
        EXPECT_NEAR(e.r[kSrfPu], 4 * (double(c.ue) - c.us), 1e-12) << "the parent's Pu times the range";
        EXPECT_NEAR(e.r[kSrfPv + 1], 0.5, 1e-12);
        // The normal slot is the cross product of the scaled tangents and not a unit vector. For
        // the first case it is (4 * 0.5) * 0.5 = 1.
        EXPECT_NEAR(e.r[kSrfN + 2], 4 * (double(c.ue) - c.us) * 0.5, 1e-12);
    }
}

TEST(TrimmedSurface, ParentFailureEndsTheEvaluation)
{
    Eval e;
    // The parent has no type data and cannot be evaluated; its failure must reach the caller.
    const Words bad = trimmedOf(surfaceBlob(1033, {}), 0, 1, 0, 1);
    SgmEvalTrimmedDbl(SgmBlockTypeData(bad.data()), 0.5, 0.5, 1, 0, 0, e.r, &e.status);
    EXPECT_EQ(e.status, 1);
}

// A simply trimmed surface whose map is u' = a + s p, v' = q, over a plane
// closed in u: the region block of four straight boundary curves.
Words simplyTrimmed(double a, double s)
{
    // One straight boundary piece: the breakpoints 0 and 1, then start, end and two equal end
    // slopes for u and for v. Slopes equal to the difference keep the speed constant, so the
    // region map is linear.
    auto segment = [](double u0, double u1, double v0, double v1) {
        return floats({0, 1, float(u0), float(u1), float(u1 - u0), float(u1 - u0), float(v0), float(v1),
                       float(v1 - v0), float(v1 - v0)});
    };
    const double b = a + s;
    Words block;
    // The sides come in the order u = a, v = 1, u = b, v = 0, each led by a segment count of 1.
    // Their directions have to agree with the corner points appended below.
    for (const Words& c : {segment(a, a, 0, 1), segment(a, b, 1, 1), segment(b, b, 0, 1), segment(a, b, 0, 0)}) {
        block.push_back(1);
        block = join(block, c);
    }
    block = join(block, floats({float(a), 0, float(a), 1, float(b), 1, float(b), 0}));
    Words parent = plane();
    parent[22] = 1;
    // Word 27 is the parent's offset; the region block follows without its
    // length word.
    return surfaceBlob(1008, join(join({int32_t(block.size()) + 1}, block), parent));
}

TEST(SimplyTrimmedSurface, KeepsAMappedParameterJustPastTheSeamAndWrapsOneFurther)
{
    struct Case {
        double s, x;
    } const cases[] = {{0.50004, 1.00004}, {0.50006, 0.00006}};
    // With a = 0.5 and p = 1 the mapped parameters are 1.00004 and 1.00006. The first is kept as
    // it is and the second wraps to 0.00006, so the tolerance at the seam lies between the two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        const Eval e = evalAt(simplyTrimmed(0.5, c.s), 1, 0.25, 3);
        ASSERT_EQ(e.status, 0);
        EXPECT_NEAR(e.r[kSrfP], c.x, 1e-6);
        EXPECT_NEAR(e.r[kSrfP + 1], 0.25, 1e-6);
        EXPECT_NEAR(e.r[kSrfPu], c.s, 1e-6);
        EXPECT_NEAR(e.r[kSrfPv + 1], 1, 1e-6);
        EXPECT_NEAR(e.r[kSrfN + 2], c.s, 1e-6);
    }
}

// A surface-interpolating solid of two planes at z = 1 and z = 5.
Words interpolatingSolid()
{
    return solidBlob(2004, join(join({2, 0, 0}, translated(plane(), 0, 0, 1)), translated(plane(), 0, 0, 5)));
}

// The hyperpatch whose point is (a, b, c).
Words identityHyperpatch()
{
    std::vector<float> h(192);
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                // Each coordinate takes 64 values, with i running fastest. Its value at grid point
                // i, j or k is that index over 3, so the solid reproduces its own parameters.
                h[i + 4 * j + 16 * k] = i / 3.0f;
                h[64 + i + 4 * j + 16 * k] = j / 3.0f;
                h[128 + i + 4 * j + 16 * k] = k / 3.0f;
            }
        }
    }
    Words w(192);
    // Copies the bit patterns, since blob words are integers that may hold floats.
    std::memcpy(w.data(), h.data(), sizeof(float) * 192);
    return solidBlob(2001, w);
}

Words onSolid(int32_t kind, float f, const Words& solid)
{
    // The kind, the fixed parameter and the position take three words, so the solid starts at word
    // 4 counted from 1.
    return surfaceBlob(1024, join(join({kind}, floats({f})), join({4}, solid)));
}

TEST(SurfaceOnSolid, ReadsTheFirstOrLastDefiningSurfaceOfAnUntransformedSolid)
{
    // Kind 3 fixes the third parameter, which runs between the two defining surfaces: 0 selects
    // the plane at z = 1 and 1 the plane at z = 5.
    const Eval first = evalAt(onSolid(3, 0, interpolatingSolid()), 0.25, 0.75, 1);
    ASSERT_EQ(first.status, 0);
    EXPECT_V3_NEAR(at(first.r, kSrfP), (V3{0.25, 0.75, 1}), 1e-12);
    EXPECT_V3_NEAR(at(first.r, kSrfN), (V3{0, 0, 1}), 1e-12);
    const Eval last = evalAt(onSolid(3, 1, interpolatingSolid()), 0.25, 0.75, 0);
    ASSERT_EQ(last.status, 0);
    EXPECT_V3_NEAR(at(last.r, kSrfP), (V3{0.25, 0.75, 5}), 1e-12);
}

TEST(SurfaceOnSolid, TakesTheSolidsDerivativesAlongTheTwoFreeParameters)
{
    struct Case {
        int32_t kind;
        V3 p, pu, pv;
    } const cases[] = {
        {1, {0.3, 0.2, 0.9}, {0, 1, 0}, {0, 0, 1}},
        {2, {0.9, 0.3, 0.2}, {0, 0, 1}, {1, 0, 0}},
        {3, {0.2, 0.9, 0.3}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Eval e = evalAt(onSolid(c.kind, 0.3f, identityHyperpatch()), 0.2, 0.9, 3);
        ASSERT_EQ(e.status, 0);
        EXPECT_V3_NEAR(at(e.r, kSrfP), c.p, 1e-6);
        EXPECT_V3_NEAR(at(e.r, kSrfPu), c.pu, 1e-5);
        EXPECT_V3_NEAR(at(e.r, kSrfPv), c.pv, 1e-5);
        EXPECT_V3_NEAR(at(e.r, kSrfPuv), (V3{0, 0, 0}), 1e-5);
    }
}

TEST(SurfaceOnSolid, RefusesKindsThatNameNoParameterPlane)
{
    for (const int32_t kind : {0, 4, 10, 21}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(evalAt(onSolid(kind, 0, interpolatingSolid()), 0.5, 0.5, 0).status, 1);
    }
}

class SurfaceOnStoredSolid : public SgmStore {};

TEST_F(SurfaceOnStoredSolid, AMissingSolidIdGivesTheLookupsStatus)
{
    const int32_t* none = nullptr;
    // The expected status is read from the lookup itself, so the test holds whichever nonzero code
    // it uses for an unknown id.
    const int32_t expected = SgmUGetSolidBlobById(4711, &none);
    ASSERT_NE(expected, 0);
    // With kind 12 the word after the position is a stored solid's id and not the start of an
    // embedded solid.
    Words blob = surfaceBlob(1024, join(join({12}, floats({0})), {4, 4711}));
    Eval e;
    SgmEvalSurfaceOnSolidDbl(SgmBlockTypeData(blob.data()), 0.5, 0.5, 0, 1e-10f, e.r, &e.status);
    EXPECT_EQ(e.status, expected);
}

TEST(MdcV9Surface, RefusesIdentifierZero)
{
    const Words blob = surfaceBlob(1029, join({0, 0}, join(floats({1}), {0})));
    EXPECT_EQ(evalAt(blob, 0.5, 0.5, 1).status, 1);
}

TEST(NativeSurfaceWrapper, ChecksItsArgumentsInOrder)
{
    const int32_t zero = 0, word = 0;
    const double uv[2] = {0.5, 0.5};
    double p[3], n[3], d[15];
    struct Case {
        const int32_t* id;
        const int32_t* second;
        double* point;
        int32_t expected;
    } const cases[] = {
        {nullptr, nullptr, nullptr, 1},
        {&zero, nullptr, p, 2},
        {&zero, &word, nullptr, 6},
        {&zero, &word, p, 9},
    };
    for (const Case& c : cases) {
        int32_t st = -1;
        SgmUGSurfaceStructureEvaluator(c.id, c.second, &word, uv, 30005, c.point, n, d, &st);
        EXPECT_EQ(st, c.expected);
    }
    // There is nowhere to report a result, so the call only has to return without touching the
    // null pointer.
    SgmUGSurfaceStructureEvaluator(&zero, &word, &word, uv, 30005, p, n, d, nullptr); // no status: nothing
}

TEST(KernelFdContext, InitialisesOnlyItsDefaults)
{
    SgmPkFdContext c;
    // Fills the context with a known pattern, so that a field the initialiser skips still holds
    // its old value. The surface field is read first and must come back unchanged.
    std::memset(&c, 0x5a, sizeof c);
    const int32_t tag = c.surface;
    EXPECT_EQ(SgmPkFdContextInit(&c), &c);
    EXPECT_EQ(c.direction, 'a');
    EXPECT_EQ(c.step, 1e-4);
    EXPECT_EQ(c.uBox[0], 0);
    EXPECT_EQ(c.uBox[1], 1);
    EXPECT_EQ(c.vBox[0], 0);
    EXPECT_EQ(c.vBox[1], 1);
    EXPECT_EQ(c.order, 0);
    EXPECT_EQ(c.surface, tag);
}

} // namespace
