#pragma once
// Entry points of the cubic kernel: cubic forms and their conversion, cubic
// bases and segment evaluation, Hermite segment construction, cubic roots and
// small solvers, vector and frame routines. By-reference routines: every
// argument by address, arrays by columns, status in an argument.
#include <cstdint>

#include "utilities/memory/word_pool.h"

// The basis matrix of a conversion kind (1 Hermite to power, 2 power to
// Hermite, 3 Bezier to power, 4 power to Bezier, 5 four-point to power,
// 6 power to four-point, 7 four-point to Hermite, 8 Hermite to four-point,
// 9 four-point to Bezier, 10 Bezier to four-point, 11 Hermite to Bezier,
// 12 Bezier to Hermite): 16 doubles by columns, entry (i, j) at i + 4 j (from
// 0) the weight of input coefficient j in output coefficient i; null for any
// other kind.
const double* CubicBasisMatrix(int32_t kind);

// The cached basis tables of the patch evaluators (PATCH_EVAL_HERMITE and
// its entries): one per parameter, the parameters and form code they were
// computed for, and how often each was computed.
struct PatchEvalTables {
  double u[20] = {}, v[20] = {};
  double lastU = -100.0, lastV = -100.0;
  double kind = 0;
  long uComputed = 0, vComputed = 0;
};
PatchEvalTables& PatchEvalTablesState();
void PatchEvalTablesReset();

// The loop and segment the nearest-boundary search found last (1 and 1 at
// load, 0 and 0 after a search that found nothing): its next warm start.
struct TrimNearestBoundaryState {
  int32_t loop = 1, segment = 1;
};
TrimNearestBoundaryState& TrimNearestBoundarySaved();
void TrimNearestBoundaryReset();

// The floats of a word-pool array by its word index.
inline float* PoolFloats(int64_t index) { return static_cast<float*>(mempoolbase()) + (index - 1); }

// The Gauss-Legendre rules of 2 to 10 points on [-1, 1]: slot k (0..4) of
// order N at 5 (N - 2) + k, the (N + 1) / 2 non-negative abscissae ascending
// (0 first for odd N) with their weights, the other slots 0.
struct GaussLegendreTable {
  float x[45];
  float w[45];
};
const GaussLegendreTable& GaussLegendre();

// Callbacks of the sampler and the minimiser: f(t) and df/dt, with two
// contexts handed through unchanged.
using MinCallback = void (*)(const float* t, const void* a, const void* b, float* f, float* slope);
// Curve integrands: n values of one sample (mode 0: point, dP/dt, ...) or the
// exact integrals over the segment from sample's point to other (mode 1).
using CurveIntegrand = void (*)(const float* sample, const float* other, const int32_t* mode, float* values);
// Integrands of a parameter-space Hermite segment: (u, v, du/dt, dv/dt).
using SegmentIntegrand = void (*)(const float* sample, const void* user, float* values);
// Surface integrands: n values per unit parameter area of one sample (P, N,
// Pu, Pv, and Puu, Pvv, Puv where evaluated).
using SurfaceIntegrand = void (*)(const float* sample, float* values);
// Solid integrands: n values per unit parameter volume of one sample (P, Pu,
// Pv, Pw, then the second derivatives).
using SolidIntegrand = void (*)(const float* sample, float* values);

