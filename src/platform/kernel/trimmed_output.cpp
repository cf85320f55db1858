// A face's trimmed output: its surface and the parameter-space curves of
// its loops as SP-curves over two-dimensional B-curves, and the standard
// form of B-curves; with the test hooks that make B-curves and replace a
// face's output.
#include "platform/kernel/kernel_fixtures.h"
#include "platform/kernel/kernel_geometry.h"

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>

#include <cstring>

namespace f7k {
namespace {

// Gives out the curves that trim a face and the spline data behind them.
// PK_FACE_output_surf_trimmed takes the list KsSetTrimmedOutput stored for the face, or else
// derives one from its loops with faceOutput. PK_SPCURVE_ask then leads from an SP-curve to its
// surface and B-curve, held in the entity's owner and geom, and PK_BCURVE_ask gives that B-curve's
// poles and knots. Making a tag can move entities, so values needed later are copied out of an
// Entity first. Results reach the caller's arguments only after the allocations have succeeded.
PK_TAG_t newSpCurve(Session& s, PK_TAG_t surf, PK_TAG_t bcurve)
{
    const PK_TAG_t t = s.newTag(PK_CLASS_spcurve);
    s.ents[t].owner = surf;
    s.ents[t].geom = bcurve;
    return t;
}

// The face's loops, outer loop first, each as its fins' B-curves in loop
// order and direction. New tags move entities, so nothing here holds one.
std::vector<TrimCurve> faceOutput(Session& s, PK_TAG_t face)
{
    const TopoDS_Face f = TopoDS::Face(s.ents[face].shape);
    const PK_TAG_t surf = s.ents[face].geom;
    const TopoDS_Wire outer = BRepTools::OuterWire(f);
    std::vector<PK_TAG_t> loops = s.ents[face].sub;
    // Brings the outer loop to the front and leaves the others in their order: a hole 20, the
    // outer loop 30 and a hole 40 become 30, 20, 40. IsSame ignores orientation, so a reversed use
    // of the outer wire still matches.
    std::stable_partition(loops.begin(), loops.end(),
                          [&](PK_TAG_t l) { return outer.IsSame(s.ents[l].shape); });
    std::vector<TrimCurve> out;
    // k becomes the loop number, so 0 is the outer loop. The fin list is copied for the inner loop
    // because the tags made there can move the entity that holds it.
    for (size_t k = 0; k < loops.size(); ++k)
        for (PK_TAG_t fin : std::vector<PK_TAG_t>(s.ents[loops[k]].sub)) {
            const TopoDS_Edge e = TopoDS::Edge(s.ents[fin].shape);
            double first = 0, last = 0;
            // A seam edge on a closed surface has two parameter-space curves, and the edge's
            // orientation helps select one, so the fin's own oriented edge is passed.
            const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, f, first, last);
            if (pc.IsNull())
                throw Standard_Failure("fin without a parameter-space curve");
            // The curve is cut to the edge's range first, since the underlying curve may be longer
            // or, like a line, unbounded and so without a B-spline form.
            Handle(Geom2d_BSplineCurve) bs =
                Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(pc, first, last));
            // The curve follows the edge's forward direction; reversing it for a reversed fin
            // makes successive curves run head to tail around the loop.
            if (e.Orientation() == TopAbs_REVERSED)
                bs->Reverse();
            const PK_TAG_t b = newBCurve2d(s, bs);
            // Derived curves all go into set 0; other set numbers come only through
            // KsSetTrimmedOutput.
            out.push_back(TrimCurve{newSpCurve(s, surf, b), static_cast<int32_t>(k), 0});
        }
    return out;
}

