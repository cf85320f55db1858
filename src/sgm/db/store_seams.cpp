// Stand-ins for the services the geometry store calls before their modules
// are built: the cubic kernel's measures compute plain but true values, so
// that the store's checks decide on real geometry.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sgm/db/cubic_measures.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/model_tags.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"


extern "C" {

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
