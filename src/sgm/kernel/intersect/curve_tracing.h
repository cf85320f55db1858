#pragma once
// Seeds and branches of the surface/surface (SSI_) and surface/plane (SPI_)
// intersection curve tracing. By-reference routines on 4-byte reals; arrays
// from 1 in the comments; flags 1 set, 0 clear.
//
// Seeds: 4 reals (u1, v1, u2, v2) for two surfaces, 2 (u, v) for a surface
// and a plane, with used and tangency flags beside them. A line is named by
// its surface (1 or 2) and direction (1: u = t with v running, 2: v = t with
// u running). A plane is (a, b, c, d) with (a, b, c) of unit length.
//
// Output forms of a traced point (words): 1 the parameters (4; plane 2);
// 2 the midpoint of the two points and the unit tangent (6); 3 form 2 and
// the unit normals (12; plane 9); 4 (plane only) u, v, 0, du, dv, 0.
#include <cstdint>

extern "C" {

// ---- Steps of one trace ----
// Newton (at most 10 rounds) towards a point where the two surfaces touch.
void SSI_TANGENT_POINT_REFINE(const int32_t* surface1, const int32_t* surface2, float* u1, float* v1, float* u2,
                              float* v2);
// Seeds at the start and end of a stretch where the line lies on the other
// surface; s comes back as the last seed's running value.
void SSI_ISO_LINE_CONTACT_RUN(const int32_t* surface1, const int32_t* surface2, const int32_t* lineSurface,
                              const int32_t* direction, const float* t, const int32_t* room, float* s, float* a,
                              float* b, float* seeds, int32_t* count, int32_t* tangency);
void SPI_ISO_LINE_CONTACT_RUN(const float* plane, const int32_t* surface, const int32_t* direction,
                              const float* t, const int32_t* room, float* s, float* seeds, int32_t* count,
                              int32_t* tangency);
// Where the line meets the other operand between s0 and s1 (signed distances
// d0, d1 of opposite signs).
void SSI_ISO_LINE_CROSSING_REFINE(const int32_t* surface1, const int32_t* surface2, const int32_t* lineSurface,
                                  const int32_t* direction, const float* t, const float* s0, const float* s1,
                                  const float* d0, const float* d1, float* a, float* b, float* s, int32_t* found);
void SPI_ISO_LINE_CROSSING_REFINE(const float* plane, const int32_t* surface, const int32_t* direction,
                                  const float* t, const float* s0, const float* s1, const float* d0,
                                  const float* d1, float* s, int32_t* found);
// One half of a branch from seed k in the tracing sense (+1 or -1) into out;
// count comes in as the other half's points and goes out as this call's.
void SSI_TRACE_BRANCH(const int32_t* surface1, const int32_t* surface2, const int32_t* n, int32_t* k,
                      float* seeds, int32_t* used, int32_t* tangency, const float* sense, const int32_t* capacity,
                      const int32_t* form, const int32_t* width, float* out, int32_t* count, int32_t* closed);
void SPI_TRACE_BRANCH(const float* plane, const int32_t* surface, const int32_t* n, int32_t* k, float* seeds,
                      int32_t* used, int32_t* tangency, const float* sense, const int32_t* capacity,
                      const int32_t* form, const int32_t* width, float* out, int32_t* count, int32_t* closed);
// One traced point appended to out in the given form unless it lies off the
// curve or repeats the last one; a full output sets overflow.
void SSI_TRACE_POINT_STORE(const float* E1, const float* E2, const float* point, float* out,
                           const int32_t* capacity, const int32_t* form, const int32_t* width, int32_t* count,
                           int32_t* overflow);
void SPI_TRACE_POINT_STORE(const float* E, const float* foot, const float* point, float* out,
                           const int32_t* capacity, const int32_t* form, const int32_t* width, int32_t* count,
                           int32_t* overflow);

// ---- Seeds ----
// Seeds (at most 10) where the iso-line of the line surface meets the other
// operand, with their tangency flags.
void SSI_ISO_LINE_CROSSINGS(const int32_t* surface1, const int32_t* surface2, const int32_t* lineSurface,
                            const int32_t* direction, const float* t, int32_t* count, float* seeds,
                            int32_t* tangency);
void SPI_ISO_LINE_CROSSINGS(const float* plane, const int32_t* direction, const float* t, const int32_t* surface,
                            int32_t* count, float* seeds, int32_t* tangency);
// The shared tracing words for a trace; status 1 when the operands' grown
// boxes cannot meet (or a sample grid fails).
void SSI_TRACE_SETUP(const int32_t* surface1, const int32_t* surface2, int32_t* status);
void SPI_TRACE_SETUP(const float* plane, const int32_t* surface, int32_t* status);
// 2^-23: the 4-byte real machine epsilon.
float REAL_MACHINE_EPSILON();
void SSI_SEEDS_DEDUP(int32_t* n, float* seeds, const int32_t* surface1, const int32_t* surface2,
                     int32_t* tangency);
void SPI_SEEDS_DEDUP(int32_t* n, float* seeds, const int32_t* surface, int32_t* tangency);
void SSI_SEEDS_DROP_COLLAPSED(int32_t* n, float* seeds, int32_t* tangency, const int32_t* dir1,
                              const int32_t* edges1, const int32_t* dir2, const int32_t* edges2);
void SPI_SEEDS_DROP_COLLAPSED(int32_t* n, float* seeds, int32_t* tangency, const int32_t* dir,
                              const int32_t* edges);
void SSI_NEXT_SEED(const int32_t* n, const float* seeds, const int32_t* used, const int32_t* tangency,
                   int32_t* index);
void SPI_NEXT_SEED(const int32_t* n, const float* seeds, const int32_t* used, const int32_t* tangency,
                   int32_t* index);
// The step length from the spread of the seeds on one surface (selector 1:
// slots 1-2, 2: slots 3-4; the second entry takes (u, v) pairs).
void SSI_SEED_SPREAD_STEP(const int32_t* selector, const int32_t* surface, const int32_t* n, const float* seeds,
                          float* work, float* step);
void SSI_SEED_SPREAD_STEP_2(const int32_t* surface, const int32_t* n, const float* seeds, float* work,
                            float* step);
// One branch from the next seed: the forward half reversed, then the
// backward half after it.
void SSI_TRACE_FROM_SEED(const int32_t* surface1, const int32_t* surface2, const int32_t* n, float* seeds,
                         int32_t* used, int32_t* tangency, const int32_t* capacity, const int32_t* form,
                         const int32_t* width, float* out, int32_t* count);
void SPI_TRACE_FROM_SEED(const float* plane, const int32_t* surface, const int32_t* n, float* seeds, int32_t* used,
                         int32_t* tangency, const int32_t* capacity, const int32_t* form, const int32_t* width,
                         float* out, int32_t* count);

// A curve along the chord between the two end seeds of tangential contact
// seeds spread along one parameter direction.
void SSI_TANGENT_CURVE_FROM_SEEDS(const int32_t* surface1, const int32_t* surface2, const int32_t* n,
                                  const float* seeds, int32_t* used, const int32_t* capacity, const int32_t* form,
                                  const int32_t* width, float* out, int32_t* count);
void SPI_TANGENT_CURVE_FROM_SEEDS(const float* plane, const int32_t* surface, const int32_t* n, const float* seeds,
                                  int32_t* used, const int32_t* capacity, const int32_t* form,
                                  const int32_t* width, float* out, int32_t* count);

// ---- Whole traces ----
// Every branch of the intersection of two surfaces (a surface and a plane)
// as runs of records of the given kind and width (surface/surface: 1 with
// 4, 2 with 6, 3 with 12; surface/plane: 1 with 2, 2 with 6, 3 with 9, 4
// with 6), at most capacity points and curveCapacity curves. tangency 1
// when a seed was a tangential contact. Status 0 (no curve when the
// operands cannot meet or give no seed), 1 kind and width do not match, 2
// more seeds than the table holds or a branch that never fits its room, 3
// more curves than curveCapacity.
void SSI_TRACE_CURVES(const int32_t* surface1, const int32_t* surface2, const float* tol, const int32_t* capacity,
                      const int32_t* curveCapacity, const int32_t* kind, const int32_t* width, int32_t* curves,
                      int32_t* pointsPerCurve, int32_t* total, float* records, int32_t* tangency,
                      int32_t* status);
void SPI_TRACE_CURVES(const float* plane, const int32_t* surface, const float* tol, const int32_t* capacity,
                      const int32_t* curveCapacity, const int32_t* kind, const int32_t* width, int32_t* curves,
                      int32_t* pointsPerCurve, int32_t* total, float* records, int32_t* tangency,
                      int32_t* status);

} // extern "C"
