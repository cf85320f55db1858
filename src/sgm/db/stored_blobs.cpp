/*
 * Finds the blob behind a stored entity's id and serves its address, a copy, its size or its
 * origin. Points, curves, surfaces and solids go through locate, which reads the record, takes the
 * blob pointer out of it and has sgmReadStoredBlob check the blob's structure; planes and vectors
 * reach the same check through their own record readers. A failing lookup ends the call with its
 * status, and the functions that give their status back through a pointer also trace it.
 */
#include "sgm/db/stored_blobs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "sgm/db/blob_checks.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/geometry_trace.h"

namespace {

using namespace geomrec;

constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kMdcParentSurface = 1035;
constexpr int32_t kSurfaceReference = 1031;
constexpr int32_t kPlanarBlobWords = 6;
constexpr int32_t kSurfaceRecordBytes = 68;
constexpr int32_t kSolidRecordBytes = 56;

const char* kindName(int32_t kind)
{
    switch (kind) {
    case 1: return "point";
    case 2: return "curve";
    case 3: return "surface";
    case 4: return "solid";
    case 174: return "plane";
    case 175: return "vector";
    default: return "entity";
    }
}

// Record of an id (read address), then the blob it names at blobOffset,
// whose structure is checked: what a file holds is not trusted.
int32_t locate(const GeomTable& t, int32_t blobOffset, int32_t id, const int32_t** blob)
{
    void* record = nullptr;
    if (const int32_t st = geom::readKeyId(t, id, &record); st != 0) {
        return st;
    }
    // The class number of a table is one below the entity kind: surfaces are class 2 and kind 3.
    // The kind picks the structure check and the name in the damage message.
    return sgmReadStoredBlob(t.classNumber + 1, id, pointerAt(record, blobOffset), blob);
}

int32_t locateCurve(int32_t id, const int32_t** blob)
{
    return locate(geom::kCurve, kCurveBlob, id, blob);
}
int32_t locateSurface(int32_t id, const int32_t** blob)
{
    return locate(geom::kSurface, kSurfaceBlob, id, blob);
}
int32_t locateSolid(int32_t id, const int32_t** blob)
{
    return locate(geom::kSolid, kSolidBlob, id, blob);
}

// A plain copy of word 1 words; nothing when the buffer is too small.
int32_t copyBlob(int32_t (*find)(int32_t, const int32_t**), int32_t id, int32_t n, int32_t* buffer)
{
    const int32_t* blob = nullptr;
    if (const int32_t st = find(id, &blob); st != 0) {
        return st;
    }
    // Word 1 is the blob's length in words, and n counts words too; only memcpy needs bytes.
    if (n < blob[1]) {
        return kSgmBufferTooSmall;
    }
    std::memcpy(buffer, blob, 4 * static_cast<size_t>(blob[1]));
    return 0;
}

int32_t byteSize(int32_t (*find)(int32_t, const int32_t**), int32_t id, int32_t* bytes)
{
    const int32_t* blob = nullptr;
    const int32_t st = find(id, &blob);
    // After a failed lookup bytes keeps its old value, so a caller must test the status first.
    if (st == 0) {
        *bytes = 4 * blob[1];
    }
    return st;
}

int32_t origin(const int32_t* blob, int32_t* company, int32_t* type)
{
    *company = blob[2];
    *type = blob[0];
    return 0;
}

// The caller supplies the record reader and the matching kind, 174 or 175; both kinds of record
// name their blob at the same offset, kPlanarBlock.
int32_t planarOrigin(int32_t kind, int32_t (*read)(int32_t, void**), int32_t id, int32_t* company, int32_t* type)
{
    void* record = nullptr;
    if (const int32_t st = read(id, &record); st != 0) {
        return st;
    }
    const int32_t* blob = nullptr;
    if (const int32_t st = sgmReadStoredBlob(kind, id, pointerAt(record, kPlanarBlock), &blob); st != 0) {
        return st;
    }
    return origin(blob, company, type);
}

int32_t blobOrigin(int32_t (*find)(int32_t, const int32_t**), int32_t id, int32_t* company, int32_t* type)
{
    const int32_t* blob = nullptr;
    if (const int32_t st = find(id, &blob); st != 0) {
        return st;
    }
    return origin(blob, company, type);
}

int32_t recordCopy(const GeomTable& t, int32_t bytes, void* record)
{
    // The id is taken out of the caller's buffer before the record is copied over it. The buffer
    // must have room for the whole record although only its first word is input.
    int32_t id = 0;
    std::memcpy(&id, record, 4);
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(t, id, &a); st != 0) {
        return st;
    }
    std::memcpy(record, a, static_cast<size_t>(bytes));
    return 0;
}

