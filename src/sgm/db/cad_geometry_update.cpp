// The CAD model update at database open. Kernel tags change from session
// to session, so the tags held in blobs and model-tag records are found
// again through the model-tag ids the part's entities carry as attributes.
#include "sgm/db/cad_geometry_update.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "feak7/exported_stubs.h"
#include "pgm/part_set.h"
#include "pgm/xmt_files.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/geometry_store.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/kernel_attributes.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_part_services.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/stored_blobs.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using namespace geomrec;

constexpr const char* kFile = "sgm/db/SgmDbCadUpdateGeometryDefs";
// These are the two codes SgmDbCadUpdateGeometryDefs accepts, and the ones matched against the
// code word of a model record.
constexpr int32_t kParasolid = 101867;
constexpr int32_t kUnigraphics = 101254;
// Byte offset of the source code in a model record, not the code itself. The word found there may
// be negative, so it is compared through std::abs.
constexpr int32_t kModelCode = 516;
constexpr int32_t kNameBytes = 512;
// As the largest int32_t it sorts behind the real ids when pairs are ordered by tag id, so
// entities without an id gather at the end of the table.
constexpr int32_t kNoEntity = 2147483647; // an entity without a model-tag id
constexpr const char* kMarkerName = "kwelt_0731_dormiso_0125";

// modelParts is a flat list of pairs, CAD model id then kernel part, filled by takeModel and read
// by partOf. Being global, it allows one run at a time.
struct CadUpdate {
    int32_t state = 0;
    SgmCadUpdateHook hook = nullptr;
    DbIntList modelParts{};
    const DbIntList* walking = nullptr; // the list the blob walk looks parts up in
} g_update;

void trace(int32_t line, int32_t status)
{
    SgmDbTrace(kSgmTraceStatusResult, kFile, line, status);
}

void clearModelParts()
{
    MemFree(7, g_update.modelParts.items, __FILE__, __LINE__);
    g_update.modelParts = DbIntList{};
}

int32_t readWord(const void* record, int32_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}

// The part loaded for a CAD model: -1 when the model has none.
int32_t partOf(const DbIntList* modelParts, int32_t model)
{
    if (modelParts == nullptr) {
        return -1;
    }
    // Steps over whole pairs, so a trailing odd item is ignored, and the first match wins. With
    // items {7, 120, 9, 134}, model 9 matches at i = 2 and gives 134.
    for (int32_t i = 0; i + 1 < modelParts->count; i += 2) {
        if (modelParts->items[i] == model) {
            return modelParts->items[i + 1];
        }
    }
    return -1;
}

// The model and name of a model-tag record (write address read first).
int32_t tagModel(int32_t tagId, int32_t* model, char* name)
{
    void* tag = nullptr;
    if (const int32_t st = mDbGetTagWriteKeyId(tagId, &tag); st != 0) {
        return st;
    }
    *model = readWord(tag, kTagModel);
    return mDbGetModelName(*model, name, kNameBytes);
}

// For the tag's entity associations, the first lookup that answers gives
// the kernel entity; the tag record takes it too.
int32_t renewTag(int32_t tagId, int32_t part, const char* name, int32_t* entity)
{
    int32_t kind = 0;
    int32_t id = 0;
    // The associations only decide how often the lookup is tried; kind and id are not passed to
    // it. The lookup also answers 0 for a tag id absent from the part, with *entity set to -1, and
    // that value then goes into the tag record.
    int32_t st = mDbFindModelTagEntity(tagId, &kind, &id);
    for (; st == 0; st = mDbNextModelTagEntity(&kind, &id)) {
        if (SgmPsTagLookup(part, name, tagId, entity) == 0) {
            return SgmDbModifyCadModelTag(4, tagId, 0, nullptr, *entity, 0, 0, nullptr, nullptr);
        }
    }
    // Reached when no association is left or the first find fails, so st is not zero here: a tag
    // without associations counts as a failure to the caller.
    trace(__LINE__, st);
    return st;
}

