#include "sgm/db/entity_modify.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/geometry/embedded_assoc.h"
#include "db/geometry/geometry_modify.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "sgm/db/geometry_store.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/topology_lists.h"

namespace {

using namespace geomrec;

constexpr int32_t kCurveRecordBytes = 68;
constexpr int32_t kSurfaceRecordBytes = 68;
constexpr int32_t kSolidRecordBytes = 56;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kNoMemory = 13000211;
constexpr int32_t kSolidAssocKind = 3;

// The record of an entity, its pointer and an image of it.
struct Image {
    DbPersistentPtr pointer{};
    uint8_t bytes[kCurveRecordBytes]{};
};

int32_t imageOf(const GeomTable& t, int32_t id, int32_t size, Image* image)
{
    if (const int32_t st = geom::lookupKeyId(t, id, &image->pointer); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(image->pointer, &a); st != 0) {
        return st;
    }
    std::memcpy(image->bytes, a, static_cast<size_t>(size));
    return 0;
}

// A heap block of 12-byte entries {a, b, c} named by the image.
int32_t entryList(uint8_t* image, int32_t countOffset, int32_t listOffset, int32_t n, const int32_t* a,
                  const int32_t* b, const int32_t* c)
{
    const int32_t count = std::max(n, 0);
    DbPersistentPtr list{};
    void* l = nullptr;
    if (const int32_t st = mDbAllocRecord(0, &list, &l, kEdgeEntrySize * count); st != 0) {
        return st;
    }
    for (int32_t i = 0; i < count; ++i) {
        setWord(l, kEdgeEntrySize * i, a[i]);
        setWord(l, kEdgeEntrySize * i + 4, b != nullptr ? b[i] : 0);
        setWord(l, kEdgeEntrySize * i + 8, c != nullptr ? c[i] : 0);
    }
    setPointer(image, listOffset, list);
    setWord(image, countOffset, count);
    return 0;
}

// A kernel face given new edges is marked so (tail word 3, value 4); one
// still carrying its loop data (value 2) is cut back to its first tail words.
int32_t markKernelFaceEdges(const uint8_t* image, int32_t* mask)
{
    void* b = nullptr;
    if (const int32_t st = dbAddressForWrite(pointerAt(image, kSurfaceBlob), &b); st != 0) {
        return st;
    }
    auto* blob = static_cast<int32_t*>(b);
    if (blob[0] != kMdcSurface) {
        return 0;
    }
    *mask |= kSgmModifyBlob;
    int32_t& flags = blob[blob[5] + 1];
    flags |= 4;
    if ((flags & 2) != 0) {
        flags &= ~2;
        blob[1] = blob[5] + 2;
    }
    return 0;
}

int32_t traced(int32_t st)
{
    if (st != 0) {
        SGM_TRACE(kSgmTraceStatusResult, st);
    }
    return st;
}

// The steps every kind shares: an image of the record, its new list (bit
// 4; the kind's list step may add bit 2 for a blob it changed in place), its
// label (bit 1), the image written back by the class's update, then the
// changed blob's tag entries.
template <class ListStep, class Update>
int32_t modify(int32_t mask, const GeomTable& t, int32_t size, int32_t kind, int32_t id, int32_t label,
               const int32_t* blob, ListStep list, Update update)
{
    if ((mask & kSgmModifyBlob) != 0 && blob != nullptr) {
        return traced(kSgmBlobChangeUnavailable);
    }
    Image image;
    if (const int32_t st = imageOf(t, id, size, &image); st != 0) {
        return traced(st);
    }
    const int32_t asked = mask;
    if ((mask & kSgmModifyList) != 0) {
        if (const int32_t st = list(image.bytes, &mask); st != 0) {
            return traced(st);
        }
    }
    if ((mask & kSgmModifyLabel) != 0) {
        setWord(image.bytes, kLabel, label);
    }
    if ((mask & (kSgmModifyLabel | kSgmModifyBlob | kSgmModifyList)) != 0) {
        if (const int32_t st = update(&image.pointer, image.bytes); st != 0) {
            return traced(st);
        }
    }
    if ((mask & ~asked & kSgmModifyBlob) != 0) {
        return traced(EdsPsReplaceTagForBlob(0, kind, id));
    }
    return 0;
}

} // namespace

