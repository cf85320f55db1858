#pragma once
// Byte layouts of the geometry records of the record store. Word 0 is the
// id and word 1 the label (-1 for an entity hidden from the user).
#include <cstdint>
#include <cstring>

#include "db/util/persistent_segment.h"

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

inline int32_t word(const void* record, int32_t offset)
{
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, 4);
    return v;
}
inline void setWord(void* record, int32_t offset, int32_t v)
{
    std::memcpy(static_cast<uint8_t*>(record) + offset, &v, 4);
}
inline int16_t half(const void* record, int32_t offset)
{
    int16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, 2);
    return v;
}
inline void setHalf(void* record, int32_t offset, int16_t v)
{
    std::memcpy(static_cast<uint8_t*>(record) + offset, &v, 2);
}
inline DbPersistentPtr pointerAt(const void* record, int32_t offset)
{
    DbPersistentPtr p;
    std::memcpy(&p, static_cast<const uint8_t*>(record) + offset, sizeof p);
    return p;
}
inline void setPointer(void* record, int32_t offset, DbPersistentPtr p)
{
    std::memcpy(static_cast<uint8_t*>(record) + offset, &p, sizeof p);
}
inline bool isSet(DbPersistentPtr p)
{
    return p.segment != 0 || p.offset != 0;
}

} // namespace geomrec
