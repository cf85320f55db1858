// The trimmed output of faces: loops of SP-curves over two-dimensional
// B-curves, and outputs that tests set.
#include "platform/kernel/kernel_fixture.h"

#include <cmath>

namespace kt {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One trimming curve, copied out of the kernel's arrays so that it outlives them. The vertices lie
// one after another, dim numbers each and nv * dim together; knots holds distinct values and mults
// says how often each is repeated.
struct Curve {
    PK_TAG_t spcurve = 0, surf = 0;
    int32_t loop = 0, set = 0;
    double interval[2] = {};
    int32_t degree = 0, dim = 0, nv = 0;
    bool rational = false;
    std::vector<double> vertices, knots;
    std::vector<int32_t> mults;
    // Start and end in (u, v).
    double start[2] = {}, end[2] = {};
};

// Lets the tests look at a face's trimming as plain values: faceOn picks the face by its surface
// class, and output asks the kernel, copies the curves and frees what the kernel handed over.
class KernelTrimmedOutput : public KernelTest {
protected:
    // Returns the curves in the kernel's order, which the chaining tests depend on. It checks with
    // EXPECT because ASSERT can't be used in a function that returns a value, so a failed call is
    // recorded and the function goes on.
    std::vector<Curve> output(PK_TAG_t face, PK_TAG_t* surfOut = nullptr)
    {
        const PK_FACE_output_surf_trimmed_o_t o{1, 18370, 0, 0, 1e-5, 1, 13908, 2.5e-5, 13910, 0, 0};
        PK_TAG_t surf = 0, *geoms = nullptr, *topols = nullptr;
        // Starts at neither of the two valid values, so the check below fails if the call does not
        // write it.
        PK_LOGICAL_t sense = -1;
        PK_TRIM_DATA_t td{};
        double* gi = nullptr;
        EXPECT_EQ(PK_FACE_output_surf_trimmed(face, &o, &surf, &sense, &td, &geoms, &gi, &topols), 0);
        EXPECT_TRUE(sense == 0 || sense == 1);
        if (surfOut)
            *surfOut = surf;
        std::vector<Curve> out;
        // The arrays run side by side, one entry for each curve, except that intervals has two:
        // curve 3 has its bounds at 6 and 7.
        for (int i = 0; i < td.n_spcurves; ++i) {
            Curve c;
            c.spcurve = td.spcurves[i];
            c.loop = td.trim_loop[i];
            c.set = td.trim_set[i];
            c.interval[0] = td.intervals[2 * i];
            c.interval[1] = td.intervals[2 * i + 1];
            // An SP-curve is a curve in the (u, v) plane of a surface. The shape is in the B-curve
            // it refers to, so a second enquiry is needed.
            PK_SPCURVE_sf_t sp;
            EXPECT_EQ(PK_SPCURVE_ask(c.spcurve, &sp), 0);
            c.surf = sp.surf;
            PK_BCURVE_sf_t b;
            EXPECT_EQ(PK_BCURVE_ask(sp.curve, &b), 0);
            c.degree = b.degree;
            c.dim = b.vertex_dim;
            c.nv = b.n_vertices;
            c.rational = b.is_rational;
            c.vertices.assign(b.vertex, b.vertex + b.n_vertices * b.vertex_dim);
            c.knots.assign(b.knot, b.knot + b.n_knots);
            c.mults.assign(b.knot_mult, b.knot_mult + b.n_knots);
            // The enquiry's arrays belong to the caller. They are freed only now that the vectors
            // hold copies.
            for (void* p : {static_cast<void*>(b.vertex), static_cast<void*>(b.knot),
                            static_cast<void*>(b.knot_mult)})
                EXPECT_EQ(PK_MEMORY_free(p), 0);
            const int d = c.dim;
            // A rational vertex is stored as (u w, v w, w), so the weight is its third number and
            // has to be divided out. The first and last vertices are taken as the curve's ends,
            // which holds when the end knots are repeated degree + 1 times.
            const double w0 = c.rational ? c.vertices[2] : 1;
            const double w1 = c.rational ? c.vertices[d * (c.nv - 1) + 2] : 1;
            c.start[0] = c.vertices[0] / w0;
            c.start[1] = c.vertices[1] / w0;
            c.end[0] = c.vertices[d * (c.nv - 1)] / w1;
            c.end[1] = c.vertices[d * (c.nv - 1) + 1] / w1;
            out.push_back(c);
        }
        // These are freed for a face without curves too, and the free must succeed then as well.
        for (void* p : {static_cast<void*>(td.spcurves), static_cast<void*>(td.intervals),
                        static_cast<void*>(td.trim_loop), static_cast<void*>(td.trim_set)})
            EXPECT_EQ(PK_MEMORY_free(p), 0);
        EXPECT_EQ(geoms, nullptr);
        EXPECT_EQ(gi, nullptr);
        EXPECT_EQ(topols, nullptr);
        return out;
    }

