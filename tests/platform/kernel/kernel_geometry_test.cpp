// Surfaces and curves of the fixture bodies: boxes, parameter descriptions,
// evaluation with derivatives, and the curves of edges and fins.
#include "platform/kernel/kernel_fixture.h"
#include "platform/kernel/kernel_geometry.h"
#include "platform/kernel/kernel_state.h"

#include <Geom_BSplineSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Dir.hxx>
#include <gp_XYZ.hxx>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace kt {
namespace {

using KernelGeometry = KernelTest;

constexpr double kPi = 3.14159265358979323846;

int32_t classOf(PK_TAG_t t)
{
    int32_t c = 0;
    EXPECT_EQ(PK_ENTITY_ask_class(t, &c), 0);
    return c;
}

PK_TAG_t surfOf(PK_TAG_t face)
{
    PK_TAG_t surf = 0;
    EXPECT_EQ(PK_FACE_ask_surf(face, &surf), 0);
    return surf;
}

// The face of a body on a surface of the class.
PK_TAG_t faceOn(const std::vector<int32_t>& faces, int32_t cls)
{
    for (PK_TAG_t f : faces)
        if (classOf(surfOf(f)) == cls)
            return f;
    return 0;
}

void expectVec(const double* v, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// The unit normal as a x b over its length, the length taken as 1 where it
// is at most 1e-30.
std::array<double, 3> normalByDivision(const double* a, const double* b)
{
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(len > 1e-30))
        len = 1;
    return {c[0] / len, c[1] / len, c[2] / len};
}

// n is want to within a few units in the last place of its length.
void expectNormal(const double* n, const std::array<double, 3>& want)
{
    const double size = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(n[k], want[k], 4 * std::numeric_limits<double>::epsilon() * size) << "component " << k;
}

// Origin, axis, reference direction of the placed sheets (not at right
// angles to the axis: the frame keeps the axis and takes the rest of it).
constexpr double kPlacement[] = {1.3, -0.7, 2.1, 0.3, -0.5, 0.81, 0.9, 0.4, 0.1};

// The surface of a natural sheet of an analytic kind on kPlacement over
// box (a torus's minor radius 0.71, a cone's half angle 0.37).
PK_TAG_t placedAnalyticSurface(int32_t kind, double radius, const double box[4])
{
    KsSurface_t k{};
    k.kind = kind;
    k.radius = radius;
    k.minor_radius = 0.71;
    k.half_angle = 0.37;
    k.placement = kPlacement;
    int32_t n = 0;
    PK_TAG_t* faces = nullptr;
    EXPECT_EQ(PK_BODY_ask_faces(KsMakeSheet(&k, box, KS_BOUNDARY_natural), &n, &faces), 0);
    const std::vector<int32_t> all = KernelTest::take(n, faces);
    return all.empty() ? 0 : surfOf(all.front());
}

// A cylinder's Pu x Pv has the length r at every point, which the normal is
// divided by; radii at or below 1e-30 are not divided, as for the cross
// product.
TEST_F(KernelGeometry, UnitNormalOfACylinderIsItsCrossProductMadeUnit)
{
    const double tiny99 = std::ldexp(1.0, -99), tiny100 = std::ldexp(1.0, -100);
    const double above1 = std::nextafter(1.0, 2.0), above2 = 2 * above1;
    for (const double r : {1.0, 2.0, 4.0, 0.5, 0.125, 1024.0, 3.0, 0.7, 1.37, above1, above2, tiny99, tiny100}) {
        const PK_TAG_t body = KsMakeCylinder(r, 2);
        ASSERT_NE(body, 0) << r;
        const PK_TAG_t surf = surfOf(faceOn(faces(body), PK_CLASS_cyl));
        ASSERT_NE(surf, 0) << r;
        for (int i = 0; i < 720; ++i) {
            double p[3 * 4], n[3];
            ASSERT_EQ(PK_SURF_eval_with_normal(surf, i * (kPi / 360), 0.5, 1, p, n), 0);
            SCOPED_TRACE(testing::Message() << "radius " << r << " sample " << i);
            expectNormal(n, normalByDivision(p + 3, p + 6));
            ASSERT_FALSE(HasFailure());
        }
    }
}

// A cosine and sine whose q^2 + p^2 is exactly target (near 1).
std::array<double, 2> unitPairSumming(double target)
{
    double p = 0, q = 0;
    for (int i = 1; i < 100000 && q * q + p * p != target; ++i) {
        p = std::cos(i * 1e-3);
        q = std::sin(i * 1e-3);
    }
    EXPECT_EQ(q * q + p * p, target);
    return {p, q};
}

// Sums just below a power of 4 (times 1 - 2^-52 or 1 - 2^-53), whose roots
// round up to the power. a x b for a = scale (p, q, 0) and b = (0, t, 1) is
// scale (q, -p, p t): the third component is zero, normal, subnormal once
// scaled, or lost to underflow, and the result must still be the quotient's.
TEST(KernelUnitCross, SumsJustBelowAPowerOfFourHaveTheDividedBits)
{
    const double targets[] = {1 - std::ldexp(1.0, -53), 1 - std::ldexp(1.0, -52)};
    for (const double target : targets) {
        const auto [p, q] = unitPairSumming(target);
        ASSERT_FALSE(HasFailure());
        // Odd multiples give third components that lie half-way once scaled.
        const double ts[] = {0,
                             1e-3,
                             std::ldexp(1.0, -1000),
                             std::ldexp(1.0, -1022),
                             std::ldexp(1.0, -1040),
                             std::ldexp(1.0, -1074),
                             std::ldexp(3.0, -1051),
                             std::ldexp(5.0, -1062),
                             std::ldexp(7.0, -1069)};
        const double scales[] = {1, 2, 0.5, 1024, std::ldexp(1.0, -99), std::ldexp(1.0, -100), std::ldexp(1.0, 40)};
        for (const double scale : scales) {
            for (const double t : ts) {
                for (const double sign : {1.0, -1.0}) {
                    const double a[3] = {sign * scale * p, scale * q, 0}, b[3] = {0, t, 1};
                    double n[3];
                    f7k::unitCross(a, b, n);
                    const std::array<double, 3> want = normalByDivision(a, b);
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(std::bit_cast<uint64_t>(n[k]), std::bit_cast<uint64_t>(want[k]))
                            << "target " << target << " scale " << scale << " t " << t << " sign " << sign
                            << " component " << k;
                }
            }
        }
    }
}

// Whatever came before, each normal must have the quotient's bits, whether
// its sum is 4^k times 1 + 2^-52, 1, 1 - 2^-53 or 1 - 2^-52 for this k or
// another, or none of these (another multiple, at the ends of the range,
// inf, NaN).
TEST(KernelUnitCross, EveryOrderOfSumsHasTheDividedBits)
{
    const double targets[] = {1, 1 + std::ldexp(1.0, -52), 1 - std::ldexp(1.0, -53), 1 - std::ldexp(1.0, -52)};
    const double scales[] = {1, 2, 0.5, 3, std::ldexp(1.0, -99), std::ldexp(1.0, -100), std::ldexp(1.0, 511),
                             std::ldexp(1.0, 512), std::ldexp(1.0, -537), std::ldexp(1.0, -1074)};
    struct Case {
        double a[3], b[3];
    };
    std::vector<Case> cases;
    for (const double target : targets) {
        const auto [p, q] = unitPairSumming(target);
        ASSERT_FALSE(HasFailure()) << target;
        for (const double scale : scales)
            cases.push_back({{scale * p, scale * q, 0}, {0, 0, 1}});
    }
    // Sums 2 4^k and (1 + 2^-50) 4^k.
    for (const double scale : scales) {
        cases.push_back({{scale, scale, 0}, {0, 0, 1}});
        cases.push_back({{scale, scale * std::ldexp(1.0, -25), 0}, {0, 0, 1}});
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cases.push_back({{nan, 1, 0}, {0, 0, 1}});
    cases.push_back({{0, 0, 0}, {0, 0, 1}});
    auto check = [](const Case& c) {
        double got[3];
        f7k::unitCross(c.a, c.b, got);
        const std::array<double, 3> want = normalByDivision(c.a, c.b);
        for (int k = 0; k < 3; ++k)
            if (std::bit_cast<uint64_t>(got[k]) != std::bit_cast<uint64_t>(want[k]))
                return false;
        return true;
    };
    // Every case right after every other.
    for (const Case& before : cases) {
        for (const Case& c : cases) {
            check(before);
            ASSERT_TRUE(check(c)) << "after a " << before.a[0] << " " << before.a[1] << ": a " << c.a[0] << " "
                                  << c.a[1];
        }
    }
}

TEST_F(KernelGeometry, CylinderSideFaceBoxParamsAndDerivatives)
{
    const PK_TAG_t body = KsMakeCylinder(1, 2);
    const PK_TAG_t side = faceOn(faces(body), PK_CLASS_cyl);
    ASSERT_GT(side, 0);
    double box[4];
    ASSERT_EQ(PK_FACE_find_uvbox(side, box), 0);
    EXPECT_NEAR(box[0], 0, 1e-12);
    EXPECT_NEAR(box[1], 0, 1e-12);
    EXPECT_NEAR(box[2], 2 * kPi, 1e-12);
    EXPECT_NEAR(box[3], 2, 1e-12);

    const PK_TAG_t surf = surfOf(side);
    PK_PARAM_sf_t params[2];
    ASSERT_EQ(PK_SURF_ask_params(surf, params), 0);
    EXPECT_NE(params[0].periodic, PK_PARAM_periodic_no);
    EXPECT_EQ(params[1].periodic, PK_PARAM_periodic_no);

    double p[3 * 4];
    ASSERT_EQ(PK_SURF_eval(surf, kPi / 2, 1, 1, p), 0);
    expectVec(p, 0, 1, 1);
    expectVec(p + 3, -1, 0, 0);
    expectVec(p + 6, 0, 0, 1);
    expectVec(p + 9, 0, 0, 0);
    double big[3 * 16];
    EXPECT_EQ(PK_SURF_eval(surf, kPi / 2, 1, 3, big), PK_ERROR_cant_get_derivs);

    // m = 2: Puu at i = 2, j = 0 is -P's radial part.
    double q[3 * 9], n[3];
    ASSERT_EQ(PK_SURF_eval_with_normal(surf, 0, 0.5, 2, q, n), 0);
    expectVec(q + 6, -1, 0, 0);
    expectVec(n, 1, 0, 0);
}

// The whole array up to order 2 in each parameter, corner included, against
// closed forms: a cylinder's v derivatives beyond the first vanish, a
// sphere's do not.
TEST_F(KernelGeometry, DerivativeArrayOfOrderTwoHoldsEveryMixedDerivative)
{
    // cos and sin differentiated k times.
    auto cosD = [](double x, int k) { return std::cos(x + k * kPi / 2); };
    auto sinD = [](double x, int k) { return std::sin(x + k * kPi / 2); };
    struct Case {
        const char* what;
        PK_TAG_t face;
        double r;
        // d^i/du^i d^j/dv^j of P at (u, v).
        std::function<void(double, double, int, int, double*)> closed;
    };
    const Case cases[] = {
        {"cylinder", faceOn(faces(KsMakeCylinder(2, 3)), PK_CLASS_cyl), 2,
         [&](double u, double v, int i, int j, double* d) {
             d[0] = j == 0 ? 2 * cosD(u, i) : 0;
             d[1] = j == 0 ? 2 * sinD(u, i) : 0;
             d[2] = i > 0 ? 0 : j == 0 ? v : j == 1 ? 1 : 0;
         }},
        {"sphere", faces(KsMakeSphere(2)).front(), 2,
         [&](double u, double v, int i, int j, double* d) {
             d[0] = 2 * cosD(v, j) * cosD(u, i);
             d[1] = 2 * cosD(v, j) * sinD(u, i);
             d[2] = i == 0 ? 2 * sinD(v, j) : 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.face, 0);
        const double u = 0.7, v = 0.4;
        double p[3 * 9];
        ASSERT_EQ(PK_SURF_eval(surfOf(c.face), u, v, 2, p), 0);
        for (int j = 0; j <= 2; ++j) {
            for (int i = 0; i <= 2; ++i) {
                SCOPED_TRACE(testing::Message() << "i " << i << " j " << j);
                double d[3];
                c.closed(u, v, i, j, d);
                expectVec(p + 3 * (i + 3 * j), d[0], d[1], d[2], 1e-12);
            }
        }
    }
}

TEST_F(KernelGeometry, SpherePolesAreDegenerateBoundsAndLimitEvaluation)
{
    const PK_TAG_t body = KsMakeSphere(2);
    const PK_TAG_t face = faces(body).front();
    const PK_TAG_t surf = surfOf(face);
    EXPECT_EQ(classOf(surf), PK_CLASS_sphere);
    PK_PARAM_sf_t params[2];
    ASSERT_EQ(PK_SURF_ask_params(surf, params), 0);
    EXPECT_EQ(params[1].bound[0], PK_PARAM_bound_degenerate);
    EXPECT_EQ(params[1].bound[1], PK_PARAM_bound_degenerate);
    EXPECT_NE(params[0].bound[0], PK_PARAM_bound_degenerate);
    EXPECT_NEAR(params[1].range[1], kPi / 2, 1e-15);

    double p[3];
    EXPECT_EQ(PK_SURF_eval(surf, 1, kPi / 2 + 1e-3, 0, p), PK_ERROR_bad_parameter);
    ASSERT_EQ(PK_SURF_eval(surf, 1, kPi / 2 + 1e-10, 0, p), 0);
    expectVec(p, 0, 0, 2, 1e-9);
    // u is periodic: any u evaluates.
    ASSERT_EQ(PK_SURF_eval(surf, 9 * kPi, 0, 0, p), 0);
    expectVec(p, -2, 0, 0, 1e-12);

    PK_SPHERE_sf_t sf;
    ASSERT_EQ(PK_SPHERE_ask(surf, &sf), 0);
    EXPECT_DOUBLE_EQ(sf.radius, 2);
    expectVec(sf.location, 0, 0, 0);
    expectVec(sf.axis, 0, 0, 1);
    PK_LOGICAL_t orientation = -1;
    PK_TAG_t oriented = 0;
    ASSERT_EQ(PK_FACE_ask_oriented_surf(face, &oriented, &orientation), 0);
    EXPECT_EQ(oriented, surf);
    EXPECT_EQ(orientation, 1);
}

TEST_F(KernelGeometry, BlockFacesOnOneSurfaceShareItsTag)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    std::vector<PK_TAG_t> surfs;
    for (PK_TAG_t f : faces(body)) {
        const PK_TAG_t s = surfOf(f);
        EXPECT_EQ(classOf(s), PK_CLASS_plane);
        int32_t n = 0, *back = nullptr;
        ASSERT_EQ(PK_SURF_ask_faces(s, &n, &back), 0);
        const auto fs = take(n, back);
        EXPECT_NE(std::find(fs.begin(), fs.end(), f), fs.end());
        int face = f, viaKi = 0, ifail = -1;
        IDSOFF(&face, &viaKi, &ifail);
        EXPECT_EQ(ifail, 0);
        EXPECT_EQ(viaKi, s);
        PK_TAG_t part = 0;
        ASSERT_EQ(PK_SURF_ask_part(s, &part), 0);
        EXPECT_EQ(part, body);
        surfs.push_back(s);
    }
    EXPECT_EQ(surfs.size(), 6u);
}

TEST_F(KernelGeometry, EdgeCurveSenseBoundsAndMidpoint)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    for (PK_TAG_t edge : edges(body)) {
        int e = edge, enquiry = 0, curve = 0, sense = -1, ifail = -1;
        double bounds[2];
        OUGEEF(&e, &enquiry, &curve, &sense, bounds, &ifail);
        ASSERT_EQ(ifail, 0);
        EXPECT_EQ(classOf(curve), PK_CLASS_line);
        EXPECT_EQ(sense, 1);
        // Both ends evaluate to the edge's vertices, the middle between them.
        double a[6], b[6], mid[9];
        int zero = 0, two = 2;
        double t0 = bounds[0], t1 = bounds[1], tm = (bounds[0] + bounds[1]) / 2;
        ENPOPC(&curve, &t0, &zero, a, &ifail);
        ASSERT_EQ(ifail, 0);
        ENPOPC(&curve, &t1, &zero, b, &ifail);
        ASSERT_EQ(ifail, 0);
        ENPOPC(&curve, &tm, &two, mid, &ifail);
        ASSERT_EQ(ifail, 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(mid[k], (a[k] + b[k]) / 2, 1e-12);
            EXPECT_NEAR(mid[3 + k] * (t1 - t0), b[k] - a[k], 1e-12);
            EXPECT_NEAR(mid[6 + k], 0, 1e-12);
        }
        // The curve itself is an unbounded line.
        int c = curve, one = 1, self = 0;
        double cb[2], interval[2];
        OUGEEF(&c, &one, &self, &sense, cb, &ifail);
        ASSERT_EQ(ifail, 0);
        EXPECT_EQ(cb[0], -1e20);
        EXPECT_EQ(cb[1], 1e20);
        ASSERT_EQ(PK_CURVE_ask_interval(curve, interval), 0);
        EXPECT_EQ(interval[0], -1e5);
        EXPECT_EQ(interval[1], 1e5);
        int four = 4;
        ENPOPC(&curve, &tm, &four, mid, &ifail);
        EXPECT_EQ(ifail, PK_ERROR_cant_get_derivs);
    }
}

TEST_F(KernelGeometry, FinsGiveTheirSenseAndTheirSideOfASeam)
{
    const PK_TAG_t body = KsMakeCylinder(1, 2);
    const PK_TAG_t side = faceOn(faces(body), PK_CLASS_cyl);
    std::vector<double> seamU;
    for (PK_TAG_t fin : fins(loops(side).front())) {
        PK_TAG_t edge = 0, curve = 0;
        ASSERT_EQ(PK_FIN_ask_edge(fin, &edge), 0);
        ASSERT_EQ(PK_FIN_ask_geometry(fin, &curve), 0);
        int f = fin, zero = 0, c = 0, sense = -1, ifail = -1;
        double bounds[2];
        OUGEEF(&f, &zero, &c, &sense, bounds, &ifail);
        ASSERT_EQ(ifail, 0);
        EXPECT_EQ(c, curve);
        PK_LOGICAL_t positive = 0;
        ASSERT_EQ(PK_FIN_is_positive(fin, &positive), 0);
        EXPECT_EQ(sense, positive ? 1 : 0);
        if (classOf(curve) != PK_CLASS_line)
            continue;
        double uv[2];
        ASSERT_EQ(PK_FIN_find_surf_parameters(fin, (bounds[0] + bounds[1]) / 2, uv), 0);
        EXPECT_NEAR(uv[1], 1, 1e-12);
        seamU.push_back(uv[0]);
    }
    ASSERT_EQ(seamU.size(), 2u);
    std::sort(seamU.begin(), seamU.end());
    EXPECT_NEAR(seamU[0], 0, 1e-12);
    EXPECT_NEAR(seamU[1], 2 * kPi, 1e-12);
}

TEST_F(KernelGeometry, CircleEdgesArePeriodicConics)
{
    const PK_TAG_t body = KsMakeCylinder(1, 2);
    int circles = 0;
    for (PK_TAG_t edge : edges(body)) {
        int e = edge, zero = 0, curve = 0, sense = 0, ifail = -1, form = 0;
        double bounds[2], interval[2];
        OUGEEF(&e, &zero, &curve, &sense, bounds, &ifail);
        ASSERT_EQ(ifail, 0);
        ENCUPA(&curve, interval, &form, &ifail);
        ASSERT_EQ(ifail, 0);
        if (classOf(curve) == PK_CLASS_circle) {
            ++circles;
            EXPECT_EQ(form, KI_FORM_closed_conic);
            EXPECT_NEAR(interval[1] - interval[0], 2 * kPi, 1e-12);
            PK_PARAM_sf_t p;
            ASSERT_EQ(PK_CURVE_ask_param(curve, &p), 0);
            EXPECT_NE(p.periodic, PK_PARAM_periodic_no);
            // Periodic: no parameter is outside.
            double r[3], t = 7 * kPi;
            ENPOPC(&curve, &t, &zero, r, &ifail);
            EXPECT_EQ(ifail, 0);
        } else {
            EXPECT_NE(form, KI_FORM_closed_conic);
        }
    }
    EXPECT_EQ(circles, 2);
}

TEST_F(KernelGeometry, BilinearSheetEvaluatesInClosedForm)
{
    // Corners (0,0,0), (2,0,0), (0,3,0), (2,3,6): P = (2u, 3v, 6uv).
    const double vertices[] = {0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 3, 6};
    const double knots[] = {0, 1};
    const int32_t mults[] = {2, 2};
    KsSurface_t k{};
    k.kind = KS_SURF_bsurf;
    k.u_degree = k.v_degree = 1;
    k.n_u_vertices = k.n_v_vertices = 2;
    k.vertices = vertices;
    k.n_u_knots = k.n_v_knots = 2;
    k.u_knots = k.v_knots = knots;
    k.u_mults = k.v_mults = mults;
    const double box[] = {0, 1, 0, 1};
    const PK_TAG_t sheet = KsMakeSheet(&k, box, KS_BOUNDARY_natural);
    ASSERT_GT(sheet, 0);
    int32_t type = 0;
    ASSERT_EQ(PK_BODY_ask_type(sheet, &type), 0);
    EXPECT_EQ(type, PK_BODY_type_sheet);
    const auto fs = faces(sheet);
    ASSERT_EQ(fs.size(), 1u);
    const PK_TAG_t surf = surfOf(fs[0]);
    EXPECT_EQ(classOf(surf), PK_CLASS_bsurf);
    double p[3 * 9];
    ASSERT_EQ(PK_SURF_eval(surf, 0.25, 0.5, 2, p), 0);
    expectVec(p, 0.5, 1.5, 0.75);
    expectVec(p + 3, 2, 0, 3);        // Pu
    expectVec(p + 9, 0, 3, 1.5);      // Pv
    expectVec(p + 12, 0, 0, 6);       // Puv
    expectVec(p + 6, 0, 0, 0);        // Puu
    EXPECT_EQ(PK_SURF_eval(surf, 1.1, 0.5, 0, p), PK_ERROR_bad_parameter);

    double uv[2];
    const double on[] = {1, 1.5, 1.5};  // u = 0.5, v = 0.5
    ASSERT_EQ(PK_SURF_parameterise_vector(surf, on, uv), 0);
    EXPECT_NEAR(uv[0], 0.5, 1e-9);
    EXPECT_NEAR(uv[1], 0.5, 1e-9);
    const double off[] = {1, 1.5, 1.6};
    EXPECT_EQ(PK_SURF_parameterise_vector(surf, off, uv), PK_ERROR_not_on_surface);

    // An injected shift moves the next successful answer only.
    KsInjectParamShift("PK_SURF_parameterise_vector", 0.25, -0.125, 1);
    EXPECT_EQ(PK_SURF_parameterise_vector(surf, off, uv), PK_ERROR_not_on_surface);
    ASSERT_EQ(PK_SURF_parameterise_vector(surf, on, uv), 0);
    EXPECT_NEAR(uv[0], 0.75, 1e-9);
    EXPECT_NEAR(uv[1], 0.375, 1e-9);
    ASSERT_EQ(PK_SURF_parameterise_vector(surf, on, uv), 0);
    EXPECT_NEAR(uv[0], 0.5, 1e-9);
    EXPECT_NEAR(uv[1], 0.5, 1e-9);
}

// A sheet of each kind moved onto a placement: every point and first
// derivative is the one at the origin carried by the placement's rigid
// motion, and a cone's radius grows along v by the sine of its half angle.
TEST_F(KernelGeometry, PlacedSheetsOfEveryKindFollowTheirFrame)
{
    const double vertices[] = {0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 3, 6};
    const double knots[] = {0, 1};
    const int32_t mults[] = {2, 2};
    const gp_Dir axis(0.3, -0.5, 0.81);
    const gp_Dir x = gp_Dir(axis.Crossed(gp_Dir(0.9, 0.4, 0.1)).Crossed(axis));
    const gp_Dir y = axis.Crossed(x);
    struct Case {
        int32_t kind;
        double radius, minor, angle;
        double box[4];
    };
    const Case cases[] = {
        {KS_SURF_plane, 0, 0, 0, {-1.37, 2.9, -0.71, 1.9}},
        {KS_SURF_cylinder, 1.37, 0, 0, {0.3, 5.9, -0.71, 2.9}},
        {KS_SURF_cone, 0.71, 0, 0.37, {0.2, 6.1, -0.4, 2.9}},
        {KS_SURF_sphere, 2.9, 0, 0, {0.2, 6.0, -1.3, 1.4}},
        {KS_SURF_torus, 2.9, 0.71, 0, {0.1, 5.7, 0.3, 6.1}},
        {KS_SURF_bsurf, 0, 0, 0, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        KsSurface_t k{};
        k.kind = c.kind;
        k.radius = c.radius;
        k.minor_radius = c.minor;
        k.half_angle = c.angle;
        k.u_degree = k.v_degree = 1;
        k.n_u_vertices = k.n_v_vertices = 2;
        k.vertices = vertices;
        k.n_u_knots = k.n_v_knots = 2;
        k.u_knots = k.v_knots = knots;
        k.u_mults = k.v_mults = mults;
        const PK_TAG_t atOrigin = surfOf(faces(KsMakeSheet(&k, c.box, KS_BOUNDARY_natural)).front());
        k.placement = kPlacement;
        const PK_TAG_t placed = surfOf(faces(KsMakeSheet(&k, c.box, KS_BOUNDARY_natural)).front());
        ASSERT_GT(atOrigin, 0) << c.kind;
        ASSERT_GT(placed, 0) << c.kind;
        EXPECT_EQ(classOf(placed), classOf(atOrigin)) << c.kind;
        for (const double s : {0.1, 0.45, 0.9}) {
            const double u = c.box[0] + s * (c.box[1] - c.box[0]), v = c.box[2] + (1 - s) * (c.box[3] - c.box[2]);
            double q[3 * 4], p[3 * 4];
            ASSERT_EQ(PK_SURF_eval(atOrigin, u, v, 1, q), 0);
            ASSERT_EQ(PK_SURF_eval(placed, u, v, 1, p), 0);
            for (int d = 0; d < 4; ++d) {
                const double* from = q + 3 * d;
                gp_XYZ want = from[0] * x.XYZ() + from[1] * y.XYZ() + from[2] * axis.XYZ();
                if (d == 0)
                    want += gp_XYZ(kPlacement[0], kPlacement[1], kPlacement[2]);
                expectVec(p + 3 * d, want.X(), want.Y(), want.Z());
            }
            if (c.kind == KS_SURF_cone) {
                const double r = c.radius + v * std::sin(c.angle);
                expectVec(q, r * std::cos(u), r * std::sin(u), v * std::cos(c.angle));
            }
        }
    }
    KsSurface_t flat{};
    flat.kind = KS_SURF_cone;
    flat.radius = 1;
    flat.half_angle = kPi / 2;
    const double box[] = {0, 1, 0, 1};
    EXPECT_EQ(KsMakeSheet(&flat, box, KS_BOUNDARY_natural), 0);
}

// The array of order 2 of placed sheets whose u turns them about an axis:
// every entry is the engine's derivative of its order, those beyond D2's
// (2,1), (1,2) and (2,2) included.
TEST_F(KernelGeometry, OrderTwoArraysOfTurnedSurfacesAreTheEnginesDerivatives)
{
    const gp_Ax3 frame(gp_Pnt(1.3, -0.7, 2.1), gp_Dir(0.3, -0.5, 0.81), gp_Dir(0.9, 0.4, 0.1));
    struct Case {
        int32_t kind;
        Handle(Geom_Surface) engine;
        double box[4];
    };
    const Case cases[] = {
        {KS_SURF_cylinder, new Geom_CylindricalSurface(frame, 1.37), {0.3, 5.9, -0.71, 2.9}},
        {KS_SURF_cone, new Geom_ConicalSurface(frame, 0.37, 0.71), {0.2, 6.1, -0.4, 2.9}},
        {KS_SURF_sphere, new Geom_SphericalSurface(frame, 2.9), {0.2, 6.0, -1.3, 1.4}},
        {KS_SURF_torus, new Geom_ToroidalSurface(frame, 2.9, 0.71), {0.1, 5.7, 0.3, 6.1}},
    };
    for (const Case& c : cases) {
        const double radius = c.kind == KS_SURF_cylinder ? 1.37 : c.kind == KS_SURF_cone ? 0.71 : 2.9;
        const PK_TAG_t surf = placedAnalyticSurface(c.kind, radius, c.box);
        ASSERT_GT(surf, 0) << c.kind;
        for (const double s : {0.13, 0.5, 0.87}) {
            const double u = c.box[0] + s * (c.box[1] - c.box[0]), v = c.box[2] + (1 - s) * (c.box[3] - c.box[2]);
            double p[3 * 9], n[3];
            ASSERT_EQ(PK_SURF_eval_with_normal(surf, u, v, 2, p, n), 0);
            gp_Pnt at;
            gp_Vec d[9];  // by i + 3 j
            gp_Vec duuu, dvvv;
            c.engine->D3(u, v, at, d[1], d[3], d[2], d[6], d[4], duuu, dvvv, d[5], d[7]);
            d[8] = c.engine->DN(u, v, 2, 2);
            d[0] = gp_Vec(at.XYZ());
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    const gp_XYZ want = d[i + 3 * j].XYZ();
                    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " s " << s << " d" << i << j);
                    expectVec(p + 3 * (i + 3 * j), want.X(), want.Y(), want.Z(), 1e-12);
                }
            }
            expectNormal(n, normalByDivision(p + 3, p + 9));
        }
    }
}

