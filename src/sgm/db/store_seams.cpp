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
#include "sgm/db/geometry_store.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/surface_writer.h"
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

// Owner: the kernel face conversions (src/pgm). A blob without a kernel
// parent surface is its own work blob; the refit of one is not available.
[[gnu::weak]] int32_t SgmDisassembleParasolidBlob(int32_t* blob, float, int32_t** result)
{
    if (result == nullptr) {
        return 38000003;
    }
    *result = nullptr;
    const int32_t walk = SgmDbWalkGeometry(blob, [](int32_t* member) { return member[0] == 1035 ? 1 : 0; });
    if (walk == 0) {
        *result = blob;
        return 0;
    }
    return 38002500;
}

// Owner: the trimmed-surface buffer (src/sgm/db). No kernel face converts.
[[gnu::weak]] int32_t SgmTrimSfBufferMake(int32_t, const int32_t*)
{
    return 21011004;
}

// Owner: the trimmed-surface buffer (src/sgm/db).
[[gnu::weak]] int32_t SgmTrimSfBufferSize()
{
    return 0;
}

// Owner: the trimmed-surface buffer (src/sgm/db).
[[gnu::weak]] void SgmTrimSfBufferCopy(int32_t, int32_t*, int32_t* status)
{
    *status = 1;
}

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
