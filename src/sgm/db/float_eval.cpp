/*
 * Evaluates geometry blobs in double precision into a working array and narrows to float just the
 * vectors the level asks for. The curve entry goes through the inline body, which comes back here
 * for splines of several components. The point functions at the end call the float entries at
 * level 0 and keep the first vector. On a failed evaluation the caller's result is left untouched.
 */
#include "sgm/db/float_eval.h"
#include "sgm/db/float_eval_inline.h"

#include <algorithm>
#include <vector>

namespace {

void narrow(const double* from, int32_t count, float* to)
{
    for (int32_t i = 0; i < count; ++i) {
        to[i] = static_cast<float>(from[i]);
    }
}

} // namespace

void sgmEvalCurveFloatSets(const int32_t* blob, float t, int32_t request, int32_t components, float* result,
                           int32_t* status)
{
    std::vector<double> many(static_cast<size_t>(kCurveEvalDoubles * components), 0.0);
    sgmEvalCurve(blob, t, request, many.data(), status);
    if (*status == 1) {
        return;
    }
    // Level 2 gives 3 * (2 + 1) = 9 floats per component, while the stride between components
    // stays the full kCurveEvalDoubles.
    const int32_t count = 3 * (std::clamp(request % 10, 0, 3) + 1);
    for (int32_t k = 0; k < components; ++k) {
        narrow(many.data() + kCurveEvalDoubles * k, count, result + kCurveEvalDoubles * k);
    }
}

extern "C" {

void SgmEvalCurveFloat(const int32_t* blob, const float* t, const int32_t* level, float* result, int32_t* status)
{
    sgmEvalCurveFloat(blob, *t, *level, result, status);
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
    // Unlike the curve and surface entries, which stop at status 1 alone, a solid stops at any
    // positive status.
    if (*status > 0) {
        return;
    }
    // Level 1 gives 4 vectors, level 3 gives 10, and level 4 would give 13 but is held to 11;
    // level -1 gives -2, so nothing is copied.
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
