/*
 * Applies an edited record image to a stored curve or surface. The label and the blob come first,
 * then the list of vertices or edges with the references those parts hold to their user, and last
 * the whole image is copied over the record. The stored record has to keep its old values until
 * then, because each step compares it with the image to find what changed. The image is not
 * constant: its list pointer may be replaced on the way.
 */
#include "db/geometry/geometry_modify.h"

#include <algorithm>
#include <vector>

#include "db/geometry/embedded_assoc.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "sgm/db/geometry_store.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using namespace geomrec;

constexpr int32_t kMemApplication = 7;
// Both curve and surface images are copied with this size, so the caller's image must have at
// least 68 bytes.
constexpr int32_t kRecordSize = 68;
constexpr int32_t kLocalIds = 8;

// Ids in a buffer of 8 on the stack, or a tracked block for longer lists.
class IdBuffer {
public:
    ~IdBuffer()
    {
        if (block_ != nullptr) {
            MemFree(kMemApplication, block_, __FILE__, __LINE__);
        }
    }
    // Eight ids fit the local array; nine take a block of 36 bytes, which the destructor frees.
    // Call it once per buffer, as a second block would replace the pointer to the first. The
    // result is null when the allocation fails, and it is valid only as long as the buffer lives.
    int32_t* reserve(int32_t n)
    {
        if (n <= kLocalIds) {
            return local_;
        }
        block_ = static_cast<int32_t*>(MemAlloc(kMemApplication, 4 * static_cast<uint64_t>(n), __FILE__, __LINE__));
        return block_;
    }

private:
    int32_t local_[kLocalIds]{};
    int32_t* block_ = nullptr;
};

// Whether the distinct ids of a list (read through the geometry store) include value.
int32_t listHas(int32_t (*count)(int32_t, int32_t*), int32_t (*get)(int32_t, int32_t, int32_t*), int32_t id,
                int32_t value, bool* has)
{
    *has = false;
    int32_t n = 0;
    if (const int32_t st = count(id, &n); st != 0) {
        return st;
    }
    IdBuffer buffer;
    int32_t* ids = buffer.reserve(n);
    if (ids == nullptr) {
        return kDbNoMemory;
    }
    if (const int32_t st = get(id, n, ids); st != 0) {
        return st;
    }
    *has = std::find(ids, ids + n, value) != ids + n;
    return 0;
}

// The list ids of a record image (first word of each item).
std::vector<int32_t> imageIds(const uint8_t* image, int32_t countOffset, int32_t listOffset, int32_t itemSize)
{
    std::vector<int32_t> out;
    listWords(image, countOffset, listOffset, itemSize, out);
    return out;
}

// The stored record takes over the image's list; the old block is freed.
int32_t takeOverList(const DbPersistentPtr* pointer, uint8_t* image, int32_t countOffset, int32_t listOffset)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    const DbPersistentPtr old = pointerAt(a, listOffset);
    const DbPersistentPtr next = pointerAt(image, listOffset);
    // Three cases follow. A list in another block replaces the old one, which is freed. A list
    // edited in place with items left keeps its block. A list emptied in place gets a new block of
    // size 0, and the old one is freed.
    const bool same = old.segment == next.segment && old.offset == next.offset;
    if (word(image, countOffset) == 0 && same) {
        // The old block is freed next; the image needs one of its own.
        DbPersistentPtr fresh{};
        if (const int32_t st = dbMalloc(0, 0, &fresh); st != 0) {
            return st;
        }
        // The image has to change too, since modifyRecord later copies it over the record and
        // would otherwise bring back the pointer to the freed block.
        setPointer(image, listOffset, fresh);
    }
    // A list edited in place keeps its block.
    if (isSet(old) && !(same && word(image, countOffset) != 0)) {
        if (const int32_t st = dbFree(0, old); st != 0) {
            return st;
        }
    }
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    setPointer(a, listOffset, pointerAt(image, listOffset));
    setWord(a, countOffset, word(image, countOffset));
    return 0;
}

