// Points against topology: where a (u, v) lies in a face, the nearest of
// some curves or edges to a point, the nearest point of a face, and the
// amounts (area, volume, length) of faces, bodies and edges.
#include "platform/kernel/kernel_geometry.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Extrema_ExtPC.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <limits>

namespace f7k {
namespace {

// How near a (u, v) may be to the face's boundary and still count as lying on it.
constexpr double kClassifyTolerance = 1e-7;

// The infinite distance lets the first point measured win, and entity 0 means that no point has
// been found yet.
struct Nearest {
    PK_TAG_t entity = 0;
    double param = 0, distance = std::numeric_limits<double>::infinity();
    gp_Pnt point;
};

// The nearest point of one curve or edge, within the edge's bounds; ties
// go to the parameter nearer the hint.
bool nearestOn(Session& s, PK_TAG_t tag, const gp_Pnt& p, const double* hint, Nearest& best)
{
    Entity* e = s.find(tag, {PK_CLASS_curve, PK_CLASS_edge});
    Entity* c = curveEntity(s, tag);
    // False means that the tag is no curve or edge, or has no curve geometry; best is then left as
    // it was.
    if (!e || !c || c->curve.IsNull())
        return false;
    // A curve is searched over its whole range; for an edge, edgeBounds gets the chance to narrow
    // it.
    double lo = c->curve->FirstParameter(), hi = c->curve->LastParameter();
    if (e->cls == PK_CLASS_edge)
        edgeBounds(*e, lo, hi);
    GeomAdaptor_Curve a(c->curve, lo, hi);
    std::vector<double> params;
    // The extrema are places where the distance is stationary, so an end of the range can be
    // nearer than any of them. The ends are therefore candidates too, unless they are infinite.
    if (!isInfinite(lo))
        params.push_back(lo);
    if (!isInfinite(hi))
        params.push_back(hi);
    // The hint is itself a candidate, which matters when many points are equally near. For the
    // centre of a full circle with hint 1.0, parameter 0 is taken first, and then 1.0 replaces it
    // as a tie nearer the hint.
    if (hint && *hint >= lo && *hint <= hi)
        params.push_back(*hint);
    Extrema_ExtPC ext(p, a);
    // If the search did not succeed, the ends and the hint still stand as candidates.
    if (ext.IsDone())
        for (int i = 1; i <= ext.NbExt(); ++i)
            params.push_back(ext.Point(i).Parameter());
    for (double t : params) {
        const gp_Pnt q = a.Value(t);
        const double d = q.Distance(p);
        const bool tie = std::abs(d - best.distance) <= 1e-12;
        // Distances within 1e-12 count as equal. The hint settles ties within one entity; between
        // two entities the earlier candidate stays.
        if (d < best.distance - 1e-12 ||
            (tie && best.entity == tag && hint && std::abs(t - *hint) < std::abs(best.param - *hint))) {
            best = Nearest{tag, t, d, q};
        }
    }
    return true;
}

// An unknown tag or another class gives a null shape, which the caller must test for.
TopoDS_Shape shapeOf(Session& s, PK_TAG_t tag)
{
    Entity* e = s.find(tag, {PK_CLASS_face, PK_CLASS_body, PK_CLASS_edge, PK_CLASS_vertex,
                             PK_CLASS_shell, PK_CLASS_region});
    return e ? e->shape : TopoDS_Shape();
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

// The parameters lie in pairs, so point i is uv[2 * i] and uv[2 * i + 1]; three points need six
// doubles and give three answers.
void ENPIFA(int* face, int* count, double* uv, int* answers, int* ifail)
{
    kiCall("ENPIFA", ifail, [&](Session& s) -> int32_t {
        if (!face || !count || *count < 1 || !uv || !answers)
            return F7K_ERR_BAD_ARG;
        Entity* f = s.find(*face, {PK_CLASS_face});
        if (!f)
            return F7K_ERR_NO_ENTITY;
        const TopoDS_Face tf = TopoDS::Face(f->shape);
        for (int i = 0; i < *count; ++i) {
            BRepClass_FaceClassifier fc(tf, gp_Pnt2d(uv[2 * i], uv[2 * i + 1]),
                                        kClassifyTolerance);
            const TopAbs_State st = fc.State();
            // Any state other than in or on, an undecided one included, is answered as outside.
            answers[i] = st == TopAbs_IN    ? KI_PIFA_inside
                         : st == TopAbs_ON ? KI_PIFA_boundary
                                           : KI_PIFA_outside;
        }
        return 0;
    });
}

// Answers for the surface under the face, not for its trimmed extent. A surface periodic in its
// first parameter alone gives 1, 1, 0.
void ENFAPR(int* face, int* results, int* ifail)
{
    kiCall("ENFAPR", ifail, [&](Session& s) -> int32_t {
        if (!face || !results)
            return F7K_ERR_BAD_ARG;
        Entity* f = s.find(*face, {PK_CLASS_face});
        if (!f)
            return F7K_ERR_NO_ENTITY;
        PK_PARAM_sf_t p[2];
        // A failure returns before any result has been written.
        if (PK_ERROR_code_t rc = surfParams(s, f->geom, p))
            return rc;
        results[1] = p[0].periodic == PK_PARAM_periodic_yes ? 1 : 0;
        results[2] = p[1].periodic == PK_PARAM_periodic_yes ? 1 : 0;
        results[0] = results[1] || results[2] ? 1 : 0;
        return 0;
    });
}

// Folds each candidate into one running best, so the cost grows with the list and the outputs are
// written once at the end.
void CLPTEN(double point[3], int* entity, int* option, int* hints, int* found, double* param,
            double closest[3], double* distance, int* ifail)
{
    kiCall("CLPTEN", ifail, [&](Session& s) -> int32_t {
        if (!point || !entity || !option || !found || !param || !closest || !distance)
            return F7K_ERR_BAD_ARG;
        double hintValue = 0;
        const double* hint = nullptr;
        // The hint comes as a list of reals, of which the first is used. Without this option the
        // pointer stays null, which turns off the tie rule in nearestOn.
        if (*option == KI_CLPT_hint) {
            if (!hints || !s.find(*hints, {PK_CLASS_list}) || s.lists[*hints].type != KI_LIST_real ||
                s.lists[*hints].reals.empty())
                return F7K_ERR_BAD_ARG;
            hintValue = s.lists[*hints].reals.front();
            hint = &hintValue;
        } else if (*option != 0) {
            return F7K_ERR_BAD_ARG;
        }
        // A single entity is treated as a list of one; a list of tags replaces it.
        std::vector<PK_TAG_t> candidates{*entity};
        if (s.find(*entity, {PK_CLASS_list})) {
            if (s.lists[*entity].type != KI_LIST_tag)
                return F7K_ERR_BAD_ARG;
            candidates = s.lists[*entity].tags;
        }
        const gp_Pnt p(point[0], point[1], point[2]);
        Nearest best;
        // One candidate that is no curve or edge fails the whole call, with the outputs untouched.
        for (PK_TAG_t t : candidates)
            if (!nearestOn(s, t, p, hint, best))
                return F7K_ERR_NO_ENTITY;
        // Reached with an empty list, or when no candidate gave a point, as an unbounded curve
        // without extrema would.
        if (!best.entity)
            return F7K_ERR_GEOMETRY;
        *found = best.entity;
        *param = best.param;
        best.point.Coord(closest[0], closest[1], closest[2]);
        *distance = best.distance;
        return 0;
    });
}

PK_ERROR_code_t PK_TOPOL_range_vector(PK_TAG_t topol, const double point[3],
                                      const PK_TOPOL_range_vector_o_t*, int32_t* result,
                                      double* distance, double closest[3], double uv[2])
{
    return pkCall("PK_TOPOL_range_vector", [&](Session& s) -> PK_ERROR_code_t {
        if (!point || !result || !distance || !closest)
            return F7K_ERR_BAD_ARG;
        const TopoDS_Shape shape = shapeOf(s, topol);
        if (shape.IsNull())
            return F7K_ERR_NO_ENTITY;
        const gp_Pnt p(point[0], point[1], point[2]);
        // The point is the first shape and the topology the second, hence the calls ending in 2
        // below.
        BRepExtrema_DistShapeShape dist(BRepBuilderAPI_MakeVertex(p).Vertex(), shape);
        // Finding nothing is an answer and not an error: the result says none, and the distance
        // and point are not written.
        if (!dist.IsDone() || dist.NbSolution() < 1) {
            *result = PK_range_result_none;
            return 0;
        }
        *result = PK_range_result_found;
        *distance = dist.Value();
        // Several points can be equally near; the first solution is reported.
        const gp_Pnt q = dist.PointOnShape2(1);
        q.Coord(closest[0], closest[1], closest[2]);
        // The parameters are filled in for a face alone; for other topology uv is left as it was.
        if (uv && shape.ShapeType() == TopAbs_FACE) {
            // When the nearest point lies on an edge or vertex of the face, the solution carries
            // no face parameters, so the point is projected onto the surface to get them.
            if (dist.SupportTypeShape2(1) == BRepExtrema_IsInFace) {
                dist.ParOnFaceS2(1, uv[0], uv[1]);
            } else {
                GeomAPI_ProjectPointOnSurf proj(q, BRep_Tool::Surface(TopoDS::Face(shape)));
                if (proj.NbPoints() == 0)
                    return F7K_ERR_GEOMETRY;
                proj.LowerDistanceParameters(uv[0], uv[1]);
            }
        }
        return 0;
    });
}

// Adds up length, area or volume over the entities, according to their dimension.
PK_ERROR_code_t PK_TOPOL_eval_mass_props(int32_t n, const PK_TAG_t* topols, double,
                                         const PK_TOPOL_eval_mass_props_o_t*, double* amount,
                                         double* mass, double centre[3], double inertia[9])
{
    return pkCall("PK_TOPOL_eval_mass_props", [&](Session& s) -> PK_ERROR_code_t {
        if (n < 1 || !topols || !amount)
            return F7K_ERR_BAD_ARG;
        GProp_GProps all;
        int dimension = 0;
        for (int32_t i = 0; i < n; ++i) {
            Entity* e = s.find(topols[i], {PK_CLASS_face, PK_CLASS_body, PK_CLASS_edge});
            if (!e)
                return F7K_ERR_NO_ENTITY;
            // Edges are measured by length, faces by area. A solid body is measured by volume and
            // any other body by the area of its faces.
            int dim = e->cls == PK_CLASS_edge ? 1 : 2;
            if (e->cls == PK_CLASS_body && s.parts[topols[i]].bodyType == PK_BODY_type_solid)
                dim = 3;
            // Amounts of different dimensions cannot be added, so a face followed by a solid body
            // is refused at the second entity. Dimension 0 means that none has been seen yet.
            if (dimension && dim != dimension)
                return F7K_ERR_BAD_ARG;
            dimension = dim;
            GProp_GProps one;
            if (dim == 1)
                BRepGProp::LinearProperties(e->shape, one);
            else if (dim == 2)
                BRepGProp::SurfaceProperties(e->shape, one);
            else
                BRepGProp::VolumeProperties(e->shape, one);
            // Adding properties also combines the centres, weighted by amount, and the inertias.
            all.Add(one);
        }
        *amount = std::abs(all.Mass());
        // The mass equals the amount, as if the density were one. Both are absolute, because a
        // shape with its faces turned inward yields a negative volume.
        if (mass)
            *mass = *amount;
        if (centre)
            all.CentreOfMass().Coord(centre[0], centre[1], centre[2]);
        if (inertia) {
            // The matrix is taken about the centre of mass. It counts from 1 and the output from
            // 0, row by row: row 1, column 2 puts m(2, 3) into inertia[5].
            const gp_Mat m = all.MatrixOfInertia();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    inertia[3 * r + c] = m(r + 1, c + 1);
        }
        return 0;
    });
}

} // extern "C"
