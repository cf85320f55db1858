// The native evaluation records of imported Unigraphics curves (118) and
// surfaces (1029), made at database open and named in the blobs: they live
// for the session only.
#include <cstring>
#include <vector>

#include "sgm/db/cad_geometry_update.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/ugeval/native_records.h"

namespace {

constexpr const char* kFile = "sgm/ugeval/SgmUnigraphicsBlobUpdate";
constexpr int32_t kNativeCurve = 118;
constexpr int32_t kNativeSurface = 1029;

} // namespace

int32_t SgmUnigraphicsBlobUpdate(int32_t* blob)
{
    const int32_t type = blob[0];
    if (type != kNativeCurve && type != kNativeSurface) {
        return 0;
    }
    // The native words from type-data word 4, as aligned doubles.
    const int64_t at = int64_t{blob[5]} - 1 + 4;
    const int64_t words = blob[1] - at;
    if (words < 2) {
        SgmDbTrace(kSgmTraceStatusResult, kFile, __LINE__, 1);
        return 1;
    }
    std::vector<double> definition(static_cast<size_t>(words / 2));
    std::memcpy(definition.data(), blob + at, sizeof(double) * definition.size());
    int32_t id = 0;
    int32_t status = 0;
    if (type == kNativeCurve) {
        SgmUGV9CreateCurveStructId(definition.data(), &id, &status);
    } else {
        SgmUGV9CreateSurfaceStructId(definition.data(), &id, &status);
    }
    if (status != 0) {
        SgmDbTrace(kSgmTraceStatusResult, kFile, __LINE__, status);
        return status;
    }
    blob[at - 1] = id;
    return 0;
}
