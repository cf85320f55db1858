// Parts made for tests: a block, a cylinder and a sphere at the origin,
// one-face sheets on planes, cylinders, cones, spheres, tori and
// B-surfaces, placed anywhere, and assemblies of instances.
#include "platform/kernel/kernel_fixtures.h"
#include "platform/kernel/kernel_state.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <cmath>

namespace f7k {
namespace {

// Records a part just made for rollback; when that fails the part goes.
PK_ERROR_code_t keepMade(Session& s, PK_TAG_t part, PK_TAG_t& made)
{
    if (PK_ERROR_code_t rc = recordPartMade(s, part)) {
        killPart(s, part);
        return rc;
    }
    // Set only on success, so a caller that starts from 0 still holds 0 after a failure.
    made = part;
    return 0;
}

// Gives the new body's tag, or 0 on any failure, as the error code stays with pkCall and is not
// returned. The caller works out valid beforehand, but it is tested inside pkCall so that a
// refusal is raised under the routine's name. The make function runs only when valid is true.
template <class Make>
PK_TAG_t makeSolid(const char* routine, bool valid, Make&& make,
                   int32_t bodyType = PK_BODY_type_solid)
{
    PK_TAG_t body = 0;
    pkCall(routine, [&](Session& s) -> PK_ERROR_code_t {
        if (!valid)
            return F7K_ERR_BAD_ARG;
        const TopoDS_Shape shape = make();
        // A null shape is how make reports input that passed the first check but cannot be built,
        // as sheetShape does for loops on a surface that is not periodic.
        if (shape.IsNull())
            return F7K_ERR_GEOMETRY;
        return keepMade(s, buildBody(s, shape, bodyType, freshIdentity(), nullptr, 0), body);
    });
    return body;
}

// The placement holds nine numbers: origin, main direction, then reference x direction. For
// example 0,0,5, 0,0,1, 1,0,0 lifts the sheet to z = 5 without turning it. A null placement means
// the world frame.
gp_Ax3 sheetFrame(const KsSurface_t& k)
{
    if (!k.placement)
        return gp::XOY();
    const double* p = k.placement;
    return gp_Ax3(gp_Pnt(p[0], p[1], p[2]), gp_Dir(p[3], p[4], p[5]), gp_Dir(p[6], p[7], p[8]));
}

Handle(Geom_Surface) sheetSurface(const KsSurface_t& k)
{
    const gp_Ax3 frame = sheetFrame(k);
    switch (k.kind) {
    case KS_SURF_plane:
        return new Geom_Plane(frame);
    case KS_SURF_cylinder:
        return new Geom_CylindricalSurface(frame, k.radius);
    case KS_SURF_sphere:
        return new Geom_SphericalSurface(frame, k.radius);
    case KS_SURF_torus:
        return new Geom_ToroidalSurface(frame, k.radius, k.minor_radius);
    case KS_SURF_cone:
        // The constructor takes the angle before the radius, unlike the order in which the other
        // kinds give their sizes. The radius is that of the circle in the frame's own plane.
        return new Geom_ConicalSurface(frame, k.half_angle, k.radius);
    default:
        break;
    }
    // Only a B-surface gets this far, because validSheet has refused unknown kinds.
    TColgp_Array2OfPnt poles(1, k.n_u_vertices, 1, k.n_v_vertices);
    TColStd_Array2OfReal weights(1, k.n_u_vertices, 1, k.n_v_vertices);
    for (int j = 0; j < k.n_v_vertices; ++j)
        for (int i = 0; i < k.n_u_vertices; ++i) {
            // Vertices run fastest in u. With 4 vertices in u, i = 1 and j = 2 give vertex 1 + 4 *
            // 2 = 9, whose coordinates start at double 27 and go to pole (2, 3), since the arrays
            // here count from 1.
            const double* v = k.vertices + 3 * (i + k.n_u_vertices * j);
            poles(i + 1, j + 1) = gp_Pnt(v[0], v[1], v[2]);
            weights(i + 1, j + 1) = k.weights ? k.weights[i + k.n_u_vertices * j] : 1.0;
        }
    auto array = [](int n, const auto* values, auto& into) {
        for (int i = 0; i < n; ++i)
            into(i + 1) = values[i];
    };
    // Knots are distinct values with their multiplicities beside them. In each direction the
    // multiplicities must add up to poles plus degree plus 1, so a 2 by 2 patch of degree 1 has
    // two knots of multiplicity 2.
    TColStd_Array1OfReal uk(1, k.n_u_knots), vk(1, k.n_v_knots);
    TColStd_Array1OfInteger um(1, k.n_u_knots), vm(1, k.n_v_knots);
    array(k.n_u_knots, k.u_knots, uk);
    array(k.n_v_knots, k.v_knots, vk);
    array(k.n_u_knots, k.u_mults, um);
    array(k.n_v_knots, k.v_mults, vm);
    Handle(Geom_BSplineSurface) b =
        k.weights ? new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, k.u_degree, k.v_degree)
                  : new Geom_BSplineSurface(poles, uk, vk, um, vm, k.u_degree, k.v_degree);
    // The other kinds take the frame in their constructors. A B-surface has only poles, so it is
    // moved as a whole from the world frame onto the placement.
    if (k.placement) {
        gp_Trsf onto;
        onto.SetDisplacement(gp::XOY(), frame);
        b->Transform(onto);
    }
    return b;
}

bool validSheet(const KsSurface_t* k, const double* box, int32_t boundary)
{
    // Box is u low, u high, v low, v high. The negated comparisons refuse NaN as well as empty
    // ranges. The boundary test relies on natural being the lowest value and three_loops the
    // highest.
    if (!k || !box || !(box[0] < box[1]) || !(box[2] < box[3]) || boundary < KS_BOUNDARY_natural ||
        boundary > KS_BOUNDARY_three_loops)
        return false;
    switch (k->kind) {
    case KS_SURF_plane:
        return true;
    case KS_SURF_cylinder:
    case KS_SURF_sphere:
        return k->radius > 0;
    case KS_SURF_torus:
        // The tube must be thinner than the ring, so the torus does not meet itself at its axis.
        return k->minor_radius > 0 && k->radius > k->minor_radius;
    case KS_SURF_cone:
        // The angle is in radians and may be negative, which makes the cone narrow along its axis.
        // Zero would be a cylinder and a right angle a plane.
        return k->radius > 0 && std::abs(k->half_angle) > 0 && std::abs(k->half_angle) < 1.5707963267948966;
    case KS_SURF_bsurf:
        // Weights and placement are not tested, because null is a proper value for both.
        return k->vertices && k->u_knots && k->v_knots && k->u_mults && k->v_mults &&
               k->n_u_vertices >= 2 && k->n_v_vertices >= 2 && k->n_u_knots >= 2 &&
               k->n_v_knots >= 2 && k->u_degree >= 1 && k->v_degree >= 1;
    default:
        return false;
    }
}

// The surface cut down to the box where the box is narrower than it, so
// that a face without loops spans the box.
Handle(Geom_Surface) cutToBox(const Handle(Geom_Surface)& surf, const double* box)
{
    double u0, u1, v0, v1;
    surf->Bounds(u0, u1, v0, v1);
    const bool cutU = std::abs(box[0] - u0) > 1e-12 || std::abs(box[1] - u1) > 1e-12;
    const bool cutV = std::abs(box[2] - v0) > 1e-12 || std::abs(box[3] - v1) > 1e-12;
    if (cutU && cutV)
        return new Geom_RectangularTrimmedSurface(surf, box[0], box[1], box[2], box[3]);
    // Only the narrower direction is trimmed, and the last argument says whether that is u. A
    // cylinder with box 0 to 2 pi by 0 to 10 is cut in v alone and so stays periodic in u.
    if (cutU || cutV)
        return new Geom_RectangularTrimmedSurface(surf, cutU ? box[0] : box[2],
                                                  cutU ? box[1] : box[3], cutU);
    return surf;
}

// A closed loop along v = const over the whole u range, run forward or back.
TopoDS_Wire vLoop(const Handle(Geom_Surface)& surf, const double* box, double v, bool forward)
{
    // The line starts at u = 0 with unit direction, so its parameter is u itself and the box's u
    // limits serve as the edge's range.
    Handle(Geom2d_Line) line = new Geom2d_Line(gp_Pnt2d(0, v), gp_Dir2d(1, 0));
    TopoDS_Edge e = BRepBuilderAPI_MakeEdge(line, surf, box[0], box[1]).Edge();
    // An edge made from a parameter-space curve has no curve in space until this builds one.
    BRepLib::BuildCurves3d(e);
    if (!forward)
        e.Reverse();
    return BRepBuilderAPI_MakeWire(e).Wire();
}

TopoDS_Shape sheetShape(const KsSurface_t& k, const double* box, int32_t boundary)
{
    const Handle(Geom_Surface) surf = sheetSurface(k);
    BRep_Builder b;
    TopoDS_Face face;
    if (boundary == KS_BOUNDARY_natural) {
        // Here the face gets edges along the sides of the box. The next branch makes a face with
        // no loops at all.
        face = BRepBuilderAPI_MakeFace(surf, box[0], box[1], box[2], box[3],
                                       Precision::Confusion()).Face();
    } else if (boundary == KS_BOUNDARY_none) {
        b.MakeFace(face, cutToBox(surf, box), Precision::Confusion());
    } else {
        // A line of constant v closes on itself only where u is periodic. Cylinders, cones,
        // spheres and tori pass; planes and the B-surfaces built above give a null shape.
        if (!surf->IsUPeriodic())
            return TopoDS_Shape();
        b.MakeFace(face, surf, Precision::Confusion());
        // The low loop runs forward and the high one back, so the face lies between them. With v
        // from 0 to 10 the optional third loop is at v = 5.
        b.Add(face, vLoop(surf, box, box[2], true));
        b.Add(face, vLoop(surf, box, box[3], false));
        if (boundary == KS_BOUNDARY_three_loops)
            b.Add(face, vLoop(surf, box, (box[2] + box[3]) / 2, true));
    }
    TopoDS_Shell shell;
    b.MakeShell(shell);
    b.Add(shell, face);
    return shell;
}

} // namespace
} // namespace f7k