// One above the largest label reported, so gaps below it are not filled: with 3 and 41 in use the
// next label is 42.
int32_t nextLabel(int32_t (*maxLabel)(int32_t*), int32_t* label)
{
    int32_t largest = 0;
    const int32_t st = maxLabel(&largest);
    if (st == 0) {
        *label = largest + 1;
    }
    return st;
}

// Passes the status through, so that a getter can trace and return in one expression. The line
// comes from the caller because __LINE__ in here would name this helper.
int32_t traced(int32_t st, int32_t line)
{
    if (st != 0) {
        SgmDbTrace(kSgmTraceStatusResult, __FILE__, line, st);
    }
    return st;
}

} // namespace

int32_t sgmCheckStoredBlob(int32_t kind, int32_t id, DbPersistentPtr pointer, const int32_t* blob)
{
    // Only a record of the file has a known extent: its header's length.
    if (pointer.segment < 0 || pointer.offset < 8) {
        return 0;
    }
    void* header = nullptr;
    // The header is the eight bytes in front of the record, and its first word is the record's
    // length in bytes. A length of 96 lets the blob span at most 24 words.
    if (const int32_t st = dbAddressSpan(pointer.segment, pointer.offset - 8, 8, 0, &header); st != 0) {
        return st;
    }
    int32_t bytes = 0;
    std::memcpy(&bytes, header, sizeof bytes);
    // The fault is null for a blob that passes, otherwise a phrase that completes the message
    // printed below.
    const char* fault = SgmBlobStructureFault(kind, blob, bytes / 4);
    if (fault == nullptr) {
        return 0;
    }
    std::fprintf(stderr, "The database is damaged: the blob of %s %d holds %s.\n", kindName(kind), id, fault);
    return kDbDamaged;
}

int32_t sgmReadStoredBlob(int32_t kind, int32_t id, DbPersistentPtr pointer, const int32_t** blob)
{
    void* b = nullptr;
    if (const int32_t st = dbAddressForRead(pointer, &b); st != 0) {
        return st;
    }
    // The address is handed out only once the check has passed, so *blob keeps its old value on
    // failure.
    if (const int32_t st = sgmCheckStoredBlob(kind, id, pointer, static_cast<const int32_t*>(b)); st != 0) {
        return st;
    }
    *blob = static_cast<const int32_t*>(b);
    return 0;
}

int32_t sgmReadStoredPointBlob(const void* record, const int32_t** blob)
{
    return sgmReadStoredBlob(1, word(record, kId), pointerAt(record, kPointBlob), blob);
}

int32_t sgmReadStoredPoint(const void* record, float xyz[3])
{
    const int32_t* blob = nullptr;
    if (const int32_t st = sgmReadStoredPointBlob(record, &blob); st != 0) {
        return st;
    }
    std::memcpy(xyz, reinterpret_cast<const uint8_t*>(blob) + kPointBlobXyz, 12);
    return 0;
}