// The walk's visit of kernel-backed blobs.
int32_t EdsPsBlobUpdateCallback(int32_t* blob)
{
    if (SgmBlobIsKernelBacked(blob) == 0) {
        return 0;
    }
    int32_t tagId = 0;
    if (const int32_t st = SgmBlobGetModelRef(blob, &tagId); st != 0) {
        trace(__LINE__, st);
        return st;
    }
    int32_t model = 0;
    char name[kNameBytes] = {};
    if (const int32_t st = tagModel(tagId, &model, name); st != 0) {
        trace(__LINE__, st);
        return st;
    }
    const int32_t part = partOf(g_update.walking, model);
    if (part == -1) {
        return -1;
    }
    int32_t entity = 0;
    const int32_t st = renewTag(tagId, part, name, &entity);
    if (st == 0) {
        // Word 5 holds the one-based position of the kernel tag within the blob: a value of 30
        // means blob[29] is overwritten. This happens only after the tag record was renewed.
        blob[blob[5] - 1] = entity;
    }
    return st;
}

int32_t recordWrite(int32_t kind, int32_t id, void** record)
{
    switch (kind) {
    case 2: return mDbGetCurveWriteKeyId(id, record);
    case 3: return mDbGetSurfaceWriteKeyId(id, record);
    default: return mDbGetSolidWriteKeyId(id, record);
    }
}

int32_t blobOffset(int32_t kind)
{
    switch (kind) {
    case 1: return kPointBlob;
    case 2: return kCurveBlob;
    case 3: return kSurfaceBlob;
    default: return kSolidBlob;
    }
}

// A solid's own model-tag record.
int32_t renewSolidTag(int32_t id, const DbIntList* modelParts)
{
    int32_t tagId = 0;
    // A solid need not have a model tag; without one there is nothing to renew and the answer is
    // success.
    if (mDbFindEntityModelTag(4, id, &tagId) != 0) {
        return 0;
    }
    int32_t model = 0;
    char name[kNameBytes] = {};
    if (const int32_t st = tagModel(tagId, &model, name); st != 0) {
        trace(__LINE__, st);
        return st;
    }
    void* record = nullptr;
    if (const int32_t st = mDbGetModelReadKeyId(model, &record); st != 0) {
        trace(__LINE__, st);
        return st;
    }
    if (std::abs(readWord(record, kModelCode)) != kParasolid) {
        return 0;
    }
    const int32_t part = partOf(modelParts, model);
    if (part == -1) {
        return -1;
    }
    int32_t entity = 0;
    return renewTag(tagId, part, name, &entity);
}

// Each model-tag record of a point.
int32_t renewPointTags(int32_t id, const DbIntList* modelParts)
{
    // The ids are gathered before any tag is changed, so that the modifications cannot disturb the
    // sequence of find and next calls.
    std::vector<int32_t> tags;
    int32_t tagId = 0;
    for (int32_t st = mDbFindEntityModelTag(1, id, &tagId); st == 0; st = mDbNextEntityModelTag(&tagId)) {
        tags.push_back(tagId);
    }
    for (const int32_t t : tags) {
        int32_t model = 0;
        char name[kNameBytes] = {};
        if (const int32_t st = tagModel(t, &model, name); st != 0) {
            trace(__LINE__, st);
            return st;
        }
        const int32_t part = partOf(modelParts, model);
        if (part == -1) {
            return -1;
        }
        int32_t entity = -1;
        if (const int32_t st = SgmPsTagLookup(part, name, t, &entity); st != 0) {
            trace(__LINE__, st);
            return st;
        }
        if (const int32_t st = SgmDbModifyCadModelTag(4, t, 0, nullptr, entity, 0, 0, nullptr, nullptr); st != 0) {
            trace(__LINE__, st);
            return st;
        }
    }
    return 0;
}

