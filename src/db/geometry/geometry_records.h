#pragma once
// Byte layouts of the geometry records of the record store. Word 0 is the
// id and word 1 the label (-1 for an entity hidden from the user).
#include <cstdint>
#include <cstring>
#include <vector>

#include "db/util/persistent_segment.h"

struct GeomTable;

namespace geomrec {

constexpr int32_t kId = 0;
constexpr int32_t kLabel = 4;

// Point (40 bytes).
constexpr int32_t kPointFlag = 8;          // uint8: 1 = deleted with its last curve
constexpr int32_t kPointBlob = 20;         // coordinates: three float32 at blob byte 12
constexpr int32_t kPointBlobXyz = 12;
constexpr int32_t kPointCurveCount = 28;
constexpr int32_t kPointCurves = 32;

// Curve (68 bytes).
constexpr int32_t kBlobWords = 20;         // three words kept with the blob
constexpr int32_t kCurveBlob = 32;
constexpr int32_t kCurveUseCount = 40;     // int16
constexpr int32_t kCurveFlags = 42;        // int16: bit 0 in use, 0x10 hard geometry attached
constexpr int32_t kCurvePointCount = 44;
constexpr int32_t kCurvePoints = 48;
constexpr int32_t kCurveSurfaceCount = 56;
constexpr int32_t kCurveSurfaces = 60;

// Surface (68 bytes).
constexpr int32_t kSurfaceUseCount = 32;   // int16
constexpr int32_t kSurfaceFlags = 34;      // int16
constexpr int32_t kSurfaceBlob = 36;
constexpr int32_t kSurfaceEdgeCount = 44;
constexpr int32_t kSurfaceEdges = 48;      // 12-byte entries: curve id, loop id, kept word
constexpr int32_t kSurfaceSolidCount = 56;
constexpr int32_t kSurfaceSolids = 60;

// Solid (56 bytes).
constexpr int32_t kSolidUseCount = 32;     // int16
constexpr int32_t kSolidBlob = 36;
constexpr int32_t kSolidFaceCount = 44;
constexpr int32_t kSolidFaces = 48;        // 12-byte entries: surface id first

// Plane and vector (28 bytes).
constexpr int32_t kPlanarBlock = 20;

// CAD model (1060 bytes) and tag (284 bytes).
constexpr int32_t kModelTagsKept = 1036;   // non-zero: an emptied tag goes with its last entity
constexpr int32_t kModelItemCount = 1040;
constexpr int32_t kModelItems = 1044;
constexpr int32_t kTagModel = 4;
constexpr int32_t kTagKernelTag = 264;
constexpr int32_t kTagItemCount = 272;
constexpr int32_t kTagItems = 276;

constexpr int32_t kEdgeEntrySize = 12;

template <typename T>
T field(const void* record, int32_t offset)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}
template <typename T>
void setField(void* record, int32_t offset, T v)
{
    std::memcpy(static_cast<uint8_t*>(record) + offset, &v, sizeof v);
}
inline int32_t word(const void* record, int32_t offset)
{
    return field<int32_t>(record, offset);
}
inline void setWord(void* record, int32_t offset, int32_t v)
{
    setField(record, offset, v);
}
inline int16_t half(const void* record, int32_t offset)
{
    return field<int16_t>(record, offset);
}
inline void setHalf(void* record, int32_t offset, int16_t v)
{
    setField(record, offset, v);
}
inline DbPersistentPtr pointerAt(const void* record, int32_t offset)
{
    return field<DbPersistentPtr>(record, offset);
}
inline void setPointer(void* record, int32_t offset, DbPersistentPtr p)
{
    setField(record, offset, p);
}
inline bool isSet(DbPersistentPtr p)
{
    return p.segment != 0 || p.offset != 0;
}

// Word `at` of every item of the list a record names at listOffset, its
// entry count at countOffset; nothing when the count is 0 or less.
int32_t listWords(const void* record, int32_t countOffset, int32_t listOffset, int32_t itemSize,
                  std::vector<int32_t>& out, int32_t at = 0);
// The same for the stored record of an entity.
int32_t storedListWords(const GeomTable& table, int32_t id, int32_t countOffset, int32_t listOffset,
                        int32_t itemSize, std::vector<int32_t>& out, int32_t at = 0);

// Kinds 0 point, 1 curve, 2 surface, 3 solid. The users of an entity (a
// point's curves, a curve's surfaces, a surface's solids; none for a solid)
// and its parts (a curve's points, a surface's edge curves, a solid's faces;
// none for a point), as stored.
int32_t storedUsers(int32_t kind, int32_t id, std::vector<int32_t>& out);
int32_t storedParts(int32_t kind, int32_t id, std::vector<int32_t>& out);
// The table of a kind; null outside 0 to 3.
const GeomTable* kindTable(int32_t kind);

} // namespace geomrec