int32_t sgmStoredSurfaceBlob(const int32_t* blob, const int32_t** stored)
{
    // The loop moves blob along the chain; one that is no reference falls straight through and
    // comes back as given. After kMaxReferenceSteps references have been followed, another one
    // ends the walk with an error instead of looping for ever.
    for (int32_t steps = 0; blob[0] == kSurfaceReference; ++steps) {
        // A reference naming a word beyond its blob is damaged, and so is a
        // chain of references that comes back to itself.
        if (steps == kMaxReferenceSteps || blob[5] < 0 || blob[5] >= blob[1]) {
            return kDbCorruptHeap;
        }
        // Word 5 is the one-based start of the type data, so index blob[5] is the second type-data
        // word, the id of the surface referred to. With 41 in word 5 the type data starts at index
        // 40 and the id is at index 41.
        if (const int32_t st = locateSurface(blob[blob[5]], &blob); st != 0) {
            return st;
        }
    }
    *stored = blob;
    return 0;
}

void SgmDbGetCurve(int32_t id, int32_t n, int32_t* buffer, int32_t* status)
{
    *status = copyBlob(locateCurve, id, n, buffer);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
    }
}

void SgmDbGetSolid(int32_t id, int32_t n, int32_t* buffer, int32_t* status)
{
    *status = copyBlob(locateSolid, id, n, buffer);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
    }
}