int32_t SgmDbModifyCrv(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t vertex1,
                       int32_t vertex2)
{
    auto vertices = [&](uint8_t* image, int32_t*) {
        const int32_t given[2] = {vertex1, vertex2};
        const int32_t count = (vertex1 > 0 ? 1 : 0) + (vertex2 > 0 ? 1 : 0);
        if (count == 0) {
            return 0;
        }
        DbPersistentPtr list{};
        void* l = nullptr;
        if (const int32_t st = mDbAllocRecord(0, &list, &l, 4 * count); st != 0) {
            return st;
        }
        int32_t k = 0;
        for (const int32_t v : given) {
            if (v > 0) {
                setWord(l, 4 * k++, v);
            }
        }
        setPointer(image, kCurvePoints, list);
        setWord(image, kCurvePointCount, count);
        return 0;
    };
    return modify(mask, geom::kCurve, kCurveRecordBytes, 2, id, label, blob, vertices, mDbModifyCurveRecord);
}

int32_t SgmDbModifySurface(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t n,
                           const int32_t* edgeIds, const int32_t* loops, const int32_t* senses)
{
    auto edges = [&](uint8_t* image, int32_t* m) {
        if (const int32_t st = entryList(image, kSurfaceEdgeCount, kSurfaceEdges, n, edgeIds, loops, senses);
            st != 0) {
            return st;
        }
        return markKernelFaceEdges(image, m);
    };
    return modify(mask, geom::kSurface, kSurfaceRecordBytes, 3, id, label, blob, edges, mDbModifySurfaceRecord);
}

int32_t SgmDbModifySolid(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t n,
                         const int32_t* surfaceIds, const int32_t* senses, const int32_t* qualifiers)
{
    auto faces = [&](uint8_t* image, int32_t*) {
        return entryList(image, kSolidFaceCount, kSolidFaces, n, surfaceIds, qualifiers, senses);
    };
    return modify(mask, geom::kSolid, kSolidRecordBytes, 4, id, label, blob, faces,
                  [](const DbPersistentPtr* p, uint8_t* image) { return mDbModifySolidRecord(p, image); });
}

int32_t mDbModifySolidRecord(const DbPersistentPtr* pointer, const uint8_t* image)
{
    DbEmbeddedAssocMarkDirty();
    if (const int32_t st = dbModifyLabelAndBlob(geom::kSolid, kSolidAssocKind, kSolidBlob, pointer, image);
        st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(*pointer, &a); st != 0) {
        return st;
    }
    const DbPersistentPtr oldList = pointerAt(a, kSolidFaces);
    const DbPersistentPtr newList = pointerAt(image, kSolidFaces);
    if (oldList.segment != newList.segment || oldList.offset != newList.offset) {
        if (const int32_t st = DbSolidModify(a, image); st != 0) {
            return st;
        }
    }
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    std::memcpy(a, image, kSolidRecordBytes);
    return 0;
}

int32_t DbSolidModify(const void* record, const uint8_t* image)
{
    const int32_t solidId = word(record, kId);
    std::vector<int32_t> current;
    if (const int32_t st = listWords(record, kSolidFaceCount, kSolidFaces, kEdgeEntrySize, current); st != 0) {
        return st;
    }
    const DbPersistentPtr oldList = pointerAt(record, kSolidFaces);
    for (const int32_t s : current) {
        if (const int32_t st = DbDeleteFromSurfaceBody(s, solidId); st != 0) {
            return st;
        }
    }
    if (isSet(oldList)) {
        if (const int32_t st = dbFree(0, oldList); st != 0) {
            return st;
        }
    }
    std::vector<int32_t> faces;
    if (const int32_t st = listWords(image, kSolidFaceCount, kSolidFaces, kEdgeEntrySize, faces); st != 0) {
        return st;
    }
    std::vector<int32_t> sorted = faces;
    if (sorted.size() != faces.size()) {
        return kNoMemory;
    }
    std::sort(sorted.begin(), sorted.end());
    for (const int32_t s : faces) {
        const auto range = std::equal_range(sorted.begin(), sorted.end(), s);
        const int32_t uses = static_cast<int32_t>(range.second - range.first);
        int32_t distinct = 0;
        if (const int32_t st = DbCountSolidsForSurface(s, &distinct); st != 0) {
            return st;
        }
        std::vector<int32_t> solids(static_cast<size_t>(std::max(distinct, 0)));
        if (distinct > 0) {
            if (const int32_t st = DbGetSolidsForSurface(s, distinct, solids.data()); st != 0) {
                return st;
            }
        }
        const int32_t named = std::find(solids.begin(), solids.end(), solidId) != solids.end() ? 1 : 0;
        if (named < uses) {
            if (const int32_t st = DbAddToSurfaceBody(s, solidId); st != 0) {
                return st;
            }
        }
    }
    return 0;
}

int32_t DbAddToSurfaceBody(int32_t surfaceId, int32_t solidId)
{
    return dbAddSurfaceSolid(surfaceId, solidId);
}

int32_t DbDeleteFromSurfaceBody(int32_t surfaceId, int32_t solidId)
{
    return dbRemoveSurfaceSolid(surfaceId, solidId);
}