// The blobs of every entity of a kind in id order.
int32_t walkKind(int32_t kind, int32_t company)
{
    int32_t (*first)(int32_t*) = nullptr;
    int32_t (*next)(int32_t*) = nullptr;
    int32_t (*read)(int32_t, void**) = nullptr;
    switch (kind) {
    case 1: first = mDbGetFirstPointId, next = mDbGetNextPointId, read = mDbGetPointReadKeyId; break;
    case 2: first = mDbGetFirstCurveId, next = mDbGetNextCurveId, read = mDbGetCurveReadKeyId; break;
    case 3: first = mDbGetFirstSurfaceId, next = mDbGetNextSurfaceId, read = mDbGetSurfaceReadKeyId; break;
    default: first = mDbGetFirstSolidId, next = mDbGetNextSolidId, read = mDbGetSolidReadKeyId; break;
    }
    int32_t id = 0;
    for (int32_t more = first(&id); more == 0; more = next(&id)) {
        void* record = nullptr;
        if (const int32_t st = read(id, &record); st != 0) {
            trace(__LINE__, st);
            return st;
        }
        // What the file holds is checked before it is walked or copied. A
        // damaged blob (reported by the check) is left as it is: every read
        // of it refuses it, and the rest of the file still opens.
        const int32_t* blob = nullptr;
        if (const int32_t st = sgmReadStoredBlob(kind, id, pointerAt(record, blobOffset(kind)), &blob); st != 0) {
            if (st == kDbDamaged) {
                continue;
            }
            trace(__LINE__, st);
            return st;
        }
        // The Parasolid path works on a copy and writes it back when the walk succeeds, while the
        // native path walks the stored blob itself. On failure the Parasolid path drops the tag
        // cache at once, before the status travels up.
        if (company == kParasolid) {
            if (const int32_t st = EdsPsBlobUpdateAll(kind, id, blob, &g_update.modelParts);
                st != 0) {
                trace(__LINE__, st);
                SgmPsTagCacheReset();
                return st;
            }
        } else if (const int32_t st = SgmBlobUpdateDispatch(kind, id, 0, const_cast<int32_t*>(blob), 0); st != 0) {
            trace(__LINE__, st);
            return st;
        }
    }
    return 0;
}

// One counted CAD model: loaded as a kernel part, or the native library
// checked.
int32_t takeModel(int32_t company, int32_t id, void* record)
{
    if (company == kUnigraphics) {
        int32_t answer = 0;
        SgmUGV101LibraryCheck(&answer);
        // Answers 0 and 1 let the update go on; another one, such as 2, is returned as the status
        // and ends the whole update.
        if (answer != 0 && answer != 1) {
            std::printf("Cannot access database with UG parts using standard k7\n");
            std::printf("executable.  Make sure that the database has been properly converted.\n");
            std::fflush(stdout);
            trace(__LINE__, answer);
            return answer;
        }
        return 0;
    }
    int32_t part = -1;
    if (const int32_t st = EdsPsLoadXmtFile(static_cast<CadModelRecord*>(record), &part); st != 0) {
        // The marker model is allowed to fail loading. It then gets no pair in modelParts, so
        // partOf answers -1 for it.
        if (std::strncmp(static_cast<const char*>(record) + kDbCadModelNameOffset, kMarkerName, kNameBytes) == 0) {
            return 0;
        }
        trace(__LINE__, st);
        std::printf("Fatal Error: Unable to load Parasolid kernel.\n");
        std::fflush(stdout);
        return st;
    }
    // Id first, part second: partOf relies on this order. The pair is added even when the part is
    // not positive, though such a part gets no tag table.
    listAdd(&g_update.modelParts, id);
    listAdd(&g_update.modelParts, part);
    if (part <= 0) {
        return 0;
    }
    EdsPsPartListAdd(part);
    // Sort mode 0 orders the pairs by tag id, which the binary search in SgmPsTagLookup depends
    // on.
    if (const int32_t st = SgmPsSyncTagAttribs(part, 0); st != 0) {
        trace(__LINE__, st);
        SgmPsTagCacheReset();
        std::printf("Fatal Error: Unable to access Parasolid geometry.\n");
        std::fflush(stdout);
        return st;
    }
    return 0;
}