// The unit normal of every kind of surface, on a placed frame and on its
// mirror image (a left-handed frame), at orders 1 and 2: Pu x Pv made unit,
// also past a cone's apex and at it, at a sphere's poles, and on a spindle
// torus, whose Pu x Pv turns over where R + r cos v changes sign.
TEST_F(KernelGeometry, UnitNormalOfEveryKindIsItsCrossProductMadeUnit)
{
    const gp_Ax3 frame(gp_Pnt(1.3, -0.7, 2.1), gp_Dir(0.3, -0.5, 0.81), gp_Dir(0.9, 0.4, 0.1));
    const double apex = -0.71 / std::sin(0.37), spindle = std::acos(-0.5 / 0.71);
    struct Case {
        const char* name;
        int32_t kind;
        double radius;
        double box[4];
        std::vector<double> vs;  // beside the box's spread
        Handle(Geom_Surface) replacement;  // in place of the sheet's surface
    };
    const Case cases[] = {
        {"plane", KS_SURF_plane, 0, {-1.37, 2.9, -0.71, 1.9}, {}, nullptr},
        {"cylinder", KS_SURF_cylinder, 1.37, {0.3, 5.9, -0.71, 2.9}, {}, nullptr},
        {"cone", KS_SURF_cone, 0.71, {0.2, 6.1, -0.4, 2.9},
         {apex, std::nextafter(apex, 0.0), apex + 1e-9, apex - 1e-9, apex + 1e-3, -3.1, apex * 0.75}, nullptr},
        // Just past the poles, within the range's slack, Pu x Pv turns over.
        {"sphere", KS_SURF_sphere, 2.9, {0.2, 6.0, -1.3, 1.4},
         {kPi / 2, -kPi / 2, 1.5707963, std::nextafter(kPi / 2, 2.0), kPi / 2 + 5e-10, std::nextafter(-kPi / 2, -2.0),
          -kPi / 2 - 5e-10},
         nullptr},
        {"torus", KS_SURF_torus, 2.9, {0.1, 5.7, 0.3, 6.1}, {}, nullptr},
        // Its inner part, and about the circle where it meets itself.
        {"spindle torus", KS_SURF_torus, 2.9, {0.1, 5.7, 0.3, 6.1},
         {kPi, 2.0, 2.5, spindle, std::nextafter(spindle, 0.0), std::nextafter(spindle, 4.0), spindle + 1e-9,
          spindle - 1e-9, -spindle, 2 * kPi - spindle},
         new Geom_ToroidalSurface(frame, 0.5, 0.71)},
    };
    const gp_Ax2 mirror(gp_Pnt(0.2, 0.1, -0.3), gp_Dir(0.6, -0.2, 0.77));
    for (const Case& c : cases) {
        for (const bool mirrored : {false, true}) {
            const PK_TAG_t surf = placedAnalyticSurface(c.kind, c.radius, c.box);
            ASSERT_GT(surf, 0) << c.name;
            f7k::Entity* e = f7k::kernel().session->find(surf);
            ASSERT_NE(e, nullptr);
            if (!c.replacement.IsNull())
                e->surf = c.replacement;
            if (mirrored)
                e->surf = Handle(Geom_Surface)::DownCast(e->surf->Mirrored(mirror));
            std::vector<double> vs = c.vs;
            for (int j = 0; j <= 6; ++j)
                vs.push_back(c.box[2] + j * (c.box[3] - c.box[2]) / 6);
            for (const double v : vs) {
                for (int i = 0; i <= 6; ++i) {
                    const double u = c.box[0] + i * (c.box[1] - c.box[0]) / 6;
                    for (const int32_t m : {1, 2}) {
                        double p[3 * 9], n[3];
                        ASSERT_EQ(PK_SURF_eval_with_normal(surf, u, v, m, p, n), 0) << c.name << " " << u << " " << v;
                        SCOPED_TRACE(testing::Message() << c.name << (mirrored ? " mirrored" : "") << " at " << u << ", "
                                                        << v << " order " << m);
                        expectNormal(n, normalByDivision(p + 3, p + 3 * (m + 1)));
                        ASSERT_FALSE(HasFailure());
                    }
                }
            }
        }
    }
}

