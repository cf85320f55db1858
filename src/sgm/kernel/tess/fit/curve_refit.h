#pragma once
// Curve chaining, the composite refit and the small blob builders beside it.
// By-reference routines: every argument by address, reals single precision.
#include <cstdint>

extern "C" {

// ---- Chaining (one body, a selector per entry) ----
// n curves packed in curves (index: n + 1 1-based word positions, entry 1 =
// 1) put into one chain, each turned through its orientation word to run
// from its predecessor's end; the list rewritten in chain order. used (n),
// S and E (3 n: each curve's ends as given; columns 1 and 2 the chain's ends
// after closure), work (max(6 n, index(n + 1) - 1) words), saved (n + 1).
// Status 0 with closed 1 when the chain closes within the model tolerance
// and gap its last gap; 1 when it cannot be continued (partial chain, gap
// the smallest gap seen; also n < 1, nothing touched); an evaluation's
// status. _B reports the end distances to the next curve (4 per placed
// curve) and the closest pair (6) when stuck; _C trims curves to meet.
void CRV_CHAIN_CURVES(const int32_t* n, int32_t* index, int32_t* curves, int32_t* used, float* S, float* E,
                      float* work, int32_t* saved, int32_t* closed, int32_t* status, float* gap);
void CRV_CHAIN_CURVES_B(const int32_t* n, int32_t* index, int32_t* curves, int32_t* used, float* S, float* E,
                        float* report, float* work, int32_t* saved, int32_t* closed, int32_t* status, float* gap,
                        float* pair);
void CRV_CHAIN_CURVES_C(const int32_t* n, int32_t* index, int32_t* curves, int32_t* used, float* S, float* E,
                        float* work, int32_t* saved, int32_t* closed, int32_t* status, float* gap);

// ---- Composite refit ----
// n curves that join end to end (packed, word 1 leading to the next) refit
// as m PieceWiseCubicPolynomialCurve blobs of equal arc length into out
// (capacity words); index: max(n, m) + 1 entries, the pieces' 1-based
// starts on return. Status 0; 1 m < 1; 2 no pool memory; 3 not chained;
// 4 a piece does not fit; 5 the tessellation stays full; 6 a sample
// evaluation failed; else the arc-length or the builder's status. _X starts
// from tol rather than tol / 10 and samples short pieces at 12 points.
void CRV_REFIT_COMPOSITE(const int32_t* n, int32_t* curves, const int32_t* m, const int32_t* capacity,
                         const float* tol, int32_t* index, int32_t* out, int32_t* status);
void CRV_REFIT_COMPOSITE_X(const int32_t* n, int32_t* curves, const int32_t* m, const int32_t* capacity,
                           const float* tol, int32_t* index, int32_t* out, int32_t* status);

// ---- Bounding plane and grid-surface rebuild ----
// The square BoundedPlane in the plane n . x = d (plane: n, d) centred on the
// projected centre (written back) that covers the box (two opposite
// corners) with a tenth to spare; the builder's status, or 38000832 with
// nothing built when the box projects onto the centre.
void SRF_BOUNDING_PLANE(const float* plane, float* centre, const float* box, int32_t* blob, int32_t* status);
// A BiCubicPatchNetwork's grid form as an order-4 NurbSurface whose knots are
// the grid parameters. Status 0, 1 no pool memory, 2 the build failed.
void SRF_REFIT_TO_NURB(const int32_t* surface, const int32_t* capacity, int32_t* blob, int32_t* status);

} // extern "C"
