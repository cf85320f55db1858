#pragma once
// Type evaluators and their shared kernels. By-reference routines: every
// argument by address, 1-based arrays in the descriptions.
#include <cstdint>

extern "C" {

// ---- Basis, interval and zero-fill kernels ----
// The interval i (1..n-1) of the non-decreasing breaks x that holds t: the
// first non-empty one with t < x(i + 1), else n - 1. Compared in single
// precision; 0 for fewer than two breaks.
int32_t PARAM_INTERVAL_FIND(const int32_t* n, const float* x, const float* t);
// table[L * n + i - 1] = the L-th derivative of t^(i - 1), L = 0..min(g, 3).
void POWER_BASIS_N_DBL(const int32_t* n, const double* t, const int32_t* g, double* table);
// The first n doubles set to 0; nothing for a null array or n <= 0.
void ZERO_DBL_ARRAY(double* a, const int32_t* n);
void zero_dbl_array(double* a, int32_t n);

// ---- Bicubic patch of 16 floats per coordinate, (j, k) at 4 (j - 1) + k - 1,
// k along u ----
// result: P, N, Pu, Pv, Puu, Pvv, Puv (3 floats each) up to the level (0 P,
// 1 N Pu Pv, 2 Puu Pvv, 3 Puv). N = Pu x Pv, or where that vanishes a repaired
// normal of length 1e-4; status 1 when none can be made.
// Hermite coefficients (P(0), P(1), T(0), T(1) along each direction).
void CUBIC_PATCH_SRF_EVAL_R(const float* patch, const float* u, const float* v, const int32_t* level,
                            float* result, int32_t* status);
// Power coefficients (s^3, s^2, s, 1).
void CUBIC_PATCH_SRF_EVAL_R_2(const float* patch, const float* u, const float* v, const int32_t* level,
                              float* result, int32_t* status);
// n coordinates in Hermite form, no normal: blocks of n at P 0, Pu 2n, Pv 3n,
// Puu 4n, Pvv 5n, Puv 6n (block n is not written).
void CUBIC_PATCH_SRF_EVAL_R_3(const int32_t* n, const float* patch, const float* u, const float* v,
                              const int32_t* level, float* result, int32_t* status);
// Bernstein coefficients.
void CUBIC_PATCH_SRF_EVAL_R_4(const float* patch, const float* u, const float* v, const int32_t* level,
                              float* result, int32_t* status);

// ---- Curve kernels ----
// The polynomial curve of n ascending coefficients per coordinate (x, y, z
// blocks) at t: result[3 r + c] for r = 0..order (at most 3). n (order + 1)
// must not exceed 100.
void POLY_CRV_EVAL_DBL(const int32_t* n, const double* coefficients, const double* t, const int32_t* order,
                       double* result);
// The n Bernstein functions at u scaled by the stored binomials:
// table[L n + j] the L-th derivative of function j, L below levels (1..4).
void RATIONAL_BEZIER_KERNEL(const double* u, const int32_t* n, const int32_t* levels, const float* binomials,
                            double* table);

// ---- Per-type curve evaluators: (type data, t in the stored range, order
// 0..3, SgmCurveEvalResult out, status 0 or 1) ----
void CRV_EVAL_NURB(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status);
void CRV_EVAL_RATIONAL_BEZIER(const int32_t* data, const double* t, const int32_t* order, double* result,
                              int32_t* status);
void CRV_EVAL_PW_RATIONAL(const int32_t* data, const double* t, const int32_t* order, double* result,
                          int32_t* status);
// Piecewise cubic (101: Hermite records; 103: power coefficients over the
// breaks' own parameter; 117: m component records a segment, order's tens
// digit + 1 blocks), arc (104), line (106), conic (107), piecewise linear
// (108) and CATIA polynomial (114) curves. Status 1 for a 101 or 117
// segment of no length, a conic of unknown kind, or a 108 whose stride is
// below 3 or whose located segment has no length; the result is then left.
void CRV_EVAL_PW_CUBIC(const int32_t* data, const double* t, const int32_t* order, double* result,
                       int32_t* status);
void CRV_EVAL_CUBIC_SPLINE(const int32_t* data, const double* t, const int32_t* order, double* result,
                           int32_t* status);
void CRV_EVAL_ND_CUBIC_SPLINE(const int32_t* data, const double* t, const int32_t* order, double* result,
                              int32_t* status);
void CRV_EVAL_ARC(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status);
void CRV_EVAL_STRAIGHT_LINE(const int32_t* data, const double* t, const int32_t* order, double* result,
                            int32_t* status);
void CRV_EVAL_CONIC(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status);
void CRV_EVAL_PW_LINEAR(const int32_t* data, const double* t, const int32_t* order, double* result,
                        int32_t* status);
void CRV_EVAL_CATIA(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status);
// A B-spline of n control points of dimension d and order k at t: result[r d
// + c] for r = 0..order. T, X, Y are k x k doubles, A and V max(k, order + 1).
void NURB_CRV_KERNEL(const int32_t* n, const int32_t* k, const float* knots, const double* t, double* T,
                     const int32_t* d, const float* points, const float* weights, double* X, double* Y,
                     const int32_t* rational, double* A, double* V, const int32_t* order, double* result);
// One span of k ascending coefficients per component (x, y, z, then w when
// rational) at local u: point and derivatives with respect to u, 12 doubles.
void PW_RATIONAL_CRV_KERNEL(const int32_t* k, const int32_t* rational, const float* coefficients, const double* u,
                            const int32_t* order, double* result);

// ---- Surface kernels ----
// The B-spline surface at (u, v): tables are ku x ku, kv x kv, (ku, ku, kv,
// kv) and 3 x 3 doubles, all scratch; ncoord and nderiv are 3. Only the
// derivatives the level reads are formed (the second ones too at level 1
// when the normal needs repair). Writes the result slots of the level and
// N = Pu x Pv, repaired to length 1e-4 where it vanishes.
void NURB_SRF_KERNEL(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                     const float* uknots, const float* vknots, const double* u, const double* v, double* basisU,
                     double* basisV, const int32_t* ncoord, const float* weights, const float* points, double* dnet,
                     double* wnet, const int32_t* rational, const int32_t* nderiv, double* sums, double* wsums,
                     const int32_t* level, const float* tol, double* result);
// One polynomial patch of nu x nv coefficients per component at local (s,
// t), derivatives with respect to s and t; status 2 for a normal that cannot
// be repaired.
void PW_RATIONAL_SRF_KERNEL(const int32_t* nu, const int32_t* nv, const int32_t* rational,
                            const float* coefficients, double* s, double* t, const int32_t* level,
                            const float* tol, double* result, int32_t* status);

// BiCubicPatchNetwork (1003) forms 1 to 4; network is the type data after
// the form word (nu, nv, the breaks, then patches or nodes). Status 1 for
// fewer than two breaks or no positive span in a direction, nothing written.
void BICUBIC_NET_FORM_1(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status);
void BICUBIC_NET_FORM_2(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status);
void BICUBIC_NET_FORM_3(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status);
void BICUBIC_NET_FORM_4(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status);

// ---- Coons, CATIA and revolution surfaces ----
// One CATIA patch of cu x cv power coefficients per coordinate (s fastest,
// then t, coordinate blocks) at local (s, t), derivatives with respect to s
// and t. Status 2 for a normal that cannot be repaired, 1 (nothing written)
// for a count outside 1..25, which the basis tables do not hold.
void CATIA_SRF_KERNEL(const int32_t* cu, const int32_t* cv, const double* coefficients, const double* s,
                      const double* t, const int32_t* level, const float* tol, double* result, int32_t* status);
// The generating curve's Q, Q', Q'' (curve, 9 doubles) swept about the axis
// of the SurfaceOfRevolution type data to the angle of v.
void SRF_REVOLUTION_ROTATE(const int32_t* data, const double* u, const double* v, const int32_t* level,
                           const double* curve, const float* tol, double* result, int32_t* status);

// ---- Small kernels ----
// The conic evaluator in single precision.
void CRV_CONIC_EVAL_SGL(const int32_t* data, const float* t, const int32_t* level, float* result, int32_t* status);
// The RuledSurface parameter maps (t, t', t'', t''' up to order) of both
// curves at u, and the 1-based type-data positions of the two curve blobs;
// in double and in single precision.
void SRF_RULED_PARAM_MAP(const int32_t* data, const double* u, const int32_t* order, double* map1, double* map2,
                         int32_t* position1, int32_t* position2);
void RULED_PARAM_MAP_SGL(const int32_t* data, const float* u, const int32_t* order, float* map1, float* map2,
                         int32_t* position1, int32_t* position2);
// The Coons map of a SimplyTrimmedSurface region block (from its length
// word) at (p, q): 12 doubles of (u, v) pairs X, Xpq, Xp, Xq, Xpp, Xqq; the
// derivatives only for order 1 and up, the second ones for order 2 and up.
// Status always 0.
void SIMPLY_TRIMMED_UV_MAP_D(const int32_t* block, const double* p, const double* q, const int32_t* order,
                             double* result, int32_t* status);
// The same map's point in single precision, the segments' parameters
// clamped; the mode is not read. Status always 0.
void SIMPLY_TRIMMED_UV_MAP(const int32_t* block, const float* u, const float* v, const int32_t* mode,
                           float* result, int32_t* status);
// m + k knots of m control points of order k: k zeros, runs of k - 1 equal
// interior knots, k ones, the outer two moved one step out. Status 1 with
// nothing written for m < k, no interior run or k < 2.
void KNOT_VECTOR_PIECEWISE(const int32_t* m, const int32_t* k, float* knots, int32_t* status);
// |Pu x Pv| of a 12-real evaluation record (Pu at 6, Pv at 9).
void VEC_AREA_ELEMENT(const float* record, float* result);
// The cosine of the angle between a and b, both made unit vectors in place;
// 0 (both unchanged) when either is not longer than limit.
double VEC_COS_ANGLE_DBL(double* a, double* b, const double* limit);
// The point of a form-2 CurveOnSurface's (u, v) chain nearest (u, v) seen
// through the orientation code and box (u_lo, u_hi, v_lo, v_hi): its (u, v)
// back in the caller's terms, segment parameter and 1-based segment. Status
// 1 for another curve, 2 for no segment nearer than 10.
void COS_UV_NEAREST_POINT(const int32_t* blob, const int32_t* orientation, const float* box, const double* u,
                          const double* v, double* uOut, double* vOut, double* t, int32_t* segment,
                          int32_t* status);

// ---- Curve-to-curve closest distance: segments are 12-real spatial Hermite
// records (x, y, z blocks of P0, P1, T0, T1) ----
// Nearest point of the segment to q for t in [0, 1]: its distance, the
// point, the unit tangent there and t.
void HERMITE_SEG_NEAREST_POINT(const float* q, const float* seg, float* dist, float* nearest, float* tangent,
                               float* t);
// The closest distance of segments a and b, their parameters and points:
// sampled, then refined unless the sample is within 1e-7.
void CRV_CRV_DIST_REFINE(const float* a, const float* b, float* dist, float* sA, float* sB, float* PA, float* PB);
// The stages: eleven samples of one segment projected onto the other; the
// descent and the Newton stage, which improve the best squared distance D
// and its parameters and points in place within the given iterations.
void CRV_CRV_DIST_SAMPLE(const float* a, const float* b, float* dist, float* sA, float* sB, float* PA, float* PB);
void CRV_CRV_DIST_NEWTON(const float* a, const float* b, float* D, float* sA, float* sB, float* PA, float* PB,
                         const int32_t* iterations);
void CRV_CRV_DIST_NEWTON_2(const float* a, const float* b, float* D, float* sA, float* sB, float* PA, float* PB,
                           const int32_t* iterations);
// Orients curves 2..n of the row (blobs one after another) so that each
// turns the same way about the chord from its predecessor's start as the
// predecessor: their orientation words may flip. Status of the last
// evaluation; a failing one ends the routine.
void CRV_END_POINTS(const int32_t* n, int32_t* curves, int32_t* status);

// ---- Curve point projection in double precision ----
// Objective of the one-dimensional minimisers: f and df/dx at x, two context
// arguments passed through untouched.
using CRV_OBJECTIVE_D = void (*)(const double* x, const void* c1, const void* c2, double* f, double* g);
// The normalised t of the curve point nearest p and that point. No status:
// a failing evaluation is not examined.
void CRV_PROJECT_POINT_D(const double* p, const int32_t* curve, double* t, double* q);
// |Q(t) - P|^2 and its derivative along the curve.
void CB_CRV_POINT_DIST_D(const double* t, const void* p, const void* curve, double* f, double* g);
// n samples from t0 to t1 into f and g (1-based best, the first of equal
// smallest values below 1e10; when none is, the smallest all the same). At
// an end, when both ends agree within a thousandth of the best, the end from
// which f decreases into the range is chosen.
void CRV_SAMPLE_MIN_D(const void* c1, const void* c2, const double* t0, const double* t1, CRV_OBJECTIVE_D objective,
                      const int32_t* n, double* f, double* g, int32_t* best);
// Brent's minimisation with derivatives inside the bracket (a, b, c), f(b)
// below both ends; status 1 after 100 iterations (the best point returned).
void CRV_BRACKET_MIN_D(const void* c1, const void* c2, const double* a, const double* b, const double* c,
                       CRV_OBJECTIVE_D objective, const double* tol, double* xmin, double* fmin, int32_t* status);

} // extern "C"