    // Gives the first face that lies on a surface of the class, or the null tag if there is none.
    // A cylinder has two plane faces, so which cap comes back depends on the body's face order.
    PK_TAG_t faceOn(PK_TAG_t body, int32_t cls)
    {
        for (PK_TAG_t f : faces(body)) {
            PK_TAG_t s = 0;
            int32_t c = 0;
            EXPECT_EQ(PK_FACE_ask_surf(f, &s), 0);
            EXPECT_EQ(PK_ENTITY_ask_class(s, &c), 0);
            if (c == cls)
                return f;
        }
        return 0;
    }
};

TEST_F(KernelTrimmedOutput, CylinderSideIsOneLoopOfFourChainedLines)
{
    const PK_TAG_t side = faceOn(KsMakeCylinder(1, 2), PK_CLASS_cyl);
    PK_TAG_t surf = 0, faceSurf = 0;
    const auto cs = output(side, &surf);
    ASSERT_EQ(PK_FACE_ask_surf(side, &faceSurf), 0);
    EXPECT_EQ(surf, faceSurf);
    ASSERT_EQ(cs.size(), 4u);
    // Unrolled into (u, v), the side is a rectangle 2 pi wide and 2 high. The seam is both its
    // left and its right edge, so it must appear once at u = 0 and once at u = 2 pi.
    int onSeam0 = 0, onSeam2pi = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        const Curve& c = cs[i];
        EXPECT_EQ(c.loop, cs[0].loop);
        EXPECT_EQ(c.set, 0);
        EXPECT_EQ(c.surf, surf);
        EXPECT_EQ(c.degree, 1);
        EXPECT_EQ(c.dim, 2);
        int sum = 0;
        for (int m : c.mults)
            sum += m;
        // The rule for any B-curve: knots counted with their repeats equal vertices + degree + 1.
        // For a line that is 2 + 1 + 1 = 4.
        EXPECT_EQ(sum, c.nv + c.degree + 1);
        EXPECT_DOUBLE_EQ(c.interval[0], c.knots.front());
        EXPECT_DOUBLE_EQ(c.interval[1], c.knots.back());
        const Curve& next = cs[(i + 1) % cs.size()];
        EXPECT_NEAR(c.end[0], next.start[0], 1e-10);
        EXPECT_NEAR(c.end[1], next.start[1], 1e-10);
        // Both ends are tested, because the two circles also touch u = 0 and u = 2 pi, but with
        // one end each.
        if (std::abs(c.start[0]) < 1e-12 && std::abs(c.end[0]) < 1e-12)
            ++onSeam0;
        if (std::abs(c.start[0] - 2 * kPi) < 1e-12 && std::abs(c.end[0] - 2 * kPi) < 1e-12)
            ++onSeam2pi;
    }
    EXPECT_EQ(onSeam0, 1);
    EXPECT_EQ(onSeam2pi, 1);
}