// Works in two passes: first the models are loaded and their tag tables built, then the blobs are
// walked. The order matters, because the walk resolves a blob's model to a part through modelParts
// and its tag through the cache.
int32_t update(int32_t company)
{
    int32_t id = 0;
    for (int32_t more = mDbGetFirstModelId(&id); more == 0; more = mDbGetNextModelId(&id)) {
        DbPersistentPtr p{};
        if (const int32_t st = mDbLookupModelKeyId(id, &p); st != 0) {
            trace(__LINE__, st);
            return st;
        }
        void* record = nullptr;
        if (const int32_t st = mDbGetModelReadKeyId(id, &record); st != 0) {
            trace(__LINE__, st);
            return st;
        }
        const int32_t code = readWord(record, kModelCode);
        if (std::abs(code) != company || readWord(record, kModelTagsKept) != 0) {
            continue;
        }
        // A negative code matches through its absolute value and is stored positive here: -101867
        // becomes 101867. record then moves to the write address so that takeModel works on the
        // updated record.
        if (code < 0) {
            void* w = nullptr;
            if (const int32_t st = mDbGetModelWriteKeyId(id, &w); st != 0) {
                trace(__LINE__, st);
                return st;
            }
            std::memcpy(static_cast<char*>(w) + kModelCode, &company, sizeof company);
            record = w;
        }
        if (const int32_t st = takeModel(company, id, record); st != 0) {
            return st;
        }
    }
    // Points come last so that the break below can end the loop for native geometry, which walks
    // curves, surfaces and solids only.
    for (const int32_t kind : {2, 3, 4, 1}) {
        if (kind == 1 && company != kParasolid) {
            break;
        }
        if (const int32_t st = walkKind(kind, company); st != 0) {
            return st;
        }
    }
    return 0;
}

// The pairs of one list with their model-tag ids from the attributes.
PK_TAG_t findDef(const char* name)
{
    PK_TAG_t def = 0;
    return PK_ATTDEF_find(name, &def) == 0 ? def : 0;
}

// Appends (tag id, entity) pairs for the entities of one list, taking the entity from the second
// word of each list entry. Old attributes are first rewritten as new ones, so the reading below
// has one format to handle.
void tagPairs(std::vector<int32_t>& pairs, int32_t count, const int32_t* list, bool faces, PK_TAG_t oldDef)
{
    for (int32_t i = 0; i < count; ++i) {
        PK_TAG_t entity = list[2 * i + 1];
        if (oldDef != 0) {
            PK_TAG_t target = entity;
            int32_t cls = 0;
            // In the face list an entry may be a surface. Its first owning face is remembered as
            // the target, and replaces it only if the surface has old ids to carry over.
            if (faces && PK_ENTITY_ask_class(entity, &cls) == 0 && cls == PK_CLASS_surf) {
                int32_t n = 0;
                PK_TAG_t* owners = nullptr;
                if (PK_SURF_ask_faces(entity, &n, &owners) == 0 && n > 0) {
                    target = owners[0];
                }
                PK_MEMORY_free(owners);
            }
            PK_TAG_t a = 0;
            if (PK_ENTITY_ask_first_attrib(entity, oldDef, &a) == 0 && a != 0) {
                int32_t n = 0;
                int32_t* ints = nullptr;
                if (PK_ATTRIB_ask_ints(a, 0, &n, &ints) == 0 && n > 0) {
                    // The ids are copied out of the kernel's array before attributes are set. From
                    // here on entity names the target, so the pairs carry it too.
                    const std::vector<int32_t> ids(ints, ints + n);
                    entity = target;
                    for (const int32_t tagId : ids) {
                        SgmPsSetTagAttrib(entity, tagId);
                    }
                }
                PK_MEMORY_free(ints);
            }
            int32_t deleted = 0;
            PK_ENTITY_delete_attribs(entity, oldDef, &deleted);
        }
        // A conversion may have made the definition.
        const PK_TAG_t v10 = findDef("CORVALA_TAG_V10");
        std::vector<int32_t> ids;
        PK_TAG_t a = 0;
        if (v10 != 0 && PK_ENTITY_ask_first_attrib(entity, v10, &a) == 0 && a != 0) {
            int32_t n = 0;
            int32_t* ints = nullptr;
            if (PK_ATTRIB_ask_ints(a, 0, &n, &ints) == 0) {
                ids.assign(ints, ints + n);
            }
            PK_MEMORY_free(ints);
        }
        // An entity without ids still gets one pair, under kNoEntity, so it keeps a place in the
        // table. One with ids 5 and 9 gives two pairs, (5, entity) and (9, entity).
        if (ids.empty()) {
            ids.push_back(kNoEntity);
        }
        for (const int32_t tagId : ids) {
            pairs.insert(pairs.end(), {tagId, entity});
        }
    }
}

} // namespace