// A NurbCurve of points in 3D, of order 2 to 8, evaluated at order 0 or 1
// again and again, as a tessellation walks it: the values CRV_EVAL_NURB
// writes, bit for bit, with the span's control differences kept while t
// stays in the span. It reads the curve's type data in place.
class NurbSpanEvaluator {
public:
  explicit NurbSpanEvaluator(const int32_t* data);
  // False for a curve of another dimension or order, or of knots that
  // decrease somewhere: CRV_EVAL_NURB serves those.
  bool serves() const { return run_ != nullptr; }
  // order 0 or 1; t in the stored range.
  void eval(double t, int32_t order, double* result) const { run_(*this, t, order, result); }

private:
  template <int32_t K, bool Rational>
  static void Run(const NurbSpanEvaluator& e, double t, int32_t order, double* result);
  void (*run_)(const NurbSpanEvaluator&, double, int32_t, double*) = nullptr;
  int32_t n_ = 0, k_ = 0;
  const float *knots_ = nullptr, *weights_ = nullptr, *points_ = nullptr;
  // A kept span: the single-precision parameters it serves, [lo, hi), its
  // first control point less one, and its control differences; its knots
  // D + 1..D + k as doubles and the basis table's knot differences by
  // level, 1 in the lanes a level does not use, with cell L in lane
  // L - 1 + k % 2; plain when no used difference is of no length.
  struct Span {
    float lo = 1, hi = 0;
    int32_t D = 0;
    bool plain = false;
    alignas(16) double knots[8];
    alignas(16) double deltas[8][8];
    double x[2 * 8 * 4];
  };
  // The last two spans, the walks going back and forth across a knot;
  // spans_[current_] the one asked last.
  mutable Span spans_[2];
  mutable int32_t current_ = 0;
};

