// Surfaces made by moving a curve: the surface of revolution, its generating
// curve swept about the axis by the type evaluators' rotation step.
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"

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