// Serves two- and three-dimensional curves alike; pole writes the dim coordinates of pole i. The
// arrays go into the vectors, and the caller must still turn them into the pointers of sf.
template <class Curve, class Pole>
void fillForm(Handle(Curve) c, int dim, Pole pole, PK_BCURVE_sf_t& sf,
              std::vector<double>& vertices, std::vector<double>& knots,
              std::vector<int32_t>& mults)
{
    // SetNotPeriodic changes the curve in place, so it is applied to a copy and the entity's own
    // curve stays periodic. The flag records what the curve was before unwinding.
    if (c->IsPeriodic()) {
        c = Handle(Curve)::DownCast(c->Copy());
        c->SetNotPeriodic();
        sf.is_periodic = 1;
    } else {
        sf.is_periodic = 0;
    }
    sf.degree = c->Degree();
    sf.n_vertices = c->NbPoles();
    sf.is_rational = c->IsRational() ? 1 : 0;
    // A rational curve has its weight as an extra coordinate, so a rational 2D curve and a plain
    // 3D curve both report 3.
    sf.vertex_dim = dim + sf.is_rational;
    for (int i = 1; i <= c->NbPoles(); ++i) {
        const double w = sf.is_rational ? c->Weight(i) : 1.0;
        double xyz[3];
        pole(c, i, xyz);
        // Coordinates are multiplied by the weight: pole (2, 3) with weight 0.5 is stored as 1,
        // 1.5, 0.5. KsMakeBCurve2d divides it out again.
        for (int d = 0; d < dim; ++d)
            vertices.push_back(xyz[d] * w);
        if (sf.is_rational)
            vertices.push_back(w);
    }
    sf.n_knots = c->NbKnots();
    // Each distinct knot is listed once with its multiplicity; the library counts poles and knots
    // from 1.
    for (int i = 1; i <= c->NbKnots(); ++i) {
        knots.push_back(c->Knot(i));
        mults.push_back(c->Multiplicity(i));
    }
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

PK_ERROR_code_t PK_FACE_output_surf_trimmed(PK_TAG_t face, const PK_FACE_output_surf_trimmed_o_t*,
                                            PK_TAG_t* surf, PK_LOGICAL_t* sense,
                                            PK_TRIM_DATA_t* trim_data, PK_TAG_t** geoms,
                                            double** geom_intervals, PK_TAG_t** topols)
{
    return pkCall("PK_FACE_output_surf_trimmed", [&](Session& s) -> PK_ERROR_code_t {
        if (!surf || !sense || !trim_data)
            return F7K_ERR_BAD_ARG;
        Entity* f = s.find(face, {PK_CLASS_face});
        if (!f)
            return F7K_ERR_NO_ENTITY;
        if (!f->geom)
            return F7K_ERR_GEOMETRY;
        // Surface and sense are copied now because faceOutput makes tags, after which f may no
        // longer point at the face.
        const PK_TAG_t faceSurf = f->geom;
        const PK_LOGICAL_t faceSense = f->shape.Orientation() == TopAbs_REVERSED ? 0 : 1;
        // The presence of an entry decides, not its length, so a face given an empty list reports
        // no curves instead of its derived ones.
        auto given = s.trimOutputs.find(face);
        const std::vector<TrimCurve> curves =
            given != s.trimOutputs.end() ? given->second : faceOutput(s, face);
        std::vector<PK_TAG_t> tags;
        std::vector<double> intervals;
        std::vector<int32_t> loops, sets;
        for (const TrimCurve& c : curves) {
            PK_PARAM_sf_t p;
            if (PK_ERROR_code_t rc = curveParam(s, c.spcurve, p))
                return rc;
            tags.push_back(c.spcurve);
            // Two values per curve: the range of curve i is at 2i and 2i + 1. A failing curveParam
            // can return directly, as nothing has been allocated yet.
            intervals.insert(intervals.end(), {p.range[0], p.range[1]});
            loops.push_back(c.loop);
            sets.push_back(c.set);
        }
        PK_TRIM_DATA_t td{static_cast<int32_t>(curves.size()), nullptr, nullptr, nullptr, nullptr};
        // Evaluation stops at the first failure, leaving later pointers null. trim_set is absent
        // from the release list because it comes last: once it is allocated, nothing else can
        // fail.
        if (!handOutArray(tags, &td.spcurves) || !handOutArray(intervals, &td.intervals) ||
            !handOutArray(loops, &td.trim_loop) || !handOutArray(sets, &td.trim_set)) {
            for (void* p : {static_cast<void*>(td.spcurves), static_cast<void*>(td.intervals),
                            static_cast<void*>(td.trim_loop)})
                PK_MEMORY_free(p);
            return F7K_ERR_FILE;
        }
        *surf = faceSurf;
        *sense = faceSense;
        *trim_data = td;
        // These outputs are optional and not produced here, so a caller who passes them gets null
        // pointers.
        if (geoms)
            *geoms = nullptr;
        if (geom_intervals)
            *geom_intervals = nullptr;
        if (topols)
            *topols = nullptr;
        return 0;
    });
}

PK_ERROR_code_t PK_SPCURVE_ask(PK_TAG_t spcurve, PK_SPCURVE_sf_t* sf)
{
    return pkCall("PK_SPCURVE_ask", [&](Session& s) -> PK_ERROR_code_t {
        if (!sf)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(spcurve, {PK_CLASS_spcurve});
        if (!e)
            return F7K_ERR_NO_ENTITY;
        sf->surf = e->owner;
        sf->curve = e->geom;
        return 0;
    });
}

PK_ERROR_code_t PK_BCURVE_ask(PK_TAG_t bcurve, PK_BCURVE_sf_t* sf)
{
    return pkCall("PK_BCURVE_ask", [&](Session& s) -> PK_ERROR_code_t {
        if (!sf)
            return F7K_ERR_BAD_ARG;
        Entity* e = s.find(bcurve, {PK_CLASS_bcurve});
        if (!e)
            return F7K_ERR_NO_ENTITY;
        // Filled locally and copied at the end, so *sf is untouched on failure.
        PK_BCURVE_sf_t out{};
        std::vector<double> vertices, knots;
        std::vector<int32_t> mults;
        // A 2D curve must already be a B-spline, since it is only cast; a 3D curve is converted,
        // so lines and circles are accepted too.
        if (!e->curve2d.IsNull()) {
            auto c = Handle(Geom2d_BSplineCurve)::DownCast(e->curve2d);
            if (c.IsNull())
                return F7K_ERR_GEOMETRY;
            fillForm(c, 2,
                     [](const Handle(Geom2d_BSplineCurve)& b, int i, double* xyz) {
                         xyz[0] = b->Pole(i).X();
                         xyz[1] = b->Pole(i).Y();
                     },
                     out, vertices, knots, mults);
        } else {
            const Handle(Geom_BSplineCurve) c = GeomConvert::CurveToBSplineCurve(e->curve);
            fillForm(c, 3,
                     [](const Handle(Geom_BSplineCurve)& b, int i, double* xyz) {
                         b->Pole(i).Coord(xyz[0], xyz[1], xyz[2]);
                     },
                     out, vertices, knots, mults);
        }
        if (!handOutArray(vertices, &out.vertex) || !handOutArray(knots, &out.knot) ||
            !handOutArray(mults, &out.knot_mult)) {
            // knot_mult is not released because it is the last allocation, and its success ends
            // the chain.
            PK_MEMORY_free(out.vertex);
            PK_MEMORY_free(out.knot);
            return F7K_ERR_FILE;
        }
        *sf = out;
        return 0;
    });
}

// The error code from pkCall is dropped; the caller sees 0 unless the curve was completed.
PK_TAG_t KsMakeBCurve2d(const PK_BCURVE_sf_t* sf)
{
    PK_TAG_t made = 0;
    pkCall("KsMakeBCurve2d", [&](Session& s) -> PK_ERROR_code_t {
        if (!sf || sf->degree < 1 || sf->n_vertices < 2 || sf->n_knots < 2 || !sf->vertex ||
            !sf->knot || !sf->knot_mult || (sf->vertex_dim != 2 && sf->vertex_dim != 3))
            return F7K_ERR_BAD_ARG;
        const int dim = sf->vertex_dim;
        TColgp_Array1OfPnt2d poles(1, sf->n_vertices);
        TColStd_Array1OfReal weights(1, sf->n_vertices);
        for (int i = 0; i < sf->n_vertices; ++i) {
            // Vertices are packed dim values apart, either x, y or weighted x, y and the weight.
            const double* v = sf->vertex + dim * i;
            const double w = dim == 3 ? v[2] : 1.0;
            // The weight is a divisor, so zero and negative values are refused. The values 1, 1.5,
            // 0.5 give back pole (2, 3).
            if (w <= 0)
                return F7K_ERR_BAD_ARG;
            poles(i + 1) = gp_Pnt2d(v[0] / w, v[1] / w);
            weights(i + 1) = w;
        }
        TColStd_Array1OfReal knots(1, sf->n_knots);
        TColStd_Array1OfInteger mults(1, sf->n_knots);
        int sum = 0;
        for (int i = 0; i < sf->n_knots; ++i) {
            knots(i + 1) = sf->knot[i];
            mults(i + 1) = sf->knot_mult[i];
            sum += sf->knot_mult[i];
        }
        // The multiplicities must add up to vertices plus degree plus one: a cubic with 4 vertices
        // needs 8, for instance two knots of multiplicity 4.
        if (sum != sf->n_vertices + sf->degree + 1)
            return F7K_ERR_BAD_ARG;
        Handle(Geom2d_BSplineCurve) c =
            dim == 3 ? new Geom2d_BSplineCurve(poles, weights, knots, mults, sf->degree)
                     : new Geom2d_BSplineCurve(poles, knots, mults, sf->degree);
        // The data describes the unwound form, as fillForm writes it, so the curve is built
        // non-periodic and made periodic afterwards.
        if (sf->is_periodic)
            c->SetPeriodic();
        made = newBCurve2d(s, c);
        return 0;
    });
    return made;
}

PK_ERROR_code_t KsSetTrimmedOutput(PK_TAG_t face, int32_t n, const PK_TAG_t* curves,
                                   const int32_t* loops, const int32_t* sets)
{
    return pkCall("KsSetTrimmedOutput", [&](Session& s) -> PK_ERROR_code_t {
        // The arrays may be null only when n is 0, which stores an empty list.
        if (n < 0 || (n > 0 && (!curves || !loops || !sets)))
            return F7K_ERR_BAD_ARG;
        Entity* f = s.find(face, {PK_CLASS_face});
        if (!f)
            return F7K_ERR_NO_ENTITY;
        // Copied before the loop, as newSpCurve can move the face's entity.
        const PK_TAG_t surf = f->geom;
        std::vector<TrimCurve> out;
        for (int32_t i = 0; i < n; ++i) {
            Entity* c = s.find(curves[i], {PK_CLASS_spcurve, PK_CLASS_bcurve});
            // A B-curve is accepted only if it is two-dimensional; it is then wrapped in a new
            // SP-curve on the face's surface, while an SP-curve is used as given.
            if (!c || (c->cls == PK_CLASS_bcurve && c->curve2d.IsNull()))
                return F7K_ERR_NO_ENTITY;
            const PK_TAG_t sp = c->cls == PK_CLASS_spcurve ? curves[i]
                                                           : newSpCurve(s, surf, curves[i]);
            out.push_back(TrimCurve{sp, loops[i], sets[i]});
        }
        // Stored only after each curve has been accepted, so a refused call leaves the face's
        // earlier list in place.
        s.trimOutputs[face] = std::move(out);
        return 0;
    });
}

} // extern "C"
