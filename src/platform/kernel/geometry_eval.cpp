// Evaluation and parameter descriptions of curves and surfaces: engine
// geometry through its own derivatives, foreign geometry through the
// frustrum's slots 20 to 25, and the foreign-geometry makers.
#include "platform/kernel/kernel_fixtures.h"
#include "platform/kernel/kernel_geometry.h"
#include "platform/scalar_loads.h"

#include <Adaptor3d_CurveOnSurface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace f7k {
namespace {

constexpr double kBoundSlack = 1e-9;

Handle(Geom_Curve) basisCurve(Handle(Geom_Curve) c)
{
    while (auto t = Handle(Geom_TrimmedCurve)::DownCast(c))
        c = t->BasisCurve();
    return c;
}

void put(double* at, const gp_XYZ& v)
{
    at[0] = v.X();
    at[1] = v.Y();
    at[2] = v.Z();
}

// The ends of one direction of an engine surface: degenerate where the
// surface shrinks to a point along the other direction.
void describe(const Handle(Geom_Surface)& surf, bool inU, double lo, double hi, bool periodic,
              double otherLo, double otherHi, PK_PARAM_sf_t& p)
{
    p.range[0] = lo;
    p.range[1] = hi;
    p.periodic = periodic ? PK_PARAM_periodic_yes : PK_PARAM_periodic_no;
    if (isInfinite(otherLo))
        otherLo = -1;
    if (isInfinite(otherHi))
        otherHi = 1;
    for (int end = 0; end < 2; ++end) {
        const double at = end ? hi : lo;
        if (isInfinite(at)) {
            p.bound[end] = PK_PARAM_bound_infinite;
            continue;
        }
        gp_Pnt pts[3];
        for (int k = 0; k < 3; ++k) {
            const double o = otherLo + (otherHi - otherLo) * k / 2.0;
            pts[k] = inU ? surf->Value(at, o) : surf->Value(o, at);
        }
        const bool point = pts[0].Distance(pts[1]) < 1e-9 && pts[0].Distance(pts[2]) < 1e-9;
        p.bound[end] = point ? PK_PARAM_bound_degenerate : PK_PARAM_bound_finite;
    }
}

void finite(PK_PARAM_sf_t& p, double lo, double hi)
{
    p.range[0] = lo;
    p.range[1] = hi;
    p.periodic = PK_PARAM_periodic_no;
    p.bound[0] = p.bound[1] = PK_PARAM_bound_finite;
}

bool outside(const PK_PARAM_sf_t& p, double x, double slack)
{
    if (p.periodic == PK_PARAM_periodic_yes)
        return false;
    return (p.bound[0] != PK_PARAM_bound_infinite && x < p.range[0] - slack) ||
           (p.bound[1] != PK_PARAM_bound_infinite && x > p.range[1] + slack);
}

int* intsOf(Foreign& f)
{
    static int none = 0;
    return f.ints.empty() ? &none : f.ints.data();
}

double* realsOf(Foreign& f)
{
    static double none = 0;
    return f.reals.empty() ? &none : f.reals.data();
}

// A foreign range through slot 24 or 25; [0, 1] where the slot answers 3.
PK_ERROR_code_t foreignRange(Foreign& f, PK_FRU_fg_range_f slot, double* range, int n)
{
    for (int i = 0; i < n; i += 2) {
        range[i] = 0;
        range[i + 1] = 1;
    }
    if (!slot)
        return 0;
    int flags[2] = {0, 0}, ifail = 0;
    double got[4] = {0, 1, 0, 1};
    slot(intsOf(f), realsOf(f), &f.handle, got, flags, &ifail);
    if (ifail == 3)
        return 0;
    if (ifail != 0)
        return F7K_ERR_GEOMETRY;
    std::copy(got, got + n, range);
    return 0;
}

PK_TAG_t makeForeign(const char* routine, const char* key, int32_t nInts, const int32_t* ints,
                     int32_t nReals, const double* reals, bool surface)
{
    PK_TAG_t made = 0;
    pkCall(routine, [&](Session& s) -> PK_ERROR_code_t {
        if (!key || nInts < 0 || nReals < 0 || (nInts && !ints) || (nReals && !reals))
            return F7K_ERR_BAD_ARG;
        Kernel& k = kernel();
        const PK_FRU_fg_key_f slot = !k.fruRegistered ? nullptr
                                     : surface        ? k.fru.fgcrsu
                                                      : k.fru.fgcrcu;
        if (!slot)
            return F7K_ERR_GEOMETRY;
        Foreign f;
        f.ints.assign(ints, ints + nInts);
        f.reals.assign(reals, reals + nReals);
        int keylen = static_cast<int>(std::strlen(key)), ni = nInts, nr = nReals, unused = 0;
        int ifail = 0;
        slot(key, &keylen, &ni, intsOf(f), &nr, realsOf(f), &unused, &f.handle, &ifail);
        if (ifail != 0)
            return F7K_ERR_GEOMETRY;
        made = s.newTag(surface ? PK_CLASS_fsurf : PK_CLASS_fcurve);
        s.foreign[made] = std::move(f);
        return 0;
    });
    return made;
}

} // namespace

