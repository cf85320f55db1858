/*
 * Keeps per-part lists of solid-kernel entities in numbered slots, and edits model-tag records in
 * the persistent store. To fill a slot, a part is broken down into bodies, their faces, edges and
 * vertices are asked for, and each is listed with the geometry under it. The finished lists pass
 * from local builders to the slot, which owns them until it is refilled or reset. The record
 * services take a write address by tag id and fetch it again after heap work.
 */
#include "sgm/db/kernel_part_services.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "pgm/assembly_nodes.h"
#include "pgm/kernel_curve_eval.h"
#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/kernel_face_queries.h"

namespace {

using namespace geomrec;

constexpr int32_t kToleranceEntry = 16;

// Grows when a higher slot is asked for, which can move the entries: a pointer from
// SgmPsTagCacheSlot must not be kept across a request for a higher slot or a reset.
std::vector<SgmPsTagCache> g_slots;

// A growing heap list of pairs; false when memory ran out.
struct PairList {
    // Has no destructor, because ownership passes to a cache entry; until then the builder has to
    // free it. Count and capacity are in pairs, that is two ints each.
    int32_t* pairs = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    bool add(int32_t entity)
    {
        if (count == capacity) {
            // Capacity goes 16, 32, 64: the 17th pair grows the block to 32 pairs, or 256 bytes.
            // The result is held in p first, so that when realloc fails the old block is still in
            // pairs and can be freed.
            const int32_t grown = capacity == 0 ? 16 : 2 * capacity;
            auto* p = static_cast<int32_t*>(std::realloc(pairs, sizeof(int32_t) * 2 * static_cast<size_t>(grown)));
            if (p == nullptr) {
                return false;
            }
            pairs = p;
            capacity = grown;
        }
        // The first word is the model-tag id, left 0 here; only the kernel entity is known at this
        // point.
        pairs[2 * count] = 0;
        pairs[2 * count + 1] = entity;
        ++count;
        return true;
    }
};

// Clearing pointers and counts together makes a second call harmless. The entry's part and sort
// mode are left as they are.
void freeLists(SgmPsTagCache& e)
{
    std::free(e.bodies);
    std::free(e.faces);
    std::free(e.edges);
    std::free(e.vertices);
    std::free(e.pairs);
    e.bodies = e.faces = e.edges = e.vertices = e.pairs = nullptr;
    e.bodyCount = e.faceCount = e.edgeCount = e.vertexCount = e.pairCount = 0;
}

// A kernel array of one body's entities, freed on scope exit.
struct KernelArray {
    int32_t n = 0;
    PK_TAG_t* tags = nullptr;
    // A copy would free the same array twice, so these objects are passed by reference.
    ~KernelArray() { PK_MEMORY_free(tags); }
};

bool ask(PK_ERROR_code_t (*query)(PK_TAG_t, int32_t*, PK_TAG_t**), PK_TAG_t body, KernelArray& a)
{
    if (const PK_ERROR_code_t e = query(body, &a.n, &a.tags); e != 0) {
        SgmPkErrorAskLast(e);
        // A zero count makes the caller's loop over the array do nothing, which lets
        // SgmPsPartEntityTable ignore the result and go on with the other lists.
        a.n = 0;
        return false;
    }
    return true;
}

} // namespace

SgmPsTagCache* SgmPsTagCacheSlot(int32_t slot)
{
    if (slot < 0) {
        return nullptr;
    }
    // Asking for slot 5 of an empty cache creates six entries, all zeroed, and SgmPsTagCacheCount
    // then gives 6.
    if (static_cast<size_t>(slot) >= g_slots.size()) {
        g_slots.resize(static_cast<size_t>(slot) + 1, SgmPsTagCache{});
    }
    return &g_slots[static_cast<size_t>(slot)];
}

void SgmPsTagCacheReset()
{
    for (SgmPsTagCache& e : g_slots) {
        // The entries hold raw pointers, so clearing the vector alone would leak their lists.
        freeLists(e);
    }
    g_slots.clear();
}

int32_t SgmPsTagCacheCount()
{
    return static_cast<int32_t>(g_slots.size());
}

