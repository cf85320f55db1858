#pragma once
// The curve dispatcher's body, inline: SgmEvalCurveD is this, and callers
// that evaluate one curve at many parameters with one fixed request (the
// point projection's distance callback) take it directly, so that the
// request's branches, the derivative scaling and a cubic segment's basis
// rows fold to what that request reads.
#include <algorithm>
#include <exception>

#include "db/geometry/geometry_queries.h"
#include "sgm/eval/blob_placement.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/forms/cubic_basis_rows.h"
#include "sgm/utilities/blob_words.h"

namespace sgm_curve_dispatch {

[[gnu::always_inline]] inline void evaluate(const int32_t* blob, double t, int32_t request, double* result, int32_t* status)
{
    *status = 0;
    const int32_t type = blob[0];
    if (type < 101 || type > 121) {
        *status = 1;
        return;
    }
    const float s0 = BlobReal(blob, 18);
    const float s1 = BlobReal(blob, 19);
    const double c = blob[4] == 0 ? static_cast<double>(s1 - s0) : static_cast<double>(s0 - s1);
    const double tm = (blob[4] == 0 ? s0 : s1) + c * t;

    const int32_t* resolved = blob;
    if (type == 119 && mDbResolveCurveRef(blob, &resolved) != 0) {
        *status = 1;
        return;
    }
    const int32_t* data = resolved + resolved[5] - 1; // the type data (SgmBlockTypeData)
    int32_t sets = 1;
    int32_t st = 0;
    // The evaluators take the request by address: a copy of its own keeps
    // the request itself known to the scaling below.
    const int32_t asked = request;
    {
        const SgmStoredBlobScope scope(resolved != blob);
        switch (resolved[0]) {
        case 101: CRV_EVAL_PW_CUBIC(data, &tm, &asked, result, &st); break;
        case 102: CRV_EVAL_NURB(data, &tm, &asked, result, &st); break;
        case 103: CRV_EVAL_CUBIC_SPLINE(data, &tm, &asked, result, &st); break;
        case 104: CRV_EVAL_ARC(data, &tm, &asked, result, &st); break;
        case 105: C102evDbl(data, tm, request, result, &st); break;
        case 106: CRV_EVAL_STRAIGHT_LINE(data, &tm, &asked, result, &st); break;
        case 107: CRV_EVAL_CONIC(data, &tm, &asked, result, &st); break;
        case 108: CRV_EVAL_PW_LINEAR(data, &tm, &asked, result, &st); break;
        case 109: CRV_EVAL_RATIONAL_BEZIER(data, &tm, &asked, result, &st); break;
        case 110: CosevlDbl(data, tm, request, result, &st); break;
        case 111:
            // HERMITE_EVAL_2's body.
            cubic_basis::EvalSegment<cubic_basis::Basis::Bernstein, double, 3>(
                3, reinterpret_cast<const float*>(data), tm, request, result);
            break;
        case 112:
            if (EdsPsEvalCurveEntry(resolved, t, blob, request, tm, result) != 0) {
                st = 1;
            }
            break;
        case 113: OfcvevDbl(data, tm, request, result, &st); break;
        case 114: CRV_EVAL_CATIA(data, &tm, &asked, result, &st); break;
        case 116: CRV_EVAL_PW_RATIONAL(data, &tm, &asked, result, &st); break;
        case 117:
            CRV_EVAL_ND_CUBIC_SPLINE(data, &tm, &asked, result, &st);
            if (request > 3) {
                sets = std::min(data[1], request / 10 + 1);
            }
            break;
        case 118: MdcV9crvDbl(data, tm, request, result, &st); break;
        case 120: PrCvEvDbl(data, tm, request, result, &st); break;
        case 121: SgmEvalInvoluteDbl(data, tm, request, result, &st); break;
        default: st = 1; break; // 115 has no evaluator; 119 cannot remain
        }
    }
    *status = st;
    if (st == 1) {
        return;
    }
    const int32_t d = request % 10;
    for (int32_t k = 0; k < sets; ++k) {
        double* set = result + kCurveEvalDoubles * k;
        double f = 1;
        for (int32_t j = 1; j <= d && j <= 3; ++j) {
            f *= c;
            for (int x = 0; x < 3; ++x) {
                set[3 * j + x] *= f;
            }
        }
    }
    if (blob[3] == 0) {
        return;
    }
    const SgmPlacement place(blob + 6);
    for (int32_t k = 0; k < sets; ++k) {
        double* set = result + kCurveEvalDoubles * k;
        for (int32_t j = 0; j <= d && j <= 3; ++j) {
            if (k == 0 && j == 0) {
                place.applyPoint(set);
            } else {
                place.apply(set + 3 * j);
            }
        }
    }
}

} // namespace sgm_curve_dispatch

// SgmEvalCurveD: what a container throws inside an evaluator is that
// evaluation's failure.
[[gnu::always_inline]] inline void sgmEvalCurve(const int32_t* blob, double t, int32_t request, double* result, int32_t* status)
{
    try {
        sgm_curve_dispatch::evaluate(blob, t, request, result, status);
    } catch (const std::exception&) {
        *status = 1;
    }
}
