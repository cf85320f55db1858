/*
 * Applies and undoes the placement held in a geometry blob, derives scale figures from it, and
 * finds the area of surfaces. Both point functions get their matrix from one selector, and an
 * answer of 0 or more from it ends the call with the points untouched. The scale and matrix
 * functions start from an entity id, fetch the stored blob and read its placement words without
 * asking whether word 3 applies them. The area functions try the cached word first, then the
 * surface a blob names, and measure last.
 */
#include "sgm/db/blob_measures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

using namespace geomrec;

constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kSurfaceReference = 1031;
constexpr int32_t kMdcParentSurface = 1035;
// Bit of the flags word of a 1010 or 1035 blob; when set, tail word 2 holds a surface id.
constexpr int32_t kNamesSurfaceEntity = 8;
constexpr int32_t kAreaWord = 26;

// The 3 x 4 placement (rows of R | T) a kind asks for into m: -1 when it
// applies, 0 when there is nothing to apply, 1 for another kind.
int32_t placement(const int32_t* blob, int32_t kind, const float* matrix, float m[12])
{
    // Kind 1 never reads the blob and kinds 2 to 4 never read matrix, so the unused one may be
    // null.
    if (kind == 1) {
        for (int32_t i = 0; i < 12; ++i) {
            m[i] = matrix[i];
        }
        return -1;
    }
    if (kind < 2 || kind > 4) {
        return 1;
    }
    if (blob[3] == 0) {
        return 0;
    }
    for (int32_t i = 0; i < 12; ++i) {
        m[i] = BlobReal(blob, 6 + i);
    }
    return -1;
}

// A uniform scale s multiplies the determinant by s cubed, hence the cube root: scale 2 gives 8,
// then 2. A mirrored placement gives -8, and the absolute value brings it to 2 as well. The scale
// is set before the lookup, so a failure leaves the neutral 1.
int32_t scaleOf(int32_t (*find)(int32_t, const int32_t**), int32_t id, double* scale)
{
    *scale = 1;
    const int32_t* blob = nullptr;
    if (const int32_t st = find(id, &blob); st != 0) {
        return st;
    }
    *scale = std::cbrt(std::fabs(SgmPlacementDeterminant(blob)));
    return 0;
}

// Whether tail word 2 of the blob names a stored surface.
bool namesSurface(const int32_t* blob)
{
    if (blob[0] == kSurfaceReference) {
        return true;
    }
    if (blob[0] != kMdcSurface && blob[0] != kMdcParentSurface) {
        return false;
    }
    // Added in 64 bits so that a huge tail index cannot wrap and pass the length test. A tail
    // index of 28 puts the flags at index 29, which needs a length of at least 30.
    const int64_t flags = int64_t{blob[5]} + 1;  // type-data word 2
    return flags < blob[1] && (blob[flags] & kNamesSurfaceEntity) != 0;
}

// The blob's own area: its cache, else computed; a blob read from the store
// is measured on a copy so that the stored words stay as they are.
float ownArea(const int32_t* blob)
{
    const float cached = BlobReal(blob, kAreaWord);
    // An area of 0 counts as computed; only a negative word asks for a measurement.
    if (cached >= 0) {
        return cached;
    }
    float area = -1;
    if (SgmEvalInStoredBlob() != 0) {
        std::vector<int32_t> copy(blob, blob + blob[1]);
        SRF_AREA_GET(copy.data(), &area);
    } else {
        // A blob from elsewhere is handed over itself, const cast away, so it must lie in writable
        // memory.
        SRF_AREA_GET(const_cast<int32_t*>(blob), &area);
    }
    return area;
}

} // namespace

int32_t SgmBlobPlacePoints(const int32_t* blob, int32_t kind, int32_t count, double* points, const float* matrix,
                           int32_t addTranslation)
{
    float m[12];
    if (const int32_t chosen = placement(blob, kind, matrix, m); chosen >= 0) {
        return chosen;
    }
    for (int32_t k = 0; k < count; ++k) {
        double* p = points + 3 * k;
        // All three are read before the first write, since every row needs the old coordinates. A
        // row (0, -1, 0 | 5) turns (2, 3, 4) into -3 + 5 = 2, or -3 without the translation, as
        // directions need.
        const double x = p[0], y = p[1], z = p[2];
        for (int32_t r = 0; r < 3; ++r) {
            p[r] = double{m[4 * r]} * x + double{m[4 * r + 1]} * y + double{m[4 * r + 2]} * z +
                   (addTranslation != 0 ? double{m[4 * r + 3]} : 0.0);
        }
    }
    return 0;
}