// Lists are not extended in place: a copy one entry longer is built, stored in a new block and
// then hung on the record. Up to that last step a failure leaves the record with its old list.
int32_t DbAddCadTolerance(int32_t tagId, int32_t key, double value)
{
    void* a = nullptr;
    if (const int32_t st = mDbGetTagWriteKeyId(tagId, &a); st != 0) {
        return st;
    }
    const int32_t n = word(a, kTagItemCount);
    const DbPersistentPtr old = pointerAt(a, kTagItems);
    // An entry is 16 bytes: the key at 0, four bytes that stay zero, the value at 8. With n = 2
    // the buffer has 48 bytes, the new key goes to 32 and its value to 40.
    std::vector<uint8_t> entries(static_cast<size_t>(kToleranceEntry) * (n + 1), 0);
    if (n > 0 && isSet(old)) {
        const void* from = nullptr;
        void* read = nullptr;
        if (const int32_t st = dbAddressForRead(old, &read); st != 0) {
            return st;
        }
        from = read;
        for (int32_t i = 0; i < n; ++i) {
            int32_t k = 0;
            std::memcpy(&k, static_cast<const uint8_t*>(from) + kToleranceEntry * i, 4);
            if (k == key) {
                return kDbDuplicateKey;
            }
        }
        // Copied to local memory because the read address may no longer hold once dbMalloc has
        // run.
        std::memcpy(entries.data(), from, static_cast<size_t>(kToleranceEntry) * n);
    }
    std::memcpy(entries.data() + kToleranceEntry * n, &key, 4);
    std::memcpy(entries.data() + kToleranceEntry * n + 8, &value, 8);
    DbPersistentPtr list{};
    if (const int32_t st = dbMalloc(0, kToleranceEntry * (n + 1), &list); st != 0) {
        return st;
    }
    void* to = nullptr;
    if (const int32_t st = dbAddressForWrite(list, &to); st != 0) {
        // The new block is not yet linked to the record, so nothing else would free it.
        dbFree(0, list);
        return st;
    }
    std::memcpy(to, entries.data(), entries.size());
    // The heap calls may have moved pages: the record's address is taken
    // again before it is written.
    if (const int32_t st = mDbGetTagWriteKeyId(tagId, &a); st != 0) {
        dbFree(0, list);
        return st;
    }
    if (n > 0 && isSet(old)) {
        dbFree(0, old);
    }
    setPointer(a, kTagItems, list);
    setWord(a, kTagItemCount, n + 1);
    return 0;
}

// The class of the entity, taken from values[1], decides which kernel question finds its owner.
// *owner is also read, as the starting value, so the caller must set it beforehand.
int32_t SgmPsEntityOwner(int32_t entity, int32_t* owner)
{
    int e = entity, request = 5, values[5] = {}, count = 0, ifail = 0;
    ENENTY(&e, &request, values, &count, &ifail);
    if (ifail != 0) {
        return ifail;
    }
    // Too few values to know the class: *owner keeps what the caller put there.
    if (count < 2) {
        return 0;
    }
    PK_TAG_t out = *owner;
    PK_ERROR_code_t err = 0;
    switch (values[1]) {
    case PK_CLASS_point: err = PK_POINT_ask_part(entity, &out); break;
    case PK_CLASS_curve: err = PK_CURVE_ask_part(entity, &out); break;
    case PK_CLASS_surf: err = PK_SURF_ask_part(entity, &out); break;
    case PK_CLASS_vertex: err = PK_VERTEX_ask_body(entity, &out); break;
    case PK_CLASS_edge: err = PK_EDGE_ask_body(entity, &out); break;
    case PK_CLASS_loop: err = PK_LOOP_ask_body(entity, &out); break;
    case PK_CLASS_face: err = PK_FACE_ask_body(entity, &out); break;
    case PK_CLASS_shell: err = PK_SHELL_ask_body(entity, &out); break;
    case PK_CLASS_fin: err = PK_FIN_ask_body(entity, &out); break;
    case PK_CLASS_region: err = PK_REGION_ask_body(entity, &out); break;
    case PK_CLASS_body:
    case PK_CLASS_assembly: out = entity; break;
    default: out = 0; break;
    }
    // A kernel error here is passed to the hook but not returned; the return code covers only the
    // first enquiry.
    if (err != 0) {
        SgmPkErrorAskLast(err);
    }
    *owner = out;
    return 0;
}