int32_t replaceEdges(const DbPersistentPtr* pointer, int32_t surfaceId, uint8_t* image)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    // The old edges must be read and released before takeOverList, which may free the block that
    // lists them.
    for (const int32_t c : imageIds(static_cast<const uint8_t*>(a), kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize)) {
        mDbRemoveListValue(c, surfaceId);
    }
    if (const int32_t st = takeOverList(pointer, image, kSurfaceEdgeCount, kSurfaceEdges); st != 0) {
        return st;
    }
    const std::vector<int32_t> curves = imageIds(image, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize);
    if (curves.empty()) {
        return 0;
    }
    const int32_t n = static_cast<int32_t>(curves.size());
    auto* sorted = static_cast<int32_t*>(MemAlloc(kMemApplication, 4 * static_cast<uint64_t>(n), __FILE__, __LINE__));
    if (sorted == nullptr) {
        return kDbNoMemory;
    }
    std::copy(curves.begin(), curves.end(), sorted);
    // The sorted copy lets equal_range count how often a curve occurs, while the loop still
    // follows the order of the list.
    std::sort(sorted, sorted + n);
    int32_t st = 0;
    for (const int32_t c : curves) {
        const auto range = std::equal_range(sorted, sorted + n, c);
        const int32_t occurrences = static_cast<int32_t>(range.second - range.first);
        bool has = false;
        if ((st = listHas(DbCountSurfacesForEdge, DbGetSurfacesForEdge, c, surfaceId, &has)) != 0) {
            break;
        }
        // A curve listed twice must refer to the surface twice. For the list 4, 4 the first pass
        // adds because 0 < 2 and the second because 1 < 2; a curve listed once is added only if
        // the surface is not there yet.
        if ((has ? 1 : 0) < occurrences && (st = mDbAddCurveRef(c, surfaceId)) != 0) {
            break;
        }
    }
    MemFree(kMemApplication, sorted, __FILE__, __LINE__);
    return st;
}

int32_t replaceVertices(const DbPersistentPtr* pointer, int32_t curveId, uint8_t* image)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    const std::vector<int32_t> oldPoints =
        imageIds(static_cast<const uint8_t*>(a), kCurvePointCount, kCurvePoints, 4);
    const std::vector<int32_t> newPoints = imageIds(image, kCurvePointCount, kCurvePoints, 4);
    // A point that loses its last curve is deleted only if its flag is 1 and the new list does not
    // name it. Without that last test, a vertex kept by the edit would be deleted between losing
    // its old reference and getting the new one.
    for (const int32_t p : oldPoints) {
        mDbRemovePointRef(p, curveId);
        int32_t left = 0;
        void* pa = nullptr;
        if (DbCountCurvesForPoint(p, &left) == 0 && left == 0 && mDbGetPointReadKeyId(p, &pa) == 0 &&
            static_cast<const uint8_t*>(pa)[kPointFlag] == 1 &&
            std::find(newPoints.begin(), newPoints.end(), p) == newPoints.end()) {
            mDbDeletePoint(p);
        }
    }
    if (const int32_t st = takeOverList(pointer, image, kCurvePointCount, kCurvePoints); st != 0) {
        return st;
    }
    // A closed curve names one point at both ends, and that point needs two references: for 7, 7
    // the second pass adds again although the curve is already listed. For 7, 9 each point gets
    // one.
    const bool closed = newPoints.size() == 2 && newPoints[0] == newPoints[1] && newPoints[0] != 0;
    for (const int32_t p : newPoints) {
        bool has = false;
        if (const int32_t st = listHas(DbCountCurvesForPoint, DbGetCurvesForPoint, p, curveId, &has); st != 0) {
            return st;
        }
        if (!has || closed) {
            if (const int32_t st = mDbAddPointRef(p, curveId); st != 0) {
                return st;
            }
        }
    }
    return 0;
}

} // namespace