int32_t SgmDbCadUpdateGeometryDefs(int32_t sourceCode)
{
    // The hook is asked before the source code is checked, so it also sees codes the update would
    // ignore.
    if (g_update.hook != nullptr) {
        return g_update.hook(sourceCode);
    }
    if (sourceCode != kParasolid && sourceCode != kUnigraphics) {
        return 0;
    }
    // Kernel tags from an earlier run must not be found in this one, so the list and cache start
    // empty. They are emptied again below whatever the status; a native update touches neither.
    if (sourceCode == kParasolid) {
        clearModelParts();
        SgmPsTagCacheReset();
    }
    const int32_t st = update(sourceCode);
    if (sourceCode == kParasolid) {
        clearModelParts();
        SgmPsTagCacheReset();
    }
    return st;
}

int32_t& SgmDbCadUpdateState()
{
    return g_update.state;
}

void SgmDbCadUpdateSetHook(SgmCadUpdateHook hook)
{
    g_update.hook = hook;
}

int32_t SgmPsSyncTagAttribs(int32_t part, int32_t sortMode)
{
    // The count serves as the index of the slot to fill, one past those in use, so a new part does
    // not overwrite an earlier one.
    const int32_t slot = SgmPsTagCacheCount();
    SgmPsTagCache* entry = SgmPsTagCacheSlot(slot);
    if (entry == nullptr) {
        return -1;
    }
    entry->header = part;
    const PK_TAG_t oldDef = findDef("CORVALA_TAG");
    if (SgmPsPartEntityTable(part, slot) != 0) {
        return -1;
    }
    entry = SgmPsTagCacheSlot(slot);
    std::vector<int32_t> pairs;
    tagPairs(pairs, entry->bodyCount, entry->bodies, false, oldDef);
    tagPairs(pairs, entry->faceCount, entry->faces, true, oldDef);
    tagPairs(pairs, entry->edgeCount, entry->edges, false, oldDef);
    tagPairs(pairs, entry->vertexCount, entry->vertices, false, oldDef);
    const int32_t n = static_cast<int32_t>(pairs.size() / 2);
    // Room for at least two words keeps malloc from being asked for zero bytes, where a null
    // answer would look like lack of memory.
    auto* combined = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * std::max<size_t>(pairs.size(), 2)));
    if (combined == nullptr) {
        return -1;
    }
    struct Pair {
        int32_t tagId;
        int32_t entity;
    };
    std::vector<Pair> sorted(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        sorted[static_cast<size_t>(i)] = {pairs[2 * static_cast<size_t>(i)], pairs[2 * static_cast<size_t>(i) + 1]};
    }
    // The sort is stable, so pairs with equal keys stay in the order bodies, faces, edges,
    // vertices.
    std::stable_sort(sorted.begin(), sorted.end(), [sortMode](const Pair& a, const Pair& b) {
        return sortMode == 0 ? a.tagId < b.tagId : a.entity < b.entity;
    });
    for (int32_t i = 0; i < n; ++i) {
        combined[2 * i] = sorted[static_cast<size_t>(i)].tagId;
        combined[2 * i + 1] = sorted[static_cast<size_t>(i)].entity;
    }
    // The four lists are merged into the pairs and no longer needed. Nulling them prevents a
    // second free. The entry now owns combined, which must stay malloc memory to match std::free.
    std::free(entry->bodies);
    std::free(entry->faces);
    std::free(entry->edges);
    std::free(entry->vertices);
    entry->bodies = entry->faces = entry->edges = entry->vertices = nullptr;
    entry->bodyCount = entry->faceCount = entry->edgeCount = entry->vertexCount = 0;
    std::free(entry->pairs);
    entry->pairs = combined;
    entry->pairCount = n;
    entry->sortMode = sortMode;
    return 0;
}