void SgmDbGetSurface(int32_t id, int32_t n, int32_t* buffer, int32_t* status)
{
    const int32_t* blob = nullptr;
    *status = SgmUGetSurfaceBlobById(id, &blob);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    // Here the references are not followed: a reference blob is copied as it is stored.
    const int32_t length = blob[1];
    const int32_t tail = blob[5];
    if (n < length) {
        *status = kSgmBufferTooSmall;
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    // The pad needs a buffer off the 8-byte grid, at least one spare word, a blob that is not
    // kernel-backed and a tail position inside the blob; otherwise the plain copy at the end
    // serves. A blob of 100 words with tail 41 has its first 40 words copied, index 40 left as the
    // pad and the other 60 words placed from index 41. Word 5 becomes 42 and word 1 becomes 101,
    // so a caller must take the length from the copy, not from SgmDbGetBlobSize.
    const bool unaligned = reinterpret_cast<uintptr_t>(buffer) % 8 != 0;
    const bool kernelBacked = blob[0] == kMdcSurface || blob[0] == kMdcParentSurface;
    if (unaligned && n > length && !kernelBacked && tail >= 1 && tail <= length) {
        // The pad word at T - 1 keeps the tail's doubles 8-byte aligned.
        std::memcpy(buffer, blob, 4 * static_cast<size_t>(tail - 1));
        buffer[5] = tail + 1;
        buffer[1] = length + 1;
        std::memcpy(buffer + tail, blob + tail - 1, 4 * static_cast<size_t>(length - tail + 1));
        return;
    }
    std::memcpy(buffer, blob, 4 * static_cast<size_t>(length));
}

void SgmDbGetBlobSize(int32_t kind, int32_t id, int32_t* words, int32_t* status)
{
    int32_t bytes = 0;
    switch (kind) {
    case 2: *status = DbGetCurveSize(id, &bytes); break;
    case 3: *status = DbGetSurfaceSize(id, &bytes); break;
    case 4: *status = DbGetSolidSize(id, &bytes); break;
    // Planes and vectors have a fixed size, so the id is not looked up and an id that does not
    // exist still gives status 0. Points have no case here and end in kSgmBadArgument.
    case 174:
    case 175:
        *words = kPlanarBlobWords;
        *status = 0;
        return;
    default: *status = kSgmBadArgument; break;
    }
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    *words = bytes >> 2;
}

int32_t DbGetCurveSize(int32_t id, int32_t* bytes)
{
    return byteSize(locateCurve, id, bytes);
}

int32_t DbGetSurfaceSize(int32_t id, int32_t* bytes)
{
    return byteSize(locateSurface, id, bytes);
}

int32_t DbGetSolidSize(int32_t id, int32_t* bytes)
{
    return byteSize(locateSolid, id, bytes);
}

int32_t SgmUGetCurveBlobById(int32_t id, const int32_t** blob)
{
    return traced(locateCurve(id, blob), __LINE__);
}

int32_t SgmUGetSurfaceBlobById(int32_t id, const int32_t** blob)
{
    return traced(locateSurface(id, blob), __LINE__);
}

int32_t SgmUGetSolidBlobById(int32_t id, const int32_t** blob)
{
    return traced(locateSolid(id, blob), __LINE__);
}

int32_t DbGetSurfaceById(void* record)
{
    return recordCopy(geom::kSurface, kSurfaceRecordBytes, record);
}

int32_t DbGetSolidById(void* record)
{
    return recordCopy(geom::kSolid, kSolidRecordBytes, record);
}

void SgmDbGetPoint(int32_t id, float xyz[3], int32_t* status)
{
    const int32_t* blob = nullptr;
    *status = locate(geom::kPoint, kPointBlob, id, &blob);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    // Words 3 to 5 of a point blob are x, y and z as floats.
    std::memcpy(xyz, blob + 3, 12);
}

int32_t DbGetPointBlobOrigin(int32_t id, int32_t* company, int32_t* type)
{
    // Points have no lookup function of their own, so a lambda fits locate to the pointer
    // blobOrigin expects. It must stay without captures, or it no longer converts to a function
    // pointer.
    return blobOrigin([](int32_t i, const int32_t** b) { return locate(geom::kPoint, kPointBlob, i, b); }, id,
                      company, type);
}

int32_t DbGetCurveBlobOrigin(int32_t id, int32_t* company, int32_t* type)
{
    return blobOrigin(locateCurve, id, company, type);
}

int32_t DbGetSurfaceBlobOrigin(int32_t id, int32_t* company, int32_t* type)
{
    return blobOrigin(locateSurface, id, company, type);
}

int32_t DbGetSolidBlobOrigin(int32_t id, int32_t* company, int32_t* type)
{
    return blobOrigin(locateSolid, id, company, type);
}

int32_t DbGetPlaneBlobOrigin(int32_t id, int32_t* company, int32_t* type)
{
    return planarOrigin(174, mDbGetPlaneReadKeyId, id, company, type);
}

int32_t DbGetVectorBlobOrigin(int32_t id, int32_t* company, int32_t* type)
{
    return planarOrigin(175, mDbGetVectorReadKeyId, id, company, type);
}

void SgmDbGetCompanyOfOrigin(int32_t kind, int32_t id, int32_t* company, int32_t* type, int32_t* status)
{
    // An unknown kind leaves company and type untouched, so they mean something only with status
    // 0.
    switch (kind) {
    case 1: *status = DbGetPointBlobOrigin(id, company, type); break;
    case 2: *status = DbGetCurveBlobOrigin(id, company, type); break;
    case 3: *status = DbGetSurfaceBlobOrigin(id, company, type); break;
    case 4: *status = DbGetSolidBlobOrigin(id, company, type); break;
    case 174: *status = DbGetPlaneBlobOrigin(id, company, type); break;
    case 175: *status = DbGetVectorBlobOrigin(id, company, type); break;
    default: *status = kSgmBadEntityKind; break;
    }
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
    }
}

int32_t SgmDbNextPointLabel(int32_t* label)
{
    return nextLabel(mDbGetMaxPointLabel, label);
}

int32_t SgmDbNextCurveLabel(int32_t* label)
{
    return nextLabel(mDbGetMaxCurveLabel, label);
}

int32_t SgmDbNextSurfaceLabel(int32_t* label)
{
    return nextLabel(mDbGetMaxSurfaceLabel, label);
}

int32_t DbGetMaxCurveLabelFwd(int32_t* label)
{
    return mDbGetMaxCurveLabel(label);
}

int32_t DbGetMaxSurfaceLabelFwd(int32_t* label)
{
    return mDbGetMaxSurfaceLabel(label);
}

int32_t SgmDbSurfaceIsFace(int32_t id)
{
    const int32_t* blob = nullptr;
    // A surface that cannot be read counts as no face. The status is dropped, so 0 does not prove
    // that the surface exists.
    if (locateSurface(id, &blob) != 0) {
        return 0;
    }
    return SgmBlobIsFace(blob);
}