int32_t SgmPsPartEntityTable(int32_t part, int32_t slot)
{
    // Held until the end of the function, so no higher slot may be requested in between.
    SgmPsTagCache* entry = SgmPsTagCacheSlot(slot);
    if (entry == nullptr) {
        return -1;
    }
    std::vector<int32_t> bodies;
    SgmPsCollectAssemblyNodes(part);
    const SgmPsNodeList& nodes = SgmPsAssemblyNodeList();
    // A part without assembly nodes is taken to be a single body itself.
    if (nodes.count == 0) {
        bodies.push_back(part);
    }
    for (int32_t k = 0; k < nodes.count; ++k) {
        int node = nodes.tags[k], cls = PK_CLASS_body, list = 0, count = 0, ifail = 0;
        IDCOEN(&node, &cls, &list, &count, &ifail);
        if (EdsPsCheckStatus(ifail) != 0) {
            continue;
        }
        if (count > 0) {
            std::vector<int32_t> tags(static_cast<size_t>(count));
            int first = 1;
            GTTGLI(&list, &first, &count, tags.data(), &ifail);
            if (EdsPsCheckStatus(ifail) == 0) {
                bodies.insert(bodies.end(), tags.begin(), tags.end());
            }
        }
        // Runs for an empty list and for a failed read too, since the list belongs to this code
        // once IDCOEN has succeeded.
        DELIST(&list, &ifail);
    }
    // The node list is shared state behind the collect call; it is reset only after the loop above
    // has finished reading it.
    SgmPsAssemblyNodeListReset();

    // Built apart from the entry, so running out of memory leaves the slot's earlier lists whole.
    PairList faces, edges, vertices, bodyPairs;
    // Frees the four builders; kernel arrays still in scope are released by their own destructors.
    auto fail = [&] {
        std::free(faces.pairs);
        std::free(edges.pairs);
        std::free(vertices.pairs);
        std::free(bodyPairs.pairs);
        return -1;
    };
    for (const int32_t body : bodies) {
        if (!bodyPairs.add(body)) {
            return fail();
        }
        KernelArray f, e, v;
        ask(PK_BODY_ask_faces, body, f);
        for (int32_t i = 0; i < f.n; ++i) {
            if (!faces.add(f.tags[i])) {
                return fail();
            }
            int32_t surface = 0, orientation = 0;
            // A face is followed by its surface in the same list, without removing duplicates: a
            // box with 6 faces gives 12 pairs when every surface is found. Edges with curves and
            // vertices with points work the same way.
            if (SgmPkFaceOrientedSurf(f.tags[i], &surface, &orientation) == 0 && surface != 0 && !faces.add(surface)) {
                return fail();
            }
        }
        ask(PK_BODY_ask_edges, body, e);
        for (int32_t i = 0; i < e.n; ++i) {
            if (!edges.add(e.tags[i])) {
                return fail();
            }
            int32_t curve = 0;
            if (SgmPsEdgeCurve(e.tags[i], &curve) == 0 && curve != 0 && !edges.add(curve)) {
                return fail();
            }
        }
        ask(PK_BODY_ask_vertices, body, v);
        for (int32_t i = 0; i < v.n; ++i) {
            if (!vertices.add(v.tags[i])) {
                return fail();
            }
            PK_TAG_t point = 0;
            if (PK_VERTEX_ask_point(v.tags[i], &point) == 0 && point != 0 && !vertices.add(point)) {
                return fail();
            }
        }
    }
    // Drops the combined pairs as well, which were made from the lists now being replaced. From
    // here on the entry owns the builders' memory.
    freeLists(*entry);
    entry->bodyCount = bodyPairs.count;
    entry->bodies = bodyPairs.pairs;
    entry->faceCount = faces.count;
    entry->faces = faces.pairs;
    entry->edgeCount = edges.count;
    entry->edges = edges.pairs;
    entry->vertexCount = vertices.count;
    entry->vertices = vertices.pairs;
    return 0;
}

int32_t DbCadTagMarkStale(int32_t tagId)
{
    void* a = nullptr;
    if (mDbGetTagWriteKeyId(tagId, &a) != 0) {
        return 0;
    }
    // Only a positive id changes, 12 to -12, so marking twice does not undo the mark. A record
    // that cannot be opened also ends in 0.
    if (const int32_t id = word(a, kId); id > 0) {
        setWord(a, kId, -id);
    }
    return 0;
}