Handle(Geom_Surface) basisSurface(Handle(Geom_Surface) s)
{
    while (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s))
        s = t->BasisSurface();
    return s;
}

int32_t surfaceClass(const Handle(Geom_Surface)& surf)
{
    const Handle(Geom_Surface) s = basisSurface(surf);
    if (s->IsKind(STANDARD_TYPE(Geom_Plane)))
        return PK_CLASS_plane;
    if (s->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)))
        return PK_CLASS_cyl;
    if (s->IsKind(STANDARD_TYPE(Geom_ConicalSurface)))
        return PK_CLASS_cone;
    if (s->IsKind(STANDARD_TYPE(Geom_SphericalSurface)))
        return PK_CLASS_sphere;
    if (s->IsKind(STANDARD_TYPE(Geom_ToroidalSurface)))
        return PK_CLASS_torus;
    if (s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) ||
        s->IsKind(STANDARD_TYPE(Geom_BezierSurface)))
        return PK_CLASS_bsurf;
    return PK_CLASS_swept;
}

int32_t curveClass(const Handle(Geom_Curve)& curve)
{
    const Handle(Geom_Curve) c = basisCurve(curve);
    if (c->IsKind(STANDARD_TYPE(Geom_Line)))
        return PK_CLASS_line;
    if (c->IsKind(STANDARD_TYPE(Geom_Circle)))
        return PK_CLASS_circle;
    if (c->IsKind(STANDARD_TYPE(Geom_Ellipse)))
        return PK_CLASS_ellipse;
    return PK_CLASS_bcurve;
}

PK_ERROR_code_t surfParams(Session& s, PK_TAG_t surf, PK_PARAM_sf_t params[2])
{
    Entity* e = s.find(surf, {PK_CLASS_surf});
    if (!e)
        return F7K_ERR_NO_ENTITY;
    if (e->cls == PK_CLASS_fsurf) {
        double r[4];
        if (PK_ERROR_code_t rc = foreignRange(s.foreign[surf], kernel().fru.fgprsu, r, 4))
            return rc;
        finite(params[0], r[0], r[1]);
        finite(params[1], r[2], r[3]);
        return 0;
    }
    double u0, u1, v0, v1;
    e->surf->Bounds(u0, u1, v0, v1);
    describe(e->surf, true, u0, u1, e->surf->IsUPeriodic(), v0, v1, params[0]);
    describe(e->surf, false, v0, v1, e->surf->IsVPeriodic(), u0, u1, params[1]);
    return 0;
}

Entity* curveEntity(Session& s, PK_TAG_t tag, PK_TAG_t* curve)
{
    Entity* e = s.find(tag, {PK_CLASS_curve, PK_CLASS_edge});
    if (e && e->cls == PK_CLASS_edge) {
        tag = e->geom;
        e = s.find(tag, {PK_CLASS_curve});
    }
    if (curve)
        *curve = e ? tag : 0;
    return e;
}