// The CATIA kernel's basis tables: the monomials of one direction and their
// first three derivatives (rows of count values), with their keys.
struct CatiaBasisCache {
  double values[100] = {};
  int32_t count = -1;
  double at = -100;
};
const CatiaBasisCache& CatiaSrfKernelCache(int32_t direction); // 0 u, 1 v
void CatiaSrfKernelReset();

// The NURBS evaluator's scratch array in the word pool, kept between calls:
// its allocation index, the index moved onto an 8-byte boundary, and its
// size in words.
struct NurbCurveScratch {
  bool allocated = false;
  int64_t index = 0, aligned = 0;
  int64_t capacity = 2000;
  // The block's address, held only so that a leak checker sees the block
  // reached: the index alone is an offset from the pool's base.
  const void* address = nullptr;
};
const NurbCurveScratch& NurbCurveScratchState();
// Releases the array and starts again at 2000 words.
void NurbCurveScratchReset();

// The NURBS surface evaluator's scratch block, kept like the curve's.
using SurfaceScratch = NurbCurveScratch;
const SurfaceScratch& SplineSurfaceScratchState();
// Releases the surface scratch block and clears both basis caches.
void SplineSurfaceEvalReset();

// The form-1 (power) and form-4 (Hermite) basis tables of the bicubic
// network evaluator with their keys.
struct BicubicNetCache {
  double u[12] = {}, v[12] = {};
  double keyU = -100, keyV = -100;
  long uComputed = 0, vComputed = 0;
};
const BicubicNetCache& BicubicNetForm1Cache();
const BicubicNetCache& BicubicNetForm4Cache();
void BicubicNetEvalReset();
