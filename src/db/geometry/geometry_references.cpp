/*
 * Adds and removes entries in the lists by which points, curves and surfaces name their users.
 * Each public function picks a list description and goes through addRef or removeRef, and both end
 * in rewrite, which builds a new block and swaps it in for the old one. Only the list of the
 * entity given first changes; the record on the other side is not touched.
 */
#include "db/geometry/geometry_references.h"

#include <cstring>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"

namespace {

using namespace geomrec;

struct RefList {
    const GeomTable* table;
    int32_t countOffset;
    int32_t listOffset;
};
constexpr RefList kPointCurveList{&geom::kPoint, kPointCurveCount, kPointCurves};
constexpr RefList kCurveSurfaceList{&geom::kCurve, kCurveSurfaceCount, kCurveSurfaces};
constexpr RefList kSurfaceSolidList{&geom::kSurface, kSurfaceSolidCount, kSurfaceSolids};

// Replaces the list by a new block of `count` words: the old entries with the
// one at `skip` left out (skip < 0: none), then `append` when asked.
int32_t rewrite(const RefList& r, int32_t id, int32_t skip, const int32_t* append)
{
    void* a = nullptr;
    if (const int32_t st = geom::writeKeyId(*r.table, id, &a); st != 0) {
        return st;
    }
    const int32_t old = word(a, r.countOffset);
    const DbPersistentPtr oldList = pointerAt(a, r.listOffset);
    // Removing entry 1 of 3 gives count 2: one word is copied from before the gap, then 3 - 1 - 1
    // = 1 word from index 2. Appending to 3 gives count 4, with the new value in the last word.
    const int32_t count = old - (skip >= 0 ? 1 : 0) + (append != nullptr ? 1 : 0);
    DbPersistentPtr list{};
    if (const int32_t st = dbMalloc(0, 4 * count, &list); st != 0) {
        return st;
    }
    void* to = nullptr;
    if (const int32_t st = dbAddressForWrite(list, &to); st != 0) {
        return st;
    }
    auto* out = static_cast<uint8_t*>(to);
    if (old > 0) {
        void* from = nullptr;
        if (const int32_t st = dbAddressForRead(oldList, &from); st != 0) {
            return st;
        }
        const auto* in = static_cast<const uint8_t*>(from);
        const int32_t before = skip >= 0 ? skip : old;
        std::memcpy(out, in, 4 * static_cast<size_t>(before));
        if (skip >= 0) {
            std::memcpy(out + 4 * before, in + 4 * (before + 1), 4 * static_cast<size_t>(old - before - 1));
        }
    }
    if (append != nullptr) {
        std::memcpy(out + 4 * (count - 1), append, 4);
    }
    if (isSet(oldList)) {
        if (const int32_t st = dbFree(0, oldList); st != 0) {
            return st;
        }
    }
    // Blocks have been allocated and freed since the record was first opened, so its address is
    // fetched again before the new list and count are stored together.
    if (const int32_t st = geom::writeKeyId(*r.table, id, &a); st != 0) {
        return st;
    }
    setPointer(a, r.listOffset, list);
    setWord(a, r.countOffset, count);
    return 0;
}

// No search is made for the value first, so adding it twice stores it twice.
int32_t addRef(const RefList& r, int32_t id, int32_t value)
{
    return rewrite(r, id, -1, &value);
}

// Takes out the first match only. An empty list or an absent value counts as success, and the
// record is then not opened for writing.
int32_t removeRef(const RefList& r, int32_t id, int32_t value)
{
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(*r.table, id, &a); st != 0) {
        return st;
    }
    const int32_t count = word(a, r.countOffset);
    if (count <= 0) {
        return 0;
    }
    void* items = nullptr;
    if (const int32_t st = dbAddressForRead(pointerAt(a, r.listOffset), &items); st != 0) {
        return st;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (word(items, 4 * i) == value) {
            return rewrite(r, id, i, nullptr);
        }
    }
    return 0;
}

} // namespace

int32_t mDbAddPointRef(int32_t pointId, int32_t curveId)
{
    return addRef(kPointCurveList, pointId, curveId);
}

int32_t mDbAddCurveRef(int32_t curveId, int32_t surfaceId)
{
    return addRef(kCurveSurfaceList, curveId, surfaceId);
}

int32_t mDbRemovePointRef(int32_t pointId, int32_t curveId)
{
    return removeRef(kPointCurveList, pointId, curveId);
}

// The list meant here is the curve's surfaces, so value is a surface id, as entered by
// mDbAddCurveRef.
int32_t mDbRemoveListValue(int32_t curveId, int32_t value)
{
    return removeRef(kCurveSurfaceList, curveId, value);
}

int32_t dbRemoveSurfaceSolid(int32_t surfaceId, int32_t solidId)
{
    return removeRef(kSurfaceSolidList, surfaceId, solidId);
}

int32_t dbAddSurfaceSolid(int32_t surfaceId, int32_t solidId)
{
    return addRef(kSurfaceSolidList, surfaceId, solidId);
}
