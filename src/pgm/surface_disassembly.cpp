// Kernel-backed surface disassembly. Stored surfaces must not depend on the
// kernel surface of a face, whose tag lives for one session only: the
// writers refit any blob that holds an MdcParentSurface member.
#include "pgm/surface_disassembly.h"

#include <cmath>
#include <cstring>

#include "db/geometry/geometry_table.h"
#include "db/pref/preferences.h"
#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/db/geometry_store.h"
#include "sgm/db/iso_stepping.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/surface_refit.h"
#include "sgm/db/surface_writer.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr int32_t kApp = 15;
constexpr int32_t kCompany = 52054;
constexpr int32_t kParentSurface = 1035;
constexpr int32_t kParentWords = 30;
constexpr int32_t kParentTail = 28;
constexpr int32_t kGeoTolerancePreference = 303;
constexpr float kDefaultGeoTolerance = 0.005f;
constexpr double kPi = 3.14159265358979323846;

// A copy of the blob (word 1 words) in a block of its own.
int32_t* copyBlob(const int32_t* blob)
{
    // Word 1 counts 4-byte words, so a blob of 30 words takes 120 bytes. A failed allocation
    // reaches the caller as null.
    auto* out = static_cast<int32_t*>(MemAlloc(kApp, 4 * static_cast<uint64_t>(blob[1]), __FILE__, __LINE__));
    if (out != nullptr) {
        std::memcpy(out, blob, 4 * static_cast<size_t>(blob[1]));
    }
    return out;
}

// The face's surface as a Sphere blob; false when the kernel or the builder
// refuses.
bool buildSphere(PK_TAG_t surf, const int32_t* face, int32_t* blob)
{
    PK_SPHERE_sf_t sf{};
    if (const int32_t st = PK_SPHERE_ask(surf, &sf); st != 0) {
        SgmPkErrorAskLast(st);
        return false;
    }
    float x[3], y[3], z[3], centre[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = static_cast<float>(sf.ref_direction[k]);
        z[k] = static_cast<float>(sf.axis[k]);
        centre[k] = static_cast<float>(sf.location[k]);
    }
    // The second axis is derived from the other two: axis (0,0,1) and reference direction (1,0,0)
    // give (0,1,0).
    MathVecCross(z, x, y, 1);
    // The range is the whole sphere, u from 0 to 2 pi and v from -pi/2 to pi/2, not the face's own
    // part of it.
    const float lo[2] = {0.0f, static_cast<float>(-kPi / 2)};
    const float hi[2] = {static_cast<float>(2 * kPi), static_cast<float>(kPi / 2)};
    const float radius = static_cast<float>(sf.radius);
    const int32_t xform = face[3];
    const int32_t company = kCompany;
    float matrix[12];
    std::memcpy(matrix, face + 6, sizeof matrix);
    int32_t status = 0;
    // Wipes the parent-surface header and ranges the caller has already put in the blob, so the
    // builder starts from zeros.
    std::memset(blob, 0, 4 * kParentWords);
    GEO_BUILD_SPHERE(lo, hi, nullptr, x, y, z, centre, &xform, matrix, &company, &radius, blob, &status);
    return status == 0;
}

int32_t walkFindsParent(int32_t* member)
{
    // Any member of the parent type makes the walk report 1; the caller reads 0 as none present
    // and other values as a failure.
    return member[0] == kParentSurface ? 1 : 0;
}

} // namespace