using namespace f7k;

extern "C" {

// One corner is at the origin and the block extends along the positive axes; it is not centred.
PK_TAG_t KsMakeBlock(double dx, double dy, double dz)
{
    return makeSolid("KsMakeBlock", dx > 0 && dy > 0 && dz > 0,
                     [&] { return BRepPrimAPI_MakeBox(dx, dy, dz).Shape(); });
}

// The axis is z and the base lies at z = 0.
PK_TAG_t KsMakeCylinder(double radius, double height)
{
    return makeSolid("KsMakeCylinder", radius > 0 && height > 0,
                     [&] { return BRepPrimAPI_MakeCylinder(radius, height).Shape(); });
}

PK_TAG_t KsMakeSphere(double radius)
{
    return makeSolid("KsMakeSphere", radius > 0,
                     [&] { return BRepPrimAPI_MakeSphere(radius).Shape(); });
}

// The lambda can dereference surface because makeSolid calls it only after validSheet has accepted
// the pointers.
PK_TAG_t KsMakeSheet(const KsSurface_t* surface, const double box[4], int32_t boundary)
{
    return makeSolid(
        "KsMakeSheet", validSheet(surface, box, boundary),
        [&] { return sheetShape(*surface, box, boundary); }, PK_BODY_type_sheet);
}

PK_TAG_t KsMakeAssembly(int32_t count, const PK_TAG_t* parts, const double* transforms)
{
    PK_TAG_t made = 0;
    pkCall("KsMakeAssembly", [&](Session& s) -> PK_ERROR_code_t {
        if (count < 0 || (count > 0 && (!parts || !transforms)))
            return F7K_ERR_BAD_ARG;
        std::vector<PK_INSTANCE_sf_t> instances;
        for (int32_t i = 0; i < count; ++i) {
            // Assemblies are allowed as parts, so they can be nested. One bad tag refuses the
            // whole call before anything is built, while a count of 0 goes on to build an assembly
            // without instances.
            if (!s.find(parts[i], {PK_CLASS_body, PK_CLASS_assembly}))
                return F7K_ERR_NO_ENTITY;
            PK_INSTANCE_sf_t sf{0, parts[i], {}};
            // Each instance takes 12 numbers, so the one at index 2 reads 24 to 35.
            std::copy(transforms + 12 * i, transforms + 12 * (i + 1), sf.transform);
            instances.push_back(sf);
        }
        return keepMade(s, buildAssembly(s, instances, freshIdentity(), nullptr, 0), made);
    });
    return made;
}

} // extern "C"