PK_ERROR_code_t curveParam(Session& s, PK_TAG_t curve, PK_PARAM_sf_t& p)
{
    Entity* e = s.find(curve, {PK_CLASS_curve});
    if (!e)
        return F7K_ERR_NO_ENTITY;
    if (e->cls == PK_CLASS_fcurve) {
        double r[2];
        if (PK_ERROR_code_t rc = foreignRange(s.foreign[curve], kernel().fru.fgprcu, r, 2))
            return rc;
        finite(p, r[0], r[1]);
        return 0;
    }
    double lo = 0, hi = 0;
    bool periodic = false;
    if (!e->curve.IsNull()) {
        lo = e->curve->FirstParameter();
        hi = e->curve->LastParameter();
        periodic = e->curve->IsPeriodic();
    } else if (!e->curve2d.IsNull()) {
        lo = e->curve2d->FirstParameter();
        hi = e->curve2d->LastParameter();
        periodic = e->curve2d->IsPeriodic();
    } else if (Entity* b = s.find(e->geom, {PK_CLASS_bcurve})) {  // SP-curve
        lo = b->curve2d->FirstParameter();
        hi = b->curve2d->LastParameter();
    } else {
        return F7K_ERR_NO_ENTITY;
    }
    p.range[0] = lo;
    p.range[1] = hi;
    p.periodic = periodic ? PK_PARAM_periodic_yes : PK_PARAM_periodic_no;
    p.bound[0] = isInfinite(lo) ? PK_PARAM_bound_infinite : PK_PARAM_bound_finite;
    p.bound[1] = isInfinite(hi) ? PK_PARAM_bound_infinite : PK_PARAM_bound_finite;
    return 0;
}

namespace {

// What a normal of this length is multiplied by to make it unit: lengths of
// at most 1e-30 are not divided.
inline double inverseLength(double length)
{
    return length > 1e-30 ? 1 / length : 1;
}

// unitCross, inline for the evaluation below.
[[gnu::always_inline]] inline void unitCrossIn(const double* a, const double* b, double* n)
{
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    double len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 1e-30))
        len = 1;
    n[0] = x / len;
    n[1] = y / len;
    n[2] = z / len;
}

} // namespace

void unitCross(const double* a, const double* b, double* n)
{
    unitCrossIn(a, b, n);
}