// Builds the surface in a local block of 30 words, optionally refits it, and hands out a copy.
// Once the result pointer is known to be given, it is null on every failing path.
void SgmDisassembleParasolidSurf(const int32_t* face, float tolerance, int32_t refit, int32_t** result,
                                 int32_t* status)
{
    *status = 0;
    if (result == nullptr) {
        *status = kSgmDisassembleNoMemory;
        return;
    }
    *result = nullptr;
    // The preference is read straight into the tolerance, and the default applies only when that
    // read fails. A tolerance of 0 with no preference becomes 0.005, which makes the refit
    // tolerance 0.001.
    if (tolerance <= 0.0f && DbGetRealPreference(kGeoTolerancePreference, &tolerance) != 0) {
        tolerance = kDefaultGeoTolerance;
    }
    const double refitTolerance = 0.2 * tolerance;
    int32_t cadId = 0;
    if (const int32_t st = SgmBlobGetCadModelId(face, &cadId); st != 0) {
        *status = st;
        return;
    }
    int32_t tag = 0;
    if (const int32_t st = SgmBlobGetPsTag(face, &tag); st != 0) {
        *status = st;
        return;
    }

    int32_t local[kParentWords] = {};
    const int32_t type = kParentSurface;
    const int32_t company = kCompany;
    int32_t dataStart = 0;
    SRF_BLOCK_HEADER(&type, &company, &face[3], reinterpret_cast<const float*>(face + 6), &dataStart, local);
    // Set after the header call, so the length, transformation and tail words hold these values
    // whatever that call wrote.
    local[1] = kParentWords;
    local[3] = face[3];
    local[5] = kParentTail;
    // Words 18 to 21 are the u and v ranges; the parent surface keeps those of the face.
    std::memcpy(local + 18, face + 18, 4 * 4);
    PK_TAG_t surf = 0;
    // When the kernel names no surface for the tag, the tag itself is used as the surface.
    if (PK_FACE_ask_surf(tag, &surf) != 0) {
        surf = tag;
    }
    int32_t cls = 0;
    // A failed class query counts as not a sphere, so the face goes on as a parent surface.
    const bool sphere = PK_ENTITY_ask_class(surf, &cls) == 0 && cls == PK_CLASS_sphere;
    if (sphere && !buildSphere(surf, face, local)) {
        *status = kSgmDisassembleRefitFailed;
        return;
    }
    if (!sphere) {
        local[27] = tag;
    }
    SetBlobReal(local, 26, static_cast<float>(SgmSurfaceSampleGrid(local)));
    if (!sphere) {
        // The sphere's own words from 27 on hold its radius.
        int32_t largest = 0;
        if (const int32_t st = mDbGetMaxTagId(&largest); st != 0) {
            *status = st;
            return;
        }
        // One above the largest tag id in the database: 41 gives 42.
        local[28] = largest + 1;
        local[29] = 0;
    }
    // Runs on the filled blob, since its ranges and surface words must be in place before closure
    // in u and v can be judged.
    SRF_CHECK_CLOSED(local, &local[22], &local[23]);
    local[25] = face[25];

    const int32_t* made = local;
    int32_t* refitted = nullptr;
    if (refit != 0) {
        // Mode 0 makes the refitted blob and mode 1 gives it back, on failure as well as after
        // use.
        if (SurfaceRefit(0, local, 0, 0, refitTolerance, &refitted) != 0 || refitted == nullptr) {
            SurfaceRefit(1, nullptr, 0, 0, refitTolerance, &refitted);
            *status = kSgmDisassembleRefitFailed;
            return;
        }
        made = refitted;
    }
    *result = copyBlob(made);
    // The release comes after the copy, because until then the blob being copied is the refitted
    // one.
    if (refit != 0) {
        SurfaceRefit(1, nullptr, 0, 0, refitTolerance, &refitted);
    }
    if (*result == nullptr) {
        *status = kSgmDisassembleNoMemory;
    }
}

// Replaces a blob that contains a parent surface by a refitted copy. A failed walk passes its
// status on and leaves the result null.
int32_t SgmDisassembleParasolidBlob(int32_t* blob, float tolerance, int32_t** result)
{
    if (result == nullptr) {
        return kSgmDisassembleNoPlace;
    }
    *result = nullptr;
    const int32_t walk = SgmDbWalkGeometry(blob, walkFindsParent);
    // Without a parent surface the result is the input blob itself, not a copy, so the caller must
    // compare the two pointers before freeing either.
    if (walk == 0) {
        *result = blob;
        return 0;
    }
    if (walk != 1) {
        return walk;
    }
    int32_t* refitted = nullptr;
    // The refit gets half the tolerance, 0.01 becoming 0.005; no preference stands in for a
    // tolerance of zero here.
    const double half = 0.5 * tolerance;
    if (SurfaceRefit(0, blob, 0, 0, half, &refitted) != 0 || refitted == nullptr) {
        SurfaceRefit(1, nullptr, 0, 0, half, &refitted);
        return kSgmDisassembleRefitFailed;
    }
    *result = copyBlob(refitted);
    SurfaceRefit(1, nullptr, 0, 0, half, &refitted);
    return *result == nullptr ? kSgmDisassembleNoMemory : 0;
}
