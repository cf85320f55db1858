#pragma once
// Stored geometry entities and their blobs: read addresses, copies, sizes,
// point coordinates, the company of origin and the next free labels.
// Entity kinds: 1 point, 2 curve, 3 surface, 4 solid, 174 plane, 175 vector.
#include <cstdint>

inline constexpr int32_t kSgmBufferTooSmall = 38000001;
inline constexpr int32_t kSgmBadArgument = 38000003;
inline constexpr int32_t kSgmBadEntityKind = 13000134;

// Copies of a stored blob into a buffer of n words. A surface copied into a
// buffer at an address that is not a multiple of 8 and with room to spare
// gets one pad word before its tail (not so a kernel-backed surface).
void SgmDbGetCurve(int32_t id, int32_t n, int32_t* buffer, int32_t* status);
void SgmDbGetSurface(int32_t id, int32_t n, int32_t* buffer, int32_t* status);
void SgmDbGetSolid(int32_t id, int32_t n, int32_t* buffer, int32_t* status);

void SgmDbGetBlobSize(int32_t kind, int32_t id, int32_t* words, int32_t* status);
// Byte sizes of stored blobs.
int32_t DbGetCurveSize(int32_t id, int32_t* bytes);
int32_t DbGetSurfaceSize(int32_t id, int32_t* bytes);
int32_t DbGetSolidSize(int32_t id, int32_t* bytes);

// Read addresses of stored blobs.
int32_t SgmUGetCurveBlobById(int32_t id, const int32_t** blob);
int32_t SgmUGetSurfaceBlobById(int32_t id, const int32_t** blob);
int32_t SgmUGetSolidBlobById(int32_t id, const int32_t** blob);

// The record buffer holds the id in its first word; the whole record (68 or
// 56 bytes) is copied over it.
int32_t DbGetSurfaceById(void* record);
int32_t DbGetSolidById(void* record);

void SgmDbGetPoint(int32_t id, float xyz[3], int32_t* status);

// Blob word 2 (company of origin) and word 0 (type) of an entity.
void SgmDbGetCompanyOfOrigin(int32_t kind, int32_t id, int32_t* company, int32_t* type, int32_t* status);
int32_t DbGetPointBlobOrigin(int32_t id, int32_t* company, int32_t* type);
int32_t DbGetCurveBlobOrigin(int32_t id, int32_t* company, int32_t* type);
int32_t DbGetSurfaceBlobOrigin(int32_t id, int32_t* company, int32_t* type);
int32_t DbGetSolidBlobOrigin(int32_t id, int32_t* company, int32_t* type);
int32_t DbGetPlaneBlobOrigin(int32_t id, int32_t* company, int32_t* type);
int32_t DbGetVectorBlobOrigin(int32_t id, int32_t* company, int32_t* type);

int32_t SgmDbNextPointLabel(int32_t* label);
int32_t SgmDbNextCurveLabel(int32_t* label);
int32_t SgmDbNextSurfaceLabel(int32_t* label);
int32_t DbGetMaxCurveLabelFwd(int32_t* label);
int32_t DbGetMaxSurfaceLabelFwd(int32_t* label);

// 1 when the stored surface's blob, references followed, is a face kind.
int32_t SgmDbSurfaceIsFace(int32_t id);

struct DbPersistentPtr;
// The structure of the blob a stored entity's record names at pointer
// checked against that record: 0, or 13000276 (database damaged) after
// saying which blob of which entity is damaged.
int32_t sgmCheckStoredBlob(int32_t kind, int32_t id, DbPersistentPtr pointer, const int32_t* blob);
// The blob at pointer, named by a stored entity's record, read and checked
// so: 0, the read's status, or 13000276.
int32_t sgmReadStoredBlob(int32_t kind, int32_t id, DbPersistentPtr pointer, const int32_t** blob);
// The blob a stored point's record names, read and checked so.
int32_t sgmReadStoredPointBlob(const void* record, const int32_t** blob);
// The coordinates of a stored point from the blob its record names,
// checked so.
int32_t sgmReadStoredPoint(const void* record, float xyz[3]);

// The most surface references a read follows: longer than any chain the
// writers make, so a longer one comes back to itself and is damaged.
inline constexpr int32_t kMaxReferenceSteps = 64;

// The stored blob a surface blob stands for: a surface reference (1031) is
// replaced by the referenced surface's own stored blob until none is left.
int32_t sgmStoredSurfaceBlob(const int32_t* blob, const int32_t** stored);
