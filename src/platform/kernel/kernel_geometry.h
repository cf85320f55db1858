#pragma once
// Geometry inside the kernel: classes of engine curves and surfaces,
// parameter descriptions, evaluation (engine or foreign, through the
// frustrum), face boxes and B-curve forms. Only the kernel's sources
// include this header.
#include "platform/kernel/kernel_state.h"

#include <Geom2d_BSplineCurve.hxx>
#include <Precision.hxx>
#include <TopoDS_Face.hxx>

namespace f7k {

int32_t surfaceClass(const Handle(Geom_Surface)& s);
// The surface a trimmed surface cuts down.
Handle(Geom_Surface) basisSurface(Handle(Geom_Surface) s);
int32_t curveClass(const Handle(Geom_Curve)& c);

// Where an unbounded end lies in the engine's terms.
inline bool isInfinite(double x)
{
    return Precision::IsInfinite(x);
}

// The parameter directions of a surface (u, v) and of a curve, with the
// engine's infinite values kept.
PK_ERROR_code_t surfParams(Session& s, PK_TAG_t surf, PK_PARAM_sf_t params[2]);
PK_ERROR_code_t curveParam(Session& s, PK_TAG_t curve, PK_PARAM_sf_t& param);

// Derivatives i in u and j in v at position i + (m+1) j, 3 doubles each;
// with `normal` (m at least 1) also the unit normal, unitCross of the first
// derivatives.
PK_ERROR_code_t evalSurface(Session& s, PK_TAG_t surf, double u, double v, int32_t m, double* p,
                            double* normal = nullptr);
// The span polynomials of a B-surface periodic in neither direction, for
// spanEval; null for any other surface.
std::shared_ptr<SpanCache> spanCacheOf(const Handle(Geom_Surface)& basis);
// The (m + 1) x (m + 1) derivative array (m 0 to 2, u derivatives varying
// fastest) at (u, v), from the polynomial of the span (u, v) lies in.
void spanEval(SpanCache& spans, double u, double v, int32_t m, double* p);
// The cross product a x b, made unit unless it is (nearly) zero.
void unitCross(const double* a, const double* b, double* n);
// The point and n derivatives, 3 doubles each.
PK_ERROR_code_t evalCurve(Session& s, PK_TAG_t curve, double t, int32_t n, double* out);

// The curve entity of a curve or edge tag, or null.
Entity* curveEntity(Session& s, PK_TAG_t tag, PK_TAG_t* curve = nullptr);
// An edge's parameter bounds as its faces use them.
void edgeBounds(const Entity& edge, double& first, double& last);

// low u, low v, high u, high v of a face; the surface's own bounds when
// the face has no loops.
void faceBox(const TopoDS_Face& face, double box[4]);

// A new two-dimensional B-curve entity of no part.
PK_TAG_t newBCurve2d(Session& s, const Handle(Geom2d_BSplineCurve)& c);

} // namespace f7k
