/*
 * Looks up hard-geometry associations by key prefix and removes them. Two index pairs are used,
 * each holding its associations in both directions: four-word keys join an owner to an attached
 * entity, three-word keys join an entity to a hard-geometry id. Outputs are written only on
 * success.
 */
#include "db/geometry/hard_geom_index.h"

#include "db/geometry/index_pair.h"
#include "db/geometry/key_walk.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"

namespace {

constexpr int32_t kHardGeomClass = 22;

struct HardGeomWalks {
    // The only walk continued by a next call; a new first call on any owner restarts it for
    // everyone.
    DbKeyWalk attached;
    DbKeyWalk entityId;
    DbKeyWalk idEntity;
} g_walks;

DbIndexDescriptor* index(const char* name)
{
    return dbClassIndex(kHardGeomClass, name);
}

} // namespace

int32_t mDbGetFirstEntityHardGeom(int32_t ownerClass, int32_t ownerId, int32_t* attachedClass, int32_t* attachedId,
                                  void* data)
{
    // INT32_MIN sorts below every class and id, so the owner's lowest entry comes first. The
    // two-word prefix ends the walk for (1, 40) on reaching (1, 41).
    const int32_t probe[4] = {ownerClass, ownerId, INT32_MIN, INT32_MIN};
    int32_t key[4] = {0, 0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&g_walks.attached, index("entity-hardgeom"), probe, 2, key, data);
    if (st == 0) {
        *attachedClass = key[2];
        *attachedId = key[3];
    }
    return st;
}

int32_t mDbGetNextEntityHardGeom(int32_t* attachedClass, int32_t* attachedId, void* data)
{
    int32_t key[4] = {0, 0, 0, 0};
    const int32_t st = dbKeyWalkNext(&g_walks.attached, key, data);
    if (st == 0) {
        *attachedClass = key[2];
        *attachedId = key[3];
    }
    return st;
}

int32_t mDbGetFirstHardGeomEntity(int32_t attachedClass, int32_t attachedId, int32_t* ownerClass, int32_t* ownerId)
{
    const int32_t probe[4] = {attachedClass, attachedId, INT32_MIN, INT32_MIN};
    // A local walk leaves the position of a running mDbGetNextEntityHardGeom alone.
    DbKeyWalk walk{};
    int32_t key[4] = {0, 0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&walk, index("hardgeom-entity"), probe, 2, key, nullptr);
    if (st == 0) {
        *ownerClass = key[2];
        *ownerId = key[3];
    }
    return st;
}

int32_t mDbFindHardGeomEntityId(int32_t a, int32_t b, int32_t* c)
{
    // The zero makes the search start at id 0, so negative ids are passed over.
    const int32_t probe[3] = {a, b, 0};
    int32_t key[3] = {0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&g_walks.entityId, index("entity-id"), probe, 2, key, nullptr);
    if (st == 0) {
        *c = key[2];
    }
    return st;
}

int32_t mDbFindHardGeomIdEntity(int32_t c, int32_t* a, int32_t* b)
{
    const int32_t probe[3] = {c, 0, 0};
    int32_t key[3] = {0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&g_walks.idEntity, index("id-entity"), probe, 1, key, nullptr);
    if (st == 0) {
        *a = key[1];
        *b = key[2];
    }
    return st;
}

int32_t mDbDeleteHardGeomEntityId(int32_t a, int32_t b, int32_t c)
{
    const int32_t key[3] = {a, b, c};
    // The same three words rotated: (1, 40, 7) is mirrored as (7, 1, 40).
    const int32_t mirror[3] = {c, a, b};
    return dbIndexPairDelete(index("entity-id"), key, index("id-entity"), mirror);
}

bool mDbHardGeomEmpty()
{
    DbIndexDescriptor* d = index("entity-hardgeom");
    // A missing index and a negative root both count as empty.
    return d == nullptr || d->root < 0;
}
