#pragma once
// The per-type evaluators the dispatchers reach. Those of this module take
// their scalars by value; those of the type evaluators (subsystem 10) and the
// cubic kernel take every argument by address. Every one fills its result in
// the blob's own parameters and coordinates.
#include <cstdint>

#include "sgm/kernel/typeeval/type_eval.h" // the NURBS and rational curve evaluators

struct NativeCurveRecord;

extern "C" {

// ---- Surfaces: (type data, u, v, request[, ...], result, status) ----
void SgmEvalCylinderDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                        int32_t* status);
void SgmEvalConeDbl(const int32_t* tail, double u, double v, int32_t request, double* result, int32_t* status);
void SgmEvalTorusDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                     int32_t* status);
void SgmEvalSphereDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                      int32_t* status);
void SgmEvalEllipsoidDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                         int32_t* status);
void SgmEvalPlacedConeDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                          int32_t* status);
void SgmEvalPlacedSphereDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                            double* result, int32_t* status);
void SgmEvalPlacedTorusDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                           int32_t* status);

void SgmEvalTrimmedDbl(const int32_t* tail, double u, double v, int32_t request, int32_t closedU,
                       int32_t closedV, double* result, int32_t* status);
void SgmEvalBicubicGridDbl(const int32_t* blob, double u, double v, int32_t request, float tol, double* result,
                           int32_t* status);
void SgmEvalRevolutionDbl(const int32_t* tail, double u, double v, int32_t request, int32_t noClamp, float tol,
                          double* result, int32_t* status);
void SgmEvalRuledDbl(const int32_t* tail, double u, double v, int32_t request, int32_t noClamp, float tol,
                     double* result, int32_t* status);
void SgmEvalTabCylDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                      int32_t* status);
void SgmEvalSimplyTrimmedDbl(const int32_t* tail, double u, double v, int32_t request, int32_t closedU,
                             int32_t closedV, float tol, double* result, int32_t* status);
// Returns 0 or 1; its N is a unit normal.
int32_t SgmEvalKernelSurfaceDbl(const int32_t* blob, int32_t request, double u, double v, double* result);
void SgmEvalOffsetSurfaceDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                             double* result, int32_t* status);
void SgmEvalFilletDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                      int32_t* status);
void SgmEvalGenCoonsDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                        int32_t* status);
void SgmEvalCylSplineDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                         int32_t* status);
void SgmEvalFenceDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                     int32_t* status);
void SgmEvalSurfaceOnSolidDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                              double* result, int32_t* status);
void SgmEvalCurveInterpolatingDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                                  double* result, int32_t* status);
void SgmEvalExtrudedDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                        int32_t* status);
void SgmEvalGlideDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                     int32_t* status);
// Glide surfaces of kinds 2 and 3 (two rails); no tolerance, no normal repair.
void SrfGlidEvl2Dbl(const int32_t* tail, double u, double v, int32_t request, double* result, int32_t* status);
void SgmEvalSweepNormalDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                           int32_t* status);
void SgmEvalMdcV9SurfaceDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                            double* result, int32_t* status);
// The native-surface wrapper: status 10001 on success; 1 no identifier, 2 no
// second word, 6 no point output, 9 an identifier 0 (or naming no record), 8
// no derivative output for codes 30003 to 30005, 7 no normal output. Codes
// 30002 point and unit normal, 30003 also Pu, Pv, 30004 also Puu, Pvv, 30005
// also Puv (derivatives laid out Pu, Pv, Puu, Pvv, Puv); others the point.
void SgmUGSurfaceStructureEvaluator(const int32_t* id, const int32_t* second, const int32_t* data, const double* uv,
                                    int32_t code, double* point, double* normal, double* derivatives,
                                    int32_t* status);
void SgmEvalCompositeTrimDbl(const int32_t* blob, double u, double v, int32_t request, double* result,
                             int32_t* status);
void SgmEvalTessellatedDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                           int32_t* status);
void SgmEvalTessellatedV2Dbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                             double* result, int32_t* status);

void SRF_EVAL_NURB(const int32_t* data, const double* u, const double* v, const int32_t* level, const float* tol,
                   double* result, int32_t* status);
void BICUBIC_NET_EVAL(const int32_t* data, const double* u, const double* v, const int32_t* level,
                      const float* tol, double* result, int32_t* status);
void SRF_EVAL_RATIONAL_BEZIER_NET(const int32_t* data, const double* u, const double* v, const int32_t* level,
                                  const float* tol, double* result, int32_t* status);
