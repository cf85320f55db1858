// Areas, volumes and lengths; points classified in faces; nearest edges,
// curves and face points; polylines of curves.
#include "platform/kernel/kernel_fixture.h"

#include <cmath>

namespace kt {
namespace {

using KernelMeasures = KernelTest;

constexpr double kPi = 3.14159265358979323846;
// The mass-property calls in this file share these options, the refused ones too, so a refusal
// comes from the topologies passed and not from a change of options.
const PK_TOPOL_eval_mass_props_o_t kMassOptions{2, 14002, 14005, 14007};

// Gives the sum of one measure over the tags: volume for a body, area for a face, length for
// edges. The tags must be of one kind, since the kernel refuses a mix. A failed call is recorded
// by the expectation but does not stop the caller; amount starts at -1, which no real measure can
// equal.
double amountOf(std::vector<PK_TAG_t> topols)
{
    double amount = -1, mass = -1, centre[3], inertia[9];
    EXPECT_EQ(PK_TOPOL_eval_mass_props(static_cast<int32_t>(topols.size()), topols.data(), 0,
                                       &kMassOptions, &amount, &mass, centre, inertia),
              0);
    return amount;
}

TEST_F(KernelMeasures, BlockVolumeFaceAreasAndEdgeLengths)
{
    const PK_TAG_t block = KsMakeBlock(2, 3, 4);
    EXPECT_NEAR(amountOf({block}), 24, 24e-9);
    std::map<long, int> areas;
    // Areas are rounded to whole numbers so that they can serve as map keys. A 2 by 3 by 4 block
    // has faces of 2*3 = 6, 2*4 = 8 and 3*4 = 12, two of each.
    for (PK_TAG_t f : faces(block))
        ++areas[std::lround(amountOf({f}))];
    EXPECT_EQ(areas, (std::map<long, int>{{6, 2}, {8, 2}, {12, 2}}));
    const auto es = edges(block);
    // The twelve edges go in as one call and come back as one length: four of each size, 4 * 9 =
    // 36.
    EXPECT_NEAR(amountOf(es), 4 * (2 + 3 + 4), 1e-9);

    double amount = 0, mass = 0, centre[3], inertia[9];
    ASSERT_EQ(PK_TOPOL_eval_mass_props(1, &block, 0, &kMassOptions, &amount, &mass, centre,
                                       inertia),
              0);
    // The centre is half of each size, (1, 1.5, 2), which also shows where the maker puts the
    // block: one corner at the origin and the sides along the positive axes. Other tests in this
    // file rely on that position.
    EXPECT_NEAR(centre[0], 1, 1e-12);
    EXPECT_NEAR(centre[1], 1.5, 1e-12);
    EXPECT_NEAR(centre[2], 2, 1e-12);
    // About the centre: m (b^2 + c^2) / 12 on the x axis.
    EXPECT_NEAR(inertia[0], 24 * (9 + 16) / 12.0, 1e-9);
}

TEST_F(KernelMeasures, SphereAreaAndVolume)
{
    const PK_TAG_t ball = KsMakeSphere(2);
    // A sphere has a single face, so front() is its whole surface: 4 pi r^2 = 16 pi for r = 2. The
    // tolerances here are scaled by the expected value, so they are relative ones.
    const double area = amountOf({faces(ball).front()});
    EXPECT_NEAR(area, 16 * kPi, 16 * kPi * 1e-9);
    EXPECT_NEAR(amountOf({ball}), 32 * kPi / 3, 32 * kPi / 3 * 1e-9);
}

TEST_F(KernelMeasures, MixedOrDeadTopologiesAreRefused)
{
    const PK_TAG_t block = KsMakeBlock(1, 1, 1);
    // A face is measured by area and an edge by length, so no single amount could stand for both.
    const PK_TAG_t mixed[] = {faces(block).front(), edges(block).front()};
    double amount = 0;
    EXPECT_EQ(PK_TOPOL_eval_mass_props(2, mixed, 0, &kMassOptions, &amount, nullptr, nullptr,
                                       nullptr),
              F7K_ERR_BAD_ARG);
    // One tag only, so the refusal can't be taken for the mixed case above; it has its own code.
    const PK_TAG_t dead = 99999;
    EXPECT_EQ(PK_TOPOL_eval_mass_props(1, &dead, 0, &kMassOptions, &amount, nullptr, nullptr,
                                       nullptr),
              F7K_ERR_NO_ENTITY);
}

TEST_F(KernelMeasures, PointsInsideOnAndOutsideABlockFace)
{
    const PK_TAG_t block = KsMakeBlock(2, 3, 4);
    const PK_TAG_t face = faces(block).front();
    double box[4];
    ASSERT_EQ(PK_FACE_find_uvbox(face, box), 0);
    // The box holds low u, low v, high u, high v in that order. Its corner lies on the boundary
    // only because a block face is a rectangle that fills its box; on a trimmed face of another
    // shape the same corner could lie outside.
    double uv[] = {(box[0] + box[2]) / 2, (box[1] + box[3]) / 2,  // centre
                   box[0], box[1],                                  // corner
                   box[2] + 1, box[3] + 1};                         // beyond
    // The three points are classified in one call, with one answer for each in the order of the
    // (u, v) pairs.
    int f = face, count = 3, answers[3] = {}, ifail = -1;
    ENPIFA(&f, &count, uv, answers, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_EQ(answers[0], KI_PIFA_inside);
    EXPECT_EQ(answers[1], KI_PIFA_boundary);
    EXPECT_EQ(answers[2], KI_PIFA_outside);
}

TEST_F(KernelMeasures, PeriodicFacesAreSaid)
{
    const PK_TAG_t cyl = KsMakeCylinder(1, 2);
    for (PK_TAG_t face : faces(cyl)) {
        PK_TAG_t s = 0;
        int32_t c = 0;
        ASSERT_EQ(PK_FACE_ask_surf(face, &s), 0);
        ASSERT_EQ(PK_ENTITY_ask_class(s, &c), 0);
        // The answers start at -1, so an expected 0 must have been written by the call and can't
        // be a leftover.
        int f = face, r[3] = {-1, -1, -1}, ifail = -1;
        ENFAPR(&f, r, &ifail);
        ASSERT_EQ(ifail, 0);
        // The side of the cylinder closes on itself in u, while the two flat caps close in neither
        // direction. The third answer must be 0 for both sorts of face.
        const int want = c == PK_CLASS_cyl ? 1 : 0;
        EXPECT_EQ(r[0], want);
        EXPECT_EQ(r[1], want);
        EXPECT_EQ(r[2], 0);
    }
}

TEST_F(KernelMeasures, NearestOfTheBlockEdges)
{
    const PK_TAG_t block = KsMakeBlock(2, 3, 4);
    int list = 0, type = KI_LIST_tag, ifail = -1;
    CRLIST(&type, &list, &ifail);
    auto es = edges(block);
    int n = static_cast<int>(es.size());
    // With the edges in a tag list, one CLPTEN call searches them together and names the nearest
    // in found.
    PTTGLI(&list, &n, es.data(), &ifail);
    ASSERT_EQ(ifail, 0);
    // The point lies 1 from the edge on the x axis, at (1, 0, 0). The other edges that meet that
    // one are at least sqrt(2) away, so there is one clear winner.
    double point[] = {1, -1, 0}, param = 0, closest[3], distance = 0;
    int zero = 0, found = 0;
    // A zero in the third place asks for no option, which is why the option data may be null. The
    // hint test passes an option and a list in these two places.
    CLPTEN(point, &list, &zero, nullptr, &found, &param, closest, &distance, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_NEAR(distance, 1, 1e-12);
    EXPECT_NEAR(closest[0], 1, 1e-12);
    EXPECT_NEAR(closest[1], 0, 1e-12);
    EXPECT_NEAR(closest[2], 0, 1e-12);
    // The edge found runs from (0, 0, 0) to (2, 0, 0).
    int e = found, enq = 0, curve = 0, sense = 0;
    double bounds[2], a[3], b[3];
    OUGEEF(&e, &enq, &curve, &sense, bounds, &ifail);
    ASSERT_EQ(ifail, 0);
    ENPOPC(&curve, &bounds[0], &zero, a, &ifail);
    ENPOPC(&curve, &bounds[1], &zero, b, &ifail);
    // Which end comes first isn't assumed: the difference is taken without its sign.
    EXPECT_NEAR(std::abs(a[0] - b[0]), 2, 1e-12);
    // The block has no negative coordinates, so a sum of zero means that each of the four terms is
    // zero.
    EXPECT_NEAR(a[1] + b[1] + a[2] + b[2], 0, 1e-12);

    // Beyond an edge's end the nearest point is that end.
    double far[] = {5, 0, 0};
    // Here the edge's own tag is passed instead of a list, and found is both input and output. The
    // edge's line runs on through (5, 0, 0), where the distance would be 0; the answer 3 shows
    // that the search stops at the edge's end (2, 0, 0).
    CLPTEN(far, &found, &zero, nullptr, &found, &param, closest, &distance, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_NEAR(distance, 3, 1e-12);
    EXPECT_NEAR(closest[0], 2, 1e-12);
}

TEST_F(KernelMeasures, HintChoosesAmongEquallyNearPointsOfACircle)
{
    const PK_TAG_t cyl = KsMakeCylinder(1, 2);
    int curve = 0, ifail = -1;
    for (PK_TAG_t edge : edges(cyl)) {
        int e = edge, enq = 0, c = 0, sense = 0;
        double bounds[2];
        OUGEEF(&e, &enq, &c, &sense, bounds, &ifail);
        int32_t cls = 0;
        PK_ENTITY_ask_class(c, &cls);
        // The last circle met is kept, and the test needs it to be the one at z = 0. From the
        // origin the circle at z = 2 would be sqrt(5) away, not 1.
        if (cls == PK_CLASS_circle)
            curve = c;
    }
    ASSERT_GT(curve, 0);
    // The circle's centre is equally near every point: the hint decides.
    int hints = 0, type = KI_LIST_real, one = 1, option = KI_CLPT_hint, found = 0;
    CRLIST(&type, &hints, &ifail);
    // The hint is a curve parameter, passed through a real list. On a unit circle parameter 1.0 is
    // the point (cos 1, sin 1), so the result can be told from the other points at the same
    // distance.
    double hint = 1.0;
    PTRLLI(&hints, &one, &hint, &ifail);
    double centre[3] = {0, 0, 0}, param = 0, closest[3], distance = 0;
    CLPTEN(centre, &curve, &option, &hints, &found, &param, closest, &distance, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_EQ(found, curve);
    EXPECT_NEAR(distance, 1, 1e-12);
    EXPECT_NEAR(param, 1.0, 1e-12);
    EXPECT_NEAR(closest[0], std::cos(1.0), 1e-12);
    int bad = 77;
    CLPTEN(centre, &curve, &bad, &hints, &found, &param, closest, &distance, &ifail);
    EXPECT_EQ(ifail, F7K_ERR_BAD_ARG);
}

TEST_F(KernelMeasures, NearestPointOfAFaceWithItsParameters)
{
    const PK_TAG_t cyl = KsMakeCylinder(1, 2);
    for (PK_TAG_t face : faces(cyl)) {
        PK_TAG_t s = 0;
        int32_t c = 0;
        PK_FACE_ask_surf(face, &s);
        PK_ENTITY_ask_class(s, &c);
        if (c != PK_CLASS_cyl)
            continue;
        // The point is 3 from the axis of a cylinder of radius 1, so the distance is 2. The
        // nearest point is (0, 1, 1): a quarter turn round gives u = pi / 2, and the height gives
        // v = 1.
        const double point[] = {0, 3, 1};
        const PK_TOPOL_range_vector_o_t o{18260, 23760};
        int32_t result = 0;
        double distance = 0, closest[3], uv[2];
        ASSERT_EQ(PK_TOPOL_range_vector(face, point, &o, &result, &distance, closest, uv), 0);
        EXPECT_EQ(result, PK_range_result_found);
        EXPECT_NEAR(distance, 2, 1e-9);
        EXPECT_NEAR(uv[0], kPi / 2, 1e-9);
        EXPECT_NEAR(uv[1], 1, 1e-9);
        // Above the top rim the nearest point lies on it.
        const double above[] = {0, 2, 3};
        ASSERT_EQ(PK_TOPOL_range_vector(face, above, &o, &result, &distance, closest, uv), 0);
        // The rim point (0, 1, 2) is 1 inward and 1 down, hence sqrt(2). The infinite cylinder
        // would answer distance 1 at v = 3, so this shows that the face's bounds hold v at 2.
        EXPECT_NEAR(distance, std::sqrt(2.0), 1e-9);
        EXPECT_NEAR(uv[1], 2, 1e-9);
    }
}

TEST_F(KernelMeasures, CirclePolylineKeepsItsChordError)
{
    const PK_TAG_t cyl = KsMakeCylinder(1, 2);
    for (PK_TAG_t edge : edges(cyl)) {
        int e = edge, enq = 0, curve = 0, sense = 0, ifail = -1;
        double bounds[2];
        OUGEEF(&e, &enq, &curve, &sense, bounds, &ifail);
        int32_t cls = 0;
        PK_ENTITY_ask_class(curve, &cls);
        if (cls != PK_CLASS_circle)
            continue;
        double tol = 1e-3;
        int list = 0, count = 0;
        OUCOCU(&curve, bounds, &tol, &list, &count, &ifail);
        ASSERT_EQ(ifail, 0);
        // A loose lower limit. A chord over angle t of a unit circle misses it by 1 - cos(t / 2),
        // so a tolerance of 1e-3 allows t of about 0.0894, and the full circle needs 71 chords.
        ASSERT_GT(count, 10);
        std::vector<double> xyz(3 * count);
        // The list counts its entries from 1, and count is the number of points, each with three
        // reals.
        int first = 1, n = 3 * count;
        GTRLLI(&list, &first, &n, xyz.data(), &ifail);
        ASSERT_EQ(ifail, 0);
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(std::hypot(xyz[3 * i], xyz[3 * i + 1]), 1, 1e-12);
        for (int i = 0; i + 1 < count; ++i) {
            // The chord's middle lies within the tolerance of the circle.
            const double mx = (xyz[3 * i] + xyz[3 * i + 3]) / 2;
            const double my = (xyz[3 * i + 1] + xyz[3 * i + 4]) / 2;
            // The radius is 1, so the difference is the gap between chord and arc where it is
            // widest. The factor leaves room for rounding when a chord uses up the whole
            // tolerance.
            EXPECT_LE(1 - std::hypot(mx, my), tol * 1.0001);
        }
        DELIST(&list, &ifail);
    }
}

} // namespace
} // namespace kt
