/*
 * Copies CAD model names out of their records and maintains the key indexes that tie models to
 * tags and tags to geometry entities. The find and next functions work in pairs: a find positions
 * one of the walks in g_walks by a partial key, and the matching next continues that walk without
 * being given the key again. Links between entities and tags are stored twice, in both key orders,
 * so they can be walked from either end. Statuses from the index and record calls are passed back
 * unchanged, and outputs are written only on 0.
 */
#include "db/geometry/cad_model_index.h"

#include <cstring>

#include "db/geometry/geometry_table.h"
#include "db/geometry/index_pair.h"
#include "db/geometry/key_walk.h"
#include "db/util/store_status.h"

namespace {

// One position per direction of walking, shared by all callers. A find restarts its own walk, so
// two loops in the same direction cannot be interleaved, while loops in different directions can.
struct TagWalks {
    DbKeyWalk modelTags;
    DbKeyWalk tagEntities;
    DbKeyWalk entityTags;
} g_walks;

DbIndexDescriptor* tagIndex(const char* name)
{
    return dbClassIndex(geom::kCadModelTag.classNumber, name);
}

// Copies at most length characters of a NUL-terminated name; NUL-terminated when room is left.
void copyName(const uint8_t* record, char* buffer, int32_t length)
{
    const char* name = reinterpret_cast<const char*>(record + kDbCadModelNameOffset);
    int32_t n = 0;
    // The 512 limit keeps the copy inside the name field, which ends where the source code begins
    // (4 + 512 = 516). With length 4, "BEAM" fills the buffer and gets no terminator, while "ARM"
    // gets one in buffer[3].
    while (n < length && n < 512 && name[n] != '\0') {
        buffer[n] = name[n];
        ++n;
    }
    if (n < length) {
        buffer[n] = '\0';
    }
}

} // namespace

int32_t mDbGetModelName(int32_t id, char* buffer, int32_t length)
{
    void* address = nullptr;
    if (const int32_t st = mDbGetModelReadKeyId(id, &address); st != 0) {
        return st;
    }
    copyName(static_cast<const uint8_t*>(address), buffer, length);
    return 0;
}

// Compares the code of one model record after another, so the cost grows with the number of
// models. The first match wins; without one, the status that ended the walk is returned and buffer
// is left as it was.
int32_t mDbGetModelNameByCode(int32_t code, char* buffer, int32_t length)
{
    int32_t id = 0;
    int32_t st = mDbGetFirstModelId(&id);
    for (; st == 0; st = mDbGetNextModelId(&id)) {
        void* address = nullptr;
        if (const int32_t rd = mDbGetModelReadKeyId(id, &address); rd != 0) {
            return rd;
        }
        int32_t recordCode = 0;
        std::memcpy(&recordCode, static_cast<const uint8_t*>(address) + kDbCadModelCodeOffset, 4);
        if (recordCode == code) {
            copyName(static_cast<const uint8_t*>(address), buffer, length);
            return 0;
        }
    }
    return st;
}

int32_t mDbInsertModelTag(int32_t modelId, int32_t tagId, const DbPersistentPtr* pointer)
{
    const int32_t key[2] = {modelId, tagId};
    return dbIndexInsert(tagIndex("model_id_tag_id"), key, pointer);
}

int32_t mDbDeleteModelTag(int32_t modelId, int32_t tagId)
{
    const int32_t key[2] = {modelId, tagId};
    return dbIndexDelete(tagIndex("model_id_tag_id"), key);
}

int32_t mDbFindModelTag(int32_t modelId, int32_t* tagId)
{
    // Only the first key part has to match (the 1 below). INT32_MIN sorts before any tag id, so
    // the walk begins at the model's smallest one.
    const int32_t probe[2] = {modelId, INT32_MIN};
    int32_t key[2] = {0, 0};
    const int32_t st = dbKeyWalkFirst(&g_walks.modelTags, tagIndex("model_id_tag_id"), probe, 1, key, nullptr);
    if (st == 0) {
        *tagId = key[1];
    }
    return st;
}

int32_t mDbNextModelTag(int32_t* tagId)
{
    int32_t key[2] = {0, 0};
    const int32_t st = dbKeyWalkNext(&g_walks.modelTags, key, nullptr);
    if (st == 0) {
        *tagId = key[1];
    }
    return st;
}

int32_t mDbInsertModelTagTag(int32_t modelId, int32_t kernelTag, int32_t tagId)
{
    const int32_t key[3] = {modelId, kernelTag, tagId};
    return dbIndexInsert(tagIndex("model_id_model_tag_tag_id"), key, nullptr);
}

int32_t mDbDeleteModelTagTag(int32_t modelId, int32_t kernelTag, int32_t tagId)
{
    const int32_t key[3] = {modelId, kernelTag, tagId};
    return dbIndexDelete(tagIndex("model_id_model_tag_tag_id"), key);
}

int32_t mDbInsertEntityTagAssoc(int32_t kind, int32_t id, int32_t tagId)
{
    const int32_t key[3] = {kind, id, tagId};
    // The same link with the tag in front: entity (2, 40) with tag 7 is stored as (2, 40, 7) and
    // as (7, 2, 40). Both entries have to come and go together, or the two directions would give
    // different answers.
    const int32_t mirror[3] = {tagId, kind, id};
    return dbIndexPairInsert(tagIndex("entity_id_model_tag_id"), key, nullptr, tagIndex("model_tag_id_entity_id"),
                             mirror, nullptr);
}

int32_t mDbDeleteEntityTagAssoc(int32_t kind, int32_t id, int32_t tagId)
{
    const int32_t key[3] = {kind, id, tagId};
    const int32_t mirror[3] = {tagId, kind, id};
    return dbIndexPairDelete(tagIndex("entity_id_model_tag_id"), key, tagIndex("model_tag_id_entity_id"), mirror);
}

int32_t mDbFindModelTagEntity(int32_t tagId, int32_t* kind, int32_t* id)
{
    const int32_t probe[3] = {tagId, INT32_MIN, INT32_MIN};
    int32_t key[3] = {0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&g_walks.tagEntities, tagIndex("model_tag_id_entity_id"), probe, 1, key, nullptr);
    if (st == 0) {
        *kind = key[1];
        *id = key[2];
    }
    return st;
}

int32_t mDbNextModelTagEntity(int32_t* kind, int32_t* id)
{
    int32_t key[3] = {0, 0, 0};
    const int32_t st = dbKeyWalkNext(&g_walks.tagEntities, key, nullptr);
    if (st == 0) {
        *kind = key[1];
        *id = key[2];
    }
    return st;
}

int32_t mDbFindEntityModelTag(int32_t kind, int32_t id, int32_t* tagId)
{
    // Kind and id are both fixed here, hence a prefix of 2; only the tag id varies along the walk.
    const int32_t probe[3] = {kind, id, INT32_MIN};
    int32_t key[3] = {0, 0, 0};
    const int32_t st = dbKeyWalkFirst(&g_walks.entityTags, tagIndex("entity_id_model_tag_id"), probe, 2, key, nullptr);
    if (st == 0) {
        *tagId = key[2];
    }
    return st;
}

int32_t mDbNextEntityModelTag(int32_t* tagId)
{
    int32_t key[3] = {0, 0, 0};
    const int32_t st = dbKeyWalkNext(&g_walks.entityTags, key, nullptr);
    if (st == 0) {
        *tagId = key[2];
    }
    return st;
}