int32_t dbModifyLabelAndBlob(const GeomTable& t, int32_t kind, int32_t blobOffset, const DbPersistentPtr* pointer,
                             const uint8_t* image)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    const int32_t id = word(a, kId);
    const int32_t oldLabel = word(a, kLabel);
    const int32_t newLabel = word(image, kLabel);
    DbTableClass& cls = geom::tableClass(t);
    if (newLabel != oldLabel) {
        const int32_t key[2] = {oldLabel, id};
        if (const int32_t st = dbIndexDelete(geom::labelIndex(t), key); st != 0) {
            return st == kDbNotFound ? t.notFound : st;
        }
        int32_t largest = 0;
        if (const int32_t st = geom::maxLabel(t, &largest); st != 0) {
            return st;
        }
        // With 9 as largest label, changing 9 to 12 stores 12, while changing 9 to 4 sets -1, so
        // that a label no longer held is not kept as the largest.
        if (largest < newLabel) {
            cls.largestLabel = newLabel;
        } else if (largest == oldLabel) {
            cls.largestLabel = -1;
        }
        if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
            return st;
        }
        setWord(a, kLabel, newLabel);
        if (const int32_t st = geom::insertLabel(t, newLabel, id, pointer); st != 0) {
            return st;
        }
        DbEmbeddedAssocDelete(kind, id);
        // Removing a label, or setting it to 0, does not count as creating one.
        if (newLabel > 0) {
            cls.lastCreatedKey = newLabel;
        }
    }
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    const DbPersistentPtr oldBlob = pointerAt(a, blobOffset);
    const DbPersistentPtr newBlob = pointerAt(image, blobOffset);
    // Only a blob in another block is handled here. The image's pointer must then name a live
    // block, because it is addressed without a check; the associations are rebuilt from its
    // contents before the record takes the pointer and the three words that go with it.
    if (oldBlob.segment != newBlob.segment || oldBlob.offset != newBlob.offset) {
        if (isSet(oldBlob)) {
            if (const int32_t st = dbFree(0, oldBlob); st != 0) {
                return st;
            }
        }
        void* b = nullptr;
        if (const int32_t st = dbAddressForWrite(newBlob, &b); st != 0) {
            return st;
        }
        if (const int32_t st = mDbResetEntityAssoc(kind, id, b); st != 0) {
            return st;
        }
        if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
            return st;
        }
        setPointer(a, blobOffset, newBlob);
        std::memcpy(static_cast<uint8_t*>(a) + kBlobWords, image + kBlobWords, 12);
    }
    return 0;
}

namespace {

int32_t modifyRecord(const GeomTable& t, int32_t kind, int32_t blobOffset, const DbPersistentPtr* pointer,
                     uint8_t* image)
{
    DbEmbeddedAssocMarkDirty();
    if (const int32_t st = dbModifyLabelAndBlob(t, kind, blobOffset, pointer, image); st != 0) {
        return st;
    }
    void* a = nullptr;
    // The id comes from the image and must equal the stored one, as the references of the parts
    // are changed under it.
    const int32_t id = word(image, kId);
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    if (kind == 2) {
        const DbPersistentPtr oldList = pointerAt(a, kSurfaceEdges);
        const DbPersistentPtr newList = pointerAt(image, kSurfaceEdges);
        if (oldList.segment != newList.segment || oldList.offset != newList.offset) {
            if (const int32_t st = replaceEdges(pointer, id, image); st != 0) {
                return st;
            }
        }
    } else {
        const DbPersistentPtr oldList = pointerAt(a, kCurvePoints);
        const DbPersistentPtr newList = pointerAt(image, kCurvePoints);
        // The count is compared as well, so a vertex list shortened or extended within its own
        // block is also noticed.
        if (oldList.segment != newList.segment || oldList.offset != newList.offset ||
            word(a, kCurvePointCount) != word(image, kCurvePointCount)) {
            if (const int32_t st = replaceVertices(pointer, id, image); st != 0) {
                return st;
            }
        }
    }
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    // This copy must stay last. Done earlier, it would make old and new lists look equal, and
    // neither the references nor the old blocks would be dealt with.
    std::memcpy(a, image, kRecordSize);
    return 0;
}

} // namespace

int32_t mDbModifySurfaceRecord(const DbPersistentPtr* pointer, uint8_t* newRecord)
{
    return modifyRecord(geom::kSurface, 2, kSurfaceBlob, pointer, newRecord);
}

// The blocks named by newRecord pass to the stored curve, and the image itself may come back with
// a different vertex list pointer.
int32_t mDbModifyCurveRecord(const DbPersistentPtr* pointer, uint8_t* newRecord)
{
    return modifyRecord(geom::kCurve, 1, kCurveBlob, pointer, newRecord);
}
