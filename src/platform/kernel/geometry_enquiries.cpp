// Geometry enquiries: the surfaces of faces and their boxes, parameter
// descriptions, curve evaluation, the curves of edges and fins,
// polylines of curves and the parameters of fins on their faces.
#include "platform/kernel/kernel_geometry.h"

#include <BRep_Tool.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_SphericalSurface.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <cmath>

namespace f7k {
namespace {

constexpr double kIntervalLimit = 1e5;   // PK_CURVE_ask_interval of an unbounded curve
constexpr double kBoundsLimit = 1e20;    // OUGEEF of an unbounded curve

// Replaces an infinite bound by the limit with the same sign. A finite value passes unchanged,
// even one larger than the limit.
double limited(double x, double limit)
{
    return isInfinite(x) ? (x < 0 ? -limit : limit) : x;
}

// Serves the three face enquiries. A null orientation means that the caller does not want it, so a
// routine that does must check its own pointer first.
PK_ERROR_code_t surfOfFace(Session& s, PK_TAG_t face, PK_TAG_t* surf, PK_LOGICAL_t* orientation)
{
    if (!surf)
        return F7K_ERR_BAD_ARG;
    Entity* f = s.find(face, {PK_CLASS_face});
    if (!f)
        return F7K_ERR_NO_ENTITY;
    *surf = f->geom;
    if (orientation)
        *orientation = f->shape.Orientation() == TopAbs_REVERSED ? 0 : 1;
    // A face without a surface is an error, but surf has by then been set to 0 and the orientation
    // filled in.
    return f->geom ? 0 : F7K_ERR_GEOMETRY;
}

// The curve, sense and bounds of an edge or fin.
PK_ERROR_code_t curveOfTopology(Session& s, const Entity& e, int* tag, int* sense, double* bounds)
{
    // A fin has no curve of its own and borrows that of its edge.
    const Entity* edge = e.cls == PK_CLASS_edge ? &e : s.find(e.edge, {PK_CLASS_edge});
    if (!edge)
        return F7K_ERR_NO_ENTITY;
    *tag = edge->geom;
    *sense = e.cls == PK_CLASS_fin && !e.positive ? 0 : 1;
    // The bounds are the edge's whichever was asked about, so its fins share the same curve and
    // bounds and only sense tells them apart. They are filled in even when the edge has no curve
    // and the call then fails.
    edgeBounds(*edge, bounds[0], bounds[1]);
    return edge->geom ? 0 : F7K_ERR_GEOMETRY;
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

PK_ERROR_code_t PK_FACE_ask_surf(PK_TAG_t face, PK_TAG_t* surf)
{
    return pkCall("PK_FACE_ask_surf",
                  [&](Session& s) { return surfOfFace(s, face, surf, nullptr); });
}

PK_ERROR_code_t PK_FACE_ask_oriented_surf(PK_TAG_t face, PK_TAG_t* surf, PK_LOGICAL_t* orientation)
{
    return pkCall("PK_FACE_ask_oriented_surf", [&](Session& s) -> PK_ERROR_code_t {
        // This has to be tested here, since surfOfFace would take null as a wish to leave the
        // orientation out.
        if (!orientation)
            return F7K_ERR_BAD_ARG;
        return surfOfFace(s, face, surf, orientation);
    });
}

void IDSOFF(int* face, int* surf, int* ifail)
{
    kiCall("IDSOFF", ifail, [&](Session& s) -> int32_t {
        if (!face)
            return F7K_ERR_BAD_ARG;
        return surfOfFace(s, *face, surf, nullptr);
    });
}

PK_ERROR_code_t PK_FACE_find_uvbox(PK_TAG_t face, double box[4])
{
    return pkCall("PK_FACE_find_uvbox", [&](Session& s) -> PK_ERROR_code_t {
        if (!box)
            return F7K_ERR_BAD_ARG;
        Entity* f = s.find(face, {PK_CLASS_face});
        if (!f)
            return F7K_ERR_NO_ENTITY;
        faceBox(TopoDS::Face(f->shape), box);
        // Callers get finite numbers even where the face's box is open: an infinite side comes
        // back as 1e5 or -1e5.
        for (int i = 0; i < 4; ++i)
            box[i] = limited(box[i], kIntervalLimit);
        return 0;
    });
}

PK_ERROR_code_t PK_SURF_ask_faces(PK_TAG_t surf, int32_t* n, PK_TAG_t** faces)
{
    return pkCall("PK_SURF_ask_faces", [&](Session& s) -> PK_ERROR_code_t {
        if (!n)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(surf, {PK_CLASS_surf});
        if (!e)
            return F7K_ERR_NO_ENTITY;
        std::vector<PK_TAG_t> out;
        // Only faces of the surface's own part are looked at. When that part has no record the
        // answer is an empty list, not an error.
        if (auto it = s.parts.find(e->part); it != s.parts.end())
            for (PK_TAG_t f : it->second.faces)
                if (s.ents[f].geom == surf)
                    out.push_back(f);
        return handOut(out, n, faces) ? 0 : F7K_ERR_FILE;
    });
}

PK_ERROR_code_t PK_SURF_ask_params(PK_TAG_t surf, PK_PARAM_sf_t params[2])
{
    return pkCall("PK_SURF_ask_params", [&](Session& s) -> PK_ERROR_code_t {
        if (!params)
            return F7K_ERR_BAD_ARG;
        // surfParams is left to judge the tag, and its error is passed on unchanged.
        if (PK_ERROR_code_t rc = surfParams(s, surf, params))
            return rc;
        // Both directions are limited in place, by reference into the caller's structures.
        for (int d = 0; d < 2; ++d)
            for (double& x : params[d].range)
                x = limited(x, kIntervalLimit);
        return 0;
    });
}

PK_ERROR_code_t PK_SURF_parameterise_vector(PK_TAG_t surf, const double point[3], double uv[2])
{
    return pkCall("PK_SURF_parameterise_vector", [&](Session& s) -> PK_ERROR_code_t {
        if (!point || !uv)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(surf, {PK_CLASS_surf});
        if (!e)
            return F7K_ERR_NO_ENTITY;
        if (e->surf.IsNull())
            return F7K_ERR_GEOMETRY;
        GeomAPI_ProjectPointOnSurf proj(gp_Pnt(point[0], point[1], point[2]), e->surf);
        // This must come before the distance is asked for, because a projection that found no
        // points has no lowest distance and would raise an exception.
        if (proj.NbPoints() == 0)
            return PK_ERROR_not_on_surface;
        // The point has to lie on the surface to within 1e-5 in model units. One that is 2e-5 away
        // is refused rather than moved onto the surface.
        if (proj.LowerDistance() > 1e-5)
            return PK_ERROR_not_on_surface;
        // Of several projections the nearest is used. The shift that follows works on the finished
        // pair in place, so it has to come last.
        proj.LowerDistanceParameters(uv[0], uv[1]);
        shiftParams("PK_SURF_parameterise_vector", uv);
        return 0;
    });
}

PK_ERROR_code_t PK_SPHERE_ask(PK_TAG_t sphere, PK_SPHERE_sf_t* sf)
{
    return pkCall("PK_SPHERE_ask", [&](Session& s) -> PK_ERROR_code_t {
        if (!sf)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(sphere, {PK_CLASS_sphere});
        if (!e)
            return F7K_ERR_NO_ENTITY;
        // The basis surface is taken first because a sphere may be held as a trimmed surface, as
        // cutToBox makes them, and casting that directly to a sphere would give null.
        auto sp = Handle(Geom_SphericalSurface)::DownCast(basisSurface(e->surf));
        if (sp.IsNull())
            return F7K_ERR_GEOMETRY;
        const gp_Ax3& ax = sp->Position();
        // The two arrays run in step: location, axis, then reference direction. Changing the order
        // of one means changing the other.
        const gp_XYZ v[3] = {ax.Location().XYZ(), ax.Direction().XYZ(), ax.XDirection().XYZ()};
        double* to[3] = {sf->location, sf->axis, sf->ref_direction};
        for (int i = 0; i < 3; ++i) {
            to[i][0] = v[i].X();
            to[i][1] = v[i].Y();
            to[i][2] = v[i].Z();
        }
        sf->radius = sp->Radius();
        return 0;
    });
}

PK_ERROR_code_t PK_CURVE_ask_interval(PK_TAG_t curve, double interval[2])
{
    return pkCall("PK_CURVE_ask_interval", [&](Session& s) -> PK_ERROR_code_t {
        if (!interval)
            return F7K_ERR_BAD_ARG;
        // A local copy is used so that the caller's interval is untouched when the curve is
        // refused.
        PK_PARAM_sf_t p;
        if (PK_ERROR_code_t rc = curveParam(s, curve, p))
            return rc;
        interval[0] = limited(p.range[0], kIntervalLimit);
        interval[1] = limited(p.range[1], kIntervalLimit);
        return 0;
    });
}

PK_ERROR_code_t PK_CURVE_ask_param(PK_TAG_t curve, PK_PARAM_sf_t* param)
{
    return pkCall("PK_CURVE_ask_param", [&](Session& s) -> PK_ERROR_code_t {
        if (!param)
            return F7K_ERR_BAD_ARG;
        if (PK_ERROR_code_t rc = curveParam(s, curve, *param))
            return rc;
        // An unbounded curve gives the same limits of 1e5 here as in PK_CURVE_ask_interval, so the
        // two enquiries agree.
        for (double& x : param->range)
            x = limited(x, kIntervalLimit);
        return 0;
    });
}

// The answer is 0 for each curve that is found. It goes with PK_CURVE_convert_parm_to_pk, which
// hands the parameter back unchanged; the two must be changed together.
PK_ERROR_code_t PK_CURVE_ask_parm_different(PK_TAG_t curve, PK_LOGICAL_t* different)
{
    return pkCall("PK_CURVE_ask_parm_different", [&](Session& s) -> PK_ERROR_code_t {
        if (!different)
            return F7K_ERR_BAD_ARG;
        if (!s.find(curve, {PK_CLASS_curve}))
            return F7K_ERR_NO_ENTITY;
        *different = 0;
        return 0;
    });
}

PK_ERROR_code_t PK_CURVE_convert_parm_to_pk(PK_TAG_t curve, double t, double* pk_t)
{
    return pkCall("PK_CURVE_convert_parm_to_pk", [&](Session& s) -> PK_ERROR_code_t {
        if (!pk_t)
            return F7K_ERR_BAD_ARG;
        // The curve is checked although its data is not used, so that a bad tag is still reported.
        if (!s.find(curve, {PK_CLASS_curve}))
            return F7K_ERR_NO_ENTITY;
        *pk_t = t;
        return 0;
    });
}

void OUGEEF(int* entity, int* enquiry, int* tag, int* sense, double bounds[2], int* ifail)
{
    kiCall("OUGEEF", ifail, [&](Session& s) -> int32_t {
        // Enquiry 0 asks about topology and 1 about geometry. Other values are refused before the
        // entity is looked up.
        if (!entity || !enquiry || !tag || !sense || !bounds || (*enquiry != 0 && *enquiry != 1))
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(*entity);
        if (!e)
            return F7K_ERR_NO_ENTITY;
        // An edge is answered from its topology under either enquiry. A fin is answered so only
        // under 0; under 1 its tag goes on to curveParam like that of a curve.
        if (*enquiry == 0 || e->cls == PK_CLASS_edge) {
            if (e->cls != PK_CLASS_edge && e->cls != PK_CLASS_fin)
                return F7K_ERR_NO_ENTITY;
            return curveOfTopology(s, *e, tag, sense, bounds);
        }
        PK_PARAM_sf_t p;
        if (PK_ERROR_code_t rc = curveParam(s, *entity, p))
            return rc;
        *tag = *entity;
        *sense = 1;
        // An infinite end becomes 1e20 here, not the 1e5 of the PK enquiries. Bounds that come
        // from an edge or fin have returned above and do not pass through this limit.
        bounds[0] = limited(p.range[0], kBoundsLimit);
        bounds[1] = limited(p.range[1], kBoundsLimit);
        return 0;
    });
}

void ENPOPC(int* curve, double* t, int* n, double* result, int* ifail)
{
    kiCall("ENPOPC", ifail, [&](Session& s) -> int32_t {
        if (!curve || !t || !n)
            return F7K_ERR_BAD_ARG;
        // The code from evalCurve is the routine's own result, with no translation in between.
        return evalCurve(s, *curve, *t, *n, result);
    });
}

void ENCUPA(int* curve, double interval[2], int* form, int* ifail)
{
    kiCall("ENCUPA", ifail, [&](Session& s) -> int32_t {
        if (!curve || !interval || !form)
            return F7K_ERR_BAD_ARG;
        PK_PARAM_sf_t p;
        if (PK_ERROR_code_t rc = curveParam(s, *curve, p))
            return rc;
        interval[0] = limited(p.range[0], kBoundsLimit);
        interval[1] = limited(p.range[1], kBoundsLimit);
        // The entity can be indexed directly because curveParam has already succeeded for this
        // tag.
        const int32_t cls = s.ents[*curve].cls;
        *form = KI_FORM_open;
        // Only a curve marked periodic leaves the open form. Circles and ellipses are then closed
        // conics, and other periodic curves count as periodic B-curves.
        if (p.periodic == PK_PARAM_periodic_yes)
            *form = cls == PK_CLASS_circle || cls == PK_CLASS_ellipse ? KI_FORM_closed_conic
                                                                      : KI_FORM_periodic_bcurve;
        return 0;
    });
}

void OUCOCU(int* curve, double bounds[2], double* tolerance, int* list, int* count, int* ifail)
{
    kiCall("OUCOCU", ifail, [&](Session& s) -> int32_t {
        // The bounds must increase; equal ends or a NaN are refused by the negated comparison.
        if (!curve || !bounds || !tolerance || *tolerance <= 0 || !list || !count ||
            !(bounds[0] < bounds[1]))
            return F7K_ERR_BAD_ARG;
        Entity* e = curveEntity(s, *curve);
        if (!e)
            return F7K_ERR_NO_ENTITY;
        // An entity that is found but carries no curve is a bad argument, not a missing entity.
        if (e->curve.IsNull())
            return F7K_ERR_BAD_ARG;
        GeomAdaptor_Curve c(e->curve, bounds[0], bounds[1]);
        // Points are placed so that the polyline turns by at most about 0.5 radians between chords
        // and strays from the curve by about the tolerance. The final 2 is the least number of
        // points, which is what a straight line gets.
        GCPnts_TangentialDeflection poly(c, bounds[0], bounds[1], 0.5, *tolerance, 2);
        std::vector<double> xyz;
        for (int i = 1; i <= poly.NbPoints(); ++i) {
            const gp_Pnt q = poly.Value(i);
            // Coordinates are stored flat, three reals a point, while count gives points. Five
            // points make 15 reals, and the third starts at first = 7 when read with GTRLLI.
            xyz.insert(xyz.end(), {q.X(), q.Y(), q.Z()});
        }
        *list = s.newTag(PK_CLASS_list);
        // The list is made after the polyline is complete, so the earlier refusals leave none
        // behind. The empty braces are its unused tags.
        s.lists[*list] = KiList{KI_LIST_real, {}, std::move(xyz)};
        *count = poly.NbPoints();
        return 0;
    });
}

PK_ERROR_code_t PK_FIN_ask_geometry(PK_TAG_t fin, PK_TAG_t* curve)
{
    return pkCall("PK_FIN_ask_geometry", [&](Session& s) -> PK_ERROR_code_t {
        if (!curve)
            return F7K_ERR_BAD_ARG;
        Entity* f = s.find(fin, {PK_CLASS_fin});
        if (!f)
            return F7K_ERR_NO_ENTITY;
        // The curve is reached through the fin's edge. When there is none, the caller gets 0
        // together with the error.
        Entity* edge = s.find(f->edge, {PK_CLASS_edge});
        *curve = edge ? edge->geom : 0;
        return *curve ? 0 : F7K_ERR_GEOMETRY;
    });
}

PK_ERROR_code_t PK_FIN_find_surf_parameters(PK_TAG_t fin, double t, double uv[2])
{
    return pkCall("PK_FIN_find_surf_parameters", [&](Session& s) -> PK_ERROR_code_t {
        if (!uv)
            return F7K_ERR_BAD_ARG;
        Entity* f = s.find(fin, {PK_CLASS_fin});
        if (!f)
            return F7K_ERR_NO_ENTITY;
        // Ownership goes up two steps, from fin to loop and from loop to face. The face is needed
        // because an edge has a separate parameter-space curve for each face it bounds.
        const Entity& face = s.ents[s.ents[f->owner].owner];
        double first = 0, last = 0;
        // The fin's shape is the edge as this loop uses it, so a seam edge
        // gives the parameter-space curve of this side.
        const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(
            TopoDS::Edge(f->shape), TopoDS::Face(face.shape), first, last);
        // Null means the edge has no parameter-space curve on this face and none could be worked
        // out.
        if (pc.IsNull())
            return F7K_ERR_GEOMETRY;
        // The parameter is used as given, on the understanding that the edge's curve in space and
        // its curve on the face run with the same parameter. The range in first and last is
        // fetched only because the call returns it.
        const gp_Pnt2d q = pc->Value(t);
        uv[0] = q.X();
        uv[1] = q.Y();
        // The same adjustment is made as in PK_SURF_parameterise_vector, under this routine's own
        // name, after both values are in place.
        shiftParams("PK_FIN_find_surf_parameters", uv);
        return 0;
    });
}

} // extern "C"