namespace {

// The engine's points and vectors are three doubles and nothing else, so
// the engine can write them straight into the derivative array.
static_assert(sizeof(gp_Pnt) == 3 * sizeof(double) && sizeof(gp_Vec) == 3 * sizeof(double) &&
              std::is_standard_layout_v<gp_Vec> && std::is_trivially_copyable_v<gp_Vec> &&
              std::is_standard_layout_v<gp_Pnt> && std::is_trivially_copyable_v<gp_Pnt>);

gp_Pnt& pointAt(double* at)
{
    return *reinterpret_cast<gp_Pnt*>(at);
}

gp_Vec& vectorAt(double* at)
{
    return *reinterpret_cast<gp_Vec*>(at);
}

// The (m + 1) x (m + 1) array of an engine surface, u derivatives varying
// fastest, from as few engine calls as give them all (none for what the
// surface's kind makes zero), written by the engine in place; the normal,
// when asked, from the first derivatives as soon as the engine gave them.
// Inline in the evaluation entry points, for each order, so that the
// array's offsets are constants.
template <int32_t m>
[[gnu::always_inline]] inline void evalGeomSurface(const Geom_Surface& surf, double u, double v,
                                                   const Entity::SurfRange& r, double* p, double* normal)
{
    static_assert(m >= 0 && m <= 2);
    auto zero = [](double* at) { at[0] = at[1] = at[2] = 0; };
    constexpr int n = m + 1;
    auto at = [p](int i, int j) { return p + 3 * (i + n * j); };
    using Normal = Entity::SurfRange::Normal;
    // A cone's factor depends on v alone (the engine's radius at v, by the
    // same sum): its division runs beside the engine's call rather than
    // after it.
    double k = r.normalK;
    Normal form = r.normal;
    if (normal && form == Normal::Cone) {
        // At the apex the engine's radius and this one may differ in sign or
        // size by their rounding: the cross product's own length there.
        const double radius = r.coneR + v * r.coneSin;
        if (std::fabs(radius) > 1e-12 * (std::fabs(r.coneR) + std::fabs(v * r.coneSin)))
            k = 1 / std::fabs(radius);
        else
            form = Normal::Cross;
    }
    auto unitNormal = [&]() __attribute__((always_inline)) {
        switch (form) {
        case Normal::Fixed:
            normal[0] = r.fixedNormal[0];
            normal[1] = r.fixedNormal[1];
            normal[2] = r.fixedNormal[2];
            return;
        case Normal::Scaled:
        case Normal::Cone: {
            const double* a = at(1, 0);
            const double* b = at(0, 1);
            normal[0] = (a[1] * b[2] - a[2] * b[1]) * k;
            normal[1] = (a[2] * b[0] - a[0] * b[2]) * k;
            normal[2] = (a[0] * b[1] - a[1] * b[0]) * k;
            return;
        }
        case Normal::SecondV:
            if constexpr (m >= 2) {
                // The signed radius of the u circle, from Pv's part along the
                // main axis (r cos v): Pu x Pv turns with its sign (past a
                // sphere's pole, on a spindle torus's inner part), and where
                // it is lost in rounding only the cross product tells.
                const double* pv = at(0, 1);
                const double* z = r.mainAxis;
                const double rho = r.secondVShift + (pv[0] * z[0] + pv[1] * z[1] + pv[2] * z[2]);
                if (std::fabs(rho) > r.secondVMargin) {
                    const double* vv = at(0, 2);
                    const double kk = rho > 0 ? k : -k;
                    normal[0] = vv[0] * kk;
                    normal[1] = vv[1] * kk;
                    normal[2] = vv[2] * kk;
                    return;
                }
            }
            break;
        case Normal::Cross:
            break;
        }
        unitCrossIn(at(1, 0), at(0, 1), normal);
    };
    if (r.spans) {
        spanEval(*r.spans, u, v, m, p);
        if (normal && m > 0)
            unitCrossIn(at(1, 0), at(0, 1), normal);
        return;
    }
    if constexpr (m == 0) {
        surf.D0(u, v, pointAt(p));
    } else if constexpr (m == 1) {
        surf.D1(u, v, pointAt(p), vectorAt(at(1, 0)), vectorAt(at(0, 1)));
        if (normal)
            unitNormal();
        if (r.sameV)
            zero(at(1, 1));
        else
            put(at(1, 1), surf.DN(u, v, 1, 1).XYZ());
    } else {
        if (r.sameV) {
            surf.D2(u, v, pointAt(p), vectorAt(at(1, 0)), vectorAt(at(0, 1)), vectorAt(at(2, 0)),
                    vectorAt(at(0, 2)), vectorAt(at(1, 1)));
            zero(at(2, 1));
            zero(at(1, 2));
        } else if (r.revolution) {
            // With e(u) the unit radial direction, P = c + r(v) e(u) + z(v) axis:
            // d/du of r e is axis x (r e), d2/du2 of it -(r e).
            surf.D2(u, v, pointAt(p), vectorAt(at(1, 0)), vectorAt(at(0, 1)), vectorAt(at(2, 0)),
                    vectorAt(at(0, 2)), vectorAt(at(1, 1)));
            const double* w = r.axis;
            auto radialBack = [w](const double* x, double* to) {
                const double along = x[0] * w[0] + x[1] * w[1] + x[2] * w[2];
                to[0] = along * w[0] - x[0];
                to[1] = along * w[1] - x[1];
                to[2] = along * w[2] - x[2];
            };
            const double* pv = at(0, 1);
            const double* pvv = at(0, 2);
            radialBack(pv, at(2, 1));
            double* puvv = at(1, 2);
            puvv[0] = w[1] * pvv[2] - w[2] * pvv[1];
            puvv[1] = w[2] * pvv[0] - w[0] * pvv[2];
            puvv[2] = w[0] * pvv[1] - w[1] * pvv[0];
            if (normal)
                unitNormal();
            if (r.straightV)
                zero(at(2, 2));
            else
                radialBack(pvv, at(2, 2));
            return;
        } else {
            gp_Vec duuu, dvvv;  // beyond the array
            surf.D3(u, v, pointAt(p), vectorAt(at(1, 0)), vectorAt(at(0, 1)), vectorAt(at(2, 0)),
                    vectorAt(at(0, 2)), vectorAt(at(1, 1)), duuu, dvvv, vectorAt(at(2, 1)), vectorAt(at(1, 2)));
        }
        if (normal)
            unitNormal();
        if (r.straightV)
            zero(at(2, 2));
        else
            put(at(2, 2), surf.DN(u, v, 2, 2).XYZ());
    }
}

// What an engine surface's kind lets evaluation skip or take in closed
// form: the v flags, the turning axis and the unit normal's form (see
// Entity::SurfRange).
void learnKind(const Geom_Surface& basis, Entity::SurfRange& r)
{
    using Normal = Entity::SurfRange::Normal;
    r.sameV = r.straightV = r.revolution = false;
    r.normal = Normal::Cross;
    r.normalK = 1;
    if (dynamic_cast<const Geom_SurfaceOfLinearExtrusion*>(&basis)) {
        r.sameV = r.straightV = true;
        return;
    }
    const auto* elementary = dynamic_cast<const Geom_ElementarySurface*>(&basis);
    if (!elementary)
        return;
    const gp_Ax3 frame = elementary->Position();
    const gp_XYZ x = frame.XDirection().XYZ(), y = frame.YDirection().XYZ();
    if (dynamic_cast<const Geom_Plane*>(&basis)) {
        // Pu and Pv are the frame's x and y at every point.
        const double a[3] = {x.X(), x.Y(), x.Z()}, b[3] = {y.X(), y.Y(), y.Z()};
        unitCrossIn(a, b, r.fixedNormal);
        r.normal = Normal::Fixed;
        r.sameV = r.straightV = true;
        return;
    }
    // The frame's x cross its y: the axis, or its reverse in a left-handed
    // frame, which turns u the same way.
    const gp_XYZ w = x.Crossed(y);
    r.axis[0] = w.X();
    r.axis[1] = w.Y();
    r.axis[2] = w.Z();
    const double hand = frame.Direct() ? 1 : -1;
    if (const auto* cyl = dynamic_cast<const Geom_CylindricalSurface*>(&basis)) {
        r.normalK = inverseLength(cyl->Radius());
        r.normal = Normal::Scaled;
        r.sameV = r.straightV = r.revolution = true;
    } else if (const auto* cone = dynamic_cast<const Geom_ConicalSurface*>(&basis)) {
        // Pu x Pv is (R + v sin a) times a unit vector.
        r.coneR = cone->RefRadius();
        r.coneSin = std::sin(cone->SemiAngle());
        r.normal = Normal::Cone;
        r.straightV = r.revolution = true;
    } else if (const auto* sphere = dynamic_cast<const Geom_SphericalSurface*>(&basis)) {
        // Pu x Pv is -hand R cos v Pvv.
        if (sphere->Radius() > 1e-30) {
            r.normalK = -hand / sphere->Radius();
            r.normal = Normal::SecondV;
            r.secondVShift = 0;
            r.secondVMargin = 1e-12 * sphere->Radius();
        }
        r.revolution = true;
    } else if (const auto* torus = dynamic_cast<const Geom_ToroidalSurface*>(&basis)) {
        // Pu x Pv is -hand (R + r cos v) Pvv, for a spindle torus too.
        if (torus->MinorRadius() > 1e-30) {
            r.normalK = -hand / torus->MinorRadius();
            r.normal = Normal::SecondV;
            r.secondVShift = torus->MajorRadius();
            r.secondVMargin = 1e-12 * (torus->MajorRadius() + torus->MinorRadius());
        }
        r.revolution = true;
    }
    const gp_XYZ z = frame.Direction().XYZ();
    r.mainAxis[0] = z.X();
    r.mainAxis[1] = z.Y();
    r.mainAxis[2] = z.Z();
}

// The limits of an engine surface's range and what its kind allows, from
// its current surface object.
[[gnu::noinline]] void learnRange(Entity& e)
{
    // Only the ranges matter here, not which ends are degenerate; a
    // periodic direction takes any parameter, an infinite end any beyond it.
    Entity::SurfRange& r = e.range;
    double bounds[2][2];
    e.surf->Bounds(bounds[0][0], bounds[0][1], bounds[1][0], bounds[1][1]);
    const bool periodic[2] = {e.surf->IsUPeriodic(), e.surf->IsVPeriodic()};
    constexpr double kAny = std::numeric_limits<double>::infinity();
    for (int d = 0; d < 2; ++d) {
        const bool any = periodic[d];
        r.lo[d] = any || isInfinite(bounds[d][0]) ? -kAny : bounds[d][0] - kBoundSlack;
        r.hi[d] = any || isInfinite(bounds[d][1]) ? kAny : bounds[d][1] + kBoundSlack;
    }
    const Handle(Geom_Surface) basis = basisSurface(e.surf);
    learnKind(*basis, r);
    r.spans = spanCacheOf(basis);
    r.of = e.surf.get();
}

// A foreign surface through the frustrum's evaluator.
[[gnu::noinline]] PK_ERROR_code_t evalForeignSurface(Session& s, PK_TAG_t surf, double u, double v, int32_t m,
                                                     double* p, double* normal)
{
    const int n = m + 1;
    PK_PARAM_sf_t params[2];
    if (PK_ERROR_code_t rc = surfParams(s, surf, params))
        return rc;
    if (outside(params[0], u, kBoundSlack) || outside(params[1], v, kBoundSlack))
        return PK_ERROR_bad_parameter;
    Foreign& f = s.foreign[surf];
    const PK_FRU_fg_eval_surf_f slot = kernel().fru.fgevsu;
    if (!slot)
        return F7K_ERR_GEOMETRY;
    std::vector<double> out(3 * n * n, 0.0);
    int nu = m, nv = m, layout = 2, ifail = 0;
    slot(intsOf(f), realsOf(f), &f.handle, &u, &v, &nu, &nv, &layout, out.data(), &ifail);
    if (ifail == 2)
        return PK_ERROR_cant_get_derivs;
    if (ifail != 0)
        return F7K_ERR_GEOMETRY;
    std::copy(out.begin(), out.end(), p);
    if (normal)
        unitCross(p + 3, p + 3 * (m + 1), normal);
    return 0;
}

// evalSurface for m from 0 to 2 and a given p, inline in the evaluation
// entry points.
[[gnu::always_inline]] inline PK_ERROR_code_t evalSurfaceIn(Session& s, PK_TAG_t surf, double u, double v, int32_t m,
                                                           double* p, double* normal)
{
    Entity* e = s.find(surf, {PK_CLASS_surf});
    if (!e)
        return F7K_ERR_NO_ENTITY;
    if (e->cls == PK_CLASS_fsurf)
        return evalForeignSurface(s, surf, u, v, m, p, normal);
    const Entity::SurfRange& r = e->range;
    if (r.of != e->surf.get())
        learnRange(*e);
    if (u < r.lo[0] || u > r.hi[0] || v < r.lo[1] || v > r.hi[1])
        return PK_ERROR_bad_parameter;
    switch (m) {
    case 0: evalGeomSurface<0>(*e->surf, u, v, r, p, normal); break;
    case 1: evalGeomSurface<1>(*e->surf, u, v, r, p, normal); break;
    default: evalGeomSurface<2>(*e->surf, u, v, r, p, normal); break;
    }
    return 0;
}

} // namespace

