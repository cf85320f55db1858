#pragma once
// The stepping routines of the surface/surface (SSI_) and surface/plane
// (SPI_) tracing drivers. By-reference routines on 4-byte reals; arrays and
// start-point numbers from 1 in the comments. Flags are only ever set to 1
// (the caller clears them) unless a routine says it clears one.
//
// A surface/surface trace point is 8 reals (u1, v1, du1, dv1, u2, v2, du2,
// dv2), a start point 4 (u1, v1, u2, v2); a surface/plane point is 4 reals
// (u, v, du, dv), a start point 2 (u, v). E records are the 21 reals of an
// evaluation at level 3 (P, N, Pu, Pv, Puu, Pvv, Puv). A plane is (n, d)
// with n of unit length; a plane record is the projection of the current
// surface point onto the plane (3 reals) and the plane normal (3 reals).
#include <cstdint>

extern "C" {

// ---- Surface/surface ----
// Rates of the curve of the two surfaces in the tracing sense (sign +1 or
// -1). Tangent surfaces set the edge and tangent flags and leave the rates;
// a rate leaving the square sets the edge flag, one grazing an edge is
// flattened. The tangent flag is cleared first.
void SSI_TRACE_DIRECTION(float* point, const float* E1, const float* E2, const float* sign, int32_t* edge,
                         int32_t* tangent);
// One step along the curve: predictor, corrector, arrival on edges and at
// start points. E1 and E2 come back at the new point. The end flag is
// cleared first and set when the step cannot be completed.
void SSI_TRACE_STEP(const int32_t* surface1, const int32_t* surface2, float* point, float* E1, float* E2,
                    const int32_t* n, const int32_t* k, float* starts, int32_t* used, int32_t* closed,
                    int32_t* edge, int32_t* end);
// The step length from the curvature of the curve, cut at the square's edges.
void SSI_STEP_LENGTH(const float* point, const float* E1, const float* E2, float* h);
// A predicted point Q that left a square pulled back onto its edge, moved onto
// a collapsed side or a near start point.
void SSI_CLIP_STEP(float* Q, const float* P, const int32_t* n, float* starts, int32_t* used, int32_t* edge);
// Newton corrections of (u1, v1, u2, v2) that bring the two surface points
// (D = P1 - P2) together; singular is always written.
void SSI_NEWTON_CORRECTION(const double* R1, const double* R2, const double* D, float* c1, float* c2, float* c3,
                           float* c4, int32_t* singular);
// A point on an edge and moving out: put exactly on the edge, the branch ended
// (the closed flag cleared) and snapped to a near start point.
void SSI_BOUNDARY_HIT(float* point, int32_t* edge, const int32_t* k, const int32_t* n, const float* starts,
                      int32_t* used, int32_t* closed);
// The nearest start point by the sum of squared parameter differences; the
// point takes it when that sum is at most 0.005.
void SSI_SNAP_START_POINT(float* point, const int32_t* k, const int32_t* n, const float* starts, int32_t* used,
                          int32_t* nearest, int32_t* closed);
// Start points that lie on the chord P-Q: marked, or the branch closed when
// its own start point is among them.
void SSI_CHORD_START_POINTS(const float* P, const float* Q, const int32_t* k, const int32_t* n,
                            const float* starts, int32_t* used, int32_t* closed, int32_t* edge);
// Free start points within 1e-3 of the chord P-Q in both planes marked used.
void SSI_MARK_ON_SEGMENT(const float* P, const float* Q, const int32_t* n, const float* starts, int32_t* used);
// A branch leaving the square at its start point on a seam restarts from the
// start point across the seam.
void SSI_SEAM_START_SWAP(const int32_t* n, const float* starts, float* point, int32_t* k, int32_t* used,
                         int32_t* edge);
// The start point across a seam from start point j marked used.
void SSI_MARK_SEAM_TWIN(const int32_t* j, const int32_t* n, const float* starts, int32_t* used);

// ---- Surface/plane ----
void SPI_TRACE_DIRECTION(float* point, const float* E, const float* planeRecord, const float* sign,
                         int32_t* edge, int32_t* tangent);
void SPI_TRACE_STEP(const float* plane, const int32_t* surface, float* point, float* E, float* planeRecord,
                    const int32_t* n, const int32_t* k, float* starts, int32_t* used, int32_t* closed,
                    int32_t* edge, int32_t* end);
void SPI_STEP_LENGTH(const float* point, const float* E, const float* planeRecord, float* h);
void SPI_CLIP_STEP(float* Q, const float* P, const int32_t* n, float* starts, int32_t* used, int32_t* edge);
// Corrections (cu, cv) that move the surface point onto the plane inside its
// tangent plane; D is the point minus its projection.
void SPI_NEWTON_CORRECTION(const float* plane, const double* R, const double* D, float* cu, float* cv,
                           int32_t* singular);
void SPI_BOUNDARY_HIT(float* point, int32_t* edge, const int32_t* k, const int32_t* n, const float* starts,
                      int32_t* used, int32_t* closed);
void SPI_SNAP_START_POINT(float* point, const int32_t* k, const int32_t* n, const float* starts, int32_t* used,
                          int32_t* nearest, int32_t* closed);
void SPI_CHORD_START_POINTS(const float* P, const float* Q, const int32_t* k, const int32_t* n,
                            const float* starts, int32_t* used, int32_t* closed, int32_t* edge);
void SPI_MARK_ON_SEGMENT(const float* P, const float* Q, const int32_t* n, const float* starts, int32_t* used);
void SPI_SEAM_START_SWAP(const int32_t* n, const float* starts, float* point, int32_t* k, int32_t* used,
                         int32_t* edge);
void SPI_MARK_SEAM_TWIN(const int32_t* j, const int32_t* n, const float* starts, int32_t* used);
// Newton search (at most 10 rounds) for the point near (u, v) where the
// surface touches the plane.
void SPI_TANGENT_POINT(const float* plane, const int32_t* surface, float* u, float* v);

// ---- Regions of the unit square ----
// A FenceSurface (1023) over a curve blob: status of its test evaluation.
void GEO_BUILD_FENCE_SURFACE(const int32_t* curve, const int32_t* side, const float* lower, const float* upper,
                             const int32_t* company, int32_t* blob, int32_t* status);
// A PieceWiseCubicPolynomialCurve (101) of arc-like Hermite segments through
// n points; tangents longer than 1e-9 are normalised in place; index gets
// the points that end segments.
void GEO_BUILD_PW_CUBIC_ARCS(const int32_t* n, const float* points, float* tangents, const float* tolerance,
                             int32_t* index, int32_t* blob);
// Straight trimming segments along the sides of the unit square from a
// point on the start side to one on the end side (sides 1 u = 0, 2 v = 1,
// 3 u = 1, 4 v = 0), clockwise (1, 2, 3, 4) or counter-clockwise (1, 4, 3,
// 2). The loop box (umin, umax, vmin, vmax) widens with every segment.
void TRIM_SQUARE_WALK_CW(const int32_t* startSide, const float* u, const float* v, const int32_t* endSide,
                         const float* ue, const float* ve, float* box, int32_t* count, float* segments);
void TRIM_SQUARE_WALK_CCW(const int32_t* startSide, const float* u, const float* v, const int32_t* endSide,
                          const float* ue, const float* ve, float* box, int32_t* count, float* segments);
// A straight 12-real trimming segment; the loop box widened to it.
void TRIM_LINE_SEGMENT(const float* u0, const float* v0, const float* u1, const float* v1, float* box,
                       float* segment);
// One region of a surface built (a sub-surface for one loop of four edges,
// else a trimmed surface) and, with write 1, stored; status of the last
// write, or 1 (nothing stored) when the trimmed surface's loops could not be
// oriented.
void TRIM_SURFACE_STORE(int32_t* id, int32_t* existsCreateAll, int32_t* existsRefuseAll, int32_t* dupCreateAll,
                        int32_t* dupSkipAll, const int32_t* loops, const int32_t* edges,
                        const int32_t* loopSegments, const int32_t* edgeSegments, float* segments,
                        const int32_t* parent, const float* box, const int32_t* write, int32_t* blob,
                        int32_t* status);

} // extern "C"
