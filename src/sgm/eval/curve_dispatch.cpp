// Curve evaluation by type code: the normalised parameter mapped onto the
// stored range (reversed by the orientation word), references followed, the
// per-type evaluator, derivatives scaled to the normalised parameter and the
// placement applied. The body is inline in curve_eval_inline.h.
#include "sgm/eval/curve_eval_inline.h"

void SgmEvalCurveD(const int32_t* blob, double t, int32_t request, double* result, int32_t* status)
{
    sgmEvalCurve(blob, t, request, result, status);
}
