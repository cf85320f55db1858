#pragma once
// Intersection points of a curve with a surface and of two curves, and the
// line and angle of two planes. By-reference routines: every argument by
// address, arrays from 1 in the comments, reals single precision. None
// reports a status of its own beyond those listed; outcomes are counts.
#include <cstdint>

extern "C" {

// The meetings of a curve with a surface in increasing t, at most room:
// (t, u, v) triples in tuv and 1 in tangent where the curve meets it nearly
// tangentially (|T.N| / (|T| |N|) <= 0.02).
void CRV_SRF_INTERSECT(const int32_t* curve, const int32_t* surface, const float* tol, const int32_t* room,
                       int32_t* count, float* tuv, int32_t* tangent);
// Records the contact point (t, u, v), then walks the curve along the
// surface to the end of the contact and records that end too when there is
// room; t comes back as the last recorded parameter.
void CRV_SRF_CONTACT_STRETCH(const int32_t* curve, const int32_t* surface, const int32_t* roomLeft, float* t,
                             const float* u, const float* v, const float* tol, float* tuv, int32_t* count,
                             int32_t* tangent);
// Newton refinement of a crossing bracketed by ta < tb from (u, v, t); found
// 1 when the curve and surface points agree within tol. _2 starts its
// samples from the surface's sample grid.
void CRV_SRF_REFINE_CROSSING(const int32_t* curve, const int32_t* surface, const float* ta, const float* tb,
                             const float* tol, float* u, float* v, float* t, int32_t* found);
void CRV_SRF_REFINE_CROSSING_2(const int32_t* curve, const int32_t* surface, const int64_t* grid, const float* ta,
                               const float* tb, const float* tol, float* u, float* v, float* t, int32_t* found);

// The meetings of two curves (at least the closest approach), at most room
// (10 or more): per result t1, t2 in params, the distance in dist and the
// two curve points. The curves' placement words change during the call and
// are restored.
void CRV_CRV_INTERSECT(int32_t* curve1, int32_t* curve2, const float* tol, const int32_t* room, int32_t* count,
                       float* params, float* dist, float* points1, float* points2);
// The TabulatedCylinder (1006) swept by the curve from its start point to
// end: 30 + the curve's length words. status 0 or the curve evaluation's.
void GEO_BUILD_TABULATED_CYLINDER(const float* end, const int32_t* curve, const int32_t* xform, const float* matrix,
                                  const int32_t* company, int32_t* blob, int32_t* status);
// Closest points of the two curves taken as straight segments between their
// ends; status 1 (nothing written) when |d1 x d2|^2 < parallelTol.
void CRV_CRV_LINES_CLOSEST(const int32_t* curve1, const int32_t* curve2, const float* parallelTol, float* dist,
                           float* t1, float* t2, float* point1, float* point2, int32_t* status);

// Planes through pa, pb with normals na, nb. Status 0 they meet, 1 parallel
// (|na x nb| < tol), 2 a normal shorter than tol or (entry 1) a singular
// system. Entry 1: the line's point nearest pa and point2 = point +- na x nb
// (reverse non-zero: minus). Entry 2: the acute angle in degrees, or for
// parallel planes the gap (pb - pa) along the first unit normal.
void PLANE_INTERSECT(const float* pa, const float* na, const float* pb, const float* nb, const float* tol,
                     const int32_t* reverse, float* point, float* point2, int32_t* status);
void PLANE_INTERSECT_2(const float* pa, const float* na, const float* pb, const float* nb, const float* tol,
                       float* angle, float* gap, int32_t* status);

} // extern "C"