void SRF_EVAL_BILINEAR_COONS(const int32_t* data, const double* u, const double* v, const int32_t* level,
                             double* result, int32_t* status);
void SRF_EVAL_CATIA(const int32_t* data, const double* u, const double* v, const int32_t* level,
                    const int32_t* noClamp, const float* tol, double* result, int32_t* status);
void SRF_EVAL_PW_RATIONAL(const int32_t* data, const double* u, const double* v, const int32_t* level,
                          const float* tol, double* result, int32_t* status);
// The cubic kernel's entry for a ParametricBiCubic: one Bezier patch.
void HERMITE_PATCH_INVERT_4(const float* data, const double* u, const double* v, const int32_t* level,
                            const float* tol, double* result, int32_t* status);

// ---- Curves: (type data, t, request, result, status) ----
void C102evDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status);
void CosevlDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status);
void OfcvevDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status);
void MdcV9crvDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status);
void PrCvEvDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status);
void SgmEvalInvoluteDbl(const int32_t* data, double t, int32_t request, double* result, int32_t* status);
// The native-curve wrapper: status 10001 on success; 1 no record, 2 no second
// word, 3 no data, 6 no point output, 8 no derivative output for codes
// 30007 to 30009 (first, up to second, up to third derivative).
void SgmUGCurveStructureEvaluator(NativeCurveRecord* record, const int32_t* second, const int32_t* data,
                                  double t, int32_t code, double* point, double* derivatives, int32_t* status);

// The offset curve from its base curve's set (one derivative more than asked).
void CRV_EVAL_OFFSET_SEG(const int32_t* data, const double* t, const double* base, const int32_t* order,
                         double* result, int32_t* status);
// The parameter-plane curve of a CurveOnSurface: u, v, u', v', u'', v'',
// u''', v'''.
void CRV_EVAL_COS_UV(const int32_t* data, const double* t, const int32_t* order, double* result,
                     int32_t* status);
// The kernel-backed curve (type 112): 0, or 1 or the kernel's failure code.
int32_t EdsPsEvalCurveEntry(const int32_t* curve, double t, const int32_t* header, int32_t request,
                            double tMapped, double* result);

// ---- Solids: (type data, a, b, c, request, result, status) ----
void sisevldbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
               int32_t* status);
void solrevevldbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
                  int32_t* status);
void sol6fevdbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
                int32_t* status);
void solextrevldbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
                   int32_t* status);
void solglidevldbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
                   int32_t* status);
void solnormevldbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
                   int32_t* status);
void SgmEvalParamBrepSolidDbl(const int32_t* data, double a, double b, double c, int32_t request,
                              double* result, int32_t* status);
void HypevlDbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
               int32_t* status);
void SOL_EVAL_TRILINEAR(const int32_t* data, const double* a, const double* b, const double* c,
                        const int32_t* request, double* result, int32_t* status);
// Status 1, result untouched, when the knot interval a parameter lands in
// has no width.
void SOL_EVAL_TRICUBIC_NET(const int32_t* data, const double* a, const double* b, const double* c,
                           const int32_t* request, double* result, int32_t* status);
// The base surface's point at (u, v) (surface: an SgmSurfaceEvalResult at
// request level 3) swept about the axis of the sweep record (axis point,
// unit direction, start and end angle) to the angle of w; status 0.
void SOL_EVAL_TRIPARAM_SWEEP(const int32_t* sweep, const double* surface, const double* w,
                             const int32_t* request, double* result, int32_t* status);
// The extrusion with end scale and twist (sweep data: axis point, axis
// vector, end scale, twist rate) of a profile surface's result at level 3,
// at the sweep parameter w - start.
void SgmSolExtrudeTwistDbl(const int32_t* sweep, double start, const double* surface, double w, int32_t request,
                           double* result, int32_t* status);
// A stored surface evaluated by id: the lookup's status, or the evaluation's.
void SgmEvalSurfaceByIdDbl(int32_t id, double u, double v, int32_t level, double* result, int32_t* status);

// The cubic Hermite basis at x (weights of start value, end value, start
// tangent, end tangent): one row of four per order from 1 (values) to 4
// (third derivatives); above 4 a fifth row of zeros.
void SgmHermiteBasisDbl(double x, int32_t order, double* out);

// ---- Services of other modules ----
// The 48 power coefficients of patch n of a grid-form network (16 per
// coordinate, c[4 a + b] of v^a u^b) when power is non-zero; 0, or 1 for
// another blob or a patch number out of range.
int32_t SgmBicubicGridPatchCoef(int32_t power, const int32_t* network, int32_t n, double* coefficients);
}
