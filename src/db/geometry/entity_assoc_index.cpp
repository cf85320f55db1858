/*
 * Stores each association as two index entries, one under the entity that refers and one under the
 * entity referred to, so it can be looked up from either end. Inserts and deletes change both
 * entries through one paired call. A search for referrers starts with mDbFindEntityAssoc and goes
 * on with mDbNextEntityAssoc, which share one cursor.
 */
#include "db/geometry/entity_assoc_index.h"

#include <cstdint>

#include "db/geometry/index_pair.h"
#include "db/geometry/key_walk.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"

namespace {

constexpr int32_t kAssocClass = 21;

// A new find restarts this cursor, so a second search begun inside a loop over referrers loses the
// outer loop's place.
struct AssocWalk {
    DbKeyWalk referrers;
} g_assoc;

DbIndexDescriptor* index(const char* name)
{
    return dbClassIndex(kAssocClass, name);
}

} // namespace

int32_t mDbInsertEntityAssoc(int32_t kind, int32_t id, int32_t kind2, int32_t id2)
{
    const int32_t key[4] = {kind, id, kind2, id2};
    // If solid 7 refers to curve 5, key is {3, 7, 1, 5} and mirror is {1, 5, 3, 7}.
    const int32_t mirror[4] = {kind2, id2, kind, id};
    const DbPersistentPtr unused{};
    return dbIndexPairInsert(index("id"), key, &unused, index("entity"), mirror, &unused);
}

int32_t mDbDeleteEntityAssoc(int32_t kind, int32_t id, int32_t kind2, int32_t id2)
{
    const int32_t key[4] = {kind, id, kind2, id2};
    const int32_t mirror[4] = {kind2, id2, kind, id};
    return dbIndexPairDelete(index("id"), key, index("entity"), mirror);
}

int32_t mDbGetFirstEntityAssoc(int32_t kind, int32_t id, int32_t* kind2, int32_t* id2)
{
    // INT32_MIN is the lowest value the last two words can take, so the probe sorts ahead of the
    // entries that share the first two.
    const int32_t probe[4] = {kind, id, INT32_MIN, INT32_MIN};
    DbKeyWalk walk{};
    int32_t key[4] = {0, 0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&walk, index("id"), probe, 2, key, nullptr);
    if (st == 0) {
        *kind2 = key[2];
        *id2 = key[3];
    }
    return st;
}

int32_t mDbFindEntityAssoc(int32_t kind2, int32_t id2, int32_t* kind, int32_t* id)
{
    const int32_t probe[4] = {kind2, id2, INT32_MIN, INT32_MIN};
    int32_t key[4] = {0, 0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&g_assoc.referrers, index("entity"), probe, 2, key, nullptr);
    if (st == 0) {
        *kind = key[2];
        *id = key[3];
    }
    return st;
}

int32_t mDbNextEntityAssoc(int32_t* kind, int32_t* id)
{
    int32_t key[4] = {0, 0, 0, 0};
    const int32_t st = dbKeyWalkNext(&g_assoc.referrers, key, nullptr);
    if (st == 0) {
        *kind = key[2];
        *id = key[3];
    }
    return st;
}