extern "C" {

// ---- Cubic forms and basis conversion ----
// A cubic block is 4 floats per coordinate: Hermite (P0, P1, T0, T1), Bezier
// (B0..B3), power (a, b, c, d, highest first) or four-point (values at 0,
// 1/3, 2/3, 1). Patch blocks are 16 values (u fastest), hyperpatch blocks 64.
// Status 0, or -1 with nothing written for a kind outside 1..12.
void GEO_BASIS_CONVERT_CURVE(const float* in, const int32_t* kind, const int32_t* n, float* out, int32_t* status);
void GEO_BASIS_CONVERT_PATCH(const float* in, const int32_t* kind, const int32_t* n, float* out, int32_t* status);
void GEO_BASIS_CONVERT_HYPERPATCH(const float* in, const int32_t* kind, const int32_t* n, float* out,
                                  int32_t* status);
// Fixed conversions of n 4-value blocks; out is never in.
void CRV_HERMITE_TO_BEZIER(const float* in, float* out, const int32_t* n);
void CRV_BEZIER_TO_HERMITE(const float* in, float* out, const int32_t* n);
void CRV_PTS4_TO_HERMITE(const float* in, float* out, const int32_t* n);
void CRV_PTS4_TO_POWER(const float* in, float* out, const int32_t* n);
void CRV_HERMITE_TO_POWER(const float* in, float* out, const int32_t* n);
void POWER_TO_HERMITE(const float* in, float* out, const int32_t* n);
void HERMITE_TO_4POINTS(const float* in, float* out, const int32_t* n);

// ---- Conversion of whole blobs to one cubic form ----
// A curve to one cubic (n over equal pieces for _C and _D), 12 values each:
// Bezier for the main entry and _C (geometric tolerance), Hermite for _B and
// _D (the tolerance given). A ParametricCubic converts exactly (deviation 0,
// tangents per piece); other curves are tessellated and fitted, deviation
// that of the last piece. Status 0; 1 without scratch, on a failed
// evaluation or an open piece of fewer than two points; the fit's otherwise.
void CRV_TO_PARAMETRIC_CUBICS(const int32_t* curve, float* cubics, float* deviation, int32_t* status);
void CRV_TO_PARAMETRIC_CUBICS_B(const int32_t* curve, const float* tol, float* cubics, float* deviation,
                                int32_t* status);
void CRV_TO_PARAMETRIC_CUBICS_C(const int32_t* curve, const int32_t* n, float* cubics, float* deviation,
                                int32_t* status);
void CRV_TO_PARAMETRIC_CUBICS_D(const int32_t* curve, const float* tol, const int32_t* n, float* cubics,
                                float* deviation, int32_t* status);
// A surface to one bicubic patch (48 values) and a solid to one tricubic
// hyperpatch (192), with the largest deviation found; status 0, or 1 when it
// cannot be converted.
void SRF_TO_PARAMETRIC_BICUBIC(const int32_t* surface, float* patch, float* deviation, int32_t* status);
void SOL_TO_PARAMETRIC_TRICUBIC(const int32_t* solid, float* hyperpatch, float* deviation, int32_t* status);

// The cached volume of a solid (header word 27), integrated and stored on
// first demand; status 0.
float SOL_SIZE_QUERY(int32_t* solid, float* volume, int32_t* status);

// ---- Patches from space cubics ----
// Space cubics are 12 floats (x, y, z Hermite blocks); patches 48 (x, y, z
// Hermite blocks, G(i, j) at i + 4 (j - 1)).
void PT_LINE_PROJECT(const float* a, const float* b, const float* x, const float* tol, float* t, float* dist,
                     int32_t* degenerate);
void LINE_LINE_CLOSEST(const float* p, const float* q, const float* r, const float* s, const float* tol,
                       int32_t* parallel, float* sp, float* tp, float* dist);
void SEG_SEG_CLOSEST_ENDS(const float* p, const float* q, const float* r, const float* s, const float* tol,
                          float* sp, float* tp, float* dist);
void SEG_SEG_CLOSEST(const float* p, const float* q, const float* r, const float* s, const float* tol,
                     int32_t* parallel, float* sp, float* tp, float* dist);
// b reversed (flag 1) when its ends pair up crosswise with a's.
void CRV_ORIENT_MATCH(const float* a, float* b, const float* tol, int32_t* reversed);
void PATCH_FROM_TWO_CUBICS(const float* a, float* b, const int32_t* orient, float* patch);
void PATCH_FROM_4_POINTS(const float* corners, float* patch);
// values: three per coordinate (at 0, t, 1); coefs: power form per coordinate.
void CUBIC_THROUGH_3_PARAMS(const float* values, const float* t, float* coefs, int32_t* status);
void POWER_TO_4POINTS(const float* coefs, float* values, const int32_t* n);
void PATCH_SKIN_3_CUBICS(const float* k1, float* k2, float* k3, const int32_t* orient, const float* t,
                         float* patch, int32_t* status);
void PATCH_SKIN_4_CUBICS(float* cubics, const int32_t* orient, float* patch);
void PATCH_FILL_FROM_EDGES(const float* edges, float* patch);
void PATCH_EDGES_CLOSE_LOOP(float* edges, const float* tol, int32_t* notClosed);
void PATCH_EDGES_TRIM_TO_CORNERS(float* edges, const int32_t* n, const float* tol, int32_t* status);
void PATCH_FROM_BOUNDARY(float* edges, const float* tol, float* patch, int32_t* status);
void HPATCH_PERMUTE(const float* h, const int32_t* dim, const int32_t* p, const int32_t* n, float* out);
void HPATCH_FACE_PATCH(const float* h, const int32_t* face, const int32_t* n, float* out);

// ---- Edge loops and patches from boundary curves on a surface ----
void HERMITE_SEG_ENDS_COPY(const int32_t* n, const float* segments, float* starts, float* ends);
float HERMITE_LENGTH_ESTIMATE(const float* seg);
// Chains the n edges head to tail in place (companions travel with them).
void PATCH_EDGE_LOOP_ORDER(float* edges, const int32_t* n, float* companions, const float* tol, int32_t* chained,
                           int32_t* closed);
void PATCH_EDGE_CUBICS(float* edges, const int32_t* n, float* companions, const float* tol, int32_t* failed,
                       int32_t* closed);
void SRF_UV_LINE_SAMPLES(const int32_t* surface, const float* uv0, const float* uv1, int32_t* count,
                         const float* tol, const float* lengthThreshold, float* points, int32_t* used,
                         float* startTangent, float* endTangent, int32_t* status);
void CHORD_LENGTHS_FIT(const float* uv0, const float* uv1, const int32_t* surface, const int32_t* m,
                       const float* tol, const float* lengthThreshold, const int32_t* passes, float* samples,
                       int32_t* count, int32_t* status, float* deviation, float* cubics, float* length);
void PATCH_FROM_EDGES(const float* loop, const int32_t* surface, const float* tol, float* patch, int32_t* status);

// ---- Cubic bases and segment evaluation ----
// Basis block: row r (from 1) the (r-1)-th derivatives of the four basis
// functions; r rows for r in 1..4, all five (20 values) otherwise.
void HERMITE_BASIS_DBL(const double* t, const int32_t* rows, double* basis);
void BERNSTEIN_BASIS_DBL(const double* t, const int32_t* rows, double* basis);
void POWER_BASIS_DBL(const double* t, const int32_t* rows, double* basis);
// out[r * count + i] (from 0) is derivative r (0..min(order, 3)) of
// coordinate i. The power entries read ascending coefficients (constant
// first). The _CRV_ family clamps t to [0, 1], except HERMITE_CRV_EVAL_3.
void HERMITE_EVAL(const int32_t* count, const float* c, const double* t, const int32_t* order, double* out);
void HERMITE_EVAL_2(const float* c, const double* t, const int32_t* order, double* out);
void HERMITE_EVAL_3(const float* c, const double* t, const int32_t* order, double* out);
void HERMITE_EVAL_4(const float* c, const double* t, const int32_t* order, double* out);
void HERMITE_CRV_EVAL(const float* c, const float* t, const int32_t* order, float* out);
void HERMITE_CRV_EVAL_1(const int32_t* count, const float* c, const float* t, const int32_t* order, float* out);
void HERMITE_CRV_EVAL_2(const float* c, const float* t, const int32_t* order, float* out);
void HERMITE_CRV_EVAL_3(const float* c, const float* t, const int32_t* order, float* out);
// Values of n Hermite (or power, highest first) blocks at t, unclamped.
void GEO_HERMITE_EVAL(const float* c, const float* t, const int32_t* n, float* out);
void GEO_CUBIC_EVAL(const float* c, const float* t, const int32_t* n, float* out);
// Tangent of a spatial power-form segment (x, y, z blocks).
void CUBIC_CRV_TANGENT(const float* c, const float* t, float* out);
// A piecewise two-coordinate Hermite record: word 1 kind (2), word 3 the
// segment count N, N + 1 breakpoints, then 8 values per segment. out holds
// the point, then derivatives with respect to t up to order (0..3).
// Status 1 with out untouched for another kind or no usable segment.
void PW_CUBIC_EVAL_R(const void* record, const float* t, const int32_t* order, float* out, int32_t* status);

// ---- Hermite segment construction ----
// A spatial segment is 12 floats: x, y, z Hermite blocks.
void GEO_LINE_HERMITE(const float* a, const float* b, float* seg, const int32_t* n);
void GEO_HERMITE_REVERSE(float* seg, const int32_t* n);
// From p0 to p1 with end directions (normalised in place when longer than
// 1e-6) and circular-arc tangent lengths; zero tangents for a chord below
// 1e-6.
void GEO_HERMITE_FROM_ENDS(const float* p0, float* d0, const float* p1, float* d1, float* seg);
// The same rule in single precision with unit directions taken as given.
void GEO_ARC_HERMITE(const float* p0, const float* d0, const float* p1, const float* d1, float* seg);
// The indices (from 1, first 1, last n) at which segments built by
// GEO_HERMITE_FROM_ENDS keep every point in between within tol.
void GEO_SPLINE_INDEX_LIST(const float* points, float* tangents, const int32_t* n, const float* tol, int32_t* idx,
                           int32_t* nidx);

// ---- Natural cubic spline through points ----
// Points of `coords` values each; segments 4 coords per span, Hermite blocks.
// Status 1 without scratch or on a pivot below 1e-6 (segments then unusable).
void CRV_SPLINE_THROUGH_POINTS(const float* points, const int32_t* n, const int32_t* coords, float* segments,
                               int32_t* status);
void SPLINE_HERMITE_SEGMENTS(const float* points, const int32_t* n, const int32_t* coords, float* values, float* sub,
                             float* super, float* diag, float* rhs, float* coefs, float* segments, int32_t* status);
// Power-form spans (highest first) of one coordinate's spline.
void SPLINE_NATURAL_COEFS(const int32_t* n, const float* y, float* sub, float* super, float* diag, float* rhs,
                          float* coefs, int32_t* status);
// Without pivoting; rhs becomes the solution; status 1 on a pivot below tol.
void TRIDIAG_SOLVE(float* sub, float* diag, const float* super, float* rhs, const int32_t* n, const float* tol,
                   int32_t* status);
void CRV_POLYLINE_HERMITE(const float* points, const int32_t* n, const int32_t* coords, float* segments);

// ---- Cubic segment fitting to points ----
// m Hermite segments (12 each) through the first and last of the n points
// (pruned in place), meeting with common tangent directions; a flagged end's
// tangent is along its vector (a zero vector leaves it free). deviation: the
// largest point distance. Status 0; 1 for fewer than two distinct points;
// 2 when a later stage had no scratch. _KEEP prunes no further than 3 m + 1.
void CRV_FIT_CUBIC_SEGMENTS(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                            const int32_t* ef, const float* et, const int32_t* passes, const float* tol, float* dev,
                            float* cubics, int32_t* status);
void CRV_FIT_CUBIC_SEGMENTS_KEEP(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                                 const int32_t* ef, const float* et, const int32_t* passes, const float* tol,
                                 float* dev, float* cubics, int32_t* status);
void PTS_PRUNE_DUPLICATES(float* points, int32_t* n, const float* tol);
void PTS_PRUNE_DUPLICATES_KEEP(float* points, int32_t* n, const int32_t* m, const float* tol);
void PTS_PRUNE_CHECK(float* points, int32_t* n, const float* tol, int32_t* status);
void PTS_PRUNE_CHECK_KEEP(float* points, int32_t* n, const int32_t* m, const float* tol, int32_t* status);
void GEO_SAMPLE_SETUP(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                      const int32_t* ef, const float* et, const int32_t* passes, const float* tol, int32_t* status,
                      float* dev, float* cubics);
void CRV_FIT_DENSIFY(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                     const int32_t* ef, const float* et, const int32_t* passes, const float* tol, float* samples,
                     float* dev, float* cubics, int32_t* status);
void GEO_SAMPLE_SPLIT(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                      const int32_t* ef, const float* et, const int32_t* passes, const float* tol, int32_t* status,
                      float* dev, float* cubics);
// Four values per coordinate (x block first) to a power-form cubic at
// chord-length parameters u (0, 1/3, 2/3, 1 when they fail).
void CRV_PTS4_CHORD_CUBIC(const float* values, float* coefs, float* u);
void CUBIC_THROUGH_4_PARAMS(const float* values, const float* u, float* coefs, int32_t* status);
void CRV_FIT_ONE_SEGMENT(float* points, const int32_t* n, const int32_t* sf, const float* st, const int32_t* ef,
                         const float* et, const int32_t* passes, const float* tol, float* dev, float* cubic,
                         float* params);
// Power-form coefficients (12) of the constrained least-squares fit.
void CRV_FIT_HERMITE_LSQ(const float* points, const float* params, const int32_t* n, const int32_t* sf,
                         const float* st, const int32_t* ef, const float* et, int32_t* status, float* coefs);
float CRV_FIT_NORMAL_ENTRY(const float* basis, const float* params, const int32_t* n, const int32_t* g,
                           const int32_t* h);
float CRV_FIT_RHS_ENTRY(const float* basis, const float* params, const int32_t* n, const float* points,
                        const float* weights, const int32_t* first, const int32_t* last, const int32_t* g);
void MAX_POINT_DEVIATION(const float* points, const float* params, const int32_t* n, const float* coefs,
                         float* dev);
void CRV_FIT_REPARAM_NEWTON(const float* points, float* params, const int32_t* n, const float* coefs);

// ---- Cubic roots and small linear solvers ----
// Real roots of c1 x^3 + c2 x^2 + c3 x + c4 within [lo - tol, hi + tol],
// moved onto the ends when outside [lo, hi], in the formula's order. Status 0
// when the polynomial has a real root, -1 when it has none or is degenerate.
void SOLVE_CUBIC(const float* c, const float* lo, const float* hi, const float* tol, int32_t* n, float* roots,
                 int32_t* status);
void CUBIC_REAL_ROOTS(const double* c, const double* lo, const double* hi, const double* tol, int32_t* n,
                      double* roots, int32_t* status);
// Roots of a x^2 + b x + c; status -1 only when every coefficient is below tol.
void SOLVE_QUADRATIC(const float* a, const float* b, const float* c, const float* tol, int32_t* n, float* roots,
                     int32_t* status);
void SOLVE_QUADRATIC_D(const double* a, const double* b, const double* c, const double* tol, int32_t* n,
                       double* roots, int32_t* status);
// Parameters in [0, 1] at which coordinate k (1 or 2) of a two-coordinate
// Hermite segment (8 values) takes the value, with the other coordinate there.
void HERMITE_CRV_SOLVE(const float* seg, const int32_t* k, const float* value, int32_t* n, float* other,
                       float* params);

// ---- Small linear solvers ----

// Inverts the n x n matrix a in place (Gauss-Jordan, full pivoting, in double
// precision). Status 0; 1 on an exact zero pivot (a then holds the partly
// reduced matrix) or, with a valid inverse, when the smallest pivot magnitude
// is at most tol. An order below 1 gives status 1 and changes nothing.
void MATRIX_INVERT(float* a, const int32_t* n, const float* tol, int32_t* status);
void MATRIX_INVERT_D(double* a, const int32_t* n, const double* tol, int32_t* status);
// r = x as MATH_DBL_TO_REAL stores it.
void STORE_DBL_AS_REAL(const double* x, float* r);

// ---- Vectors, frames and arcs ----
// Vector arrays (n, 3) by columns: vector i is (V(i), V(n + i), V(2n + i)).
// w(i) = a(i) x b(i); w may be a or b.
void VEC_CROSS_N(const int32_t* n, const float* a, const float* b, float* w);
void VEC_CROSS_N_D(const int32_t* n, const double* a, const double* b, double* w);
// Zeroes components below tol times the largest, then normalises: 0, or 1
// for a zero or undefined length (v then keeps its cleaned components).
int32_t VEC_CLEAN_NORMALIZE(const float* tol, float* v);
int32_t VEC_CLEAN_NORMALIZE_D(const double* tol, double* v);
// z (n x 4) = x (n x 4) y (rows and columns 1..4 of a matrix of leading
// dimension ld).
void MAT_MULT_N4(const float* x, const float* y, float* z, const int32_t* n, const int32_t* ld);
// Maps count Hermite blocks of level k (1 point, 2 segment, 3 patch,
// 4 hyperpatch) by the 4 x 4 placement m: corner values fully, derivative
// coefficients by its linear part. Levels outside 1..4 change nothing.
void PTS_BLOCK_XFORM(float* blocks, const int32_t* count, const int32_t* k, const float* m);
void PTS_BLOCK_XFORM_D(double* blocks, const int32_t* count, const int32_t* k, const double* m);
// The rotation frame whose third row is the unit direction from p to q;
// status 1 (identity) when they are closer than 1e-6.
void DIR_FRAME(const float* p, const float* q, float* f, int32_t* status);
// plane (a, b, c, d) with a unit normal (a, b, c).
void PT_PROJECT_TO_PLANE(const float* p, const float* plane, float* q);
void PT_PROJECT_TO_LINE(const float* p, const float* q0, const float* d, float* f, float* dist);
// The arc of radius r from p to q in the xy plane (ARC_FROM_POINTS) or in
// the plane normal to d (GEO_ARC_CENTRE): centre, half angle alpha, half
// chord h. Status 1 without a centre for coincident points, a chord or radius
// below the geometric tolerance, or a radius below half the chord.
void ARC_FROM_POINTS(const float* p, const float* q, const float* r, float* centre, float* alpha, float* h,
                     int32_t* status);
void GEO_ARC_CENTRE(const float* p, const float* q, const float* r, const float* d, float* centre, float* alpha,
                    float* h, int32_t* status);

// ---- Bicubic patches and tricubic hyperpatches ----
// Single-precision Hermite evaluation of count blocks; nothing is clamped.
void PATCH_EVAL(const float* g, const float* u, const float* v, const int32_t* count, float* out);
void HYPERPATCH_EVAL(const float* g, const float* u, const float* v, const float* w, const int32_t* count,
                     float* out);
// Iso-curves S(u, .) and S(., v) of n blocks in Hermite form.
void PATCH_ISO_U_HERMITE(const float* g, const float* u, float* out, const int32_t* n);
void PATCH_ISO_V_HERMITE(const float* g, const float* v, float* out, const int32_t* n);
// Edge e (1 u = 0, 2 v = 1, 3 u = 1, 4 v = 0) of patch blocks; hyperpatch
// edges 1..12 (v, u, v, u at w = 0, the same at w = 1, then the w edges).
void PATCH_EDGE_CURVE(const float* g, const int32_t* e, const int32_t* n, float* out);
void HPATCH_EDGE_CURVE(const float* g, const int32_t* e, const int32_t* n, float* out);
// Patch P(s, t) = H(q, s, t), H(s, q, t), H(s, t, q).
void HPATCH_FACE_TO_PATCH(const float* h, const float* q, float* out, const int32_t* n);
void HPATCH_FACE_TO_PATCH_2(const float* h, const float* q, float* out, const int32_t* n);
void HPATCH_FACE_TO_PATCH_3(const float* h, const float* q, float* out, const int32_t* n);
void PATCH_HERMITE_TO_POWER(const float* in, float* out, const int32_t* n);
void PATCH_BEZIER_TO_HERMITE(const float* in, float* out, const int32_t* n);
void PATCH_HERMITE_TO_BEZIER(const float* in, float* out, const int32_t* n);
void PATCH_PTS16_TO_HERMITE(const float* in, float* out, const int32_t* n);
void PATCH_TRANSPOSE(float* g, const int32_t* n);
void HERMITE_SEG3_SCALE_ABOUT_MID(float* seg, const float* w);
void PATCH_SCALE_ABOUT_CENTRE(float* patch, const float* w);
int32_t PATCH_ISO_IS_STRAIGHT(const float* patch, const int32_t* dir, const float* t);
int32_t HERMITE_SEG3_IS_POINT(const float* seg, const float* tol);
void PATCH_DEGENERATE_EDGES(const float* patch, const float* tol, int32_t* count, int32_t* edges);
int32_t REAL_EQUAL_DIGITS(const float* a, const float* b, const int32_t* k);

// ---- Patch evaluation with normals ----
// out (doubles): blocks of 3 (n for _N) in the order P, N, Pu, Pv, Puu, Pvv,
// Puv up to request r; N = Pu x Pv, or a substitute of length 1e-4 when
// |N|^2 <= tol; status 0, or 2 with N = 0 when none can be made.
void PATCH_EVAL_HERMITE(const float* patch, const double* u, const double* v, const int32_t* r, const float* tol,
                        double* out, int32_t* status);
void PATCH_EVAL_POWER(const float* patch, const double* u, const double* v, const int32_t* r, const float* tol,
                      double* out, int32_t* status);
void PATCH_EVAL_HERMITE_N(const int32_t* n, const float* patch, const double* u, const double* v, const int32_t* r,
                          const float* tol, double* out, int32_t* status);
void PATCH_EVAL_BEZIER(const float* patch, const double* u, const double* v, const int32_t* r, const float* tol,
                       double* out, int32_t* status);
// Bezier hyperpatch at clamped (u, v, w): P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu,
// Pvv, Pww (3 floats each) up to 1 + 3 level groups; status 0.
void HYPERPATCH_EVAL_BEZIER(const float* h, const float* u, const float* v, const float* w, const int32_t* level,
                            float* result, int32_t* status);

// ---- Patch and plane intersection ----
// plane (n, d): n . X = d. found 1 with the space cubic (and, when pflag is
// non-zero, the parameter cubic) when the plane crosses the boundary twice.
void PATCH_PLANE_INTERSECT(const float* plane, const float* patch, const int32_t* pflag, float* space,
                           float* param, int32_t* found);

// ---- Parameter lists ----
// Sort ascending and drop near-duplicates (|difference| <= 0.0001, or tol):
// up to 1000 values each is compared with its predecessor, longer lists with
// the last value kept. _A only sorts; _B first drops flagged values that lie
// near any other value, then drops only near-duplicates whose sorted position
// is flagged 1.
void PARAMS_SORT_UNIQUE(float* list, int32_t* n);
void PARAMS_SORT_UNIQUE_A(float* list, int32_t* n);
void PARAMS_SORT_UNIQUE_B(float* list, int32_t* n, const int32_t* flags);
void PARAMS_SORT_UNIQUE_C(const float* tol, float* list, int32_t* n);
// The values of the sub-range a..b mapped onto [0, 1] (0 and 1 standing for
// the last value before and the first after it), reversed when asked.
void PARAM_RESCALE(int32_t* n, float* list, const float* a, const float* b, const int32_t* reverse);

// ---- Point projection onto curves ----
// values(i), slopes(i) of the callback at parameters(i); index the smallest
// value below 1e10 (the earlier on ties; between two equal ends the one whose
// slope points into the curve), 0 when none.
void SAMPLE_MIN(const void* a, const void* b, MinCallback f, const int32_t* n, const float* params, float* values,
                float* slopes, int32_t* index);
// The same with sample record i (6 floats) as the second context of i.
void SAMPLE_MIN_X(const void* a, const int32_t* n, const float* params, const float* samples, MinCallback f,
                  float* values, float* slopes, int32_t* index);
// Brent's minimisation with derivatives on the bracket (ax, bx, cx); status 1
// after 100 iterations without convergence (the best point is returned).
void BRENT_MIN(const void* a, const void* b, const float* ax, const float* bx, const float* cx, MinCallback f,
               const float* tol, float* xmin, float* fmin, int32_t* status);
// Distance from the curve point at t to the point, and its slope along t.
void CB_CRV_POINT_DIST(const float* t, const void* point, const void* curve, float* f, float* slope);
void CB_CRV_POINT_DIST_X(const float* t, const void* point, const void* sample, float* f, float* slope);
// t in [0, 1] of the curve point Q nearest to p. _B takes the curve's 101
// sample records (point, derivative) at the parameters (i - 1) 0.01; _C
// refines at an end even when no probe there is lower.
void CRV_PROJECT_POINT(const float* p, const int32_t* curve, float* t, float* q);
void CRV_PROJECT_POINT_B(const float* p, const int32_t* curve, const int32_t* n, const float* params,
                         const float* samples, float* t, float* q);
void CRV_PROJECT_POINT_C(const float* p, const int32_t* curve, float* t, float* q);

// ---- Curve/curve minimum distance and deviation ----
// The closest points of two curves (parameters in [0, 1]): a coarse search
// by projections, a descent, a Newton solve; D is a squared distance and
// changes, with t1, t2, P1, P2, only when a strictly smaller one is found
// (the coarse search starts from 1e7). n: iteration limit.
void CRV_CRV_MIN_DISTANCE(const int32_t* c1, const int32_t* c2, float* distance, float* t1, float* t2, float* P1,
                          float* P2);
void CRV_CRV_CLOSEST_SAMPLED(const int32_t* c1, const int32_t* c2, float* D, float* t1, float* t2, float* P1,
                             float* P2);
void CRV_CRV_CLOSEST_REFINE(const int32_t* c1, const int32_t* c2, float* D, float* t1, float* t2, float* P1,
                            float* P2, const int32_t* n);
void CRV_PAIR_PARAM_SOLVE(const int32_t* c1, const int32_t* c2, float* D, float* t1, float* t2, float* P1,
                          float* P2, const int32_t* n);
// The largest distance of the finer curve's samples from the other (-1 when
// nothing was compared) and flag 1 when t on one matches 1 - t on the other.
// _B accepts distances below threshold without projecting and stops at the
// first sample beyond it; _C ignores its fourth argument.
void CRV_CRV_DEVIATION(const int32_t* c1, const int32_t* c2, const float* tol, float* deviation, int32_t* flag);
void CRV_CRV_DEVIATION_B(const int32_t* c1, const int32_t* c2, const float* tol, const float* threshold,
                         float* deviation, int32_t* flag);
void CRV_CRV_DEVIATION_C(const int32_t* c1, const int32_t* c2, const float* tol, const float* unused,
                         float* deviation, int32_t* flag);

// ---- Piecewise-linear curve spans ----
// The rows of the span [t0, t1] of a PieceWiseLinear curve: its end points
// and every vertex inside, as points, direction vectors, point and direction
// rows (6 floats) and normalised parameters; count rows, at most m. Rows run
// from t0 to t1.
void CRV_SPAN_EVAL(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* points,
                   int32_t* count);
void CRV_SPAN_EVAL_2(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* points,
                     float* directions, int32_t* count);
void CRV_SPAN_EVAL_3(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* rows,
                     float* params, int32_t* count);
void CRV_SPAN_EVAL_4(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* params,
                     int32_t* count);
void CRV_SPAN_EVAL_6(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* points,
                     float* params, int32_t* count);
void CRV_SPAN_EVAL_7(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* rows,
                     int32_t* count);
// The stored parameter interval of segment k; count 2.
void CRV_SPAN_EVAL_5(const float* unused1, const float* unused2, const int32_t* curve, const int32_t* k,
                     const float* unused3, float* interval, int32_t* count);
// n points at equal parameter steps from t0 to t1.
void CRV_EVAL_EQUAL_STEPS(const float* t0, const float* t1, const int32_t* curve, const int32_t* n, float* points);

// ---- Curve integration ----
// One N-point rule (N clamped into 2..10) over [a, b] of the curve blob, or
// of a two-coordinate Hermite segment (8 floats).
void CRV_GAUSS_SPAN(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* n, const float* a,
                    const float* b, float* result);
void CRV_GAUSS_SPAN_X(const float* segment, SegmentIntegrand f, const int32_t* order, const int32_t* n,
                      const float* a, const float* b, const void* user, float* result);
// Integrals over the curve cut at its breakpoints, each span in m pieces,
// plus the closing chord when asked; nothing is written when the word pool
// refuses the breakpoint array. _X: over [a, b] with the caller's breakpoints
// (breaks holds 2 count + 2 values; the list is built after them).
void CRV_INTEGRATE(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* m,
                   const int32_t* close, const int32_t* n, float* result);
void CRV_INTEGRATE_X(const int32_t* curve, CurveIntegrand f, const float* a, const float* b, const int32_t* order,
                     const int32_t* m, const int32_t* close, const int32_t* n, const int32_t* count, float* breaks,
                     float* result);
void INTEGRAND_ACCUMULATE(const float* p0, const float* p1, CurveIntegrand f, const int32_t* n, float* result);
// Capacity of a curve's breakpoint array; of a CompositeCurve's from its tail.
void CRV_WORK_SIZE(const int32_t* curve, int32_t* size);
void CRV_COMPOSITE_WORK_SIZE(const int32_t* tail, int32_t* size);
// |dP/dt| in mode 0; otherwise the distance from sample's point to other.
void CB_SEGMENT_LENGTH(const float* sample, const float* other, const int32_t* mode, float* value);

// ---- Adaptive surface subdivision ----
// Increasing parameters from 0 (normally to 1) along direction d (1 u, 2 v)
// within which every iso-curve of that direction stays within tol of its
// chords; at most cap values. Status 0; 1 for a failed evaluation or a bad
// direction; -1 when the capacity ran out (nothing is written for cap < 1).
// _B gives a ParametricBiCubic (0, 1) at once. The _UV entries write the u
// list, then the v list after it.
void SRF_SUBDIVIDE_A(const int32_t* surface, const int32_t* d, const float* tol, const int32_t* cap, float* params,
                     int32_t* n, int32_t* status);
void SRF_SUBDIVIDE_B(const int32_t* surface, const int32_t* d, const float* tol, const int32_t* cap, float* params,
                     int32_t* n, int32_t* status);
void SRF_SUBDIVIDE_UV(const int32_t* surface, const float* tol, const int32_t* cap, int32_t* nu, int32_t* nv,
                      float* params, int32_t* status);
void SRF_SUBDIVIDE_UV_X(const int32_t* surface, const float* tol, const int32_t* cap, int32_t* nu, int32_t* nv,
                        float* params, int32_t* status);

// ---- Iso-parameter line crossings of trimming loops ----
// Loop data from its loop-count word: L, the parent's position, the box
// (a, b, c, d), then per loop its segment count and 12-word TrimSegments.
// The other coordinate of every crossing of the line u = value (s = 1) or
// v = value (s = 2), ascending; status 0, or 1 when an odd count remained.
// At most 100 values per loop and 1000 (or capacity) in all are collected.
// _2 skips loops whose box in the SrfParamGrid record misses the line; _R
// is the single-precision front end (status 2 beyond the capacity).
void TRIM_ISO_LINE_CROSSINGS(const int32_t* loops, const int32_t* s, const double* value, const double* tol,
                             const int32_t* capacity, int32_t* count, double* crossings, int32_t* status);
void TRIM_ISO_LINE_CROSSINGS_2(const int32_t* loops, const int32_t* s, const double* value, const double* tol,
                               const int32_t* capacity, const int64_t* record, int32_t* count, double* crossings,
                               int32_t* status);
void TRIM_ISO_LINE_CROSSINGS_R(const int32_t* loops, const int32_t* s, const float* value, const float* tol,
                               const int32_t* capacity, int32_t* count, float* crossings, int32_t* status);
// Parameters in [0, 1] where the selected cubic of a TrimSegment equals
// value, with the other coordinate at each; the last argument is not read.
void HERMITE_SEG_LINE_ROOTS(const float* seg, const int32_t* s, const double* value, int32_t* count, double* others,
                            double* params, const double* tol);
// Ascending sorts; the unique entries drop values within 1e-6 of their
// sorted predecessor (flagged: first drop flagged values near any other,
// then only values whose sorted position is flagged 1).
void SORT_DBL_UNIQUE(double* values, int32_t* n);
void SORT_DBL(double* values, int32_t* n);
void SORT_DBL_UNIQUE_FLAGGED(double* values, int32_t* n, const int32_t* flags);
void SORT_DBL_INSERTION(double* values, const int32_t* n);
void SORT_DBL_QUICK(double* values, const int32_t* n);
// Partitions values(lo..hi) about the median of three; the pivot's place in hi.
void SORT_DBL_PARTITION(double* values, const int32_t* lo, int32_t* hi);

// ---- Surface point projection ----
// The surface point nearest to P: (u, v) in as the start (-1, -1 for none),
// out as the foot's normalised parameters; res the full result (S, N, Pu,
// Pv: twelve values) or the point alone (three). The entries differ in the
// start search (their own, or the SrfParamGrid record named by grid), the
// tolerances (fixed; the caller's length tolerance tol; scaled by the
// surface's size) and the result size. No status: every call gives a result.
void SRF_PROJECT_POINT(const double* p, const int32_t* blob, double* u, double* v, double* res);
void SRF_PROJECT_POINT_2(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         double* res);
void SRF_PROJECT_POINT_3(const double* p, const int32_t* blob, double* u, double* v, double* res);
void SRF_PROJECT_POINT_4(const double* p, const int32_t* blob, double* u, double* v, const double* tol,
                         double* res);
void SRF_PROJECT_POINT_5(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         double* res);
void SRF_PROJECT_POINT_6(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         const double* tol, double* res);
void SRF_PROJECT_POINT_7(const double* p, const int32_t* blob, double* u, double* v, double* res);
void SRF_PROJECT_POINT_8(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         double* res);
void SRF_PROJECT_POINT_9(const double* p, const int32_t* blob, double* u, double* v, double* res);
void SRF_PROJECT_POINT_10(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                          double* res);
// The surface's sample grid (an SrfParamGrid record) in the word pool, which
// the caller releases with MEM_FREE_WORDS: grid 0 and status 1 when scratch,
// the record or a sample evaluation fails (_X: also a vertex of a kernel
// face read through the store under faceId), or the vertex count's own
// status.
void SRF_PARAM_GRID(const int32_t* surface, int64_t* grid, int32_t* status);
void SRF_PARAM_GRID_X(const int32_t* faceId, const int32_t* surface, int64_t* grid, int32_t* status);
// Start values in single precision: from the grid's samples, or from the
// projection's own grid of the surface's subdivision; d the best distance.
void SRF_PROJECT_START(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v, float* d);
void SRF_PROJECT_SEARCH(const float* p, const int32_t* blob, float* u, float* v, float* d);
// On a closed surface: b (the seam parameter, mode 1 u, 2 v) moved to the
// seam's other edge when the direction to P leads across it; a the other
// parameter.
void SRF_PROJECT_SEAM_SIDE(const double* p, const int32_t* blob, const int32_t* mode, const double* a, double* b);
// A chord-and-curvature step along u (mode 1) or v (mode 2) toward the foot
// of P; step unchanged when an evaluation fails.
void SRF_PROJECT_STEP(const double* p, const int32_t* blob, const double* u, const double* v, const double* h,
                      const int32_t* mode, double* step);
// (u, v) moved along the edge of code 1 (u = 0), -1 (u = 1), 2 (v = 0) or
// -2 (v = 1) to the edge point nearest to P, its evaluation in e (21
// doubles, unit normal). Status 0 inside the edge or near enough, -1 at an
// end, 1 when an evaluation failed.
void SRF_PROJECT_ON_EDGE(const double* p, const int32_t* blob, double* u, double* v, const int32_t* code,
                         const int32_t* level, double* e, int32_t* status);

// ---- Single-precision projection front ends ----
// As SRF_PROJECT_POINT in single precision: twelve values (R to R_8) or
// three (R_9 to R_16) in res; fixed or scaled tolerances; the grid entries
// take a SrfParamGrid record; R_5 to R_8 and R_13 to R_16 keep a result on
// a TrimmedSurface inside its loops (the nearest boundary point otherwise).
void SRF_PROJECT_POINT_R(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_2(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                           float* res);
void SRF_PROJECT_POINT_R_3(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_4(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                           float* res);
void SRF_PROJECT_POINT_R_5(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_6(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                           float* res);
void SRF_PROJECT_POINT_R_7(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_8(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                           float* res);
void SRF_PROJECT_POINT_R_9(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_10(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                            float* res);
void SRF_PROJECT_POINT_R_11(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_12(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                            float* res);
void SRF_PROJECT_POINT_R_13(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_14(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                            float* res);
void SRF_PROJECT_POINT_R_15(const float* p, const int32_t* blob, float* u, float* v, float* res);
void SRF_PROJECT_POINT_R_16(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v,
                            float* res);
// The 1-based numbers (ascending, m of them) of the planar points (x, y)
// that lie on the surface of the label within the geometric tolerance, and
// inside its loops for a face. Status 0; the label lookup's, size query's
// or copy's status; 1 when the word pool refuses the copy.
void SRF_POINTS_ON_SURFACE(const int32_t* n, const int32_t* label, const float* x, const float* y, int32_t* m,
                           int32_t* idx, int32_t* status);

// ---- Nearest boundary points ----
// One segment (words 1 to 8 of a TrimSegment) against q in segment space:
// Newton passes from t = 0.5; p the segment point at t (q - P(t) after the
// sixth pass).
void HERMITE_SEG_PARAM_EST(const double* q, const float* seg, double* dist, double* p, double* t);
// Nearest point of the loops to the normalised (u, v): normalised (bu, bv),
// its segment parameter, loop and segment (0, 0 and the image of the segment
// origin when nothing lies within the first bound). Saves loop and segment.
void TRIM_NEAREST_BOUNDARY(const int32_t* loops, const double* u, const double* v, double* bu, double* bv,
                           double* t, int32_t* loop, int32_t* segment);
// Of a surface: the kernel's answer for a kernel face, a face's loops in its
// parent's square through its orientation code, else the square's sides
// (1 u = 0, 2 v = 1, 3 u = 1, 4 v = 0; loop 1, the side as segment).
void SRF_NEAREST_BOUNDARY_D(const int32_t* surface, const double* u, const double* v, double* bu, double* bv,
                            double* t, int32_t* loop, int32_t* segment);
void SRF_NEAREST_BOUNDARY_R(const int32_t* surface, const float* u, const float* v, float* bu, float* bv, float* t,
                            int32_t* loop, int32_t* segment);
void TRIM_NEAREST_BOUNDARY_R(const int32_t* loops, const float* u, const float* v, float* bu, float* bv, float* t,
                             int32_t* loop, int32_t* segment);

// ---- Inside test against trimming loops ----
// Status 0 inside, -10 on the boundary, -20 outside; 1 for a blob without
// loop data or loops (the inside tests only).
void TRIM_UV_INSIDE(const int32_t* blob, const float* u, const float* v, int32_t* status);
void TRIM_UV_INSIDE_X(const int32_t* blob, const double* u, const double* v, int32_t* status);
// By crossing parity along iso-lines; _X hands bounds (one box per loop) to
// TRIM_ISO_LINE_CROSSINGS_2.
void TRIM_UV_CLASSIFY(const int32_t* loops, const double* u, const double* v, int32_t* status);
void TRIM_UV_CLASSIFY_X(const int32_t* loops, const double* u, const double* v, const int64_t* bounds,
                        int32_t* status);

// ---- Face edge samples ----
// Records of 5 floats: x, y, z, then the face's normalised (u, v).
void FACE_EDGE_COUNT(const int32_t* blob, int32_t* count);
// One record per edge start (within 0.005 of an earlier one: dropped); the
// distinct corners (at most 4 records) for a surface that is not a face.
void FACE_EDGE_SAMPLES(const int32_t* blob, int32_t* count, float* samples);
void FACE_EDGE_SAMPLES_X(const int32_t* blob, const int32_t* loop, int32_t* count, float* samples);
// The first nearest record; far 1 beyond tol. n <= 0 leaves u, v unwritten.
void PT_NEAREST_UV(const int32_t* n, const float* point, const float* samples, const float* tol, float* u, float* v,
                   float* dist, int32_t* far);
// Status 0 or 1 (far); 2 without edges or a sample array, outputs unwritten.
void FACE_NEAREST_EDGE_SAMPLE(const int32_t* blob, const float* point, const float* tol, float* u, float* v,
                              float* dist, int32_t* status);

// ---- Solid point projection ----
// The (u, v, w) at which the solid reaches point (start in, result out; a
// start outside [0, 1] starts at the centre) and the solid's point there:
// the best parameters found when the iteration does not converge. _X adapts
// its convergence tolerance to the model.
void SOL_PROJECT_POINT(const float* point, const int32_t* solid, float* u, float* v, float* w, float* result);
void SOL_PROJECT_POINT_X(const float* point, const int32_t* solid, float* u, float* v, float* w, float* result);
// uvwOut = uvwIn with parameter k (1 u, 2 v, other values 3 w) set to value,
// the other two projected onto the solid's iso surface there; without that
// surface, the projection of _X from uvwOut with singular Jacobians ending
// its attempts.
void SOL_FACE_PARAM_MAP(const int32_t* solid, const int32_t* k, const float* value, const float* point,
                        const float* uvwIn, float* result, float* uvwOut);

// ---- Surface integration ----
// Integrals over the normalised parameter square: untrimmed surfaces cell by
// cell of their subdivision (N x N rule, m x m pieces a cell), faces strip by
// strip in v and line by line in u inside their loops (9-point rules).
// Status 0; 1 without a work array or for a face whose loop box is flat;
// the field's status on the field-weighted road. result untouched on 1.
void SRF_INTEGRATE(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const int32_t* m,
                   const int32_t* n, float* result, int32_t* status);
void SRF_GAUSS_CELL(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const float* ua,
                    const float* ub, const float* va, const float* vb, const int32_t* n, float* result);
// work: 12000 floats of scratch.
void FACE_INTEGRATE(const int32_t* face, SurfaceIntegrand f, const int32_t* n, float* work, float* result,
                    int32_t* status);
void FACE_INTEGRATE_FIELD(const int32_t* face, SurfaceIntegrand f, const int32_t* n, float* work,
                          const int32_t* field, const float* transform, const float* tol, float* result,
                          int32_t* status);
// work holds the line breakpoints (nu), then the strip bounds (nv).
void FACE_STRIPS_INTEGRATE(const int32_t* face, const float* work, const int32_t* nu1, const int32_t* nv1,
                           SurfaceIntegrand f, const int32_t* n, float* result);
void FACE_STRIPS_INTEGRATE_FIELD(const int32_t* face, const float* work, const int32_t* nu1, const int32_t* nv1,
                                 SurfaceIntegrand f, const int32_t* n, const int32_t* field, const float* transform,
                                 float* result, int32_t* status);
// The line on which loop coordinate dir (1 u, 2 v) equals value, broken at
// the count normalised list values.
void FACE_LINE_INTEGRATE(const int32_t* face, const int32_t* dir, const float* value, const int32_t* count,
                         const float* list, SurfaceIntegrand f, const int32_t* n, float* values);
int32_t FACE_LINE_INTEGRATE_FIELD(const int32_t* face, const int32_t* dir, const float* value, const int32_t* count,
                                  const float* list, SurfaceIntegrand f, const int32_t* n, const int32_t* field,
                                  const float* transform, float* values);

// ---- Curve length and surface area ----
// Cached in curve word 20 and surface word 26: a value of 0 or more (or not
// a number) is returned as it stands; otherwise computed and stored. Nothing
// is stored when the integration cannot run (the result is then -1).
float CRV_LENGTH_F(int32_t* curve);
void CRV_LENGTH(int32_t* curve, float* length);
// Between the fractions a and b of the current range; word 20 untouched.
void CRV_LENGTH_RANGE(int32_t* curve, const float* a, const float* b, float* length);
float SRF_AREA(int32_t* surface);
void SRF_AREA_GET(int32_t* surface, float* area);
// With the caller's Gauss order; into area only.
void SRF_AREA_PARTS(int32_t* surface, const int32_t* order, float* area);


// ---- Field-weighted and solid integration ----
// Every sample's values times the field at its point mapped by transform
// (4 x 4). Curves: spans at the breakpoints of tolerance 0.01, m pieces each,
// the closing chord unweighted; a sample whose field fails weighs 0. Faces:
// the face road; other surfaces m x m equal cells. Status 0; 38000462
// without work; the face road's or the first field failure.
void INTEGRAL_CURVE_DRIVER(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* m,
                           const int32_t* close, const int32_t* n, const int32_t* field, const float* transform,
                           float* result);
void CRV_GAUSS_SPAN_FIELD(const int32_t* curve, CurveIntegrand f, const int32_t* order, const int32_t* n,
                          const float* a, const float* b, const int32_t* field, const float* transform,
                          float* result);
void INTEGRAL_SURFACE_DRIVER(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const int32_t* m,
                             const int32_t* n, const int32_t* field, const float* transform, const float* tol,
                             float* result, int32_t* status);
// 0, or the field's status (result then holds the unscaled sums so far).
int32_t SRF_GAUSS_CELL_FIELD(const int32_t* surface, SurfaceIntegrand f, const int32_t* order, const float* ua,
                             const float* ub, const float* va, const float* vb, const int32_t* n,
                             const int32_t* field, const float* transform, float* result);
// Over the unit parameter cube in m x m x m boxes; status always 0.
void SOL_INTEGRATE(const int32_t* solid, SolidIntegrand f, const int32_t* order, const int32_t* m, const int32_t* n,
                   float* result, int32_t* status);
void SOL_GAUSS_CELL(const int32_t* solid, SolidIntegrand f, const int32_t* order, const float* ua, const float* ub,
                    const float* va, const float* vb, const float* wa, const float* wb, const int32_t* n,
                    float* result);
// |Pu . (Pv x Pw)|.
void CB_SOL_VOLUME(const float* sample, float* value);

// ---- Mass properties ----
// b = a / s: 0, or -1 leaving b alone when s is 0 or less.
int32_t VEC_DIVIDE_N(const float* a, const float* s, const int32_t* n, float* b);
// (d a4, -d a1, -d a2, d a5, -d a3, d a6): Ixx, Ixy, Ixz, Iyy, Iyz, Izz.
void INERTIA_TENSOR_PACK(const float* a, const float* density, float* tensor);
// 2 pi d a1 about axis i, pi d a2 about the other two, products 0.
void REVOLVED_MOMENT_TERMS(const float* a, const float* density, const int32_t* i, float* tensor);
// Surface lists: blob k starts at the 1-based word position(k) of base.
void SRF_VOLUME_DRIVER(const int32_t* surface, const int32_t* order, const int32_t* m, const int32_t* n,
                       float* result, int32_t* status);
void SRF_LIST_VOLUME(const int32_t* count, const int32_t* base, const int32_t* position, float* total,
                     int32_t* status);
int32_t SRF_LIST_MOMENTS(const int32_t* count, const int32_t* base, const int32_t* position, const int32_t* order,
                         float* moments, float* volume, float* centroid);
int32_t SRF_LIST_INERTIA(const int32_t* count, const int32_t* base, const int32_t* position, const float* density,
                         const int32_t* order, float* tensor);
// Moments, total and centroid: the divide's result (-1 for a total of 0 or
// less, centroid unwritten); the surface drivers 1 on a failed integration.
int32_t CRV_MOMENTS_DRIVER(const int32_t* curve, const int32_t* order, float* moments, float* length,
                           float* centroid);
int32_t CRV_MOMENTS_DRIVER_B(const int32_t* curve, const int32_t* field, const float* transform, float* moments,
                             float* total, float* centroid);
int32_t SOL_MOMENTS_DRIVER(const int32_t* solid, const int32_t* order, float* moments, float* volume,
                           float* centroid);
int32_t SRF_MOMENTS_DRIVER(const int32_t* surface, const int32_t* order, float* moments, float* area,
                           float* centroid);
int32_t SRF_MOMENTS_DRIVER_B(const int32_t* surface, const int32_t* field, const float* transform, const float* tol,
                             float* moments, float* total, float* centroid);
// The axial centroid of the body swept about axis i by a curve or planar
// surface at radius |x_j|; 1 for a bad (i, j).
int32_t CRV_REVOLVED_CENTROID_DRIVER(const int32_t* curve, const int32_t* i, const int32_t* j, const int32_t* order,
                                     float* moments, float* total, float* centroid);
int32_t CRV_REVOLVED_CENTROID_DRIVER_B(const int32_t* curve, const int32_t* field, const float* transform,
                                       const int32_t* i, const int32_t* j, float* moments, float* total,
                                       float* centroid);
int32_t SRF_REVOLVED_CENTROID_DRIVER(const int32_t* surface, const int32_t* i, const int32_t* j,
                                     const int32_t* order, float* moments, float* total, float* centroid);
// Packed inertia tensors about the origin.
void CRV_INERTIA_TENSOR_DRIVER(const int32_t* curve, const float* density, const int32_t* order, float* tensor);
void CRV_INERTIA_TENSOR_DRIVER_B(const int32_t* curve, const int32_t* field, const float* transform,
                                 const float* density, float* tensor);
void CRV_REVOLVED_INERTIA_DRIVER(const int32_t* curve, const int32_t* i, const int32_t* j, const float* density,
                                 const int32_t* order, float* tensor);
void CRV_REVOLVED_INERTIA_DRIVER_B(const int32_t* curve, const int32_t* i, const int32_t* j, const int32_t* field,
                                   const float* transform, const float* density, float* tensor);
int32_t SRF_INERTIA_TENSOR_DRIVER(const int32_t* surface, const float* density, const int32_t* order,
                                  float* tensor);
int32_t SRF_INERTIA_TENSOR_DRIVER_B(const int32_t* surface, const int32_t* field, const float* transform,
                                    const float* density, const float* tol, float* tensor);
int32_t SRF_REVOLVED_INERTIA_DRIVER(const int32_t* surface, const int32_t* i, const int32_t* j,
                                    const float* density, const int32_t* order, float* tensor);
void SOL_INERTIA_TENSOR_DRIVER(const int32_t* solid, const float* density, const int32_t* order, float* tensor);
// Integrands of the drivers.
void CB_CRV_MOMENTS(const float* sample, const float* other, const int32_t* mode, float* values);
void CB_CRV_INERTIA(const float* sample, const float* other, const int32_t* mode, float* values);
void CB_SRF_VOLUME(const float* sample, float* values);
void CB_SRF_VOLUME_MOMENTS(const float* sample, float* values);
void CB_SRF_VOLUME_INERTIA(const float* sample, float* values);
void CB_SRF_MOMENTS(const float* sample, float* values);
void CB_SRF_INERTIA(const float* sample, float* values);
void CB_SOL_MOMENTS(const float* sample, float* values);
void CB_SOL_INERTIA(const float* sample, float* values);
#define F7_REV_CENTROID_INTEGRANDS(X) X(XY) X(XZ) X(YX) X(YZ) X(ZX) X(ZY)
#define F7_REV_INERTIA_INTEGRANDS(X) X(X) X(XY) X(XZ) X(Y) X(YX) X(YZ) X(Z) X(ZX) X(ZY)
#define F7_CRV_REV_DECL(kind, s) \
  void CB_CRV_REV_##kind##_##s(const float* sample, const float* other, const int32_t* mode, float* values);
#define F7_SRF_REV_DECL(kind, s) void CB_SRF_REV_##kind##_##s(const float* sample, float* values);
#define F7_REV_CENTROID_DECL(s) F7_CRV_REV_DECL(CENTROID, s) F7_SRF_REV_DECL(CENTROID, s)
#define F7_REV_INERTIA_DECL(s) F7_CRV_REV_DECL(INERTIA, s) F7_SRF_REV_DECL(INERTIA, s)
F7_REV_CENTROID_INTEGRANDS(F7_REV_CENTROID_DECL)
F7_REV_INERTIA_INTEGRANDS(F7_REV_INERTIA_DECL)

// ---- Best-fit plane ----
// plane: a point of the plane nearest the centroid, then the unit normal.
// Blob entry (kind non-zero a curve, 0 a surface; the placement is shifted
// during the call and restored): status 0, -1 for a straight curve, 1 for a
// failure, or the surface integration's positive status. Point entry: the
// points shifted during the call and restored; 0 or 1.
void GEO_FIT_PLANE(int32_t* entity, const int32_t* kind, float* plane, int32_t* status);
void GEO_FIT_PLANE_X(const int32_t* n, float* points, float* plane, int32_t* status);
// Sums of x^2, y^2, z^2, xy, xz, yz, x, y, z and the count.
void PTS_MOMENT_SUMS(const int32_t* n, const float* points, float* record);
// Up to N points on the entity (kind 1 curve, other surface).
void GEOM_SAMPLE_POINTS(const int32_t* entity, const int32_t* kind, const int32_t* N, int32_t* count, float* points);
// The 13 moment values of a curve sample (mode 0) or of the segment from
// first to second (mode 1); the 23 of a surface sample.
void CB_SEGMENT_MOMENTS(const float* first, const float* second, const int32_t* mode, float* values);
void CB_SRF_MOMENT_SET(const float* sample, float* values);
// matrix by columns; rhs replaced by the solution. Status 0, or 1 with zeros
// for a determinant of exactly 0 (one below 1e-20 in size counts as 1e-20).
void SOLVE3_CRAMER(const double* matrix, double* rhs, int32_t* status);

} // extern "C"

extern "C" {

// ---- Point lists ----
// Points are records of 3 floats. The dedup entries drop every point within
// tol (0 for PTS_DEDUP and _B) of the last one kept, with its companion
// record; lists of two points or fewer stay as they are, and so does the
// list when no scratch array can be had.
void PTS_DEDUP(float* points, float* companion, int32_t* n);
void PTS_DEDUP_B(float* points, int32_t* n);
void PTS_DEDUP_C(float* points, float* companion, int32_t* n, const float* tol);
void PTS_DEDUP_D(float* points, int32_t* n, const float* tol);
// Thins a polyline to the points needed to stay within tol; the ends stay.
// work: 3n floats.
void PTS_DROP_CLOSE(int32_t* n, float* points, float* work, const float* tol);
// Distance of q from the line through a and b; 0 when a and b coincide.
float PT_LINE_DISTANCE(const float* a, const float* b, const float* q);
// out(i) = the reversal of in(n + 1 - i).
void TRIM_SEGMENTS_REVERSE_COPY(const float* in, float* out, const int32_t* n);

// ---- (u, v) polylines at seams and collapsed edges ----
// Thins a (u, v) polyline within tol, moves its leading points on a flagged
// collapsed edge (edge 1 u = 0 or 1, 2 v = 0 or 1) and splits it where it
// crosses the seam of a closed direction; a crossing adds a point, so the
// list needs room for one more per crossing. pieces: (first, last) pairs.
// No scratch array: piece count 0 and the list unchanged.
void UV_BOUNDARY_ADJUST(int32_t* n, const int32_t* edge, const int32_t* flags, const int32_t* closedU,
                        const int32_t* closedV, float* points, const float* tol, int32_t* pieceCount,
                        int32_t* pieces);
// Splits a polyline once where it meets the line u = S (direction 1) or
// v = S (side 1 gives S = 0, else 1) or jumps across the square; a split
// inserts a record in both lists, which need room for n + 1 records and one
// word more. One or two pieces.
void UV_SEAM_SPLIT(const int32_t* direction, const int32_t* side, int32_t* n, float* points, float* companion,
                   int32_t* pieceCount, int32_t* pieces);

} // extern "C"

extern "C" {

// ---- Break parameters ----
// A surface's own break parameters in [0, 1]: nu u values then nv v values,
// at most cap; (0, 1, 0, 1) when none can be had. aux: the pool copy of a
// SimplyTrimmedSurface, which the caller releases (else 0).
void SRF_SPLIT_PARAMS(const int32_t* surface, const int32_t* cap, float* list, int32_t* nu, int32_t* nv,
                      int64_t* aux);
// The break parameters of a CompositeCurve's members carried onto their
// intervals, sorted, near-duplicates removed; tail is the composite's tail
// word 1. A nested composite member ends the list.
void PTS_PARAM_SPLIT(const int32_t* tail, int32_t* n, float* values);
// At most max sorted parameters in [0, 1] at which a CurveOnSurface is to be
// sampled on its surface; (0, 1) when they cannot be had.
void CRV_SPLIT_PARAMS(const int32_t* curve, const float* tol, const int32_t* max, float* values, int32_t* n);

} // extern "C"

extern "C" {
// CRV_SPLIT_PARAMS for an iso line along a side of a SimplyTrimmedSurface:
// copy is SRF_SPLIT_PARAMS's aux, breaks its nu u and nv v values.
void CRV_SPLIT_PARAMS_TRIM_SIDE(const int32_t* fixed, const float* value, const float* tol, const int32_t* cap,
                                const int64_t* copy, const int32_t* nu, const int32_t* nv, const float* breaks,
                                float* work, int32_t* n, float* list);
}

extern "C" {

// ---- Bounding boxes ----
// Boxes are (xmin, ymin, zmin, xmax, ymax, zmax). The curve entries merge
// the box of the curve's tessellation (or of 11 evaluations when that has
// too few points) widened by 2.5 % per axis into box: _B starts box empty
// and widens by at least the geometric tolerance, _C also gives the mean of
// the points. A curve without points leaves box (and mean) as they were.
void CRV_BOUNDING_BOX(const int32_t* curve, float* box);
void CRV_BOUNDING_BOX_B(const int32_t* curve, float* box);
void CRV_BOUNDING_BOX_C(const int32_t* curve, float* box, float* mean);
// The box of an nu x nv grid (5 x 5; counts below 2 act as 2) moved onto the
// face, for _X with the edge samples of a TrimmedSurface, widened by 5 % per
// axis and at least the geometric tolerance; all 0 without points.
void SRF_BOUNDING_BOX(const int32_t* surface, float* box);
void SRF_BOUNDING_BOX_X(const int32_t* surface, const int32_t* nu, const int32_t* nv, float* box);

// ---- Arc-length parameters ----
// The parameters at the n fractions of the curve's length (A), the
// fractions of the length at n parameters (B); fractions 0 and 1 and
// parameters 0 and 1 map to themselves. Status 0; 1 without a work array,
// for a vanishing derivative (A) or a tessellation without points or at its
// capacity (B); a failed evaluation's positive status, later outputs
// unwritten. A curve shorter than the tolerance gives its inputs back.
void CRV_ARC_PARAMS_A(int32_t* curve, const int32_t* n, const float* fractions, float* parameters, int32_t* status);
void CRV_ARC_PARAMS_B(int32_t* curve, const int32_t* n, const float* parameters, float* fractions, int32_t* status);
// The same for the stored curve of a label, with lengths for fractions.
// Status also the lookup's or the store's, or 1 for n <= 0 or a curve length
// of at most 1e-6.
void CRV_ARC_PARAMS_A_BY_ID(const int32_t* label, const int32_t* n, const float* lengths, float* parameters,
                            int32_t* status);
void CRV_ARC_PARAMS_BY_ID(const int32_t* label, const int32_t* n, const float* parameters, float* lengths,
                          int32_t* status);
// result(1): the length of the polygon through the curve at n + 1 equally
// spaced parameters from t0 to t1; result(1..k) cleared first.
void CRV_CHORD_LENGTH_UNIFORM(const int32_t* curve, const void* unused, const int32_t* n, const int32_t* k,
                              const float* t0, const float* t1, float* result);

// ---- Samples nearest to a ray ----
// The k samples (7 reals each: point, plane normal, size; groups of 25 with
// a box of 6 reals) whose discs the ray from origin along direction meets,
// nearest along the ray first; result holds k sample numbers from 1 (0 for
// none). When none is met, result(k) is the sample whose plane hit came
// nearest to its point. boxFlag 1 skips the box test.
void PT_SET_NEAREST(const float* origin, const float* direction, const int32_t* total, const float* samples,
                    const float* boxes, const int32_t* k, int32_t* result, const int32_t* boxFlag);

} // extern "C"