PK_ERROR_code_t evalSurface(Session& s, PK_TAG_t surf, double u, double v, int32_t m, double* p,
                            double* normal)
{
    if (m < 0 || !p)
        return F7K_ERR_BAD_ARG;
    if (m > 2)
        return PK_ERROR_cant_get_derivs;
    return evalSurfaceIn(s, surf, u, v, m, p, normal);
}

PK_ERROR_code_t evalCurve(Session& s, PK_TAG_t curve, double t, int32_t n, double* out)
{
    if (n < 0 || !out)
        return F7K_ERR_BAD_ARG;
    if (n > 3)
        return PK_ERROR_cant_get_derivs;
    PK_PARAM_sf_t p;
    if (PK_ERROR_code_t rc = curveParam(s, curve, p))
        return rc;
    const bool bounded = p.bound[0] == PK_PARAM_bound_finite && p.bound[1] == PK_PARAM_bound_finite;
    if (bounded && outside(p, t, kBoundSlack * std::max(p.range[1] - p.range[0], 0.0)))
        return PK_ERROR_bad_parameter;
    Entity& e = s.ents[curve];
    if (e.cls == PK_CLASS_fcurve) {
        Foreign& f = s.foreign[curve];
        const PK_FRU_fg_eval_curve_f slot = kernel().fru.fgevcu;
        if (!slot)
            return F7K_ERR_GEOMETRY;
        std::vector<double> r(3 * (n + 1), 0.0);
        int nd = n, ifail = 0;
        slot(intsOf(f), realsOf(f), &f.handle, &t, &nd, r.data(), &ifail);
        if (ifail == 2)
            return PK_ERROR_cant_get_derivs;
        if (ifail != 0)
            return F7K_ERR_GEOMETRY;
        std::copy(r.begin(), r.end(), out);
        return 0;
    }
    if (!e.curve.IsNull()) {
        put(out, e.curve->Value(t).XYZ());
        for (int k = 1; k <= n; ++k)
            put(out + 3 * k, e.curve->DN(t, k).XYZ());
        return 0;
    }
    if (!e.curve2d.IsNull()) {
        const gp_Pnt2d q = e.curve2d->Value(t);
        put(out, gp_XYZ(q.X(), q.Y(), 0));
        for (int k = 1; k <= n; ++k) {
            const gp_Vec2d d = e.curve2d->DN(t, k);
            put(out + 3 * k, gp_XYZ(d.X(), d.Y(), 0));
        }
        return 0;
    }
    // An SP-curve: its B-curve on its surface.
    Entity* b = s.find(e.geom, {PK_CLASS_bcurve});
    Entity* sf = s.find(e.owner, {PK_CLASS_surf});
    if (!b || !sf || sf->surf.IsNull())
        return F7K_ERR_GEOMETRY;
    Adaptor3d_CurveOnSurface cos(new Geom2dAdaptor_Curve(b->curve2d),
                                 new GeomAdaptor_Surface(sf->surf));
    gp_Pnt q;
    gp_Vec d1, d2, d3;
    cos.D3(t, q, d1, d2, d3);
    const gp_XYZ all[4] = {q.XYZ(), d1.XYZ(), d2.XYZ(), d3.XYZ()};
    for (int k = 0; k <= n; ++k)
        put(out + 3 * k, all[k]);
    return 0;
}