// The array of order 2 of B-surfaces, polynomial and rational, of a higher
// degree in u or in v, with a knot taken twice: every entry is the
// engine's derivative of its order, span after span and back, at knots and
// at the ends.
TEST_F(KernelGeometry, OrderTwoArraysOfBSurfacesAreTheEnginesDerivatives)
{
    struct Case {
        int32_t du, dv;
        bool rational;
    };
    const Case cases[] = {{3, 2, false}, {2, 3, true}, {3, 3, true}, {1, 2, false}};
    for (const Case& c : cases) {
        const double uKnots[] = {0, 0.31, 0.55, 1.37}, vKnots[] = {-0.2, 0.43, 0.9};
        const int32_t twice = std::min(c.du, 2);
        const int32_t uMults[] = {c.du + 1, 1, twice, c.du + 1}, vMults[] = {c.dv + 1, 1, c.dv + 1};
        const int32_t nu = c.du + 2 + twice, nv = c.dv + 2;
        std::vector<double> vertices, weights;
        for (int j = 0; j < nv; ++j) {
            for (int i = 0; i < nu; ++i) {
                vertices.insert(vertices.end(), {0.83 * i + 0.07 * j, 0.71 * j - 0.05 * i, 0.37 * std::sin(1.1 * i + 0.7 * j)});
                weights.push_back(1 + 0.4 * std::sin(0.9 * i * j + 0.5));
            }
        }
        KsSurface_t k{};
        k.kind = KS_SURF_bsurf;
        k.u_degree = c.du;
        k.v_degree = c.dv;
        k.n_u_vertices = nu;
        k.n_v_vertices = nv;
        k.vertices = vertices.data();
        k.weights = c.rational ? weights.data() : nullptr;
        k.n_u_knots = 4;
        k.n_v_knots = 3;
        k.u_knots = uKnots;
        k.v_knots = vKnots;
        k.u_mults = uMults;
        k.v_mults = vMults;
        const double box[] = {0, 1.37, -0.2, 0.9};
        const PK_TAG_t sheet = KsMakeSheet(&k, box, KS_BOUNDARY_natural);
        ASSERT_GT(sheet, 0) << c.du << c.dv;
        const PK_TAG_t surf = surfOf(faces(sheet).front());
        ASSERT_GT(surf, 0) << c.du << c.dv;
        TColgp_Array2OfPnt poles(1, nu, 1, nv);
        TColStd_Array2OfReal w(1, nu, 1, nv);
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                const double* x = &vertices[size_t(3 * (i + nu * j))];
                poles(i + 1, j + 1) = gp_Pnt(x[0], x[1], x[2]);
                w(i + 1, j + 1) = weights[size_t(i + nu * j)];
            }
        TColStd_Array1OfReal uk(1, 4), vk(1, 3);
        TColStd_Array1OfInteger um(1, 4), vm(1, 3);
        for (int i = 0; i < 4; ++i)
            uk(i + 1) = uKnots[i], um(i + 1) = uMults[i];
        for (int i = 0; i < 3; ++i)
            vk(i + 1) = vKnots[i], vm(i + 1) = vMults[i];
        const Handle(Geom_BSplineSurface) engine =
            c.rational ? new Geom_BSplineSurface(poles, w, uk, vk, um, vm, c.du, c.dv)
                       : new Geom_BSplineSurface(poles, uk, vk, um, vm, c.du, c.dv);
        const double us[] = {0.1, 0.31, 1.2, 0.0, 0.5, 1.37, 0.56, 0.31}, vs[] = {0.0, 0.9, -0.2, 0.43, 0.7, 0.42};
        for (const double u : us) {
            for (const double v : vs) {
                for (const int32_t m : {0, 1, 2}) {
                    double p[3 * 9];
                    ASSERT_EQ(PK_SURF_eval(surf, u, v, m, p), 0);
                    for (int j = 0; j <= m; ++j) {
                        for (int i = 0; i <= m; ++i) {
                            const gp_XYZ want = i + j == 0 ? engine->Value(u, v).XYZ() : engine->DN(u, v, i, j).XYZ();
                            SCOPED_TRACE(testing::Message() << "degrees " << c.du << c.dv << " u " << u << " v " << v
                                                            << " m " << m << " d" << i << j);
                            const double size = std::max(1.0, want.Modulus());
                            expectVec(p + 3 * (i + (m + 1) * j), want.X(), want.Y(), want.Z(), 1e-12 * size);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(KernelGeometry, LooplessSheetSpansItsBox)
{
    // Half a sphere without loops: its surface is cut to the box, u no
    // longer periodic, and still a sphere.
    KsSurface_t k{};
    k.kind = KS_SURF_sphere;
    k.radius = 3;
    const double box[] = {0, kPi, -kPi / 2, kPi / 2};
    const PK_TAG_t sheet = KsMakeSheet(&k, box, KS_BOUNDARY_none);
    ASSERT_GT(sheet, 0);
    const PK_TAG_t surf = surfOf(faces(sheet).front());
    PK_SPHERE_sf_t sf;
    ASSERT_EQ(PK_SPHERE_ask(surf, &sf), 0);
    EXPECT_DOUBLE_EQ(sf.radius, 3);
    PK_PARAM_sf_t params[2];
    ASSERT_EQ(PK_SURF_ask_params(surf, params), 0);
    EXPECT_EQ(params[0].periodic, PK_PARAM_periodic_no);
    EXPECT_NEAR(params[0].range[1], kPi, 1e-15);
    EXPECT_EQ(params[1].bound[1], PK_PARAM_bound_degenerate);
    double p[3];
    EXPECT_EQ(PK_SURF_eval(surf, 1.5 * kPi, 0, 0, p), PK_ERROR_bad_parameter);
    int f = faces(sheet).front(), r[3], ifail = -1;
    ENFAPR(&f, r, &ifail);
    EXPECT_EQ(r[0], 0);

    const KsSurface_t bad{};
    EXPECT_EQ(KsMakeSheet(&bad, box, KS_BOUNDARY_none), 0);
    k.kind = KS_SURF_plane;
    EXPECT_EQ(KsMakeSheet(&k, box, KS_BOUNDARY_two_loops), 0);  // needs a periodic u
}

TEST_F(KernelGeometry, DeadOrWrongTagsAreRefused)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t face = faces(body).front();
    double p[3], box[4];
    EXPECT_EQ(PK_SURF_eval(face, 0, 0, 0, p), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(PK_FACE_find_uvbox(body, box), F7K_ERR_NO_ENTITY);
    PK_SPHERE_sf_t sf;
    EXPECT_EQ(PK_SPHERE_ask(surfOf(face), &sf), F7K_ERR_NO_ENTITY);
    int curve = 99999, n = 0, ifail = 0;
    double t = 0;
    ENPOPC(&curve, &t, &n, p, &ifail);
    EXPECT_EQ(ifail, F7K_ERR_NO_ENTITY);
}

} // namespace
} // namespace kt
