// The simply trimmed and over-parametrised surfaces: the parent embedded in
// the tail, seen through the Coons map of the region block that heads it.
#include <algorithm>

#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/normal_repair.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// A mapped parent parameter brought back across the seam of a closed
// direction, else into the square unless the parent may be extended.
double parentParam(double x, bool closed, bool noClamp)
{
    if (closed) {
        return x > 1.00005 ? x - 1 : x < -5e-5 ? x + 1 : x;
    }
    return noClamp ? x : std::clamp(x, 0.0, 1.0);
}

} // namespace

void SgmEvalSimplyTrimmedDbl(const int32_t* tail, double u, double v, int32_t request, int32_t closedU,
                             int32_t closedV, float tol, double* result, int32_t* status)
{
    if (closedU == 0) {
        u = std::clamp(u, 0.0, 1.0);
    }
    if (closedV == 0) {
        v = std::clamp(v, 0.0, 1.0);
    }
    const int32_t level = request >= 1 ? 3 : request;
    double m[12] = {};
    SIMPLY_TRIMMED_UV_MAP_D(tail, &u, &v, &level, m, status);
    if (*status != 0) {
        return;
    }
    const int32_t* parent = tail + tail[0];
    const double pu = parentParam(m[0], parent[22] == 1, parent[24] != 0);
    const double pv = parentParam(m[1], parent[23] == 1, parent[24] != 0);
    double s[kSurfaceEvalDoubles] = {};
    SgmEvalSurfaceD(parent, pu, pv, level, s, status);
    if (*status == 1) {
        return;
    }
    const double uu = m[4], vu = m[5], uv = m[6], vv = m[7];
    const double uuu = m[8], vuu = m[9], uvv = m[10], vvv = m[11], uuv = m[2], vuv = m[3];
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        const double Su = s[kSrfPu + x], Sv = s[kSrfPv + x];
        const double Suu = s[kSrfPuu + x], Svv = s[kSrfPvv + x], Suv = s[kSrfPuv + x];
        r[kSrfP + x] = s[kSrfP + x];
        r[kSrfPu + x] = uu * Su + vu * Sv;
        r[kSrfPv + x] = uv * Su + vv * Sv;
        r[kSrfPuu + x] = uu * uu * Suu + 2 * uu * vu * Suv + vu * vu * Svv + uuu * Su + vuu * Sv;
        r[kSrfPvv + x] = uv * uv * Suu + 2 * uv * vv * Suv + vv * vv * Svv + uvv * Su + vvv * Sv;
        r[kSrfPuv + x] = uu * uv * Suu + (uu * vv + uv * vu) * Suv + vu * vv * Svv + uuv * Su + vuv * Sv;
    }
    if (request >= 1) {
        sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
        sgmRepairNormal(SgmNormalRepairForm::B, r, u, v, tol, status);
    }
    sgmCopySurfaceResult(r, request, result);
}