TEST_F(KernelTrimmedOutput, EveryBlockFaceChainsEndToStartInItsBox)
{
    // Faces of both orientations.
    for (PK_TAG_t face : faces(KsMakeBlock(2, 3, 4))) {
        const auto cs = output(face);
        ASSERT_EQ(cs.size(), 4u);
        double box[4];
        ASSERT_EQ(PK_FACE_find_uvbox(face, box), 0);
        for (size_t i = 0; i < cs.size(); ++i) {
            const Curve& next = cs[(i + 1) % cs.size()];
            EXPECT_NEAR(cs[i].end[0], next.start[0], 1e-10);
            EXPECT_NEAR(cs[i].end[1], next.start[1], 1e-10);
            // Testing the starts is enough: each end has just been shown to meet the start of the
            // next curve.
            EXPECT_GE(cs[i].start[0], box[0] - 1e-12);
            EXPECT_LE(cs[i].start[0], box[2] + 1e-12);
            EXPECT_GE(cs[i].start[1], box[1] - 1e-12);
            EXPECT_LE(cs[i].start[1], box[3] + 1e-12);
        }
    }
}

TEST_F(KernelTrimmedOutput, CircularCapIsOneRationalCurve)
{
    const PK_TAG_t cap = faceOn(KsMakeCylinder(1, 2), PK_CLASS_plane);
    const auto cs = output(cap);
    ASSERT_EQ(cs.size(), 1u);
    // A circle can't be drawn exactly by a polynomial B-curve, so this one carries weights, which
    // makes its vertices three numbers long. Being the whole loop, it must end where it starts.
    EXPECT_TRUE(cs[0].rational);
    EXPECT_EQ(cs[0].dim, 3);
    EXPECT_NEAR(cs[0].start[0], cs[0].end[0], 1e-10);
    EXPECT_NEAR(cs[0].start[1], cs[0].end[1], 1e-10);
}

TEST_F(KernelTrimmedOutput, SphereGivesItsPoleCurvesToo)
{
    const auto cs = output(faces(KsMakeSphere(1)).front());
    // Seam twice and both poles.
    ASSERT_EQ(cs.size(), 4u);
    int poles = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        const Curve& next = cs[(i + 1) % cs.size()];
        EXPECT_NEAR(cs[i].end[0], next.start[0], 1e-10);
        EXPECT_NEAR(cs[i].end[1], next.start[1], 1e-10);
        // At a pole the surface shrinks to a point, but in (u, v) that is still a line of constant
        // v = pi / 2 or -pi / 2. The second condition keeps out the seam curves, which start at
        // one pole and end at the other.
        if (std::abs(std::abs(cs[i].start[1]) - kPi / 2) < 1e-12 &&
            std::abs(cs[i].start[1] - cs[i].end[1]) < 1e-12)
            ++poles;
    }
    EXPECT_EQ(poles, 2);
}

TEST_F(KernelTrimmedOutput, FaceWithHolesOuterLoopFirstAllInSetZero)
{
    // Two loops along v = 0 and v = 1 on a cylinder sheet.
    KsSurface_t k{};
    k.kind = KS_SURF_cylinder;
    k.radius = 1;
    // The maker takes its box as low u, high u, low v, high v, unlike PK_FACE_find_uvbox, which
    // gives both lows before both highs.
    const double box[] = {0, 2 * kPi, 0, 1};
    const PK_TAG_t sheet = KsMakeSheet(&k, box, KS_BOUNDARY_two_loops);
    ASSERT_GT(sheet, 0);
    const PK_TAG_t face = faces(sheet).front();
    EXPECT_EQ(loops(face).size(), 2u);
    const auto cs = output(face);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_NE(cs[0].loop, cs[1].loop);
    EXPECT_EQ(cs[0].set, 0);
    EXPECT_EQ(cs[1].set, 0);
    // Each loop is one curve that goes once round at constant v. The direction is left open, so
    // the length in u is compared without its sign.
    for (const Curve& c : cs) {
        EXPECT_NEAR(c.start[1], c.end[1], 1e-12);
        EXPECT_NEAR(std::abs(c.end[0] - c.start[0]), 2 * kPi, 1e-12);
    }
}