int32_t SgmBlobUnplacePoints(const int32_t* blob, int32_t kind, int32_t count, double* points, const float* matrix,
                             double tolerance, int32_t subtractTranslation)
{
    float m[12];
    if (const int32_t chosen = placement(blob, kind, matrix, m); chosen >= 0) {
        return chosen;
    }
    float inverse[9];
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            // Drops the fourth column, the translation: row 1, column 2 takes m[6] into
            // inverse[5].
            inverse[3 * r + c] = m[4 * r + c];
        }
    }
    const int32_t n = 3;
    const float tol = static_cast<float>(tolerance);
    int32_t status = 0;
    MATRIX_INVERT(inverse, &n, &tol, &status);
    if (status != 0) {
        return status;
    }
    for (int32_t k = 0; k < count; ++k) {
        double* p = points + 3 * k;
        double q[3] = {p[0], p[1], p[2]};
        // Placing rotates and then translates, so undoing must take the translation off before the
        // inverse is applied.
        if (subtractTranslation != 0) {
            for (int32_t r = 0; r < 3; ++r) {
                q[r] -= m[4 * r + 3];
            }
        }
        for (int32_t r = 0; r < 3; ++r) {
            p[r] = double{inverse[3 * r]} * q[0] + double{inverse[3 * r + 1]} * q[1] + double{inverse[3 * r + 2]} * q[2];
        }
    }
    return 0;
}

double SgmPlacementDeterminant(const int32_t* blob)
{
    double r[9];
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            // The step of 4 skips the translation words 9, 13 and 17; row 1 reads words 10, 11 and
            // 12.
            r[3 * i + j] = BlobReal(blob, 6 + 4 * i + j);
        }
    }
    return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
           r[2] * (r[3] * r[7] - r[4] * r[6]);
}

int32_t SgmSurfaceScaleById(int32_t id, double* scale)
{
    return scaleOf(SgmUGetSurfaceBlobById, id, scale);
}

int32_t SgmCurveScaleById(int32_t id, double* scale)
{
    return scaleOf(SgmUGetCurveBlobById, id, scale);
}

int32_t SgmSurfaceMatrixById(int32_t id, float matrix[12])
{
    const int32_t* blob = nullptr;
    if (const int32_t st = SgmUGetSurfaceBlobById(id, &blob); st != 0) {
        return st;
    }
    for (int32_t i = 0; i < 12; ++i) {
        matrix[i] = BlobReal(blob, 6 + i);
    }
    return 0;
}

int32_t SgmSurfaceRowScaleById(int32_t id, double* scale)
{
    float m[12];
    // Whatever the lookup's status, the caller gets the one code, and scale is not written.
    if (SgmSurfaceMatrixById(id, m) != 0) {
        return kSgmRowScaleUnreadable;
    }
    // Looks at one row only, so it agrees with the cube root of the determinant for a uniform
    // scale but not in general. A row (3, 4, 0) gives 5.
    const float row = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    *scale = SgmRound8g(row);
    return 0;
}

double SgmRound8g(float value)
{
    char text[32];
    // Going through text drops the digits that widening a float brings in: 0.1f widens to
    // 0.10000000149, prints as 0.1 and is read back as the double nearest 0.1. The blanks that pad
    // to width 8 are skipped by strtod.
    std::snprintf(text, sizeof text, "%8.8g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

int32_t SgmGetSurfaceArea(int32_t id, float* area)
{
    *area = -1;
    void* record = nullptr;
    // Opened for writing, not reading, because a newly computed area goes into the stored blob.
    // The early returns from here on leave area at -1.
    if (const int32_t st = geom::writeKeyId(geom::kSurface, id, &record); st != 0) {
        SGM_TRACE(kSgmTraceStatusResult, st);
        return st;
    }
    void* b = nullptr;
    const DbPersistentPtr pointer = pointerAt(record, kSurfaceBlob);
    if (const int32_t st = dbAddressForWrite(pointer, &b); st != 0) {
        SGM_TRACE(kSgmTraceStatusResult, st);
        return st;
    }
    auto* blob = static_cast<int32_t*>(b);
    // Must come before the cached word is read, as it is the check on the stored words.
    if (const int32_t st = sgmCheckStoredBlob(3, id, pointer, blob); st != 0) {
        SGM_TRACE(kSgmTraceStatusResult, st);
        return st;
    }
    const float cached = BlobReal(blob, kAreaWord);
    if (cached >= 0) {
        *area = cached;
        return 0;
    }
    SRF_AREA_GET(blob, area);
    return 0;
}

int32_t SgmBlobGetSurfaceArea(const int32_t* blob, float* area)
{
    const float cached = BlobReal(blob, kAreaWord);
    if (cached >= 0) {
        *area = cached;
        return 0;
    }
    // Only a reference, or a face that names its own surface entity, carries
    // a surface id in tail word 2.
    if (namesSurface(blob)) {
        const int32_t st = SgmGetSurfaceArea(SgmBlobGetRefId(blob), area);
        // Success and every failure but one end the call here. Only an id the store does not find
        // falls through to measuring the blob itself.
        if (st != geom::kSurface.notFound) {
            return st;
        }
        *area = -1;
    }
    *area = ownArea(blob);
    return 0;
}

int32_t SgmBlobGetRefId(const int32_t* blob)
{
    // Word 5 counts from 1 and points at tail word 1, so used as a zero-based index it lands on
    // tail word 2. It is not range-checked here; the caller must pass a blob whose tail index lies
    // within its length.
    return blob[blob[5]];
}