void edgeBounds(const Entity& edge, double& first, double& last)
{
    first = last = 0;
    BRep_Tool::Range(TopoDS::Edge(edge.shape), first, last);
}

void faceBox(const TopoDS_Face& face, double box[4])
{
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    TopoDS_Iterator it(face);
    if (it.More()) {
        BRepTools::UVBounds(face, u0, u1, v0, v1);
    } else {
        BRep_Tool::Surface(face)->Bounds(u0, u1, v0, v1);
    }
    box[0] = u0;
    box[1] = v0;
    box[2] = u1;
    box[3] = v1;
}

PK_TAG_t newBCurve2d(Session& s, const Handle(Geom2d_BSplineCurve)& c)
{
    const PK_TAG_t t = s.newTag(PK_CLASS_bcurve);
    s.ents[t].curve2d = c;
    return t;
}

} // namespace f7k

using namespace f7k;

extern "C" {

PK_ERROR_code_t PK_SURF_eval(PK_TAG_t surf, double u, double v, int32_t m, double* p)
{
    return pkCall("PK_SURF_eval",
                  [&](Session& s) -> PK_ERROR_code_t {
                      if (m < 0 || !p)
                          return F7K_ERR_BAD_ARG;
                      if (m > 2)
                          return PK_ERROR_cant_get_derivs;
                      return evalSurfaceIn(s, surf, u, v, m, p, nullptr);
                  });
}

// Scalar loads: the engine has just stored its vectors a double at a time
// when the normal is worked out from them. On the kernel-face benchmark,
// without them here: cylinder 1.25x against 1.20x, cone 1.36x against 1.13x
// (medians of three alternated runs); without them here and in the
// dispatcher: cylinder 1.34x against 1.23x, cone 1.50x against 1.22x,
// sphere 1.40x against 1.22x (four).
F7_SCALAR_LOADS PK_ERROR_code_t PK_SURF_eval_with_normal(PK_TAG_t surf, double u, double v, int32_t m, double* p,
                                                         double normal[3])
{
    return pkCall("PK_SURF_eval_with_normal",
                  [&](Session& s) F7_SCALAR_LOADS -> PK_ERROR_code_t {
                      if (!p || !normal || m < 0)
                          return F7K_ERR_BAD_ARG;
                      if (m > 2)
                          return PK_ERROR_cant_get_derivs;
                      if (m > 0)
                          return evalSurfaceIn(s, surf, u, v, m, p, normal);
                      // The normal needs the first derivatives even where m is 0.
                      double first[3 * 2 * 2];
                      if (PK_ERROR_code_t rc = evalSurfaceIn(s, surf, u, v, 1, first, normal))
                          return rc;
                      std::copy(first, first + 3, p);
                      return 0;
                  });
}

PK_TAG_t KsForeignCurve(const char* key, int32_t n_ints, const int32_t* ints, int32_t n_reals,
                        const double* reals)
{
    return makeForeign("KsForeignCurve", key, n_ints, ints, n_reals, reals, false);
}

PK_TAG_t KsForeignSurface(const char* key, int32_t n_ints, const int32_t* ints, int32_t n_reals,
                          const double* reals)
{
    return makeForeign("KsForeignSurface", key, n_ints, ints, n_reals, reals, true);
}

} // extern "C"
