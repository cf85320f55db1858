// Stand-ins for the services the geometry store calls before their modules
// are built. The kernel-attribute and kernel part services
// fail, so no record is made up; the cubic kernel's measures compute plain
// but true values, so that the store's checks decide on real geometry.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sgm/db/cubic_measures.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/model_tags.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {
constexpr int32_t kNotAvailable = -1;
}

// Owner: kernel attributes and part names (src/sgm/db).
[[gnu::weak]] int32_t SgmPsPartInfo(int32_t, char name[512], int32_t* part)
{
    name[0] = '\0';
    *part = 0;
    return kNotAvailable;
}

// Owner: kernel attributes and part names (src/sgm/db).
[[gnu::weak]] int32_t SgmPsPartLinkInfo(int32_t, int32_t, char*, int32_t*)
{
    return kNotAvailable;
}

// Owner: kernel attributes and part names (src/sgm/db).
[[gnu::weak]] int32_t SgmPsSetTagAttrib(int32_t, int32_t)
{
    return kNotAvailable;
}

// Owner: kernel part services (src/sgm/db).
[[gnu::weak]] int32_t DbAddCadTolerance(int32_t, int32_t, double)
{
    return kNotAvailable;
}

namespace {

float distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool curvePoint(const int32_t* curve, float t, int32_t level, float* out)
{
    int32_t status = 0;
    SgmEvalCurveFloat(curve, &t, &level, out, &status);
    return status != 1;
}

} // namespace

extern "C" {

// Owner: the cubic kernel's curve deviation. Curve 1 at 21 equal steps
// against curve 2 at the matching parameter, projected onto it where they are
// further apart than the threshold; the orientation from the ends.
[[gnu::weak]] void CRV_CRV_DEVIATION_B(const int32_t* curve1, const int32_t* curve2, const float* tol,
                                       const float* threshold, float* deviation, int32_t* flag)
{
    *deviation = -1;
    *flag = 0;
    float a0[12], b0[12], b1[12];
    if (!curvePoint(curve1, 0, 1, a0) || !curvePoint(curve2, 0, 1, b0) || !curvePoint(curve2, 1, 1, b1)) {
        return;
    }
    std::vector<int32_t> copy(curve1, curve1 + curve1[1]);
    float length = 0;
    CRV_LENGTH(copy.data(), &length);
    const float f = distance(a0, b0), g = distance(a0, b1);
    const bool closed = f < *tol && g < *tol;
    const float m = std::max(0.1f * length, *tol);
    const float t0 = a0[3] * b0[3] + a0[4] * b0[4] + a0[5] * b0[5];
    const float t1 = a0[3] * b1[3] + a0[4] * b1[4] + a0[5] * b1[5];
    if (f <= g) {
        *flag = length <= 0 || f >= m ? 1 : closed && t0 < 0 ? 1 : 0;
    } else {
        *flag = length <= 0 || g >= m ? 0 : closed && t1 > 0 ? 0 : 1;
    }
    constexpr int32_t kSamples = 21;
    for (int32_t i = 0; i < kSamples; ++i) {
        const float t = static_cast<float>(i) / (kSamples - 1);
        float q[12], r[12];
        if (!curvePoint(curve1, t, 0, q) || !curvePoint(curve2, *flag == 1 ? 1 - t : t, 0, r)) {
            return;
        }
        float d = distance(q, r);
        if (d > *tol && d >= *threshold) {
            float s = 0, p[3];
            CRV_PROJECT_POINT(q, curve2, &s, p);
            d = distance(q, p);
        }
        *deviation = std::max(*deviation, d);
        if (*deviation > *threshold) {
            return;
        }
    }
}

// Owner: the cubic kernel's surface projection. Gauss-Newton steps from the
// start (the centre when it lies outside the unit square), kept inside it;
// a surface that cannot be evaluated gives a point that matches nothing.
[[gnu::weak]] void SRF_PROJECT_POINT_R(const float* point, const int32_t* surface, float* u, float* v, float* res)
{
    double a = *u >= 0 && *u <= 1 ? *u : 0.5;
    double b = *v >= 0 && *v <= 1 ? *v : 0.5;
    double r[kSurfaceEvalDoubles] = {};
    for (int32_t it = 0; it < 50; ++it) {
        int32_t st = 0;
        SgmEvalSurfaceD(surface, a, b, 1, r, &st);
        if (st == 1) {
            std::fill(res, res + 12, std::numeric_limits<float>::quiet_NaN());
            return;
        }
        const double d[3] = {point[0] - r[0], point[1] - r[1], point[2] - r[2]};
        const double* pu = r + kSrfPu;
        const double* pv = r + kSrfPv;
        const double e = pu[0] * pu[0] + pu[1] * pu[1] + pu[2] * pu[2];
        const double f = pu[0] * pv[0] + pu[1] * pv[1] + pu[2] * pv[2];
        const double g = pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2];
        const double p = pu[0] * d[0] + pu[1] * d[1] + pu[2] * d[2];
        const double q = pv[0] * d[0] + pv[1] * d[1] + pv[2] * d[2];
        const double det = e * g - f * f;
        if (std::fabs(det) < 1e-30) {
            break;
        }
        const double da = (g * p - f * q) / det, db = (e * q - f * p) / det;
        const double na = std::clamp(a + da, 0.0, 1.0), nb = std::clamp(b + db, 0.0, 1.0);
        const bool still = std::fabs(na - a) < 1e-9 && std::fabs(nb - b) < 1e-9;
        a = na;
        b = nb;
        if (still) {
            break;
        }
    }
    int32_t st = 0;
    SgmEvalSurfaceD(surface, a, b, 1, r, &st);
    if (st == 1) {
        std::fill(res, res + 12, std::numeric_limits<float>::quiet_NaN());
        return;
    }
    for (int32_t i = 0; i < 12; ++i) {
        res[i] = static_cast<float>(r[i]);
    }
    *u = static_cast<float>(a);
    *v = static_cast<float>(b);
}

} // extern "C"