TEST_F(KernelTrimmedOutput, LooplessSheetGivesNoCurvesAndItsBox)
{
    KsSurface_t k{};
    k.kind = KS_SURF_plane;
    const double box[] = {-1, 2, 0, 3};
    const PK_TAG_t sheet = KsMakeSheet(&k, box, KS_BOUNDARY_none);
    ASSERT_GT(sheet, 0);
    const PK_TAG_t face = faces(sheet).front();
    EXPECT_TRUE(loops(face).empty());
    EXPECT_TRUE(output(face).empty());
    double uv[4];
    ASSERT_EQ(PK_FACE_find_uvbox(face, uv), 0);
    // The box given as {-1, 2, 0, 3} comes back as {-1, 0, 2, 3}: the same limits in the enquiry's
    // own order.
    EXPECT_DOUBLE_EQ(uv[0], -1);
    EXPECT_DOUBLE_EQ(uv[1], 0);
    EXPECT_DOUBLE_EQ(uv[2], 2);
    EXPECT_DOUBLE_EQ(uv[3], 3);
}

TEST_F(KernelTrimmedOutput, SetOutputComesBackAsGiven)
{
    const PK_TAG_t face = faces(KsMakeBlock(1, 1, 1)).front();
    double v1[] = {0, 0, 1, 0};
    double v2[] = {1, 0, 1, 1, 0, 1};
    double knots[] = {0, 1}, knots3[] = {0, 1};
    int32_t m2[] = {2, 2}, m3[] = {3, 3};
    // Degree 1 with two vertices needs 4 knots, given as 2 + 2; the degree 2 curve below has three
    // vertices and needs 6, given as 3 + 3.
    const PK_BCURVE_sf_t line{1, 2, 2, 0, v1, 2, knots, m2, 0};
    const PK_BCURVE_sf_t quad{2, 3, 2, 0, v2, 2, knots3, m3, 0};
    const PK_TAG_t a = KsMakeBCurve2d(&line), b = KsMakeBCurve2d(&quad);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const PK_TAG_t curves[] = {a, b};
    const int32_t ls[] = {0, 1}, ss[] = {0, 1};
    // From here on the face answers with these two curves instead of the four of its own edges.
    // The arrays run side by side: curve, loop and set.
    ASSERT_EQ(KsSetTrimmedOutput(face, 2, curves, ls, ss), 0);
    const auto cs = output(face);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0].loop, 0);
    EXPECT_EQ(cs[1].loop, 1);
    EXPECT_EQ(cs[1].set, 1);
    EXPECT_EQ(cs[0].degree, 1);
    EXPECT_EQ(cs[1].degree, 2);
    EXPECT_EQ(cs[1].vertices, std::vector<double>(v2, v2 + 6));
    PK_SPCURVE_sf_t sp;
    ASSERT_EQ(PK_SPCURVE_ask(cs[1].spcurve, &sp), 0);
    // The curve is not handed out bare: the output wraps it in an SP-curve that refers to the same
    // tag.
    EXPECT_EQ(sp.curve, b);

    // Multiplicities that do not fit the vertex count are refused.
    int32_t bad[] = {2, 3};
    // The repeats add up to 5 where two vertices of degree 1 need 4.
    const PK_BCURVE_sf_t wrong{1, 2, 2, 0, v1, 2, knots, bad, 0};
    EXPECT_EQ(KsMakeBCurve2d(&wrong), 0);
}

TEST_F(KernelTrimmedOutput, NotAFaceIsRefused)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    PK_TAG_t surf = 0;
    PK_LOGICAL_t sense = 0;
    PK_TRIM_DATA_t td{};
    // The options and the last three outputs are null, so the refusal has to come from the tag,
    // which names a body and not a face.
    EXPECT_EQ(PK_FACE_output_surf_trimmed(body, nullptr, &surf, &sense, &td, nullptr, nullptr,
                                          nullptr),
              F7K_ERR_NO_ENTITY);
    PK_BCURVE_sf_t b;
    EXPECT_EQ(PK_BCURVE_ask(body, &b), F7K_ERR_NO_ENTITY);
}

} // namespace
} // namespace kt