int32_t SgmPsTagLookup(int32_t part, const char*, int32_t tagId, int32_t* entity)
{
    for (int32_t s = 0; s < SgmPsTagCacheCount(); ++s) {
        const SgmPsTagCache* e = SgmPsTagCacheSlot(s);
        if (e->header != part) {
            continue;
        }
        *entity = -1;
        // Valid only for a table sorted by tag id. With ids 3, 8, 12 and 2147483647, looking for
        // 12 tries index 1, moves lo to 2 and finds it there. An empty table starts with hi at -1,
        // skips the loop and leaves *entity at -1.
        int32_t lo = 0;
        int32_t hi = e->pairCount - 1;
        while (lo <= hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            const int32_t at = e->pairs[2 * mid];
            if (at == tagId) {
                *entity = e->pairs[2 * mid + 1];
                break;
            }
            if (at < tagId) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return 0;
    }
    return -1;
}

int32_t EdsPsBlobUpdateAll(int32_t kind, int32_t id, const int32_t* blob, const DbIntList* modelParts)
{
    if (kind == 1) {
        return renewPointTags(id, modelParts);
    }
    if (kind < 2 || kind > 4) {
        return 0;
    }
    // Word 1 is the blob's length in words, hence the factor 4. The visitor writes into this copy,
    // so a walk that fails halfway leaves the stored blob as it was.
    auto* copy = static_cast<int32_t*>(MemAlloc(15, 4 * static_cast<uint64_t>(blob[1]), __FILE__, __LINE__));
    if (copy == nullptr) {
        return -1;
    }
    std::memcpy(copy, blob, 4 * static_cast<size_t>(blob[1]));
    const int32_t st = EdsPsBlobUpdate(kind, id, copy, modelParts);
    MemFree(15, copy, __FILE__, __LINE__);
    return st;
}

int32_t EdsPsBlobUpdate(int32_t kind, int32_t id, int32_t* copy, const DbIntList* modelParts)
{
    // The visitor receives nothing but the blob, so the list reaches it through this global. It is
    // cleared before the result is examined, so no exit leaves a pointer to the caller's list
    // behind.
    g_update.walking = modelParts;
    const int32_t walked = SgmDbWalkGeometry(copy, EdsPsBlobUpdateCallback);
    g_update.walking = nullptr;
    if (walked != 0) {
        return walked;
    }
    if (kind < 2 || kind > 4) {
        return 0;
    }
    void* record = nullptr;
    if (const int32_t st = recordWrite(kind, id, &record); st != 0) {
        trace(__LINE__, st);
        return st;
    }
    void* stored = nullptr;
    if (const int32_t st = dbAddressForWrite(pointerAt(record, blobOffset(kind)), &stored); st != 0) {
        trace(__LINE__, st);
        return st;
    }
    // Copies as many words as copy[1] says, so the walk must leave that word unchanged to match
    // the stored blob's size.
    std::memcpy(stored, copy, 4 * static_cast<size_t>(copy[1]));
    // A solid may also have a tag of its own, apart from those the walk met in its blob.
    return kind == 4 ? renewSolidTag(id, modelParts) : 0;
}

int32_t SgmBlobUpdateDispatch(int32_t kind, int32_t, int32_t, int32_t* blob, int32_t mode)
{
    if (mode != 0 || kind == 1) {
        return 0;
    }
    return SgmDbWalkGeometry(blob, SgmUnigraphicsBlobUpdate);
}
