/*
 * Reads the id lists that geometry records point to into vectors. A table indexed by kind says
 * where each record keeps its users and its parts, so one reader serves all four kinds: the kind
 * picks the offsets, the record is opened by id, and the list is copied word by word.
 */
#include "db/geometry/geometry_records.h"

#include "db/geometry/geometry_table.h"

namespace geomrec {

int32_t listWords(const void* record, int32_t countOffset, int32_t listOffset, int32_t itemSize,
                  std::vector<int32_t>& out, int32_t at)
{
    out.clear();
    const int32_t n = word(record, countOffset);
    if (n <= 0) {
        return 0;
    }
    void* items = nullptr;
    if (const int32_t st = dbAddressForRead(pointerAt(record, listOffset), &items); st != 0) {
        return st;
    }
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // With 12-byte items and at = 4, item 2 is read at byte 28.
        out.push_back(word(items, i * itemSize + at));
    }
    return 0;
}

int32_t storedListWords(const GeomTable& table, int32_t id, int32_t countOffset, int32_t listOffset,
                        int32_t itemSize, std::vector<int32_t>& out, int32_t at)
{
    // Cleared before the record is opened, so a failed read leaves no old entries behind.
    out.clear();
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(table, id, &a); st != 0) {
        return st;
    }
    return listWords(a, countOffset, listOffset, itemSize, out, at);
}

namespace {

struct KindLists {
    const GeomTable* table;
    int32_t userCount;  // -1: none
    int32_t users;
    int32_t partCount;  // -1: none
    int32_t parts;
    int32_t partSize;
};

// The row index is the kind, so the rows must stay in the order point, curve, surface, solid.
// Curve points are bare 4-byte ids, while surface and solid parts are 12-byte entries.
const KindLists kKinds[] = {
    {&geom::kPoint, kPointCurveCount, kPointCurves, -1, 0, 0},
    {&geom::kCurve, kCurveSurfaceCount, kCurveSurfaces, kCurvePointCount, kCurvePoints, 4},
    {&geom::kSurface, kSurfaceSolidCount, kSurfaceSolids, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize},
    {&geom::kSolid, -1, 0, kSolidFaceCount, kSolidFaces, kEdgeEntrySize},
};

} // namespace

const GeomTable* kindTable(int32_t kind)
{
    return kind >= 0 && kind <= 3 ? kKinds[kind].table : nullptr;
}

int32_t storedUsers(int32_t kind, int32_t id, std::vector<int32_t>& out)
{
    out.clear();
    if (kind < 0 || kind > 3 || kKinds[kind].userCount < 0) {
        return 0;
    }
    const KindLists& k = kKinds[kind];
    return storedListWords(*k.table, id, k.userCount, k.users, 4, out);
}

int32_t storedParts(int32_t kind, int32_t id, std::vector<int32_t>& out)
{
    out.clear();
    if (kind < 0 || kind > 3 || kKinds[kind].partCount < 0) {
        return 0;
    }
    const KindLists& k = kKinds[kind];
    return storedListWords(*k.table, id, k.partCount, k.parts, k.partSize, out);
}

} // namespace geomrec
