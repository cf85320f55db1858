// Surfaces made by moving a curve: the ruled surface between two curves and
// the surface of revolution, whose generating curve the type evaluators'
// rotation step sweeps about the axis.
#include <algorithm>

#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/normal_repair.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"

void SgmEvalRuledDbl(const int32_t* tail, double u, double v, int32_t request, int32_t noClamp, float tol,
                     double* result, int32_t* status)
{
    const double a = u, b = v;
    if (noClamp == 0) {
        u = std::clamp(u, 0.0, 1.0);
        v = std::clamp(v, 0.0, 1.0);
    }
    double t1[4] = {}, t2[4] = {};
    int32_t p1 = 0, p2 = 0;
    const int32_t order = 3;
    SRF_RULED_PARAM_MAP(tail, &u, &order, t1, t2, &p1, &p2);
    const int32_t level = request > 0 ? 2 : 0;
    double c1[kCurveEvalDoubles] = {}, c2[kCurveEvalDoubles] = {};
    int32_t s1 = 0, s2 = 0;
    SgmEvalCurveD(tail + p1 - 1, t1[0], level, c1, &s1);
    SgmEvalCurveD(tail + p2 - 1, t2[0], level, c2, &s2);
    if (s1 != 0 || s2 != 0) {
        *status = 1;
        return;
    }
    *status = 0;
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        const double d1 = c1[3 + x] * t1[1], d2 = c2[3 + x] * t2[1];
        r[kSrfP + x] = (1 - v) * c1[x] + v * c2[x];
        r[kSrfPv + x] = c2[x] - c1[x];
        r[kSrfPu + x] = (1 - v) * d1 + v * d2;
        r[kSrfPuu + x] = (1 - v) * (c1[6 + x] * t1[1] * t1[1] + c1[3 + x] * t1[2]) +
                         v * (c2[6 + x] * t2[1] * t2[1] + c2[3 + x] * t2[2]);
        r[kSrfPvv + x] = 0;
        r[kSrfPuv + x] = d2 - d1;
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
    if (request > 0) {
        sgmRepairNormal(SgmNormalRepairForm::A, r, a, b, tol, status);
    }
    std::copy(r, r + 3 * sgmSurfaceVectorsAt(request), result);
}

void SgmEvalRevolutionDbl(const int32_t* tail, double u, double v, int32_t request, int32_t, float tol,
                          double* result, int32_t* status)
{
    *status = 0;
    double curve[kCurveEvalDoubles] = {};
    SgmEvalCurveD(tail + 8, u, 2, curve, status);
    if (*status != 0) {
        *status = 1;
        return;
    }
    SRF_REVOLUTION_ROTATE(tail, &u, &v, &request, curve, &tol, result, status);
}
