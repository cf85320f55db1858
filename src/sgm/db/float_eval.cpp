#include "sgm/db/float_eval.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kNDimensionalSpline = 117;

void narrow(const double* from, int32_t count, float* to)
{
    for (int32_t i = 0; i < count; ++i) {
        to[i] = static_cast<float>(from[i]);
    }
}

} // namespace

extern "C" {

void SgmEvalCurveFloat(const int32_t* blob, const float* t, const int32_t* level, float* result, int32_t* status)
{
    const int32_t type = blob[0];
    if (type < 101 || type > 121) {
        *status = 1;
        return;
    }
    const int32_t request = *level;
    int32_t components = 1;
    if (type == kNDimensionalSpline && request > 3) {
        components = std::max(blob[blob[5]], 1);  // tail word 2
    }
    // One component, the common case, needs no heap: the tessellation
    // kernels evaluate curves point by point.
    double single[kCurveEvalDoubles] = {};
    std::vector<double> many;
    double* out = single;
    if (components > 1) {
        many.assign(static_cast<size_t>(kCurveEvalDoubles * components), 0.0);
        out = many.data();
    }
    SgmEvalCurveD(blob, *t, request, out, status);
    if (*status == 1) {
        return;
    }
    const int32_t order = std::clamp(request % 10, 0, 3);
    for (int32_t k = 0; k < components; ++k) {
        narrow(out + kCurveEvalDoubles * k, 3 * (order + 1), result + kCurveEvalDoubles * k);
    }
}

void SgmEvalSurfaceFloat(const int32_t* blob, const float* u, const float* v, const int32_t* level, float* result,
                         int32_t* status)
{
    double out[kSurfaceEvalDoubles];
    sgmClearSurfaceResult(out);
    SgmEvalSurfaceD(blob, *u, *v, *level, out, status);
    if (*status == 1) {
        return;
    }
    narrow(out, 3 * sgmSurfaceVectorsAt(*level), result);
}

void SgmEvalSolidFloat(const int32_t* blob, const float* u, const float* v, const float* w, const int32_t* level,
                       float* result, int32_t* status)
{
    double out[kSolidEvalDoubles] = {};
    SgmEvalSolidD(blob, *u, *v, *w, *level, out, status);
    if (*status > 0) {
        return;
    }
    const int32_t vectors = std::min(3 * *level + 1, 11);
    if (vectors >= 1) {
        narrow(out, 3 * vectors, result);
    }
}

} // extern "C"

bool SgmCurvePointFloat(const int32_t* blob, float t, float xyz[3])
{
    float r[12];
    const int32_t level = 0;
    int32_t st = 0;
    SgmEvalCurveFloat(blob, &t, &level, r, &st);
    if (st == 1) {
        return false;
    }
    std::copy(r, r + 3, xyz);
    return true;
}

bool SgmSurfacePointFloat(const int32_t* blob, float u, float v, float xyz[3])
{
    float r[21];
    const int32_t level = 0;
    int32_t st = 0;
    SgmEvalSurfaceFloat(blob, &u, &v, &level, r, &st);
    if (st == 1) {
        return false;
    }
    std::copy(r, r + 3, xyz);
    return true;
}
