#pragma once
// Services next to the solid-modelling kernel for the CAD-model code: the
// tolerance pairs and stale mark of model-tag records, the owner of a kernel
// entity, and the tag-cache entry listing a part's topology and geometry.
#include <cstdint>

// One tag-cache entry per part, 88 bytes: pairs of (model-tag id, kernel
// entity) from the process heap; counts in pairs. The key, the combined
// pairs and the sort mode belong to the CAD model update.
struct SgmPsTagCache {
    int32_t header; // the part

    int32_t bodyCount;
    int32_t* bodies;
    int32_t faceCount;
    int32_t reserved1;
    int32_t* faces;
    int32_t edgeCount;
    int32_t reserved2;
    int32_t* edges;
    int32_t vertexCount;
    int32_t reserved3;
    int32_t* vertices;
    int32_t* pairs; // the four lists in one, sorted
    int32_t pairCount;
    int32_t sortMode; // 0 by model-tag id, 1 by kernel entity
    int32_t reserved4[2];
};
static_assert(sizeof(SgmPsTagCache) == 88);

// The entry of slot s (from 0), made empty when it is new.
SgmPsTagCache* SgmPsTagCacheSlot(int32_t slot);
// Frees every entry's lists and forgets the entries.
void SgmPsTagCacheReset();
// The number of entries.
int32_t SgmPsTagCacheCount();

// 0, or 13000004 when the key is in the record's list already.
int32_t DbAddCadTolerance(int32_t tagId, int32_t key, double value);
// The part or body owning a kernel entity (the entity itself for a body or
// an assembly, 0 for another class): 0 or the kernel-interface code.
int32_t SgmPsEntityOwner(int32_t entity, int32_t* owner);
// The bodies, faces, edges and vertices of a part into slot s with their
// geometry; 0, or -1 when memory ran out.
int32_t SgmPsPartEntityTable(int32_t part, int32_t slot);
// Makes a positive model-tag id negative; 0.
int32_t DbCadTagMarkStale(int32_t tagId);
