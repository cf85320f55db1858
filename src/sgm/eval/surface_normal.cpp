// A surface evaluation that steps off a point where Pu x Pv vanishes (an
// apex, a pole, a collapsed edge) and keeps the point but takes the normal
// from nearby.
#include <algorithm>
#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_measures.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"

namespace {

double crossLength(const double* r)
{
    double n[3];
    sgmCross(r + kSrfPu, r + kSrfPv, n);
    return std::sqrt(sgmDot(n, n));
}

// One step of s from x towards the middle of the square.
double inward(double x, double s)
{
    return x < 0.5 ? x + s : x - s;
}

} // namespace

int32_t SrfNormalDbl(const int32_t* blob, double u, double v, int32_t request, double* result)
{
    const float threshold = std::min(GeoToleranceOrDefault(0) * 0.01f, 1e-6f);
    u = std::clamp(u, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    int32_t st = 0;
    SgmEvalSurfaceD(blob, u, v, request, result, &st);
    if (st == 1 || request <= 0) {
        return st;
    }
    if (st == 0 && crossLength(result) >= threshold) {
        return 0;
    }
    double p0[3];
    std::copy(result + kSrfP, result + kSrfP + 3, p0);
    auto finish = [&](int32_t status) {
        std::copy(p0, p0 + 3, result + kSrfP);
        return status;
    };
    float area = 0;
    double s = 0.1;
    if (SgmBlobGetSurfaceArea(blob, &area) == 0 && area > 0.001f) {
        s = std::clamp(1e-4 / area, 1e-4, 0.1);
    }
    SgmEvalSurfaceD(blob, inward(u, s), inward(v, s), request, result, &st);
    if (st == 1) {
        return 1;
    }
    if (st == 0 && crossLength(result) >= threshold) {
        return finish(0);
    }
    const bool alongU = MathVecLengthDbl(result + kSrfPv) <= MathVecLengthDbl(result + kSrfPu);
    const double step = 2 * s;
    const double u2 = alongU ? inward(u, step) : u;
    const double v2 = alongU ? v : inward(v, step);
    SgmEvalSurfaceD(blob, u2, v2, request, result, &st);
    if (st == 1) {
        return 1;
    }
    // The shorter derivative of the first retry, from the points.
    const double h = alongU ? u2 - u : v2 - v;
    double* shorter = result + (alongU ? kSrfPv : kSrfPu);
    for (int x = 0; x < 3; ++x) {
        shorter[x] = (result[kSrfP + x] - p0[x]) / h;
    }
    return finish(MathVecLengthDbl(shorter) > 1e-8 ? 0 : 2);
}

int32_t SrfNormalAtDbl(const int32_t* blob, double u, double v, int32_t request, double* result)
{
    return SrfNormalDbl(blob, u, v, request, result);
}
