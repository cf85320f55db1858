// Evaluation of a native surface record: the type's evaluator, then the
// reversal of the normals of a reversed record.
#include "sgm/ugeval/native_records.h"

extern "C" {

// Hands the record's type-specific data, the request bits and the parameters to one evaluator,
// which writes into the result. For types 16 to 20 the form flag chooses between two evaluators
// over the same data. The evaluators get the data and not the record, so the sign change for a
// reversed record is made here, after they return. Type 65 returns before that step, and an
// unknown type returns with the result untouched.
void evsrfe(NativeSurfaceRecord* record, int32_t request, const double uv[2],
            NativeSurfaceResult* result)
{
    void* data = record->data;
    const bool form = record->formFlag != 0;
    switch (record->type) {
    case 16: {
        // Only the inner pair goes on, so the wrapper's scalar and vectors play no part in the
        // evaluation. Type 21 holds such a pair directly and uses the mapped evaluator whatever
        // its form flag says.
        NativeRuledData* pair = static_cast<NativeRuledExtData*>(data)->pair;
        if (form)
            srf_eval_ruled_mapped(pair, request, uv, result);
        else
            srf_eval_ruled_direct(pair, request, uv, result);
        break;
    }
    case 17: {
        auto* d = static_cast<NativeRevolvedLineData*>(data);
        if (form)
            srf_eval_revolved_line_u(d, request, uv, result);
        else
            srf_eval_revolved_line_v(d, request, uv, result);
        break;
    }
    case 18: {
        auto* d = static_cast<NativeRevolvedArcData*>(data);
        if (form)
            srf_eval_revolved_arc_u(d, request, uv, result);
        else
            srf_eval_revolved_arc_v(d, request, uv, result);
        break;
    }
    case 19: {
        auto* d = static_cast<NativeRevolvedCurveData*>(data);
        if (form)
            srf_eval_revolution_mapped(d, request, uv, result);
        else
            srf_eval_revolution_direct(d, request, uv, result);
        break;
    }
    case 20: {
        auto* d = static_cast<NativeExtrudedCurveData*>(data);
        if (form)
            srf_eval_extrusion_mapped(d, request, uv, result);
        else
            srf_eval_extrusion_direct(d, request, uv, result);
        break;
    }
    case 21: srf_eval_ruled_mapped(static_cast<NativeRuledData*>(data), request, uv, result); break;
    case 22: ev2200(static_cast<NativePlaneData*>(data), request, uv, result); break;
    case 23: ev2300(static_cast<NativeThreeCurveData*>(data), request, uv, result); break;
    case 24: ev2400(static_cast<NativeCurveNetworkData*>(data), request, uv, result); break;
    case 43: ev4300(static_cast<NativeBsplineSurfaceData*>(data), request, uv, result); break;
    // An offset takes its orientation from its base.
    case 65: ev6500(static_cast<NativeOffsetData*>(data), request, uv, result); return;
    case 66: ev6600(static_cast<NativeOutsideSurfaceData*>(data), request, uv, result); break;
    default: return;
    }
    // The derivatives keep their signs, so on a reversed record the normal is opposite to pu x pv.
    // Each normal is negated only when its own bit was asked for, because otherwise the slot may
    // still hold a value from the caller.
    if (record->reversed != 0) {
        for (int32_t c = 0; c < 3; ++c) {
            if (request & 1024)
                result->raw[c] = -result->raw[c];
            if (request & 4)
                result->n[c] = -result->n[c];
        }
    }
}

} // extern "C"
